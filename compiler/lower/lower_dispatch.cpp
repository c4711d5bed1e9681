// One IR node per syntax-tree node once its children are lowered:
// variable addresses, constants, constructors, the operator table, the
// operators whose opcode depends on their operands, conversions, and the
// compare chains of switch statements.
#include <string.h>

#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/ast_node.h"
#include "frontend/ast_symbol.h"
#include "frontend/ast_type.h"
#include "ir/ir_builder.h"
#include "ir/ir_target.h"
#include "lower/lower.h"
#include "lower/lower_builtin.h"
#include "simplify/gpu_float.h"

namespace {

// Lowers one syntax-tree node to IR from its already lowered operands. lower_dispatch sorts by
// node kind first, then by comparison range, then by operator, then asks the built-in routines,
// and falls back on the opcode table last. Addresses are built as a base plus scaled offsets,
// except that a column of a row-major matrix becomes a constructor node holding one address per
// component, which later indexing picks apart. New nodes go into the current block of the shared
// lowering state, and failure travels upward as a null node or a zero. Switch chains are built
// separately, once the recorded case blocks exist.
struct op_row {
  uint8_t op;
  uint16_t opcode;
};

// Operators that map to one IR node; every other id reads as ALLOCA, the
// empty entry.
constexpr op_row kOpRows[] = {
    {0, IR_OP_UNDEF},          {4, IR_OP_SWIZZLE},          {5, IR_OP_NOT},          {54, IR_OP_AND},
    {55, IR_OP_OR},            {56, IR_OP_XOR},             {57, IR_OP_NOT},         {58, IR_OP_SHL},
    {60, IR_OP_INDEX},         {73, IR_OP_SUBVECTOR_UPDATE}, {75, IR_OP_RADIANS},     {76, IR_OP_DEGREES},
    {77, IR_OP_SIN_FAST},      {78, IR_OP_COS_FAST},        {79, IR_OP_TAN_FAST},    {80, IR_OP_ASIN},
    {81, IR_OP_ACOS},          {82, IR_OP_ATAN},            {83, IR_OP_ATAN2},       {84, IR_OP_POW},
    {85, IR_OP_EXP_FAST},      {86, IR_OP_LOG},             {87, IR_OP_EXP2},        {88, IR_OP_EXP10},
    {89, IR_OP_LOG2},          {90, IR_OP_LOG10},           {91, IR_OP_SQRT_FAST},   {92, IR_OP_RSQ},
    {93, IR_OP_SABS},          {94, IR_OP_UABS},            {95, IR_OP_FABS},        {96, IR_OP_SIGN},
    {97, IR_OP_FLOOR},         {98, IR_OP_CEIL},            {99, IR_OP_FRACT},       {100, IR_OP_FMOD},
    {104, IR_OP_MIX},          {105, IR_OP_STEP},           {106, IR_OP_SMOOTHSTEP}, {107, IR_OP_RINT},
    {108, IR_OP_ROUND},        {109, IR_OP_FMAD},           {110, IR_OP_SHUFFLE},    {111, IR_OP_SHUFFLE2},
    {112, IR_OP_LENGTH_FAST},  {113, IR_OP_DISTANCE_FAST},  {114, IR_OP_DOT},        {115, IR_OP_CROSS},
    {116, IR_OP_NORMALIZE},    {117, IR_OP_FACEFORWARD},    {118, IR_OP_REFLECT},    {119, IR_OP_REFRACT},
    {128, IR_OP_ANY},          {129, IR_OP_ALL},            {168, IR_OP_RINT},       {190, IR_OP_TRUNC},
    {213, IR_OP_VECTOR_COMBINE}, {229, IR_OP_ATOMIC_ADD},   {230, IR_OP_ATOMIC_AND}, {231, IR_OP_ATOMIC_CMPXCHG},
    {234, IR_OP_ATOMIC_OR},    {235, IR_OP_ATOMIC_XCHG},    {236, IR_OP_ATOMIC_XOR}, {237, IR_OP_ATOMIC_OR},
    {238, IR_OP_ATOMIC_DEC},   {239, IR_OP_ATOMIC_INC},     {243, IR_OP_ATOMIC_ADD}, {244, IR_OP_ATOMIC_AND},
    {245, IR_OP_ATOMIC_CMPXCHG}, {248, IR_OP_ATOMIC_OR},    {249, IR_OP_ATOMIC_XCHG}, {250, IR_OP_ATOMIC_XOR},
};

// The table is filled at compile time in two passes: each of the 251 slots is set to ALLOCA, then
// the listed rows overwrite theirs. A row with an id above 250 would index outside the array
// during constant evaluation and so fail to compile.
struct op_table {
  uint16_t opcode[251];
  constexpr op_table() : opcode{} {
    for (uint32_t i = 0; i < 251; ++i) opcode[i] = IR_OP_ALLOCA;
    for (const op_row& r : kOpRows) opcode[r.op] = r.opcode;
  }
};

constexpr op_table kOpTable;

// Ids above 250 get the same ALLOCA marker as empty entries, so a caller has one value to test and
// the array is not read past its end.
uint32_t table_opcode(uint32_t op) { return op <= 250 ? kOpTable.opcode[op] : IR_OP_ALLOCA; }

// Indexed by operator id minus 23, so the order must follow the operator ids. Id 23 gives entry 0,
// EQ; id 33 gives entry 10, OLT, the first of the six floating-point conditions.
constexpr uint8_t kCompareCondition[16] = {
    IR_COND_EQ,  IR_COND_NE,  IR_COND_SLT, IR_COND_SLE, IR_COND_SGE, IR_COND_SGT, IR_COND_ULT, IR_COND_ULE,
    IR_COND_UGE, IR_COND_UGT, IR_COND_OLT, IR_COND_OLE, IR_COND_OEQ, IR_COND_UNE, IR_COND_OGE, IR_COND_OGT};

// The two node kinds keep the symbol in different payload words, because a slot's word 0 already
// holds its size and alignment. Any other kind gives null, which callers have to test.
ast_symbol* node_symbol(const ast_node* n) {
  uint32_t k = ast_node_kind_of(n);
  if (k == AST_SLOT) return reinterpret_cast<ast_symbol*>(uintptr_t(n->payload[1]));
  if (k == AST_VARIABLE_REF) return reinterpret_cast<ast_symbol*>(uintptr_t(n->payload[0]));
  return nullptr;
}

// Strips array levels until something else is reached. An array without an element type is
// returned as it is, and null passes through, so callers test the result before reading its kind.
const ast_type* innermost(const ast_type* t) {
  while (t && (t->kind == TYPE_ARRAY || t->kind == TYPE_UNRESOLVED_ARRAY) && t->element) t = t->element;
  return t;
}

// The operand array must hold at least n entries; the switch reads it by position and does not
// check the nodes for null.
ir_node* build_by_count(ir_context* c, ir_block* b, uint32_t opcode, ir_type t, uint32_t n, ir_node** o) {
  switch (n) {
    case 0: return ir_build_nullary(c, b, opcode, t);
    case 1: return ir_build_op1(c, b, opcode, t, o[0]);
    case 2: return ir_build_op2(c, b, opcode, t, o[0], o[1]);
    case 3: return ir_build_op3(c, b, opcode, t, o[0], o[1], o[2]);
    default: return ir_build_op4(c, b, opcode, t, o[0], o[1], o[2], o[3]);
  }
}

// The result type, not the operands, decides between the two opcodes, and everything that is not
// float takes the integer one. Child counts outside 1 to 3 are refused.
ir_node* float_or_int(ir_context* c, ir_block* b, ast_node* n, uint32_t f, uint32_t i, ir_node** o) {
  ir_type t = lower_ir_type(n->type);
  uint32_t op = n->type && n->type->kind == TYPE_FLOAT ? f : i;
  if (n->child_count < 1 || n->child_count > 3) return nullptr;
  return build_by_count(c, b, op, t, n->child_count, o);
}

// Works in two steps: each payload word is first turned into a 64-bit pattern for its lane, then
// the patterns are cut to the lane size and handed to the builder for that size.
ir_node* lower_constant(lower_state* s, ast_node* n) {
  ir_type t = lower_ir_type(n->type);
  if (!t) return nullptr;
  uint32_t lanes = ir_type_lanes(t), size = ir_type_size_class(t);
  uint64_t values[16];
  for (uint32_t i = 0; i < lanes && i < 16; ++i) {
    uint64_t slot = n->payload[i];
    switch (ir_type_kind(t)) {
      // True becomes all ones in 64 bits, so that the later cut leaves all ones at any lane size:
      // 0xFF for 8 bits, 0xFFFF for 16.
      case IR_KIND_BOOL: values[i] = slot ? ~uint64_t(0) : 0; break;
      case IR_KIND_FLOAT:
        // Float payloads are double bit patterns, so narrower lanes need a real format conversion
        // here. Merely cutting the bits, as is done for integers, would give a different number.
        // The 64-bit size uses the pattern as it stands.
        values[i] = size == IR_SIZE_16 ? f64_to_f16(slot, 3) : size == IR_SIZE_32 ? f64_to_f32(slot, 3) : slot;
        break;
      default: values[i] = slot; break;
    }
  }
  switch (size) {
    case IR_SIZE_8: {
      uint8_t v[16];
      for (uint32_t i = 0; i < lanes; ++i) v[i] = uint8_t(values[i]);
      return ir_build_constant_u8(s->ir, s->block, t, lanes, v);
    }
    case IR_SIZE_16: {
      uint16_t v[16];
      for (uint32_t i = 0; i < lanes; ++i) v[i] = uint16_t(values[i]);
      return ir_build_constant_u16(s->ir, s->block, t, lanes, v);
    }
    case IR_SIZE_32: {
      uint32_t v[16];
      for (uint32_t i = 0; i < lanes; ++i) v[i] = uint32_t(values[i]);
      return ir_build_constant_u32(s->ir, s->block, t, lanes, v);
    }
    default: return ir_build_constant_u64(s->ir, s->block, t, lanes, values);
  }
}

ir_node* lower_variable_address(lower_state* s, ast_node* n) {
  ast_symbol* sym = node_symbol(n);
  if (!sym) return nullptr;
  uint32_t c = ast_lvalue_class(n);
  // Applies only when the symbol was split and has no data part. If both other parts exist,
  // split[1] is taken before split[2].
  if (!sym->split[0] && (sym->split[1] || sym->split[2])) {
    // The sampler part, or the image part of a uniform holding images.
    ast_symbol* part = sym->split[1] ? sym->split[1] : sym->split[2];
    ir_symbol* ps = lower_ir_symbol_of(s, part);
    if (!ps) return nullptr;
    const ast_type* in = innermost(part->type);
    ir_type t = in && in->kind == TYPE_ATOMIC_UINT ? ir_type_make_pointer(IR_SIZE_32, IR_SPACE_UNIFORM)
                                                   : lower_pointer_type_for_class(sym->split[1] ? 21 : 22);
    return ir_build_addr_of(s->ir, s->block, t, ps);
  }
  // With a data part present, the address is that of the data part, so offsets added later must
  // follow the layout of that part and not of the declared symbol.
  ast_symbol* d = sym->split[0] ? sym->split[0] : sym;
  ir_symbol* is = lower_ir_symbol_of(s, d);
  if (!is) return nullptr;
  const ast_type* in = innermost(d->type);
  // This class has no symbol address of its own; its base comes from the descriptor for the
  // element currently set in s->ssbo_element, which must therefore be set before the reference is
  // lowered.
  if (c == 26) return lower_ssbo_descriptor(s, is, s->ssbo_element, 1);
  if (in && in->kind == TYPE_ATOMIC_UINT)
    return ir_build_addr_of(s->ir, s->block, ir_type_make_pointer(IR_SIZE_32, IR_SPACE_UNIFORM), is);
  // Here the base is the integer 0 instead of an address. Member and index lowering take their
  // arithmetic type from the base, so they still work, and a member at offset 16 ends up as 0 +
  // 16.
  if (in && in->kind == TYPE_INTERFACE_BLOCK && c == 4) {
    uint32_t zero = 0;
    return ir_build_constant_u32(s->ir, s->block, IR_TYPE_INT32, 1, &zero);
  }
  return ir_build_addr_of(s->ir, s->block, lower_pointer_type_for_class(c), is);
}

// The operator must lie in 23 to 38, as lower_dispatch checks, because it indexes the condition
// table without a test. The opcode depends on the operand type, since the node's own type is that
// of the result.
ir_node* lower_op_compare(ir_context* c, ir_block* b, ast_node* n, ir_node** o) {
  ir_node* a = o[0];
  ir_node* bb = o[1];
  // Pointers are compared as integers of the same size and lane count. The integer type is worked
  // out before the first cast replaces a, and both operands are cast to it, so the compare sees
  // one type.
  if (ir_type_kind(a->type) == IR_KIND_POINTER) {
    ir_type it = ir_type_make(IR_KIND_INT, ir_type_size_class(a->type), ir_type_lanes(a->type));
    a = ir_build_op1(c, b, IR_OP_BITCAST, it, a);
    bb = a ? ir_build_op1(c, b, IR_OP_BITCAST, it, bb) : nullptr;
    if (!bb) return nullptr;
  }
  uint32_t op = n->op;
  uint32_t opcode = op >= 33 ? IR_OP_FCMP : ir_type_kind(a->type) == IR_KIND_INT ? IR_OP_ICMP : IR_OP_BCMP;
  return ir_build_op2_mod(c, b, opcode, lower_ir_type(n->type), kCompareCondition[op - 23], a, bb);
}

// Widening fills with zeros, so the value is treated as unsigned. index_as_offset differs in this:
// it extends the sign.
ir_node* resize_int(ir_context* c, ir_block* b, ir_node* v, uint32_t size) {
  uint32_t have = ir_type_size_class(v->type);
  if (have == size) return v;
  ir_type t = ir_type_with_size(v->type, size);
  return ir_build_op1(c, b, have > size ? IR_OP_ITRUNC : IR_OP_ZEXT, t, v);
}

// Lists operators that must not fall through to the table when the built-in lowering leaves them
// unhandled. Several, such as 80, 84 and 104, do have table entries, and without this test they
// would quietly become the plain node.
bool builtin_has_routine(uint32_t op) {
  return op == 80 || op == 81 || op == 84 || op == 91 || (op >= 101 && op <= 104) || op == 106 ||
         (op >= 162 && op <= 167) || (op >= 170 && op <= 185) || op == 191 || op == 192 ||
         (op >= 201 && op <= 204) || (op >= 215 && op <= 226) || (op >= 237 && op <= 262);
}

bool is_conversion_with_rounding(uint32_t opcode) {
  switch (opcode) {
    case IR_OP_BTOFP: case IR_OP_FPTOB: case IR_OP_FPTOSI: case IR_OP_FPTOUI: case IR_OP_FPTRUNC:
    case IR_OP_SITOFP: case IR_OP_UITOFP: return true;
    default: return false;
  }
}

}  // namespace

