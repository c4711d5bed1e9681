// Reads of the built-in inputs and of fragment inputs with their
// interpolation, the interpolation and derivative built-ins, the
// pre-rotation of window-space values, and the special-space words that
// carry coverage and sample numbers.
#include <string.h>

#include "frontend/ast_node.h"
#include "frontend/ast_symbol.h"
#include "frontend/ast_type.h"
#include "frontend/parser.h"
#include "ir/ir_builder.h"
#include "ir/ir_meta.h"
#include "ir/ir_target.h"
#include "lower/lower.h"
#include "lower/lower_builtin.h"

namespace {

uint32_t hw_of(ir_context* c) { return ir_target_hw_id(c->target); }

ir_type p32_uniform() { return ir_type_make_pointer(IR_SIZE_32, IR_SPACE_UNIFORM); }

ir_node* i32(ir_context* c, ir_block* b, uint32_t v) { return ir_build_constant_u32(c, b, IR_TYPE_INT32, 1, &v); }

// A hidden uniform of that name read whole with the given type.
ir_node* hidden_load(ir_context* c, ir_block* b, const char* name, ir_type t, uint32_t alignment) {
  ir_symbol* s = ir_module_find_symbol(c, name, IR_SPACE_UNIFORM);
  // A module without the symbol yields null, and the helpers below hand that null on, so a missing
  // uniform turns the whole expression built from it into null.
  if (!s) return nullptr;
  ir_node* a = ir_build_addr_of(c, b, p32_uniform(), s);
  return a ? ir_build_load(c, b, IR_OP_LOAD, t, alignment, a) : nullptr;
}

// Lane i of the result takes lane lanes[i] of v, so the array needs at least as many entries as t
// has lanes. A null v gives null, which lets callers nest this without a check in between.
ir_node* swizzle(ir_context* c, ir_block* b, ir_type t, const uint8_t* lanes, ir_node* v) {
  uint8_t map[16];
  // Entries past the lanes of t stay 255. Callers may also pass 255 themselves for a lane that
  // takes nothing, as lower_derivative_wide does.
  memset(map, 255, 16);
  for (uint32_t i = 0; i < ir_type_lanes(t) && i < 16; ++i) map[i] = lanes[i];
  uint64_t lo = 0, hi = 0;
  ir_swizzle_pack(map, &lo, &hi);
  return v ? ir_build_swizzle(c, b, t, lo, hi, v) : nullptr;
}

// Joins vectors lane by lane: sources[i] names the part that fills lane i, and the value comes
// from that same lane of the part. With sources {0, 0, 1, 1}, lanes 0 and 1 come from parts[0],
// lanes 2 and 3 from parts[1]. A part must therefore already hold its values in their final lanes.
// One null part makes the result null.
ir_node* combine(ir_context* c, ir_block* b, ir_type t, const uint8_t* sources, uint32_t count, ir_node** parts) {
  for (uint32_t i = 0; i < count; ++i)
    if (!parts[i]) return nullptr;
  uint8_t map[16];
  memset(map, 255, 16);
  for (uint32_t i = 0; i < ir_type_lanes(t) && i < 16; ++i) map[i] = sources[i];
  uint64_t lo = 0, hi = 0;
  ir_swizzle_pack(map, &lo, &hi);
  return ir_build_vector_combine(c, b, t, lo, hi, count, parts);
}

// Works in both directions: a smaller v is extended, a larger one is truncated with rounding to
// nearest even, and one of the right size comes back as the same node.
ir_node* widen_float(ir_context* c, ir_block* b, ir_node* v, uint32_t size) {
  if (!v || ir_type_size_class(v->type) == size) return v;
  ir_type t = ir_type_with_size(v->type, size);
  if (ir_type_size_class(v->type) > size) return ir_build_op1_mod(c, b, IR_OP_FPTRUNC, t, IR_ROUND_RTE, v);
  return ir_build_op1(c, b, IR_OP_FPEXT, t, v);
}

// Null in either operand gives null, so a long nested expression needs a single check at its end.
ir_node* op2(ir_context* c, ir_block* b, uint32_t op, ir_type t, ir_node* x, ir_node* y) {
  return x && y ? ir_build_op2(c, b, op, t, x, y) : nullptr;
}

// The rotation matrix of that name as four floats of the element size.
ir_node* rotation(ir_context* c, ir_block* b, const char* name, uint32_t size) {
  // The uniform holds 16-bit floats whatever size the caller computes in, so it is loaded at that
  // size first and converted afterwards.
  ir_node* r = hidden_load(c, b, name, ir_type_make(IR_KIND_FLOAT, IR_SIZE_16, 4), 1);
  return widen_float(c, b, r, size);
}

}  // namespace

