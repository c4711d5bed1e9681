// Constructors, calls, function declarations and return statements. There
// are no implicit conversions: a call picks the first declaration whose
// parameter types equal the argument types.
#include <string.h>

#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/ast_node.h"
#include "frontend/ast_symbol.h"
#include "frontend/ast_type.h"
#include "frontend/builtin_table.h"
#include "frontend/checker.h"
#include "frontend/const_fold.h"
#include "frontend/extension.h"
#include "frontend/message_kinds.h"

namespace {

// The values do not follow from the names by one fixed offset: S0023 is 40, 17 higher, but S0038
// is 54, 16 higher. A new entry therefore needs its value looked up, not computed.
enum : int32_t {
  S0001 = 18,
  S0007 = 24,
  S0008 = 25,
  S0009 = 26,
  S0010 = 27,
  S0011 = 28,
  S0023 = 40,
  S0038 = 54,
  S0039 = 55,
  S0040 = 56,
  S0041 = 57,
  S0042 = 58,
  S0043 = 59,
  S0045 = 61,
  S0054 = 70
};
// The two directions that write back to the argument. check_call demands an lvalue for them and
// skips parameters with any other direction.
enum : uint32_t { DIRECTION_OUT = 2, DIRECTION_INOUT = 3 };

// Gives null as a node so that a checker can end with "return oom(c)". Functions with another
// result type add their own value after a comma.
ast_node* oom(checker_context* c) {
  message_log_set_out_of_memory(c->log);
  return nullptr;
}

// The text is passed as an argument to "%s", not as the format, so a percent sign in it prints as
// written. The null result tells the caller that the node was refused.
ast_node* fail(checker_context* c, int32_t kind, const ast_node* at, const char* text) {
  message_log_error_at(c->log, kind, at, "%s", text);
  return nullptr;
}

// Names are not terminated in the source; messages quote a pool copy.
const char* name_of(checker_context* c, const ast_symbol* s) {
  // On failure the result is an empty string and never null, so it can go straight into a "%s".
  // The log is then marked as out of memory.
  char* copy = pool_strndup(c->pool, s->name, uint32_t(s->name_length));
  if (!copy) {
    message_log_set_out_of_memory(c->log);
    return "";
  }
  return copy;
}

// Vectors count too, because a vec3 has kind TYPE_FLOAT with a vector_size of 3. Matrices have
// their own kind and do not count.
bool is_component_kind(const ast_type* t) {
  return t->kind == TYPE_FLOAT || t->kind == TYPE_INT || t->kind == TYPE_BOOL;
}
bool is_scalar(const ast_type* t) { return is_component_kind(t) && t->dims.vector_size == 1; }

// Follows the element chain, so an unsized dimension is found at any depth. It does not look
// inside struct members.
bool contains_unresolved(const ast_type* t) {
  for (; t; t = t->element)
    if (t->kind == TYPE_UNRESOLVED_ARRAY) return true;
  return false;
}

// Unlike contains_unresolved this descends into structs, so a struct with a float[2] member counts
// as containing an array.
bool contains_arrays(const ast_type* t) {
  if (!t) return false;
  if (t->kind == TYPE_ARRAY || t->kind == TYPE_UNRESOLVED_ARRAY) return true;
  if (t->kind == TYPE_STRUCT)
    for (const ast_member* m = t->members; m; m = m->next)
      if (contains_arrays(m->type)) return true;
  return false;
}

// Strips every array level. Null is returned for a null type or for an array without an element
// type.
const ast_type* innermost(const ast_type* t) {
  while (t && (t->kind == TYPE_ARRAY || t->kind == TYPE_UNRESOLVED_ARRAY)) t = t->element;
  return t;
}

// The overloads a built-in family name stands for, made on first use.
ast_symbol* builtin_overloads(checker_context* c, const ast_symbol* family) {
  // Overloads are cached by name, so later calls to the same family get the same symbols. Code
  // that compares or marks overload symbols relies on that.
  void* found = dict_find(&c->overloads, family->name, int32_t(family->name_length));
  if (found) return static_cast<ast_symbol*>(found);
  ast_symbol* head = nullptr;
  // Null can mean a failed instantiation or a family with no overloads, and neither is cached.
  // Callers tell an allocation failure apart by looking at the log.
  if (!builtin_instantiate(&c->builtins, family->name, uint32_t(family->name_length), &head, nullptr)) return nullptr;
  if (!head) return nullptr;
  if (!dict_insert(&c->overloads, family->name, int32_t(family->name_length), head)) return oom(c), nullptr;
  return head;
}

// A family stands for a whole set of overloads and has to be expanded before matching. is_builtin
// below recognises the single functions that come out of it.
bool is_family(const ast_symbol* s) {
  uint32_t k = ast_symbol_kind(s);
  return k == SYMBOL_BUILTIN_FAMILY || k == SYMBOL_BUILTIN_TEXTURE_FAMILY;
}

bool is_builtin(const ast_symbol* s) {
  uint32_t k = ast_symbol_kind(s);
  return k == SYMBOL_BUILTIN_FUNCTION || k == SYMBOL_BUILTIN_TEXTURE_FUNCTION;
}

// Walks a function chain, expanding a built-in family into its overloads.
struct chain_walk {
  checker_context* c;
  ast_symbol* next;
  bool expanded;
};

// Returns the next function, having already moved past it. A family is replaced by its overload
// chain, so whatever followed the family in the original chain is not visited.
ast_symbol* chain_next(chain_walk* w) {
  while (w->next) {
    ast_symbol* s = w->next;
    if (is_family(s)) {
      // Only one expansion is allowed per walk. Meeting a second family ends the walk, which keeps
      // a family that led back to itself from looping.
      if (w->expanded) return w->next = nullptr;
      w->expanded = true;
      // A failed expansion stores null here and looks like the normal end of the chain. Callers
      // must therefore test out_of_memory after the walk before they trust "nothing found".
      w->next = builtin_overloads(w->c, s);
      continue;
    }
    w->next = s->next;
    return s;
  }
  return nullptr;
}

uint32_t count_params(const ast_member* m) {
  uint32_t n = 0;
  for (; m; m = m->next) ++n;
  return n;
}

// Refuses an image argument whose access the parameter would discard.
bool access_discarded(checker_context* c, const ast_node* at, const ast_type* arg, const ast_type* param) {
  if (!type_kind_is_image(arg->kind)) return false;
  // Bits the argument has and the parameter lacks. An argument with 16 passed to a parameter with
  // 0 loses readonly and is refused; the reverse gives 0, since a parameter may add restrictions.
  uint8_t lost = uint8_t(arg->access & ~param->access);
  // When both bits are lost, both messages are logged before the call is refused.
  if (lost & 16) {
    message_log_error_at(c->log, S0001, at, "Function call discards 'readonly' access qualifier.\n");
    if (lost & 32) message_log_error_at(c->log, S0001, at, "Function call discards 'writeonly' access qualifier.\n");
    return true;
  }
  if (lost & 32) {
    message_log_error_at(c->log, S0001, at, "Function call discards 'writeonly' access qualifier.\n");
    return true;
  }
  return false;
}

// 1 matched, 0 not, -1 refused with a message.
int candidate_matches(checker_context* c, const ast_node* call, const ast_symbol* f) {
  // Equal counts are established first, so the loops below can step through parameters and
  // arguments together without testing m for null.
  if (count_params(f->parameters) != call->child_count) return 0;
  const ast_member* m = f->parameters;
  for (uint32_t i = 0; i < call->child_count; ++i, m = m->next) {
    const ast_type* a = call->children[i]->type;
    if (!a || !ast_type_equal(a, m->type, TYPE_EQUAL_SIGNEDNESS)) return 0;
  }
  // Access is tested only once all types match. Otherwise an overload that does not fit anyway
  // could refuse the call with a message instead of letting the search go on.
  m = f->parameters;
  for (uint32_t i = 0; i < call->child_count; ++i, m = m->next)
    if (access_discarded(c, call, call->children[i]->type, m->type)) return -1;
  return 1;
}

// Accepts a plain variable or one index into it whose storage shares a bit with the mask. v and
// v[1] pass, but v[1][0] does not, because only one index is stripped.
bool variable_with_storage(const ast_node* arg, uint32_t storage) {
  const ast_node* e = arg;
  if (ast_node_kind_of(e) == AST_BINARY && e->op == OP_INDEX) e = e->children[0];
  if (ast_node_kind_of(e) != AST_VARIABLE_REF) return false;
  // A variable reference keeps its symbol pointer in the first payload slot.
  const ast_symbol* s = reinterpret_cast<const ast_symbol*>(uintptr_t(e->payload[0]));
  return s && (qual_get(&s->qualifiers, QF_STORAGE) & storage);
}

// Extra conditions that certain built-ins, chosen by op range, put on their arguments. Type
// matching is over by now, so these concern only where an argument lives or whether it is
// constant.
ast_node* builtin_rules(checker_context* c, ast_node* call, const ast_symbol* f) {
  uint32_t op = f->op;
  const char* name = nullptr;
  if (op >= 229 && op <= 236) {
    // Without an argument or a base variable, storage is 0 and the call is refused by the same
    // test.
    ast_symbol* v = call->child_count ? ast_lvalue_base_symbol(call->children[0]) : nullptr;
    uint32_t storage = v ? qual_get(&v->qualifiers, QF_STORAGE) : 0;
    if (!(storage & (STORAGE_SHARED | STORAGE_BUFFER))) {
      name = name_of(c, f);
      message_log_error_at(c->log, MSG_L0001, call,
                           "In function '%s' parameter 1 must be either a buffer or a shared variable.\n", name);
      return nullptr;
    }
    // Marks the shared variable itself, so later code can tell that it was passed to one of these
    // functions. Buffer variables are not marked.
    if (storage & STORAGE_SHARED) v->descriptor = uint16_t(v->descriptor | SYMBOL_ATOMIC_SHARED);
  } else if (op == 253 || op == 254 || (op >= 258 && op <= 260)) {
    // Ops 258 to 260 accept inputs only, while 253 and 254 accept inputs and outputs. The same
    // flag picks the wording of the message.
    bool in_only = op >= 258;
    if (!call->child_count ||
        !variable_with_storage(call->children[0], in_only ? STORAGE_IN : (STORAGE_IN | STORAGE_OUT))) {
      name = name_of(c, f);
      message_log_error_at(c->log, MSG_L0001, call,
                           "Parameter 1 in function '%s' must be a variable or array element qualified with %s.\n",
                           name, in_only ? "'in'" : "'in' or 'out'");
      return nullptr;
    }
  } else if (op >= 255 && op <= 257) {
    if (call->child_count < 2 || !ast_is_constant_value(call->children[0]) ||
        !ast_is_constant_value(call->children[1])) {
      name = name_of(c, f);
      message_log_error_at(c->log, MSG_L0001, call, "Both parameters of function '%s' must be constant.\n", name);
      return nullptr;
    }
  }
  return call;
}

// lessThan and its relatives become the typed comparison operators.
void comparison_as_operator(ast_node* call, uint32_t op) {
  // Each row is one function, starting at op 121, and the columns are float, signed and unsigned
  // operands. Op 123 on uint arguments reads row 2, column 2, and gives operator 32. The last two
  // rows repeat their integer entry because equality does not depend on sign.
  static const uint32_t kOps[6][3] = {{33, 25, 29}, {34, 26, 30}, {38, 28, 32},
                                      {37, 27, 31}, {35, 23, 23}, {36, 24, 24}};
  // Op 127 takes one operand, so it becomes a unary node and has no row in the table.
  if (op == 127) {
    ast_node_set_kind(call, AST_UNARY);
    call->op = 5;
    return;
  }
  // The first operand is enough to pick the column, since the overload has already been matched by
  // exact types.
  const ast_type* t = call->children[0]->type;
  uint32_t column = t->kind == TYPE_FLOAT ? 0 : t->is_unsigned ? 2 : 1;
  ast_node_set_kind(call, AST_BINARY);
  call->op = kOps[op - 121][column];
}

}  // namespace

