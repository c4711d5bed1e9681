// What the passes need to know of a hardware opcode: its operand format,
// the units that may run it, its load/store class and a few opcode
// classes. Pure tables: the same answers for the same inputs.
#pragma once

#include <cstdint>

struct gpu_instr;
struct gpu_operand;
struct instruction_word;

struct op_format {
    uint32_t word_kind;
    uint32_t format;
    uint32_t dest_caps;
    uint32_t lane_pattern[6];
    uint32_t slot_units[6];
    uint32_t first_slot;
};

op_format op_format_of(int32_t opcode, uint32_t size);
// The same answers by walks of the rows the opcode table is made from.
op_format op_format_of_by_rows(int32_t opcode, uint32_t size);
uint32_t instr_unit_mask_by_rows(const gpu_instr *instr);
int32_t op_has_effects_by_rows(int32_t opcode);
// The opcode has a row of its own (any other takes the default row).
int32_t op_format_listed(int32_t opcode);
uint32_t instr_unit_mask(const gpu_instr *instr);
uint32_t instr_unit_mask_special(const gpu_instr *instr);
uint32_t ls_op_class(const gpu_instr *instr);
// The same answer by a walk of the class rows, for an opcode.
uint32_t ls_op_class_by_rows(int32_t opcode);

int32_t op_is_unsigned_opcode(int32_t opcode);
int32_t op_is_unsigned(const gpu_instr *instr);
int32_t op_has_effects(int32_t opcode);
int32_t instr_is_dual_unit(const gpu_instr *instr);
int32_t instr_is_move(const gpu_instr *instr);
int32_t instr_writes_exclusive(const gpu_instr *instr);

struct emit_ir_access;

// Load/store pairing; `features` holds the hardware feature bits.
int32_t ls_is_pairable(const emit_ir_access *ir, const gpu_instr *instr);
int32_t ls_can_pair(const emit_ir_access *ir, const gpu_instr *a, const gpu_instr *b);
int32_t ls_pair_allowed(const emit_ir_access *ir, uint32_t features, const gpu_instr *instr);
typedef int32_t (*ls_conflict_fn)(const gpu_instr *a, const gpu_instr *b);
int32_t ls_can_share_word(const emit_ir_access *ir, uint32_t features, const gpu_instr *a, const gpu_instr *b,
                          ls_conflict_fn conflict);
void ls_set_special_base(gpu_operand *operand, uint32_t base_kind, int32_t flag);

uint32_t instr_port_class(const gpu_instr *instr);
uint32_t word_port_class(const instruction_word *word);
