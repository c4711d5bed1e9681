// Function bodies: a loop over statement starts with a stack of the
// statements still open, closing each as soon as it is complete. Nothing
// here recurses, however deeply the source nests.
#include <string.h>

#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/extension.h"
#include "frontend/message_kinds.h"
#include "frontend/parser.h"

// One entry of the stack of open statements, linked towards the outermost. What parts holds
// depends on kind: if has condition, then-branch and else-branch; while and switch have condition
// and body; do has body and condition; for has init, condition, step and body. A null in a
// required slot is how stmt_context_close tells that a statement is unfinished.
struct stmt_context {
  stmt_context* next;
  // For a loop, 1 makes closing it put restore back. For a block, 1 means it shares a scope opened
  // earlier, so leaving it goes to the parent of restore.
  int32_t scope_mode;
  uint32_t kind;
  ast_node* parts[4];
  ast_scope* restore;
  // The block's own list for a brace, otherwise the list of the block the statement stands in;
  // null in the bottom entry.
  ast_node* list;
  ast_node* label;
  int32_t position;
};

// Label counts of one open switch, linked to the switch around it. Pushed once the switch header
// is read and popped when stmt_context_close builds the switch node.
struct switch_record {
  switch_record* next;
  int32_t defaults;
  int32_t cases;
};

namespace {

// Kind of the bottom stack entry; the loops that close statements stop at it.
const uint32_t FUNCTION_BODY = TOK_UNKNOWN;

bool is_loop(uint32_t kind) { return kind == TOK_DO || kind == TOK_FOR || kind == TOK_WHILE; }

// Misplaced labels are only logged. The result is 1 in any case, so the label is still pushed and
// the statements after it still parse.
int label_checks(parser_state* p, uint32_t kind) {
  const char* word = kind == TOK_CASE ? "case" : "default";
  switch_record* sw = p->switches;
  if (!sw) parser_error(p, MSG_L0001, "%s label not within a switch statement\n", word);
  // Before the first label the innermost block must be empty: in switch (x) { a = 1; case 0: } the
  // assignment is already a child of the list when the case arrives.
  if (sw && sw->cases == 0 && sw->defaults == 0) {
    for (stmt_context* c = p->contexts; c; c = c->next) {
      if (c->kind != TOK_LEFT_BRACE) continue;
      if (c->list && c->list->child_count > 0)
        parser_error(p, MSG_L0001, "no statements are allowed before first case statement\n");
      break;
    }
  }
  // Blocks and labels are passed over. Another context met before the switch, such as an if or a
  // loop, means the label sits inside a nested statement.
  for (stmt_context* c = p->contexts; c && c->kind != TOK_SWITCH && c->kind != FUNCTION_BODY; c = c->next) {
    if (c->kind == TOK_LEFT_BRACE || c->kind == TOK_CASE || c->kind == TOK_DEFAULT) continue;
    parser_error(p, MSG_L0001, "%s label can't be nested inside control flow\n", word);
    break;
  }
  if (!p->contexts || p->contexts->kind != TOK_LEFT_BRACE)
    parser_error(p, MSG_L0001, "Expected token '%s', found '%s'\n", "{", word);
  if (sw) {
    if (kind == TOK_CASE) {
      sw->cases++;
    } else {
      if (sw->defaults > 0) parser_error(p, MSG_L0001, "multiple default labels in one switch\n");
      sw->defaults++;
    }
  }
  return 1;
}

}  // namespace

