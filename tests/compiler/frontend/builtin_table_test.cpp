// The built-in function tables: which names a version and its extensions
// bring, and the overloads created from their rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "FrontendHarness.h"
#include "frontend/ast_symbol.h"
#include "frontend/ast_type.h"
#include "frontend/builtin_table.h"

namespace vorn::test {
namespace {

// Loads the tables straight into a context, without parsing a shader, and examines the families
// put into the scope and the overloads made from the rows. The tests call load first, often
// several times in one test, then ask family for what a name lookup finds and overloads for what a
// call in that stage could choose from. These two can differ: a name may be known while no
// overload fits the stage. The context points into the harness, the type store and the scope of
// the fixture, so each load sets all of them up again.
class BuiltinTableTest : public ::testing::Test {
protected:
  // Loads the tables for a version, stage and the extensions enabled.
  void load(uint32_t version, uint32_t stage, std::vector<uint32_t> extensions = {}, bool rows_only = false) {
    ASSERT_TRUE(h.open(""));
    ASSERT_TRUE(type_store_init(&store, &h.pool_));
    ASSERT_TRUE(ast_scope_init(&global, &h.pool_));
    h.ext_->version = version;
    // Only the listed entries are set; nothing here switches off what a load before enabled, so
    // that is left to the open above.
    for (uint32_t e : extensions) h.ext_->state[e] = EXTENSION_ENABLED;
    // Drops the rows and counts of the load before.
    c = builtin_context{};
    c.pool = &h.pool_;
    c.log = &h.log_;
    c.types = &store;
    c.ext = h.ext_;
    c.scope = &global;
    c.stage_kind = stage;
    c.rows_only = rows_only;
    ASSERT_EQ(1, builtin_table_load(&c));
  }

  // Searches the enclosing scopes as well, unlike ast_scope_lookup_local.
  ast_symbol* family(const char* name) { return ast_scope_lookup(&global, name, uint32_t(strlen(name))); }

  std::vector<ast_symbol*> overloads(const char* name) {
    ast_symbol* head = nullptr;
    // EXPECT and not ASSERT, because the fatal macros cannot be used in a function that returns a
    // value. A family without an overload for the stage gives an empty vector.
    EXPECT_EQ(1, builtin_instantiate(&c, name, uint32_t(strlen(name)), &head, nullptr));
    std::vector<ast_symbol*> out;
    for (ast_symbol* s = head; s; s = s->next) out.push_back(s);
    return out;
  }

  static std::vector<uint32_t> directions(const ast_symbol* s) {
    std::vector<uint32_t> out;
    for (const ast_member* m = s->parameters; m; m = m->next) out.push_back(m->qualifiers.direction);
    return out;
  }

