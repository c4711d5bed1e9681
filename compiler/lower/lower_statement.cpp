// Statements into blocks and terminators; conditions lower straight into
// branches with short-circuit evaluation.
#include <string.h>

#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/ast_node.h"
#include "frontend/ast_symbol.h"
#include "frontend/ast_type.h"
#include "ir/ir_builder.h"
#include "lower/lower.h"

namespace {

// A block is open until a terminator gives it a kind. Much of the code below asks this before
// adding a jump, since a break, continue or return may already have ended the block.
bool terminated(const ir_block* b) { return b->kind != IR_TERM_UNKNOWN; }
// A block nobody jumps to has no predecessors. Lowering then does not move into it, the current
// block stays terminated, and the statements that follow are dropped as dead code.
bool reached(const ir_block* b) { return b->preds != nullptr; }
ir_block* new_block(lower_state* s) { return ir_build_block(s->ir, s->function); }

}  // namespace

// The value cache is emptied on each move, so a value computed in one block is not reused in
// another that may be reached without passing through the first. The constant result lets the call
// sit inside the && chains below.
int lower_set_block(ir_block* block, lower_state* s) {
  s->block = block;
  ptr_map_clear(&s->value_cache);
  return 1;
}

int lower_branch(lower_state* s, ir_node* condition, ir_block* on_true, ir_block* on_false) {
  return ir_build_terminator(s->ir, s->block, IR_OP_BR, condition, on_true, on_false) != nullptr;
}

int lower_jump(lower_state* s, ir_block* target) {
  return ir_build_terminator(s->ir, s->block, IR_OP_BR, nullptr, target, nullptr) != nullptr;
}

// A null condition stands for always and is replaced by a true constant with all 16 bits set.
// Equal operands share one constant node.
ir_node* lower_kill(ir_context* c, ir_block* b, uint32_t is_discard, ir_node* condition, int32_t a, int32_t b2) {
  if (!condition) {
    uint16_t yes = 0xffff;
    condition = ir_build_constant_u16(c, b, ir_type_make(IR_KIND_BOOL, IR_SIZE_16, 1), 1, &yes);
    if (!condition) return nullptr;
  }
  uint32_t va = uint32_t(a), vb = uint32_t(b2);
  ir_node* ca = ir_build_constant_u32(c, b, IR_TYPE_INT32, 1, &va);
  ir_node* cb = a == b2 ? ca : ir_build_constant_u32(c, b, IR_TYPE_INT32, 1, &vb);
  if (!ca || !cb) return nullptr;
  return ir_build_op3(c, b, is_discard ? IR_OP_DISCARD : IR_OP_KILL, IR_TYPE_VOID, condition, ca, cb);
}

// Ends the current block, and the blocks it adds, with branches to t or f. For !(p && q) the
// negation swaps the targets, so p false goes to t, p true goes on to test q, and q then picks f
// or t. On success the current block is terminated, so the caller must set a new one before
// lowering more.
int lower_condition(ast_node* e, lower_state* s, ir_block* t, ir_block* f) {
  for (;;) {
    uint32_t k = ast_node_kind_of(e);
    if (k == AST_BINARY && (e->op == 51 || e->op == 52)) {
      ir_block* next = new_block(s);
      if (!next) return 0;
      // Operation 51 goes on to the right operand only when the left is true, 52 only when it is
      // false. The left side recurses while the right side continues the loop, so a chain leaning
      // to the right does not deepen the stack.
      if (e->op == 51 ? !lower_condition(e->children[0], s, next, f) : !lower_condition(e->children[0], s, t, next))
        return 0;
      lower_set_block(next, s);
      e = e->children[1];
      continue;
    }
    if (k == AST_UNARY && e->op == 5) {
      ir_block* swap = t;
      t = f;
      f = swap;
      e = e->children[0];
      continue;
    }
    if (k == AST_VARIABLE_DECLARATION) {
      ast_node* slot = lower_symbol_slot(s, e->symbol);
      // A declaration used as a condition stores its initializer first; the variable's slot then
      // takes its place as the expression to test.
      if (!slot || (e->child_count && e->children[0] && !lower_assign(s, slot, e->children[0]))) return 0;
      e = slot;
    }
    ir_node* v = lower_expression(e, s, LOWER_VALUE);
    return v && lower_branch(s, v, t, f);
  }
}

