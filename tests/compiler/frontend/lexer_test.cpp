/*
 * Runs the lexer over short source texts and compares what comes out with tables of expected
 * results. The usual scanning case opens a fresh harness, sets the language version, switches the
 * keyword rows where the version needs it, and only then asks for tokens, since the result depends
 * on that state. Scans of whole texts are compared as one string of numeric kinds and token texts,
 * so the numbers in the expected strings are tied to the numbering of the token kinds. Further
 * cases check the logged messages, the joining of continued lines, and the rows of the token table
 * itself.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "FrontendHarness.h"
#include "frontend/token.h"

using vorn::test::FrontendHarness;

namespace {

// Keyword rows grouped by their state in ESSL 1.00 / 3.00 / 3.10, as the
// language tables give them (0 identifier, 1 keyword, 2 reserved).
struct keyword_group {
  // Indexed by version minus one: for "packed", {2, 0, 0} means reserved in version 1 and a plain
  // identifier in versions 2 and 3.
  int state[3];
  // Adjacent string literals are joined without a gap, so each piece but the last has to end in a
  // blank. Otherwise two words would fuse into one and the row count of the keyword test would
  // fall short.
  const char* words;
};

// The keyword test adds up the words of all groups, so moving a word between groups keeps the
// total, while adding or dropping one changes it. Eight words have state 0 throughout and are
// listed to show that they scan as identifiers.
const keyword_group kGroups[] = {
    {{1, 1, 1},
     "bool break bvec2 bvec3 bvec4 const continue discard do else false float for highp if in inout "
     "int invariant ivec2 ivec3 ivec4 lowp mat2 mat3 mat4 mediump out precision return sampler2D "
     "samplerCube struct true uniform vec2 vec3 vec4 void while"},
    {{1, 2, 2}, "attribute varying"},
    {{2, 2, 2},
     "asm class union enum typedef template this goto inline noinline public static extern external "
     "interface long short double half fixed unsigned superp input output hvec2 hvec3 hvec4 dvec2 "
     "dvec3 dvec4 fvec2 fvec3 fvec4 sampler1D sampler1DShadow sampler2DRect sampler3DRect "
     "sampler2DRectShadow sizeof cast namespace using"},
    {{2, 0, 0}, "packed"},
    {{2, 1, 1}, "switch default flat sampler3D sampler2DShadow"},
    {{0, 1, 1},
     "layout centroid smooth case mat2x2 mat2x3 mat2x4 mat3x2 mat3x3 mat3x4 mat4x2 mat4x3 mat4x4 uint "
     "uvec2 uvec3 uvec4 samplerCubeShadow sampler2DArray sampler2DArrayShadow isampler2D isampler3D "
     "isamplerCube isampler2DArray usampler2D usampler3D usamplerCube usampler2DArray"},
    {{0, 2, 2},
     "resource noperspective patch sample subroutine common partition active filter image1D iimage1D "
     "uimage1D image1DArray iimage1DArray uimage1DArray "
     "imageBuffer iimageBuffer uimageBuffer sampler1DArray sampler1DArrayShadow "
     "isampler1D isampler1DArray usampler1D usampler1DArray isampler2DRect usampler2DRect samplerBuffer "
     "isamplerBuffer usamplerBuffer sampler2DMSArray isampler2DMSArray usampler2DMSArray"},
    {{0, 0, 0}, "samplerOESExternal __pixel_localEXT __pixel_local_inEXT __pixel_local_outEXT"},
    // Free names in every version: the shading language never reserved them.
    {{0, 0, 0}, "image1DShadow image2DShadow image1DArrayShadow image2DArrayShadow"},
    {{0, 2, 1},
     "coherent restrict readonly writeonly atomic_uint image2D iimage2D uimage2D image2DArray "
     "iimage2DArray uimage2DArray image3D iimage3D uimage3D imageCube iimageCube uimageCube sampler2DMS "
     "isampler2DMS usampler2DMS"},
    {{2, 2, 1}, "volatile"},
    {{0, 0, 1}, "buffer shared"},
    {{0, 0, 2},
     "samplerCubeArray samplerCubeArrayShadow isamplerCubeArray usamplerCubeArray imageCubeArray "
     "iimageCubeArray uimageCubeArray precise"},
};

// Opens the harness on `source` in the given language version (1, 2, 3).
void open_in_version(FrontendHarness& h, const std::string& source, uint32_t version) {
  // Opening comes first because the lines below write into state that belongs to the opened
  // harness. The ASSERT macros return from the function they stand in, so this helper has to
  // return void.
  ASSERT_TRUE(h.open(source));
  h.ext_->version = version;
  // Version 1 keeps the keyword rows as opening left them. Versions 2 and 3 go through the same
  // call although their states differ: "buffer" is an identifier in 2 and a keyword in 3.
  if (version > 1) ASSERT_TRUE(lexer_set_essl3_keywords(&h.lx_));
}

// Scans the whole source: "kind:text" per token, blank-separated.
std::string scan_all(FrontendHarness& h) {
  std::ostringstream out;
  // Stops after 1000 tokens even if the end of the text is not reached, so a lexer that gets stuck
  // shows up as a wrong string instead of a hang.
  for (int guard = 0; guard < 1000; ++guard) {
    lexer_text t{};
    token_kind k = lexer_next(&h.lx_, &t);
    if (k == TOK_EOF) break;
    if (out.tellp() > 0) out << ' ';
    out << k << ':' << std::string(t.text, t.length);
  }
  return out.str();
}

}  // namespace

TEST(LexerKeywords, EveryKeywordRowHasItsStateInEachVersion) {
  int rows = 0;
  for (const keyword_group& g : kGroups) {
    std::istringstream words(g.words);
    std::string word;
    while (words >> word) {
      ++rows;
      for (uint32_t version = 1; version <= 3; ++version) {
        SCOPED_TRACE(word + " in version " + std::to_string(version));
        // A new harness for each word and version keeps the keyword rows switched for one version
        // from leaking into the next.
        FrontendHarness h;
        open_in_version(h, word, version);
        lexer_text t{};
        token_kind k = lexer_next(&h.lx_, &t);
        int state = g.state[version - 1];
        // State 0 has to give the general identifier kind. The other two states share a kind of
        // their own whose table name is the word itself, and only the reserved flag tells them
        // apart: "attribute" is a keyword in version 1 and the same kind, but reserved, in version
        // 2.
        if (state == 0) {
          EXPECT_EQ(k, TOK_IDENTIFIER);
        } else {
          ASSERT_NE(k, TOK_IDENTIFIER);
          EXPECT_EQ(std::string(token_name(k)), word);
          EXPECT_EQ(token_is_reserved(&h.lx_, k), state == 2);
        }
        // Holds in all three states: the token has to cover the whole word, so
        // "sampler2DArrayShadow" may not stop at the shorter keyword "sampler2DArray".
        EXPECT_EQ(std::string(t.text, t.length), word);
      }
    }
  }
  // 242 - 54 + 1 = 189, counted once per word and not per version. A new keyword kind needs a word
  // in the groups and a new total here.
  EXPECT_EQ(rows, 189);  // every keyword kind 54..242 was checked
}

TEST(LexerKeywords, RestoreStateOfLateReservedWordsIsReservedInEssl310) {
  FrontendHarness h;
  open_in_version(h, "", 3);
  // All three words are reserved in version 3, yet their restore states differ. The two that
  // become reserved only there, {0, 0, 2} in the groups, hold 2, while "patch", already reserved
  // in version 2, holds 0.
  EXPECT_EQ(h.lx_.table[TOK_PRECISE].restore_state, 2u);
  EXPECT_EQ(h.lx_.table[TOK_SAMPLERCUBEARRAY].restore_state, 2u);
  EXPECT_EQ(h.lx_.table[TOK_PATCH].restore_state, 0u);  // the ESSL 1.00 state
}

struct scan_case {
  uint32_t version;
  const char* source;
  const char* expected;  // kind:text tokens
};

class LexerScan : public ::testing::TestWithParam<scan_case> {};

// The error count is checked beside the tokens, so a text that scans as expected but logs an error
// still fails, with the log printed.
TEST_P(LexerScan, Tokens) {
  const scan_case& c = GetParam();
  FrontendHarness h;
  open_in_version(h, c.source, c.version);
  EXPECT_EQ(scan_all(h), c.expected);
  EXPECT_EQ(h.errors(), 0) << h.log_text();
}

// The longest operator wins: "a---b" splits into "--" and "-", and "^^^=" into "^^" and "^=". A
// pair of \r and \n in either order is one newline token, while "\n\n" gives two. A run of blanks,
// tabs, \v and \f is one token that keeps its text. In version 1 "~" scans without a message
// although its row is reserved there.
INSTANTIATE_TEST_SUITE_P(
    Operators, LexerScan,
    ::testing::Values(scan_case{2, "a>>=b", "53:a 45:>>= 53:b"}, scan_case{2, "a---b", "53:a 36:-- 19:- 53:b"},
                      scan_case{2, "x!=y", "53:x 34:!= 53:y"}, scan_case{2, "a<<b<=c", "53:a 48:<< 53:b 31:<= 53:c"},
                      scan_case{2, "^^^=|||=&&&=", "39:^^ 51:^= 38:|| 52:|= 37:&& 50:&="},
                      scan_case{2, "%=%*=*/=/", "49:%= 42:% 29:*= 21:* 30:/= 22:/"},
                      scan_case{2, "a<<=b<c>d>=e>>f++g+=h+i-=j-k&l|m^n==o=p",
                                "53:a 46:<<= 53:b 24:< 53:c 25:> 53:d 32:>= 53:e 47:>> 53:f 35:++ 53:g 27:+= "
                                "53:h 20:+ 53:i 28:-= 53:j 19:- 53:k 44:& 53:l 43:| 53:m 41:^ 53:n 33:== 53:o "
                                "12:= 53:p"},
                      scan_case{1, "#(),:;?[]{}~\\", "4:# 13:( 14:) 10:, 11:: 7:; 26:? 15:[ 16:] 8:{ 9:} 40:~ 23:\\"},
                      scan_case{2, "a\r\nb\n\rc\n\nd", "53:a 5:\r\n 53:b 5:\n\r 53:c 5:\n 5:\n 53:d"},
                      scan_case{2, "a \t\v\fb", "53:a 6: \t\v\f 53:b"}));

