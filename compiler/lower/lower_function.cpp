// The lowering state, global variables, functions with their frames, user
// calls, and the driver that runs the tree rewrites and every function.
#include <string.h>

#include "support/compiler_options.h"
#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/ast_node.h"
#include "frontend/ast_symbol.h"
#include "frontend/ast_type.h"
#include "frontend/translation_unit.h"
#include "frontend/tree_rewrites.h"
#include "frontend/type_description.h"
#include "ir/ir_builder.h"
#include "lower/lower.h"

namespace {

// Address space of each variable class; classes above 26 are special.
constexpr uint8_t kClassSpace[27] = {
    IR_SPACE_THREAD_LOCAL, IR_SPACE_SPECIAL, IR_SPACE_WORKGROUP_LOCAL, IR_SPACE_SPECIAL, IR_SPACE_UNIFORM,
    IR_SPACE_ATTRIBUTE_PRIMARY, IR_SPACE_ATTRIBUTE_SECONDARY, IR_SPACE_ATTRIBUTE_PRIMARY,
    IR_SPACE_ATTRIBUTE_SECONDARY, IR_SPACE_SPECIAL, IR_SPACE_SPECIAL, IR_SPACE_SPECIAL, IR_SPACE_SPECIAL,
    IR_SPACE_SPECIAL, IR_SPACE_SPECIAL, IR_SPACE_SPECIAL, IR_SPACE_ATTRIBUTE_PRIMARY,
    IR_SPACE_ATTRIBUTE_SECONDARY, IR_SPACE_ATTRIBUTE_SECONDARY, IR_SPACE_SPECIAL, IR_SPACE_ATTRIBUTE_PRIMARY,
    IR_SPACE_SAMPLER, IR_SPACE_IMAGE, IR_SPACE_SPECIAL, IR_SPACE_SPECIAL, IR_SPACE_SPECIAL, IR_SPACE_GLOBAL};

// A class outside the table skips the lookup instead of reading past its end. Class 4 gives the
// uniform space and class 26 the global one, while 27 gives IR_SPACE_SPECIAL.
uint32_t class_space(uint32_t c) { return c < 27 ? kClassSpace[c] : IR_SPACE_SPECIAL; }

// Kinds accepted here lower to integers in lower_ir_type. A kind missing from the list, and not
// float or bool, lowers to void there, so a new kind carried as a number has to be added here.
bool kind_is_int_like(uint32_t k) {
  if (k == TYPE_INT || k == TYPE_ATOMIC_UINT) return true;
  if (k >= 42 && k <= 59) return true;
  switch (k) {
    case 7: case 8: case 9: case 11: case 12: case 14: case 15: case 17: case 18: return true;
    // Multisample samplers hold a unit like any other: texelFetch reads them.
    case 19: case 20: case 39: case 40: case 60: case 61: return true;
    default: return k >= 21 && k <= 34;
  }
}

// The return value is a constant 1, which is why callers ignore it. Growth is paid from the pool,
// so a later ptr_map_insert is where a lack of memory shows.
int map_init(ptr_map* m, mem_pool* pool) {
  ptr_map_init(m, pool, ptr_map_pool_alloc, nullptr);
  return 1;
}

// Strips every array level, so float[3][2] yields float. Null gives null, and an array without an
// element type is returned as it is.
const ast_type* innermost(const ast_type* t) {
  while (t && (t->kind == TYPE_ARRAY || t->kind == TYPE_UNRESOLVED_ARRAY) && t->element) t = t->element;
  return t;
}

// Builds into s->function, so lower_function has to set that field before it asks for a block.
ir_block* new_block(lower_state* s) { return ir_build_block(s->ir, s->function); }

}  // namespace

// Only scalars and vectors have an IR type. Null, or a kind that is neither float, bool nor
// int-like, gives void, which callers must be ready for. A mediump vector of three floats becomes
// a 16-bit float with 3 lanes; a vector_size of 0 counts as 1 lane.
ir_type lower_ir_type(const ast_type* t) {
  if (!t) return IR_TYPE_VOID;
  uint32_t kind;
  if (t->kind == TYPE_FLOAT) kind = IR_KIND_FLOAT;
  else if (t->kind == TYPE_BOOL) kind = IR_KIND_BOOL;
  else if (kind_is_int_like(t->kind)) kind = IR_KIND_INT;
  else return IR_TYPE_VOID;
  uint32_t lanes = t->dims.vector_size ? t->dims.vector_size : 1;
  return ir_type_make(kind, t->precision == PRECISION_MEDIUMP ? IR_SIZE_16 : IR_SIZE_32, lanes);
}

// Pointer width depends on the class: 16 bits for 21 and 22, 64 bits for 0, 2 and 26, 32 bits for
// the rest. Class 0 thus gives the same 64-bit thread-local pointer that lower_function uses for
// its frame slots.
ir_type lower_pointer_type_for_class(uint32_t c) {
  uint32_t size = (c == 21 || c == 22) ? IR_SIZE_16 : (c == 0 || c == 2 || c == 26) ? IR_SIZE_64 : IR_SIZE_32;
  return ir_type_make_pointer(size, class_space(c));
}

// The state borrows what it is given and owns nothing. Its operand array and maps live in scratch,
// so scratch must outlive the state. Failure means the operand array could not be allocated.
int lower_state_init(lower_state* s, message_log* log, type_store* types, ir_context* ir, mem_pool* ast_pool,
                     mem_pool* scratch, ir_target* target, lower_unit* unit) {
  // Clearing comes first because later code relies on the zeros: function_lowered is 0 before the
  // first function, and outputs and output_slots start out null.
  memset(s, 0, sizeof *s);
  s->log = log;
  s->types = types;
  s->ir = ir;
  s->ast_pool = ast_pool;
  s->scratch = scratch;
  s->target = target;
  s->unit = unit;
  // Must agree with the element count of the allocation on the next line.
  s->operand_capacity = 8;
  s->operands = static_cast<ir_node**>(pool_alloc(scratch, 8 * sizeof(ir_node*)));
  if (!s->operands) return 0;
  map_init(&s->value_memo, scratch);
  map_init(&s->address_memo, scratch);
  map_init(&s->function_map, scratch);
  map_init(&s->slot_memo, scratch);
  map_init(&s->slot_nodes, scratch);
  map_init(&s->value_cache, scratch);
  map_init(&s->symbols, scratch);
  return 1;
}

// Nothing is freed here, since the operand array and the maps go away with the scratch pool, which
// lower_translation_unit releases as a whole.
void lower_state_release(lower_state*) {}

// Finds what lower_global_symbol registered. Null means the declaration was not lowered as a
// global, or not yet.
ir_symbol* lower_ir_symbol_of(lower_state* s, const ast_symbol* d) {
  void* v = nullptr;
  return ptr_map_find(&s->symbols, d, &v) ? static_cast<ir_symbol*>(v) : nullptr;
}

