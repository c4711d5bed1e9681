// The maths, integer and packing built-ins that expand into several nodes:
// inverse and hyperbolic trigonometry, pow and sqrt with their domain
// clamp, min/max/clamp/mix/smoothstep, fma, the float-bit functions, the
// bitfield and extended-integer functions and the pack/unpack family.
#include <string.h>

#include "frontend/ast_node.h"
#include "frontend/ast_type.h"
#include "ir/ir_builder.h"
#include "lower/lower.h"
#include "lower/lower_builtin.h"

namespace {

// The size class is compared by order and used as a shift throughout: a larger class is a wider
// element, and the bitfield code takes 8 << class as its width in bits.
uint32_t size_of(ir_type t) { return ir_type_size_class(t); }
uint32_t lanes_of(ir_type t) { return ir_type_lanes(t); }

// The splats below copy their lane count and element size from t, so a constant matches the
// operand it is combined with. Pass the type of the other operand, not that of the call, when the
// two can differ in size.
ir_node* fsplat(ir_context* c, ir_block* b, ir_type t, double v) {
  return ir_new_float_splat(c, b, lanes_of(t), size_of(t), v);
}

ir_node* isplat(ir_context* c, ir_block* b, ir_type t, uint64_t v) {
  return ir_new_int_splat(c, b, v, lanes_of(t), size_of(t));
}

// The bool gets the element size of the values compared, so a select over values of that size can
// take it without a resize.
ir_type bool_like(ir_type t) { return ir_type_make(IR_KIND_BOOL, size_of(t), lanes_of(t)); }

// A null operand gives a null result here and in the two helpers below. Expressions can therefore
// be nested without a test at each step: a failure deep inside travels out to the outermost call,
// where one null check is enough.
ir_node* op1(ir_context* c, ir_block* b, uint32_t op, ir_type t, ir_node* x) {
  return x ? ir_build_op1(c, b, op, t, x) : nullptr;
}

ir_node* op2(ir_context* c, ir_block* b, uint32_t op, ir_type t, ir_node* x, ir_node* y) {
  return x && y ? ir_build_op2(c, b, op, t, x, y) : nullptr;
}

ir_node* op3(ir_context* c, ir_block* b, uint32_t op, ir_type t, ir_node* x, ir_node* y, ir_node* z) {
  return x && y && z ? ir_build_op3(c, b, op, t, x, y, z) : nullptr;
}

// The result type comes from x alone, so x and y must already agree in lanes and element size.
ir_node* cmp(ir_context* c, ir_block* b, uint32_t op, uint32_t cond, ir_node* x, ir_node* y) {
  return x && y ? ir_build_op2_mod(c, b, op, bool_like(x->type), cond, x, y) : nullptr;
}

// A float value brought to the element size of a type of the same lanes.
ir_node* float_resize(ir_context* c, ir_block* b, uint32_t size, ir_node* v) {
  if (!v) return nullptr;
  uint32_t have = size_of(v->type);
  if (have == size) return v;
  ir_type t = ir_type_with_size(v->type, size);
  // Narrowing can lose bits and so names a rounding mode, nearest even; widening is exact and
  // needs none.
  if (have > size) return ir_build_op1_mod(c, b, IR_OP_FPTRUNC, t, IR_ROUND_RTE, v);
  return ir_build_op1(c, b, IR_OP_FPEXT, t, v);
}

// A bool brought to the element size of the values it selects between.
ir_node* bool_resize(ir_context* c, ir_block* b, uint32_t size, ir_node* v) {
  if (!v) return nullptr;
  uint32_t have = size_of(v->type);
  if (have == size) return v;
  return ir_build_op1(c, b, have > size ? IR_OP_BTRUNC : IR_OP_BEXT, ir_type_with_size(v->type, size), v);
}

// Lets a scalar argument stand beside vectors, as in a minimum of a three-lane value and one
// float: a single lane is repeated across the new width. A vector of another length goes through
// the general resize instead.
ir_node* resize_lanes(ir_context* c, ir_node* v, uint32_t lanes) {
  if (!v) return nullptr;
  if (lanes_of(v->type) == lanes) return v;
  if (lanes_of(v->type) == 1) return ir_new_lane_splat(c, v, ir_type_with_lanes(v->type, lanes), 0);
  return ir_new_resize(c, v, lanes);
}

// Gates the extra clamps on inputs and results in the trigonometric, pow and sqrt expansions. With
// the flag clear those routines emit the bare formula.
bool clamp_flag(ir_context* c) { return c->fract_clamp != 0; }

// Signedness is read from the source type of the argument because the integer kind of an IR type
// does not carry it; the expansions take it as a separate flag. A missing child or type counts as
// unsigned.
bool signed_child(const ast_node* n, uint32_t i) {
  return i < n->child_count && n->children[i] && n->children[i]->type && !n->children[i]->type->is_unsigned;
}

}  // namespace

// The sign flag matters only when widening: the 16-bit value 0xffff becomes 0xffffffff if signed
// and 0x0000ffff if not. Truncation drops the high bits either way. Lanes are kept, and a null
// passes through.
ir_node* lower_int_resize(ir_context* c, ir_block* b, uint32_t size_class, uint32_t is_signed, ir_node* v) {
  if (!v) return nullptr;
  uint32_t have = size_of(v->type);
  if (have == size_class) return v;
  ir_type t = ir_type_with_size(v->type, size_class);
  if (have > size_class) return ir_build_op1(c, b, IR_OP_ITRUNC, t, v);
  return ir_build_op1(c, b, is_signed ? IR_OP_SEXT : IR_OP_ZEXT, t, v);
}

