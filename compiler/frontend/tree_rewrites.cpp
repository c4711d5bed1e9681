// Loop rotation, aggregate return values and the temporary names they use.
#include <stdio.h>
#include <string.h>

#include "support/mem_pool.h"
#include "frontend/ast_node.h"
#include "frontend/ast_symbol.h"
#include "frontend/ast_type.h"
#include "frontend/tree_rewrites.h"

// Rewrites loops in place, inner bodies before the loop itself, so that the test sits after the
// body with a cloned test as entry guard. Returns 0 when cloning or growing a node fails, and the
// tree may by then be partly rotated. A null node counts as success, which covers a missing else
// branch.
int rotate_loops_in(mem_pool* pool, ast_node* node) {
  if (!node) return 1;
  switch (ast_node_kind_of(node)) {
    case AST_IF:
      return rotate_loops_in(pool, node->child_count > 1 ? node->children[1] : nullptr) &&
             rotate_loops_in(pool, node->child_count > 2 ? node->children[2] : nullptr);
    case AST_WHILE: {
      if (!rotate_loops_in(pool, node->children[1])) return 0;
      // The guard has to be a separate tree: passes such as rewrite_call overwrite nodes in place,
      // and a shared condition would be changed in both positions. Children (c, body) become (c',
      // body, c), where c' is the clone.
      ast_node* guard = ast_tree_clone(pool, node->children[0]);
      if (!guard || !ast_node_set_child_count(node, 3, pool)) return 0;
      ast_node* condition = node->children[0];
      ast_node* body = node->children[1];
      node->children[0] = guard;
      node->children[1] = body;
      node->children[2] = condition;
      ast_node_set_kind(node, AST_ROTATED_WHILE);
      return 1;
    }
    // The test already follows the body here, so only loops nested in the body need work.
    case AST_DO_WHILE:
      return rotate_loops_in(pool, node->children[0]);
    case AST_FOR: {
      if (!rotate_loops_in(pool, node->children[3])) return 0;
      ast_node* init = node->children[0];
      ast_node* condition = node->children[1];
      ast_node* step = node->children[2];
      ast_node* body = node->children[3];
      ast_node* guard = ast_tree_clone(pool, condition);
      if (!guard || !ast_node_set_child_count(node, 5, pool)) return 0;
      // Children (init, c, step, body) become (init, c', body, step, c): body and step swap so
      // that child order matches execution order.
      node->children[0] = init;
      node->children[1] = guard;
      node->children[2] = body;
      node->children[3] = step;
      node->children[4] = condition;
      ast_node_set_kind(node, AST_ROTATED_FOR);
      return 1;
    }
    case AST_STATEMENT_LIST:
      for (uint32_t i = 0; i < node->child_count; ++i)
        if (!rotate_loops_in(pool, node->children[i])) return 0;
      return 1;
    // Rotated kinds also end here, so a second run does not add another guard.
    default:
      return 1;
  }
}

int rotate_loops(mem_pool* pool, ast_symbol* function) { return rotate_loops_in(pool, function->body); }

void temp_namer_init(temp_namer* namer, mem_pool* pool, const char* prefix) {
  namer->pool = pool;
  ptr_map_init(&namer->names, pool, ptr_map_pool_alloc, nullptr);
  namer->counter = 1;
  namer->prefix = prefix;
}

const char* temp_namer_find(temp_namer* namer, const void* key) {
  void* v = nullptr;
  return ptr_map_find(&namer->names, key, &v) ? static_cast<const char*>(v) : nullptr;
}

// Stores the pointer itself, not the characters, so the name must outlive the map.
int temp_namer_set(temp_namer* namer, const void* key, const char* name) {
  return ptr_map_insert(&namer->names, key, const_cast<char*>(name)) != 0;
}

// Returns the same name for a repeated key and makes a new one otherwise. With prefix "%temp" the
// first is "%temp001", the second "%temp002". Null means out of memory.
const char* temp_namer_name(temp_namer* namer, const void* key) {
  if (const char* found = temp_namer_find(namer, key)) return found;
  // Sixteen extra bytes hold the ten digits of the largest 32-bit counter and the terminator; %03u
  // sets only a minimum width.
  size_t length = strlen(namer->prefix) + 16;
  char* name = static_cast<char*>(pool_alloc(namer->pool, length));
  if (!name) return nullptr;
  snprintf(name, length, "%s%03u", namer->prefix, namer->counter);
  namer->counter++;
  return temp_namer_set(namer, key, name) ? name : nullptr;
}

