// Texture built-ins: sampling, explicit levels, gradients, offsets,
// projection, depth comparison, gathers, texelFetch, textureSize and
// external (YUV) samplers. A texture call is first described by a small
// descriptor; the coordinates, level and offset are then brought to the
// fixed shape the texture nodes take.
#include "frontend/ast_node.h"
#include "frontend/ast_symbol.h"
#include "frontend/ast_type.h"
#include "ir/ir_builder.h"
#include "ir/ir_target.h"
#include "lower/lower.h"

namespace {

// Lowers a texture call to one texture node, or to several where a single one cannot give the
// result. The call's number and sampler kind select a descriptor, which steers how operands are
// reshaped and whether the implicit-level or explicit-level node is built. Size queries, cube
// gradients, texel fetches and external samplers branch off to their own code but share the same
// coordinate, offset and size helpers. tex_builder keeps the block that was current when it was
// made, and its helpers pass null along, so a failed step surfaces as a null result.
enum : uint32_t {
  ISSUE_GRADIENT_PAIR = 0,
  ISSUE_LOD_CLAMP = 11,
  ISSUE_FETCH_LEVEL = 15,
  ISSUE_CUBE_GATHER = 17
};

// What a call needs, independent of its source form. The three *_argument fields are operand
// positions, with -1 for absent; each is checked against the operand count before use, since
// trailing arguments can be left out.
struct texture_desc {
  int32_t coordinate_count;
  int32_t bias_argument;
  // kCube, a projecting op applied to the coordinates, or kNone. texture_coords tests for the
  // first two and ignores other values.
  int32_t pre_op;
  int32_t array;
  int32_t explicit_lod;
  // Set for the gather calls, where it forces the level to constant zero.
  int32_t gather;
  int32_t gradients;
  int32_t sample_index;
  int32_t shadow;
  int32_t offset_argument;
  int32_t compare_argument;
  // Handed to the texture node: 0 for plain sampling, 2 with a depth comparison, 3 for a gather
  // with comparison, and 4 plus the component for other gathers.
  int32_t mode;
  // 0 goes with the cube rows of both tables; the rest use 1, 2 or 3.
  int32_t dimension;
};

constexpr int32_t kNone = IR_OP_UNDEF;
constexpr int32_t kCube = IR_OP_CUBEMAP;

struct essl100_row {
  int8_t dimension, mode, shadow, explicit_lod;
  int32_t pre_op;
  int8_t count, bias;
};

// Indexed by call number minus 130, so the order of the rows is fixed. Call 131 takes row 1: two
// coordinates, IR_OP_MOVDZ applied first, and an optional bias as operand 2.
constexpr essl100_row kEssl100[14] = {
    {2, 0, 0, 0, kNone, 2, 2},         {2, 0, 0, 0, IR_OP_MOVDZ, 2, 2}, {2, 0, 0, 0, IR_OP_MOVDW, 2, 2},
    {2, 0, 0, 1, kNone, 2, -1},        {2, 0, 0, 1, IR_OP_MOVDZ, 2, -1}, {2, 0, 0, 1, IR_OP_MOVDW, 2, -1},
    {3, 0, 0, 0, kNone, 3, 2},         {3, 0, 0, 0, IR_OP_MOVDW, 3, 2}, {3, 0, 0, 1, kNone, 3, -1},
    {3, 0, 0, 1, IR_OP_MOVDW, 3, -1},  {0, 0, 0, 0, kCube, 2, 2},       {0, 0, 0, 1, kCube, 2, -1},
    {2, 2, 1, 0, kNone, 2, 2},         {2, 2, 1, 0, IR_OP_MOVDW, 2, 2},
};

void texture_desc_essl100(uint32_t id, texture_desc* d) {
  *d = texture_desc{};
  // Zero would name operand 0, the sampler, so absent arguments need -1 set explicitly.
  d->offset_argument = -1;
  d->compare_argument = -1;
  // Three further numbers share the first rows: 144 becomes 130, 145 becomes 131 and 146 becomes
  // 132.
  if (id >= 144 && id <= 146) id -= 14;
  // Numbers outside the table get a cube lookup with an explicit level, the same values as row 11.
  if (id < 130 || id > 143) {
    d->pre_op = kCube;
    d->coordinate_count = 2;
    d->bias_argument = -1;
    d->explicit_lod = 1;
    return;
  }
  const essl100_row& r = kEssl100[id - 130];
  d->dimension = r.dimension;
  d->mode = r.mode;
  d->shadow = r.shadow;
  d->explicit_lod = r.explicit_lod;
  d->pre_op = r.pre_op;
  d->coordinate_count = r.count;
  d->bias_argument = r.bias;
}

struct sampler_row {
  int8_t dimension, shadow, sample_index, array;
  int32_t pre_op;
  int8_t count;
};

// Maps a sampler kind to the properties its type fixes; kinds on one line differ in ways that do
// not matter to the coordinates. An unknown kind, including the 0 passed for a missing type, gets
// the same row as kind 18.
sampler_row sampler_row_of(uint32_t kind) {
  switch (kind) {
    case 7: case 22: case 23: return {2, 0, 0, 0, kNone, 2};
    case 8: case 24: case 28: return {3, 0, 0, 0, kNone, 3};
    case 9: case 25: case 29: return {0, 0, 0, 0, kCube, 2};
    case 15: case 26: case 30: return {0, 0, 0, 1, kCube, 2};
    case 11: return {2, 1, 0, 0, kNone, 2};
    case 12: return {0, 1, 0, 0, kCube, 2};
    case 17: return {2, 1, 0, 1, kNone, 2};
    case 18: return {0, 1, 0, 1, kCube, 2};
    case 14: case 27: case 31: return {2, 0, 0, 1, kNone, 2};
    case 19: case 39: case 40: return {2, 0, 1, 0, kNone, 2};
    case 20: case 60: case 61: return {2, 0, 1, 1, kNone, 2};
    case 32: case 33: case 34: return {1, 0, 0, 0, kNone, 1};
    // The count of -1 is read as one coordinate by the size query and by the run-time-level fetch.
    case 21: return {2, 0, 0, 0, kNone, -1};
    default: return {0, 1, 0, 1, kCube, 2};
  }
}

// On failure *v is left alone, so the caller must give it a starting value.
bool constant_int(const ast_node* n, int64_t* v) {
  if (!n || ast_node_kind_of(n) != AST_CONSTANT) return false;
  *v = int64_t(n->payload[0]);
  return true;
}

void texture_desc_essl300(const ast_node* call, const ast_node* coordinate, texture_desc* d) {
  const ast_type* st = call->child_count ? call->children[0]->type : nullptr;
  sampler_row row = sampler_row_of(st ? st->kind : 0);
  *d = texture_desc{};
  d->dimension = row.dimension;
  d->shadow = row.shadow;
  d->sample_index = row.sample_index;
  d->array = row.array;
  d->coordinate_count = row.count;
  d->bias_argument = -1;
  d->offset_argument = -1;
  d->compare_argument = -1;
  // Starts out described as a gather. The gather cases return early with this in place, and the
  // code after the switch resets gather, mode and pre_op for the others.
  d->gather = 1;
  d->mode = 4;
  d->pre_op = row.pre_op;
  uint32_t lanes = coordinate && coordinate->type ? ast_type_vector_size(coordinate->type) : 0;
  // Assumes a projecting call: three lanes divide by the third, more by the fourth. The calls that
  // do not project replace p with the sampler's own pre_op.
  int32_t p = lanes == 3 ? IR_OP_MOVDZ : IR_OP_MOVDW;
  switch (call->op) {
    case 147: p = row.pre_op; break;
    case 148:
      // Direction and layer already fill all four coordinate lanes, so the reference value is a
      // separate operand 2 and there is no bias.
      if (row.shadow && row.array && row.pre_op == kCube) {
        d->mode = 2;
        d->compare_argument = 2;
        d->gather = 0;
        d->pre_op = kCube;
        return;
      }
      p = row.pre_op;
      d->bias_argument = 2;
      break;
    case 149: d->bias_argument = 2; break;
    case 150: case 152: p = row.pre_op; d->explicit_lod = 1; break;
    case 151: d->offset_argument = 2; d->bias_argument = 3; p = row.pre_op; break;
    case 153: case 155: d->offset_argument = 3; p = row.pre_op; d->explicit_lod = 1; break;
    case 156: d->explicit_lod = 1; break;
    case 157: d->offset_argument = 3; d->explicit_lod = 1; break;
    case 158: d->gradients = 1; p = row.pre_op; break;
    case 159: d->gradients = 1; p = row.pre_op; d->offset_argument = 4; break;
    case 160: d->gradients = 1; break;
    case 161: d->gradients = 1; d->offset_argument = 4; break;
    case 227: case 228: case 252: {
      d->explicit_lod = 1;
      // The component follows the offset when there is one, so its position shifts from 2 to 3.
      uint32_t component_argument = call->op == 227 ? 2 : 3;
      if (call->op != 227) d->offset_argument = 2;
      if (row.shadow) {
        d->mode = 3;
        d->compare_argument = 2;
        // With a comparison the reference value sits at 2, which moves any offset to 3.
        d->offset_argument = call->op == 227 ? -1 : 3;
      } else {
        int64_t k = 0;
        // Component 2 gives mode 6. A component that is absent, zero or not a constant in range
        // leaves mode at 4.
        if (component_argument < call->child_count && constant_int(call->children[component_argument], &k) &&
            k >= 1 && k <= 3)
          d->mode = int32_t(4 + k);
      }
      return;
    }
    default: d->offset_argument = 2; d->bias_argument = 3; break;
  }
  d->mode = row.shadow ? 2 : 0;
  d->gather = 0;
  d->pre_op = p;
}

bool is_essl300_id(uint32_t id) { return (id >= 147 && id <= 161) || id == 227 || id == 228 || id == 252; }

// ---- small builders ----

struct tex_builder {
  lower_state* s;
  ir_context* c;
  ir_block* b;
  uint32_t hw;