// ---------------------------------------------------------------------------
// constructors

ast_node* check_constructor(checker_context* c, ast_node* node) {
  // Returning the node unchanged means either that it is valid or that a type is absent, in which
  // case there is nothing to check. Null means it was refused here or that sizing an array failed.
  ast_type* T = node->type;
  uint32_t n = node->child_count;
  if (!T) return node;
  if (n == 0) return fail(c, S0009, node, "Too few arguments for constructor\n");
  for (uint32_t i = 0; i < n; ++i)
    if (!node->children[i] || !node->children[i]->type) return node;
  const ast_type* first = node->children[0]->type;
  // One scalar may fill a whole vector or matrix, and one matrix may build another of a different
  // size. These forms must leave before the component count: vec4(1.0) supplies 1 component of 4
  // and would be reported as too few.
  if (n == 1) {
    if (T->kind == TYPE_MATRIX && (first->kind == TYPE_MATRIX || is_scalar(first))) return node;
    if (is_component_kind(T) && T->dims.vector_size > 1 && is_scalar(first)) return node;
  }
  if (T->kind == TYPE_UNRESOLVED_ARRAY) {
    // An unsized array takes its length from the arguments, so float[](a, b, c) gets 3. The call
    // may replace node->type, so T has to be read again.
    if (!resolve_array_sizes(c, &node->type, n, first, node->position)) return nullptr;
    T = node->type;
  }
  if (T->kind == TYPE_ARRAY && T->dims.count < n) {
    message_log_error_at(c->log, MSG_L0001, node, "Too many elements in the array initializer\n");
    return nullptr;
  }
  // Arguments are consumed until W components are covered. vec4(vec3, vec2) stops at 5 and is
  // accepted, since the last argument may be used in part. vec2(vec4, float) is full after one
  // argument, and the second is then reported as unused.
  uint64_t W = ast_type_component_count(T), sum = 0;
  uint32_t used = 0;
  while (sum < W) {
    if (used == n) return fail(c, S0009, node, "Too few arguments for constructor\n");
    const ast_type* a = node->children[used]->type;
    if (T->kind == TYPE_MATRIX) {
      // A lone matrix argument has already returned above, so a matrix met here comes together
      // with other arguments.
      if (a->kind == TYPE_MATRIX) return fail(c, S0010, node, "Cannot construct a matrix from more than one matrix\n");
      if (!is_component_kind(a)) {
        message_log_error_at(c->log, S0001, node, "Cannot use arguments of type '%s' for built-in constructors\n",
                             checker_type_text(c, a));
        return nullptr;
      }
    } else if (T->kind == TYPE_ARRAY) {
      // Array elements must match exactly, signedness included, whereas vectors and matrices take
      // any component kind.
      if (!ast_type_equal(a, T->element, TYPE_EQUAL_SIGNEDNESS)) {
        message_log_error_at(c->log, S0001, node,
                             "Array constructor argument (#%d) type doesn't match the element type of the array (%s).\n",
                             int(used + 1), checker_type_text(c, T->element));
        return nullptr;
      }
    } else if (!is_component_kind(a) && !(a->kind == TYPE_MATRIX)) {
      message_log_error_at(c->log, S0001, node, "Cannot use arguments of type '%s' for built-in constructors\n",
                           checker_type_text(c, a));
      return nullptr;
    }
    uint64_t k = ast_type_component_count(a);
    if (k == 0) {
      // An argument without components (an empty struct) can never fill
      // the value; refuse it rather than count it for ever.
      message_log_error_at(c->log, S0001, node, "Cannot use arguments of type '%s' for built-in constructors\n",
                           checker_type_text(c, a));
      return nullptr;
    }
    sum += k;
    ++used;
  }
  // The loop stops as soon as the value is full, so anything left over contributes nothing and is
  // an error.
  if (used < n) return fail(c, S0008, node, "Argument unused in constructor\n");
  return node;
}

