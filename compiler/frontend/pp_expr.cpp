// Integer constant expressions of #if, #elif and #line: tokens are
// collected with macro expansion, put in postfix order by an operator
// precedence pass and evaluated in place as 32-bit two's-complement values.
#include <string.h>

#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/extension.h"
#include "frontend/literals.h"
#include "frontend/message_kinds.h"
#include "frontend/preprocessor.h"

namespace {

// Ranks above the binary precedences 0 to 9, so a binary operator that follows a unary one moves
// it out first: -2 * 3 becomes 2 - 3 *, with the minus marked as unary.
const int32_t kUnary = 10;
// Marks a value in the postfix list. Operators there have precedences from 0 up, so
// evaluate_postfix tells the two apart by this field alone.
const int32_t kOperand = -1;
// Lies below the lowest binary precedence, 0, so the loop that pops operators ahead of a new one
// stops at an open parenthesis without testing for it.
const int32_t kOpenParen = -3;

struct operator_row {
  uint32_t kind;
  int32_t precedence;
};

// Binary precedences; "!" and "~" are always unary, "-" and "+" when they
// follow no operand.
const operator_row kOperators[] = {
    {TOK_BANG, kUnary},       {TOK_TILDE, kUnary},     {TOK_STAR, 9},         {TOK_SLASH, 9},
    {TOK_PERCENT, 9},         {TOK_DASH, 8},           {TOK_PLUS, 8},         {TOK_LEFT_OP, 7},
    {TOK_RIGHT_OP, 7},        {TOK_LEFT_ANGLE, 6},     {TOK_RIGHT_ANGLE, 6},  {TOK_LE_OP, 6},
    {TOK_GE_OP, 6},           {TOK_EQ_OP, 5},          {TOK_NE_OP, 5},        {TOK_AMPERSAND, 4},
    {TOK_CARET, 3},           {TOK_VERTICAL_BAR, 2},   {TOK_AND_OP, 1},       {TOK_OR_OP, 0},
};

int operator_precedence(uint32_t kind, int32_t* out) {
  for (const operator_row& row : kOperators) {
    if (row.kind == kind) {
      *out = row.precedence;
      return 1;
    }
  }
  return 0;
}

bool is_number(uint32_t kind) { return kind == TOK_INT_LITERAL || kind == TOK_UINT_LITERAL; }

// The 0 travels up through the callers to ppexpr_evaluate, which returns it at once. A malformed
// expression is mostly told through *valid instead, with a return of 1.
int oom(preprocessor* pp) {
  message_log_set_out_of_memory(pp->log);
  return 0;
}

}  // namespace

// Drops the list heads and frees nothing: the nodes stay in the pool they were taken from.
void ppexpr_clear(preprocessor* pp) {
  pp->operators = nullptr;
  pp->postfix_head = nullptr;
  pp->postfix_tail = nullptr;
}

uint32_t ppexpr_result_count(const preprocessor* pp) {
  uint32_t n = 0;
  for (const ppexpr_node* e = pp->postfix_head; e; e = e->next) ++n;
  return n;
}

// Keeps links in both directions, since evaluation looks back from an operator to its operands.
static int ppexpr_emit(preprocessor* pp, mem_pool* pool, uint32_t kind, int32_t precedence, int32_t value,
                       const char* text, uint32_t length) {
  ppexpr_node* e = static_cast<ppexpr_node*>(pool_alloc(pool, sizeof(ppexpr_node)));
  if (!e) return oom(pp);
  e->kind = kind;
  e->precedence = precedence;
  e->value = value;
  e->text = text;
  e->length = length;
  e->previous = pp->postfix_tail;
  if (pp->postfix_tail)
    pp->postfix_tail->next = e;
  else
    pp->postfix_head = e;
  pp->postfix_tail = e;
  return 1;
}

// Moves every operator to the postfix list; a "(" left on the stack makes
// the expression invalid.
static int ppexpr_flush_operators(preprocessor* pp, mem_pool* pool, int* valid) {
  // Operators still stacked rise in precedence towards the top, so popping gives the order of
  // evaluation: 1 + 2 * 3 ends as 1 2 3 * +.
  while (pp->operators) {
    ppexpr_operator* op = pp->operators;
    pp->operators = op->next;
    if (op->kind == TOK_LEFT_PAREN) {
      message_log_error(pp->log, MSG_P0001, lexer_position(pp->lx), "No matching right parenthesis found\n");
      ppexpr_clear(pp);
      *valid = 0;
      // Returns 1 although the expression is bad: 0 is kept for running out of memory, and the
      // caller has to look at *valid.
      return 1;
    }
    if (!ppexpr_emit(pp, pool, op->kind, op->precedence, 0, op->text, op->length)) return 0;
  }
  return 1;
}