  bool issue(uint32_t n) const { return hw_has_issue(hw, n) != 0; }

  ir_node* op1(uint32_t op, ir_type t, ir_node* a) { return a ? ir_build_op1(c, b, op, t, a) : nullptr; }
  ir_node* op2(uint32_t op, ir_type t, ir_node* a, ir_node* x) {
    return a && x ? ir_build_op2(c, b, op, t, a, x) : nullptr;
  }
  ir_node* op3(uint32_t op, ir_type t, ir_node* a, ir_node* x, ir_node* y) {
    return a && x && y ? ir_build_op3(c, b, op, t, a, x, y) : nullptr;
  }
  ir_node* conv(uint32_t op, ir_type t, uint32_t rounding, ir_node* a) {
    return a ? ir_build_op1_mod(c, b, op, t, rounding, a) : nullptr;
  }

  // Entry i of map names the source lane of result lane i. The map must cover the lanes of t;
  // entries past them are replaced by 255.
  ir_node* lanes(ir_node* v, ir_type t, const uint8_t* map) {
    if (!v) return nullptr;
    uint8_t m[16];
    uint32_t n = ir_type_lanes(t);
    for (uint32_t i = 0; i < 16; ++i) m[i] = i < n ? map[i] : 255;
    uint64_t lo = 0, hi = 0;
    ir_swizzle_pack(m, &lo, &hi);
    return ir_build_swizzle(c, b, t, lo, hi, v);
  }
  ir_node* lane(ir_node* v, uint8_t i) { return v ? lanes(v, ir_type_with_lanes(v->type, 1), &i) : nullptr; }
  ir_node* splat(ir_node* v, uint32_t n) {
    static const uint8_t zero[16] = {};
    return v ? lanes(v, ir_type_with_lanes(v->type, n), zero) : nullptr;
  }
  // Here map entries name the part a result lane is taken from, unlike in lanes. Vector parts
  // supply the lane with the same number, which is why callers replicate or widen values before
  // combining them.
  ir_node* combine(ir_type t, const uint8_t* map, uint32_t count, ir_node* const* parts) {
    for (uint32_t i = 0; i < count; ++i)
      if (!parts[i]) return nullptr;
    uint8_t m[16];
    uint32_t n = ir_type_lanes(t);
    for (uint32_t i = 0; i < 16; ++i) m[i] = i < n ? map[i] : 255;
    uint64_t lo = 0, hi = 0;
    ir_swizzle_pack(m, &lo, &hi);
    return ir_build_vector_combine(c, b, t, lo, hi, count, parts);
  }

  // Takes one 64-bit slot per lane and cuts each to the type's size. Negative values therefore
  // work when passed sign-extended: uint64_t(-8) becomes 0xfff8 in 16 bits.
  ir_node* constant(ir_type t, const uint64_t* v) {
    uint32_t n = ir_type_lanes(t);
    switch (ir_type_size_class(t)) {
      case IR_SIZE_8: {
        uint8_t x[16];
        for (uint32_t i = 0; i < n; ++i) x[i] = uint8_t(v[i]);
        return ir_build_constant_u8(c, b, t, n, x);
      }
      case IR_SIZE_16: {
        uint16_t x[16];
        for (uint32_t i = 0; i < n; ++i) x[i] = uint16_t(v[i]);
        return ir_build_constant_u16(c, b, t, n, x);
      }
      case IR_SIZE_32: {
        uint32_t x[16];
        for (uint32_t i = 0; i < n; ++i) x[i] = uint32_t(v[i]);
        return ir_build_constant_u32(c, b, t, n, x);
      }
      default: return ir_build_constant_u64(c, b, t, n, v);
    }
  }
  // Every lane the same integer (or bit pattern).
  ir_node* fill(ir_type t, uint64_t v) {
    uint64_t x[16];
    for (uint32_t i = 0; i < 16; ++i) x[i] = v;
    return constant(t, x);
  }
  // Every lane the same float, at the type's size.
  ir_node* fill_float(ir_type t, double v) {
    uint32_t size = ir_type_size_class(t);
    // The value is encoded for the lane size first, because fill copies bits and does no numeric
    // conversion.
    uint64_t bits = size == IR_SIZE_16   ? ir_build_half_bits(v)
                    : size == IR_SIZE_32 ? ir_build_float_bits(v)
                                         : ir_build_double_bits(v);
    return fill(t, bits);
  }
  ir_node* int32(uint32_t v) { return fill(IR_TYPE_INT32, v); }

