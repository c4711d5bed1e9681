// Component addresses for a lane chosen at run time: the lane map of a
// swizzle is kept as a table in constant memory and read at the index.
#include <stdio.h>
#include <string.h>

#include "support/mem_pool.h"
#include "ir/ir_builder.h"
#include "lower/lower.h"

namespace {

ir_node* int32_constant(ir_context* c, ir_block* b, uint32_t value) {
  return ir_build_constant_u32(c, b, IR_TYPE_INT32, 1, &value);
}

// The table's symbol, with one <1 x i32> constant per lane made in the
// context's initialisation block; named after its first element node.
ir_symbol* lane_table(ir_context* c, const uint8_t* lanes, uint32_t count) {
  ir_node* values[16];
  for (uint32_t i = 0; i < count; ++i)
    if (!(values[i] = int32_constant(c, c->init_block, lanes[i]))) return nullptr;
  char name[32];
  snprintf(name, sizeof name, "const_swz_%u", ir_node_id(values[0]));
  char* copy = pool_strndup(c->pool, name, uint32_t(strlen(name)));
  if (!copy) return nullptr;
  return ir_symbol_create_initialised(c, copy, IR_SPACE_CONSTANT, 4 * uint64_t(count), 1, count, values);
}

}  // namespace

ir_node* lower_lane_address(lower_state* s, ir_node* base, const uint8_t* lanes, uint32_t count, ir_node* index,
                            uint32_t element_bytes) {
  if (count == 0 || count > 16) return nullptr;
  ir_context* c = s->ir;
  ir_block* b = s->block;
  ir_symbol* table = lane_table(c, lanes, count);
  if (!table) return nullptr;
  ir_type table_pointer = ir_type_make_pointer(IR_SIZE_64, IR_SPACE_CONSTANT);
  ir_type int64 = ir_type_make(IR_KIND_INT, IR_SIZE_64, 1);
  ir_node* i = index;
  if (ir_type_size_class(i->type) < IR_SIZE_32) i = ir_build_op1(c, b, IR_OP_SEXT, IR_TYPE_INT32, i);
  ir_node* four = i ? int32_constant(c, b, 4) : nullptr;
  ir_node* scaled = four ? ir_build_op2(c, b, IR_OP_MUL, IR_TYPE_INT32, i, four) : nullptr;
  ir_node* wide = scaled ? ir_build_op1(c, b, IR_OP_SEXT, int64, scaled) : nullptr;
  ir_node* offset = wide ? ir_build_op1(c, b, IR_OP_BITCAST, table_pointer, wide) : nullptr;
  ir_node* start = offset ? ir_build_addr_of(c, b, table_pointer, table) : nullptr;
  ir_node* entry = start ? ir_build_op2(c, b, IR_OP_ADD, table_pointer, start, offset) : nullptr;
  ir_node* lane = entry ? ir_build_load(c, b, IR_OP_LOAD, IR_TYPE_INT32, 1, entry) : nullptr;
  // The component's byte offset within the vector, never negative.
  ir_node* bytes = lane ? int32_constant(c, b, element_bytes) : nullptr;
  ir_node* within = bytes ? ir_build_op2(c, b, IR_OP_MUL, IR_TYPE_INT32, lane, bytes) : nullptr;
  uint32_t pointer_size = ir_type_size_class(base->type);
  ir_type as_int = ir_type_make(IR_KIND_INT, pointer_size, 1);
  ir_node* extended = within;
  if (within && pointer_size > IR_SIZE_32) extended = ir_build_op1(c, b, IR_OP_ZEXT, as_int, within);
  ir_node* step = extended ? ir_build_op1(c, b, IR_OP_BITCAST, base->type, extended) : nullptr;
  return step ? ir_build_op2(c, b, IR_OP_ADD, base->type, base, step) : nullptr;
}
