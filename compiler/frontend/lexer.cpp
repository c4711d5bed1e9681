/*
 * Splits shader source into raw tokens and settles, by language version, which words are keywords.
 * A lexer starts on the ESSL 1.00 table and dictionary that the whole process shares, and may move
 * to the ESSL 3.00 or 3.10 set. That move has to come before line splicing and before literals are
 * scanned, because both look at the TOK_UINT_LITERAL row to learn the version. Scanning keeps one
 * cursor, position: lexer_next picks a case by the first character, and punct or copy_word moves
 * the cursor past the token. Words are copied to the pool and looked up in the dictionary, while
 * operators point into the source text.
 */
#include "frontend/lexer.h"

#include <string.h>

#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/extension.h"
#include "frontend/message_kinds.h"

// The value stored is the kind itself cast to a pointer, which copy_word casts back. A kind of 0
// would read there as a word not found.
static int keyword_insert(lexer* lx, uint32_t kind) {
  const token_row& row = lx->table[kind];
  return dict_insert(&lx->keywords, row.text, uint32_t(row.text_length),
                     reinterpret_cast<void*>(uintptr_t(kind)));
}

// The ESSL 3.00 (column 1) or 3.10 (column 2) states over the ESSL 1.00
// table; 1, or 0 when the dictionary could not grow.
static int apply_essl3_keywords(lexer* lx, uint32_t column) {
  for (uint32_t k = 0; k < TOK_KIND_COUNT; ++k) {
    token_row& row = lx->table[k];
    // The state is overwritten whatever it was before, so changes made to single rows must come
    // after this, not before.
    row.state = token_defaults[k].state[column];
    if (column == 2 && k >= TOK_SAMPLERCUBEARRAY && k <= TOK_PRECISE) row.restore_state = 2;
    // Below the identifier row only the rows whose state changes go in;
    // the descriptive texts of the others ("__NEWL") must stay identifiers.
    bool word_row = k >= TOK_IDENTIFIER || row.state != token_defaults[k].state[0];
    if (word_row && row.state != TOKEN_STATE_NONE && !keyword_insert(lx, k)) return 0;
  }
  // Inserting never takes a word out, so this one is removed by name to scan as an identifier
  // again. It comes after the loop so that no insertion there can bring it back.
  dict_remove(&lx->keywords, "packed", 6);
  return 1;
}

