// Qualifier comparison, interface location rules, the multiview
// view-dependence rule and the call-graph order of the functions.
#include "frontend/program_checks.h"

#include <string.h>

#include "support/hash_table.h"
#include "support/list.h"
#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/ast_node.h"
#include "frontend/ast_symbol.h"
#include "frontend/ast_type.h"
#include "frontend/extension.h"
#include "frontend/message_kinds.h"
#include "frontend/parser.h"
#include "frontend/translation_unit.h"

namespace {

// Stands for "no location given" in a qualifier block. It must be tested before a location enters
// arithmetic, because as a number it would fail the range checks.
enum : uint64_t { LOCATION_UNSET = 0xffff };
// Compared with the result of ast_symbol_builtin_id, so these must stay equal to the ids the
// built-in symbols carry.
enum : uint32_t { BUILTIN_VIEW_ID = 72, BUILTIN_POSITION = 64 };

bool field_equal(uint32_t a, uint32_t b, uint32_t mask) { return (a & mask) == (b & mask); }

uint32_t storage_of(const ast_symbol* s) { return qual_get(&s->qualifiers, QF_STORAGE); }

bool is_local_storage_output(const ast_symbol* s) {
  uint32_t storage = storage_of(s);
  return storage == STORAGE_PIXEL_LOCAL || storage == STORAGE_PIXEL_LOCAL_OUT;
}

// Looks through array types, so an array of blocks counts as a block too.
bool is_block(const ast_symbol* s) { return s->type && ast_type_innermost(s->type)->kind == TYPE_INTERFACE_BLOCK; }

bool written(const ast_symbol* s) { return (s->flags & SYMBOL_FLAG_WRITTEN) != 0; }

// Names are held as pointer and length, while the %s in the messages needs a terminated string.
// Callers treat a null result as out of memory.
const char* name_copy(location_checker* c, const char* name, uint64_t length) {
  return pool_strndup(c->pool, name, uint32_t(length));
}

// Slots [location, location + count) within 64 bits; the count of a large
// array would otherwise shift past the mask's width.
uint64_t slot_mask(uint64_t location, uint64_t count) {
  // Slots past bit 63 drop out: location 62 with count 4 gives 0xF << 62, which leaves bits 62 and
  // 63. The early return also keeps the shift below the word width.
  if (location >= 64 || count == 0) return 0;
  uint64_t span = count >= 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1;
  return span << location;
}

// Index of the top set bit, found by shifting until nothing is left: 0b1010 gives 3, and 0 gives
// -1.
int highest_bit(uint64_t v) {
  int bit = -1;
  while (v) {
    ++bit;
    v >>= 1;
  }
  return bit;
}

}  // namespace

// A resolved array carries its length in dims. Otherwise the length is read from the size
// expression if that is already a constant, and anything else counts as one element. The type must
// not be null, since its kind is read at once.
uint64_t interface_array_length(const ast_type* t) {
  if (t->kind == TYPE_ARRAY) return t->dims.count;
  const ast_node* size = t->size_expression;
  if (size && ast_node_kind_of(size) == AST_CONSTANT) return size->payload[0];
  return 1;
}

namespace {

uint64_t array_length(const ast_type* t) { return interface_array_length(t); }

bool is_array(const ast_type* t) { return t && (t->kind == TYPE_ARRAY || t->kind == TYPE_UNRESOLVED_ARRAY); }

// Locations a member covers, counting unresolved arrays by their constant size.
uint64_t location_count(const ast_type* t) {
  // Nested unresolved arrays multiply: length 3 of length 2 of a one-slot element covers 3 * 2 * 1
  // = 6 locations.
  if (t && t->kind == TYPE_UNRESOLVED_ARRAY) return array_length(t) * location_count(t->element);
  return ast_type_vector_count(t);
}

// Declaration order of a list that holds the latest declaration first.
uint32_t reversed(list_node* head, ast_symbol** out, uint32_t capacity) {
  // The first pass counts at most capacity nodes and the second fills the array from its end. In a
  // list longer than capacity it is the earliest declarations that are left out, because they sit
  // at the tail.
  uint32_t n = 0;
  for (list_node* l = head; l && n < capacity; l = l->next) ++n;
  uint32_t i = n;
  for (list_node* l = head; l && i > 0; l = l->next) out[--i] = tu_symbol(l);
  return n;
}

}  // namespace

