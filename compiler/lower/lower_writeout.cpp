// The end of a fragment entry: the colours, depth and stencil leave through
// WRITEOUT nodes by the entry's render-target arrangement, after the
// sample-mask kill; pixel local storage leaves as one packed four-word
// value. Also the reads of pixel-local-storage variables.
#include <string.h>

#include <initializer_list>

#include "frontend/ast_node.h"
#include "frontend/ast_symbol.h"
#include "frontend/ast_type.h"
#include "frontend/parser.h"
#include "frontend/translation_unit.h"
#include "ir/ir_builder.h"
#include "ir/ir_meta.h"
#include "ir/ir_target.h"
#include "lower/lower.h"
#include "lower/lower_builtin.h"

namespace {

// The two render-target arrangements lower_colour_writeout tells apart in the "mrtt" metadata. Any
// other value takes its last path, one writeout of the single output that "mrt_index" selects.
enum : uint32_t { MRTT_MRT = 2, MRTT_SPMRT = 3 };
// Output slots 6 and 7 lie above the four colour outputs, so wrapper_output fetches them from the
// entry's wrapper record and not from s->outputs.
enum : uint32_t { WRAPPER_DEPTH = 6, WRAPPER_STENCIL = 7 };

uint32_t hw_of(lower_state* s) { return ir_target_hw_id(s->ir->target); }

ir_node* i32(ir_context* c, ir_block* b, uint32_t v) { return ir_build_constant_u32(c, b, IR_TYPE_INT32, 1, &v); }

// A null operand gives a null result and builds nothing, so a chain of builder calls can pass
// failures along and be tested once at its end.
ir_node* op2(ir_context* c, ir_block* b, uint32_t op, ir_type t, ir_node* x, ir_node* y) {
  return x && y ? ir_build_op2(c, b, op, t, x, y) : nullptr;
}

// The swizzle whose lane j reads lane j mod n of v: the value repeated to
// `lanes` lanes.
ir_node* repeat_lanes(ir_context* c, ir_block* b, ir_node* v, uint32_t lanes) {
  if (!v) return nullptr;
  uint32_t n = ir_type_lanes(v->type);
  uint8_t map[16];
  memset(map, 255, 16);
  // Lanes past the requested count keep 255, the mark for a lane without a source. Repeating 4
  // lanes to 8 gives the map 0,1,2,3,0,1,2,3.
  for (uint32_t j = 0; j < lanes && j < 16; ++j) map[j] = uint8_t(j % n);
  uint64_t lo = 0, hi = 0;
  ir_swizzle_pack(map, &lo, &hi);
  return ir_build_swizzle(c, b, ir_type_with_lanes(v->type, lanes), lo, hi, v);
}

// The entry wrapper's output expression k of the current entry, or null.
ast_node* wrapper_output(lower_state* s, uint32_t k) {
  // Outputs 0 to 3 belong to the lowering state. Higher ones are looked up through the current
  // declaration's wrapper slot, and are null when there is no unit or source, k is out of range,
  // or the declaration has no slot.
  if (k < 4) return s->outputs[k];
  if (!s->unit || !s->unit->source || k >= TU_WRAPPER_SLOTS) return nullptr;
  int32_t slot = lower_entry_slot(s->unit, s->declaration);
  return slot >= 0 ? s->unit->source->wrappers[slot].outputs[k] : nullptr;
}

// Null means either no expression or a failed lowering; callers that must tell the two apart go
// through lower_present.
ir_node* lowered(lower_state* s, ast_node* e) { return e ? lower_expression(e, s, LOWER_VALUE) : nullptr; }

// False only when an expression exists and its lowering failed. An absent output succeeds with
// *out null, which the writeout code then passes on as "not written".
bool lower_present(lower_state* s, ast_node* e, ir_node** out) {
  *out = lowered(s, e);
  return !e || *out;
}

// The symbol an output expression ends at: a variable reference, or the
// slot a local copy of it became.
const ast_symbol* root_of(const ast_node* e) {
  while (e) {
    uint32_t k = ast_node_kind_of(e);
    // A variable reference keeps its symbol in payload word 0, a slot in word 1. Any other node is
    // followed through its first child, so an indexed member of a variable still ends at that
    // variable; a childless node of another kind ends the search with null.
    if (k == AST_VARIABLE_REF || k == AST_SLOT)
      return reinterpret_cast<const ast_symbol*>(uintptr_t(e->payload[k == AST_SLOT ? 1 : 0]));
    if (e->child_count == 0) return nullptr;
    e = e->children[0];
  }
  return nullptr;
}

const ast_member* member_of(const ast_node* e) {
  return e && ast_node_kind_of(e) == AST_UNARY && e->op == OP_MEMBER
             ? reinterpret_cast<const ast_member*>(uintptr_t(e->payload[0]))
             : nullptr;
}

bool is_index(const ast_node* e) {
  return e && ast_node_kind_of(e) == AST_BINARY && (e->op == OP_INDEX || e->op == 60) && e->child_count == 2;
}

// An index that is not a constant, or an expression that is no index at all, counts as 0, so
// callers can add the result without a test.
int64_t constant_index(const ast_node* e) {
  const ast_node* k = is_index(e) ? e->children[1] : nullptr;
  return k && ast_node_kind_of(k) == AST_CONSTANT ? int64_t(k->payload[0]) : 0;
}

const ast_type* element_of(const ast_type* t) {
  while (t && (t->kind == TYPE_ARRAY || t->kind == TYPE_UNRESOLVED_ARRAY) && t->element) t = t->element;
  return t;
}

// The IR of a pixel-local-storage value of a member: its word and format.
struct local_storage_output {
  ast_node* expression;
  // The four-bit code from output_format_code, handed to pls_pack_outputs for this word.
  uint32_t format;
  uint32_t word;
};

}  // namespace

