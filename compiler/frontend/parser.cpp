/*
 * Turns the preprocessor's token list into a syntax tree for one shader. After parser_init has
 * wired up the state, parse_translation_unit chooses a token property table, loops over external
 * declarations and hands function bodies to parse_function_body. Tokens pass through two lookahead
 * slots in front of the linked list, and p->position follows the last token read, peeked ones
 * included. Errors go to the message log while helpers return 0, and running out of memory is a
 * separate flag there. Once the tokens end, layout defaults are filled in and global variables get
 * their storage classes.
 */
#include "frontend/parser.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <initializer_list>

#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/extension.h"
#include "frontend/lexer.h"
#include "frontend/message_kinds.h"
#include "frontend/preprocessor.h"

// ---------------------------------------------------------------------------
// qualifier fields

namespace {

struct field_place {
  uint8_t word;  // 0 first, 1 second, 2 third
  uint8_t shift;
  uint8_t width;
};

// Indexed directly by qual_field, so the rows must keep the order of that enum, and fields in the
// same word must not overlap. Storage needs its 13 bits because the largest value in kQualifiers,
// 4096, is bit 12.
const field_place kFields[] = {
    {0, 0, 13},   // storage
    {0, 13, 2},   // interpolation
    {0, 15, 2},   // auxiliary
    {0, 19, 3},   // precision
    {0, 22, 6},   // memory: 2 volatile .. 32 writeonly land on bits 23-27
    {0, 28, 2},   // packing
    {0, 30, 1},   // matrix order
    {1, 0, 4},    // pixel-local format
    {1, 4, 4},    // image format
    {1, 8, 1},    // early_fragment_tests
    {1, 9, 2},    // primitive mode
    {1, 11, 2},   // vertex spacing
    {1, 13, 2},   // ordering
    {1, 15, 1},   // point_mode
    {1, 16, 3},   // input primitive
    {1, 19, 2},   // output primitive
    {2, 5, 15},   // blend support
};

uint32_t* field_word(qualifier_block* q, uint32_t w) { return w == 0 ? &q->word : w == 1 ? &q->word2 : &q->word3; }

}  // namespace

// Shifts the field down and masks it to its width: precision is word >> 19 with the low 3 bits
// kept.
uint32_t qual_get(const qualifier_block* q, qual_field f) {
  const field_place& fp = kFields[f];
  uint32_t w = fp.word == 0 ? q->word : fp.word == 1 ? q->word2 : q->word3;
  return (w >> fp.shift) & ((1u << fp.width) - 1);
}

// Clears the field before writing and leaves its neighbours alone. Bits beyond the width are cut
// off, so 5 stored in a 2-bit field reads back as 1.
void qual_set(qualifier_block* q, qual_field f, uint32_t value) {
  const field_place& fp = kFields[f];
  uint32_t mask = ((1u << fp.width) - 1) << fp.shift;
  uint32_t* w = field_word(q, fp.word);
  *w = (*w & ~mask) | ((value << fp.shift) & mask);
}

void layout_qualifiers_reset(qualifier_block* q) {
  qualifier_block_reset(q);
  q->word2 = 0;
  q->word3 = 0;
}

// ---------------------------------------------------------------------------
// messages

int parser_error(parser_state* p, int32_t kind, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The position is that of the last token read from the list, which after a peek is the peeked
  // token.
  message_log_verror(p->log, kind, p->position, format, args);
  va_end(args);
  // Constant 0, so that callers can log and fail in one return statement.
  return 0;
}

// Returns 0 just like parser_error, so the result must not be read as a sign of failure.
int parser_warning(parser_state* p, int32_t kind, const char* format, ...) {
  va_list args;
  va_start(args, format);
  message_log_vwarning(p->log, kind, p->position, format, args);
  va_end(args);
  return 0;
}

// Sets a flag in the log that callers test to tell lack of memory from a syntax error, since both
// come back as 0 or null.
int parser_out_of_memory(parser_state* p) {
  message_log_set_out_of_memory(p->log);
  return 0;
}

// Token text comes with a length, so names are copied with a closing zero before they go into a
// "%s" message. Returns null, with the flag set, when memory runs out.
char* parser_copy_name(parser_state* p, const char* text, uint64_t length) {
  char* out = static_cast<char*>(pool_alloc(p->scratch, length + 1));
  if (!out) {
    parser_out_of_memory(p);
    return nullptr;
  }
  if (length) memcpy(out, text, length);
  out[length] = 0;
  return out;
}

// ---------------------------------------------------------------------------
// token access

static const str_ref kEmptyText = {"$$", 2};

// TOK_UNKNOWN is the mark of an empty slot, tested by the peek and next functions below.
static void slot_clear(parser_slot* s) {
  s->kind = TOK_UNKNOWN;
  s->text = kEmptyText;
}