static int push_operator(preprocessor* pp, uint32_t kind, int32_t precedence, const char* text,
                         uint32_t length) {
  ppexpr_operator* op = static_cast<ppexpr_operator*>(pool_alloc(pp->scratch, sizeof(ppexpr_operator)));
  if (!op) return oom(pp);
  op->kind = kind;
  op->precedence = precedence;
  op->text = text;
  op->length = length;
  op->next = pp->operators;
  pp->operators = op;
  return 1;
}

// Reads the name with pp_next_token and expands nothing, so the question is about the name itself
// even when it is a macro. The answer becomes a literal 1 or 0, which the later passes treat like
// a number from the source. On failure the rest of the line is dropped.
int ppexpr_defined(preprocessor* pp, pp_token* result) {
  pp_token t = pp_next_token(pp);
  bool paren = t.kind == TOK_LEFT_PAREN;
  if (paren) t = pp_next_token(pp);
  const char* failure = nullptr;
  if (!token_is_identifier_like(t.kind)) {
    failure = "Identifier required after 'defined' operator\n";
  } else if (paren && pp_next_token(pp).kind != TOK_RIGHT_PAREN) {
    failure = "Illegal use of 'defined' operator\n";
  }
  if (failure) {
    message_log_error(pp->log, MSG_P0001, lexer_position(pp->lx), "%s", failure);
    pp_discard_line(pp);
    return 0;
  }
  int defined = dict_find(&pp->macros, t.text, t.length) != nullptr;
  *result = {TOK_INT_LITERAL, defined ? "1" : "0", 1, nullptr, 0};
  return 1;
}

struct collected_token {
  collected_token* next;
  pp_token token;
};

// The tail is the address of the pointer to fill next, so the first token needs no special case.
static int append_collected(preprocessor* pp, collected_token*** tail, const pp_token& t) {
  collected_token* c = static_cast<collected_token*>(pool_alloc(pp->scratch, sizeof(collected_token)));
  if (!c) return oom(pp);
  c->token = t;
  **tail = c;
  *tail = &c->next;
  return 1;
}

// Sums, differences and products are formed on unsigned values, where overflow wraps instead of
// being undefined: 2147483647 + 1 gives -2147483648.
static int32_t apply_binary(preprocessor* pp, uint32_t op, const ppexpr_node* left, int32_t a, int32_t b,
                            int* valid) {
  uint32_t ua = uint32_t(a), ub = uint32_t(b);
  switch (op) {
    case TOK_PLUS: return int32_t(ua + ub);
    case TOK_DASH: return int32_t(ua - ub);
    case TOK_STAR: return int32_t(ua * ub);
    case TOK_SLASH:
    case TOK_PERCENT: {
      if (b == 0) {
        *valid = 0;
        return 0;
      }
      // On magnitudes, so that the smallest value over -1 does not trap.
      uint32_t ma = a < 0 ? 0u - ua : ua, mb = b < 0 ? 0u - ub : ub;
      // The quotient is cut towards zero: -7 / 2 divides 7 by 2 and negates the 3.
      if (op == TOK_SLASH) {
        uint32_t q = ma / mb;
        return int32_t((a < 0) != (b < 0) ? 0u - q : q);
      }
      uint32_t r = ma % mb;
      // The remainder takes the sign of the left operand: -7 % 2 is -1 and 7 % -2 is 1.
      return int32_t(a < 0 ? 0u - r : r);
    }
    case TOK_LEFT_ANGLE: return a < b;
    case TOK_RIGHT_ANGLE: return a > b;
    case TOK_LE_OP: return a <= b;
    case TOK_GE_OP: return a >= b;
    case TOK_EQ_OP: return a == b;
    case TOK_NE_OP: return a != b;
    case TOK_AND_OP: return a && b;
    case TOK_OR_OP: return a || b;
    case TOK_AMPERSAND: return int32_t(ua & ub);
    case TOK_VERTICAL_BAR: return int32_t(ua | ub);
    case TOK_CARET: return int32_t(ua ^ ub);
    case TOK_LEFT_OP:
    case TOK_RIGHT_OP: {
      if (left->kind != TOK_UINT_LITERAL && b < 0) {
        message_log_warning(pp->log, MSG_P0001, lexer_position(pp->lx),
                            "Right operand of shift has negative value\n");
      }
      // A C++ shift of a 32-bit value by 32 or more is undefined, so just the low five bits count:
      // shifting by 33 shifts by 1.
      uint32_t count = ub & 31;
      if (op == TOK_LEFT_OP) return int32_t(ua << count);
      if (left->kind == TOK_UINT_LITERAL) return int32_t(ua >> count);
      // Copies the sign bit in without shifting a negative value: for -8 >> 1, the complement is
      // 7, shifted it is 3, and complemented again it is -4.
      return a < 0 ? int32_t(~(~ua >> count)) : int32_t(ua >> count);
    }
    default:
      *valid = 0;
      return 0;
  }
}