// Compares arguments with members pairwise and looks at the counts only afterwards. A type error
// among the leading pairs is therefore reported ahead of a wrong number of arguments.
ast_node* check_struct_constructor(checker_context* c, ast_node* node) {
  const ast_type* T = node->type;
  uint32_t n = node->child_count;
  if (!T) return node;
  if (n == 0) return fail(c, S0009, node, "Too few arguments for constructor\n");
  for (uint32_t i = 0; i < n; ++i)
    if (!node->children[i] || !node->children[i]->type) return node;
  uint32_t i = 0;
  for (ast_member* m = T->members; m && i < n; m = m->next, ++i) {
    ast_node* arg = node->children[i];
    if (contains_unresolved(m->type)) {
      // A member with an unsized array takes its length from the argument: the child count for a
      // constructor, otherwise the member count of the argument's type. The resolved type is
      // stored in the struct's own member, so later uses of the struct see it as well.
      int64_t size = ast_node_kind_of(arg) == AST_CONSTRUCTOR ? int64_t(arg->child_count)
                                                               : int64_t(ast_type_member_count(arg->type));
      const ast_type* inner = arg->type && arg->type->kind == TYPE_ARRAY ? arg->type->element : nullptr;
      if (!resolve_array_sizes(c, &m->type, size, inner, m->position)) return nullptr;
      if (m->type->kind == TYPE_ARRAY && int64_t(m->type->dims.count) < size) {
        message_log_error_at(c->log, MSG_L0001, node, "Too many elements in the array initializer\n");
        return nullptr;
      }
    }
    if (ast_type_equal(arg->type, m->type, TYPE_EQUAL_SIGNEDNESS)) continue;
    const ast_member* after = m->next;
    // Looks for two neighbours in each other's place, to give a clearer message. For struct { int
    // a; float b; } the arguments (1.0, 2) fit when exchanged. If a third argument exists it must
    // fit its own member, or the plain mismatch is reported.
    bool swapped = after && ast_type_equal(arg->type, after->type, TYPE_EQUAL_SIGNEDNESS) && i + 1 < n &&
                   ast_type_equal(node->children[i + 1]->type, m->type, TYPE_EQUAL_SIGNEDNESS) &&
                   (i + 2 >= n || (after->next && ast_type_equal(node->children[i + 2]->type, after->next->type,
                                                                 TYPE_EQUAL_SIGNEDNESS)));
    if (swapped) return fail(c, S0011, node, "Arguments in wrong order for structure constructor\n");
    const char* from = checker_type_text(c, arg->type);
    const char* to = checker_type_text(c, m->type);
    message_log_error_at(c->log, S0007, node, "Type mismatch, cannot convert argument #%u from '%s' to '%s'\n", i + 1,
                         from, to);
    return nullptr;
  }
  // The loop above stops at the shorter of the two lists, so the members are counted in full
  // before comparing with n.
  uint32_t members = 0;
  for (const ast_member* m = T->members; m; m = m->next) ++members;
  if (n > members) return fail(c, S0008, node, "Too many arguments for struct constructor\n");
  if (n < members) return fail(c, S0009, node, "Too few arguments for struct constructor\n");
  return node;
}

