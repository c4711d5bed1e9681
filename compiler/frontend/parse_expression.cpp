// Expressions: an operator-precedence pass moves the tokens into a postfix
// queue, then the queue is evaluated into syntax-tree nodes. Neither pass
// recurses, so the nesting of the source costs no stack; the depth of the
// tree built is bounded for the walks that come after.
#include <string.h>

#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/extension.h"
#include "frontend/lexer.h"
#include "frontend/literals.h"
#include "frontend/message_kinds.h"
#include "frontend/parser.h"

// Turns one expression's tokens into a syntax tree in two loops that share lists held in the
// parser state. Reading sends operands straight to a queue and holds operators on a stack until
// precedence or a closing bracket releases them, so a + b * c is queued as a b c * +. Argument
// counters and conditional records run beside that stack, telling a separating comma from the
// comma operator and pairing each '?' with its ':'. Evaluation then walks the queue once, taking
// operands from a value stack and pushing the node built from them. The lists live in a temporary
// pool and are valid only during one parse_expression call.
struct expr_item {
  expr_item* next;
  expr_item* prev;
  uint32_t kind;
  int32_t cls;
  int32_t op;
  ast_symbol* symbol;
  // Operands to take from the value stack. For .length() it leaves out the object itself, and for
  // array constructors it leaves out the bracket sizes; evaluate adds both.
  int32_t arity;
  // Literals only: the raw 64 bits that become the constant's payload. A float is held here as the
  // bits of a double.
  uint64_t value;
  int32_t position;
  ast_type* type;
  // Pointer and length, so it must be copied before it can be printed with %s. For '.', this is
  // the field name, not the operand's.
  str_ref name;
  int32_t prefix;
  uint32_t dims;       // array constructors: bracket pairs
  uint32_t sized_mask; // array constructors: which pairs have a size
};

// A pending entry on the operator stack. Besides real operators it holds open parentheses and
// brackets, calls and constructors, which are not released by precedence but by their closing
// token.
struct expr_operator {
  expr_operator* next;
  uint32_t kind;
  ast_symbol* symbol;
  int32_t cls;
  int32_t op;
  int32_t position;
  ast_type* type;
  str_ref name;
  int32_t prefix;
  // Open parentheses up to and including this entry. operator_push works it out, so a value set by
  // the caller is ignored.
  int32_t paren_depth;
  uint32_t dims;
  uint32_t sized_mask;
};

// One record per open call, constructor or .length(), innermost on top. It is pushed before the
// '(' is read and dropped when the matching ')' queues the call.
struct expr_counter {
  expr_counter* next;
  // Arguments finished so far: each separating comma adds one, and close_paren adds the last.
  int32_t count;
  // Parentheses open since the call began. At 1 a comma stands directly in the argument list; in
  // f(a, (b, c)) the second comma is read at 2 and is therefore an operator.
  int32_t depth;
};

// One record per '?' whose operator has not yet been queued. It outlives the matching ':', because
// the third operand is still being read at that point.
struct expr_conditional {
  expr_conditional* next;
  // Set once the ':' has been read; later colons then look past this record to an outer '?'.
  int32_t matched;
  int32_t position;
  int32_t depth;
};