// The id operations are built with three 32-bit lanes whatever t asks for, and the wanted lanes
// are then picked from lane 0 up. Only the lane count of t matters; a caller that needs another
// element size converts the result, as fit does.
ir_node* lower_special_value(ir_context* c, ir_block* b, uint32_t opcode, ir_type t) {
  ir_node* v = ir_build_nullary(c, b, opcode, ir_type_make(IR_KIND_INT, IR_SIZE_32, 3));
  if (!v || ir_type_lanes(t) == 3) return v;
  static const uint8_t lanes[16] = {0, 1, 2};
  return swizzle(c, b, ir_type_make(IR_KIND_INT, IR_SIZE_32, ir_type_lanes(t)), lanes, v);
}

ir_node* lower_primitive_id(lower_state* s) {
  ir_context* c = s->ir;
  ir_symbol* sym = ir_module_find_symbol(c, "gl_vorn_PrimitiveID", IR_SPACE_ATTRIBUTE_PRIMARY);
  if (!sym) return nullptr;
  // The attribute space holds the ids, and lane 0 of the global id serves as the index into them.
  ir_node* a = ir_build_addr_of(c, s->block, ir_type_make_pointer(IR_SIZE_32, IR_SPACE_ATTRIBUTE_PRIMARY), sym);
  ir_node* g = a ? lower_special_value(c, s->block, IR_OP_OSTRAFEN_GET_GLOBAL_ID, IR_TYPE_INT32) : nullptr;
  return g ? ir_build_op2_alt(c, s->block, IR_OP_ULOAD_EI, IR_TYPE_INT32, a, g) : nullptr;
}

// The word number itself becomes a constant pointer into the special space, so no symbol has to
// exist for it. The callers here use words 96, 97 and 98.
ir_node* lower_load_special_word(ir_context* c, ir_block* b, uint32_t word) {
  ir_node* a = ir_build_constant_u32(c, b, ir_type_make_pointer(IR_SIZE_32, IR_SPACE_SPECIAL), 1, &word);
  return a ? ir_build_load(c, b, IR_OP_ULOAD, IR_TYPE_INT32, 1, a) : nullptr;
}

ir_node* lower_sample_num_mask(ir_context* c, ir_block* b) {
  ir_symbol* s = ir_module_find_symbol(c, "gl_vorn_SampleNumMask", IR_SPACE_UNIFORM);
  if (!s) return nullptr;
  // This address has a 64-bit pointer type, unlike the 32-bit one that p32_uniform gives the other
  // hidden uniforms.
  ir_node* a = ir_build_addr_of(c, b, ir_type_make_pointer(IR_SIZE_64, IR_SPACE_UNIFORM), s);
  return a ? ir_build_load(c, b, IR_OP_LOAD, ir_type_make(IR_KIND_INT, IR_SIZE_16, 1), 1, a) : nullptr;
}

ir_node* lower_sample_mask_in(ir_context* c, ir_block* b) {
  ir_node* w = lower_load_special_word(c, b, 96);
  // With feature 22 the coverage word is returned as read. Otherwise the bits outside
  // gl_vorn_SampleNumMask are cleared, after that 16-bit mask has been widened to match the word.
  if (!w || hw_has_feature(hw_of(c), 22)) return w;
  ir_node* m = lower_int_resize(c, b, IR_SIZE_32, 0, lower_sample_num_mask(c, b));
  return op2(c, b, IR_OP_AND, IR_TYPE_INT32, w, m);
}

// The sample number is the index of the highest set bit, 31 minus the leading zeros: a mask of 0x4
// has 29 of them and gives 2. With several bits set the highest wins, so 0x6 also gives 2.
ir_node* lower_sample_id_from_mask(ir_context* c, ir_block* b) {
  ir_node* m = lower_sample_mask_in(c, b);
  ir_node* z = m ? ir_build_op1(c, b, IR_OP_CLZ, IR_TYPE_INT32, m) : nullptr;
  return op2(c, b, IR_OP_SUB, IR_TYPE_INT32, z ? i32(c, b, 31) : nullptr, z);
}

