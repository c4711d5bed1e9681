/*
 * Gives the header parser short pieces of C text and compares the three maps it fills: macro
 * values, typedefs and declared symbols. A table of cases drives one parameterised test through
 * the text entry point, while the last two tests go through the file entry point, which looks for
 * a header in a list of directories and returns the path it found. The maps are compared whole in
 * the table, so a surplus name fails a case just as a missing one does.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "CheckerTestSupport.h"
#include "checker/checks/header_parser.h"
#include "Skip.h"

namespace {

using Map = std::map<std::string, std::string>;
using check::HeaderFile;
using vorn::checker_test::TempDir;
using vorn::checker_test::writeFile;

struct ParseCase {
    const char* name;
    std::string text;
    // Duplicates are settled differently by map: the last define of a name wins, but the first
    // typedef and the first declaration are kept.
    Map defines, types, symbols;
};

class HeaderParser : public ::testing::TestWithParam<ParseCase> {};

// Defines keep their unexpanded text while declarations are expanded. With A as "B C" and B as
// "int", the map still holds "B C" for A, but "A x;" gives x the type "int C". A macro cycle ends
// at the starting name, so "A w;" leaves type A.
TEST_P(HeaderParser, ReadsDefinesTypesAndSymbols)
{
    const ParseCase& c = GetParam();
    HeaderFile header;
    check::parseHeaderText(c.text, &header);
    EXPECT_EQ(header.defines, c.defines);
    EXPECT_EQ(header.types, c.types);
    EXPECT_EQ(header.symbols, c.symbols);
}

// Values are words joined by single blanks, and a parenthesis outside quotes is a word of its own:
// "((a)+1)" becomes "( ( a ) +1 )", where "+1" stays together. A function is named by the word
// before its first parenthesis, and the remaining words form its type. Stars move from the name to
// the end of the type, so "void (*GLDEBUGPROC)(GLenum source)" is stored as "void ( GLenum source
// ) *". A name made of stars alone therefore ends up as the empty name.
const ParseCase parseCases[] = {
    {"DefineWithoutValue", "#define X\n", {{"X", ""}}, {}, {}},
    {"DefineContinued", "#define X a \\\n   b\nint y;\n", {{"X", "a b"}}, {}, {{"y", "int"}}},
    {"DefineEndsAtLineComment", "#define X 1 // one\n#define Y 2\n", {{"X", "1"}, {"Y", "2"}}, {}, {}},
    {"DefineSkipsBlockComment", "#define X 1 /* spans\n lines */ 2\n", {{"X", "1 2"}}, {}, {}},
    {"DefineCrLf", "#define X 1\r\n#define Y 2\r\n", {{"X", "1"}, {"Y", "2"}}, {}, {}},
    {"SecondDefinitionWins", "#define X 1\n#define X 2\n", {{"X", "2"}}, {}, {}},
    {"UndefStopsExpansion", "#define T int\n#undef T\nT a;\n", {}, {}, {{"a", "T"}}},
    {"FunctionLikeMacro", "#define F(a) ((a)+1)\n", {{"F", "( a ) ( ( a ) +1 )"}}, {}, {}},
    {"QuotedTextStaysOneWord", "#define S \"a (b) c\"\n", {{"S", "\"a (b) c\""}}, {}, {}},
    {"TabInQuotesEndsWord", "#define Q \"a\tb\"\n", {{"Q", "\"a b\""}}, {}, {}},
    {"PlainTypedef", "typedef unsigned int GLenum;\n", {}, {{"GLenum", "unsigned int"}}, {}},
    {"PointerTypedef", "typedef void *GLeglImageOES;\n", {}, {{"GLeglImageOES", "void *"}}, {}},
    {"FunctionPointerTypedef", "typedef void (*GLDEBUGPROC)(GLenum source);\n", {},
     {{"GLDEBUGPROC", "void ( GLenum source ) *"}}, {}},
    {"FirstTypedefWins", "typedef int A;\ntypedef long A;\n", {}, {{"A", "int"}}, {}},
    {"StructTypedefNamesItsLastMember", "typedef struct {\n  int a;\n} S;\nint after;\n", {},
     {{"a", "struct { int"}}, {{"after", "int"}}},
    {"Declaration", "GL_APICALL void GL_APIENTRY glActiveTexture (GLenum texture);\n", {}, {},
     {{"glActiveTexture", "GL_APICALL void GL_APIENTRY ( GLenum texture )"}}},
    {"FirstDeclarationWins", "int f (void);\nlong f (int);\n", {}, {}, {{"f", "int ( void )"}}},
    {"SingleWordStatementDropped", "foo;\n", {}, {}, {}},
    {"MacrosExpandRecursively", "#define A B C\n#define B int\nA x;\n", {{"A", "B C"}, {"B", "int"}}, {},
     {{"x", "int C"}}},
    {"EmptyMacroLeavesNoWord", "#define E\nE int y;\n", {{"E", ""}}, {}, {{"y", "int"}}},
    {"LaterMacroDoesNotReachBack", "T a;\n#define T int\n", {{"T", "int"}}, {}, {{"a", "T"}}},
    {"ConditionalsAreNotEvaluated", "#if 0\nint z;\n#endif\n", {}, {}, {{"z", "int"}}},
    {"ExternBlockSkipped", "extern \"C\" {\nint g (void);\n}\n", {}, {}, {{"g", "int ( void )"}}},
    {"EmptyBlockComment", "/**/int a;\n/***/int b;\n", {}, {}, {{"a", "int"}, {"b", "int"}}},
    {"SlashAfterOpeningDoesNotClose", "/*/ int c; */ int d;\n", {}, {}, {{"d", "int"}}},
    {"UnterminatedCommentRunsToEnd", "int a; /* int b;\n", {}, {}, {{"a", "int"}}},
    {"StatementCutOffAtEnd", "int last", {}, {}, {{"last", "int"}}},
    {"MacroNamingItself", "#define X X\nX v;\n", {{"X", "X"}}, {}, {{"v", "X"}}},
    {"MacroCycle", "#define A B\n#define B A\nA w;\n", {{"A", "B"}, {"B", "A"}}, {}, {{"w", "A"}}},
    {"TypedefWithoutWords", "typedef ;\nint k;\n", {}, {}, {{"k", "int"}}},
    {"NoOpeningParenthesis", "int ) ;\nint m;\n", {}, {}, {{"m", "int"}}},
    {"StarsOnlyNameIsTheEmptyName", "int * ;\ntypedef long * ;\n", {}, {{"", "long *"}}, {{"", "int *"}}},
};

