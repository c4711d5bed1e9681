// Geometry shaders run twice over the same invocations: a count pass that
// counts the vertices and primitives each invocation emits, and an output
// pass that writes the vertices into their slots and an index list with -1
// after each primitive. The per-invocation counters live in thread-local
// variables; EmitVertex and EndPrimitive call support functions that pick
// the pass at run time.
#include <initializer_list>

#include "ir/ir_builder.h"
#include "ir/ir_meta.h"
#include "lower/lower.h"
#include "lower/lower_builtin.h"

namespace {

// Creation order of the counters; their address order is kCounterOrder.
const char* const kCounters[8] = {"gl_vorn_Layer",           "gl_vorn_PrimitiveID",
                                  "gl_vorn_Lock",            "gl_vorn_GeometryIsCount",
                                  "gl_vorn_VerticesGenerated", "gl_vorn_PrimitivesGenerated",
                                  "gl_vorn_GeometryVertexAcc", "gl_vorn_GeometryIndexAcc"};

// Slots of the address array that is passed as arguments to the support functions. LOCK, LAYER and
// PRIMITIVE_ID come first because __release_layer takes just the first argument and
// __capture_layer the first three, so callers hand them the front of the same array. Changing this
// order means changing kCounterOrder too.
enum : uint32_t { LOCK, LAYER, PRIMITIVE_ID, VERTICES, PRIMITIVES, IS_COUNT, VERTEX_ACC, INDEX_ACC };

// Address slot i names counter kCounterOrder[i].
const uint32_t kCounterOrder[8] = {2, 0, 1, 4, 5, 3, 6, 7};

ir_type tl_pointer() { return ir_type_make_pointer(IR_SIZE_64, IR_SPACE_THREAD_LOCAL); }
ir_type global_pointer() { return ir_type_make_pointer(IR_SIZE_64, IR_SPACE_GLOBAL); }
// Run-time flags are 32-bit booleans, with true stored as all ones; see b32.
const ir_type kB32 = ir_type_make(IR_KIND_BOOL, IR_SIZE_32, 1);

// With neither points nor line_strip set, the code treats the output as a triangle strip.
struct geom_shape {
  uint32_t points;
  uint32_t line_strip;
  uint32_t layered;
  uint32_t invocations;
};

geom_shape shape_of(ir_context* c) {
  geom_shape g;
  // Mode 1 is points and mode 2 is a line strip; any other value leaves both flags 0 and takes the
  // triangle strip path.
  uint64_t mode = ir_meta_get_int(c->module->meta, "gles.geom.out_primitive_mode");
  g.points = mode == 1;
  g.line_strip = mode == 2;
  g.layered = ir_meta_get_bool(c->module->meta, "gles.geom.layered_rendering");
  g.invocations = uint32_t(ir_meta_get_int(c->module->meta, "gles.geom.invocations"));
  return g;
}

ir_node* i32(ir_context* c, ir_block* b, uint32_t v) { return ir_build_constant_u32(c, b, IR_TYPE_INT32, 1, &v); }

// Any nonzero v becomes 0xffffffff, so IR_OP_NOT on a loaded flag gives exactly 0 or all ones.
ir_node* b32(ir_context* c, ir_block* b, uint32_t v) {
  uint32_t bits = v ? 0xffffffffu : 0;
  return ir_build_constant_u32(c, b, kB32, 1, &bits);
}

// Accepts a null address or value and returns false, so callers can nest builder calls in the
// arguments and test just the final result. The stored type is taken from the value.
bool store(ir_context* c, ir_block* b, ir_node* address, ir_node* value, uint32_t alignment) {
  return address && value && ir_build_store(c, b, IR_OP_STORE, value->type, alignment, address, value);
}

ir_node* load(ir_context* c, ir_block* b, ir_type t, ir_node* address) {
  return address ? ir_build_load(c, b, IR_OP_LOAD, t, 1, address) : nullptr;
}

// Emits the eight address nodes into b in enum order, so out[LOCK] is the lock and out[INDEX_ACC]
// the index accumulator. It stops at the first counter that can't be found, leaving the later
// entries of out unwritten.
bool addresses(ir_context* c, ir_block* b, ir_node* out[8]) {
  for (uint32_t i = 0; i < 8; ++i) {
    ir_symbol* s = ir_module_find_symbol(c, kCounters[kCounterOrder[i]], IR_SPACE_THREAD_LOCAL);
    out[i] = s ? ir_build_addr_of(c, b, tl_pointer(), s) : nullptr;
    if (!out[i]) return false;
  }
  return true;
}

ir_node* global_id_x(ir_context* c, ir_block* b) {
  return lower_special_value(c, b, IR_OP_OSTRAFEN_GET_GLOBAL_ID, IR_TYPE_INT32);
}

// Loads a value of type t from the hidden uniform block at a byte offset. Returns null when the
// block has not been declared in the module.
ir_node* ubo_word(ir_context* c, ir_block* b, ir_type t, uint32_t offset) {
  ir_symbol* s = ir_module_find_symbol(c, "gl_vorn_UBO", IR_SPACE_UNIFORM);
  ir_node* buffer = s ? ir_build_buffer_of(c, b, ir_type_make_pointer(IR_SIZE_32, IR_SPACE_UNIFORM), s) : nullptr;
  ir_node* k = buffer ? i32(c, b, offset) : nullptr;
  return k ? ir_build_op2(c, b, IR_OP_LD_UNIFORM, t, buffer, k) : nullptr;
}

// Word i of the buffer whose base address is the 64-bit word at byte
// offset `offset` of the hidden block.
ir_node* buffer_address(ir_context* c, ir_block* b, uint32_t offset, ir_node* index) {
  ir_node* base = ubo_word(c, b, global_pointer(), offset);
  ir_type i64 = ir_type_make(IR_KIND_INT, IR_SIZE_64, 1);
  // The index is widened before the multiply so the byte offset can't wrap at 32 bits: index
  // 0x40000000 times 4 gives 0x100000000 here, but would give 0 in 32-bit arithmetic.
  ir_node* wide = base && index ? ir_build_op1(c, b, IR_OP_ZEXT, i64, index) : nullptr;
  uint64_t four = 4;
  ir_node* k = wide ? ir_build_constant_u64(c, b, i64, 1, &four) : nullptr;
  ir_node* bytes = k ? ir_build_op2(c, b, IR_OP_MUL, i64, wide, k) : nullptr;
  return bytes ? ir_build_op2(c, b, IR_OP_ADD, global_pointer(), base, bytes) : nullptr;
}

// Returns the value from before the addition, which callers use as the slot they have just
// claimed, or null if a node could not be built. The load, add and store are separate and not
// atomic, so the word must belong to a single invocation.
ir_node* post_increment(ir_context* c, ir_block* b, ir_node* address, ir_node* amount) {
  ir_node* old = load(c, b, IR_TYPE_INT32, address);
  ir_node* sum = old && amount ? ir_build_op2(c, b, IR_OP_ADD, IR_TYPE_INT32, old, amount) : nullptr;
  return store(c, b, address, sum, 1) ? old : nullptr;
}

ir_node* buffer_post_increment(ir_context* c, ir_block* b, uint32_t offset, ir_node* index) {
  return post_increment(c, b, buffer_address(c, b, offset, index), i32(c, b, 1));
}

// Computes stride * (layer + 1) * invocations + global id, with the stride read from byte 64 of
// the hidden block. The + 1 leaves the first stride * invocations records for the per-invocation
// vertex counts, which are indexed by global id alone. With stride 10, 2 invocations and global id
// 3, the vertex record is 3, layer 0 uses record 23 and layer 1 uses record 43.
ir_node* layer_record(ir_context* c, ir_block* b, ir_node* layer_address, uint32_t invocations) {
  ir_node* layer = load(c, b, IR_TYPE_INT32, layer_address);
  ir_node* x = layer ? ir_build_op2(c, b, IR_OP_ADD, IR_TYPE_INT32, layer, i32(c, b, 1)) : nullptr;
  ir_node* stride = x ? ubo_word(c, b, IR_TYPE_INT32, 64) : nullptr;
  ir_node* r = stride ? ir_build_op2(c, b, IR_OP_MUL, IR_TYPE_INT32, stride, x) : nullptr;
  r = r ? ir_build_op2(c, b, IR_OP_MUL, IR_TYPE_INT32, r, i32(c, b, invocations)) : nullptr;
  ir_node* g = r ? global_id_x(c, b) : nullptr;
  return g ? ir_build_op2(c, b, IR_OP_ADD, IR_TYPE_INT32, r, g) : nullptr;
}

// A support function under construction: its entry block and parameters.
struct builder {
  ir_context* c;
  ir_function* f;
  // The block that receives new instructions; split and join_to move it, so read it again after
  // calling them.
  ir_block* b;
  ir_node* p[8];
};

// Starts a function whose parameters are all thread-local pointers in enum order. params must be
// at most 8; entries of p past it are null, which makes a load or store through them fail while
// lowering.
bool begin(ir_context* c, const char* name, uint32_t params, builder* g) {
  ir_type types[8];
  for (uint32_t i = 0; i < 8; ++i) types[i] = tl_pointer();
  g->c = c;
  g->f = ir_build_function(c, 0, nullptr, name, 0, params, types);
  g->b = g->f ? ir_build_block(c, g->f) : nullptr;
  if (!g->b) return false;
  for (uint32_t i = 0; i < 8; ++i) {
    g->p[i] = i < params ? ir_build_getparam(c, g->b, tl_pointer(), i) : nullptr;
    if (i < params && !g->p[i]) return false;
  }
  return true;
}

bool finish(builder* g) { return ir_build_return(g->c, g->b, 0, nullptr) != 0; }

// Finds the callee by name at build time, so a support function has to be built before the ones
// that call it.
bool call(ir_context* c, ir_block* b, const char* name, uint32_t count, ir_node* const* args) {
  ir_function* callee = ir_module_find_function(c, name);
  return callee && ir_build_call(c, b, callee, count, args);
}

// Branches on a b32 value; `then` becomes current; the caller joins both
// paths with `join`.
bool split(builder* g, ir_node* flag, ir_block** then_block, ir_block** join) {
  *then_block = ir_build_block(g->c, g->f);
  *join = ir_build_block(g->c, g->f);
  if (!flag || !*then_block || !*join) return false;
  // A false flag goes straight to the join block, so the then block is the only conditional code.
  if (!ir_build_terminator(g->c, g->b, IR_OP_BR, flag, *then_block, *join)) return false;
  g->b = *then_block;
  return true;
}

bool join_to(builder* g, ir_block* join) {
  if (!ir_build_terminator(g->c, g->b, IR_OP_BR, nullptr, join, nullptr)) return false;
  g->b = join;
  return true;
}

bool build_release_layer(ir_context* c, const geom_shape& s) {
  builder g;
  if (!begin(c, "__release_layer", 1, &g)) return false;
  // Points never take the lock, since each vertex is a primitive of its own; for them this
  // function is just a return.
  if (!s.points && !store(c, g.b, g.p[LOCK], b32(c, g.b, 0), 1)) return false;
  return finish(&g);
}

bool build_capture_layer(ir_context* c, const geom_shape& s) {
  builder g;
  if (!begin(c, "__capture_layer", 3, &g)) return false;
  ir_block *body = nullptr, *done = nullptr;
  if (!s.points) {
    // Locked: the primitive keeps what its first vertex captured.
    ir_node* locked = load(c, g.b, kB32, g.p[LOCK]);
    ir_node* open = locked ? ir_build_op1(c, g.b, IR_OP_NOT, kB32, locked) : nullptr;
    if (!split(&g, open, &body, &done)) return false;
  }
  ir_symbol* layer = ir_module_find_symbol(c, "gl_Layer", IR_SPACE_THREAD_LOCAL);
  // If the shader has no gl_Layer, the LAYER counter keeps the zero stored by the entry prologue.
  if (layer) {
    ir_node* v = load(c, g.b, IR_TYPE_INT32, ir_build_addr_of(c, g.b, tl_pointer(), layer));
    ir_symbol* max = ir_module_find_symbol(c, "gl_vorn_LayerMax", IR_SPACE_UNIFORM);
    ir_node* m = max ? load(c, g.b, IR_TYPE_INT32,
                            ir_build_addr_of(c, g.b, ir_type_make_pointer(IR_SIZE_32, IR_SPACE_UNIFORM), max))
                     : nullptr;
    // The minimum is unsigned, so a negative layer is also brought down to the maximum: with a
    // maximum of 5, both 9 and -1 become 5. layer_record multiplies by this value, so the clamp
    // bounds the record it selects.
    ir_node* clamped = v && m ? ir_build_op2(c, g.b, IR_OP_UMIN, IR_TYPE_INT32, v, m) : nullptr;
    if (!store(c, g.b, g.p[LAYER], clamped, 4)) return false;
  }
  ir_symbol* primitive = ir_module_find_symbol(c, "gl_PrimitiveID", IR_SPACE_THREAD_LOCAL);
  if (primitive) {
    ir_node* v = load(c, g.b, IR_TYPE_INT32, ir_build_addr_of(c, g.b, tl_pointer(), primitive));
    if (!store(c, g.b, g.p[PRIMITIVE_ID], v, 4)) return false;
  }
  if (!s.points) {
    // Set once both values are captured, so later vertices of the strip skip the body until
    // __release_layer clears the lock.
    if (!store(c, g.b, g.p[LOCK], b32(c, g.b, 1), 1)) return false;
    if (!join_to(&g, done)) return false;
  }
  return finish(&g);
}

// Claims the next index list entry and returns its position. In layered rendering one invocation
// can emit to several layers, so the running value lives in a global buffer with a word per layer
// and invocation; offset selects that buffer, 8 for the count pass and 16 for the output pass.
// Otherwise the thread-local INDEX_ACC is enough and offset is ignored.
ir_node* index_slot(builder* g, const geom_shape& s, uint32_t offset) {
  if (s.layered) return buffer_post_increment(g->c, g->b, offset, layer_record(g->c, g->b, g->p[LAYER], s.invocations));
  return post_increment(g->c, g->b, g->p[INDEX_ACC], i32(g->c, g->b, 1));
}

bool build_emit_vertex_count(ir_context* c, const geom_shape& s) {
  builder g;
  if (!begin(c, "__emit_vertex_count", 8, &g)) return false;
  // Capture comes first because index_slot uses LAYER to choose the record when rendering is
  // layered.
  if (!call(c, g.b, "__capture_layer", 3, g.p)) return false;
  if (!post_increment(c, g.b, g.p[VERTEX_ACC], i32(c, g.b, 1))) return false;
  if (!index_slot(&g, s, 8)) return false;
  // A point is a complete primitive at once. For strips this counts the vertices since the last
  // EndPrimitive, which __end_primitive_count turns into primitives.
  if (!post_increment(c, g.b, g.p[s.points ? PRIMITIVES : VERTICES], i32(c, g.b, 1))) return false;
  return finish(&g);
}

bool build_end_primitive_count(ir_context* c, const geom_shape& s) {
  builder g;
  if (!begin(c, "__end_primitive_count", 8, &g)) return false;
  if (!s.points) {
    // Reserves the entry for the -1 that ends the strip, so a strip of 5 vertices takes 6 index
    // entries. Points have no terminator.
    if (!index_slot(&g, s, 8)) return false;
    if (!call(c, g.b, "__release_layer", 1, g.p)) return false;
    ir_node* v = load(c, g.b, IR_TYPE_INT32, g.p[VERTICES]);
    ir_node* u = i32(c, g.b, s.line_strip ? 1 : 2);
    // A strip of v vertices makes v - 1 lines or v - 2 triangles, never
    // fewer than none.
    ir_node* more = v && u ? ir_build_op2_mod(c, g.b, IR_OP_ICMP, kB32, IR_COND_UGT, v, u) : nullptr;
    ir_node* d = more ? ir_build_op2(c, g.b, IR_OP_SUB, IR_TYPE_INT32, v, u) : nullptr;
    // The subtraction is unsigned and wraps for short strips, so the select replaces it with 0
    // unless v > u. For triangles, v = 5 gives 3, v = 2 gives 0, and v = 1 would give 0xffffffff
    // without the select.
    ir_node* n = d ? ir_build_op3(c, g.b, IR_OP_MUX, IR_TYPE_INT32, d, i32(c, g.b, 0), more) : nullptr;
    if (!post_increment(c, g.b, g.p[PRIMITIVES], n)) return false;
    // The next strip starts its vertex count from zero; otherwise its primitives would include
    // those of this strip.
    if (!store(c, g.b, g.p[VERTICES], i32(c, g.b, 0), 1)) return false;
  }
  return finish(&g);
}

bool build_finalize(ir_context* c, const geom_shape& s, uint32_t count_pass) {
  builder g;
  if (!begin(c, count_pass ? "__finalize_count" : "__finalize_output", 8, &g)) return false;
  if (!s.points) {
    ir_block *then_block = nullptr, *join = nullptr;
    // The lock is still set when a vertex was emitted after the last EndPrimitive, which means the
    // shader finished with an open strip. Closing it only in that case avoids a second terminator
    // after an explicit EndPrimitive.
    if (!split(&g, load(c, g.b, kB32, g.p[LOCK]), &then_block, &join)) return false;
    if (!call(c, g.b, count_pass ? "__end_primitive_count" : "__end_primitive_output", 8, g.p)) return false;
    if (!join_to(&g, join)) return false;
  }
  if (count_pass) {
    ir_node* n = load(c, g.b, IR_TYPE_INT32, g.p[PRIMITIVES]);
    ir_symbol* total = ir_module_find_symbol(c, "gl_vorn_PrimitivesGenerated", IR_SPACE_UNIFORM);
    ir_node* at = total ? ir_build_addr_of(c, g.b, ir_type_make_pointer(IR_SIZE_32, IR_SPACE_UNIFORM), total) : nullptr;
    ir_node* p = load(c, g.b, global_pointer(), at);
    // The uniform holds a pointer to a total that all invocations add to, hence the atomic. Only
    // the count pass adds to it, as the output functions leave PRIMITIVES untouched.
    if (!n || !p || !ir_build_op2(c, g.b, IR_OP_ATOMIC_ADD, IR_TYPE_INT32, p, n)) return false;
  }
  return finish(&g);
}

bool copy_builtin_output(ir_context* c, ir_block* b, const char* name, ir_node* source, ir_node* vertex) {
  // A shader that doesn't use this builtin has nothing to copy, which counts as success. Once it
  // does, a missing output attribute is an error.
  if (!ir_module_find_symbol(c, name, IR_SPACE_THREAD_LOCAL)) return true;
  ir_symbol* out = ir_module_find_symbol(c, name, IR_SPACE_ATTRIBUTE_SECONDARY);
  if (!out) return false;
  ir_node* a = ir_build_addr_of(c, b, ir_type_make_pointer(IR_SIZE_32, IR_SPACE_ATTRIBUTE_SECONDARY), out);
  // Reads the captured counter, not the shader's own variable, so every vertex of a strip gets the
  // value its first vertex captured, and the layer is the clamped one.
  ir_node* v = a ? load(c, b, IR_TYPE_INT32, source) : nullptr;
  return v && ir_build_op3_alt(c, b, IR_OP_SSTORE_EI, IR_TYPE_INT32, a, vertex, v);
}

bool build_emit_vertex_output(ir_context* c, const geom_shape& s) {
  builder g;
  if (!begin(c, "__emit_vertex_output", 8, &g)) return false;
  // __global_to_attribute runs before VERTEX_ACC is advanced, so the accumulator still holds this
  // vertex's slot during the call.
  if (!call(c, g.b, "__capture_layer", 3, g.p) || !call(c, g.b, "__global_to_attribute", 0, nullptr)) return false;
  ir_node* slot = post_increment(c, g.b, g.p[VERTEX_ACC], i32(c, g.b, 1));
  if (!slot || !copy_builtin_output(c, g.b, "gl_Layer", g.p[LAYER], slot) ||
      !copy_builtin_output(c, g.b, "gl_PrimitiveID", g.p[PRIMITIVE_ID], slot))
    return false;
  ir_node* k = index_slot(&g, s, 16);
  // The hidden block's word at 24 is the base of the index list. A strip of three vertices
  // starting at vertex slot 10 and index entry 4 writes 10, 11 and 12 to entries 4 to 6, and
  // __end_primitive_output then writes -1 to entry 7.
  if (!k || !store(c, g.b, buffer_address(c, g.b, 24, k), slot, 1)) return false;
  return finish(&g);
}

bool build_end_primitive_output(ir_context* c, const geom_shape& s) {
  builder g;
  if (!begin(c, "__end_primitive_output", 8, &g)) return false;
  if (!s.points) {
    // Claims exactly one entry per strip, as __end_primitive_count does. The two must stay in
    // step, or the output would run past the space that was counted.
    ir_node* k = index_slot(&g, s, 16);
    if (!k || !store(c, g.b, buffer_address(c, g.b, 24, k), i32(c, g.b, 0xffffffffu), 1)) return false;
    if (!call(c, g.b, "__release_layer", 1, g.p)) return false;
  }
  return finish(&g);
}

// Builds a function without parameters, so the shader body can call it without knowing about the
// counters. It loads the pass flag at run time and calls one of the two variants.
bool build_dispatch(ir_context* c, const char* name, const char* count_fn, const char* output_fn) {
  builder g;
  if (!begin(c, name, 0, &g)) return false;
  // This indexes kCounters directly, in creation order, where 3 is the pass flag; the enum's
  // IS_COUNT is 5 and would name another counter here.
  ir_symbol* flag = ir_module_find_symbol(c, kCounters[3], IR_SPACE_THREAD_LOCAL);
  ir_node* is_count = flag ? load(c, g.b, kB32, ir_build_addr_of(c, g.b, tl_pointer(), flag)) : nullptr;
  ir_block* on_count = ir_build_block(c, g.f);
  ir_block* on_output = ir_build_block(c, g.f);
  ir_block* done = ir_build_block(c, g.f);
  if (!is_count || !on_count || !on_output || !done ||
      !ir_build_terminator(c, g.b, IR_OP_BR, is_count, on_count, on_output))
    return false;
  ir_block* paths[2] = {on_count, on_output};
  const char* callees[2] = {count_fn, output_fn};
  for (int i = 0; i < 2; ++i) {
    ir_node* a[8];
    // Each path builds its own address nodes, in the block that uses them.
    if (!addresses(c, paths[i], a) || !call(c, paths[i], callees[i], 8, a) ||
        !ir_build_terminator(c, paths[i], IR_OP_BR, nullptr, done, nullptr))
      return false;
  }
  g.b = done;
  return finish(&g);
}

}  // namespace

