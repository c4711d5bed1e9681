// The lowering: turns the checked, rewritten syntax tree of one shader into
// the IR module of an IR context. One lowering state per translation unit;
// its maps and arrays live in a scratch pool, new syntax-tree nodes in the
// compile pool, every IR record in the IR context's pool.
#ifndef VORNOC_LOWER_LOWER_H
#define VORNOC_LOWER_LOWER_H

#include <stdint.h>

#include "support/hash_table.h"
#include "ir/ir.h"

struct mem_pool;
struct message_log;
struct type_store;
struct ast_node;
struct ast_type;
struct ast_symbol;
struct compiler_options;
struct translation_unit;

// What the lowering reads of the front end's translation unit: the
// function definitions (callees first once ordered), the global
// declarations in declaration order and the entry points.
struct lower_unit {
  ast_node* root;
  uint32_t stage;             // stage kind of the target
  uint32_t language_version;  // 1 ESSL 1.00, 2 ESSL 3.00, 3 ESSL 3.10
  int32_t default_int_precision;
  ast_symbol** functions;  // every function with a body
  uint32_t function_count;
  ast_symbol** globals;
  uint32_t global_count;
  ast_symbol* entry;  // the function the module starts from
  const int64_t* work_group;  // three counts, or null
  // Usage words: colour read, colour write, depth read, depth write,
  // stencil read, stencil write, local-storage read, local-storage write.
  uint32_t usage[8];
  // Layout words: early fragment tests, advanced-blend mask, tessellation
  // primitive mode, spacing, ordering, point mode, output vertex count,
  // geometry input and output primitive, invocations, maximum vertices,
  // number of views, per-sample shading.
  int32_t layout[13];
  uint32_t coverage_modified;
  uint32_t local_storage_size;
  uint32_t io_blocks_enabled;  // GL_OES_shader_io_blocks
  uint32_t sample_interpolation_enabled;  // GL_OES_shader_multisample_interpolation
  const char* render_targets[4];  // output names bound to locations 0 to 3, or null
  // The front end's unit it was read from, with the entry slots and their
  // wrappers; null for a unit built from a bare tree, whose one entry
  // point is `entry`.
  translation_unit* source;
  uint32_t view_dependent_output;  // multiview with a view-dependent vertex output
  uint32_t layer_written;          // a geometry shader writes gl_Layer
};

// Collects the functions and globals of a checked tree (kind 128 root) and
// orders the functions callees first; `entry` names the entry function.
int lower_unit_from_tree(mem_pool* pool, ast_node* root, uint32_t stage, uint32_t language_version,
                         const char* entry, lower_unit* out);

// Reads what the lowering needs of the front end's translation unit: the
// functions in list order, the fifteen declaration lists, the entry slots,
// the shader-level words and the render-target output names.
int lower_unit_from_translation_unit(mem_pool* pool, translation_unit* tu, lower_unit* out);
// Entry slot of a function (-1 for a plain one).
int32_t lower_entry_slot(const lower_unit* unit, const ast_symbol* function);

enum : uint32_t { LOWER_VALUE = 0, LOWER_ADDRESS = 1 };

struct lower_case_record {
  lower_case_record* next;
  ir_node* value;
  ir_block* block;
};

struct lower_switch_record {
  lower_switch_record* next;  // the state's switch list, in source order
  ir_node* selector;
  uint32_t is_unsigned;
  lower_case_record* cases;
  ir_block* dispatch;
  ir_block* default_block;
};

struct lower_switch_context {
  uint32_t exit_reached;
  lower_switch_record* record;
  lower_case_record* tail;
  ast_node* statement;
};

struct lower_state {
  message_log* log;
  type_store* types;
  ir_context* ir;
  mem_pool* ast_pool;
  mem_pool* scratch;
  ir_target* target;
  lower_unit* unit;
  ir_function* function;
  ast_symbol* declaration;
  ast_node* outputs[4];
  ir_node* output_slots[4];  // a plain function's return slot in [0]
  ir_block* block;
  ir_block* entry_block;
  ir_block* return_block;
  ir_node** operands;
  uint32_t operand_capacity;
  ptr_map value_memo;
  ptr_map address_memo;
  ptr_map function_map;
  ptr_map slot_memo;
  ptr_map slot_nodes;
  ptr_map value_cache;
  ptr_map symbols;
  lower_switch_record* switches;
  lower_switch_record* switches_tail;
  uint32_t ssbo_element;
  ir_node* counter_slot;
  uint32_t function_lowered;
  uint32_t depth;  // nesting of the recursive walks, bounded
};