// Takes the next token straight from the list without looking at the slots. Callers must have
// emptied or accounted for the slots first, or tokens would come out of order.
uint32_t parser_read_token(parser_state* p, str_ref* text) {
  pp_output_token* t = p->next_token;
  // The end token is not stepped over, so reading again at the end keeps giving TOK_EOF.
  if (!t || t->kind == TOK_EOF) {
    if (t) p->position = t->position;
    if (text) *text = str_ref{"", 0};
    return TOK_EOF;
  }
  p->next_token = t->next;
  p->position = t->position;
  if (text) *text = str_ref{t->text, t->length};
  // A name of 1024 characters passes and one of 1025 is reported. The token is still returned as
  // an identifier, so parsing goes on.
  if (t->kind == TOK_IDENTIFIER && p->version >= LANGUAGE_ESSL300 && t->length > 1024) {
    char* name = parser_copy_name(p, t->text, t->length);
    if (!name) {
      message_log_error(p->log, MSG_L0004, p->position, "Identifier name '%s' is too long (%d characters, allowed %d) \n",
                        "", int(t->length), 1024);
      // Without memory for the message the reader pretends the input has ended, which stops the
      // loops above it.
      if (text) *text = str_ref{"", 0};
      return TOK_EOF;
    }
    parser_error(p, MSG_L0004, "Identifier name '%s' is too long (%d characters, allowed %d) \n", name,
                 int(t->length), 1024);
  }
  return t->kind;
}

// Slot a, when filled, is older than slot b and is looked at first. A single token of lookahead
// goes into slot b and stays there until parser_next takes it.
uint32_t parser_peek(parser_state* p, str_ref* text) {
  if (p->slot_a.kind != TOK_UNKNOWN) {
    if (text) *text = p->slot_a.text;
    return p->slot_a.kind;
  }
  if (p->slot_b.kind == TOK_UNKNOWN) p->slot_b.kind = parser_read_token(p, &p->slot_b.text);
  if (text) *text = p->slot_b.text;
  return p->slot_b.kind;
}

uint32_t parser_peek2(parser_state* p, str_ref* text) {
  if (p->slot_b.kind == TOK_UNKNOWN) p->slot_b.kind = parser_read_token(p, &p->slot_b.text);
  // Moves the first token to slot a and reads the second into slot b. With both slots empty and
  // input x y, a ends as x, b as y, and y is returned.
  if (p->slot_a.kind == TOK_UNKNOWN) {
    p->slot_a = p->slot_b;
    p->slot_b.kind = parser_read_token(p, &p->slot_b.text);
  }
  if (text) *text = p->slot_b.text;
  return p->slot_b.kind;
}

// Empties slot a, then slot b, then reads the list, which keeps source order. The position is not
// moved back: after parser_peek2 it remains that of the second token even when the first is
// returned.
uint32_t parser_next(parser_state* p, str_ref* text) {
  if (p->slot_a.kind != TOK_UNKNOWN) {
    uint32_t k = p->slot_a.kind;
    if (text) *text = p->slot_a.text;
    slot_clear(&p->slot_a);
    return k;
  }
  if (p->slot_b.kind != TOK_UNKNOWN) {
    uint32_t k = p->slot_b.kind;
    if (text) *text = p->slot_b.text;
    slot_clear(&p->slot_b);
    return k;
  }
  return parser_read_token(p, text);
}

// Looks n tokens ahead, with 0 being the one parser_next would return, and changes neither slots
// nor position. With x in slot b and y z in the list, n = 2 uses up one for the slot, steps once
// from y and gives z.
uint32_t parser_scan_ahead(parser_state* p, uint32_t n) {
  if (p->slot_a.kind != TOK_UNKNOWN) {
    if (n == 0) return p->slot_a.kind;
    --n;
  }
  if (p->slot_b.kind != TOK_UNKNOWN) {
    if (n == 0) return p->slot_b.kind;
    if (p->slot_b.kind == TOK_EOF) return TOK_EOF;
    --n;
  }
  const pp_output_token* t = p->next_token;
  for (; t && n; --n) {
    if (t->kind == TOK_EOF) return TOK_EOF;
    t = t->next;
  }
  return t ? t->kind : TOK_EOF;
}

// Recovers after an error by dropping tokens through a ";" outside braces or through a "}" that
// brings the depth to zero. The ";" in { a; } is therefore passed over. The token that ends the
// skip is consumed.
void parser_skip_statement(parser_state* p) {
  int32_t depth = 0;
  for (;;) {
    uint32_t k = parser_next(p, nullptr);
    if (k == TOK_EOF) return;
    if (k == TOK_LEFT_BRACE) {
      ++depth;
    } else if (k == TOK_SEMICOLON) {
      if (depth == 0) return;
    } else if (k == TOK_RIGHT_BRACE) {
      if (depth <= 1) return;
      --depth;
    }
  }
}