// Each colour is widened to 32-bit float, filled up to four lanes and packed into one 32-bit word,
// which ends in lane i of the result for colour i. A failed build at any step returns null.
ir_node* lower_pack_colour_outputs(lower_state* s, ir_node* const values[4]) {
  ir_context* c = s->ir;
  ir_block* b = s->block;
  ir_type f4 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 4);
  ir_node* parts[4];
  for (uint32_t i = 0; i < 4; ++i) {
    ir_node* v = values[i];
    if (!v) {
      // An absent colour still needs an operand for the final combine; the zero vector makes its
      // word 0.
      parts[i] = ir_new_zero(c, b, IR_TYPE_INT32X4);
      if (!parts[i]) return nullptr;
      continue;
    }
    // The widening is built in the value's own block, while the rest of the packing goes into the
    // current block.
    if (ir_type_size_class(v->type) < IR_SIZE_32)
      v = ir_build_op1(c, v->block, IR_OP_FPEXT, ir_type_with_size(v->type, IR_SIZE_32), v);
    uint32_t n = v ? ir_type_lanes(v->type) : 0;
    if (v && n < 4) {
      // The missing lanes read +0.0 from a zero vector.
      uint8_t map[16];
      memset(map, 255, 16);
      for (uint32_t j = 0; j < n; ++j) map[j] = uint8_t(j);
      uint64_t lo = 0, hi = 0;
      ir_swizzle_pack(map, &lo, &hi);
      ir_node* ops[2] = {ir_build_swizzle(c, b, f4, lo, hi, v), ir_new_zero(c, b, f4)};
      // This second map names the operand each lane comes from. With n = 2 it is 0,0,1,1 and then
      // 255: lanes 0 and 1 come from the colour, lanes 2 and 3 from the zero vector.
      memset(map, 1, 16);
      for (uint32_t j = 0; j < n; ++j) map[j] = 0;
      for (uint32_t j = 4; j < 16; ++j) map[j] = 255;
      ir_swizzle_pack(map, &lo, &hi);
      v = ops[0] && ops[1] ? ir_build_vector_combine(c, b, f4, lo, hi, 2, ops) : nullptr;
    }
    ir_node* packed = v ? lower_pack_4x8_norm(c, b, 0, v) : nullptr;
    uint8_t map[16];
    memset(map, 255, 16);
    // The packed word moves from lane 0 to lane i, because the final combine takes lane i of
    // operand i.
    map[i] = 0;
    uint64_t lo = 0, hi = 0;
    ir_swizzle_pack(map, &lo, &hi);
    parts[i] = packed ? ir_build_swizzle(c, b, IR_TYPE_INT32X4, lo, hi, packed) : nullptr;
    if (!parts[i]) return nullptr;
  }
  uint8_t map[16];
  memset(map, 255, 16);
  for (uint32_t i = 0; i < 4; ++i) map[i] = uint8_t(i);
  uint64_t lo = 0, hi = 0;
  ir_swizzle_pack(map, &lo, &hi);
  return ir_build_vector_combine(c, b, IR_TYPE_INT32X4, lo, hi, 4, parts);
}