// An invocation counts as a helper when the word read is zero. That word is the coverage word 96,
// or word 98 where the hardware has feature 23.
ir_node* lower_helper_invocation(ir_context* c, ir_block* b) {
  uint32_t word = 96;
  if (hw_has_feature(hw_of(c), 23)) {
    // The metadata flag goes in before the read of word 98, and failing to record it fails the
    // lowering, so that word is not read in a module that lacks the flag.
    if (!ir_meta_set_bool(c->module->meta, "gles.read_helper_invocation", 1)) return nullptr;
    word = 98;
  }
  ir_node* w = lower_load_special_word(c, b, word);
  ir_node* zero = w ? i32(c, b, 0) : nullptr;
  ir_node* e = zero ? ir_build_op2_mod(c, b, IR_OP_ICMP, IR_TYPE_BOOL32, IR_COND_EQ, w, zero) : nullptr;
  return e ? ir_build_op1(c, b, IR_OP_BTRUNC, ir_type_make(IR_KIND_BOOL, IR_SIZE_16, 1), e) : nullptr;
}

ir_node* lower_sample_position(ir_context* c, ir_block* b) {
  ir_node* k = lower_load_special_word(c, b, 97);
  // A table entry is two 16-bit floats, four bytes in all, so sample 3 is read from byte 12.
  ir_node* index = k ? op2(c, b, IR_OP_MUL, IR_TYPE_INT32, k, i32(c, b, 4)) : nullptr;
  ir_symbol* s = index ? ir_module_find_symbol(c, "gl_vorn_SamplePosition", IR_SPACE_UNIFORM) : nullptr;
  ir_node* a = s ? ir_build_addr_of(c, b, p32_uniform(), s) : nullptr;
  // The integer offset is recast as a pointer so that both operands of the addition share the
  // pointer type of the result.
  ir_node* at = a ? op2(c, b, IR_OP_ADD, p32_uniform(), a, ir_build_op1(c, b, IR_OP_BITCAST, p32_uniform(), index))
                  : nullptr;
  return at ? ir_build_load(c, b, IR_OP_LOAD, ir_type_make(IR_KIND_FLOAT, IR_SIZE_16, 2), 1, at) : nullptr;
}

// Builds a mode word from the qualifiers, merges the optional extra bits into it and passes it to
// the variable load with the address. Interpolation 0 and auxiliary 0 with the extension off give
// 16 + 0x40 = 80. The load operation follows the AST type (float, unsigned or signed), the result
// type is t.
ir_node* lower_varying_load(ir_context* c, uint32_t interpolation, uint32_t auxiliary, ir_node* extra, ir_block* b,
                            const ast_type* type, ir_node* address, ir_type t, uint32_t extension_off) {
  uint32_t word = interpolation == 2 ? 24 : interpolation == 3 ? 0 : 16;
  // Auxiliary 1 is tested first and so wins over extension_off: the two together add 0x20 and not
  // 0x40.
  if (auxiliary == 1) word += 0x20;
  else if (auxiliary == 3 || extension_off) word += 0x40;
  ir_node* w = i32(c, b, word);
  // The word so far is at most 24 + 0x40 = 88 and stays below bit 7, while the position codes
  // passed as extra start at bit 8, so the OR cannot mix the two.
  if (w && extra) w = ir_build_op2(c, b, IR_OP_OR, IR_TYPE_INT32, w, extra);
  if (!w) return nullptr;
  uint32_t op = type->kind == TYPE_FLOAT ? IR_OP_FLD_VAR : type->is_unsigned ? IR_OP_ULD_VAR : IR_OP_SLD_VAR;
  // Narrow integers of medium precision or lower are loaded at 32 bits and truncated afterwards,
  // so the caller still gets a value of type t.
  if (type->kind != TYPE_FLOAT && type->precision <= PRECISION_MEDIUMP && ir_type_size_class(t) < IR_SIZE_32) {
    ir_node* wide = ir_build_op2(c, b, op, ir_type_with_size(t, IR_SIZE_32), address, w);
    return wide ? ir_build_op1(c, b, IR_OP_ITRUNC, t, wide) : nullptr;
  }
  return ir_build_op2(c, b, op, t, address, w);
}

namespace {

// The field is two bits wide, so values run from 0 to 3. An expression without a variable symbol
// counts as 0, the same as no qualifier.
uint32_t interpolation_of(const ast_symbol* v) { return v ? (v->qualifiers.word >> QUAL_INTERPOLATION_SHIFT) & 3 : 0; }
uint32_t auxiliary_of(const ast_symbol* v) { return v ? (v->qualifiers.word >> QUAL_AUXILIARY_SHIFT) & 3 : 0; }

// A missing unit counts as the extension being off.
uint32_t extension_off(lower_state* s) { return s->unit && s->unit->sample_interpolation_enabled ? 0 : 1; }

}  // namespace