// The result is a size class: operator 60 resizes its index to it, and lower_op_array_length
// compares it with IR_SIZE_16.
uint32_t lower_index_size_class(int32_t precision) { return precision == PRECISION_MEDIUMP ? 1 : 2; }

// Picks the opcode from the kinds on both sides and, where the kinds agree, from the order of the
// two precisions. Opcode 0 means that no node is needed, and then the operand itself is returned,
// as it is for kinds not covered here.
ir_node* lower_conversion(ir_context* c, ir_block* b, ast_node* n, ir_node** o) {
  ir_node* v = o[0];
  if (n->op != OP_CONVERSION) return v;
  const ast_type* src = n->children[0]->type;
  const ast_type* dst = n->type;
  if (ast_type_is_image(src)) return v;
  int32_t ps = src->precision, pd = dst->precision;
  uint32_t sk = src->kind;
  bool s_unsigned = src->is_unsigned != 0;
  ir_type t = lower_ir_type(dst);
  // A sampler source is first reinterpreted as a value of the destination's kind and vector size,
  // but at the source's precision. Treating the source as the destination kind from then on leaves
  // at most a change of precision: an unsigned destination of higher precision gets a bitcast
  // followed by ZEXT.
  if (ast_type_is_sampler(src)) {
    ast_type stand{};
    stand.kind = dst->kind;
    stand.dims.vector_size = dst->dims.vector_size;
    stand.precision = ps;
    v = ir_build_op1(c, b, IR_OP_BITCAST, lower_ir_type(&stand), v);
    if (!v) return nullptr;
    sk = dst->kind;
    s_unsigned = dst->is_unsigned != 0;
  }
  uint32_t opcode = 0;
  uint32_t dk = dst->kind;
  if (dk == TYPE_FLOAT) {
    if (sk == TYPE_FLOAT) opcode = pd < ps ? IR_OP_FPTRUNC : pd > ps ? IR_OP_FPEXT : 0;
    else if (sk == TYPE_INT) opcode = s_unsigned ? IR_OP_UITOFP : IR_OP_SITOFP;
    else if (sk == TYPE_BOOL) opcode = IR_OP_BTOFP;
  } else if (dk == TYPE_INT) {
    // Widening looks at the signedness of the source, because that decides what the added upper
    // bits must be: 16-bit 0xFFFF becomes 65535 if unsigned and -1 if signed. Narrowing drops the
    // upper bits either way.
    if (sk == TYPE_INT) opcode = pd < ps ? IR_OP_ITRUNC : pd > ps ? (s_unsigned ? IR_OP_ZEXT : IR_OP_SEXT) : 0;
    else if (sk == TYPE_BOOL) opcode = IR_OP_BTOI;
    else if (sk == TYPE_FLOAT) opcode = dst->is_unsigned ? IR_OP_FPTOUI : IR_OP_FPTOSI;
  } else if (dk == TYPE_BOOL) {
    if (sk == TYPE_INT) opcode = IR_OP_ITOB;
    else if (sk == TYPE_FLOAT) opcode = IR_OP_FPTOB;
    else if (sk == TYPE_BOOL) opcode = pd < ps ? IR_OP_BTRUNC : pd > ps ? IR_OP_BEXT : 0;
  }
  // Precisions that map to one IR size need no node either.
  if (!opcode || v->type == t) return v;
  // These opcodes carry a rounding mode. Results of float type use IR_ROUND_RTE; integer and bool
  // results use IR_ROUND_RTZ, so 2.7 converts to the integer 2.
  if (is_conversion_with_rounding(opcode))
    return ir_build_op1_mod(c, b, opcode, t, dk == TYPE_FLOAT ? IR_ROUND_RTE : IR_ROUND_RTZ, v);
  return ir_build_op1(c, b, opcode, t, v);
}