static void unlink_node(preprocessor* pp, ppexpr_node* e) {
  if (e->previous)
    e->previous->next = e->next;
  else
    pp->postfix_head = e->next;
  if (e->next)
    e->next->previous = e->previous;
  else
    pp->postfix_tail = e->previous;
}

// Uses the list itself as the value stack. Operators are removed as they are applied, so whatever
// precedes the current node is a value and the nearest operands are directly before it. In 1 2 3 *
// +, the star turns 2 into 6 and drops two nodes, then the plus turns 1 into 7.
static void evaluate_postfix(preprocessor* pp, int* valid) {
  if (!pp->postfix_head) {
    *valid = 0;
    return;
  }
  ppexpr_node* e = pp->postfix_head;
  while (e) {
    ppexpr_node* next = e->next;
    if (e->precedence == kOperand) {
      e = next;
      continue;
    }
    if (e->precedence == kUnary) {
      ppexpr_node* x = e->previous;
      if (!x) {
        *valid = 0;
        return;
      }
      int32_t v = x->value;
      if (!is_number(x->kind)) {
        v = 0;
        *valid = 0;
      }
      switch (e->kind) {
        case TOK_BANG: v = !v; break;
        case TOK_DASH: v = int32_t(0u - uint32_t(v)); break;
        case TOK_TILDE: v = ~v; break;
        default: break;
      }
      // The operand node keeps its kind, so a negated unsigned literal still counts as unsigned in
      // a later shift.
      x->value = v;
      unlink_node(pp, e);
      e = next;
      continue;
    }
    ppexpr_node* right = e->previous;
    ppexpr_node* left = right ? right->previous : nullptr;
    if (!left) {
      *valid = 0;
      return;
    }
    int32_t result;
    // A left operand of 0 settles &&, and *valid is set again because the right side has already
    // been evaluated by now. In 0 && 1 / 0 the division clears *valid, and this branch restores
    // it.
    if (e->kind == TOK_AND_OP && is_number(left->kind) && left->value == 0) {
      result = 0;
      *valid = 1;
    } else if (e->kind == TOK_OR_OP && is_number(left->kind) && left->value == 1) {
      result = 1;
      *valid = 1;
    } else {
      int32_t a = left->value, b = right->value;
      if (!is_number(left->kind)) a = 0, *valid = 0;
      if (!is_number(right->kind)) b = 0, *valid = 0;
      result = apply_binary(pp, e->kind, left, a, b, valid);
    }
    // The result takes over the left node and its kind, which decides how a later right shift
    // fills the upper bits.
    left->value = result;
    unlink_node(pp, right);
    unlink_node(pp, e);
    e = next;
  }
}