// Gives the vertex slot that the next increment will claim. Returns null until
// lower_geometry_functions has created the counters.
ir_node* geom_load_vertex_accumulator(ir_context* c, ir_block* b) {
  ir_symbol* s = ir_module_find_symbol(c, kCounters[6], IR_SPACE_THREAD_LOCAL);
  return s ? load(c, b, IR_TYPE_INT32, ir_build_addr_of(c, b, tl_pointer(), s)) : nullptr;
}

// Creates the counters, then the support functions with callees ahead of callers: release and
// capture first, then the emit and end functions, the finalizers that call the end functions, and
// the dispatchers last. Returns 0 at the first failure, with whatever was already built left in
// the module.
int lower_geometry_functions(ir_context* c) {
  for (const char* name : kCounters)
    if (!ir_build_symbol(c, name, IR_SPACE_THREAD_LOCAL, 4, 4)) return 0;
  // __emit_vertex_output calls this function, so it must be in the module before lowering starts
  // here.
  if (!ir_module_find_function(c, "__global_to_attribute")) return 0;
  geom_shape s = shape_of(c);
  return build_release_layer(c, s) && build_capture_layer(c, s) && build_emit_vertex_count(c, s) &&
         build_end_primitive_count(c, s) && build_finalize(c, s, 1) && build_emit_vertex_output(c, s) &&
         build_end_primitive_output(c, s) && build_finalize(c, s, 0) &&
         build_dispatch(c, "__emit_vertex_dispatch", "__emit_vertex_count", "__emit_vertex_output") &&
         build_dispatch(c, "__end_primitive_dispatch", "__end_primitive_count", "__end_primitive_output") &&
         build_dispatch(c, "__finalize_dispatch", "__finalize_count", "__finalize_output");
}

