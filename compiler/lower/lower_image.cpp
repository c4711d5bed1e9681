// Image built-ins. Hardware that addresses texels in its image unit gets
// the image nodes; other hardware reads and writes the texels in global
// memory itself, from the driver's per-unit records (size, base address,
// strides), converting between the image format and the shader's value.
#include "frontend/ast_node.h"
#include "frontend/ast_symbol.h"
#include "frontend/ast_type.h"
#include "frontend/parser.h"
#include "ir/ir_builder.h"
#include "ir/ir_target.h"
#include "lower/lower.h"

namespace {

// Everything here builds IR nodes and passes failure on as null, so each step is guarded by the
// node before it and a caller must test what it gets. The feature splits the work: with it, packed
// coordinates go to texture opcodes or LEA_TEX and the unit records are 16 bytes apart; without
// it, the records are 32 bytes apart and lower_image_access_emulated computes the address and
// guards it with a branch. That second path ends the block it was given and moves the lowering
// state to a new one.
enum : uint32_t { FEATURE_IMAGE_UNIT_ADDRESSING = 12 };

// A stage without a case yields null, which records_load turns into a failed load.
const char* image_records_name(uint32_t stage) {
  switch (stage) {
    case IR_STAGE_VERTEX: return "gl_vorn_ImageSizesVertex";
    case IR_STAGE_FRAGMENT: return "gl_vorn_ImageSizesFragment";
    case IR_STAGE_COMPUTE: return "gl_vorn_ImageSizesCompute";
    case IR_STAGE_TESS_CONTROL: return "gl_vorn_ImageSizesTessCtrl";
    case IR_STAGE_TESS_EVALUATION: return "gl_vorn_ImageSizesTessEval";
    case IR_STAGE_GEOMETRY: return "gl_vorn_ImageSizesGeometry";
    default: return nullptr;
  }
}

// Without a target the stage counts as compute, and unit_addressing answers false, which selects
// the emulated path.
uint32_t stage_of(ir_context* c) { return c->target ? c->target->stage : IR_STAGE_COMPUTE; }
bool unit_addressing(ir_context* c) {
  return c->target && hw_has_feature(ir_target_hw_id(c->target), FEATURE_IMAGE_UNIT_ADDRESSING);
}

ir_node* u32(ir_context* c, ir_block* b, uint32_t v) { return ir_build_constant_u32(c, b, IR_TYPE_INT32, 1, &v); }

// Builds a vector whose lane i is source lane map[i]; t must have n lanes. The packed mask has 16
// entries, so those from n up are marked 255 as unused.
ir_node* lanes_of(ir_context* c, ir_block* b, ir_type t, ir_node* v, const uint8_t* map, uint32_t n) {
  uint8_t lanes[16];
  for (uint32_t i = 0; i < 16; ++i) lanes[i] = i < n ? map[i] : 255;
  uint64_t lo = 0, hi = 0;
  ir_swizzle_pack(lanes, &lo, &hi);
  return ir_build_swizzle(c, b, t, lo, hi, v);
}

ir_node* lane(ir_context* c, ir_block* b, ir_node* v, uint8_t i) {
  return lanes_of(c, b, ir_type_with_lanes(v->type, 1), v, &i, 1);
}

// The unit number as a one-lane 32-bit integer.
ir_node* unit_of(ir_context* c, ir_block* b, ir_node* image) {
  ir_node* u = image;
  // The bitcast keeps the size class and changes only the kind, so that the integer arithmetic on
  // record offsets can take the value.
  if (ir_type_kind(u->type) != IR_KIND_INT || ir_type_lanes(u->type) != 1)
    u = ir_build_op1(c, b, IR_OP_BITCAST, ir_type_make(IR_KIND_INT, ir_type_size_class(u->type), 1), u);
  // Zero extension keeps a narrow unit number positive: 0x8000 in 16 bits stays 32768, where sign
  // extension would make the record offset negative.
  if (u && ir_type_size_class(u->type) < IR_SIZE_32) u = ir_build_op1(c, b, IR_OP_ZEXT, IR_TYPE_INT32, u);
  return u;
}

// Changes the size class only; kind and lane count stay. The is_unsigned flag matters just when an
// integer is widened: 16-bit 0xFFFF becomes 65535 with it and -1 without it. Float narrowing
// rounds to nearest even.
ir_node* resize(ir_context* c, ir_block* b, ir_node* v, uint32_t size, bool is_unsigned) {
  uint32_t have = ir_type_size_class(v->type);
  if (have == size) return v;
  ir_type t = ir_type_with_size(v->type, size);
  if (ir_type_kind(v->type) == IR_KIND_FLOAT)
    return have > size ? ir_build_op1_mod(c, b, IR_OP_FPTRUNC, t, IR_ROUND_RTE, v)
                       : ir_build_op1(c, b, IR_OP_FPEXT, t, v);
  return ir_build_op1(c, b, have > size ? IR_OP_ITRUNC : is_unsigned ? IR_OP_ZEXT : IR_OP_SEXT, t, v);
}

// The format of the image: the layout of the variable, or of the member
// when the image sits in a structure.
uint32_t image_format(const ast_node* n) {
  // Follows the first child down, so selecting an element of an image array ends at the array's
  // variable. A member selection must stop the walk before it goes further, because the structure
  // variable below it does not carry the member's layout. The result is 0 when no variable or
  // member is found.
  while (n) {
    uint32_t k = ast_node_kind_of(n);
    if (k == AST_VARIABLE_REF) {
      const ast_symbol* v = ast_expr_variable_symbol(n);
      return v ? qual_get(&v->qualifiers, QF_IMAGE_FORMAT) : 0;
    }
    if (k == AST_UNARY && n->op == OP_MEMBER) {
      const ast_member* m = reinterpret_cast<const ast_member*>(uintptr_t(n->payload[0]));
      return m ? qual_get(&m->qualifiers, QF_IMAGE_FORMAT) : 0;
    }
    n = n->child_count ? n->children[0] : nullptr;
  }
  return 0;
}

// The sizes must agree with what read_texel loads and texel_of produces: 16 bytes for four 32-bit
// lanes, 8 for four 16-bit lanes, 4 for a single word or four 8-bit lanes. A size that differs
// would shift every texel after x = 0.
uint32_t texel_bytes(uint32_t format) {
  switch (format) {
    case 1: case 6: case 10: return 16;
    case 2: case 7: case 11: return 8;
    case 3: case 4: case 5: case 8: case 9: case 12: case 13: return 4;
    default: return 0;
  }
}

// A missing image or type counts as kind 0, which lies outside the range and so is treated as not
// a cube.
bool is_cube_image(const ast_node* image) {
  uint32_t k = image && image->type ? image->type->kind : 0;
  return k >= 51 && k <= 56;
}

// Both offset and add are in bytes: offset selects the unit's record, add the field inside it.
ir_node* records_load(ir_context* c, ir_block* b, ir_node* offset, uint32_t add, ir_type t) {
  const char* name = image_records_name(stage_of(c));
  ir_node* at = add ? ir_build_op2(c, b, IR_OP_ADD, IR_TYPE_INT32, offset, u32(c, b, add)) : offset;
  return name && at ? lower_load_hidden_uniform(c, b, name, at, t) : nullptr;
}

// Reads the texel at `address` and widens it to the four components that
// imageLoad returns for the format.
ir_node* read_texel(ir_context* c, ir_block* b, uint32_t format, ir_node* address) {
  ir_type f32x4 = IR_TYPE_FLOAT32X4, i32x4 = IR_TYPE_INT32X4;
  switch (format) {
    case 1: return ir_build_load(c, b, IR_OP_LOAD, f32x4, 1, address);
    case 2: {
      ir_node* v = ir_build_load(c, b, IR_OP_LOAD, ir_type_make(IR_KIND_FLOAT, IR_SIZE_16, 4), 1, address);
      return v ? ir_build_op1(c, b, IR_OP_FPEXT, f32x4, v) : nullptr;
    }
    case 3: case 8: case 12: {
      bool is_float = format == 3;
      ir_type one = is_float ? IR_TYPE_FLOAT32 : IR_TYPE_INT32;
      ir_node* r = ir_build_load(c, b, IR_OP_LOAD, one, 1, address);
      // The last component defaults to one in the format's own kind: 0x3f800000 is the bit pattern
      // of 1.0, the other two formats take the integer 1.
      uint32_t fill[4] = {0, 0, 0, is_float ? 0x3f800000u : 1u};
      ir_node* k = r ? ir_build_constant_u32(c, b, is_float ? f32x4 : i32x4, 4, fill) : nullptr;
      if (!k) return nullptr;
      // Lane 0 from r, the rest from the constant.
      ir_node* parts[2] = {r, k};
      uint8_t map[16] = {0, 1, 1, 1};
      for (uint32_t i = 4; i < 16; ++i) map[i] = 255;
      uint64_t lo = 0, hi = 0;
      ir_swizzle_pack(map, &lo, &hi);
      return ir_build_vector_combine(c, b, is_float ? f32x4 : i32x4, lo, hi, 2, parts);
    }
    case 4: case 5: {
      ir_node* w = ir_build_load(c, b, IR_OP_LOAD, IR_TYPE_INT32, 1, address);
      static const uint8_t splat[4] = {0, 0, 0, 0};
      // The packed word is copied to all four lanes because FDECODE works on a four-lane source
      // and gives one component per lane.
      ir_node* v = w ? lanes_of(c, b, i32x4, w, splat, 4) : nullptr;
      // These two constants must stay the same as in texel_of, or a stored texel would not read
      // back as the value written.
      ir_node* fw = v ? u32(c, b, format == 4 ? 0xbb688u : 0x7b688u) : nullptr;
      ir_node* z = fw ? u32(c, b, 0) : nullptr;
      return z ? ir_build_op3(c, b, IR_OP_FDECODE, f32x4, v, fw, z) : nullptr;
    }
    case 6: case 10: return ir_build_load(c, b, IR_OP_LOAD, i32x4, 1, address);
    case 7: case 11: {
      ir_node* v = ir_build_load(c, b, IR_OP_LOAD, ir_type_make(IR_KIND_INT, IR_SIZE_16, 4), 1, address);
      // The IR integer type carries no sign, so the format decides how the lanes widen: a stored
      // 0xFFFF reads as -1 in format 7 and as 65535 in format 11.
      return v ? ir_build_op1(c, b, format == 7 ? IR_OP_SEXT : IR_OP_ZEXT, i32x4, v) : nullptr;
    }
    // Takes formats 9 and 13, and also a format that has no case above, as four 8-bit integers.
    default: {
      ir_node* v = ir_build_load(c, b, IR_OP_LOAD, ir_type_make(IR_KIND_INT, IR_SIZE_8, 4), 1, address);
      return v ? ir_build_op1(c, b, format == 9 ? IR_OP_SEXT : IR_OP_ZEXT, i32x4, v) : nullptr;
    }
  }
}

// The data of imageStore in the format's texel layout.
ir_node* texel_of(ir_context* c, ir_block* b, uint32_t format, ir_node* data) {
  // The type of the node returned here fixes how many bytes the emulated store writes, so it must
  // match texel_bytes for the format.
  static const uint8_t first[1] = {0};
  switch (format) {
    case 1: return resize(c, b, data, IR_SIZE_32, false);
    case 2: return resize(c, b, data, IR_SIZE_16, false);
    case 3: case 8: case 12: {
      ir_node* v = resize(c, b, data, IR_SIZE_32, format == 12);
      // These formats keep a single component, so lanes 1 to 3 of the data are dropped.
      return v ? lanes_of(c, b, ir_type_with_lanes(v->type, 1), v, first, 1) : nullptr;
    }
    case 4: case 5: {
      ir_node* v = resize(c, b, data, IR_SIZE_32, false);
      ir_node* fw = v ? u32(c, b, format == 4 ? 0xbb688u : 0x7b688u) : nullptr;
      ir_node* z = fw ? u32(c, b, 0) : nullptr;
      ir_node* e = z ? ir_build_op3(c, b, IR_OP_FENCODE, IR_TYPE_INT32X4, v, fw, z) : nullptr;
      // FENCODE yields a four-lane vector with the packed word in lane 0, and only that word is
      // the texel.
      return e ? lanes_of(c, b, IR_TYPE_INT32, e, first, 1) : nullptr;
    }
    case 6: return resize(c, b, data, IR_SIZE_32, false);
    case 10: return resize(c, b, data, IR_SIZE_32, true);
    case 7: case 11: {
      // Data of 16 bits or less already fits and is at most widened. Wider data is clamped instead
      // of cut: 70000 stored in format 7 becomes 32767, where plain truncation would leave 4464.
      if (ir_type_size_class(data->type) <= IR_SIZE_16) return resize(c, b, data, IR_SIZE_16, format == 11);
      return ir_build_op1(c, b, format == 7 ? IR_OP_ITRUNC_SSAT : IR_OP_ITRUNC_USAT,
                          ir_type_with_size(data->type, IR_SIZE_16), data);
    }
    default:
      // Clamped to 8 bits in the same way: 300 becomes 127 in format 9 and 255 in the others, not
      // the 44 that its low byte holds.
      return ir_build_op1(c, b, format == 9 ? IR_OP_ITRUNC_SSAT : IR_OP_ITRUNC_USAT,
                          ir_type_with_size(data->type, IR_SIZE_8), data);
  }
}

bool result_is_unsigned(const ast_node* call) { return call->type && call->type->is_unsigned; }

// Signedness only matters for maximum and minimum, where 0xFFFFFFFF is either the largest value or
// -1; the other operations give the same bits both ways. An operation without a case becomes XOR.
uint32_t atomic_opcode(const ast_node* call) {
  bool u = result_is_unsigned(call);
  switch (call->op) {
    case 243: return IR_OP_ATOMIC_ADD;
    case 244: return IR_OP_ATOMIC_AND;
    case 245: return IR_OP_ATOMIC_CMPXCHG;
    case 246: return u ? IR_OP_ATOMIC_UMAX : IR_OP_ATOMIC_SMAX;
    case 247: return u ? IR_OP_ATOMIC_UMIN : IR_OP_ATOMIC_SMIN;
    case 248: return IR_OP_ATOMIC_OR;
    case 249: return IR_OP_ATOMIC_XCHG;
    default: return IR_OP_ATOMIC_XOR;
  }
}

// Operands 0 and 1 are the image and its coordinates, already folded into address.
// Compare-exchange takes two more, the value to compare and then the new value; the others take
// one.
ir_node* build_atomic(ir_context* c, ir_block* b, ast_node* call, uint32_t opcode, ir_node* address, ir_node** o) {
  ir_type t = lower_ir_type(call->type);
  if (opcode == IR_OP_ATOMIC_CMPXCHG) return ir_build_op3(c, b, opcode, t, address, o[2], o[3]);
  return ir_build_op2(c, b, opcode, t, address, o[2]);
}

}  // namespace