namespace {

// Keys set on every global of every compile, hashed once per process.
struct symbol_keys {
  ir_meta_key is_invariant, is_used, location, binding;
};

const symbol_keys& symbol_meta_keys() {
  // A function-local static is initialised on the first call, and C++ makes that initialisation
  // safe when several threads compile at once.
  static const symbol_keys k = {ir_meta_key_of("gles.is_invariant"), ir_meta_key_of("gles.is_used"),
                                ir_meta_key_of("gles.location"), ir_meta_key_of("gles.binding")};
  return k;
}

}  // namespace

// The output container's description of a global's type. A type the
// description has no record for leaves the symbol without one; only a
// pool that ran dry fails.
static int describe_symbol_type(lower_state* s, const ast_symbol* d, ir_symbol* sym) {
  // Taken from ast_pool and not from scratch, because sym->type still points at it after scratch
  // has been released.
  qtk2_type* description = static_cast<qtk2_type*>(pool_alloc(s->ast_pool, sizeof(qtk2_type)));
  if (!description) return 0;
  memset(description, 0, sizeof *description);
  const ast_type* t = d->type;
  const ast_type* inner = innermost(t);
  uint32_t word = d->qualifiers.word;
  int described;
  // The test looks through arrays, so an array of atomic counters takes this path too. It hands
  // over the qualifier offset, where the other path hands over precision, packing and
  // interpolation bits cut from the qualifier word.
  if (inner && inner->kind == TYPE_ATOMIC_UINT) {
    described = qtk2_type_for_symbol(s->ast_pool, t, d->qualifiers.offset, description);
  } else {
    described = qtk2_type_from_ast_type(s->ast_pool, t, d->variable_class, (word >> QUAL_PRECISION_SHIFT) & 7,
                                        (word & QUAL_ROW_MAJOR) ? 1 : 0, (word >> QUAL_PACKING_SHIFT) & 3,
                                        (word >> QUAL_INTERPOLATION_SHIFT) & 3, (word >> QUAL_AUXILIARY_SHIFT) & 3,
                                        description);
  }
  if (described) sym->type = description;
  // Both an unsupported type and an exhausted pool leave described at 0; the failed flag of the
  // root pool tells them apart.
  return described || !pool_root(s->ast_pool)->failed;
}

// Builds the IR symbol for one global: space, size and alignment first, then its address and meta
// entries. The entry in s->symbols is made last, so lower_ir_symbol_of does not find a symbol
// whose set-up broke off midway. The declaration must have a type.
static int lower_global_symbol(lower_state* s, ast_symbol* d) {
  const ast_type* t = d->type;
  uint32_t c = d->variable_class;
  uint32_t space = class_space(c);
  const ast_type* inner = innermost(t);
  // Counters go to the uniform space whatever their variable class says, arrays of counters
  // included.
  if (inner && inner->kind == TYPE_ATOMIC_UINT) space = IR_SPACE_UNIFORM;
  uint32_t row_major = (d->qualifiers.word & QUAL_ROW_MAJOR) ? 1 : 0;
  uint32_t packing = (d->qualifiers.word >> QUAL_PACKING_SHIFT) & 3;
  uint64_t size = ast_type_size(t, c, row_major, packing);
  uint64_t alignment = ast_type_alignment(t, c, row_major, packing);
  // The type's own exponent can only raise the alignment: an exponent of 4 means 16 bytes and
  // replaces a computed 8, but leaves a computed 32 alone. The mask keeps the shift below 32.
  uint32_t exponent = t->align_exponent & 31;
  if ((uint64_t(1) << exponent) > alignment) alignment = uint64_t(1) << exponent;
  ir_symbol* sym = ir_symbol_create_counted(s->ir, d->name, uint32_t(d->name_length), space, size, uint32_t(alignment));
  if (!sym) return 0;
  bool block = inner && inner->kind == TYPE_INTERFACE_BLOCK;
  if (block && !ir_meta_set_bool(sym->meta, "disallow_rmu", 1)) return 0;
  if ((d->descriptor & SYMBOL_KEEP) && !ir_meta_set_bool(sym->meta, "keep_symbol", 1)) return 0;
  // An image's address is its binding, with 0xffff turned into 0. Other globals take
  // reserved_minus_one instead.
  sym->address = ast_type_is_image(t) ? (d->qualifiers.binding == 0xffff ? 0 : int64_t(d->qualifiers.binding))
                                      : d->reserved_minus_one;
  sym->semantics = uint8_t(ast_symbol_builtin_id(d));
  if ((c == 7 || c == 8) && !ir_meta_set_bool(sym->meta, "gles.per_patch", 1)) return 0;
  if (c == 21 && !ir_meta_set_bool(sym->meta, "keep_symbol", 1)) return 0;
  if (!describe_symbol_type(s, d, sym)) return 0;
  const symbol_keys& k = symbol_meta_keys();
  if (!ir_meta_set_bool_key(sym->meta, k.is_invariant, (d->qualifiers.word & QUAL_INVARIANT) ? 1 : 0) ||
      !ir_meta_set_bool_key(sym->meta, k.is_used, (d->descriptor & SYMBOL_USED) ? 1 : 0) ||
      !ir_meta_set_int_key(sym->meta, k.location, d->qualifiers.location) ||
      !ir_meta_set_int_key(sym->meta, k.binding, d->qualifiers.binding))
    return 0;
  if (block && (inner->parse_flags & 8) && inner->block_name) {
    // The block name comes as a pointer with a length, whereas ir_meta_set_string is given no
    // length, so a copy made by length is passed. It comes from ast_pool and therefore outlives
    // scratch.
    char* bn = pool_strndup(s->ast_pool, inner->block_name, uint32_t(inner->block_name_length));
    if (!bn || !ir_meta_set_string(sym->meta, "gles.is_named_name", bn)) return 0;
  }
  return ptr_map_insert(&s->symbols, d, sym) != 0;
}

// Has to run before any function body is lowered, because lower_ir_symbol_of knows only the
// globals registered here. The first failure ends the whole list.
int lower_global_lists(lower_state* s, lower_unit* unit, ir_context*) {
  for (uint32_t i = 0; i < unit->global_count; ++i)
    if (!lower_global_symbol(s, unit->globals[i])) return 0;
  return 1;
}

// Makes a new slot node on each call, even for the same symbol. lower_symbol_slot adds the
// sharing; lower_call depends on getting separate ones.
ast_node* lower_new_slot(lower_state* s, ast_symbol* symbol, ast_type* type, uint32_t c) {
  ast_node* n = ast_node_new(s->ast_pool, AST_SLOT, 0);
  if (!n) return nullptr;
  n->op = OP_SLOT;
  n->type = type;
  uint64_t size = ast_type_size(type, c, 0, 0);
  uint64_t align = ast_type_alignment(type, 0, 0, 0);
  if (size > 0xffffffffu) return nullptr;  // a slot's size is a 32-bit word
  // Size sits in the low 32 bits and alignment in the high 32. A size of 12 with alignment 16
  // packs to 0x100000000C. The check above keeps a large size from spilling into the alignment.
  n->payload[0] = size | (align << 32);
  // The symbol may be null, in which case the slot is anonymous and gets position 0.
  n->payload[1] = reinterpret_cast<uintptr_t>(symbol);
  n->position = symbol ? symbol->position : 0;
  return n;
}