// A return of 0 means the caller must stop; 1 means the line was handled and *valid tells whether
// the postfix list holds usable values. Collecting goes first because macro expansion pushes
// tokens back into the stream.
int ppexpr_evaluate(preprocessor* pp, int mode, int* valid) {
  *valid = 1;
  ppexpr_clear(pp);
  collected_token* tokens = nullptr;
  collected_token** tail = &tokens;
  int tolerate_unknown = 0;
  // 1. Collect the line with macro expansion.
  for (;;) {
    // Peeks so that the newline stays in the stream for the caller.
    pp_token look = pp_peek_token(pp);
    if (look.kind == TOK_UNKNOWN) return 0;
    if (look.kind == TOK_NEWLINE || look.kind == TOK_EOF) break;
    pp_token t = pp_next_token(pp);
    if (token_is_identifier_like(t.kind)) {
      // Comes before the macro lookup, so the operand of this operator is not expanded.
      if (mode == 1 && t.length == 7 && memcmp(t.text, "defined", 7) == 0) {
        if (!ppexpr_defined(pp, &t)) return 0;
        if (!append_collected(pp, &tail, t)) return 0;
        continue;
      }
      macro_def* m = static_cast<macro_def*>(dict_find(&pp->macros, t.text, t.length));
      // A name in its token's hide set is not expanded again, which stops a macro from expanding
      // itself forever.
      if (m && !(t.hide && dict_contains(t.hide, t.text, t.length))) {
        if (m->params && !pp_function_like_invoked(pp, 0)) {
          // The check above also says no when memory has run out, so that case is told apart here.
          if (pp->log->out_of_memory) return 0;
          if (!append_collected(pp, &tail, t)) return 0;
          continue;
        }
        pp_token_node* result = nullptr;
        if (!pp_expand_macro(pp, m, &t, &result, 1)) return 0;
        // The expansion goes back to the front of the stream, and the loop then scans it for
        // further macros.
        pp_push_front(pp, result);
        continue;
      }
      if (mode == 1) {
        if (t.length == 4 && memcmp(t.text, "true", 4) == 0) {
          t = {TOK_INT_LITERAL, "1", 1, nullptr, 0};
        } else if (t.length == 5 && memcmp(t.text, "false", 5) == 0) {
          t = {TOK_INT_LITERAL, "0", 1, nullptr, 0};
        } else if (tolerate_unknown) {
          t.kind = TOK_UNDEF_CONST;
        } else {
          char* name = static_cast<char*>(pool_alloc(pp->scratch, uint64_t(t.length) + 1));
          if (!name) return oom(pp);
          memcpy(name, t.text, t.length);
          int kind = pp->extensions->version > LANGUAGE_ESSL100 ? MSG_P0008 : MSG_P0001;
          message_log_error(pp->log, kind, lexer_position(pp->lx),
                            "Error parsing constant expression, unknown identifier '%s'\n", name);
          pp_discard_line(pp);
          *valid = 0;
          return 1;
        }
      }
    } else if (t.kind == TOK_AND_OP || t.kind == TOK_OR_OP) {
      // Unknown names after this point may turn out not to matter. In defined(A) && A > 1 without
      // A, the right side becomes an undefined constant; it clears *valid, and the 0 on the left
      // sets it again.
      tolerate_unknown = 1;
    }
    if (!append_collected(pp, &tail, t)) return 0;
  }
  // 2. Operator precedence pass.
  uint32_t previous = TOK_UNKNOWN;
  for (collected_token* c = tokens; c && *valid; c = c->next) {
    const pp_token& t = c->token;
    int32_t precedence = 0;
    if (is_number(t.kind) || t.kind == TOK_UNDEF_CONST) {
      // Two numbers in a row end one expression and start the next. The pending operators belong
      // to the first, so they are moved out before the new value is added.
      if (is_number(previous) && !ppexpr_flush_operators(pp, pp->scratch, valid)) return 0;
      if (!*valid) break;
      uint32_t value = 0;
      if (t.kind != TOK_UNDEF_CONST &&
          !parse_integer_literal(pp->pool, pp->log, MSG_P0001, pp->extensions->version,
                                 lexer_position(pp->lx), &value, t.text, t.length)) {
        if (pp->log->out_of_memory) return 0;
        *valid = 0;
        break;
      }
      if (!ppexpr_emit(pp, pp->scratch, t.kind, kOperand, int32_t(value), t.text, t.length)) return 0;
    } else if (t.kind == TOK_LEFT_PAREN) {
      if (!push_operator(pp, t.kind, kOpenParen, t.text, t.length)) return 0;
    } else if (t.kind == TOK_RIGHT_PAREN) {
      while (pp->operators && pp->operators->kind != TOK_LEFT_PAREN) {
        ppexpr_operator* op = pp->operators;
        pp->operators = op->next;
        if (!ppexpr_emit(pp, pp->scratch, op->kind, op->precedence, 0, op->text, op->length)) return 0;
      }
      if (!pp->operators) {
        message_log_error(pp->log, MSG_P0001, lexer_position(pp->lx), "No matching left parenthesis found\n");
        *valid = 0;
        break;
      }
      // The parenthesis itself is dropped and never reaches the postfix list.
      pp->operators = pp->operators->next;
    } else if (operator_precedence(t.kind, &precedence)) {
      bool unary = precedence == kUnary || token_is_unary_here(t.kind, previous);
      if (unary) precedence = kUnary;
      // A binary operator also pops its equals, which groups from the left: 8 - 3 - 2 gives 8 3 -
      // 2 - and so 3. A unary one pops nothing of its own rank, so in !-1 the minus is applied
      // first.
      while (pp->operators && (unary ? pp->operators->precedence > precedence
                                     : pp->operators->precedence >= precedence)) {
        ppexpr_operator* op = pp->operators;
        pp->operators = op->next;
        if (!ppexpr_emit(pp, pp->scratch, op->kind, op->precedence, 0, op->text, op->length)) return 0;
      }
      if (!push_operator(pp, t.kind, precedence, t.text, t.length)) return 0;
    } else {
      *valid = 0;
      break;
    }
    previous = t.kind;
  }
  if (!*valid) {
    ppexpr_clear(pp);
    return 1;
  }
  if (!ppexpr_flush_operators(pp, pp->scratch, valid)) return 0;
  // 3. Evaluation in place.
  if (*valid) evaluate_postfix(pp, valid);
  return 1;
}