ir_node* lower_input_load(lower_state* s, ast_node* l, const ast_type* type, ir_node* address) {
  ir_context* c = s->ir;
  ast_symbol* v = ast_expr_variable_symbol(l);
  ir_type t = lower_ir_type(type);
  ir_node* r = lower_varying_load(c, interpolation_of(v), auxiliary_of(v), nullptr, s->block, type, address, t,
                                  extension_off(s));
  uint32_t id = v ? ast_symbol_builtin_id(v) : 0;
  // Only whole vectors are rotated, because the swizzles in both functions expect exactly this
  // shape: four lanes for the position, two for the point coordinate.
  if (r && id == 42 && ir_type_lanes(r->type) == 4) return lower_prerotate_position(c, s->block, r);
  if (r && id == 41 && ir_type_lanes(r->type) == 2) return lower_prerotate_point_coord(c, s->block, r);
  return r;
}

// Applies the matrix r to xy row by row: the products are x*r0, y*r1, x*r2 and y*r3, and adding
// neighbours gives (x*r0 + y*r1, x*r2 + y*r3). With r = (0, 1, -1, 0) the pair (3, 5) becomes (5,
// -3). Lanes 2 and 3 pass through unchanged. The uniform has to be in the module, or the result is
// null.
ir_node* lower_prerotate_position(ir_context* c, ir_block* b, ir_node* v) {
  ir_type t = v->type;
  ir_node* r = rotation(c, b, "gl_vorn_rotate", ir_type_size_class(t));
  if (!r) return nullptr;
  static const uint8_t xyxy[4] = {0, 1, 0, 1};
  ir_node* p = op2(c, b, IR_OP_FMUL, r->type, swizzle(c, b, r->type, xyxy, v), r);
  static const uint8_t even[4] = {0, 2}, odd[4] = {1, 3};
  ir_type two = ir_type_with_lanes(t, 2);
  ir_node* xy = op2(c, b, IR_OP_FADD, two, swizzle(c, b, two, even, p), swizzle(c, b, two, odd, p));
  ir_node* parts[2] = {xy, v};
  static const uint8_t from[4] = {0, 0, 1, 1};
  return combine(c, b, t, from, 2, parts);
}

ir_node* lower_prerotate_point_coord(ir_context* c, ir_block* b, ir_node* v) {
  // A module without this uniform gets the coordinate back as it is, where
  // lower_prerotate_position would return null.
  if (!ir_module_find_symbol(c, "gl_vorn_rotate_point_coord", IR_SPACE_UNIFORM)) return v;
  ir_type t = v->type;
  uint32_t size = ir_type_size_class(t);
  ir_node* r = rotation(c, b, "gl_vorn_rotate_point_coord", size);
  // Swapping lanes 1 and 2 transposes the matrix, which for a pure rotation is its inverse.
  static const uint8_t transposed[4] = {0, 2, 1, 3};
  ir_node* rt = r ? swizzle(c, b, r->type, transposed, r) : nullptr;
  ir_node* half = ir_new_float_splat(c, b, 2, size, 0.5);
  // The turn is about the centre of the point, so 0.5 is taken off before and added back after.
  // With r = (0, 1, -1, 0), (1, 0.5) is centred to (0.5, 0), turned to (0, 0.5) and returned as
  // (0.5, 1).
  ir_node* centred = op2(c, b, IR_OP_FADD, t, v, ir_new_float_splat(c, b, 2, size, -0.5));
  static const uint8_t xyxy[4] = {0, 1, 0, 1};
  ir_node* p = rt ? op2(c, b, IR_OP_FMUL, rt->type, swizzle(c, b, rt->type, xyxy, centred), rt) : nullptr;
  static const uint8_t even[4] = {0, 2}, odd[4] = {1, 3};
  ir_node* xy = op2(c, b, IR_OP_FADD, t, swizzle(c, b, t, even, p), swizzle(c, b, t, odd, p));
  return op2(c, b, IR_OP_FADD, t, xy, half);
}

// Multiplies a two-lane vector by its matrix with the same row products as
// lower_prerotate_position. The result has the element size of the matrix, 32 bits for a 32-bit v
// and 16 bits otherwise, so callers should read the type off the result, as
// lower_interpolate_at_offset does.
ir_node* lower_prerotate_invert(ir_context* c, ir_block* b, ir_node* v) {
  ir_type t = v->type;
  ir_node* r = rotation(c, b, "gl_vorn_rotate_invert", ir_type_size_class(t) == IR_SIZE_32 ? IR_SIZE_32 : IR_SIZE_16);
  static const uint8_t xyxy[4] = {0, 1, 0, 1};
  ir_node* p = r ? op2(c, b, IR_OP_FMUL, r->type, r, swizzle(c, b, r->type, xyxy, v)) : nullptr;
  static const uint8_t even[4] = {0, 2}, odd[4] = {1, 3};
  ir_type two = ir_type_with_lanes(p ? p->type : t, 2);
  return op2(c, b, IR_OP_FADD, two, swizzle(c, b, two, even, p), swizzle(c, b, two, odd, p));
}