namespace {

// Bracket pairs one array constructor may have; the dimensions are kept
// as bits of one word.
const uint32_t MAX_CONSTRUCTOR_DIMENSIONS = 32;

const uint32_t BARRIER_OP = 194;

struct expr_run {
  parser_state* p;
  mem_pool* pool;
  uint32_t mode;
  // Token that may end the expression when nothing open claims it. It is only peeked at, so the
  // caller still finds it unread.
  uint32_t stop;
  // Last token handled, which decides between unary and binary '-' and tells whether an argument
  // list was empty.
  uint32_t prev;
  bool ended;   // the reading ended normally at a stop
  bool failed;
};

// Reports exhaustion and marks the run as failed. It always returns false so that callers can
// report and leave in one statement.
bool oom(expr_run* r) {
  parser_out_of_memory(r->p);
  r->failed = true;
  return false;
}

// Marks the run as failed without logging anything, so the message has to come from the caller or
// from the function that failed.
bool fail(expr_run* r) {
  r->failed = true;
  return false;
}

// Since the depth is stored in each entry, removing a '(' restores the outer depth with no
// separate counter to keep in step.
int32_t top_depth(parser_state* p) { return p->operators ? p->operators->paren_depth : 0; }

// Appends a copy, so callers can build the item on their own stack. The links of the copy are
// overwritten here.
bool queue_push(expr_run* r, const expr_item& item) {
  expr_item* it = static_cast<expr_item*>(pool_alloc(r->pool, sizeof(expr_item)));
  if (!it) return oom(r);
  *it = item;
  it->next = nullptr;
  it->prev = r->p->queue_tail;
  if (r->p->queue_tail)
    r->p->queue_tail->next = it;
  else
    r->p->queue_head = it;
  r->p->queue_tail = it;
  return true;
}

bool operator_push(expr_run* r, const expr_operator& entry) {
  expr_operator* e = static_cast<expr_operator*>(pool_alloc(r->pool, sizeof(expr_operator)));
  if (!e) return oom(r);
  *e = entry;
  // Must run before the entry is linked, as top_depth reads the entry beneath. A '(' counts
  // itself: in ((a the two entries get 1 and 2.
  e->paren_depth = top_depth(r->p) + (entry.cls == EC_LEFT_PAREN ? 1 : 0);
  e->next = r->p->operators;
  r->p->operators = e;
  return true;
}

bool counter_push(expr_run* r) {
  expr_counter* c = static_cast<expr_counter*>(pool_alloc(r->pool, sizeof(expr_counter)));
  if (!c) return oom(r);
  c->next = r->p->counters;
  r->p->counters = c;
  return true;
}

// The arity is passed in because its source differs: the class for plain operators, the counter
// for calls, and a fixed number for indexing and '?:'.
expr_item item_from(const expr_operator* e, int32_t arity) {
  expr_item it;
  memset(&it, 0, sizeof(it));
  it.kind = e->kind;
  it.cls = e->cls;
  it.op = e->op;
  it.symbol = e->symbol;
  it.arity = arity;
  it.position = e->position;
  it.type = e->type;
  it.name = e->name;
  it.prefix = e->prefix;
  it.dims = e->dims;
  it.sized_mask = e->sized_mask;
  return it;
}

// Moves the top operator to the queue.
bool operator_pop(expr_run* r) {
  // The stack must not be empty here; callers test p->operators first.
  parser_state* p = r->p;
  expr_operator* e = p->operators;
  p->operators = e->next;
  // A ':' is never queued itself. It takes the '?' directly beneath with it and the pair becomes
  // one item of arity 3, so a ? b : c is queued as a b c ?.
  if (e->kind == TOK_COLON) {
    expr_conditional* c = p->conditionals;
    if (!c) {
      parser_error(p, MSG_L0001, "No matching '%s'\n", "?");
      return fail(r);
    }
    expr_operator* q = p->operators;
    if (q && q->kind == TOK_QUESTION) {
      p->operators = q->next;
      p->conditionals = c->next;
      return queue_push(r, item_from(q, 3));
    }
    parser_error(p, MSG_L0001, "Expected token '%s', found '%s'\n", token_name(TOK_SEMICOLON), token_name(TOK_COLON));
    return fail(r);
  }
  // A '?' with its ':' leaves the stack through the branch above, so one that reaches the top
  // alone never got its ':'. This is how (a ? b) is caught when the ')' unwinds the stack.
  if (e->kind == TOK_QUESTION) {
    message_log_error(p->log, MSG_L0001, e->position, "No matching '%s'\n", ":");
    return fail(r);
  }
  return queue_push(r, item_from(e, precedence_class(e->cls)));
}

// Tells whether the current position is the middle operand of a '?' opened at the same parenthesis
// depth. A '?' outside the current parentheses does not count.
bool open_unmatched_conditional_at(parser_state* p, int32_t depth) {
  for (expr_conditional* c = p->conditionals; c; c = c->next)
    if (!c->matched && c->depth == depth) return true;
  return false;
}

bool lookup_variable(expr_run* r, str_ref name, ast_symbol** out) {
  parser_state* p = r->p;
  ast_symbol* s = ast_scope_lookup(p->scope, name.text, uint32_t(name.length));
  // The name is copied only when a message will need it, so the usual path allocates nothing.
  char* copy = nullptr;
  if (!s || ast_symbol_kind(s) == SYMBOL_TYPE_NAME) {
    copy = parser_copy_name(p, name.text, name.length);
    if (!copy) return fail(r);
  }
  if (!s) {
    parser_error(p, MSG_L0002, "Undeclared variable '%s'\n", copy);
    return fail(r);
  }
  // Type names are found by the same scope lookup as variables, so a hit still has to be checked
  // for its kind.
  if (ast_symbol_kind(s) == SYMBOL_TYPE_NAME) {
    parser_error(p, MSG_S0001, "Type '%s' referred to as a variable\n", copy);
    return fail(r);
  }
  if (!resolve_symbol(p, out, s)) return fail(r);
  return true;
}

bool read_literal(expr_run* r, uint32_t k, str_ref text) {
  parser_state* p = r->p;
  expr_item it;
  memset(&it, 0, sizeof(it));
  it.kind = k;
  it.cls = EC_LITERAL;
  it.position = p->position;
  if (k == TOK_INT_LITERAL || k == TOK_UINT_LITERAL) {
    uint32_t v = 0;
    if (!parse_integer_literal(p->scratch, p->log, MSG_L0001, p->version, p->position, &v, text.text,
                               uint32_t(text.length)))
      return fail(r);
    bool is_unsigned = k == TOK_UINT_LITERAL;
    // Signed values are sign-extended and unsigned ones zero-extended: 0xFFFFFFFF becomes 64 one
    // bits as an int but stays 0x00000000FFFFFFFF as a uint.
    it.value = is_unsigned ? uint64_t(v) : uint64_t(int64_t(int32_t(v)));
    it.type = type_store_get(p->types, TYPE_INT, 1, PRECISION_HIGHP, is_unsigned ? 1 : 0);
  } else if (k == TOK_FLOAT_LITERAL) {
    float f = 0;
    if (!parse_float_literal(p->scratch, p->log, MSG_L0001, p->position, text.text, uint32_t(text.length), &f))
      return fail(r);
    // Widened to double before the bits are copied, so whatever reads the payload must read a
    // double, not a float.
    double d = f;
    memcpy(&it.value, &d, sizeof(d));
    it.type = type_store_get(p->types, TYPE_FLOAT, 1, PRECISION_HIGHP, 0);
  } else {
    it.value = k == TOK_TRUE ? 1 : 0;
    it.type = type_store_get(p->types, TYPE_BOOL, 1, PRECISION_HIGHP, 0);
  }
  if (!it.type) return oom(r);
  return queue_push(r, it);
}

// Applies the placement rules for barrier() in tessellation control shaders; other stages and
// other functions pass untouched. The tests run in order and only the first broken rule is
// reported.
bool barrier_checks(expr_run* r, ast_symbol* s) {
  parser_state* p = r->p;
  if (p->stage != STAGE_KIND_TESS_CONTROL || s->op != BARRIER_OP) return true;
  uint32_t kind = ast_symbol_kind(s);
  if (kind != SYMBOL_BUILTIN_FUNCTION && kind != SYMBOL_BUILTIN_FAMILY) return true;
  const ast_symbol* f = p->current_function ? p->current_function->symbol : nullptr;
  bool in_main = f && f->name_length == 4 && memcmp(f->name, "main", 4) == 0;
  const char* message = nullptr;
  if (!in_main)
    message = "barrier() call from a function that is not 'main'\n";
  else if (p->return_in_main)
    message = "barrier() call after a return statement\n";
  else if (p->conditionals)
    message = "barrier() used as operand in a selection operation\n";
  else if (parser_in_control_flow(p))
    message = "barrier() call within control flow\n";
  if (!message) return true;
  parser_error(p, MSG_S0001, "%s", message);
  return fail(r);
}

// Queues operators until one of class cls is on top, and leaves that one there for the caller. An
// emptied stack is not a failure: the result is true with found false, so callers must test both.
bool pop_until(expr_run* r, int32_t cls, bool* found) {
  *found = false;
  while (r->p->operators) {
    if (r->p->operators->cls == cls) {
      *found = true;
      return true;
    }
    if (!operator_pop(r)) return false;
  }
  return true;
}

bool close_paren(expr_run* r) {
  parser_state* p = r->p;
  // Done before the search, so that a nested group such as the one in f((a), b) is back at depth 1
  // when the next comma is read.
  if (p->counters) p->counters->depth--;
  bool found = false;
  if (!pop_until(r, EC_LEFT_PAREN, &found)) return false;
  if (!found) {
    // With no '(' of its own in the expression, this ')' belongs to the caller, as in the
    // condition of an if. It is left unread.
    if (r->stop == TOK_RIGHT_PAREN) {
      r->ended = true;
      return true;
    }
    parser_error(p, MSG_L0001, "No matching '%s'\n", "(");
    return fail(r);
  }
  p->operators = p->operators->next;
  expr_operator* e = p->operators;
  // Only the entry directly beneath the '(' shows whether the parentheses were an argument list.
  // For a grouping inside a call, as in f((a)), the entry beneath is another '(' and nothing is
  // queued.
  if (e && (e->cls == EC_CALL || (e->cls >= EC_LENGTH && e->cls <= EC_SIZED_ARRAY_CONSTRUCTOR)) && p->counters) {
    // Commas count only the arguments before them, so the last is added here: f(a, b) goes from 1
    // to 2. With f() or f(void) the previous token is '(' or void, and the count stays 0.
    if (r->prev != TOK_LEFT_PAREN && r->prev != TOK_VOID) p->counters->count++;
    p->operators = e->next;
    int32_t count = p->counters->count;
    p->counters = p->counters->next;
    if (!queue_push(r, item_from(e, count))) return false;
  }
  parser_next(p, nullptr);
  return true;
}

// Starts a constructor by stacking its entry and a counter; close_paren queues it once the
// arguments are known. For an array the first '[' is consumed here too, while a '(' is left for
// the main loop, which raises the counter's depth.
bool read_constructor(expr_run* r, uint32_t k) {
  parser_state* p = r->p;
  uint32_t after = parser_peek2(p, nullptr);
  // In declaration mode a type keyword that does not open a constructor belongs to a declaration,
  // so reading ends with the type still unread. The array form counts as a constructor only from
  // ESSL 3.00 on.
  if (r->mode == EXPR_MODE_DECLARATION && k != TOK_IDENTIFIER && after != TOK_LEFT_PAREN &&
      !(p->version >= LANGUAGE_ESSL300 && after == TOK_LEFT_BRACKET)) {
    r->ended = true;
    return true;
  }
  ast_type* type = ast_type_alloc(p->scratch);
  if (!type) return oom(r);
  type->dims.vector_size = 1;
  int ok = k == TOK_IDENTIFIER ? parse_struct_type_name(p, type) : parse_type_keyword(p, type);
  if (!ok) return fail(r);
  int32_t position = p->position;
  uint32_t next = parser_peek(p, nullptr);
  if (next != TOK_LEFT_PAREN && next != TOK_LEFT_BRACKET) {
    parser_error(p, MSG_L0001, "Expected token '%s', or '%s' found '%s'\n", "(", "[", token_name(next));
    return fail(r);
  }
  expr_operator e;
  memset(&e, 0, sizeof(e));
  e.kind = k;
  e.type = type;
  e.position = position;
  if (next == TOK_LEFT_BRACKET) {
    e.cls = parser_peek2(p, nullptr) == TOK_RIGHT_BRACKET ? EC_UNSIZED_ARRAY_CONSTRUCTOR : EC_SIZED_ARRAY_CONSTRUCTOR;
    // The first bracket pair is counted at once. Later pairs are stacked with dims 0 and merged
    // into this entry at their ']'.
    e.dims = 1;
    e.sized_mask = e.cls == EC_SIZED_ARRAY_CONSTRUCTOR ? 1 : 0;
    if (!operator_push(r, e)) return false;
    expr_operator b;
    memset(&b, 0, sizeof(b));
    b.kind = TOK_LEFT_BRACKET;
    b.cls = token_is_reserved(p->lx, TOK_LEFT_BRACKET) ? EC_NONE : EC_LEFT_BRACKET;
    parser_next(p, nullptr);
    b.position = p->position;
    if (!operator_push(r, b)) return false;
    return counter_push(r);
  }
  e.cls = EC_CONSTRUCTOR;
  if (!operator_push(r, e)) return false;
  return counter_push(r);
}

bool read_operator(expr_run* r, uint32_t k, int32_t precedence, int32_t op) {
  parser_state* p = r->p;
  parser_next(p, nullptr);
  int32_t position = p->position;
  expr_operator e;
  memset(&e, 0, sizeof(e));
  e.kind = k;
  e.cls = precedence;
  e.op = op;
  e.position = position;
  bool right = false;
  // The same token is a sign or a binary operator depending on what precedes it. As a prefix it
  // gets class 14, so it binds tighter than binary operators but looser than the postfix class 15:
  // -a++ is queued as a ++ -.
  if (k == TOK_BANG || k == TOK_DASH || k == TOK_PLUS || k == TOK_TILDE) {
    if (token_is_unary_here(k, r->prev)) {
      e.cls = 14;
      e.prefix = 1;
      // Right-associative, so an equal class stays on the stack: in - -a the inner sign is queued
      // first.
      right = true;
      if (k == TOK_DASH) e.op = 10;
      if (k == TOK_PLUS) e.op = 11;
    }
  } else if (k == TOK_INC_OP || k == TOK_DEC_OP) {
    if (token_is_prefix_inc_dec(k, r->prev)) {
      e.cls = 14;
      e.prefix = 1;
      e.op = k == TOK_INC_OP ? 6 : 8;
      right = true;
    } else {
      e.cls = 15;
      e.op = k == TOK_INC_OP ? 7 : 9;
    }
  } else if (k == TOK_DOT) {
    str_ref name;
    uint32_t n = parser_peek(p, &name);
    if (n != TOK_IDENTIFIER) {
      parser_error(p, MSG_L0001, "Expected token '%s', found '%s'\n", token_name(TOK_IDENTIFIER), token_name(n));
      return fail(r);
    }
    parser_next(p, nullptr);
    e.name = name;
  } else if (k == TOK_QUESTION) {
    right = true;
  }
  if (k == TOK_COLON) {
    // Colons pair with the innermost '?' still waiting. In a ? b ? c : d : e the second ':' skips
    // the inner record, already matched, and takes the outer one.
    expr_conditional* c = p->conditionals;
    while (c && c->matched) c = c->next;
    if (!c) {
      parser_error(p, MSG_L0001, "Expected token '%s', found '%s'\n", token_name(TOK_SEMICOLON), token_name(TOK_COLON));
      return fail(r);
    }
    c->matched = 1;
    // Finishes the middle operand. An inner conditional sitting there as a completed '?' and ':'
    // pair is queued by the same loop, which then stops at this colon's own '?'.
    while (p->operators && p->operators->kind != TOK_QUESTION && p->operators->cls >= 0)
      if (!operator_pop(r)) return false;
    return operator_push(r, e);
  }
  if (k == TOK_QUESTION) {
    int32_t depth = top_depth(p);
    // Asked before the new record is linked, since that record has the same depth and would be
    // found itself.
    bool nested = open_unmatched_conditional_at(p, depth);
    expr_conditional* c = static_cast<expr_conditional*>(pool_alloc(r->pool, sizeof(expr_conditional)));
    if (!c) return oom(r);
    c->position = position;
    c->depth = depth;
    c->next = p->conditionals;
    p->conditionals = c;
    // Queues the condition, so a + b ? c : d tests the sum. Stopping at an earlier ':' makes
    // chains group to the right: a ? b : c ? d : e becomes a b c d e ? ?.
    while (p->operators && p->operators->cls >= 0 && p->operators->kind != TOK_QUESTION &&
           p->operators->kind != TOK_COLON &&
           (p->operators->cls > 2 || (nested && p->operators->cls <= 1)))
      if (!operator_pop(r)) return false;
    return operator_push(r, e);
  }
  // A '[' does not release pending operators, so a field access left on the stack would be queued
  // after the index. For a.b[1] it is queued now, giving a .b 1 [].
  if (k == TOK_DOT && parser_peek(p, nullptr) == TOK_LEFT_BRACKET) {
    while (p->operators && p->operators->cls >= 15 && p->operators->cls <= 16)
      if (!operator_pop(r)) return false;
    return queue_push(r, item_from(&e, 1));
  }
  // A call to length is stacked like a function, with its own counter, and queued at its ')'.
  // Postfix operators go first, so that in a.b.length() the object is complete.
  if (k == TOK_DOT && e.name.length == 6 && memcmp(e.name.text, "length", 6) == 0 &&
      parser_peek(p, nullptr) == TOK_LEFT_PAREN) {
    while (p->operators && p->operators->cls >= 15 && p->operators->cls <= 16)
      if (!operator_pop(r)) return false;
    e.cls = EC_LENGTH;
    e.op = 2;
    if (!operator_push(r, e)) return false;
    return counter_push(r);
  }
  while (p->operators) {
    int32_t top = p->operators->cls;
    // Classes outside 0 to 16 are not precedence levels; they bound the subexpression being read.
    // A '?' does the same for its middle operand.
    if (top < 0 || top > 16 || p->operators->kind == TOK_QUESTION) break;
    // On equal class a left-associative operator releases the one before it: a - b - c becomes a b
    // - c -, that is (a - b) - c.
    if (!(right ? top > e.cls : top >= e.cls)) break;
    if (!operator_pop(r)) return false;
  }
  return operator_push(r, e);
}

// The reading pass.
bool read_tokens(expr_run* r) {
  parser_state* p = r->p;
  r->prev = TOK_UNKNOWN;
  // An empty expression leaves the queue empty, which evaluate then reports as a missing operand.
  // Callers that allow an empty statement must test for ';' themselves.
  if (parser_peek(p, nullptr) == TOK_SEMICOLON) return true;
  while (!r->ended && !r->failed) {
    str_ref text;
    uint32_t k = parser_peek(p, &text);
    if (k == TOK_SEMICOLON) break;
    const token_props& props = p->props[k];
    // A token that cannot appear in an expression is queued as an EC_NONE item and ends the
    // reading. Its message is issued by evaluate, when the item is reached.
    if (token_is_reserved(p->lx, k) || props.expression_class == EC_NONE) {
      expr_item it;
      memset(&it, 0, sizeof(it));
      it.kind = k;
      it.cls = EC_NONE;
      it.position = p->position;
      it.name = text;
      if (!queue_push(r, it)) return false;
      break;
    }
    if (props.expression_class == EC_LITERAL) {
      parser_next(p, nullptr);
      if (!read_literal(r, k, text)) return false;
      r->prev = k;
      continue;
    }
    // void is excluded because here it is only an empty argument list, handled further down.
    if ((props.expression_class == EC_CONSTRUCTOR && k != TOK_VOID) ||
        (k == TOK_IDENTIFIER && parser_peek2(p, nullptr) != TOK_DOT && starts_type(p))) {
      if (!read_constructor(r, k)) return false;
      r->prev = k;
      continue;
    }
    if (p->log->out_of_memory) return oom(r);
    if (k == TOK_IDENTIFIER) {
      uint32_t after = parser_peek2(p, nullptr);
      // A name followed by '(' is looked up as a function and never as a variable. The '(' stays
      // unread, so the main loop raises the new counter's depth to 1.
      if (after == TOK_LEFT_PAREN) {
        parser_next(p, nullptr);
        int32_t position = p->position;
        ast_symbol* s = parser_lookup_function(p, p->scope, text.text, uint32_t(text.length));
        if (!s) {
          if (p->log->out_of_memory) return oom(r);
          char* copy = parser_copy_name(p, text.text, text.length);
          if (!copy) return fail(r);
          parser_error(p, MSG_L0002, "No matching function for call to '%s'\n", copy);
          return fail(r);
        }
        if (!resolve_symbol(p, &s, s)) return fail(r);
        if (!barrier_checks(r, s)) return false;
        expr_operator e;
        memset(&e, 0, sizeof(e));
        e.kind = k;
        e.cls = EC_CALL;
        e.symbol = s;
        e.position = position;
        e.name = text;
        if (!operator_push(r, e) || !counter_push(r)) return false;
        r->prev = k;
        continue;
      }
      parser_next(p, nullptr);
      expr_item it;
      memset(&it, 0, sizeof(it));
      it.kind = k;
      it.cls = EC_IDENTIFIER;
      it.position = p->position;
      it.name = text;
      if (!lookup_variable(r, text, &it.symbol)) return false;
      if (!queue_push(r, it)) return false;
      // Indexing takes two entries: the '[' on top bounds the index expression, and the EC_INDEX
      // beneath is what ']' queues with two operands.
      if (after == TOK_LEFT_BRACKET) {
        expr_operator e;
        memset(&e, 0, sizeof(e));
        e.kind = TOK_LEFT_BRACKET;
        e.cls = EC_INDEX;
        e.op = OP_INDEX;
        e.position = p->position;
        if (!operator_push(r, e)) return false;
        if (!parser_expect(p, TOK_LEFT_BRACKET)) return fail(r);
        expr_operator b = e;
        b.cls = EC_LEFT_BRACKET;
        if (!operator_push(r, b)) return false;
        r->prev = TOK_LEFT_BRACKET;
        continue;
      }
      r->prev = k;
      continue;
    }
    switch (k) {
      case TOK_COMMA: {
        expr_counter* c = p->counters;
        // A comma separates arguments only directly inside the call's parentheses and outside a
        // waiting '?'. In f(a ? b, c : d) it is therefore an operator in the middle operand.
        if (c && c->depth == 1 && !open_unmatched_conditional_at(p, top_depth(p))) {
          bool found = false;
          // Queues the finished argument but leaves the '(' in place for the next one.
          if (!pop_until(r, EC_LEFT_PAREN, &found)) return false;
          if (!found) {
            parser_error(p, MSG_L0001, "No matching '%s'\n", "(");
            return fail(r);
          }
          c->count++;
          parser_next(p, nullptr);
          r->prev = k;
          continue;
        }
        if (!p->operators && r->stop == TOK_COMMA) {
          r->ended = true;
          continue;
        }
        // The comma operator has the lowest class, 0, so everything before it is completed first.
        // The '?' stops the loop so that the comma stays within the middle operand.
        while (p->operators && p->operators->cls >= 0 && p->operators->cls <= 16 &&
               p->operators->kind != TOK_QUESTION)
          if (!operator_pop(r)) return false;
        // The stack may only now be empty: in 1 + 2, b the '+' was still pending at the first
        // test. Inside parentheses the '(' remains, so the comma stays an operator.
        if (!p->operators && r->stop == TOK_COMMA) {
          r->ended = true;
          continue;
        }
        parser_next(p, nullptr);
        expr_operator e;
        memset(&e, 0, sizeof(e));
        e.kind = k;
        e.cls = 0;
        e.op = 50;
        e.position = p->position;
        if (!operator_push(r, e)) return false;
        r->prev = k;
        continue;
      }
      case TOK_LEFT_PAREN: {
        parser_next(p, nullptr);
        expr_operator e;
        memset(&e, 0, sizeof(e));
        e.kind = k;
        e.cls = EC_LEFT_PAREN;
        e.position = p->position;
        if (!operator_push(r, e)) return false;
        if (p->counters) p->counters->depth++;
        r->prev = k;
        continue;
      }
      case TOK_RIGHT_PAREN:
        if (!close_paren(r)) return false;
        if (!r->ended) r->prev = k;
        continue;
      case TOK_LEFT_BRACKET: {
        parser_next(p, nullptr);
        expr_operator* top = p->operators;
        if (top && (top->cls == EC_UNSIZED_ARRAY_CONSTRUCTOR || top->cls == EC_SIZED_ARRAY_CONSTRUCTOR)) {
          // Checked before the pair is stacked, so dims is at most 31 when ']' shifts by it and
          // the bit always fits the 32-bit mask.
          if (top->dims >= MAX_CONSTRUCTOR_DIMENSIONS) {
            parser_error(p, MSG_F0003, "Array constructor has too many dimensions. Maximum allowed number is %u\n",
                         MAX_CONSTRUCTOR_DIMENSIONS);
            return fail(r);
          }
          expr_operator d;
          memset(&d, 0, sizeof(d));
          d.kind = k;
          d.cls = parser_peek(p, nullptr) == TOK_RIGHT_BRACKET ? EC_UNSIZED_ARRAY_CONSTRUCTOR
                                                                 : EC_SIZED_ARRAY_CONSTRUCTOR;
          d.position = p->position;
          if (!operator_push(r, d)) return false;
        } else {
          expr_operator e;
          memset(&e, 0, sizeof(e));
          e.kind = k;
          e.cls = EC_INDEX;
          e.op = OP_INDEX;
          e.position = p->position;
          if (!operator_push(r, e)) return false;
        }
        expr_operator b;
        memset(&b, 0, sizeof(b));
        b.kind = k;
        b.cls = EC_LEFT_BRACKET;
        b.position = p->position;
        if (!operator_push(r, b)) return false;
        r->prev = k;
        continue;
      }
      case TOK_RIGHT_BRACKET: {
        bool found = false;
        if (!pop_until(r, EC_LEFT_BRACKET, &found)) return false;
        if (!found) {
          if (r->stop == TOK_RIGHT_BRACKET) {
            r->ended = true;
            continue;
          }
          parser_error(p, MSG_L0001, "No matching '%s'\n", "[");
          return fail(r);
        }
        p->operators = p->operators->next;
        expr_operator* top = p->operators;
        if (top && top->cls == EC_INDEX) {
          p->operators = top->next;
          if (!queue_push(r, item_from(top, 2))) return false;
        } else if (top && top->next &&
                   (top->cls == EC_UNSIZED_ARRAY_CONSTRUCTOR || top->cls == EC_SIZED_ARRAY_CONSTRUCTOR) &&
                   top->dims == 0 &&
                   (top->next->cls == EC_UNSIZED_ARRAY_CONSTRUCTOR || top->next->cls == EC_SIZED_ARRAY_CONSTRUCTOR)) {
          expr_operator* lower = top->next;
          if (top->cls == EC_SIZED_ARRAY_CONSTRUCTOR) lower->sized_mask |= 1u << lower->dims;
          lower->dims++;
          p->operators = lower;
        }
        parser_next(p, nullptr);
        r->prev = k;
        continue;
      }
      // Accepted only right before ')'. close_paren then sees void as the previous token and
      // counts no argument.
      case TOK_VOID:
        parser_next(p, nullptr);
        if (parser_peek(p, nullptr) != TOK_RIGHT_PAREN) {
          parser_error(p, MSG_L0001, "Expected token '%s', found '%s'\n", token_name(TOK_RIGHT_PAREN),
                       token_name(TOK_VOID));
          return fail(r);
        }
        r->prev = k;
        continue;
      default:
        break;
    }
    if (k == TOK_COLON && r->stop == TOK_COLON) {
      bool open = false;
      // In case x ? 1 : 2: the first colon completes the conditional and only the second, with no
      // '?' waiting, ends the expression.
      for (expr_conditional* c = p->conditionals; c; c = c->next)
        if (!c->matched) open = true;
      if (!open) {
        r->ended = true;
        continue;
      }
    }
    if (props.qualifier_class == QC_OPERATOR && props.expression_class == 1) {
      parser_next(p, nullptr);
      expr_operator e;
      memset(&e, 0, sizeof(e));
      e.kind = k;
      e.cls = 1;
      e.op = props.value;
      e.position = p->position;
      // Assignment groups to the right, so class 1 itself is not released: a = b = c becomes a b c
      // = =. Stopping at ':' keeps c = d whole as the last operand of a ? b : c = d.
      while (p->operators && p->operators->cls > 1 && p->operators->cls <= 16 && p->operators->kind != TOK_QUESTION &&
             p->operators->kind != TOK_COLON)
        if (!operator_pop(r)) return false;
      if (!operator_push(r, e)) return false;
      r->prev = k;
      continue;
    }
    if (props.qualifier_class == QC_OPERATOR) {
      if (!read_operator(r, k, props.expression_class, props.value)) return false;
      // A field name is consumed together with its '.', so after a.x the previous token is '.'
      // when the unary test for the next operator runs.
      r->prev = k;
      continue;
    }
    // Any other expression token (a class-20 "void" has been handled).
    expr_item it;
    memset(&it, 0, sizeof(it));
    it.kind = k;
    it.cls = EC_NONE;
    it.position = p->position;
    if (!queue_push(r, it)) return false;
    break;
  }
  if (r->failed) return false;
  // Releases what is still pending at the end. An open '(' or '[' here was never closed, and the
  // message points at the opening token.
  while (p->operators) {
    expr_operator* e = p->operators;
    if (e->cls == EC_LEFT_PAREN || e->cls == EC_LEFT_BRACKET) {
      message_log_error(p->log, MSG_L0001, e->position, "No matching '%s'\n", e->cls == EC_LEFT_PAREN ? ")" : "]");
      return fail(r);
    }
    if (e->cls > 16) {
      p->operators = e->next;
      continue;
    }
    if (!operator_pop(r)) return false;
  }
  for (expr_conditional* c = p->conditionals; c; c = c->next) {
    message_log_error(p->log, MSG_L0001, c->position, "No matching '%s'\n", ":");
    return fail(r);
  }
  return true;
}

// ---------------------------------------------------------------------------
// evaluation

struct value {
  ast_node* node;
  // Height of the tree under node, counting the node itself: 1 for a literal, 2 for a + b.
  uint32_t depth;
};

struct value_stack {
  value* items;
  uint32_t count;
  uint32_t capacity;
};

// Every node passes through here, so this one test bounds the height of the whole tree. The first
// node above the limit fails the run.
bool stack_push(expr_run* r, value_stack* s, ast_node* node, uint32_t depth) {
  if (depth > PARSER_MAX_EXPRESSION_DEPTH) {
    message_log_error(r->p->log, MSG_F0003, int32_t(node->position),
                      "Expression nested too deeply. Maximum allowed depth is %u\n", unsigned(PARSER_MAX_EXPRESSION_DEPTH));
    return fail(r);
  }
  if (s->count == s->capacity) {
    uint32_t capacity = s->capacity ? s->capacity * 2 : 16;
    // The outgrown array is not freed; it stays in the temporary pool until parse_expression
    // releases that.
    value* grown = static_cast<value*>(pool_alloc(r->pool, sizeof(value) * capacity));
    if (!grown) return oom(r);
    if (s->count) memcpy(grown, s->items, sizeof(value) * s->count);
    s->items = grown;
    s->capacity = capacity;
  }
  s->items[s->count++] = value{node, depth};
  return true;
}

// In a call the operand ran out at the closing parenthesis, so ')' is named. Otherwise the message
// names the token at which reading stopped.
bool missing_operand(expr_run* r, bool call) {
  parser_state* p = r->p;
  if (call) {
    parser_error(p, MSG_L0001, "Expected literal or '(', got '%s'\n", ")");
  } else {
    str_ref text;
    uint32_t k = parser_peek(p, &text);
    parser_error(p, MSG_L0001, "Expected literal or '(', got '%s'\n", token_name(k));
  }
  return fail(r);
}

// Takes n operands into the node's first child slots.
bool take_operands(expr_run* r, value_stack* s, ast_node* node, uint32_t first, uint32_t n, uint32_t* depth, bool call) {
  if (s->count < n) return missing_operand(r, call);
  // Lowering the count first makes the n topmost values readable from the bottom up, so the
  // children keep source order: for a - b, a comes first. The entries stay intact until the next
  // push.
  s->count -= n;
  for (uint32_t i = 0; i < n; ++i) {
    node->children[first + i] = s->items[s->count + i].node;
    if (s->items[s->count + i].depth > *depth) *depth = s->items[s->count + i].depth;
  }
  return true;
}

// Every queue item takes its operands off the value stack and pushes exactly one node. A
// well-formed expression therefore ends with one value, the root.
ast_node* evaluate(expr_run* r) {
  parser_state* p = r->p;
  value_stack s = {nullptr, 0, 0};
  for (expr_item* it = p->queue_head; it; it = it->next) {
    ast_node* node = nullptr;
    uint32_t depth = 0;
    switch (it->cls) {
      case EC_LITERAL:
        node = ast_new_constant(p->scratch, 1);
        if (!node) return oom(r), nullptr;
        node->type = it->type;
        node->payload[0] = it->value;
        break;
      case EC_IDENTIFIER: {
        ast_symbol* sym = it->symbol;
        if (ast_symbol_kind(sym) != SYMBOL_VARIABLE) {
          char* copy = parser_copy_name(p, it->name.text, it->name.length);
          if (!copy) return fail(r), nullptr;
          message_log_error(p->log, MSG_L0001, it->position, "Symbol '%s' can't be referenced as a variable\n", copy);
        }
        sym->descriptor = uint16_t(sym->descriptor | SYMBOL_USED);
        node = ast_new_variable_ref(p->scratch, sym);
        if (!node) return oom(r), nullptr;
        node->type = sym->type;
        break;
      }
      case EC_NONE:
        if (it->kind == TOK_LEFT_BRACE)
          parser_error(p, MSG_L0001, "Expected token '%s', found '%s'\n", token_name(TOK_SEMICOLON),
                       token_name(TOK_LEFT_BRACE));
        else
          parser_error(p, MSG_L0001, "Expected literal or '(', got '%s'\n", token_name(it->kind));
        return fail(r), nullptr;
      case EC_CALL: {
        uint32_t kind = ast_symbol_kind(it->symbol);
        if (kind < SYMBOL_FUNCTION || kind > SYMBOL_BUILTIN_TEXTURE_FAMILY) {
          char* copy = parser_copy_name(p, it->name.text, it->name.length);
          if (!copy) return fail(r), nullptr;
          message_log_error(p->log, MSG_S0001, it->position, "'%s' is not a function\n", copy);
          return fail(r), nullptr;
        }
        it->symbol->descriptor = uint16_t(it->symbol->descriptor | SYMBOL_USED);
        node = ast_new_call(p->scratch, it->symbol, uint32_t(it->arity));
        if (!node) return oom(r), nullptr;
        node->type = it->symbol->type;
        if (!take_operands(r, &s, node, 0, uint32_t(it->arity), &depth, true)) return nullptr;
        break;
      }
      case EC_INDEX:
        node = ast_new_index(p->scratch, nullptr, nullptr, nullptr);
        if (!node) return oom(r), nullptr;
        if (!take_operands(r, &s, node, 0, 2, &depth, false)) return nullptr;
        break;
      case EC_LENGTH:
        node = ast_node_new(p->scratch, AST_UNARY, uint32_t(it->arity) + 1);
        if (!node) return oom(r), nullptr;
        node->op = OP_LENGTH;
        // The extra operand is the object, which was queued before the arguments and so becomes
        // child 0.
        if (!take_operands(r, &s, node, 0, uint32_t(it->arity) + 1, &depth, true)) return nullptr;
        break;
      case EC_CONSTRUCTOR: {
        bool structure = it->type->kind == TYPE_STRUCT;
        node = structure ? ast_new_struct_constructor(p->scratch, uint32_t(it->arity))
                         : ast_new_constructor(p->scratch, uint32_t(it->arity));
        if (!node) return oom(r), nullptr;
        node->type = ast_type_copy(p->scratch, it->type);
        if (!node->type) return oom(r), nullptr;
        if (!take_operands(r, &s, node, 0, uint32_t(it->arity), &depth, true)) return nullptr;
        break;
      }
      case EC_UNSIZED_ARRAY_CONSTRUCTOR:
      case EC_SIZED_ARRAY_CONSTRUCTOR: {
        node = ast_new_constructor(p->pool, uint32_t(it->arity));
        if (!node) return oom(r), nullptr;
        if (!take_operands(r, &s, node, 0, uint32_t(it->arity), &depth, true)) return nullptr;
        ast_type* t = it->type;
        ast_node* sizes[MAX_CONSTRUCTOR_DIMENSIONS] = {};
        // Sizes were queued before the arguments and in source order, so once the arguments are
        // taken the last size is on top. For float[2][3](...) the loop pops 3 into sizes[1] and
        // then 2 into sizes[0]. Unsized pairs pop nothing and keep a null size.
        for (uint32_t d = it->dims; d-- > 0;) {
          if (it->sized_mask & (1u << d)) {
            if (s.count == 0) {
              parser_error(p, MSG_L0001, "Unexpected token\n");
              return fail(r), nullptr;
            }
            --s.count;
            sizes[d] = s.items[s.count].node;
            if (s.items[s.count].depth > depth) depth = s.items[s.count].depth;
          }
        }
        // Wraps from the last pair inwards to the first, so the first bracket becomes the
        // outermost array: float[2][3] is two elements of float[3].
        for (uint32_t d = it->dims; d-- > 0;) {
          t = ast_type_new_unresolved_array(p->scratch, t, sizes[d]);
          if (!t) return oom(r), nullptr;
          if (sizes[d]) t->parse_flags |= TYPE_FLAG_SIZED;
        }
        node->type = t;
        break;
      }
      default: {
        int32_t arity = it->arity;
        if (arity < 1) {
          parser_error(p, MSG_L0001, "Expected token '%s', found '%s'\n", token_name(TOK_SEMICOLON),
                       token_name(it->kind));
          return fail(r), nullptr;
        }
        // Operators are told apart by arity first: one operand is unary or a field access, three
        // is the conditional. Among those with two, class 1 is assignment, including its compound
        // forms.
        if (arity == 1) {
          node = ast_new_unary(p->scratch, uint32_t(it->op), nullptr);
          if (!node) return oom(r), nullptr;
          if (it->kind == TOK_DOT) {
            node->payload[0] = uintptr_t(it->name.text);
            node->payload[1] = it->name.length;
          }
        } else if (arity == 3) {
          node = ast_new_select(p->scratch, OP_CONDITIONAL, nullptr, nullptr, nullptr);
        } else if (it->cls == 1) {
          node = ast_new_assign(p->scratch, nullptr, uint32_t(it->op), nullptr);
        } else {
          node = ast_new_binary(p->scratch, nullptr, uint32_t(it->op), nullptr);
        }
        if (!node) return oom(r), nullptr;
        if (!take_operands(r, &s, node, 0, uint32_t(arity), &depth, false)) return nullptr;
        break;
      }
    }
    // Must be set before the push, because the depth error in stack_push reports the node's
    // position.
    node->position = uint32_t(it->position);
    if (!stack_push(r, &s, node, depth + 1)) return nullptr;
  }
  // More than one value left means operands with no operator between them, as in a b. None left
  // means nothing was read.
  if (s.count == 1) return s.items[0].node;
  if (s.count > 1) {
    parser_error(p, MSG_L0001, "Expected token ';' \n");
    return fail(r), nullptr;
  }
  missing_operand(r, false);
  return nullptr;
}

}  // namespace

// Returns the root node, or null on any failure. The lists in the parser state are reset on entry,
// so a second call on the same state before the first returns would lose the outer expression.
ast_node* parse_expression(parser_state* p, uint32_t mode, uint32_t stop) {
  mem_pool pool;
  if (!pool_init(&pool, 0, pool_root(p->scratch))) {
    parser_out_of_memory(p);
    return nullptr;
  }
  expr_run r = {p, &pool, mode, stop, TOK_UNKNOWN, false, false};
  p->queue_head = p->queue_tail = nullptr;
  p->operators = nullptr;
  p->counters = nullptr;
  p->conditionals = nullptr;
  ast_node* result = nullptr;
  // The tree is not built in the local pool but in the parser's own, so it survives the release
  // below.
  if (read_tokens(&r)) result = evaluate(&r);
  // The lists point into the local pool, so they are cleared before it goes; otherwise the parser
  // state would keep dangling pointers. barrier_checks also reads p->conditionals, which must not
  // carry over.
  p->queue_head = p->queue_tail = nullptr;
  p->operators = nullptr;
  p->counters = nullptr;
  p->conditionals = nullptr;
  pool_release(&pool);
  return result;
}