// Suffixes depend on the version: "5u" is one token in version 2 but "5" and the identifier "u" in
// version 1. Malformed numbers such as "1e+", "0x" and "09" stay single tokens with no message
// here, and the literal parsers are the ones that reject them. A hexadecimal number takes no
// fraction, so "0x1.5" splits into "0x1" and ".5".
INSTANTIATE_TEST_SUITE_P(
    Numbers, LexerScan,
    ::testing::Values(scan_case{1, "uint", "53:uint"}, scan_case{2, "uint", "157:uint"},
                      scan_case{1, "5u", "2:5 53:u"}, scan_case{2, "5u", "3:5u"}, scan_case{2, "0u 0x1FU", "3:0u 6:  3:0x1FU"},
                      scan_case{3, "1.0f", "1:1.0f"}, scan_case{1, "1.0f", "1:1.0 53:f"},
                      scan_case{2, ".5 5. 5e3 5e-3 0x1F", "1:.5 6:  1:5. 6:  1:5e3 6:  1:5e-3 6:  2:0x1F"},
                      scan_case{2, "0x1.5", "2:0x1 1:.5"}, scan_case{2, "1e", "1:1e"}, scan_case{2, "1e+", "1:1e+"},
                      scan_case{2, "0x", "2:0x"}, scan_case{2, "09", "2:09"}, scan_case{2, "0e1", "1:0e1"},
                      scan_case{2, "5a", "2:5 53:a"}, scan_case{2, "a.b", "53:a 17:. 53:b"}));