// Splits the value into two deltas of at most two lanes each and joins the results. It needs three
// or four lanes: with two, n - 2 would leave no lanes for the second half, and with one it would
// wrap.
ir_node* lower_derivative_wide(ir_context* c, ir_block* b, ir_node* v, ir_type t, uint32_t axis, uint32_t format) {
  uint32_t n = ir_type_lanes(t);
  ir_type two = ir_type_with_lanes(t, 2), rest = ir_type_with_lanes(t, n - 2);
  static const uint8_t low[4] = {0, 1}, high[4] = {2, 3};
  ir_node* lo = swizzle(c, b, two, low, v);
  ir_node* hi = swizzle(c, b, rest, high, v);
  ir_node* parts[2] = {lo ? ir_build_tex_delta(c, b, two, 1, format, 2, axis, 0, lo) : nullptr,
                       hi ? ir_build_tex_delta(c, b, rest, 1, format, 2, axis, 0, hi) : nullptr};
  // lanes 0-1 from the first delta, the rest from the second, which holds
  // them in its own lanes 0-1
  ir_node* x = swizzle(c, b, t, low, parts[0]);
  // The second delta moves up to lanes 2 and 3 because combine keeps lane positions; 255 leaves
  // lanes 0 and 1 to the first one.
  static const uint8_t shifted[4] = {255, 255, 0, 1};
  ir_node* y = swizzle(c, b, t, shifted, parts[1]);
  ir_node* both[2] = {x, y};
  static const uint8_t from[4] = {0, 0, 1, 1};
  return combine(c, b, t, from, 2, both);
}

// A derivative along a rotated axis mixes both raw ones: dx*r0 + dy*r1 for axis 0, dx*r2 + dy*r3
// for axis 1. With r = (0, 1, -1, 0), axis 0 yields dy and axis 1 yields -dx. Both raw derivatives
// are therefore built whichever axis is asked for.
ir_node* lower_builtin_derivative(ir_context* c, ir_block* b, uint32_t axis, ir_type t, ir_node* v) {
  uint32_t size = ir_type_size_class(t), n = ir_type_lanes(t);
  ir_node* r = rotation(c, b, "gl_vorn_rotate", size);
  if (!r) return nullptr;
  ir_node* a = ir_new_lane_splat(c, r, t, axis == 0 ? 0 : 2);
  ir_node* k = ir_new_lane_splat(c, r, t, axis == 0 ? 1 : 3);
  ir_node *dx, *dy;
  if (n >= 3) {
    dx = lower_derivative_wide(c, b, v, t, 0, 0);
    dy = lower_derivative_wide(c, b, v, t, 1, 0);
  } else {
    dx = ir_build_tex_delta(c, b, t, 1, 0, 2, 0, 0, v);
    dy = ir_build_tex_delta(c, b, t, 1, 0, 2, 1, 0, v);
  }
  return op2(c, b, IR_OP_FADD, t, op2(c, b, IR_OP_FMUL, t, dx, a), op2(c, b, IR_OP_FMUL, t, dy, k));
}