// The label checks run first because they must see the stack without the new entry. Returns 0 with
// the stack unchanged when the depth limit or memory is exhausted, and callers treat that as
// fatal.
static int stmt_context_push(parser_state* p, int32_t mode, ast_node* list, uint32_t kind, ast_scope* scope,
                             int32_t position, stmt_context** out) {
  if (kind == TOK_CASE || kind == TOK_DEFAULT) label_checks(p, kind);
  if (p->statement_depth >= PARSER_MAX_STATEMENT_DEPTH) {
    parser_error(p, MSG_F0003, "Statements nested too deeply. Maximum allowed depth is %u\n",
                 unsigned(PARSER_MAX_STATEMENT_DEPTH));
    return 0;
  }
  stmt_context* c = static_cast<stmt_context*>(pool_alloc(p->short_pool, sizeof(stmt_context)));
  if (!c) return parser_out_of_memory(p);
  c->scope_mode = mode;
  c->kind = kind;
  c->restore = scope;
  c->list = list;
  c->position = position;
  c->next = p->contexts;
  p->contexts = c;
  p->statement_depth++;
  // Paired with the decrement in pop_context; break and continue are checked against this count.
  if (is_loop(kind)) p->loop_depth++;
  if (out) *out = c;
  return 1;
}

// Gives a finished statement to the context waiting for it. Filling the body slot is what lets
// that context close in turn, while blocks and labels append and can take many statements.
static int stmt_context_attach(parser_state* p, stmt_context* c, ast_node* node) {
  switch (c->kind) {
    case TOK_DO:
      c->parts[0] = node;
      return 1;
    case TOK_ELSE:
      c->parts[2] = node;
      return 1;
    case TOK_FOR:
      c->parts[3] = node;
      return 1;
    case TOK_IF:
    case TOK_WHILE:
    case TOK_SWITCH:
      c->parts[1] = node;
      return 1;
    case TOK_CASE:
    case TOK_DEFAULT:
      if (!ast_node_append_child(p->log, c->label, node, p->scratch)) return parser_out_of_memory(p);
      return 1;
    // Nothing is stored, because parse_function_body keeps the outermost list itself.
    case FUNCTION_BODY:
      return 1;
    default:
      if (!ast_node_append_child(p->log, c->list, node, p->scratch)) return parser_out_of_memory(p);
      return 1;
  }
}

static void pop_context(parser_state* p) {
  stmt_context* c = p->contexts;
  p->contexts = c->next;
  p->statement_depth--;
  if (is_loop(c->kind)) p->loop_depth--;
}

// Tries to finish the innermost statement: builds its node from parts, pops it and attaches the
// node to the entry below. An unfinished statement stays on the stack with incomplete set and 1
// returned, so 0 means only that memory ran out.
static int stmt_context_close(parser_state* p, int* incomplete) {
  stmt_context* c = p->contexts;
  *incomplete = 0;
  ast_node* node = nullptr;
  ast_node** parts = c->parts;
  switch (c->kind) {
    case TOK_DO:
      if (!parts[0] || !parts[1]) break;
      node = ast_new_do_while(p->scratch, parts[0], parts[1]);
      if (!node) return parser_out_of_memory(p);
      break;
    case TOK_ELSE:
      if (!parts[1] || !parts[2]) break;
      node = ast_new_if(p->scratch, parts[0], parts[1], parts[2]);
      if (!node) return parser_out_of_memory(p);
      break;
    case TOK_FOR:
      // Only the body is tested, since init and step may be null, as in for (;;).
      if (!parts[3]) break;
      node = ast_new_for(p->scratch, parts[0], parts[1], parts[2], parts[3]);
      if (!node) return parser_out_of_memory(p);
      break;
    case TOK_IF:
      if (!parts[1]) break;
      node = ast_new_if(p->scratch, parts[0], parts[1], nullptr);
      if (!node) return parser_out_of_memory(p);
      break;
    case TOK_WHILE:
      if (!parts[1]) break;
      node = ast_new_while(p->scratch, parts[0], parts[1]);
      if (!node) return parser_out_of_memory(p);
      break;
    case TOK_SWITCH: {
      if (!parts[1]) break;
      ast_node* body = parts[1];
      if (body->child_count) {
        ast_node* last = body->children[body->child_count - 1];
        uint32_t k = last ? ast_node_kind_of(last) : 0;
        // A case holds its value as first child, so a count of 1 means no statement; a default is
        // empty at 0. In switch (x) { case 0: a; case 1: } the message is logged for case 1.
        if ((k == AST_CASE && last->child_count <= 1) || (k == AST_DEFAULT && last->child_count == 0))
          parser_error(p, MSG_L0001, "no statement between a label and the end of the switch statement\n");
      }
      node = ast_new_switch(p->scratch, parts[0], body);
      if (!node) return parser_out_of_memory(p);
      if (p->switches) p->switches = p->switches->next;
      break;
    }
    case TOK_CASE:
    case TOK_DEFAULT:
      node = c->label;
      break;
    default:
      break;
  }
  if (!node) {
    *incomplete = 1;
    return 1;
  }
  // A loop's header scope ends with the loop, whichever statement closed its
  // body: an unbraced if or loop body leaves the header scope current.
  if (c->scope_mode == 1 && c->restore) p->scope = c->restore;
  // A label got its position when it was read, so only the other kinds are stamped here, with the
  // scope around the statement.
  if (c->kind != TOK_CASE && c->kind != TOK_DEFAULT) {
    node->position = uint32_t(c->position);
    node->scope = p->scope;
  }
  pop_context(p);
  return stmt_context_attach(p, p->contexts, node);
}

