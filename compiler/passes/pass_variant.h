// Helpers shared by the passes that add a variant of an entry point.
#pragma once

#include <cstdint>

struct ir_context;
struct ir_function;
struct ir_module;

// `name` followed by `suffix`, allocated on the IR context's pool at the
// length it needs. When a function of the module already has that name, a
// number is added until it is unique, so two variants never share a name.
// NULL when memory ran out.
char *pass_variant_name(ir_context *context, const char *name, const char *suffix);

// Puts the function at the front of the module's function list.
int32_t pass_module_prepend_function(ir_module *module, ir_function *function);

struct ir_block;
struct ir_node;

// A new node in `block` of `model`'s opcode and payload, of type `type`,
// on the given operands, finished (and so simplified where the IR state
// asks for it). NULL when memory ran out.
ir_node *pass_rebuild(ir_context *context, ir_block *block, const ir_node *model, uint32_t type, uint32_t count,
                      ir_node *const *operands);
// As pass_rebuild on `model`'s own operands.
ir_node *pass_rebuild_same(ir_context *context, ir_block *block, const ir_node *model, uint32_t type);
// A SWIZZLE of `type` reading `map` (255 unused) from `value`.
ir_node *pass_swizzle(ir_context *context, ir_block *block, uint32_t type, const uint8_t map[16], ir_node *value);
// The only user of a node with exactly one, else NULL.
ir_node *pass_single_user(const ir_node *node);

struct ir_symbol;

// The symbol an ADDR_OF names, NULL for any other node.
ir_symbol *pass_addr_of_symbol(const ir_node *node);
// The semantics code of the text token `name` ("_xfb_position"), 0 when
// there is none.
uint32_t pass_semantics_code(const char *name);

// Symbol flag: the pilot shader writes the symbol's value.
enum : uint32_t { PASS_SYMBOL_PILOT_WRITTEN = 1u << 0 };