ir_node* lower_lanes(ir_context* c, ir_block* b, ir_type t, std::initializer_list<uint8_t> from, ir_node* v) {
  if (!v) return nullptr;
  uint8_t map[16];
  // 255 marks a lane as unused, so the lanes after the listed ones stay undefined. The map has
  // room for sixteen entries and the loop does not check, so the list must not be longer.
  memset(map, 255, 16);
  uint32_t i = 0;
  for (uint8_t k : from) map[i++] = k;
  uint64_t lo = 0, hi = 0;
  ir_swizzle_pack(map, &lo, &hi);
  return ir_build_swizzle(c, b, t, lo, hi, v);
}

// Only the lane count is taken from t; the element kind and size stay those of v. That lets the
// same call spread a shift count or a bool condition across the lanes of an integer vector.
ir_node* lower_splat_lane0(ir_context* c, ir_type t, ir_node* v) {
  if (!v) return nullptr;
  if (lanes_of(t) == 1 && lanes_of(v->type) == 1) return v;
  return ir_new_lane_splat(c, v, ir_type_with_lanes(v->type, lanes_of(t)), 0);
}

// The out argument arrives as a node whose operand 0 is the address of the variable, so the store
// goes to that address and the node's own value is not used. The store node is returned as a sign
// of success; callers test it for null and give up on the whole built-in.
ir_node* lower_store_out_argument(ir_context* c, ir_block* b, uint32_t size_class, uint32_t is_signed, ir_node* v,
                                  ir_node* out) {
  if (!v || !out || ir_node_operand_count(out) < 1) return nullptr;
  ir_node* address = ir_node_operand(out, 0);
  ir_node* w = lower_int_resize(c, b, size_class, is_signed, v);
  return w ? ir_build_store(c, b, IR_OP_STORE, w->type, 1, address, w) : nullptr;
}

// Exchanges neighbouring groups of bits: those under the mask move up by shift, the others move
// down. With mask 0x55555555 and shift 1, the value 0x1 becomes 0x2 and 0x2 becomes 0x1. The mask
// must select alternate groups of exactly shift bits, or the two halves overlap in the OR. x is
// read at once and must not be null.
ir_node* lower_bit_swap_step(ir_context* c, ir_block* b, ir_node* x, uint64_t mask, uint32_t shift) {
  ir_type t = x->type;
  ir_node* m = isplat(c, b, t, mask);
  ir_node* s = isplat(c, b, t, shift);
  ir_node* lo = op2(c, b, IR_OP_SHL, t, op2(c, b, IR_OP_AND, t, x, m), s);
  ir_node* hi = op2(c, b, IR_OP_LSHR, t, op2(c, b, IR_OP_AND, t, x, op1(c, b, IR_OP_NOT, t, m)), s);
  return op2(c, b, IR_OP_OR, t, lo, hi);
}

ir_node* lower_builtin_trig_extra(ir_context* c, ir_block* b, uint32_t op, ir_node* x) {
  ir_type t = x->type;
  bool clamp = clamp_flag(c);
  // Gives e^x and e^-x, from which the three hyperbolic functions below are formed. It captures x
  // by reference and so sees the value x has when it is called.
  auto exp_pair = [&](ir_node** e, ir_node** e2) {
    *e = op1(c, b, IR_OP_EXP_FAST, t, x);
    *e2 = op1(c, b, IR_OP_EXP_FAST, t, op1(c, b, IR_OP_FNEG, t, x));
    return *e && *e2;
  };
  ir_node *e = nullptr, *e2 = nullptr;
  switch (op) {
    case 80: case 81:
      // Arcsine and arccosine have no real result outside [-1, 1], and rounding in the shader can
      // push an input slightly past an end.
      if (clamp) x = ir_new_fclamp_const(c, x, -1.0, 1.0);
      return op1(c, b, op == 80 ? IR_OP_ASIN : IR_OP_ACOS, t, x);
    case 162: case 163: {
      if (!exp_pair(&e, &e2)) return nullptr;
      // (e^x - e^-x) / 2 for 162 and (e^x + e^-x) / 2 for 163.
      ir_node* d = op2(c, b, op == 162 ? IR_OP_FSUB : IR_OP_FADD, t, e, e2);
      return op2(c, b, IR_OP_FMUL, t, d, fsplat(c, b, t, 0.5));
    }
    case 164:
      if (!exp_pair(&e, &e2)) return nullptr;
      // The halves of the sine and cosine forms cancel in the quotient, so neither is multiplied
      // by 0.5.
      return op2(c, b, IR_OP_FDIV_FAST, t, op2(c, b, IR_OP_FSUB, t, e, e2), op2(c, b, IR_OP_FADD, t, e, e2));
    case 165: case 166: {
      // An input below 1 would make x * x - 1 negative under the square root. The other operator
      // adds 1 instead and accepts any sign, so it needs no clamp.
      if (op == 166 && clamp) x = op2(c, b, IR_OP_FMAX, t, x, fsplat(c, b, t, 1.0));
      ir_node* sq = op2(c, b, IR_OP_FMUL, t, x, x);
      ir_node* r = op2(c, b, op == 165 ? IR_OP_FADD : IR_OP_FSUB, t, sq, fsplat(c, b, t, 1.0));
      // log(sqrt(x * x + 1) + x) for 165, with - 1 for 166. For 166 and x = 1.25: 1.5625 - 1 =
      // 0.5625, its root is 0.75, and the result is log(2).
      return op1(c, b, IR_OP_LOG, t, op2(c, b, IR_OP_FADD, t, op1(c, b, IR_OP_SQRT_FAST, t, r), x));
    }
    case 167: {
      if (clamp) {
        // the largest value below one of the element size
        double h = size_of(t) == IR_SIZE_16 ? ir_build_half_to_double(0x3bff)
                                             : ir_build_float_to_double(0x3f7fffff);
        // Keeping x strictly inside (-1, 1) keeps both 1 + x and 1 - x above zero. The bound
        // depends on the element size because the 32-bit bound would round up to 1 in a 16-bit
        // float.
        x = ir_new_fclamp_const(c, x, -h, h);
      }
      ir_node* one = fsplat(c, b, t, 1.0);
      // Half the logarithm of (1 + x) / (1 - x). For x = 0.6 the quotient is 1.6 / 0.4 = 4, and
      // half of log(4) is log(2).
      ir_node* q = op2(c, b, IR_OP_FDIV_FAST, t, op2(c, b, IR_OP_FADD, t, one, x), op2(c, b, IR_OP_FSUB, t, one, x));
      return op2(c, b, IR_OP_FMUL, t, op1(c, b, IR_OP_LOG, t, q), fsplat(c, b, t, 0.5));
    }
    default: return nullptr;
  }
}

