// The framebuffer as the shader may read it: colour, depth and stencil of
// the current or of each covered sample, the raw tile-buffer reads, and the
// fragment write-out with its sample-mask kill.
#include <string.h>

#include <initializer_list>

#include "frontend/ast_node.h"
#include "frontend/ast_type.h"
#include "ir/ir_builder.h"
#include "ir/ir_target.h"
#include "lower/lower.h"
#include "lower/lower_builtin.h"

namespace {

// Builds the IR through which a fragment shader reads colour, depth and stencil back and writes
// its results out. Hardware feature 4 splits the reads in two: with it, tile-buffer instructions
// take an access word and a sample index; without it, values are loaded from constant or computed
// addresses. Functions taking a lower_state also mark in the unit's usage array what was read. The
// depth read, and the colour read under feature 4, add blocks and leave s->block at the last one,
// while the others append to the block they are given. Null reports failure.
uint32_t hw_of(ir_context* c) { return ir_target_hw_id(c->target); }
bool direct_tiles(ir_context* c) { return hw_has_feature(hw_of(c), 4) != 0; }

ir_node* i32(ir_context* c, ir_block* b, uint32_t v) { return ir_build_constant_u32(c, b, IR_TYPE_INT32, 1, &v); }

ir_node* special_address(ir_context* c, ir_block* b, uint32_t word) {
  return ir_build_constant_u32(c, b, ir_type_make_pointer(IR_SIZE_32, IR_SPACE_SPECIAL), 1, &word);
}

// A constant argument, looked at through integer resizes.
bool constant_argument(ir_node* n, int32_t* out) {
  // Only single-operand resizes are peeled; if anything else stands between the argument and a
  // constant, the function fails. The constant is then read at its own width, not at that of the
  // resizes.
  while (n && (n->opcode == IR_OP_ITRUNC || n->opcode == IR_OP_SEXT) && ir_node_operand_count(n) == 1)
    n = ir_node_operand(n, 0);
  if (!n || n->opcode != IR_OP_CONSTANT) return false;
  uint64_t v = ir_constant_element(n, 0);
  // The size class is the log2 of the byte count, so class 1 gives 16 bits. Shifting up by 48 and
  // arithmetically back down turns a stored 0xffff into -1; without this step a narrow negative
  // constant would come out as a large positive number.
  uint32_t bits = 8u << ir_type_size_class(n->type);
  int64_t x = int64_t(v << (64 - bits)) >> (64 - bits);
  *out = int32_t(x);
  return true;
}

}  // namespace

// Here 0 selects colour and 1 depth, with other values falling to stencil. With feature 4 each has
// its own word; without it 64 serves depth and stencil alike, because tile_depth_stencil_words
// loads both from one address.
uint32_t tile_access_word(uint32_t hw, uint32_t which) {
  if (hw_has_feature(hw, 4)) return which == 0 ? 0 : which == 1 ? 0xffffffffu : 0xfffffffeu;
  return which == 0 ? 1 : 64;
}

// The word is a constant operand, while the index may be computed at run time. A null index, as
// left by an earlier failed step, gives null rather than a node with a missing operand.
ir_node* lower_tile_load(ir_context* c, ir_block* b, ir_type t, uint32_t word, ir_node* index) {
  ir_node* w = i32(c, b, word);
  return w && index ? ir_build_op2(c, b, IR_OP_LD_TILEBUFFER, t, w, index) : nullptr;
}

// Addresses start at 64 and advance by one per sample, so sample 3 is read at 67. The sum is
// formed as an integer and then recast as a special-space pointer. One load fetches two words: the
// depth bits in lane 0, which lower_fetch_depth_at takes, and the stencil in lane 1.
ir_node* tile_depth_stencil_words(ir_context* c, ir_block* b, ir_node* sample) {
  ir_node* at = ir_build_op2(c, b, IR_OP_ADD, IR_TYPE_INT32, i32(c, b, 64), sample);
  ir_node* a = at ? ir_build_op1(c, b, IR_OP_BITCAST, ir_type_make_pointer(IR_SIZE_32, IR_SPACE_SPECIAL), at) : nullptr;
  return a ? ir_build_load(c, b, IR_OP_ULOAD, ir_type_make(IR_KIND_INT, IR_SIZE_32, 2), 1, a) : nullptr;
}