// ---------------------------------------------------------------------------
// calls

ast_node* check_call(checker_context* c, ast_node* node) {
  // Until the call is resolved, the payload holds the head of the function chain for the name. A
  // null head or an untyped argument leaves the node as it is, with no further message.
  ast_symbol* held = reinterpret_cast<ast_symbol*>(uintptr_t(node->payload[0]));
  if (!held) return node;
  for (uint32_t i = 0; i < node->child_count; ++i)
    if (!node->children[i] || !node->children[i]->type) return node;
  // A declared return type has no initializer to take a length from, hence -1 and no element type.
  if (held->type && contains_unresolved(held->type) &&
      !resolve_array_sizes(c, &held->type, -1, nullptr, held->position))
    return nullptr;
  chain_walk walk = {c, held, false};
  ast_symbol* chosen = nullptr;
  for (ast_symbol* f = chain_next(&walk); f; f = chain_next(&walk)) {
    int r = candidate_matches(c, node, f);
    if (r < 0) return nullptr;
    if (r > 0) {
      chosen = f;
      break;
    }
  }
  // This must come before the message below. A failed expansion of a built-in family ends the walk
  // early, and the call would otherwise be reported as having no matching overload.
  if (c->log->out_of_memory) return nullptr;
  if (!chosen) {
    message_log_error_at(c->log, S0001, node, "No matching overload for function '%s' found\n", name_of(c, held));
    return nullptr;
  }
  const ast_member* m = chosen->parameters;
  for (uint32_t i = 0; i < node->child_count; ++i, m = m->next) {
    uint32_t d = m->qualifiers.direction;
    // Only out and inout parameters write to the argument, so only those are tested.
    if (d != DIRECTION_OUT && d != DIRECTION_INOUT) continue;
    if (m->type->access & 1) {
      message_log_error_at(c->log, MSG_L0001, node, "In function '%s', parameter %d has both 'const' and '%s' qualifiers.\n",
                           name_of(c, chosen), int(i + 1), d == DIRECTION_OUT ? "out" : "inout");
      return nullptr;
    }
    if (!check_lvalue(c, node->children[i])) return nullptr;
  }
  if (is_builtin(chosen) && !builtin_rules(c, node, chosen)) return nullptr;
  // From here on the payload names the chosen overload instead of the chain head. For user
  // functions bind_calls_to_definitions may replace it once more.
  node->payload[0] = uintptr_t(chosen);
  // The call yields a value, so the qualifiers on the declared return type are dropped for the
  // node.
  ast_type* t = ast_type_unqualified(c->pool, chosen->type);
  if (!t) return oom(c);
  node->type = t;
  // User functions end here. The call is queued because the definition may come later in the
  // source, and the rest of the function concerns built-ins only.
  if (!is_builtin(chosen)) {
    chosen->descriptor = uint16_t(chosen->descriptor | SYMBOL_USED);
    return checker_list_add(c, &c->calls, node) ? node : nullptr;
  }
  ast_node_set_kind(node, ast_symbol_kind(chosen) == SYMBOL_BUILTIN_TEXTURE_FUNCTION ? AST_TEXTURE_CALL
                                                                                    : AST_BUILTIN_CALL);
  node->op = chosen->op;
  // Fills missing trailing arguments with 0.0. With a padded_count of 4 and two arguments, the
  // same zero node is appended twice, so a later pass that edits one of them in place changes
  // both.
  if (node->child_count < chosen->padded_count) {
    ast_node* zero = ast_new_constant(c->pool, 1);
    ast_type* ft = type_store_get_highp_raw(c->types, TYPE_FLOAT, 1);
    if (!zero || !ft) return oom(c);
    zero->type = ft;
    zero->position = node->position;
    ast_constant_slots(zero)[0] = const_bits_from_double(0.0);
    while (node->child_count < chosen->padded_count)
      if (!ast_node_append_child(c->log, node, zero, c->pool)) return oom(c);
  }
  builtin_table_ref gated = builtin_table(1);
  // Several rows may tie one op to different extensions. The loop goes on until extension_warn_use
  // returns nonzero for one of them.
  for (uint32_t r = 0; r < gated.count; ++r) {
    if (gated.rows[r].op != chosen->op || !gated.rows[r].extension) continue;
    if (extension_warn_use(c->extensions, "Extension '%s' used, function call to '%s'\n", gated.rows[r].extension,
                           name_of(c, chosen), nullptr, int32_t(node->position)))
      break;
  }
  // The ranges are tested on chosen->op, because the conversion overwrites the op and kind of the
  // node. It comes last so that the steps above still see a built-in call.
  if (chosen->op >= 121 && chosen->op <= 127 && node->child_count) comparison_as_operator(node, chosen->op);
  return node;
}