  ir_node* to_float32(ir_node* v) {
    // Meant for float values: a 32-bit value is returned as it is, whatever its kind, and the rest
    // are extended.
    if (!v || ir_type_size_class(v->type) == IR_SIZE_32) return v;
    return op1(IR_OP_FPEXT, ir_type_with_size(v->type, IR_SIZE_32), v);
  }
  // An integer brought to a size: narrower values extended by sign.
  ir_node* int_to_size(ir_node* v, uint32_t size) {
    if (!v || ir_type_size_class(v->type) == size) return v;
    return op1(ir_type_size_class(v->type) > size ? IR_OP_ITRUNC : IR_OP_SEXT, ir_type_with_size(v->type, size), v);
  }
  ir_node* value_to_size(ir_node* v, uint32_t size) {
    if (!v || ir_type_size_class(v->type) == size) return v;
    if (ir_type_kind(v->type) != IR_KIND_FLOAT) return int_to_size(v, size);
    ir_type t = ir_type_with_size(v->type, size);
    return ir_type_size_class(v->type) > size ? conv(IR_OP_FPTRUNC, t, IR_ROUND_RTE, v) : op1(IR_OP_FPEXT, t, v);
  }
  ir_node* as_int16(ir_node* v) {
    if (!v) return nullptr;
    // A sampler operand that is not an integer is reinterpreted as one integer of its own size
    // before it is brought to 16 bits.
    if (ir_type_kind(v->type) != IR_KIND_INT)
      v = op1(IR_OP_BITCAST, ir_type_make(IR_KIND_INT, ir_type_size_class(v->type), 1), v);
    return int_to_size(v, IR_SIZE_16);
  }

  // Offsets outside what the hardware encodes are clamped, not wrapped.
  ir_node* clamp_texel_offset(ir_node* v) {
    if (!v) return nullptr;
    // The bounds are inclusive and apply to each lane: 9 becomes 7 and -20 becomes -8.
    return op3(IR_OP_SCLAMP, v->type, v, fill(v->type, uint64_t(-8)), fill(v->type, 7));
  }
  // Lanes a lane map leaves unused read as zero.
  ir_node* zero_unused_lanes(ir_node* v, const uint8_t* map, uint32_t n) {
    uint8_t m[16];
    bool unused = false;
    for (uint32_t i = 0; i < n; ++i) {
      // For the map {0, 1, 255} this gives {0, 0, 1}: two lanes from v and the last from the zero
      // vector. n has to match the lane count of v.
      m[i] = map[i] == 255 ? 1 : 0;
      unused = unused || map[i] == 255;
    }
    if (!v || !unused) return v;
    ir_node* parts[2] = {v, fill(v->type, 0)};
    return combine(v->type, m, 2, parts);
  }
};

// The sizes live in a separate symbol for each stage; a stage not listed reads the compute one.
const char* texture_sizes_name(uint32_t stage) {
  switch (stage) {
    case IR_STAGE_VERTEX: return "gl_vorn_TextureSizesVertex";
    case IR_STAGE_FRAGMENT: return "gl_vorn_TextureSizesFragment";
    case IR_STAGE_TESS_CONTROL: return "gl_vorn_TextureSizesTessCtrl";
    case IR_STAGE_TESS_EVALUATION: return "gl_vorn_TextureSizesTessEval";
    case IR_STAGE_GEOMETRY: return "gl_vorn_TextureSizesGeometry";
    default: return "gl_vorn_TextureSizesCompute";
  }
}

// 0 for float or untyped results, 1 for signed and 2 for unsigned integers.
uint32_t result_format(const ast_node* call) {
  const ast_type* t = call->type;
  if (!t || t->kind == TYPE_FLOAT) return 0;
  return t->is_unsigned ? 2 : 1;
}

uint32_t stage_of(const lower_state* s) { return s->target ? s->target->stage : IR_STAGE_COMPUTE; }

// A field of the sampler's texture-size record, at unit x 16 + byte; the
// size query computes the product in 16 bits, the level bounds in 32.
ir_node* size_record(tex_builder& x, ir_node* sampler, uint32_t byte, ir_type t, bool unit_in_16_bits) {
  ir_node* unit = x.as_int16(sampler);
  if (!unit) return nullptr;
  ir_node* at;
  if (unit_in_16_bits) {
    at = x.op2(IR_OP_MUL, unit->type, unit, x.fill(unit->type, 16));
    // The 16-bit product is widened before the byte is added. With byte 0 it goes to the load as a
    // 16-bit offset.
    if (byte) at = x.op1(IR_OP_ZEXT, IR_TYPE_INT32, at);
  } else {
    at = x.op2(IR_OP_MUL, IR_TYPE_INT32, x.op1(IR_OP_ZEXT, IR_TYPE_INT32, unit), x.int32(16));
  }
  // Unit 3 with byte 8 reads at 3 * 16 + 8 = 56.
  if (byte) at = x.op2(IR_OP_ADD, IR_TYPE_INT32, at, x.int32(byte));
  return at ? lower_load_hidden_uniform(x.c, x.b, texture_sizes_name(stage_of(x.s)), at, t) : nullptr;
}

// Records hold each dimension minus one. lod must not be null, since its opcode is read without a
// check; lower_builtin_texture puts a constant 0 there when the call has none.
ir_node* texture_size_query(tex_builder& x, const texture_desc& d, ir_type t, ir_node* sampler, ir_node* lod) {
  ir_type i16x3 = ir_type_make(IR_KIND_INT, IR_SIZE_16, 3);
  ir_node* s = size_record(x, sampler, 0, i16x3, true);
  uint32_t size = ir_type_size_class(t);
  // Widening comes before the addition, so a stored 65535 gives 65536 for a 32-bit result instead
  // of wrapping to 0.
  if (s && size == IR_SIZE_32) s = x.op1(IR_OP_ZEXT, ir_type_with_size(i16x3, IR_SIZE_32), s);
  s = s ? x.op2(IR_OP_ADD, s->type, s, x.fill(s->type, 1)) : nullptr;
  if (!s) return nullptr;
  uint32_t lanes = ir_type_lanes(t);
  static const uint8_t identity[4] = {0, 1, 2, 3};
  bool constant_zero = lod->opcode == IR_OP_CONSTANT && ir_constant_element(lod, 0) == 0;
  // Level zero needs no shift or clamp, so the stored size is returned directly.
  if (constant_zero) return lanes == 3 ? s : x.lanes(s, ir_type_with_lanes(s->type, lanes), identity);
  ir_node* level = x.int_to_size(lod, size);
  ir_type one = ir_type_make(IR_KIND_INT, size, 1);
  level = level && ir_type_lanes(level->type) != 1 ? x.lane(level, 0) : level;
  // A negative level is raised to 0 so that the shift count below is not negative.
  level = x.op2(IR_OP_SMAX, one, level, x.fill(one, 0));
  uint32_t n = d.coordinate_count > 0 ? uint32_t(d.coordinate_count) : 1;
  ir_type dt = ir_type_make(IR_KIND_INT, size, n);
  ir_node* dims = x.lanes(s, dt, identity);
  // Each level halves the size, rounding down, and never goes below 1: 100 at level 3 is 12, and 5
  // at level 4 would be 0 but becomes 1.
  ir_node* shifted = x.op2(IR_OP_ASHR, dt, dims, x.splat(level, n));
  ir_node* clamped = x.op2(IR_OP_SMAX, dt, shifted, x.fill(dt, 1));
  if (!clamped) return nullptr;
  if (d.array && n == 2 && lanes == 3) {
    // The layer count is not reduced with the level.
    static const uint8_t widen[3] = {0, 1, 0};
    // Width and height come from the shifted vector, and lane 2, the layer count, from the
    // unshifted s.
    ir_node* parts[2] = {x.lanes(clamped, t, widen), s};
    static const uint8_t map[3] = {0, 0, 1};
    return x.combine(t, map, 2, parts);
  }
  if (lanes == n) return clamped;
  return x.lanes(clamped, t, identity);
}

// The face coordinates of a direction: two 32-bit words whose second
// carries the face number plus one in its top three bits.
ir_node* cube_map_coords(tex_builder& x, const texture_desc& d, ir_node* p, ir_node* sampler) {
  static const uint8_t xyz[3] = {0, 1, 2};
  // The fourth lane holds a layer or a reference value and is not part of the direction.
  if (ir_type_lanes(p->type) == 4) p = x.lanes(p, ir_type_with_lanes(p->type, 3), xyz);
  if (!p) return nullptr;
  bool half = ir_type_size_class(p->type) == IR_SIZE_16;
  // Half input yields four 16-bit lanes, which are the same 64 bits as two 32-bit words; the
  // bitcast below gives both cases one type.
  ir_type rt = half ? ir_type_make(IR_KIND_FLOAT, IR_SIZE_16, 4) : ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 2);
  ir_type f32x2 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 2);
  ir_node* r = x.op1(IR_OP_CUBEMAP, rt, p);
  if (!r) return nullptr;
  if (!(d.gather && d.dimension == 0 && x.issue(ISSUE_CUBE_GATHER)))
    return rt == f32x2 ? r : x.op1(IR_OP_BITCAST, f32x2, r);
  // Gathers on this hardware pick the wrong texel at face coordinates that
  // fall on a texel boundary: move each coordinate to the quarter or
  // three-quarter point of the texel it lies in.
  ir_type i32x2 = ir_type_make(IR_KIND_INT, IR_SIZE_32, 2), i64x2 = ir_type_make(IR_KIND_INT, IR_SIZE_64, 2);
  ir_type i16x2 = ir_type_make(IR_KIND_INT, IR_SIZE_16, 2), f64x2 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_64, 2);
  ir_node* w = x.op1(IR_OP_BITCAST, i32x2, r);
  ir_node* sz = size_record(x, sampler, 0, i16x2, true);
  sz = x.op2(IR_OP_ADD, i16x2, sz, x.fill(i16x2, 1));
  sz = x.op1(IR_OP_ZEXT, i64x2, sz);
  // The coordinate is fixed point with 0x8000000 as 1.0. This drops the low eight bits, and the
  // next step adds 256 when bit 7 was set, which rounds to the nearest multiple of 256.
  ir_node* masked = x.op2(IR_OP_AND, i32x2, w, x.fill(i32x2, 0xfffff00));
  ir_node* round = x.op2(IR_OP_SHL, i32x2, x.op2(IR_OP_AND, i32x2, w, x.fill(i32x2, 128)), x.fill(i32x2, 1));
  ir_node* cw = x.op2(IR_OP_ADD, i32x2, masked, round);
  // Coordinate times size is a position in texels with 27 fraction bits. It needs 64 bits because
  // the whole-texel part lies above them.
  ir_node* prod = x.op2(IR_OP_MUL, i64x2, x.op1(IR_OP_ZEXT, i64x2, cw), sz);
  // This bit is worth half a texel, so it tells which half the position is in.
  ir_node* half_bit = x.op2(IR_OP_AND, i64x2, prod, x.fill(i64x2, 0x4000000));
  ir_type b64x2 = ir_type_make(IR_KIND_BOOL, IR_SIZE_64, 2);
  ir_node* is_upper = half_bit ? ir_build_op2_mod(x.c, x.b, IR_OP_ICMP, b64x2, IR_COND_NE, half_bit,
                                                  x.fill(i64x2, 0))
                               : nullptr;
  // Keeps the whole texel number; 0x6000000 then adds three quarters and 0x2000000 one quarter.
  // With size 4, coordinate 0.5 is texel position 2.0, moves to 2.25, and divides back to 0.5625.
  ir_node* base = x.op2(IR_OP_AND, i64x2, prod, x.fill(i64x2, ~uint64_t(0x7ffffff)));
  ir_node* upper = x.op2(IR_OP_ADD, i64x2, base, x.fill(i64x2, 0x6000000));
  ir_node* lower = x.op2(IR_OP_ADD, i64x2, base, x.fill(i64x2, 0x2000000));
  ir_node* q = x.op3(IR_OP_MUX, i64x2, upper, lower, is_upper);
  // The product can be wider than the 24 bits a 32-bit float holds exactly, hence the 64-bit
  // floats.
  ir_node* qf = x.conv(IR_OP_UITOFP, f64x2, IR_ROUND_RTE, q);
  ir_node* sf = x.conv(IR_OP_UITOFP, f64x2, IR_ROUND_RTE, sz);
  ir_node* scaled = x.op2(IR_OP_FDIV_FAST, f64x2, qf, sf);
  ir_node* fixed = x.conv(IR_OP_FPTOUI, i32x2, IR_ROUND_RTE, scaled);
  // Holds the result at 1.0 or less, so it cannot spill into the upper bits that are merged back
  // from w.
  ir_node* limited = x.op2(IR_OP_UMIN, i32x2, fixed, x.fill(i32x2, 0x8000000));
  ir_node* face = x.op2(IR_OP_AND, i32x2, w, x.fill(i32x2, ~uint64_t(0xfffffff)));
  ir_node* out = x.op2(IR_OP_OR, i32x2, limited, face);
  return x.op1(IR_OP_BITCAST, f32x2, out);
}

