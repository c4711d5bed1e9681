// The code generator's view of the IR records: node annotations, the
// hardware opcode of a node, and the IR side of emission.
#pragma once

#include <cstdint>

#include "codegen/cg_instr.h"
#include "codegen/emit.h"

struct ir_module;
struct ptr_map;

node_annot *node_annot_of(const ir_node *node);
node_annot *node_annot_attach(mem_pool *pool, ir_node *node);

int32_t hw_opcode_for_node(const ir_node *node, int32_t *swap);
int32_t isel_move_opcode(const ir_node *node);
int32_t node_is_move_like(const ir_node *node);

// Register values an instruction touches, for the per-word value limit.
uint32_t instr_value_count(const gpu_instr *instr);
uint32_t word_value_count(const instruction_word *word);

// What emission reads of the IR, over the IR's own records. The user
// record names the module (for its meta flags) and the map from a constant
// symbol to its copy for the entry point being encoded.
struct cg_emit_user {
    ir_module *module;
    ptr_map *symbol_copies;     // may be null
};

void cg_ir_access_init(emit_ir_access *access, cg_emit_user *user);