// ---------------------------------------------------------------------------
// function declarations and returns

int param_lists_match(const ast_member* a, const ast_member* b) {
  // Returns 2 for identical lists, 1 when the types agree but access or direction differs, and 0
  // for different types or counts. f(in float) against f(out float) gives 1, and against f(int)
  // gives 0.
  int result = 2;
  for (; a && b; a = a->next, b = b->next) {
    if (!ast_type_equal(a->type, b->type, TYPE_EQUAL_SIGNEDNESS)) return 0;
    if (a->type->access != b->type->access || a->qualifiers.direction != b->qualifiers.direction) result = 1;
  }
  // If either list has entries left, the counts differ and the signatures are distinct overloads.
  return a || b ? 0 : result;
}

// Handles prototypes as well as definitions; P->body tells them apart. It checks the return type,
// then the parameters, then compares P with the other declarations of the name and records which
// prototype belongs to which definition.
ast_node* check_function_definition(checker_context* c, ast_node* node) {
  ast_symbol* P = node->symbol;
  if (!P || !P->type) return node;
  // The test looks inside structs too, so in ESSL 1.00 returning a struct that holds an array is
  // refused as well.
  if (c->version == LANGUAGE_ESSL100 && contains_arrays(P->type))
    return fail(c, S0041, node, "Function returns an array.\n");
  // Storage values a return type may not carry, with the message for each. A storage of 0 matches
  // no row.
  static const struct {
    uint32_t storage;
    const char* text;
  } kStorage[] = {{16, "Input qualifier used on return type\n"},   {2, "Attribute qualifier used on return type\n"},
                  {8, "Uniform qualifier used on return type\n"},  {4096, "Buffer qualifier used on return type\n"},
                  {4, "Varying qualifier used on return type\n"},  {32, "Output qualifier used on return type\n"},
                  {1, "Const qualifier used on return type\n"},    {128, "'shared' qualifier used on return type\n"}};
  uint32_t storage = qual_get(&P->qualifiers, QF_STORAGE);
  for (const auto& row : kStorage)
    if (storage == row.storage) return fail(c, S0042, node, row.text);
  if (qual_get(&P->qualifiers, QF_MEMORY)) return fail(c, S0042, node, "Memory access qualifier used on return type\n");
  if (qual_get(&P->qualifiers, QF_INTERPOLATION))
    return fail(c, S0042, node, "Interpolation qualifier used on return type\n");
  if (P->qualifiers.word & QUAL_PRECISE) return fail(c, S0042, node, "'precise' qualifier used on return type\n");
  for (ast_member* m = P->parameters; m; m = m->next) {
    if (!resolve_array_sizes(c, &m->type, -1, nullptr, m->position)) return nullptr;
    // Sizing may have replaced the parameter's type, and the symbol used inside the body has to
    // follow it.
    if (m->symbol) m->symbol->type = m->type;
    uint32_t d = m->qualifiers.direction;
    if (d == DIRECTION_OUT || d == DIRECTION_INOUT) {
      if (ast_type_contains_sampler(m->type))
        return fail(c, MSG_L0001, node, "Samplers cannot have out or inout parameter qualifier.\n");
      // Array levels are stripped first, so an array of atomic_uint is refused too.
      if (innermost(m->type)->kind == TYPE_ATOMIC_UINT)
        return fail(c, MSG_L0001, node, "Type atomic_uint cannot have out or inout parameter qualifier.\n");
      if (ast_type_contains_image(m->type))
        return fail(c, MSG_L0001, node, "Images cannot have out or inout parameter qualifier.\n");
    }
    if (c->keywords) {
      // Parameters without a name carry a made-up one beginning "$$".
      bool unnamed = !m->name || m->name_length == 0 || (m->name_length >= 2 && m->name[0] == '$' && m->name[1] == '$');
      if (unnamed) {
        warn_extension_type_use(c->keywords, c->extensions, node->position, ast_type_base_kind(m->type),
                                "Extension '%s' used, unnamed parameter has type '%s'", nullptr);
      } else {
        // The name is needed only for the warning text, but it is not terminated in the source and
        // so has to be copied.
        char* name = pool_strndup(c->pool, m->name, uint32_t(m->name_length));
        if (!name) return oom(c);
        warn_extension_type_use(c->keywords, c->extensions, node->position, ast_type_base_kind(m->type),
                                "Extension '%s' used, parameter '%s' has type '%s'", name);
      }
    }
    // Const storage, value 1 in the table above, is allowed on a parameter although it is refused
    // on a return type.
    switch (qual_get(&m->qualifiers, QF_STORAGE)) {
      case 2: return fail(c, S0045, node, "Attribute qualifier used on function parameter\n");
      case 4: return fail(c, S0045, node, "Varying qualifier used on function parameter\n");
      case 8: return fail(c, S0045, node, "Uniform qualifier used on function parameter\n");
      case 4096: return fail(c, S0045, node, "Buffer qualifier used on function parameter\n");
      default: break;
    }
  }
  if (!resolve_array_sizes(c, &P->type, -1, nullptr, P->position)) return nullptr;
  node->type = P->type;
  // Starting at P->next keeps P from being compared with itself.
  chain_walk walk = {c, P->next, false};
  for (ast_symbol* U = chain_next(&walk); U; U = chain_next(&walk)) {
    int match = param_lists_match(P->parameters, U->parameters);
    if (match == 1) {
      // Same types but other qualifiers is an error either way. The first wording is for a
      // definition that follows a bare prototype, the second for the remaining cases.
      if (!U->body && P->body)
        message_log_error_at(c->log, S0043, node,
                             "Parameter qualifiers of function definition do not match parameter qualifiers of "
                             "function declaration for function '%s'.\n",
                             name_of(c, P));
      else
        message_log_error_at(c->log, S0023, node, "Function '%s' redeclared with different parameter qualifier(s)\n",
                             name_of(c, P));
      return nullptr;
    }
    if (match == 0) {
      // A different signature is normally a legal overload. From ESSL 3.00 on it is refused when
      // the other function is built-in.
      if (c->version >= LANGUAGE_ESSL300 && is_builtin(U)) {
        message_log_error_at(c->log, S0054, node, "Overloading built-in function '%s' not allowed\n", name_of(c, P));
        return nullptr;
      }
      continue;
    }
    // Overloads cannot differ in return type alone, so once the parameters match the return types
    // must match as well.
    if (!ast_type_equal(P->type, U->type, TYPE_EQUAL_SIGNEDNESS)) {
      message_log_error_at(c->log, S0023, node, "Function '%s' redeclared with different return type\n", name_of(c, P));
      return nullptr;
    }
    // The map leads from a prototype to its definition whichever comes first. For a prototype, a
    // definition and another prototype, the definition adds the first entry and the last prototype
    // adds its own. Repeating a bare prototype is an error only in ESSL 1.00.
    if (P->body) {
      if (U->body || is_builtin(U)) {
        message_log_error_at(c->log, S0023, node, "Function '%s' redefined\n", name_of(c, P));
        return nullptr;
      }
      if (!ptr_map_insert(&c->definitions, U, P)) return oom(c);
    } else if (U->body) {
      if (!ptr_map_insert(&c->definitions, P, U)) return oom(c);
    } else if (c->version == LANGUAGE_ESSL100) {
      message_log_error_at(c->log, S0023, node, "Function '%s' redeclared\n", name_of(c, P));
      return nullptr;
    }
  }
  // The walk may have ended early because expanding a built-in family ran out of memory, and then
  // the comparison was incomplete.
  if (c->log->out_of_memory) return nullptr;
  return node;
}