// Within one function a symbol has exactly one slot node, so everything keyed by node address,
// such as slot_memo, agrees on where the variable lives. lower_function empties slot_nodes between
// functions.
ast_node* lower_symbol_slot(lower_state* s, ast_symbol* symbol) {
  void* v = nullptr;
  if (ptr_map_find(&s->slot_nodes, symbol, &v)) return static_cast<ast_node*>(v);
  ast_node* n = lower_new_slot(s, symbol, symbol->type, symbol->variable_class);
  if (!n || !ptr_map_insert(&s->slot_nodes, symbol, n)) return nullptr;
  return n;
}

ast_symbol* lower_new_temporary(lower_state* s, const char* name, uint32_t length, ast_type* type) {
  // The local scope level makes lower_localize_variables treat a reference to the temporary like
  // one to a declared local.
  return ast_symbol_new_variable(s->ast_pool, name, length, type, SCOPE_LEVEL_LOCAL, 0, 0, 0);
}

// Replaces references to locals and parameters by their slot nodes, copying
// only the nodes on the way to a change. Iterative, with an explicit stack.
ast_node* lower_localize_variables(lower_state* s, ptr_map* map, ast_node* node) {
  // Null stands for an absent tree as well as for failure, so callers also test whether they
  // passed a tree in.
  if (!node) return nullptr;
  struct frame {
    ast_node* node;
    // Equal to node until some child changes, then a clone of it; the comparison of the two tells
    // whether the copy has been made.
    ast_node* result;
    // Index of the child being worked on. It moves on only once that child's result has been
    // stored, so 0 also marks the first visit to the node.
    uint32_t next;
  };
  uint32_t capacity = 64, top = 0;
  frame* stack = static_cast<frame*>(pool_alloc(s->scratch, capacity * sizeof(frame)));
  if (!stack) return nullptr;
  stack[top++] = {node, node, 0};
  ast_node* done = nullptr;
  while (top) {
    frame& f = stack[top - 1];
    if (f.next == 0) {
      void* v = nullptr;
      // A subtree reachable by two paths is rewritten once and stays shared. The map also carries
      // over between calls, which lets lower_function give the body and the outputs the same
      // nodes.
      if (ptr_map_find(map, f.node, &v)) {
        done = static_cast<ast_node*>(v);
        --top;
        goto finished;
      }
      if (ast_node_kind_of(f.node) == AST_VARIABLE_REF) {
        ast_symbol* sym = reinterpret_cast<ast_symbol*>(uintptr_t(f.node->payload[0]));
        uint32_t level = sym ? ast_symbol_level(sym) : 0;
        ast_node* r = f.node;
        // References to globals map to themselves, so a tree that names no local or parameter
        // comes back as the very same nodes.
        if (sym && (level == SCOPE_LEVEL_LOCAL || level == SCOPE_LEVEL_PARAMETER)) {
          r = lower_symbol_slot(s, sym);
          if (!r) return nullptr;
        }
        if (!ptr_map_insert(map, f.node, r)) return nullptr;
        done = r;
        --top;
        goto finished;
      }
    }
    if (f.next < f.node->child_count) {
      ast_node* child = f.node->children[f.next];
      if (!child) {
        f.next++;
        continue;
      }
      if (top == capacity) {
        frame* grown = static_cast<frame*>(pool_alloc(s->scratch, 2 * capacity * sizeof(frame)));
        if (!grown) return nullptr;
        memcpy(grown, stack, capacity * sizeof(frame));
        // The reference f still points into the old array from here on, so nothing may use it
        // before the loop takes a new one. The child was read beforehand for that reason.
        stack = grown;
        capacity *= 2;
      }
      stack[top++] = {child, child, 0};
      continue;
    }
    if (!ptr_map_insert(map, f.node, f.result)) return nullptr;
    done = f.result;
    --top;
  // Here done is the result of the child that was just popped, or of the root when the stack is
  // empty.
  finished:
    if (!top) break;
    {
      frame& p = stack[top - 1];
      ast_node* before = p.node->children[p.next];
      if (done != before) {
        // The clone is made at the first changed child and reused for later ones. In a sum whose
        // left operand is a global and right one a local, the left child changes nothing; the
        // right one triggers the clone, which keeps the left child and gets the slot at index 1.
        if (p.result == p.node) {
          p.result = ast_node_clone(s->ast_pool, p.node);
          if (!p.result) return nullptr;
        }
        p.result->children[p.next] = done;
      }
      p.next++;
    }
  }
  return done;
}