// A mismatch is logged but the unexpected token stays unread, so the caller can still decide how
// to recover from it.
int parser_expect(parser_state* p, uint32_t kind) {
  uint32_t k = parser_peek(p, nullptr);
  if (k == kind) {
    parser_next(p, nullptr);
    return 1;
  }
  return parser_error(p, MSG_L0001, "Expected token '%s', found '%s'\n", token_name(kind), token_name(k));
}

// Returns 1 for a kind that is not reserved. Otherwise it consumes the next token to get the name
// for the message, so kind must be that of the token about to be read.
int parser_reserved_check(parser_state* p, uint32_t kind) {
  if (!token_is_reserved(p->lx, kind)) return 1;
  str_ref text;
  parser_next(p, &text);
  char* name = parser_copy_name(p, text.text, text.length);
  if (!name) return 0;
  return parser_error(p, MSG_L0003, "Keyword '%s' is reserved\n", name);
}

// Only logs; the caller goes on as if the qualifier were allowed.
void parser_check_version(parser_state* p, uint32_t minimum, const char* qualifier) {
  if (p->version >= minimum) return;
  const char* profile = language_version_profile(p->version);
  parser_error(p, MSG_S0059, "'%s' qualifier is not allowed in language version %s %s\n", qualifier,
               language_version_text(p->version), profile ? profile : "");
}

// Rejects names with two underscores in a row and names starting with gl_, apart from a few
// built-ins a fragment shader may use when the matching extension is enabled. With allow_gl_names
// set, neither rule applies.
int is_legal_identifier(parser_state* p, const char* name, uint32_t length) {
  if (p->ext->allow_gl_names) return 1;
  int legal = 1;
  // Written as i + 1 < length because length - 1 would wrap around for an empty name.
  for (uint32_t i = 0; i + 1 < length; ++i)
    if (name[i] == '_' && name[i + 1] == '_') legal = 0;
  // A name already rejected for its underscores skips this part, so the exceptions below cannot
  // make it legal again.
  if (legal && length >= 3 && memcmp(name, "gl_", 3) == 0) {
    legal = 0;
    // The lengths are compared first because name need not end in a zero.
    auto is = [&](const char* s) { return strlen(s) == length && memcmp(s, name, length) == 0; };
    if (p->stage == STAGE_KIND_FRAGMENT) {
      if (is("gl_LastFragColorZRV") && extension_enabled(p->ext, 10) == EXTENSION_ENABLED) legal = 1;
      if ((is("gl_LastFragDepthZRV") || is("gl_LastFragStencilZRV")) &&
          extension_enabled(p->ext, 11) == EXTENSION_ENABLED)
        legal = 1;
      if ((is("gl_FragCoord") || is("gl_FragDepth")) &&
          extension_enabled(p->ext, EXT_OES_SHADER_IO_BLOCKS) == EXTENSION_ENABLED)
        legal = 1;
    }
  }
  if (legal) return 1;
  char* copy = parser_copy_name(p, name, length);
  if (!copy) return 0;
  parser_error(p, MSG_L0006, "Illegal identifier name '%s'\n", copy);
  return 0;
}

// ---------------------------------------------------------------------------
// token properties

