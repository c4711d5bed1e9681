// Verdicts of the public ES shading-language compiler tests whose outcome
// depends only on preprocessing and lexing, with the differences that our
// rules intend spelt out.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "FrontendHarness.h"

using vorn::test::FrontendHarness;

namespace {

const char kPiglitSpec[] = "/usr/lib/x86_64-linux-gnu/piglit/tests/spec/";

struct piglit_case {
  const char* path;
  // Set where our verdict intentionally differs: the message that decides it.
  const char* intended_difference;
};

const piglit_case kCases[] = {
    {"glsl-es-1.00/compiler/version-macro.frag", nullptr},
    {"glsl-es-3.00/compiler/version-0.frag", nullptr},
    {"glsl-es-3.00/compiler/version-0.vert", nullptr},
    {"glsl-es-3.00/compiler/version-4294967295.frag", nullptr},
    {"glsl-es-3.00/compiler/version-4294967295.vert", nullptr},
    {"glsl-es-3.00/compiler/version-18446744073709551615.frag", nullptr},
    {"glsl-es-3.00/compiler/version-18446744073709551615.vert", nullptr},
    {"glsl-es-3.00/compiler/undef-GL_ES.vert", nullptr},
    {"glsl-es-3.00/compiler/undef-__FILE__.vert", nullptr},
    {"glsl-es-3.00/compiler/undef-__LINE__.vert", nullptr},
    {"glsl-es-3.00/compiler/undef-__VERSION__.vert", nullptr},
    {"glsl-es-3.00/compiler/undefined-macro.vert", nullptr},
    {"glsl-es-3.00/compiler/line-continuation.vert", nullptr},
    {"glsl-es-3.00/compiler/utf8-comment.vert", nullptr},
    {"glsl-es-3.00/compiler/utf8-identifier.vert", nullptr},
    {"glsl-es-3.00/compiler/utf8-used-define.vert", nullptr},
    {"glsl-es-3.00/compiler/invariant_all.frag", nullptr},
    // A comment before "#version 300 es" is refused.
    {"glsl-es-3.00/compiler/version-macro.frag",
     "P0005: #version must be on the first line in a program and only whitespace are allowed in the declaration"},
    // Bytes outside the character set are reported when a definition is
    // read, whether or not the macro is used.
    {"glsl-es-3.00/compiler/utf8-unused-define.vert", "L0001: Unknown character"},
};

bool read_file(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

class PiglitVerdict : public ::testing::TestWithParam<piglit_case> {};

TEST_P(PiglitVerdict, MatchesExpectation) {
  const piglit_case& c = GetParam();
  std::string source;
  if (!read_file(std::string(kPiglitSpec) + c.path, &source)) {
    // Without piglit there is nothing to compare; with it, a missing file
    // means the case list no longer matches the installed tests.
    struct stat spec;
    if (stat(kPiglitSpec, &spec) != 0) GTEST_SKIP() << "piglit is not installed";
    FAIL() << "cannot read " << kPiglitSpec << c.path;
  }
  bool expect_pass;
  if (source.find("expect_result: pass") != std::string::npos)
    expect_pass = true;
  else if (source.find("expect_result: fail") != std::string::npos)
    expect_pass = false;
  else
    FAIL() << "no expect_result in " << c.path;
  std::string path = c.path;
  uint32_t stage = path.substr(path.size() - 5) == ".frag" ? STAGE_FRAGMENT : STAGE_VERTEX;
  FrontendHarness h;
  bool passed = h.preprocess(source, "", stage) == 1 && h.errors() == 0;
  if (c.intended_difference) {
    EXPECT_NE(passed, expect_pass) << h.log_text();
    EXPECT_NE(h.log_text().find(c.intended_difference), std::string::npos) << h.log_text();
  } else {
    EXPECT_EQ(passed, expect_pass) << h.log_text();
  }
}

std::string case_name(const ::testing::TestParamInfo<piglit_case>& info) {
  std::string name = info.param.path;
  for (char& ch : name) {
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(EsCompilerTests, PiglitVerdict, ::testing::ValuesIn(kCases), case_name);

}  // namespace