namespace {

// Sized for the ESSL 3.10 keywords, which only the dictionary's lookups
// see: growing through five sizes on the way cost more than the words.
constexpr uint32_t KEYWORD_SLOTS = 512;
// The ESSL 1.00 words fill it below its load limit, so building it never
// asks for memory.
static_assert((TOK_USING - TOK_IDENTIFIER + 2) * 8 < KEYWORD_SLOTS * 5, "default keywords regrow");

// Keeps rows and dictionary slots in one static block, so no pool is needed. keywords.slots points
// into the same object, so a plain struct copy still refers to the source's slots until it is
// repointed.
struct default_tables {
  token_row table[TOK_KIND_COUNT];
  dict_slot slots[KEYWORD_SLOTS];
  string_dict keywords;
};

// The ESSL 1.00 token table and keywords are the same for every compile:
// built once per process, and only read by the compiles.
void build_defaults(default_tables* d) {
  for (uint32_t k = 0; k < TOK_KIND_COUNT; ++k) {
    token_row& row = d->table[k];
    row.text = token_defaults[k].text;
    row.text_length = strlen(row.text);
    row.kind = k;
    row.extension = 0;
    row.state = token_defaults[k].state[0];
    row.restore_state = row.state;
  }
  // Zeroed slots together with zero counts form the empty dictionary. The mask is the slot count
  // less one, which needs a power of two.
  memset(d->slots, 0, sizeof(d->slots));
  d->keywords.used = 0;
  d->keywords.live = 0;
  d->keywords.mask = KEYWORD_SLOTS - 1;
  d->keywords.slots = d->slots;
  d->keywords.pool = nullptr;
  lexer lx;
  lx.table = d->table;
  lx.keywords = d->keywords;
  // The results can go unchecked: the static_assert above counts this inclusive range plus
  // TOK_VOLATILE and keeps them below the load limit, so no insertion has to grow the dictionary.
  for (uint32_t k = TOK_IDENTIFIER; k <= TOK_USING; ++k) keyword_insert(&lx, k);
  keyword_insert(&lx, TOK_VOLATILE);
  // The insertions updated the counts in the lexer's own copy of the dictionary header, so it has
  // to be copied back.
  d->keywords = lx.keywords;
}

const default_tables* shared_defaults() {
  static default_tables tables;
  // The initialiser of a function-local static runs once, and threads arriving meanwhile wait for
  // it, so no caller sees half-built tables.
  static const bool built = (build_defaults(&tables), true);
  (void)built;
  return &tables;
}

// The same for ESSL 3.00 and 3.10 (column 1, 2), made from the ESSL 1.00
// tables as a compile makes them; null when the words would regrow the
// dictionary, which has no pool here.
const default_tables* build_essl3_defaults(default_tables* d, uint32_t column) {
  *d = *shared_defaults();
  // The struct copy brought along the pointer to the ESSL 1.00 slots. Without this line the
  // insertions below would write into the tables every other compile reads.
  d->keywords.slots = d->slots;
  uint32_t inserts = 0;
  for (uint32_t k = 0; k < TOK_KIND_COUNT; ++k) {
    uint32_t state = token_defaults[k].state[column];
    // The same test as word_row in apply_essl3_keywords, and the two must change together. Words
    // already in the dictionary are counted again, so the sum can be too high but not too low.
    inserts += (k >= TOK_IDENTIFIER || state != token_defaults[k].state[0]) && state != TOKEN_STATE_NONE;
  }
  // The limit is five eighths of the slots: 512 * 5 / 8 = 320. With 319 entries, 2552 is below
  // 2560 and the build goes on; with 320 it gives up before changing the dictionary.
  if ((uint64_t(d->keywords.used) + inserts) * 8 >= uint64_t(KEYWORD_SLOTS) * 5) return nullptr;
  lexer lx;
  lx.table = d->table;
  lx.keywords = d->keywords;
  if (!apply_essl3_keywords(&lx, column)) return nullptr;
  d->keywords = lx.keywords;
  return d;
}

const default_tables* shared_essl3_defaults(uint32_t column) {
  static default_tables essl300, essl310;
  if (column == 2) {
    // A null result is remembered too, so later calls do not try again and each lexer builds its
    // own tables instead. Separate statics mean that only the version asked for is built.
    static const default_tables* const built310 = build_essl3_defaults(&essl310, 2);
    return built310;
  }
  static const default_tables* const built300 = build_essl3_defaults(&essl300, 1);
  return built300;
}

}  // namespace

int lexer_init(lexer* lx, mem_pool* pool, mem_pool* scratch, message_log* log,
               extension_state* extensions, const char* source, const int32_t* lengths,
               uint32_t count) {
  lx->text = source;
  lx->length = 0;
  // The source is read as one contiguous run whose size is the sum of the lengths. Negative
  // lengths count as nothing: 5, -1 and 3 give 8.
  for (uint32_t i = 0; i < count; ++i) lx->length += lengths[i] > 0 ? uint32_t(lengths[i]) : 0;
  lx->position = 0;
  lx->extensions = extensions;
  lx->pool = pool;
  lx->scratch = scratch;
  lx->log = log;
  lx->comment_mode = LEXER_COMMENTS_AS_SPACE;
  const default_tables* d = shared_defaults();
  // The cast only fits the field's type. The rows stay read-only for as long as shared_tables is
  // set.
  lx->table = const_cast<token_row*>(d->table);
  lx->keywords = d->keywords;
  // The header is the lexer's own but its slots are shared. The pool is set now so that the
  // dictionary can grow once the lexer owns its slots.
  lx->keywords.pool = scratch;
  lx->shared_tables = 1;
  return 1;
}

int lexer_own_tables(lexer* lx) {
  if (!lx->shared_tables) return 1;
  token_row* table = static_cast<token_row*>(pool_alloc_uninit(lx->scratch, sizeof(token_row) * TOK_KIND_COUNT));
  dict_slot* slots = static_cast<dict_slot*>(
      pool_alloc_uninit(lx->scratch, uint64_t(lx->keywords.mask + 1) * sizeof(dict_slot)));
  // Both blocks are checked before the lexer is touched, so a failure leaves it on the shared
  // tables with the flag still set.
  if (!table || !slots) {
    message_log_set_out_of_memory(lx->log);
    return 0;
  }
  memcpy(table, lx->table, sizeof(token_row) * TOK_KIND_COUNT);
  memcpy(slots, lx->keywords.slots, uint64_t(lx->keywords.mask + 1) * sizeof(dict_slot));
  lx->table = table;
  // Only the slots need replacing, since the counts and the mask already live in the lexer.
  lx->keywords.slots = slots;
  lx->shared_tables = 0;
  return 1;
}

