// Output type descriptions: generic, matrix, array, block and counter
// records with their codes, strides and offsets.
#include <gtest/gtest.h>

#include "TypeStoreFixture.h"
#include "frontend/type_description.h"

namespace vorn::test {
namespace {

// Turns hand-built types into description records and checks the numbers in them.
class TypeDescriptionTest : public TypeStoreFixture {
protected:
  // Allocates straight from the pool, with precision and signedness passed on as given, so highp
  // uint is TYPE_INT with is_unsigned 1.
  ast_type* basic(uint32_t kind, uint32_t n, int32_t precision, int32_t is_unsigned = 0) {
    return ast_type_new_basic(&h.pool_, kind, n, precision, is_unsigned);
  }
  // The caller hangs the result into owner->members. position is used both as the constructor's
  // argument and as the index, which keeps the two in step.
  ast_member* member(ast_type* owner, ast_type* type, const char* name, uint32_t position) {
    counted_name n{name, strlen(name)};
    qualifier_block q{};
    qualifier_block_reset(&q);
    ast_member* m = ast_member_new(&h.pool_, type, &n, owner, position, &q);
    m->index = position;
    return m;
  }
};

// The last number of each row combines x and a: x of 0, 1, 2, 3 adds 0, 1, 2, 4 and a of 0, 1, 3
// adds 8, 16, 32, so x 1 with a 1 gives 17.
TEST_F(TypeDescriptionTest, GenericRecords) {
  struct Case {
    const char* what;
    uint32_t kind, n;
    int32_t precision, is_unsigned;
    uint32_t p, x, a;
    qtk2_tpge expected;
  } cases[] = {
      {"highp vec3 in the default block", TYPE_FLOAT, 3, PRECISION_HIGHP, 0, 3, 0, 0, {1, 3, 2, 1, 16, 8}},
      {"flat mediump ivec2", TYPE_INT, 2, PRECISION_MEDIUMP, 0, 2, 2, 0, {2, 2, 1, 2, 4, 10}},
      {"centroid highp uint", TYPE_INT, 1, PRECISION_HIGHP, 1, 3, 1, 1, {3, 1, 2, 1, 4, 17}},
      {"sample bool, third interpolation", TYPE_BOOL, 4, PRECISION_HIGHP, 0, 0, 3, 3, {4, 4, 2, 0, 16, 36}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    qtk2_type out{};
    ASSERT_EQ(1, qtk2_type_from_ast_type(&h.pool_, basic(k.kind, k.n, k.precision, k.is_unsigned), 4, k.p, 0, 0,
                                         k.x, k.a, &out));
    ASSERT_NE(nullptr, out.tpge);
    EXPECT_EQ(nullptr, out.tpma);
    const qtk2_tpge& g = *out.tpge;
    EXPECT_EQ(k.expected.scalar_type, g.scalar_type);
    EXPECT_EQ(k.expected.vector_size, g.vector_size);
    EXPECT_EQ(k.expected.scalar_size, g.scalar_size);
    EXPECT_EQ(k.expected.precision, g.precision);
    EXPECT_EQ(k.expected.stride, g.stride);
    EXPECT_EQ(k.expected.aux_qualifier, g.aux_qualifier);
  }
  // A lowp float has no record: the call returns 0, and the pointer keeps the null it was
  // initialised with.
  qtk2_type lowp{};
  EXPECT_EQ(0, qtk2_type_from_ast_type(&h.pool_, basic(TYPE_FLOAT, 1, PRECISION_LOWP), 4, 1, 0, 0, 0, 0, &lowp));
  EXPECT_EQ(nullptr, lowp.tpge);
}

// Row-major storage of this matrix is two rows of three floats. A row fills 12 bytes, which std140
// rounds up to a stride of 16.
TEST_F(TypeDescriptionTest, RowMajorMatrixStrides) {
  ast_type* m = ast_type_new_matrix(&h.pool_, basic(TYPE_FLOAT, 2, PRECISION_HIGHP), 3);  // mat3x2
  qtk2_type out{};
  ASSERT_EQ(1, qtk2_type_from_ast_type(&h.pool_, m, 0, 3, 1, LAYOUT_STD140, 0, 0, &out));
  ASSERT_NE(nullptr, out.tpma);
  EXPECT_EQ(3, out.tpma->nof_columns);
  EXPECT_EQ(1u, out.tpma->is_row_major);
  EXPECT_EQ(16u, out.tpma->major_stride);
  EXPECT_EQ(16u, out.tpma->column.stride);
  EXPECT_EQ(2u, out.tpma->column.vector_size);
  qtk2_type cm{};
  // The same matrix column-major: under std430 a two-float column is not rounded to 16, so the
  // stride is 2 * 4 = 8.
  ASSERT_EQ(1, qtk2_type_from_ast_type(&h.pool_, m, 0, 3, 0, LAYOUT_STD430, 0, 0, &cm));
  EXPECT_EQ(0u, cm.tpma->is_row_major);
  EXPECT_EQ(cm.tpma->column.stride, cm.tpma->major_stride);
  EXPECT_EQ(8u, cm.tpma->major_stride);
}

// Covers a record nested three deep: block, member, array, element.
TEST_F(TypeDescriptionTest, StorageBlockWithAnArrayMember) {
  ast_type* block = ast_type_alloc(&h.pool_);
  block->kind = TYPE_INTERFACE_BLOCK;
  block->block_kind = 2;
  ast_type* arr = ast_type_new_array(&h.pool_, basic(TYPE_FLOAT, 1, PRECISION_HIGHP), 3);
  block->members = member(block, arr, "a", 0);
  qtk2_type out{};
  ASSERT_EQ(1, qtk2_type_from_ast_type(&h.pool_, block, 0, 3, 0, LAYOUT_STD430, 0, 0, &out));
  ASSERT_NE(nullptr, out.tpib);
  // The record has its own numbering. The block kind set to 2 above comes out as 1, and
  // LAYOUT_STD430 comes out as 7.
  EXPECT_EQ(7u, out.tpib->layout);
  EXPECT_EQ(1u, out.tpib->kind);
  ASSERT_EQ(1u, out.tpib->nof_members);
  const qtk2_member& a = out.tpib->members[0];
  EXPECT_EQ(0u, a.offset);
  EXPECT_EQ(std::string("a"), std::string(a.name.text, a.name.length));
  ASSERT_NE(nullptr, a.type.tpar);
  EXPECT_EQ(3u, a.type.tpar->array_size);
  ASSERT_NE(nullptr, a.type.tpar->element.tpge);
  // Elements are packed 4 bytes apart under std430; std140 would space them by 16.
  EXPECT_EQ(4u, a.type.tpar->element.tpge->stride);
  // The member's qualifiers were only reset, so 0xffff is what a member without a location
  // carries.
  EXPECT_EQ(0xffffu, a.location);
  EXPECT_EQ(0u, a.flags);
}

TEST_F(TypeDescriptionTest, CountersAndOpaqueKinds) {
  ast_type* counters = ast_type_new_array(&h.pool_, basic(TYPE_ATOMIC_UINT, 1, PRECISION_HIGHP), 4);
  qtk2_type out{};
  // The 8 passed in has to reach the counter record inside the array's element, because the array
  // record is checked only for its size.
  ASSERT_EQ(1, qtk2_type_for_symbol(&h.pool_, counters, 8, &out));
  ASSERT_NE(nullptr, out.tpar);
  EXPECT_EQ(4u, out.tpar->array_size);
  ASSERT_NE(nullptr, out.tpar->element.tpac);
  EXPECT_EQ(8u, out.tpar->element.tpac->offset);

  // The codes follow no formula from the AST kind (7 gives 5, 34 gives 88), so each pair is
  // written out.
  struct Case {
    uint32_t kind, code;
  } cases[] = {{7, 5}, {11, 8}, {21, 9}, {34, 88}, {52, 80}, {58, 85}, {59, 84}, {61, 62}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    qtk2_type s{};
    ASSERT_EQ(1, qtk2_type_from_ast_type(&h.pool_, ast_type_new_opaque(&store, k.kind, 0), 0, 3, 0, 0, 0, 0, &s));
    ASSERT_NE(nullptr, s.tpsa);
    EXPECT_EQ(k.code, s.tpsa->kind);
  }
}

}  // namespace
}  // namespace vorn::test
