#include <gtest/gtest.h>

#include <string>

#include "FrontendHarness.h"

using vorn::test::FrontendHarness;

namespace {

struct pp_case {
  const char* name;
  const char* source;
  const char* output;  // preprocessed token texts, blank-separated
  const char* log;     // the whole message log
  int result;          // pp_run
};

void PrintTo(const pp_case& c, std::ostream* os) { *os << c.name; }

// The run's result, its output when it succeeded, and the whole log.
void expect_preprocessed(const std::string& source, int result, const char* output, const char* log) {
  FrontendHarness h;
  EXPECT_EQ(h.preprocess(source), result);
  if (result) EXPECT_EQ(h.output(), output);
  EXPECT_EQ(h.log_text(), log);
}

class Preprocess : public ::testing::TestWithParam<pp_case> {};

TEST_P(Preprocess, OutputAndMessages) {
  const pp_case& c = GetParam();
  expect_preprocessed(c.source, c.result, c.output, c.log);
}

std::string case_name(const ::testing::TestParamInfo<pp_case>& info) { return info.param.name; }

// Directives and macros.
INSTANTIATE_TEST_SUITE_P(
    Directives, Preprocess,
    ::testing::Values(
        pp_case{"Version300", "#version 300 es\nuint x;", "uint x ;", "", 1},
        pp_case{"Version300WithoutProfile", "#version 300\nx", "x",
                "0:1: P0007: Language version '300' unknown, this compiler only supports up to version '310 es'\n", 1},
        pp_case{"Version120", "#version 120\nx", "x",
                "0:1: P0007: Language version '120' unknown, this compiler only supports up to version '310 es'\n", 1},
        pp_case{"VersionAfterBlankLine", "\n#version 300 es\nx", "x",
                "0:2: P0005: #version must be on the first line in a program and only whitespace are allowed in the declaration\n",
                1},
        pp_case{"VersionAfterComment", "/* c */#version 300 es\nx", "x",
                "0:1: P0005: #version must be on the first line in a program and only whitespace are allowed in the declaration\n",
                1},
        pp_case{"CommentInsideVersion", "#version /* c */ 310 es\nx", "x",
                "0:1: P0005: #version must be on the first line in a program and only whitespace are allowed in the declaration\n",
                1},
        pp_case{"Version100AfterBlankLine", "\n#version 100\nx", "x", "", 1},
        pp_case{"IndentedVersion", "  #version 310 es\nx", "x", "", 1},
        pp_case{"VersionAfterCode", "x\n#version 300 es\ny", "x y",
                "0:2: P0005: #version must be the first directive/statement in a program\n", 1},
        pp_case{"VersionAfterDefine", "#define A 1\n#version 300 es\nA", "1",
                "0:2: P0005: #version must be the first directive/statement in a program\n", 1},
        pp_case{"MissingVersion", "#version\nx", "x", "0:1: P0001: Missing version after #version directive\n", 1},
        pp_case{"TextAfterVersion", "#version 300 es x\ny", "y",
                "0:1: P0007: Unexpected text found after #version directive\n", 1},
        pp_case{"SameDefinitionTwice", "#define A 1\n#define A 1\nA", "1", "", 1},
        pp_case{"SameBodyOtherBlanks", "#define A 1 2\n#define A 1  2\nA", "1 2", "", 1},
        pp_case{"Redefinition", "#define A 1\n#define A 2\nA", "1", "0:2: P0001: Macro 'A' redefined\n", 1},
        pp_case{"RedefinitionTrailingBlank", "#define A 1\n#define A 1 \nA", "1", "0:2: P0001: Macro 'A' redefined\n", 1},
        pp_case{"RedefinitionTrailingComment", "#define A 1\n#define A 1/*c*/\nA", "1",
                "0:2: P0001: Macro 'A' redefined\n", 1},
        pp_case{"RedefinitionOfParameters", "#define F(a) a\n#define F(b) b\nF(1)", "1",
                "0:2: P0001: Macro 'F' redefined\n", 1},
        pp_case{"RedefinitionOfPredefined", "#define __LINE__ 7\n__LINE__", "2",
                "0:1: P0001: Macro '__LINE__' redefined\n", 1},
        pp_case{"EmptyRedefinitionOfPredefined", "#define __FILE__\n#undef __FILE__\n__FILE__ x", "__FILE__ x", "", 1},
        pp_case{"DoubleUnderscoreNamesAllowed", "#define __X 1\n__X", "1", "", 1},
        pp_case{"BlankMakesObjectLike", "#define f (x) x\nf", "( x ) x", "", 1},
        pp_case{"EmptyParameterList", "#define f() 1\nf()", "1", "", 1},
        pp_case{"EmptyParameterListTooMany", "#define f() 1\nf(2)", "",
                "0:2: P0001: Too many arguments for 'f' macro invocation\n", 0},
        pp_case{"MissingArgument", "#define g(a,b) a\ng(,1)", "",
                "0:2: P0001: Missing argument before ',' in 'g' macro invocation\n", 0},
        pp_case{"TrailingComma", "#define g(a,b) a\ng(1,)", "", "0:2: P0001: Unexpected end of macro invocation\n", 0},
        pp_case{"TooFewArguments", "#define g(a,b) a\ng(1)", "", "0:2: P0001: Unexpected end of macro invocation\n", 0},
        pp_case{"ArgumentsAcrossLines", "#define g(a,b) b a\ng(1,\n2)", "2 1", "", 1},
        pp_case{"NestedParentheses", "#define g(a,b) b a\ng((1,2),3)", "3 ( 1 , 2 )", "", 1},
        pp_case{"InvocationAtEnd", "#define g(a) a\ng(1", "", "0:2: P0001: Unexpected end of file found\n", 0},
        pp_case{"ArgumentPreExpanded", "#define A 5\n#define g(a) a a\ng(A)", "5 5", "", 1},
        pp_case{"SelfReference", "#define A A\nA", "A", "", 1},
        pp_case{"MutualReference", "#define A B\n#define B A\nA B", "A B", "", 1},
        pp_case{"RescanFormsInvocation", "#define f(x) (x)\n#define g f\ng(1)", "( 1 )", "", 1},
        pp_case{"FunctionNameThenNewline", "#define f(x) x\nf\n+1", "f + 1", "", 1},
        pp_case{"FunctionNameThenDirective", "#define f(x) x\nf\n#define B 2\nB", "f 2", "", 1},
        pp_case{"ReservedName", "#define GL_X 1\nx", "", "0:1: P0001: Macro name 'GL_X' reserved\n", 0},
        pp_case{"InvalidName", "#define 1 2\nx", "x", "0:1: P0001: Invalid identifier '1'\n", 1},
        pp_case{"UndefInvalidName", "#undef 1\nx", "x", "0:1: P0001: Invalid identifier '1'\n", 1},
        pp_case{"IfdefInvalidName", "#ifdef 1\nx\n#endif\ny", "x y", "0:1: P0001: Invalid identifier '1'\n", 1},
        pp_case{"RepeatedParameter", "#define f(a,a) a\nx", "x", "0:1: P0001: Token 'a' repeated in argument list\n", 1},
        pp_case{"ParameterNotIdentifier", "#define f(1) a\nx", "x", "0:1: P0001: Expected identifier, found '1'\n", 1},
        pp_case{"ParameterListMissingComma", "#define f(a b) a\nx", "x",
                "0:1: P0001: Unexpected token 'b' in argument list\n", 1},
        pp_case{"ParameterListUnclosed", "#define f(a\nx", "x", "0:1: P0001: Unexpected end of argument list\n", 1},
        pp_case{"UndefPredefined", "#undef GL_ES\nGL_ES", "1", "0:1: P0001: Cannot undefine a predefined macro 'GL_ES'\n",
                1},
        pp_case{"Undef", "#define A 1\n#undef A\nA", "A", "", 1},
        pp_case{"UndefReservedName", "#undef GL_Y\nx", "x", "0:1: P0001: Macro name 'GL_Y' reserved\n", 1},
        pp_case{"TextAfterUndef", "#undef A B\nx", "x", "0:1: P0001: Unexpected text found after #undef directive\n", 1},
        pp_case{"UnknownDirective", "#foo bar\nx", "x", "0:1: P0001: Unknown preprocessing directive 'foo'\n", 1},
        pp_case{"EmptyDirective", "#\nx", "x", "", 1},
        pp_case{"HashInsideLine", "a # b", "a # b", "", 1},
        pp_case{"LineMacro", "\n\n__LINE__", "3", "", 1},
        pp_case{"LineDirective", "#line 10\n__LINE__", "10", "", 1},
        pp_case{"LineDirectiveWithString", "#line 10 2\n__FILE__ __LINE__", "2 10", "", 1},
        pp_case{"LineExpression", "#line 4+1\n__LINE__", "5", "", 1},
        pp_case{"LineMessagesFollow", "#line 20\n#foo", "",
                "0:20: P0001: Unknown preprocessing directive 'foo'\n", 1},
        pp_case{"LineOfSmallestValue", "#line -2147483647 - 1\nx", "x", "", 1},
        pp_case{"WrongLine", "#line x\ny", "y", "0:1: P0006: Wrong #line parameters\n", 1},
        pp_case{"VersionMacro", "__VERSION__ GL_ES GL_FRAGMENT_PRECISION_HIGH __ZRV_VORN__", "100 1 1 2", "", 1},
        pp_case{"HardwareMacros", "__ZRV_VORN_HW_REV_MAJOR__ __ZRV_VORN_HW_REV_MINOR__", "8 512", "", 1},
        pp_case{"Version310Macro", "#version 310 es\n__VERSION__", "310", "", 1},
        pp_case{"ExtensionAfterCode", "int x;\n#extension GL_OES_standard_derivatives : enable\n", "int x ;",
                "0:2: P0001: Extension directive must occur before any non-preprocessor tokens\n", 1},
        pp_case{"ExtensionAllEnable", "#extension all : enable\nx", "x",
                "0:1: P0003: Enabled extensions need to be listed explicitly, 'all' is not allowed\n", 1},
        pp_case{"ExtensionAllRequire", "#extension all : require\nx", "x",
                "0:1: P0003: Required extensions need to be listed explicitly, 'all' is not allowed\n", 1},
        pp_case{"ExtensionAllDisable", "#extension all : disable\nx", "x", "", 1},
        pp_case{"ExtensionUnknownEnable", "#extension GL_foo : enable\nx", "x",
                "0:1: P0003: Warning: Extension 'GL_foo' not supported\n", 1},
        pp_case{"ExtensionUnknownRequire", "#extension GL_foo : require\nx", "x",
                "0:1: P0003: Extension 'GL_foo' not supported\n", 1},
        pp_case{"ExtensionBadBehaviour", "#extension GL_foo : maybe\nx", "x",
                "0:1: P0001: Unknown extension behavior 'maybe', expected one of: require, enable, warn, disable\n", 1},
        pp_case{"ExtensionMissingColon", "#extension GL_foo enable\nx", "x",
                "0:1: P0001: Expected ':' in #extension directive, found 'enable'\n", 1},
        pp_case{"ExtensionMissingName", "#extension\nx", "x",
                "0:1: P0001: Expected extension name after #extension directive, found ''\n", 1},
        pp_case{"ExtensionTrailingText", "#extension GL_OES_texture_3D : enable x\ny", "y",
                "0:1: P0001: Unexpected text found after #extension directive\n", 1},
        pp_case{"ErrorDirective", "#error stop here\nx", "x", "0:1: P0002: #error: stop here\n", 1},
        pp_case{"PragmaOptimizeBad", "#pragma optimize(on) x\ny", "y",
                "0:1: P0001: '#pragma optimize (on/off)' is specified incorrectly\n", 1},
        pp_case{"PragmaDebugGood", "#pragma debug ( off )\ny", "y", "", 1}),
    case_name);

// Conditionals.
INSTANTIATE_TEST_SUITE_P(
    Conditionals, Preprocess,
    ::testing::Values(
        pp_case{"IfTrue", "#if 1\na\n#else\nb\n#endif\nc", "a c", "", 1},
        pp_case{"IfFalse", "#if 0\na\n#else\nb\n#endif\nc", "b c", "", 1},
        pp_case{"Elif", "#if 0\na\n#elif 1\nb\n#elif 1\nc\n#else\nd\n#endif", "b", "", 1},
        pp_case{"ElifAfterTakenGroup", "#if 1\na\n#elif 1/0\nb\n#endif", "a", "", 1},
        pp_case{"NestedSkipped", "#if 0\n#if 1\na\n#else junk\nb\n#endif junk\n#else\nc\n#endif", "c", "", 1},
        pp_case{"Ifdef", "#define A\n#ifdef A\na\n#endif\n#ifndef A\nb\n#endif", "a", "", 1},
        pp_case{"IfdefTrailingText", "#ifdef A B\na\n#endif\nc", "c",
                "0:1: P0001: Unexpected text found after #ifdef directive\n", 1},
        pp_case{"Unterminated", "#if 1\nx\n", "x", "0:2: P0001: Unterminated #if/#ifdef/#ifndef\n", 1},
        pp_case{"UnterminatedSkipped", "#if 0\nx\n", "", "0:2: P0001: Unterminated #if/#ifdef/#ifndef\n", 1},
        pp_case{"ElseOutside", "#else\nx", "x", "0:1: P0001: #else directive found outside if-section\n", 1},
        pp_case{"ElifOutside", "#elif 1\nx", "x", "0:1: P0001: #elif directive found outside if-section\n", 1},
        pp_case{"EndifOutside", "#endif\nx", "x", "0:1: P0001: #endif directive found outside if-section\n", 1},
        pp_case{"SecondElse", "#if 1\na\n#else\nb\n#else\nc\n#endif\nd", "a c d", "0:5: P0001: Illegal use of else\n", 1},
        pp_case{"TextAfterElse", "#if 1\na\n#else x\nb\n#endif", "a",
                "0:3: P0001: Unexpected text found after #else directive\n", 1},
        pp_case{"TextAfterEndif", "#if 1\na\n#endif x\nb", "a b",
                "0:3: P0001: Unexpected text found after #endif directive\n", 1},
        pp_case{"TextAfterElseEndingSkip", "#if 0\na\n#else x\nb\n#endif", "b",
                "0:3: P0001: Unexpected text found after #else directive\n", 1},
        pp_case{"TextAfterEndifEndingSkip", "#if 0\na\n#endif x\nb", "b",
                "0:3: P0001: Unexpected text found after #endif directive\n", 1}),
    case_name);

// #if expressions: each case's expression goes into "#if E\nyes\n#else\nno\n#endif".
struct expr_case {
  const char* name;
  const char* header;  // lines before the #if
  const char* expression;
  const char* output;
  const char* log;
  int result;
};

void PrintTo(const expr_case& c, std::ostream* os) { *os << c.name; }

class PreprocessExpression : public ::testing::TestWithParam<expr_case> {};

TEST_P(PreprocessExpression, Evaluates) {
  const expr_case& c = GetParam();
  expect_preprocessed(std::string(c.header) + "#if " + c.expression + "\nyes\n#else\nno\n#endif\n", c.result,
                      c.output, c.log);
}

std::string expr_name(const ::testing::TestParamInfo<expr_case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    Cases, PreprocessExpression,
    ::testing::Values(
        expr_case{"Precedence", "", "1 + 2 * 3 == 7", "yes", "", 1},
        expr_case{"Parentheses", "", "(1 + 2) * 3 == 9", "yes", "", 1},
        expr_case{"DoubleMinus", "", "- - 1", "yes", "", 1},
        expr_case{"UnaryGroupsRight", "", "!!2 == 1 && ~0 == -1", "yes", "", 1},
        expr_case{"Division", "", "10 / 3 == 3 && -7 / 2 == -3 && -7 % 2 == -1", "yes", "", 1},
        expr_case{"SmallestOverMinusOne", "", "(-2147483647 - 1) / -1 == -2147483647 - 1", "yes", "", 1},
        expr_case{"WrapAround", "", "2147483647 + 1 < 0", "yes", "", 1},
        expr_case{"DivisionByZero", "", "1 / 0", "yes", "0:1: P0001: Error parsing constant expression\n", 1},
        expr_case{"DefinedShortcut", "", "defined(A) && A == 2", "no", "", 1},
        expr_case{"DefinedWithoutParentheses", "#define X\n", "defined X && defined(X)", "yes", "", 1},
        expr_case{"UnknownIdentifier", "", "A == 2", "yes",
                  "0:1: P0001: Error parsing constant expression, unknown identifier 'A'\n"
                  "0:1: P0001: Error parsing constant expression\n",
                  1},
        expr_case{"UnknownIdentifierEssl3", "#version 300 es\n", "FOO", "yes",
                  "0:2: P0008: Error parsing constant expression, unknown identifier 'FOO'\n"
                  "0:2: P0001: Error parsing constant expression\n",
                  1},
        expr_case{"OrShortcut", "", "1 || B", "yes", "", 1},
        expr_case{"OrShortcutNeedsOne", "", "2 || B", "yes", "0:1: P0001: Error parsing constant expression\n", 1},
        expr_case{"ArithmeticShift", "", "-1 >> 1 == -1", "yes", "", 1},
        expr_case{"LogicalShiftOfUnsigned", "#version 300 es\n", "4294967295u >> 31 == 1", "yes", "", 1},
        expr_case{"NegativeShift", "", "1 << -1 == -2147483647 - 1", "yes",
                  "0:1: P0001: Warning: Right operand of shift has negative value\n", 1},
        expr_case{"MissingRightParenthesis", "", "(1", "yes",
                  "0:1: P0001: No matching right parenthesis found\n0:1: P0001: Error parsing constant expression\n", 1},
        expr_case{"MissingLeftParenthesis", "", "1)", "yes",
                  "0:1: P0001: No matching left parenthesis found\n0:1: P0001: Error parsing constant expression\n", 1},
        expr_case{"TwoValues", "", "1 2", "yes", "0:1: P0001: Error parsing constant expression\n", 1},
        expr_case{"UnclosedDefined", "", "defined(X", "", "0:1: P0001: Illegal use of 'defined' operator\n", 0},
        expr_case{"DefinedOfNumber", "", "defined 1", "", "0:1: P0001: Identifier required after 'defined' operator\n", 0},
        expr_case{"TrueFalse", "", "true && !false", "yes", "", 1},
        expr_case{"Empty", "", "", "yes", "0:1: P0001: Error parsing constant expression\n", 1},
        expr_case{"FloatOperand", "", "1.0", "yes", "0:1: P0001: Error parsing constant expression\n", 1},
        expr_case{"MacroOperands", "#define A 3\n#define F(x) (x * 2)\n", "F(A) == 6", "yes", "", 1},
        expr_case{"DefinedInsideMacroArgument", "#define F(x) x\n", "F(defined(F))", "yes", "", 1},
        expr_case{"BigLiteralEssl3", "#version 300 es\n", "4294967296", "yes",
                  "0:2: L0005: Integer literal '4294967296' is too long\n0:2: P0001: Error parsing constant expression\n",
                  1},
        expr_case{"OctalAndHex", "", "010 == 8 && 0x10 == 16", "yes", "", 1},
        expr_case{"BadOctal", "", "09", "yes",
                  "0:1: P0001: Error while parsing integer literal '09'\n0:1: P0001: Error parsing constant expression\n",
                  1}),
    expr_name);

TEST(PreprocessLimits, LongMacroNamesInEssl3) {
  for (size_t length : {1024u, 1025u}) {
    SCOPED_TRACE(length);
    std::string name(length, 'm');
    FrontendHarness h;
    int ok = h.preprocess("#version 300 es\n#define " + name + " 1\nx");
    if (length == 1024) {
      EXPECT_EQ(ok, 1);
      EXPECT_EQ(h.log_text(), "");
    } else {
      EXPECT_EQ(ok, 0);
      EXPECT_EQ(h.log_text(), "0:2: P0009: Macro name '" + name + "' is too long (1025 characters, allowed 1024) \n");
    }
  }
  FrontendHarness h100;
  EXPECT_EQ(h100.preprocess("#define " + std::string(5000, 'm') + " 1\nx"), 1);
}

// Hostile macro input stops with a resource-limit error instead of
// growing without bound.
TEST(PreprocessLimits, ExponentialExpansionStops) {
  std::string source;
  for (int i = 0; i < 40; ++i)
    source += "#define M" + std::to_string(i) + " M" + std::to_string(i + 1) + " M" + std::to_string(i + 1) + "\n";
  source += "M0\n";
  FrontendHarness h;
  EXPECT_EQ(h.preprocess(source), 0);
  EXPECT_NE(h.log_text().find("F0003: Macro expansion produces too many tokens\n"), std::string::npos) << h.log_text();
}

TEST(PreprocessLimits, DoublingThroughArgumentsStops) {
  std::string source = "#define D(x) x x\n";
  for (int i = 0; i < 40; ++i) source += "D(";
  source += "a";
  for (int i = 0; i < 40; ++i) source += ")";
  FrontendHarness h;
  EXPECT_EQ(h.preprocess(source), 0);
  EXPECT_NE(h.log_text().find("F0003: Macro expansion produces too many tokens\n"), std::string::npos) << h.log_text();
  EXPECT_LT(h.root_.peak_bytes_held, uint64_t(256) << 20);  // bounded memory, not a whole machine
  FrontendHarness small;
  EXPECT_EQ(small.preprocess("#define D(x) x x\nD(D(D(a)))"), 1);
  EXPECT_EQ(small.output(), "a a a a a a a a");
}

TEST(PreprocessLimits, DeeplyNestedInvocationsStop) {
  std::string source = "#define F(x) x\n";
  for (int i = 0; i < 5000; ++i) source += "F(";
  source += "1";
  for (int i = 0; i < 5000; ++i) source += ")";
  FrontendHarness h;
  EXPECT_EQ(h.preprocess(source), 0);
  EXPECT_NE(h.log_text().find("F0003: Macro invocations nested too deeply\n"), std::string::npos) << h.log_text();
  FrontendHarness shallow;
  std::string ok = "#define F(x) x\nF(F(F(F(F(F(F(F(2))))))))";
  EXPECT_EQ(shallow.preprocess(ok), 1);
  EXPECT_EQ(shallow.output(), "2");
}

TEST(PreprocessPrelude, DefinesFromOptions) {
  FrontendHarness h;
  EXPECT_EQ(h.preprocess("A B", "#define A 1\n#define B x y\n"), 1);
  EXPECT_EQ(h.output(), "1 x y");
  FrontendHarness reserved;
  EXPECT_EQ(reserved.preprocess("x", "#define GL_Q 1\n"), 0);
  EXPECT_EQ(reserved.log_text(), "0:1: P0001: Macro name 'GL_Q' reserved\n");
}

// An #error text longer than the first buffer is reported whole.
TEST(PreprocessLongLines, ErrorTextIsWhole) {
  for (size_t length : {10u, 300u, 5000u}) {
    SCOPED_TRACE(length);
    std::string words;
    while (words.size() < length) words += " w" + std::to_string(words.size());
    FrontendHarness error;
    ASSERT_EQ(error.preprocess("#error" + words + "\nx"), 1);
    EXPECT_EQ(error.log_text(), "0:1: P0002: #error:" + words + "\n");
  }
}

// The prelude runs before the version is known, whatever the record held,
// so a long option macro name is no error there.
TEST(PreprocessPrelude, RunsWithoutAVersion) {
  FrontendHarness h;
  ASSERT_TRUE(h.open("#version 300 es\nM"));
  h.ext_->version = LANGUAGE_ESSL300;
  std::string prelude = "#define " + std::string(1500, 'm') + " 1\n#define M 2\n";
  ASSERT_EQ(pp_init(&h.pp_, &h.pool_, &h.scratch_, &h.log_, &h.lx_, h.ext_, prelude.data(), uint32_t(prelude.size())),
            1);
  EXPECT_EQ(h.log_text(), "");
  ASSERT_EQ(pp_run(&h.pp_), 1);
  EXPECT_EQ(h.output(), "2");
  EXPECT_EQ(h.ext_->version, LANGUAGE_ESSL300);
}

TEST(PreprocessOutput, PositionsAndEnd) {
  FrontendHarness h;
  ASSERT_EQ(h.preprocess("ab  cd"), 1);
  const pp_output_token* t = h.pp_.out_head;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->position, 1);  // offset after "ab" minus its length plus one
  ASSERT_NE(t->next, nullptr);
  EXPECT_EQ(t->next->position, 5);
  ASSERT_NE(t->next->next, nullptr);
  EXPECT_EQ(t->next->next->kind, TOK_EOF);
}

}  // namespace