ast_node* check_return(checker_context* c, ast_node* node) {
  // Set before any check, so that a faulty return statement does not also cause a message about a
  // missing one.
  c->return_seen = 1;
  if (!node->type) return node;
  if (contains_unresolved(node->type) && !resolve_array_sizes(c, &node->type, -1, nullptr, node->position))
    return nullptr;
  // The node's own type is the function's return type, while the type of the returned expression
  // sits on the child.
  const ast_type* R = node->type;
  ast_node* value = node->child_count ? node->children[0] : nullptr;
  if (value) {
    if (R->kind == TYPE_VOID) return fail(c, S0039, node, "Function is declared void but return statement has an argument.\n");
    if (!value->type) return node;
    // The types must be equal, as there is no conversion: returning an int from a float function
    // is an error.
    if (!ast_type_equal(value->type, R, TYPE_EQUAL_SIGNEDNESS)) {
      const char* from = checker_type_text(c, value->type);
      message_log_error_at(c->log, S0042, node, "Type mismatch, cannot convert from '%s' to '%s'\n", from,
                           checker_type_text(c, R));
      return nullptr;
    }
  } else if (R->kind != TYPE_VOID) {
    return fail(c, S0038, node, "Function is declared with a return value but return statement has no argument.\n");
  }
  return node;
}

