// An independent accept/reject oracle for preprocessing: a reference
// validator run in preprocess-only mode on the same sources, with the cases
// where our rules intentionally differ listed with their reason.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "FrontendHarness.h"
#include "Skip.h"

using vorn::test::FrontendHarness;

namespace {

const char kValidator[] = "/usr/bin/glslangValidator";

struct oracle_case {
  const char* name;
  const char* source;
  const char* intended_difference;  // null when both must agree
};

const oracle_case kCases[] = {
    {"andshort", "#if defined(A) && A == 2\n#endif\n", nullptr},
    {"atsign", "x @ y\n", "the lexer reports characters outside the language while preprocessing"},
    {"badoctal", "#if 09\n#endif\n", nullptr},
    {"bigint3", "#version 300 es\n#if 4294967296\n#endif\n", nullptr},
    {"continuation300", "#version 300 es\n#define A 1 \\\n + 2\nA\n", nullptr},
    {"divzero", "#if 1 / 0\n#endif\n", nullptr},
    {"dunder", "#define __X 1\n__X\n", "only GL_ names are reserved for macros"},
    {"elseoutside", "#else\n", nullptr},
    {"emptydir", "#\nx\n", nullptr},
    {"emptyif", "#if\n#endif\n", nullptr},
    {"error", "#error stop here\n", nullptr},
    {"extaftercode", "int x;\n#extension GL_OES_standard_derivatives : enable\n", "#extension after code is refused while preprocessing"},
    {"extalldisable", "#extension all : disable\n", nullptr},
    {"extallenable", "#extension all : enable\n", "'all' cannot be enabled"},
    {"extbadbehav", "#extension GL_foo : maybe\n", "behaviours are checked while preprocessing"},
    {"extunknownrequire", "#extension GL_foo : require\n", "required extensions are checked while preprocessing"},
    {"floatif", "#if 1.0\n#endif\n", nullptr},
    {"invalidname", "#define 1 2\n", nullptr},
    {"line", "#line 10 2\n__FILE__ __LINE__\n", nullptr},
    {"macrosinif", "#define A 3\n#define F(x) (x * 2)\n#if F(A) == 6\n#endif\n", nullptr},
    {"missingarg", "#define g(a,b) a\ng(,1)\n", "an empty macro argument is refused"},
    {"negshift", "#if 1 << -1\n#endif\n", nullptr},
    {"nested", "#if 0\n#if 1\n#else junk\n#endif junk\n#else\n#endif\n", "text after #else and #endif is not reported in nested skipped groups"},
    {"noleft", "#if 1)\n#endif\n", nullptr},
    {"noright", "#if (1\n#endif\n", nullptr},
    {"orshort", "#if 1 || B\n#endif\n", nullptr},
    {"orshort2", "#if 2 || B\n#endif\n", nullptr},
    {"pragmaopt", "#pragma optimize(on) x\n", "malformed debug and optimize pragmas are errors"},
    {"redef", "#define A 1\n#define A 2\nA\n", nullptr},
    {"redefblank", "#define A 1\n#define A 1 \nA\n", "a trailing blank makes a different macro body"},
    {"redefpredef", "#define __LINE__ 7\n", nullptr},
    {"repeatedparam", "#define f(a,a) a\n", nullptr},
    {"reserved", "#define GL_X 1\nx\n", nullptr},
    {"samedef", "#define A 1\n#define A 1\nA\n", nullptr},
    {"secondelse", "#if 1\n#else\n#else\n#endif\n", nullptr},
    {"selfref", "#define A A\nA\n", nullptr},
    {"stdglfrag3", "#version 300 es\n#pragma STDGL invariant(all)\n", "invariant(all) is refused in ESSL 3 fragment shaders while preprocessing"},
    {"suffix", "#version 300 es\n5ua\n", "invalid integer suffixes are lexer errors"},
    {"textafterelse", "#if 1\n#else x\n#endif\n", nullptr},
    {"toofew", "#define g(a,b) a\ng(1)\n", nullptr},
    {"toomany", "#define f() 1\nf(2)\n", nullptr},
    {"trailingcomma", "#define g(a,b) a\ng(1,)\n", "an empty last macro argument is refused"},
    {"twovalues", "#if 1 2\n#endif\n", nullptr},
    {"uncloseddef", "#if defined(X\n#endif\n", nullptr},
    {"undefid", "#if A == 2\n#endif\n", nullptr},
    {"undefid3", "#version 300 es\n#if FOO\n#endif\n", nullptr},
    {"undefpredef", "#undef GL_ES\n", nullptr},
    {"undefreserved", "#undef GL_Y\n", nullptr},
    {"undeftext", "#undef A B\n", nullptr},
    {"unknowndir", "#foo bar\n", nullptr},
    {"unterminated", "#if 1\nx\n", nullptr},
    {"unterminatedcomment", "x /* y\n", nullptr},
    {"skippedat", "#if 0\nx @ y\n#endif\n", "skipped groups are still scanned, so unknown characters there are reported"},
    {"v100blank", "\n#version 100\nx\n", nullptr},
    {"v120", "#version 120\nx\n", "only the ES versions 100, 300 and 310 are known"},
    {"v300", "#version 300 es\nuint x;\n", nullptr},
    {"v300noprof", "#version 300\nx\n", nullptr},
    {"vaftercode", "x\n#version 300 es\ny\n", nullptr},
    {"vblank", "\n#version 300 es\nx\n", nullptr},
    {"vcomment", "/* c */#version 300 es\nx\n", nullptr},
    {"version310", "#version 310 es\n__VERSION__\n", nullptr},
    {"wrongline", "#line x\n", nullptr},
};

// True when the reference accepts the source as a fragment shader.
bool reference_accepts(const std::string& source) {
  char path[] = "/tmp/vorn-pp-oracle-XXXXXX.frag";
  int fd = mkstemps(path, 5);
  if (fd < 0) return false;
  bool written = write(fd, source.data(), source.size()) == ssize_t(source.size());
  close(fd);
  std::string command = std::string(kValidator) + " -E " + path + " > /dev/null 2>&1";
  int status = written ? std::system(command.c_str()) : -1;
  unlink(path);
  return status == 0;
}

class PreprocessOracle : public ::testing::TestWithParam<oracle_case> {};

TEST_P(PreprocessOracle, AcceptsWhatTheReferenceAccepts) {
  struct stat st;
  if (stat(kValidator, &st) != 0) VORN_SKIP_OR_FAIL("no reference validator installed");
  const oracle_case& c = GetParam();
  FrontendHarness h;
  bool ours = h.preprocess(c.source) == 1 && h.errors() == 0;
  bool reference = reference_accepts(c.source);
  if (c.intended_difference)
    EXPECT_NE(ours, reference) << c.intended_difference << "\n" << h.log_text();
  else
    EXPECT_EQ(ours, reference) << h.log_text();
}

std::string case_name(const ::testing::TestParamInfo<oracle_case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Sources, PreprocessOracle, ::testing::ValuesIn(kCases), case_name);

}  // namespace