namespace {

int g_blocks_left = 0;
void* failing_alloc(uint32_t size) {
  if (g_blocks_left-- <= 0) return nullptr;
  return std::malloc(size);
}

}  // namespace

// Running out of memory at any block allocation ends preprocessing with
// the out-of-memory mark, never with a crash or a false success.
TEST(PreprocessOutOfMemory, EveryFailurePointIsReported) {
  std::string source = "#version 310 es\n#extension GL_OES_texture_buffer : enable\n#define F(a, b) (a + b)\n";
  for (int i = 0; i < 60; ++i)
    source += "#if defined(F) && __LINE__ > 2\nvec4 v" + std::to_string(i) + " = F(F(1.0, 2.5e3), x);\n#endif\n";
  int successes = 0;
  for (int budget = 0; budget < 400 && successes == 0; ++budget) {
    SCOPED_TRACE(budget);
    FrontendHarness h;
    h.root_.alloc = failing_alloc;
    g_blocks_left = budget;
    int result = h.preprocess(source);
    if (result) {
      EXPECT_EQ(h.root_.failed, 0);
      EXPECT_EQ(h.errors(), 0) << h.log_text();
      ++successes;
    } else {
      EXPECT_EQ(h.root_.failed, 1);
    }
  }
  EXPECT_EQ(successes, 1);  // a big enough budget gets through
}
