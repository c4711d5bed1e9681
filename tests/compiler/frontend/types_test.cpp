/*
 * Checks the front end's type objects from construction to memory layout. The fixture builds
 * vectors through a shared type store and puts matrices, arrays and records on top of them in the
 * harness's pool. The tests then compare pointers where sharing matters, and counts, operators,
 * sizes or offsets elsewhere. Because stored types are shared between callers, a test that needs
 * to alter one copies it first. The expected layout numbers depend on the rule, the variable class
 * and the matrix order together.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FrontendHarness.h"
#include "TypeStoreFixture.h"
#include "frontend/ast_type.h"

using vorn::test::FrontendHarness;

namespace {

// Short builders for types, so that the tests read like the declarations they describe.
class Types : public vorn::test::TypeStoreFixture {
protected:
  // Goes through the store, so two equal requests may return the same object; several tests below
  // compare the pointers.
  ast_type* basic(uint32_t kind, uint32_t size, int32_t precision = PRECISION_HIGHP) {
    return type_store_get(&store, kind, size, precision, 0);
  }
  // Columns come first, as in GLSL names: mat(2, 3) is mat2x3, two columns of vec3. The matrix's
  // element is the column vector.
  ast_type* mat(uint32_t columns, uint32_t rows, int32_t precision = PRECISION_HIGHP) {
    return ast_type_new_matrix(&h.pool_, basic(TYPE_FLOAT, rows, precision), columns);
  }
  ast_type* array(ast_type* element, uint32_t n) { return ast_type_new_array(&h.pool_, element, n); }

  // A struct (or block with block_kind >= 0) of the given member types.
  ast_type* record(std::initializer_list<ast_type*> members, uint32_t kind = TYPE_STRUCT, uint32_t block_kind = 0) {
    // The type is filled in by hand. identity is not set here, so a test that compares two records
    // must set it itself.
    ast_type* t = ast_type_alloc(&h.pool_);
    t->kind = kind;
    t->block_kind = block_kind;
    t->struct_name = "S";
    t->precision = 1;
    // tail holds the address of the link to fill next: first t->members, then the next field of
    // the newest member. Members are thus appended in argument order without a special case for
    // the first one.
    ast_member** tail = &t->members;
    uint32_t index = 0;
    for (ast_type* m : members) {
      qualifier_block q{};
      qualifier_block_reset(&q);
      ast_member* x = ast_member_new(&h.pool_, m, nullptr, t, 0, &q);
      // The members are all created with position 0; the index is what numbers them in list order.
      x->index = index++;
      *tail = x;
      tail = &x->next;
    }
    return t;
  }

  // Returns the member at place i, counted from 0. i must be below the number of members, because
  // the walk follows next without testing for the end of the list.
  ast_member* member(ast_type* t, uint32_t i) {
    ast_member* m = t->members;
    while (i--) m = m->next;
    return m;
  }
};

// Equal pointers mean a shared object. Sharing is checked for highp and mediump; lowp and
// unspecified precision give a new object per request, so pointer comparison cannot stand in for
// ast_type_equal.
TEST_F(Types, StoreSharesBasicTypes) {
  EXPECT_EQ(basic(TYPE_FLOAT, 4), basic(TYPE_FLOAT, 4));
  EXPECT_NE(basic(TYPE_FLOAT, 4, PRECISION_MEDIUMP), basic(TYPE_FLOAT, 4));
  EXPECT_NE(basic(TYPE_FLOAT, 4, PRECISION_LOWP), basic(TYPE_FLOAT, 4, PRECISION_LOWP));
  EXPECT_NE(basic(TYPE_FLOAT, 4, PRECISION_NONE), basic(TYPE_FLOAT, 4, PRECISION_NONE));
  ast_type* uint2 = type_store_get(&store, TYPE_INT, 2, PRECISION_HIGHP, 1);
  EXPECT_EQ(uint2->is_unsigned, 1);
  EXPECT_NE(uint2, basic(TYPE_INT, 2));
  // A bool has no signedness: the unsigned request lands on the same shared object as the plain
  // one, and its flag reads 0.
  EXPECT_EQ(type_store_get(&store, TYPE_BOOL, 1, PRECISION_MEDIUMP, 1), basic(TYPE_BOOL, 1, PRECISION_MEDIUMP));
  EXPECT_EQ(type_store_get(&store, TYPE_BOOL, 1, PRECISION_MEDIUMP, 1)->is_unsigned, 0);
  EXPECT_NE(basic(TYPE_FLOAT, 5), basic(TYPE_FLOAT, 5));  // outside the shared sizes
}

TEST_F(Types, DerivedTypes) {
  ast_type* arr = array(mat(3, 3), 2);
  // Changing the precision of mat3[2] has to rebuild the array and the matrix, since both reach
  // the precision through their element. The walk ends at the store's own mediump vec3.
  ast_type* medium = ast_type_with_precision(&store, arr, PRECISION_MEDIUMP);
  ASSERT_NE(medium, arr);
  ASSERT_EQ(medium->kind, uint32_t(TYPE_ARRAY));
  ASSERT_NE(medium->element, arr->element);
  EXPECT_EQ(medium->element->element, basic(TYPE_FLOAT, 3, PRECISION_MEDIUMP));
  // Asking for the precision a type already has leads back to the shared object, not to a copy.
  EXPECT_EQ(ast_type_with_precision(&store, basic(TYPE_INT, 2), PRECISION_HIGHP), basic(TYPE_INT, 2));
  // A matrix is not a vector, so resizing it yields null instead of a type.
  EXPECT_EQ(ast_type_resize_vector(&store, mat(2, 2), 3), nullptr);
  EXPECT_EQ(ast_type_resize_vector(&store, basic(TYPE_FLOAT, 2), 4), basic(TYPE_FLOAT, 4));
  ast_type* image = ast_type_new_opaque(&store, TYPE_IMAGE2D, 16);
  EXPECT_EQ(ast_type_unqualified(&h.pool_, image), image);
  // The float belongs to the store. Setting the alignment on it directly would change it for
  // everyone who asks for a highp float, hence the copy.
  ast_type* aligned = ast_type_copy(&h.pool_, basic(TYPE_FLOAT, 1));
  aligned->align_exponent = 4;
  ast_type* plain = ast_type_unqualified(&h.pool_, aligned);
  EXPECT_NE(plain, aligned);
  EXPECT_EQ(plain->align_exponent, 0);
  // For these three kinds the precision passed last does not decide the result: bool and sampler2D
  // give mediump, and the atomic counter gives highp.
  EXPECT_EQ(effective_precision(nullptr, basic(TYPE_BOOL, 1), PRECISION_LOWP), PRECISION_MEDIUMP);
  EXPECT_EQ(effective_precision(nullptr, ast_type_new_opaque(&store, TYPE_ATOMIC_UINT, 0), 1), PRECISION_HIGHP);
  EXPECT_EQ(effective_precision(nullptr, ast_type_new_opaque(&store, TYPE_SAMPLER2D, 0), 3), PRECISION_MEDIUMP);
}

TEST_F(Types, Counts) {
  ast_type* s = record({basic(TYPE_FLOAT, 3), array(basic(TYPE_FLOAT, 1), 2)});
  // One struct holds 3 + 2 = 5 components, and four of them make 20.
  EXPECT_EQ(ast_type_component_count(array(s, 4)), 20u);
  // A matrix counts one vector per column: 4 columns * 3 elements = 12.
  EXPECT_EQ(ast_type_vector_count(array(mat(4, 4), 3)), 12u);
  ast_type* samplers = record({array(ast_type_new_opaque(&store, TYPE_SAMPLER2D, 0), 3),
                               ast_type_new_opaque(&store, TYPE_SAMPLERCUBE, 0)});
  EXPECT_EQ(ast_type_sampler_count(samplers, TYPE_SAMPLER2D), 3u);
  // Kind 0 counts samplers of whatever kind: 3 in the array plus 1 cube. The member count below
  // ignores array sizes and stays 2.
  EXPECT_EQ(ast_type_sampler_count(samplers, 0), 4u);
  EXPECT_EQ(ast_type_member_count(samplers), 2u);
  EXPECT_EQ(ast_type_image_count(array(ast_type_new_opaque(&store, TYPE_IMAGE2D, 0), 5)), 5u);
  // Being a struct is not enough here: the record with a matrix member counts as an aggregate, the
  // one with a single int does not.
  EXPECT_TRUE(ast_type_is_aggregate(record({basic(TYPE_INT, 1), mat(2, 2)})));
  EXPECT_FALSE(ast_type_is_aggregate(record({basic(TYPE_INT, 1)})));
  EXPECT_TRUE(ast_type_is_sampler(array(ast_type_new_opaque(&store, TYPE_SAMPLEROESEXTERNAL, 0), 2)));
}

// Structs with the same members are still different types until their identity agrees.
TEST_F(Types, Equality) {
  ast_type* a = record({basic(TYPE_FLOAT, 1)});
  ast_type* b = record({basic(TYPE_FLOAT, 1)});
  a->identity = 1;
  b->identity = 2;
  EXPECT_FALSE(ast_type_equal(a, b, 0));
  b->identity = 1;
  EXPECT_TRUE(ast_type_equal(a, b, 0));
  // Precision and signedness count only when the matching flag is passed. Array size, tested last,
  // counts even with flags of 0.
  EXPECT_TRUE(ast_type_equal(basic(TYPE_FLOAT, 2, 2), basic(TYPE_FLOAT, 2, 3), 0));
  EXPECT_FALSE(ast_type_equal(basic(TYPE_FLOAT, 2, 2), basic(TYPE_FLOAT, 2, 3), TYPE_EQUAL_PRECISION));
  EXPECT_FALSE(ast_type_equal(basic(TYPE_INT, 1), type_store_get(&store, TYPE_INT, 1, 3, 1), TYPE_EQUAL_SIGNEDNESS));
  EXPECT_FALSE(ast_type_equal(array(basic(TYPE_INT, 1), 2), array(basic(TYPE_INT, 1), 3), 0));
}

// Each kind that compares by value has its own pair of == and != operators;
// every other kind takes the generic pair.
TEST(TypeKindTable, ComparisonOperatorsByKind) {
  struct row {
    uint32_t kind;
    uint32_t equal;
    uint32_t not_equal;
  };
  // The != code cannot be computed from the == code: matrix goes from 43 up to 44, but float goes
  // from 41 down to 40. Int and bool share one pair.
  const row rows[] = {
      {TYPE_FLOAT, 41, 40},  {TYPE_INT, 42, 39},       {TYPE_BOOL, 42, 39},   {TYPE_MATRIX, 43, 44},
      {TYPE_STRUCT, 45, 46}, {TYPE_ARRAY, 47, 48},     {TYPE_UNKNOWN, 23, 24}, {TYPE_VOID, 23, 24},
      {TYPE_IMAGE2D, 23, 24}, {TYPE_UNRESOLVED_ARRAY, 23, 24},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.kind);
    // The kind alone selects the operators, so an otherwise zeroed type is enough.
    ast_type type{};
    type.kind = r.kind;
    EXPECT_EQ(ast_equality_operator_for_type(&type), r.equal);
    EXPECT_EQ(ast_inequality_operator_for_type(&type), r.not_equal);
  }
}

TEST(TypeKindTable, RowsAndFlags) {
  EXPECT_STREQ(type_kind_name(21), "samplerOESExternal");
  EXPECT_STREQ(type_kind_name(61), "usampler2DMSArray");
  EXPECT_STREQ(type_kind_name(5), "mat");
  // Sums the flags over the whole table. This needs predicates that return exactly 0 or 1, and a
  // new sampler or image kind changes the totals below.
  int samplers = 0, images = 0;
  for (uint32_t k = 0; k < TYPE_KIND_COUNT; ++k) {
    samplers += type_kind_is_sampler(k);
    images += type_kind_is_image(k);
  }
  EXPECT_EQ(samplers, 33);
  EXPECT_EQ(images, 18);
  EXPECT_TRUE(type_kind_allows_default_precision(TYPE_ATOMIC_UINT));
  EXPECT_FALSE(type_kind_allows_default_precision(TYPE_BOOL));
  ast_type sampler{};
  sampler.kind = TYPE_SAMPLER2D;
  EXPECT_EQ(ast_equality_operator_for_type(&sampler), 23u);
  EXPECT_EQ(ast_inequality_operator_for_type(&sampler), 24u);
  EXPECT_EQ(texture_builtin_uses_implicit_lod(150), 0);
  EXPECT_EQ(texture_builtin_uses_implicit_lod(144), 1);
}

// Layout cases: alignment, size and stride under one rule.
struct layout_expectation {
  const char* what;
  // In the rows below, 0 is shared, 1 packed, 2 std140 and 3 std430.
  uint32_t rule;
  // 4 for the rows measured in bytes, 16 for the input rows, which are measured in slots.
  uint32_t variable_class;
  uint32_t row_major;
  uint64_t alignment;
  uint64_t size;
  // Distance between array elements of this type. It can exceed the size rounded to the alignment:
  // a std140 float has size 4 and alignment 4 but stride 16.
  uint64_t stride;
};

TEST_F(Types, LayoutsOfTheRules) {
  ast_type* f = basic(TYPE_FLOAT, 1);
  ast_type* v3 = basic(TYPE_FLOAT, 3);
  // The size leaves out padding after the last element: under std140 it is 3 * 16 + 4 = 52, and
  // the padded size is 64. Under std430 both are 4 * 4 = 16.
  ast_type* f4 = array(f, 4);
  // std430 gives 2 * 16 + 12 = 44, padded to 48, while std140 and shared count the last column in
  // full for 48. Packed drops the gaps, 3 * 12 = 36, yet keeps the alignment of 16.
  ast_type* m3 = mat(3, 3);
  // Stored row-major it becomes three rows of vec2, so the alignment falls to 8 and the size is 3
  // * 8 = 24.
  ast_type* m2x3 = mat(2, 3);  // two columns of vec3
  ast_type* mv2 = basic(TYPE_FLOAT, 2, PRECISION_MEDIUMP);
  // Mediump components take 2 bytes: size 3 * 2 = 6, aligned and padded like four components, to
  // 8.
  ast_type* mv3 = basic(TYPE_FLOAT, 3, PRECISION_MEDIUMP);
  // Under std140 the float slips into the last 4 bytes of the vec3's slot, for 16 in total. Under
  // shared it starts at 16, so the size is 20 and the stride 32.
  ast_type* s = record({v3, f});
  // As an input it takes one slot per column, 2 * 4 = 8, with alignment 1.
  ast_type* m4x2 = array(mat(4, 4), 2);
  ast_type* block = record({basic(TYPE_FLOAT, 4), f}, TYPE_INTERFACE_BLOCK, 1);
  // The array length does not multiply a block's size: three blocks still report 16 + 4 = 20,
  // padded to 32.
  ast_type* blocks = array(block, 3);
  ast_type* wide = ast_type_copy(&h.pool_, f);
  // The exponent means 2^5 = 32 bytes. It raises alignment and stride but leaves the size at 4,
  // and it has no effect on an input.
  wide->align_exponent = 5;
  struct row {
    ast_type* type;
    layout_expectation e;
  } rows[] = {
      {f, {"float std140", 2, 4, 0, 4, 4, 16}},
      {f4, {"float[4] std140", 2, 4, 0, 16, 52, 64}},
      {f4, {"float[4] std430", 3, 4, 0, 4, 16, 16}},
      {m3, {"mat3 std140", 2, 4, 0, 16, 48, 48}},
      {m3, {"mat3 std430", 3, 4, 0, 16, 44, 48}},
      {m3, {"mat3 shared", 0, 4, 0, 16, 48, 48}},
      {m2x3, {"mat2x3 row-major std430", 3, 4, 1, 8, 24, 24}},
      {v3, {"vec3 packed", 1, 4, 0, 16, 12, 12}},
      {m3, {"mat3 packed", 1, 4, 0, 16, 36, 36}},
      {s, {"struct{vec3;float} std140", 2, 4, 0, 16, 16, 16}},
      {s, {"struct{vec3;float} shared", 0, 4, 0, 16, 20, 32}},
      {mv2, {"mediump vec2", 3, 4, 0, 4, 4, 4}},
      {mv3, {"mediump vec3", 3, 4, 0, 8, 6, 8}},
      {m4x2, {"input mat4[2]", 0, 16, 0, 1, 8, 8}},
      {blocks, {"uniform block[3]", 2, 4, 0, 16, 20, 32}},
      {wide, {"float aligned to 32", 3, 4, 0, 32, 4, 32}},
      {wide, {"input float aligned", 3, 16, 0, 1, 1, 1}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.e.what);
    // The rule goes last in these calls although it comes first in the row.
    EXPECT_EQ(ast_type_alignment(r.type, r.e.variable_class, r.e.row_major, r.e.rule), r.e.alignment);
    EXPECT_EQ(ast_type_size(r.type, r.e.variable_class, r.e.row_major, r.e.rule), r.e.size);
    EXPECT_EQ(ast_type_padded_size(r.type, r.e.variable_class, r.e.row_major, r.e.rule), r.e.stride);
  }
}

TEST_F(Types, MemberOffsets) {
  ast_type* f = basic(TYPE_FLOAT, 1);
  ast_type* v3 = basic(TYPE_FLOAT, 3);
  ast_type* s = record({v3, f});
  EXPECT_EQ(ast_member_offset(member(s, 1), 4, 0, LAYOUT_STD140), 12);
  EXPECT_EQ(ast_member_offset(member(s, 1), 4, 0, LAYOUT_SHARED), 16);
  EXPECT_EQ(ast_member_offset(member(s, 1), 4, 0, LAYOUT_PACKED), 12);
  // std140: an array member is 16-aligned and its stride is 16.
  ast_type* t = record({f, array(f, 2), v3, mat(2, 2), f});
  // std140: the array's two slots fill 16 to 48, the vec3 starts at 48 and ends at 60, the mat2
  // moves up to 64, and its two 16-byte columns end at 96.
  EXPECT_EQ(ast_member_offset(member(t, 1), 4, 0, LAYOUT_STD140), 16);
  EXPECT_EQ(ast_member_offset(member(t, 2), 4, 0, LAYOUT_STD140), 48);
  EXPECT_EQ(ast_member_offset(member(t, 3), 4, 0, LAYOUT_STD140), 64);
  EXPECT_EQ(ast_member_offset(member(t, 4), 4, 0, LAYOUT_STD140), 96);
  // std430: the array needs only 4-byte alignment and ends at 12, the vec3 goes to 16 and ends at
  // 28, and the mat2 aligns to 8, filling 32 to 48.
  EXPECT_EQ(ast_member_offset(member(t, 1), 4, 0, LAYOUT_STD430), 4);
  EXPECT_EQ(ast_member_offset(member(t, 2), 4, 0, LAYOUT_STD430), 16);
  EXPECT_EQ(ast_member_offset(member(t, 3), 4, 0, LAYOUT_STD430), 32);
  EXPECT_EQ(ast_member_offset(member(t, 4), 4, 0, LAYOUT_STD430), 48);
  // A block member's own row-major bit decides its matrix layout.
  ast_type* b = record({mat(2, 3), f}, TYPE_INTERFACE_BLOCK, 1);
  EXPECT_EQ(ast_member_offset(member(b, 1), 4, 0, LAYOUT_STD430), 32);
  // The row-major argument stays 0 in both calls, so only this bit can move the float: two 16-byte
  // columns end at 32, three 8-byte rows end at 24.
  member(b, 0)->qualifiers.word |= QUAL_ROW_MAJOR;
  EXPECT_EQ(ast_member_offset(member(b, 1), 4, 0, LAYOUT_STD430), 24);
  // This member names s as its owner but is not in its list, so the search finds nothing and
  // answers -1.
  ast_member stray{};
  stray.owner = s;
  EXPECT_EQ(ast_member_offset(&stray, 4, 0, LAYOUT_STD140), -1);
}

}  // namespace
