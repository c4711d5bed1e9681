// Swizzle legalisation: after this pass every SWIZZLE and VECTOR_COMBINE is
// one the hardware performs. 8- and 16-bit lanes move only as register
// halves and 16-bit units, so illegal lane maps are rebuilt from legal
// pieces, wider lanes, shifts and selections; legal swizzles get their
// unused lanes filled with what the hardware reads there.
#include <cstring>

#include "support/mem_pool.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "ir/ir_simplify.h"
#include "passes/passes.h"
#include "simplify/constant_fold.h"
#include "simplify/simplify.h"
#include "simplify/swizzle_legal.h"

namespace {

// Marks a lane that nothing reads. It lies above every real lane index, and above the operand
// numbers that fit the 16-entry arrays below, so a plain "< count" test also filters it out.
enum : uint8_t { UNUSED = 255 };

// Carried through the mutually recursive helpers, which all build their nodes in the one context.
struct swizzle_legalize_state {
    ir_context *c;
    // Graph mark put on width changes this pass creates, so that legalize_ext_of_trunc can tell
    // them from conversions the program asked for.
    int32_t mark;
};

uint32_t lanes_of(const ir_node *n) { return ir_type_lanes(n->type); }
uint32_t class_of(const ir_node *n) { return ir_type_size_class(n->type); }
uint32_t kind_of(const ir_node *n) { return ir_type_kind(n->type); }

// Returns a copy. Edits to it reach the node only when the caller copies them back into the
// payload.
swizzle_mask mask_of(const ir_node *n)
{
    swizzle_mask m;
    memcpy(m.lanes, n->payload.lanes, 16);
    return m;
}

void unused_map(uint8_t map[16]) { memset(map, UNUSED, 16); }

// Null passes straight through, so a failed allocation can travel along a chain of builders and be
// tested once at the end.
ir_node *fold(ir_context *c, ir_node *n) { return n ? constant_fold_node(c, n) : nullptr; }

// Declared early because the recursion is mutual: the rewrites below legalise the pieces they
// build, and this dispatcher calls those rewrites.
ir_node *legalize_swizzle_node(swizzle_legalize_state *s, ir_node *n);

ir_node *legalised(swizzle_legalize_state *s, ir_node *n) { return n ? legalize_swizzle_node(s, n) : nullptr; }

// A SWIZZLE built and folded, not yet legalised.
ir_node *swizzle(swizzle_legalize_state *s, ir_block *b, ir_type t, const uint8_t map[16], ir_node *x)
{
    uint64_t lo, hi;
    // Packing also blanks the entries past the lane count of t, so callers may leave leftovers
    // there.
    pass_pack_lane_map(t, map, &lo, &hi);
    return fold(s->c, ir_new_swizzle(s->c, b, t, lo, hi, x));
}

// In a combine, map[i] is the number of the operand that supplies lane i. The value comes from the
// same lane i of that operand, so sources have to be moved into position beforehand.
ir_node *combine(swizzle_legalize_state *s, ir_block *b, ir_type t, const uint8_t map[16], uint32_t count,
                 ir_node *const *ops)
{
    uint64_t lo, hi;
    pass_pack_lane_map(t, map, &lo, &hi);
    return fold(s->c, ir_new_vector_combine(s->c, b, t, lo, hi, count, ops));
}

// Folding may hand back some other kind of node. The opcode test keeps the mark on the four width
// changes it is meant for.
void legalize_mark_width_change(swizzle_legalize_state *s, ir_node *n)
{
    uint32_t op = n->opcode;
    if (op == IR_OP_BEXT || op == IR_OP_SEXT || op == IR_OP_BTRUNC || op == IR_OP_ITRUNC)
        graph_set_mark(&n->vertex, s->mark);
}

// A width change built, folded and marked (a folded result is not marked).
ir_node *width_change(swizzle_legalize_state *s, ir_block *b, uint32_t op, ir_type t, ir_node *x)
{
    ir_node *n = ir_new_op1(s->c, b, op, t, x);
    if (!n)
        return nullptr;
    ir_node *f = fold(s->c, n);
    // Folding may return a node other than the one just built. Marking such a node could make a
    // conversion belonging to the program look like scaffolding of this pass.
    if (f == n)
        legalize_mark_width_change(s, n);
    return f;
}

// Booleans have their own extension and truncation opcodes. The two helpers must be used with the
// same kind so that the round trip gives back the original lanes.
uint32_t extend_op(uint32_t kind) { return kind == IR_KIND_BOOL ? IR_OP_BEXT : IR_OP_SEXT; }
uint32_t truncate_op(uint32_t kind) { return kind == IR_KIND_BOOL ? IR_OP_BTRUNC : IR_OP_ITRUNC; }

// Cancels an extension of a truncation by returning the wide value underneath. This is not exact
// in the upper byte: for x = 0x0180 the pair yields 0xFF80, yet x is returned. The extension must
// therefore carry the pass mark, since those extensions feed lane moves that end in a truncation,
// which keeps just the low 0x80.
ir_node *legalize_ext_of_trunc(swizzle_legalize_state *s, ir_node *e)
{
    if (!graph_is_marked(&e->vertex, s->mark) || ir_node_operand_count(e) < 1)
        return e;
    ir_node *t = ir_node_operand(e, 0);
    if (t->opcode != IR_OP_BTRUNC && t->opcode != IR_OP_ITRUNC)
        return e;
    // An unmarked truncation came from elsewhere. It is bypassed only when this extension is its
    // sole user, so that it dies instead of staying alive beside the wide value.
    if (!graph_is_marked(&t->vertex, s->mark) && ir_node_user_count(t) != 1)
        return e;
    ir_node *x = ir_node_operand(t, 0);
    // A truncation from another width than the extension's is kept.
    return x->type == e->type ? x : e;
}

// Gives byte vector x a new lane count n, with its own lanes kept in place and the added ones
// unused. The change happens on 16-bit lanes, so n may be at most 8 for the wide vector to fit 16
// bytes. Going from 3 to 4 lanes uses the map 0, 1, 2, UNUSED.
ir_node *legalize_widen_bytes(swizzle_legalize_state *s, ir_node *x, uint32_t n)
{
    uint32_t k = kind_of(x), c = lanes_of(x);
    ir_block *b = x->block;
    ir_node *wide = legalised(s, width_change(s, b, extend_op(k), ir_type_make(k, IR_SIZE_16, c), x));
    if (!wide)
        return nullptr;
    uint8_t map[16];
    unused_map(map);
    for (uint32_t i = 0; i < c; ++i)
        map[i] = (uint8_t)i;
    ir_node *moved = legalised(s, swizzle(s, b, ir_type_make(k, IR_SIZE_16, n), map, wide));
    if (!moved)
        return nullptr;
    return legalised(s, width_change(s, b, truncate_op(k), ir_type_make(k, IR_SIZE_8, n), moved));
}

// Rebuilds a combine with just the operands its lanes select and renumbers the selection. With
// operands A, B, C and lanes 0, 2, 2, B goes away and the lanes become 0, 1, 1.
ir_node *vector_combine_drop_unused_operands(swizzle_legalize_state *s, ir_node *v)
{
    uint32_t count = ir_node_operand_count(v), l = lanes_of(v);
    // The work arrays have 16 entries, so a longer operand list is returned as it is.
    if (count > 16)
        return v;
    bool selected[16] = {};
    for (uint32_t i = 0; i < l; ++i)
        if (v->payload.lanes[i] != UNUSED && v->payload.lanes[i] < count)
            selected[v->payload.lanes[i]] = true;
    uint32_t kept = 0, below[16];
    ir_node *ops[16];
    for (uint32_t o = 0; o < count; ++o) {
        // Counts the operands dropped before o. Subtracting it from an old operand number gives
        // the new one: in the example above below[2] is 1, so 2 turns into 1.
        below[o] = o - kept;
        if (selected[o])
            ops[kept++] = ir_node_operand(v, o);
    }
    // Nothing was dropped, so v itself is returned and no equal copy is built.
    if (kept == count)
        return v;
    uint8_t map[16];
    unused_map(map);
    for (uint32_t i = 0; i < l; ++i) {
        uint8_t o = v->payload.lanes[i];
        if (o != UNUSED && o < count)
            map[i] = (uint8_t)(o - below[o]);
    }
    return combine(s, v->block, v->type, map, kept, ops);
}

// Joins two byte vectors into one of type t. hi is placed from lane 8 on, while the selection
// switches at the lane count of lo, so lo has to have exactly 8 lanes. For 12 lanes, lo fills 0 to
// 7 and the 4 lanes of hi fill 8 to 11.
ir_node *legalize_join_halves(swizzle_legalize_state *s, ir_block *b, ir_node *lo, ir_node *hi, ir_type t)
{
    uint32_t nlo = lanes_of(lo), nhi = lanes_of(hi);
    uint8_t ma[16], mb[16], sel[16];
    unused_map(ma);
    unused_map(mb);
    unused_map(sel);
    for (uint32_t i = 0; i < nlo; ++i)
        ma[i] = (uint8_t)i;
    for (uint32_t j = 0; j < nhi && 8 + j < 16; ++j)
        mb[8 + j] = (uint8_t)j;
    for (uint32_t i = 0; i < ir_type_lanes(t); ++i)
        sel[i] = i >= nlo ? 1 : 0;
    ir_node *ops[2] = {legalised(s, swizzle(s, b, t, ma, lo)), nullptr};
    if (!ops[0] || !(ops[1] = legalised(s, swizzle(s, b, t, mb, hi))))
        return nullptr;
    ir_node *v = combine(s, b, t, sel, 2, ops);
    // Folding may have turned the combine into something else, whose payload is not a lane
    // selection. The opcode is checked before the lanes are read.
    if (v && v->opcode == IR_OP_VECTOR_COMBINE)
        v = fold(s->c, vector_combine_drop_unused_operands(s, v));
    return legalised(s, v);
}

// Builds one half of a byte combine that has more than 8 lanes, and returns it as a byte vector of
// its own. The half's lanes are cut from each operand it uses, widened to 16 bits, combined there
// and truncated again. The caller puts the halves together with legalize_join_halves.
ir_node *legalize_vector_combine_half(swizzle_legalize_state *s, ir_node *v, int32_t low)
{
    uint32_t l = lanes_of(v), k = kind_of(v), count = ir_node_operand_count(v);
    // A 12-lane combine gives first 0 and p 8 for the low half, then first 8 and p 4 for the high
    // half. With 8 lanes or fewer, l - 8 would be zero or wrap around, so callers check the lane
    // count first.
    uint32_t first = low ? 0 : 8, p = low ? 8 : l - 8;
    ir_block *b = v->block;
    if (count > 16)
        return nullptr;
    bool selected[16] = {};
    for (uint32_t i = 0; i < p; ++i)
        if (v->payload.lanes[first + i] < count)
            selected[v->payload.lanes[first + i]] = true;
    uint32_t below[16], kept = 0;
    ir_node *ops[16];
    for (uint32_t o = 0; o < count; ++o) {
        below[o] = o - kept;
        // An operand that matters only to the other half is skipped before any node is built for
        // it. below[o] is already set, so later operands are still renumbered correctly.
        if (!selected[o])
            continue;
        ir_node *x = ir_node_operand(v, o);
        uint32_t xk = kind_of(x);
        uint8_t map[16];
        unused_map(map);
        for (uint32_t i = 0; i < p; ++i)
            map[i] = (uint8_t)(first + i);
        ir_node *part = legalised(s, swizzle(s, b, ir_type_make(xk, IR_SIZE_8, p), map, x));
        // The extension follows the kind of the operand, which may differ from that of the
        // combine. The final truncation follows the combine.
        if (!part || !(ops[kept++] = width_change(s, b, extend_op(xk), ir_type_make(xk, IR_SIZE_16, p), part)))
            return nullptr;
    }
    uint8_t map[16];
    unused_map(map);
    for (uint32_t i = 0; i < p; ++i) {
        uint8_t o = v->payload.lanes[first + i];
        if (o < count)
            map[i] = (uint8_t)(o - below[o]);
    }
    ir_node *w = combine(s, b, ir_type_make(k, IR_SIZE_16, p), map, kept, ops);
    if (w && w->opcode == IR_OP_VECTOR_COMBINE)
        w = fold(s->c, vector_combine_drop_unused_operands(s, w));
    if (!(w = legalised(s, w)))
        return nullptr;
    return width_change(s, b, truncate_op(k), ir_type_make(k, IR_SIZE_8, p), w);
}

bool has_combine_operand(const ir_node *n)
{
    for (uint32_t o = 0, count = ir_node_operand_count(n); o < count; ++o)
        if (ir_node_operand(n, o)->opcode == IR_OP_VECTOR_COMBINE)
            return true;
    return false;
}

// Rewrites an illegal byte combine as a combine of 16-bit lanes between an extension and a
// truncation. Combines of other widths and legal ones come back without that rewrite. Null means a
// node could not be built.
ir_node *legalize_combine(swizzle_legalize_state *s, ir_node *n)
{
    // Combines of combines reach back to the true sources first, so the
    // byte rewrite below sees the lanes that really move.
    ir_node *r = has_combine_operand(n) ? simplify_vector_combine(s->c, n, 1) : n;
    if (!r || r->opcode != IR_OP_VECTOR_COMBINE || class_of(r) != IR_SIZE_8 ||
        vector_combine_mask_is_legal(mask_of(r), r))
        return r;
    uint32_t l = lanes_of(r), k = kind_of(r), count = ir_node_operand_count(r);
    ir_block *b = r->block;
    // More than 8 lanes would need more than 16 bytes once widened, so each half takes the 16-bit
    // route alone and the two are joined as bytes.
    if (l > 8) {
        ir_node *lo = legalize_vector_combine_half(s, r, 1);
        ir_node *hi = lo ? legalize_vector_combine_half(s, r, 0) : nullptr;
        return hi ? legalize_join_halves(s, b, lo, hi, r->type) : nullptr;
    }
    if (count > 16)
        return r;
    ir_node *ops[16];
    for (uint32_t o = 0; o < count; ++o) {
        ir_node *x = ir_node_operand(r, o);
        uint32_t xk = kind_of(x);
        ops[o] = legalised(s, width_change(s, b, extend_op(xk), ir_type_make(xk, IR_SIZE_16, lanes_of(x)), x));
        if (!ops[o])
            return nullptr;
    }
    // Widening keeps lane numbers and operand order, so the byte selection can be reused as it
    // stands.
    ir_node *w = combine(s, b, ir_type_make(k, IR_SIZE_16, l), r->payload.lanes, count, ops);
    if (w && w->opcode == IR_OP_VECTOR_COMBINE)
        w = fold(s->c, vector_combine_drop_unused_operands(s, w));
    if (!(w = legalised(s, w)))
        return nullptr;
    return legalised(s, width_change(s, b, truncate_op(k), r->type, w));
}

// True when lanes 2i and 2i + 1 read the same source lane throughout, as in 3, 3, 1, 1. Two UNUSED
// lanes count as equal, but a used lane beside an UNUSED one does not.
bool lanes_in_equal_pairs(const ir_node *n)
{
    uint32_t l = lanes_of(n);
    if (l % 2 || kind_of(n) == IR_KIND_FLOAT)
        return false;
    for (uint32_t i = 0; i + 1 < l; i += 2)
        if (n->payload.lanes[i] != n->payload.lanes[i + 1])
            return false;
    return true;
}

// Handles maps in which each source lane appears twice in a row. For bytes 3, 3, 1, 1 it picks 3,
// 1 with half the lanes, doubles each into a 16-bit lane holding the byte twice, and bitcasts back
// to four bytes.
ir_node *pair_form(swizzle_legalize_state *s, ir_node *n)
{
    uint32_t l = lanes_of(n), k = kind_of(n), c = class_of(n);
    ir_node *src = ir_node_operand(n, 0);
    uint8_t map[16];
    unused_map(map);
    for (uint32_t j = 0; j < l / 2; ++j)
        map[j] = n->payload.lanes[2 * j];
    ir_node *half = legalised(s, swizzle(s, n->block, ir_type_make(k, c, l / 2), map, src));
    if (!half)
        return nullptr;
    // c + 1 is the next size class, twice as wide, so half the lanes at that width fill the same
    // number of bytes as n and the bitcast below is valid.
    uint32_t op = k == IR_KIND_BOOL ? IR_OP_BEXT : IR_OP_IEXT_REPLICATE;
    ir_node *wide = fold(s->c, ir_new_op1(s->c, n->block, op, ir_type_make(k, c + 1, l / 2), half));
    if (!wide)
        return nullptr;
    return fold(s->c, ir_new_op1(s->c, n->block, IR_OP_BITCAST, n->type, wide));
}

// Breaks an illegal byte swizzle down until source and result both have at most 8 lanes, then
// performs it on 16-bit lanes. A long result is split first, then a long source. Each piece goes
// back through the legaliser, so it may be split again.
ir_node *bytes_illegal(swizzle_legalize_state *s, ir_node *n)
{
    ir_node *src = ir_node_operand(n, 0);
    if (src->opcode == IR_OP_CONSTANT)
        return constant_fold_node(s->c, n);
    uint32_t k = kind_of(n), l = lanes_of(n), sl = lanes_of(src);
    ir_block *b = n->block;
    const uint8_t *lanes = n->payload.lanes;
    uint8_t map[16];
    // If all lanes read come from the lower 8, the source is cut to those 8. Lanes 3, 1, 7, 0 of a
    // 16-lane source can then take the 16-bit route directly instead of being picked from two
    // source halves and combined.
    if (sl > 8) {
        bool low_only = true;
        for (uint32_t i = 0; i < l; ++i)
            if (lanes[i] != UNUSED && lanes[i] >= 8)
                low_only = false;
        if (low_only) {
            unused_map(map);
            for (uint32_t i = 0; i < 8; ++i)
                map[i] = (uint8_t)i;
            if (!(src = legalised(s, swizzle(s, b, ir_type_make(kind_of(src), IR_SIZE_8, 8), map, src))))
                return nullptr;
            sl = 8;
        }
    }
    // The result is made in two parts, lanes 0 to 7 and the rest. Each part is computed as a short
    // vector, moved to its place in the full width, and chosen by the closing combine.
    if (l > 8) {
        uint8_t m_lo[16], m_hi[16], sel[16];
        unused_map(m_lo);
        unused_map(m_hi);
        memcpy(map, lanes, 8);
        memset(map + 8, UNUSED, 8);
        ir_node *lo = legalised(s, swizzle(s, b, ir_type_make(k, IR_SIZE_8, 8), map, src));
        for (uint32_t i = 0; i < 8; ++i)
            m_lo[i] = (uint8_t)i;
        ir_node *lo2 = lo ? legalised(s, swizzle(s, b, n->type, m_lo, lo)) : nullptr;
        // The map buffer can be reused because packing copied its contents when the previous
        // swizzle was built.
        unused_map(map);
        for (uint32_t j = 0; j + 8 < l; ++j) {
            map[j] = lanes[8 + j];
            m_hi[8 + j] = (uint8_t)j;
        }
        ir_node *hi = lo2 ? legalised(s, swizzle(s, b, ir_type_make(k, IR_SIZE_8, l - 8), map, src)) : nullptr;
        ir_node *hi2 = hi ? legalised(s, swizzle(s, b, n->type, m_hi, hi)) : nullptr;
        if (!hi2)
            return nullptr;
        for (uint32_t i = 0; i < 16; ++i)
            sel[i] = i >= 8 ? 1 : 0;
        ir_node *ops[2] = {lo2, hi2};
        return legalised(s, combine(s, b, n->type, sel, 2, ops));
    }
    // The result is short here but the source is not. Each source half supplies the lanes it
    // holds, and a combine chooses between them.
    if (sl > 8) {
        uint32_t sk = kind_of(src);
        unused_map(map);
        for (uint32_t i = 0; i < 8; ++i)
            map[i] = (uint8_t)i;
        ir_node *lo = legalised(s, swizzle(s, b, ir_type_make(sk, IR_SIZE_8, 8), map, src));
        unused_map(map);
        for (uint32_t i = 8; i < sl; ++i)
            map[i - 8] = (uint8_t)i;
        ir_node *hi = lo ? legalised(s, swizzle(s, b, ir_type_make(sk, IR_SIZE_8, sl - 8), map, src)) : nullptr;
        if (!hi)
            return nullptr;
        uint8_t m_lo[16], m_hi[16], sel[16];
        unused_map(m_lo);
        unused_map(m_hi);
        unused_map(sel);
        // Lanes 9, 2 give m_hi[0] = 1 with sel[0] = 1, and m_lo[1] = 2 with sel[1] = 0. An unused
        // lane selects operand 0, where its map entry stays UNUSED.
        for (uint32_t i = 0; i < l; ++i) {
            uint8_t v = lanes[i];
            sel[i] = 0;
            if (v == UNUSED)
                continue;
            if (v >= 8) {
                m_hi[i] = (uint8_t)(v - 8);
                sel[i] = 1;
            } else {
                m_lo[i] = v;
            }
        }
        ir_node *ops[2] = {legalised(s, swizzle(s, b, n->type, m_lo, lo)), nullptr};
        if (!ops[0] || !(ops[1] = legalised(s, swizzle(s, b, n->type, m_hi, hi))))
            return nullptr;
        return legalised(s, combine(s, b, n->type, sel, 2, ops));
    }
    // Both sides now fit one register as 16-bit lanes. The wide swizzle keeps the same lane
    // numbers, and if it is still illegal the legaliser passes it on to halves_illegal.
    uint32_t sk = kind_of(src);
    ir_node *wide = legalised(s, width_change(s, b, extend_op(sk), ir_type_make(sk, IR_SIZE_16, sl), src));
    if (!wide)
        return nullptr;
    memcpy(map, lanes, 16);
    ir_node *moved = legalised(s, swizzle(s, b, ir_type_make(k, IR_SIZE_16, l), map, wide));
    if (!moved)
        return nullptr;
    return legalised(s, width_change(s, b, truncate_op(k), n->type, moved));
}

// Splits an illegal 16-bit swizzle into up to four legal ones over the same source, each producing
// some of the lanes in their final positions. A combine then picks every lane from the swizzle
// that made it.
ir_node *halves_illegal(swizzle_legalize_state *s, ir_node *n)
{
    ir_node *src = ir_node_operand(n, 0);
    if (src->opcode == IR_OP_CONSTANT)
        return constant_fold_node(s->c, n);
    uint32_t l = lanes_of(n), sl = lanes_of(src);
    swizzle_mask parts[4];
    for (swizzle_mask &m : parts)
        memset(m.lanes, UNUSED, 16);
    uint8_t sel[16];
    unused_map(sel);
    uint32_t top = 0;
    for (uint32_t i = 0; i < l; ++i) {
        uint8_t v = n->payload.lanes[i];
        sel[i] = 0;
        if (v == UNUSED)
            continue;
        uint32_t k = 0;
        for (; k < 4; ++k) {
            // The lane is tried in the partial mask and taken out again if that makes the mask
            // illegal. Lanes accepted earlier stay, so a mask is legal after each round.
            parts[k].lanes[i] = v;
            if (swizzle_check_legal(parts[k], n->type, sl, 1, nullptr))
                break;
            parts[k].lanes[i] = UNUSED;
        }
        if (k == 4)
            return n;  // cannot happen under the legality rules
        sel[i] = (uint8_t)k;
        top = k > top ? k : top;
    }
    ir_node *ops[4];
    // There are no gaps up to top. Empty masks are all alike, so a lane refused by one empty mask
    // would be refused by the next, and the masks fill in order.
    for (uint32_t k = 0; k <= top; ++k)
        if (!(ops[k] = legalised(s, swizzle(s, n->block, n->type, parts[k].lanes, src))))
            return nullptr;
    return legalised(s, combine(s, n->block, n->type, sel, top + 1, ops));
}

// A legal swizzle is completed in place: the source is widened if needed and the unused lanes are
// filled. An illegal one is rebuilt by the helper that fits its lane map or width.
ir_node *legalize_swizzle_only(swizzle_legalize_state *s, ir_node *n)
{
    ir_node *src = ir_node_operand(n, 0);
    uint32_t c = class_of(n), l = lanes_of(n), needed = 0;
    if (swizzle_check_legal(mask_of(n), n->type, lanes_of(src), 1, &needed)) {
        // A non-zero count is the number of lanes the source must have once the unused lanes are
        // filled, because the filled map may name lanes beyond the present source.
        if (needed) {
            uint32_t sl = lanes_of(src), k = kind_of(src);
            ir_node *w;
            if (needed <= 8) {
                w = legalize_widen_bytes(s, src, needed);
            } else if (sl > 8) {
                uint8_t map[16];
                unused_map(map);
                for (uint32_t i = 0; i < 8; ++i)
                    map[i] = (uint8_t)i;
                ir_node *lo = legalised(s, swizzle(s, src->block, ir_type_make(k, IR_SIZE_8, 8), map, src));
                unused_map(map);
                for (uint32_t i = 8; i < sl; ++i)
                    map[i - 8] = (uint8_t)i;
                ir_node *hi = lo ? legalised(s, swizzle(s, src->block, ir_type_make(k, IR_SIZE_8, sl - 8), map, src))
                                 : nullptr;
                // Only the upper part has to grow. A 10-lane source that needs 12 keeps its low 8
                // lanes, has its upper 2 widened to 4, and is joined again.
                ir_node *hw = hi ? legalize_widen_bytes(s, hi, needed - 8) : nullptr;
                w = hw ? legalize_join_halves(s, src->block, lo, hw, ir_type_make(k, IR_SIZE_8, needed)) : nullptr;
            } else {
                // Filling never reads a high source half the source lacks.
                w = src;
            }
            if (!w)
                return nullptr;
            // The wider source must be in place before the lanes are filled and folded, otherwise
            // the map could name a lane its operand does not have.
            if (w != src)
                ir_node_replace_operand(n, 0, w);
        }
        swizzle_mask m = mask_of(n);
        swizzle_fill_unused_lanes(&m, c, l);
        memcpy(n->payload.lanes, m.lanes, 16);
        return fold_swizzle(s->c, n);
    }
    ir_node *r;
    // Tried ahead of the width cases, since doubling an element takes one half-length swizzle
    // where the general routes need several pieces.
    if (lanes_in_equal_pairs(n))
        return pair_form(s, n);
    if (c == IR_SIZE_8)
        r = bytes_illegal(s, n);
    else if (c == IR_SIZE_16)
        r = halves_illegal(s, n);
    else
        r = n;
    if (r && r != n && r->opcode == IR_OP_SWIZZLE)
        r = fold_swizzle(s->c, r);
    return r;
}

// Dispatches on the opcode and moves the users of n to the replacement. Callers must go on with
// the returned node, as n may be left without users. Other opcodes come back unchanged, so the
// helpers can pass in whatever folding gave them.
ir_node *legalize_swizzle_node(swizzle_legalize_state *s, ir_node *n)
{
    ir_node *r;
    switch (n->opcode) {
    case IR_OP_BEXT:
    case IR_OP_SEXT:
        r = legalize_ext_of_trunc(s, n);
        break;
    case IR_OP_SWIZZLE:
        r = legalize_swizzle_only(s, n);
        break;
    case IR_OP_VECTOR_COMBINE:
        r = legalize_combine(s, n);
        break;
    default:
        return n;
    }
    // An ordered node keeps its uses; the replacement is then visible only through the return
    // value.
    if (r && r != n && !ir_node_is_ordered(n))
        ir_node_replace_uses(n, r);
    return r;
}

// Makes shift amounts as single 16-bit values; shift_extraction extends them when the shifted
// element is wider.
ir_node *shift_constant(swizzle_legalize_state *s, ir_block *b, uint32_t bits)
{
    uint16_t v = (uint16_t)bits;
    return ir_new_constant_u16(s->c, b, ir_type_make(IR_KIND_INT, IR_SIZE_16, 1), 1, &v);
}

ir_node *zext_simplified(swizzle_legalize_state *s, ir_block *b, ir_node *x, uint32_t size_class)
{
    ir_node *z = ir_new_op1(s->c, b, IR_OP_ZEXT, ir_type_make(IR_KIND_INT, size_class, 1), x);
    return z ? simplify_node(s->c, z) : nullptr;
}

// An illegal swizzle that reads one run of lanes into the bottom of its
// result becomes a shift of the wider element (or word pair) holding the
// run. Returns 0 out of memory, 1 done, 2 not applicable.
int32_t shift_extraction(swizzle_legalize_state *s, ir_node *n)
{
    // Lanes in equal pairs are left to pair_form.
    if (lanes_in_equal_pairs(n))
        return 2;
    const uint8_t *lanes = n->payload.lanes;
    uint32_t c = class_of(n), l = lanes_of(n);
    ir_node *src = ir_node_operand(n, 0);
    uint32_t q = lanes[0];
    // A run starting at source lane 0 is already at the bottom and needs no shift, and an unused
    // first lane gives no starting point.
    if (q == UNUSED || q < 1)
        return 2;
    uint32_t r = 1;
    // Counts the consecutive lanes from q. Lanes 5, 6, 7, UNUSED give q = 5 and r = 3.
    while (r < l && lanes[r] == q + r)
        ++r;
    for (uint32_t i = r; i < l; ++i)
        if (lanes[i] != UNUSED)
            return 2;
    // Byte offsets in the source: first and last are where the first and last lane of the run
    // begin. For byte lanes 5 to 7 of 8 they are 5 and 7, with total 8.
    uint32_t eb = 1u << c, first = q * eb, last = (q + r - 1) * eb, total = lanes_of(src) * eb;
    uint32_t w = 0;
    bool pair = false;
    // Looks for the narrowest wider element that holds the whole run. In the example 16-bit
    // elements fail, as 5 / 2 and 7 / 2 differ, while 5 / 4 and 7 / 4 are both 1, so word 1 is
    // shifted right by 8 bits. A width that does not divide the source evenly is passed over,
    // because the bitcast needs whole elements.
    for (uint32_t cand = c + 1; cand <= 3; ++cand) {
        uint32_t wb = 1u << cand;
        if (total % wb)
            continue;
        if (last / wb == first / wb) {
            w = cand;
            break;
        }
        // Two neighbouring words also work, taken together as one 64-bit value. They need not
        // share an aligned 64-bit element: bytes 7 and 8 lie in words 1 and 2, which are picked
        // out and shifted by 24 bits.
        if (last / wb - first / wb == 1 && cand == 2) {
            w = cand;
            pair = true;
            break;
        }
    }
    if (!w)
        return 2;
    ir_block *b = n->block;
    ir_context *ctx = s->c;
    uint32_t kind = kind_of(n);
    ir_node *piece;
    uint8_t map[16];
    if (!pair) {
        uint32_t wb = 1u << w;
        piece = fold(ctx, ir_new_op1(ctx, b, IR_OP_BITCAST, ir_type_make(IR_KIND_INT, w, total / wb), src));
        // A source that is just one such element needs no swizzle to pick it.
        if (piece && total / wb != 1) {
            unused_map(map);
            map[0] = (uint8_t)(first / wb);
            piece = legalised(s, swizzle(s, b, ir_type_make(IR_KIND_INT, w, 1), map, piece));
        }
        ir_node *amount = piece ? fold(ctx, shift_constant(s, b, (first % wb) * 8)) : nullptr;
        // The amount is built with 16 bits and must be extended to the width of the value being
        // shifted.
        if (amount && w > 1)
            amount = zext_simplified(s, b, amount, w);
        if (amount)
            piece = fold(ctx, ir_new_op2(ctx, b, IR_OP_LSHR, piece->type, piece, amount));
        else
            piece = nullptr;
        if (piece)
            piece = fold(ctx, ir_new_op1(ctx, b, IR_OP_BITCAST, ir_type_make(kind, c, wb / eb), piece));
    } else {
        piece = fold(ctx, ir_new_op1(ctx, b, IR_OP_BITCAST, ir_type_make(IR_KIND_INT, 2, total / 4), src));
        if (piece) {
            unused_map(map);
            map[0] = (uint8_t)(first / 4);
            map[1] = (uint8_t)(first / 4 + 1);
            piece = legalised(s, swizzle(s, b, ir_type_make(IR_KIND_INT, 2, 2), map, piece));
        }
        if (piece)
            piece = fold(ctx, ir_new_op1(ctx, b, IR_OP_BITCAST, ir_type_make(IR_KIND_INT, 3, 1), piece));
        // A run that begins on a word boundary is already at the bottom of the pair, so no shift
        // is made.
        if (piece && first % 4) {
            ir_node *amount = fold(ctx, shift_constant(s, b, (first % 4) * 8));
            if (amount)
                amount = zext_simplified(s, b, amount, 2);
            if (amount)
                amount = zext_simplified(s, b, amount, 3);
            piece = amount ? fold(ctx, ir_new_op2(ctx, b, IR_OP_LSHR, piece->type, piece, amount)) : nullptr;
        }
        if (piece)
            piece = fold(ctx, ir_new_op1(ctx, b, IR_OP_BITCAST, ir_type_make(kind, c, 8 / eb), piece));
    }
    if (!piece)
        return 0;
    // The run now occupies lanes 0 to r - 1 of the piece. This last swizzle brings it to the lane
    // count of n and leaves the other lanes unused.
    unused_map(map);
    for (uint32_t i = 0; i < r; ++i)
        map[i] = (uint8_t)i;
    ir_node *result = legalised(s, swizzle(s, b, n->type, map, piece));
    if (!result)
        return 0;
    // If building led back to n itself there is nothing to replace, so n goes through the ordinary
    // legalisation.
    if (result == n)
        return legalize_swizzle_node(s, n) ? 1 : 0;
    ir_node_replace_uses(n, result);
    return 1;
}

// A 16-lane byte combine of two values that both halves mix is one
// selection under a constant mask. Returns 0 out of memory, 1 done, 2 not
// applicable.
int32_t selection_form(swizzle_legalize_state *s, ir_node *n)
{
    uint32_t l = lanes_of(n);
    if (class_of(n) != IR_SIZE_8 || vector_combine_mask_is_legal(mask_of(n), n) ||
        ir_node_operand_count(n) != 2 || l < 10)
        return 2;
    // Indexed by half, then by operand: seen[1][0] means a lane from 8 up takes operand 0.
    bool seen[2][2] = {};
    uint8_t select[16] = {};
    for (uint32_t i = 0; i < l; ++i) {
        uint8_t o = n->payload.lanes[i];
        if (o < 2)
            seen[i >= 8][o] = true;
        // Operand 0 is chosen where the mask byte is 255. Alternating lanes 0, 1, 0, 1 give 255,
        // 0, 255, 0; an unused lane gets 0 and so reads the second operand.
        select[i] = o == 0 ? 255 : 0;
    }
    // If some half takes lanes from one operand only, that half is little more than a copy, and
    // the combine is left to the splitting in legalize_combine.
    if (!(seen[0][0] && seen[0][1] && seen[1][0] && seen[1][1]))
        return 2;
    ir_node *a = ir_node_operand(n, 0), *b = ir_node_operand(n, 1);
    if (a->type != n->type || b->type != n->type)
        return 2;
    ir_node *k = ir_new_constant_u8(s->c, n->block, ir_type_make(IR_KIND_BOOL, IR_SIZE_8, l), l, select);
    ir_node *mux = k ? ir_new_op3(s->c, n->block, IR_OP_MUX, n->type, a, b, k) : nullptr;
    if (!mux)
        return 0;
    ir_node_replace_uses(n, mux);
    return 1;
}

} // namespace