// y is used for operator 84 alone, and the dispatcher passes null for the square root. The clamp
// here acts on the result, raising it to at least zero, and leaves the inputs as they were.
ir_node* lower_builtin_pow_sqrt(ir_context* c, ir_block* b, uint32_t op, ir_node* x, ir_node* y) {
  ir_type t = x->type;
  ir_node* r = op == 84 ? op2(c, b, IR_OP_POW, t, x, y) : op1(c, b, IR_OP_SQRT_FAST, t, x);
  if (r && clamp_flag(c)) r = ir_new_fmax_zero(c, r);
  return r;
}

// The source type picks between float, unsigned and signed opcodes, since signed and unsigned
// integers share one IR kind. Either operand may be a scalar and is widened to the lanes of the
// result.
ir_node* lower_builtin_min_max(ir_context* c, ir_block* b, ir_type t, const ast_type* type, uint32_t is_max,
                               ir_node* x, ir_node* y) {
  uint32_t op;
  if (type->kind == TYPE_FLOAT) op = is_max ? IR_OP_FMAX : IR_OP_FMIN;
  else if (type->is_unsigned) op = is_max ? IR_OP_UMAX : IR_OP_UMIN;
  else op = is_max ? IR_OP_SMAX : IR_OP_SMIN;
  return op2(c, b, op, t, resize_lanes(c, x, lanes_of(t)), resize_lanes(c, y, lanes_of(t)));
}

ir_node* lower_builtin_clamp(ir_context* c, ir_block* b, ir_type t, const ast_type* type, ir_node* x, ir_node* lo,
                             ir_node* hi) {
  uint32_t op = type->kind == TYPE_FLOAT ? IR_OP_FCLAMP : type->is_unsigned ? IR_OP_UCLAMP : IR_OP_SCLAMP;
  // Scalar bounds are repeated across the lanes of a vector x.
  uint32_t n = lanes_of(t);
  return op3(c, b, op, t, resize_lanes(c, x, n), resize_lanes(c, lo, n), resize_lanes(c, hi, n));
}

ir_node* lower_builtin_mix(ir_context* c, ir_block* b, ir_type t, ir_node* x, ir_node* y, ir_node* a) {
  // The select yields its first value where the condition is true, so y comes before x. A bool
  // third argument picks whole lanes and does no arithmetic, which also makes this form valid for
  // integers.
  if (ir_type_kind(a->type) == IR_KIND_BOOL) return op3(c, b, IR_OP_MUX, t, y, x, bool_resize(c, b, size_of(t), a));
  uint32_t n = lanes_of(t);
  return op3(c, b, IR_OP_MIX, t, x, y, resize_lanes(c, a, n));
}

ir_node* lower_builtin_smoothstep(ir_context* c, ir_block* b, ir_type t, ir_node* e0, ir_node* e1, ir_node* x) {
  uint32_t n = lanes_of(t);
  // The edges can be scalars beside a vector x. Testing e0 alone is enough because both edges have
  // the same type.
  if (lanes_of(e0->type) < n) {
    e0 = resize_lanes(c, e0, n);
    e1 = resize_lanes(c, e1, n);
  }
  ir_node* q = op2(c, b, IR_OP_FDIV_FAST, t, op2(c, b, IR_OP_FSUB, t, x, e0), op2(c, b, IR_OP_FSUB, t, e1, e0));
  // The clamp makes the curve flat outside the edges: k is 0 at or below e0 and 1 at or above e1,
  // for e0 < e1.
  ir_node* k = q ? ir_new_fclamp_const(c, q, 0.0, 1.0) : nullptr;
  ir_node* k2 = op2(c, b, IR_OP_FMUL, t, k, k);
  ir_node* tail = op2(c, b, IR_OP_FSUB, t, fsplat(c, b, t, 3.0), op2(c, b, IR_OP_FMUL, t, k, fsplat(c, b, t, 2.0)));
  // k * k * (3 - 2k). With edges 2 and 6 and x = 3, k = 0.25, so the result is 0.0625 * 2.5 =
  // 0.15625.
  return op2(c, b, IR_OP_FMUL, t, k2, tail);
}