// Closes statements from the top down while they are complete, since finishing one may complete
// the next: in if (a) while (b) x; the while closes into the if, then the if closes. A block stops
// the loop. With block_end set, when a "}" is next, labels close too and an unfinished statement
// is an error.
static int stmt_close_completed(parser_state* p, bool block_end) {
  stmt_context* top = p->contexts;
  // In if (a) do x; while (b); else y; the do must stay open here. Closing it would also complete
  // and close the if, and the else would find none to pair with.
  if (top && top->kind == TOK_DO && parser_peek(p, nullptr) == TOK_SEMICOLON && parser_peek2(p, nullptr) == TOK_ELSE)
    return 1;
  while (p->contexts && p->contexts->kind != FUNCTION_BODY) {
    stmt_context* c = p->contexts;
    if (c->kind == TOK_LEFT_BRACE) return 1;
    if ((c->kind == TOK_CASE || c->kind == TOK_DEFAULT) && !block_end) return 1;
    ast_node* list = c->list;
    int incomplete = 0;
    if (!stmt_context_close(p, &incomplete)) return 0;
    if (incomplete) {
      // Not an error: the statement is still waiting for its body.
      if (!block_end) return 1;
      break;
    }
    if (p->contexts && p->contexts->kind != TOK_LEFT_BRACE && p->contexts->list != list) return 1;
  }
  if (!block_end) return 1;
  if (p->contexts && p->contexts->kind == TOK_LEFT_BRACE) return 1;
  return parser_error(p, MSG_L0001, "Expected literal or '(', got '%s'\n", "}");
}

// Ends the current label before a new one, so case 1: case 2: x; gives two sibling labels, the
// first without statements. Only the top entry is looked at, so statements under the label must be
// closed already.
static int stmt_close_label(parser_state* p) {
  stmt_context* c = p->contexts;
  if (!c || (c->kind != TOK_CASE && c->kind != TOK_DEFAULT)) return 1;
  ast_node* label = c->label;
  pop_context(p);
  return stmt_context_attach(p, p->contexts, label);
}

// Blocks and labels alone do not count. Outside a function body the stack is empty and the answer
// is 0.
int parser_in_control_flow(parser_state* p) {
  for (stmt_context* c = p->contexts; c; c = c->next)
    if (c->kind == TOK_DO || c->kind == TOK_ELSE || c->kind == TOK_FOR || c->kind == TOK_IF ||
        c->kind == TOK_WHILE || c->kind == TOK_SWITCH)
      return 1;
  return 0;
}

