/*
 * Gives the nodes of a shader's syntax tree a precision and adds conversion nodes where a value
 * and its reader differ. After precision_pass_init, precision_run makes an optional walk that
 * marks variables feeding precise ones, then resolves precisions from the leaves upward, and last
 * rewrites children with conversions. While resolving, a node takes the highest precision of its
 * operands and pushes it down to operands that have none; what is still open at a statement gets
 * the default of the innermost scope. Those defaults are a stack of tables under pass->head,
 * copied when a scope opens. The later steps need the earlier ones: resolving reads the precise
 * marks, and the shared size check and the conversions read resolved types.
 */
#include "frontend/precision.h"

#include <string.h>

#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/ast_node.h"
#include "frontend/ast_symbol.h"
#include "frontend/extension.h"
#include "frontend/message_kinds.h"
#include "frontend/parser.h"

// The requested precision lives in the node's kind word above the read
// mark: two bits of precision and a recorded bit. A side map keyed by node
// would hold a 16-bit count and refuse large shaders.
namespace {

// Bits 10 and 11 hold the precision and bit 12 says that one was recorded. A precision of 2 sets
// 0x1800 in the kind word.
const uint16_t RECORD_SHIFT = 10;
const uint16_t RECORD_MASK = 3u << RECORD_SHIFT;
const uint16_t RECORDED = 1u << 12;

const uint32_t EXT_SHADOW_SAMPLERS = 18;
const uint32_t TYPE_SAMPLER2DSHADOW = 11;

// The comparison range includes both ends; insert_conversions treats these operators apart from
// the others.
enum : uint32_t {
  OP_TEXTURE_SIZE = 147,
  OP_COMPARE_FIRST = 23,
  OP_COMPARE_LAST = 42,
};

bool is_expression(const ast_node* n) {
  uint32_t k = ast_node_kind_of(n);
  return k >= 32 && k <= 63;
}
bool is_statement(const ast_node* n) {
  uint32_t k = ast_node_kind_of(n);
  return k >= 64 && k <= 95;
}
bool is_declaration(const ast_node* n) {
  uint32_t k = ast_node_kind_of(n);
  return k >= 96 && k <= 127;
}

bool takes_precision(const ast_type* t) { return t && ast_type_has_precision(t); }

// Requested is what the source or the context asks for; effective is what the type then carries.
// The kind word keeps the former and the node's type the latter.
int32_t effective(const ast_type* t, int32_t requested) { return effective_precision(nullptr, t, requested); }

ast_symbol* node_symbol(const ast_node* n) { return reinterpret_cast<ast_symbol*>(uintptr_t(n->payload[0])); }

int oom(precision_pass* pass) {
  message_log_set_out_of_memory(pass->log);
  return 0;
}

// Marks the node and also gives it a type of that precision. A p of 0 is allowed: the node then
// counts as recorded but still has no precision, and default_for_expression can fill it in later.
int record(precision_pass* pass, ast_node* n, int32_t p) {
  if (!takes_precision(n->type)) return 1;
  n->kind = uint16_t((n->kind & ~RECORD_MASK) | (uint16_t(p & 3) << RECORD_SHIFT) | RECORDED);
  // A structure has no precision of its own to change; its members carry theirs.
  if (ast_type_innermost(n->type)->kind == TYPE_STRUCT) return 1;
  ast_type* t = ast_type_with_precision(pass->types, n->type, effective(n->type, p));
  if (!t) return oom(pass);
  n->type = t;
  return 1;
}

int push_down(precision_pass* pass, ast_node* n, int32_t p);

// One operand of a push-down: left alone when it has a precision of its own.
int push_into(precision_pass* pass, ast_node* c, int32_t p) {
  if (!c) return 1;
  // In a declaration of a highp variable with initializer m * 2.0 and m mediump, the product is
  // already mediump, so the push stops here and the initializer is later wrapped in a conversion.
  if (precision_recorded(c) != 0 && takes_precision(c->type)) return 1;
  bool array_constructor = ast_node_kind_of(c) == AST_CONSTRUCTOR && c->type &&
                           (c->type->kind == TYPE_ARRAY || c->type->kind == TYPE_UNRESOLVED_ARRAY);
  if (!array_constructor && !record(pass, c, p)) return 0;
  // An array constructor is not marked itself, but its elements still receive p.
  return push_down(pass, c, p);
}

int push_down(precision_pass* pass, ast_node* n, int32_t p) {
  if (!n || !n->type) return 1;
  uint32_t kind = ast_node_kind_of(n);
  if (!is_expression(n) && !is_declaration(n)) return 1;
  // Arguments of these take their precision from the parameters or members they fill, not from
  // where the result is used.
  if (kind == AST_CALL || kind == AST_STRUCT_CONSTRUCTOR) return 1;
  for (uint32_t i = 0; i < n->child_count; ++i)
    if (!push_into(pass, n->children[i], p)) return 0;
  return 1;
}

// Yields 0 both for a kind without a default and for one outside the table, so callers need a
// single test.
int32_t current_default(precision_pass* pass, const ast_type* t) {
  uint32_t kind = ast_type_base_kind(t);
  return kind < TYPE_KIND_COUNT ? pass->head->table[kind] : 0;
}

// Last resort for an expression that found no precision in itself or its context. A node whose
// type has none is skipped, but its operands are still searched, since they may need one.
int default_for_expression(precision_pass* pass, ast_node* n) {
  if (!n) return 1;
  if (!takes_precision(n->type)) {
    for (uint32_t i = 0; i < n->child_count; ++i)
      if (n->children[i] && is_expression(n->children[i]) && !default_for_expression(pass, n->children[i])) return 0;
    return 1;
  }
  if (precision_has_record(n) && precision_recorded(n) != 0) return 1;
  int32_t p = current_default(pass, n->type);
  // A constant without a default is let through and recorded with 0. For other nodes the message
  // is logged and 1 is returned, so the walk goes on and can report further expressions.
  if (p == 0 && ast_node_kind_of(n) != AST_CONSTANT) {
    message_log_error_at(pass->log, MSG_S0032, n, "no default precision defined for expression\n");
    return 1;
  }
  return record(pass, n, p) && push_down(pass, n, p);
}

// Returns the highest precision recorded among the operands that count, or 0 if none has one. It
// depends on the precision constants rising from low to high.
int32_t operands_precision(const ast_node* n) {
  uint32_t kind = ast_node_kind_of(n);
  uint32_t count = n->child_count;
  // With an index, an assignment or a texture call, the first operand alone decides: the
  // subscript, the assigned value and the coordinates do not raise the result.
  if ((kind == AST_BINARY && n->op == OP_INDEX) || kind == AST_ASSIGN || kind == AST_TEXTURE_CALL)
    count = count ? 1 : 0;
  // Bools have no precision in the language: a bool operand (a condition,
  // the argument of float(b) or vec4(any(v))) does not make the precision of
  // a value of another kind, which then comes from the context.
  uint32_t result_kind = n->type ? ast_type_base_kind(n->type) : 0;
  int32_t best = 0;
  bool lowp_int = false;
  for (uint32_t i = 0; i < count; ++i) {
    const ast_node* c = n->children[i];
    if (!c || !precision_has_record(c)) continue;
    if (result_kind != TYPE_BOOL && c->type && ast_type_base_kind(c->type) == TYPE_BOOL) continue;
    int32_t p = precision_recorded(c);
    if (p > best) best = p;
    if (p == PRECISION_LOWP && c->type && ast_type_base_kind(c->type) == TYPE_INT) lowp_int = true;
  }
  // A float or matrix made from a lowp int is raised to mediump, so float(i) with a lowp i is
  // mediump.
  if (best == PRECISION_LOWP && lowp_int && (result_kind == TYPE_FLOAT || (n->type && n->type->kind == TYPE_MATRIX)))
    best = PRECISION_MEDIUMP;
  return best;
}

// With a mediump x, x * 2.0 finds mediump on x and nothing on the constant; the product is
// recorded as mediump and the constant receives it through push_down.
int from_operands(precision_pass* pass, ast_node* n) {
  if (precision_recorded(n) != 0) return push_down(pass, n, precision_recorded(n));
  int32_t best = operands_precision(n);
  // Leaves the node open, so that an enclosing expression or statement can supply the precision.
  if (best == 0) return 1;
  return record(pass, n, best) && push_down(pass, n, best);
}

// The member a selection reads, as the resolved type of its operand holds
// it: the checker typed the selection from the declared structure, whose
// members carry no default precision yet.
const ast_member* resolved_member(const ast_node* n) {
  const ast_member* m = reinterpret_cast<const ast_member*>(uintptr_t(n->payload[0]));
  const ast_type* base = n->child_count ? n->children[0]->type : nullptr;
  if (!m || !base || (base->kind != TYPE_STRUCT && base->kind != TYPE_INTERFACE_BLOCK)) return nullptr;
  // Resolving a structure makes new member records, so a pointer match works just for the declared
  // type and the name has to serve for a copy.
  for (const ast_member* x = base->members; x; x = x->next)
    if (x == m || (x->name_length == m->name_length && !memcmp(x->name, m->name, m->name_length))) return x;
  return nullptr;
}

bool is_aggregate(const ast_type* t) {
  return t && (t->kind == TYPE_STRUCT || t->kind == TYPE_INTERFACE_BLOCK || t->kind == TYPE_ARRAY ||
               t->kind == TYPE_UNRESOLVED_ARRAY);
}

bool in_block_members(precision_pass* pass, const ast_symbol* s) {
  return pass->block_members && dict_find(pass->block_members, s->name, int32_t(s->name_length));
}

// Resolves a declared type: null (after S0032/S0033) when no precision can
// be found for a part that needs one.
ast_type* resolve_declared_type(precision_pass* pass, const ast_node* n, ast_type* type, qualifier_block* q,
                                const char* name, uint64_t length, const char* kind_word, bool parameter) {
  if (type->kind == TYPE_STRUCT || type->kind == TYPE_INTERFACE_BLOCK) {
    // The declared type may be used by other declarations with other defaults in force, so a copy
    // is resolved and the original stays as it was.
    ast_type* copy = ast_type_copy(pass->data, type);
    if (!copy) return oom(pass), nullptr;
    ast_member** tail = &copy->members;
    for (const ast_member* m = type->members; m; m = m->next) {
      ast_member* mc = static_cast<ast_member*>(pool_alloc(pass->data, sizeof(ast_member)));
      if (!mc) return oom(pass), nullptr;
      *mc = *m;
      mc->next = nullptr;
      // The layout walks the owner's list for a member's offset: the copy
      // holds this record, not the type it was copied from.
      mc->owner = copy;
      // A member's own qualifier comes first, then the current default. The result is written to
      // the copied member's qualifiers, not to the declared ones.
      mc->type = resolve_declared_type(pass, n, m->type, &mc->qualifiers, m->name, m->name_length, "member", false);
      if (!mc->type) return nullptr;
      *tail = mc;
      tail = &mc->next;
    }
    return copy;
  }
  if (type->kind == TYPE_ARRAY || type->kind == TYPE_UNRESOLVED_ARRAY) {
    // The qualifiers belong to the element, so an array of arrays passes them down until a type
    // that is neither array nor structure is reached.
    ast_type* element = resolve_declared_type(pass, n, type->element, q, name, length, kind_word, parameter);
    if (!element) return nullptr;
    ast_type* copy = ast_type_copy(pass->data, type);
    if (!copy) return oom(pass), nullptr;
    copy->element = element;
    return copy;
  }
  int32_t requested = q ? int32_t(qual_get(q, QF_PRECISION)) : 0;
  if (requested == 0) requested = current_default(pass, type);
  if (requested == 0 && takes_precision(type)) {
    char* text = static_cast<char*>(pool_alloc(pass->scratch, length + 1));
    if (!text) return oom(pass), nullptr;
    // The name comes with a length, so it is copied and terminated for the message format.
    memcpy(text, name, length);
    text[length] = 0;
    bool function = strcmp(kind_word, "function") == 0;
    message_log_error_at(pass->log, function ? MSG_S0033 : MSG_S0032, n, "no default precision defined for %s '%s'\n",
                         kind_word, text);
    return nullptr;
  }
  if (!takes_precision(type)) return type;
  bool block_member = false;
  if (!parameter && q && (qual_get(q, QF_STORAGE) & (STORAGE_UNIFORM | STORAGE_BUFFER)) && pass->block_members)
    block_member = dict_find(pass->block_members, name, int32_t(length)) != nullptr;
  int32_t given = (pass->force_highp || block_member) ? PRECISION_HIGHP : effective(type, requested);
  ast_type* result = ast_type_with_precision(pass->types, type, given);
  if (!result) return oom(pass), nullptr;
  // The qualifier keeps the requested precision even when the type was forced to highp: a mediump
  // member of a uniform block stays mediump here while its type is highp.
  if (q) qual_set(q, QF_PRECISION, uint32_t(requested));
  return result;
}

// Looks through arrays, so an array of blocks counts as well.
bool is_block_value(const ast_symbol* s) {
  uint32_t storage = qual_get(&s->qualifiers, QF_STORAGE);
  return (storage & (STORAGE_UNIFORM | STORAGE_BUFFER)) && s->type &&
         ast_type_innermost(s->type)->kind == TYPE_INTERFACE_BLOCK;
}

// Covers shared variables used atomically, and variables of no special class that mark_precise
// found to feed a precise value.
bool forced_highp_symbol(const ast_symbol* s) {
  bool shared_atomic = (qual_get(&s->qualifiers, QF_STORAGE) & STORAGE_SHARED) && (s->descriptor & SYMBOL_ATOMIC_SHARED);
  bool precise = (s->flags & SYMBOL_PRECISE_DERIVED) && s->variable_class == CLASS_NONE;
  return shared_atomic || precise;
}

ast_node* convert_node(precision_pass* pass, ast_node* parent, ast_node* operand, int32_t precision);

// The built-ins whose precision the language fixes, by operator: the
// precisions their first arguments must have and their result's precision
// (0 for umulExtended and imulExtended, which record none and push highp).
struct builtin_precision {
  // One row serves the operators from first to last, both included. An entry of 0 in args, which
  // is also what an omitted one gets, sets no demand on that argument.
  uint16_t first, last;
  int8_t result;
  int8_t args[4];
};

constexpr int8_t kL = PRECISION_LOWP, kM = PRECISION_MEDIUMP, kH = PRECISION_HIGHP;
const builtin_precision kBuiltinPrecisions[] = {
    {172, 175, kH, {kH}}, {177, 177, kH, {kH}}, {179, 179, kH, {kH}}, {183, 183, kH, {kH}}, {185, 185, kH, {kH}},
    {217, 217, kH, {kH}}, {176, 176, kH, {}}, {178, 178, kH, {}}, {182, 182, kH, {}}, {184, 184, kH, {}},
    {229, 241, kH, {}}, {256, 256, kH, {}}, {180, 180, kH, {kM}}, {181, 181, kM, {kH}}, {255, 255, kM, {}},
    {257, 257, kM, {}}, {220, 220, kL, {kH}}, {218, 219, kL, {}}, {221, 222, kH, {kH, kH}},
    {223, 224, kH, {kH, kH, kL}}, {225, 226, 0, {kH, kH, kH, kH}}, {251, 251, kH, {kH, kH, kH}},
};

const builtin_precision* builtin_precision_of(uint32_t op) {
  for (const builtin_precision& b : kBuiltinPrecisions)
    if (op >= b.first && op <= b.last) return &b;
  return nullptr;
}

// The result first, then each listed argument converted to the precision
// the built-in reads it at: these built-ins take their arguments as they
// are afterwards, so a value left at another precision would reach them
// (and their users) at the wrong width.
int resolve_fixed_builtin(precision_pass* pass, ast_node* n, const builtin_precision& b) {
  int32_t result = b.result ? b.result : PRECISION_HIGHP;
  // When the row has no result precision the node stays unrecorded, yet its arguments are still
  // pushed to highp below.
  if (b.result && !record(pass, n, result)) return 0;
  // An argument without a precision of its own (constants only) is
  // evaluated at the result's precision, but never below the one the
  // built-in reads it at; a lowp result (a bit count or index) says nothing
  // of the word it was taken from, which gets its type's default. Pushing
  // lowp there narrowed bitCount(b ? -30 : 7) to 16 bits.
  for (uint32_t i = 0; i < n->child_count; ++i) {
    ast_node* a = n->children[i];
    int32_t required = i < 4 ? b.args[i] : 0;
    // In a row with a highp result and a lowp third argument, a constant there is evaluated at
    // highp and then converted to lowp by the loop that follows.
    int32_t p = result > required ? result : required;
    if (p == PRECISION_LOWP && !required && a && a->type) {
      int32_t fallback = current_default(pass, a->type);
      if (fallback > p) p = fallback;
    }
    if (!push_into(pass, a, p)) return 0;
  }
  for (uint32_t i = 0; i < 4 && i < n->child_count; ++i) {
    ast_node* a = n->children[i];
    if (!b.args[i] || !a || !takes_precision(a->type)) continue;
    ast_node* c = convert_node(pass, n, a, b.args[i]);
    if (!c) return 0;
    // A newly made conversion needs its own record, because the walk has already passed this level
    // and will not visit it.
    if (c != a && !record(pass, c, b.args[i])) return 0;
    n->children[i] = c;
  }
  return 1;
}

// Relies on the operands being resolved already, except for a function definition, which
// resolve_tree brings here before its body. A return of 0 stops the pass.
int resolve_node(precision_pass* pass, ast_node* n) {
  uint32_t kind = ast_node_kind_of(n);
  switch (kind) {
    case AST_PRECISION_DECLARATION:
      // Changes the innermost table, so the new default holds for nodes resolved after this one
      // until that table is popped.
      precision_apply_statement(pass->head->table, n);
      return 1;
    case AST_FUNCTION_DEFINITION: {
      ast_symbol* f = n->symbol;
      if (!f) return 1;
      ast_type* ret = resolve_declared_type(pass, n, f->type, &f->qualifiers, f->name, f->name_length, "function",
                                            false);
      if (!ret) return 0;
      f->type = ret;
      n->type = ret;
      for (ast_member* m = f->parameters; m; m = m->next) {
        ast_type* t = resolve_declared_type(pass, n, m->type, &m->qualifiers, m->name, m->name_length, "parameter",
                                            true);
        if (!t) return 0;
        m->type = t;
        // References in the body read the symbol and not the parameter list, so the resolved type
        // and qualifiers are copied over.
        if (m->symbol) {
          m->symbol->type = t;
          m->symbol->qualifiers = m->qualifiers;
        }
      }
      return 1;
    }
    case AST_VARIABLE_DECLARATION: {
      ast_symbol* s = n->symbol;
      if (!s) return 1;
      uint32_t storage = qual_get(&s->qualifiers, QF_STORAGE);
      bool uniform_or_buffer = (storage & (STORAGE_UNIFORM | STORAGE_BUFFER)) != 0;
      // Set around the one call so that it also reaches members and elements resolved by
      // recursion, and cleared before the result is tested so that a failure does not leave it on.
      pass->force_highp = uniform_or_buffer && (is_block_value(s) || in_block_members(pass, s));
      ast_type* t = resolve_declared_type(pass, n, s->type, &s->qualifiers, s->name, s->name_length, "variable", false);
      pass->force_highp = 0;
      if (!t) return 0;
      s->type = t;
      int32_t p = int32_t(qual_get(&s->qualifiers, QF_PRECISION));
      if (forced_highp_symbol(s)) {
        p = PRECISION_HIGHP;
        if (takes_precision(s->type) && ast_type_innermost(s->type)->kind != TYPE_STRUCT) {
          ast_type* high = ast_type_with_precision(pass->types, s->type, PRECISION_HIGHP);
          if (!high) return oom(pass);
          s->type = high;
        }
      }
      n->type = s->type;
      // The initializer was resolved first; parts of it that found no precision now take the
      // variable's.
      if (!record(pass, n, p) || !push_down(pass, n, p)) return 0;
      // Gathered here for check_shared_size, after the type has its final form.
      if ((storage & STORAGE_SHARED) && !ptr_set_insert(&pass->shared, s)) return oom(pass);
      return 1;
    }
    default:
      break;
  }
  if (!is_expression(n)) {
    // A returned value with no precision of its own takes the declared
    // precision of the function's result.
    int32_t declared = pass->function ? int32_t(qual_get(&pass->function->qualifiers, QF_PRECISION)) : 0;
    // Has to come before the loop below: there a constant returned from a mediump function would
    // get the scope's default instead of mediump.
    if (kind == AST_RETURN && declared != 0 && n->child_count && n->children[0]) {
      ast_node* value = n->children[0];
      if (takes_precision(value->type) && precision_recorded(value) == 0 &&
          (!record(pass, value, declared) || !push_down(pass, value, declared)))
        return 0;
    }
    for (uint32_t i = 0; i < n->child_count; ++i) {
      ast_node* c = n->children[i];
      if (!c || !(is_expression(c) || is_declaration(c)) || precision_has_record(c)) continue;
      // A function whose result is qualified needs no default precision.
      int32_t result = ast_node_kind_of(c) == AST_FUNCTION_DEFINITION && c->symbol
                           ? int32_t(qual_get(&c->symbol->qualifiers, QF_PRECISION))
                           : 0;
      if (result != 0 ? !record(pass, c, result) : !default_for_expression(pass, c)) return 0;
    }
    return 1;
  }
  switch (kind) {
    case AST_UNARY:
    case AST_BINARY:
      if (n->op == OP_INDEX || n->op == OP_MEMBER) {
        // Walks from something like b.items[2].x down to b, because the variable at the root
        // decides whether the value is read from a block.
        const ast_node* base = n->children[0];
        while (base && ((ast_node_kind_of(base) == AST_BINARY && base->op == OP_INDEX) ||
                        (ast_node_kind_of(base) == AST_UNARY && base->op == OP_MEMBER)))
          base = base->children[0];
        bool block = base && ast_node_kind_of(base) == AST_VARIABLE_REF && is_block_value(node_symbol(base));
        // An aggregate part takes its resolved type so that selections
        // further down find the resolved members.
        const ast_type* operand = n->children[0] ? n->children[0]->type : nullptr;
        if (n->op == OP_INDEX && is_aggregate(n->type) && operand &&
            (operand->kind == TYPE_ARRAY || operand->kind == TYPE_UNRESOLVED_ARRAY) && is_aggregate(operand->element))
          n->type = operand->element;
        const ast_member* m = n->op == OP_MEMBER ? resolved_member(n) : nullptr;
        if (m && is_aggregate(m->type)) n->type = m->type;
        if (block) {
          // Values read from a uniform or buffer block are highp whatever their member's qualifier
          // says, which matches the type given when the block was declared.
          if (takes_precision(n->type) && !record(pass, n, PRECISION_HIGHP)) return 0;
        } else if (m && takes_precision(n->type) && qual_get(&m->qualifiers, QF_PRECISION) != 0) {
          if (!record(pass, n, int32_t(qual_get(&m->qualifiers, QF_PRECISION)))) return 0;
        }
      }
      // If a member or block set the precision above, this just pushes it down; otherwise it comes
      // from the operand selected from.
      return from_operands(pass, n);
    case AST_VARIABLE_REF: {
      ast_symbol* s = node_symbol(n);
      if (!s) return 1;
      int32_t p = forced_highp_symbol(s) || is_block_value(s) ? PRECISION_HIGHP
                                                              : int32_t(qual_get(&s->qualifiers, QF_PRECISION));
      // The declaration has replaced the symbol's type by a resolved one, so the reference picks
      // it up here.
      n->type = s->type ? s->type : n->type;
      return record(pass, n, p);
    }
    // precision_mark sets the bits alone, so recording again is what gives the constant a type of
    // that precision.
    case AST_CONSTANT:
      // A const variable's value carries the variable's precision (marked
      // by the checker); other constants take the context's.
      if (precision_recorded(n) != 0) return record(pass, n, precision_recorded(n));
      return 1;
    case AST_CALL: {
      ast_symbol* f = node_symbol(n);
      int32_t p = f ? int32_t(qual_get(&f->qualifiers, QF_PRECISION)) : 0;
      // An unqualified result uses the default in force at the call.
      if (p == 0 && n->type) p = current_default(pass, n->type);
      // The resolved return type, so that its members are read at their precision.
      if (f && ast_symbol_kind(f) == SYMBOL_FUNCTION && is_aggregate(f->type)) n->type = f->type;
      if (!record(pass, n, p)) return 0;
      const ast_member* m = f && ast_symbol_kind(f) == SYMBOL_FUNCTION ? f->parameters : nullptr;
      for (uint32_t i = 0; i < n->child_count; ++i, m = m ? m->next : nullptr) {
        ast_node* a = n->children[i];
        // An argument with a precision keeps it and is converted to the parameter's by
        // insert_conversions. The others are evaluated at the parameter's precision from the
        // start.
        if (!a || !m || !takes_precision(a->type) || precision_has_record(a)) continue;
        int32_t mp = int32_t(qual_get(&m->qualifiers, QF_PRECISION));
        if (!record(pass, a, mp) || !push_down(pass, a, mp)) return 0;
      }
      // Picks up arguments that got nothing above, such as those recorded with 0 because the
      // parameter had no qualifier.
      for (uint32_t i = 0; i < n->child_count; ++i)
        if (n->children[i] && !default_for_expression(pass, n->children[i])) return 0;
      return 1;
    }
    case AST_CONSTRUCTOR:
      // The element type gets its precision from the current default, and the operands have no say
      // in it.
      if (n->type && (n->type->kind == TYPE_ARRAY || n->type->kind == TYPE_UNRESOLVED_ARRAY)) {
        const char* name = type_kind_name(ast_type_base_kind(n->type));
        ast_type* t = resolve_declared_type(pass, n, n->type, nullptr, name, strlen(name), "variable", false);
        if (!t) return 0;
        n->type = t;
        return 1;
      }
      return from_operands(pass, n);
    case AST_STRUCT_CONSTRUCTOR: {
      if (!n->type) return 1;
      ast_type* t = resolve_declared_type(pass, n, n->type, nullptr, n->type->struct_name, uint64_t(n->type->precision),
                                          "struct", false);
      if (!t) return 0;
      n->type = t;
      const ast_member* m = t->members;
      for (uint32_t i = 0; i < n->child_count; ++i, m = m ? m->next : nullptr) {
        ast_node* a = n->children[i];
        if (!a || !m || precision_has_record(a)) continue;
        // These are the members of the type just resolved, so a member without a qualifier already
        // holds the default.
        int32_t mp = int32_t(qual_get(&m->qualifiers, QF_PRECISION));
        if (!record(pass, a, mp) || !push_down(pass, a, mp)) return 0;
      }
      for (uint32_t i = 0; i < n->child_count; ++i)
        if (n->children[i] && !default_for_expression(pass, n->children[i])) return 0;
      return 1;
    }
    case AST_BUILTIN_CALL:
      if (const builtin_precision* b = builtin_precision_of(n->op)) return resolve_fixed_builtin(pass, n, *b);
      return from_operands(pass, n);
    case AST_TEXTURE_CALL:
      if (n->op == OP_TEXTURE_SIZE) return record(pass, n, PRECISION_HIGHP) && push_down(pass, n, PRECISION_HIGHP);
      return from_operands(pass, n);
    default:
      return from_operands(pass, n);
  }
}

// Copies the whole table, so lookups need not search outer scopes and a precision statement inside
// cannot alter them. Popping just moves pass->head back; the memory stays with the scratch pool.
int push_scope(precision_pass* pass) {
  precision_scope* s = static_cast<precision_scope*>(pool_alloc(pass->scratch, sizeof(precision_scope)));
  int32_t* table = static_cast<int32_t*>(pool_alloc(pass->scratch, sizeof(int32_t) * TYPE_KIND_COUNT));
  if (!s || !table) return oom(pass);
  memcpy(table, pass->head->table, sizeof(int32_t) * TYPE_KIND_COUNT);
  s->table = table;
  s->next = pass->head;
  pass->head = s;
  return 1;
}

int resolve_tree(precision_pass* pass, ast_node* n) {
  if (!n) return 1;
  uint32_t kind = ast_node_kind_of(n);
  bool scoped = precision_opens_scope(n);
  if (scoped && !push_scope(pass)) return 0;
  int ok = 1;
  const ast_symbol* enclosing = pass->function;
  if (kind == AST_FUNCTION_DEFINITION) {
    // The signature is resolved before the children, since the body refers to the parameters and
    // its return statements read the result's qualifier.
    ok = resolve_node(pass, n);
    pass->function = n->symbol;
  }
  for (uint32_t i = 0; ok && i < n->child_count; ++i) ok = resolve_tree(pass, n->children[i]);
  // Restored before the scope is popped and also on failure, so the caller's function is in force
  // again for its next child.
  pass->function = enclosing;
  if (ok && kind != AST_FUNCTION_DEFINITION) ok = resolve_node(pass, n);
  if (scoped) pass->head = pass->head->next;
  return ok;
}

// Spreads the precise mark from a written variable to the variables read for it. The flag is
// passed by value, so what is set for one subtree does not leak to its neighbours.
int mark_precise(precision_pass* pass, ast_node* n, int flag) {
  if (!n) return 1;
  uint32_t kind = ast_node_kind_of(n);
  auto mark_if_precise = [&](ast_symbol* s) {
    if (!s) return;
    if (qual_precise(&s->qualifiers) || qual_invariant(&s->qualifiers))
      s->flags = uint16_t(s->flags | SYMBOL_PRECISE_DERIVED);
    if (s->flags & SYMBOL_PRECISE_DERIVED) flag = 1;
  };
  if (kind == AST_ASSIGN) mark_if_precise(ast_lvalue_base_symbol(n));
  if (kind == AST_VARIABLE_DECLARATION) mark_if_precise(n->symbol);
  if (kind == AST_VARIABLE_REF && flag) {
    ast_symbol* s = node_symbol(n);
    if (s) s->flags = uint16_t(s->flags | SYMBOL_PRECISE_DERIVED);
  }
  // Arguments are not marked through a call, whatever uses its result.
  if (kind == AST_CALL || kind == AST_BUILTIN_CALL || kind == AST_TEXTURE_CALL) flag = 0;
  // Goes from last to first so that uses come before definitions. In b = a * 2; p = b; with a
  // precise p, the second statement marks b, and the first then finds b marked and marks a.
  for (uint32_t i = n->child_count; i-- > 0;)
    if (!mark_precise(pass, n->children[i], flag)) return 0;
  return 1;
}

// Returns the operand itself when nothing has to change. Callers test for a null operand
// beforehand, because they read a null result as out of memory.
ast_node* convert_node(precision_pass* pass, ast_node* parent, ast_node* operand, int32_t precision) {
  if (!operand || !takes_precision(operand->type)) return operand;
  int32_t target = effective(operand->type, precision);
  if (ast_type_base_precision(operand->type) == target) return operand;
  if (ast_type_innermost(operand->type)->kind == TYPE_STRUCT) return operand;
  ast_type* t = ast_type_with_precision(pass->types, operand->type, target);
  if (!t) return oom(pass), nullptr;
  ast_node* c;
  // A matrix is converted by a constructor with one argument; other types use a conversion
  // operator.
  if (operand->type->kind == TYPE_MATRIX) {
    c = ast_new_constructor(pass->data, 1);
    if (c) {
      c->children[0] = operand;
      c->type = t;
    }
  } else {
    c = ast_new_conversion(pass->data, OP_CONVERSION, operand, t);
    if (c) c->type = t;
  }
  if (!c) return oom(pass), nullptr;
  c->position = parent->position;
  return c;
}

// The operands of these operators keep their own precision, because the result's precision says
// nothing about the width they are read at.
bool converts_nothing(uint32_t op) {
  return op == OP_MEMBER || (op >= 43 && op <= 48) || op == 50 || op == OP_FIELD || op == OP_LENGTH ||
         op == OP_SWIZZLE;
}

// Works from the children up and returns the node to put in its place, which may be a conversion
// wrapped around it. Null stops the pass.
ast_node* insert_conversions(precision_pass* pass, ast_node* n) {
  if (!n) return n;
  uint32_t kind = ast_node_kind_of(n);
  // Saved because return statements below read the enclosing function's type from the pass.
  ast_type* saved_return = pass->return_type;
  if (kind == AST_FUNCTION_DEFINITION && n->symbol) pass->return_type = n->symbol->type;
  for (uint32_t i = 0; i < n->child_count; ++i) {
    if (!n->children[i]) continue;
    ast_node* c = insert_conversions(pass, n->children[i]);
    if (!c) return nullptr;
    n->children[i] = c;
  }
  if (kind == AST_FUNCTION_DEFINITION) pass->return_type = saved_return;
  int32_t own = n->type && takes_precision(n->type) ? ast_type_base_precision(n->type) : 0;
  // Replaces one child by its converted form. A missing child or a p of 0 counts as done, so the
  // cases below need no tests of their own.
  auto convert = [&](uint32_t i, int32_t p) -> bool {
    if (i >= n->child_count || !n->children[i] || p == 0) return true;
    ast_node* c = convert_node(pass, n, n->children[i], p);
    if (!c) return false;
    n->children[i] = c;
    return true;
  };
  switch (kind) {
    case AST_UNARY:
    case AST_BINARY:
    case AST_ASSIGN:
    case AST_BUILTIN_CALL: {
      uint32_t op = n->op;
      if (op >= OP_COMPARE_FIRST && op <= OP_COMPARE_LAST && n->child_count && n->children[0]) {
        const ast_type* first = n->children[0]->type;
        if (!takes_precision(first) || first->kind == TYPE_MATRIX) break;
        // The operands are brought to the precision recorded on the comparison and not to that of
        // its result type, which can differ because the two have different kinds.
        int32_t p = effective(first, precision_recorded(n));
        for (uint32_t i = 0; i < n->child_count; ++i)
          if (!convert(i, p)) return nullptr;
        if (own && p != own) {
          ast_type* former = n->type;
          ast_type* t = ast_type_with_precision(pass->types, n->type, p);
          if (!t) return oom(pass), nullptr;
          n->type = t;
          // The comparison now yields p, while its users were resolved against the former type, so
          // the result is converted back and this wrapper takes the node's place.
          ast_node* back = ast_new_conversion(pass->data, OP_CONVERSION, n, former);
          if (!back) return oom(pass), nullptr;
          back->type = former;
          back->position = n->position;
          return back;
        }
        break;
      }
      if (op == OP_INDEX) {
        // The subscript keeps its own precision; just the indexed value has to match the result.
        if (!convert(0, own)) return nullptr;
        break;
      }
      // The ranges 172 to 185 and 217 to 226 are rows of the fixed table, whose arguments
      // resolve_fixed_builtin has converted. Using the result's precision here would undo that:
      // operator 180 reads mediump and returns highp.
      if (converts_nothing(op) || (kind == AST_BUILTIN_CALL && ((op >= 172 && op <= 185) || (op >= 209 && op <= 211) ||
                                                                 (op >= 217 && op <= 226))))
        break;
      for (uint32_t i = 0; i < n->child_count; ++i)
        if (!convert(i, own)) return nullptr;
      break;
    }
    case AST_VECTOR_COMBINE:
      for (uint32_t i = 0; i < n->child_count; ++i)
        if (!convert(i, own)) return nullptr;
      break;
    case AST_SELECT:
      // Child 0, the condition, is left as it is; the two values must match the result.
      if (!convert(1, own) || !convert(2, own)) return nullptr;
      break;
    case AST_CALL: {
      ast_symbol* f = node_symbol(n);
      const ast_member* m = f && ast_symbol_kind(f) == SYMBOL_FUNCTION ? f->parameters : nullptr;
      for (uint32_t i = 0; i < n->child_count && m; ++i, m = m->next)
        if (takes_precision(m->type) && !convert(i, ast_type_base_precision(m->type))) return nullptr;
      break;
    }
    case AST_STRUCT_CONSTRUCTOR: {
      const ast_member* m = n->type ? n->type->members : nullptr;
      for (uint32_t i = 0; i < n->child_count && m; ++i, m = m->next)
        if (takes_precision(m->type) && !convert(i, ast_type_base_precision(m->type))) return nullptr;
      break;
    }
    case AST_RETURN:
      if (pass->return_type) {
        n->type = pass->return_type;
        if (takes_precision(n->type) && !convert(0, ast_type_base_precision(n->type))) return nullptr;
      }
      break;
    case AST_VARIABLE_DECLARATION:
      // Child 0 is the initializer; without one, convert does nothing.
      if (n->symbol && takes_precision(n->symbol->type) && !convert(0, ast_type_base_precision(n->symbol->type)))
        return nullptr;
      break;
    default:
      break;
  }
  return n;
}

int check_shared_size(precision_pass* pass, ast_node* root) {
  uint64_t total = 0;
  ptr_set_iter it;
  ptr_set_iter_init(&it, &pass->shared);
  while (const void* item = ptr_set_iter_next(&it)) {
    const ast_symbol* s = static_cast<const ast_symbol*>(item);
    total += ast_type_size(s->type, 0, 0, LAYOUT_STD140);
  }
  // A total of exactly 32768 bytes passes, one byte more is an error. Sizes are taken with the
  // std140 layout, padding included.
  if (total <= 32768) return 1;
  message_log_error_at(pass->log, MSG_L0001, root, "Too many shared variables declared\n");
  return 0;
}

}  // namespace