namespace {

ir_node* lane_of(ir_context* c, ir_block* b, ir_node* v, uint32_t lane, ir_type t) {
  uint8_t map[16];
  for (uint32_t i = 0; i < 16; ++i) map[i] = 255;
  // A scalar source has just lane 0, so it supplies that lane whichever one is asked for. This
  // lets a scalar operand serve every lane of a vector operation.
  for (uint32_t i = 0; i < lanes_of(t); ++i) map[i] = uint8_t(lanes_of(v->type) == 1 ? 0 : lane);
  uint64_t lo = 0, hi = 0;
  ir_swizzle_pack(map, &lo, &hi);
  return ir_build_swizzle(c, b, t, lo, hi, v);
}

}  // namespace

ir_node* lower_builtin_fma(ir_context* c, ir_block* b, ir_type t, ir_node* x, ir_node* y, ir_node* z) {
  // The fused multiply-add exists for 32-bit floats only.
  x = float_resize(c, b, IR_SIZE_32, x);
  y = float_resize(c, b, IR_SIZE_32, y);
  z = float_resize(c, b, IR_SIZE_32, z);
  if (!x || !y || !z) return nullptr;
  // The operation is built one lane at a time, and the results are joined again at the end.
  uint32_t n = lanes_of(t);
  ir_type one = IR_TYPE_FLOAT32, pair = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 2);
  ir_type wide = ir_type_with_size(t, IR_SIZE_32);
  ir_node* lanes[16];
  for (uint32_t i = 0; i < n && i < 16; ++i) {
    // The two factors of a lane travel as one two-lane operand and the addend as a second, scalar
    // one. The pair is therefore combined first, with x in lane 0 and y in lane 1.
    ir_node* ab[2] = {lane_of(c, b, x, i, one), lane_of(c, b, y, i, one)};
    if (!ab[0] || !ab[1]) return nullptr;
    uint8_t map[16];
    for (uint32_t k = 0; k < 16; ++k) map[k] = 255;
    map[0] = 0;
    map[1] = 1;
    uint64_t lo = 0, hi = 0;
    ir_swizzle_pack(map, &lo, &hi);
    ir_node* p = ir_build_vector_combine(c, b, pair, lo, hi, 2, ab);
    ir_node* r = op2(c, b, IR_OP_FMA, one, p, lane_of(c, b, z, i, one));
    if (!r) return nullptr;
    // Each result is spread over the full vector type before joining, so result k is present in
    // lane k, the lane the final map gives it.
    lanes[i] = n == 1 ? r : ir_new_lane_splat(c, r, wide, 0);
    if (!lanes[i]) return nullptr;
  }
  ir_node* r = lanes[0];
  if (n > 1) {
    uint8_t map[16];
    for (uint32_t k = 0; k < 16; ++k) map[k] = k < n ? uint8_t(k) : 255;
    uint64_t lo = 0, hi = 0;
    ir_swizzle_pack(map, &lo, &hi);
    r = ir_build_vector_combine(c, b, wide, lo, hi, n, lanes);
  }
  // The sum is rounded to the size the call wants only here, after the 32-bit operation.
  return float_resize(c, b, size_of(t), r);
}

ir_node* lower_builtin_float_bits(ir_context* c, ir_block* b, uint32_t op, ir_type t, ir_node* x) {
  uint32_t n = lanes_of(x->type);
  switch (op) {
    // Unordered-or-unequal of a value with itself is true only for a NaN.
    case 170: return cmp(c, b, IR_OP_FCMP, IR_COND_UNE, x, x);
    case 171: {
      ir_node* inf = ir_new_float_infinity(c, b, n, size_of(x->type));
      // Taking the absolute value first lets one comparison find both infinities. The ordered
      // compare is false for a NaN.
      return cmp(c, b, IR_OP_FCMP, IR_COND_OEQ, op1(c, b, IR_OP_FABS, x->type, x), inf);
    }
    case 172: case 173: {
      // Bit patterns are defined on 32-bit floats, so a narrower value is widened as a float
      // before its bits are read.
      ir_node* w = float_resize(c, b, IR_SIZE_32, x);
      return op1(c, b, IR_OP_BITCAST, ir_type_make(IR_KIND_INT, IR_SIZE_32, n), w);
    }
    default: {
      // In the other direction the integer must be 32 bits wide before it is reinterpreted,
      // extended by sign for 174 and by zeros for 175. The resulting float is then brought to the
      // size of the call.
      ir_node* w = lower_int_resize(c, b, IR_SIZE_32, op == 174, x);
      ir_node* f = op1(c, b, IR_OP_BITCAST, ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, n), w);
      return float_resize(c, b, size_of(t), f);
    }
  }
}

