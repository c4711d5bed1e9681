/*
 * Turns shader source into a linked list of preprocessed tokens, carrying out directives,
 * expanding macros and dropping groups not taken. Setup runs an optional prelude for its macros
 * and adds the predefined ones; the run then settles the language version, splices lines and pulls
 * tokens up to the end of the source. Tokens come from a queue of pushed-back ones first and from
 * the lexer behind it, and macro results go to the front of that queue to be scanned again. The
 * last consumed kind tells the line helpers whether a directive's line end has already gone by.
 * Two stacks follow conditionals, one for open sections and one for groups being skipped. A return
 * of 0 stops preprocessing, while a directive error that is logged with a return of 1 lets it go
 * on.
 */
#include "frontend/preprocessor.h"

#include <stdio.h>
#include <string.h>

#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/extension.h"
#include "frontend/message_kinds.h"

namespace {

const char kDummy[] = "<dummy>";
// Stands in the parameter list of a macro defined with empty parentheses. It keeps params
// non-null, which is how the expansion code tells a function-like macro from an object-like one.
const char kEmptyParam[] = "%empty%";

enum directive_id : uint32_t {
  DIR_UNKNOWN = 0, DIR_DEFINE, DIR_UNDEF, DIR_IF, DIR_IFDEF, DIR_IFNDEF, DIR_ELIF, DIR_ELSE,
  DIR_ENDIF, DIR_ERROR, DIR_PRAGMA, DIR_EXTENSION, DIR_VERSION, DIR_LINE
};

// Indexed by directive_id, so both lists must keep the same order: entry 6 is "elif" and DIR_ELIF
// is 6. Entry 0 only fills the place of DIR_UNKNOWN.
const char* const kDirectiveNames[] = {"",     "define", "undef",  "if",        "ifdef",
                                       "ifndef", "elif", "else",   "endif",     "error",
                                       "pragma", "extension", "version", "line"};

// Stored in macro_def::predefined, where 0 marks an ordinary macro; that is why the kinds start at
// 1.
enum predefined_kind : uint32_t {
  PRE_LINE = 1, PRE_FILE, PRE_VERSION, PRE_GL_ES, PRE_FRAGMENT_PRECISION_HIGH, PRE_VORN,
  PRE_HW_MAJOR, PRE_HW_MINOR
};

// Token text comes with a length rather than a terminator, so the lengths are compared first and
// memcmp stays within both strings.
bool text_is(const char* text, uint32_t length, const char* word) {
  size_t n = strlen(word);
  return length == n && memcmp(text, word, n) == 0;
}

// Returns 0 so that a failing function can record the condition and stop in one statement. The
// flag is also how callers tell a failed allocation from an ordinary TOK_UNKNOWN.
int oom(preprocessor* pp) {
  message_log_set_out_of_memory(pp->log);
  return 0;
}

// Where the lexer stands now, which is after the token just read; pp_run counts back from it to
// find a token's start.
int32_t here(const preprocessor* pp) { return lexer_position(pp->lx); }

// Pool copy with a terminator, for messages.
const char* cstr(preprocessor* pp, const char* text, uint32_t length) {
  char* s = static_cast<char*>(pool_alloc(pp->scratch, uint64_t(length) + 1));
  // An empty string keeps the message printable when the pool is exhausted.
  if (!s) return "";
  memcpy(s, text, length);
  return s;
}

bool is_line_end(uint32_t kind) { return kind == TOK_NEWLINE || kind == TOK_EOF; }

}  // namespace

// ---------------------------------------------------------------------------
// token sources

// No token looked ahead: the text is a placeholder of the marker's length.
static void clear_lookahead(preprocessor* pp) {
  pp->look_kind = TOK_UNKNOWN;
  pp->look_text = kDummy;
  pp->look_length = uint32_t(sizeof(kDummy) - 1);
}

// Reads from the lexer and bypasses the queue, so a token parked there by pp_peek_token is not
// seen here. With keep_space a run of white space comes back as a single " " token; without it the
// run is swallowed.
static uint32_t pp_raw_token(preprocessor* pp, int keep_space, const char** text, uint32_t* length) {
  uint32_t kind;
  const char* t;
  uint32_t n;
  if (pp->look_kind != TOK_UNKNOWN) {
    kind = pp->look_kind;
    t = pp->look_text;
    n = pp->look_length;
    clear_lookahead(pp);
    if (!(kind == TOK_SPACE && !keep_space)) {
      *text = t;
      *length = n;
      pp->last_consumed = kind;
      return kind;
    }
  }
  lexer_text lt;
  kind = lexer_next(pp->lx, &lt);
  if (kind == TOK_SPACE) {
    while ((kind = lexer_next(pp->lx, &lt)) == TOK_SPACE) {}
    // The run can only be ended by reading the token after it, so that token is held as the
    // lookahead for the next call. "a   b" is thus delivered as "a", " " and "b".
    if (keep_space) {
      pp->look_kind = kind;
      pp->look_text = lt.text;
      pp->look_length = lt.length;
      *text = " ";
      *length = 1;
      pp->last_consumed = TOK_SPACE;
      return TOK_SPACE;
    }
  }
  *text = lt.text;
  *length = lt.length;
  pp->last_consumed = kind;
  return kind;
}

// A token fresh from the source has no hide set, so no macro name is barred from expanding in it.
static pp_token raw_as_token(preprocessor* pp) {
  pp_token t;
  t.kind = pp_raw_token(pp, 0, &t.text, &t.length);
  t.hide = nullptr;
  t.position = here(pp);
  return t;
}

pp_token pp_next_token(preprocessor* pp) {
  if (pp->queue) {
    pp_token t = pp->queue->token;
    pp->queue = pp->queue->next;
    // Queued tokens must update last_consumed as raw reads do, or pp_discard_line could run on
    // into the next line after a line end taken from the queue.
    pp->last_consumed = t.kind;
    return t;
  }
  return raw_as_token(pp);
}

// A token read ahead is parked as the sole queue entry, where pp_next_token will find it. When
// memory runs out the result is TOK_UNKNOWN with the log's flag set, so callers that see that kind
// have to check the flag.
pp_token pp_peek_token(preprocessor* pp) {
  if (!pp->queue) {
    uint32_t consumed = pp->last_consumed;
    pp_token t = raw_as_token(pp);
    pp->last_consumed = consumed;  // looking is not consuming
    pp_token_node* node = static_cast<pp_token_node*>(pool_alloc(pp->scratch, sizeof(pp_token_node)));
    if (!node) {
      oom(pp);
      pp_token none = {TOK_UNKNOWN, "", 0, nullptr, 0};
      return none;
    }
    node->token = t;
    pp->queue = node;
  }
  return pp->queue->token;
}

// Links the list's own nodes into the queue without copying them, so the caller must not reuse the
// list afterwards. A null list, the result of a macro with an empty body, leaves the queue as it
// was.
int pp_push_front(preprocessor* pp, pp_token_node* list) {
  if (!list) return 1;
  pp_token_node* last = list;
  while (last->next) last = last->next;
  last->next = pp->queue;
  pp->queue = list;
  return 1;
}

// Discards the rest of the current directive line (never more): the queue
// is cleared and raw tokens are read up to the line end.
void pp_discard_line(preprocessor* pp) {
  // The line end is already behind, and reading on would swallow the following line. This makes
  // the call harmless after a helper that may or may not have reached the end.
  if (is_line_end(pp->last_consumed)) {
    pp->queue = nullptr;
    return;
  }
  while (pp->queue) {
    uint32_t k = pp->queue->token.kind;
    pp->queue = pp->queue->next;
    if (is_line_end(k)) {
      pp->queue = nullptr;
      pp->last_consumed = k;
      return;
    }
  }
  const char* t;
  uint32_t n;
  while (!is_line_end(pp_raw_token(pp, 0, &t, &n))) {}
}

