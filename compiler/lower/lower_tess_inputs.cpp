// Vertex numbers of per-vertex inputs and outputs of the tessellation and
// geometry stages, their primitive ids, gl_TessCoord, and the count of
// opaque leaves in a type.
#include "frontend/ast_node.h"
#include "frontend/ast_symbol.h"
#include "frontend/ast_type.h"
#include "frontend/parser.h"
#include "ir/ir_builder.h"
#include "ir/ir_meta.h"
#include "lower/lower.h"
#include "lower/lower_builtin.h"

namespace {

// Emits the IR that turns an access to an arrayed tessellation or geometry variable into a flat
// vertex number, and the code for primitive ids and tessellation coordinates. Vertex numbers are
// built from the group id, a count per patch or primitive and, on some paths, an index buffer
// lookup. Where the choice hangs on a run-time flag, the paths store into a stack slot and the
// joining block loads it, so s->block can differ after a call. A null node means failure and
// passes through the small builders up to the caller.
ir_type p32(uint32_t space) { return ir_type_make_pointer(IR_SIZE_32, space); }

ir_node* i32(ir_context* c, ir_block* b, uint32_t v) { return ir_build_constant_u32(c, b, IR_TYPE_INT32, 1, &v); }

// A null operand gives a null result, so nested arithmetic needs no check at each step and can be
// tested once at the end.
ir_node* op2(ir_context* c, ir_block* b, uint32_t op, ir_type t, ir_node* x, ir_node* y) {
  return x && y ? ir_build_op2(c, b, op, t, x, y) : nullptr;
}

// k goes to the load unchanged as the offset into gl_vorn_UBO; the callers here use 0, 4, 44 and
// 48. A missing symbol gives null.
ir_node* uniform_word(ir_context* c, ir_block* b, uint32_t k) {
  ir_symbol* s = ir_module_find_symbol(c, "gl_vorn_UBO", IR_SPACE_UNIFORM);
  ir_node* buffer = s ? ir_build_buffer_of(c, b, p32(IR_SPACE_UNIFORM), s) : nullptr;
  ir_node* offset = buffer ? i32(c, b, k) : nullptr;
  return offset ? ir_build_op2(c, b, IR_OP_LD_UNIFORM, IR_TYPE_INT32, buffer, offset) : nullptr;
}

ir_node* uniform_load(ir_context* c, ir_block* b, const char* name, ir_type t) {
  ir_symbol* s = ir_module_find_symbol(c, name, IR_SPACE_UNIFORM);
  ir_node* a = s ? ir_build_addr_of(c, b, p32(IR_SPACE_UNIFORM), s) : nullptr;
  return a ? ir_build_load(c, b, IR_OP_LOAD, t, 1, a) : nullptr;
}

// Element k of a 32-bit attribute-space array.
ir_node* attribute_at(ir_context* c, ir_block* b, const char* name, uint32_t space, ir_type t, ir_node* k) {
  ir_symbol* s = ir_module_find_symbol(c, name, space);
  ir_node* a = s && k ? ir_build_addr_of(c, b, p32(space), s) : nullptr;
  return a ? ir_build_op2_alt(c, b, IR_OP_ULOAD_EI, t, a, k) : nullptr;
}

ir_node* lane(ir_context* c, ir_block* b, ir_node* v, uint32_t k) {
  if (!v) return nullptr;
  // Entry i names the source lane for result lane i, and 255 marks a lane the result does not
  // have.
  uint8_t map[16];
  for (uint32_t i = 0; i < 16; ++i) map[i] = 255;
  map[0] = uint8_t(k);
  uint64_t lo = 0, hi = 0;
  ir_swizzle_pack(map, &lo, &hi);
  return ir_build_swizzle(c, b, IR_TYPE_INT32, lo, hi, v);
}

ir_node* group_id(lower_state* s) {
  return lower_special_value(s->ir, s->block, IR_OP_OSTRAFEN_GET_GROUP_ID, ir_type_make(IR_KIND_INT, IR_SIZE_32, 3));
}

// A four-byte stack slot that two paths store into and the joining block
// reads back.
struct join_slot {
  ir_node* slot;
  ir_block* on_true;
  // Left unset by the tessellation control path of lower_per_vertex_index, whose false edge goes
  // straight to the join.
  ir_block* on_false;
  ir_block* join;
};

// The caller's argument has already loaded the flag in the current block, which the branch then
// ends. On success no new block is current yet, so the caller must select on_true before emitting
// anything.
bool join_begin(lower_state* s, ir_node* flag, join_slot* j) {
  ir_context* c = s->ir;
  j->slot = ir_build_alloca(c, s->entry_block, ir_type_make_pointer(IR_SIZE_64, IR_SPACE_THREAD_LOCAL), 4, 4);
  j->on_true = ir_build_block(c, s->function);
  j->on_false = ir_build_block(c, s->function);
  j->join = ir_build_block(c, s->function);
  if (!flag || !j->slot || !j->on_true || !j->on_false || !j->join) return false;
  return lower_branch(s, flag, j->on_true, j->on_false) != 0;
}

// Stores in whichever block is current and ends it with a jump, so another block must be set
// before more nodes are built.
bool join_store(lower_state* s, join_slot* j, ir_node* v) {
  return v && ir_build_store(s->ir, s->block, IR_OP_STORE, IR_TYPE_INT32, 1, j->slot, v) && lower_jump(s, j->join);
}

// Call this after the paths have stored. It leaves the join block current, and what the caller
// builds next lands there.
ir_node* join_end(lower_state* s, join_slot* j) {
  if (!lower_set_block(j->join, s)) return nullptr;
  return ir_build_load(s->ir, s->block, IR_OP_LOAD, IR_TYPE_INT32, 1, j->slot);
}

ir_node* flag_of(lower_state* s, const char* name) {
  return uniform_load(s->ir, s->block, name, ir_type_make(IR_KIND_BOOL, IR_SIZE_16, 1));
}

}  // namespace