namespace {

// One operator; a larger precedence binds tighter, as with "*" at 13 and "+" at 12.
struct op_row {
  uint32_t token;
  int32_t precedence;
  int32_t op;
};

const op_row kOperators[] = {
    {TOK_COMMA, 0, 50},        {TOK_ASSIGN, 1, 61},       {TOK_ADD_ASSIGN, 1, 62},  {TOK_SUB_ASSIGN, 1, 63},
    {TOK_MUL_ASSIGN, 1, 64},   {TOK_DIV_ASSIGN, 1, 65},   {TOK_MOD_ASSIGN, 1, 66},  {TOK_LEFT_ASSIGN, 1, 67},
    {TOK_RIGHT_ASSIGN, 1, 68}, {TOK_AND_ASSIGN, 1, 69},   {TOK_OR_ASSIGN, 1, 70},   {TOK_XOR_ASSIGN, 1, 71},
    {TOK_QUESTION, 2, 72},     {TOK_COLON, 2, 72},        {TOK_OR_OP, 3, 52},       {TOK_XOR_OP, 4, 53},
    {TOK_AND_OP, 5, 51},       {TOK_VERTICAL_BAR, 6, 55}, {TOK_CARET, 7, 56},       {TOK_AMPERSAND, 8, 54},
    {TOK_EQ_OP, 9, 19},        {TOK_NE_OP, 9, 20},        {TOK_LEFT_ANGLE, 10, 17}, {TOK_RIGHT_ANGLE, 10, 22},
    {TOK_LE_OP, 10, 18},       {TOK_GE_OP, 10, 21},       {TOK_LEFT_OP, 11, 58},    {TOK_RIGHT_OP, 11, 59},
    {TOK_PLUS, 12, 12},        {TOK_DASH, 12, 13},        {TOK_STAR, 13, 14},       {TOK_SLASH, 13, 15},
    {TOK_PERCENT, 13, 16},     {TOK_BANG, 14, 5},         {TOK_TILDE, 14, 57},      {TOK_INC_OP, 15, 7},
    {TOK_DEC_OP, 15, 9},       {TOK_DOT, 15, 1},
};

// One qualifier keyword; value is -1 where the class alone says enough or the keyword has no field
// value.
struct qual_row {
  uint32_t token;
  int32_t qclass;
  int32_t value;
};

// Storage and memory values are single bits, while interpolation, auxiliary and precision values
// are plain numbers. They match the widths given in kFields.
const qual_row kQualifiers[] = {
    {TOK_INVARIANT, QC_INVARIANT, -1},
    {TOK_PRECISE, QC_PRECISE, -1},
    {TOK_SMOOTH, QC_INTERPOLATION, 1},
    {TOK_FLAT, QC_INTERPOLATION, 2},
    {TOK_NOPERSPECTIVE, QC_INTERPOLATION, 3},
    {TOK_LAYOUT, QC_LAYOUT, -1},
    {TOK_CENTROID, QC_AUXILIARY, 1},
    {TOK_PATCH, QC_AUXILIARY, 2},
    {TOK_SAMPLE, QC_AUXILIARY, 3},
    {TOK_CONST, QC_STORAGE, 1},
    {TOK_ATTRIBUTE, QC_STORAGE, 2},
    {TOK_VARYING, QC_STORAGE, 4},
    {TOK_UNIFORM, QC_STORAGE, 8},
    {TOK_IN, QC_STORAGE, 16},
    {TOK_OUT, QC_STORAGE, 32},
    {TOK_INOUT, QC_STORAGE, 64},
    {TOK_SHARED, QC_STORAGE, 128},
    {TOK_BUFFER, QC_STORAGE, 4096},
    {TOK_PIXEL_LOCAL_EXT, QC_STORAGE, -1},
    {TOK_PIXEL_LOCAL_IN_EXT, QC_STORAGE, -1},
    {TOK_PIXEL_LOCAL_OUT_EXT, QC_STORAGE, -1},
    {TOK_LOWP, QC_PRECISION, 1},
    {TOK_MEDIUMP, QC_PRECISION, 2},
    {TOK_HIGHP, QC_PRECISION, 3},
    {TOK_VOLATILE, QC_MEMORY, 2},
    {TOK_RESTRICT, QC_MEMORY, 4},
    {TOK_COHERENT, QC_MEMORY, 8},
    {TOK_READONLY, QC_MEMORY, 16},
    {TOK_WRITEONLY, QC_MEMORY, 32},
};

// One type keyword. Signed and unsigned integers share a kind and differ in is_unsigned; columns
// is 0 unless the type is a matrix.
struct type_row {
  uint32_t token;
  int32_t kind;
  int32_t is_unsigned;
  int32_t size;
  int32_t columns;
};

// For a matrix, size is the number of rows: mat2x3 has two columns of three, hence size 3 and
// columns 2.
const type_row kTypes[] = {
    {TOK_VOID, 1, 0, 1, 0},    {TOK_FLOAT, 2, 0, 1, 0},   {TOK_VEC2, 2, 0, 2, 0},     {TOK_VEC3, 2, 0, 3, 0},
    {TOK_VEC4, 2, 0, 4, 0},    {TOK_INT, 3, 0, 1, 0},     {TOK_IVEC2, 3, 0, 2, 0},    {TOK_IVEC3, 3, 0, 3, 0},
    {TOK_IVEC4, 3, 0, 4, 0},   {TOK_UINT, 3, 1, 1, 0},    {TOK_UVEC2, 3, 1, 2, 0},    {TOK_UVEC3, 3, 1, 3, 0},
    {TOK_UVEC4, 3, 1, 4, 0},   {TOK_UNSIGNED, 3, 1, 1, 0}, {TOK_BOOL, 4, 0, 1, 0},    {TOK_BVEC2, 4, 0, 2, 0},
    {TOK_BVEC3, 4, 0, 3, 0},   {TOK_BVEC4, 4, 0, 4, 0},   {TOK_MAT2, 2, 0, 2, 2},     {TOK_MAT3, 2, 0, 3, 3},
    {TOK_MAT4, 2, 0, 4, 4},    {TOK_MAT2X2, 2, 0, 2, 2},  {TOK_MAT2X3, 2, 0, 3, 2},   {TOK_MAT2X4, 2, 0, 4, 2},
    {TOK_MAT3X2, 2, 0, 2, 3},  {TOK_MAT3X3, 2, 0, 3, 3},  {TOK_MAT3X4, 2, 0, 4, 3},   {TOK_MAT4X2, 2, 0, 2, 4},
    {TOK_MAT4X3, 2, 0, 3, 4},  {TOK_MAT4X4, 2, 0, 4, 4},
};

// Type names that are expression tokens but no type of the language.
const uint32_t kForeignTypes[] = {TOK_LONG,  TOK_SHORT, TOK_DOUBLE, TOK_HALF,  TOK_HVEC2, TOK_HVEC3, TOK_HVEC4,
                                  TOK_DVEC2, TOK_DVEC3, TOK_DVEC4,  TOK_FVEC2, TOK_FVEC3, TOK_FVEC4};

struct opaque_row {
  uint32_t token;
  int32_t kind;
};

const opaque_row kOpaque[] = {
    {TOK_SAMPLER2D, 7},          {TOK_SAMPLER3D, 8},          {TOK_SAMPLERCUBE, 9},
    {TOK_SAMPLER2DSHADOW, 11},   {TOK_SAMPLERCUBESHADOW, 12}, {TOK_SAMPLER2DARRAY, 14},
    {TOK_SAMPLERCUBEARRAY, 15},  {TOK_SAMPLER2DARRAYSHADOW, 17}, {TOK_SAMPLERCUBEARRAYSHADOW, 18},
    {TOK_SAMPLER2DMS, 19},       {TOK_SAMPLER2DMSARRAY, 20},  {TOK_SAMPLEROESEXTERNAL, 21},
    {TOK_ISAMPLER2D, 22},        {TOK_USAMPLER2D, 23},        {TOK_ISAMPLER3D, 24},
    {TOK_ISAMPLERCUBE, 25},      {TOK_ISAMPLERCUBEARRAY, 26}, {TOK_ISAMPLER2DARRAY, 27},
    {TOK_USAMPLER3D, 28},        {TOK_USAMPLERCUBE, 29},      {TOK_USAMPLERCUBEARRAY, 30},
    {TOK_USAMPLER2DARRAY, 31},   {TOK_SAMPLERBUFFER, 32},     {TOK_ISAMPLERBUFFER, 33},
    {TOK_USAMPLERBUFFER, 34},    {TOK_ISAMPLER2DMS, 39},      {TOK_USAMPLER2DMS, 40},
    {TOK_ATOMIC_UINT, 41},       {TOK_IMAGE2D, 42},           {TOK_IIMAGE2D, 43},
    {TOK_UIMAGE2D, 44},          {TOK_IMAGE2DARRAY, 45},      {TOK_IIMAGE2DARRAY, 46},
    {TOK_UIMAGE2DARRAY, 47},     {TOK_IMAGE3D, 48},           {TOK_IIMAGE3D, 49},
    {TOK_UIMAGE3D, 50},          {TOK_IMAGECUBE, 51},         {TOK_IMAGECUBEARRAY, 52},
    {TOK_IIMAGECUBE, 53},        {TOK_IIMAGECUBEARRAY, 54},   {TOK_UIMAGECUBE, 55},
    {TOK_UIMAGECUBEARRAY, 56},   {TOK_IMAGEBUFFER, 57},       {TOK_IIMAGEBUFFER, 58},
    {TOK_UIMAGEBUFFER, 59},      {TOK_ISAMPLER2DMSARRAY, 60}, {TOK_USAMPLER2DMSARRAY, 61},
};

}  // namespace