// Here index is a byte offset, not an element number, since it is added to the address unscaled. A
// null index reads the start of the symbol. A missing symbol gives null before a node is built.
ir_node* lower_load_hidden_uniform(ir_context* c, ir_block* b, const char* name, ir_node* index, ir_type type) {
  ir_symbol* symbol = ir_module_find_symbol(c, name, IR_SPACE_UNIFORM);
  if (!symbol) return nullptr;
  ir_type p32 = ir_type_make_pointer(IR_SIZE_32, IR_SPACE_UNIFORM);
  ir_node* a = ir_build_addr_of(c, b, p32, symbol);
  if (a && index) {
    ir_node* i = index;
    if (ir_type_size_class(i->type) < IR_SIZE_32) i = ir_build_op1(c, b, IR_OP_SEXT, IR_TYPE_INT32, i);
    a = i ? ir_build_op2(c, b, IR_OP_ADD, p32, a, i) : nullptr;
  }
  return a ? ir_build_load(c, b, IR_OP_LOAD, type, 1, a) : nullptr;
}

// Packs the coordinates into 16 bits each: one or two lanes make a 32-bit word, three make a
// 64-bit one. Only the low 16 bits survive, so 65536 turns into 0.
ir_node* lower_pack_image_coords(ir_context* c, ir_block* b, ir_node* p) {
  uint32_t lanes = ir_type_lanes(p->type);
  ir_node* v = p;
  // Narrows one size class at a time, from 64 to 32 to 16 bits, which relies on the classes being
  // consecutive numbers.
  while (v && ir_type_size_class(v->type) > IR_SIZE_16)
    v = ir_build_op1(c, b, IR_OP_ITRUNC, ir_type_with_size(v->type, ir_type_size_class(v->type) - 1), v);
  if (!v) return nullptr;
  if (lanes == 1) return ir_build_op1(c, b, IR_OP_ZEXT, IR_TYPE_INT32, v);
  if (lanes == 2) return ir_build_op1(c, b, IR_OP_BITCAST, IR_TYPE_INT32, v);
  // Three 16-bit lanes are 48 bits, which no integer type here matches, so x is repeated as a
  // filler to reach 64.
  static const uint8_t padded[4] = {0, 1, 2, 0};
  ir_node* w = lanes_of(c, b, ir_type_with_lanes(v->type, 4), v, padded, 4);
  return w ? ir_build_op1(c, b, IR_OP_BITCAST, ir_type_make(IR_KIND_INT, IR_SIZE_64, 1), w) : nullptr;
}