// Only functions with a body and a non-void result are reported. One return statement anywhere is
// enough to satisfy it; whether every path reaches one is not examined.
void checker_report_missing_return(checker_context* c, ast_node* node) {
  const ast_symbol* f = node->symbol;
  if (!f || !f->body || !f->type || f->type->kind == TYPE_VOID || c->return_seen) return;
  message_log_error_at(c->log, S0040, node, "Function '%s' has non-void return type but no return statement.\n",
                       name_of(c, f));
}

// Has to run after all functions have been checked, since a call may precede the definition it
// needs. Stops at the first call without a definition and returns 0.
int bind_calls_to_definitions(checker_context* c) {
  for (uint32_t i = 0; i < c->calls.count; ++i) {
    ast_node* call = c->calls.items[i];
    ast_symbol* callee = reinterpret_cast<ast_symbol*>(uintptr_t(call->payload[0]));
    // Each step moves from a prototype to a definition, so two steps end
    // any chain; the bound guards against a map that says otherwise.
    for (int steps = 0; callee && !callee->body && steps < 4; ++steps) {
      void* found = nullptr;
      if (!ptr_map_find(&c->definitions, callee, &found) || !found) {
        message_log_error_at(c->log, MSG_L0002, call, "Function '%s' not defined\n", name_of(c, callee));
        return 0;
      }
      callee = static_cast<ast_symbol*>(found);
    }
    // Reached with no body when the bound ran out. The payload has not been changed yet, so the
    // message can still name the function as it was called.
    if (!callee || !callee->body) {
      message_log_error_at(c->log, MSG_L0002, call, "Function '%s' not defined\n",
                           name_of(c, reinterpret_cast<ast_symbol*>(uintptr_t(call->payload[0]))));
      return 0;
    }
    // After this, later passes reach the body directly through the call node.
    call->payload[0] = uintptr_t(callee);
  }
  return 1;
}