// Compares only the groups whose bits are set in mask, so differences elsewhere are ignored and a
// mask of 0 yields equal. Groups packed into word go through the table, where QB_PRECISION for
// instance compares bits 19 to 21; those with fields of their own are tested one by one.
int qualifier_blocks_equal(uint32_t mask, const qualifier_block* a, const qualifier_block* b) {
  struct group {
    uint32_t bit;
    uint32_t word_mask;
  };
  static const group kWordGroups[] = {
      {QB_STORAGE, QUAL_STORAGE_MASK}, {QB_INTERPOLATION, 3u << 13}, {QB_AUXILIARY, 3u << 15},
      {QB_PRECISION, 7u << 19},        {QB_PACKING, 3u << 28},       {QB_ROW_MAJOR, 1u << 30},
      {QB_PRECISE, 1u << 17},          {QB_INVARIANT, 1u << 18},
  };
  for (const group& g : kWordGroups)
    if ((mask & g.bit) && !field_equal(a->word, b->word, g.word_mask)) return 0;
  if ((mask & QB_DIRECTION) && a->direction != b->direction) return 0;
  if ((mask & QB_WORD2_LOW) && !field_equal(a->word2, b->word2, 0xfu)) return 0;
  if ((mask & QB_LOCATION) && a->location != b->location) return 0;
  if ((mask & QB_BINDING) && a->binding != b->binding) return 0;
  if ((mask & QB_OFFSET) && a->offset != b->offset) return 0;
  if ((mask & QB_LOCAL_SIZE) && (a->local_size_x != b->local_size_x || a->local_size_y != b->local_size_y ||
                                 a->local_size_z != b->local_size_z))
    return 0;
  return 1;
}

// Settles the locations of one block's members and writes the derived ones back into them. Mode 0:
// the block has a location and members count on from it. Mode 1: the first member has one, so each
// must. Mode 2: neither has one, so no member may. The bound is exclusive: a maximum of 16 admits
// 0 to 15.
int check_block_member_locations(location_checker* c, ast_symbol* block, uint32_t maximum) {
  const ast_type* type = ast_type_innermost(block->type);
  ast_member* first = type->members;
  if (!first) return 1;
  uint32_t mode;
  uint64_t next = 0;
  if (block->qualifiers.location != LOCATION_UNSET) {
    mode = 0;
    next = block->qualifiers.location;
  } else {
    mode = first->qualifiers.location == LOCATION_UNSET ? 2 : 1;
  }
  uint64_t used = 0;
  for (ast_member* m = first; m; m = m->next) {
    uint64_t count = location_count(m->type);
    uint64_t location;
    // In mode 0, take a block at location 2 with members covering 1 and 4 slots, then one
    // explicitly at 9 covering 1, then one without a location. They get 2, 3, 9 and 10, since an
    // explicit location restarts the count.
    if (m->qualifiers.location == LOCATION_UNSET) {
      if (mode == 1) {
        message_log_error(c->log, MSG_S0060, int32_t(m->position),
                          "Location must be specified for all members because the first member has a location "
                          "specified.\n");
        return 0;
      }
      // Without locations there is no slot to record or to compare with the maximum.
      if (mode == 2) continue;
      location = next;
      m->qualifiers.location = location;
      next += count;
    } else {
      if (mode == 2) {
        message_log_error(c->log, MSG_S0060, int32_t(m->position),
                          "Location must not be specified for any of the member because the first member does "
                          "not have a location specified.\n");
        return 0;
      }
      location = m->qualifiers.location;
      if (mode == 0) next = location + count;
    }
    // Every slot the member covers must lie below the maximum; the first
    // one that does not is the one reported.
    uint64_t last = count ? location + count - 1 : location;
    if (last >= maximum) {
      // With a maximum of 16, a member at 14 covering 4 slots ends at 17 and is reported as 16,
      // the first slot outside. A member that starts at 20 is reported as 20.
      uint64_t reported = location >= maximum ? location : maximum;
      message_log_error(c->log, MSG_S0059, int32_t(m->position),
                        "Invalid layout qualifier ('location = %lld', maximum allowed value is %d)'\n",
                        (long long)reported, int(maximum) - 1);
      return 0;
    }
    // The bound has been checked by now. With the maximums used in this file, 15 and 16, the slots
    // therefore fit the 64-bit mask and none are cut off.
    uint64_t slots = slot_mask(location, count);
    if (used & slots)
      message_log_error(c->log, MSG_S0059, int32_t(m->position),
                        "Invalid layout qualifier ('location = %u' specified earlier in the block).'\n",
                        unsigned(highest_bit(used & slots)));
    used |= slots;
  }
  return 1;
}

