// Unary, selection and l-value rules of the type checker.
#include <string.h>

#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/ast_node.h"
#include "frontend/ast_symbol.h"
#include "frontend/ast_type.h"
#include "frontend/checker.h"
#include "frontend/const_fold.h"
#include "frontend/parser.h"

namespace {

// Types unary operator and selection nodes and decides whether an expression may be written to.
// Rules run after the operands have types; a refusal is logged and comes back as null, which stops
// the tree walk, while .length() may come back as a new constant that takes the node's place.
// Field selection rewrites a node from source text into swizzle lanes or a member pointer, and the
// l-value walk reads that rewritten form, so it must run on checked operands. The l-value walk
// also marks the variable as written, so it is more than a query.
enum : int32_t { S0004 = 21, S0005 = 22, S0006 = 23, S0025 = 42, S0026 = 43, S0027 = 44, S0037 = 53 };
enum : uint32_t { OP_LOGICAL_NOT = 5, OP_NEGATE = 10, OP_PLUS = 11, OP_BITWISE_NOT = 57, OP_LENGTH_ = OP_LENGTH };

ast_node* fail(checker_context* c, int32_t kind, const ast_node* at, const char* text) {
  // The message goes in as an argument, not as the format, so a percent sign in it would print
  // literally.
  message_log_error_at(c->log, kind, at, "%s", text);
  return nullptr;
}

// Finishes a rule by storing the type without its qualifiers. A null type stands for a failed
// allocation in the caller, so callers pass the result of a type lookup straight in, or an
// explicit null, to get the out-of-memory report.
ast_node* typed(checker_context* c, ast_node* node, ast_type* type) {
  ast_type* t = type ? ast_type_unqualified(c->pool, type) : nullptr;
  if (!t) {
    message_log_set_out_of_memory(c->log);
    return nullptr;
  }
  node->type = t;
  return node;
}

// Finds a selector letter by its place in one of three sets that share no letter, so the first hit
// is the only one: 'z' gives set 1, component 2. Returns -1 and leaves the set alone for an
// unknown letter.
int component_of(char ch, int* set) {
  static const char* const sets[3] = {"rgba", "xyzw", "stpq"};
  for (int s = 0; s < 3; ++s) {
    const char* at = strchr(sets[s], ch);
    // strchr also matches the terminating zero, so a zero character has to be ruled out separately
    // or it would pass as component 4.
    if (ch && at) {
      *set = s;
      return int(at - sets[s]);
    }
  }
  return -1;
}

ast_node* swizzle(checker_context* c, ast_node* node, const ast_type* operand, const char* text, uint64_t length) {
  char shown[5] = {0, 0, 0, 0, 0};
  // This test must come before the copy into the five-byte buffer below, which has room for four
  // letters and a terminator.
  if (length > 4) {
    // The text is not terminated in the source; quote a bounded copy.
    char* copy = static_cast<char*>(pool_alloc(c->pool, length + 1));
    if (!copy) message_log_set_out_of_memory(c->log);
    if (copy) memcpy(copy, text, length), copy[length] = 0;
    message_log_error_at(c->log, S0026, node, "Vector swizzle \"%s\" is bigger than 4.\n", copy ? copy : "");
    return nullptr;
  }
  memcpy(shown, text, length);
  int first_set = -1;
  // An empty selector starts out as mixed, so it ends in an error instead of asking for a vector
  // of zero components.
  bool mixed = length == 0;
  uint8_t lanes[16];
  // 255 marks an unused lane; check_lvalue skips those when it looks for duplicates.
  memset(lanes, 255, sizeof(lanes));
  uint32_t count = uint32_t(ast_type_component_count(operand));
  for (uint64_t i = 0; i < length; ++i) {
    int set = -1;
    int component = component_of(text[i], &set);
    if (component < 0) {
      message_log_error_at(c->log, S0026, node, "Swizzle field selector '%c' unknown\n", text[i]);
      return nullptr;
    }
    // The range depends on the operand: on a two-component vector .xz fails here, because z is
    // component 2 and the count is 2.
    if (uint32_t(component) >= count) return fail(c, S0026, node, "Swizzle field selector out of range\n");
    if (first_set >= 0 && set != first_set) mixed = true;
    if (first_set < 0) first_set = set;
    lanes[i] = uint8_t(component);
  }
  if (mixed) {
    message_log_error_at(c->log, S0025, node, "Vector swizzle \"%s\" mixes components from different sets\n", shown);
    return nullptr;
  }
  memcpy(ast_node_lanes(node), lanes, sizeof(lanes));
  node->op = OP_SWIZZLE;
  // The result keeps the operand's scalar kind and takes its size from the selector's length, so
  // .xy of a four-component vector has two components.
  ast_type* t = ast_type_resize_vector(c->types, const_cast<ast_type*>(operand), uint32_t(length));
  return typed(c, node, t);
}

// Until this rule runs, payload 0 and 1 hold the address and length of the field's name. A struct
// match overwrites them with the member's pointer and a zero, and the new op tells later readers
// which form the payload has.
ast_node* field_selection(checker_context* c, ast_node* node) {
  ast_node* operand = node->children[0];
  const ast_type* t = operand->type;
  const char* text = reinterpret_cast<const char*>(uintptr_t(node->payload[0]));
  uint64_t length = node->payload[1];
  if ((t->kind == TYPE_FLOAT || t->kind == TYPE_INT || t->kind == TYPE_BOOL) && ast_type_component_count(t) > 1)
    return swizzle(c, node, t, text, length);
  if (t->kind == TYPE_STRUCT || t->kind == TYPE_INTERFACE_BLOCK) {
    for (ast_member* m = t->members; m; m = m->next) {
      // Names are compared by length first because the selector text carries no terminator; a
      // shared prefix is therefore not a match.
      if (m->name_length != length || memcmp(m->name, text, length) != 0) continue;
      m->usage = 1;
      // The tree walk sets the read mark before it descends into a child, so it is already final
      // here. The left side of an assignment gets no mark of its own, which lets a writeonly
      // member be stored to.
      if ((node->kind & AST_READ_MARK) && (m->qualifiers.word & QUAL_WRITEONLY))
        return fail(c, S0027, node, "Cannot read from a writeonly variable\n");
      node->op = OP_MEMBER;
      node->payload[0] = uintptr_t(m);
      node->payload[1] = 0;
      return typed(c, node, m->type);
    }
    // Unrooted operands (a call's result, say) are named by their type so
    // that the failure is never silent.
    ast_symbol* base = ast_lvalue_base_symbol(operand);
    const char* owner = base ? base->name : ast_type_to_string(c->pool, t);
    int owner_length = base ? int(base->name_length) : owner ? int(strlen(owner)) : 0;
    message_log_error_at(c->log, S0026, node, "Struct \"%.*s\" has no member named \"%.*s\".\n", owner_length,
                         owner ? owner : "", int(length), text);
    return nullptr;
  }
  if (t->kind == TYPE_ARRAY || t->kind == TYPE_UNRESOLVED_ARRAY) {
    message_log_error_at(c->log, S0004, node, "Request for member \"%.*s\" of an array\n", int(length), text);
    return nullptr;
  }
  return fail(c, S0004, node, "Member reference or swizzle attempted on non-structure and non-vector\n");
}

// .length(): an int constant for a sized array; a runtime-sized array
// keeps the node for the lowering to answer.
ast_node* length_of(checker_context* c, ast_node* node) {
  // Child 0 is the array itself, so a second child can only be an argument.
  if (node->child_count > 1) return fail(c, S0004, node, ".length() operator used with arguments\n");
  const ast_type* t = node->children[0]->type;
  if (t->kind != TYPE_ARRAY) return fail(c, S0004, node, ".length() operator can be used only on an array object.\n");
  if (c->stage == STAGE_KIND_TESS_CONTROL && !c->vertices_declared)
    return fail(c, S0004, node, ".length() operator cannot be used before a 'vertices' layout declaration\n");
  if (c->stage == STAGE_KIND_GEOMETRY && !c->input_primitive_declared)
    return fail(c, S0004, node, ".length() operator cannot be used before input primitive mode layout declaration\n");
  ast_type* it = type_store_get_highp_raw(c->types, TYPE_INT, 1);
  // Passing null on purpose reuses the out-of-memory report in typed.
  if (!it) return typed(c, node, nullptr);
  // A count of zero means the size is known only at run time, so there is no constant to give and
  // the node just takes the int type.
  if (t->dims.count == 0) {
    node->type = it;
    return node;
  }
  ast_node* k = ast_new_constant(c->pool, 1);
  if (!k) return typed(c, node, nullptr);
  k->type = it;
  // The constant replaces the node in its parent, so it needs the source position for later
  // messages. An array of 7 elements yields one slot holding 7.
  k->position = node->position;
  ast_constant_slots(k)[0] = const_bits_from_int(int64_t(t->dims.count));
  return k;
}

bool symbol_is(const ast_symbol* s, const char* name) {
  size_t n = strlen(name);
  return s && s->name_length == n && memcmp(s->name, name, n) == 0;
}

// Only a direct variable reference in the tessellation control stage can qualify; an element or
// member of such an array does not.
bool per_vertex_reference(checker_context* c, const ast_node* e) {
  if (c->stage != STAGE_KIND_TESS_CONTROL || ast_node_kind_of(e) != AST_VARIABLE_REF) return false;
  const ast_symbol* s = reinterpret_cast<const ast_symbol*>(uintptr_t(e->payload[0]));
  return s && is_per_vertex_array(c->stage, s);
}

}  // namespace