// The texts of rows that have no spelling of their own are no keywords.
INSTANTIATE_TEST_SUITE_P(
    RowDescriptions, LexerScan,
    ::testing::Values(scan_case{1, "__NEWL identifier _UNKNOWN", "53:__NEWL 6:  53:identifier 6:  53:_UNKNOWN"},
                      scan_case{2, "__NEWL identifier _UNKNOWN", "53:__NEWL 6:  53:identifier 6:  53:_UNKNOWN"},
                      scan_case{3, "__NEWL identifier _UNKNOWN", "53:__NEWL 6:  53:identifier 6:  53:_UNKNOWN"}));

INSTANTIATE_TEST_SUITE_P(
    Comments, LexerScan,
    ::testing::Values(scan_case{2, "a/*x*/b", "53:a 6:  53:b"}, scan_case{2, "a//x\nb", "53:a 5:\n 53:b"},
                      scan_case{2, "a//x", "53:a"}, scan_case{2, "a/*\n*/b", "53:a 6:  53:b"},
                      scan_case{2, "a/**/b", "53:a 6:  53:b"}, scan_case{2, "a/***/b", "53:a 6:  53:b"},
                      scan_case{2, "a/* * / ** x **/b", "53:a 6:  53:b"}, scan_case{2, "a/*/b*/c", "53:a 6:  53:c"},
                      scan_case{2, "a/*x*/", "53:a 6: "}, scan_case{2, "a//x\r\nb", "53:a 5:\r\n 53:b"},
                      scan_case{2, "a//x\rb", "53:a 5:\r 53:b"}, scan_case{2, "a//x*/\nb", "53:a 5:\n 53:b"},
                      scan_case{2, "a//\nb", "53:a 5:\n 53:b"}));