// Extraction by two shifts: the field is pushed left until its top bit is the top bit of the word,
// then brought down to bit 0. The right shift drops the bits below the field and fills from above
// with the sign or with zeros, so no mask is needed.
ir_node* lower_builtin_bitfield_extract(ir_context* c, ir_block* b, uint32_t is_signed, ir_node* v, ir_node* offset,
                                        ir_node* bits) {
  ir_type t = v->type;
  uint32_t size = size_of(t);
  uint64_t width = 8ull << size;
  ir_type s1 = ir_type_with_lanes(t, 1);
  ir_node* o = lower_int_resize(c, b, size, 0, offset);
  ir_node* k = lower_int_resize(c, b, size, 0, bits);
  if (!o || !k) return nullptr;
  o = ir_build_op1(c, b, IR_OP_BITCAST, s1, o);
  k = o ? ir_build_op1(c, b, IR_OP_BITCAST, s1, k) : nullptr;
  ir_node* w = k ? ir_new_int_splat(c, b, width, 1, size) : nullptr;
  // In a 32-bit word with offset 8 and 4 bits, left is 32 - 12 = 20 and right is 32 - 4 = 28: bits
  // 8 to 11 move to 28 to 31, then down to 0 to 3.
  ir_node* left = op2(c, b, IR_OP_SUB, s1, w, op2(c, b, IR_OP_ADD, s1, o, k));
  ir_node* right = op2(c, b, IR_OP_SUB, s1, w, k);
  ir_node* r = op2(c, b, is_signed ? IR_OP_ASHR : IR_OP_LSHR, t,
                   op2(c, b, IR_OP_SHL, t, v, lower_splat_lane0(c, t, left)), lower_splat_lane0(c, t, right));
  ir_node* zero = ir_new_int_splat(c, b, 0, 1, size);
  ir_node* nonzero = cmp(c, b, IR_OP_ICMP, IR_COND_NE, k, zero);
  // A field of zero bits makes the right shift equal to the full width, which does not give a
  // dependable value, so the select puts 0 there.
  return op3(c, b, IR_OP_MUX, t, r, isplat(c, b, t, 0), lower_splat_lane0(c, t, nonzero));
}

ir_node* lower_builtin_bitfield_insert(ir_context* c, ir_block* b, uint32_t is_signed, ir_node* base, ir_node* insert,
                                       ir_node* offset, ir_node* bits) {
  // Base and insert are worked on at the wider of their two sizes, so no bit of either is lost
  // before masking.
  uint32_t size = size_of(base->type) > size_of(insert->type) ? size_of(base->type) : size_of(insert->type);
  ir_type e = ir_type_make(IR_KIND_INT, size, lanes_of(base->type));
  ir_type s1 = ir_type_with_lanes(e, 1);
  ir_node* x = lower_int_resize(c, b, size, is_signed, base);
  ir_node* y = lower_int_resize(c, b, size, is_signed, insert);
  ir_node* o = lower_int_resize(c, b, size, 0, offset);
  ir_node* k = lower_int_resize(c, b, IR_SIZE_64, 0, bits);
  if (!x || !y || !o || !k) return nullptr;
  // 1 << 32 needs the wider word; the mask is narrowed afterwards.
  ir_type s64 = ir_type_make(IR_KIND_INT, IR_SIZE_64, 1);
  k = ir_build_op1(c, b, IR_OP_BITCAST, s64, k);
  ir_node* one = k ? ir_new_int_splat(c, b, 1, 1, IR_SIZE_64) : nullptr;
  // (1 << bits) - 1, a run of ones as long as the field. For 32 bits this is 0x100000000 - 1 =
  // 0xffffffff; for zero bits it is 0, and the base then comes through unchanged.
  ir_node* mask64 = op2(c, b, IR_OP_SUB, s64, op2(c, b, IR_OP_SHL, s64, one, k), one);
  ir_node* mask = lower_int_resize(c, b, size, 0, mask64);
  o = op1(c, b, IR_OP_BITCAST, s1, o);
  ir_node* m = lower_splat_lane0(c, e, mask);
  ir_node* on = lower_splat_lane0(c, e, o);
  // With offset 8 and 4 bits, the mask 0xf moves to 0xf00 and its complement 0xfffff0ff clears the
  // field in the base. The insert is masked before it is shifted, so its higher bits cannot spill
  // past the field.
  ir_node* hole = op1(c, b, IR_OP_NOT, e, op2(c, b, IR_OP_SHL, e, m, on));
  ir_node* keep = op2(c, b, IR_OP_AND, e, x, hole);
  ir_node* put = op2(c, b, IR_OP_SHL, e, op2(c, b, IR_OP_AND, e, y, m), on);
  return op2(c, b, IR_OP_OR, e, keep, put);
}

ir_node* lower_builtin_bitfield_reverse(ir_context* c, ir_block* b, ir_node* x) {
  static const struct {
    uint64_t mask;
    uint32_t shift;
  } steps[5] = {{0x55555555, 1}, {0x33333333, 2}, {0x0f0f0f0f, 4}, {0x00ff00ff, 8}, {0x0000ffff, 16}};
  for (const auto& s : steps) {
    x = lower_bit_swap_step(c, b, x, s.mask, s.shift);
    if (!x) return nullptr;
  }
  return x;
}

