// Pixel local storage: each variable is one 32-bit word of the tile, in
// one of twelve formats; reads unpack the word, the write-out packs every
// output into its lane of one four-word value.
#include <string.h>

#include <initializer_list>

#include "ir/ir_builder.h"
#include "lower/lower.h"
#include "lower/lower_builtin.h"

namespace {

ir_type vec(uint32_t kind, uint32_t size, uint32_t lanes) { return ir_type_make(kind, size, lanes); }

ir_node* i32(ir_context* c, ir_block* b, uint32_t v) { return ir_build_constant_u32(c, b, IR_TYPE_INT32, 1, &v); }

ir_node* op1(ir_context* c, ir_block* b, uint32_t op, ir_type t, ir_node* v) {
  // A null operand gives a null result, so conversions can be chained and only the last result
  // needs a test.
  return v ? ir_build_op1(c, b, op, t, v) : nullptr;
}

// Wraps the value in a three-operand encode or decode: the value, a constant code naming the
// packed layout, and a constant zero. A failure at one step carries through to the null result.
ir_node* coded(ir_context* c, ir_block* b, uint32_t op, ir_type t, ir_node* v, uint32_t code) {
  ir_node* k = v ? i32(c, b, code) : nullptr;
  ir_node* zero = k ? i32(c, b, 0) : nullptr;
  return zero ? ir_build_op3(c, b, op, t, v, k, zero) : nullptr;
}

}  // namespace

// Formats 1 and 4, like 2 and 5, split the word into the same integer lanes, so the signedness of
// the lanes must come from whoever uses the result. An unknown format gives null.
ir_node* pls_unpack(ir_context* c, ir_block* b, ir_node* w, uint32_t format) {
  switch (format) {
    case 0: return w;
    case 1: case 4: return op1(c, b, IR_OP_BITCAST, vec(IR_KIND_INT, IR_SIZE_16, 2), w);
    case 2: case 5: return op1(c, b, IR_OP_BITCAST, vec(IR_KIND_INT, IR_SIZE_8, 4), w);
    case 3: case 8: case 11: {
      uint32_t n = format == 11 ? 3 : 4;
      // The decode works on a whole vector, so the word is first copied into each lane: three
      // lanes for format 11, four for formats 3 and 8.
      ir_node* wide = format == 11 ? lower_lanes(c, b, vec(IR_KIND_INT, IR_SIZE_32, 3), {0, 0, 0}, w)
                                   : lower_lanes(c, b, IR_TYPE_INT32X4, {0, 0, 0, 0}, w);
      ir_type t = vec(format == 3 ? IR_KIND_INT : IR_KIND_FLOAT, IR_SIZE_32, n);
      ir_node* bits = op1(c, b, IR_OP_BITCAST, t, wide);
      if (format == 3) return coded(c, b, IR_OP_UDECODE, t, bits, 71);
      return coded(c, b, IR_OP_FDECODE, t, bits, format == 8 ? 67 : 89);
    }
    case 6: return lower_unpack_norm(c, b, 2, 0, w);
    case 7: {
      ir_node* bytes = op1(c, b, IR_OP_BITCAST, vec(IR_KIND_INT, IR_SIZE_8, 4), w);
      // The bytes are zero-extended before the conversion so that 200 stays 200 instead of turning
      // negative. Dividing by 255 then maps 0 to 0.0 and 255 to 1.0.
      ir_node* wide = op1(c, b, IR_OP_ZEXT, vec(IR_KIND_INT, IR_SIZE_16, 4), bytes);
      ir_type h4 = vec(IR_KIND_FLOAT, IR_SIZE_16, 4);
      ir_node* f = wide ? ir_build_op1_mod(c, b, IR_OP_UITOFP, h4, IR_ROUND_RTE, wide) : nullptr;
      ir_node* k = f ? ir_new_float_splat(c, b, 4, IR_SIZE_16, 255.0) : nullptr;
      return k ? ir_build_op2(c, b, IR_OP_FDIV_FAST, h4, f, k) : nullptr;
    }
    case 9: return op1(c, b, IR_OP_BITCAST, vec(IR_KIND_FLOAT, IR_SIZE_16, 2), w);
    case 10: return op1(c, b, IR_OP_BITCAST, IR_TYPE_FLOAT32, w);
    default: return nullptr;
  }
}

