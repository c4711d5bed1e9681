// Atomic counters: each binding's memory is found through the driver's
// table of 64-bit addresses, one per binding, and a counter is a 32-bit word
// at its layout offset there. Array elements reach the call as a pending
// byte offset rather than through the address, which the table does not
// have.
#include "frontend/ast_node.h"
#include "frontend/ast_symbol.h"
#include "frontend/ast_type.h"
#include "ir/ir_builder.h"
#include "lower/lower.h"

ir_node* lower_builtin_op2(ir_context* c, ir_block* b, ast_node* call, uint32_t opcode, ir_node* a0, ir_node* a1) {
  return ir_build_op2(c, b, opcode, lower_ir_type(call->type), a0, a1);
}

ir_node* lower_builtin_op3(ir_context* c, ir_block* b, ast_node* call, uint32_t opcode, ir_node* a0, ir_node* a1,
                           ir_node* a2) {
  return ir_build_op3(c, b, opcode, lower_ir_type(call->type), a0, a1, a2);
}

int lower_counter_offset_pending(lower_state* s, ir_node* offset) {
  if (!s->counter_slot) {
    s->counter_slot = offset;
    return 1;
  }
  ir_node* sum = ir_build_op2(s->ir, s->block, IR_OP_ADD, offset->type, s->counter_slot, offset);
  if (!sum) return 0;
  s->counter_slot = sum;
  return 1;
}

ir_node* lower_builtin_atomic_counter(ir_context* c, ir_block* b, ast_node* call, ast_symbol* counter,
                                      ir_node** pending, uint32_t opcode) {
  if (!counter) return nullptr;
  ir_symbol* table = ir_module_find_symbol(c, "gl_vorn_AtomicCounters", IR_SPACE_UNIFORM);
  if (!table) return nullptr;
  uint64_t binding = counter->qualifiers.binding == 0xffff ? 0 : counter->qualifiers.binding;
  uint32_t offset_bytes = counter->qualifiers.offset == 0xffffffffu ? 0 : counter->qualifiers.offset;
  uint32_t slot_bytes = uint32_t(binding * 8);
  ir_type p32 = ir_type_make_pointer(IR_SIZE_32, IR_SPACE_UNIFORM);
  ir_type p64 = ir_type_make_pointer(IR_SIZE_64, IR_SPACE_GLOBAL);
  ir_type i64 = ir_type_make(IR_KIND_INT, IR_SIZE_64, 1);
  ir_node* slot = ir_build_constant_u32(c, b, IR_TYPE_INT32, 1, &slot_bytes);
  ir_node* table_address = slot ? ir_build_addr_of(c, b, p32, table) : nullptr;
  ir_node* entry = table_address ? ir_build_op2(c, b, IR_OP_ADD, p32, table_address, slot) : nullptr;
  ir_node* base = entry ? ir_build_load(c, b, IR_OP_LOAD, p64, 1, entry) : nullptr;
  uint64_t layout_offset = offset_bytes;
  ir_node* offset = base ? ir_build_constant_u64(c, b, i64, 1, &layout_offset) : nullptr;
  if (offset && pending && *pending) {
    ir_node* element = *pending;
    if (ir_type_size_class(element->type) != IR_SIZE_64 || ir_type_kind(element->type) != IR_KIND_INT)
      element = ir_build_op1(c, b, IR_OP_SEXT, i64, element);
    offset = element ? ir_build_op2(c, b, IR_OP_ADD, i64, offset, element) : nullptr;
    *pending = nullptr;
  }
  ir_node* address = offset ? ir_build_op2(c, b, IR_OP_ADD, p64, base, offset) : nullptr;
  if (!address) return nullptr;
  ir_type t = lower_ir_type(call->type);
  switch (opcode) {
    case IR_OP_ATOMIC_INC: return ir_build_op1(c, b, IR_OP_ATOMIC_INC, t, address);
    case IR_OP_ATOMIC_DEC: {
      // The decrement yields the value before it; the call wants the one after.
      ir_node* before = ir_build_op1(c, b, IR_OP_ATOMIC_DEC, t, address);
      uint32_t minus_one = 0xffffffffu;
      ir_node* k = before ? ir_build_constant_u32(c, b, t, 1, &minus_one) : nullptr;
      return k ? ir_build_op2(c, b, IR_OP_ADD, t, before, k) : nullptr;
    }
    default: {
      // An OR with zero reads the counter atomically without changing it.
      uint32_t zero = 0;
      ir_node* z = ir_build_constant_u32(c, b, t, 1, &zero);
      return z ? ir_build_op2(c, b, IR_OP_ATOMIC_OR, t, address, z) : nullptr;
    }
  }
}

int lower_is_counter_element(const ast_node* n) {
  const ast_type* t = n->type;
  while (t && (t->kind == TYPE_ARRAY || t->kind == TYPE_UNRESOLVED_ARRAY) && t->element) t = t->element;
  return t && t->kind == TYPE_ATOMIC_UINT;
}

ir_node* lower_counter_element_address(lower_state* s, ast_node* n, ir_node* a, ir_node* index) {
  // Each counter is 4 bytes; an element of an array of arrays spans all the
  // counters beneath it.
  uint64_t stride = 4;
  for (const ast_type* t = n->type; t && t->kind == TYPE_ARRAY && t->element; t = t->element) stride *= t->dims.count;
  ir_node* offset;
  ast_node* in = n->children[1];
  if (ast_node_kind_of(in) == AST_CONSTANT) {
    uint32_t k = uint32_t(uint64_t(in->payload[0]) * stride);
    offset = ir_build_constant_u32(s->ir, s->block, IR_TYPE_INT32, 1, &k);
  } else {
    ir_node* i = index;
    uint32_t have = ir_type_size_class(i->type);
    if (have < IR_SIZE_32) i = ir_build_op1(s->ir, s->block, IR_OP_SEXT, IR_TYPE_INT32, i);
    else if (have > IR_SIZE_32) i = ir_build_op1(s->ir, s->block, IR_OP_ITRUNC, IR_TYPE_INT32, i);
    uint32_t k = uint32_t(stride);
    ir_node* sc = i ? ir_build_constant_u32(s->ir, s->block, IR_TYPE_INT32, 1, &k) : nullptr;
    offset = sc ? ir_build_op2(s->ir, s->block, IR_OP_MUL, IR_TYPE_INT32, i, sc) : nullptr;
  }
  if (!offset || !lower_counter_offset_pending(s, offset)) return nullptr;
  return a;
}