// Unsigned remainder as x - y * (x / y): for 17 and 5, 17 / 5 is 3, 5 * 3 is 15, and 2 is left.
// The type 0 used for a null x never reaches a node, because op2 returns null first.
ir_node* lower_urem(ir_context* c, ir_block* b, ir_node* x, ir_node* y) {
  ir_type t = x ? x->type : 0;
  return op2(c, b, IR_OP_SUB, t, x, op2(c, b, IR_OP_MUL, t, y, op2(c, b, IR_OP_UDIV, t, x, y)));
}

int variable_class_is_stage_io(uint32_t variable_class) { return variable_class >= 5 && variable_class <= 8; }

// Decides whether the outer array dimension counts vertices. That depends on stage as well as
// class: class 6 counts in tessellation control but not in the evaluation or geometry stages.
int ast_is_per_vertex_array(lower_state* s, const ast_symbol* v) {
  if (!v || !v->type || (v->type->kind != TYPE_ARRAY && v->type->kind != TYPE_UNRESOLVED_ARRAY)) return 0;
  uint32_t stage = s->unit ? s->unit->stage : 0;
  uint32_t k = v->variable_class;
  if (stage == STAGE_KIND_TESS_CONTROL) return k == 5 || k == 6;
  if (stage == STAGE_KIND_TESS_EVALUATION || stage == STAGE_KIND_GEOMETRY) return k == 5;
  return 0;
}

// Numbers patches row by row: lane 1 of the group id times the word at 48, plus lane 0. With 10 in
// that word, group (3, 2) is patch 23.
ir_node* lower_tess_patch_index(lower_state* s) {
  ir_context* c = s->ir;
  ir_node* g = group_id(s);
  ir_node* row = op2(c, s->block, IR_OP_MUL, IR_TYPE_INT32, lane(c, s->block, g, 1), uniform_word(c, s->block, 48));
  return op2(c, s->block, IR_OP_ADD, IR_TYPE_INT32, row, lane(c, s->block, g, 0));
}