// A NUL byte ends the text inside a comment as the end of the text does.
TEST(LexerComments, NulByteEndsTheTextInsideAComment) {
  struct {
    // Held as a string with an explicit length, since a plain C string would be cut at the
    // embedded NUL.
    std::string source;
    const char* tokens;
    const char* log;
  } cases[] = {
      {std::string("a/*x\n\0*/b", 9), "53:a", "0:2: L0001: Unterminated comment\n"},
      {std::string("a/*x*\0/b", 8), "53:a", "0:1: L0001: Unterminated comment\n"},
      {std::string("a/*\n\n*", 6), "53:a", "0:3: L0001: Unterminated comment\n"},
      {std::string("a//x\0\nb", 7), "53:a", ""},
      {std::string("a//\0", 4), "53:a", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    FrontendHarness h;
    open_in_version(h, c.source, 2);
    EXPECT_EQ(scan_all(h), c.tokens);
    EXPECT_EQ(h.log_text(), c.log);
  }
}

struct message_case {
  const char* source;
  const char* expected_tokens;
  const char* expected_log;
};

class LexerMessages : public ::testing::TestWithParam<message_case> {};

// After a message the scan has to carry on with the next character, so tokens and log are compared
// together.
TEST_P(LexerMessages, ReportsAndGoesOn) {
  const message_case& c = GetParam();
  FrontendHarness h;
  open_in_version(h, c.source, 2);
  EXPECT_EQ(scan_all(h), c.expected_tokens);
  EXPECT_EQ(h.log_text(), c.expected_log);
}

// The character code is printed unsigned, so the byte \xc8 appears as 200. In "5ua" the literal
// keeps its "u" and the "a" follows as a token of its own. The blank token in the last case comes
// from the space before the comment; the unterminated comment adds none.
INSTANTIATE_TEST_SUITE_P(
    Scanner, LexerMessages,
    ::testing::Values(
        message_case{"a@b", "53:a 53:b", "0:1: L0001: Unknown character '@'(64)\n"},
        message_case{"$", "", "0:1: L0001: Unknown character '$'(36)\n"},
        message_case{"x\n\xc8y", "53:x 5:\n 53:y", "0:2: L0001: Unknown character '\xc8'(200)\n"},
        message_case{"5ua", "3:5u 53:a", "0:1: L0001: Invalid suffix on integer constant\n"},
        message_case{"a /* never\nends", "53:a 6: ", "0:2: L0001: Unterminated comment\n"}));

TEST(LexerComments, BlockCommentIsACommentTokenInCommentMode0) {
  FrontendHarness h;
  ASSERT_TRUE(h.open("/* c */x"));
  // Has to be set before the first token is fetched. The mode changes the kind of the token, while
  // its text remains a single blank.
  h.lx_.comment_mode = LEXER_COMMENTS_AS_TOKENS;
  lexer_text t{};
  EXPECT_EQ(lexer_next(&h.lx_, &t), TOK_COMMENT);
  EXPECT_EQ(std::string(t.text, t.length), " ");
  EXPECT_EQ(lexer_next(&h.lx_, &t), TOK_IDENTIFIER);
}

// Splicing works on the opened text, so it runs after the version is set and before the first
// token. In version 2 the joined text ends in a newline, added where the source has none and not
// doubled for "a\n". Version 1 leaves the text alone, so the backslash and the newline are scanned
// as tokens.
TEST(LexerSplice, JoinsContinuedLinesFromEssl300) {
  struct {
    uint32_t version;
    const char* source;
    const char* expected;
  } cases[] = {
      {2, "ab\\\ncd", "53:abcd 5:\n"},
      {2, "a // x\\\nb\nc", "53:a 6:  5:\n 53:c 5:\n"},  // continues the comment
      {2, "a\\\r\nb", "53:ab 5:\n"},
      {2, "a\n", "53:a 5:\n"},
      {1, "ab\\\ncd", "53:ab 23:\\ 5:\n 53:cd"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    FrontendHarness h;
    open_in_version(h, c.source, c.version);
    ASSERT_TRUE(lexer_splice_lines(&h.lx_));
    EXPECT_EQ(scan_all(h), c.expected);
  }
}

TEST(TokenTable, NamesAndPredicates) {
  EXPECT_STREQ(token_name(300), "<error>");
  EXPECT_STREQ(token_name(TOK_SPACE), " ");
  EXPECT_STREQ(token_name(TOK_SAMPLEROESEXTERNAL), "samplerOESExternal");
  EXPECT_STREQ(token_name(TOK_PIXEL_LOCAL_IN_EXT), "__pixel_local_inEXT");
  // The second argument acts as the token before the operator: after "(" a dash is a sign, after
  // ")" it is a subtraction. Likewise "++" after "=" is a prefix, and "--" after an identifier is
  // not.
  EXPECT_TRUE(token_is_unary_here(TOK_DASH, TOK_LEFT_PAREN));
  EXPECT_FALSE(token_is_unary_here(TOK_DASH, TOK_RIGHT_PAREN));
  EXPECT_FALSE(token_is_unary_here(TOK_PLUS, TOK_UNDEF_CONST));
  EXPECT_FALSE(token_is_unary_here(TOK_STAR, TOK_LEFT_PAREN));
  EXPECT_TRUE(token_is_prefix_inc_dec(TOK_INC_OP, TOK_ASSIGN));
  EXPECT_FALSE(token_is_prefix_inc_dec(TOK_DEC_OP, TOK_IDENTIFIER));
  EXPECT_TRUE(token_is_literal(TOK_TRUE));
  EXPECT_FALSE(token_is_literal(TOK_IDENTIFIER));
  // Indexed by precedence level 0 to 19. Levels 17 and 19 have no class and give -1, so a caller
  // cannot use the result as an index unchecked.
  const int expected_class[] = {2, 2, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, -1, 2, -1};
  for (int level = 0; level < 20; ++level) EXPECT_EQ(precedence_class(level), expected_class[level]) << level;
}

// States of the operator, literal and marker rows in ESSL 1.00 / 3.00 /
// 3.10: the unsigned literal and the backslash exist from 3.00, the bit
// operators are reserved in 1.00, the internal kinds are never tokens of
// the language.
TEST(LexerTokenRows, NonKeywordRowStatesPerVersion) {
  for (uint32_t version = 1; version <= 3; ++version) {
    FrontendHarness h;
    open_in_version(h, "", version);
    for (uint32_t k = 0; k < TOK_KIND_COUNT; ++k) {
      // TOK_IDENTIFIER itself and TOK_UNDEF_CONST stay in the loop; only the kinds strictly
      // between them are left out.
      if (k > TOK_IDENTIFIER && k < TOK_UNDEF_CONST) continue;  // keyword rows are checked above
      SCOPED_TRACE("kind " + std::to_string(k) + " in version " + std::to_string(version));
      uint32_t expected = 1;
      if (k == TOK_UINT_LITERAL || k == TOK_BACKSLASH) expected = version == 1 ? 0 : 1;
      if (k >= TOK_TILDE && k <= TOK_OR_ASSIGN) expected = version == 1 ? 2 : 1;
      if (k >= TOK_UNDEF_CONST) expected = 0;
      EXPECT_EQ(h.lx_.table[k].state, expected);
      // A row has to sit at the index of its own kind, since the table is looked up by kind.
      EXPECT_EQ(h.lx_.table[k].kind, k);
      EXPECT_EQ(h.lx_.table[k].extension, 0u);
    }
  }
}