// Builds nothing and succeeds unless the unit is marked as having modified its coverage. Otherwise
// it turns gl_SampleMask into one boolean per sample lane and kills by it. Returns 0 when the mask
// symbol is not found or a build fails.
int lower_sample_mask_kill(lower_state* s) {
  if (!s->unit || !s->unit->coverage_modified) return 1;
  ir_context* c = s->ir;
  uint32_t hw = hw_of(s);
  // The lane count n is also the number of mask bits tested.
  uint32_t n = hw_has_feature(hw, 6) ? 16 : hw_has_feature(hw, 5) ? 8 : 4;
  ir_block* b = s->block;
  // The mask is read where the shader's last write reached: the block
  // before this one when it is the only way in, so that the read dominates
  // its use here.
  ir_block* from = b;
  if (b->preds && !b->preds->next_in) from = ir_edge_source_block(b->preds);
  ir_symbol* mask = ir_module_find_symbol(c, "gl_SampleMask", IR_SPACE_THREAD_LOCAL);
  if (!mask) return 0;
  ir_node* at = ir_build_addr_of(c, from, ir_type_make_pointer(IR_SIZE_64, IR_SPACE_THREAD_LOCAL), mask);
  ir_node* word = at ? ir_build_load(c, from, IR_OP_LOAD, IR_TYPE_INT32, mask->alignment, at) : nullptr;
  ir_type i16 = ir_type_make(IR_KIND_INT, IR_SIZE_16, 1);
  ir_node* m = word ? ir_build_op1(c, from, IR_OP_ITRUNC, i16, word) : nullptr;
  ir_type mt = ir_type_make(IR_KIND_INT, IR_SIZE_16, n);
  m = m ? lower_splat_lane0(c, mt, m) : nullptr;
  uint16_t bits[16];
  // Lane i tests bit i of the mask. With n = 4 a mask of 5 gives 1,0,4,0 after the AND, so lanes 0
  // and 2 count as covered.
  for (uint32_t i = 0; i < n; ++i) bits[i] = uint16_t(1u << i);
  ir_node* k = m ? ir_build_constant_u16(c, from, mt, n, bits) : nullptr;
  ir_node* zero = k ? ir_new_zero(c, from, mt) : nullptr;
  ir_type bt = ir_type_make(IR_KIND_BOOL, IR_SIZE_16, n);
  ir_node* masked = zero ? op2(c, from, IR_OP_AND, mt, m, k) : nullptr;
  ir_node* covered = masked ? ir_build_op2_mod(c, from, IR_OP_ICMP, bt, IR_COND_NE, masked, zero) : nullptr;
  ir_node* on = covered ? lower_load_hidden_uniform(c, b, "gl_vorn_SampleBuffers", nullptr,
                                                    ir_type_make(IR_KIND_BOOL, IR_SIZE_16, 1))
                        : nullptr;
  // The result is covered OR NOT on: when gl_vorn_SampleBuffers is false every lane is kept and
  // the mask has no effect.
  ir_node* keep = on ? op2(c, b, IR_OP_ORN, bt, covered, lower_splat_lane0(c, bt, on)) : nullptr;
  if (!keep) return 0;
  uint32_t pad = 8;
  // The kill condition is brought to 16 bytes, as 16 lanes of 8 bits with this feature and 8 lanes
  // of 16 bits without. Four 16-bit lanes make only 8 bytes, so they are repeated to
  // 0,1,2,3,0,1,2,3; a condition already 16 bytes or wider is left alone.
  if (hw_has_feature(hw, 8)) {
    keep = ir_build_op1(c, b, IR_OP_BTRUNC, ir_type_make(IR_KIND_BOOL, IR_SIZE_8, n), keep);
    pad = 16;
  }
  if (keep && ir_type_byte_size(keep->type) < 16) keep = repeat_lanes(c, b, keep, pad);
  return keep && lower_kill(c, b, 0, keep, -1, 0) ? 1 : 0;
}