int checker_per_vertex_reference(checker_context* c, const ast_node* e) { return per_vertex_reference(c, e) ? 1 : 0; }

// The walk calls this only when the operands have types, so the operand's type is read without a
// null test. An op not listed passes through unchanged.
ast_node* check_unary_operator(checker_context* c, ast_node* node) {
  if (!node->child_count) return node;
  ast_node* operand = node->children[0];
  const ast_type* t = operand->type;
  switch (node->op) {
    case OP_FIELD: return field_selection(c, node);
    case OP_LENGTH_: return length_of(c, node);
    case OP_LOGICAL_NOT:
      // A boolean vector is refused too, since the component count must be exactly one.
      if (t->kind != TYPE_BOOL || ast_type_component_count(t) != 1)
        return fail(c, S0004, node, "Operand to ! must have boolean type.\n");
      return typed(c, node, type_store_get_highp_raw(c->types, TYPE_BOOL, 1));
    case 6: case 7: case 8: case 9:
      if (!check_lvalue(c, operand)) return nullptr;
      // The l-value walk may replace the type of a variable reference with its symbol's type, so
      // the pointer taken earlier has to be read again.
      t = operand->type;
      [[fallthrough]];
    case OP_NEGATE: case OP_PLUS:
      if (t->kind != TYPE_FLOAT && t->kind != TYPE_INT && t->kind != TYPE_MATRIX)
        return fail(c, S0004, node,
                    "Arithmetic unary operations only work with integer and floating-point values.\n");
      return typed(c, node, const_cast<ast_type*>(t));
    case OP_BITWISE_NOT:
      if (t->kind != TYPE_INT)
        return fail(c, S0004, node, "The one's complement operator operands must be of signed/unsigned integer types.\n");
      return typed(c, node, const_cast<ast_type*>(t));
    default: return node;
  }
}