// The loop exit serves as target for both break and discard. The switch context is null, so a
// break in here does not mark an enclosing switch's exit as reached.
static int lower_loop_body(ast_node* body, lower_state* s, ir_block* c, ir_block* x) {
  return !body || lower_statement(body, s, c, x, x, nullptr);
}

// After a loop's body: the continue block takes over when something jumps
// to it.
static int enter_continue_block(lower_state* s, ir_block* l) {
  // Without a continue the body simply runs on in its own block, and no extra block enters the
  // flow.
  if (!reached(l)) return 1;
  if (!terminated(s->block) && !lower_jump(s, l)) return 0;
  lower_set_block(l, s);
  return 1;
}

static int lower_switch(ast_node* st, lower_state* s, ir_block* c, ir_block* d) {
  lower_switch_record* r = static_cast<lower_switch_record*>(pool_alloc(s->ast_pool, sizeof *r));
  if (!r) return 0;
  r->selector = lower_expression(st->children[0], s, LOWER_VALUE);
  if (!r->selector) return 0;
  r->is_unsigned = st->children[0]->type->is_unsigned ? 1 : 0;
  if (s->switches_tail) s->switches_tail->next = r;
  else s->switches = r;
  s->switches_tail = r;
  if (st->child_count < 2 || !st->children[1]) return 0;
  ast_node* body = st->children[1];
  if (body->child_count == 0) {
    // The selector has already been lowered, so its effects stay, but the record remains in the
    // list with a null selector, which readers of that list must expect.
    r->selector = nullptr;
    r->cases = nullptr;
    return 1;
  }
  ir_block* x = new_block(s);
  if (!x) return 0;
  // Taken after the selector is lowered, which may have moved to another block, and before the
  // body's labels open new ones.
  r->dispatch = s->block;
  lower_switch_context w{0, r, nullptr, st};
  if (!lower_statement(body, s, c, x, d, &w)) return 0;
  if (!r->default_block) {
    // With no default label an unmatched selector goes to the exit, so the exit is live even when
    // no break leads there.
    r->default_block = x;
    w.exit_reached = 1;
    if (!terminated(s->block) && !lower_jump(s, x)) return 0;
    lower_set_block(x, s);
  } else if (terminated(s->block)) {
    // If no break led to the exit either, the current block stays terminated and whatever follows
    // the switch is skipped.
    if (w.exit_reached) lower_set_block(x, s);
  } else {
    if (!lower_jump(s, x)) return 0;
    w.exit_reached = 1;
    lower_set_block(x, s);
  }
  return 1;
}