int lower_colour_writeout(lower_state* s) {
  ir_context* c = s->ir;
  ir_function* f = s->function;
  uint32_t mrtt = uint32_t(ir_meta_get_int(f->meta, "mrtt"));
  uint32_t index = uint32_t(ir_meta_get_int(f->meta, "mrt_index"));
  // The kill is built before any writeout, so the mask takes effect ahead of the first colour,
  // depth or stencil that leaves.
  if (!lower_sample_mask_kill(s)) return 0;
  ir_node *depth, *stencil;
  if (!lower_present(s, wrapper_output(s, WRAPPER_DEPTH), &depth) ||
      !lower_present(s, wrapper_output(s, WRAPPER_STENCIL), &stencil))
    return 0;
  if (mrtt == MRTT_MRT) {
    bool any = false;
    for (uint32_t i = 0; i < 4; ++i) any = any || s->outputs[i];
    // Without colours a single writeout carries depth and stencil; with neither of those there is
    // nothing to write, and that counts as success.
    if (!any)
      return !depth && !stencil ? 1 : lower_build_writeout(c, s->block, nullptr, depth, stencil, 0, 0) != nullptr;
    // When target 0 has no colour but a later target does, a writeout without colour goes first
    // and carries depth and stencil.
    if (!s->outputs[0] && !lower_build_writeout(c, s->block, nullptr, depth, stencil, 255, 0)) return 0;
    for (uint32_t i = 0; i < 4; ++i) {
      if (!s->outputs[i]) continue;
      // The colour is lowered before s->block is read for the writeout, so the node lands in
      // whatever block lowering left current.
      ir_node* colour = lowered(s, s->outputs[i]);
      if (!colour || !lower_build_writeout(c, s->block, colour, depth, stencil, 0, i)) return 0;
    }
    return 1;
  }
  if (mrtt == MRTT_SPMRT) {
    ir_node* values[4];
    for (uint32_t i = 0; i < 4; ++i) {
      if (!lower_present(s, s->outputs[i], &values[i])) return 0;
      ir_node* v = values[i];
      // The packing is of float lanes: an integer colour is taken by value.
      if (v && ir_type_kind(v->type) != IR_KIND_FLOAT) {
        // An output expression without a type is converted as signed.
        bool is_unsigned = s->outputs[i]->type && s->outputs[i]->type->is_unsigned;
        ir_type f = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, ir_type_lanes(v->type));
        if (!(values[i] = ir_build_op1_mod(c, s->block, is_unsigned ? IR_OP_UITOFP : IR_OP_SITOFP, f, IR_ROUND_RTE, v)))
          return 0;
      }
    }
    ir_node* packed = lower_pack_colour_outputs(s, values);
    return packed && lower_build_writeout(c, s->block, packed, depth, stencil, 0, 0) ? 1 : 0;
  }
  ir_node* colour;
  // An absent colour is no failure here: the writeout is still built, with a null colour beside
  // depth and stencil.
  if (!lower_present(s, wrapper_output(s, index), &colour)) return 0;
  return lower_build_writeout(c, s->block, colour, depth, stencil, 0, index <= 3 ? index : 0) ? 1 : 0;
}

// Counts the slots of the members declared before the one e selects, then adds e's constant index.
// An array member takes dims.count slots and others take one: for members a, b[2], c, the
// expression b[1] gives 1 + 1 = 2 and c gives 3. A type without members, or a member not found,
// leaves the index alone.
uint32_t output_member_location_offset(const ast_symbol* v, const ast_node* e) {
  const ast_type* t = v ? element_of(v->type) : nullptr;
  // For an indexed member the member select is the index's first child; the index itself is added
  // separately.
  const ast_node* at = is_index(e) ? e->children[0] : e;
  const ast_member* m = member_of(at);
  int64_t k = constant_index(e);
  if (!t || !t->members) return uint32_t(k);
  uint32_t slots = 0;
  for (const ast_member* p = t->members; p; p = p->next) {
    // Copies of a type keep their members' declaration index.
    if (m && (p == m || p->index == m->index)) return uint32_t(slots + k);
    const ast_type* pt = p->type;
    slots += pt && (pt->kind == TYPE_ARRAY || pt->kind == TYPE_UNRESOLVED_ARRAY) ? uint32_t(pt->dims.count) : 1;
  }
  return uint32_t(k);
}