// Needs three typed children. The condition is checked first, then the two branches against each
// other, and then the kinds of value that cannot be selected; the first failure decides the
// message.
ast_node* check_select(checker_context* c, ast_node* node) {
  const ast_type* condition = node->children[0]->type;
  if (condition->kind != TYPE_BOOL) return fail(c, S0005, node, "?: parameter must be of boolean type.\n");
  if (ast_type_component_count(condition) != 1) return fail(c, S0005, node, "?: parameter must be of scalar type.\n");
  const ast_type* a = node->children[1]->type;
  const ast_type* b = node->children[2]->type;
  if (!ast_type_equal(a, b, TYPE_EQUAL_SIGNEDNESS))
    return fail(c, S0006, node, "2nd and 3rd parameters of ?: must have the same type.\n");
  if (ast_type_sampler_count(a, 0) || ast_type_sampler_count(b, 0))
    return fail(c, S0027, node, "Sampler can't be an l-value.\n");
  // Array levels are peeled off so that an array of atomic counters is refused like a single one.
  // Looking at one branch is enough, because both types were found equal above.
  const ast_type* inner = a;
  while (inner->kind == TYPE_ARRAY) inner = inner->element;
  if (inner->kind == TYPE_ATOMIC_UINT) return fail(c, S0027, node, "Type atomic_uint can't be an l-value.\n");
  if (ast_type_image_count(a) || ast_type_image_count(b)) return fail(c, S0027, node, "Image can't be an l-value.\n");
  return typed(c, node, const_cast<ast_type*>(a));
}

