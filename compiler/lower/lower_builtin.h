// Built-ins and special variables with routines of their own: maths,
// integer and packing functions; built-in inputs, fragment inputs,
// interpolation, derivatives and pre-rotation; tessellation and geometry
// inputs; sample and tile-buffer words.
#ifndef VORNOC_LOWER_LOWER_BUILTIN_H
#define VORNOC_LOWER_LOWER_BUILTIN_H

#include <stdint.h>

#include <initializer_list>

#include "ir/ir.h"

struct lower_state;
struct ast_node;
struct ast_type;
struct ast_symbol;
struct ast_member;

// The built-in calls with routines of this file's families, or null with
// *handled clear for any other operator.
ir_node* lower_builtin_routine(lower_state* s, ast_node* call, ir_node** operands, uint32_t* handled);

// Maths, integer and packing built-ins.
ir_node* lower_builtin_math(lower_state* s, ast_node* call, ir_node** operands, uint32_t* handled);
ir_node* lower_int_resize(ir_context* c, ir_block* b, uint32_t size_class, uint32_t is_signed, ir_node* v);
ir_node* lower_splat_lane0(ir_context* c, ir_type t, ir_node* v);
// A swizzle of v taking, in order, the lanes listed; the rest unused.
ir_node* lower_lanes(ir_context* c, ir_block* b, ir_type t, std::initializer_list<uint8_t> from, ir_node* v);
ir_node* lower_store_out_argument(ir_context* c, ir_block* b, uint32_t size_class, uint32_t is_signed, ir_node* v,
                                  ir_node* out);
ir_node* lower_bit_swap_step(ir_context* c, ir_block* b, ir_node* x, uint64_t mask, uint32_t shift);
ir_node* lower_builtin_trig_extra(ir_context* c, ir_block* b, uint32_t op, ir_node* x);
ir_node* lower_builtin_pow_sqrt(ir_context* c, ir_block* b, uint32_t op, ir_node* x, ir_node* y);
ir_node* lower_builtin_min_max(ir_context* c, ir_block* b, ir_type t, const ast_type* type, uint32_t is_max,
                               ir_node* x, ir_node* y);
ir_node* lower_builtin_clamp(ir_context* c, ir_block* b, ir_type t, const ast_type* type, ir_node* x, ir_node* lo,
                             ir_node* hi);
ir_node* lower_builtin_mix(ir_context* c, ir_block* b, ir_type t, ir_node* x, ir_node* y, ir_node* a);
ir_node* lower_builtin_smoothstep(ir_context* c, ir_block* b, ir_type t, ir_node* e0, ir_node* e1, ir_node* x);
ir_node* lower_builtin_fma(ir_context* c, ir_block* b, ir_type t, ir_node* x, ir_node* y, ir_node* z);
ir_node* lower_builtin_float_bits(ir_context* c, ir_block* b, uint32_t op, ir_type t, ir_node* x);
ir_node* lower_builtin_bitfield_extract(ir_context* c, ir_block* b, uint32_t is_signed, ir_node* v, ir_node* offset,
                                        ir_node* bits);
ir_node* lower_builtin_bitfield_insert(ir_context* c, ir_block* b, uint32_t is_signed, ir_node* base, ir_node* insert,
                                       ir_node* offset, ir_node* bits);
ir_node* lower_builtin_bitfield_reverse(ir_context* c, ir_block* b, ir_node* x);
ir_node* lower_builtin_bit_count(ir_context* c, ir_block* b, ir_type t, ir_node* x);
ir_node* lower_builtin_find_lsb(ir_context* c, ir_block* b, ir_type t, ir_node* x);
ir_node* lower_builtin_find_msb(ir_context* c, ir_block* b, ir_type t, uint32_t is_signed, ir_node* x);
ir_node* lower_builtin_frexp(ir_context* c, ir_block* b, ir_type t, ir_node* x, ir_node* out);
ir_node* lower_builtin_ldexp(ir_context* c, ir_block* b, ir_type t, ir_node* x, ir_node* e);
// uaddCarry (is_add 1) and usubBorrow (0).
ir_node* lower_builtin_carry(ir_context* c, ir_block* b, uint32_t is_add, ir_node* x, ir_node* y, ir_node* out);
ir_node* lower_builtin_mul_extended(ir_context* c, ir_block* b, uint32_t is_signed, ir_node* x, ir_node* y,
                                    ir_node* msb, ir_node* lsb);
ir_node* lower_builtin_pack_unpack(ir_context* c, ir_block* b, uint32_t op, ir_type t, ir_node* v);
ir_node* lower_pack_norm(ir_context* c, ir_block* b, uint32_t lanes, uint32_t is_signed, ir_node* v);
ir_node* lower_unpack_norm(ir_context* c, ir_block* b, uint32_t lanes, uint32_t is_signed, ir_node* v);
ir_node* lower_pack_4x8_norm(ir_context* c, ir_block* b, uint32_t is_signed, ir_node* v);

// Shared builders of the dispatch.
ir_node* lower_special_value(ir_context* c, ir_block* b, uint32_t opcode, ir_type t);
ir_node* lower_primitive_id(lower_state* s);

// Built-in inputs, fragment inputs, interpolation, derivatives.
ir_node* lower_builtin_special(lower_state* s, ast_node* call, ir_node** operands, uint32_t* handled);
ir_node* lower_builtin_input_variable(lower_state* s, ast_node* lvalue, const ast_type* type, ir_node* address);
ir_node* lower_input_load(lower_state* s, ast_node* lvalue, const ast_type* type, ir_node* address);
ir_node* lower_varying_load(ir_context* c, uint32_t interpolation, uint32_t auxiliary, ir_node* extra, ir_block* b,
                            const ast_type* type, ir_node* address, ir_type t, uint32_t extension_off);
