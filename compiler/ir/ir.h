// The IR records: nodes, blocks, control-flow graphs, functions, modules,
// symbols and the IR context, with the operations on them. All records
// live in the IR context's pool and go with ir_context_destroy.
#pragma once

#include <cstdint>

#include "support/mem_pool.h"
#include "ir/graph_arena.h"
#include "ir/ir_meta.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "ir/ir_type.h"
#include "ir/shader_statistics.h"

struct message_log;
struct ptr_map;
struct ptr_set;
struct qtk2_type;
struct word_stream;
struct ir_block;
struct ir_cfg;
struct ir_context;
struct ir_function;
struct ir_module;
struct ir_node;
struct ir_symbol;

// ---- nodes ----

enum {
    IR_NODE_ORDERED = 1u << 0,
    IR_NODE_CLONED_FLAGS = 0x1ffffu  // bits 0 to 16 survive a clone
};

enum {
    IR_LIST_HOLDER = 0,   // a terminator holder, outside all lists
    IR_LIST_UNUSED = 2,
    IR_LIST_USED = 3
};

// Node-arena edge kinds.
enum {
    IR_EDGE_OPERAND = 0,
    IR_EDGE_DEPENDENCY = 1
};

enum : uint64_t { IR_POSITION_STEP = 1ull << 32 };

// PHI list entries and PREALLOCATED_DEF lists of a block.
struct ir_node_list {
    ir_node_list *next;
    ir_node *node;
};

// A PHI's record of its predecessor blocks, kept current on renames.
struct ir_phi_pred {
    ir_phi_pred *next;
    ir_block *pred;
};

union ir_payload {
    uint64_t words[4];
    uint32_t u32[8];
    uint8_t lanes[16];
};

// Texture parameter words in the payload.
enum {
    IR_TEX_BARRIER = 0,
    IR_TEX_FORMAT = 1,
    IR_TEX_DIMENSION = 2,
    IR_TEX_CLAMP = 3,
    IR_TEX_WORD4 = 4,  // mode, or axis for TEX_DELTA, or bias flag for the GRDESC pair
    IR_TEX_WORD5 = 5,  // fine flag, or lod-clamp flag, or bias flag for TEX_TEX_GRD
    IR_TEX_WORD6 = 6   // lod-clamp flag for TEX_TEX_GRD
};

struct ir_node {
    graph_vertex vertex;
    ir_edge *operands;    // incoming kind 0
    ir_edge *users;       // outgoing kind 0
    ir_edge *deps;        // incoming kind 1
    ir_edge *dependents;  // outgoing kind 1
    uint32_t flags;
    ir_type type;
    uint32_t opcode;
    ir_block *block;
    ir_node *prev;
    ir_node *next;
    ir_node *unused_prev;
    ir_node *unused_next;
    uint64_t position;
    uint32_t list_state;
    // The function's order_edits when every user of this node in its block
    // (PHIs and boundaries aside) was last seen at or after it; 0 for never.
    uint32_t users_after;
    // Later stages' per-node words: [0] holds the code generator's
    // annotation or a pass's scratch pointer, [1] a code generator walk's
    // result for the node, good only while that walk's mark is set.
    uint64_t stage_words[2];
    ir_payload payload;
};

// ---- blocks and the CFG ----

enum {
    IR_TERM_UNKNOWN = 0,
    IR_TERM_BRD = 1,
    IR_TERM_BRND = 2,
    IR_TERM_BRNDOUT = 3,
    IR_TERM_JUMP = 4,
    IR_TERM_EXIT = 5,
    IR_TERM_CALL = 6,
    IR_TERM_RETURN = 7
};

struct ir_output_binding {
    ir_output_binding *next;
    ir_node *node;
    uint32_t location;
    uint32_t size_class;
    uint8_t lanes[16];
    ir_node *aux[2];
    uint64_t flags;
};

struct ir_block {
    graph_vertex vertex;  // prev/next: the function's block list
    ir_edge *preds;
    ir_edge *succs;
    ir_function *function;
    ir_node *first;
    ir_node *last;
    ir_node_list *phis;
    ir_node_list *preallocated;
    ir_output_binding *outputs;
    uint32_t kind;
    ir_node *holder;  // GRAPH_BOUNDARY whose operand 0 is the terminator value
    ir_block *idom;
    ptr_set *frontier;
    int32_t po_number;
    ir_node *placeholders[2];
    uint32_t fallthrough_word;
    uint32_t layout_index;
    // Fields of later stages.
    ir_function *call_target;
    void *loop;
    void *domtree;
    uint32_t flag_byte;
    ir_block *split_origin;
    ir_node_list *output_values;
    double exec_weight;
    void *codegen;
    // The node count the last snapshot of the block found: the next one
    // takes its array at about that size and walks the list once.
    uint32_t snapshot_hint;
    // The nodes in list order as the last walk found them, while no node
    // has joined or left the list since: passes snapshot long blocks again
    // and again, and a copy of an array is far cheaper than a walk of
    // nodes spread over the pool.
    uint32_t order_cached;
    uint32_t order_cache_room;
    ir_node **order_cache;
};

