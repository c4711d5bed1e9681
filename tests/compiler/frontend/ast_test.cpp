/*
 * Exercises the syntax-tree layer: child arrays, node constructors, the symbol behind an lvalue,
 * constant values, clones, scopes and symbol records. The fixture opens a front end on an empty
 * source for each test, so nodes and symbols come from one compile pool and errors land in its
 * log. Nothing is freed singly; the harness releases the pool at the end. The tests build small
 * trees by hand and read the record fields directly, so a change of layout or of a default value
 * shows up here.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "FrontendHarness.h"
#include "TypeStoreFixture.h"
#include "frontend/ast_node.h"
#include "frontend/ast_symbol.h"
#include "frontend/ast_type.h"

using vorn::test::FrontendHarness;

namespace {

class Ast : public vorn::test::TypeStoreFixture {
protected:
  mem_pool* pool() { return &h.pool_; }
  // A typed highp float of one slot. The type matters: the clone test shows that an untyped
  // constant cannot be cloned. memcpy stores the float's bit pattern instead of converting its
  // value.
  ast_node* constant(float v) {
    ast_node* c = ast_new_constant(pool(), 1);
    c->type = type_store_get(&store, TYPE_FLOAT, 1, PRECISION_HIGHP, 0);
    std::memcpy(ast_constant_slots(c), &v, 4);
    return c;
  }
  // The symbol has no type; the tests using it compare symbol pointers and names.
  ast_symbol* variable(const char* name) {
    return ast_symbol_new_variable(pool(), name, std::strlen(name), nullptr, SCOPE_LEVEL_LOCAL, 0, 0, 0);
  }
};

TEST_F(Ast, ChildArrayGrowth) {
  ast_node* list = ast_new_statement_list(pool());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->child_capacity, 1u);
  EXPECT_EQ(list->child_count, 0u);
  ast_node* kids[5];
  // The list starts with room for one child. The second append grows it to 4 and the fifth to 8;
  // those in between leave the array as it is.
  const uint32_t expected_capacity[5] = {1, 4, 4, 4, 8};
  for (int i = 0; i < 5; ++i) {
    kids[i] = ast_new_default(pool());
    ASSERT_TRUE(ast_node_append_child(&h.log_, list, kids[i], pool()));
    EXPECT_EQ(list->child_capacity, expected_capacity[i]) << i;
  }
  // Read back after both growths, to show that the earlier children were carried over in order.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(ast_node_child(list, i), kids[i]);
  ast_node* front = ast_new_default(pool());
  ASSERT_TRUE(ast_node_prepend_child(&h.log_, list, front, pool()));
  EXPECT_EQ(ast_node_child(list, 0), front);
  EXPECT_EQ(ast_node_child(list, 1), kids[0]);
  EXPECT_EQ(ast_node_child(list, 5), kids[4]);
  // Lowering the count to 2 keeps the capacity of 8, so the next append becomes the third child
  // without a new array.
  ASSERT_TRUE(ast_node_set_child_count(list, 2, pool()));
  EXPECT_EQ(list->child_capacity, 8u);
  ast_node** array = list->children;
  ASSERT_TRUE(ast_node_append_child(&h.log_, list, front, pool()));
  EXPECT_EQ(list->children, array);  // reused, no growth
  // A count above the capacity gets exactly that size, 20 and not a rounded 32. Existing children
  // are kept and the new places read as null.
  ASSERT_TRUE(ast_node_set_child_count(list, 20, pool()));
  EXPECT_EQ(list->child_capacity, 20u);
  EXPECT_EQ(ast_node_child(list, 2), front);
  EXPECT_EQ(ast_node_child(list, 19), nullptr);
}

TEST_F(Ast, ChildOverflowIsAResourceLimit) {
  ast_node* list = ast_new_statement_list(pool());
  // Count and capacity are forged to be equal, so the append has to grow, and twice 0x80000000 no
  // longer fits in 32 bits. The failure must come before the array is touched, since no such array
  // exists.
  list->child_capacity = 0x80000000u;
  list->child_count = 0x80000000u;
  // Position 0 is what the message prints as "0:1".
  list->position = 0;
  EXPECT_FALSE(ast_node_append_child(&h.log_, list, nullptr, pool()));
  EXPECT_EQ(list->child_count, 0x80000000u);
  EXPECT_EQ(h.log_text(), "0:1: F0003: Too many children for a node. Maximum allowed number is 4294967295\n");
}

TEST_F(Ast, ConstructorsSetKindOperatorAndPayload) {
  ast_node* x = constant(1);
  ast_node* swizzle = ast_new_unary(pool(), OP_SWIZZLE, x);
  // 255 lies outside the lane numbers 0 to 15, so a lane not yet chosen cannot be mistaken for
  // lane 0.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(ast_node_lanes(swizzle)[i], 255);
  ast_node* combine = ast_new_vector_combine(pool(), 2);
  EXPECT_EQ(combine->op, uint32_t(OP_VECTOR_COMBINE));
  EXPECT_EQ(ast_node_lanes(combine)[15], 255);
  // The child count runs up to the last argument that is not null: x, null, x keeps three children
  // with a gap in the middle, x alone gives one.
  ast_node* call = ast_new_builtin_call(pool(), 101, x, nullptr, x);
  EXPECT_EQ(ast_node_kind_of(call), uint32_t(AST_BUILTIN_CALL));
  EXPECT_EQ(call->child_count, 3u);
  EXPECT_EQ(ast_node_child(call, 1), nullptr);
  EXPECT_EQ(ast_new_builtin_call(pool(), 5, x, nullptr, nullptr)->child_count, 1u);
  // A break drops the operand it is given, while a return keeps its child place even when the
  // value is null.
  EXPECT_EQ(ast_new_jump(pool(), AST_BREAK, x)->child_count, 0u);
  EXPECT_EQ(ast_new_jump(pool(), AST_RETURN, nullptr)->child_count, 1u);
  ast_node* index = ast_new_index(pool(), x, x, x->type);
  EXPECT_EQ(index->op, uint32_t(OP_INDEX));
  EXPECT_EQ(index->type, x->type);
  // The twelve value slots are not counted as child capacity. Shifting by 40 puts each value above
  // the low 32 bits, so a slot cut to 32 bits would fail the check.
  ast_node* many = ast_new_constant(pool(), 12);
  for (int i = 0; i < 12; ++i) ast_constant_slots(many)[i] = uint64_t(i) << 40;
  EXPECT_EQ(many->child_capacity, 1u);
  EXPECT_EQ(ast_constant_slots(many)[11], uint64_t(11) << 40);
  // The mark shares the `kind` word with the node kind, so setting the kind must replace its own
  // bits and leave the mark.
  many->kind |= AST_READ_MARK;
  ast_node_set_kind(many, AST_SLOT);
  EXPECT_EQ(many->kind & AST_READ_MARK, AST_READ_MARK);
}

TEST_F(Ast, LvalueBaseSymbol) {
  ast_symbol* v = variable("v");
  ast_node* ref = ast_new_variable_ref(pool(), v);
  // The search passes through swizzle, member and index nodes by their first child until it meets
  // the variable.
  ast_node* member = ast_new_unary(pool(), OP_MEMBER, ref);
  ast_node* swizzle = ast_new_unary(pool(), OP_SWIZZLE, member);
  EXPECT_EQ(ast_lvalue_base_symbol(swizzle), v);
  EXPECT_EQ(ast_lvalue_base_symbol(ref), v);
  ast_node* indexed = ast_new_index(pool(), ref, constant(0), nullptr);
  EXPECT_EQ(ast_lvalue_base_symbol(ast_new_unary(pool(), OP_SWIZZLE, indexed)), v);
  // A call ends the search with null, as no variable stands behind its result.
  ast_node* call = ast_new_call(pool(), nullptr, 0);
  EXPECT_EQ(ast_lvalue_base_symbol(ast_new_unary(pool(), OP_SWIZZLE, call)), nullptr);
  EXPECT_EQ(ast_lvalue_base_symbol(nullptr), nullptr);
  // Slots: at the top any slot names its symbol; further down only the slot
  // of a parameter does.
  ast_symbol* param = ast_symbol_new_variable(pool(), "p", 1, nullptr, SCOPE_LEVEL_PARAMETER, 0, 0, 0);
  // A slot node carries its symbol as a pointer in payload[1], which is filled by hand here.
  ast_node* param_slot = ast_node_new(pool(), AST_SLOT, 0);
  param_slot->payload[1] = reinterpret_cast<uintptr_t>(param);
  ast_node* temp_slot = ast_node_new(pool(), AST_SLOT, 0);
  temp_slot->payload[1] = reinterpret_cast<uintptr_t>(v);
  EXPECT_EQ(ast_lvalue_base_symbol(temp_slot), v);
  EXPECT_EQ(ast_lvalue_base_symbol(ast_new_unary(pool(), OP_SWIZZLE, param_slot)), param);
  // The same slot named v when asked directly above; below a swizzle it gives null because v is a
  // local and not a parameter.
  EXPECT_EQ(ast_lvalue_base_symbol(ast_new_unary(pool(), OP_SWIZZLE, temp_slot)), nullptr);
}

TEST_F(Ast, ConstantValues) {
  ast_node* vec = ast_new_constructor(pool(), 2);
  vec->type = type_store_get(&store, TYPE_FLOAT, 2, PRECISION_HIGHP, 0);
  ast_node_set_child(vec, 0, constant(1));
  ast_node_set_child(vec, 1, constant(2));
  // Constant children are not enough for a vector constructor, while the struct constructor below,
  // with equal children, does count as constant.
  EXPECT_FALSE(ast_is_constant_value(vec));
  ast_node* st = ast_new_struct_constructor(pool(), 2);
  ast_node_set_child(st, 0, constant(1));
  ast_node_set_child(st, 1, constant(2));
  EXPECT_TRUE(ast_is_constant_value(st));
  // The same constructor node as `vec`, but its array type makes the answer depend on the first
  // argument, here the constant struct.
  ast_node* arr = ast_new_constructor(pool(), 2);
  arr->type = ast_type_new_array(pool(), st->children[0]->type, 2);
  ast_node_set_child(arr, 0, st);
  ast_node_set_child(arr, 1, vec);  // only the first argument is judged
  EXPECT_TRUE(ast_is_constant_value(arr));
}

TEST_F(Ast, Clones) {
  ast_node* shared = constant(3);
  // One node serves as both operands so that sharing shows: the deep clone makes a separate copy
  // for each use, the shallow one gets its own child array but points at the same node.
  ast_node* sum = ast_new_binary(pool(), shared, 12, shared);
  ast_node* deep = ast_tree_clone(pool(), sum);
  ASSERT_NE(deep, nullptr);
  EXPECT_NE(deep->children[0], shared);
  EXPECT_NE(deep->children[0], deep->children[1]);
  EXPECT_EQ(ast_constant_slots(deep->children[1])[0], ast_constant_slots(shared)[0]);
  ast_node* shallow = ast_node_clone(pool(), sum);
  EXPECT_NE(shallow->children, sum->children);
  EXPECT_EQ(shallow->children[0], shared);
  ast_node* untyped = ast_new_constant(pool(), 1);
  EXPECT_EQ(ast_node_clone(pool(), untyped), nullptr);
  ast_symbol* f = ast_symbol_new_function(pool(), "f", 1, nullptr, 0, nullptr);
  ast_node* call = ast_new_call(pool(), f, 0);
  // Each clone of a call counts as a further call of its function, so two clones bring the count
  // to 2.
  ast_node_clone(pool(), call);
  ast_node_clone(pool(), call);
  EXPECT_EQ(f->call_count, 2u);
}

TEST_F(Ast, Scopes) {
  ast_scope global;
  ASSERT_TRUE(ast_scope_init(&global, pool()));
  ast_symbol* a1 = variable("a");
  // The second "a" replaces the first in lookups but keeps its place: "a" stays at order 0 and "b"
  // at 1, although a2 went in last.
  ast_symbol* a2 = variable("a");
  ast_symbol* b = variable("b");
  ASSERT_TRUE(ast_scope_insert(&global, "a", 1, a1));
  ASSERT_TRUE(ast_scope_insert(&global, "b", 1, b));
  ASSERT_TRUE(ast_scope_insert(&global, "a", 1, a2));
  EXPECT_EQ(ast_scope_lookup_local(&global, "a", 1), a2);
  EXPECT_EQ(ast_scope_order_of(&global, "a", 1), 0u);
  EXPECT_EQ(ast_scope_order_of(&global, "b", 1), 1u);
  ast_scope* inner = ast_scope_push(&global);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(ast_scope_parent(inner), &global);
  EXPECT_EQ(ast_scope_lookup(inner, "b", 1), b);
  // The local lookup stays in its own scope, where the full lookup above went on to the parent.
  EXPECT_EQ(ast_scope_lookup_local(inner, "b", 1), nullptr);
  ast_symbol* shadow = variable("b");
  ASSERT_TRUE(ast_scope_insert(inner, "b", 1, shadow));
  EXPECT_EQ(ast_scope_lookup(inner, "b", 1), shadow);
  // A null scope is accepted: inserting fails and looking up finds nothing.
  EXPECT_FALSE(ast_scope_insert(nullptr, "x", 1, b));
  EXPECT_EQ(ast_scope_lookup(nullptr, "x", 1), nullptr);
  ast_scope_iter it;
  // Walks the global scope and counts the replacement a2 and b; meeting a1 in place of a2 would
  // leave the count at 1.
  ast_scope_iter_init(&it, &global);
  int seen = 0;
  while (ast_symbol* s = ast_scope_iter_next(&it)) seen += s == a2 || s == b;
  EXPECT_EQ(seen, 2);
}

TEST_F(Ast, SymbolRecords) {
  qualifier_block q{};
  // All bits are set first, so the reset has to clear them; just the top bit remains.
  q.word = 0xffffffffu;
  qualifier_block_reset(&q);
  EXPECT_EQ(q.word, 0x80000000u);
  EXPECT_EQ(q.location, 0xffffu);
  EXPECT_EQ(q.offset, 0xffffffffu);
  EXPECT_EQ(q.local_size_y, -1);
  // BUILTIN_ID_KEEP is a request and not an id: it sets the SYMBOL_KEEP flag and the id reads 0,
  // while an ordinary id such as 42 below is stored as given.
  ast_symbol* keep = ast_symbol_new_qualified_variable(pool(), "k", 1, nullptr, SCOPE_LEVEL_GLOBAL, 4, &q,
                                                       BUILTIN_ID_KEEP, 7);
  EXPECT_EQ(ast_symbol_builtin_id(keep), 0u);
  EXPECT_TRUE(keep->descriptor & SYMBOL_KEEP);
  EXPECT_EQ(ast_symbol_level(keep), SCOPE_LEVEL_GLOBAL);
  ast_symbol* coord = ast_symbol_new_variable(pool(), "gl_FragCoord", 12, nullptr, SCOPE_LEVEL_GLOBAL, 25, 42, 0);
  EXPECT_EQ(ast_symbol_builtin_id(coord), 42u);
  EXPECT_EQ(ast_symbol_kind(coord), uint32_t(SYMBOL_VARIABLE));
  EXPECT_EQ(coord->counter, 1u);
  EXPECT_EQ(coord->reserved_minus_one, -1);
  ast_symbol* family = ast_symbol_new_builtin_texture_family(pool(), "texture", 7, 17);
  EXPECT_EQ(ast_symbol_kind(family), uint32_t(SYMBOL_BUILTIN_TEXTURE_FAMILY));
  EXPECT_EQ(family->variable_class, 17u);
}

}  // namespace