// Searches kOpaque backwards from kind to keyword. Each kind occurs there once, so the answer is
// unique; 0 means the kind is not opaque.
uint32_t opaque_type_keyword(uint32_t kind) {
  for (const opaque_row& r : kOpaque)
    if (r.kind == kind) return r.token;
  return 0;
}

// Gives every token kind a neutral row first, then overwrites the rows that matter. Later steps
// replace whole rows, so changes to single fields have to follow the loop that writes their row.
static void fill_token_properties(token_props* t, bool essl3) {
  for (uint32_t i = 0; i < TOK_KIND_COUNT; ++i) t[i] = token_props{0, EC_NONE, -1, 0, 0, 0, 0};
  for (uint32_t k : {TOK_FLOAT_LITERAL, TOK_INT_LITERAL, TOK_UINT_LITERAL, TOK_TRUE, TOK_FALSE})
    t[k].expression_class = EC_LITERAL;
  t[TOK_IDENTIFIER].expression_class = EC_IDENTIFIER;
  t[TOK_LEFT_PAREN].expression_class = EC_LEFT_PAREN;
  t[TOK_RIGHT_PAREN].expression_class = EC_RIGHT_PAREN;
  t[TOK_LEFT_BRACKET].expression_class = EC_LEFT_BRACKET;
  t[TOK_RIGHT_BRACKET].expression_class = EC_RIGHT_BRACKET;
  // For operators the second field, elsewhere the expression class, carries the precedence, and
  // the third carries the operator number.
  for (const op_row& r : kOperators) t[r.token] = token_props{QC_OPERATOR, r.precedence, r.op, 0, 0, 0, 0};
  for (const qual_row& r : kQualifiers) t[r.token] = token_props{r.qclass, EC_NONE, r.value, 0, 0, 0, 0};
  // Must come after the qualifier loop, which would reset it to 0.
  t[TOK_SHARED].vector_size = 1;
  for (const type_row& r : kTypes)
    t[r.token] = token_props{QC_TYPE, EC_CONSTRUCTOR, -1, r.kind, r.is_unsigned, r.size, r.columns};
  // Kind 0 tells these from real types, although they are classed as types and constructors.
  for (uint32_t k : kForeignTypes) t[k] = token_props{QC_TYPE, EC_CONSTRUCTOR, -1, 0, 0, 0, 0};
  for (uint32_t k : {TOK_SAMPLER2DRECT, TOK_SAMPLER3DRECT, TOK_SAMPLER2DRECTSHADOW})
    t[k] = token_props{QC_TYPE, EC_NONE, -1, 0, 0, 0, 0};
  for (const opaque_row& r : kOpaque) t[r.token] = token_props{QC_TYPE, EC_NONE, -1, r.kind, 0, 1, 0};
  // In ESSL 3 attribute and varying remain storage keywords but lose their value, so a lookup
  // finds -1.
  if (essl3) {
    t[TOK_ATTRIBUTE].value = -1;
    t[TOK_VARYING].value = -1;
  }
}