// Lays out the cube operand: face coordinates in lanes 0 and 1, reference value in lane 2, layer
// in lane 3. p must be the full input vector, since a layer is recognised by its four lanes.
// compare has to exist in lane 2, so callers replicate it.
ir_node* cube_coords_pack(tex_builder& x, const texture_desc& d, ir_node* f, ir_node* p, ir_node* compare) {
  static const uint8_t pad[4] = {0, 1, 0, 0};
  ir_node* v = x.lanes(f, IR_TYPE_FLOAT32X4, pad);
  bool layer = d.array && ir_type_lanes(p->type) == 4;
  if (!v || (!compare && !layer)) return v;
  ir_node* parts[3] = {v, nullptr, nullptr};
  uint8_t map[4] = {0, 0, 0, 0};
  uint32_t count = 1;
  if (compare) {
    parts[count] = compare;
    // Part numbers are handed out as parts are added: with both extras the map is {0, 0, 1, 2},
    // and with a layer alone {0, 0, 0, 1}.
    map[2] = uint8_t(count++);
  }
  if (layer) {
    parts[count] = x.to_float32(x.lane(p, 3));
    map[3] = uint8_t(count++);
  }
  return x.combine(IR_TYPE_FLOAT32X4, map, count, parts);
}

// The coordinate vector of four lanes the texture nodes take.
ir_node* texture_coords(tex_builder& x, const texture_desc& d, ir_node* p, ir_node* cmp, ir_node* sampler,
                        bool fetch) {
  if (!p) return nullptr;
  if (d.pre_op == kCube) {
    ir_node* f = cube_map_coords(x, d, p, sampler);
    ir_node* compare = nullptr;
    if (d.shadow) {
      // Without a separate operand the reference value travels in the fourth coordinate lane.
      ir_node* ref = cmp ? cmp : x.lane(p, 3);
      compare = x.to_float32(x.splat(ref && ir_type_lanes(ref->type) != 1 ? x.lane(ref, 0) : ref, 4));
      if (!compare) return nullptr;
    }
    return f ? cube_coords_pack(x, d, f, p, compare) : nullptr;
  }
  // Projection runs before any lane is rearranged, because the divisor is found by its position in
  // the original vector.
  if (d.pre_op == IR_OP_MOVDZ || d.pre_op == IR_OP_MOVDW) p = x.op1(uint32_t(d.pre_op), p->type, p);
  if (!p) return nullptr;
  ir_type t4 = ir_type_with_lanes(p->type, 4);
  uint32_t lanes_in = ir_type_lanes(p->type);
  uint8_t map[4];
  // Sampling repeats lane 0 in spare lanes, while a fetch marks them unused so that
  // zero_unused_lanes can clear them.
  uint8_t filler = fetch ? 255 : 0;
  // cmp is the reference value of a comparison or, when called for a texel fetch, the sample
  // index. Both end up in lane 2.
  if (cmp) {
    // The lanes of one vector share a size, so the extra value is converted to that of the
    // coordinates.
    ir_node* c = x.value_to_size(cmp, ir_type_size_class(p->type));
    if (c && ir_type_lanes(c->type) != 1) c = x.lane(c, 0);
    if (!c) return nullptr;
    if (!d.array) {
      static const uint8_t xy[4] = {0, 1, 0, 0};
      ir_node* parts[2] = {x.lanes(p, t4, xy), c};
      uint8_t m[4] = {0, 0, 1, uint8_t(fetch ? 2 : 0)};
      if (fetch) {
        ir_node* all[3] = {parts[0], c, x.fill(t4, 0)};
        return x.combine(t4, m, 3, all);
      }
      return x.combine(t4, m, 2, parts);
    }
    static const uint8_t xyz[4] = {0, 1, 2, 0};
    ir_node* parts[2] = {x.lanes(p, t4, xyz), c};
    static const uint8_t m[4] = {0, 0, 0, 1};
    // For arrays the value is appended as lane 3 and then treated as if the call had passed it
    // there. The map below exchanges it with the layer, so (x, y, layer, value) leaves as (x, y,
    // value, layer).
    p = x.combine(t4, m, 2, parts);
    if (!p) return nullptr;
    lanes_in = 4;
  } else if (!d.array && (!d.shadow || d.coordinate_count == 2)) {
    if (lanes_in == 4) return p;
    // A comparison without its own operand keeps its reference right after the coordinates, so one
    // more lane is copied: (x, y, ref) becomes (x, y, ref, x).
    uint32_t n = uint32_t(d.coordinate_count) + (d.shadow ? 1 : 0);
    for (uint32_t i = 0; i < 4; ++i) map[i] = i < n && i < lanes_in ? uint8_t(i) : filler;
    ir_node* v = x.lanes(p, t4, map);
    return fetch ? x.zero_unused_lanes(v, map, 4) : v;
  }
  for (uint32_t i = 0; i < 4; ++i)
    map[i] = i < uint32_t(d.coordinate_count) && i < lanes_in ? uint8_t(i) : filler;
  // The trailing lanes are found from the end of the input: a shadow array has layer then
  // reference, while a plain array ends with the layer.
  uint8_t last = uint8_t(lanes_in - 1), before_last = uint8_t(lanes_in >= 2 ? lanes_in - 2 : 0);
  if (d.shadow) {
    map[2] = last;
    if (d.array) map[3] = before_last;
  } else if (!d.sample_index) {
    // A plain 2D array call (x, y, layer) becomes (x, y, x, layer), leaving lane 2 as filler.
    if (d.array) map[3] = last;
  } else if (d.array) {
    map[2] = last;
    map[3] = before_last;
  }
  ir_node* v = x.lanes(p, t4, map);
  return fetch ? x.zero_unused_lanes(v, map, 4) : v;
}