namespace {

// Scalars and vectors fail this test and keep their ordinary return value.
bool returns_aggregate(const ast_symbol* f) {
  const ast_type* t = f->type;
  return t && (t->kind == TYPE_STRUCT || t->kind == TYPE_ARRAY || t->kind == TYPE_MATRIX);
}

struct aggregate_rewrite {
  mem_pool* pool;
  message_log* log;
  type_store* types;
  temp_namer namer;
  ptr_map aggregates;  // function -> its "%retval" type
};

int rewrite_returns(mem_pool* pool, ast_node* node, ast_symbol* retval, ast_type* type) {
  if (!node) return 1;
  if (ast_node_kind_of(node) == AST_RETURN) {
    // A return without a value has nothing to store and stays as it is.
    if (node->child_count != 1 || !node->children[0]) return 1;
    ast_node* target = ast_new_variable_ref(pool, retval);
    if (!target) return 0;
    target->type = type;
    target->position = node->position;
    ast_node* assign = ast_new_assign(pool, target, OP_ASSIGN, node->children[0]);
    // The clone keeps the return statement alive, because the node itself is overwritten by the
    // list below. Its child is cleared only after the assignment has taken the value expression.
    ast_node* bare = ast_node_clone(pool, node);
    ast_node* list = ast_new_statement_list(pool);
    if (!assign || !bare || !list) return 0;
    assign->type = type;
    assign->position = node->position;
    bare->children[0] = nullptr;
    bare->child_count = 0;
    if (!ast_node_append_child(nullptr, list, assign, pool) || !ast_node_append_child(nullptr, list, bare, pool))
      return 0;
    // Copying the list over the node keeps the parent's pointer valid, so "return v;" as an
    // unbraced if branch becomes the pair "%retval = v; return;" in that one slot.
    list->position = node->position;
    *node = *list;
    return 1;
  }
  for (uint32_t i = 0; i < node->child_count; ++i)
    if (!rewrite_returns(pool, node->children[i], retval, type)) return 0;
  return 1;
}

struct call_site {
  call_site* next;
  ast_node* call;
  ast_node* list;
};

// The calls of rewritten functions, each with its enclosing statement list,
// in source order; collected before any rewrite moves the statements.
int collect_calls(aggregate_rewrite* r, ast_node* node, ast_node* list, call_site*** tail) {
  if (!node) return 1;
  uint32_t kind = ast_node_kind_of(node);
  // Changes only the local parameter, so calls below this node see the innermost list while its
  // siblings keep the outer one.
  if (kind == AST_STATEMENT_LIST) list = node;
  // Children come first: in f(g()) the call of g is recorded, and later rewritten, before that of
  // f.
  for (uint32_t i = 0; i < node->child_count; ++i)
    if (!collect_calls(r, node->children[i], list, tail)) return 0;
  if (kind != AST_CALL || !list) return 1;
  ast_symbol* callee = reinterpret_cast<ast_symbol*>(uintptr_t(node->payload[0]));
  void* v = nullptr;
  if (!callee || !ptr_map_find(&r->aggregates, callee, &v)) return 1;
  call_site* site = static_cast<call_site*>(pool_alloc(r->pool, sizeof(call_site)));
  if (!site) return 0;
  site->call = node;
  site->list = list;
  **tail = site;
  *tail = &site->next;
  return 1;
}

// Each call gets a fresh temporary, declared at the front of the statement
// list that encloses it, passed as the last argument and read afterwards.
int rewrite_call(aggregate_rewrite* r, ast_node* node, ast_node* list) {
  ast_symbol* callee = reinterpret_cast<ast_symbol*>(uintptr_t(node->payload[0]));
  void* v = nullptr;
  if (!ptr_map_find(&r->aggregates, callee, &v)) return 0;
  ast_type* type = static_cast<ast_type*>(v);
  const char* name = temp_namer_name(&r->namer, node);
  if (!name) return 0;
  ast_symbol* temp = ast_symbol_new_variable(r->pool, name, strlen(name), type, SCOPE_LEVEL_LOCAL, 0, 0,
                                             node->position);
  // Two separate reference nodes are needed, one as the call's argument and one as the value read
  // afterwards.
  ast_node* argument = temp ? ast_new_variable_ref(r->pool, temp) : nullptr;
  ast_node* result = temp ? ast_new_variable_ref(r->pool, temp) : nullptr;
  if (!argument || !result) return 0;
  argument->type = result->type = type;
  argument->position = result->position = node->position;
  // Appended before the clone is taken, so the cloned call carries it, and last, to line up with
  // the "%retval" parameter at the end of the callee's list.
  if (!ast_node_append_child(r->log, node, argument, r->pool)) return 0;
  ast_node* call = ast_node_clone(r->pool, node);
  ast_node* comma = call ? ast_new_binary(r->pool, call, 50, result) : nullptr;
  ast_node* declaration = comma ? ast_new_variable_declaration(r->pool, temp, nullptr) : nullptr;
  if (!declaration) return 0;
  // The callee now returns void, while the comma expression takes the aggregate type so the
  // surrounding expression still fits. For example, s = f(a) becomes s = (f(a, %temp001),
  // %temp001).
  call->type = ast_type_new_basic(r->pool, TYPE_VOID, 1, PRECISION_NONE, 0);
  if (!call->type) return 0;
  comma->type = type;
  comma->position = node->position;
  declaration->type = type;
  declaration->position = node->position;
  *node = *comma;
  return ast_node_prepend_child(r->log, list, declaration, r->pool);
}

}  // namespace