// Remembers stack slots only. Lowering the same slot node twice must give the same ALLOCA, or a
// store and a later load would use different storage; other nodes are built anew on each call. If
// the slot cannot be recorded, the call fails rather than return a slot that the next lookup would
// miss.
ir_node* lower_dispatch_memo(lower_state* s, ast_node* node) {
  void* v = nullptr;
  if (ptr_map_find(&s->slot_memo, node, &v)) return static_cast<ir_node*>(v);
  ir_node* r = lower_dispatch(s, node, s->operands);
  if (r && r->opcode == IR_OP_ALLOCA && !ptr_map_insert(&s->slot_memo, node, r)) return nullptr;
  return r;
}

// Expects o to hold the lowered children in child order. Entries from child_count on are not
// meaningful, which is why optional operands are passed on as null after a test of the count. A
// null result means failure.
ir_node* lower_dispatch(lower_state* s, ast_node* n, ir_node** o) {
  ir_context* c = s->ir;
  ir_block* b = s->block;
  ir_type t = lower_ir_type(n->type);
  uint32_t kind = ast_node_kind_of(n);
  switch (kind) {
    case AST_VARIABLE_REF: return lower_variable_address(s, n);
    case AST_CONSTANT: return lower_constant(s, n);
    case AST_CONSTRUCTOR: return ir_new_builtin_constructor(c, b, n->child_count, o);
    case AST_STRUCT_CONSTRUCTOR: return ir_new_struct_constructor(c, b, n->child_count, o);
    case AST_CONVERSION: return lower_conversion(c, b, n, o);
    case AST_VECTOR_COMBINE: {
      uint64_t lo = 0, hi = 0;
      ir_swizzle_pack(ast_node_lanes(n), &lo, &hi);
      return ir_build_vector_combine(c, b, t, lo, hi, n->child_count, o);
    }
    case AST_TEXTURE_CALL:
      if (n->op == 152 || n->op == 153)
        return lower_builtin_texel_fetch(s, n, o[0], o[1], n->child_count > 2 ? o[2] : nullptr,
                                         n->child_count > 3 ? o[3] : nullptr);
      if (n->op >= 144 && n->op <= 146) return lower_builtin_texture_external(s, n, n->child_count, o);
      return lower_builtin_texture(s, n, n->child_count, o);
    default: break;
  }
  uint32_t op = n->op;
  // Must come before the switch and the table: comparisons have no table entry, since they need a
  // condition as well as an opcode.
  if (op >= 23 && op <= 38) return lower_op_compare(c, b, n, o);
  switch (op) {
    case 2: return lower_op_array_length(s, n);
    case OP_MEMBER: return lower_op_member_address(s, n, o[0]);
    case OP_SWIZZLE: {
      uint64_t lo = 0, hi = 0;
      ir_swizzle_pack(ast_node_lanes(n), &lo, &hi);
      return ir_build_swizzle(c, b, t, lo, hi, o[0]);
    }
    case 10: return float_or_int(c, b, n, IR_OP_FNEG, IR_OP_NEG, o);
    case 12: return float_or_int(c, b, n, IR_OP_FADD, IR_OP_ADD, o);
    case 13: return float_or_int(c, b, n, IR_OP_FSUB, IR_OP_SUB, o);
    case 14: return float_or_int(c, b, n, IR_OP_FMUL, IR_OP_MUL, o);
    // Division needs the signedness of the type, unlike the integer add, subtract and multiply
    // above, whose low bits are the same for signed and unsigned operands.
    case 15: {
      uint32_t opcode = n->type->kind == TYPE_FLOAT ? IR_OP_FDIV_FAST : n->type->is_unsigned ? IR_OP_UDIV : IR_OP_SDIV;
      return ir_build_op2(c, b, opcode, t, o[0], o[1]);
    }
    case OP_INDEX: return lower_op_index_address(s, n, o[0], o[1]);
    // This operator lies outside the 23 to 38 range, so its NE condition is given here, and
    // integer operands are told apart from the rest by the first operand's type.
    case 53:
      return ir_build_op2_mod(c, b, ir_type_kind(o[0]->type) == IR_KIND_INT ? IR_OP_ICMP : IR_OP_BCMP, t,
                              IR_COND_NE, o[0], o[1]);
    // The signedness of the result type selects the fill bits. For the pattern 0xFFFFFFF8 shifted
    // by 1, ASHR gives 0xFFFFFFFC, which is -4 from -8, while LSHR gives 0x7FFFFFFC.
    case 59:
      return ir_build_op2(c, b, n->type->is_unsigned ? IR_OP_LSHR : IR_OP_ASHR, t, o[0], o[1]);
    // Handled here although the table has an entry for it, because the index must first be brought
    // to the size that the result's precision asks for.
    case 60: {
      ir_node* i = resize_int(c, b, o[1], lower_index_size_class(n->type->precision));
      return i ? ir_build_op2(c, b, IR_OP_INDEX, t, o[0], i) : nullptr;
    }
    case 194: return ir_build_barrier(c, b, 2, 203);
    case 195: case 200: return ir_build_memory_fence(c, b, 2, 203);
    case 196: case 197: return ir_build_memory_fence(c, b, 2, 128);
    case 198: return ir_build_memory_fence(c, b, 2, 8);
    case 199: return ir_build_memory_fence(c, b, 2, 64);
    // Payload word 0 packs two numbers, size in the low half and alignment in the high half:
    // 0x0000000400000010 is 16 bytes aligned to 4. The slot goes into the entry block and not the
    // current one, so it comes before its uses on every path and is not allocated again inside a
    // loop.
    case OP_SLOT: {
      uint32_t size = uint32_t(n->payload[0]), align = uint32_t(n->payload[0] >> 32);
      return ir_build_alloca(c, s->entry_block, lower_pointer_type_for_class(ast_lvalue_class(n)), size, align);
    }
    case 229: case 230: case 234: case 235: case 236:
      return lower_builtin_op2(c, b, n, table_opcode(op), o[0], o[1]);
    case 231: return lower_builtin_op3(c, b, n, IR_OP_ATOMIC_CMPXCHG, o[0], o[1], o[2]);
    // The AST has one operator for each of max and min, while the IR splits them by sign. The
    // distinction matters: 0xFFFFFFFF is the largest unsigned value but -1 as a signed one.
    case 232: case 233: {
      bool is_max = op == 232, u = n->type->is_unsigned != 0;
      uint32_t opcode = is_max ? (u ? IR_OP_ATOMIC_UMAX : IR_OP_ATOMIC_SMAX)
                               : (u ? IR_OP_ATOMIC_UMIN : IR_OP_ATOMIC_SMIN);
      return lower_builtin_op2(c, b, n, opcode, o[0], o[1]);
    }
    case 237: case 238: case 239:
      return lower_builtin_atomic_counter(c, b, n, ast_expr_variable_symbol(n->children[0]), &s->counter_slot,
                                          table_opcode(op));
    case 240: return lower_builtin_image_size(s, n, b, o);
    case 241:
      // The target feature chooses between the native image access and the emulated one. The
      // emulated helper serves both directions, with a last argument of 0 for this load and 1 for
      // the store below.
      if (hw_has_feature(ir_target_hw_id(s->target), 12)) return lower_builtin_image_load_native(c, n, b, o);
      return lower_image_access_emulated(s, c, n, b, o, 0);
    case 242:
      if (hw_has_feature(ir_target_hw_id(s->target), 12)) return lower_builtin_image_store_native(c, n, b, o);
      return lower_image_access_emulated(s, c, n, b, o, 1);
    case 243: case 244: case 245: case 248: case 249: case 250:
      return lower_builtin_image_atomic(s, n, b, table_opcode(op), o);
    case 246: case 247: {
      bool is_max = op == 246, u = n->type->is_unsigned != 0;
      uint32_t opcode = is_max ? (u ? IR_OP_ATOMIC_UMAX : IR_OP_ATOMIC_SMAX)
                               : (u ? IR_OP_ATOMIC_UMIN : IR_OP_ATOMIC_SMIN);
      return lower_builtin_image_atomic(s, n, b, opcode, o);
    }
    case 253: {
      uint32_t opcode = n->type->kind == TYPE_FLOAT ? IR_OP_FLOAD_EI
                        : n->type->is_unsigned      ? IR_OP_ULOAD_EI
                                                    : IR_OP_SLOAD_EI;
      return ir_build_op2_alt(c, b, opcode, t, o[0], o[1]);
    }
    case 254: {
      const ast_type* v = n->children[0]->type;
      if (o[0]->opcode != IR_OP_BUILTIN_CONSTRUCTOR && ir_type_address_space(o[0]->type) > 1) {
        // Fragment colours leave through the write-out, not an attribute
        // space: the one element a fragment can name is its own.
        if (!lower_store_value(s, n->children[0], v, o[0], o[2])) return nullptr;
        // The store helper reports only success, but the caller takes null as failure, so the
        // block's last node stands for the result. The block is read from the state again instead
        // of from the local copy taken before the store.
        return s->block->last;
      }
      uint32_t opcode = v->kind == TYPE_FLOAT ? IR_OP_FSTORE_EI : v->is_unsigned ? IR_OP_USTORE_EI : IR_OP_SSTORE_EI;
      return ir_build_op3_alt(c, b, opcode, lower_ir_type(v), o[0], o[1], o[2]);
    }
    default: break;
  }
  // The built-ins with routines of their own (maths, packing, images,
  // counters, derivatives, interpolation, tile buffers, geometry) are
  // lowered by the built-in lowering, not through the table.
  uint32_t handled = 0;
  // The flag separates two meanings of null: with handled set, a null routine is a real failure
  // and is returned as such; with it clear, the operator has not been dealt with and the search
  // goes on.
  ir_node* routine = lower_builtin_routine(s, n, o, &handled);
  if (handled) return routine;
  if (builtin_has_routine(op)) return nullptr;
  uint32_t opcode = table_opcode(op);
  if (opcode == IR_OP_ALLOCA) {
    // An id without an entry would read as ALLOCA and build a stack slot in
    // the middle of an expression; refuse it instead.
    message_log_error_at(s->log, MSG_KIND_INTERNAL_ERROR, n, "Operation %u cannot be lowered\n", op);
    return nullptr;
  }
  return build_by_count(c, b, opcode, t, n->child_count, o);
}