struct texture_operands {
  ir_node* coordinates;
  ir_node* level;  // lod, bias or gradient descriptor
  ir_node* offset;
};

// Returns 0 on failure. A null level or offset on success is allowed and means the call gave none;
// texture_sample_op fills in zero for either. Coordinates are always set on success.
int lower_texture_operands(tex_builder& x, ast_node* call, uint32_t count, ir_node** o, const texture_desc& d,
                           texture_operands* out) {
  ir_node* cmp = d.compare_argument >= 0 && uint32_t(d.compare_argument) < count ? o[d.compare_argument] : nullptr;
  out->coordinates = texture_coords(x, d, o[1], cmp, o[0], false);
  out->level = nullptr;
  out->offset = nullptr;
  if (!out->coordinates) return 0;
  if (d.gradients && count > 3) {
    // On hardware with this issue the descriptor is built as two 64-bit lanes, of which the first
    // is used.
    bool pair = x.issue(ISSUE_GRADIENT_PAIR);
    ir_type i64 = ir_type_make(IR_KIND_INT, IR_SIZE_64, 1);
    ir_node* zero = x.fill_float(IR_TYPE_FLOAT32, 0.0);
    ir_node* ops[5] = {o[0], o[0], o[2], o[3], zero};
    if (!zero) return 0;
    ir_node* g = ir_build_tex_grdesc_der(x.c, x.b, pair ? ir_type_with_lanes(i64, 2) : i64, 0, result_format(call),
                                         uint32_t(d.dimension), 1, 1, ops);
    out->level = pair ? x.lane(g, 0) : g;
    if (!out->level) return 0;
  } else if (d.explicit_lod) {
    // Gathers read level zero and ignore further operands. Other explicit-level calls must have
    // operand 2, and its absence is a failure.
    out->level = d.gather ? x.fill_float(IR_TYPE_FLOAT32, 0.0) : count > 2 ? x.to_float32(o[2]) : nullptr;
    if (!out->level) return 0;
  }
  // Positions beyond the operand count are skipped, which is how an optional bias goes missing
  // without an error.
  if (d.bias_argument >= 0 && uint32_t(d.bias_argument) < count) out->level = o[d.bias_argument];
  if (d.offset_argument >= 0 && uint32_t(d.offset_argument) < count) out->offset = o[d.offset_argument];
  return 1;
}

// The offset as three 16-bit lanes, clamped when the call names one.
ir_node* texel_offset(tex_builder& x, ir_node* offset, bool clamp) {
  ir_type i16x3 = ir_type_make(IR_KIND_INT, IR_SIZE_16, 3);
  if (!offset) return x.fill(i16x3, 0);
  if (ir_type_lanes(offset->type) == 2) {
    static const uint8_t map[3] = {0, 1, 0};
    offset = x.lanes(offset, ir_type_with_lanes(offset->type, 3), map);
  }
  // Clamping precedes narrowing: 65537 is limited to 7, whereas cutting it to 16 bits first would
  // leave 1.
  if (clamp) offset = x.clamp_texel_offset(offset);
  return x.int_to_size(offset, IR_SIZE_16);
}

