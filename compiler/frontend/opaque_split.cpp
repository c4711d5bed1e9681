// Uniforms whose struct types mix plain data with samplers or images are
// split into one variable per class; writes to shared or buffer memory,
// atomics and image stores in fragment shaders are guarded by
// gl_HelperInvocation.
#include <string.h>

#include "support/mem_pool.h"
#include "frontend/ast_node.h"
#include "frontend/ast_symbol.h"
#include "frontend/ast_type.h"
#include "frontend/tree_rewrites.h"

// Returns a bit mask of the classes found anywhere inside the type, so a struct holding a float
// and a sampler yields the data and sampler bits together. Matrices and arrays report what their
// element holds; a null type or an unlisted kind gives 0.
uint32_t ast_type_opaque_classes(const ast_type* t) {
  if (!t) return 0;
  uint32_t k = t->kind;
  if ((k >= 1 && k <= 4) || k == TYPE_ATOMIC_UINT) return OPAQUE_CLASS_DATA;
  if ((k >= 7 && k <= 9) || k == 11 || k == 12 || k == 14 || k == 15 || (k >= 17 && k <= 34) || k == 39 ||
      k == 40 || k == 60 || k == 61)
    return OPAQUE_CLASS_SAMPLERS;
  if (k >= 42 && k <= 59) return OPAQUE_CLASS_IMAGES;
  if (k == TYPE_MATRIX || k == TYPE_ARRAY || k == TYPE_UNRESOLVED_ARRAY) return ast_type_opaque_classes(t->element);
  uint32_t classes = 0;
  if (k == TYPE_STRUCT || k == TYPE_INTERFACE_BLOCK || k == TYPE_UNKNOWN || k == 6 || k == 10 || k == 13 || k == 16)
    for (const ast_member* m = t->members; m; m = m->next) classes |= ast_type_opaque_classes(m->type);
  return classes;
}

static uint32_t class_bit(uint32_t which) {
  return which == 1 ? OPAQUE_CLASS_DATA : which == 2 ? OPAQUE_CLASS_SAMPLERS : OPAQUE_CLASS_IMAGES;
}

// Puts in `out` the part of the type that belongs to class `which`, numbered as in class_bit. A
// return of 1 with a null `out` means the type holds nothing of that class, while 0 means that a
// copy could not be made.
int ast_type_split_class(mem_pool* pool, ast_type* t, ast_type** out, uint32_t which) {
  *out = nullptr;
  uint32_t k = t->kind;
  bool has_members = k == TYPE_STRUCT || k == TYPE_INTERFACE_BLOCK;
  if (k == TYPE_MATRIX || k == TYPE_ARRAY || k == TYPE_UNRESOLVED_ARRAY) {
    ast_type* element = nullptr;
    if (!t->element || !ast_type_split_class(pool, t->element, &element, which)) return t->element ? 0 : 1;
    // An element that comes back unchanged lets the array type itself be reused. Otherwise the
    // level is copied, since storing the new element in `t` would change a type that the original
    // symbol still uses.
    if (element == t->element) {
      *out = t;
    } else if (element) {
      ast_type* level = ast_type_copy(pool, t);
      if (!level) return 0;
      level->element = element;
      *out = level;
    }
    return 1;
  }
  if (!has_members) {
    uint32_t c = ast_type_opaque_classes(t);
    if (c) {
      *out = c == class_bit(which) ? t : nullptr;
      return 1;
    }
  }
  ast_type* copy = ast_type_copy(pool, t);
  if (!copy) return 0;
  copy->members = nullptr;
  ast_member** tail = &copy->members;
  uint32_t index = 0;
  for (ast_member* m = t->members; m; m = m->next) {
    ast_type* part = nullptr;
    if (!ast_type_split_class(pool, m->type, &part, which)) return 0;
    if (!part) continue;
    ast_member* kept = static_cast<ast_member*>(pool_alloc(pool, sizeof(ast_member)));
    if (!kept) return 0;
    *kept = *m;
    // The struct copy still links to the next original member, so the link is cut and the owner
    // and index are rewritten. Indices count kept members: for {vec4 a; sampler2D s; vec4 b} the
    // data part holds a at 0 and b at 1.
    kept->next = nullptr;
    kept->type = part;
    kept->owner = copy;
    kept->index = index++;
    kept->split = nullptr;
    // The original member records its data counterpart, whose index can differ from its own.
    // Sampler and image counterparts are not recorded.
    if (which == 1) m->split = kept;
    *tail = kept;
    tail = &kept->next;
  }
  *out = index ? copy : nullptr;
  return 1;
}

// Success with three null parts means that the symbol needs no split, which is the result for
// plain data and for types of no class.
int split_opaque_struct_symbol(mem_pool* pool, ast_symbol* s, ast_symbol* parts[3]) {
  parts[0] = parts[1] = parts[2] = nullptr;
  uint32_t classes = ast_type_opaque_classes(s->type);
  if (classes == OPAQUE_CLASS_DATA || classes == 0) return 1;
  bool single = classes == OPAQUE_CLASS_DATA || classes == OPAQUE_CLASS_SAMPLERS || classes == OPAQUE_CLASS_IMAGES;
  static const uint32_t kClass[3] = {4, 21, 22};
  for (uint32_t which = 1; which <= 3; ++which) {
    if (!(classes & class_bit(which))) continue;
    ast_type* part = s->type;
    // A type of one class needs no narrowed copy, so its part variable shares the type of `s`.
    if (!single && !ast_type_split_class(pool, s->type, &part, which)) return 0;
    if (!part) continue;
    ast_symbol* copy = static_cast<ast_symbol*>(pool_alloc(pool, sizeof(ast_symbol)));
    if (!copy) return 0;
    *copy = *s;
    copy->type = part;
    // By the second round `s->split` already points at an earlier part, and copying the symbol
    // brings that link along, so it is cleared.
    copy->split[0] = copy->split[1] = nullptr;
    copy->variable_class = kClass[which - 1];
    s->split[which - 1] = copy;
    parts[which - 1] = copy;
  }
  return 1;
}