// The case name becomes part of the test name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Fixtures, HeaderParser, ::testing::ValuesIn(parseCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HeaderParserFiles, SearchesDirectoriesInOrder)
{
    // The first directory stays empty, so the header is found only if the search goes on to the
    // second.
    TempDir first, second;
    writeFile(second / "GLES2/gl2.h", "#define GL_TRUE 1\n");

    // Both a search without directories and one without a match must return an empty path and
    // leave earlier contents of the output alone.
    HeaderFile untouched;
    untouched.defines["KEEP"] = "1";
    EXPECT_EQ(check::parseHeaderFile("GLES2/gl2.h", {}, &untouched), "");
    EXPECT_EQ(check::parseHeaderFile("GLES2/gl2.h", {first.path()}, &untouched), "");
    EXPECT_EQ(untouched.defines, (Map{{"KEEP", "1"}}));

    HeaderFile header;
    EXPECT_EQ(check::parseHeaderFile("GLES2/gl2.h", {first.path(), second.path()}, &header),
              second.path() + "/GLES2/gl2.h");
    EXPECT_EQ(header.defines, (Map{{"GL_TRUE", "1"}}));
}

TEST(HeaderParserFiles, ReadsTheSystemHeaders)
{
    if (!vorn::checker_test::fileExists("/usr/include/GLES2/gl2.h") ||
        !vorn::checker_test::fileExists("/usr/include/EGL/egl.h"))
        VORN_SKIP_OR_FAIL("EGL and GLES headers are not installed");
    HeaderFile gles;
    // This must be fatal: after a failed search the maps would be empty and the at calls below
    // would throw.
    ASSERT_EQ(check::parseHeaderFile("GLES2/gl2.h", {"/usr/include"}, &gles), "/usr/include/GLES2/gl2.h");
    EXPECT_EQ(gles.defines.at("GL_TRUE"), "1");
    EXPECT_EQ(gles.types.at("GLenum"), "unsigned int");
    // GL_APICALL and GL_APIENTRY stay as written, so macros defined in the headers that gl2.h
    // includes are not applied.
    EXPECT_EQ(gles.symbols.at("glActiveTexture"), "GL_APICALL void GL_APIENTRY ( GLenum texture )");
    // A lower bound is used because the exact number depends on the installed header.
    EXPECT_GT(gles.symbols.size(), 100u);

    HeaderFile egl;
    ASSERT_FALSE(check::parseHeaderFile("EGL/egl.h", {"/usr/include"}, &egl).empty());
    EXPECT_EQ(egl.defines.at("EGL_SUCCESS"), "0x3000");
    EXPECT_EQ(egl.symbols.at("eglGetError"), "EGLAPI EGLint EGLAPIENTRY ( void )");
}

} // namespace