// Lowers one body into the IR function that lower_translation_unit has already declared; an
// undeclared function fails at once. The entry block holds frame slots and parameters, the body
// starts in a block of its own, and the value or write-out is handled in the return block.
int lower_function(lower_state* s, ast_symbol* f) {
  void* v = nullptr;
  if (!ptr_map_find(&s->function_map, f, &v)) return 0;
  ir_function* irf = static_cast<ir_function*>(v);
  s->block = nullptr;
  s->declaration = f;
  s->function = irf;
  s->ssbo_element = 0;
  s->counter_slot = nullptr;
  for (int i = 0; i < 4; ++i) s->output_slots[i] = nullptr;
  // The maps are still empty for the first function. Later, entries of the previous function must
  // go, or its nodes and slots would be found again. slot_memo can stay, since its keys are slot
  // nodes and the emptied slot_nodes makes new ones.
  if (s->function_lowered) {
    ptr_map_clear(&s->value_memo);
    ptr_map_clear(&s->address_memo);
    ptr_map_clear(&s->slot_nodes);
  }
  ptr_map_clear(&s->value_cache);
  s->entry_block = new_block(s);
  s->return_block = new_block(s);
  if (!s->entry_block || !s->return_block) return 0;
  s->block = s->entry_block;
  // The same pointer type that lower_translation_unit puts in the signature for each parameter;
  // the two have to stay equal.
  ir_type frame_pointer = ir_type_make_pointer(IR_SIZE_64, IR_SPACE_THREAD_LOCAL);
  // An entry point gets one frame slot for each of its first four outputs that exists. Another
  // function gets a single slot, index 0, for its return value, and none when it returns void.
  if (irf->entry_point) {
    for (int i = 0; i < 4; ++i) {
      if (!s->outputs[i]) continue;
      s->output_slots[i] = ir_build_alloca(s->ir, s->entry_block, frame_pointer,
                                           ir_type_byte_size(lower_ir_type(s->outputs[i]->type)), 1);
      if (!s->output_slots[i]) return 0;
    }
  } else if (f->type && f->type->kind != TYPE_VOID) {
    s->output_slots[0] = ir_build_alloca(s->ir, s->entry_block, frame_pointer,
                                         ir_type_byte_size(lower_ir_type(f->type)), 1);
    if (!s->output_slots[0]) return 0;
  }
  ptr_map localized;
  map_init(&localized, s->scratch);
  ast_node* body = lower_localize_variables(s, &localized, f->body);
  if (f->body && !body) return 0;
  // Using the same map as for the body makes an output refer to the very slot nodes the body
  // writes.
  for (int i = 0; i < 4; ++i)
    if (s->outputs[i] && !(s->outputs[i] = lower_localize_variables(s, &localized, s->outputs[i]))) return 0;
  // The wrapper's other outputs (depth-only value, depth, stencil) are read
  // by the write-out at the end; they name the same locals as the body.
  int32_t slot = irf->entry_point && s->unit && s->unit->source ? lower_entry_slot(s->unit, f) : -1;
  // Outputs from index 4 on are stored back into the wrapper itself, because only the first four
  // have a place in s->outputs. A slot of -1 skips the loop.
  for (uint32_t k = 4; slot >= 0 && k < TU_WRAPPER_SLOTS; ++k) {
    ast_node*& other = s->unit->source->wrappers[slot].outputs[k];
    if (other && !(other = lower_localize_variables(s, &localized, other))) return 0;
  }
  uint32_t index = 0;
  for (ast_member* p = f->parameters; p; p = p->next) {
    if (!p->symbol) continue;
    ast_node* slot = lower_symbol_slot(s, p->symbol);
    if (!slot) return 0;
    // A parameter arrives as a pointer to a slot of the caller. Recording it as the address of the
    // parameter's own slot makes the body read and write the caller's memory directly, and that is
    // how lower_call gets its out values back.
    ir_node* param = ir_build_getparam(s->ir, s->entry_block, frame_pointer, index++);
    if (!param || !ptr_map_insert(&s->slot_memo, slot, param)) return 0;
  }
  // The jump ends the entry block while s->block still points to it, so the switch to the body's
  // block must come after.
  ir_block* b = new_block(s);
  if (!b || !lower_jump(s, b)) return 0;
  lower_set_block(b, s);
  if (body && !lower_statement(body, s, nullptr, nullptr, s->return_block, nullptr)) return 0;
  // A nonzero kind is taken as a block that already ends in a jump or the like. Only a body that
  // runs off its end needs this one.
  if (!s->block->kind && !lower_jump(s, s->return_block)) return 0;
  lower_set_block(s->return_block, s);
  // Without a slot 0 there is no value to return, as in a void function. An entry point comes this
  // way even when it has slots, because its outputs leave through the write-out.
  if (irf->entry_point || !s->output_slots[0]) {
    uint32_t stage = s->unit ? s->unit->stage : 0;
    if (irf->entry_point && stage == IR_STAGE_FRAGMENT) {
      // usage[7] is the local storage write flag of kUsageKeys; when set, it replaces the colour
      // write-out. Either one must come before the return is built.
      if (!(s->unit->usage[7] ? lower_local_storage_writeout(s) : lower_colour_writeout(s))) return 0;
    }
    if (!ir_build_return(s->ir, s->return_block, 0, nullptr)) return 0;
    // The function may be absent from the link, so its address is tested before the call. The last
    // argument is true only for the unit's main entry.
    if (irf->entry_point && stage == IR_STAGE_GEOMETRY && geom_entry_prologue_epilogue &&
        !geom_entry_prologue_epilogue(s->ir, irf, f == s->unit->entry))
      return 0;
  } else {
    ir_node* value = ir_build_load(s->ir, s->return_block, IR_OP_LOAD, lower_ir_type(f->type),
                                   s->output_slots[0]->payload.u32[2], s->output_slots[0]);
    if (!value || !ir_build_return(s->ir, s->return_block, 1, &value)) return 0;
  }
  if (!lower_switch_chains(s)) return 0;
  // From now on the memo maps hold this function's entries, which tells the next call to clear
  // them.
  s->function_lowered = 1;
  return 1;
}

// Arguments are passed by copy-in and copy-out. Each parameter gets a slot, in and inout values
// are stored before the call, the callee receives the slot addresses, and out and inout values are
// assigned back afterwards. Null means failure, also when the callee was never declared in
// function_map.
ir_node* lower_call(lower_state* s, ast_node* call) {
  ast_symbol* g = reinterpret_cast<ast_symbol*>(uintptr_t(call->payload[0]));
  void* v = nullptr;
  if (!g || !ptr_map_find(&s->function_map, g, &v)) return nullptr;
  ir_function* callee = static_cast<ir_function*>(v);
  ptr_map_clear(&s->value_cache);
  uint32_t n = 0;
  for (ast_member* p = g->parameters; p; p = p->next) ++n;
  // A call without parameters still asks for one element, so a null result keeps meaning failure.
  ir_node** args = static_cast<ir_node**>(pool_alloc(s->scratch, (n ? n : 1) * sizeof(ir_node*)));
  ast_node** slots = static_cast<ast_node**>(pool_alloc(s->scratch, (n ? n : 1) * sizeof(ast_node*)));
  if (!args || !slots) return nullptr;
  uint32_t i = 0;
  for (ast_member* p = g->parameters; p; p = p->next, ++i) {
    // The slots belong to this one call. In f(a, f(b, c)) the outer a is stored before the inner
    // call runs; with shared slots, b would overwrite it.
    ast_node* slot = lower_new_slot(s, p->symbol, p->type, p->symbol ? p->symbol->variable_class : 0);
    if (!slot) return nullptr;
    slots[i] = slot;
    uint32_t dir = p->qualifiers.direction;
    // Directions 0, 1 and 3 copy in; direction 2 does not, so its slot holds no argument value
    // when the callee starts.
    if ((dir == 0 || dir == 1 || dir == 3) && i < call->child_count &&
        !lower_assign(s, slot, call->children[i]))
      return nullptr;
    args[i] = lower_expression(slot, s, LOWER_ADDRESS);
    if (!args[i]) return nullptr;
  }
  ir_node* node = ir_build_call(s->ir, s->block, callee, n, args);
  if (!node) return nullptr;
  // Values cached while the arguments were stored must not be reused past the call, because the
  // callee may have changed the memory behind them.
  ptr_map_clear(&s->value_cache);
  i = 0;
  for (ast_member* p = g->parameters; p; p = p->next, ++i) {
    uint32_t dir = p->qualifiers.direction;
    // Copies back from left to right, so a variable passed to two out parameters ends with the
    // value of the later one.
    if ((dir == 2 || dir == 3) && i < call->child_count && !lower_assign(s, call->children[i], slots[i]))
      return nullptr;
  }
  // The arguments have been consumed. A later walk over this node finds no children and cannot
  // evaluate them, with their side effects, a second time.
  call->child_count = 0;
  // A void call hands back the call node itself, which lets callers read null as failure for every
  // kind of call.
  if (!g->type || g->type->kind == TYPE_VOID) return node;
  return ir_build_getresult(s->ir, s->block, lower_ir_type(g->type), node, 0);
}

// ---- the driver ----

