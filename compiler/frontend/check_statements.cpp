// Statement rules of the type checker: conditions, switch and case labels,
// discard.
#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/ast_node.h"
#include "frontend/ast_type.h"
#include "frontend/checker.h"

namespace {

// Checks one statement node at a time, returning the node when it passes and null after logging an
// error. Switches also share state: c->switches is a stack of records, innermost first, holding
// the condition and the labels seen so far. checker_push_switch opens a record, its condition must
// be set before the labels are checked against it, and checker_pop_switch closes it.
enum : int32_t { L0001 = 12, S0001 = 18, S0003 = 20, S0012 = 29, S0057 = 73 };

// Accepts a null type and answers false, so an expression without a type is refused as a
// condition.
bool is_bool_scalar(const ast_type* t) { return t && t->kind == TYPE_BOOL && ast_type_component_count(t) == 1; }
bool is_int_scalar(const ast_type* t) { return t && t->kind == TYPE_INT && ast_type_component_count(t) == 1; }

ast_node* fail(checker_context* c, int32_t kind, const ast_node* at, const char* text) {
  message_log_error_at(c->log, kind, at, "%s", text);
  return nullptr;
}

// A child index past the end is refused like a wrong type, but a child within range must not be
// null.
ast_node* condition(checker_context* c, ast_node* node, uint32_t child, const char* text) {
  if (child >= node->child_count || !is_bool_scalar(node->children[child]->type)) return fail(c, S0003, node, text);
  node->type = type_store_get_highp_raw(c->types, TYPE_BOOL, 1);
  return node;
}

ast_node* case_label(checker_context* c, ast_node* node) {
  ast_node* label = node->child_count ? node->children[0] : nullptr;
  if (!label || ast_node_kind_of(label) != AST_CONSTANT)
    return fail(c, S0012, label ? label : node, "case label must be a constant integer expression.\n");
  node->type = label->type;
  if (!is_int_scalar(label->type)) return fail(c, S0001, node, "case label must be a scalar integer.\n");
  checker_switch_record* r = c->switches;
  // With no open switch or no recorded condition there is nothing to compare with, so the label
  // passes without a duplicate check.
  if (!r || !r->condition) return node;
  const ast_type* ct = r->condition->type;
  if (!ast_type_equal(ct, label->type, TYPE_EQUAL_SIGNEDNESS)) {
    // An integer condition puts the blame on the label, as with case 1u under an int switch.
    // Otherwise the condition itself is at fault and the error is placed there.
    if (is_int_scalar(ct)) {
      const char* a = ast_type_to_string(c->pool, ct);
      const char* b = ast_type_to_string(c->pool, label->type);
      if (!a || !b) message_log_set_out_of_memory(c->log);
      message_log_error_at(c->log, S0001, node,
                           "Switch condition and case label must be of same type, cannot convert from '%s' to '%s'\n",
                           a ? a : "", b ? b : "");
      return nullptr;
    }
    return fail(c, S0057, r->condition, "switch() condition must be a scalar integer.\n");
  }
  uint64_t value = ast_constant_slots(label)[0];
  ast_node* earlier = nullptr;
  // Labels are keyed by their value cast to a pointer. Zero would become a null key, so it is kept
  // in zero_label and not in the map.
  if (value == 0) {
    earlier = r->zero_label;
  } else {
    void* found = nullptr;
    if (ptr_map_find(&r->labels, reinterpret_cast<const void*>(uintptr_t(value)), &found)) earlier = static_cast<ast_node*>(found);
  }
  // The first label stays on record, so a third use of the same value is also reported against the
  // first.
  if (earlier) {
    message_log_error_at(c->log, L0001, node, "Duplicate case label\n");
    message_log_error_at(c->log, L0001, earlier, "previously used here\n");
    return nullptr;
  }
  if (value == 0) {
    r->zero_label = node;
  } else if (!ptr_map_insert(&r->labels, reinterpret_cast<const void*>(uintptr_t(value)), node)) {
    message_log_set_out_of_memory(c->log);
    return nullptr;
  }
  return node;
}

}  // namespace

// Returns 0 when allocation fails and leaves the stack unchanged; a pop after that would remove
// the enclosing switch instead.
int checker_push_switch(checker_context* c) {
  checker_switch_record* r = static_cast<checker_switch_record*>(pool_alloc(c->scratch, sizeof(checker_switch_record)));
  if (!r) {
    message_log_set_out_of_memory(c->log);
    return 0;
  }
  r->condition = nullptr;
  r->zero_label = nullptr;
  ptr_map_init(&r->labels, c->scratch, ptr_map_pool_alloc, nullptr);
  // Linking to the previous record gives a nested switch its own labels, so inner and outer
  // switches can use the same value.
  r->next = c->switches;
  c->switches = r;
  return 1;
}

// Only unlinks the record, whose memory stays with the scratch pool. An empty stack is left alone.
void checker_pop_switch(checker_context* c) {
  if (c->switches) c->switches = c->switches->next;
}

ast_node* check_statement(checker_context* c, ast_node* node) {
  switch (ast_node_kind_of(node)) {
    case AST_DISCARD:
      if (c->stage != 2) return fail(c, L0001, node, "'discard' can only be used in fragment shaders.\n");
      return node;
    case AST_IF: return condition(c, node, 0, "if() condition must be of boolean type.\n");
    case AST_WHILE: return condition(c, node, 0, "while() condition must be of boolean type.\n");
    // The condition of a do loop is child 1, not child 0 as in if and while.
    case AST_DO_WHILE: return condition(c, node, 1, "while() condition must be of boolean type.\n");
    case AST_FOR:
      // A for without a condition loops for ever and has nothing to check.
      if (node->child_count > 1 && !node->children[1]) return node;
      return condition(c, node, 1, "for() condition must be of boolean type.\n");
    case AST_SWITCH: {
      const ast_node* cond = node->child_count ? node->children[0] : nullptr;
      // A condition without a type is refused with the same message rather
      // than silently.
      if (!cond || !is_int_scalar(cond->type))
        return fail(c, S0057, cond ? cond : node, "switch() condition must be a scalar integer.\n");
      // The switch takes its condition's type, int or uint.
      node->type = cond->type;
      return node;
    }
    case AST_CASE: return case_label(c, node);
    default: return node;
  }
}