struct ir_cfg {
    graph_arena *arena;
    ir_block *entry;
    ir_block *exit;
    uint32_t block_count;
    ir_block **postorder;
    ir_block **layout;
    uint32_t layout_count;
    uint32_t postorder_capacity;
    void *walk_stack;  // reused by the numbering, sized like the post-order array
    // Fields of later stages.
    uint64_t code_start;
    uint64_t code_end;
    void *codegen;
};

struct ir_block_iter {
    ir_block **blocks;
    ir_block *current;
    uint32_t size;
    uint32_t next;
    uint32_t mode;  // 0 reverse post-order, 1 post-order, 2 block list
};

struct ir_node_iter {
    ir_node *current;
    ir_node **nodes;
    uint32_t count;
    uint32_t next;
    uint32_t mode;  // 0 live links, nonzero snapshot
};

// ---- functions, modules, symbols ----

struct ir_function_list {
    ir_function_list *next;
    ir_function *function;
};

struct ir_function {
    graph_vertex vertex;
    ir_edge *callers;
    ir_edge *callees;
    char *name;
    ir_module *module;
    uint32_t param_count;
    uint32_t result_count;
    ir_type *param_types;
    ir_type *result_types;
    ir_node **param_nodes;
    ptr_set *allocas;
    uint32_t later_word;  // 1 at creation
    ir_cfg *cfg;
    graph_arena *nodes;
    uint32_t call_count;
    uint32_t doms_valid;
    ir_node *unused_head;
    ir_node *unused_tail;
    uint32_t entry_point;
    uint32_t noinline;
    ir_meta_dict *meta;
    uint64_t copied_word;
    // Fields of later stages.
    void *loop_tree;
    void *pass_through;
    uint32_t flag_byte;
    uint32_t node_count;
    word_stream *code;
    void *relocations;
    void *attributes;
    uint32_t work_registers;
    // Counts the edits that can bring a node's users before it (links into
    // a block, new or moved user edges, opcode changes); stops at UINT32_MAX.
    uint32_t order_edits;
    void *codegen;
};

// Address spaces.
enum {
    IR_SPACE_ATTRIBUTE_PRIMARY = 0,
    IR_SPACE_ATTRIBUTE_SECONDARY = 1,
    IR_SPACE_SPECIAL = 2,
    IR_SPACE_IMAGE = 3,
    IR_SPACE_SAMPLER = 4,
    IR_SPACE_THREAD_LOCAL = 5,
    IR_SPACE_WORKGROUP_LOCAL = 6,
    IR_SPACE_GLOBAL = 7,
    IR_SPACE_CONSTANT = 8,
    IR_SPACE_UNIFORM = 9,
    IR_SPACE_SSBO = 10,
    IR_SYMBOL_LISTS = 10
};

struct ir_symbol {
    uint64_t sort_link;
    uint8_t semantics;
    char *name;
    uint64_t size;
    uint32_t alignment;
    uint32_t address_space;
    int64_t address;  // -1 until assigned
    uint32_t later_word;
    ir_meta_dict *meta;
    ir_node **initialisers;  // NULL-terminated, or NULL
    // Fields of later stages.
    uint32_t flag_byte;
    void *uses;
    void *rmu_mappings;
    void *rmu_pinned_mappings;
    uint64_t zero_word;
    ir_symbol *next;  // in its space's list
    qtk2_type *type;
};

struct ir_workgroup_size {
    int64_t x, y, z;
};

// An argument of a compute entry and whether the program uses it.
struct ir_compute_argument {
    const char *name;
    uint32_t active;
};

struct ir_compute_entry {
    const char *name;
    uint64_t argument_count;  // none for the library's compilations
    ir_compute_argument *arguments;
    const ir_workgroup_size **sizes;  // a three-pointer record; [0] the work-group size
};