// ---- switch compare chains ----

int lower_switch_chains(lower_state* s) {
  ir_context* c = s->ir;
  for (lower_switch_record* r = s->switches; r; r = r->next) {
    if (!r->selector) continue;
    ir_block* first = nullptr;
    ir_block* previous = nullptr;
    for (lower_case_record* k = r->cases; k; k = k->next) {
      ir_block* kb = ir_build_block(c, s->function);
      if (!kb) return 0;
      if (!first) first = kb;
      if (previous && !ir_cfg_add_edge(s->function->cfg, previous, kb, 0)) return 0;
      ir_node* selector = r->selector;
      ir_node* value = k->value;
      uint32_t vs = ir_type_size_class(value->type), ss = ir_type_size_class(selector->type);
      // Both sides of the compare must have one size. A narrower label is rebuilt as a constant at
      // the selector's size, which costs no node at run time.
      if (vs < ss) {
        uint64_t e = ir_constant_element(value, 0);
        value = ir_new_constant_u64(c, kb, ir_type_with_size(value->type, ss), 1, &e);
        if (vs == IR_SIZE_16 || vs == IR_SIZE_8) {
          // re-made at the selector's size from the label's element 0
          uint32_t e32 = uint32_t(e);
          value = ss == IR_SIZE_32 ? ir_new_constant_u32(c, kb, ir_type_with_size(k->value->type, ss), 1, &e32)
                                   : value;
        }
        if (!value) return 0;
      } else if (ss < vs) {
        // The selector is extended in the block that defines it, so the wider value is available
        // in all the compare blocks.
        selector = ir_build_op1(c, selector->block, r->is_unsigned ? IR_OP_ZEXT : IR_OP_SEXT,
                                ir_type_with_size(selector->type, vs), selector);
        if (!selector) return 0;
        // Stored back so that later labels are compared with the widened selector and it is not
        // extended again. After a 32-bit label has widened a 16-bit selector, a following 16-bit
        // label is the side that gets widened.
        r->selector = selector;
      }
      // The label may be the constant lowered earlier or one made just now; either way it is put
      // in the compare's block before the compare is built.
      ir_node_move_to_block(value, kb);
      ir_type bt = ir_type_make(IR_KIND_BOOL, ir_type_size_class(value->type), 1);
      ir_node* cmp = ir_build_op2_mod(c, kb, IR_OP_ICMP, bt, IR_COND_EQ, selector, value);
      if (!cmp || !ir_block_set_condition(kb, cmp)) return 0;
      kb->kind = IR_TERM_JUMP;
      if (!ir_cfg_add_edge(s->function->cfg, kb, k->block, 1)) return 0;
      previous = kb;
    }
    if (previous && !ir_cfg_add_edge(s->function->cfg, previous, r->default_block, 0)) return 0;
    // A switch without cases sends its dispatch block straight to the default.
    ir_block* target = first ? first : r->default_block;
    ir_edge* e = r->dispatch->succs;
    if (!e || !target) return 0;
    // The edge that the dispatch block already has is redirected, not joined by a second one, so
    // that block keeps its single way out into the chain.
    graph_edge_set_end(e, 1, &target->vertex);
  }
  // Clearing both ends of the list means that a second call does nothing and that new records
  // start a fresh list. On failure the list is left in place.
  s->switches = nullptr;
  s->switches_tail = nullptr;
  return 1;
}