// Walks from the outermost selection down to the variable: for a[i].m.xy it visits the swizzle,
// the member, the index and then the reference. Returns 1 after recording the write, or 0 with an
// error logged, so callers need not report again.
int check_lvalue(checker_context* c, ast_node* e) {
  // An iterative walk: the l-value chain is as long as the source makes it.
  while (e) {
    uint32_t kind = ast_node_kind_of(e);
    if (kind == AST_BINARY && e->op == OP_INDEX) {
      // The rule applies where the per-vertex array itself is indexed; further indexing of one of
      // its elements is free.
      if (per_vertex_reference(c, e->children[0])) {
        const ast_node* i = e->children[1];
        // The index must be a bare reference to the variable. Any other expression leaves the
        // symbol null, and symbol_is then refuses it.
        const ast_symbol* is = ast_node_kind_of(i) == AST_VARIABLE_REF
                                   ? reinterpret_cast<const ast_symbol*>(uintptr_t(i->payload[0]))
                                   : nullptr;
        if (!symbol_is(is, "gl_InvocationID")) {
          fail(c, S0027, e, "Per-vertex output used as L-value should be indexed by gl_InvocationID.\n");
          return 0;
        }
      }
      e = e->children[0];
      continue;
    }
    if (kind == AST_UNARY && e->op == OP_MEMBER) {
      const ast_member* m = reinterpret_cast<const ast_member*>(uintptr_t(e->payload[0]));
      if (m && (m->qualifiers.word & QUAL_READONLY)) {
        fail(c, S0027, e, "Cannot modify a readonly variable\n");
        return 0;
      }
      e = e->children[0];
      continue;
    }
    if (kind == AST_UNARY && e->op == OP_SWIZZLE) {
      const uint8_t* lanes = ast_node_lanes(e);
      // One bit per component already named. For .xyx the mask goes 1, then 3, and the second x
      // finds bit 0 set.
      uint32_t seen = 0;
      for (int i = 0; i < 16; ++i) {
        if (lanes[i] == 255) continue;
        if (lanes[i] < 32 && (seen >> lanes[i]) & 1) {
          fail(c, S0037, e, "L-value swizzle contains duplicate components.\n");
          return 0;
        }
        if (lanes[i] < 32) seen |= 1u << lanes[i];
      }
      e = e->children[0];
      continue;
    }
    if (kind == AST_CONSTANT) {
      fail(c, S0027, e, "L-value is constant.\n");
      return 0;
    }
    if (kind == AST_VARIABLE_REF) {
      ast_symbol* s = reinterpret_cast<ast_symbol*>(uintptr_t(e->payload[0]));
      // Without a symbol there is nothing to write to, so the walk ends in the general error
      // below.
      if (!s) break;
      // The symbol's own type still has the access bits tested below, which an unqualified copy on
      // the node may have lost.
      e->type = s->type;
      uint8_t access = s->type ? s->type->access : 0;
      const char* refused = nullptr;
      uint32_t storage = qual_get(&s->qualifiers, QF_STORAGE);
      // The tests run from constant to local input and the first match picks the message, so a
      // constant is reported as such even when a later test would match as well.
      if ((access & 1) || storage == STORAGE_CONST) refused = "L-value is constant.\n";
      else if (access & 16) refused = "Cannot modify a readonly variable\n";
      else if (s->variable_class == 4) refused = "Cannot modify a uniform variable\n";
      else if (s->variable_class == 5 || s->variable_class == 7 || s->variable_class == 16 || s->variable_class == 18)
        refused = "Cannot modify an input variable\n";
      else if (storage == STORAGE_PIXEL_LOCAL_IN) refused = "Cannot modify a local input variable\n";
      if (refused) {
        fail(c, S0027, e, refused);
        return 0;
      }
      // Reached only after all refusals have been ruled out, so a rejected write leaves no trace
      // on the symbol.
      s->flags = uint16_t(s->flags | SYMBOL_FLAG_WRITTEN);
      if ((s->qualifiers.word & (QUAL_INVARIANT | QUAL_PRECISE)) && c->info) c->info->invariant_or_precise_written = 1;
      return 1;
    }
    break;
  }
  // Calls, arithmetic results and other nodes that name no storage end up here.
  fail(c, S0027, e, "Operand is not an lvalue.\n");
  return 0;
}