namespace {

int open_scope(parser_state* p) {
  ast_scope* s = ast_scope_push(p->scope);
  if (!s) return parser_out_of_memory(p);
  p->scope = s;
  return 1;
}

// "(" condition ")" of if, while and switch; null after a message.
ast_node* parenthesised_condition(parser_state* p) {
  if (!parser_expect(p, TOK_LEFT_PAREN)) return nullptr;
  ast_node* condition = parse_condition(p);
  if (!condition) return nullptr;
  if (!parser_expect(p, TOK_RIGHT_PAREN)) return nullptr;
  return condition;
}

// STEP_SKIP follows a logged error and makes the statement loop drop tokens to the end of the
// statement; STEP_FATAL ends the body with a null result.
enum step_result { STEP_OK, STEP_SKIP, STEP_FATAL };

// Reads the header and pushes the loop; the body arrives later through the statement loop, with
// the header scope still current. For for (;;) init and step stay null and the condition becomes a
// constant true.
step_result parse_for_header(parser_state* p) {
  ast_scope* remembered = p->scope;
  parser_next(p, nullptr);
  int32_t position = p->position;
  if (!open_scope(p)) return STEP_FATAL;
  ast_node* init = nullptr;
  ast_node* condition = nullptr;
  ast_node* step = nullptr;
  bool ok = parser_expect(p, TOK_LEFT_PAREN);
  if (ok && parser_peek(p, nullptr) != TOK_SEMICOLON) {
    init = starts_declaration(p) ? parse_external_declaration(p, nullptr)
                                 : parse_expression(p, EXPR_MODE_PLAIN, TOK_RIGHT_PAREN);
    ok = init != nullptr;
  }
  ok = ok && parser_expect(p, TOK_SEMICOLON);
  if (ok) {
    if (parser_peek(p, nullptr) == TOK_SEMICOLON) {
      condition = ast_new_constant(p->scratch, 1);
      if (!condition) return parser_out_of_memory(p), STEP_FATAL;
      condition->type = type_store_get(p->types, TYPE_BOOL, 1, PRECISION_HIGHP, 0);
      condition->payload[0] = 1;
      condition->position = uint32_t(p->position);
    } else {
      condition = parse_condition(p);
      ok = condition != nullptr;
    }
  }
  ok = ok && parser_expect(p, TOK_SEMICOLON);
  if (ok) {
    if (parser_peek(p, nullptr) == TOK_RIGHT_PAREN) {
      parser_next(p, nullptr);
    } else {
      step = parse_expression(p, EXPR_MODE_PLAIN, TOK_RIGHT_PAREN);
      ok = step && parser_expect(p, TOK_RIGHT_PAREN);
    }
  }
  // Nothing has been pushed yet, so putting the scope back is all the undoing needed.
  if (!ok) {
    p->scope = remembered;
    return p->log->out_of_memory ? STEP_FATAL : STEP_SKIP;
  }
  stmt_context* c = nullptr;
  if (!stmt_context_push(p, 1, p->contexts->list, TOK_FOR, remembered, position, &c)) return STEP_FATAL;
  c->parts[0] = init;
  c->parts[1] = condition;
  c->parts[2] = step;
  return STEP_OK;
}

step_result parse_keyword_statement(parser_state* p, uint32_t k) {
  // Every context keeps the list of the block it stands in.
  ast_node* enclosing_list = p->contexts->list;
  switch (k) {
    case TOK_DO:
      parser_next(p, nullptr);
      return stmt_context_push(p, 0, enclosing_list, TOK_DO, p->scope, p->position, nullptr) ? STEP_OK : STEP_FATAL;
    // Closes finished statements until an if is on top. In if (a) if (b) x; else y; else z; the
    // second else finds the inner statement already turned into TOK_ELSE, closes it into the outer
    // if and pairs with that.
    case TOK_ELSE: {
      for (;;) {
        stmt_context* c = p->contexts;
        if (c->kind == TOK_IF) break;
        if (c->kind == TOK_LEFT_BRACE || c->kind == TOK_CASE || c->kind == TOK_DEFAULT || c->kind == FUNCTION_BODY) {
          c = nullptr;
        } else {
          int incomplete = 0;
          if (!stmt_context_close(p, &incomplete)) return STEP_FATAL;
          if (!incomplete) continue;
          c = nullptr;
        }
        if (!c) {
          parser_error(p, MSG_L0001, "else statement not preceded by if\n");
          return STEP_SKIP;
        }
      }
      parser_next(p, nullptr);
      // The open if becomes an if-else in place, keeping its condition, then-branch and position,
      // so the depth does not change.
      p->contexts->kind = TOK_ELSE;
      return STEP_OK;
    }
    case TOK_FOR:
      return parse_for_header(p);
    case TOK_IF: {
      parser_next(p, nullptr);
      int32_t position = p->position;
      ast_node* condition = parenthesised_condition(p);
      if (!condition) return p->log->out_of_memory ? STEP_FATAL : STEP_SKIP;
      stmt_context* c = nullptr;
      if (!stmt_context_push(p, 0, enclosing_list, TOK_IF, p->scope, position, &c)) return STEP_FATAL;
      c->parts[0] = condition;
      return STEP_OK;
    }
    case TOK_WHILE: {
      ast_scope* remembered = p->scope;
      parser_next(p, nullptr);
      int32_t position = p->position;
      stmt_context* top = p->contexts;
      // A do that has its body takes this as its condition; otherwise a new loop starts. Nested
      // loops were closed beforehand, so in do while (a) x; while (b); the second while finds the
      // do on top.
      if (top->kind == TOK_DO && top->parts[0]) {
        ast_node* condition = nullptr;
        if (parser_expect(p, TOK_LEFT_PAREN)) {
          condition = parse_condition(p);
          if (condition && !parser_expect(p, TOK_RIGHT_PAREN)) condition = nullptr;
        }
        if (!condition) return p->log->out_of_memory ? STEP_FATAL : STEP_SKIP;
        top->parts[1] = condition;
        // The ";" that ends the do-while, unless an "else" follows it: then
        // the statement loop takes it so the enclosing "if" stays open.
        if (parser_peek(p, nullptr) == TOK_SEMICOLON && parser_peek2(p, nullptr) != TOK_ELSE) parser_next(p, nullptr);
        return stmt_close_completed(p, false) ? STEP_OK : STEP_FATAL;
      }
      if (!open_scope(p)) return STEP_FATAL;
      ast_node* condition = parenthesised_condition(p);
      if (!condition) {
        p->scope = remembered;
        return p->log->out_of_memory ? STEP_FATAL : STEP_SKIP;
      }
      stmt_context* c = nullptr;
      if (!stmt_context_push(p, 1, enclosing_list, TOK_WHILE, remembered, position, &c)) return STEP_FATAL;
      c->parts[0] = condition;
      return STEP_OK;
    }
    case TOK_SWITCH: {
      parser_next(p, nullptr);
      int32_t position = p->position;
      ast_node* condition = parenthesised_condition(p);
      if (!condition) return p->log->out_of_memory ? STEP_FATAL : STEP_SKIP;
      stmt_context* c = nullptr;
      if (!stmt_context_push(p, 0, enclosing_list, TOK_SWITCH, p->scope, position, &c)) return STEP_FATAL;
      c->parts[0] = condition;
      switch_record* sw = static_cast<switch_record*>(pool_alloc(p->short_pool, sizeof(switch_record)));
      if (!sw) return parser_out_of_memory(p), STEP_FATAL;
      sw->next = p->switches;
      p->switches = sw;
      return STEP_OK;
    }
    case TOK_CASE:
    case TOK_DEFAULT: {
      // The previous label has to leave the stack first, both to make the labels siblings and
      // because label_checks expects a brace on top.
      if (!stmt_close_label(p)) return STEP_FATAL;
      parser_next(p, nullptr);
      int32_t position = p->position;
      ast_node* value = nullptr;
      if (k == TOK_CASE) {
        value = parse_expression(p, EXPR_MODE_PLAIN, TOK_COLON);
        if (!value) return p->log->out_of_memory ? STEP_FATAL : STEP_SKIP;
      }
      if (!parser_expect(p, TOK_COLON)) return STEP_SKIP;
      ast_node* label = k == TOK_CASE ? ast_new_case(p->scratch, value) : ast_new_default(p->scratch);
      if (!label) return parser_out_of_memory(p), STEP_FATAL;
      label->position = uint32_t(position);
      stmt_context* c = nullptr;
      ast_node* list = p->contexts->list;
      if (!stmt_context_push(p, 0, list, k, p->scope, position, &c)) return STEP_FATAL;
      c->label = label;
      return STEP_OK;
    }
    default:
      return STEP_SKIP;
  }
}

step_result parse_simple_statement(parser_state* p, uint32_t k) {
  stmt_context* c = p->contexts;
  ast_scope* before = p->scope;
  // An unbraced body of these gets its own scope, so names declared in it end with it. A for or
  // while has opened one with its header.
  bool sub_scope = c->kind == TOK_DO || c->kind == TOK_ELSE || c->kind == TOK_IF;
  if (sub_scope && !open_scope(p)) return STEP_FATAL;
  ast_node* statement = nullptr;
  bool in_list = false;
  if (starts_declaration(p)) {
    // Directly in a block the declaration joins the list by itself and must not be attached again
    // below. Elsewhere, as under a label, the returned node is attached.
    ast_node* list = (c->kind == TOK_LEFT_BRACE || c->kind == FUNCTION_BODY) ? c->list : nullptr;
    statement = parse_external_declaration(p, list);
    in_list = list != nullptr;
  } else if (k == TOK_CONTINUE) {
    parser_next(p, nullptr);
    // An enclosing switch is not enough for continue, while break accepts either. The null
    // statement then leads to STEP_SKIP, which drops the rest up to the ";".
    if (p->loop_depth == 0)
      parser_error(p, MSG_L0001, "continue used outside of loop body\n");
    else
      statement = ast_new_jump(p->scratch, AST_CONTINUE, nullptr);
  } else if (k == TOK_BREAK) {
    parser_next(p, nullptr);
    if (p->loop_depth == 0 && !p->switches)
      parser_error(p, MSG_L0001, "break statement not within loop or switch\n");
    else
      statement = ast_new_jump(p->scratch, AST_BREAK, nullptr);
  } else if (k == TOK_DISCARD) {
    parser_next(p, nullptr);
    statement = ast_new_jump(p->scratch, AST_DISCARD, nullptr);
  } else if (k == TOK_RETURN) {
    parser_next(p, nullptr);
    const ast_symbol* f = p->current_function ? p->current_function->symbol : nullptr;
    if (f && f->name_length == 4 && memcmp(f->name, "main", 4) == 0) p->return_in_main = 1;
    ast_node* value = nullptr;
    bool ok = true;
    if (parser_peek(p, nullptr) != TOK_SEMICOLON) {
      value = parse_expression(p, EXPR_MODE_PLAIN, TOK_UNKNOWN);
      ok = value != nullptr;
    }
    if (ok) {
      statement = ast_new_jump(p->scratch, AST_RETURN, value);
      if (statement && f) statement->type = f->type;
      if (!statement) parser_out_of_memory(p);
    }
  } else if (k == TOK_SEMICOLON) {
    // An empty statement still needs a node: in while (a); a null body slot would read as
    // unfinished.
    statement = ast_new_statement_list(p->scratch);
  } else {
    statement = parse_expression(p, EXPR_MODE_PLAIN, TOK_UNKNOWN);
  }
  if (statement && !in_list && !statement->position) statement->position = uint32_t(p->position);
  if (!statement || p->log->out_of_memory) {
    p->scope = before;
    return p->log->out_of_memory ? STEP_FATAL : STEP_SKIP;
  }
  if (!parser_expect(p, TOK_SEMICOLON)) {
    p->scope = before;
    return STEP_SKIP;
  }
  p->scope = before;
  // A loop with an unbraced body leaves its header scope as well.
  if ((c->kind == TOK_FOR || c->kind == TOK_WHILE) && c->restore) p->scope = c->restore;
  if (in_list) return STEP_OK;
  return stmt_context_attach(p, c, statement) ? STEP_OK : STEP_FATAL;
}

// Logs the end-of-input messages of the open blocks.
void end_of_input(parser_state* p) {
  stmt_context* c = p->contexts;
  // The innermost entry is skipped and the bottom one counts in its place, so void f() { x; logs
  // one message, not two.
  if (c) c = c->next;
  for (; c; c = c->next) {
    if (c->kind == TOK_LEFT_BRACE || c->kind == FUNCTION_BODY)
      parser_error(p, MSG_L0001, "Expected token '%s', found '%s'\n", "}", "end of file");
  }
}

}  // namespace