ir_node* texture_sample_op(tex_builder& x, const texture_desc& d, ast_node* call, ir_node* sampler,
                           ir_node* coordinates, ir_node* level, ir_node* offset) {
  // Gradients and explicit levels share one node, whose level operand is then a gradient
  // descriptor or a plain level.
  bool explicit_path = d.gradients || d.explicit_lod;
  if (!level) level = x.fill_float(IR_TYPE_FLOAT32, 0.0);
  ir_node* off = texel_offset(x, offset, d.offset_argument >= 0 && offset);
  if (!level || !off || !coordinates) return nullptr;
  ir_type t = lower_ir_type(call->type);
  ir_node* ops[5] = {sampler, sampler, coordinates, level, off};
  if (explicit_path) {
    // The level is held between the two floats at bytes 8 and 12 of the size record. Calls with
    // gradients are left out, since their level operand is usually a descriptor that cannot be
    // clamped as a number.
    if (d.explicit_lod && !d.gradients && x.issue(ISSUE_LOD_CLAMP)) {
      ir_node* lo = size_record(x, sampler, 8, IR_TYPE_FLOAT32, false);
      ir_node* hi = size_record(x, sampler, 12, IR_TYPE_FLOAT32, false);
      ops[3] = x.op3(IR_OP_FCLAMP, level->type, level, lo, hi);
      if (!ops[3]) return nullptr;
    }
    return ir_build_tex_tex_grd(x.c, x.b, t, 0, result_format(call), uint32_t(d.dimension), uint32_t(d.mode), 1, 1,
                                ops);
  }
  // The implicit-level node gets this flag set in the fragment stage alone.
  uint32_t barrier = stage_of(x.s) == IR_STAGE_FRAGMENT ? 1 : 0;
  return ir_build_tex_tex(x.c, x.b, t, barrier, result_format(call), uint32_t(d.dimension), uint32_t(d.mode), ops);
}

// (V[first minor], V[second minor]) / V[major].
ir_node* cube_face_project(tex_builder& x, ir_node* v, ir_node* major, ir_node* first, ir_node* second) {
  ir_type f = ir_type_with_lanes(v->type, 1);
  // The divisor keeps its sign, which can mirror an axis. The caller uses differences of these
  // points and then squares them, so the level comes out the same.
  ir_node* m = x.op2(IR_OP_INDEX, f, v, major);
  ir_node* a = x.op2(IR_OP_FDIV_FAST, f, x.op2(IR_OP_INDEX, f, v, first), m);
  ir_node* b = x.op2(IR_OP_FDIV_FAST, f, x.op2(IR_OP_INDEX, f, v, second), m);
  ir_node* parts[2] = {a, b};
  static const uint8_t map[2] = {0, 1};
  return x.combine(ir_type_with_lanes(f, 2), map, 2, parts);
}

// textureGrad on a cube: the level from the gradients projected on the
// face the direction selects.
ir_node* cube_gradient_sample(tex_builder& x, const texture_desc& d, ast_node* call, ir_node** o) {
  // Finds the face, projects the direction and its two displaced copies onto it, and turns the
  // distances between them into a level. The result is sampled with that level in place of a
  // gradient descriptor.
  static const uint8_t xyz[3] = {0, 1, 2};
  ir_node* p = x.to_float32(o[1]);
  ir_node* gx = x.to_float32(o[2]);
  ir_node* gy = x.to_float32(o[3]);
  if (!p || !gx || !gy) return nullptr;
  ir_node* p3 = ir_type_lanes(p->type) == 4 ? x.lanes(p, ir_type_with_lanes(p->type, 3), xyz) : p;
  ir_node* f = cube_map_coords(x, d, p, o[0]);
  ir_type i16 = ir_type_make(IR_KIND_INT, IR_SIZE_16, 1);
  ir_node* word1 = x.op1(IR_OP_BITCAST, IR_TYPE_INT32, x.lane(f, 1));
  // Undoes the packing of cube_map_coords: the top three bits hold face plus one, so a value of 4
  // there is face 3.
  ir_node* face = x.op2(IR_OP_SUB, IR_TYPE_INT32, x.op2(IR_OP_LSHR, IR_TYPE_INT32, word1, x.int32(29)), x.int32(1));
  face = x.op1(IR_OP_ITRUNC, i16, face);
  // Faces come in pairs along an axis: faces 2 and 3 both give 1.
  ir_node* major_axis = x.op2(IR_OP_ASHR, i16, face, x.fill(i16, 1));
  static const uint64_t axes[3] = {0x0600, 0x0201, 0x0102};
  ir_node* table = x.constant(ir_type_make(IR_KIND_INT, IR_SIZE_16, 3), axes);
  // The selected word has the major lane number in byte lane 0. Byte lane 1 packs the two minor
  // lane numbers, the second in its low two bits and the first above them, as the shift and mask
  // below unpack them.
  ir_node* word = x.op2(IR_OP_INDEX, i16, table, major_axis);
  ir_node* bytes = x.op1(IR_OP_SEXT, ir_type_make(IR_KIND_INT, IR_SIZE_16, 2),
                         x.op1(IR_OP_BITCAST, ir_type_make(IR_KIND_INT, IR_SIZE_8, 2), word));
  ir_node* major = x.lane(bytes, 0);
  ir_node* n = x.lane(bytes, 1);
  ir_node* first = x.op2(IR_OP_ASHR, i16, n, x.fill(i16, 2));
  ir_node* second = x.op2(IR_OP_AND, i16, n, x.fill(i16, 3));
  if (!p3 || !major || !first || !second) return nullptr;
  ir_type v3 = p3->type;
  ir_node* gx3 = ir_type_lanes(gx->type) == 3 ? gx : x.lanes(gx, v3, xyz);
  ir_node* gy3 = ir_type_lanes(gy->type) == 3 ? gy : x.lanes(gy, v3, xyz);
  ir_node* base = cube_face_project(x, p3, major, first, second);
  // The displaced direction is projected on the face chosen for p, even if it would itself select
  // a neighbour, so the points stay in one plane and can be subtracted.
  ir_node* px = cube_face_project(x, x.op2(IR_OP_FADD, v3, p3, gx3), major, first, second);
  ir_node* py = cube_face_project(x, x.op2(IR_OP_FADD, v3, p3, gy3), major, first, second);
  if (!base || !px || !py) return nullptr;
  ir_type f2 = base->type;
  ir_node* dx = x.op2(IR_OP_FSUB, f2, px, base);
  ir_node* dy = x.op2(IR_OP_FSUB, f2, py, base);
  ir_type i32x2 = ir_type_make(IR_KIND_INT, IR_SIZE_32, 2);
  ir_node* zero = x.int32(0);
  // Constant zero takes the short way through the size query. An array must ask for three lanes,
  // and the layer count is dropped below.
  ir_node* size = zero ? texture_size_query(x, d, d.array ? ir_type_with_lanes(i32x2, 3) : i32x2, o[0], zero) : nullptr;
  static const uint8_t xy[2] = {0, 1};
  if (size && d.array) size = x.lanes(size, i32x2, xy);
  ir_node* sf = x.conv(IR_OP_SITOFP, f2, IR_ROUND_RTE, size);
  ir_node* halfs = x.fill_float(f2, 0.5);
  // A face spans -1 to 1, two units for size texels, hence the factor one half. A step of 1/32 on
  // a 256 texel face is 4 texels.
  ir_node* u = x.op2(IR_OP_FMUL, f2, x.op2(IR_OP_FMUL, f2, dx, sf), halfs);
  ir_node* v = x.op2(IR_OP_FMUL, f2, x.op2(IR_OP_FMUL, f2, dy, sf), halfs);
  ir_node* uu = x.op2(IR_OP_DOT, IR_TYPE_FLOAT32, u, u);
  ir_node* vv = x.op2(IR_OP_DOT, IR_TYPE_FLOAT32, v, v);
  // Works on squared lengths and halves the logarithm, which saves a square root: 4 texels give
  // 16, log2 is 4, and the level is 2.
  ir_node* lg = x.op1(IR_OP_LOG2, IR_TYPE_FLOAT32, x.op2(IR_OP_FMAX, IR_TYPE_FLOAT32, uu, vv));
  ir_node* level = x.op2(IR_OP_FMUL, IR_TYPE_FLOAT32, lg, x.fill_float(IR_TYPE_FLOAT32, 0.5));
  ir_node* coords;
  // Four lanes mean a layer or a reference value is present and has to be carried over from p.
  if (ir_type_lanes(p->type) == 4) {
    ir_node* compare = d.shadow ? x.splat(x.lane(p, 3), 4) : nullptr;
    coords = f ? cube_coords_pack(x, d, f, p, compare) : nullptr;
  } else {
    static const uint8_t pad[4] = {0, 1, 0, 0};
    coords = x.lanes(f, IR_TYPE_FLOAT32X4, pad);
  }
  ir_node* offset = d.offset_argument >= 0 && uint32_t(d.offset_argument) < call->child_count
                        ? o[d.offset_argument]
                        : nullptr;
  return level && coords ? texture_sample_op(x, d, call, o[0], coords, level, offset) : nullptr;
}