int32_t lexer_position(const lexer* lx) { return lx->position; }

int lexer_set_essl3_keywords(lexer* lx) {
  // Without an extension state the version is taken as ESSL 3.00.
  uint32_t column = lx->extensions && lx->extensions->version == LANGUAGE_ESSL310 ? 2 : 1;
  // Still on the ESSL 1.00 defaults: the version's own defaults are the
  // same tables, already made.
  if (lx->shared_tables && lx->table == shared_defaults()->table) {
    if (const default_tables* d = shared_essl3_defaults(column)) {
      // shared_tables stays 1, because these tables are shared as well. A later change to a row
      // still has to go through lexer_own_tables first.
      lx->table = const_cast<token_row*>(d->table);
      lx->keywords = d->keywords;
      lx->keywords.pool = lx->scratch;
      return 1;
    }
  }
  // Reached when the lexer has left the ESSL 1.00 defaults or no shared set could be built. The
  // words then go into a private copy, which may grow from scratch.
  if (!lexer_own_tables(lx)) return 0;
  if (!apply_essl3_keywords(lx, column)) {
    message_log_set_out_of_memory(lx->log);
    return 0;
  }
  return 1;
}

int token_is_reserved(const lexer* lx, uint32_t kind) {
  return kind < TOK_KIND_COUNT && lx->table[kind].state == TOKEN_STATE_RESERVED;
}

uint32_t token_extension(const lexer* lx, uint32_t kind) {
  return kind < TOK_KIND_COUNT ? lx->table[kind].extension : 0;
}

int splice_continued_lines(mem_pool* pool, const char* text, uint32_t length, uint32_t from,
                           const char** out_text, uint32_t* out_length) {
  // The two extra bytes are for the added newline and the NUL. Removing continuations only
  // shortens the text.
  char* out = static_cast<char*>(pool_alloc(pool, uint64_t(length) + 2));
  if (!out) return 0;
  if (from > length) from = length;
  memcpy(out, text, from);
  uint32_t n = from;
  int ended_in_continuation = 0;
  for (uint32_t i = from; i < length; ++i) {
    char c = text[i];
    if (c == '\\' && i + 1 < length && (text[i + 1] == '\n' || text[i + 1] == '\r')) {
      // Skips the backslash and the line end, with CR LF taken as one; the loop's own increment
      // steps over the last byte. For a, backslash, LF, b the index goes from 1 to 2 and then to
      // 3, and the output begins "ab".
      i += (text[i + 1] == '\r' && i + 2 < length && text[i + 2] == '\n') ? 2 : 1;
      ended_in_continuation = i + 1 == length;
      continue;
    }
    out[n++] = c;
    ended_in_continuation = 0;
  }
  // The scanner stops at a NUL, so anything after an embedded one is dead.
  int ends_in_line_end = n > 0 && (out[n - 1] == '\n' || out[n - 1] == '\r');
  // A line end before a final continuation belongs to the previous line, so the empty line that
  // the continuation opened gets its own.
  if (!ends_in_line_end || ended_in_continuation) out[n++] = '\n';
  out[n++] = '\0';
  *out_text = out;
  *out_length = n;
  return 1;
}

int lexer_splice_lines(lexer* lx) {
  if (lx->table[TOK_UINT_LITERAL].state == TOKEN_STATE_NONE) return 1;  // ESSL 1.00
  const char* text = nullptr;
  uint32_t length = 0;
  // Text before the cursor is copied unchanged, so position stays valid in the new buffer. Offsets
  // reported after this count in the spliced text.
  uint32_t from = lx->position > 0 ? uint32_t(lx->position) : 0;
  if (!splice_continued_lines(lx->pool, lx->text, lx->length, from, &text, &length)) {
    message_log_set_out_of_memory(lx->log);
    return 0;
  }
  lx->text = text;
  lx->length = length;
  return 1;
}

// ---------------------------------------------------------------------------
// scanning