ir_node* lower_per_vertex_index(lower_state* s, ir_node* index, uint32_t k) {
  ir_context* c = s->ir;
  if (index && ir_type_size_class(index->type) == IR_SIZE_16)
    index = ir_build_op1(c, s->block, IR_OP_SEXT, ir_type_with_size(index->type, IR_SIZE_32), index);
  // An access without an array index of its own reads vertex 0 of its
  // patch or primitive.
  if (!index) index = i32(c, s->block, 0);
  uint32_t stage = s->unit ? s->unit->stage : 0;
  if (stage == STAGE_KIND_TESS_CONTROL) {
    if (k == 5) {
      ir_node* g = group_id(s);
      ir_node* size = uniform_load(c, s->block, "gl_vorn_PatchVerticesInTessCtrl", IR_TYPE_INT32);
      // With 3 vertices per patch, group lane 0 equal to 4 and index 2, the vertex number is 2 + 3
      // * 4 = 14.
      ir_node* first = op2(c, s->block, IR_OP_MUL, IR_TYPE_INT32, size, lane(c, s->block, g, 0));
      ir_node* v = op2(c, s->block, IR_OP_ADD, IR_TYPE_INT32, index, first);
      join_slot j;
      ir_node* slot = ir_build_alloca(c, s->entry_block, ir_type_make_pointer(IR_SIZE_64, IR_SPACE_THREAD_LOCAL), 4, 4);
      // The unindexed number is stored before the branch, so the false edge can go directly to the
      // join and still find a value in the slot.
      if (!v || !slot || !ir_build_store(c, s->block, IR_OP_STORE, IR_TYPE_INT32, 1, slot, v)) return nullptr;
      j.slot = slot;
      j.on_true = ir_build_block(c, s->function);
      j.join = ir_build_block(c, s->function);
      ir_node* use = flag_of(s, "gl_vorn_UseIndexBuffer");
      if (!use || !j.on_true || !j.join || !lower_branch(s, use, j.on_true, j.join)) return nullptr;
      if (!lower_set_block(j.on_true, s)) return nullptr;
      ir_node* fetched = attribute_at(c, s->block, "gl_vorn_IndexBuffer", IR_SPACE_ATTRIBUTE_PRIMARY, IR_TYPE_INT32, v);
      // The word at 0 is added to the fetched index and not to an unindexed vertex number.
      if (!join_store(s, &j, op2(c, s->block, IR_OP_ADD, IR_TYPE_INT32, fetched, uniform_word(c, s->block, 0))))
        return nullptr;
      ir_node* stored = join_end(s, &j);
      ir_node* g2 = group_id(s);
      // This row term is added after the join, so it applies with and without an index buffer.
      ir_node* rows = op2(c, s->block, IR_OP_MUL, IR_TYPE_INT32, uniform_word(c, s->block, 4), lane(c, s->block, g2, 1));
      return op2(c, s->block, IR_OP_ADD, IR_TYPE_INT32, stored, rows);
    }
    if (k == 6) {
      // Each patch owns layout[6] consecutive vertices: patch 23 with 4 per patch and index 1
      // gives 93.
      uint32_t count = s->unit ? uint32_t(s->unit->layout[6]) : 0;
      ir_node* p = op2(c, s->block, IR_OP_MUL, IR_TYPE_INT32, lower_tess_patch_index(s), i32(c, s->block, count));
      return op2(c, s->block, IR_OP_ADD, IR_TYPE_INT32, index, p);
    }
    // Other classes have one record per patch, so the array index plays no part.
    return lower_tess_patch_index(s);
  }
  if (stage == STAGE_KIND_TESS_EVALUATION) {
    if (k == 5) {
      // Same layout as the class 6 numbers of the control stage, patch number times vertices per
      // patch plus index, but the patch size comes from a uniform.
      ir_node* size = uniform_load(c, s->block, "gl_vorn_PatchVerticesInTessEval", IR_TYPE_INT32);
      ir_node* first = op2(c, s->block, IR_OP_MUL, IR_TYPE_INT32, size, lower_primitive_id(s));
      return op2(c, s->block, IR_OP_ADD, IR_TYPE_INT32, index, first);
    }
    if (k == 7) return lower_primitive_id(s);
    return lower_special_value(c, s->block, IR_OP_OSTRAFEN_GET_GLOBAL_ID, IR_TYPE_INT32);
  }
  if (stage == STAGE_KIND_GEOMETRY) {
    if (k == 6) {
      return geom_load_vertex_accumulator(c, s->block);
    }
    uint32_t per = s->unit ? uint32_t(s->unit->layout[7]) : 1;
    // Position in the index buffer: group 5 with 3 vertices per primitive and index 2 reads
    // element 17.
    ir_node* n = op2(c, s->block, IR_OP_MUL, IR_TYPE_INT32, lane(c, s->block, group_id(s), 0), i32(c, s->block, per));
    n = op2(c, s->block, IR_OP_ADD, IR_TYPE_INT32, n, index);
    return attribute_at(c, s->block, "gl_vorn_IndexBufferInGeometry", IR_SPACE_ATTRIBUTE_PRIMARY, IR_TYPE_INT32, n);
  }
  // In other stages the index passes through, widened to 32 bits or set to 0 as above.
  return index;
}

