// Verdicts of the public ES shading-language compiler tests: those whose
// outcome depends only on preprocessing and lexing, then every compiler
// test and shader-test section through the whole front end, with the
// differences that our rules explain listed, and glslangValidator's
// agreement on the same sources reported.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "DriverHarness.h"
#include "FrontendHarness.h"
#include "GlslangOracle.h"
#include "PiglitFiles.h"
#include "Skip.h"

using vorn::test::FrontendHarness;

namespace {

const char kPiglitSpec[] = "/usr/lib/x86_64-linux-gnu/piglit/tests/spec/";

// A null intended_difference requires our verdict to equal the suite's; a non-null one requires
// the opposite verdict and that text somewhere in the log.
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

// Returns false only when the file cannot be opened, and then leaves *out as it was.
bool read_file(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

class PiglitVerdict : public ::testing::TestWithParam<piglit_case> {};

// Runs one listed source through the preprocessing harness alone, so neither parser nor type
// checker errors can decide the verdict here.
TEST_P(PiglitVerdict, MatchesExpectation) {
  const piglit_case& c = GetParam();
  std::string source;
  if (!read_file(std::string(kPiglitSpec) + c.path, &source)) {
    // Without piglit there is nothing to compare; with it, a missing file
    // means the case list no longer matches the installed tests.
    struct stat spec;
    if (stat(kPiglitSpec, &spec) != 0) VORN_SKIP_OR_FAIL("piglit is not installed");
    FAIL() << "cannot read " << kPiglitSpec << c.path;
  }
  bool expect_pass;
  // The match is literal, with exactly one space after the colon, and "pass" is looked for first.
  // When neither text occurs, FAIL() returns from the test, so expect_pass is set on every path
  // that goes on.
  if (source.find("expect_result: pass") != std::string::npos)
    expect_pass = true;
  else if (source.find("expect_result: fail") != std::string::npos)
    expect_pass = false;
  else
    FAIL() << "no expect_result in " << c.path;
  std::string path = c.path;
  // Anything not ending in ".frag" runs as a vertex shader. A path shorter than five characters
  // would make substr throw, so entries in kCases need a full file name.
  uint32_t stage = path.substr(path.size() - 5) == ".frag" ? STAGE_FRAGMENT : STAGE_VERTEX;
  FrontendHarness h;
  // Both conditions are needed to count as passed: a return of 1 with errors recorded is still a
  // refusal.
  bool passed = h.preprocess(source, "", stage) == 1 && h.errors() == 0;
  if (c.intended_difference) {
    EXPECT_NE(passed, expect_pass) << h.log_text();
    EXPECT_NE(h.log_text().find(c.intended_difference), std::string::npos) << h.log_text();
  } else {
    EXPECT_EQ(passed, expect_pass) << h.log_text();
  }
}

// GoogleTest accepts only letters, digits and underscores in parameter names and needs them
// unique. "glsl-es-3.00/compiler/version-0.frag" becomes "glsl_es_3_00_compiler_version_0_frag";
// two paths that differ only in punctuation would collide.
std::string case_name(const ::testing::TestParamInfo<piglit_case>& info) {
  std::string name = info.param.path;
  for (char& ch : name) {
    // The cast keeps a negative char away from isalnum, whose behaviour is undefined for it.
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(EsCompilerTests, PiglitVerdict, ::testing::ValuesIn(kCases), case_name);

// ---------------------------------------------------------------------------
// the whole front end

const char* const kFrontEndRoots[] = {"glsl-es-1.00", "glsl-es-3.00", "glsl-es-3.10", "oes_geometry_shader",
                                      "oes_shader_io_blocks", "oes_standard_derivatives", "oes_viewport_array"};

struct verdict_case {
  std::string key;  // path, or path#n for the n-th ES section of a shader test
  uint32_t stage;
  std::string source;
  bool expect_pass;
};

// Collects the cases root by root. Files that cannot be read, have no known stage or carry no
// expect_result are left out silently, which is why the caller checks a minimum count.
std::vector<verdict_case> front_end_cases() {
  std::vector<verdict_case> out;
  // Static, so the pattern is compiled once rather than for each file; group 1 captures the
  // expected word.
  static const std::regex kExpect(R"(expect_result:\s*(\w+))");
  for (const char* root : kFrontEndRoots) {
    std::vector<std::string> paths;
    vorn::test::piglit::walk(std::string(kPiglitSpec) + root, root, &paths);
    for (const std::string& rel : paths) {
      std::string text;
      if (!vorn::test::piglit::read_file(std::string(kPiglitSpec) + rel, &text)) continue;
      if (rel.size() > 12 && rel.compare(rel.size() - 12, 12, ".shader_test") == 0) {
        // Numbering starts at 0 in each file and follows the order es_sections returns, as in
        // "x.shader_test#0". A section added in front shifts the later keys, and the expected list
        // must follow.
        int n = 0;
        for (const auto& section : vorn::test::piglit::es_sections(text))
          out.push_back({rel + "#" + std::to_string(n++), section.first, section.second, true});
        continue;
      }
      // For a name without a dot, rfind gives npos and adding 1 wraps to 0, so the whole path is
      // passed as the suffix.
      uint32_t stage = vorn::test::piglit::stage_of(rel.substr(rel.rfind('.') + 1));
      std::smatch m;
      if (!stage || !std::regex_search(text, m, kExpect)) continue;
      // Any word other than "pass" counts as an expected failure.
      out.push_back({rel, stage, vorn::test::piglit::from_version(text), m[1] == "pass"});
    }
  }
  return out;
}

// The verdicts of glslangValidator on the same sources, in one run: 1
// accepted, 0 refused, -1 not run.
std::vector<int> oracle_verdicts(const std::vector<verdict_case>& cases) {
  std::vector<int> out(cases.size(), -1);
  // With every entry left at -1, the test skips its oracle counters and still judges our own
  // verdicts.
  if (!vorn::test::glslang_installed()) return out;
  std::vector<vorn::test::glslang_job> jobs;
  // Jobs are pushed in case order because the loop below pairs verdicts[i] with cases[i] by index
  // alone.
  for (const verdict_case& c : cases) jobs.push_back({c.source, vorn::test::piglit::suffix_of(c.stage)});
  std::vector<vorn::test::glslang_verdict> verdicts = vorn::test::glslang_run(jobs);
  for (size_t i = 0; i < cases.size(); ++i)
    if (verdicts[i].ran) out[i] = verdicts[i].failed ? 0 : 1;
  return out;
}

const char kExpectedList[] = "/tests/compiler/frontend/piglit_frontend_expected.txt";

// "key verdict  # rule": verdict is what our front end says where it
// differs from the suite.
std::map<std::string, std::string> read_front_end_list() {
  std::map<std::string, std::string> out;
  // A list that cannot be opened yields an empty map, so every difference is then reported as not
  // listed.
  std::ifstream f(std::string(VORN_SOURCE_DIR) + kExpectedList);
  std::string line;
  while (std::getline(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    // Two spaces must precede the '#', which keeps the '#' inside a section key from ending the
    // entry. "x.shader_test#0 rejected  # rule" gives the key "x.shader_test#0" and the verdict
    // "rejected".
    size_t hash = line.find("  #");
    std::string entry = line.substr(0, hash);
    size_t space = entry.rfind(' ');
    // A line without a rule is ignored, so its key counts as unlisted.
    if (space == std::string::npos || hash == std::string::npos) continue;
    // When a key appears twice, the later line wins.
    out[entry.substr(0, space)] = entry.substr(space + 1);
  }
  return out;
}

TEST(PiglitFrontEnd, VerdictsMatchTheSuiteOrAreListed) {
  struct stat spec;
  if (stat(kPiglitSpec, &spec) != 0) VORN_SKIP_OR_FAIL("piglit is not installed");
  std::vector<verdict_case> cases = front_end_cases();
  // Stops the test if the walk found too little, since an almost empty run would agree trivially.
  ASSERT_GT(cases.size(), 200u);
  std::map<std::string, std::string> listed = read_front_end_list();
  std::vector<int> oracle = oracle_verdicts(cases);
  std::set<std::string> differing;
  size_t agree = 0, oracle_agree = 0, oracle_runs = 0, oracle_with_us = 0;
  std::string differences;
  for (size_t i = 0; i < cases.size(); ++i) {
    const verdict_case& c = cases[i];
    // A new driver for each case keeps errors and log text from carrying over to the next.
    vorn::test::Driver d;
    bool passed = d.run(c.source, c.stage) != nullptr;
    EXPECT_EQ(0, d.log_.internal_errors) << c.key << "\n" << d.log();
    if (oracle[i] >= 0) {
      ++oracle_runs;
      // The comparison adds 0 or 1: an oracle refusal (0) of a case expected to fail counts as
      // agreement.
      oracle_agree += (oracle[i] == 1) == c.expect_pass;
      oracle_with_us += (oracle[i] == 1) == passed;
    }
    if (passed == c.expect_pass) {
      ++agree;
      continue;
    }
    differing.insert(c.key);
    std::string verdict = passed ? "accepted" : "rejected";
    differences += c.key + " " + verdict + "\n";
    auto it = listed.find(c.key);
    if (it == listed.end())
      ADD_FAILURE() << c.key << ": " << verdict << " against the suite's expectation, not listed\n" << d.log();
    else
      EXPECT_EQ(it->second, verdict) << c.key;
  }
  // An entry also fails here when its key no longer matches any collected case, for example after
  // a renumbered section.
  for (const auto& e : listed) EXPECT_TRUE(differing.count(e.first)) << "listed but agrees now: " << e.first;
  std::printf("piglit through the front end: %zu of %zu agree with the suite; glslangValidator agrees with the "
              "suite on %zu and with us on %zu of %zu\n",
              agree, cases.size(), oracle_agree, oracle_with_us, oracle_runs);
  // Setting the variable is enough, whatever its value. The printed lines lack the "  # rule"
  // part, which must be added before read_front_end_list will take them.
  if (std::getenv("VORN_PIGLIT_DIFFERENCES")) std::fputs(differences.c_str(), stdout);
}

}  // namespace