// Expects the opening "{" still unread and returns the outermost statement list, or null when
// parsing had to stop. Errors that could be skipped still give a list, so success has to be judged
// from the log too.
ast_node* parse_function_body(parser_state* p, ast_scope* body_scope) {
  p->contexts = nullptr;
  p->switches = nullptr;
  p->loop_depth = 0;
  p->statement_depth = 0;
  p->return_in_main = 0;
  ast_node* body = nullptr;
  if (!stmt_context_push(p, 1, nullptr, FUNCTION_BODY, body_scope, p->position, nullptr)) return nullptr;
  for (;;) {
    uint32_t k = parser_peek(p, nullptr);
    if (k == TOK_LEFT_BRACE) {
      parser_next(p, nullptr);
      int32_t position = p->position;
      // A finished statement in front must close first: in while (a) x; { y; } the block would
      // otherwise replace the loop's body.
      if (!stmt_close_completed(p, false)) break;
      ast_node* list = ast_new_statement_list(p->scratch);
      if (!list) {
        parser_out_of_memory(p);
        break;
      }
      list->position = uint32_t(position);
      stmt_context* inner = p->contexts;
      int32_t mode = 0;
      // The function body and the for and while loops have a scope open already, which the block
      // shares with mode 1. Other blocks open their own after the push, so restore holds the outer
      // scope.
      if (inner->kind != TOK_LEFT_BRACE)
        mode = (inner->kind == FUNCTION_BODY || inner->kind == TOK_FOR || inner->kind == TOK_WHILE) ? 1 : 0;
      if (!stmt_context_push(p, mode, list, TOK_LEFT_BRACE, p->scope, position, nullptr)) break;
      if (mode == 0 && !open_scope(p)) break;
      list->scope = p->scope;
      continue;
    }
    if (k == TOK_RIGHT_BRACE) {
      if (!stmt_close_completed(p, true)) break;
      parser_next(p, nullptr);
      stmt_context* c = p->contexts;
      if (!c || c->kind != TOK_LEFT_BRACE) {
        parser_error(p, MSG_L0001, "No matching %s found\n", "{");
        break;
      }
      ast_node* list = c->list;
      list->scope = p->scope;
      // With mode 1 restore is the shared scope itself, so the way out is its parent; for a for
      // loop that is the scope before the header.
      p->scope = c->scope_mode == 0 ? c->restore : ast_scope_parent(c->restore);
      pop_context(p);
      if (p->contexts->kind == FUNCTION_BODY) {
        body = list;
        pop_context(p);
        break;
      }
      // The statement owning this block stays open until the next token shows whether an else
      // follows.
      if (!stmt_context_attach(p, p->contexts, list)) break;
      continue;
    }
    if (k == TOK_EOF) {
      end_of_input(p);
      break;
    }
    if (k != TOK_ELSE && !stmt_close_completed(p, false)) break;
    // This is the ";" of a do-while that parse_keyword_statement left unread; the else that
    // follows then closes the do.
    if (k == TOK_SEMICOLON && p->contexts->kind == TOK_DO && parser_peek2(p, nullptr) == TOK_ELSE) {
      parser_next(p, nullptr);
      continue;
    }
    step_result r;
    bool keyword = k == TOK_DO || k == TOK_ELSE || k == TOK_FOR || k == TOK_IF || k == TOK_WHILE ||
                   k == TOK_SWITCH || k == TOK_CASE || k == TOK_DEFAULT;
    if (keyword && !starts_declaration(p))
      r = parse_keyword_statement(p, k);
    else
      r = parse_simple_statement(p, k);
    if (r == STEP_FATAL || p->log->out_of_memory) break;
    if (r == STEP_SKIP) parser_skip_statement(p);
  }
  // The entries live in the short pool, which the caller resets after each function, so no pointer
  // to them may remain.
  p->contexts = nullptr;
  p->switches = nullptr;
  p->loop_depth = 0;
  p->statement_depth = 0;
  return body;
}