namespace {

// Both lists grow inside the pool through push, and lower_unit_from_tree hands the final arrays to
// the unit without copying them.
struct unit_builder {
  mem_pool* pool;
  ast_symbol** functions;
  uint32_t function_count, function_capacity;
  ast_symbol** globals;
  uint32_t global_count, global_capacity;
};

// Capacity goes 0, 16, 32 and so on. An outgrown array is left to the pool, so pointers to the old
// items stay readable but no longer see new entries.
int push(mem_pool* pool, ast_symbol*** items, uint32_t* count, uint32_t* capacity, ast_symbol* item) {
  if (*count == *capacity) {
    uint32_t grown = *capacity ? *capacity * 2 : 16;
    ast_symbol** a = static_cast<ast_symbol**>(pool_alloc(pool, grown * sizeof(ast_symbol*)));
    if (!a) return 0;
    if (*count) memcpy(a, *items, *count * sizeof(ast_symbol*));
    *items = a;
    *capacity = grown;
  }
  (*items)[(*count)++] = item;
  return 1;
}

// The walks over whole trees keep their own stack instead of recursing.
struct node_stack {
  mem_pool* pool;
  ast_node** items;
  uint32_t top, capacity;
};

int node_stack_init(node_stack* st, mem_pool* pool) {
  st->pool = pool;
  st->top = 0;
  st->capacity = 64;
  st->items = static_cast<ast_node**>(pool_alloc(pool, st->capacity * sizeof(ast_node*)));
  return st->items != nullptr;
}

int node_stack_push(node_stack* st, ast_node* n) {
  // Doubles from 64 on. Items are stored by index, so moving the array does not disturb a walk in
  // progress.
  if (st->top == st->capacity) {
    ast_node** grown = static_cast<ast_node**>(pool_alloc(st->pool, 2 * uint64_t(st->capacity) * sizeof(ast_node*)));
    if (!grown) return 0;
    memcpy(grown, st->items, st->capacity * sizeof(ast_node*));
    st->items = grown;
    st->capacity *= 2;
  }
  st->items[st->top++] = n;
  return 1;
}

// The functions with bodies that f's body calls, in the order the calls
// stand in the source (pre-order).
int collect_callees(mem_pool* pool, ast_symbol* f, ast_symbol*** out, uint32_t* count) {
  uint32_t capacity = 0;
  *out = nullptr;
  *count = 0;
  node_stack stack;
  // A function without a body yields an empty list and still succeeds.
  if (!node_stack_init(&stack, pool) || (f->body && !node_stack_push(&stack, f->body))) return 0;
  while (stack.top) {
    ast_node* n = stack.items[--stack.top];
    if (ast_node_kind_of(n) == AST_CALL) {
      ast_symbol* g = reinterpret_cast<ast_symbol*>(uintptr_t(n->payload[0]));
      // A callee is listed once per call, duplicates included; the marks in order_calls sort that
      // out. For f(g()) the list is f, then g, since a call is seen before its arguments.
      if (g && g->body && !push(pool, out, count, &capacity, g)) return 0;
    }
    // Pushing the children last to first makes the first one come off the stack first, which keeps
    // source order.
    for (uint32_t i = n->child_count; i-- > 0;)
      if (n->children[i] && !node_stack_push(&stack, n->children[i])) return 0;
  }
  return 1;
}

// Appends every function that start reaches, each after the functions it
// calls (callees first). A depth-first walk with its own stack, so a long
// chain of calls costs no host stack; marks stop static recursion.
int order_calls(unit_builder* u, ptr_map* marks, ast_symbol* start) {
  struct frame {
    ast_symbol* f;
    ast_symbol** callees;
    uint32_t count, next;
  };
  uint32_t capacity = 16, top = 0;
  frame* stack = static_cast<frame*>(pool_alloc(u->pool, capacity * sizeof(frame)));
  // A function is marked when it goes on the stack, not when it is finished. With a calling b and
  // b calling a, the second a is found marked and skipped, so the walk ends with b, a.
  if (!stack || !ptr_map_insert(marks, start, start)) return 0;
  stack[top] = {start, nullptr, 0, 0};
  if (!collect_callees(u->pool, start, &stack[top].callees, &stack[top].count)) return 0;
  ++top;
  while (top) {
    frame& fr = stack[top - 1];
    // All callees are done, so the function itself can be listed. If main calls a and b, and a
    // calls c, the order is c, a, b, main.
    if (fr.next == fr.count) {
      if (!push(u->pool, &u->functions, &u->function_count, &u->function_capacity, fr.f)) return 0;
      --top;
      continue;
    }
    // The callee is copied out before the stack may move, since fr refers into the old array after
    // growth.
    ast_symbol* g = fr.callees[fr.next++];
    void* v = nullptr;
    if (ptr_map_find(marks, g, &v)) continue;
    if (!ptr_map_insert(marks, g, g)) return 0;
    if (top == capacity) {
      frame* grown = static_cast<frame*>(pool_alloc(u->pool, 2 * capacity * sizeof(frame)));
      if (!grown) return 0;
      memcpy(grown, stack, capacity * sizeof(frame));
      stack = grown;
      capacity *= 2;
    }
    stack[top] = {g, nullptr, 0, 0};
    if (!collect_callees(u->pool, g, &stack[top].callees, &stack[top].count)) return 0;
    ++top;
  }
  return 1;
}

// Array types whose size the checker has not resolved yet but whose size
// expression is a folded constant become sized arrays, in place.
void resolve_type(ptr_map* seen, ast_type* t) {
  // Element types are followed by the loop and only members recurse, so host stack use depends on
  // how deep structs nest, not on array levels.
  while (t) {
    void* v = nullptr;
    // Types are shared between nodes and changed in place, so one visit serves every user, and a
    // type already seen ends the walk.
    if (ptr_map_find(seen, t, &v)) return;
    if (!ptr_map_insert(seen, t, t)) return;
    if (t->kind == TYPE_UNRESOLVED_ARRAY && t->size_expression &&
        ast_node_kind_of(t->size_expression) == AST_CONSTANT) {
      uint32_t count = uint32_t(t->size_expression->payload[0]);
      // A zero count leaves the array unresolved. For a size expression folded to 3, the type
      // becomes a TYPE_ARRAY with count 3.
      if (count) {
        t->dims.count = count;
        t->dims.vector_size = 0;
        t->kind = TYPE_ARRAY;
      }
    }
    for (ast_member* m = (t->kind == TYPE_STRUCT || t->kind == TYPE_INTERFACE_BLOCK) ? t->members : nullptr; m;
         m = m->next)
      resolve_type(seen, m->type);
    t = (t->kind == TYPE_ARRAY || t->kind == TYPE_UNRESOLVED_ARRAY || t->kind == TYPE_MATRIX) ? t->element
                                                                                              : nullptr;
  }
}

// Visits the types of all nodes, and also those that hang only on symbols: declared variables,
// parameters and referenced variables. Order does not matter here, so children are pushed as they
// come.
int resolve_tree(mem_pool* pool, ptr_map* seen, ast_node* root) {
  node_stack stack;
  if (!node_stack_init(&stack, pool) || !node_stack_push(&stack, root)) return 0;
  while (stack.top) {
    ast_node* n = stack.items[--stack.top];
    resolve_type(seen, n->type);
    uint32_t k = ast_node_kind_of(n);
    if ((k == AST_VARIABLE_DECLARATION || k == AST_FUNCTION_DEFINITION) && n->symbol) {
      resolve_type(seen, n->symbol->type);
      for (ast_member* p = n->symbol->parameters; k == AST_FUNCTION_DEFINITION && p; p = p->next) {
        resolve_type(seen, p->type);
        if (p->symbol) resolve_type(seen, p->symbol->type);
      }
      // The body is fetched through the symbol only if the definition node has no children;
      // otherwise the loop below walks what the node holds.
      if (k == AST_FUNCTION_DEFINITION && n->symbol->body && n->child_count == 0 &&
          !node_stack_push(&stack, n->symbol->body))
        return 0;
    }
    if (k == AST_VARIABLE_REF && n->payload[0]) resolve_type(seen, reinterpret_cast<ast_symbol*>(n->payload[0])->type);
    for (uint32_t i = 0; i < n->child_count; ++i) {
      if (!n->children[i]) continue;
      if (!node_stack_push(&stack, n->children[i])) return 0;
    }
  }
  return 1;
}

int collect_referenced(unit_builder* u, ptr_map* listed, ast_node* root) {
  node_stack stack;
  if (!node_stack_init(&stack, u->pool) || !node_stack_push(&stack, root)) return 0;
  while (stack.top) {
    ast_node* n = stack.items[--stack.top];
    if (ast_node_kind_of(n) == AST_VARIABLE_REF && n->payload[0]) {
      ast_symbol* d = reinterpret_cast<ast_symbol*>(n->payload[0]);
      uint32_t level = ast_symbol_level(d);
      void* v = nullptr;
      // The caller seeds listed with the declared globals, so only further ones are added, each
      // once. Children come off the stack last to first, so additions follow that order and not
      // the source.
      if (level != SCOPE_LEVEL_LOCAL && level != SCOPE_LEVEL_PARAMETER && !ptr_map_find(listed, d, &v)) {
        if (!ptr_map_insert(listed, d, d) || !push(u->pool, &u->globals, &u->global_count, &u->global_capacity, d))
          return 0;
      }
    }
    for (uint32_t i = 0; i < n->child_count; ++i) {
      if (!n->children[i]) continue;
      if (!node_stack_push(&stack, n->children[i])) return 0;
    }
  }
  return 1;
}

}  // namespace