// ---- block member and element addressing ----

namespace {

uint32_t packing_rule(uint32_t word) { return (word >> QUAL_PACKING_SHIFT) & 3; }
uint32_t layout_row_major(uint32_t word) { return (word & QUAL_ROW_MAJOR) ? 1 : 0; }

// The constant takes the base's own type, so it can be an operand of address arithmetic directly.
// For bases that are not 64-bit, only the low 32 bits are kept.
ir_node* address_constant(ir_context* c, ir_block* b, ir_type pointer, uint64_t value) {
  if (ir_type_size_class(pointer) == IR_SIZE_64) return ir_build_constant_u64(c, b, pointer, 1, &value);
  uint32_t v32 = uint32_t(value);
  return ir_build_constant_u32(c, b, pointer, 1, &v32);
}

// The part of a type that a uniform split by opaque class keeps in its data
// part: the copy of a struct is the owner of its members' copies.
const ast_type* data_part_type(lower_state* s, const ast_type* t) {
  if (t->kind == TYPE_ARRAY && t->element) {
    const ast_type* e = data_part_type(s, t->element);
    if (!e || e == t->element) return e;
    ast_type* level = ast_type_copy(s->ast_pool, t);
    if (level) level->element = const_cast<ast_type*>(e);
    return level;
  }
  // The first member with a split copy that has an owner decides, since that owner is the
  // data-part structure. A structure with no such member is returned unchanged.
  if (t->kind == TYPE_STRUCT)
    for (const ast_member* m = t->members; m; m = m->next)
      if (m->split && m->split->owner) return m->split->owner;
  return t;
}

// An index brought to the address's size and kind, so that the address
// arithmetic has operands of one type.
ir_node* index_as_offset(ir_context* c, ir_block* b, ir_node* index, ir_type pointer) {
  // A narrower index is extended with its sign, so that a negative one stays negative at address
  // size, and a wider one is cut. The final bitcast changes the type and not the bits, as the
  // builder is then given pointer-typed operands throughout.
  uint32_t have = ir_type_size_class(index->type), want = ir_type_size_class(pointer);
  ir_type as_int = ir_type_make(IR_KIND_INT, want, 1);
  ir_node* i = index;
  if (have < want) i = ir_build_op1(c, b, IR_OP_SEXT, as_int, i);
  else if (have > want) i = ir_build_op1(c, b, IR_OP_ITRUNC, as_int, i);
  return i ? ir_build_op1(c, b, IR_OP_BITCAST, pointer, i) : nullptr;
}

}  // namespace