// Reads one more token of the directive line; true when only the line end
// (or the end of the source) followed.
static bool rest_is_empty(preprocessor* pp) {
  // When the answer is false one token of the stray text has been consumed; callers report it and
  // leave the remainder to pp_discard_line.
  if (is_line_end(pp->last_consumed)) return true;
  const char* t;
  uint32_t n;
  uint32_t k = pp_raw_token(pp, 0, &t, &n);
  return is_line_end(k);
}

// ---------------------------------------------------------------------------
// hide sets and macro table

static int pp_hide_set_union(preprocessor* pp, string_dict* to, const string_dict* from) {
  // A null set counts as empty. Only the target changes, so the source set can go on being shared
  // by other tokens.
  if (!from) return 1;
  dict_iter it;
  dict_iter_init(&it, const_cast<string_dict*>(from));
  for (;;) {
    void* value = nullptr;
    str_ref key = dict_iter_next(&it, &value);
    // A key without text marks the end of the iteration.
    if (!key.text) return 1;
    if (!dict_insert(to, key.text, key.length, value)) return oom(pp);
  }
}

static bool hide_set_holds(const string_dict* set, const char* name, uint32_t length) {
  return set && dict_contains(const_cast<string_dict*>(set), name, length);
}

// True when each name in the small set is also in the big one. Null stands for the empty set on
// either side, so a null big set covers only a small set with no entries.
static bool hide_set_covers(const string_dict* big, const string_dict* small) {
  if (!small) return true;
  if (!big) return dict_count(const_cast<string_dict*>(small)) == 0;
  dict_iter it;
  dict_iter_init(&it, const_cast<string_dict*>(small));
  for (;;) {
    str_ref key = dict_iter_next(&it, nullptr);
    if (!key.text) return true;
    if (!dict_contains(const_cast<string_dict*>(big), key.text, key.length)) return false;
  }
}

static macro_def* find_macro(preprocessor* pp, const char* name, uint32_t length) {
  return static_cast<macro_def*>(dict_find(&pp->macros, name, length));
}

static bool has_real_params(const macro_def* m) {
  return m->params && !(m->params->kind == TOK_UNKNOWN && !m->params->next);
}

// Appends at *tail and moves it on to the new node's link, so a list grows in order without being
// walked. The text is referenced, not copied, and must outlive the macro. The link itself is not
// written, so the end of the list relies on pool memory arriving zeroed.
static int new_macro_token(preprocessor* pp, macro_token*** tail, uint32_t kind, const char* text,
                           uint32_t length) {
  macro_token* t = static_cast<macro_token*>(pool_alloc(pp->scratch, sizeof(macro_token)));
  if (!t) return oom(pp);
  t->kind = kind;
  t->text = text;
  t->length = length;
  **tail = t;
  *tail = &t->next;
  return 1;
}

// Takes the hash from the caller so that names with a hash at hand need not be hashed again; it
// must equal what dict_hash gives for the same name and length.
static int define_macro_hashed(preprocessor* pp, const char* name, uint32_t length, uint64_t hash,
                               macro_token* body, macro_token* params, uint32_t predefined) {
  macro_def* m = static_cast<macro_def*>(pool_alloc(pp->scratch, sizeof(macro_def)));
  if (!m) return oom(pp);
  m->name = name;
  m->name_length = length;
  m->body = body;
  m->params = params;
  m->predefined = predefined;
  if (!dict_insert_hashed(&pp->macros, name, int32_t(length), hash, m)) return oom(pp);
  return 1;
}

static int define_macro(preprocessor* pp, const char* name, uint32_t length, macro_token* body,
                        macro_token* params, uint32_t predefined) {
  return define_macro_hashed(pp, name, length, dict_hash(name, int32_t(length)), body, params, predefined);
}

// The macro gets the body "1" and predefined 0, so it expands like a user's object-like macro and
// #undef accepts it.
int pp_define_extension_macro_hashed(preprocessor* pp, const char* name, uint32_t length, uint64_t hash) {
  macro_token* body = nullptr;
  macro_token** tail = &body;
  if (!new_macro_token(pp, &tail, TOK_INT_LITERAL, "1", 1)) return 0;
  return define_macro_hashed(pp, name, length, hash, body, nullptr, 0);
}

int pp_define_extension_macro(preprocessor* pp, const char* name, uint32_t length) {
  return pp_define_extension_macro_hashed(pp, name, length, dict_hash(name, int32_t(length)));
}

// Predefined macros have neither body nor parameters; pp_expand_macro works out the value from the
// kind at each use.
static int pp_define_predefined(preprocessor* pp, const char* name, uint32_t kind) {
  return define_macro(pp, name, uint32_t(strlen(name)), nullptr, nullptr, kind);
}

// Lists match when kinds and spellings agree and both end together. Bodies hold white space as
// single " " tokens, so "a  b" equals "a b" while "a+b" and "a + b" differ. Parameter names count
// too: F(x) and F(y) are different macros.
static bool same_tokens(const macro_token* a, const macro_token* b) {
  for (; a && b; a = a->next, b = b->next) {
    if (a->kind != b->kind || a->length != b->length || memcmp(a->text, b->text, a->length) != 0)
      return false;
  }
  return !a && !b;
}