// Gives 0 both for a node never recorded and for one recorded with no precision;
// precision_has_record tells them apart.
int32_t precision_recorded(const ast_node* node) { return (node->kind & RECORD_MASK) >> RECORD_SHIFT; }
int precision_has_record(const ast_node* node) { return (node->kind & RECORDED) != 0; }

int precision_opens_scope(const ast_node* node) {
  return is_statement(node) || (ast_node_kind_of(node) == AST_SCOPE && node->scope);
}

// The low 32 bits of the payload are the type kind and the high 32 bits the precision:
// 0x0000000200000005 sets entry 5 to 2. A kind outside the table is ignored.
void precision_apply_statement(int32_t* table, const ast_node* statement) {
  uint32_t type_kind = uint32_t(statement->payload[0]);
  if (type_kind < TYPE_KIND_COUNT) table[type_kind] = int32_t(statement->payload[0] >> 32);
}

// Sets the bits and leaves the type alone, unlike record. A precision of 0 changes nothing, so an
// earlier mark survives.
void precision_mark(ast_node* node, int32_t precision) {
  if (precision == 0) return;
  node->kind = uint16_t((node->kind & ~RECORD_MASK) | (uint16_t(precision & 3) << RECORD_SHIFT) | RECORDED);
}

int32_t precision_of_operands(const ast_node* node) { return operands_precision(node); }