ir_node* lower_primitive_id_input(lower_state* s) {
  ir_context* c = s->ir;
  uint32_t stage = s->unit ? s->unit->stage : 0;
  // The column within the row is the id here, because lane 1 of the group id selects the row.
  if (stage == STAGE_KIND_TESS_CONTROL) return lane(c, s->block, group_id(s), 0);
  if (stage == STAGE_KIND_TESS_EVALUATION)
    return lower_urem(c, s->block, lower_primitive_id(s), uniform_word(c, s->block, 48));
  join_slot j;
  if (stage == STAGE_KIND_GEOMETRY) {
    if (!join_begin(s, flag_of(s, "gl_vorn_TessIsPreviousGeometry"), &j) || !lower_set_block(j.on_true, s))
      return nullptr;
    // The metadata value is the step between primitives, so k is the index buffer position of the
    // primitive's first vertex. The vertex found there selects the stored primitive id.
    uint32_t per = uint32_t(ir_meta_get_int(c->module->meta, "gles.geom.in_primitive_mode"));
    ir_node* k = op2(c, s->block, IR_OP_MUL, IR_TYPE_INT32, lane(c, s->block, group_id(s), 0), i32(c, s->block, per));
    ir_node* v = attribute_at(c, s->block, "gl_vorn_IndexBufferInGeometry", IR_SPACE_ATTRIBUTE_PRIMARY, IR_TYPE_INT32, k);
    ir_node* p = attribute_at(c, s->block, "gl_vorn_PrimitiveID", IR_SPACE_ATTRIBUTE_PRIMARY, IR_TYPE_INT32, v);
    // Taking the id modulo the word at 48 removes the row part: 23 with 10 per row gives 3. The
    // other path does the same to the group number with the word at 44.
    if (!join_store(s, &j, lower_urem(c, s->block, p, uniform_word(c, s->block, 48)))) return nullptr;
    if (!lower_set_block(j.on_false, s)) return nullptr;
    ir_node* g = lane(c, s->block, group_id(s), 0);
    if (!join_store(s, &j, lower_urem(c, s->block, g, uniform_word(c, s->block, 44)))) return nullptr;
    return join_end(s, &j);
  }
  if (!join_begin(s, flag_of(s, "gl_vorn_TessIsPreviousFragment"), &j)) return nullptr;
  // Uses s->block at the time of the call, so each path must set its block first and gets a load
  // of its own.
  auto read = [&]() -> ir_node* {
    ir_symbol* sym = ir_module_find_symbol(c, "gl_vorn_PrimitiveID", IR_SPACE_ATTRIBUTE_SECONDARY);
    ir_node* a = sym ? ir_build_addr_of(c, s->block, p32(IR_SPACE_ATTRIBUTE_SECONDARY), sym) : nullptr;
    ir_node* w = a ? i32(c, s->block, 8) : nullptr;
    return w ? ir_build_op2(c, s->block, IR_OP_ULD_VAR, IR_TYPE_INT32, a, w) : nullptr;
  };
  if (!lower_set_block(j.on_true, s)) return nullptr;
  if (!join_store(s, &j, lower_urem(c, s->block, read(), uniform_word(c, s->block, 48)))) return nullptr;
  if (!lower_set_block(j.on_false, s)) return nullptr;
  if (!join_store(s, &j, read())) return nullptr;
  return join_end(s, &j);
}