// The table depends on nothing but whether the language is ESSL 3: both
// versions are made once per process and only read afterwards.
struct token_table {
  token_props rows[TOK_KIND_COUNT];
  explicit token_table(bool essl3) { fill_token_properties(rows, essl3); }
};

// p->props is null until this runs at the start of parse_translation_unit. The rows are shared by
// all parsers in the process, so they must not be written through p->props.
static int build_token_properties(parser_state* p) {
  // C++ initialises local statics once, even when several threads arrive here together.
  static const token_table essl1(false), essl3(true);
  p->props = p->version >= LANGUAGE_ESSL300 ? essl3.rows : essl1.rows;
  return 1;
}

// ---------------------------------------------------------------------------
// set-up

int parser_init(parser_state* p, mem_pool* pool, mem_pool* scratch, preprocessor* pp, message_log* log,
                type_store* types, extension_state* ext, shader_layout_settings* settings) {
  // Zeroing first gives every member not set below a null or 0 start, among them contexts and
  // props.
  memset(p, 0, sizeof(*p));
  p->pool = pool;
  p->scratch = scratch;
  p->pp = pp;
  // Without a preprocessor there are no tokens, and the first read gives TOK_EOF.
  p->next_token = pp ? pp->out_head : nullptr;
  p->lx = pp ? pp->lx : nullptr;
  p->log = log;
  p->types = types;
  p->ext = ext;
  p->stage = ext->stage_kind;
  p->version = ext->version;
  // Done after the memset so that both slots carry the empty mark and not just zero bytes.
  slot_clear(&p->slot_a);
  slot_clear(&p->slot_b);
  p->position = -1;
  p->settings = settings;
  ast_scope* global = static_cast<ast_scope*>(pool_alloc(scratch, sizeof(ast_scope)));
  if (!global || !ast_scope_init(global, scratch)) return parser_out_of_memory(p);
  p->global_scope = global;
  p->scope = global;
  for (string_dict& d : p->block_names)
    if (!dict_init(&d, scratch)) return parser_out_of_memory(p);
  if (settings) {
    // Clears everything behind the leading string_dict pointer, which keeps the value the caller
    // gave it.
    memset(reinterpret_cast<char*>(settings) + sizeof(string_dict*), 0,
           sizeof(*settings) - sizeof(string_dict*));
    settings->vertices = 0;
    // 65535 stands for "not declared"; end_of_unit tests for it once all layouts have been read.
    settings->invocations = 65535;
    settings->max_vertices = 65535;
    settings->num_views = 0;
  }
  ext->global_scope = global;
  return 1;
}

// ---------------------------------------------------------------------------
// end of the unit