// m[i][j] of a row-major matrix with a run-time row index: a column's
// components are a row stride apart, so the element's address is computed
// (m + j x row stride + i x component size) instead of picked from the
// column's per-component addresses.
ir_node* lower_row_major_element_address(lower_state* s, ast_node* m, ast_node* i, ast_node* j) {
  // Operands are lowered in the order matrix, i, j, and the first failure stops the rest. With a
  // padded row of 16 bytes and 4-byte components, m[2][1] lies at 1 x 16 + 2 x 4 = 24 bytes from
  // the matrix.
  const ast_type* column = m->type->element;
  uint32_t word = ast_lvalue_layout_word(m);
  ir_node* a = lower_expression(m, s, LOWER_ADDRESS);
  ir_node* vi = a ? lower_expression(i, s, LOWER_VALUE) : nullptr;
  ir_node* vj = vi ? lower_expression(j, s, LOWER_VALUE) : nullptr;
  if (!vj) return nullptr;
  // The stride comes from a row's type, a vector with as many components as the matrix has
  // columns, and not from the column type that the matrix stores as its element.
  ast_type* row = type_store_get(s->types, column->kind, ast_type_columns(m->type), column->precision,
                                 column->is_unsigned);
  if (!row) return nullptr;
  uint64_t row_stride = ast_type_padded_size(row, ast_lvalue_class(m), 1, packing_rule(word));
  uint64_t component = column->precision == PRECISION_MEDIUMP ? 2 : 4;
  ir_node* parts[2] = {index_as_offset(s->ir, s->block, vj, a->type), index_as_offset(s->ir, s->block, vi, a->type)};
  uint64_t strides[2] = {row_stride, component};
  ir_node* x = a;
  for (uint32_t k = 0; k < 2; ++k) {
    ir_node* scale = parts[k] ? address_constant(s->ir, s->block, a->type, strides[k]) : nullptr;
    ir_node* product = scale ? ir_build_op2(s->ir, s->block, IR_OP_MUL, a->type, parts[k], scale) : nullptr;
    x = product ? ir_build_op2(s->ir, s->block, IR_OP_ADD, a->type, x, product) : nullptr;
    if (!x) return nullptr;
  }
  return x;
}

static bool is_runtime_array(const ast_type* t) {
  return t && ((t->kind == TYPE_UNRESOLVED_ARRAY && !t->size_expression) || (t->kind == TYPE_ARRAY && !t->dims.count));
}

// The last valid index of the runtime-sized array that n addresses, from
// the storage-buffer descriptor of its block.
ir_node* lower_runtime_array_last_index(lower_state* s, ast_node* n) {
  while (n && !(n->type && n->type->kind == TYPE_INTERFACE_BLOCK) && n->child_count) n = n->children[0];
  // The walk follows first children down to the node of block type, so a tree whose leaf is
  // reached without finding one ends here with null.
  if (!n || !n->type || n->type->kind != TYPE_INTERFACE_BLOCK) return nullptr;
  uint32_t element = 0;
  ast_node* variable = n;
  // In an array of blocks, the descriptor is chosen by the block's own index: for blocks[2].data,
  // element is 2 and variable is the reference to blocks. That index must be a constant here; a
  // run-time one gives null.
  if (ast_node_kind_of(n) == AST_BINARY && n->op == OP_INDEX) {
    if (ast_node_kind_of(n->children[1]) != AST_CONSTANT) return nullptr;
    element = uint32_t(n->children[1]->payload[0]);
    variable = n->children[0];
  }
  if (ast_node_kind_of(variable) != AST_VARIABLE_REF) return nullptr;
  ir_symbol* symbol = lower_ir_symbol_of(s, node_symbol(variable));
  return symbol ? lower_ssbo_descriptor(s, symbol, element, 0) : nullptr;
}

// The descriptor gives the last valid index, so the length is one more: 9 gives 10. The sum is
// formed in 32 bits and cut to 16 only afterwards, when the result's precision asks for it.
ir_node* lower_op_array_length(lower_state* s, ast_node* n) {
  ir_node* last = lower_runtime_array_last_index(s, n->children[0]);
  uint32_t one = 1;
  ir_node* k = last ? ir_build_constant_u32(s->ir, s->block, IR_TYPE_INT32, 1, &one) : nullptr;
  ir_node* length = k ? ir_build_op2(s->ir, s->block, IR_OP_ADD, IR_TYPE_INT32, last, k) : nullptr;
  if (length && lower_index_size_class(n->type->precision) == IR_SIZE_16)
    length = ir_build_op1(s->ir, s->block, IR_OP_ITRUNC, ir_type_make(IR_KIND_INT, IR_SIZE_16, 1), length);
  return length;
}

ir_node* lower_address_add_constant(ir_context* c, ir_block* b, ir_node* a, int64_t k, uint64_t stride) {
  // A zero index returns the base itself, with no node added. Otherwise the product wraps as
  // unsigned, which suits negative steps: -1 with stride 16 gives 0xFFFFFFF0 in 32 bits, and
  // adding that moves back by 16.
  if (k == 0) return a;
  ir_node* offset = address_constant(c, b, a->type, uint64_t(k) * stride);
  return offset ? ir_build_op2(c, b, IR_OP_ADD, a->type, a, offset) : nullptr;
}

// Limits the index with an unsigned minimum, so one operation covers both ends. With four elements
// the limit is 3: index 9 becomes 3, and so does -1, since as unsigned it is the largest value.
ir_node* lower_clamp_index(lower_state* s, ast_node* node, ir_node* index) {
  const ast_type* bt = node->children[0]->type;
  uint32_t length = bt->kind == TYPE_MATRIX ? ast_type_columns(bt) : bt->kind == TYPE_ARRAY ? bt->dims.count
                                                                                           : ast_type_vector_size(bt);
  // A length of zero means that the bound is known only at run time. The descriptor's last index
  // is 32-bit and is brought to the index's own type, as the minimum needs operands of one type.
  if (!length) {
    ir_node* last = lower_runtime_array_last_index(s, node);
    if (last && ir_type_size_class(index->type) != IR_SIZE_32)
      last = ir_build_op1(s->ir, s->block, ir_type_size_class(index->type) > IR_SIZE_32 ? IR_OP_ZEXT : IR_OP_ITRUNC,
                          index->type, last);
    return last ? ir_build_op2(s->ir, s->block, IR_OP_UMIN, index->type, index, last) : nullptr;
  }
  uint64_t bound = length - 1;
  ir_node* limit = ir_type_size_class(index->type) == IR_SIZE_64
                       ? ir_build_constant_u64(s->ir, s->block, index->type, 1, &bound)
                       : nullptr;
  if (!limit) {
    uint32_t b32 = uint32_t(bound);
    uint16_t b16 = uint16_t(bound);
    limit = ir_type_size_class(index->type) == IR_SIZE_16
                ? ir_build_constant_u16(s->ir, s->block, index->type, 1, &b16)
                : ir_build_constant_u32(s->ir, s->block, index->type, 1, &b32);
  }
  return limit ? ir_build_op2(s->ir, s->block, IR_OP_UMIN, index->type, index, limit) : nullptr;
}