ir_node* lower_builtin_image_size(lower_state* s, ast_node* call, ir_block* b, ir_node** o) {
  ir_context* c = s->ir;
  ir_type t = lower_ir_type(call->type);
  ir_node* unit = unit_of(c, b, o[0]);
  // The distance between records depends on the hardware: unit 3 starts at byte 48 with unit
  // addressing and at byte 96 without it. The size comes first in both layouts.
  ir_node* scaled = unit ? ir_build_op2(c, b, IR_OP_MUL, IR_TYPE_INT32, unit, u32(c, b, unit_addressing(c) ? 16 : 32))
                         : nullptr;
  // The records hold 32-bit sizes whatever the precision of the result.
  ir_type wide = ir_type_with_size(t, IR_SIZE_32);
  ir_node* size = scaled ? records_load(c, b, scaled, 0, wide) : nullptr;
  // The records hold each size less one, so a width of 256 is stored as 255 and one is added to
  // every lane. The bounds check of the emulated path depends on the same convention.
  uint32_t ones[4] = {1, 1, 1, 1};
  ir_node* k = size ? ir_build_constant_u32(c, b, wide, ir_type_lanes(wide), ones) : nullptr;
  ir_node* sum = k ? ir_build_op2(c, b, IR_OP_ADD, wide, size, k) : nullptr;
  return sum && wide != t ? ir_build_op1(c, b, IR_OP_ITRUNC, t, sum) : sum;
}