// With feature 4 the tile load yields type t directly. Otherwise the depth arrives as integer
// bits, which are recast to a 32-bit float, not converted, and rounded to nearest even when t has
// another size.
ir_node* lower_fetch_depth_at(ir_context* c, ir_block* b, ir_node* sample, ir_type t) {
  if (direct_tiles(c)) return lower_tile_load(c, b, t, 0xffffffffu, sample);
  ir_node* words = tile_depth_stencil_words(c, b, sample);
  ir_node* d = lower_lanes(c, b, IR_TYPE_INT32, {0}, words);
  ir_node* f = d ? ir_build_op1(c, b, IR_OP_BITCAST, IR_TYPE_FLOAT32, d) : nullptr;
  if (f && ir_type_size_class(t) != IR_SIZE_32) f = ir_build_op1_mod(c, b, IR_OP_FPTRUNC, t, IR_ROUND_RTE, f);
  return f;
}

// Chooses the sample at run time: a sample-number mask equal to 1 reads sample 0, and any other
// value reads the sample given by lower_sample_id_from_mask. A block pointer the caller took from
// s->block before this call is out of date afterwards.
ir_node* lower_fetch_depth(lower_state* s, ir_type t) {
  ir_context* c = s->ir;
  if (s->unit) s->unit->usage[2] = 1;
  // The two arms pass their result through this stack slot instead of a phi. It is allocated in
  // the entry block, so it is available in both arms and in the join.
  ir_node* slot = ir_build_alloca(c, s->entry_block, ir_type_make_pointer(IR_SIZE_64, IR_SPACE_THREAD_LOCAL),
                                  ir_type_byte_size(t), 4);
  ir_node* mask = lower_sample_num_mask(c, s->block);
  uint16_t one = 1;
  ir_node* k = mask ? ir_build_constant_u16(c, s->block, mask->type, 1, &one) : nullptr;
  ir_node* many = k ? ir_build_op2_mod(c, s->block, IR_OP_ICMP, ir_type_make(IR_KIND_BOOL, IR_SIZE_16, 1),
                                       IR_COND_NE, mask, k)
                    : nullptr;
  ir_block* current = ir_build_block(c, s->function);
  ir_block* first = ir_build_block(c, s->function);
  ir_block* join = ir_build_block(c, s->function);
  if (!slot || !many || !current || !first || !join || !lower_branch(s, many, current, first)) return nullptr;
  lower_set_block(current, s);
  ir_node* v = lower_fetch_depth_at(c, s->block, lower_sample_id_from_mask(c, s->block), t);
  if (!v || !ir_build_store(c, s->block, IR_OP_STORE, t, 1, slot, v) || !lower_jump(s, join)) return nullptr;
  lower_set_block(first, s);
  v = lower_fetch_depth_at(c, s->block, i32(c, s->block, 0), t);
  if (!v || !ir_build_store(c, s->block, IR_OP_STORE, t, 1, slot, v) || !lower_jump(s, join)) return nullptr;
  lower_set_block(join, s);
  return ir_build_load(c, s->block, IR_OP_LOAD, t, 1, slot);
}

// Works in the current block without branching. Either path produces a 32-bit integer first, and
// the last step resizes it to the width of t.
ir_node* lower_fetch_stencil(lower_state* s, ir_type t) {
  ir_context* c = s->ir;
  ir_block* b = s->block;
  if (s->unit) s->unit->usage[4] = 1;
  ir_node* sample = lower_sample_id_from_mask(c, b);
  ir_node* v;
  if (direct_tiles(c)) {
    ir_node* w = sample ? i32(c, b, 0xfffffffeu) : nullptr;
    // The raw load returns a 32-bit float whose bits are only a container. Recasting it to four
    // bytes and taking lane 0 extracts the stencil; a numeric conversion would destroy it.
    ir_node* raw = w ? ir_build_op2(c, b, IR_OP_LD_TILEBUFFER_RAW, IR_TYPE_FLOAT32, w, sample) : nullptr;
    ir_node* bytes = raw ? ir_build_op1(c, b, IR_OP_BITCAST, ir_type_make(IR_KIND_INT, IR_SIZE_8, 4), raw) : nullptr;
    v = lower_int_resize(c, b, IR_SIZE_32, 0, lower_lanes(c, b, ir_type_make(IR_KIND_INT, IR_SIZE_8, 1), {0}, bytes));
  } else {
    v = lower_lanes(c, b, IR_TYPE_INT32, {1}, sample ? tile_depth_stencil_words(c, b, sample) : nullptr);
  }
  return lower_int_resize(c, b, ir_type_size_class(t), 0, v);
}