ir_node* lower_op_index_address(lower_state* s, ast_node* n, ir_node* a, ir_node* index) {
  // The base is a set of separate elements, such as the per-component addresses of a row-major
  // column. Element k is simply operand k, so no arithmetic is done, but the index has to be a
  // constant within the operand count.
  if (a->opcode == IR_OP_BUILTIN_CONSTRUCTOR) {
    bool is_constant = ast_node_kind_of(n->children[1]) == AST_CONSTANT;
    uint64_t k = is_constant ? n->children[1]->payload[0] : 0;
    return is_constant && k < ir_node_operand_count(a) ? ir_node_operand(a, uint32_t(k)) : nullptr;
  }
  ast_symbol* v = ast_expr_variable_symbol(n);
  if (v && ast_symbol_builtin_id(v) == 67) return a;
  if (lower_is_counter_element(n)) return lower_counter_element_address(s, n, a, index);
  const ast_type* bt = n->children[0]->type;
  uint32_t word = v ? v->qualifiers.word : 0;
  uint32_t c = ast_lvalue_class(n);
  uint64_t stride;
  if (bt->kind == TYPE_MATRIX || bt->kind == TYPE_ARRAY || bt->kind == TYPE_UNRESOLVED_ARRAY) {
    const ast_type* r = n->type;
    // Elements of an array of such blocks share the incoming base: no offset is added for the
    // index here.
    if (r->kind == TYPE_INTERFACE_BLOCK && r->block_kind == 1) return a;
    if (v && v->split[0] && ir_type_address_space(a->type) != IR_SPACE_SAMPLER &&
        ir_type_address_space(a->type) != IR_SPACE_IMAGE && !(r = data_part_type(s, r)))
      return nullptr;
    stride = ast_type_padded_size(r, c, layout_row_major(word), packing_rule(word));
    // Image and sampler addresses are unit numbers: an element is as many
    // units as it holds images or samplers, whatever its size in memory.
    if (ir_type_address_space(a->type) == IR_SPACE_IMAGE) stride = ast_type_image_count(r);
    if (ir_type_address_space(a->type) == IR_SPACE_SAMPLER) stride = ast_type_count_leaves(r, ast_type_is_sampler);
  } else {
    // What is left is a vector, whose components follow each other without padding, so the step is
    // the size of one component.
    stride = precision_scalar_bytes(bt->precision);
  }
  ast_node* in = n->children[1];
  if (ast_node_kind_of(in) == AST_CONSTANT) {
    int64_t k = int64_t(in->payload[0]);
    if (!is_runtime_array(bt)) return lower_address_add_constant(s->ir, s->block, a, k, stride);
    // A runtime-sized array: the constant index is clamped to the
    // descriptor's last index, scaled in 32 bits and widened.
    uint32_t k32 = uint32_t(k), s32 = uint32_t(stride);
    // For example, index 12 with a last index of 9 and a stride of 16 gives 9 x 16 = 144 bytes.
    // The clamp must come before the multiplication, because the limit counts elements and not
    // bytes.
    ir_node* kn = ir_build_constant_u32(s->ir, s->block, IR_TYPE_INT32, 1, &k32);
    ir_node* clamped = kn ? lower_clamp_index(s, n, kn) : nullptr;
    ir_node* sn = clamped ? ir_build_constant_u32(s->ir, s->block, IR_TYPE_INT32, 1, &s32) : nullptr;
    ir_node* scaled = sn ? ir_build_op2(s->ir, s->block, IR_OP_MUL, IR_TYPE_INT32, clamped, sn) : nullptr;
    if (!scaled) return nullptr;
    ir_node* wide = ir_type_size_class(a->type) == IR_SIZE_64
                        ? ir_build_op1(s->ir, s->block, IR_OP_ZEXT, ir_type_make(IR_KIND_INT, IR_SIZE_64, 1), scaled)
                        : scaled;
    ir_node* offset = wide ? ir_build_op1(s->ir, s->block, IR_OP_BITCAST, a->type, wide) : nullptr;
    return offset ? ir_build_op2(s->ir, s->block, IR_OP_ADD, a->type, a, offset) : nullptr;
  }
  ir_node* i = index_as_offset(s->ir, s->block, index, a->type);
  if (!i) return nullptr;
  // A stride of 1, common where addresses count units, needs no multiplication.
  if (stride != 1) {
    ir_node* sc = address_constant(s->ir, s->block, a->type, stride);
    i = sc ? ir_build_op2(s->ir, s->block, IR_OP_MUL, a->type, i, sc) : nullptr;
    if (!i) return nullptr;
  }
  return ir_build_op2(s->ir, s->block, IR_OP_ADD, a->type, a, i);
}

ir_node* lower_op_member_address(lower_state* s, ast_node* n, ir_node* a) {
  ast_member* m = reinterpret_cast<ast_member*>(uintptr_t(n->payload[0]));
  if (!m) return nullptr;
  // In a uniform split by opaque class the data lies in the data part,
  // laid out by its own copies of the members.
  ast_symbol* root = ast_expr_variable_symbol(n);
  // The swap to the split copy depends on the root variable having a data part, as the base
  // address then points into that part.
  if (root && root->split[0] && m->split) m = m->split;
  // A member record may name a copy of its structure as owner; the layout
  // walks the owner's list, so it must be the list that holds the member.
  ast_type* base_type = n->children[0]->type;
  bool listed = false;
  // Compares record addresses, not names: the record itself must be in its owner's list for the
  // layout walk to find it. A record without an owner counts as not listed.
  for (const ast_member* x = m->owner ? m->owner->members : nullptr; x && !listed; x = x->next) listed = x == m;
  if (!listed) {
    // A copy of the structure (another precision) holds copies of the
    // member records: the one of the same name lays out the same.
    ast_member* same = nullptr;
    for (ast_member* x = base_type ? base_type->members : nullptr; x && !same; x = x->next)
      if (x == m || (x->name_length == m->name_length && !memcmp(x->name, m->name, m->name_length))) same = x;
    if (!same) return nullptr;
    // The found record is changed in place: its owner becomes the structure whose list holds it,
    // which is the list that the offset calculation will walk.
    same->owner = base_type;
    m = same;
  }
  uint32_t word = root ? root->qualifiers.word : 0;
  int64_t offset = ast_member_offset(m, ast_lvalue_class(n), layout_row_major(word), packing_rule(word));
  // A negative offset is the layout's sign of failure and must not reach the address arithmetic.
  if (offset < 0) return nullptr;
  return lower_address_add_constant(s->ir, s->block, a, offset, 1);
}