// Writes lanes 0 to 7 to lo and 8 to 15 to hi in the form the node constructors take. Entries past
// the lane count of t become UNUSED in a local copy, so the caller's map is untouched.
void pass_pack_lane_map(ir_type t, const uint8_t map[16], uint64_t *lo, uint64_t *hi)
{
    uint8_t m[16];
    memcpy(m, map, 16);
    for (uint32_t i = ir_type_lanes(t); i < 16; ++i)
        m[i] = UNUSED;
    memcpy(lo, m, 8);
    memcpy(hi, m + 8, 8);
}

// Returns 1 on success and 0 on failure. Blocks are visited in reverse postorder. Each swizzle or
// combine first gets a chance at a cheaper single-operation form and otherwise goes to the general
// legaliser.
int32_t legalize_swizzle(pass_context *pass)
{
    ir_function *f = pass->function;
    ir_context *c = pass->context;
    swizzle_legalize_state s = {c, graph_mark_begin(f->nodes)};
    if (s.mark == GRAPH_MARK_NONE)
        return 0;
    ir_state_flag_set(c, IR_STATE_AFTER_LEGALIZE_SWIZZLE, 1);
    ir_block_iter blocks;
    if (!ir_block_iter_init_rpo(pass->pool, f, &blocks))
        return 0;
    for (ir_block *b; (b = ir_block_iter_next(&blocks));) {
        ir_node_iter nodes;
        if (!ir_node_iter_init(pass->pool, b, &nodes))
            return 0;
        for (ir_node *n; (n = ir_node_iter_next(&nodes));) {
            // 2 means no special form applied. Legal swizzles keep this value, so they still reach
            // the legaliser and get their unused lanes filled.
            int32_t done = 2;
            uint32_t needed = 0;
            if (n->opcode == IR_OP_SWIZZLE) {
                if (!swizzle_check_legal(mask_of(n), n->type, lanes_of(ir_node_operand(n, 0)), 1, &needed))
                    done = shift_extraction(&s, n);
            } else if (n->opcode == IR_OP_VECTOR_COMBINE) {
                done = selection_form(&s, n);
            }
            if (done == 0)
                return 0;
            if (done == 2 && !legalize_swizzle_node(&s, n))
                return 0;
        }
        // Rewrites leave replaced nodes behind without users. Sweeping them after each block also
        // lowers the user counts that legalize_ext_of_trunc looks at.
        if (!ir_function_sweep_dead(f))
            return 0;
    }
    ir_block_iter list;
    ir_block_iter_init_list(f, &list);
    for (ir_block *b; (b = ir_block_iter_next(&list));) {
        ir_node_iter nodes;
        if (!ir_node_iter_init_reverse(pass->pool, b, &nodes))
            return 0;
        // Second chance for extension and truncation pairs: a truncation with several users during
        // the first walk may be down to one after the sweeps, which lets the pair cancel now.
        for (ir_node *n; (n = ir_node_iter_next(&nodes));) {
            if (n->opcode != IR_OP_BEXT && n->opcode != IR_OP_SEXT)
                continue;
            ir_node *r = legalize_ext_of_trunc(&s, n);
            if (r != n)
                ir_node_replace_uses(n, r);
        }
    }
    // The mark is released only here because the second walk still tests it.
    graph_mark_end(f->nodes, s.mark);
    return 1;
}