ir_node* lower_interpolate_at_offset(ir_context* c, ir_block* b, ast_node* call, ir_node** o) {
  // The rotation comes first so that the rounding and clamping below act on the components that
  // end up in the code.
  ir_node* offset = lower_prerotate_invert(c, b, o[1]);
  if (!offset) return nullptr;
  ir_type ft = offset->type;
  ir_type it = ir_type_make(IR_KIND_INT, IR_SIZE_32, 2);
  // Offsets are counted in sixteenths, rounded to nearest even: 0.25 becomes 4.
  ir_node* scaled = op2(c, b, IR_OP_FMUL, ft, offset, ir_new_float_splat(c, b, 2, ir_type_size_class(ft), 16.0));
  ir_node* q = scaled ? ir_build_op1_mod(c, b, IR_OP_FPTOSI, it, IR_ROUND_RTE, scaled) : nullptr;
  // Offsets below the smallest one (-0.5) clamp to it rather than wrap
  // round to the largest positive code.
  q = op2(c, b, IR_OP_SMAX, it, q, ir_new_int_splat(c, b, uint64_t(-8), 2, IR_SIZE_32));
  // Four signed bits hold -8 to 7, so an offset of 0.5, which scales to 8, is held at 7.
  // Unclamped, its low four bits would read back as -8.
  q = op2(c, b, IR_OP_SMIN, it, q, ir_new_int_splat(c, b, 7, 2, IR_SIZE_32));
  q = op2(c, b, IR_OP_AND, it, q, ir_new_int_splat(c, b, 15, 2, IR_SIZE_32));
  static const uint8_t lx[4] = {0}, ly[4] = {1};
  ir_node* x = swizzle(c, b, IR_TYPE_INT32, lx, q);
  ir_node* y = swizzle(c, b, IR_TYPE_INT32, ly, q);
  // The code has y in its upper four bits and x in its lower four, moved up to bits 8 to 15. For
  // the offset (0.25, -0.5), x is 4, y is -8 masked to 8, and the code is 0x8400.
  ir_node* code = op2(c, b, IR_OP_SHL, IR_TYPE_INT32,
                      op2(c, b, IR_OP_OR, IR_TYPE_INT32, op2(c, b, IR_OP_SHL, IR_TYPE_INT32, y, i32(c, b, 4)), x),
                      i32(c, b, 8));
  if (!code) return nullptr;
  ast_node* interpolant = call->children[0];
  ast_symbol* v = ast_expr_variable_symbol(interpolant);
  return lower_varying_load(c, interpolation_of(v), auxiliary_of(v), code, b, call->type, o[0],
                            lower_ir_type(call->type), 0);
}

ir_node* lower_interpolate_at_sample(ir_context* c, ir_block* b, ast_node* call, ir_node** o) {
  ir_symbol* map = ir_module_find_symbol(c, "gl_vorn_SampleToOffsetMap", IR_SPACE_UNIFORM);
  if (!map) return nullptr;
  ir_node* base = ir_build_addr_of(c, b, p32_uniform(), map);
  ir_node* k = lower_int_resize(c, b, IR_SIZE_32, 1, o[1]);
  // The map has one byte per sample, so the sample number is the byte offset and needs no scaling.
  ir_node* at = base && k ? op2(c, b, IR_OP_ADD, p32_uniform(), base, ir_build_op1(c, b, IR_OP_BITCAST, p32_uniform(), k))
                          : nullptr;
  ir_node* byte = at ? ir_build_load(c, b, IR_OP_LOAD, ir_type_make(IR_KIND_INT, IR_SIZE_8, 1), 1, at) : nullptr;
  // The byte lands in bits 8 to 15, where lower_interpolate_at_offset puts its code, so the map's
  // entries must use that same layout of y above x.
  ir_node* code = op2(c, b, IR_OP_SHL, IR_TYPE_INT32, lower_int_resize(c, b, IR_SIZE_32, 0, byte), i32(c, b, 8));
  if (!code) return nullptr;
  ast_symbol* v = ast_expr_variable_symbol(call->children[0]);
  return lower_varying_load(c, interpolation_of(v), auxiliary_of(v), code, b, call->type, o[0],
                            lower_ir_type(call->type), 0);
}

// Runs three chained operations at 32 bits: a decode, an encode and a decode. The direction only
// swaps the codes of the last two steps; the codes themselves depend on the lane count and element
// size of v.
ir_node* lower_convert_srgb(ir_context* c, ir_block* b, uint32_t to_srgb, ir_type t, ir_node* v) {
  uint32_t size = ir_type_size_class(v->type), n = ir_type_lanes(v->type);
  // The lane test keeps n - 1 inside the four-entry table; a count of zero would wrap round.
  if (size == IR_SIZE_8 || n > 4 || n == 0) return nullptr;
  static const uint32_t masks[4] = {0, 0xdffff, 0xbffff, 0x9ffff};
  static const uint32_t bases[4] = {0xe7920, 0xef908, 0xf7888, 0xff688};
  uint32_t base = bases[n - 1];
  uint32_t f = base & masks[size], a = base + 0xbc000, bb = (base + 0xfc000) & 0xbbfa8;
  ir_type wt = ir_type_make(ir_type_kind(t), IR_SIZE_32, ir_type_lanes(t));
  uint32_t codes[3] = {f, to_srgb ? a : bb, to_srgb ? bb : a};
  uint32_t ops[3] = {IR_OP_FDECODE, IR_OP_FENCODE, IR_OP_FDECODE};
  ir_node* r = v;
  for (uint32_t i = 0; i < 3 && r; ++i) {
    ir_node* k = i32(c, b, codes[i]);
    ir_node* zero = i32(c, b, 0);
    r = k && zero ? ir_build_op3(c, b, ops[i], wt, r, k, zero) : nullptr;
  }
  // Narrowing waits until the last step, so the intermediate values keep 32 bits; it rounds toward
  // zero.
  if (r && ir_type_size_class(t) < IR_SIZE_32) r = ir_build_op1_mod(c, b, IR_OP_FPTRUNC, t, IR_ROUND_RTZ, r);
  return r;
}

