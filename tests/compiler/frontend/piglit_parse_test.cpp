// Every ES shading-language source of the public compiler test suite goes
// through preprocessing, parsing and the type checker without an internal
// error; the sources it expects to fail for a reason of syntax fail here,
// the ones it expects to pass are accepted unless a rule of ours says
// otherwise, and the ones it expects to fail are refused unless a listed
// rule accepts them.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CheckerHarness.h"
#include "ParserHarness.h"
#include "PiglitFiles.h"
#include "Skip.h"

namespace {

const char* const kPiglitSpec = vorn::test::piglit::kSpec;

const char* const kRoots[] = {"glsl-es-1.00", "glsl-es-3.00", "glsl-es-3.10", "oes_geometry_shader",
                              "oes_shader_io_blocks", "oes_standard_derivatives", "oes_viewport_array"};

// Expected to fail for a reason of syntax, layout, qualifier or
// declaration rules that the parser owns: each must be rejected.
const char* const kSyntaxFailures[] = {
    "glsl-es-1.00/compiler/redeclaration-disallowed-3.vert",
    "glsl-es-1.00/compiler/redeclaration-disallowed-4.vert",
    "glsl-es-1.00/compiler/redeclaration-disallowed-5.vert",
    "glsl-es-1.00/compiler/redeclaration-disallowed-6.vert",
    "glsl-es-1.00/compiler/arithmetic-operators/modulus-00.frag",
    "glsl-es-1.00/compiler/assignment-operators/modulus-assign-00.frag",
    "glsl-es-1.00/compiler/precision-qualifiers/default-precision-bool-01.frag",
    "glsl-es-1.00/compiler/precision-qualifiers/default-precision-vec-01.frag",
    "glsl-es-1.00/compiler/precision-qualifiers/precision-bool-01.frag",
    "glsl-es-1.00/compiler/precision-qualifiers/precision-literal-const-01.frag",
    "glsl-es-1.00/compiler/precision-qualifiers/precision-literal-const-02.frag",
    "glsl-es-1.00/compiler/structure-and-array-operations/anonymous-struct.vert",
    "glsl-es-1.00/compiler/structure-and-array-operations/embedded-struct-01.vert",
    "glsl-es-3.00/compiler/no-statement-before-first-case.vert",
    "glsl-es-3.00/compiler/no-unsized-arrays-01.vert",
    "glsl-es-3.00/compiler/uniform_block/block-array.vert",
    "glsl-es-3.00/compiler/uniform_block/interface-name-access-without-interface-name.vert",
    "oes_shader_io_blocks/compiler/layout-component.vert",
    "oes_shader_io_blocks/compiler/layout-depth_any.frag",
    "oes_shader_io_blocks/compiler/layout-depth_greater.frag",
    "oes_shader_io_blocks/compiler/layout-depth_less.frag",
    "oes_shader_io_blocks/compiler/layout-depth_unchanged.frag",
    "oes_shader_io_blocks/compiler/layout-gl_ClipDistance.frag",
    "oes_shader_io_blocks/compiler/layout-gl_ClipDistance.vert",
    "oes_shader_io_blocks/compiler/layout-gl_PerFragment.frag",
    "oes_shader_io_blocks/compiler/layout-output-index.frag",
};

// Expected to pass, rejected by an intended rule.
struct intended {
  const char* path;
  const char* message;
};
// Expected to fail, accepted by a rule of ours (or left to a later stage of
// the front end).
const intended kIntendedAcceptances[] = {
    // ESSL 1.00 folds a sequence to its last operand, so [1, 2] sizes the array.
    {"glsl-es-1.00/compiler/array-sized-by-sequence.vert", "sequence folded"},
    // ESSL 1.00 counts a global with a constant initializer as constant.
    {"glsl-es-1.00/compiler/global-initializer/from-global.frag", "constant-initialized global"},
    {"glsl-es-1.00/compiler/global-initializer/from-global.vert", "constant-initialized global"},
    // Return precisions are compared from ESSL 3.00 on only.
    {"glsl-es-1.00/compiler/mismatched-return-precision.frag", "return precision, ESSL 3 only"},
    // A precision qualifier before a struct definition is the parser's to judge and is accepted.
    {"glsl-es-1.00/compiler/precision-qualifiers/precision-struct-01.frag", "parser"},
    {"glsl-es-1.00/compiler/precision-qualifiers/precision-struct-02.frag", "parser"},
    // Location overlaps are judged by the location checks after the checker.
    {"oes_shader_io_blocks/compiler/layout-location-aliasing.vert", "location checks"},
};

const intended kIntendedRejections[] = {
    // An array suffix on the type ("float[2] x") exists from ESSL 3.00 on.
    {"glsl-es-1.00/compiler/qualifiers/fn-inout-array-allowed-cstyle.frag", "L0001: Expected identifier, found '['"},
    {"glsl-es-1.00/compiler/qualifiers/fn-inout-array-allowed-cstyle.vert", "L0001: Expected identifier, found '['"},
    {"glsl-es-1.00/compiler/qualifiers/fn-out-array-allowed-cstyle.frag", "L0001: Expected identifier, found '['"},
    {"glsl-es-1.00/compiler/qualifiers/fn-out-array-allowed-cstyle.vert", "L0001: Expected identifier, found '['"},
    // Bytes outside the character set are reported in an unused #define.
    {"glsl-es-3.00/compiler/utf8-unused-define.vert", "L0001: Unknown character"},
};

using vorn::test::piglit::es_sections;
using vorn::test::piglit::from_version;
using vorn::test::piglit::read_file;
using vorn::test::piglit::stage_of;
using vorn::test::piglit::walk;

int tess_geometry_core(uint32_t, uint32_t feature) { return feature == 21; }

struct outcome {
  bool ran;
  bool internal;
  int errors;
  std::string log;
};

outcome run(const std::string& source, uint32_t stage) {
  vorn::test::CheckerHarness h;
  h.features_ = tess_geometry_core;
  outcome o;
  // A parse error leaves the checker unrun but is still a verdict.
  o.ran = h.check(source, stage) || h.errors() > 0;
  o.internal = h.log_.internal_errors > 0 || h.log_.out_of_memory;
  o.errors = h.errors();
  o.log = h.log_text();
  return o;
}

bool piglit_installed() {
  struct stat st;
  return stat((std::string(kPiglitSpec) + "glsl-es-3.00").c_str(), &st) == 0;
}

TEST(PiglitParse, CompilerFiles) {
  if (!piglit_installed()) VORN_SKIP_OR_FAIL("piglit is not installed");
  std::set<std::string> syntax(std::begin(kSyntaxFailures), std::end(kSyntaxFailures));
  std::set<std::string> seen;
  std::set<std::string> accepted_failures;
  for (const intended& i : kIntendedAcceptances) accepted_failures.insert(i.path);
  int files = 0, expected_failures = 0, refused = 0;
  for (const char* root : kRoots) {
    std::vector<std::string> paths;
    walk(std::string(kPiglitSpec) + root, root, &paths);
    for (const std::string& rel : paths) {
      std::string suffix = rel.substr(rel.rfind('.') + 1);
      uint32_t stage = stage_of(suffix);
      if (!stage) continue;
      std::string text;
      ASSERT_TRUE(read_file(std::string(kPiglitSpec) + rel, &text)) << rel;
      std::smatch m;
      if (!std::regex_search(text, m, std::regex(R"(expect_result:\s*(\w+))"))) continue;
      ++files;
      seen.insert(rel);
      outcome o = run(from_version(text), stage);
      EXPECT_TRUE(o.ran) << rel;
      EXPECT_FALSE(o.internal) << rel << "\n" << o.log;
      const intended* why = nullptr;
      for (const intended& i : kIntendedRejections)
        if (rel == i.path) why = &i;
      if (m[1] == "pass" && !why) EXPECT_EQ(o.errors, 0) << rel << "\n" << o.log;
      if (why) EXPECT_NE(o.log.find(why->message), std::string::npos) << rel << "\n" << o.log;
      if (syntax.count(rel)) EXPECT_GT(o.errors, 0) << rel;
      if (m[1] == "fail") {
        ++expected_failures;
        refused += o.errors > 0;
        EXPECT_EQ(o.errors == 0, accepted_failures.count(rel) == 1) << rel << "\n" << o.log;
      }
    }
  }
  EXPECT_GT(files, 100);
  printf("expected to fail: %d, refused: %d\n", expected_failures, refused);
  for (const std::string& rel : accepted_failures) EXPECT_TRUE(seen.count(rel)) << "listed but not found: " << rel;
  for (const std::string& rel : syntax) EXPECT_TRUE(seen.count(rel)) << "listed but not found: " << rel;
}

TEST(PiglitParse, ShaderTestSections) {
  if (!piglit_installed()) VORN_SKIP_OR_FAIL("piglit is not installed");
  std::vector<std::string> paths;
  walk(std::string(kPiglitSpec), "", &paths);
  int sections = 0;
  for (const std::string& rel : paths) {
    if (rel.size() < 12 || rel.compare(rel.size() - 12, 12, ".shader_test") != 0) continue;
    std::string text;
    ASSERT_TRUE(read_file(std::string(kPiglitSpec) + rel, &text)) << rel;
    for (const auto& section : es_sections(text)) {
      ++sections;
      outcome o = run(section.second, section.first);
      EXPECT_TRUE(o.ran) << rel;
      EXPECT_FALSE(o.internal) << rel << "\n" << o.log;
      // These are execution tests: every shader in them must be accepted,
      // except for extensions this core does not offer.
      if (o.log.find("P0003: Extension 'GL_OES_viewport_array' not supported") == std::string::npos)
        EXPECT_EQ(o.errors, 0) << rel << "\n" << o.log;
    }
  }
  EXPECT_GT(sections, 20);
}

}  // namespace