int precision_builtin_is_fixed(uint32_t op) { return builtin_precision_of(op) != nullptr; }

// Walks the declared type and the value side by side down to the single constants. resolve_node
// later finds the marks and keeps them instead of using the context's precision.
void precision_mark_constant_value(const int32_t* defaults, const ast_type* type, const qualifier_block* qualifiers,
                                   ast_node* value) {
  if (!value || !type) return;
  uint32_t kind = ast_node_kind_of(value);
  if (type->kind == TYPE_STRUCT) {
    if (kind != AST_STRUCT_CONSTRUCTOR) return;
    const ast_member* m = type->members;
    // Each member uses its own qualifiers, and the ones passed in for the whole structure are not
    // applied to it.
    for (uint32_t i = 0; i < value->child_count && m; ++i, m = m->next)
      precision_mark_constant_value(defaults, m->type, &m->qualifiers, value->children[i]);
    return;
  }
  if ((type->kind == TYPE_ARRAY || type->kind == TYPE_UNRESOLVED_ARRAY) && kind == AST_CONSTRUCTOR) {
    for (uint32_t i = 0; i < value->child_count; ++i)
      precision_mark_constant_value(defaults, type->element, qualifiers, value->children[i]);
    return;
  }
  if (kind != AST_CONSTANT || !takes_precision(type)) return;
  uint32_t base = ast_type_base_kind(type);
  // Bools stay unmarked, and the second test keeps the lookup in the defaults within the table.
  if (base == TYPE_BOOL || base >= TYPE_KIND_COUNT) return;
  int32_t p = qualifiers ? int32_t(qual_get(qualifiers, QF_PRECISION)) : 0;
  if (p == 0 && defaults) p = defaults[base];
  precision_mark(value, p);
}

