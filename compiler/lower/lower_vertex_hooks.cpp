// Vertex positions leave the shader divided by w and mapped to the
// viewport, point sizes clamped to the supported range; transform feedback
// keeps a copy of the values as the shader wrote them.
#include <string.h>

#include <initializer_list>

#include "ir/ir_builder.h"
#include "lower/lower.h"
#include "lower/lower_builtin.h"

namespace {

// Rewrites vertex outputs just before they are stored: the position hook applies the perspective
// divide and viewport transform, the point-size hook a clamp, both with parameters loaded from
// uniforms. Each hook first hands the untouched value to the transform-feedback copy, so the
// capture must stay ahead of the arithmetic. The hooks only return the new value and leave storing
// it to the caller. A null operand is passed along as null through the small helpers, so one
// failed step makes the whole hook return null.
ir_node* op2(ir_context* c, ir_block* b, uint32_t op, ir_type t, ir_node* x, ir_node* y) {
  return x && y ? ir_build_op2(c, b, op, t, x, y) : nullptr;
}

// The offset is in bytes: 16 reaches the second four-float vector. Offset 0 needs no add. A
// uniform that the module does not declare gives null, which makes the calling hook fail.
ir_node* uniform_at(ir_context* c, ir_block* b, const char* name, ir_type t, uint32_t offset) {
  ir_symbol* s = ir_module_find_symbol(c, name, IR_SPACE_UNIFORM);
  ir_type p = ir_type_make_pointer(IR_SIZE_32, IR_SPACE_UNIFORM);
  ir_node* a = s ? ir_build_addr_of(c, b, p, s) : nullptr;
  if (a && offset) {
    ir_node* k = ir_build_constant_u32(c, b, p, 1, &offset);
    a = k ? ir_build_op2(c, b, IR_OP_ADD, p, a, k) : nullptr;
  }
  return a ? ir_build_load(c, b, IR_OP_LOAD, t, 1, a) : nullptr;
}

// A transform-feedback copy when the hidden output of that name exists;
// true when there is none.
bool copy_when_captured(ir_context* c, ir_block* b, const char* name, ir_node* value, ir_node* index) {
  // No such symbol means nothing is captured, which counts as success; only a copy that was
  // attempted and failed stops the hook.
  ir_symbol* s = ir_module_find_symbol(c, name, IR_SPACE_ATTRIBUTE_SECONDARY);
  return !s || lower_transform_feedback_copy(c, b, value, index, s);
}

}  // namespace

// The store goes to the address space of the symbol itself. With an index the indexed form of the
// store is used, otherwise the plain one. The returned node serves callers as a success flag.
ir_node* lower_transform_feedback_copy(ir_context* c, ir_block* b, ir_node* value, ir_node* index, ir_symbol* symbol) {
  ir_node* a = ir_build_addr_of(c, b, ir_type_make_pointer(IR_SIZE_32, symbol->address_space), symbol);
  if (!a || !value) return nullptr;
  if (index) return ir_build_op3_alt(c, b, IR_OP_FSTORE_EI, value->type, a, index, value);
  return ir_build_op2(c, b, IR_OP_FSTORE, value->type, a, value);
}

ir_node* lower_point_size_hook(ir_context* c, ir_block* b, ir_node* v, ir_node* index) {
  if (!v || !copy_when_captured(c, b, "gl_vorn_XFB_PointSize", v, index)) return nullptr;
  ir_node* p = uniform_at(c, b, "gl_vorn_PointSizeParameters", ir_type_make(IR_KIND_FLOAT, IR_SIZE_16, 4), 0);
  ir_type h1 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_16, 1);
  // Lane 0 of the parameters is the lower bound and lane 1 the upper.
  ir_node* lo = lower_lanes(c, b, h1, {0}, p);
  ir_node* hi = lower_lanes(c, b, h1, {1}, p);
  if (!lo || !hi) return nullptr;
  // The bounds are loaded as halves, and the clamp needs all its operands in the type of v, so
  // they are extended when v is wider.
  if (ir_type_size_class(v->type) > IR_SIZE_16) {
    ir_type wide = ir_type_with_size(h1, ir_type_size_class(v->type));
    lo = ir_build_op1(c, b, IR_OP_FPEXT, wide, lo);
    hi = lo ? ir_build_op1(c, b, IR_OP_FPEXT, wide, hi) : nullptr;
  }
  return lo && hi ? ir_build_op3(c, b, IR_OP_FCLAMP, v->type, v, lo, hi) : nullptr;
}