// gl_LastFragColorZRV: with per-sample tile access the average over the
// covered samples, else the colour word of render target 0.
ir_node* lower_last_frag_colour(lower_state* s, ir_type t) {
  ir_context* c = s->ir;
  if (s->unit) s->unit->usage[0] = 1;
  // Without feature 4 there is no loop over samples: one load from address 1 is the whole result,
  // and s->block stays as it was.
  if (!direct_tiles(c)) {
    uint32_t target0 = tile_access_word(hw_of(c), 0);
    ir_node* a = ir_build_constant_u32(c, s->block, lower_pointer_type_for_class(25), 1, &target0);
    return a ? ir_build_load(c, s->block, IR_OP_FLOAD, t, 1, a) : nullptr;
  }
  ir_type tl = ir_type_make_pointer(IR_SIZE_64, IR_SPACE_THREAD_LOCAL);
  ir_node* m = lower_sample_mask_in(c, s->block);
  // The running sum and the mask of samples still to visit live in stack slots because the loop
  // body branches back to itself, and each pass has to see what the previous one stored.
  ir_node* sum = ir_build_alloca(c, s->entry_block, tl, ir_type_byte_size(t), 4);
  ir_node* left = ir_build_alloca(c, s->entry_block, tl, 4, 4);
  ir_node* zero = ir_new_zero(c, s->block, t);
  if (!m || !sum || !left || !zero || !ir_build_store(c, s->block, IR_OP_STORE, t, 1, sum, zero) ||
      !ir_build_store(c, s->block, IR_OP_STORE, IR_TYPE_INT32, 1, left, m))
    return nullptr;
  ir_block* body = ir_build_block(c, s->function);
  ir_block* done = ir_build_block(c, s->function);
  // An empty mask has no highest bit to turn into a sample index, so it must bypass the body,
  // which tests its condition only at the end.
  ir_node* any = ir_build_op1(c, s->block, IR_OP_ITOB, IR_TYPE_BOOL32, m);
  if (!body || !done || !any || !lower_branch(s, any, body, done)) return nullptr;
  lower_set_block(body, s);
  ir_block* b = body;
  ir_node* v = ir_build_load(c, b, IR_OP_LOAD, IR_TYPE_INT32, 1, left);
  // Takes the highest covered sample first. For mask 5, clz is 29, so sample 31 - 29 = 2 is
  // loaded, and 0x80000000 >> 29 = 4 is cleared, leaving 1. The next pass loads sample 0 and
  // leaves 0, which ends the loop.
  ir_node* z = v ? ir_build_op1(c, b, IR_OP_CLZ, IR_TYPE_INT32, v) : nullptr;
  ir_node* top = z ? ir_build_op2(c, b, IR_OP_SUB, IR_TYPE_INT32, i32(c, b, 31), z) : nullptr;
  ir_node* colour = top ? lower_tile_load(c, b, t, tile_access_word(hw_of(c), 0), top) : nullptr;
  ir_node* acc = colour ? ir_build_load(c, b, IR_OP_LOAD, t, 1, sum) : nullptr;
  ir_node* added = acc ? ir_build_op2(c, b, IR_OP_FADD, t, acc, colour) : nullptr;
  ir_node* bit = added ? ir_build_op2(c, b, IR_OP_LSHR, IR_TYPE_INT32, i32(c, b, 0x80000000u), z) : nullptr;
  ir_node* rest = bit ? ir_build_op2(c, b, IR_OP_ANDN, IR_TYPE_INT32, v, bit) : nullptr;
  if (!rest || !ir_build_store(c, b, IR_OP_STORE, t, 1, sum, added) ||
      !ir_build_store(c, b, IR_OP_STORE, IR_TYPE_INT32, 1, left, rest))
    return nullptr;
  ir_node* more = ir_build_op1(c, b, IR_OP_ITOB, IR_TYPE_BOOL32, rest);
  if (!more || !lower_branch(s, more, body, done)) return nullptr;
  lower_set_block(done, s);
  b = done;
  ir_node* total = ir_build_load(c, b, IR_OP_LOAD, t, 1, sum);
  // The divisor is counted from the original mask m, since the slot has been reduced to zero by
  // now. Mask 5 gives 2. The count is converted as a scalar and then spread over the lanes of t.
  ir_node* count = total ? ir_build_op1(c, b, IR_OP_POPCNT, IR_TYPE_INT32, m) : nullptr;
  ir_type one = ir_type_with_lanes(t, 1);
  ir_node* n = count ? ir_build_op1_mod(c, b, IR_OP_UITOFP, one, IR_ROUND_RTE, count) : nullptr;
  ir_node* spread = n ? lower_splat_lane0(c, t, n) : nullptr;
  return spread ? ir_build_op2(c, b, IR_OP_FDIV_FAST, t, total, spread) : nullptr;
}