// The offsets of textureGatherOffsets: the four elements of the array,
// which follows the reference value on a shadow sampler.
bool gather_offsets(tex_builder& x, ast_node* call, ir_node* const* ops, ir_node* out[4]) {
  // A float as operand 2 is the reference value, so the offsets are looked for one place later.
  uint32_t at = call->child_count > 3 && call->children[2] && call->children[2]->type &&
                        call->children[2]->type->kind == TYPE_FLOAT
                    ? 3
                    : 2;
  ir_node* arg = ops[at];
  // When the array was built by a constructor, its operands are the four offsets and can be used
  // directly.
  if (arg && arg->opcode == IR_OP_BUILTIN_CONSTRUCTOR && ir_node_operand_count(arg) >= 4) {
    for (uint32_t i = 0; i < 4; ++i) out[i] = ir_node_operand(arg, i);
    return true;
  }
  // A constant array: two slots per element.
  ast_node* k = call->child_count > at ? call->children[at] : nullptr;
  if (!k || ast_node_kind_of(k) != AST_CONSTANT) return false;
  const ast_type* et = k->type && k->type->element ? k->type->element : nullptr;
  ir_type t = et ? lower_ir_type(et) : IR_TYPE_VOID;
  // The slot arithmetic below holds for two-lane integers, so other element types are refused.
  if (ir_type_kind(t) != IR_KIND_INT || ir_type_lanes(t) != 2) return false;
  for (uint32_t i = 0; i < 4; ++i) {
    // Element 3 is read from slots 6 and 7.
    uint64_t v[2] = {k->payload[2 * i], k->payload[2 * i + 1]};
    out[i] = x.constant(t, v);
    if (!out[i]) return false;
  }
  return true;
}

}  // namespace

ir_node* lower_builtin_texture(lower_state* s, ast_node* call, uint32_t count, ir_node** o) {
  tex_builder x{s, s->ir, s->block, ir_target_hw_id(s->target)};
  if (count < 1) return nullptr;
  ir_node* ops[8] = {};
  // Works on a copy so that the default below does not alter the caller's array; operands past the
  // eighth are ignored.
  for (uint32_t i = 0; i < count && i < 8; ++i) ops[i] = o[i];
  // Lets a size query without a level use the same path as one with level 0.
  if (count < 2 || !ops[1]) ops[1] = x.int32(0);
  if (!ops[1]) return nullptr;
  texture_desc d;
  if (is_essl300_id(call->op)) texture_desc_essl300(call, call->child_count > 1 ? call->children[1] : nullptr, &d);
  else texture_desc_essl100(call->op, &d);
  // Handled before the operands are shaped, because operand 1 is a level here and not a
  // coordinate.
  if (call->op == 147) return texture_size_query(x, d, lower_ir_type(call->type), ops[0], ops[1]);
  // Gradients of a cube are changes of a 3D direction, so they take the projecting path and not
  // the descriptor built in lower_texture_operands.
  if (d.pre_op == kCube && d.gradients) return count > 3 ? cube_gradient_sample(x, d, call, ops) : nullptr;
  texture_operands to;
  if (!lower_texture_operands(x, call, count, ops, d, &to)) return nullptr;
  if (call->op == 252) {
    ir_node* offsets[4];
    if (!gather_offsets(x, call, ops, offsets)) return nullptr;
    ir_node* gathers[4];
    // One gather per offset, each giving one texel to the result. Raw lane 0 is the texel that the
    // reordering at the end places in the last lane of an ordinary gather.
    for (uint32_t i = 0; i < 4; ++i) {
      ir_node* g = texture_sample_op(x, d, call, ops[0], to.coordinates, x.fill_float(IR_TYPE_FLOAT32, 0.0),
                                     offsets[i]);
      // Replicated because the combine below takes lane i from gather i.
      gathers[i] = x.splat(x.lane(g, 0), 4);
      if (!gathers[i]) return nullptr;
    }
    static const uint8_t map[4] = {0, 1, 2, 3};
    return x.combine(lower_ir_type(call->type), map, 4, gathers);
  }
  ir_node* r = texture_sample_op(x, d, call, ops[0], to.coordinates, to.level, to.offset);
  if (r && (call->op == 227 || call->op == 228)) {
    // The node returns the four texels in another order than the built-in: raw (a, b, c, d)
    // becomes (c, d, b, a).
    static const uint8_t order[4] = {2, 3, 1, 0};
    return x.lanes(r, r->type, order);
  }
  return r;
}