static uint32_t storage_class_for(parser_state* p, ast_symbol* s, bool* classify) {
  // Chooses the class from storage qualifier and stage: out becomes CLASS_VERTEX_OUT in a vertex
  // shader and CLASS_FRAGMENT_OUT in a fragment shader. It can also mark the symbol invariant or
  // pixel-local. When no case fits, classify comes back false and the caller leaves class and
  // level alone.
  uint32_t storage = qual_get(&s->qualifiers, QF_STORAGE);
  uint32_t aux = qual_get(&s->qualifiers, QF_AUXILIARY);
  bool per_vertex_stage = p->stage == STAGE_KIND_TESS_CONTROL || p->stage == STAGE_KIND_TESS_EVALUATION ||
                          p->stage == STAGE_KIND_GEOMETRY;
  bool vertex_like = p->stage == STAGE_KIND_VERTEX || p->stage == STAGE_KIND_COMPUTE;
  bool invariant_all = p->ext->invariant_all != 0;
  *classify = true;
  switch (storage) {
    case 0:
    case STORAGE_CONST:
      return CLASS_NONE;
    case STORAGE_ATTRIBUTE:
      return CLASS_VERTEX_IN;
    case STORAGE_VARYING:
      if (p->stage == STAGE_KIND_VERTEX) {
        if (invariant_all) s->qualifiers.word |= QUAL_INVARIANT;
        return CLASS_VERTEX_OUT;
      }
      return CLASS_FRAGMENT_IN;
    case STORAGE_UNIFORM:
      // Atomic counters are declared as uniforms but get no uniform class.
      return ast_type_base_kind(s->type) == TYPE_ATOMIC_UINT ? CLASS_NONE : CLASS_UNIFORM;
    case STORAGE_IN:
      if (p->stage == STAGE_KIND_BLEND) break;
      if (vertex_like) return CLASS_VERTEX_IN;
      if (p->stage == STAGE_KIND_FRAGMENT) return CLASS_FRAGMENT_IN;
      // 2 is the auxiliary value of the patch keyword in kQualifiers.
      if (per_vertex_stage) return aux == 2 ? CLASS_PATCH_IN : CLASS_PER_VERTEX_IN;
      break;
    case STORAGE_OUT:
      // Set before the stage is looked at, so an out variable is marked even when no class is
      // found for it.
      if (invariant_all) s->qualifiers.word |= QUAL_INVARIANT;
      if (p->stage == STAGE_KIND_BLEND) break;
      if (vertex_like) return CLASS_VERTEX_OUT;
      if (p->stage == STAGE_KIND_FRAGMENT) return CLASS_FRAGMENT_OUT;
      if (per_vertex_stage) return aux == 2 ? CLASS_PATCH_OUT : CLASS_PER_VERTEX_OUT;
      break;
    case STORAGE_SHARED:
      return CLASS_SHARED;
    case STORAGE_PIXEL_LOCAL_MARK:
      s->descriptor = uint16_t(s->descriptor | SYMBOL_PIXEL_LOCAL);
      return CLASS_NONE;
    case STORAGE_PIXEL_LOCAL:
    case STORAGE_PIXEL_LOCAL_OUT:
      return CLASS_FRAGMENT_OUT;
    case STORAGE_PIXEL_LOCAL_IN:
      return CLASS_SYSTEM_IN;
    case STORAGE_BUFFER:
      return CLASS_BUFFER;
    default:
      break;
  }
  *classify = false;
  return 0;
}

static void assign_storage_classes(parser_state* p) {
  // Visits the global scope only, after the whole unit has been parsed. Symbols past DECL_DECLARED
  // are skipped, so a variable is not classified twice.
  ast_scope_iter it;
  ast_scope_iter_init(&it, p->global_scope);
  while (ast_symbol* s = ast_scope_iter_next(&it)) {
    if (ast_symbol_kind(s) != SYMBOL_VARIABLE || ast_symbol_level(s) != DECL_DECLARED) continue;
    bool classify = false;
    uint32_t klass = storage_class_for(p, s, &classify);
    if (!classify) continue;
    s->variable_class = klass;
    // Replaces the level bits alone; the other descriptor bits, such as the pixel-local mark, are
    // kept.
    s->descriptor = uint16_t((s->descriptor & ~SYMBOL_LEVEL_MASK) | (DECL_CLASSIFIED << SYMBOL_LEVEL_SHIFT));
  }
}

// Settles layout values after the last declaration, since any declaration may still supply them.
// Some get a default, such as one invocation; those the stage cannot do without are reported as
// errors.
static void end_of_unit(parser_state* p) {
  shader_layout_settings* s = p->settings;
  if (s->vertex_spacing == 0) s->vertex_spacing = 1;
  if (s->ordering == 0) s->ordering = 2;
  if (s->invocations == 65535) s->invocations = 1;
  if ((extension_enabled(p->ext, EXT_OVR_MULTIVIEW) || extension_enabled(p->ext, EXT_OVR_MULTIVIEW2)) &&
      s->num_views == 0)
    s->num_views = 1;
  if (p->stage == STAGE_KIND_TESS_CONTROL && s->vertices == 0)
    parser_error(p, MSG_S0060, "Missing valid declaration of the output patch vertex count ('vertices' layout qualifier)\n");
  if (p->stage == STAGE_KIND_GEOMETRY) {
    if (s->input_primitive == 0) parser_error(p, MSG_S0001, "No input primitive mode specified in geometry shader\n");
    if (s->output_primitive == 0) parser_error(p, MSG_S0001, "No output primitive mode specified in geometry shader\n");
    // A declared max_vertices of 0 is not taken for a missing one, because the unset mark is
    // 65535.
    if (s->max_vertices == 65535)
      parser_error(p, MSG_S0060, "Missing valid declaration of the output max vertices ('max_vertices' layout qualifier)\n");
  }
}

// ---------------------------------------------------------------------------
// the top-level loop

