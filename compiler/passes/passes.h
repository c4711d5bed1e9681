// The registered passes and the analyses they share. Every pass takes the
// pass context and returns nonzero on success, 0 when memory ran out.
#pragma once

#include <cstdint>

#include "ir/ir.h"

struct pass_context;

// Node flag of a CALL that inlining leaves a call (cl backend only); it
// survives clones with the other low flag bits. It shares bit 1 with lane 0
// of the used-lane marks: inlining sets and reads it within its own run,
// before dead code elimination first writes the marks.
enum : uint32_t { PASS_NODE_KEEP_CALL = 1u << 1 };
struct pass_descriptor;

// Runs one registered pass with the runner's work around it: a scratch
// pool, the dead-node sweep and the dominator update.
int32_t pass_run(pass_context *pass, const pass_descriptor *descriptor);

// Every registered pass, in no particular order, ended by a null name.
extern const pass_descriptor *const pass_registry[];
uint32_t pass_registry_count();

int32_t legalize_cfg(pass_context *pass);
int32_t inline_functions(pass_context *pass);
int32_t mem2reg(pass_context *pass);
int32_t expand_memcpy(pass_context *pass);
int32_t find_best_block(pass_context *pass);
int32_t illegal_load_store_split(pass_context *pass);
int32_t legalize_swizzle(pass_context *pass);
int32_t addr_alloc(pass_context *pass);
int32_t gles_addr_alloc(pass_context *pass);
int32_t gles_merge_wls(pass_context *pass);
int32_t gles_rewrite_addr(pass_context *pass);
int32_t late_calling_convention(pass_context *pass);
int32_t codegen_idioms(pass_context *pass);
int32_t wide_vectors(pass_context *pass);

struct ptr_set;
struct ir_context;
struct mem_pool;
struct ir_function;
struct ir_symbol;
struct ir_node;

// Address assignment helpers of the address allocation passes.
void addr_assign_sequential(uint64_t start, const ptr_set *set, uint64_t *end);
void addr_assign_by_semantics(uint64_t start, const ptr_set *set);
void gles_assign_input_locations(const ptr_set *set);
// Moves every pure node of the function to its best block; also run by the
// code generator before instruction selection.
int32_t place_nodes_in_best_block(mem_pool *pool, ir_function *function);
int32_t lcc_lower_writeouts(pass_context *pass, int32_t mark);
void gles_set_ssbo_count(ir_context *context, uint32_t stage, uint32_t count);
// Packs the lane map of a swizzle or combine of type t: lanes past the
// type's count are marked unused whatever the map holds there.
void pass_pack_lane_map(ir_type t, const uint8_t map[16], uint64_t *lo, uint64_t *hi);

// Control dependence, expression cost, CSE, unrolling, load/store merging,
// texture motion, block sequences and joins, and if-conversion.
int32_t control_dep_calc(pass_context *pass);
int32_t cse_nodes(pass_context *pass);
int32_t cse_succ_node(pass_context *pass);
int32_t loop_unroll(pass_context *pass);
int32_t ls_merge(pass_context *pass);
int32_t move_tex_ops(pass_context *pass);
int32_t optimise_basic_block_sequences(pass_context *pass);
int32_t optimise_basic_block_joins(pass_context *pass);
int32_t conditional_select(pass_context *pass);
struct ir_block;
// Work of `block` in the operand tree of `node`, each node counted once
// under `mark` (the caller's visit mark of the node graph).
uint32_t block_expr_cost(ir_node *node, ir_block *block, int32_t mark);

// The general optimisation passes and what they share.
int32_t tls2alloca(pass_context *pass);
int32_t store_load_forwarding(pass_context *pass);
int32_t alloca2const(pass_context *pass);
int32_t constant_fold_blocks(pass_context *pass);
int32_t remove_empty_loops(pass_context *pass);
int32_t shrink_nodes(pass_context *pass);
int32_t remove_dead_code(pass_context *pass);
// Whether each lane of the node is computed from the same lane of its
// operands alone, so that the node can be narrowed lane by lane.
int32_t ir_op_is_lanewise(const ir_node *node);
int32_t split_vector_combine(pass_context *pass);
int32_t simplify_uniform_loads(pass_context *pass);
int32_t reorder_modifiers(pass_context *pass);
int32_t transform_vector_combine(pass_context *pass);

struct ir_loop;
// Routes every value the loop defines and uses after it through PHIs at
// the loop's exits. Needs the loop nest and the dominator trees (with
// frontiers) of the function, both current; 0 when out of memory.
int32_t loop_close_values(ir_context *context, ir_loop *loop, mem_pool *pool);
// Variant passes and hardware workarounds.
int32_t hw_issue_8250(pass_context *pass);
int32_t no_blend_shader_variant(pass_context *pass);
int32_t optimize_precision(pass_context *pass);
int32_t gles_gl_pos_opt(pass_context *pass);

// A vertex output that the driver fills by copying an input attribute
// rather than by running the shader for it; kept in a list on the variant
// function (ir_function pass_through), newest first.
struct pass_through_attribute {
    ir_symbol *symbol;
    uint32_t offset;
    uint8_t lanes[16];  // lane i of the output reads this lane of the attribute; 255 unused
};
struct pass_through_entry {
    pass_through_entry *next;
    ir_symbol *output;
    int32_t offset;
    pass_through_attribute attribute;
};
int32_t vertex_elim_pass_through(pass_context *pass);
int32_t rewrite_sampler_transform_variant(pass_context *pass);
int32_t rewrite_tex_gather(pass_context *pass);
int32_t gles_tex_gather_mirror(pass_context *pass);
int32_t varying_precision(pass_context *pass);
int32_t promote_precision(pass_context *pass);
int32_t optimize_writeout(pass_context *pass);
int32_t precompute_sqrt(pass_context *pass);
int32_t gles_create_nolod_variant(pass_context *pass);
int32_t nolod_make_variant(ir_context *context, ir_function *function);
int32_t nolod_unorder_textures(ir_function *function, mem_pool *pool);
// The weighted four-tap fast path of the no-LOD variant; *made tells
// whether it rewrote anything. 0 out of memory.
int32_t nolod_fast_path(pass_context *pass, int32_t *made);
// The average of the three texels of a gather whose fourth lane is zero,
// broadcast to four lanes.
ir_node *gather_average_of_three(ir_context *context, ir_node *value, int32_t is_signed);

// The emitted-vertex and primitive counts of a geometry shader whose
// counter updates are all static (module geometry_stream).
struct geometry_vertex_count_record {
    int32_t *counts;  // per counter index, the sum of its constant increments
    int32_t vertex_value;
    int32_t primitives_value;
    uint16_t index_count;
};
int32_t geometry_static_vertex_count(pass_context *pass);
int32_t fb_reads_pixel_check(pass_context *pass);
int32_t gles_pilot_shader(pass_context *pass);