// Both operands must be constants, else the result is null. Op 256 returns four 32-bit floats, op
// 257 three decoded halves, and other ops four halves.
ir_node* lower_tile_buffer_read(ir_context* c, ir_block* b, ast_node* call, ir_node** o) {
  int32_t a = 0, k = 0;
  if (!constant_argument(o[0], &a) || !constant_argument(o[1], &k)) return nullptr;
  uint32_t op = call->op;
  ir_type f4 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 4);
  ir_type h4 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_16, 4);
  ir_node* r;
  if (direct_tiles(c)) {
    r = ir_build_op2(c, b, IR_OP_LD_TILEBUFFER_RAW, f4, i32(c, b, uint32_t(a)), i32(c, b, uint32_t(k)));
    // The first two 32-bit lanes hold 64 bits, exactly the four halves wanted.
    if (r && op != 256)
      r = ir_build_op1(c, b, IR_OP_BITCAST, h4, lower_lanes(c, b, ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 2), {0, 1}, r));
  } else {
    uint32_t word = uint32_t(k);
    // Four consecutive values of k share one 128-bit load, and the remainder picks a pair of
    // halves in it. For k = 5 the address is 5 / 4 + 16 = 17 and first is 2, giving lanes 2, 3, 2,
    // 3. Only k = 0 takes four distinct halves.
    ir_node* at = special_address(c, b, word / 4 + 16);
    r = at ? ir_build_load(c, b, IR_OP_FLOAD, f4, 1, at) : nullptr;
    if (r && op != 256) {
      r = ir_build_op1(c, b, IR_OP_BITCAST, ir_type_make(IR_KIND_FLOAT, IR_SIZE_16, 8), r);
      uint8_t first = uint8_t(2 * (word % 4));
      r = word ? lower_lanes(c, b, h4, {first, uint8_t(first + 1), first, uint8_t(first + 1)}, r)
               : lower_lanes(c, b, h4, {0, 1, 2, 3}, r);
    }
  }
  if (r && op == 257) {
    ir_node* code = i32(c, b, 89);
    ir_node* zero = i32(c, b, 0);
    r = code && zero ? ir_build_op3(c, b, IR_OP_FDECODE, h4, r, code, zero) : nullptr;
    r = lower_lanes(c, b, ir_type_make(IR_KIND_FLOAT, IR_SIZE_16, 3), {0, 1, 2}, r);
  }
  return r;
}

ir_node* lower_build_writeout(ir_context* c, ir_block* b, ir_node* colour, ir_node* depth, ir_node* stencil,
                              uint32_t word, uint32_t index) {
  // All sixteen bits set is the true value of a 16-bit boolean, so the write-out built here is
  // unconditional.
  uint16_t yes = 0xffff;
  ir_node* condition = ir_build_constant_u16(c, b, ir_type_make(IR_KIND_BOOL, IR_SIZE_16, 1), 1, &yes);
  if (!colour) colour = ir_new_zero(c, b, ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 4));
  if (!condition || !colour) return nullptr;
  uint32_t size = ir_type_size_class(colour->type);
  if (ir_type_byte_size(colour->type) < 16) {
    // widened to a whole 128-bit register, the new lanes repeating lane 0
    uint32_t n = 16u >> size;
    uint8_t map[16];
    memset(map, 255, 16);
    // Three halves become eight lanes mapped 0, 1, 2, 0, 0, 0, 0, 0. Map entries past n stay 255,
    // the mark for an unused lane.
    for (uint32_t i = 0; i < n; ++i) map[i] = uint8_t(i < ir_type_lanes(colour->type) ? i : 0);
    uint64_t lo = 0, hi = 0;
    ir_swizzle_pack(map, &lo, &hi);
    colour = ir_build_swizzle(c, b, ir_type_with_lanes(colour->type, n), lo, hi, colour);
  }
  // The write-out node has six fixed operands, so an absent depth or stencil is filled with a void
  // undef instead of being left out.
  if (!depth) depth = ir_build_nullary(c, b, IR_OP_UNDEF, IR_TYPE_VOID);
  if (!stencil) stencil = ir_build_nullary(c, b, IR_OP_UNDEF, IR_TYPE_VOID);
  ir_type i16 = ir_type_make(IR_KIND_INT, IR_SIZE_16, 1);
  uint16_t w = uint16_t(word), x = uint16_t(index);
  ir_node* wn = ir_build_constant_u16(c, b, i16, 1, &w);
  ir_node* xn = word == index ? wn : ir_build_constant_u16(c, b, i16, 1, &x);
  if (!colour || !depth || !stencil || !wn || !xn) return nullptr;
  return ir_build_op6(c, b, IR_OP_WRITEOUT, IR_TYPE_VOID, condition, colour, depth, stencil, wn, xn);
}