ir_node* lower_builtin_bit_count(ir_context* c, ir_block* b, ir_type t, ir_node* x) {
  // The count is taken at the operand's own size and resized to the call's type afterwards.
  return lower_int_resize(c, b, size_of(t), 1, op1(c, b, IR_OP_POPCNT, x->type, x));
}

ir_node* lower_builtin_find_lsb(ir_context* c, ir_block* b, ir_type t, ir_node* x) {
  ir_type xt = x->type;
  // x & -x leaves just the lowest set bit. For x = 12 that is 4, which has 29 leading zeros in 32
  // bits, so the index is 31 - 29 = 2. For x = 0 nothing is left, the count is the full width and
  // the result is -1.
  ir_node* low = op2(c, b, IR_OP_AND, xt, x, op1(c, b, IR_OP_NEG, xt, x));
  ir_node* top = isplat(c, b, xt, size_of(xt) == IR_SIZE_32 ? 31 : 15);
  return lower_int_resize(c, b, size_of(t), 1, op2(c, b, IR_OP_SUB, xt, top, op1(c, b, IR_OP_CLZ, xt, low)));
}

ir_node* lower_builtin_find_msb(ir_context* c, ir_block* b, ir_type t, uint32_t is_signed, ir_node* x) {
  // Widening to 32 bits first lets the constant 31 serve for narrower inputs too; the extension
  // must follow the signedness, or a negative input would gain false leading zeros.
  ir_node* w = lower_int_resize(c, b, IR_SIZE_32, is_signed, x);
  if (!w) return nullptr;
  ir_type wt = w->type;
  ir_node* lead = op1(c, b, is_signed ? IR_OP_CLS : IR_OP_CLZ, wt, w);
  // For unsigned 0x10 there are 27 leading zeros, giving 31 - 27 = 4; zero gives 31 - 32 = -1. The
  // final widening is signed so that -1 survives it.
  return lower_int_resize(c, b, size_of(t), 1, op2(c, b, IR_OP_SUB, wt, isplat(c, b, wt, 31), lead));
}

// Splits the float by its bits. The sign and fraction are kept and the exponent field is replaced
// by that of 0.5, giving a magnitude in [0.5, 1); the old field less 126 is the exponent. For 8.0,
// 0x41000000, the field is 130, so the parts are 0.5 and 4.
ir_node* lower_builtin_frexp(ir_context* c, ir_block* b, ir_type t, ir_node* x, ir_node* out) {
  ir_node* f = float_resize(c, b, IR_SIZE_32, x);
  if (!f) return nullptr;
  uint32_t n = lanes_of(f->type);
  ir_type it = ir_type_make(IR_KIND_INT, IR_SIZE_32, n);
  ir_node* bits = op1(c, b, IR_OP_BITCAST, it, f);
  // Zero has no leading one bit, and the formula would yield 0.5 and -126 for it. The selects
  // below return the input itself and an exponent of 0 instead, which also keeps the sign of a
  // negative zero.
  ir_node* z = cmp(c, b, IR_OP_FCMP, IR_COND_OEQ, f, fsplat(c, b, f->type, 0.0));
  ir_node* mb = op2(c, b, IR_OP_OR, it, op2(c, b, IR_OP_AND, it, bits, isplat(c, b, it, 0x807fffff)),
                    isplat(c, b, it, 0x3f000000));
  ir_node* m = op1(c, b, IR_OP_BITCAST, f->type, mb);
  ir_node* k = op2(c, b, IR_OP_SUB, it,
                   op2(c, b, IR_OP_LSHR, it, op2(c, b, IR_OP_AND, it, bits, isplat(c, b, it, 0x7f800000)),
                       isplat(c, b, it, 23)),
                   isplat(c, b, it, 126));
  ir_node* zi = bool_resize(c, b, IR_SIZE_32, z);
  ir_node* e = op3(c, b, IR_OP_MUX, it, isplat(c, b, it, 0), k, zi);
  // The exponent is stored at the width of the destination, so the store does not write past a
  // narrower variable.
  uint32_t out_size = out ? size_of(out->type) : IR_SIZE_32;
  if (!e || !lower_store_out_argument(c, b, out_size, 1, e, out)) return nullptr;
  return float_resize(c, b, size_of(t), op3(c, b, IR_OP_MUX, f->type, f, m, zi));
}

ir_node* lower_builtin_ldexp(ir_context* c, ir_block* b, ir_type t, ir_node* x, ir_node* e) {
  ir_node* f = float_resize(c, b, IR_SIZE_32, x);
  ir_node* w = lower_int_resize(c, b, IR_SIZE_32, 1, e);
  if (!f || !w) return nullptr;
  ir_type it = w->type;
  // Builds 2^e directly as a float by placing e + 127 in the exponent field. For e = 3, 130 << 23
  // is 0x41000000, which is 8.0.
  ir_node* k = op2(c, b, IR_OP_ADD, it, w, isplat(c, b, it, 127));
  ir_node* p = op1(c, b, IR_OP_BITCAST, f->type, op2(c, b, IR_OP_SHL, it, k, isplat(c, b, it, 23)));
  // A negative biased exponent would shift into the sign bit, so the scale becomes 0 there. At
  // exactly 0 the pattern is already that of 0.0.
  ir_node* below = cmp(c, b, IR_OP_ICMP, IR_COND_SLT, k, isplat(c, b, it, 0));
  ir_node* scale = op3(c, b, IR_OP_MUX, f->type, fsplat(c, b, f->type, 0.0), p, below);
  return float_resize(c, b, size_of(t), op2(c, b, IR_OP_FMUL, f->type, f, scale));
}