// The walks recurse on the tree; the parser bounds its nesting, and this
// bound keeps a hand-built or rewritten tree from exhausting the stack.
enum : uint32_t { LOWER_MAX_DEPTH = 4096 };

// The compile path's entry: the front end's unit into the IR context's
// module; 1, or 0 with the scratch pool released.
int32_t lower_translation_unit(mem_pool* pool, message_log* log, type_store* types, ir_target* target,
                               compiler_options* options, translation_unit* unit, ir_context* ir);
// The same driver over a unit built from a bare tree.
int lower_translation_unit(mem_pool* pool, message_log* log, type_store* types, ir_target* target,
                           const compiler_options* options, lower_unit* unit, ir_context* ir);

// The end of a fragment entry (the special variables).
int lower_colour_writeout(lower_state* s);
int lower_local_storage_writeout(lower_state* s);
// Built with the geometry support; weak so that the driver links before
// they exist.
int lower_geometry_functions(ir_context* ir) __attribute__((weak));
int geom_entry_prologue_epilogue(ir_context* ir, ir_function* function, uint32_t is_count) __attribute__((weak));

int lower_state_init(lower_state* s, message_log* log, type_store* types, ir_context* ir, mem_pool* ast_pool,
                     mem_pool* scratch, ir_target* target, lower_unit* unit);
void lower_state_release(lower_state* s);
int lower_global_lists(lower_state* s, lower_unit* unit, ir_context* ir);
int lower_function(lower_state* s, ast_symbol* function);
ast_node* lower_symbol_slot(lower_state* s, ast_symbol* symbol);
ast_node* lower_new_slot(lower_state* s, ast_symbol* symbol, ast_type* type, uint32_t variable_class);
ast_node* lower_localize_variables(lower_state* s, ptr_map* map, ast_node* node);
ir_symbol* lower_ir_symbol_of(lower_state* s, const ast_symbol* symbol);
ir_type lower_ir_type(const ast_type* type);
ir_type lower_pointer_type_for_class(uint32_t variable_class);
ir_node* lower_call(lower_state* s, ast_node* call);
ast_symbol* lower_new_temporary(lower_state* s, const char* name, uint32_t length, ast_type* type);

// Expressions (value or address mode).
ir_node* lower_expression(ast_node* node, lower_state* s, uint32_t mode);
int lower_operands(ast_node* node, lower_state* s, uint32_t mode);
int lower_clone_lvalue_as_rvalue(ast_node* lvalue, ast_node** root, ast_node** copy, mem_pool* pool);
ast_node* lower_new_int_constant(lower_state* s, int64_t value);
ast_node* lower_new_bool_constant(lower_state* s, uint32_t value, int32_t precision);

// Statements.
int lower_statement(ast_node* statement, lower_state* s, ir_block* continue_target, ir_block* break_target,
                    ir_block* discard_target, lower_switch_context* sw);
int lower_condition(ast_node* expression, lower_state* s, ir_block* on_true, ir_block* on_false);
int lower_branch(lower_state* s, ir_node* condition, ir_block* on_true, ir_block* on_false);
int lower_jump(lower_state* s, ir_block* target);
int lower_set_block(ir_block* block, lower_state* s);
ir_node* lower_kill(ir_context* c, ir_block* b, uint32_t is_discard, ir_node* condition, int32_t a, int32_t b2);

// L-values, loads and stores.
int lower_assign(lower_state* s, ast_node* lvalue, ast_node* value);
int lower_store_value(lower_state* s, ast_node* lvalue, const ast_type* type, ir_node* address, ir_node* value);
ir_node* lower_load(lower_state* s, ast_node* lvalue);
ir_node* lower_load_value(lower_state* s, ast_node* lvalue, const ast_type* type, ir_node* address);
uint32_t lower_store_alignment(ir_type value, ir_type address);
uint32_t ast_lvalue_class(const ast_node* node);
ast_node* ast_find_variable_ref(ast_node* node);
ast_symbol* ast_expr_variable_symbol(const ast_node* node);
uint32_t ast_lvalue_layout_word(const ast_node* node);
ir_node* lower_ssbo_descriptor(lower_state* s, ir_symbol* symbol, uint32_t element, uint32_t want_address);