// Tests one fragment output location against the claims made so far and, if it is free, claims it
// for the variable. Arrays and blocks call this once per element or member, so one variable may
// own several slots. Returns 0 after logging an error or on failed allocation.
int check_output_location(location_checker* c, ast_symbol* variable, const char* name, uint64_t name_length,
                          uint64_t location, uint32_t state) {
  // Must come before the slot lookup below, which uses the location as an index.
  if (location > 3) {
    const char* text = name_copy(c, name, name_length);
    if (!text) return message_log_set_out_of_memory(c->log), 0;
    message_log_error(c->log, MSG_S0059, int32_t(variable->position),
                      "Invalid layout qualifier ('location = %lld', maximum allowed value is %d) for variable "
                      "'%s'\n",
                      (long long)location, 3, text);
    return 0;
  }
  location_slot& slot = c->slots[location];
  // A written local storage output is placed in slot 0 by check_io_locations before any regular
  // output is looked at. Finding one there means it lays claim to all the locations, not just the
  // first.
  ast_symbol* block_owner = c->slots[0].owner;
  bool block_claim = block_owner && is_local_storage_output(block_owner);
  // Names starting with '<' go through the same conflict checks but never take a slot.
  bool internal = name_length > 0 && name[0] == '<';
  // Slots owned by a local storage output are let through here, as they get their own message
  // below.
  if (slot.state != LOCATION_FREE && slot.owner && !is_local_storage_output(slot.owner)) {
    const char* text = name_copy(c, name, name_length);
    if (!text) return message_log_set_out_of_memory(c->log), 0;
    message_log_error(c->log, MSG_S0059, int32_t(variable->position),
                      "Invalid layout qualifier ('location = %lld') for variable '%s'. Same location value was "
                      "used earlier\n",
                      (long long)location, text);
    return 0;
  }
  // An occupied slot names its own owner; a free one falls back to the local storage output in
  // slot 0. With neither, there is no conflict to report.
  ast_symbol* owner = slot.state != LOCATION_FREE ? slot.owner : block_claim ? block_owner : nullptr;
  // Declaring a regular output beside the local storage block is accepted; only writing to both is
  // an error.
  if (owner && (slot.state != LOCATION_FREE || block_claim) && written(variable)) {
    const char* text = name_copy(c, name, name_length);
    const char* other = name_copy(c, owner->name, owner->name_length);
    if (!text || !other) return message_log_set_out_of_memory(c->log), 0;
    message_log_error(c->log, MSG_L0001, int32_t(variable->position),
                      "It is an error to write to the regular output variable '%s' and the local storage block "
                      "'%s'\n",
                      text, other);
    return 0;
  }
  // While a local storage output holds slot 0 nothing is recorded, so it stays visible there for
  // the outputs that follow.
  if (!block_claim && !internal) {
    slot.owner = variable;
    slot.state = state;
  }
  return 1;
}

