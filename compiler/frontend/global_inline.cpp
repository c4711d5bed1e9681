// Global-variable inlining: a global that only the shader's own code uses
// becomes a local of each entry wrapper, and every other function that
// uses it (itself or through its callees) takes it as an extra inout
// parameter that its callers pass on.
#include <string.h>

#include "support/hash_table.h"
#include "support/list.h"
#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/ast_node.h"
#include "frontend/ast_symbol.h"
#include "frontend/ast_type.h"
#include "frontend/frontend.h"
#include "frontend/parser.h"
#include "frontend/program_checks.h"
#include "frontend/translation_unit.h"

namespace {

// NAME_BUFFER counts the terminating zero, so a generated name holds at most 99 characters.
enum : uint32_t { NAME_BUFFER = 100, DIRECTION_INOUT = 3 };

// State of one run over a unit. Usage sets are filled for the reachable functions first, and only
// then are bodies rewritten, because the rewrite of a call needs its callee's complete set.
struct global_inline_state {
  mem_pool* pool;
  // Working memory that dies with the run. Whatever stays reachable from the unit (symbols, names,
  // nodes, parameters) has to come from pool instead.
  mem_pool scratch;
  message_log* log;
  ptr_set* candidates;
  // Functions the current walk has already taken. Both the collecting and the rewriting walk use
  // it, so it is cleared between them; otherwise the second walk would skip every function.
  ptr_set handled;
  ptr_map usage;  // function -> ptr_map used as the set of candidates it uses
  // Numbers the copies across all functions and entries, so two copies of the same global never
  // share a name.
  uint32_t counter;
  translation_unit* unit;
  // The candidates in insertion order.
  const ast_symbol** order;
  uint32_t order_count;
};

bool is_entry(const translation_unit* unit, const ast_symbol* f) {
  for (ast_symbol* e : unit->entries)
    if (e == f) return true;
  return false;
}

// The output slots of an entry wrapper are read like its body.
entry_wrapper* wrapper_of(translation_unit* unit, const ast_symbol* f) {
  // Entries and wrappers are parallel arrays: slot i of one belongs to slot i of the other. A null
  // result means that f is an ordinary function.
  for (uint32_t i = 0; i < TU_ENTRY_SLOTS; ++i)
    if (unit->entries[i] == f) return &unit->wrappers[i];
  return nullptr;
}

// Null when no set was recorded for f; the callers then treat it as using no candidates.
ptr_map* usage_of(global_inline_state* st, const ast_symbol* f) {
  void* value = nullptr;
  return ptr_map_find(&st->usage, f, &value) ? static_cast<ptr_map*>(value) : nullptr;
}

// Growable stack in pool memory that starts from null items and zero capacity. The function walks
// also store ast_symbol pointers in it, cast to ast_node*; they cast them back after popping and
// never read them as nodes.
struct node_stack {
  mem_pool* pool;
  ast_node** items;
  uint32_t count;
  uint32_t capacity;
};

// A null node is skipped and counts as success, so callers can push optional children unchecked;
// false means only that memory ran out.
bool push(node_stack* s, ast_node* n) {
  if (!n) return true;
  if (s->count == s->capacity) {
    uint32_t grown = s->capacity ? s->capacity * 2 : 64;
    ast_node** bigger = static_cast<ast_node**>(pool_alloc(s->pool, uint64_t(grown) * sizeof(ast_node*)));
    if (!bigger) return false;
    // The old array is not freed here but stays in its pool. The guard keeps memcpy away from the
    // null items of a stack that is still empty.
    if (s->count) memcpy(bigger, s->items, s->count * sizeof(ast_node*));
    s->items = bigger;
    s->capacity = grown;
  }
  s->items[s->count++] = n;
  return true;
}

// The candidates used under a node, following calls into their callees.
int collect_node_globals(global_inline_state* st, ast_node* node, ptr_map* used, ptr_set* visited) {
  node_stack stack{&st->scratch, nullptr, 0, 0};
  if (!push(&stack, node)) return 0;
  while (stack.count) {
    ast_node* n = stack.items[--stack.count];
    // Marking visited nodes ends the walk on recursive calls and scans a callee's body once,
    // however many calls lead to it.
    if (ptr_set_contains(visited, n)) continue;
    if (!ptr_set_insert(visited, n)) return 0;
    uint32_t kind = ast_node_kind_of(n);
    if (kind == AST_VARIABLE_REF) {
      ast_symbol* s = reinterpret_cast<ast_symbol*>(n->payload[0]);
      if (s && ptr_set_contains(st->candidates, s) && !ptr_map_insert(used, s, s)) return 0;
    } else if (kind == AST_CALL) {
      // Going into the callee's body makes the set transitive: if f calls g and only g reads the
      // candidate c, c still lands in f's set, and f can then receive it and pass it on.
      ast_symbol* callee = call_target(st->unit->root, n);
      if (callee && callee->body && !push(&stack, callee->body)) return 0;
    }
    // Children are pushed for calls too, since an argument may itself read a candidate.
    for (uint32_t i = 0; i < n->child_count; ++i)
      if (!push(&stack, n->children[i])) return 0;
  }
  return 1;
}

// Records a usage set for f and for each function reachable from it. Each set is computed from
// scratch with its own visited set and is already transitive, so the order in which functions are
// taken does not matter.
int collect_function_globals(global_inline_state* st, ast_symbol* f) {
  // Callees are reached through the call-graph edges, without recursion.
  node_stack work{&st->scratch, nullptr, 0, 0};
  if (!push(&work, reinterpret_cast<ast_node*>(f))) return 0;
  while (work.count) {
    ast_symbol* function = reinterpret_cast<ast_symbol*>(work.items[--work.count]);
    if (ptr_set_contains(&st->handled, function)) continue;
    if (!ptr_set_insert(&st->handled, function)) return 0;
    ptr_map* used = static_cast<ptr_map*>(pool_alloc(st->pool, sizeof(ptr_map)));
    ptr_set* visited = ptr_set_new(&st->scratch);
    if (!used || !visited) return 0;
    ptr_map_init(used, st->pool, ptr_map_pool_alloc, nullptr);
    if (function->body && !collect_node_globals(st, function->body, used, visited)) return 0;
    // An entry's output slots lie outside its body, so what they read has to be added separately.
    if (entry_wrapper* w = wrapper_of(st->unit, function))
      for (ast_node* slot : w->outputs)
        if (slot && !collect_node_globals(st, slot, used, visited)) return 0;
    if (!ptr_map_insert(&st->usage, function, used)) return 0;
    for (call_edge* e = static_cast<call_edge*>(function->callees); e; e = e->next)
      if (!push(&work, reinterpret_cast<ast_node*>(e->function))) return 0;
  }
  return 1;
}

// What one function's rewrite needs. Copies and memo belong together: a memo kept for another
// function would hand out nodes that refer to the first function's copies.
struct rewrite_context {
  global_inline_state* st;
  ptr_map* copies;  // candidate -> this function's copy
  ptr_map memo;     // node -> its rewrite
};

ast_node* rewrite_global_references(rewrite_context* r, ast_node* node);

// With like given, the new reference is a clone that keeps the node's other fields; without it, as
// for an added argument, a plain reference is built. Both end up pointing at the copy and carrying
// its type.
ast_node* reference(global_inline_state* st, const ast_node* like, ast_symbol* copy) {
  ast_node* n = like ? ast_node_clone(st->pool, like) : ast_new_variable_ref(st->pool, copy);
  if (!n) return nullptr;
  n->payload[0] = reinterpret_cast<uintptr_t>(copy);
  n->type = copy->type;
  return n;
}

// The rewrite of one node, its children rewritten first (explicit stack:
// a frame is revisited once its children are done).
ast_node* rewrite_global_references(rewrite_context* r, ast_node* root) {
  global_inline_state* st = r->st;
  struct frame {
    ast_node* node;
    uint32_t expanded;
  };
  uint32_t capacity = 64, count = 0;
  frame* stack = static_cast<frame*>(pool_alloc(&st->scratch, capacity * sizeof(frame)));
  if (!stack) return nullptr;
  stack[count++] = {root, 0};
  while (count) {
    // Taken by value because the stack may move to a bigger array below; the expanded flag is
    // therefore set on the stack entry and not on f.
    frame f = stack[count - 1];
    // Null children and nodes reached a second time are dropped here. A node shared by two parents
    // is thus rewritten once, and both parents get the same result.
    if (!f.node || ptr_map_contains(&r->memo, f.node)) {
      --count;
      continue;
    }
    if (!f.expanded) {
      stack[count - 1].expanded = 1;
      // Makes room for all children at once. With 60 frames and 10 children, 70 exceeds 64, so the
      // new capacity is 140.
      if (count + f.node->child_count > capacity) {
        uint32_t grown = (count + f.node->child_count) * 2;
        frame* bigger = static_cast<frame*>(pool_alloc(&st->scratch, uint64_t(grown) * sizeof(frame)));
        if (!bigger) return nullptr;
        memcpy(bigger, stack, count * sizeof(frame));
        stack = bigger;
        capacity = grown;
      }
      for (uint32_t i = 0; i < f.node->child_count; ++i) stack[count++] = {f.node->children[i], 0};
      continue;
    }
    --count;
    ast_node* n = f.node;
    ast_node* result = n;
    uint32_t kind = ast_node_kind_of(n);
    void* copy = nullptr;
    if (kind == AST_VARIABLE_REF && ptr_map_find(r->copies, reinterpret_cast<void*>(n->payload[0]), &copy)) {
      result = reference(st, n, static_cast<ast_symbol*>(copy));
      if (!result) return nullptr;
    } else {
      // Calls are always cloned, as arguments may be added to them. Other nodes are cloned only
      // when a child was replaced, so untouched subtrees stay shared with the old tree.
      bool changed = kind == AST_CALL;
      for (uint32_t i = 0; i < n->child_count && !changed; ++i) {
        void* value = nullptr;
        changed = n->children[i] && ptr_map_find(&r->memo, n->children[i], &value) && value != n->children[i];
      }
      if (changed) {
        result = ast_node_clone(st->pool, n);
        if (!result) return nullptr;
        // The clone replaces the call; it is not a further call site.
        if (kind == AST_CALL && n->payload[0]) reinterpret_cast<ast_symbol*>(n->payload[0])->call_count--;
        for (uint32_t i = 0; i < n->child_count; ++i) {
          void* value = nullptr;
          if (n->children[i] && ptr_map_find(&r->memo, n->children[i], &value))
            result->children[i] = static_cast<ast_node*>(value);
        }
      }
      if (kind == AST_CALL) {
        // The callee takes the candidates it uses as further arguments.
        ast_symbol* callee = call_target(st->unit->root, n);
        ptr_map* used = callee ? usage_of(st, callee) : nullptr;
        // Arguments are appended in st->order, the same order in which
        // inline_globals_into_function appends parameters; that alone matches them up. With order
        // a, b, c and a callee using c and a, both sides add a, then c.
        for (uint32_t k = 0; used && k < st->order_count; ++k) {
          if (!ptr_map_contains(used, st->order[k])) continue;
          void* mine = nullptr;
          if (!ptr_map_find(r->copies, st->order[k], &mine)) continue;
          // The argument is the caller's own copy: a local in an entry, an inout parameter
          // elsewhere. A value written by the callee thereby travels back up the call chain.
          ast_node* arg = reference(st, nullptr, static_cast<ast_symbol*>(mine));
          if (!arg || !ast_node_append_child(st->log, result, arg, st->pool)) return nullptr;
        }
        if (callee) result->payload[0] = reinterpret_cast<uintptr_t>(callee);
      }
    }
    if (!ptr_map_insert(&r->memo, n, result)) return nullptr;
  }
  void* out = nullptr;
  // Null comes back only for a null root, which the callers rule out beforehand, so they can read
  // null as out of memory.
  return root && ptr_map_find(&r->memo, root, &out) ? static_cast<ast_node*>(out) : root;
}

// "?inlined_global_var_<n>_<name>", cut to what the buffer holds, as the
// formatted print of it would be; returns its length.
uint32_t copy_name(char (&buffer)[NAME_BUFFER], int32_t n, const char* name, uint64_t name_length) {
  static const char kPrefix[] = "?inlined_global_var_";
  char digits[16];
  const uint32_t digit_count = format_int(n, digits);
  const uint32_t room = NAME_BUFFER - 1;
  uint32_t at = 0;
  // Stops at the count, at a zero in the text or at 99 characters, whichever comes first. Number 7
  // and name "color" give "?inlined_global_var_7_color", length 27. The number precedes the name,
  // so cutting a long name leaves it unique.
  auto put = [&](const char* text, uint64_t count) {
    for (uint64_t i = 0; i < count && text[i] && at < room; ++i) buffer[at++] = text[i];
  };
  put(kPrefix, sizeof(kPrefix) - 1);
  put(digits, digit_count);
  put("_", 1);
  put(name, name_length);
  buffer[at] = 0;
  return at;
}

// Gives f and the functions reachable from it their copies, then redirects their references. A
// caller may be rewritten before its callee, since the arguments follow from the usage sets and
// not from the callee's parameter list.
int inline_globals_into_function(global_inline_state* st, ast_symbol* f) {
  node_stack work{&st->scratch, nullptr, 0, 0};
  if (!push(&work, reinterpret_cast<ast_node*>(f))) return 0;
  while (work.count) {
    ast_symbol* function = reinterpret_cast<ast_symbol*>(work.items[--work.count]);
    if (ptr_set_contains(&st->handled, function) || !function->body) continue;
    if (!ptr_set_insert(&st->handled, function)) return 0;
    bool entry = is_entry(st->unit, function);
    ptr_map* used = usage_of(st, function);
    ptr_map copies;
    ptr_map_init(&copies, &st->scratch, ptr_map_pool_alloc, nullptr);
    ast_node* body = function->body;
    // Ends at the null link after the last declared parameter, so the added ones follow and
    // existing argument positions stay valid.
    ast_member** tail = &function->parameters;
    while (*tail) tail = &(*tail)->next;
    for (uint32_t k = 0; used && k < st->order_count; ++k) {
      const ast_symbol* c = st->order[k];
      if (!ptr_map_contains(used, c)) continue;
      char buffer[NAME_BUFFER];
      uint32_t length = copy_name(buffer, int32_t(st->counter++), c->name, c->name_length);
      char* name = pool_strndup(st->pool, buffer, length);
      ast_symbol* copy = name ? ast_symbol_new_qualified_variable(st->pool, name, length, c->type,
                                                                 entry ? DECL_DECLARED : DECL_PARAMETER, CLASS_NONE,
                                                                 &c->qualifiers, 0, c->position)
                              : nullptr;
      if (!copy || !ast_scope_insert(body->scope, name, length, copy) || !ptr_map_insert(&copies, c, copy)) return 0;
      // Cleared before the qualifiers are copied into the parameter below, so neither the copy nor
      // the parameter keeps the global's storage qualifier.
      qual_set(&copy->qualifiers, QF_STORAGE, 0);
      if (entry) {
        ast_node* decl = ast_new_variable_declaration(st->pool, copy, nullptr);
        if (!decl) return 0;
        decl->type = c->type;
        decl->child_count = 0;
        // Put at the front so that the local is declared before any statement that uses it. This
        // happens before the rewrite, which then walks the declaration as part of the body.
        if (!ast_node_prepend_child(st->log, body, decl, st->pool)) return 0;
      } else {
        qualifier_block q = copy->qualifiers;
        q.direction = DIRECTION_INOUT;
        counted_name text = {name, length};
        ast_member* m = ast_member_new(st->pool, c->type, &text, nullptr, c->position, &q);
        if (!m) return 0;
        // The symbol and its parameter entry each hold their own qualifiers, so the direction is
        // set on both.
        copy->qualifiers.direction = DIRECTION_INOUT;
        m->symbol = copy;
        *tail = m;
        tail = &m->next;
      }
    }
    rewrite_context r{st, &copies, {}};
    ptr_map_init(&r.memo, &st->scratch, ptr_map_pool_alloc, nullptr);
    ast_node* rewritten = rewrite_global_references(&r, body);
    if (!rewritten) return 0;
    // The body is reachable both from the symbol and from child 0 of its definition under the
    // root. Both must move to the new tree, and the new body keeps the scope that the copies were
    // inserted into.
    if (rewritten != body) {
      rewritten->scope = body->scope;
      function->body = rewritten;
      for (uint32_t i = 0; i < st->unit->root->child_count; ++i) {
        ast_node* d = st->unit->root->children[i];
        if (d && ast_node_kind_of(d) == AST_FUNCTION_DEFINITION && d->symbol == function && d->child_count)
          d->children[0] = rewritten;
      }
    }
    // The slots use the same context as the body, so they read the very locals that the body
    // writes.
    if (entry_wrapper* w = wrapper_of(st->unit, function)) {
      for (ast_node*& slot : w->outputs)
        if (slot && !(slot = rewrite_global_references(&r, slot))) return 0;
    }
    // Callees follow through the call graph; the handled check above keeps one with several
    // callers from getting its parameters twice.
    for (call_edge* e = static_cast<call_edge*>(function->callees); e; e = e->next)
      if (!push(&work, reinterpret_cast<ast_node*>(e->function))) return 0;
  }
  return 1;
}

// A later entry's usage: the first entry's set and the candidates its own
// output slots read.
int add_entry_usage(global_inline_state* st, ast_symbol* entry, ptr_map* first_used) {
  entry_wrapper* w = wrapper_of(st->unit, entry);
  ptr_map* own = static_cast<ptr_map*>(pool_alloc(st->pool, sizeof(ptr_map)));
  ptr_set* visited = ptr_set_new(&st->scratch);
  if (!own || !visited) return 0;
  ptr_map_init(own, st->pool, ptr_map_pool_alloc, nullptr);
  for (uint32_t k = 0; k < st->order_count; ++k)
    if (ptr_map_contains(first_used, st->order[k]) &&
        !ptr_map_insert(own, st->order[k], const_cast<ast_symbol*>(st->order[k])))
      return 0;
  if (w)
    for (ast_node* slot : w->outputs)
      if (slot && !collect_node_globals(st, slot, own, visited)) return 0;
  return ptr_map_insert(&st->usage, entry, own);
}

}  // namespace