// Indexing is stripped first, since the format is a qualifier of the whole member or variable. A
// selected member answers with its own qualifier, and an expression that is neither a member nor a
// variable gives 0.
uint32_t output_format_code(const ast_node* e) {
  while (is_index(e)) e = e->children[0];
  if (const ast_member* m = member_of(e)) return qual_get(&m->qualifiers, QF_PIXEL_FORMAT) & 15;
  const ast_symbol* v = e && (ast_node_kind_of(e) == AST_VARIABLE_REF || ast_node_kind_of(e) == AST_SLOT) ? root_of(e)
                                                                                                         : nullptr;
  return v ? qual_get(&v->qualifiers, QF_PIXEL_FORMAT) & 15 : 0;
}

namespace {

bool is_local_storage_out(const ast_symbol* v) {
  uint32_t storage = qual_get(&v->qualifiers, QF_STORAGE);
  return storage == STORAGE_PIXEL_LOCAL_OUT || storage == STORAGE_PIXEL_LOCAL;
}

// One output expression, a block taken member by member, into the words
// it occupies; false when out of memory.
bool gather_local_storage(lower_state* s, const ast_symbol* v, ast_node* e, local_storage_output out[4]) {
  const ast_type* t = e->type;
  // Blocks and structs are split by recursion until each part is a single value, with v staying
  // the outer variable from which the word offsets are counted.
  if (t && (t->kind == TYPE_INTERFACE_BLOCK || t->kind == TYPE_STRUCT)) {
    for (ast_member* m = t->members; m; m = m->next) {
      ast_node* part = lower_member_select(s, e, m);
      if (!part || !gather_local_storage(s, v, part, out)) return false;
    }
    return true;
  }
  uint32_t word = output_member_location_offset(v, e);
  // The first expression to reach a word keeps it, and offsets of 4 and above are left out.
  if (word < 4 && !out[word].expression) out[word] = {e, output_format_code(e), word};
  return true;
}

}  // namespace

int lower_local_storage_writeout(lower_state* s) {
  ir_context* c = s->ir;
  local_storage_output outputs[4] = {};
  // The expressions are first sorted into words and only then lowered, so lowering runs in word
  // order whichever output each one came from.
  for (uint32_t i = 0; i < 4; ++i) {
    ast_node* e = s->outputs[i];
    const ast_symbol* v = root_of(e);
    if (e && !gather_local_storage(s, v, e, outputs)) return 0;
  }
  uint32_t formats[4] = {};
  ir_node* values[4] = {};
  for (uint32_t i = 0; i < 4; ++i) {
    if (!outputs[i].expression) continue;
    formats[i] = outputs[i].format;
    if (!(values[i] = lowered(s, outputs[i].expression))) return 0;
  }
  ir_node *depth, *stencil;
  if (!lower_present(s, wrapper_output(s, WRAPPER_DEPTH), &depth) ||
      !lower_present(s, wrapper_output(s, WRAPPER_STENCIL), &stencil))
    return 0;
  ir_block* b = s->block;
  // The four values are packed before the kill is built; words without an expression go in as
  // format 0 with a null value.
  ir_node* packed = pls_pack_outputs(c, b, formats, values);
  if (!packed) return 0;
  // Without this feature the packed words leave as the colour of an ordinary writeout to target 0.
  if (!hw_has_feature(hw_of(s), 4)) {
    return lower_sample_mask_kill(s) && lower_build_writeout(c, s->block, packed, depth, stencil, 0, 0) ? 1 : 0;
  }
  // With it, a writeout without colour handles depth and stencil, and the packed words are stored
  // to the tile buffer afterwards.
  if (!lower_sample_mask_kill(s) || !lower_build_writeout(c, s->block, nullptr, depth, stencil, 255, 0)) return 0;
  b = s->block;
  // Bit 0 of this word decides whether the store below counts: when it is clear, dropped is true
  // and the kill takes effect before the store.
  ir_node* word = lower_load_special_word(c, b, 98);
  ir_node* bit = word ? op2(c, b, IR_OP_AND, IR_TYPE_INT32, word, i32(c, b, 1)) : nullptr;
  ir_node* covered = bit ? ir_build_op1(c, b, IR_OP_ITOB, IR_TYPE_BOOL32, bit) : nullptr;
  ir_node* dropped = covered ? ir_build_op1(c, b, IR_OP_NOT, IR_TYPE_BOOL32, covered) : nullptr;
  if (!dropped || !lower_kill(c, b, 0, dropped, 0, 0)) return 0;
  // The store takes a float vector, so the words are reinterpreted bit for bit, not converted.
  ir_node* raw = ir_build_op1(c, b, IR_OP_BITCAST, ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 4), packed);
  ir_node* zero = raw ? i32(c, b, 0) : nullptr;
  ir_node* one = zero ? i32(c, b, 1) : nullptr;
  ir_node* zero2 = one ? i32(c, b, 0) : nullptr;
  return zero2 && ir_build_op4(c, b, IR_OP_ST_TILEBUFFER_RAW, ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 4), zero, one,
                               zero2, raw)
             ? 1
             : 0;
}