namespace {

// The units (samplers or images) that come before `n` inside its variable:
// the constant part added to *k, the run-time part to *dynamic.
int opaque_units_before(lower_state* s, ast_node* n, ir_type p, int (*is_unit)(const ast_type*), uint64_t* k,
                        ir_node** dynamic) {
  // Climbs from the wanted element to the variable, adding what precedes it at each level. Take
  // s[2].b[1], where each s holds one sampler a and then b[3]: index 1 adds 1, member b adds 1 for
  // a, and index 2 adds 2 x 4 = 8, so the unit is 10.
  while (n) {
    uint32_t kind = ast_node_kind_of(n);
    if (kind == AST_BINARY && (n->op == OP_INDEX || n->op == 60) && n->child_count == 2) {
      uint64_t per = ast_type_count_leaves(n->type, is_unit);
      ast_node* in = n->children[1];
      if (ast_node_kind_of(in) == AST_CONSTANT) {
        *k += in->payload[0] * per;
      } else {
        ir_node* v = lower_expression(in, s, LOWER_VALUE);
        if (!v) return 0;
        // The index is brought to the pointer's size with zeros, as unit numbers are counted up
        // from zero, and then given the pointer's type for the additions.
        uint32_t have = ir_type_size_class(v->type), want = ir_type_size_class(p);
        ir_type as_int = ir_type_make(IR_KIND_INT, want, 1);
        if (have < want) v = ir_build_op1(s->ir, s->block, IR_OP_ZEXT, as_int, v);
        else if (have > want) v = ir_build_op1(s->ir, s->block, IR_OP_ITRUNC, as_int, v);
        v = v ? ir_build_op1(s->ir, s->block, IR_OP_BITCAST, p, v) : nullptr;
        if (v && per != 1) {
          ir_node* c = address_constant(s->ir, s->block, p, per);
          v = c ? ir_build_op2(s->ir, s->block, IR_OP_MUL, p, v, c) : nullptr;
        }
        // Several run-time indices on one path are summed into a single value; the constant parts
        // stay apart in *k, so they cost one addition at the end.
        if (v && *dynamic) v = ir_build_op2(s->ir, s->block, IR_OP_ADD, p, *dynamic, v);
        if (!v) return 0;
        *dynamic = v;
      }
    } else if (kind == AST_UNARY && n->op == OP_MEMBER && n->child_count) {
      const ast_member* m = reinterpret_cast<const ast_member*>(uintptr_t(n->payload[0]));
      const ast_type* owner = n->children[0]->type;
      if (!m || !owner) return 0;
      // Copies of a structure type hold copies of its member records.
      const ast_member* x = owner->members;
      while (x && x != m) x = x->next;
      // If this very record is not in the list, the second pass looks for the same name instead.
      // That pass also counts the units of the members it goes past, so it must stop at the wanted
      // member before adding it.
      bool by_name = !x;
      for (x = owner->members; x; x = x->next) {
        if (by_name ? x->name_length == m->name_length && !memcmp(x->name, m->name, m->name_length) : x == m) break;
        *k += ast_type_count_leaves(x->type, is_unit);
      }
      if (!x) return 0;
    } else {
      // Any other node ends the walk successfully, since it is taken as the root to which the
      // counts are relative.
      return 1;
    }
    n = n->children[0];
  }
  return 1;
}

}  // namespace

// A sampler or image of a variable: its unit in the variable's opaque
// symbol, counted through the structs and arrays on the way to it.
ir_node* lower_opaque_address(lower_state* s, ast_node* n, ast_symbol* symbol) {
  ir_symbol* is = lower_ir_symbol_of(s, symbol);
  if (!is) return nullptr;
  ir_type p = lower_pointer_type_for_class(symbol->variable_class);
  ir_node* a = ir_build_addr_of(s->ir, s->block, p, is);
  if (!a) return nullptr;
  uint32_t space = ir_type_address_space(p);
  // Other address spaces are not counted in units, so the symbol's address is the whole answer.
  if (space != IR_SPACE_SAMPLER && space != IR_SPACE_IMAGE) return a;
  uint64_t k = 0;
  ir_node* dynamic = nullptr;
  if (!opaque_units_before(s, n, p, space == IR_SPACE_SAMPLER ? ast_type_is_sampler : ast_type_is_image, &k, &dynamic))
    return nullptr;
  if (dynamic && !(a = ir_build_op2(s->ir, s->block, IR_OP_ADD, p, a, dynamic))) return nullptr;
  return lower_address_add_constant(s->ir, s->block, a, int64_t(k), 1);
}

ir_node* lower_block_element_address(lower_state* s, ast_node* e, ir_node* a, ir_node* index, int64_t k,
                                     uint32_t address_only) {
  // e is the matrix (or array) expression whose element is wanted.
  ast_node* base_node = e;
  const ast_type* mt = base_node->type;
  const ast_type* t = mt->element;
  uint32_t word = ast_lvalue_layout_word(e);
  uint32_t c = ast_lvalue_class(e);
  // A computed value has no address. A constant k just selects its operand, whether or not an
  // address was asked for; k is compared as unsigned, so a negative one is out of range too.
  if (a->opcode == IR_OP_BUILTIN_CONSTRUCTOR) {
    if (!index) return uint64_t(k) < ir_node_operand_count(a) ? ir_node_operand(a, uint32_t(k)) : nullptr;
    // A computed aggregate with a dynamic index goes through memory.
    ast_symbol* tmp = lower_new_temporary(s, "%matrix_spill_temp", 18, base_node->type);
    // For a run-time index the whole value is assigned to a temporary, whose address then becomes
    // the base.
    ast_node* slot = tmp ? lower_new_slot(s, tmp, base_node->type, 0) : nullptr;
    if (!slot || !lower_assign(s, slot, base_node)) return nullptr;
    a = lower_expression(slot, s, LOWER_ADDRESS);
    if (!a) return nullptr;
    // The temporary does not share the layout of the original variable. Clearing class and layout
    // word makes the stride below use plain column order, which must match how the temporary was
    // written.
    c = 0;
    word = 0;
  }
  uint32_t row_major = layout_row_major(word);
  // In row-major order, neighbouring columns are one component apart; otherwise they are a whole
  // padded column apart.
  uint64_t stride = row_major ? precision_scalar_bytes(t->precision)
                              : ast_type_padded_size(t, c, 0, packing_rule(word));
  ir_node* x;
  if (index) {
    ir_node* i = index_as_offset(s->ir, s->block, index, a->type);
    ir_node* sc = i ? address_constant(s->ir, s->block, a->type, stride) : nullptr;
    ir_node* m = sc ? ir_build_op2(s->ir, s->block, IR_OP_MUL, a->type, i, sc) : nullptr;
    x = m ? ir_build_op2(s->ir, s->block, IR_OP_ADD, a->type, a, m) : nullptr;
  } else {
    x = lower_address_add_constant(s->ir, s->block, a, k, stride);
  }
  if (!x) return nullptr;
  // In column order the components lie together, so the single address x is enough both to return
  // and to load from.
  if (!row_major) return address_only ? x : lower_load_value(s, e, t, x);
  ast_type* row = type_store_get(s->types, t->kind, ast_type_columns(mt), t->precision, t->is_unsigned);
  uint64_t row_stride = row ? ast_type_padded_size(row, c, 1, packing_rule(word)) : 0;
  uint32_t rows = ast_type_vector_size(t);
  ir_node* addresses[4];
  // Each component of the column lies one row further on. With 4-byte components and a row stride
  // of 16, column 2 starts at a + 8, and its components are at a + 8, a + 24 and a + 40.
  for (uint32_t j = 0; j < rows && j < 4; ++j) {
    addresses[j] = lower_address_add_constant(s->ir, s->block, x, j, row_stride);
    if (!addresses[j]) return nullptr;
  }
  // Bundles the addresses into one node. lower_op_index_address recognises this form and picks a
  // single operand from it, while the load below takes the whole bundle.
  ir_node* per_lane = ir_new_builtin_constructor(s->ir, s->block, rows, addresses);
  if (!per_lane || address_only) return per_lane;
  return lower_load_value(s, e, t, per_lane);
}