  FrontendHarness h;
  type_store store{};
  ast_scope global{};
  builtin_context c{};
};

TEST_F(BuiltinTableTest, Essl100FamiliesLiveInAScopeAboveTheGlobalOne) {
  load(LANGUAGE_ESSL100, 2);
  EXPECT_EQ(51u, c.family_count);
  ast_symbol* t = family("texture2D");
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(uint32_t(SYMBOL_BUILTIN_TEXTURE_FAMILY), ast_symbol_kind(t));
  EXPECT_EQ(uint32_t(SYMBOL_BUILTIN_FAMILY), ast_symbol_kind(family("dot")));
  // The plain lookup finds the family and the local one does not, which shows that it lives in an
  // outer scope.
  EXPECT_EQ(nullptr, ast_scope_lookup_local(&global, "texture2D", 9));
  EXPECT_EQ(nullptr, family("texture"));
  EXPECT_EQ(nullptr, family("trunc"));
}

TEST_F(BuiltinTableTest, Essl300HasTheNewNamesAndNotTheOldTextureOnes) {
  load(LANGUAGE_ESSL300, 2);
  // From ESSL 3.00 on the local lookup succeeds: the family is in the global scope itself.
  EXPECT_NE(nullptr, ast_scope_lookup_local(&global, "texture", 7));
  EXPECT_NE(nullptr, family("outerProduct"));
  EXPECT_EQ(nullptr, family("texture2D"));
  EXPECT_EQ(nullptr, family("bitfieldExtract"));
  EXPECT_EQ(nullptr, family("texture3D")) << "GL_OES_texture_3D is not defined for ESSL 3.00";
}

TEST_F(BuiltinTableTest, ExtensionRowsFollowTheExtensionState) {
  load(LANGUAGE_ESSL310, 2);
  EXPECT_NE(nullptr, family("imageLoad"));
  EXPECT_EQ(nullptr, family("imageAtomicAdd"));
  EXPECT_EQ(nullptr, family("fma"));
  load(LANGUAGE_ESSL310, 2, {27, 24});
  EXPECT_NE(nullptr, family("imageAtomicAdd"));
  EXPECT_NE(nullptr, family("textureGatherOffsets"));
  // Extension 32 is enabled by hand here and still brings nothing, since the version must define
  // the extension too. The same state under ESSL 1.00 brings texture3D.
  load(LANGUAGE_ESSL300, 2, {32});
  EXPECT_EQ(nullptr, family("texture3D"));
  load(LANGUAGE_ESSL100, 2, {32});
  EXPECT_NE(nullptr, family("texture3D"));
}

TEST_F(BuiltinTableTest, OverloadsComeInRowOrderByVectorSize) {
  load(LANGUAGE_ESSL100, 2);
  std::vector<ast_symbol*> lt = overloads("lessThan");
  ASSERT_EQ(6u, lt.size());
  // i % 3 + 2 runs 2, 3, 4, 2, 3, 4: the first three overloads compare float vectors, the last
  // three int vectors, and all return a bool vector of the same size.
  for (uint32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(121u, lt[i]->op);
    EXPECT_EQ(uint32_t(TYPE_BOOL), lt[i]->type->kind);
    EXPECT_EQ(i % 3 + 2, ast_type_vector_size(lt[i]->type));
    ASSERT_NE(nullptr, lt[i]->parameters);
    EXPECT_EQ(uint32_t(i < 3 ? TYPE_FLOAT : TYPE_INT), lt[i]->parameters->type->kind);
    EXPECT_EQ(i % 3 + 2, ast_type_vector_size(lt[i]->parameters->type));
    EXPECT_EQ(PRECISION_HIGHP, lt[i]->parameters->type->precision);
  }
  // genType ranges over sizes 1 to 4; the scalar-divisor row comes first.
  std::vector<ast_symbol*> mod = overloads("mod");
  // Two rows of four sizes each: mod[3] is mod(vec4, float) and mod[7] is mod(vec4, vec4).
  ASSERT_EQ(8u, mod.size());
  EXPECT_EQ(1u, ast_type_vector_size(mod[0]->type));
  EXPECT_EQ(4u, ast_type_vector_size(mod[3]->type));
  EXPECT_EQ(1u, ast_type_vector_size(mod[3]->parameters->next->type));
  EXPECT_EQ(4u, ast_type_vector_size(mod[7]->parameters->next->type));
}

TEST_F(BuiltinTableTest, OutputAndInOutParameters) {
  load(LANGUAGE_ESSL310, 4);
  struct Case {
    const char* name;
    std::vector<uint32_t> directions;
  } cases[] = {
      {"frexp", {1, 2}},          {"modf", {1, 2}},
      {"uaddCarry", {1, 1, 2}},   {"umulExtended", {1, 1, 2, 2}},
      {"atomicAdd", {3, 1}},      {"atomicCompSwap", {3, 1, 1}},
      {"ldexp", {1, 1}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<ast_symbol*> o = overloads(k.name);
    // With no overloads the loop below would pass without checking anything.
    ASSERT_FALSE(o.empty());
    for (ast_symbol* s : o) EXPECT_EQ(k.directions, directions(s));
  }
  std::vector<ast_symbol*> umul = overloads("umulExtended");
  // Both halves of the product leave through the out parameters, so the function itself returns
  // nothing.
  EXPECT_EQ(uint32_t(TYPE_VOID), umul[0]->type->kind);
  EXPECT_EQ(1, umul[0]->parameters->type->is_unsigned);
}

TEST_F(BuiltinTableTest, StageFlagsDecideWhatACallSees) {
  load(LANGUAGE_ESSL100, 1, {30});
  // The extension makes the name known in this stage too, but no overload of it can be called
  // there.
  ASSERT_NE(nullptr, family("dFdx"));
  EXPECT_TRUE(overloads("dFdx").empty());
  EXPECT_EQ(1u, overloads("texture2DLod").size());
  EXPECT_EQ(2u, overloads("texture2D").size());  // no bias form outside fragment shaders

  load(LANGUAGE_ESSL100, 2, {30});
  // One overload for each size from 1 to 4.
  EXPECT_EQ(4u, overloads("dFdx").size());
  EXPECT_TRUE(overloads("texture2DLod").empty());

  load(LANGUAGE_ESSL310, 4);
  EXPECT_EQ(1u, overloads("barrier").size());
  load(LANGUAGE_ESSL310, 1);
  EXPECT_TRUE(overloads("barrier").empty());
  load(LANGUAGE_ESSL310, 3);  // the blend stage takes every row
  EXPECT_EQ(1u, overloads("barrier").size());
}

TEST_F(BuiltinTableTest, OpaqueAndMatrixParameterTypes) {
  load(LANGUAGE_ESSL310, 4);
  // The trailing underscore keeps the variable from hiding the load method of the fixture.
  std::vector<ast_symbol*> load_ = overloads("imageLoad");
  ASSERT_FALSE(load_.empty());
  EXPECT_EQ(uint32_t(TYPE_IMAGE2D), load_[0]->parameters->type->kind);
  EXPECT_EQ(16u, load_[0]->parameters->type->access);
  // 48 is 16 + 32, the values of imageLoad and imageStore together.
  EXPECT_EQ(48u, overloads("imageSize")[0]->parameters->type->access);
  EXPECT_EQ(32u, overloads("imageStore")[0]->parameters->type->access);

  // outerProduct(vec3, vec2) is a mat2x3: two columns of three rows.
  bool found = false;
  // Searched by parameter sizes, so the check does not depend on the position of this overload in
  // the chain.
  for (ast_symbol* s : overloads("outerProduct")) {
    if (ast_type_vector_size(s->parameters->type) == 3 && ast_type_vector_size(s->parameters->next->type) == 2) {
      EXPECT_EQ(uint32_t(TYPE_MATRIX), s->type->kind);
      EXPECT_EQ(2u, ast_type_columns(s->type));
      EXPECT_EQ(3u, ast_type_rows(s->type));
      found = true;
    }
  }
  EXPECT_TRUE(found);
  std::vector<ast_symbol*> inv = overloads("inverse");
  // Sizes 2, 3 and 4 in that order, so the last one is the mat4 form.
  ASSERT_EQ(3u, inv.size());
  EXPECT_EQ(4u, ast_type_columns(inv[2]->type));
  EXPECT_EQ(4u, ast_type_rows(inv[2]->type));
}

TEST_F(BuiltinTableTest, TheChainAfterTheOverloadsIsKept) {
  load(LANGUAGE_ESSL100, 2);
  ast_symbol tail{};
  ast_symbol* head = nullptr;
  // cross has a single overload, so the symbol after the head is already the tail passed in.
  ASSERT_EQ(1, builtin_instantiate(&c, "cross", 5, &head, &tail));
  ASSERT_NE(nullptr, head);
  EXPECT_EQ(&tail, head->next);
}

// Loads of the same version and extensions after the first give the same
// families as the tables say, each load its own symbols: one changed by its
// compile shows in no later load.
TEST_F(BuiltinTableTest, EveryLoadHasTheFamiliesOfItsRowsInItsOwnSymbols) {
  struct Case {
    uint32_t version;
    std::vector<uint32_t> extensions;
  };
  // ESSL 1.00 without extensions and ESSL 3.10 with {27, 24} come twice with other loads in
  // between, so anything wrongly carried over from those would show.
  const Case cases[] = {{LANGUAGE_ESSL100, {}}, {LANGUAGE_ESSL100, {32}}, {LANGUAGE_ESSL300, {}},
                        {LANGUAGE_ESSL310, {}}, {LANGUAGE_ESSL310, {27, 24}}, {LANGUAGE_ESSL100, {}},
                        {LANGUAGE_ESSL310, {27}}, {LANGUAGE_ESSL310, {27, 24}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << "version " << k.version << ", " << k.extensions.size() << " extensions");
    // The rows, merged as the tables and the extension gate say.
    std::vector<const builtin_row*> rows;
    // Appends the rows of one table. In a gated table, a row with an extension counts only if the
    // version defines that extension and the case enables it.
    auto take = [&](uint32_t table, bool gated) {
      builtin_table_ref t = builtin_table(table);
      for (uint32_t i = 0; i < t.count; ++i) {
        const builtin_row& r = t.rows[i];
        bool on = std::find(k.extensions.begin(), k.extensions.end(), r.extension) != k.extensions.end();
        if (!gated || !r.extension || (extension_in_version(r.extension, k.version) && on)) rows.push_back(&r);
      }
    };
    // The order matters, because the rows are compared with the loaded ones index by index. ESSL
    // 1.00 takes tables 0, 1 and 4, ESSL 3.00 takes 0, 1 and 3, and ESSL 3.10 takes 0 to 3.
    take(0, false);
    take(1, true);
    if (k.version == LANGUAGE_ESSL310) take(2, false);
    if (k.version >= LANGUAGE_ESSL300) take(3, false);
    if (k.version == LANGUAGE_ESSL100) take(4, false);
    std::vector<std::string> names;
    std::vector<uint32_t> first_row;
    // Rows named a, a, b give the names a, b and the first rows 0, 2.
    for (uint32_t i = 0; i < rows.size(); ++i)
      if (std::find(names.begin(), names.end(), rows[i]->name) == names.end()) {
        names.push_back(rows[i]->name);
        first_row.push_back(i);
      }
    std::vector<ast_symbol*> earlier;
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(round);
      load(k.version, 2, k.extensions);
      ASSERT_EQ(rows.size(), c.row_count);
      for (uint32_t i = 0; i < rows.size(); ++i) ASSERT_STREQ(rows[i]->name, c.rows[i].name) << i;
      ASSERT_EQ(names.size(), c.family_count);
      std::vector<ast_symbol*> mine;
      for (uint32_t n = 0; n < names.size(); ++n) {
        SCOPED_TRACE(names[n]);
        ast_symbol* s = family(names[n].c_str());
        ASSERT_NE(nullptr, s);
        EXPECT_EQ(uint32_t(rows[first_row[n]]->node_kind == 48 ? SYMBOL_BUILTIN_TEXTURE_FAMILY : SYMBOL_BUILTIN_FAMILY),
                  ast_symbol_kind(s));
        // A family symbol keeps the index of its first row in this field.
        EXPECT_EQ(first_row[n], s->variable_class);
        EXPECT_EQ(0u, s->flags) << "a load before changed it";
        // Families are entered in the order in which their names first occur in the rows.
        EXPECT_EQ(n, ast_scope_order_of(c.scope, names[n].c_str(), uint32_t(names[n].size())));
        EXPECT_EQ(std::find(earlier.begin(), earlier.end(), s), earlier.end()) << "shared with a load before";
        mine.push_back(s);
      }
      // The round before inserted this name into its scope, so finding it here would mean that the
      // scope was carried over.
      EXPECT_EQ(nullptr, family("noSuchBuiltin"));
      // What a compile might do to its symbols and its scope.
      for (ast_symbol* s : mine) s->flags = 0x7777;
      // Static because the scope belongs to the fixture and keeps the pointer after this round
      // ends.
      static ast_symbol extra{};
      ASSERT_EQ(1, ast_scope_insert(c.scope, "noSuchBuiltin", 13, &extra));
      earlier.insert(earlier.end(), mine.begin(), mine.end());
    }
    // Asked for the rows alone after those loads: the same rows, and no
    // family put into the scope.
    load(k.version, 2, k.extensions, true);
    ASSERT_EQ(rows.size(), c.row_count);
    for (uint32_t i = 0; i < rows.size(); ++i) ASSERT_STREQ(rows[i]->name, c.rows[i].name) << i;
    EXPECT_EQ(names.size(), c.family_count);
    EXPECT_EQ(nullptr, family(names[0].c_str()));
    // Overloads are made from the rows, so they are available although the scope has no family.
    ASSERT_FALSE(overloads(names[0].c_str()).empty());
  }
}

// Every row is well formed: a known node kind, parameters without gaps and
// only codes that the instantiation knows.
TEST(BuiltinTableRows, RowsAreWellFormed) {
  for (uint32_t t = 0; t < 5; ++t) {
    builtin_table_ref ref = builtin_table(t);
    ASSERT_GT(ref.count, 0u);
    for (uint32_t i = 0; i < ref.count; ++i) {
      const builtin_row& r = ref.rows[i];
      SCOPED_TRACE(std::string(r.name) + " row " + std::to_string(i) + " of table " + std::to_string(t));
      EXPECT_TRUE(r.node_kind == 41 || r.node_kind == 48);
      // After the first zero the rest must be zero as well: 5, 5, 0, 0, 0 passes and 5, 0, 5, 0, 0
      // fails. Index 0 is not a parameter and is left out.
      bool gap = false;
      for (int p = 1; p <= 5; ++p) {
        if (r.types[p] == 0) gap = true;
        else EXPECT_FALSE(gap);
      }
      for (int32_t code : r.types) {
        // Valid codes are the type kinds and the negative values down to -32.
        EXPECT_GE(code, -32);
        EXPECT_LT(code, int32_t(TYPE_KIND_COUNT));
      }
      int stages = 0;
      for (int32_t s : r.stages) stages += s;
      // A row without any stage could not be called from any shader.
      EXPECT_GT(stages, 0);
      // Compares both ways: each row of table 1 names an extension other than 35, and rows
      // elsewhere have either none or 35.
      EXPECT_EQ(t == 1, r.extension != 0 && r.extension != 35) << "only the extension table is gated";
    }
  }
}

}  // namespace
}  // namespace vorn::test
