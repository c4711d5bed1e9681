// The IR builder: constructors plus the one rule that keeps side effects in
// order: every node with side effects is pinned at the end of its block and
// chained by a dependency edge to the previous one built in that block.
#pragma once

#include "ir/ir.h"

// Returns nonzero on success, also for a node without side effects. The builders below call it
// where needed; call it directly only for a node made by another route, and in the order in which
// the effects must happen.
int32_t ir_record_side_effect(ir_context *c, ir_node *node, ir_block *block);

// The numbered forms take exactly that many operands and return null if the node, one of its
// operands or its side-effect record could not be made.
ir_node *ir_build_nullary(ir_context *c, ir_block *b, uint32_t op, ir_type t);
ir_node *ir_build_op1(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0);
ir_node *ir_build_op2(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1);
ir_node *ir_build_op3(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1, ir_node *a2);
ir_node *ir_build_op4(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1, ir_node *a2,
                      ir_node *a3);
ir_node *ir_build_op5(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1, ir_node *a2,
                      ir_node *a3, ir_node *a4);
ir_node *ir_build_op6(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1, ir_node *a2,
                      ir_node *a3, ir_node *a4, ir_node *a5);
ir_node *ir_build_op7(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1, ir_node *a2,
                      ir_node *a3, ir_node *a4, ir_node *a5, ir_node *a6);
ir_node *ir_build_op9(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1, ir_node *a2,
                      ir_node *a3, ir_node *a4, ir_node *a5, ir_node *a6, ir_node *a7, ir_node *a8);
// Same operands and same result as the form without the suffix.
ir_node *ir_build_op2_alt(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1);
ir_node *ir_build_op3_alt(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1,
                          ir_node *a2);
// For operand counts known only at run time, and for eight operands, which have no numbered form.
ir_node *ir_build_opn(ir_context *c, ir_block *b, uint32_t op, ir_type t, uint32_t count, ir_node *const *operands);
// The access word given here is a request: for uniform addresses it can be replaced, depending on
// the backend of the context.
ir_node *ir_build_load(ir_context *c, ir_block *b, uint32_t op, ir_type t, uint32_t access, ir_node *address);
ir_node *ir_build_store(ir_context *c, ir_block *b, uint32_t op, ir_type t, uint32_t access, ir_node *address,
                        ir_node *value);
// The node is void, and the five operands are stored in the order given.
ir_node *ir_build_memcpy(ir_context *c, ir_block *b, uint32_t access, ir_node *a0, ir_node *a1, ir_node *a2,
                         ir_node *a3, ir_node *a4);
// These two do not record side effects. An opcode that has them must be built another way or be
// passed to ir_record_side_effect afterwards.
ir_node *ir_build_op1_mod(ir_context *c, ir_block *b, uint32_t op, ir_type t, uint32_t mod, ir_node *a0);
ir_node *ir_build_op2_mod(ir_context *c, ir_block *b, uint32_t op, ir_type t, uint32_t mod, ir_node *a0,
                          ir_node *a1);
// lo holds map entries 0 to 7 and hi entries 8 to 15, one byte each, as ir_swizzle_pack produces
// them. An entry of 255 marks an unused lane.
ir_node *ir_build_swizzle(ir_context *c, ir_block *b, ir_type t, uint64_t lo, uint64_t hi, ir_node *operand);
// The map is packed as for ir_build_swizzle, while count is the number of operands and not the
// number of lanes.
ir_node *ir_build_vector_combine(ir_context *c, ir_block *b, ir_type t, uint64_t lo, uint64_t hi, uint32_t count,
                                 ir_node *const *operands);
// The values are copied, so the caller may reuse the array at once. The element width must match
// the size class of t, and count should cover its lanes, because later readers go by the type.
ir_node *ir_build_constant_u8(ir_context *c, ir_block *b, ir_type t, uint32_t count, const uint8_t *values);
ir_node *ir_build_constant_u16(ir_context *c, ir_block *b, ir_type t, uint32_t count, const uint16_t *values);
ir_node *ir_build_constant_u64(ir_context *c, ir_block *b, ir_type t, uint32_t count, const uint64_t *values);
// Keeps the symbol pointer in the node, so the symbol has to live as long as the node does.
ir_node *ir_build_offset_of(ir_context *c, ir_block *b, ir_type t, ir_symbol *symbol);
ir_node *ir_build_buffer_of(ir_context *c, ir_block *b, ir_type t, ir_symbol *symbol);
ir_node *ir_build_tex_delta(ir_context *c, ir_block *b, ir_type t, uint32_t barrier, uint32_t format,
                            uint32_t dimension, uint32_t axis, uint32_t fine, ir_node *operand);
