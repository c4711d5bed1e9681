// Raw tokens of the shading language for the preprocessor, and the
// per-compilation token table that decides keywords by language version
// and enabled extensions.
#ifndef VORNOC_FRONTEND_LEXER_H
#define VORNOC_FRONTEND_LEXER_H

#include <stdint.h>

#include "support/hash_table.h"
#include "frontend/token.h"

struct mem_pool;
struct message_log;
struct extension_state;

enum : uint32_t { LEXER_COMMENTS_AS_TOKENS = 0, LEXER_COMMENTS_AS_SPACE = 1 };

struct lexer {
  const char* text;
  uint32_t length;
  int32_t position;
  string_dict keywords;
  token_row* table;
  extension_state* extensions;
  mem_pool* pool;
  mem_pool* scratch;
  message_log* log;
  uint32_t comment_mode;
  // table and keywords.slots still point at the process-wide defaults, which
  // are never written: lexer_own_tables copies them before the first change.
  uint32_t shared_tables;
};

struct lexer_text {
  const char* text;
  uint32_t length;
};

int lexer_init(lexer* lx, mem_pool* pool, mem_pool* scratch, message_log* log,
               extension_state* extensions, const char* source, const int32_t* lengths,
               uint32_t count);
token_kind lexer_next(lexer* lx, lexer_text* out);
int32_t lexer_position(const lexer* lx);
int lexer_set_essl3_keywords(lexer* lx);
// Gives the lexer its own copy of the token table and the keyword
// dictionary, to be changed; 1, or 0 when out of memory.
int lexer_own_tables(lexer* lx);
int lexer_splice_lines(lexer* lx);

int token_is_reserved(const lexer* lx, uint32_t kind);
uint32_t token_extension(const lexer* lx, uint32_t kind);

// Copy of `text` with every backslash-newline after `from` removed and a
// final newline guaranteed; the length counts a terminating NUL.
int splice_continued_lines(mem_pool* pool, const char* text, uint32_t length, uint32_t from,
                           const char** out_text, uint32_t* out_length);

#endif