struct ir_module {
    ir_context *context;
    ir_compute_entry *compute_entry;
    graph_arena *call_graph;
    ir_function_list *functions;
    ir_target *target;
    ir_symbol *symbols[IR_SYMBOL_LISTS];
    ir_node *free_head;
    ir_node *free_tail;
    uint32_t node_ids;
    uint32_t block_ids;
    uint32_t node_allocs;
    uint32_t fresh_node_allocs;
    uint32_t free_count;
    ir_meta_dict *meta;
    ptr_map *side_effects;
    uint32_t in_construction;
    // Fields of later stages.
    uint32_t thread_local_size;
    uint32_t workgroup_local_size;
    uint32_t group_flags;
    uint32_t constant_range_answer;
    void *varying_loads;
    void *rt_alpha_info[4];
    // Written by the address allocation and the code generator, read by the
    // output builder.
    uint32_t data_size;
    uint32_t data_size_without_rt_area;
    uint32_t uniform_registers;
    uint32_t workgroup_local_storage;
    uint32_t stack_size;
    uint32_t spilling;
    uint32_t per_thread_data_size;
    uint32_t per_thread_data_word;
    struct render_target {
        ir_symbol *first;
        ir_symbol *second;
        uint32_t kind;
        uint8_t values[2];
    } render_targets[4];
    void *geometry_stream;
    uint32_t first_code_word;
    void *codegen;
};

// ---- the context ----

enum {
    IR_BACKEND_D3D = 0,
    IR_BACKEND_GLES = 1,
    IR_BACKEND_CL = 2
};

enum {
    IR_STATE_AFTER_LEGALIZE_SWIZZLE = 2,
    IR_STATE_AFTER_LATE_EXPAND = 4,
    IR_STATE_AFTER_EXPAND = 8,
    IR_STATE_AFTER_CALLING_CONVENTION = 16
};

struct ir_context {
    mem_alloc_fn alloc;
    mem_free_fn free;
    uint64_t context_word;
    mem_root root;
    mem_pool *pool;
    mem_pool pool_storage;
    message_log *log;
    ir_target *target;
    ir_module *module;
    uint32_t backend;
    uint32_t late_expansion;
    uint32_t state;
    uint32_t finite_math;
    uint32_t unsafe_math;
    uint32_t signed_zeros;
    uint32_t uniform_remap;
    ir_block *init_block;
    uint32_t fract_clamp;
};

struct ir_context_request {
    mem_alloc_fn alloc;
    mem_free_fn free;
    uint64_t context_word;
    uint32_t hw_id;
    uint32_t stage_index;  // 0 to 6: stage kind - 1
    message_log *log;
    uint32_t target_words[2];
};

struct ir_backend_request {
    uint32_t finite_math;
    uint32_t signed_zeros;
    uint32_t unsafe_math;
    uint32_t option_switches[2];  // become options slots 6 and 7
    word_stream *output;
    uint32_t print_statistics;
    uint32_t per_entry_statistics;
    uint32_t uniform_remap;
    const ir_workgroup_size *workgroup_size;
    uint32_t mode;
};

enum {
    IR_RESULT_SUCCESS = 0,
    IR_RESULT_FAILED = 1,
    IR_RESULT_NOT_RUN = 3
};

struct ir_backend_result {
    mem_free_fn free;
    uint32_t status;
    shader_statistics statistics[4];
    uint8_t *buffer;
    uint32_t length;
};

// ---- graph arena links ----

inline uint32_t ir_node_id(const ir_node *node) { return node->vertex.id; }
inline uint32_t ir_vertex_id(const graph_vertex *v) { return v->id; }
inline ir_node *ir_edge_source_node(const ir_edge *e) { return (ir_node *)e->source; }
inline ir_node *ir_edge_target_node(const ir_edge *e) { return (ir_node *)e->target; }
inline ir_block *ir_edge_source_block(const ir_edge *e) { return (ir_block *)e->source; }
inline ir_block *ir_edge_target_block(const ir_edge *e) { return (ir_block *)e->target; }
inline int32_t ir_edge_is_phi_input(const ir_edge *e) { return e->flag == 1; }
inline ir_edge *ir_edge_phi_cfg_edge(const ir_edge *e) { return (ir_edge *)(uintptr_t)e->word; }
inline ir_block *ir_block_next(const ir_block *b) { return (ir_block *)b->vertex.next; }
inline ir_block *ir_block_prev(const ir_block *b) { return (ir_block *)b->vertex.prev; }
inline ir_block *ir_function_first_block(const ir_function *f) { return (ir_block *)f->cfg->arena->vertex_list; }
inline int32_t ir_node_is_ordered(const ir_node *node) { return (node->flags & IR_NODE_ORDERED) != 0; }
inline ir_context *ir_node_context(const ir_node *node);

// ---- state flags (shared with the passes) ----

uint32_t ir_state_flag_set(ir_context *context, uint32_t bits, uint32_t set);
// Inline: the simplifier's rules ask it of nearly every node they look at.
inline int32_t ir_state_has(const ir_context *context, uint32_t bits)
{
    return (context->state & bits) != 0;
}