// Turns struct, array and matrix results into a trailing out parameter, first in the signatures
// and bodies, then at the calls, and finally expands every body. Returns 0 on failure, with the
// functions possibly half rewritten.
int lower_aggregate_returns(mem_pool* pool, type_store* types, ast_symbol** functions, uint32_t count,
                            message_log* log, int32_t int_precision) {
  aggregate_rewrite r{pool, log, types, {}, {}};
  bool any = false;
  temp_namer_init(&r.namer, pool, "%temp");
  ptr_map_init(&r.aggregates, pool, ptr_map_pool_alloc, nullptr);
  for (uint32_t i = 0; i < count; ++i) {
    ast_symbol* f = functions[i];
    if (!returns_aggregate(f)) continue;
    // The type is saved before f->type becomes void; the parameter, the returns and the call sites
    // all rely on this copy.
    ast_type* aggregate = ast_type_copy(pool, f->type);
    ast_type* none = ast_type_new_basic(pool, TYPE_VOID, 1, PRECISION_NONE, 0);
    if (!aggregate || !none) return 0;
    f->type = none;
    qualifier_block q{};
    // Zeroed fields are not unset ones: location 0 is a real location, whereas the reset stores
    // 0xffff.
    qualifier_block_reset(&q);
    ast_symbol* retval = ast_symbol_new_qualified_variable(pool, "%retval", 7, aggregate, SCOPE_LEVEL_PARAMETER,
                                                           0, &q, 0, f->position);
    counted_name name{"%retval", 7};
    ast_member* parameter = retval ? ast_member_new(pool, aggregate, &name, nullptr, f->position, &q) : nullptr;
    if (!parameter) return 0;
    parameter->qualifiers.direction = 2;
    parameter->symbol = retval;
    // Ends at the null link, which is the list head itself for a function without parameters.
    ast_member** link = &f->parameters;
    while (*link) link = &(*link)->next;
    *link = parameter;
    if (!rewrite_returns(pool, f->body, retval, aggregate)) return 0;
    if (!ptr_map_insert(&r.aggregates, f, aggregate)) return 0;
    any = true;
  }
  // Call sites in call order: every body, in list order.
  if (any) {
    call_site* sites = nullptr;
    call_site** tail = &sites;
    // Starts only when every signature is done, since a caller may precede its callee in the
    // array. Returns are rewritten by then too, so a call in "return f(x);" finds the new list
    // around it.
    for (uint32_t i = 0; i < count; ++i)
      if (!collect_calls(&r, functions[i]->body, nullptr, &tail)) return 0;
    for (call_site* site = sites; site; site = site->next)
      if (!rewrite_call(&r, site->call, site->list)) return 0;
  }
  // Expansion runs even when no function returned an aggregate, and after the rewrites so that it
  // also covers the assignments and calls they created.
  expand_context x;
  expand_context_init(&x, pool, log, types, int_precision);
  for (uint32_t i = 0; i < count; ++i) {
    if (!functions[i]->body) continue;
    // Expansion may hand back a different root, so the result replaces the body.
    ast_node* body = ast_expand_tree(&x, functions[i]->body);
    if (!body) return 0;
    functions[i]->body = body;
  }
  return 1;
}