ir_node* lower_tess_coord(lower_state* s) {
  ir_context* c = s->ir;
  ir_block* b = s->block;
  ir_type i2 = ir_type_make(IR_KIND_INT, IR_SIZE_32, 2), i3 = ir_type_make(IR_KIND_INT, IR_SIZE_32, 3);
  ir_node* g = lower_special_value(c, b, IR_OP_OSTRAFEN_GET_GLOBAL_ID, IR_TYPE_INT32);
  ir_node* uv = attribute_at(c, b, "gl_vorn_TessCoord", IR_SPACE_ATTRIBUTE_PRIMARY, i2, g);
  ir_node* w;
  // Coordinates are fixed point with 0x10000 as one. In this layout the three sum to one: u =
  // 0x4000 and v = 0x8000 give w = 0x4000, or 0.25, 0.5 and 0.25. Otherwise w is 0.
  if (s->unit && s->unit->layout[2] == 1) {
    ir_node* sum = op2(c, b, IR_OP_ADD, IR_TYPE_INT32, lane(c, b, uv, 0), lane(c, b, uv, 1));
    w = op2(c, b, IR_OP_SUB, IR_TYPE_INT32, i32(c, b, 0x10000), sum);
  } else {
    w = i32(c, b, 0);
  }
  ir_node* parts[2] = {uv, w};
  if (!uv || !w) return nullptr;
  uint8_t map[16];
  for (uint32_t i = 0; i < 16; ++i) map[i] = 255;
  // Here an entry names the part, not the lane: lanes 0 and 1 come from uv, lane 2 from w.
  map[0] = 0;
  map[1] = 0;
  map[2] = 1;
  uint64_t lo = 0, hi = 0;
  ir_swizzle_pack(map, &lo, &hi);
  // lane 2 of the second part: w replicated so its lane 2 exists
  ir_node* w3 = ir_new_lane_splat(c, w, i3, 0);
  parts[1] = w3;
  // u and v in lanes 0 and 1; lane 2 left for w.
  ir_node* uv3 = lower_lanes(c, b, i3, {0, 1}, uv);
  parts[0] = uv3;
  ir_node* all = uv3 && w3 ? ir_build_vector_combine(c, b, i3, lo, hi, 2, parts) : nullptr;
  ir_type f3 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 3);
  ir_node* f = all ? ir_build_op1_mod(c, b, IR_OP_UITOFP, f3, IR_ROUND_RTE, all) : nullptr;
  return op2(c, b, IR_OP_FMUL, f3, f, ir_new_float_splat(c, b, 3, IR_SIZE_32, 1.0 / 65536.0));
}

// Counts saturate rather than wrap: nested array lengths can multiply
// past 32 bits.
uint32_t ast_type_count_leaves(const ast_type* type, int (*predicate)(const ast_type*)) {
  // A missing type counts as no leaves. An array of 3 structs with 2 matching members each counts
  // 3 * 2 = 6.
  if (!type) return 0;
  if (type->kind == TYPE_ARRAY) {
    uint64_t n = uint64_t(type->dims.count) * ast_type_count_leaves(type->element, predicate);
    return n > 0xffffffffu ? 0xffffffffu : uint32_t(n);
  }
  if (type->kind == TYPE_STRUCT || type->kind == TYPE_INTERFACE_BLOCK) {
    uint64_t n = 0;
    for (const ast_member* m = type->members; m; m = m->next) {
      n += ast_type_count_leaves(m->type, predicate);
      // Checked after each member, so the 64-bit sum of two values below 2^32 cannot wrap.
      if (n > 0xffffffffu) return 0xffffffffu;
    }
    return uint32_t(n);
  }
  return predicate(type) ? 1 : 0;
}