ir_node* lower_builtin_carry(ir_context* c, ir_block* b, uint32_t is_add, ir_node* x, ir_node* y, ir_node* out) {
  ir_type t = x->type;
  ir_node* r = op2(c, b, is_add ? IR_OP_ADD : IR_OP_SUB, t, x, y);
  // An unsigned sum has wrapped exactly when it is smaller than an operand: 0xffffffff + 2 gives
  // 1, so the carry is 1. A difference borrows exactly when x < y.
  ir_node* below = is_add ? cmp(c, b, IR_OP_ICMP, IR_COND_ULT, r, x) : cmp(c, b, IR_OP_ICMP, IR_COND_ULT, x, y);
  // The bool is reinterpreted as an integer, so the AND reduces whatever pattern stands for true
  // to a plain 1.
  ir_node* flag = op2(c, b, IR_OP_AND, t, op1(c, b, IR_OP_BITCAST, t, below), isplat(c, b, t, 1));
  uint32_t out_size = out ? size_of(out->type) : IR_SIZE_16;
  if (!flag || !lower_store_out_argument(c, b, out_size, 0, flag, out)) return nullptr;
  return r;
}

ir_node* lower_builtin_mul_extended(ir_context* c, ir_block* b, uint32_t is_signed, ir_node* x, ir_node* y,
                                    ir_node* msb, ir_node* lsb) {
  // Both factors are widened before the multiply so the 64-bit product is exact. Signedness
  // decides the high half: 0xffffffff times itself has high word 0xfffffffe unsigned but 0 signed,
  // where it is -1 * -1 = 1.
  ir_node* a = lower_int_resize(c, b, IR_SIZE_64, is_signed, x);
  ir_node* d = lower_int_resize(c, b, IR_SIZE_64, is_signed, y);
  ir_node* p = op2(c, b, IR_OP_MUL, a ? a->type : 0, a, d);
  if (!p) return nullptr;
  ir_type half = ir_type_with_size(p->type, IR_SIZE_32);
  ir_node* hi = op1(c, b, IR_OP_ITRUNC_KEEPHI, half, p);
  ir_node* lo = op1(c, b, IR_OP_ITRUNC, half, p);
  if (!lower_store_out_argument(c, b, IR_SIZE_32, is_signed, hi, msb)) return nullptr;
  if (!lower_store_out_argument(c, b, IR_SIZE_32, is_signed, lo, lsb)) return nullptr;
  // The results leave through the two stores; the product is returned to show that the expansion
  // succeeded.
  return p;
}

ir_node* lower_pack_norm(ir_context* c, ir_block* b, uint32_t lanes, uint32_t is_signed, ir_node* v) {
  // Two lanes of 16 bits or four of 8 both fill one 32-bit word, which the final bitcast depends
  // on.
  uint32_t element = lanes == 2 ? IR_SIZE_16 : IR_SIZE_8;
  double scale = lanes == 2 ? (is_signed ? 32767.0 : 65535.0) : (is_signed ? 127.0 : 255.0);
  // Clamping comes before scaling so the integer fits its element. Without it, 2.0 in an unsigned
  // 8-bit lane would become 510 and lose its top bit in the truncation.
  ir_node* k = v ? ir_new_fclamp_const(c, v, is_signed ? -1.0 : 0.0, 1.0) : nullptr;
  ir_node* w = float_resize(c, b, IR_SIZE_32, k);
  if (!w) return nullptr;
  ir_type ft = w->type;
  // Signed values use a symmetric range: in 16 bits 1.0 becomes 32767 and -1.0 becomes -32767, so
  // -32768 is not produced.
  ir_node* r = op1(c, b, IR_OP_ROUND, ft, op2(c, b, IR_OP_FMUL, ft, w, fsplat(c, b, ft, scale)));
  ir_type it = ir_type_make(IR_KIND_INT, IR_SIZE_32, lanes_of(ft));
  ir_node* i = r ? ir_build_op1_mod(c, b, is_signed ? IR_OP_FPTOSI : IR_OP_FPTOUI, it, IR_ROUND_RTE, r) : nullptr;
  ir_node* narrow = op1(c, b, IR_OP_ITRUNC, ir_type_with_size(it, element), i);
  return op1(c, b, IR_OP_BITCAST, IR_TYPE_INT32, narrow);
}

ir_node* lower_pack_4x8_norm(ir_context* c, ir_block* b, uint32_t is_signed, ir_node* v) {
  return lower_pack_norm(c, b, 4, is_signed, v);
}