namespace {

ir_node* load_uniform_word(ir_context* c, ir_block* b, ir_type t, const char* name, uint32_t k) {
  ir_symbol* s = ir_module_find_symbol(c, name, IR_SPACE_UNIFORM);
  ir_node* buffer = s ? ir_build_buffer_of(c, b, p32_uniform(), s) : nullptr;
  ir_node* offset = buffer ? i32(c, b, k) : nullptr;
  return offset ? ir_build_op2(c, b, IR_OP_LD_UNIFORM, t, buffer, offset) : nullptr;
}

// Flattens the local id as z*sx*sy + y*sx + x. In a work group 8 wide and 4 high, the id (3, 2, 1)
// gives 32 + 16 + 3 = 51. Without a unit both sizes count as 1.
ir_node* local_invocation_index(lower_state* s) {
  ir_context* c = s->ir;
  ir_block* b = s->block;
  const int64_t* size = s->unit ? s->unit->work_group : nullptr;
  uint32_t sx = size ? uint32_t(size[0]) : 1, sy = size ? uint32_t(size[1]) : 1;
  ir_node* id = lower_special_value(c, b, IR_OP_OSTRAFEN_GET_LOCAL_ID, ir_type_make(IR_KIND_INT, IR_SIZE_32, 3));
  static const uint8_t lx[1] = {0}, ly[1] = {1}, lz[1] = {2};
  ir_node* x = swizzle(c, b, IR_TYPE_INT32, lx, id);
  ir_node* y = swizzle(c, b, IR_TYPE_INT32, ly, id);
  ir_node* z = swizzle(c, b, IR_TYPE_INT32, lz, id);
  ir_node* zz = op2(c, b, IR_OP_MUL, IR_TYPE_INT32, z, i32(c, b, sx * sy));
  ir_node* yy = op2(c, b, IR_OP_MUL, IR_TYPE_INT32, y, i32(c, b, sx));
  return op2(c, b, IR_OP_ADD, IR_TYPE_INT32, op2(c, b, IR_OP_ADD, IR_TYPE_INT32, zz, yy), x);
}

// The result brought to the variable's IR type: lanes from lane 0 up,
// integers resized.
ir_node* fit(ir_context* c, ir_block* b, ir_type t, ir_node* v) {
  if (!v || v->type == t) return v;
  if (ir_type_kind(t) == IR_KIND_INT && ir_type_size_class(v->type) != ir_type_size_class(t))
    v = lower_int_resize(c, b, ir_type_size_class(t), 0, v);
  if (v && ir_type_lanes(v->type) != ir_type_lanes(t)) v = ir_new_resize(c, v, ir_type_lanes(t));
  return v;
}

}  // namespace

ir_node* lower_builtin_input_variable(lower_state* s, ast_node* l, const ast_type* type, ir_node* address) {
  ir_context* c = s->ir;
  ast_symbol* v = ast_expr_variable_symbol(l);
  if (!v) return nullptr;
  ir_type t = lower_ir_type(type);
  ir_type i3 = ir_type_make(IR_KIND_INT, IR_SIZE_32, 3);
  switch (ast_symbol_builtin_id(v)) {
    // The window position, facing and point coordinate are interpolated
    // like fragment inputs.
    case 39: case 41: case 42: return lower_input_load(s, l, type, address);
    case 33: return fit(c, s->block, t, lower_primitive_id_input(s));
    // The word is cut to 16 bits before fit brings it to the variable's type, so a 32-bit result
    // carries only the low half.
    case 35: return fit(c, s->block, t, lower_int_resize(c, s->block, IR_SIZE_16, 0, lower_load_special_word(c, s->block, 97)));
    case 43: return lower_last_frag_colour(s, t);
    case 44: return lower_fetch_depth(s, t);
    case 45: return lower_fetch_stencil(s, t);
    case 46: return fit(c, s->block, t, load_uniform_word(c, s->block, i3, "gl_vorn_UBO", 32));
    case 48: return fit(c, s->block, t, lower_special_value(c, s->block, IR_OP_OSTRAFEN_GET_GROUP_ID, t));
    case 49: case 53: return fit(c, s->block, t, lower_special_value(c, s->block, IR_OP_OSTRAFEN_GET_LOCAL_ID, t));
    case 50: return fit(c, s->block, t, lower_special_value(c, s->block, IR_OP_OSTRAFEN_GET_GLOBAL_ID, t));
    case 51: return fit(c, s->block, t, local_invocation_index(s));
    case 52: return fit(c, s->block, t, lower_helper_invocation(c, s->block));
    case 54: {
      // Only the tessellation control stage takes the first name; another stage, or no unit at
      // all, reads the evaluation uniform.
      const char* name = s->unit && s->unit->stage == STAGE_KIND_TESS_CONTROL ? "gl_vorn_PatchVerticesInTessCtrl"
                                                                           : "gl_vorn_PatchVerticesInTessEval";
      return fit(c, s->block, t, hidden_load(c, s->block, name, IR_TYPE_INT32, 1));
    }
    case 55: return fit(c, s->block, t, lower_tess_coord(s));
    case 56: return fit(c, s->block, t, lower_sample_position(c, s->block));
    case 57: return fit(c, s->block, t, lower_sample_mask_in(c, s->block));
    // An id without a case of its own is read as the view id, so a new built-in has to get its
    // case above.
    default: return hidden_load(c, s->block, "gl_vorn_ViewID", t, ir_type_lanes(t));
  }
}