// ---- opcode classes on nodes ----

int32_t ir_op_is_basic_arith(const ir_node *node);
int32_t ir_op_is_comparison(const ir_node *node);
inline int32_t ir_op_is_conversion(const ir_node *node) { return ir_op_is_conversion(node->opcode); }
int32_t ir_op_is_kind_conversion(const ir_node *node);
inline int32_t ir_op_is_texture(const ir_node *node) { return ir_op_is_texture(node->opcode); }
inline int32_t ir_op_is_memory_access(const ir_node *node) { return ir_op_is_memory_access(node->opcode); }
int32_t ir_op_is_plain_load(const ir_node *node);
int32_t ir_op_is_memory_load(const ir_node *node);
int32_t ir_op_is_load(const ir_node *node);
int32_t ir_op_reads_memory(const ir_node *node);
int32_t ir_op_writes_memory(const ir_node *node);
int32_t ir_op_is_store(const ir_node *node);
int32_t ir_op_is_store_any(const ir_node *node);
int32_t ir_op_is_atomic(const ir_node *node);
int32_t ir_op_is_volatile_or_atomic(const ir_node *node);
int32_t ir_op_is_tilebuffer_load(const ir_node *node);
int32_t ir_op_is_tilebuffer_store(const ir_node *node);
int32_t ir_node_is_movable(const ir_node *node);
int32_t ir_node_is_removable(const ir_node *node);
int32_t ir_node_has_side_effects(const ir_node *node);
int32_t ir_special_access_has_effect(const ir_node *address);
int32_t ir_conversion_is_wide(const ir_node *node);
int32_t ir_node_is_wide(const ir_node *node);

// ---- nodes ----

ir_node *ir_node_alloc(ir_block *block, uint32_t opcode, ir_type type);
ir_node *ir_node_finish(ir_context *context, ir_node *node);
void ir_node_delete(ir_node *node);
void ir_node_free(ir_node *node);
ir_node *ir_node_clone(ir_node *node);
int32_t ir_node_make_bitcast(ir_node *node, ir_node *value);
int32_t ir_function_sweep_dead(ir_function *function);

int32_t ir_node_set_operand(ir_node *node, uint32_t index, ir_node *value);
// Inline: every rule and pass asks these of each node it looks at.
inline uint32_t ir_node_operand_count(const ir_node *node)
{
    uint32_t count = 0;
    for (const ir_edge *e = node->operands; e; e = e->next_in)
        count += !ir_edge_is_phi_input(e);
    return count;
}
inline uint32_t ir_node_user_count(const ir_node *node)
{
    uint32_t count = 0;
    for (const ir_edge *e = node->users; e; e = e->next_out)
        ++count;
    return count;
}
inline ir_edge *ir_node_operand_edge(const ir_node *node, uint32_t index)
{
    for (ir_edge *e = node->operands; e; e = e->next_in)
        if (!ir_edge_is_phi_input(e) && e->word == index)
            return e;
    return nullptr;
}
inline ir_node *ir_node_operand(const ir_node *node, uint32_t index)
{
    ir_edge *e = ir_node_operand_edge(node, index);
    return e ? ir_edge_source_node(e) : nullptr;
}
void ir_node_replace_operand(ir_node *node, uint32_t index, ir_node *value);
void ir_edge_set_value(ir_edge *edge, ir_node *value);
void ir_node_replace_uses(ir_node *old_node, ir_node *new_node);
ir_edge *ir_phi_add_input(ir_function *function, ir_node *value, ir_node *phi, ir_edge *cfg_edge);

ir_edge *ir_node_add_dependency(ir_function *function, ir_node *earlier, ir_node *later);
int32_t ir_node_copy_dependencies(ir_node *from, ir_node *to);
int32_t ir_node_copy_dependents(ir_node *from, ir_node *to);
int32_t ir_node_bypass_dependencies(ir_node *node, ptr_set *created);
int32_t ir_node_bypass(ir_node *node);
int32_t ir_node_take_dependencies(ir_node *from, ir_node *node);
void ir_node_pin(ir_node *node, ir_block *block);
void ir_node_move_to_block(ir_node *node, ir_block *block);
// Moves the leading unordered nodes of `from` one by one to the end of
// `block`, each as ir_node_move_to_block would; returns the first ordered
// node, which it leaves in `from`, or null once `from` is empty.
ir_node *ir_block_move_leading_unordered(ir_block *from, ir_block *block);
// Moves every node of `from` that is neither a PHI nor marked with `mark`
// to the end of `block`, in list order: an unordered one as
// ir_node_move_to_block would, an ordered one as ir_node_pin would after
// dropping its dependencies on marked nodes.
void ir_block_move_unmarked(ir_block *from, ir_block *block, int32_t mark);
void ir_node_move_after(ir_node *anchor, ir_node *node);
void ir_node_move_before(ir_node *anchor, ir_node *node);
void ir_node_order_after_inputs(ir_node *node);
void ir_node_order_before_users(ir_node *node);
void ir_node_update_unused(ir_node *node);
void ir_block_renumber(ir_block *block);
// Takes a node out of its block's list and the unused list for good (a
// terminator holder).
void ir_node_detach(ir_node *node);