// Dispatch and operators.
ir_node* lower_dispatch(lower_state* s, ast_node* node, ir_node** operands);
ir_node* lower_dispatch_memo(lower_state* s, ast_node* node);
ir_node* lower_conversion(ir_context* c, ir_block* b, ast_node* node, ir_node** operands);
int lower_switch_chains(lower_state* s);
uint32_t lower_index_size_class(int32_t precision);

// Block member and element addressing.
ir_node* lower_op_index_address(lower_state* s, ast_node* node, ir_node* base, ir_node* index);
ir_node* lower_op_member_address(lower_state* s, ast_node* node, ir_node* base);
ir_node* lower_opaque_address(lower_state* s, ast_node* node, ast_symbol* symbol);
ir_node* lower_row_major_element_address(lower_state* s, ast_node* m, ast_node* i, ast_node* j);
ir_node* lower_block_element_address(lower_state* s, ast_node* e, ir_node* base, ir_node* index, int64_t k,
                                     uint32_t address_only);
ir_node* lower_address_add_constant(ir_context* c, ir_block* b, ir_node* address, int64_t k, uint64_t stride);
ir_node* lower_clamp_index(lower_state* s, ast_node* node, ir_node* index);
ir_node* lower_runtime_array_last_index(lower_state* s, ast_node* node);
ir_node* lower_op_array_length(lower_state* s, ast_node* node);
// base moved to the component that a lane table, indexed at run time,
// picks; element_bytes per lane.
ir_node* lower_lane_address(lower_state* s, ir_node* base, const uint8_t* lanes, uint32_t count, ir_node* index,
                            uint32_t element_bytes);

// Atomic counters and memory atomics.
ir_node* lower_builtin_op2(ir_context* c, ir_block* b, ast_node* call, uint32_t opcode, ir_node* a0, ir_node* a1);
ir_node* lower_builtin_op3(ir_context* c, ir_block* b, ast_node* call, uint32_t opcode, ir_node* a0, ir_node* a1,
                           ir_node* a2);
ir_node* lower_builtin_atomic_counter(ir_context* c, ir_block* b, ast_node* call, ast_symbol* counter,
                                      ir_node** pending, uint32_t opcode);
int lower_is_counter_element(const ast_node* index_node);
ir_node* lower_counter_element_address(lower_state* s, ast_node* index_node, ir_node* base, ir_node* index);

// Image built-ins.
ir_node* lower_builtin_image_size(lower_state* s, ast_node* call, ir_block* b, ir_node** operands);
ir_node* lower_builtin_image_load_native(ir_context* c, ast_node* call, ir_block* b, ir_node** operands);
ir_node* lower_builtin_image_store_native(ir_context* c, ast_node* call, ir_block* b, ir_node** operands);
ir_node* lower_image_access_emulated(lower_state* s, ir_context* c, ast_node* call, ir_block* b, ir_node** operands,
                                     uint32_t mode);
ir_node* lower_builtin_image_atomic(lower_state* s, ast_node* call, ir_block* b, uint32_t opcode,
                                    ir_node** operands);
ir_node* lower_pack_image_coords(ir_context* c, ir_block* b, ir_node* coordinate);

// Texture built-ins.
ir_node* lower_builtin_texture(lower_state* s, ast_node* call, uint32_t count, ir_node** operands);
ir_node* lower_builtin_texel_fetch(lower_state* s, ast_node* call, ir_node* sampler, ir_node* coordinate,
                                   ir_node* lod, ir_node* offset);
ir_node* lower_builtin_texture_external(lower_state* s, ast_node* call, uint32_t count, ir_node** operands);

// A hidden driver-supplied uniform read at a byte offset (null for none).
ir_node* lower_load_hidden_uniform(ir_context* c, ir_block* b, const char* name, ir_node* index, ir_type type);

#endif