// The flag is set before the switch and cleared only in its default. Null with the flag set thus
// means the lowering failed, null with it clear means the operation is not one of these.
ir_node* lower_builtin_special(lower_state* s, ast_node* n, ir_node** o, uint32_t* handled) {
  ir_context* c = s->ir;
  ir_block* b = s->block;
  ir_type t = lower_ir_type(n->type);
  *handled = 1;
  switch (n->op) {
    case 191: case 192: return lower_builtin_derivative(c, b, n->op == 191 ? 0 : 1, t, o[0]);
    case 201: case 203: return lower_convert_srgb(c, b, 1, t, o[0]);
    case 202: case 204: return lower_convert_srgb(c, b, 0, t, o[0]);
    case 258: {
      ast_symbol* v = ast_expr_variable_symbol(n->children[0]);
      // Auxiliary is forced to 1 whatever the variable declares; only its interpolation qualifier
      // is kept.
      return lower_varying_load(c, interpolation_of(v), 1, nullptr, b, n->type, o[0], t, 0);
    }
    case 259: return lower_interpolate_at_sample(c, b, n, o);
    case 260: return lower_interpolate_at_offset(c, b, n, o);
    case 255: case 256: case 257: return lower_tile_buffer_read(c, b, n, o);
    case 261: return lower_emit_vertex(c, b);
    case 262: return lower_end_primitive(c, b);
    default: *handled = 0; return nullptr;
  }
}

const char* image_sizes_uniform_name(uint32_t stage) {
  switch (stage) {
    case 1: return "gl_vorn_ImageSizesVertex";
    case 2: return "gl_vorn_ImageSizesFragment";
    case 4: return "gl_vorn_ImageSizesCompute";
    case 5: return "gl_vorn_ImageSizesTessCtrl";
    case 6: return "gl_vorn_ImageSizesTessEval";
    case 7: return "gl_vorn_ImageSizesGeometry";
    // Callers have to expect null here, for stage 3 for instance. The two functions below fall
    // back to the compute name instead.
    default: return nullptr;
  }
}

const char* texture_sizes_uniform_name(uint32_t stage) {
  switch (stage) {
    case 1: return "gl_vorn_TextureSizesVertex";
    case 2: return "gl_vorn_TextureSizesFragment";
    case 5: return "gl_vorn_TextureSizesTessCtrl";
    case 6: return "gl_vorn_TextureSizesTessEval";
    case 7: return "gl_vorn_TextureSizesGeometry";
    default: return "gl_vorn_TextureSizesCompute";
  }
}

const char* ssbo_uniform_name(uint32_t stage) {
  switch (stage) {
    case 1: return "gl_vorn_SSBOVertex";
    case 2: return "gl_vorn_SSBOFragment";
    case 5: return "gl_vorn_SSBOTessCtrl";
    case 6: return "gl_vorn_SSBOTessEval";
    case 7: return "gl_vorn_SSBOGeometry";
    default: return "gl_vorn_SSBOCompute";
  }
}

ir_node* lower_builtin_routine(lower_state* s, ast_node* n, ir_node** o, uint32_t* handled) {
  ir_node* r = lower_builtin_math(s, n, o, handled);
  // The flag decides and not the result: a null from a math built-in that was recognised is a
  // failure and must not be tried again as a special one.
  if (*handled) return r;
  return lower_builtin_special(s, n, o, handled);
}