// Return precision is compared in a separate pass because param_lists_match and ast_type_equal let
// such a pair through as a match. The definitions map serves only as a source of function names to
// look up.
void check_return_precisions(checker_context* c) {
  if (c->version < LANGUAGE_ESSL300 || !c->global_scope) return;
  ptr_map_iter it;
  ptr_map_iter_init(&it, &c->definitions);
  void* value = nullptr;
  for (const void* key = ptr_map_iter_next(&it, &value); key; key = ptr_map_iter_next(&it, &value)) {
    const ast_symbol* k = static_cast<const ast_symbol*>(key);
    // The lookup by name yields one symbol, and the older declarations hang off its next links.
    // That is why the loop starts at newest->next.
    ast_symbol* newest = ast_scope_lookup(c->global_scope, k->name, uint32_t(k->name_length));
    if (!newest) continue;
    for (ast_symbol* older = newest->next; older; older = older->next) {
      // Built-ins end the search, so user functions are not compared with them.
      if (is_family(older) || is_builtin(older)) break;
      // Only a result of 2 means the same function. Other overloads may have any return precision
      // they like.
      if (param_lists_match(newest->parameters, older->parameters) != 2) continue;
      // The error is logged and the loop goes on, so every older declaration that disagrees with
      // the newest is reported.
      if (qual_get(&newest->qualifiers, QF_PRECISION) != qual_get(&older->qualifiers, QF_PRECISION))
        message_log_error(c->log, S0023, int32_t(newest->position),
                          "Function '%s' redeclared with a different precision qualifier on the return type\n",
                          name_of(c, newest));
    }
  }
}