int32_t ir_node_iter_init(mem_pool *pool, ir_block *block, ir_node_iter *iter);
int32_t ir_node_iter_init_reverse(mem_pool *pool, ir_block *block, ir_node_iter *iter);
void ir_node_iter_init_live(ir_block *block, ir_node_iter *iter);
inline ir_node *ir_node_iter_next(ir_node_iter *iter)
{
    if (iter->mode)
        return iter->next < iter->count ? iter->nodes[iter->next++] : nullptr;
    ir_node *n = iter->current;
    if (n)
        iter->current = n->next;
    return n;
}
uint32_t ir_block_node_count(const ir_block *block);
void ir_vertex_link(graph_vertex *v, graph_vertex *next, graph_vertex *previous);

// ---- constructors (each returns the node to use, NULL out of memory) ----

ir_node *ir_new_nullary(ir_context *c, ir_block *b, uint32_t op, ir_type t);
ir_node *ir_new_op1(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0);
ir_node *ir_new_op2(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1);
ir_node *ir_new_op2_alt(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1);
ir_node *ir_new_op3(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1, ir_node *a2);
ir_node *ir_new_op3_alt(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1,
                        ir_node *a2);
ir_node *ir_new_op4(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1, ir_node *a2,
                    ir_node *a3);
ir_node *ir_new_op5(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1, ir_node *a2,
                    ir_node *a3, ir_node *a4);
ir_node *ir_new_op6(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1, ir_node *a2,
                    ir_node *a3, ir_node *a4, ir_node *a5);
ir_node *ir_new_op7(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1, ir_node *a2,
                    ir_node *a3, ir_node *a4, ir_node *a5, ir_node *a6);
ir_node *ir_new_op9(ir_context *c, ir_block *b, uint32_t op, ir_type t, ir_node *a0, ir_node *a1, ir_node *a2,
                    ir_node *a3, ir_node *a4, ir_node *a5, ir_node *a6, ir_node *a7, ir_node *a8);
// Any opcode with up to `count` operands, finished.
ir_node *ir_new_opn(ir_context *c, ir_block *b, uint32_t op, ir_type t, uint32_t count, ir_node *const *operands);
ir_node *ir_new_op1_mod(ir_context *c, ir_block *b, uint32_t op, ir_type t, uint32_t mod, ir_node *a0);
ir_node *ir_new_op2_mod(ir_context *c, ir_block *b, uint32_t op, ir_type t, uint32_t mod, ir_node *a0,
                        ir_node *a1);
ir_node *ir_new_mem_op1(ir_context *c, ir_block *b, uint32_t op, ir_type t, uint32_t access, ir_node *address);
ir_node *ir_new_mem_op2(ir_context *c, ir_block *b, uint32_t op, ir_type t, uint32_t access, ir_node *address,
                        ir_node *value);
ir_node *ir_new_memcpy(ir_context *c, ir_block *b, uint32_t access, ir_node *a0, ir_node *a1, ir_node *a2,
                       ir_node *a3, ir_node *a4);
ir_node *ir_new_swizzle(ir_context *c, ir_block *b, ir_type t, uint64_t lanes_lo, uint64_t lanes_hi,
                        ir_node *operand);
ir_node *ir_new_vector_combine(ir_context *c, ir_block *b, ir_type t, uint64_t lanes_lo, uint64_t lanes_hi,
                               uint32_t count, ir_node *const *operands);
ir_node *ir_new_resize(ir_context *c, ir_node *value, uint32_t lanes);
ir_node *ir_new_lane_splat(ir_context *c, ir_node *value, ir_type t, uint32_t lane);
// Texture nodes: params are the texture parameter words of the opcode in
// payload order (barrier, format, dimension, clamp, then the opcode's own).
ir_node *ir_new_texture(ir_context *c, ir_block *b, uint32_t op, ir_type t, const uint32_t params[7],
                        uint32_t count, ir_node *const *operands);