static int enter_parameters(parser_state* p, ast_symbol* function, ast_scope* scope) {
  // Creates a symbol for each parameter, links it to the member and enters it in the scope. A
  // repeated name is logged and the input skipped to the next "}" or the end; the 0 returned then
  // stops the unit.
  for (ast_member* m = function->parameters; m; m = m->next) {
    if (ast_scope_lookup_local(scope, m->name, uint32_t(m->name_length))) {
      char* name = parser_copy_name(p, m->name, m->name_length);
      if (!name) return 0;
      parser_error(p, MSG_S0022, "Name '%s' used more than once as a parameter\n", name);
      while (true) {
        uint32_t k = parser_next(p, nullptr);
        if (k == TOK_EOF || k == TOK_RIGHT_BRACE) break;
      }
      return 0;
    }
    ast_symbol* s = ast_symbol_new_qualified_variable(p->pool, m->name, m->name_length, m->type, DECL_PARAMETER, 0,
                                                      &m->qualifiers, 0, m->position);
    if (!s) return parser_out_of_memory(p);
    m->symbol = s;
    if (!ast_scope_insert(scope, m->name, uint32_t(m->name_length), s)) return parser_out_of_memory(p);
  }
  return 1;
}

// Enters the parameters, parses the body and hangs it under the prototype node. Returns 0 both
// after errors and without memory; the log tells which.
static int parse_function_definition(parser_state* p, ast_node* prototype, ast_scope* outer) {
  ast_symbol* function = prototype->symbol;
  ast_scope* params = ast_scope_push(p->scope);
  if (!params) return parser_out_of_memory(p);
  if (!enter_parameters(p, function, params)) return 0;
  ast_scope* body_scope = params;
  // ESSL 1.00 lets a local variable hide a parameter, so the body gets a scope of its own. Later
  // versions treat that as a redeclaration, which the shared scope makes visible.
  if (p->version == LANGUAGE_ESSL100) {
    body_scope = ast_scope_push(params);
    if (!body_scope) return parser_out_of_memory(p);
  }
  // Return statements read their type from current_function, so it must be set during the body and
  // is cleared even when the body fails.
  p->current_function = prototype;
  p->scope = body_scope;
  ast_node* body = parse_function_body(p, body_scope);
  p->current_function = nullptr;
  p->scope = outer;
  if (!body) return 0;
  body->scope = params;
  ast_node_set_kind(body, AST_STATEMENT_LIST);
  // The body becomes child 0. A child count of 0 is how parse_translation_unit recognises a
  // prototype that has no body yet.
  if (!ast_node_set_child_count(prototype, 1, p->scratch)) return parser_out_of_memory(p);
  prototype->children[0] = body;
  function->body = body;
  return 1;
}

// Returns null only when memory runs out. After syntax errors the tree built so far still comes
// back, so the caller has to consult the log.
ast_node* parse_translation_unit(parser_state* p) {
  if (!build_token_properties(p)) return nullptr;
  ast_node* root = ast_new_scope(p->scratch, p->global_scope);
  if (!root) {
    parser_out_of_memory(p);
    return nullptr;
  }
  mem_pool short_pool;
  if (!pool_init(&short_pool, 0, pool_root(p->scratch))) {
    parser_out_of_memory(p);
    return nullptr;
  }
  // The pool is a local object, so the pointer has to be cleared again before returning.
  p->short_pool = &short_pool;
  bool out_of_memory = false;
  while (parser_peek(p, nullptr) != TOK_EOF) {
    ast_scope* outer = p->scope;
    uint32_t before = root->child_count;
    ast_node* made = parse_external_declaration(p, root);
    if (!made) break;
    // Looks only at a node added by this call; otherwise an earlier function could be taken for
    // the one just declared.
    ast_node* last = root->child_count > before ? root->children[root->child_count - 1] : nullptr;
    if (last && ast_node_kind_of(last) == AST_FUNCTION_DEFINITION && parser_peek(p, nullptr) == TOK_LEFT_BRACE &&
        last->child_count == 0) {
      int ok = parse_function_definition(p, last, outer);
      // The statement stack of the function is dropped here; parse_function_body has already
      // cleared its pointers into the pool. A body needs no ";" after it, hence the continue.
      pool_reset(&short_pool);
      if (!ok) break;
      continue;
    }
    uint32_t k = parser_peek(p, nullptr);
    // A missing ";" ends the whole unit; there is no skipping ahead at this level.
    if (k != TOK_SEMICOLON) {
      parser_error(p, MSG_L0001, "Expected token '%s', found '%s'\n", token_name(TOK_SEMICOLON), token_name(k));
      break;
    }
    parser_next(p, nullptr);
    pool_reset(&short_pool);
  }
  if (p->log->out_of_memory) out_of_memory = true;
  pool_release(&short_pool);
  p->short_pool = nullptr;
  if (out_of_memory) return nullptr;
  // Reached after syntax errors as well, so missing layout declarations are reported along with
  // them.
  end_of_unit(p);
  assign_storage_classes(p);
  root->position = 0;
  return root;
}