// Reads all four words, picks the one l's location offset selects, unpacks it by l's format and
// fits the result to the width of the requested type. Returns null for an offset of 4 or more or a
// failed build.
ir_node* lower_local_storage_load(lower_state* s, ast_node* l, const ast_type* type) {
  ir_context* c = s->ir;
  ir_block* b = s->block;
  ir_type i32x4 = IR_TYPE_INT32X4;
  ir_node* raw;
  if (hw_has_feature(hw_of(s), 4)) {
    ir_node* tile = ir_build_op2(c, b, IR_OP_LD_TILEBUFFER_RAW, ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 4),
                                 i32(c, b, 1), i32(c, b, 0));
    raw = tile ? ir_build_op1(c, b, IR_OP_BITCAST, i32x4, tile) : nullptr;
  } else {
    uint32_t at = 16;
    ir_node* a = ir_build_constant_u32(c, b, ir_type_make_pointer(IR_SIZE_32, IR_SPACE_SPECIAL), 1, &at);
    raw = a ? ir_build_load(c, b, IR_OP_ULOAD, i32x4, 1, a) : nullptr;
  }
  uint32_t k = output_member_location_offset(root_of(l), l);
  if (!raw || k >= 4) return nullptr;
  uint32_t format = output_format_code(l);
  ir_node* word = lower_lanes(c, b, IR_TYPE_INT32, {uint8_t(k)}, raw);
  ir_node* x = word ? pls_unpack(c, b, word, format) : nullptr;
  ir_type t = lower_ir_type(type);
  if (!x || !t) return nullptr;
  // Recorded only once both the value and the result type exist, so a failed read leaves the usage
  // untouched.
  if (s->unit) s->unit->usage[6] = 1;
  // Only the width is adapted here; the kind of value stays the one pls_unpack produced.
  uint32_t have = ir_type_size_class(x->type), want = ir_type_size_class(t);
  if (have == want) return x;
  ir_type to = ir_type_with_size(x->type, want);
  bool is_float = ir_type_kind(x->type) == IR_KIND_FLOAT;
  if (want < have)
    return is_float ? ir_build_op1_mod(c, b, IR_OP_FPTRUNC, to, IR_ROUND_RTE, x) : ir_build_op1(c, b, IR_OP_ITRUNC, to, x);
  // Formats 4 and 5 are widened with their sign, so a negative value stays negative; the other
  // integer formats are filled with zero bits.
  bool is_signed = format == 4 || format == 5;
  return ir_build_op1(c, b, is_float ? IR_OP_FPEXT : is_signed ? IR_OP_SEXT : IR_OP_ZEXT, to, x);
}