ir_node *ir_new_tex_delta(ir_context *c, ir_block *b, ir_type t, uint32_t barrier, uint32_t format,
                          uint32_t dimension, uint32_t clamp, uint32_t axis, uint32_t fine, ir_node *a0);
ir_node *ir_new_tex_tex(ir_context *c, ir_block *b, ir_type t, uint32_t barrier, uint32_t format,
                        uint32_t dimension, uint32_t clamp, uint32_t mode, ir_node *const operands[5]);
ir_node *ir_new_tex_tex_index(ir_context *c, ir_block *b, ir_type t, uint32_t barrier, uint32_t format,
                              uint32_t dimension, uint32_t clamp, uint32_t mode, ir_node *const operands[5]);
ir_node *ir_new_tex_tex_grd(ir_context *c, ir_block *b, ir_type t, uint32_t barrier, uint32_t format,
                            uint32_t dimension, uint32_t clamp, uint32_t mode, uint32_t bias, uint32_t lod_clamp,
                            ir_node *const operands[5]);
ir_node *ir_new_tex_grdesc(ir_context *c, ir_block *b, ir_type t, uint32_t barrier, uint32_t format,
                           uint32_t dimension, uint32_t bias, uint32_t lod_clamp, ir_node *const operands[4]);
ir_node *ir_new_tex_grdesc_der(ir_context *c, ir_block *b, ir_type t, uint32_t barrier, uint32_t format,
                               uint32_t dimension, uint32_t bias, uint32_t lod_clamp, ir_node *const operands[5]);
ir_node *ir_new_tex_mov_tex(ir_context *c, ir_block *b, ir_type t, uint32_t barrier, uint32_t format,
                            uint32_t dimension, uint32_t mode, ir_node *const operands[6]);
ir_node *ir_new_alloca(ir_context *c, ir_block *b, ir_type t, uint64_t size, uint32_t alignment);
ir_node *ir_new_addr_of(ir_context *c, ir_block *b, ir_type t, ir_symbol *symbol);
ir_node *ir_new_offset_of(ir_context *c, ir_block *b, ir_type t, ir_symbol *symbol);
ir_node *ir_new_buffer_of(ir_context *c, ir_block *b, ir_type t, ir_symbol *symbol);
ir_node *ir_new_constant_u8(ir_context *c, ir_block *b, ir_type t, uint32_t count, const uint8_t *values);
ir_node *ir_new_constant_u16(ir_context *c, ir_block *b, ir_type t, uint32_t count, const uint16_t *values);
ir_node *ir_new_constant_u32(ir_context *c, ir_block *b, ir_type t, uint32_t count, const uint32_t *values);
ir_node *ir_new_constant_u64(ir_context *c, ir_block *b, ir_type t, uint32_t count, const uint64_t *values);
ir_node *ir_new_int_splat(ir_context *c, ir_block *b, uint64_t value, uint32_t lanes, uint32_t size_class);
ir_node *ir_new_bool_splat(ir_context *c, ir_block *b, uint32_t flag, uint32_t lanes, uint32_t size_class);
ir_node *ir_new_float_splat(ir_context *c, ir_block *b, uint32_t lanes, uint32_t size_class, double value);
ir_node *ir_new_zero(ir_context *c, ir_block *b, ir_type t);
ir_node *ir_new_zero_like(ir_context *c, ir_block *b, const ir_node *node);
ir_node *ir_new_float_infinity(ir_context *c, ir_block *b, uint32_t lanes, uint32_t size_class);
ir_node *ir_new_fence(ir_block *b, uint32_t op, uint32_t mask, uint32_t read, uint32_t write);
ir_node *ir_new_call(ir_context *c, ir_block *b, ir_function *callee, uint32_t count, ir_node *const *arguments);
ir_node *ir_new_getparam(ir_context *c, ir_block *b, ir_type t, uint32_t index);
ir_node *ir_new_getresult(ir_context *c, ir_block *b, ir_type t, ir_node *call, uint32_t index);
ir_node *ir_new_phi(ir_context *c, ir_block *b, ir_type t);
ir_node *ir_block_new_phi(ir_block *b);
ir_node *ir_new_builtin_constructor(ir_context *c, ir_block *b, uint32_t count, ir_node *const *operands);
ir_node *ir_new_struct_constructor(ir_context *c, ir_block *b, uint32_t count, ir_node *const *operands);
ir_node *ir_new_fclamp_const(ir_context *c, ir_node *value, double low, double high);
ir_node *ir_new_fmax_zero(ir_context *c, ir_node *value);
ir_node *ir_constant_dedupe_lanes(ir_context *c, ir_node *constant);

// ---- lane maps ----