// Builds a unit from a bare tree: types are resolved first, then globals and the entry are picked,
// then the reachable functions are ordered and the globals they use added. The lists belong to
// pool. Fields not set here, source among them, stay zero.
int lower_unit_from_tree(mem_pool* pool, ast_node* root, uint32_t stage, uint32_t language_version,
                         const char* entry, lower_unit* out) {
  memset(out, 0, sizeof *out);
  out->root = root;
  out->stage = stage;
  out->language_version = language_version;
  out->default_int_precision = PRECISION_HIGHP;
  out->usage[1] = 1;  // colour write
  unit_builder u{pool, nullptr, 0, 0, nullptr, 0, 0};
  ptr_map seen;
  ptr_map_init(&seen, pool, ptr_map_pool_alloc, nullptr);
  if (root && !resolve_tree(pool, &seen, root)) return 0;
  ast_symbol* start = nullptr;
  for (uint32_t i = 0; root && i < root->child_count; ++i) {
    ast_node* n = root->children[i];
    if (!n) continue;
    uint32_t k = ast_node_kind_of(n);
    if (k == AST_VARIABLE_DECLARATION && n->symbol) {
      ast_symbol* d = n->symbol;
      // A block skipped here is not lost: if a reachable body refers to it, collect_referenced
      // finds it missing from listed and adds it.
      if (d->type && d->type->kind == TYPE_INTERFACE_BLOCK && !(d->type->parse_flags & 8) && d->name_length &&
          d->variable_class != 26 && d->variable_class != 4)
        continue;
      if (!push(pool, &u.globals, &u.global_count, &u.global_capacity, d)) return 0;
    } else if (k == AST_FUNCTION_DEFINITION && n->symbol) {
      ast_symbol* f = n->symbol;
      // Comparing lengths first keeps memcmp inside both names and stops a name that merely begins
      // like the entry from matching. If several definitions match, the last one is taken.
      if (f->name_length == strlen(entry) && !memcmp(f->name, entry, f->name_length)) start = f;
    }
  }
  if (!start) return 0;
  ptr_map state;
  ptr_map_init(&state, pool, ptr_map_pool_alloc, nullptr);
  // Only functions reachable from the entry make it into the unit; the others are dropped.
  if (!order_calls(&u, &state, start)) return 0;
  // Variables the functions read or write that no declaration of the tree
  // names (the built-in ones) are globals too.
  ptr_map listed;
  ptr_map_init(&listed, pool, ptr_map_pool_alloc, nullptr);
  for (uint32_t i = 0; i < u.global_count; ++i)
    if (!ptr_map_insert(&listed, u.globals[i], u.globals[i])) return 0;
  for (uint32_t i = 0; i < u.function_count; ++i)
    if (u.functions[i]->body && !collect_referenced(&u, &listed, u.functions[i]->body)) return 0;
  out->functions = u.functions;
  out->function_count = u.function_count;
  out->globals = u.globals;
  out->global_count = u.global_count;
  out->entry = start;
  return 1;
}

// Each uniform of mixed classes is replaced by its plain-data copy, and its
// sampler and image copies join the globals.
static int split_opaque_uniforms(mem_pool* pool, lower_unit* unit) {
  // The count is taken before anything is appended, so the copies added at the end are not split
  // again.
  uint32_t count = unit->global_count;
  for (uint32_t i = 0; i < count; ++i) {
    ast_symbol* d = unit->globals[i];
    if (d->variable_class != 4) continue;
    ast_symbol* parts[3];
    if (!split_opaque_struct_symbol(pool, d, parts)) return 0;
    // Three null parts mean the symbol needs no split and stays in place.
    if (!parts[0] && !parts[1] && !parts[2]) continue;
    // Two extra places are enough, as the first part reuses the old entry. Splitting u in [a, u,
    // b] into three parts gives [a, u0, b, u1, u2].
    ast_symbol** grown = static_cast<ast_symbol**>(pool_alloc(pool, (unit->global_count + 2) * sizeof(ast_symbol*)));
    if (!grown) return 0;
    memcpy(grown, unit->globals, unit->global_count * sizeof(ast_symbol*));
    uint32_t n = unit->global_count;
    grown[i] = parts[0];
    if (parts[1]) grown[n++] = parts[1];
    if (parts[2]) grown[n++] = parts[2];
    if (!parts[0]) {
      // With no plain data left, the entry is closed up: [a, u, b] with one sampler part becomes
      // [a, b, u1]. Stepping i and count back makes the loop look at b next. At i = 0 the unsigned
      // index wraps and the loop's increment brings it back to 0.
      memmove(grown + i, grown + i + 1, (n - i - 1) * sizeof(ast_symbol*));
      --n;
      --i;
      --count;
    }
    unit->globals = grown;
    unit->global_count = n;
  }
  return 1;
}