ir_node* lower_builtin_texel_fetch(lower_state* s, ast_node* call, ir_node* sampler, ir_node* p, ir_node* lod,
                                   ir_node* offset) {
  tex_builder x{s, s->ir, s->block, ir_target_hw_id(s->target)};
  texture_desc d;
  texture_desc_essl300(call, call->child_count > 1 ? call->children[1] : nullptr, &d);
  ir_type i16 = ir_type_make(IR_KIND_INT, IR_SIZE_16, 1);
  ir_node* sample = nullptr;
  // For a multisample texture the operand in the level's place is the sample index, so it is moved
  // aside and level 0 is used.
  if (d.sample_index) {
    sample = lod;
    lod = x.fill(i16, 0);
  } else if (!lod) {
    lod = x.fill(i16, 0);
  }
  if (!lod || !p || !sampler) return nullptr;
  ir_type t = lower_ir_type(call->type);
  ir_type t4 = ir_type_with_lanes(t, 4);
  // A constant level of 0 or 1 can use the direct fetch even on hardware with the issue.
  bool constant_level = lod->opcode == IR_OP_CONSTANT && ir_constant_element(lod, 0) <= 1;
  if (!x.issue(ISSUE_FETCH_LEVEL) || constant_level) {
    ir_node* off;
    if (offset) {
      ir_node* o3 = offset;
      if (ir_type_lanes(offset->type) == 2) {
        // A two-lane offset gets a zero third lane, so nothing is added along an axis the call did
        // not name.
        static const uint8_t map[3] = {0, 1, 255};
        o3 = x.zero_unused_lanes(x.lanes(offset, ir_type_with_lanes(offset->type, 3), map), map, 3);
      }
      off = x.int_to_size(x.clamp_texel_offset(o3), IR_SIZE_16);
    } else {
      off = x.fill(ir_type_make(IR_KIND_INT, IR_SIZE_16, 3), 0);
    }
    ir_type lt = ir_type_with_lanes(lod->type, 1);
    // Negative levels are raised to 0.
    ir_node* level = x.op2(IR_OP_SMAX, lt, lod, x.fill(lt, 0));
    ir_node* coords = texture_coords(x, d, p, sample, sampler, true);
    if (!off || !level || !coords) return nullptr;
    // The node yields four lanes, whatever the lane count of the call's type.
    ir_node* ops[5] = {sampler, sampler, coords, level, off};
    return ir_build_tex_tex_index(x.c, x.b, t4, 0, result_format(call), uint32_t(d.dimension), 0, ops);
  }
  // This hardware cannot fetch at a level chosen at run time: sample the
  // texel's centre at that level instead.
  uint32_t lanes = ir_type_lanes(p->type);
  uint32_t n = d.coordinate_count > 0 ? uint32_t(d.coordinate_count) : 1;
  // n counts the coordinates that are scaled by the size; lanes of p beyond it, such as a layer,
  // are carried through.
  if (n > lanes) n = lanes;
  ir_type i32 = ir_type_make(IR_KIND_INT, IR_SIZE_32, lanes);
  ir_node* q = x.int_to_size(p, IR_SIZE_32);
  if (offset) {
    ir_node* o32 = x.int_to_size(x.clamp_texel_offset(offset), IR_SIZE_32);
    uint8_t map[4];
    // The offset reaches the scaled coordinates only; a layer lane gets zero and stays where it
    // is.
    for (uint32_t i = 0; i < 4; ++i) map[i] = i < n && i < ir_type_lanes(o32 ? o32->type : 0) ? uint8_t(i) : 255;
    ir_node* wide = x.zero_unused_lanes(x.lanes(o32, i32, map), map, lanes);
    q = x.op2(IR_OP_ADD, i32, q, wide);
  }
  ir_type f32 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, lanes);
  ir_node* qf = x.conv(IR_OP_SITOFP, f32, IR_ROUND_RTZ, q);
  uint64_t halves[4], ones[4];
  for (uint32_t i = 0; i < 4; ++i) {
    // Half a texel moves a scaled coordinate to the texel's centre, while a layer number must stay
    // whole.
    halves[i] = i < n ? ir_build_float_bits(0.5) : 0;
    ones[i] = ir_build_float_bits(1.0);
  }
  ir_node* centre = x.op2(IR_OP_FADD, f32, qf, x.constant(f32, halves));
  // The size is that of the requested level, as the coordinates count texels there. Texel 5 at
  // level 1 of a 32 wide texture becomes 5.5 / 16 = 0.34375.
  ir_node* size = texture_size_query(x, d, i32, sampler, lod);
  ir_node* sf = x.conv(IR_OP_SITOFP, f32, IR_ROUND_RTZ, size);
  if (sf && n < lanes) {
    // Array layers stay unnormalised: divide them by one.
    uint8_t map[4];
    // Entry 1 selects the vector of ones for lanes past the scaled coordinates.
    for (uint32_t i = 0; i < 4; ++i) map[i] = i < n ? 0 : 1;
    ir_node* parts[2] = {sf, x.constant(f32, ones)};
    sf = x.combine(f32, map, 2, parts);
  }
  ir_node* normalised = x.op2(IR_OP_FDIV, f32, centre, sf);
  ir_type lf = ir_type_make(IR_KIND_FLOAT, ir_type_size_class(lod->type), 1);
  // The integer level becomes a float of the same size, is raised to at least 0, and is then
  // widened to the 32 bits the node is given elsewhere.
  ir_node* level = x.op2(IR_OP_FMAX, lf, x.conv(IR_OP_SITOFP, lf, IR_ROUND_RTZ, lod), x.fill_float(lf, 0.0));
  level = x.to_float32(level);
  ir_node* coords = texture_coords(x, d, normalised, nullptr, sampler, true);
  // The offset is already part of the coordinates, so the node gets zero.
  ir_node* zero = x.fill(ir_type_make(IR_KIND_INT, IR_SIZE_16, 3), 0);
  if (!level || !coords || !zero) return nullptr;
  ir_node* ops[5] = {sampler, sampler, coords, level, zero};
  return ir_build_tex_tex_grd(x.c, x.b, t4, 0, result_format(call), uint32_t(d.dimension), 0, 1, 1, ops);
}

// Samples the texture, then multiplies the colour by a 3 x 4 matrix kept for each texture unit.
// Each result channel is the dot product of one matrix row with the sample.
ir_node* lower_builtin_texture_external(lower_state* s, ast_node* call, uint32_t count, ir_node** o) {
  tex_builder x{s, s->ir, s->block, ir_target_hw_id(s->target)};
  texture_desc d;
  texture_desc_essl100(call->op, &d);
  texture_operands to;
  if (count < 2 || !lower_texture_operands(x, call, count, o, d, &to)) return nullptr;
  ir_node* y = texture_sample_op(x, d, call, o[0], to.coordinates, to.level, to.offset);
  if (!y) return nullptr;
  ir_type t = y->type;
  ir_node* unit = x.as_int16(o[0]);
  // Lane 3 is replaced by 1.0, so the fourth coefficient of a row acts as a constant added to the
  // channel.
  ir_node* parts[2] = {y, x.fill_float(ir_type_with_lanes(t, 1), 1.0)};
  static const uint8_t rgb1[4] = {0, 0, 0, 1};
  ir_node* v = x.combine(t, rgb1, 2, parts);
  uint32_t stage = stage_of(s);
  const char* name = stage == IR_STAGE_VERTEX     ? "gl_vorn_ColorSpaceCoeffVertex"
                     : stage == IR_STAGE_FRAGMENT ? "gl_vorn_ColorSpaceCoeffFragment"
                                                  : "gl_vorn_ColorSpaceCoeffCompute";
  ir_symbol* coefficients = ir_module_find_symbol(x.c, name, IR_SPACE_UNIFORM);
  if (!coefficients || !unit || !v) return nullptr;
  ir_type p32 = ir_type_make_pointer(IR_SIZE_32, IR_SPACE_UNIFORM);
  ir_type h4 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_16, 4);
  ir_node* components[4];
  for (uint32_t r = 0; r < 3; ++r) {
    // Rows are four 16-bit floats, 8 bytes, with three rows per unit. Unit 2, row 1 lies at (2 * 3
    // + 1) * 8 = 56.
    ir_node* row_index = x.op2(IR_OP_ADD, unit->type, x.op2(IR_OP_MUL, unit->type, unit, x.fill(unit->type, 3)),
                               x.fill(unit->type, r));
    ir_node* at = x.op1(IR_OP_ZEXT, IR_TYPE_INT32, x.op2(IR_OP_MUL, unit->type, row_index, x.fill(unit->type, 8)));
    ir_node* base = at ? ir_build_addr_of(x.c, x.b, p32, coefficients) : nullptr;
    ir_node* address = x.op2(IR_OP_ADD, p32, base, at);
    ir_node* row = address ? ir_build_load(x.c, x.b, IR_OP_LOAD, h4, 1, address) : nullptr;
    // The coefficients are stored as half floats and widened when the sample has another size,
    // since both sides of the dot product need one type.
    if (row && ir_type_size_class(t) != IR_SIZE_16)
      row = x.op1(IR_OP_FPEXT, ir_type_with_size(h4, ir_type_size_class(t)), row);
    // Replicated so that lane r of the final combine finds the value in component r.
    components[r] = x.splat(x.op2(IR_OP_DOT, ir_type_with_lanes(t, 1), v, row), ir_type_lanes(t));
    if (!components[r]) return nullptr;
  }
  // Lane 3 comes from the original sample, not from the 1.0 put in for the matrix.
  components[3] = y;
  static const uint8_t map[4] = {0, 1, 2, 3};
  return x.combine(t, map, 4, components);
}
