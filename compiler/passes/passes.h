// The registered passes and the analyses they share. Every pass takes the
// pass context and returns nonzero on success, 0 when memory ran out.
#pragma once

#include <cstdint>

#include "ir/ir.h"

struct pass_context;

// Node flag of a CALL that inlining leaves a call (cl backend only); it
// survives clones with the other low flag bits.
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