// Position is meaning here: entry i is set from bit i of layout[1], so bit 2 stands for overlay.
// Reordering the names would change which mode is reported.
static const char* const kBlendKeys[15] = {
    "gles.blend_advanced.multiply",   "gles.blend_advanced.screen",         "gles.blend_advanced.overlay",
    "gles.blend_advanced.darken",     "gles.blend_advanced.lighten",        "gles.blend_advanced.colordodge",
    "gles.blend_advanced.colorburn",  "gles.blend_advanced.hardlight",      "gles.blend_advanced.softlight",
    "gles.blend_advanced.difference", "gles.blend_advanced.exclusion",      "gles.blend_advanced.hsl_hue",
    "gles.blend_advanced.hsl_saturation", "gles.blend_advanced.hsl_color", "gles.blend_advanced.hsl_luminosity"};

// The order is that of the unit's usage array; lower_unit_from_tree sets index 1 and
// lower_function tests index 7.
static const char* const kUsageKeys[8] = {
    "buffer_usage.color_read",   "buffer_usage.color_write",   "buffer_usage.depth_read",
    "buffer_usage.depth_write",  "buffer_usage.stencil_read",  "buffer_usage.stencil_write",
    "buffer_usage.local_storage_read", "buffer_usage.local_storage_write"};

namespace {

// Keys set on every compile, hashed once per process.
struct module_keys {
  ir_meta_key usage[8], blend[15];
  ir_meta_key no_lto, no_pilot, early_fragment_tests, per_sample_shading, coverage_modified, local_storage_size;
};

module_keys make_module_keys() {
  module_keys k;
  for (uint32_t i = 0; i < 8; ++i) k.usage[i] = ir_meta_key_of(kUsageKeys[i]);
  for (uint32_t i = 0; i < 15; ++i) k.blend[i] = ir_meta_key_of(kBlendKeys[i]);
  k.no_lto = ir_meta_key_of("gles.no_lto");
  k.no_pilot = ir_meta_key_of("gles.no_pilot");
  k.early_fragment_tests = ir_meta_key_of("gles.early_fragment_tests");
  k.per_sample_shading = ir_meta_key_of("gles.per_sample_shading");
  k.coverage_modified = ir_meta_key_of("coverage_modified");
  k.local_storage_size = ir_meta_key_of("gles.local_storage_size");
  return k;
}

const module_keys& module_meta_keys() {
  static const module_keys k = make_module_keys();
  return k;
}

}  // namespace

// What the passes, the code generator and the output container read of
// the shader as a whole. False booleans and zero integers add no entry.
int lower_module_meta(ir_context* ir, const lower_unit* unit) {
  ir_meta_dict* meta = ir->module->meta;
  const module_keys& k = module_meta_keys();
  // From here on ok chains the calls, so the first failure skips the rest and is reported once
  // below.
  int ok = ir_meta_set_bool_key(meta, k.no_lto, unit->io_blocks_enabled ? 1 : 0) &&
           ir_meta_set_bool_key(meta, k.no_pilot, unit->view_dependent_output ? 1 : 0);
  const int32_t* l = unit->layout;
  switch (unit->stage) {
    case IR_STAGE_TESS_CONTROL: ok = ok && ir_meta_set_int(meta, "gles.tess.n_vertices", uint64_t(l[6])); break;
    case IR_STAGE_TESS_EVALUATION:
      ok = ok && ir_meta_set_int(meta, "gles.tess.primitive_mode", uint64_t(l[2])) &&
           ir_meta_set_int(meta, "gles.tess.vertex_spacing", uint64_t(l[3])) &&
           ir_meta_set_int(meta, "gles.tess.ordering", uint64_t(l[4])) &&
           ir_meta_set_bool(meta, "gles.tess.point_mode", l[5] ? 1 : 0);
      break;
    case IR_STAGE_VERTEX: ok = ok && ir_meta_set_int(meta, "gles.vert.num_views", uint64_t(l[11])); break;
    case IR_STAGE_COMPUTE:
      // A compute unit without a work_group simply gets no size entries.
      if (unit->work_group)
        ok = ok && ir_meta_set_int(meta, "workgroup_size.x", uint64_t(unit->work_group[0])) &&
             ir_meta_set_int(meta, "workgroup_size.y", uint64_t(unit->work_group[1])) &&
             ir_meta_set_int(meta, "workgroup_size.z", uint64_t(unit->work_group[2]));
      break;
    default: break;
  }
  for (uint32_t i = 0; ok && i < 8; ++i) ok = ir_meta_set_bool_key(meta, k.usage[i], unit->usage[i] ? 1 : 0);
  ok = ok && ir_meta_set_bool_key(meta, k.early_fragment_tests, l[0] ? 1 : 0) &&
       ir_meta_set_bool_key(meta, k.per_sample_shading, l[12] ? 1 : 0) &&
       ir_meta_set_bool_key(meta, k.coverage_modified, unit->coverage_modified ? 1 : 0);
  // A layout word of 5 has bits 0 and 2 set and marks multiply and overlay.
  for (uint32_t i = 0; ok && i < 15; ++i) ok = ir_meta_set_bool_key(meta, k.blend[i], (uint32_t(l[1]) >> i) & 1);
  ok = ok && ir_meta_set_int_key(meta, k.local_storage_size, unit->local_storage_size) &&
       ir_meta_set_string(meta, "gles.lang_desc",
                          unit->language_version == 1   ? "VERSION_100"
                          : unit->language_version == 2 ? "VERSION_300_ES"
                                                        : "VERSION_310_ES");
  if (!ok) return 0;
  uint64_t room = 0;
  // The 16 spare bytes per entry cover the separator, the dot that stands in for a missing name,
  // and the final zero.
  for (const char* name : unit->render_targets) room += (name ? strlen(name) : 0) + 16;
  char* joined = static_cast<char*>(pool_alloc(ir->pool, room));
  if (!joined) return 0;
  char* at = joined;
  for (uint32_t i = 0; i < 4; ++i) {
    // Missing names keep their place, so a reader can tell targets apart by position. With only
    // the first one named a, the string is a$.$.$. with three separators.
    const char* name = unit->render_targets[i] ? unit->render_targets[i] : ".";
    size_t n = strlen(name);
    memcpy(at, name, n);
    at += n;
    if (i < 3) *at++ = '$';
  }
  *at = 0;
  return ir_meta_set_string(meta, "entry_point_output_syms", joined);
}

// The front end's mark of an entry wrapper on a function declaration.
constexpr uint16_t kEntryWrapperMark = 1u << 14;