ast_type* precision_for_target(type_store* types, ast_type* type, int32_t requested) {
  return ast_type_with_precision(types, type, effective(type, requested));
}

int precision_pass_init(precision_pass* pass, mem_pool* data, mem_pool* scratch, extension_state* ext,
                        type_store* types, message_log* log, string_dict* block_members) {
  memset(pass, 0, sizeof(*pass));
  pass->data = data;
  pass->scratch = scratch;
  pass->ext = ext;
  pass->types = types;
  pass->log = log;
  pass->block_members = block_members;
  ptr_set_init(&pass->shared, data);
  int32_t* table = static_cast<int32_t*>(pool_alloc(data, sizeof(int32_t) * TYPE_KIND_COUNT));
  if (!table) return oom(pass);
  bool fragment = ext->stage_kind == STAGE_KIND_FRAGMENT || ext->stage_kind == STAGE_KIND_BLEND;
  // In a fragment or blend stage float has no default: a shader that uses an unqualified float
  // without a precision statement gets an error, not a guess.
  table[TYPE_FLOAT] = fragment ? 0 : PRECISION_HIGHP;
  table[TYPE_INT] = fragment ? PRECISION_MEDIUMP : PRECISION_HIGHP;
  table[TYPE_BOOL] = PRECISION_MEDIUMP;
  table[TYPE_SAMPLER2D] = PRECISION_LOWP;
  table[TYPE_SAMPLERCUBE] = PRECISION_LOWP;
  table[TYPE_SAMPLEROESEXTERNAL] = PRECISION_LOWP;
  table[TYPE_ATOMIC_UINT] = PRECISION_HIGHP;
  // The bottom scope is part of the pass itself and is not popped, so pass->head is never null.
  pass->bottom.table = table;
  pass->head = &pass->bottom;
  return 1;
}

int precision_run(precision_pass* pass, ast_node* root, int precise) {
  if (extension_enabled(pass->ext, EXT_SHADOW_SAMPLERS) != EXTENSION_DISABLED)
    pass->bottom.table[TYPE_SAMPLER2DSHADOW] = PRECISION_LOWP;
  // Has to come before resolving, where forced_highp_symbol reads the marks it leaves.
  if (precise && !mark_precise(pass, root, 0)) return 0;
  pass->head = &pass->bottom;
  if (!resolve_tree(pass, root)) return 0;
  // Needs the set of shared variables that resolving has just filled.
  if (!check_shared_size(pass, root)) return 0;
  return insert_conversions(pass, root) != nullptr;
}