static inline int is_letter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
static inline int is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
static inline int is_hex(unsigned char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Gives 0 past the end, the same as for a NUL in the text, so callers can look ahead without a
// bounds check. Bytes come back unsigned, so those above 127 are not negative.
static inline int peek(const lexer* lx, uint32_t at) {
  return at < lx->length ? static_cast<unsigned char>(lx->text[at]) : 0;
}

// Comments are skipped a block of bytes at a time (most shaders carry more
// comment than code). A NUL byte ends the text as the end does.

// The first '*' or NUL at or after `from`, or the length.
static uint32_t next_star_or_end(const lexer* lx, uint32_t from) {
  if (from >= lx->length) return lx->length;
  const char* start = lx->text + from;
  size_t rest = lx->length - from;
  const void* star = memchr(start, '*', rest);
  size_t upto = star ? size_t(static_cast<const char*>(star) - start) : rest;
  // Searches only the bytes before the star, so a hit here is the earlier of the two and wins.
  const void* nul = memchr(start, 0, upto);
  if (nul) upto = size_t(static_cast<const char*>(nul) - start);
  return from + uint32_t(upto);
}

// The first line end or NUL at or after `from`, or the length.
static uint32_t line_comment_end(const lexer* lx, uint32_t from) {
  if (from >= lx->length) return lx->length;
  const char* start = lx->text + from;
  size_t upto = lx->length - from;
  static const int stops[] = {'\n', '\r', 0};
  // Each search covers only what lies before the best hit so far, so the earliest stop is left. In
  // "ab" CR LF, LF is found at 3, then CR at 2, and 2 is returned.
  for (int stop : stops) {
    const void* at = memchr(start, stop, upto);
    if (at) upto = size_t(static_cast<const char*>(at) - start);
  }
  return from + uint32_t(upto);
}

static token_kind copy_word(lexer* lx, uint32_t start, uint32_t end, token_kind kind,
                            lexer_text* out) {
  uint32_t n = end - start;
  char* copy = static_cast<char*>(pool_alloc(lx->pool, uint64_t(n) + 1));
  // Set before the allocation is checked, so the cursor moves past the word even when memory runs
  // out and TOK_EOF is returned.
  lx->position = int32_t(end);
  if (!copy) {
    message_log_set_out_of_memory(lx->log);
    if (out) *out = {"", 0};
    return TOK_EOF;
  }
  memcpy(copy, lx->text + start, n);
  // Only words are looked up; numbers arrive with their final kind.
  if (kind == TOK_IDENTIFIER) {
    void* found = dict_find(&lx->keywords, copy, n);
    if (found) kind = token_kind(uintptr_t(found));
  }
  if (out) *out = {copy, n};
  return kind;
}

enum number_state { NS_WORD, NS_ZERO, NS_DECIMAL, NS_HEX, NS_FRACTION, NS_EXPONENT, NS_EXP_DIGITS,
                    NS_SUFFIX };

// One state machine for words and numbers; the character that ends the
// token is not part of it.
static token_kind scan_word_or_number(lexer* lx, uint32_t start, lexer_text* out) {
  // Without unsigned literals the u is left for the next token: "7u" scans as the integer 7 and
  // then the word u.
  int unsigned_literals = lx->table[TOK_UINT_LITERAL].state != TOKEN_STATE_NONE;
  uint32_t i = start;
  int c = peek(lx, i);
  number_state st = is_letter(c) ? NS_WORD : c == '0' ? NS_ZERO : c == '.' ? NS_FRACTION : NS_DECIMAL;
  ++i;
  // In the switch, continue takes the character into the token and goes on, while break leaves for
  // the float ending below the switch. In ESSL 3, "0x1Fu" goes through NS_ZERO, NS_HEX and
  // NS_SUFFIX and ends as one unsigned literal.
  for (;; ++i) {
    c = peek(lx, i);
    switch (st) {
      case NS_WORD:
        if (is_letter(c) || is_digit(c)) continue;
        return copy_word(lx, start, i, TOK_IDENTIFIER, out);
      case NS_ZERO:
        if (c == 'x' || c == 'X') { st = NS_HEX; continue; }
        if (c == '.') { st = NS_FRACTION; continue; }
        if (c == 'e' || c == 'E') { st = NS_EXPONENT; continue; }
        // Any digit is accepted after a leading zero, so "089" is one integer token here. It is
        // literal_scan_digits, when reading prefixes, that refuses it.
        if (is_digit(c)) { st = NS_DECIMAL; continue; }
        if ((c == 'u' || c == 'U') && unsigned_literals) { st = NS_SUFFIX; continue; }
        return copy_word(lx, start, i, TOK_INT_LITERAL, out);
      case NS_DECIMAL:
        if (is_digit(c)) continue;
        if (c == '.') { st = NS_FRACTION; continue; }
        if (c == 'e' || c == 'E') { st = NS_EXPONENT; continue; }
        if ((c == 'u' || c == 'U') && unsigned_literals) { st = NS_SUFFIX; continue; }
        return copy_word(lx, start, i, TOK_INT_LITERAL, out);
      case NS_HEX:
        if (is_hex(c)) continue;
        if ((c == 'u' || c == 'U') && unsigned_literals) { st = NS_SUFFIX; continue; }
        return copy_word(lx, start, i, TOK_INT_LITERAL, out);
      case NS_FRACTION:
        if (is_digit(c)) continue;
        if (c == 'e' || c == 'E') { st = NS_EXPONENT; continue; }
        break;
      case NS_EXPONENT:
        // A missing exponent still ends as a float token: "1e" is passed on whole, and
        // literal_scan_digits rejects it.
        if (is_digit(c) || c == '+' || c == '-') { st = NS_EXP_DIGITS; continue; }
        break;
      case NS_EXP_DIGITS:
        if (is_digit(c)) continue;
        break;
      case NS_SUFFIX:
        // The error does not stop the scan: "12ux" is reported, gives "12u", and leaves x to start
        // the next token.
        if (is_letter(c) || is_digit(c)) {
          message_log_error(lx->log, MSG_L0001, int32_t(i + 1), "Invalid suffix on integer constant\n");
        }
        return copy_word(lx, start, i, TOK_UINT_LITERAL, out);
    }
    // A float ends here; ESSL 3 takes an f suffix into the token.
    if ((c == 'f' || c == 'F') && unsigned_literals) ++i;
    return copy_word(lx, start, i, TOK_FLOAT_LITERAL, out);
  }
}

// The text points into the source buffer rather than a copy, so it is not NUL-terminated and lasts
// only as long as that buffer.
static token_kind punct(lexer* lx, uint32_t start, uint32_t n, token_kind kind, lexer_text* out) {
  lx->position = int32_t(start + n);
  if (out) *out = {lx->text + start, n};
  return kind;
}

// Operators that stand single, doubled and with '=': & && &=, + ++ +=, ...
static token_kind punct_family(lexer* lx, uint32_t start, int c, token_kind single, token_kind doubled,
                               token_kind assign, lexer_text* out) {
  int n1 = peek(lx, start + 1);
  // The longest operator wins, so "+++" gives ++ and then +.
  if (n1 == '=') return punct(lx, start, 2, assign, out);
  return n1 == c ? punct(lx, start, 2, doubled, out) : punct(lx, start, 1, single, out);
}

// Shift operators and the comparisons that share their first character:
// < <= << <<=, > >= >> >>=.
static token_kind punct_shift(lexer* lx, uint32_t start, int c, token_kind single, token_kind compare,
                              token_kind shift, token_kind shift_assign, lexer_text* out) {
  int n1 = peek(lx, start + 1);
  if (n1 == '=') return punct(lx, start, 2, compare, out);
  if (n1 != c) return punct(lx, start, 1, single, out);
  return peek(lx, start + 2) == '=' ? punct(lx, start, 3, shift_assign, out) : punct(lx, start, 2, shift, out);
}

token_kind lexer_next(lexer* lx, lexer_text* out) {
  for (;;) {
    uint32_t i = lx->position > 0 ? uint32_t(lx->position) : 0;
    int c = peek(lx, i);
    int n1 = peek(lx, i + 1);
    switch (c) {
      case 0:
        if (i < lx->length) lx->position = int32_t(i);
        // The token is empty and the cursor stays put, so every further call gives TOK_EOF again,
        // also at a NUL inside the text.
        return punct(lx, i, 0, TOK_EOF, out);
      case ' ': case '\t': case '\v': case '\f': {
        uint32_t j = i + 1;
        for (int d = peek(lx, j); d == ' ' || d == '\t' || d == '\v' || d == '\f'; d = peek(lx, ++j)) {}
        return punct(lx, i, j - i, TOK_SPACE, out);
      }
      case '\n': case '\r':
        // Two different line-end characters in a row make one newline, so CR LF is one token while
        // LF LF is two.
        return punct(lx, i, (n1 == '\n' || n1 == '\r') && n1 != c ? 2 : 1, TOK_NEWLINE, out);
      case '#': return punct(lx, i, 1, TOK_HASH, out);
      case '(': return punct(lx, i, 1, TOK_LEFT_PAREN, out);
      case ')': return punct(lx, i, 1, TOK_RIGHT_PAREN, out);
      case ',': return punct(lx, i, 1, TOK_COMMA, out);
      case ':': return punct(lx, i, 1, TOK_COLON, out);
      case ';': return punct(lx, i, 1, TOK_SEMICOLON, out);
      case '?': return punct(lx, i, 1, TOK_QUESTION, out);
      case '[': return punct(lx, i, 1, TOK_LEFT_BRACKET, out);
      case '\\': return punct(lx, i, 1, TOK_BACKSLASH, out);
      case ']': return punct(lx, i, 1, TOK_RIGHT_BRACKET, out);
      case '{': return punct(lx, i, 1, TOK_LEFT_BRACE, out);
      case '}': return punct(lx, i, 1, TOK_RIGHT_BRACE, out);
      case '~': return punct(lx, i, 1, TOK_TILDE, out);
      case '!': return n1 == '=' ? punct(lx, i, 2, TOK_NE_OP, out) : punct(lx, i, 1, TOK_BANG, out);
      case '%': return n1 == '=' ? punct(lx, i, 2, TOK_MOD_ASSIGN, out) : punct(lx, i, 1, TOK_PERCENT, out);
      case '*': return n1 == '=' ? punct(lx, i, 2, TOK_MUL_ASSIGN, out) : punct(lx, i, 1, TOK_STAR, out);
      case '=': return n1 == '=' ? punct(lx, i, 2, TOK_EQ_OP, out) : punct(lx, i, 1, TOK_ASSIGN, out);
      case '&': return punct_family(lx, i, c, TOK_AMPERSAND, TOK_AND_OP, TOK_AND_ASSIGN, out);
      case '+': return punct_family(lx, i, c, TOK_PLUS, TOK_INC_OP, TOK_ADD_ASSIGN, out);
      case '-': return punct_family(lx, i, c, TOK_DASH, TOK_DEC_OP, TOK_SUB_ASSIGN, out);
      case '^': return punct_family(lx, i, c, TOK_CARET, TOK_XOR_OP, TOK_XOR_ASSIGN, out);
      case '|': return punct_family(lx, i, c, TOK_VERTICAL_BAR, TOK_OR_OP, TOK_OR_ASSIGN, out);
      case '<': return punct_shift(lx, i, c, TOK_LEFT_ANGLE, TOK_LE_OP, TOK_LEFT_OP, TOK_LEFT_ASSIGN, out);
      case '>': return punct_shift(lx, i, c, TOK_RIGHT_ANGLE, TOK_GE_OP, TOK_RIGHT_OP, TOK_RIGHT_ASSIGN, out);
      case '/':
        if (n1 == '=') return punct(lx, i, 2, TOK_DIV_ASSIGN, out);
        if (n1 == '/') {
          uint32_t j = line_comment_end(lx, i + 2);
          if (peek(lx, j) == 0) {
            lx->position = int32_t(j < lx->length ? j : lx->length);
            return punct(lx, uint32_t(lx->position), 0, TOK_EOF, out);
          }
          lx->position = int32_t(j);
          continue;  // the line end is the next token
        }
        if (n1 == '*') {
          uint32_t j = i + 2;
          for (;;) {
            j = next_star_or_end(lx, j);
            if (peek(lx, j) == 0) {
              message_log_error(lx->log, MSG_L0001, int32_t(j + 1), "Unterminated comment\n");
              lx->position = int32_t(j < lx->length ? j : lx->length);
              return punct(lx, uint32_t(lx->position), 0, TOK_EOF, out);
            }
            if (peek(lx, j + 1) == '/') break;
            ++j;
          }
          lx->position = int32_t(j + 2);
          // A comment reads as a single space in either mode, whatever its length or the line ends
          // inside it; only the kind differs.
          if (out) *out = {" ", 1};
          return lx->comment_mode == LEXER_COMMENTS_AS_TOKENS ? TOK_COMMENT : TOK_SPACE;
        }
        return punct(lx, i, 1, TOK_SLASH, out);
      case '.':
        if (is_digit(n1)) return scan_word_or_number(lx, i, out);
        return punct(lx, i, 1, TOK_DOT, out);
      default:
        if (is_letter(c) || is_digit(c)) return scan_word_or_number(lx, i, out);
        message_log_error(lx->log, MSG_L0001, int32_t(i + 1), "Unknown character '%c'(%d)\n", c, c);
        // The character is reported and dropped, and the loop goes on to the next token, so the
        // caller never sees it.
        lx->position = int32_t(i + 1);
        continue;
    }
  }
}