// The inverse of pls_unpack. The value may arrive at a different width than the format stores, so
// most cases first resize the lanes until they fill exactly 32 bits, for example four 8-bit or two
// 16-bit lanes.
ir_node* pls_pack(ir_context* c, ir_block* b, ir_node* v, uint32_t format) {
  if (!v) return nullptr;
  uint32_t size = ir_type_size_class(v->type), n = ir_type_lanes(v->type);
  switch (format) {
    case 0: case 1: case 2: case 4: case 5: {
      ir_node* r = v;
      // Lanes are cut, not clamped: 300 becomes 44 in an 8-bit lane.
      if (format == 2 || format == 5) r = op1(c, b, IR_OP_ITRUNC, vec(IR_KIND_INT, IR_SIZE_8, n), v);
      else if (format != 0 && size != IR_SIZE_16) r = op1(c, b, IR_OP_ITRUNC, vec(IR_KIND_INT, IR_SIZE_16, n), v);
      else if (format == 0 && size != IR_SIZE_32) r = op1(c, b, IR_OP_ZEXT, vec(IR_KIND_INT, IR_SIZE_32, n), v);
      return op1(c, b, IR_OP_BITCAST, IR_TYPE_INT32, r);
    }
    case 3: case 8: case 11: {
      // Format 8 is limited to 0..1 before it is encoded; formats 3 and 11 go to the encoder
      // unclamped.
      ir_node* r = format == 8 ? ir_new_fclamp_const(c, v, 0.0, 1.0) : v;
      if (r && size != IR_SIZE_32)
        r = format == 3 ? op1(c, b, IR_OP_ZEXT, ir_type_with_size(r->type, IR_SIZE_32), r)
                        : op1(c, b, IR_OP_FPEXT, ir_type_with_size(r->type, IR_SIZE_32), r);
      if (!r) return nullptr;
      r = format == 3 ? coded(c, b, IR_OP_UENCODE, r->type, r, 71)
                      : coded(c, b, IR_OP_FENCODE, r->type, r, format == 8 ? 67 : 89);
      // The encoder returns a vector, but the packed word is its lane 0, the counterpart of the
      // copying done in pls_unpack.
      ir_node* first = r ? lower_lanes(c, b, ir_type_with_lanes(r->type, 1), {0}, r) : nullptr;
      return op1(c, b, IR_OP_BITCAST, IR_TYPE_INT32, first);
    }
    case 6: return lower_pack_norm(c, b, 2, 0, v);
    case 7: return lower_pack_4x8_norm(c, b, 0, v);
    case 9: case 10: {
      uint32_t want = format == 9 ? IR_SIZE_16 : IR_SIZE_32;
      ir_node* r = v;
      if (size != want) {
        ir_type t = ir_type_with_size(v->type, want);
        r = want < size ? ir_build_op1_mod(c, b, IR_OP_FPTRUNC, t, IR_ROUND_RTE, v) : ir_build_op1(c, b, IR_OP_FPEXT, t, v);
      }
      return op1(c, b, IR_OP_BITCAST, IR_TYPE_INT32, r);
    }
    default: return nullptr;
  }
}

ir_node* pls_pack_outputs(ir_context* c, ir_block* b, const uint32_t formats[4], ir_node* const values[4]) {
  // Operand 0 is zero for absent outputs; each present output brings its
  // word, so a gap among the outputs keeps the later ones in their lanes.
  ir_node* operands[5];
  uint8_t map[16];
  memset(map, 255, 16);
  uint32_t count = 1;
  operands[0] = ir_new_zero(c, b, IR_TYPE_INT32X4);
  if (!operands[0]) return nullptr;
  for (uint32_t i = 0; i < 4; ++i) {
    // With outputs 0 and 2 present, the operands are zero, word 0 and word 2, and the map starts
    // 1, 0, 2, 0. Lanes 1 and 3 thus read as zero.
    map[i] = 0;
    if (!values[i]) continue;
    ir_node* w = pls_pack(c, b, values[i], formats[i]);
    // The combine takes lane i from lane i of the chosen operand, so the word is copied into all
    // four lanes and is found whichever output it belongs to.
    ir_node* wide = w ? lower_lanes(c, b, IR_TYPE_INT32X4, {0, 0, 0, 0}, w) : nullptr;
    if (!wide) return nullptr;
    map[i] = uint8_t(count);
    operands[count++] = wide;
  }
  uint64_t lo = 0, hi = 0;
  ir_swizzle_pack(map, &lo, &hi);
  return ir_build_vector_combine(c, b, IR_TYPE_INT32X4, lo, hi, count, operands);
}