// Takes four operands, where the _der form below takes five.
ir_node *ir_build_tex_grdesc(ir_context *c, ir_block *b, ir_type t, uint32_t barrier, uint32_t format,
                             uint32_t dimension, uint32_t bias, uint32_t lod_clamp, ir_node *const operands[4]);
ir_node *ir_build_tex_grdesc_der(ir_context *c, ir_block *b, ir_type t, uint32_t barrier, uint32_t format,
                                 uint32_t dimension, uint32_t bias, uint32_t lod_clamp, ir_node *const operands[5]);
ir_node *ir_build_tex_tex_index(ir_context *c, ir_block *b, ir_type t, uint32_t barrier, uint32_t format,
                                uint32_t dimension, uint32_t mode, ir_node *const operands[5]);
ir_node *ir_build_tex_tex_grd(ir_context *c, ir_block *b, ir_type t, uint32_t barrier, uint32_t format,
                              uint32_t dimension, uint32_t mode, uint32_t bias, uint32_t lod_clamp,
                              ir_node *const operands[5]);
// Returns the bit pattern, not a converted integer: 1.0 gives 0x3c00 here, 0x3f800000 as float
// bits and 0x3ff0000000000000 as double bits.
uint16_t ir_build_half_bits(double x);
uint32_t ir_build_float_bits(double x);
uint64_t ir_build_double_bits(double x);
// Takes a bit pattern, so 0x3c00 gives 1.0.
double ir_build_half_to_double(uint16_t bits);
double ir_build_float_to_double(uint32_t bits);
double ir_build_bits_to_double(uint64_t bits);
ir_node *ir_build_constant_u32(ir_context *c, ir_block *b, ir_type t, uint32_t count, const uint32_t *values);
ir_node *ir_build_alloca(ir_context *c, ir_block *b, ir_type t, uint64_t size, uint32_t alignment);
ir_node *ir_build_addr_of(ir_context *c, ir_block *b, ir_type t, ir_symbol *symbol);
ir_node *ir_build_tex_tex(ir_context *c, ir_block *b, ir_type t, uint32_t barrier, uint32_t format,
                          uint32_t dimension, uint32_t mode, ir_node *const operands[5]);
// Mode chooses reads (0), writes (1) or both (2). The two fence builders differ only in the opcode
// of the node.
ir_node *ir_build_barrier(ir_context *c, ir_block *b, uint32_t mode, uint32_t mask);
ir_node *ir_build_memory_fence(ir_context *c, ir_block *b, uint32_t mode, uint32_t mask);
// The callee must not be null, since its call counter is updated.
ir_node *ir_build_call(ir_context *c, ir_block *b, ir_function *callee, uint32_t count, ir_node *const *arguments);
// Building the same index twice leaves the function pointing at the later node.
ir_node *ir_build_getparam(ir_context *c, ir_block *b, ir_type t, uint32_t index);
ir_node *ir_build_getresult(ir_context *c, ir_block *b, ir_type t, ir_node *call, uint32_t index);
ir_node *ir_build_phi(ir_context *c, ir_block *b, ir_type t);
// Call once for each incoming edge, with pred as the block the value arrives from.
ir_node *ir_build_phi_input(ir_context *c, ir_block *b, ir_node *phi, ir_node *value, ir_block *pred);
ir_block *ir_build_block(ir_context *c, ir_function *f);
ir_function *ir_build_terminator(ir_context *c, ir_block *b, uint32_t op, ir_node *value, ir_block *first,
                                 ir_block *second);
int32_t ir_build_return(ir_context *c, ir_block *b, uint32_t count, ir_node *const *values);
// Returns null both when creation fails and when the module cannot take the function. Both type
// arrays come with their own count.
ir_function *ir_build_function(ir_context *c, uint32_t result_count, const ir_type *result_types, const char *name,
                               uint32_t entry_point, uint32_t param_count, const ir_type *param_types);
ir_symbol *ir_build_symbol(ir_context *c, const char *name, uint32_t space, uint64_t size, uint32_t alignment);
ir_symbol *ir_build_uniform_buffer(ir_context *c, const char *name, uint64_t size, uint32_t alignment,
                                   uint64_t buffer_id);
ir_type ir_build_type(uint32_t kind, uint32_t size_class, uint32_t lanes);
ir_type ir_build_pointer_type(uint32_t size_class, uint32_t space);
ir_type ir_build_void_type();
ir_type ir_build_varargs_type();
int32_t ir_build_is_float_conversion(uint32_t opcode);
// Memory comes from the pool of the context, the same one that holds constant elements and PHI
// list entries, so it shares the lifetime of that pool.
void *ir_build_alloc(ir_context *c, uint64_t size);
void ir_build_set_context_word(ir_context *c, uint64_t word);
