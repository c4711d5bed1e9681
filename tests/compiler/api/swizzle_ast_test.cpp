/*
 * Builds small syntax trees by hand, without parsing a shader, and checks how two vectors become
 * one and how a node's position becomes a line number in a message. The fixture gives each test a
 * fresh pool and a type store on top of it. Nodes, array types and the message log are made from
 * that same pool, so releasing it in TearDown is the whole cleanup.
 */
#include <gtest/gtest.h>

#include "TestHeap.h"
#include "support/message_log.h"
#include "support/swizzle.h"
#include "frontend/ast_node.h"
#include "frontend/ast_type.h"

using vornoc_test::TestRoot;

namespace {

class SyntaxTreeLanes : public ::testing::Test, protected TestRoot {
protected:
    mem_pool pool;
    type_store store;
    void SetUp() override
    {
        ASSERT_EQ(1, pool_init(&pool, 0, &root));
        ASSERT_TRUE(type_store_init(&store, &pool));
    }
    void TearDown() override { pool_release(&pool); }

    ast_node *value(uint32_t lanes)
    {
        return ast_new_default_value(&pool, type_store_get(&store, TYPE_FLOAT, lanes, PRECISION_HIGHP, 0));
    }

    static std::vector<int> lanesOf(ast_node *n)
    {
        const uint8_t *l = ast_node_lanes(n);
        return std::vector<int>(l, l + 16);
    }
};

TEST_F(SyntaxTreeLanes, ConcatJoinsTwoVectorsThroughSwizzles)
{
    ast_node *a = value(2);
    ast_node *b = value(3);
    ast_node *origin = ast_node_new(&pool, AST_CONSTANT, 0);
    ASSERT_TRUE(a && b && origin);
    origin->position = 77;
    ast_node *joined = ast_concat_vectors(&pool, &store, a, b, origin);
    ASSERT_NE(nullptr, joined);
    EXPECT_EQ((uint32_t)AST_VECTOR_COMBINE, ast_node_kind_of(joined));
    EXPECT_EQ(5u, ast_type_vector_size(joined->type));
    EXPECT_EQ(77u, joined->position);
    const int U = 255;
    // On the combine node a lane names the operand it comes from: 0 twice for the two lanes of a,
    // 1 three times for b. 255 marks a lane without a source.
    EXPECT_EQ((std::vector<int>{0, 0, 1, 1, 1, U, U, U, U, U, U, U, U, U, U, U}), lanesOf(joined));
    ASSERT_EQ(2u, ast_node_child_count(joined));
    ast_node *first = ast_node_child(joined, 0);
    ast_node *second = ast_node_child(joined, 1);
    EXPECT_EQ((uint32_t)AST_UNARY, ast_node_kind_of(first));
    EXPECT_EQ((uint32_t)OP_SWIZZLE, first->op);
    EXPECT_EQ(a, ast_node_child(first, 0));
    EXPECT_EQ(b, ast_node_child(second, 0));
    EXPECT_EQ(joined->type, first->type);
    EXPECT_EQ(77u, second->position);
    EXPECT_EQ((std::vector<int>{0, 1, U, U, U, U, U, U, U, U, U, U, U, U, U, U}), lanesOf(first));
    // On a swizzle a lane names the source lane. The lanes of b start after the two of a, so
    // result lanes 2 to 4 read lanes 0 to 2 of b.
    EXPECT_EQ((std::vector<int>{U, U, 0, 1, 2, U, U, U, U, U, U, U, U, U, U, U}), lanesOf(second));
    EXPECT_FALSE(ast_is_texture_call(joined));
}

TEST_F(SyntaxTreeLanes, ConcatWithMissingOrUnfitOperands)
{
    ast_node *a = value(2);
    ast_node *origin = ast_node_new(&pool, AST_CONSTANT, 0);
    // With one operand missing, the other comes back as the same node, with no combine around it.
    EXPECT_EQ(a, ast_concat_vectors(&pool, &store, a, nullptr, origin));
    EXPECT_EQ(a, ast_concat_vectors(&pool, &store, nullptr, a, origin));
    ast_node *array = ast_new_default_value(&pool, ast_type_new_array(&pool, a->type, 3));
    EXPECT_EQ(nullptr, ast_concat_vectors(&pool, &store, array, a, origin));
}

TEST_F(SyntaxTreeLanes, MessagesAtNodeUseItsPosition)
{
    const char source[] = "ab\ncd\nef";
    int32_t lengths[] = {8};
    message_log log;
    ASSERT_EQ(1, message_log_init(&log, &pool, source, lengths, 1));
    ast_node *node = ast_node_new(&pool, AST_CONSTANT, 0);
    node->position = 7;
    ASSERT_EQ(1, message_log_error_at(&log, 18, node, "bad %s\n", "thing"));
    ASSERT_EQ(1, message_log_warning_at(&log, 1, node, "odd\n"));
    char text[128];
    message_log_copy_text(&log, text, sizeof text);
    EXPECT_STREQ("0:3: S0001: bad thing\n0:3: Warning: odd\n", text);
}

} // namespace