// ---- memory-write guards ----

namespace {

struct guard_state {
  mem_pool* pool;
  ast_symbol* helper;
  ptr_map memo;
};

// Follows member, swizzle and index operations through their first child to the root variable:
// `b.items[2].xy` leads to the symbol of `b`. A different operation on the way gives null, and the
// write then goes unguarded.
ast_symbol* written_variable(const ast_node* n) {
  while (n) {
    uint32_t k = ast_node_kind_of(n);
    if (k == AST_VARIABLE_REF) return reinterpret_cast<ast_symbol*>(uintptr_t(n->payload[0]));
    bool through = (k == AST_UNARY && (n->op == OP_MEMBER || n->op == OP_SWIZZLE)) ||
                   (k == AST_BINARY && (n->op == OP_INDEX || n->op == 60));
    if (!through || !n->child_count) return nullptr;
    n = n->children[0];
  }
  return nullptr;
}

bool writes_memory(const ast_node* n) {
  uint32_t k = ast_node_kind_of(n);
  if (k == AST_ASSIGN || (k == AST_UNARY && n->op >= 6 && n->op <= 9)) {
    ast_symbol* v = n->child_count ? written_variable(n->children[0]) : nullptr;
    return v && (v->variable_class == 2 || v->variable_class == 26);
  }
  if (k == AST_BUILTIN_CALL) return (n->op >= 229 && n->op <= 239) || (n->op >= 242 && n->op <= 250);
  return false;
}

// The value a guarded write yields in a helper invocation: zero, built
// matrices by columns, arrays by elements and structs by members, since
// whole matrices, arrays and structs of a buffer can be assigned too.
ast_node* zero_of(mem_pool* pool, ast_type* t) {
  if (!t) return nullptr;
  // A three-column matrix becomes a constructor of three zero vectors. An array without a count
  // does not take this path, as there would be no number of elements to build.
  if (t->kind == TYPE_MATRIX || (t->kind == TYPE_ARRAY && t->dims.count)) {
    ast_node* n = ast_new_constructor(pool, t->dims.count);
    if (!n) return nullptr;
    n->type = t;
    for (uint32_t i = 0; i < t->dims.count; ++i)
      if (!(n->children[i] = zero_of(pool, t->element))) return nullptr;
    return n;
  }
  if (t->kind == TYPE_STRUCT) {
    uint32_t count = 0;
    for (ast_member* m = t->members; m; m = m->next) ++count;
    ast_node* n = ast_new_struct_constructor(pool, count);
    if (!n) return nullptr;
    n->type = t;
    uint32_t i = 0;
    for (ast_member* m = t->members; m; m = m->next)
      if (!(n->children[i++] = zero_of(pool, m->type))) return nullptr;
    return n;
  }
  if (!ast_type_is_basic(t)) return nullptr;
  uint32_t lanes = t->dims.vector_size ? t->dims.vector_size : 1;
  // Nothing here fills the lanes, so the zero value rests on ast_new_constant handing them back
  // cleared.
  ast_node* c = ast_new_constant(pool, lanes);
  if (!c) return nullptr;
  c->type = t;
  return c;
}

}  // namespace

// Rewrites the children before the node itself and returns the node to use in its place. Null
// means failure and stops the whole walk.
ast_node* guard_memory_write(void* state, ast_node* node) {
  guard_state* g = static_cast<guard_state*>(state);
  void* v = nullptr;
  if (ptr_map_find(&g->memo, node, &v)) return static_cast<ast_node*>(v);
  for (uint32_t i = 0; i < node->child_count; ++i) {
    if (!node->children[i]) continue;
    ast_node* c = guard_memory_write(state, node->children[i]);
    if (!c) return nullptr;
    node->children[i] = c;
  }
  if (!writes_memory(node)) return ptr_map_insert(&g->memo, node, node) ? node : nullptr;
  if (!g->helper) return nullptr;  // a write to guard, but no variable to guard it with
  ast_node* guard = ast_new_variable_ref(g->pool, g->helper);
  if (!guard) return nullptr;
  guard->type = g->helper->type;
  guard->position = node->position;
  ast_node* r;
  if (!node->type || node->type->kind == TYPE_VOID) {
    // The write goes into the else arm, so it runs when the guard is false.
    r = ast_new_if(g->pool, guard, nullptr, node);
  } else {
    ast_node* zero = zero_of(g->pool, node->type);
    r = zero ? ast_new_select(g->pool, OP_CONDITIONAL, guard, zero, node) : nullptr;
  }
  if (!r) return nullptr;
  r->type = node->type;
  r->position = node->position;
  // The replacement is also mapped to itself. Its child is the original write, which maps to the
  // replacement, so walking into it again would make it its own child.
  if (!ptr_map_insert(&g->memo, node, r) || !ptr_map_insert(&g->memo, r, r)) return nullptr;
  return r;
}

int guard_memory_writes(mem_pool* pool, ast_symbol** functions, uint32_t count, ast_symbol* helper) {
  guard_state g{pool, helper, {}};
  for (uint32_t i = 0; i < count; ++i) {
    if (!functions[i]->body) continue;
    ptr_map_init(&g.memo, pool, ptr_map_pool_alloc, nullptr);
    ast_node* body = guard_memory_write(&g, functions[i]->body);
    if (!body) return 0;
    functions[i]->body = body;
  }
  return 1;
}