// Geometry shaders, before any body: the module's geometry words, the
// support functions, and the output copy turned into a plain function that
// the support functions call.
static int lower_geometry_prelude(lower_state* s, lower_unit* unit, ir_context* ir) {
  // Runs between the declaration of the functions and the lowering of their bodies: it looks the
  // output copy up in function_map and changes its entry_point flag, which lower_function reads
  // later.
  ir_meta_dict* meta = ir->module->meta;
  const int32_t* l = unit->layout;
  if (!ir_meta_set_bool(meta, "gles.geom.layered_rendering", unit->layer_written ? 1 : 0) ||
      !ir_meta_set_int(meta, "gles.geom.out_primitive_mode", uint64_t(l[8])) ||
      !ir_meta_set_int(meta, "gles.geom.invocations", uint64_t(l[9])) ||
      !ir_meta_set_int(meta, "gles.geom.in_primitive_mode", uint64_t(l[7])) ||
      !ir_meta_set_int(meta, "gles.geom.max_vertices", uint64_t(l[10])))
    return 0;
  // Tested as an address first; without the function the step is left out.
  if (lower_geometry_functions && !lower_geometry_functions(ir)) return 0;
  if (!unit->source) return 1;
  ast_symbol* copy = unit->source->entries[2];
  void* v = nullptr;
  // A unit with a source must have the copy at entries[2], and it must be declared; anything else
  // fails the geometry shader.
  if (!copy || !ptr_map_find(&s->function_map, copy, &v)) return 0;
  copy->descriptor = uint16_t(copy->descriptor & ~kEntryWrapperMark);
  unit->source->entries[2] = nullptr;
  // With the flag cleared, lower_function gives the copy no entry prologue or epilogue and handles
  // it as an ordinary function.
  static_cast<ir_function*>(v)->entry_point = 0;
  return 1;
}

// The order of the phases matters: tree rewrites, globals, declaration of all functions, then
// bodies, then the module's meta entries. A failure in one skips those after it and returns 0, but
// the IR context may already hold part of the result.
int lower_translation_unit(mem_pool* pool, message_log* log, type_store* types, ir_target* target,
                           const compiler_options* options, lower_unit* unit, ir_context* ir) {
  mem_pool scratch;
  if (!pool_init(&scratch, 0, pool_root(pool))) return 0;
  lower_state* s = static_cast<lower_state*>(pool_alloc(&scratch, sizeof(lower_state)));
  int ok = s != nullptr;
  uint32_t hw = options ? compiler_options_get(options, 0) : 0;
  // Loop rotation is on when no options are given; otherwise option 5 decides.
  if (ok && (!options || compiler_options_get(options, 5))) {
    for (uint32_t i = 0; ok && i < unit->function_count; ++i)
      if (unit->functions[i]->body) ok = rotate_loops_in(pool, unit->functions[i]->body);
  }
  // Must come before lower_global_lists, which creates symbols only for what unit->globals holds
  // at that point.
  ok = ok && split_opaque_uniforms(pool, unit);
  if (ok && unit->language_version == 3 && unit->stage == IR_STAGE_FRAGMENT && hw_has_feature(hw, 16)) {
    ast_symbol* helper = nullptr;
    // Looks for the global with builtin id 52. If none is listed, helper stays null and the guard
    // pass is called with that.
    for (uint32_t i = 0; i < unit->global_count && !helper; ++i)
      if (ast_symbol_builtin_id(unit->globals[i]) == 52) helper = unit->globals[i];
    ok = guard_memory_writes(pool, unit->functions, unit->function_count, helper);
  }
  ir->fract_clamp = (hw_has_issue(hw, 7) && unit->language_version == 1) ? 1 : 0;
  ok = ok && lower_state_init(s, log, types, ir, pool, &scratch, target, unit);
  // Comes before the declaration loop, which reads each function's type and parameters to build
  // its signature.
  ok = ok && lower_aggregate_returns(pool, types, unit->functions, unit->function_count, log,
                                     unit->default_int_precision);
  ok = ok && lower_global_lists(s, unit, ir);
  // All functions are declared before any body is lowered, so lower_call can find every callee of
  // the unit in function_map.
  for (uint32_t i = 0; ok && i < unit->function_count; ++i) {
    ast_symbol* f = unit->functions[i];
    int32_t slot = lower_entry_slot(unit, f);
    uint32_t entry = slot >= 0;
    // An entry point takes nothing: the outputs the wrapper gained as
    // parameters become its locals.
    if (entry) f->parameters = nullptr;
    // Global-variable inlining adds one parameter per global a function
    // uses, so the count has no fixed bound.
    uint32_t count = 0;
    if (!entry)
      for (ast_member* p = f->parameters; p; p = p->next)
        if (p->type) ++count;
    ir_type* params = nullptr;
    if (ok && count) {
      // The array is sized from the actual count and comes from scratch, since it is needed only
      // while the function is being declared.
      params = static_cast<ir_type*>(pool_alloc(&scratch, uint64_t(count) * sizeof(ir_type)));
      ok = params != nullptr;
      for (uint32_t k = 0; ok && k < count; ++k) params[k] = ir_type_make_pointer(IR_SIZE_64, IR_SPACE_THREAD_LOCAL);
    }
    ir_type result = lower_ir_type(f->type);
    uint32_t results = (!entry && f->type && f->type->kind != TYPE_VOID) ? 1 : 0;
    // Copied by length into the IR's own pool, so the IR function does not depend on how long the
    // tree's name lives.
    char* name = ok ? pool_strndup(&ir->pool_storage, f->name, uint32_t(f->name_length)) : nullptr;
    ir_function* irf = name ? ir_build_function(ir, results, &result, name, entry, count, params) : nullptr;
    ok = irf && ptr_map_insert(&s->function_map, f, irf);
    if (ok && entry && unit->source) {
      const entry_wrapper& w = unit->source->wrappers[slot];
      ok = ir_meta_set_int(irf->meta, "mrtt", w.type) && ir_meta_set_int(irf->meta, "mrt_index", w.index);
    }
  }
  // Needs the finished function_map and has to act before the bodies, because lower_function
  // already looks at entry_point.
  if (ok && unit->stage == IR_STAGE_GEOMETRY) ok = lower_geometry_prelude(s, unit, ir);
  for (uint32_t i = 0; ok && i < unit->function_count; ++i) {
    ast_symbol* f = unit->functions[i];
    int32_t slot = unit->source ? lower_entry_slot(unit, f) : -1;
    // Set anew for each function, with null for one that is no entry, because lower_function
    // replaces these pointers by trees that name its own slots.
    for (uint32_t k = 0; k < 4; ++k) s->outputs[k] = slot >= 0 ? unit->source->wrappers[slot].outputs[k] : nullptr;
    ok = lower_function(s, f);
  }
  if (ok) lower_state_release(s);
  if (ok) ok = lower_module_meta(ir, unit);
  // Reached on success and failure alike. The state itself lives in scratch, so s must not be used
  // after this.
  pool_release(&scratch);
  return ok;
}
