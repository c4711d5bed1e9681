// The preprocessor: carries out the directives, expands macros and decides
// the language version, producing the complete token list the parser reads.
#ifndef VORNOC_FRONTEND_PREPROCESSOR_H
#define VORNOC_FRONTEND_PREPROCESSOR_H

#include <stdint.h>

#include "support/hash_table.h"
#include "frontend/lexer.h"

struct mem_pool;
struct message_log;
struct extension_state;

// Bounds on macro expansion that no real shader comes near; hostile input
// that exceeds them is a resource-limit error instead of unbounded
// recursion or memory growth.
enum : uint32_t {
  PP_MAX_EXPANSION_DEPTH = 256,         // nested argument pre-expansions
  PP_MAX_EXPANDED_TOKENS = 1u << 19     // tokens produced by expansions
};

struct pp_token {
  uint32_t kind;
  const char* text;
  uint32_t length;
  string_dict* hide;  // null for the empty set
  int32_t position;
};

struct pp_token_node {
  pp_token_node* next;
  pp_token token;
};

struct macro_token {
  macro_token* next;
  uint32_t kind;
  const char* text;
  uint32_t length;
};

struct macro_def {
  const char* name;
  uint32_t name_length;
  macro_token* body;
  macro_token* params;  // null for an object-like macro
  uint32_t predefined;
  // The hide set of the last expansion and the invocation hide set it was
  // made from: tokens of one expansion share their hide set, so repeated
  // invocations reuse it instead of copying it again.
  const string_dict* hide_from;
  string_dict* hide;
};

struct pp_if_frame {
  pp_if_frame* next;
  uint32_t else_seen;
};

struct pp_skip_word {
  pp_skip_word* next;
  uint32_t bits;
};

enum : uint32_t { PP_SKIP_TO_ENDIF = 1, PP_SKIP_ELSE_ENDS = 2, PP_SKIP_QUIET = 4 };

struct pp_output_token {
  pp_output_token* next;
  uint32_t kind;
  const char* text;
  uint32_t length;
  int32_t position;
};

struct ppexpr_operator {
  ppexpr_operator* next;
  uint32_t kind;
  int32_t precedence;
  const char* text;
  uint32_t length;
};

struct ppexpr_node {
  ppexpr_node* next;
  ppexpr_node* previous;
  uint32_t kind;
  int32_t precedence;
  int32_t value;
  const char* text;
  uint32_t length;
};

struct preprocessor {
  uint32_t look_kind;
  const char* look_text;
  uint32_t look_length;
  uint32_t line_state;
  string_dict macros;
  pp_token_node* queue;
  pp_if_frame* ifs;
  pp_skip_word* skips;
  ppexpr_operator* operators;
  ppexpr_node* postfix_head;
  ppexpr_node* postfix_tail;
  mem_pool* pool;
  mem_pool* scratch;
  lexer* lx;
  message_log* log;
  extension_state* extensions;
  uint32_t code_seen;
  pp_output_token* out_head;
  pp_output_token* out_tail;
  // Kind of the last token a directive consumed, so that a directive never
  // reads past its own line end.
  uint32_t last_consumed;
  uint32_t expansion_depth;
  uint32_t expanded_tokens;
};

enum : uint32_t { PP_LINE_FIRST = 0, PP_LINE_INSIDE = 1, PP_LINE_START = 2 };

int pp_init(preprocessor* pp, mem_pool* pool, mem_pool* scratch, message_log* log, lexer* lx,
            extension_state* extensions, const char* prelude, uint32_t prelude_length);
int pp_run(preprocessor* pp);
int pp_define_extension_macro(preprocessor* pp, const char* name, uint32_t length);
// With the name's dict_hash already known.
int pp_define_extension_macro_hashed(preprocessor* pp, const char* name, uint32_t length, uint64_t hash);

// Used by the expression evaluator.
pp_token pp_next_token(preprocessor* pp);
pp_token pp_peek_token(preprocessor* pp);
int pp_expand_macro(preprocessor* pp, macro_def* macro, const pp_token* invocation,
                    pp_token_node** result, int in_expression);
int pp_push_front(preprocessor* pp, pp_token_node* list);
void pp_discard_line(preprocessor* pp);
int pp_int_token(preprocessor* pp, int value, pp_token* out);
int pp_function_like_invoked(preprocessor* pp, int skip_newlines);

int ppexpr_evaluate(preprocessor* pp, int mode, int* valid);
int ppexpr_defined(preprocessor* pp, pp_token* result);
void ppexpr_clear(preprocessor* pp);
uint32_t ppexpr_result_count(const preprocessor* pp);

#endif