// Checks block locations on the stage's interface lists, then, for fragment shaders only, assigns
// the colour outputs. It stops at the first check that fails. The slots in the checker are read
// before they are filled, so the caller must hand them over free, and one checker serves one unit.
int check_io_locations(location_checker* c, translation_unit* unit) {
  if (c->stage == STAGE_KIND_COMPUTE) return 1;
  const uint32_t kBlockLists[] = {TU_VERTEX_OUT, TU_PER_VERTEX_OUT, TU_PATCH_OUT};
  if (c->stage == STAGE_KIND_FRAGMENT) {
    for (list_node* l = unit->lists[TU_FRAGMENT_IN]; l; l = l->next)
      if (is_block(tu_symbol(l)) && !check_block_member_locations(c, tu_symbol(l), 15)) return 0;
  } else {
    for (uint32_t list : kBlockLists)
      for (list_node* l = unit->lists[list]; l; l = l->next)
        if (is_block(tu_symbol(l)) && !check_block_member_locations(c, tu_symbol(l), 16)) return 0;
    return 1;
  }
  enum { MAX_OUTPUTS = 256 };
  ast_symbol* outputs[MAX_OUTPUTS];
  // The list holds the latest declaration first. Taking the outputs in source order puts a
  // conflict message on the later of two declarations.
  uint32_t n = reversed(unit->lists[TU_FRAGMENT_OUT], outputs, MAX_OUTPUTS);
  for (uint32_t i = 0; i < n; ++i) {
    // This pass runs ahead of the claims below because check_output_location looks for the local
    // storage output in slot 0. Only the first such output counts, and it takes the slot only if
    // the shader writes it.
    if (is_local_storage_output(outputs[i])) {
      if (written(outputs[i])) {
        c->slots[0].owner = outputs[i];
        c->slots[0].state = LOCATION_EXPLICIT;
      }
      break;
    }
  }
  for (uint32_t i = 0; i < n; ++i) {
    ast_symbol* s = outputs[i];
    // Built-in outputs (gl_FragDepth) hold no colour location.
    if (storage_of(s) != STORAGE_OUT || (s->flags & SYMBOL_BUILTIN)) continue;
    // An output without a location takes slot 0 as implicit and must then be the last one. With
    // two such outputs, the first passes and the second finds the implicit slot here. The scan
    // runs before the output's own claims, so an array without a location does not trip over its
    // own elements.
    for (const location_slot& slot : c->slots) {
      if (slot.state == LOCATION_IMPLICIT) {
        message_log_error(c->log, MSG_S0060, int32_t(s->position),
                          "Multiple output variables defined. Location must be specified for all outputs.\n");
        return 0;
      }
    }
    bool unset = s->qualifiers.location == LOCATION_UNSET;
    uint32_t state = unset ? LOCATION_IMPLICIT : LOCATION_EXPLICIT;
    uint64_t base = unset ? 0 : s->qualifiers.location;
    if (is_block(s)) {
      for (ast_member* m = ast_type_innermost(s->type)->members; m; m = m->next)
        if (m->qualifiers.location != LOCATION_UNSET &&
            !check_output_location(c, s, m->name, m->name_length, m->qualifiers.location, state))
          return 0;
    } else if (is_array(s->type)) {
      uint64_t length = array_length(s->type);
      // Stopping after index 4 is enough: even from base 0, element 4 lands on location 4, which
      // check_output_location rejects. A huge array length therefore costs at most five calls.
      for (uint64_t e = 0; e < length && e <= 4; ++e)
        if (!check_output_location(c, s, s->name, s->name_length, base + e, state)) return 0;
    } else if (!check_output_location(c, s, s->name, s->name_length, base, state)) {
      return 0;
    }
    // Stored only after the claims, since the state passed to them depends on the location still
    // being unset.
    if (unset) s->qualifiers.location = 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------
// view dependence

namespace {

// State of one walk from main. marked follows variables and changes as assignments are met, while
// dependent records expression nodes whose value varies by view. failed is set when memory runs
// out and ends the loops, so the entry point needs to test it only once.
struct view_walk {
  mem_pool* pool;
  const ast_node* root;
  ptr_set marked;     // view-dependent variables
  ptr_set dependent;  // view-dependent expression nodes
  uint32_t depth;
  bool failed;
};

enum { VIEW_WALK_MAX_CALLS = 64 };

// The view id built-in is the source of all dependence and is recognised by its id, so it needs no
// entry in marked.
bool symbol_dependent(view_walk* w, const ast_symbol* s) {
  return s && (ptr_set_contains(&w->marked, s) || ast_symbol_builtin_id(s) == BUILTIN_VIEW_ID);
}

void mark(view_walk* w, const void* item) {
  // Marking an item twice is harmless: a refused insert counts as failure only if the item is not
  // in the set afterwards.
  if (!ptr_set_insert(&w->dependent, item) && !ptr_set_contains(&w->dependent, item)) w->failed = true;
}

void mark_symbol(view_walk* w, ast_symbol* s) {
  if (s && !ptr_set_insert(&w->marked, s) && !ptr_set_contains(&w->marked, s)) w->failed = true;
}

bool node_dependent(view_walk* w, const ast_node* n) { return n && ptr_set_contains(&w->dependent, n); }

struct walk_frame {
  ast_node* node;
  uint32_t expanded;
};

// A growable stack on the check's pool.
struct frame_stack {
  mem_pool* pool;
  walk_frame* items;
  uint32_t count;
  uint32_t capacity;
};

// Doubles the storage from 64 frames when full. The frames may move, so references into items must
// not be used after a push. Outgrown blocks are left to the pool.
bool push_frame(frame_stack* s, ast_node* node) {
  if (s->count == s->capacity) {
    uint32_t grown = s->capacity ? s->capacity * 2 : 64;
    walk_frame* bigger = static_cast<walk_frame*>(pool_alloc(s->pool, uint64_t(grown) * sizeof(walk_frame)));
    if (!bigger) return false;
    if (s->count) memcpy(bigger, s->items, s->count * sizeof(walk_frame));
    s->items = bigger;
    s->capacity = grown;
  }
  s->items[s->count++] = {node, 0};
  return true;
}

// Marks every variable assigned anywhere under a node.
void mark_assigned(view_walk* w, ast_node* root) {
  frame_stack stack{w->pool, nullptr, 0, 0};
  if (!push_frame(&stack, root)) {
    w->failed = true;
    return;
  }
  while (stack.count && !w->failed) {
    ast_node* n = stack.items[--stack.count].node;
    if (!n) continue;
    uint32_t kind = ast_node_kind_of(n);
    if (kind == AST_ASSIGN && n->child_count > 0) mark_symbol(w, ast_lvalue_base_symbol(n->children[0]));
    // A variable declared under view-dependent control is marked along with the assigned ones.
    if (kind == AST_VARIABLE_DECLARATION) mark_symbol(w, n->symbol);
    for (uint32_t i = 0; i < n->child_count; ++i)
      if (!push_frame(&stack, n->children[i])) w->failed = true;
  }
}

void walk_view(view_walk* w, ast_node* n);

// Walks the callee's body as if inlined at this call, with parameters marked according to the
// arguments. A callee without a body is skipped, and the depth limit is what ends a recursive
// chain.
void walk_call(view_walk* w, ast_node* call) {
  ast_symbol* callee = call_target(w->root, call);
  if (!callee || !callee->body || w->depth >= VIEW_WALK_MAX_CALLS) return;
  uint32_t i = 0;
  for (ast_member* p = callee->parameters; p && i < call->child_count; p = p->next, ++i)
    if (p->symbol && node_dependent(w, call->children[i])) mark_symbol(w, p->symbol);
  ++w->depth;
  walk_view(w, callee->body);
  --w->depth;
  // Parameter marks last for one call only. After f(gl_ViewID_OVR), a following f(0u) must not
  // find its parameter still marked.
  for (ast_member* p = callee->parameters; p; p = p->next)
    if (p->symbol) ptr_set_remove(&w->marked, p->symbol);
}

// The rule of one node once its children are known.
void visit_view(view_walk* w, ast_node* n) {
  uint32_t kind = ast_node_kind_of(n);
  bool any = false;
  for (uint32_t i = 0; i < n->child_count; ++i) any = any || node_dependent(w, n->children[i]);
  switch (kind) {
    case AST_VARIABLE_REF:
      if (symbol_dependent(w, reinterpret_cast<ast_symbol*>(n->payload[0]))) mark(w, n);
      break;
    case AST_UNARY: case AST_CONVERSION: case AST_BUILTIN_CALL: case AST_CONSTRUCTOR: case AST_STRUCT_CONSTRUCTOR:
    case AST_TEXTURE_CALL: case AST_BINARY: case AST_SELECT: case AST_VECTOR_COMBINE:
      if (any) mark(w, n);
      break;
    case AST_VARIABLE_DECLARATION:
      if (any) mark_symbol(w, n->symbol);
      break;
    case AST_ASSIGN: {
      if (n->child_count < 2) break;
      ast_symbol* target = ast_lvalue_base_symbol(n->children[0]);
      // After x = gl_ViewID_OVR, a plain x = 0u clears the mark, whereas x += 1u keeps it because
      // the old value still takes part. Structs and arrays are never cleared, as the assignment
      // may replace only one element or member.
      if (node_dependent(w, n->children[1])) {
        mark_symbol(w, target);
        mark(w, n);
      } else if (n->op == OP_ASSIGN && target && target->type && target->type->kind != TYPE_STRUCT &&
                 target->type->kind != TYPE_ARRAY) {
        ptr_set_remove(&w->marked, target);
      }
      break;
    }
    case AST_CALL:
      walk_call(w, n);
      break;
    case AST_IF: case AST_WHILE: case AST_ROTATED_WHILE: case AST_SWITCH:
      // In if (gl_ViewID_OVR == 0u) a = 1.0; the value is the same in each view, yet a depends on
      // the view through the condition. This node is visited after its body, so the mark set here
      // outlasts the clearing done by the assignment itself.
      if (n->child_count > 0 && node_dependent(w, n->children[0]))
        for (uint32_t i = 1; i < n->child_count; ++i) mark_assigned(w, n->children[i]);
      break;
    case AST_DO_WHILE:
      // A do-while keeps its body first and its condition second, the reverse of while.
      if (n->child_count > 1 && node_dependent(w, n->children[1])) mark_assigned(w, n->children[0]);
      break;
    case AST_FOR: case AST_ROTATED_FOR: {
      bool control = false;
      // The last child is the body and those before it are the control parts. Writing the test as
      // i + 1 keeps it from wrapping when there are no children.
      for (uint32_t i = 0; i + 1 < n->child_count; ++i) control = control || node_dependent(w, n->children[i]);
      if (control && n->child_count > 0) mark_assigned(w, n->children[n->child_count - 1]);
      break;
    }
    default: break;
  }
}

// Children first, with a stack of its own: only calls nest, and those by
// at most VIEW_WALK_MAX_CALLS.
void walk_view(view_walk* w, ast_node* root) {
  frame_stack stack{w->pool, nullptr, 0, 0};
  if (!push_frame(&stack, root)) {
    w->failed = true;
    return;
  }
  while (stack.count && !w->failed) {
    walk_frame& top = stack.items[stack.count - 1];
    ast_node* n = top.node;
    // Function definitions are not walked where they stand; their bodies are reached through
    // walk_call.
    if (!n || ast_node_kind_of(n) == AST_FUNCTION_DEFINITION) {
      --stack.count;
      continue;
    }
    if (!top.expanded) {
      // Must be set before the pushes, which may move the frames and leave top dangling. The flag
      // makes the next look at this frame the visit. Children go on last to first, so that child 0
      // is handled first and assignments take effect in source order.
      top.expanded = 1;
      for (uint32_t i = n->child_count; i > 0; --i)
        if (!push_frame(&stack, n->children[i - 1])) w->failed = true;
      continue;
    }
    // The frame is popped before the visit, which may itself start a nested walk on a separate
    // stack.
    --stack.count;
    visit_view(w, n);
  }
}

}  // namespace

// Walks main, flags vertex outputs that vary by view and, unless EXT_OVR_MULTIVIEW2 is enabled,
// logs an error for each marked output other than gl_Position. Returns 0 on such an error or when
// memory runs out; a unit without a main body passes.
int check_view_dependent_varyings(mem_pool* pool, translation_unit* unit, message_log* log) {
  ast_symbol* main_function = nullptr;
  for (list_node* l = unit->functions; l && !main_function; l = l->next) {
    ast_symbol* f = tu_symbol(l);
    if (f->name_length == 4 && memcmp(f->name, "main", 4) == 0) main_function = f;
  }
  if (!main_function || !main_function->body) return 1;
  view_walk w{};
  w.pool = pool;
  w.root = unit->root;
  ptr_set_init(&w.marked, pool);
  ptr_set_init(&w.dependent, pool);
  walk_view(&w, main_function->body);
  if (w.failed) return message_log_set_out_of_memory(log), 0;
  const uint32_t kMarked[] = {TU_VERTEX_OUT, TU_PER_VERTEX_OUT};
  // Done ahead of the extension test, so outputs carry the flag even when the extension permits
  // the dependence.
  for (uint32_t list : kMarked)
    for (list_node* l = unit->lists[list]; l; l = l->next)
      if (ptr_set_contains(&w.marked, tu_symbol(l)))
        tu_symbol(l)->flags = uint16_t(tu_symbol(l)->flags | SYMBOL_VIEW_DEPENDENT);
  if (extension_enabled(unit->ext, EXT_OVR_MULTIVIEW2)) return 1;
  int ok = 1;
  const uint32_t kOutputs[] = {TU_VERTEX_OUT, TU_PER_VERTEX_OUT, TU_FRAGMENT_OUT};
  for (uint32_t list : kOutputs) {
    for (list_node* l = unit->lists[list]; l; l = l->next) {
      ast_symbol* s = tu_symbol(l);
      if (!ptr_set_contains(&w.marked, s) || ast_symbol_builtin_id(s) == BUILTIN_POSITION) continue;
      const char* name = pool_strndup(pool, s->name, uint32_t(s->name_length));
      if (!name) return message_log_set_out_of_memory(log), 0;
      message_log_error(log, MSG_S0001, int32_t(s->position),
                        "View dependent varying %s detected, only gl_Position can depend on gl_ViewID_OVR.\n",
                        name);
      ok = 0;
    }
  }
  return ok;
}

// ---------------------------------------------------------------------------
// call order

namespace {

// Comparing lengths first keeps memcmp within both names.
bool same_name(const ast_symbol* a, const ast_symbol* b) {
  return a->name_length == b->name_length && memcmp(a->name, b->name, a->name_length) == 0;
}

// The counts must agree exactly: two parameters fail against one argument inside the loop and
// against three at the final comparison. An argument or parameter with no known type is taken to
// match.
bool parameters_match(const ast_symbol* f, const ast_node* call) {
  uint32_t i = 0;
  for (const ast_member* p = f->parameters; p; p = p->next, ++i) {
    if (i >= call->child_count) return false;
    const ast_node* arg = call->children[i];
    if (arg && arg->type && p->type && !ast_type_equal(p->type, arg->type, TYPE_EQUAL_SIGNEDNESS)) return false;
  }
  return i == call->child_count;
}

// visited belongs to the collecting phase and marks to the ordering phase. They are kept apart
// because the second phase passes over the same functions again.
struct order_state {
  mem_pool* pool;
  ptr_set visited;
  ptr_map marks;
  const ast_node* root;
  translation_unit* unit;
  uint32_t recursion;
  bool failed;
};

call_edge* find_edge(call_edge* list, const ast_symbol* f) {
  for (; list; list = list->next)
    if (list->function == f) return list;
  return nullptr;
}

// Records one call site. Each caller and callee pair has a single edge, linked from both ends: if
// main calls f twice, there is one edge with count 2 and two call records, main appears once among
// f's callers, and f's call_count rises by 2.
bool add_call(order_state* st, ast_symbol* caller, ast_symbol* callee, ast_node* call) {
  call_edge* out = find_edge(static_cast<call_edge*>(caller->callees), callee);
  if (!out) {
    out = static_cast<call_edge*>(pool_alloc(st->pool, sizeof(call_edge)));
    call_edge* back = static_cast<call_edge*>(pool_alloc(st->pool, sizeof(call_edge)));
    if (!out || !back) return false;
    memset(out, 0, sizeof(*out));
    memset(back, 0, sizeof(*back));
    out->function = callee;
    out->next = static_cast<call_edge*>(caller->callees);
    caller->callees = out;
    back->function = caller;
    back->next = static_cast<call_edge*>(callee->callers);
    callee->callers = back;
  }
  ++out->count;
  // The cast from list_node relies on link being the first member of the record; the same holds
  // for tu_symbol_node.
  list_ptr_node* record = reinterpret_cast<list_ptr_node*>(list_node_new(st->pool, sizeof(list_ptr_node)));
  if (!record) return false;
  record->item = call;
  list_push_front(&out->calls, &record->link);
  ++callee->call_count;
  return true;
}

// Collects the edges of one function, walking its body with an explicit
// stack of (node, caller) pairs.
bool collect_edges(order_state* st, ast_symbol* function, ast_symbol*** work, uint32_t* work_count,
                   uint32_t* work_capacity) {
  struct frame {
    ast_node* node;
    ast_symbol* caller;
  };
  uint32_t capacity = 64, count = 0;
  frame* stack = static_cast<frame*>(pool_alloc(st->pool, capacity * sizeof(frame)));
  if (!stack) return false;
  stack[count++] = {function->body, function};
  while (count) {
    // Copied by value, because the pushes below overwrite this slot of the stack.
    frame f = stack[--count];
    if (!f.node) continue;
    ast_symbol* caller = f.caller;
    uint32_t kind = ast_node_kind_of(f.node);
    // Calls below a nested definition are charged to that function, not to the one the scan began
    // with.
    if (kind == AST_FUNCTION_DEFINITION && f.node->symbol && f.node->symbol->body) caller = f.node->symbol;
    if (kind == AST_CALL) {
      ast_symbol* callee = call_target(st->root, f.node);
      if (callee) {
        if (!add_call(st, caller, callee, f.node)) return false;
        if (*work_count == *work_capacity) {
          uint32_t grown = *work_capacity * 2;
          ast_symbol** bigger = static_cast<ast_symbol**>(pool_alloc(st->pool, uint64_t(grown) * sizeof(void*)));
          if (!bigger) return false;
          memcpy(bigger, *work, *work_count * sizeof(void*));
          *work = bigger;
          *work_capacity = grown;
        }
        (*work)[(*work_count)++] = callee;
      }
    }
    // One test covers all children of the node: 60 frames plus 10 children exceed 64, so the stack
    // grows to 140.
    if (count + f.node->child_count > capacity) {
      uint32_t grown = (count + f.node->child_count) * 2;
      frame* bigger = static_cast<frame*>(pool_alloc(st->pool, uint64_t(grown) * sizeof(frame)));
      if (!bigger) return false;
      memcpy(bigger, stack, count * sizeof(frame));
      stack = bigger;
      capacity = grown;
    }
    for (uint32_t i = f.node->child_count; i > 0; --i) stack[count++] = {f.node->children[i - 1], caller};
  }
  return true;
}

// Scans each function reachable from start once. visited is kept between entry points, so a helper
// shared by two of them is not scanned, and its calls not counted, a second time.
bool collect_all(order_state* st, ast_symbol* start) {
  uint32_t capacity = 16, count = 0;
  ast_symbol** work = static_cast<ast_symbol**>(pool_alloc(st->pool, capacity * sizeof(void*)));
  if (!work) return false;
  work[count++] = start;
  while (count) {
    ast_symbol* f = work[--count];
    if (ptr_set_contains(&st->visited, f)) continue;
    if (!ptr_set_insert(&st->visited, f)) return false;
    if (f->body && !collect_edges(st, f, &work, &count, &capacity)) return false;
  }
  return true;
}

bool push_function(order_state* st, ast_symbol* f) {
  tu_symbol_node* n = reinterpret_cast<tu_symbol_node*>(list_node_new(st->pool, sizeof(tu_symbol_node)));
  if (!n) return false;
  n->symbol = f;
  list_push_front(&st->unit->functions, &n->link);
  return true;
}

// Both values are nonzero pointers in the map. A callee found VISITING is still on the stack,
// which means a cycle; one found DONE is merely shared.
enum : uintptr_t { MARK_VISITING = 1, MARK_DONE = 2 };

// Depth-first order from one entry point; every function is pushed after
// its callees. An explicit stack of (function, next edge) keeps the host
// stack flat however deep the calls go.
bool order_from(order_state* st, ast_symbol* start) {
  struct frame {
    ast_symbol* function;
    call_edge* edge;
  };
  uint32_t capacity = 32, count = 0;
  frame* stack = static_cast<frame*>(pool_alloc(st->pool, capacity * sizeof(frame)));
  if (!stack || !ptr_map_insert(&st->marks, start, reinterpret_cast<void*>(MARK_VISITING))) return false;
  stack[count++] = {start, static_cast<call_edge*>(start->callees)};
  while (count) {
    frame& top = stack[count - 1];
    if (!top.edge) {
      if (!ptr_map_insert(&st->marks, top.function, reinterpret_cast<void*>(MARK_DONE))) return false;
      if (!push_function(st, top.function)) return false;
      --count;
      continue;
    }
    ast_symbol* callee = top.edge->function;
    // The edge is advanced before anything can skip the callee or move the stack, so the loop
    // makes progress and top is not touched after a growth.
    top.edge = top.edge->next;
    void* value = nullptr;
    // For a calling b calling a, the edge back to a finds it VISITING: recursion is noted and a is
    // not pushed again, so the walk ends even on cyclic graphs.
    if (ptr_map_find(&st->marks, callee, &value)) {
      if (reinterpret_cast<uintptr_t>(value) == MARK_VISITING) st->recursion = 1;
      continue;
    }
    if (!ptr_map_insert(&st->marks, callee, reinterpret_cast<void*>(MARK_VISITING))) return false;
    if (count == capacity) {
      uint32_t grown = capacity * 2;
      frame* bigger = static_cast<frame*>(pool_alloc(st->pool, uint64_t(grown) * sizeof(frame)));
      if (!bigger) return false;
      memcpy(bigger, stack, count * sizeof(frame));
      stack = bigger;
      capacity = grown;
    }
    stack[count++] = {callee, static_cast<call_edge*>(callee->callees)};
  }
  return true;
}

}  // namespace

// Finds the definition a call runs. The symbol in the call wins if it has a body and its
// parameters fit; otherwise the top-level definitions of the same name are searched, which covers
// calls made through a prototype. An exact match is preferred, then the first with the same
// parameter count, then the named symbol if it has a body. The result may be null.
ast_symbol* call_target(const ast_node* root, const ast_node* call) {
  ast_symbol* named = reinterpret_cast<ast_symbol*>(call->payload[0]);
  if (!named) return nullptr;
  if (named->body && parameters_match(named, call)) return named;
  ast_symbol* by_count = nullptr;
  for (uint32_t i = 0; root && i < root->child_count; ++i) {
    const ast_node* d = root->children[i];
    if (!d || ast_node_kind_of(d) != AST_FUNCTION_DEFINITION || !d->symbol || !d->symbol->body) continue;
    ast_symbol* f = d->symbol;
    if (!same_name(f, named)) continue;
    if (parameters_match(f, call)) return f;
    uint32_t n = 0;
    for (const ast_member* p = f->parameters; p; p = p->next) ++n;
    if (n == call->child_count && !by_count) by_count = f;
  }
  return by_count ? by_count : (named->body ? named : nullptr);
}

// Builds the call edges from the entry points, then rebuilds unit->functions. Returns 0 when there
// is no entry point or an allocation fails. Edges and call counts are added to what the symbols
// already hold, so this should run once per unit.
int call_graph_order_functions(mem_pool* pool, translation_unit* unit, uint32_t* recursion) {
  order_state st{};
  st.pool = pool;
  st.root = unit->root;
  st.unit = unit;
  ptr_set_init(&st.visited, pool);
  ptr_map_init(&st.marks, pool, ptr_map_pool_alloc, nullptr);
  uint32_t first = TU_ENTRY_SLOTS;
  for (uint32_t i = 0; i < TU_ENTRY_SLOTS && first == TU_ENTRY_SLOTS; ++i)
    if (unit->entries[i]) first = i;
  // Without entry points there is nothing to order, and nothing past the
  // entry slots is read as a function.
  if (first == TU_ENTRY_SLOTS) return 0;
  for (uint32_t i = first; i < TU_ENTRY_SLOTS; ++i)
    if (unit->entries[i] && !collect_all(&st, unit->entries[i])) return 0;
  // The old list is dropped only after collecting has succeeded. A failure beyond this point
  // leaves a partial list behind.
  unit->functions = nullptr;
  if (!order_from(&st, unit->entries[first])) return 0;
  uint32_t entry_count = 0;
  for (uint32_t i = 0; i < TU_ENTRY_SLOTS; ++i) {
    if (!unit->entries[i]) continue;
    ++entry_count;
    if (i > first && !push_function(&st, unit->entries[i])) return 0;
  }
  // Pushing to the front left the callers ahead. For main calling a calling b, the list reads
  // main, a, b before the reversal and b, a, main after it, so callees come first.
  unit->functions = list_reverse(unit->functions);
  if (recursion) *recursion = st.recursion;
  // Collecting scans a function once however many entry points there are, and the counts are
  // scaled here instead: 3 call sites with 2 entry points become 6.
  for (list_node* l = unit->functions; l; l = l->next) tu_symbol(l)->call_count *= entry_count;
  return 1;
}

// Adds at the front, which is why these lists hold the latest declaration first. If the allocation
// fails, the list is left as it was and 0 is returned.
int tu_list_push(mem_pool* pool, list_node** head, ast_symbol* symbol) {
  tu_symbol_node* n = reinterpret_cast<tu_symbol_node*>(list_node_new(pool, sizeof(tu_symbol_node)));
  if (!n) return 0;
  n->symbol = symbol;
  list_push_front(head, &n->link);
  return 1;
}