int lower_statement(ast_node* st, lower_state* s, ir_block* c, ir_block* b, ir_block* d, lower_switch_context* w) {
  if (!st) return 1;
  uint32_t k = ast_node_kind_of(st);
  // Code after a terminator is dead, except that a case or default label inside a switch opens a
  // fresh block. Statement lists are let through as well, because such labels may sit further down
  // in them.
  if (terminated(s->block) && !(w && (k == AST_CASE || k == AST_DEFAULT || k == AST_STATEMENT_LIST))) return 1;
  if (s->depth >= LOWER_MAX_DEPTH) {
    message_log_error_at(s->log, MSG_KIND_INTERNAL_ERROR, st, "Statements nested too deeply\n");
    return 0;
  }
  // The cases below leave with break and never return, so that the decrement at the end balances
  // this on failure too.
  ++s->depth;
  int ok = 1;
  switch (k) {
    case AST_CONTINUE: ok = lower_jump(s, c); break;
    case AST_BREAK:
      if (w) w->exit_reached = 1;
      ok = lower_jump(s, b);
      break;
    case AST_DISCARD: ok = lower_kill(s->ir, s->block, 0, nullptr, 0, 0) && lower_jump(s, d); break;
    case AST_RETURN:
      if (st->child_count && st->children[0]) {
        ir_node* v = lower_expression(st->children[0], s, LOWER_VALUE);
        ir_node* slot = s->output_slots[0];
        ok = v && slot && ir_build_store(s->ir, s->block, IR_OP_STORE, v->type, 1, slot, v);
      } else {
        // A plain return copies each output variable that is present into its slot before jumping;
        // a return with a value stores it into slot 0.
        for (int i = 0; ok && i < 4; ++i) {
          if (!s->outputs[i]) continue;
          ir_node* v = lower_expression(s->outputs[i], s, LOWER_VALUE);
          ok = v && ir_build_store(s->ir, s->block, IR_OP_STORE, lower_ir_type(s->outputs[i]->type), 1,
                                   s->output_slots[i], v);
        }
      }
      ok = ok && lower_jump(s, s->return_block);
      break;
    case AST_IF: {
      ir_block* t = new_block(s);
      ir_block* j = new_block(s);
      if (!t || !j) {
        ok = 0;
        break;
      }
      ast_node* then_branch = st->child_count > 1 ? st->children[1] : nullptr;
      ast_node* else_branch = st->child_count > 2 ? st->children[2] : nullptr;
      // Without an else, the false edge of the condition goes straight to the join block.
      if (else_branch) {
        ir_block* e = new_block(s);
        ok = e && lower_condition(st->children[0], s, t, e);
        ok = ok && lower_set_block(t, s) && lower_statement(then_branch, s, c, b, d, w);
        ok = ok && (terminated(s->block) || lower_jump(s, j));
        ok = ok && lower_set_block(e, s) && lower_statement(else_branch, s, c, b, d, w);
        ok = ok && (terminated(s->block) || lower_jump(s, j));
      } else {
        ok = lower_condition(st->children[0], s, t, j);
        ok = ok && lower_set_block(t, s) && lower_statement(then_branch, s, c, b, d, w);
        ok = ok && (terminated(s->block) || lower_jump(s, j));
      }
      if (ok && reached(j)) lower_set_block(j, s);
      break;
    }
    case AST_WHILE: {
      ir_block* body = new_block(s);
      ir_block* h = new_block(s);
      ir_block* x = new_block(s);
      // The header h is both the continue target and the end of the back edge, so the condition is
      // evaluated again on each round.
      ok = body && h && x && lower_jump(s, h) && lower_set_block(h, s) &&
           lower_condition(st->children[0], s, body, x) && lower_set_block(body, s) &&
           lower_loop_body(st->children[1], s, h, x) && (terminated(s->block) || lower_jump(s, h));
      if (ok && reached(x)) lower_set_block(x, s);
      break;
    }
    case AST_ROTATED_WHILE: {
      ir_block* body = new_block(s);
      ir_block* l = new_block(s);
      ir_block* x = new_block(s);
      // The first condition only guards the entry. The one in child 2, lowered after the body,
      // closes the loop by branching back to it.
      ok = body && l && x && lower_condition(st->children[0], s, body, x) && lower_set_block(body, s) &&
           lower_loop_body(st->children[1], s, l, x) && enter_continue_block(s, l);
      ok = ok && (terminated(s->block) || lower_condition(st->children[2], s, body, x));
      if (ok && reached(x)) lower_set_block(x, s);
      break;
    }
    case AST_DO_WHILE: {
      ir_block* body = new_block(s);
      ir_block* l = new_block(s);
      ir_block* x = new_block(s);
      ok = body && l && x && lower_jump(s, body) && lower_set_block(body, s) &&
           lower_loop_body(st->children[0], s, l, x) && enter_continue_block(s, l);
      ok = ok && (terminated(s->block) || lower_condition(st->children[1], s, body, x));
      if (ok && reached(x)) lower_set_block(x, s);
      break;
    }
    case AST_FOR: {
      ir_block* body = new_block(s);
      ir_block* l = new_block(s);
      ir_block* h = new_block(s);
      ir_block* x = new_block(s);
      // The body is child 3 and the step child 2. The body is lowered first, and the step follows
      // in the continue block, so a continue still runs the step.
      ok = body && l && h && x && lower_statement(st->children[0], s, nullptr, nullptr, x, w) &&
           lower_jump(s, h) && lower_set_block(h, s) && lower_condition(st->children[1], s, body, x) &&
           lower_set_block(body, s) && lower_loop_body(st->children[3], s, l, x) && enter_continue_block(s, l) &&
           lower_statement(st->children[2], s, nullptr, nullptr, x, nullptr) &&
           (terminated(s->block) || lower_jump(s, h));
      if (ok && reached(x)) lower_set_block(x, s);
      break;
    }
    case AST_ROTATED_FOR: {
      ir_block* body = new_block(s);
      ir_block* l = new_block(s);
      ir_block* latch = new_block(s);
      ir_block* x = new_block(s);
      // The children are ordered differently from a plain for: body 2, step 3, closing condition
      // 4. That condition gets a block of its own, which is skipped when nothing falls out of the
      // step.
      ok = body && l && latch && x && lower_statement(st->children[0], s, nullptr, nullptr, x, nullptr) &&
           lower_condition(st->children[1], s, body, x) && lower_set_block(body, s) &&
           lower_loop_body(st->children[2], s, l, x) && enter_continue_block(s, l) &&
           lower_statement(st->children[3], s, nullptr, nullptr, x, nullptr) &&
           (terminated(s->block) || lower_jump(s, latch));
      if (ok && reached(latch)) ok = lower_set_block(latch, s) && lower_condition(st->children[4], s, body, x);
      if (ok && reached(x)) lower_set_block(x, s);
      break;
    }
    case AST_SWITCH: ok = lower_switch(st, s, c, d); break;
    case AST_CASE:
    case AST_DEFAULT: {
      if (!w) break;
      ir_block* p = new_block(s);
      // An open block before a label falls through into it, as C-style switches do.
      if (!p || (!terminated(s->block) && !lower_jump(s, p))) {
        ok = 0;
        break;
      }
      lower_set_block(p, s);
      uint32_t first = 0;
      if (k == AST_DEFAULT) {
        w->record->default_block = p;
      } else {
        lower_case_record* r = static_cast<lower_case_record*>(pool_alloc(s->ast_pool, sizeof *r));
        r = r ? r : nullptr;
        ir_node* v = r ? lower_expression(st->children[0], s, LOWER_VALUE) : nullptr;
        if (!v) {
          ok = 0;
          break;
        }
        r->value = v;
        r->block = p;
        // Records are appended at the tail, so the cases keep their source order.
        if (w->tail) w->tail->next = r;
        else w->record->cases = r;
        w->tail = r;
        // Child 0 of a case is its value, so its statements start at 1; a default has none and
        // starts at 0.
        first = 1;
      }
      for (uint32_t i = first; ok && i < st->child_count; ++i) ok = lower_statement(st->children[i], s, c, b, d, w);
      break;
    }
    case AST_STATEMENT_LIST:
      for (uint32_t i = 0; ok && i < st->child_count; ++i)
        if (st->children[i]) ok = lower_statement(st->children[i], s, c, b, d, w);
      break;
    case AST_VARIABLE_DECLARATION:
      if (st->child_count && st->children[0]) {
        ast_node* slot = lower_symbol_slot(s, st->symbol);
        ok = slot && lower_assign(s, slot, st->children[0]);
      }
      break;
    default:
      // Kinds 32 to 63 are lowered as expressions and their value is dropped. Other kinds without
      // a case succeed and emit nothing.
      if (k >= 32 && k <= 63) ok = lower_expression(st, s, LOWER_VALUE) != nullptr;
      break;
  }
  --s->depth;
  return ok;
}