uint8_t *ir_swizzle_init(uint8_t map[16]);
uint8_t *ir_swizzle_fill_unused(uint8_t map[16]);
void ir_swizzle_reset(uint8_t map[16]);
void ir_swizzle_clear(uint8_t map[16]);
void ir_swizzle_identity(uint8_t map[16], uint32_t n);
uint32_t ir_swizzle_lane_mask(uint32_t size_class, const uint8_t map[16], uint32_t all_lanes);
uint32_t ir_swizzle_lane_mask_packed(uint32_t size_class, const uint8_t map[16]);
uint32_t ir_swizzle_lane_mask_pairs(uint32_t size_class, const uint8_t map[16]);
int32_t ir_swizzle_is_aligned_groups(const uint8_t map[16], uint32_t log2_group);
void ir_swizzle_widen(uint8_t map[16]);
void ir_swizzle_narrow(uint8_t map[16]);
void ir_swizzle_convert(const uint8_t map[16], uint32_t from, uint32_t to, uint8_t out[16]);
void ir_swizzle_narrow_to(uint32_t size_class, const uint8_t map[16], uint8_t out[16]);
void ir_swizzle_widen_to(uint32_t size_class, const uint8_t map[16], uint8_t out[16]);
void ir_swizzle_pack(const uint8_t map[16], uint64_t *lo, uint64_t *hi);

// ---- constant readers ----

uint64_t ir_constant_element(const ir_node *node, uint32_t i);
int64_t ir_constant_element_signed(const ir_node *node, uint32_t i);
double ir_constant_element_double(const ir_node *node, uint32_t i);
int32_t ir_constant_is_all_zero(const ir_node *node);
int32_t ir_constant_all_truth(const ir_node *node, uint32_t flag);
int32_t ir_constant_all_equal_int(const ir_node *node, int64_t v);
int32_t ir_node_is_int_splat_of(const ir_node *node, int64_t v);
int32_t ir_constant_all_equal_double(const ir_node *node, double x);
int32_t ir_node_is_float_splat_of(const ir_node *node, double x);
int32_t ir_node_get_int_splat(const ir_node *node, int64_t *out);
int32_t ir_node_get_float_splat(const ir_node *node, double *out);
int32_t ir_node_is_zero(const ir_context *context, const ir_node *node);
int32_t ir_constants_equal(const ir_node *a, const ir_node *b);
uint16_t ir_double_to_half_bits(double x);
uint32_t ir_double_to_float_bits(double x);
uint64_t ir_double_bits(double x);
double ir_half_bits_to_double(uint16_t bits);
double ir_float_bits_to_double(uint32_t bits);
double ir_bits_to_double(uint64_t bits);

// ---- blocks, CFG, dominators ----

ir_cfg *ir_cfg_create(mem_pool *pool, ir_module *module);
ir_block *ir_block_alloc(ir_function *function);
ir_block *ir_block_create(ir_function *function);
ir_function *ir_block_set_terminator(ir_context *c, ir_block *block, uint32_t opcode, ir_node *value,
                                     ir_block *first, ir_block *second);