ir_node* lower_position_hook(ir_context* c, ir_block* b, ir_node* v, ir_node* index) {
  if (!v || !copy_when_captured(c, b, "gl_vorn_XFB_Position", v, index)) return nullptr;
  ir_type t4 = v->type;
  uint32_t size = ir_type_size_class(t4);
  ir_type t1 = ir_type_with_lanes(t4, 1), t3 = ir_type_with_lanes(t4, 3);
  ir_type f4 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 4);
  ir_node* p0 = uniform_at(c, b, "gl_vorn_ViewportTransform", f4, 0);
  ir_node* p1 = uniform_at(c, b, "gl_vorn_ViewportTransform", f4, 16);
  if (!p0 || !p1) return nullptr;
  if (size != IR_SIZE_32) {
    p0 = ir_build_op1_mod(c, b, IR_OP_FPTRUNC, t4, IR_ROUND_RTE, p0);
    p1 = p0 ? ir_build_op1_mod(c, b, IR_OP_FPTRUNC, t4, IR_ROUND_RTE, p1) : nullptr;
    if (!p1) return nullptr;
  }
  // The largest of |w| and |x| + |y| + |z| scaled by a tiny epsilon: w = 0
  // divides by that instead of by zero.
  ir_node* e = ir_new_float_splat(c, b, 1, size, 2.68e-8);
  ir_node* e3 = ir_new_float_splat(c, b, 3, size, 2.68e-8);
  ir_node* w = lower_lanes(c, b, t1, {3}, v);
  ir_node* aw = w ? ir_build_op1(c, b, IR_OP_FABS, t1, w) : nullptr;
  ir_node* axyz = ir_build_op1(c, b, IR_OP_FABS, t3, lower_lanes(c, b, t3, {0, 1, 2}, v));
  // The dot product with a splat of epsilon adds up the three magnitudes and scales them in one
  // step.
  ir_node* l = op2(c, b, IR_OP_FMAX, t1, op2(c, b, IR_OP_FMAX, t1, aw, e), op2(c, b, IR_OP_DOT, t1, axyz, e3));
  ir_node* r = l ? ir_build_op1(c, b, IR_OP_FRCP, t1, l) : nullptr;
  ir_node* nr = r ? ir_build_op1(c, b, IR_OP_FNEG, t1, r) : nullptr;
  ir_node* zero = ir_new_float_splat(c, b, 1, size, 0.0);
  ir_node* behind = w && zero ? ir_build_op2_mod(c, b, IR_OP_FCMP, ir_type_make(IR_KIND_BOOL, size, 1),
                                                 IR_COND_OLT, w, zero)
                              : nullptr;
  // The reciprocal was taken of a magnitude, so the sign of w is put back here: w = -2 gives r =
  // 0.5 and s = -0.5.
  ir_node* s = nr && behind ? ir_build_op3(c, b, IR_OP_MUX, t1, nr, r, behind) : nullptr;
  // t = (x P0.x + y P0.w, y P0.y + x P1.w, z P0.z)
  ir_node* direct = op2(c, b, IR_OP_FMUL, t3, lower_lanes(c, b, t3, {0, 1, 2}, v), lower_lanes(c, b, t3, {0, 1, 2}, p0));
  ir_type t2 = ir_type_with_lanes(t4, 2);
  ir_node* swapped = lower_lanes(c, b, t2, {1, 0}, v);
  // In a combine, the map names the source for each lane and the lane keeps its position. P1.w is
  // therefore moved to lane 1 beforehand, and the result is (P0.w, P1.w), matching the swapped (y,
  // x).
  ir_node* ws[2] = {lower_lanes(c, b, t2, {3}, p0), lower_lanes(c, b, t2, {255, 3}, p1)};
  ir_node* factors = nullptr;
  if (ws[0] && ws[1]) {
    uint8_t map[16];
    memset(map, 255, 16);
    map[0] = 0;
    map[1] = 1;
    uint64_t lo = 0, hi = 0;
    ir_swizzle_pack(map, &lo, &hi);
    factors = ir_build_vector_combine(c, b, t2, lo, hi, 2, ws);
  }
  ir_node* crossed = op2(c, b, IR_OP_FMUL, t2, swapped, factors);
  ir_node* pair[2] = {crossed, zero};
  ir_node* cross3 = nullptr;
  if (crossed && zero) {
    uint8_t map[16];
    memset(map, 255, 16);
    map[0] = 0;
    map[1] = 0;
    map[2] = 1;
    uint64_t lo = 0, hi = 0;
    ir_swizzle_pack(map, &lo, &hi);
    // Both sources must have three lanes before they are combined, with the zero moved to lane 2,
    // so that z gets no cross term.
    ir_node* widened = lower_lanes(c, b, t3, {0, 1}, crossed);
    ir_node* z3 = lower_lanes(c, b, t3, {255, 255, 0}, zero);
    pair[0] = widened;
    pair[1] = z3;
    cross3 = widened && z3 ? ir_build_vector_combine(c, b, t3, lo, hi, 2, pair) : nullptr;
  }
  ir_node* tt = op2(c, b, IR_OP_FADD, t3, direct, cross3);
  ir_node* scaled = op2(c, b, IR_OP_FMUL, t3, tt, s ? lower_lanes(c, b, t3, {0, 0, 0}, s) : nullptr);
  ir_node* xyz = op2(c, b, IR_OP_FADD, t3, lower_lanes(c, b, t3, {0, 1, 2}, p1), scaled);
  if (!xyz || !s) return nullptr;
  // The same placement rule applies: s is moved to lane 3, where the map selects the second
  // source.
  ir_node* parts[2] = {lower_lanes(c, b, t4, {0, 1, 2}, xyz), lower_lanes(c, b, t4, {255, 255, 255, 0}, s)};
  if (!parts[0] || !parts[1]) return nullptr;
  uint8_t map[16];
  memset(map, 255, 16);
  map[0] = map[1] = map[2] = 0;
  map[3] = 1;
  uint64_t lo = 0, hi = 0;
  ir_swizzle_pack(map, &lo, &hi);
  return ir_build_vector_combine(c, b, t4, lo, hi, 2, parts);
}