ir_node* lower_unpack_norm(ir_context* c, ir_block* b, uint32_t lanes, uint32_t is_signed, ir_node* v) {
  uint32_t element = lanes == 2 ? IR_SIZE_16 : IR_SIZE_8;
  double scale = lanes == 2 ? (is_signed ? 32767.0 : 65535.0) : (is_signed ? 127.0 : 255.0);
  ir_node* w = lower_int_resize(c, b, IR_SIZE_32, 0, v);
  ir_node* parts = op1(c, b, IR_OP_BITCAST, ir_type_make(IR_KIND_INT, element, lanes), w);
  // The extension, not the bitcast, gives the fields their sign: the byte 0xff becomes -1 or 255
  // here.
  ir_node* wide = lower_int_resize(c, b, IR_SIZE_32, is_signed, parts);
  ir_type ft = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, lanes);
  ir_node* f = wide ? ir_build_op1_mod(c, b, is_signed ? IR_OP_SITOFP : IR_OP_UITOFP, ft, IR_ROUND_RTE, wide)
                    : nullptr;
  ir_node* r = op2(c, b, IR_OP_FDIV_FAST, ft, f, fsplat(c, b, ft, scale));
  // The lowest signed field lies just outside the range, -128 / 127 being about -1.008, so it is
  // brought back to -1.
  if (r && is_signed) r = ir_new_fclamp_const(c, r, -1.0, 1.0);
  return r;
}

// The packing cases return their 32-bit word directly. The unpacking ones leave the switch with a
// float vector in r, which the last line brings to the element size of the call.
ir_node* lower_builtin_pack_unpack(ir_context* c, ir_block* b, uint32_t op, ir_type t, ir_node* v) {
  ir_node* r = nullptr;
  switch (op) {
    case 176: case 178: return lower_pack_norm(c, b, 2, op == 176, v);
    case 182: case 184: return lower_pack_norm(c, b, 4, op == 182, v);
    case 177: case 179: r = lower_unpack_norm(c, b, 2, op == 177, v); break;
    case 183: case 185: r = lower_unpack_norm(c, b, 4, op == 183, v); break;
    case 180: {
      // Two half floats make up the word, so narrowing to 16 bits is the whole conversion and the
      // bitcast joins them.
      ir_node* h = float_resize(c, b, IR_SIZE_16, v);
      return op1(c, b, IR_OP_BITCAST, IR_TYPE_INT32, h);
    }
    case 181:
      r = op1(c, b, IR_OP_BITCAST, ir_type_make(IR_KIND_FLOAT, IR_SIZE_16, 2), lower_int_resize(c, b, IR_SIZE_32, 0, v));
      break;
    default: return nullptr;
  }
  return float_resize(c, b, size_of(t), r);
}

// The maths and integer built-ins of one call node, or null with
// *handled clear when the operator is not one of them.
ir_node* lower_builtin_math(lower_state* s, ast_node* n, ir_node** o, uint32_t* handled) {
  // The operands are the lowered arguments in call order, and each case expects as many as it
  // indexes. With *handled left at 1, a null result means that building failed, not that the
  // operator belongs elsewhere.
  ir_context* c = s->ir;
  ir_block* b = s->block;
  ir_type t = lower_ir_type(n->type);
  uint32_t op = n->op;
  *handled = 1;
  switch (op) {
    case 80: case 81: case 162: case 163: case 164: case 165: case 166: case 167:
      return lower_builtin_trig_extra(c, b, op, o[0]);
    case 84: case 91: return lower_builtin_pow_sqrt(c, b, op, o[0], op == 84 ? o[1] : nullptr);
    case 101: case 102: return lower_builtin_min_max(c, b, t, n->type, op == 102, o[0], o[1]);
    case 103: return lower_builtin_clamp(c, b, t, n->type, o[0], o[1], o[2]);
    case 104: return lower_builtin_mix(c, b, t, o[0], o[1], o[2]);
    case 106: return lower_builtin_smoothstep(c, b, t, o[0], o[1], o[2]);
    case 170: case 171: case 172: case 173: case 174: case 175: return lower_builtin_float_bits(c, b, op, t, o[0]);
    case 176: case 177: case 178: case 179: case 180: case 181: case 182: case 183: case 184: case 185:
      return lower_builtin_pack_unpack(c, b, op, t, o[0]);
    // The sign of the first argument decides how the field is extended; offset and bit count are
    // treated as unsigned.
    case 215: return lower_builtin_bitfield_extract(c, b, signed_child(n, 0), o[0], o[1], o[2]);
    case 216: return lower_builtin_bitfield_insert(c, b, signed_child(n, 0), o[0], o[1], o[2], o[3]);
    case 217: return lower_builtin_bitfield_reverse(c, b, o[0]);
    case 218: return lower_builtin_bit_count(c, b, t, o[0]);
    case 219: return lower_builtin_find_lsb(c, b, t, o[0]);
    case 220: return lower_builtin_find_msb(c, b, t, signed_child(n, 0), o[0]);
    case 221: return lower_builtin_frexp(c, b, t, o[0], o[1]);
    case 222: return lower_builtin_ldexp(c, b, t, o[0], o[1]);
    case 223: case 224: return lower_builtin_carry(c, b, op == 223, o[0], o[1], o[2]);
    case 225: case 226: return lower_builtin_mul_extended(c, b, op == 226, o[0], o[1], o[2], o[3]);
    case 251: return lower_builtin_fma(c, b, t, o[0], o[1], o[2]);
    default: *handled = 0; return nullptr;
  }
}