ir_node* lower_builtin_image_load_native(ir_context* c, ast_node* call, ir_block* b, ir_node** o) {
  ir_type t = lower_ir_type(call->type);
  // The opcode follows the result type of the call, not the image format, which is not looked up
  // on this path.
  uint32_t opcode = ir_type_kind(t) == IR_KIND_FLOAT ? IR_OP_FLD_TEX : result_is_unsigned(call) ? IR_OP_ULD_TEX
                                                                                                : IR_OP_SLD_TEX;
  ir_node* packed = lower_pack_image_coords(c, b, o[1]);
  return packed ? ir_build_op2(c, b, opcode, t, o[0], packed) : nullptr;
}

ir_node* lower_builtin_image_store_native(ir_context* c, ast_node* call, ir_block* b, ir_node** o) {
  ir_node* packed = lower_pack_image_coords(c, b, o[1]);
  ir_node* data = o[2];
  if (!packed) return nullptr;
  // Float data goes to the store at its own width; integers are first brought to 32 bits below.
  if (ir_type_kind(data->type) == IR_KIND_FLOAT)
    return ir_build_op3(c, b, IR_OP_FST_TEX, data->type, o[0], packed, data);
  // The sign is taken from the syntax tree, as the IR type of the data does not have it. It
  // decides both the widening and the opcode, which must agree.
  bool u = call->child_count > 2 && call->children[2]->type && call->children[2]->type->is_unsigned;
  data = resize(c, b, data, IR_SIZE_32, u);
  return data ? ir_build_op3(c, b, u ? IR_OP_UST_TEX : IR_OP_SST_TEX, data->type, o[0], packed, data) : nullptr;
}