// Collects usage, rewrites the functions, then removes the globals. The declarations go last, once
// no entry has failed. A result of 0 can come after some functions were already rewritten.
int inline_global_variables(mem_pool* pool, translation_unit* unit, ptr_set* candidates, message_log* log) {
  global_inline_state st{};
  st.pool = pool;
  st.log = log;
  st.candidates = candidates;
  st.unit = unit;
  if (!pool_init(&st.scratch, 0, pool_root(pool))) return 0;
  int ok = 0;
  do {
    ptr_set_init(&st.handled, &st.scratch);
    ptr_map_init(&st.usage, &st.scratch, ptr_map_pool_alloc, nullptr);
    uint32_t n = ptr_set_size(candidates);
    // Asks for at least one slot, so an empty candidate set does not turn into a request for zero
    // bytes.
    st.order = static_cast<const ast_symbol**>(pool_alloc(&st.scratch, uint64_t(n ? n : 1) * sizeof(void*)));
    if (!st.order) break;
    ptr_set_iter it;
    ptr_set_iter_init(&it, candidates);
    while (const void* c = ptr_set_iter_next(&it)) st.order[st.order_count++] = static_cast<const ast_symbol*>(c);
    // TU_ENTRY_SLOTS doubles as "none found"; a unit without entries leaves with 0.
    uint32_t first = TU_ENTRY_SLOTS;
    for (uint32_t i = 0; i < TU_ENTRY_SLOTS && first == TU_ENTRY_SLOTS; ++i)
      if (unit->entries[i]) first = i;
    if (first == TU_ENTRY_SLOTS) break;
    if (!collect_function_globals(&st, unit->entries[first])) break;
    // Every entry point runs the same code after its own start: it uses
    // what the first one uses, and what its own output slots read (an
    // output of one render target that main never writes is read by that
    // target's entry only).
    ptr_set_clear(&st.handled);
    ptr_map* used = usage_of(&st, unit->entries[first]);
    bool failed = false;
    // All entry sets are completed before the next loop rewrites anything, because collecting
    // looks for references to the candidates, and the rewrite replaces those.
    for (uint32_t i = first + 1; i < TU_ENTRY_SLOTS && !failed; ++i)
      if (unit->entries[i] && !add_entry_usage(&st, unit->entries[i], used)) failed = true;
    for (uint32_t i = first; i < TU_ENTRY_SLOTS && !failed; ++i)
      if (unit->entries[i] && !inline_globals_into_function(&st, unit->entries[i])) failed = true;
    if (failed) break;
    // After an unlink, link stays put and now sees the next node, so neighbouring candidates are
    // both removed.
    for (list_node** link = &unit->lists[TU_GLOBALS]; *link;) {
      if (ptr_set_contains(candidates, tu_symbol(*link)))
        *link = (*link)->next;
      else
        link = &(*link)->next;
    }
    ast_node* root = unit->root;
    for (uint32_t i = 0; i < root->child_count;) {
      ast_node* d = root->children[i];
      if (d && ast_node_kind_of(d) == AST_VARIABLE_DECLARATION && ptr_set_contains(candidates, d->symbol)) {
        // Closes the gap and leaves i alone, as the next child now sits at i. Removing index 1 of
        // 4 moves two pointers.
        memmove(&root->children[i], &root->children[i + 1], (root->child_count - i - 1) * sizeof(ast_node*));
        --root->child_count;
        continue;
      }
      ++i;
    }
    ok = 1;
  } while (false);
  // Every exit from the block above passes here, so the working memory is released on failure as
  // well.
  pool_release(&st.scratch);
  return ok;
}