ir_node* lower_builtin_derivative(ir_context* c, ir_block* b, uint32_t axis, ir_type t, ir_node* v);
ir_node* lower_derivative_wide(ir_context* c, ir_block* b, ir_node* v, ir_type t, uint32_t axis, uint32_t format);
ir_node* lower_prerotate_position(ir_context* c, ir_block* b, ir_node* v);
ir_node* lower_prerotate_point_coord(ir_context* c, ir_block* b, ir_node* v);
ir_node* lower_prerotate_invert(ir_context* c, ir_block* b, ir_node* v);
ir_node* lower_helper_invocation(ir_context* c, ir_block* b);
ir_node* lower_sample_num_mask(ir_context* c, ir_block* b);
ir_node* lower_sample_mask_in(ir_context* c, ir_block* b);
ir_node* lower_sample_id_from_mask(ir_context* c, ir_block* b);
ir_node* lower_load_special_word(ir_context* c, ir_block* b, uint32_t word);
ir_node* lower_sample_position(ir_context* c, ir_block* b);
ir_node* lower_interpolate_at_offset(ir_context* c, ir_block* b, ast_node* call, ir_node** operands);
ir_node* lower_interpolate_at_sample(ir_context* c, ir_block* b, ast_node* call, ir_node** operands);
ir_node* lower_convert_srgb(ir_context* c, ir_block* b, uint32_t to_srgb, ir_type t, ir_node* v);

// The framebuffer read back, tile-buffer reads and the write-out.
uint32_t tile_access_word(uint32_t hw, uint32_t which);
ir_node* lower_tile_load(ir_context* c, ir_block* b, ir_type t, uint32_t word, ir_node* index);
ir_node* tile_depth_stencil_words(ir_context* c, ir_block* b, ir_node* sample);
ir_node* lower_fetch_depth_at(ir_context* c, ir_block* b, ir_node* sample, ir_type t);
ir_node* lower_fetch_depth(lower_state* s, ir_type t);
ir_node* lower_fetch_stencil(lower_state* s, ir_type t);
ir_node* lower_last_frag_colour(lower_state* s, ir_type t);
ir_node* lower_tile_buffer_read(ir_context* c, ir_block* b, ast_node* call, ir_node** operands);
ir_node* lower_build_writeout(ir_context* c, ir_block* b, ir_node* colour, ir_node* depth, ir_node* stencil,
                              uint32_t word, uint32_t index);

// The fragment write-out: the sample-mask kill and the four colours packed
// into one four-word value for single-pass render targets.
int lower_sample_mask_kill(lower_state* s);
ir_node* lower_pack_colour_outputs(lower_state* s, ir_node* const values[4]);
// Where a pixel-local-storage member lies in its block, in 32-bit words,
// and the format of an output expression.
uint32_t output_member_location_offset(const ast_symbol* variable, const ast_node* expression);
uint32_t output_format_code(const ast_node* expression);
ir_node* lower_local_storage_load(lower_state* s, ast_node* lvalue, const ast_type* type);
// A member select node of base, typed as the member.
ast_node* lower_member_select(lower_state* s, ast_node* base, ast_member* m);

// Pixel local storage: a 32-bit word of a format and back, and the four
// outputs packed into one four-word value.
ir_node* pls_unpack(ir_context* c, ir_block* b, ir_node* word, uint32_t format);
ir_node* pls_pack(ir_context* c, ir_block* b, ir_node* value, uint32_t format);
ir_node* pls_pack_outputs(ir_context* c, ir_block* b, const uint32_t formats[4], ir_node* const values[4]);

// Vertex outputs: the value to store in place of the shader's.
ir_node* lower_position_hook(ir_context* c, ir_block* b, ir_node* value, ir_node* index);
ir_node* lower_point_size_hook(ir_context* c, ir_block* b, ir_node* value, ir_node* index);
ir_node* lower_transform_feedback_copy(ir_context* c, ir_block* b, ir_node* value, ir_node* index, ir_symbol* symbol);

// Tessellation and geometry inputs.
ir_node* lower_per_vertex_index(lower_state* s, ir_node* index, uint32_t variable_class);
int ast_is_per_vertex_array(lower_state* s, const ast_symbol* variable);
int variable_class_is_stage_io(uint32_t variable_class);
ir_node* lower_tess_patch_index(lower_state* s);
ir_node* lower_primitive_id_input(lower_state* s);
ir_node* lower_urem(ir_context* c, ir_block* b, ir_node* x, ir_node* y);
ir_node* lower_tess_coord(lower_state* s);

// Geometry shaders: the counters and support functions, the entry
// set-up and finish, and the calls behind EmitVertex and EndPrimitive.
int lower_geometry_functions(ir_context* c);
int geom_entry_prologue_epilogue(ir_context* c, ir_function* f, uint32_t is_count);
ir_node* lower_emit_vertex(ir_context* c, ir_block* b);
ir_node* lower_end_primitive(ir_context* c, ir_block* b);
ir_node* geom_load_vertex_accumulator(ir_context* c, ir_block* b);

// Per-stage names of the hidden size and descriptor uniforms.
const char* image_sizes_uniform_name(uint32_t stage);
const char* texture_sizes_uniform_name(uint32_t stage);
const char* ssbo_uniform_name(uint32_t stage);
uint32_t ast_type_count_leaves(const ast_type* type, int (*predicate)(const ast_type*));

#endif