int32_t ir_block_set_return(ir_context *c, ir_block *block, uint32_t count, ir_node *const *values);
ir_node *ir_block_condition(const ir_block *block);
int32_t ir_block_set_condition(ir_block *block, ir_node *value);
int32_t ir_block_is_plain_jump(const ir_block *block);
void ir_cfg_delete_block(ir_cfg *cfg, ir_block *block);
ir_edge *ir_cfg_add_edge(ir_cfg *cfg, ir_block *from, ir_block *to, uint32_t taken);
void ir_cfg_remove_edge(ir_edge *edge);
ir_edge *ir_block_find_succ_edge(const ir_block *block, const ir_block *target);
ir_node *ir_phi_add_incoming(ir_context *c, ir_block *block, ir_node *phi, ir_node *value, ir_block *pred);
int32_t ir_block_phis_rename_pred(ir_block *block, ir_block *old_pred, ir_block *new_pred);
int32_t ir_block_succs_rename_pred(ir_block *old_pred, ir_block *new_pred);
int32_t ir_cfg_edge_drop_phi_inputs(ir_edge *edge);
int32_t ir_cfg_edge_drop_phi_uses(ir_edge *edge);
int32_t ir_cfg_edge_phi_inputs_undef(ir_edge *edge);
ir_block *ir_block_split(ir_block *block, ir_node *node, uint32_t rename);
int32_t ir_node_mark_block_inputs(ir_node *node, ir_block *block, int32_t mark);
int32_t ir_cfg_index_blocks(mem_pool *pool, ir_cfg *cfg);
int32_t ir_cfg_order_blocks(mem_pool *pool, ir_cfg *cfg, ir_block_iter *iter);
int32_t ir_block_iter_init_rpo(mem_pool *pool, ir_function *function, ir_block_iter *iter);
int32_t ir_block_iter_init_postorder(mem_pool *pool, ir_function *function, ir_block_iter *iter);
void ir_block_iter_init_list(ir_function *function, ir_block_iter *iter);
ir_block *ir_block_iter_next(ir_block_iter *iter);
int32_t ir_cfg_number_postorder(ir_cfg *cfg, mem_pool *pool);
int32_t ir_function_update_dominators(mem_pool *pool, ir_function *function);
int32_t ir_block_dominates(const ir_block *a, const ir_block *b);
ir_block *ir_block_common_dominator(ir_block *a, ir_block *b);
ptr_set **ir_cfg_dom_children(mem_pool *pool, ir_cfg *cfg);
int32_t ir_cfg_dominance_frontiers(ir_cfg *cfg);
// Removes the blocks the entry cannot reach (with their edges and the PHI
// inputs along them); the dominator computation needs none to be left.
int32_t ir_function_remove_unreachable_blocks(mem_pool *pool, ir_function *function);
int32_t ir_exit_block_insert_phis(ir_context *c, ir_function *function, mem_pool *pool);
int32_t ir_block_add_fake_exit(mem_pool *pool, ir_function *function, ir_block *block);
int32_t ir_block_add_exit_edge(mem_pool *pool, ir_function *function, ir_block *block);
int32_t ir_cfg_remove_fake_exit_edges(mem_pool *pool, ir_function *function);
int32_t ir_cfg_insert_fallthrough_blocks(mem_pool *pool, ir_function *function);
ir_output_binding *ir_output_binding_create(mem_pool *pool, ir_node *node, uint32_t location, ir_node *aux0,
                                            ir_node *aux1);
ir_node *ir_output_binding_node(const ir_output_binding *binding);
int32_t ir_output_binding_set_node(ir_output_binding *binding, ir_node *node);

// ---- functions, modules, symbols ----

ir_function *ir_function_create(ir_context *c, uint32_t result_count, const ir_type *result_types,
                                const char *name, uint32_t entry_point, uint32_t param_count,
                                const ir_type *param_types);
ir_function *ir_module_find_function(ir_context *c, const char *name);
int32_t ir_function_is_entry_point(const ir_function *function);
int32_t ir_module_append_function(ir_module *module, ir_function *function);
int32_t ir_module_order_functions(ir_context *c, uint32_t *recursion);
int32_t ir_module_visit_calls(ir_context *c, ir_function *f, int32_t visiting, int32_t done, uint32_t *recursion);
ir_function *ir_function_clone(ir_context *c, const char *name, ir_function *function);
ir_symbol *ir_symbol_create(ir_context *c, const char *name, uint32_t space, uint64_t size, uint32_t alignment);
// The name is the first length bytes of name, or fewer if a nul comes first.
ir_symbol *ir_symbol_create_counted(ir_context *c, const char *name, uint32_t length, uint32_t space, uint64_t size,
                                    uint32_t alignment);
ir_symbol *ir_symbol_create_uniform_buffer(ir_context *c, const char *name, uint64_t size, uint32_t alignment,
                                           uint64_t buffer_id);
ir_symbol *ir_symbol_create_initialised(ir_context *c, const char *name, uint32_t space, uint64_t size,
                                        uint32_t alignment, uint32_t count, ir_node *const *nodes);
ir_symbol *ir_module_find_symbol(ir_context *c, const char *name, uint32_t space);
void ir_module_unlink_symbol(ir_context *c, ir_symbol *symbol);
// The list that holds symbols of a space (7 for 10), or -1.
int32_t ir_symbol_list_index(uint32_t space);

// ---- context and backend ----

ir_context *ir_context_create(const ir_context_request *request);
void ir_context_destroy(ir_context *context);
ir_backend_result *ir_backend_result_create(ir_context *context, const ir_backend_request *request);
void ir_backend_result_free(ir_backend_result *result);
// As ir_backend_result_create; *ready tells whether the run may go on.
ir_backend_result *ir_backend_result_prepare(ir_context *context, const ir_backend_request *request, int32_t *ready);
ir_backend_result *ir_backend_run(ir_context *context, const ir_backend_request *request);
// As a full run up to the end of pipeline `last` (0: none, only the
// preparation), keeping the context for whoever reads the IR: test drivers.
ir_backend_result *ir_backend_run_passes(ir_context *context, const ir_backend_request *request, uint32_t last);

inline ir_context *ir_node_context(const ir_node *node)
{
    return node->block->function->module->context;
}