// Reserved and over-long macro names; 0 stops preprocessing when the
// caller treats the name as fatal.
static int pp_check_macro_name(preprocessor* pp, const char* name, uint32_t length) {
  // A name of exactly 1024 characters still passes. The limit depends on the version, so it does
  // not apply while that is unknown or ESSL 1.00.
  if (pp->extensions->version > LANGUAGE_ESSL100 && length > 1024) {
    message_log_error(pp->log, MSG_P0009, here(pp),
                      "Macro name '%s' is too long (%d characters, allowed %d) \n",
                      cstr(pp, name, length), int(length), 1024);
    return 0;
  }
  // Only names that begin with the prefix are refused. The predefined and extension macros are
  // entered through define_macro and its hashed form, which do not come through this check.
  if (length >= 3 && memcmp(name, "GL_", 3) == 0) {
    message_log_error(pp->log, MSG_P0001, here(pp), "Macro name '%s' reserved\n", cstr(pp, name, length));
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// macro expansion

int pp_int_token(preprocessor* pp, int value, pp_token* out) {
  // Allocated from pool and not scratch because an output token may point at this text. The
  // longest value, -2147483648, takes 11 characters and a terminator, well within 20 bytes.
  char* buffer = static_cast<char*>(pool_alloc(pp->pool, 20));
  if (!buffer) return oom(pp);
  int n = snprintf(buffer, 20, "%d", value);
  *out = {TOK_INT_LITERAL, buffer, uint32_t(n), nullptr, 0};
  return 1;
}

static int limit_error(preprocessor* pp, const char* what) {
  message_log_error(pp->log, MSG_F0003, here(pp), "%s\n", what);
  return 0;
}

// The total runs on across macros instead of starting again for each one. Hide sets stop recursion
// but not growth: thirty macros that each use the previous one twice would yield 2^30, or
// 1073741824, tokens.
static int count_tokens(preprocessor* pp, uint32_t n) {
  pp->expanded_tokens += n;
  if (pp->expanded_tokens > PP_MAX_EXPANDED_TOKENS)
    return limit_error(pp, "Macro expansion produces too many tokens");
  return 1;
}

static int append_result(preprocessor* pp, pp_token_node*** tail, const pp_token& t) {
  pp_token_node* node = static_cast<pp_token_node*>(pool_alloc(pp->scratch, sizeof(pp_token_node)));
  if (!node) return oom(pp);
  node->token = t;
  **tail = node;
  *tail = &node->next;
  return 1;
}

// True (and the newline tokens consumed) when the next token is "(".
int pp_function_like_invoked(preprocessor* pp, int skip_newlines) {
  for (;;) {
    pp_token next = pp_peek_token(pp);
    // The name and its "(" may stand on different lines in ordinary text. A token that turns out
    // not to be "(" stays in the queue for the next read.
    if (next.kind == TOK_NEWLINE && skip_newlines) {
      pp_next_token(pp);
      // If no "(" follows, the next token really does begin a line, and a "#" there has to be
      // taken as a directive.
      pp->line_state = PP_LINE_START;
      continue;
    }
    return next.kind == TOK_LEFT_PAREN;
  }
}

// Fully expands one collected argument on its own.
static int expand_argument(preprocessor* pp, pp_token_node* tokens, int in_expression,
                           pp_token_node** expanded) {
  // The argument is made the whole queue for a while, closed by this end marker, so a macro inside
  // it cannot reach for tokens beyond it. A function-like name at the end of the argument peeks
  // TOK_EOF instead of "(" and stays unexpanded.
  pp_token_node* marker = static_cast<pp_token_node*>(pool_alloc(pp->scratch, sizeof(pp_token_node)));
  if (!marker) return oom(pp);
  marker->token = {TOK_EOF, "", 0, nullptr, 0};
  pp_token_node** link = &tokens;
  while (*link) link = &(*link)->next;
  *link = marker;
  pp_token_node* saved = pp->queue;
  pp->queue = tokens;
  pp_token_node** tail = expanded;
  int ok = 1;
  while (ok) {
    // The end is recognised by the node's address, since tokens pushed to the front come and go
    // ahead of it.
    if (pp->queue == marker) break;
    pp_token t = pp_next_token(pp);
    if (token_is_identifier_like(t.kind)) {
      macro_def* m = find_macro(pp, t.text, t.length);
      if (m && !hide_set_holds(t.hide, t.text, t.length) &&
          (!m->params || pp_function_like_invoked(pp, !in_expression))) {
        pp_token_node* result = nullptr;
        ok = pp_expand_macro(pp, m, &t, &result, in_expression);
        // The result is scanned again within the same argument: with A defined as B and B as 3,
        // the argument A becomes B and then 3.
        if (ok) pp_push_front(pp, result);
        continue;
      }
    }
    ok = append_result(pp, &tail, t);
  }
  // Restored on failure as well, so the caller's queue is back in place whatever happened.
  pp->queue = saved;
  return ok;
}

static int invocation_error(preprocessor* pp, const char* format, const macro_def* m) {
  message_log_error(pp->log, MSG_P0001, here(pp), format, cstr(pp, m->name, m->name_length));
  return 0;
}

// Wraps the list so that a parameter bound to nothing still has a non-null table entry. When an
// argument expands to no tokens the list is null, but the binding shows that the name is a
// parameter and must vanish from the body.
struct argument_binding {
  pp_token_node* tokens;
};

// Reads the arguments, expands each on its own, then copies the body with the parameters replaced.
// The caller has already peeked the "(". param is the next parameter to bind, and null once the
// list is used up.
static int expand_function_like(preprocessor* pp, macro_def* m, string_dict* hide,
                                pp_token_node*** tail, int in_expression) {
  pp_next_token(pp);  // the "("
  string_dict* args = dict_new(pp->scratch);
  if (!args) return oom(pp);
  enum { AFTER_OPEN, AFTER_ARGUMENT, AFTER_COMMA } state = AFTER_OPEN;
  macro_token* param = m->params;
  // With the placeholder dropped no argument is expected, so F() closes at once and F(1) is one
  // argument too many.
  if (param && param->kind == TOK_UNKNOWN) param = nullptr;  // "%empty%"
  for (;;) {
    pp_token next = pp_peek_token(pp);
    // Outside directives an invocation may span lines. In a condition the line end must stay
    // visible, since the directive stops there.
    if (next.kind == TOK_NEWLINE && !in_expression) {
      pp_next_token(pp);
      continue;
    }
    if (next.kind == TOK_EOF || next.kind == TOK_UNKNOWN) {
      // TOK_UNKNOWN can come from a failed peek; the memory error is already on record and a
      // syntax message would mislead.
      if (pp->log->out_of_memory) return 0;
      return invocation_error(pp, "Unexpected end of macro invocation\n", m);
    }
    if (next.kind == TOK_RIGHT_PAREN) {
      // The list may close only when each parameter is bound and no comma is pending. For F(a,b),
      // the call F(1) fails because b is still waiting.
      if (!param && state != AFTER_COMMA) {
        pp_next_token(pp);
        break;
      }
      return invocation_error(pp, "Unexpected end of macro invocation\n", m);
    }
    // Collection stops only at "," or ")", and ")" was dealt with above, so the token here must be
    // the comma.
    if (state == AFTER_ARGUMENT) {
      pp_next_token(pp);  // the ","
      state = AFTER_COMMA;
      continue;
    }
    // A comma right after "(" or another comma means an argument with no tokens, which is refused:
    // F(,1) fails here.
    if (next.kind == TOK_COMMA)
      return invocation_error(pp, "Missing argument before ',' in '%s' macro invocation\n", m);
    if (!param) return invocation_error(pp, "Too many arguments for '%s' macro invocation\n", m);
    // Collect one argument up to "," or ")" at depth 0.
    pp_token_node* collected = nullptr;
    pp_token_node** ctail = &collected;
    // Only commas outside nested parentheses separate arguments: in F(g(a,b),c) the first comma is
    // met at depth 1, so the arguments are g(a,b) and c.
    int depth = 0;
    for (;;) {
      pp_token t = pp_peek_token(pp);
      if (t.kind == TOK_UNKNOWN) return 0;
      if (depth == 0 && (t.kind == TOK_COMMA || t.kind == TOK_RIGHT_PAREN)) break;
      t = pp_next_token(pp);
      if (t.kind == TOK_EOF) {
        message_log_error(pp->log, MSG_P0001, here(pp), "Unexpected end of file found\n");
        return 0;
      }
      if (t.kind == TOK_NEWLINE) {
        if (!in_expression) continue;
        message_log_error(pp->log, MSG_P0001, here(pp), "Unterminated argument list\n");
        return 0;
      }
      if (t.kind == TOK_LEFT_PAREN) ++depth;
      if (t.kind == TOK_RIGHT_PAREN) --depth;
      // In a condition, defined has to be dealt with before expand_argument runs, or the name it
      // asks about could already have been replaced by its macro.
      if (in_expression && token_is_identifier_like(t.kind) && text_is(t.text, t.length, "defined")) {
        if (!ppexpr_defined(pp, &t)) return 0;
      }
      if (!append_result(pp, &ctail, t)) return 0;
    }
    argument_binding* binding =
        static_cast<argument_binding*>(pool_alloc(pp->scratch, sizeof(argument_binding)));
    if (!binding) return oom(pp);
    // Expanded once here, however often the body uses the parameter.
    if (!expand_argument(pp, collected, in_expression, &binding->tokens)) return 0;
    // Keyed by the parameter's name, which is unique because directive_define refuses repeated
    // parameters.
    if (!dict_insert(args, param->text, param->length, binding)) return oom(pp);
    param = param->next;
    state = AFTER_ARGUMENT;
  }
  // Substitute the body.
  uint32_t produced = 0;
  for (macro_token* b = m->body; b; b = b->next) {
    // White space is kept in bodies for comparing redefinitions and has no place in the expansion.
    if (b->kind == TOK_SPACE) continue;
    argument_binding* binding =
        token_is_identifier_like(b->kind)
            ? static_cast<argument_binding*>(dict_find(args, b->text, b->length))
            : nullptr;
    if (binding) {
      // append_result makes a new node per use. A parameter that occurs twice must not share
      // nodes, because linking them into the queue rewrites their next pointers.
      for (pp_token_node* a = binding->tokens; a; a = a->next) {
        pp_token t = a->token;
        // The token must stay barred from names hidden where it came from as well as from those of
        // this expansion. If the common set already includes them it is shared; otherwise the
        // token gets its own union, because changing the common set would affect the other tokens.
        if (!hide_set_covers(hide, t.hide)) {
          string_dict* own = dict_new(pp->scratch);
          if (!own || !pp_hide_set_union(pp, own, hide) || !pp_hide_set_union(pp, own, t.hide))
            return own ? 0 : oom(pp);
          t.hide = own;
        } else {
          t.hide = hide;
        }
        if (!append_result(pp, tail, t)) return 0;
        ++produced;
      }
      continue;
    }
    pp_token t = {b->kind, b->text, b->length, hide, here(pp)};
    if (!append_result(pp, tail, t)) return 0;
    ++produced;
  }
  return count_tokens(pp, produced);
}

// Appends the expansion to the end of *result and leaves queueing it to the caller. A
// function-like call takes its arguments from the queue or the lexer on the way; other macros
// consume nothing.
int pp_expand_macro(preprocessor* pp, macro_def* m, const pp_token* invocation,
                    pp_token_node** result, int in_expression) {
  pp_token_node** tail = result;
  while (*tail) tail = &(*tail)->next;
  if (m->predefined) {
    pp_token t = {TOK_INT_LITERAL, "", 0, nullptr, 0};
    int32_t string_number = 0, line = 0;
    switch (m->predefined) {
      case PRE_LINE:
        // Looked up by the invocation's position through the message log, which is also where
        // #line adjustments are recorded.
        message_log_locate(pp->log, invocation->position, nullptr, &line);
        if (!pp_int_token(pp, line, &t)) return 0;
        break;
      case PRE_FILE:
        message_log_locate(pp->log, invocation->position, &string_number, nullptr);
        if (!pp_int_token(pp, string_number, &t)) return 0;
        break;
      case PRE_VERSION: {
        str_ref v = language_version_text_ref(pp->extensions->version);
        t.text = v.text;
        t.length = v.length;
        break;
      }
      case PRE_GL_ES:
      case PRE_FRAGMENT_PRECISION_HIGH:
        t.text = "1";
        t.length = 1;
        break;
      case PRE_VORN:
        t.text = "2";
        t.length = 1;
        break;
      case PRE_HW_MAJOR:
        // The upper 16 bits hold the major revision and the lower 16 the minor: an id of
        // 0x00020003 gives 2 here and 3 below.
        if (!pp_int_token(pp, int(pp->extensions->hw_id >> 16), &t)) return 0;
        break;
      case PRE_HW_MINOR:
        if (!pp_int_token(pp, int(pp->extensions->hw_id & 0xffff), &t)) return 0;
        break;
      default:
        break;
    }
    t.position = 0;
    return append_result(pp, &tail, t) && count_tokens(pp, 1);
  }
  // One hide set serves every body token of this expansion: it is only
  // read afterwards, and argument tokens that need more get their own.
  string_dict* hide = m->hide;
  // The set is kept on the macro and reused while invocations carry the same hide set, compared by
  // pointer. Names straight from the source carry null, so such uses share one set instead of
  // building one each time.
  if (!hide || m->hide_from != invocation->hide) {
    hide = dict_new(pp->scratch);
    if (!hide) return oom(pp);
    // The macro's own name joins the names hidden at the invocation, which ends recursion. With A
    // defined as B and B as A, A gives B hiding {A}, that gives A hiding {A, B}, and this A is
    // left alone.
    if (!dict_insert(hide, m->name, m->name_length, m) || !pp_hide_set_union(pp, hide, invocation->hide))
      return oom(pp);
    m->hide = hide;
    m->hide_from = invocation->hide;
  }
  if (!m->params) {
    uint32_t produced = 0;
    for (macro_token* b = m->body; b; b = b->next) {
      if (b->kind == TOK_SPACE) continue;
      pp_token t = {b->kind, b->text, b->length, hide, here(pp)};
      if (!append_result(pp, &tail, t)) return 0;
      ++produced;
    }
    return count_tokens(pp, produced);
  }
  // Depth grows when a function-like macro is expanded inside another's argument, as F(F(F(1)))
  // does to three levels. That path recurses on the native stack, while object-like chains are
  // rescanned from the queue.
  if (pp->expansion_depth >= PP_MAX_EXPANSION_DEPTH)
    return limit_error(pp, "Macro invocations nested too deeply");
  ++pp->expansion_depth;
  int ok = expand_function_like(pp, m, hide, &tail, in_expression);
  --pp->expansion_depth;
  return ok;
}

// ---------------------------------------------------------------------------
// directives

static uint32_t pp_directive_id(const char* text, uint32_t length) {
  // Starts at 1 because entry 0 is the empty filler.
  for (uint32_t i = 1; i < sizeof(kDirectiveNames) / sizeof(kDirectiveNames[0]); ++i) {
    if (text_is(text, length, kDirectiveNames[i])) return i;
  }
  return DIR_UNKNOWN;
}

// A frame is open for each conditional section, taken or not, so that #else and #endif find the
// section they belong to.
static int pp_push_if_frame(preprocessor* pp) {
  pp_if_frame* f = static_cast<pp_if_frame*>(pool_alloc(pp->scratch, sizeof(pp_if_frame)));
  if (!f) return oom(pp);
  f->next = pp->ifs;
  pp->ifs = f;
  return 1;
}

// One word per section being skipped. PP_SKIP_ELSE_ENDS means that no group has been taken yet, so
// #else or a true #elif may end the skip; without it the skip lasts until #endif.
static int pp_push_skip_state(preprocessor* pp, uint32_t bits) {
  pp_skip_word* w = static_cast<pp_skip_word*>(pool_alloc(pp->scratch, sizeof(pp_skip_word)));
  if (!w) return oom(pp);
  w->bits = bits;
  w->next = pp->skips;
  pp->skips = w;
  return 1;
}

static void pop_skip(preprocessor* pp) {
  if (pp->skips) pp->skips = pp->skips->next;
}

static void pop_if(preprocessor* pp) {
  if (pp->ifs) pp->ifs = pp->ifs->next;
}

// Reports a directive error at the current offset and drops the line.
static int directive_error(preprocessor* pp, int kind, const char* format, const char* arg = nullptr) {
  message_log_error(pp->log, kind, here(pp), format, arg);
  pp_discard_line(pp);
  // Returns 1 because the fault is confined to this line and preprocessing carries on with the
  // next.
  return 1;
}

// The macro name a directive starts with. False when the token is no
// identifier: the error is reported and the rest of the line dropped, so
// the directive is done.
static bool read_macro_name(preprocessor* pp, const char** name, uint32_t* length) {
  // Read raw, so the name is not expanded even if it is already a macro; #undef and #ifdef depend
  // on that.
  if (token_is_identifier_like(pp_raw_token(pp, 0, name, length))) return true;
  directive_error(pp, MSG_P0001, "Invalid identifier '%s'\n", cstr(pp, *name, *length));
  return false;
}

// Takes the line end that an expression left at the front of the queue.
static void finish_expression_line(preprocessor* pp) {
  if (is_line_end(pp->last_consumed)) return;
  pp_discard_line(pp);
}

// Evaluates an #if or #elif condition: 0 stops preprocessing; otherwise
// *taken is the group decision (an invalid expression takes the group).
static int evaluate_condition(preprocessor* pp, int* taken) {
  int valid = 1;
  if (!ppexpr_evaluate(pp, 1, &valid)) return 0;
  // A condition must leave exactly one value. The -1 set on failure is non-zero, so callers that
  // test *taken treat the group as taken.
  if (!valid || ppexpr_result_count(pp) != 1) {
    ppexpr_clear(pp);
    message_log_error(pp->log, MSG_P0001, here(pp), "Error parsing constant expression\n");
    *taken = -1;
  } else {
    *taken = pp->postfix_head->value != 0;
    // The value is read before the result list is cleared, and the clearing keeps it out of the
    // next evaluation.
    ppexpr_clear(pp);
  }
  finish_expression_line(pp);
  return 1;
}

static int pp_skip_group(preprocessor* pp);

static int directive_define(preprocessor* pp) {
  const char* name;
  uint32_t name_length;
  if (!read_macro_name(pp, &name, &name_length)) return 1;
  uint32_t k;
  const char* t;
  uint32_t n;
  macro_token* params = nullptr;
  macro_token* body = nullptr;
  macro_token** body_tail = &body;
  // White space is kept here because it decides the macro's form: "F(x) x" takes a parameter,
  // while "F (x) x" is an object-like macro whose body starts with "(".
  k = pp_raw_token(pp, 1, &t, &n);
  if (k == TOK_LEFT_PAREN) {
    macro_token** ptail = &params;
    enum { FIRST, AFTER_PARAM, AFTER_COMMA } state = FIRST;
    for (;;) {
      k = pp_raw_token(pp, 0, &t, &n);
      if (is_line_end(k))
        return directive_error(pp, MSG_P0001, "Unexpected end of argument list\n");
      if (state == AFTER_PARAM) {
        if (k == TOK_RIGHT_PAREN) break;
        if (k != TOK_COMMA)
          return directive_error(pp, MSG_P0001, "Unexpected token '%s' in argument list\n", cstr(pp, t, n));
        state = AFTER_COMMA;
        continue;
      }
      if (k == TOK_RIGHT_PAREN) {
        if (state == AFTER_COMMA)
          return directive_error(pp, MSG_P0001, "Unexpected end of argument list\n");
        // Without the placeholder, F() would end up with null params and be taken for an
        // object-like macro.
        if (!new_macro_token(pp, &ptail, TOK_UNKNOWN, kEmptyParam, 7)) return 0;
        break;
      }
      if (!token_is_identifier_like(k))
        return directive_error(pp, MSG_P0001, "Expected identifier, found '%s'\n", cstr(pp, t, n));
      // Arguments are bound by name in a table, so two parameters of one name could not be told
      // apart.
      for (macro_token* p = params; p; p = p->next) {
        if (p->length == n && memcmp(p->text, t, n) == 0)
          return directive_error(pp, MSG_P0001, "Token '%s' repeated in argument list\n", cstr(pp, t, n));
      }
      if (!new_macro_token(pp, &ptail, k, t, n)) return 0;
      state = AFTER_PARAM;
    }
    k = pp_raw_token(pp, 1, &t, &n);
  }
  // Drops the space before the body so that the gap's presence does not matter when a redefinition
  // is compared.
  if (k == TOK_SPACE) k = pp_raw_token(pp, 1, &t, &n);
  // The body is stored unexpanded. Macros in it are looked up at the time of use, so one defined
  // later still takes effect.
  while (!is_line_end(k)) {
    if (!new_macro_token(pp, &body_tail, k, t, n)) return 0;
    k = pp_raw_token(pp, 1, &t, &n);
  }
  if (!pp_check_macro_name(pp, name, name_length)) return 0;
  // Repeating an identical definition is allowed; a differing one is reported and the old
  // definition stays in force.
  macro_def* old = find_macro(pp, name, name_length);
  if (old) {
    // A predefined macro has no token lists, so only an empty object-like
    // definition matches it; it then becomes an ordinary macro.
    bool same = same_tokens(old->params, params) && same_tokens(old->body, body);
    if (!same) {
      message_log_error(pp->log, MSG_P0001, here(pp), "Macro '%s' redefined\n", cstr(pp, name, name_length));
      return 1;
    }
  }
  return define_macro(pp, name, name_length, body, params, 0);
}

static int directive_undef(preprocessor* pp) {
  const char* name;
  uint32_t name_length;
  if (!read_macro_name(pp, &name, &name_length)) return 1;
  macro_def* m = find_macro(pp, name, name_length);
  // Only the built-in kinds are refused here. Extension macros have predefined 0 and can be
  // removed.
  if (m && m->predefined)
    return directive_error(pp, MSG_P0001, "Cannot undefine a predefined macro '%s'\n", cstr(pp, name, name_length));
  dict_remove(&pp->macros, name, name_length);
  // The result is ignored: a bad name is reported, but unlike in #define it does not stop
  // preprocessing.
  pp_check_macro_name(pp, name, name_length);
  if (!rest_is_empty(pp))
    return directive_error(pp, MSG_P0001, "Unexpected text found after #undef directive\n");
  return 1;
}

static int directive_ifdef(preprocessor* pp, int negate) {
  // Pushed before the name is checked, so the section's #endif still finds its frame when the line
  // is faulty.
  if (!pp_push_if_frame(pp)) return 0;
  const char* name;
  uint32_t name_length;
  if (!read_macro_name(pp, &name, &name_length)) return 1;
  bool defined = find_macro(pp, name, name_length) != nullptr;
  if (!rest_is_empty(pp)) {
    directive_error(pp, MSG_P0001, "Unexpected text found after #%s directive\n", negate ? "ifndef" : "ifdef");
  }
  // The group is kept when "defined" and "negate" differ: #ifdef of a defined name is true against
  // false, #ifndef of an undefined one false against true. Equal values mean that the group is
  // skipped.
  if (defined != bool(negate)) return 1;
  if (!pp_push_skip_state(pp, PP_SKIP_TO_ENDIF | PP_SKIP_ELSE_ENDS)) return 0;
  return pp_skip_group(pp);
}

static int directive_if(preprocessor* pp) {
  if (!pp_push_if_frame(pp)) return 0;
  int taken = 0;
  if (!evaluate_condition(pp, &taken)) return 0;
  // Also true for the -1 of an invalid condition, so the group is processed after the error.
  if (taken) return 1;
  if (!pp_push_skip_state(pp, PP_SKIP_TO_ENDIF | PP_SKIP_ELSE_ENDS)) return 0;
  return pp_skip_group(pp);
}

// Reached when the group before it was processed, since skipped groups meet their #else and #elif
// in pp_skip_group. The section has thus had its group and what remains is skipped, which is why
// an #elif condition is discarded unevaluated.
static int directive_else_elif(preprocessor* pp, bool is_else) {
  const char* word = is_else ? "else" : "elif";
  if (!is_else) pp_discard_line(pp);
  if (!pp->ifs) return directive_error(pp, MSG_P0001, "#%s directive found outside if-section\n", word);
  if (pp->ifs->else_seen) return directive_error(pp, MSG_P0001, "Illegal use of %s\n", word);
  if (is_else) {
    if (!rest_is_empty(pp)) directive_error(pp, MSG_P0001, "Unexpected text found after #else directive\n");
    pp->ifs->else_seen = 1;
  }
  // PP_SKIP_ELSE_ENDS is left out, so no later #elif or #else can switch processing back on.
  if (!pp_push_skip_state(pp, PP_SKIP_TO_ENDIF)) return 0;
  return pp_skip_group(pp);
}

static int directive_endif(preprocessor* pp) {
  if (!pp->ifs) return directive_error(pp, MSG_P0001, "#endif directive found outside if-section\n");
  pop_if(pp);
  if (!rest_is_empty(pp))
    return directive_error(pp, MSG_P0001, "Unexpected text found after #endif directive\n");
  return 1;
}

// Concatenates the rest of the line; the first token is read with
// first_keep_space, the following ones keep their white space.
static int collect_line_text(preprocessor* pp, int first_keep_space, char** out, uint32_t* out_length,
                             uint32_t initial, bool cut_trailing_space) {
  uint64_t capacity = initial, used = 0;  // 64-bit: doubling never wraps
  char* buffer = static_cast<char*>(pool_alloc(pp->scratch, capacity));
  if (!buffer) return oom(pp);
  const char* t;
  uint32_t n;
  uint32_t k = pp_raw_token(pp, first_keep_space, &t, &n);
  uint32_t last = TOK_UNKNOWN;
  uint64_t before_last = 0;
  while (!is_line_end(k)) {
    // The extra 1 reserves the terminator. With 16 bytes, 10 used and a token of 8, the need is
    // 19, so the buffer doubles to 32. Doubling requires that callers pass an initial size above
    // zero.
    while (used + n + 1 > capacity) {
      char* bigger = static_cast<char*>(pool_alloc(pp->scratch, capacity * 2));
      if (!bigger) return oom(pp);
      memcpy(bigger, buffer, used);
      buffer = bigger;
      capacity *= 2;
    }
    before_last = used;
    memcpy(buffer + used, t, n);
    used += n;
    last = k;
    k = pp_raw_token(pp, 1, &t, &n);
  }
  // Stepping back one token is enough, because the raw reader folds a run of white space into one.
  if (cut_trailing_space && last == TOK_SPACE) used = before_last;
  buffer[used] = '\0';
  *out = buffer;
  *out_length = uint32_t(used);  // never more than the source length
  return 1;
}

static int directive_error_text(preprocessor* pp) {
  char* text;
  uint32_t n;
  // Leading space is kept, so "#error x" is reported as "#error: x".
  if (!collect_line_text(pp, 1, &text, &n, 257, false)) return 0;
  message_log_error(pp->log, MSG_P0002, here(pp), "#error:%s\n", text);
  return 1;
}

static int directive_pragma(preprocessor* pp) {
  char* text;
  uint32_t n;
  if (!collect_line_text(pp, 0, &text, &n, 16, true)) return 0;
  pragma_directive(pp->extensions, text, n, here(pp));
  return 1;
}

static int directive_extension(preprocessor* pp) {
  if (pp->code_seen)
    return directive_error(pp, MSG_P0001, "Extension directive must occur before any non-preprocessor tokens\n");
  const char* name;
  uint32_t name_length;
  uint32_t k = pp_raw_token(pp, 0, &name, &name_length);
  if (k != TOK_IDENTIFIER) {
    return directive_error(pp, MSG_P0001, "Expected extension name after #extension directive, found '%s'\n",
                           is_line_end(k) ? "" : cstr(pp, name, name_length));
  }
  const char* t;
  uint32_t n;
  k = pp_raw_token(pp, 0, &t, &n);
  if (k != TOK_COLON) {
    return directive_error(pp, MSG_P0001, "Expected ':' in #extension directive, found '%s'\n",
                           is_line_end(k) ? "" : cstr(pp, t, n));
  }
  k = pp_raw_token(pp, 0, &t, &n);
  const char* quoted = cstr(pp, name, name_length);
  // The name "all" is accepted with warn and disable only; require and enable must name an
  // extension.
  bool all = text_is(name, name_length, "all");
  int32_t behaviour;
  bool required = false;
  if (!is_line_end(k) && text_is(t, n, "require")) {
    if (all) {
      return directive_error(pp, MSG_P0003,
                             "Required extensions need to be listed explicitly, '%s' is not allowed\n", quoted);
    }
    behaviour = EXTENSION_ENABLED;
    required = true;
  } else if (!is_line_end(k) && text_is(t, n, "enable")) {
    if (all) {
      return directive_error(pp, MSG_P0003,
                             "Enabled extensions need to be listed explicitly, '%s' is not allowed\n", quoted);
    }
    behaviour = EXTENSION_ENABLED;
  } else if (!is_line_end(k) && text_is(t, n, "warn")) {
    behaviour = EXTENSION_WARN;
  } else if (!is_line_end(k) && text_is(t, n, "disable")) {
    behaviour = EXTENSION_DISABLED;
  } else {
    return directive_error(pp, MSG_P0001,
                           "Unknown extension behavior '%s', expected one of: require, enable, warn, disable\n",
                           is_line_end(k) ? "" : cstr(pp, t, n));
  }
  // Failure means either no memory, which stops the run, or an unsupported extension. The latter
  // is an error only for require and a warning for the other behaviours.
  if (!extension_directive(pp, name, name_length, behaviour)) {
    if (pp->log->out_of_memory) return 0;
    if (required)
      message_log_error(pp->log, MSG_P0003, here(pp), "Extension '%s' not supported\n", quoted);
    else
      message_log_warning(pp->log, MSG_P0003, here(pp), "Extension '%s' not supported\n", quoted);
  }
  if (!rest_is_empty(pp))
    return directive_error(pp, MSG_P0001, "Unexpected text found after #extension directive\n");
  return 1;
}

static int directive_version(preprocessor* pp) {
  extension_state* ext = pp->extensions;
  // pp_scan_version sets a version even when it finds no directive, so a #version further down
  // ends up here.
  if (ext->version != LANGUAGE_VERSION_UNKNOWN)
    return directive_error(pp, MSG_P0005, "#version must be the first directive/statement in a program\n");
  const char* t;
  uint32_t n;
  uint32_t k;
  // Comments arrive as tokens while the version is being scanned. They are counted because later
  // language versions do not allow them in this line.
  uint32_t comments = 0;
  while ((k = pp_raw_token(pp, 0, &t, &n)) == TOK_COMMENT) ++comments;
  if (is_line_end(k)) {
    message_log_error(pp->log, MSG_P0001, here(pp), "Missing version after #version directive\n");
    return 1;
  }
  // Kept for the messages below, since reading the profile overwrites t and n.
  const char* number = t;
  uint32_t number_length = n;
  ext->version = LANGUAGE_VERSION_UNKNOWN;
  const char* profile = nullptr;
  uint32_t found = language_version_lookup(t, n, &profile);
  bool profile_ok = true;
  // A version that has a profile needs that exact word next. If it is missing or different the
  // version stays unknown and is reported as such.
  if (found && profile) {
    k = pp_raw_token(pp, 0, &t, &n);
    profile_ok = k == TOK_IDENTIFIER && text_is(t, n, profile);
  }
  if (profile_ok) ext->version = found;
  if (!language_version_known(ext)) {
    uint32_t newest = LANGUAGE_ESSL310;
    const char* newest_profile = language_version_profile(newest);
    if (newest_profile) {
      message_log_error(pp->log, MSG_P0007, here(pp),
                        "Language version '%s' unknown, this compiler only supports up to version '%s %s'\n",
                        cstr(pp, number, number_length), language_version_text(newest), newest_profile);
    } else {
      message_log_error(pp->log, MSG_P0007, here(pp),
                        "Language version '%s' unknown, this compiler only supports up to version '%s'\n",
                        cstr(pp, number, number_length), language_version_text(newest));
    }
  }
  // The line state is still PP_LINE_FIRST only if the scan met no newline or comment before the
  // directive. ESSL 1.00 is exempt from the placement rule.
  if (ext->version > LANGUAGE_ESSL100 && (comments || pp->line_state != PP_LINE_FIRST)) {
    message_log_error(pp->log, MSG_P0005, here(pp),
                      "#version must be on the first line in a program and only whitespace are allowed in the declaration\n");
  }
  if (!rest_is_empty(pp))
    return directive_error(pp, MSG_P0007, "Unexpected text found after #version directive\n");
  return 1;
}

static int directive_line(preprocessor* pp) {
  // Taken before the operands are read, because evaluating them moves the lexer on.
  int32_t offset = here(pp);
  int valid = 1;
  if (!ppexpr_evaluate(pp, 0, &valid)) return 0;
  uint32_t count = ppexpr_result_count(pp);
  if (valid && (count == 1 || count == 2)) {
    int32_t line = int32_t(uint32_t(pp->postfix_head->value) - 1u);  // 32-bit wrap, as the operands
    // The optional second operand. Without it null is passed on below, so the 0 is not recorded as
    // a string number.
    int32_t string_number = count == 2 ? pp->postfix_head->next->value : 0;
    ppexpr_clear(pp);
    if (!message_log_add_line_directive(pp->log, offset, count == 2 ? &string_number : nullptr, &line))
      return oom(pp);
    finish_expression_line(pp);
    return 1;
  }
  ppexpr_clear(pp);
  message_log_error(pp->log, MSG_P0006, here(pp), "Wrong #line parameters\n");
  pp_discard_line(pp);
  return 1;
}

// Carries out one directive whose word has been read; 0 stops
// preprocessing. The directive's line is consumed on return.
static int pp_directive(preprocessor* pp, const char* word, uint32_t length) {
  // Marks the line as still open, so the helpers that test last_consumed go on reading up to its
  // end.
  pp->last_consumed = TOK_HASH;
  switch (pp_directive_id(word, length)) {
    case DIR_DEFINE: return directive_define(pp);
    case DIR_UNDEF: return directive_undef(pp);
    case DIR_IF: return directive_if(pp);
    case DIR_IFDEF: return directive_ifdef(pp, 0);
    case DIR_IFNDEF: return directive_ifdef(pp, 1);
    case DIR_ELIF: return directive_else_elif(pp, false);
    case DIR_ELSE: return directive_else_elif(pp, true);
    case DIR_ENDIF: return directive_endif(pp);
    case DIR_ERROR: return directive_error_text(pp);
    case DIR_PRAGMA: return directive_pragma(pp);
    case DIR_EXTENSION: return directive_extension(pp);
    case DIR_VERSION: return directive_version(pp);
    case DIR_LINE: return directive_line(pp);
    default:
      return directive_error(pp, MSG_P0001, "Unknown preprocessing directive '%s'\n", cstr(pp, word, length));
  }
}

// Skips lines of a group not taken, up to the #elif, #else or #endif that
// ends it.
// Text after #else or #endif in a skipped group is dropped, and reported
// unless the group is skipped quietly.
static void drop_skipped_trailing_text(preprocessor* pp, uint32_t bits, const char* directive) {
  if (rest_is_empty(pp)) return;
  if (!(bits & PP_SKIP_QUIET))
    message_log_error(pp->log, MSG_P0001, here(pp), "Unexpected text found after #%s directive\n", directive);
  pp_discard_line(pp);
}

// Runs until the skip stack is empty, so it returns with the lexer at the first line to be
// processed again. A nested section adds its own word, and its #endif removes just that one.
static int pp_skip_group(preprocessor* pp) {
  const char* t;
  uint32_t n;
  while (pp->skips) {
    pp->last_consumed = TOK_NEWLINE;
    uint32_t k = pp_raw_token(pp, 0, &t, &n);
    // The frames in ifs stay, which lets pp_get_token report the unterminated section at the end
    // of the source.
    if (k == TOK_EOF) {
      while (pp->skips) pop_skip(pp);
      return 1;
    }
    if (k == TOK_NEWLINE) continue;
    if (k != TOK_HASH) {
      pp_discard_line(pp);
      continue;
    }
    k = pp_raw_token(pp, 0, &t, &n);
    if (k == TOK_NEWLINE) continue;
    if (k == TOK_EOF) continue;  // the loop sees the end next
    uint32_t bits = pp->skips->bits;
    switch (pp_directive_id(t, n)) {
      case DIR_IF:
      case DIR_IFDEF:
      case DIR_IFNDEF:
        pp_discard_line(pp);
        // The condition of a nested section is not evaluated. Its skip word lacks
        // PP_SKIP_ELSE_ENDS, so its own #else or #elif cannot turn output on inside a dropped
        // group.
        if (!pp_push_if_frame(pp) || !pp_push_skip_state(pp, PP_SKIP_TO_ENDIF | PP_SKIP_QUIET)) return 0;
        break;
      case DIR_ELIF:
        if (pp->ifs && pp->ifs->else_seen) {
          message_log_error(pp->log, MSG_P0001, here(pp), "Illegal use of elif\n");
          pp_discard_line(pp);
          pop_skip(pp);
          break;
        }
        // Evaluated only while the section has had no group taken; after that the condition is
        // dropped unread.
        if (bits & PP_SKIP_ELSE_ENDS) {
          int taken = 0;
          if (!evaluate_condition(pp, &taken)) return 0;
          if (taken) pop_skip(pp);  // invalid (-1) or true: the group is processed
        } else {
          pp_discard_line(pp);
        }
        break;
      case DIR_ELSE:
        drop_skipped_trailing_text(pp, bits, "else");
        if (pp->ifs && pp->ifs->else_seen) {
          message_log_error(pp->log, MSG_P0001, here(pp), "Illegal use of else\n");
          pop_skip(pp);
          if (pp->skips) {
            if (pp->ifs) pp->ifs->else_seen = 1;
            if (pp->skips->bits & PP_SKIP_ELSE_ENDS) pop_skip(pp);
          }
        } else {
          // Recorded on the section's frame so that a second #else is noticed, whether this group
          // is then processed or skipped.
          if (pp->ifs) pp->ifs->else_seen = 1;
          // In a section opened by a false #if this empties the stack and the #else group is
          // processed; its #endif then goes to directive_endif.
          if (bits & PP_SKIP_ELSE_ENDS) pop_skip(pp);
        }
        break;
      case DIR_ENDIF:
        drop_skipped_trailing_text(pp, bits, "endif");
        // A section being skipped has an entry on both stacks, so they are popped together.
        pop_if(pp);
        pop_skip(pp);
        break;
      default:
        pp_discard_line(pp);
        break;
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------
// main loop

// Delivers the next preprocessed token; 0 stops preprocessing.
static int pp_get_token(preprocessor* pp, pp_token* out) {
  // Loops until a token can be delivered: newlines, directives and macro names that expand lead to
  // another round.
  for (;;) {
    pp_token t;
    // Once a token has been seen on the line a "#" is ordinary, so directives are looked for only
    // in the other branch.
    if (pp->line_state == PP_LINE_INSIDE) {
      t = pp_next_token(pp);
      if (t.kind == TOK_NEWLINE) {
        pp->line_state = PP_LINE_START;
        continue;
      }
    } else {
      t = pp_next_token(pp);
      if (t.kind == TOK_NEWLINE) {
        pp->line_state = PP_LINE_START;
        continue;
      }
      if (t.kind == TOK_HASH) {
        const char* word;
        uint32_t length;
        // Read raw, so a macro that happens to be named like a directive does not alter the
        // directive word.
        uint32_t k = pp_raw_token(pp, 0, &word, &length);
        if (k == TOK_NEWLINE) continue;  // the empty directive
        if (k == TOK_EOF) {
          // A "#" as the last thing in the source is dropped and the end of the source delivered
          // in its place.
          t = {TOK_EOF, word, length, nullptr, here(pp)};
        } else {
          if (!pp_directive(pp, word, length)) return 0;
          pp->line_state = PP_LINE_START;
          continue;
        }
      }
      pp->line_state = PP_LINE_INSIDE;
    }
    if (!token_is_identifier_like(t.kind)) {
      pp->code_seen = 1;
      if (t.kind == TOK_EOF && pp->ifs)
        message_log_error(pp->log, MSG_P0001, here(pp), "Unterminated #if/#ifdef/#ifndef\n");
      *out = t;
      return 1;
    }
    macro_def* m = find_macro(pp, t.text, t.length);
    // The name is delivered unchanged when it is no macro, when its hide set bars it, or when a
    // function-like macro has no "(" after it.
    if (!m || hide_set_holds(t.hide, t.text, t.length) ||
        (m->params && !pp_function_like_invoked(pp, 1))) {
      // A failed peek also looks like a missing "(", so memory is checked before the name is
      // passed on.
      if (pp->log->out_of_memory) return 0;
      *out = t;
      return 1;
    }
    // Looking for "(" may have crossed newlines and set PP_LINE_START. The expansion counts as
    // text inside a line, so a "#" that it produces is not taken for a directive.
    pp->line_state = PP_LINE_INSIDE;
    pp_token_node* result = nullptr;
    if (!pp_expand_macro(pp, m, &t, &result, 0)) return 0;
    pp_push_front(pp, result);
  }
}

// First phase: finds a #version on the first lines, or decides ESSL 1.00
// and rewinds.
static int pp_scan_version(preprocessor* pp) {
  lexer* lx = pp->lx;
  // Comments have to be visible in this phase so that directive_version can tell whether one
  // precedes the number.
  lx->comment_mode = LEXER_COMMENTS_AS_TOKENS;
  const char* t;
  uint32_t n;
  bool found = false;
  for (;;) {
    uint32_t k = pp_raw_token(pp, 0, &t, &n);
    if (k == TOK_COMMENT || k == TOK_NEWLINE) {
      pp->line_state = PP_LINE_START;
      continue;
    }
    if (k == TOK_HASH) {
      uint32_t w = pp_raw_token(pp, 0, &t, &n);
      if (w == TOK_NEWLINE) {
        pp->line_state = PP_LINE_START;
        continue;
      }
      // Another directive ends the search as ordinary text does; it is carried out later, after
      // the rewind.
      if (text_is(t, n, "version")) {
        if (!pp_directive(pp, t, n)) return 0;
        pp->line_state = PP_LINE_START;
        found = true;
      }
    } else {
      pp->line_state = PP_LINE_FIRST;
    }
    break;
  }
  if (!found) {
    if (pp->extensions->version == LANGUAGE_VERSION_UNKNOWN) pp->extensions->version = LANGUAGE_ESSL100;
    // The tokens read so far are read again with comments as spaces. Lookahead and queue must go
    // too, or their tokens would be delivered twice.
    lx->position = 0;
    clear_lookahead(pp);
    pp->queue = nullptr;
  }
  lx->comment_mode = LEXER_COMMENTS_AS_SPACE;
  uint32_t v = pp->extensions->version;
  // The keyword set must be in place before the main loop reads its first token, since it affects
  // how words are classified.
  if ((v == LANGUAGE_ESSL300 || v == LANGUAGE_ESSL310) && !lexer_set_essl3_keywords(lx)) return 0;
  return extension_define_macros(pp);
}

int pp_run(preprocessor* pp) {
  if (!pp_scan_version(pp)) return 0;
  // Done after the version scan, so the scan reads the text before its lines are spliced.
  if (!lexer_splice_lines(pp->lx)) return 0;
  for (;;) {
    pp_token t;
    if (!pp_get_token(pp, &t)) return 0;
    // The output list comes from pool, while the working token nodes come from scratch.
    pp_output_token* o = static_cast<pp_output_token*>(pool_alloc(pp->pool, sizeof(pp_output_token)));
    if (!o) return oom(pp);
    o->kind = t.kind;
    o->text = t.text;
    o->length = t.length;
    // Counted back from where the lexer stands: at 14 with a token of length 5 the result is 10.
    // Tokens from a macro body are therefore placed by the invocation, not by the definition.
    o->position = here(pp) - int32_t(t.length) + 1;
    if (pp->out_tail)
      pp->out_tail->next = o;
    else
      pp->out_head = o;
    pp->out_tail = o;
    // The end token is part of the list, so consumers find a TOK_EOF as its last entry.
    if (t.kind == TOK_EOF) break;
  }
  extension_resolve_states(pp);
  return !pp->log->out_of_memory;
}

int pp_init(preprocessor* pp, mem_pool* pool, mem_pool* scratch, message_log* log, lexer* lx,
            extension_state* extensions, const char* prelude, uint32_t prelude_length) {
  memset(pp, 0, sizeof(*pp));
  pp->pool = pool;
  pp->scratch = scratch;
  pp->log = log;
  pp->lx = lx;
  pp->extensions = extensions;
  clear_lookahead(pp);
  pp->line_state = PP_LINE_FIRST;
  // Room for the predefined and extension macros without a regrowth on the
  // way; the table is looked up, never walked.
  if (!dict_init_sized(&pp->macros, scratch, 64)) return oom(pp);
  // The prelude runs before any version is known: no macro name limit.
  extensions->version = LANGUAGE_VERSION_UNKNOWN;
  // The lexer is borrowed for the prelude, with its own text, length and position put back
  // afterwards. The prelude's tokens are thrown away; what matters is the macros that its
  // directives leave in the table.
  if (prelude && prelude_length) {
    const char* text = lx->text;
    uint32_t length = lx->length;
    int32_t position = lx->position;
    lx->text = prelude;
    lx->length = prelude_length;
    lx->position = 0;
    for (;;) {
      pp_token t;
      if (!pp_get_token(pp, &t)) return 0;
      if (t.kind == TOK_EOF) break;
    }
    lx->text = text;
    lx->length = length;
    lx->position = position;
  }
  // Nothing read ahead or left open in the prelude may carry over into the source. Clearing
  // code_seen lets #extension be used again, and resetting the version lets the source have its
  // own #version.
  clear_lookahead(pp);
  pp->queue = nullptr;
  pp->ifs = nullptr;
  pp->line_state = PP_LINE_FIRST;
  pp->code_seen = 0;
  extensions->version = LANGUAGE_VERSION_UNKNOWN;
  // Added after the prelude, so __LINE__ and the others are not yet macros while it runs. The
  // chain stops at the first failed definition and returns 0.
  return pp_define_predefined(pp, "__LINE__", PRE_LINE) && pp_define_predefined(pp, "__FILE__", PRE_FILE) &&
         pp_define_predefined(pp, "__VERSION__", PRE_VERSION) && pp_define_predefined(pp, "GL_ES", PRE_GL_ES) &&
         pp_define_predefined(pp, "__ZRV_VORN__", PRE_VORN) &&
         pp_define_predefined(pp, "__ZRV_VORN_HW_REV_MAJOR__", PRE_HW_MAJOR) &&
         pp_define_predefined(pp, "__ZRV_VORN_HW_REV_MINOR__", PRE_HW_MINOR) &&
         pp_define_predefined(pp, "GL_FRAGMENT_PRECISION_HIGH", PRE_FRAGMENT_PRECISION_HIGH);
}