// Wraps an entry point for one of the passes: a new entry block sets up the counters and a new
// last block finalizes. lower_geometry_functions must have run first, because both the counters
// and __finalize_dispatch are looked up by name.
int geom_entry_prologue_epilogue(ir_context* c, ir_function* f, uint32_t is_count) {
  geom_shape s = shape_of(c);
  if (is_count && !ir_meta_set_bool(f->meta, "gles.geometry_count", 1)) return 0;
  ir_block* old_entry = f->cfg->entry;
  ir_block* exit = f->cfg->exit;
  ir_block* b = ir_build_block(c, f);
  if (!old_entry || !exit || !b || !ir_build_terminator(c, b, IR_OP_BR, nullptr, old_entry, nullptr)) return 0;
  f->cfg->entry = b;
  ir_node* a[8];
  if (!addresses(c, b, a)) return 0;
  ir_node* zero = i32(c, b, 0);
  if (!store(c, b, a[LOCK], b32(c, b, 0), 4)) return 0;
  // LAYER has to be zero even if the shader never writes gl_Layer, because layer_record reads it.
  for (uint32_t k : {PRIMITIVE_ID, LAYER, VERTICES, PRIMITIVES})
    if (!store(c, b, a[k], zero, 4)) return 0;
  if (is_count) {
    if (!store(c, b, a[IS_COUNT], b32(c, b, 1), 4) || !store(c, b, a[VERTEX_ACC], zero, 4)) return 0;
    // Layered index counts build up directly in the buffer at offset 8, so INDEX_ACC is not used
    // for them. That buffer is not cleared here and has to hold zeros before the pass.
    if (!s.layered && !store(c, b, a[INDEX_ACC], zero, 4)) return 0;
  } else {
    if (!store(c, b, a[IS_COUNT], b32(c, b, 0), 4)) return 0;
    // The output pass starts at the vertex slot found in the buffer at offset 16, under the same
    // global id index that the count pass used to store its vertex count at offset 8.
    ir_node* first = load(c, b, IR_TYPE_INT32, buffer_address(c, b, 16, global_id_x(c, b)));
    if (!store(c, b, a[VERTEX_ACC], first, 4)) return 0;
    if (!s.layered) {
      // LAYER was zeroed just above, so this reads the layer 0 record. In layered rendering
      // index_slot advances the words of this buffer in place instead.
      ir_node* index = load(c, b, IR_TYPE_INT32, buffer_address(c, b, 16, layer_record(c, b, a[LAYER], s.invocations)));
      if (!store(c, b, a[INDEX_ACC], index, 4)) return 0;
    }
  }
  ir_block* e = ir_build_block(c, f);
  // The former exit block now branches to the new one, so the finalizer runs after the whole
  // shader body.
  if (!e || !ir_build_terminator(c, exit, IR_OP_BR, nullptr, e, nullptr)) return 0;
  // Must come before the counters are read below, since closing an open strip adds one more index
  // entry.
  if (!call(c, e, "__finalize_dispatch", 0, nullptr)) return 0;
  if (is_count) {
    ir_node* t[8];
    if (!addresses(c, e, t)) return 0;
    ir_node* vertices = load(c, e, IR_TYPE_INT32, t[VERTEX_ACC]);
    if (!store(c, e, buffer_address(c, e, 8, global_id_x(c, e)), vertices, 1)) return 0;
    // For layered rendering, index_slot has already left the index counts in this buffer.
    if (!s.layered) {
      ir_node* indices = load(c, e, IR_TYPE_INT32, t[INDEX_ACC]);
      if (!store(c, e, buffer_address(c, e, 8, layer_record(c, e, t[LAYER], s.invocations)), indices, 1)) return 0;
    }
  }
  return ir_build_return(c, e, 0, nullptr) != 0;
}

// Returns the call node, or null if lower_geometry_functions has not built the dispatcher yet.
ir_node* lower_emit_vertex(ir_context* c, ir_block* b) {
  ir_function* f = ir_module_find_function(c, "__emit_vertex_dispatch");
  return f ? ir_build_call(c, b, f, 0, nullptr) : nullptr;
}

// Same contract as lower_emit_vertex. For points the called variants do nothing, so an
// EndPrimitive there has no effect.
ir_node* lower_end_primitive(ir_context* c, ir_block* b) {
  ir_function* f = ir_module_find_function(c, "__end_primitive_dispatch");
  return f ? ir_build_call(c, b, f, 0, nullptr) : nullptr;
}