// Mode 0 loads, mode 1 stores, and other values are atomics. Block b gets the record loads, the
// bounds check and the address, and ends in a branch either to the access block or straight to the
// join. For a store the result is the store node, which only signals success; otherwise it is the
// value read back from the slot.
ir_node* lower_image_access_emulated(lower_state* s, ir_context* c, ast_node* call, ir_block* b, ir_node** o,
                                     uint32_t mode) {
  uint32_t format = image_format(call->children[0]);
  ir_node* unit = unit_of(c, b, o[0]);
  ir_node* u = unit ? ir_build_op2(c, b, IR_OP_MUL, IR_TYPE_INT32, unit, u32(c, b, 32)) : nullptr;
  ir_node* size = u ? records_load(c, b, u, 0, IR_TYPE_INT32X4) : nullptr;
  // A 32-byte record holds the size at byte 0, the 64-bit base address at 16, the slice stride at
  // 24 and the row stride at 28. Each load waits for the one before, so a non-null row proves that
  // all four succeeded.
  ir_node* base = size ? records_load(c, b, u, 16, ir_type_make_pointer(IR_SIZE_64, IR_SPACE_GLOBAL)) : nullptr;
  ir_node* slice = base ? records_load(c, b, u, 24, IR_TYPE_INT32) : nullptr;
  ir_node* row = slice ? records_load(c, b, u, 28, IR_TYPE_INT32) : nullptr;
  if (!row) return nullptr;
  ir_node* p = resize(c, b, o[1], IR_SIZE_32, false);
  if (!p) return nullptr;
  uint32_t n = ir_type_lanes(p->type);
  // Fills four lanes for the comparison by repeating coordinates that exist. The same map is
  // applied to the sizes, so a repeated lane compares an equal pair again and cannot change the
  // outcome. It also keeps lane 3 of the size, the bound word, out of the comparison.
  static const uint8_t maps[3][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}};
  const uint8_t* m = maps[n >= 3 ? 2 : n - 1];
  ir_node* coords = lanes_of(c, b, IR_TYPE_INT32X4, p, m, 4);
  ir_node* limits = coords ? lanes_of(c, b, IR_TYPE_INT32X4, size, m, 4) : nullptr;
  if (!limits) return nullptr;
  // The limits are sizes less one, so equality is still inside: with 255 stored, x = 255 passes
  // and 256 fails. The comparison is unsigned, which makes -1 a huge value and rejects negative
  // coordinates without a second test.
  uint32_t condition = IR_COND_ULE;
  if (is_cube_image(call->children[0])) {
    // Faces are counted in the layer coordinate: six per layer.
    uint32_t ones[4] = {1, 1, 1, 1}, faces[4] = {1, 1, 6, 1};
    // The one must be added before multiplying by six. A stored layer limit of 1 means two layers,
    // hence (1 + 1) * 6 = 12 faces, and 0 to 11 are valid. The limits are now full counts, so the
    // comparison becomes strictly less.
    ir_node* k1 = ir_build_constant_u32(c, b, IR_TYPE_INT32X4, 4, ones);
    ir_node* l1 = k1 ? ir_build_op2(c, b, IR_OP_ADD, IR_TYPE_INT32X4, limits, k1) : nullptr;
    ir_node* k6 = l1 ? ir_build_constant_u32(c, b, IR_TYPE_INT32X4, 4, faces) : nullptr;
    limits = k6 ? ir_build_op2(c, b, IR_OP_MUL, IR_TYPE_INT32X4, l1, k6) : nullptr;
    condition = IR_COND_ULT;
    if (!limits) return nullptr;
  }
  ir_type b32x4 = ir_type_make(IR_KIND_BOOL, IR_SIZE_32, 4), b32 = IR_TYPE_BOOL32;
  ir_node* all = ir_build_op2_mod(c, b, IR_OP_ICMP_ALL, b32x4, condition, coords, limits);
  // ICMP_ALL gives one verdict for all lanes together, so lane 0 is enough.
  ir_node* in = all ? lane(c, b, all, 0) : nullptr;
  // Lane 3 of the size record is not a size but tells whether the unit has an image bound; the
  // access needs this as well as coordinates in range.
  ir_node* bound_word = in ? lane(c, b, size, 3) : nullptr;
  ir_node* bound = bound_word ? ir_build_op1(c, b, IR_OP_BITCAST, b32, bound_word) : nullptr;
  ir_node* enabled = bound ? ir_build_op2(c, b, IR_OP_AND, b32, in, bound) : nullptr;
  if (!enabled) return nullptr;

  // The texel address: x * texel bytes + y * row stride + z * slice stride.
  ir_node* x = lane(c, b, p, 0);
  // With 8-byte texels and a row stride of 1024, x = 3 and y = 2 give 3 * 8 + 2 * 1024 = 2072.
  // Strides are in bytes already and are not scaled by the texel size.
  ir_node* offset = x ? ir_build_op2(c, b, IR_OP_MUL, IR_TYPE_INT32, x, u32(c, b, texel_bytes(format))) : nullptr;
  if (offset && n >= 2) {
    ir_node* y = lane(c, b, p, 1);
    ir_node* yr = y ? ir_build_op2(c, b, IR_OP_MUL, IR_TYPE_INT32, y, row) : nullptr;
    offset = yr ? ir_build_op2(c, b, IR_OP_ADD, IR_TYPE_INT32, offset, yr) : nullptr;
  }
  if (offset && n >= 3) {
    ir_node* z = lane(c, b, p, 2);
    ir_node* zs = z ? ir_build_op2(c, b, IR_OP_MUL, IR_TYPE_INT32, z, slice) : nullptr;
    offset = zs ? ir_build_op2(c, b, IR_OP_ADD, IR_TYPE_INT32, offset, zs) : nullptr;
  }
  ir_type i64 = ir_type_make(IR_KIND_INT, IR_SIZE_64, 1);
  // Zero extension keeps an offset of 2 GiB or more positive when it is added to the 64-bit base.
  // The address is computed even for coordinates outside the image, but only the access block uses
  // it.
  ir_node* wide = offset ? ir_build_op1(c, b, IR_OP_ZEXT, i64, offset) : nullptr;
  ir_node* address = wide ? ir_build_op2(c, b, IR_OP_ADD, base->type, base, wide) : nullptr;
  if (!address) return nullptr;

  ir_block* access = ir_build_block(c, s->function);
  ir_block* join = access ? ir_build_block(c, s->function) : nullptr;
  if (!join) return nullptr;
  ir_type t = lower_ir_type(call->type);
  ir_node* slot = nullptr;
  if (mode != 1) {
    // Loads and atomics outside the image, or on an unbound unit, yield a
    // default instead of touching memory: {0, 0, 0, 1} for loads, 0 for
    // atomics. The slot lives in the entry block so that both paths see it.
    slot = ir_build_alloca(c, s->entry_block, ir_type_make_pointer(IR_SIZE_64, IR_SPACE_THREAD_LOCAL),
                           ir_type_byte_size(t), 1);
    uint32_t lanes = ir_type_lanes(t);
    bool is_float = ir_type_kind(t) == IR_KIND_FLOAT;
    ir_node* fallback = nullptr;
    // Constants of 16-bit types need their own builder and bit pattern: 1.0 is 0x3c00 in half
    // precision.
    if (ir_type_size_class(t) == IR_SIZE_16) {
      uint16_t v[4] = {0, 0, 0, uint16_t(mode == 0 ? (is_float ? 0x3c00 : 1) : 0)};
      fallback = slot ? ir_build_constant_u16(c, b, t, lanes, v) : nullptr;
    } else {
      uint32_t v[4] = {0, 0, 0, mode == 0 ? (is_float ? 0x3f800000u : 1u) : 0u};
      fallback = slot ? ir_build_constant_u32(c, b, t, lanes, v) : nullptr;
    }
    // Stored before the branch, so the path that skips the access finds it in the slot; the access
    // block overwrites it.
    if (!fallback || !ir_build_store(c, b, IR_OP_STORE, t, 1, slot, fallback)) return nullptr;
  }
  // This ends b; nodes for the access or for what follows it must go to the other two blocks.
  if (!ir_build_terminator(c, b, IR_OP_BR, enabled, access, join)) return nullptr;

  ir_node* result = nullptr;
  if (mode == 0) {
    ir_node* texel = read_texel(c, access, format, address);
    // The texel has 32-bit lanes at this point, so this can only keep or narrow them, and the sign
    // flag has no effect.
    ir_node* value = texel ? resize(c, access, texel, ir_type_size_class(t), false) : nullptr;
    if (value && value->type != t) value = ir_build_op1(c, access, IR_OP_BITCAST, t, value);
    if (!value || !ir_build_store(c, access, IR_OP_STORE, t, 1, slot, value)) return nullptr;
  } else if (mode == 1) {
    ir_node* texel = texel_of(c, access, format, o[2]);
    // The texel's own type is stored, not the call's, so that exactly one texel is written and its
    // neighbours stay intact.
    result = texel ? ir_build_store(c, access, IR_OP_STORE, texel->type, 1, address, texel) : nullptr;
    if (!result) return nullptr;
  } else {
    // The opcode is derived from the call again because this function is not given the one passed
    // to lower_builtin_image_atomic; the two must mean the same operation.
    ir_node* value = build_atomic(c, access, call, atomic_opcode(call), address, o);
    if (!value || !ir_build_store(c, access, IR_OP_STORE, t, 1, slot, value)) return nullptr;
  }
  if (!ir_build_terminator(c, access, IR_OP_BR, nullptr, join, nullptr)) return nullptr;
  // Later code must be built in the join block, since b is closed. A caller that holds on to b has
  // to take the current block from the state again.
  lower_set_block(join, s);
  if (mode != 1) result = ir_build_load(c, join, IR_OP_LOAD, t, 1, slot);
  return result;
}

ir_node* lower_builtin_image_atomic(lower_state* s, ast_node* call, ir_block* b, uint32_t opcode, ir_node** o) {
  ir_context* c = s->ir;
  // On this path the opcode argument is not used, and the current block has changed on return. The
  // other path stays in b: LEA_TEX turns the image and packed coordinates into a global address
  // for the same build_atomic, with no bounds check built here.
  if (!unit_addressing(c)) return lower_image_access_emulated(s, c, call, b, o, 2);
  ir_node* packed = lower_pack_image_coords(c, b, o[1]);
  ir_node* address = packed ? ir_build_op2(c, b, IR_OP_LEA_TEX, ir_type_make_pointer(IR_SIZE_64, IR_SPACE_GLOBAL),
                                           o[0], packed)
                            : nullptr;
  return address ? build_atomic(c, b, call, opcode, address, o) : nullptr;
}
