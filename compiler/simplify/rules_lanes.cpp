// Algebraic rules for swizzles, vector combines, INDEX and
// SUBVECTOR_UPDATE: lane plumbing folded into as few nodes as possible.
#include <cstring>

#include "simplify/algebraic_rules.h"
#include "simplify/swizzle_legal.h"

namespace alg {

namespace {

const uint8_t UNUSED = simp::UNUSED_LANE;

// Once this state is set, fold_once merges swizzles only into maps that legal() accepts, and rules
// that would form other swizzles from a VECTOR_COMBINE are held back or limited.
bool legalised(const ir_context *c) { return ir_state_has(c, IR_STATE_AFTER_LEGALIZE_SWIZZLE) != 0; }

bool legal(ir_type t, const uint8_t map[16], uint32_t source_lanes)
{
    swizzle_mask m;
    memcpy(m.lanes, map, 16);
    return swizzle_mask_is_legal(m, t, source_lanes) != 0;
}

ir_node *swizzle_direct(ir_context *c, ir_node *like, ir_type t, const uint8_t map[16], ir_node *v)
{
    ir_payload p = simp::map_payload(map);
    return direct1(c, like, IR_OP_SWIZZLE, t, v, &p);
}

// An unused entry counts as a mismatch. Only the first n entries are compared, so a caller must
// check the lane counts itself, or a map that merely cuts off lanes would pass.
bool is_identity(const uint8_t *m, uint32_t n)
{
    for (uint32_t i = 0; i < n; ++i)
        if (m[i] != i)
            return false;
    return true;
}

// S's map composed with the inner swizzle's: lane i reads Y.m[S.m[i]].
void compose(const uint8_t *outer, uint32_t n, const ir_node *inner, uint8_t out[16])
{
    // Clearing first leaves the lanes from n on unused. An unused outer lane stays unused, and an
    // unused inner lane carries over: outer {2, 0} over inner {3, 1, UNUSED} gives {UNUSED, 3}.
    memset(out, UNUSED, 16);
    for (uint32_t i = 0; i < n; ++i)
        out[i] = outer[i] == UNUSED || outer[i] >= 16 ? UNUSED : inner->payload.lanes[outer[i]];
}

// The composed value of type f: y itself for an identity over y's lanes.
ir_node *composed(ir_context *c, ir_node *s, ir_type f, const uint8_t map[16], ir_node *y)
{
    if (lanes(f) == lanes(y) && ir_type_equal(ir_type_with_lanes(f, lanes(y)), y->type) && is_identity(map, lanes(f)))
        return y;
    return swizzle_direct(c, s, f, map, y);
}

// Through a conversion cv (null: none) the swizzled operand is taken at
// f, the conversion's source type at the swizzle's lanes, and the
// conversion rebuilt over it.
ir_node *swizzle_of_combine(ir_context *c, ir_node *s, const uint8_t *m, ir_node *v, ir_node *cv = nullptr)
{
    ir_type f = cv ? ir_type_with_lanes(v->type, lanes(s)) : s->type;
    uint32_t n = lanes(s), first = UNUSED;
    // Any used lane will do to name the candidate operand, because the loop further down requires
    // the other used lanes to agree with it.
    for (uint32_t i = 0; i < n && first == UNUSED; ++i)
        if (m[i] != UNUSED)
            first = m[i];
    if (first == UNUSED || first >= lanes(v))
        return s;
    // A combine's map holds operand numbers, and lane i of the result is lane i of that operand.
    // With {0, 0, 1, 1} and a swizzle {3, 2}, both lanes come from operand 1, so the swizzle can
    // read that operand directly if it is a constant or undefined.
    uint8_t e = v->payload.lanes[first];
    if (e < ir_node_operand_count(v)) {
        ir_node *op = ir_node_operand(v, e);
        bool one = op->opcode == IR_OP_UNDEF || op->opcode == IR_OP_CONSTANT;
        for (uint32_t i = 0; i < n && one; ++i)
            if (m[i] != UNUSED)
                one = m[i] < lanes(v) && v->payload.lanes[m[i]] == e && m[i] < lanes(op);
        if (one && size(op) == size(f) && ir_type_kind(op->type) == ir_type_kind(f)) {
            if (!cv)
                return swizzle_direct(c, s, f, m, op);
            ir_node *picked = simplify_node(c, swizzle_direct(c, s, f, m, op));
            return picked ? direct1(c, s, cv->opcode, s->type, picked, &cv->payload) : nullptr;
        }
    }
    // If each used lane stays where it is, v can replace the swizzle: {0, UNUSED, 2, 3} only
    // leaves lane 1 open, and an open lane may hold anything.
    if (!cv && !legalised(c) && lanes(v) >= n && v->type == s->type) {
        bool in_place = true;
        for (uint32_t i = 0; i < n && in_place; ++i)
            in_place = m[i] == UNUSED || m[i] == i;
        if (in_place)
            return v;
    }
    return s;
}

// Does a single step and returns s if nothing changes or null on failure; fold_swizzle repeats it.
// Several branches return s as soon as their shape matches but may not be rewritten, so the rules
// below them are not tried then.
ir_node *fold_once(ir_context *c, ir_node *s)
{
    ir_node *x = ir_node_operand(s, 0);
    ir_type t = s->type;
    const uint8_t *m = s->payload.lanes;
    uint32_t n = lanes(t);
    if (n == lanes(x) && x->type == t && is_identity(m, n))
        return x;
    if (x->opcode == IR_OP_SWIZZLE) {
        uint8_t map[16];
        compose(m, n, x, map);
        ir_node *y = ir_node_operand(x, 0);
        // Two swizzles that are each legal can merge into one that is not; in that case the pair
        // is kept.
        if (legalised(c) && !legal(t, map, lanes(y)))
            return s;
        return composed(c, s, t, map, y);
    }
    if (ir_op_is_conversion(x) && ir_node_operand_count(x) == 1 && ir_node_operand(x, 0)->opcode == IR_OP_SWIZZLE) {
        ir_node *y = ir_node_operand(x, 0);
        ir_type f = ir_type_with_lanes(y->type, n);
        // The swizzle moves below the conversion only if it leaves fewer lanes than y has, so the
        // conversion then runs on fewer lanes.
        if (ir_type_is_wide(f) || n >= lanes(y))
            return s;
        uint8_t map[16];
        compose(m, n, y, map);
        ir_node *yy = ir_node_operand(y, 0);
        if (legalised(c) && !legal(f, map, lanes(yy)))
            return s;
        ir_node *v = composed(c, s, f, map, yy);
        if (!v)
            return nullptr;
        if (v->type == t)
            return v;
        return direct1(c, s, x->opcode, t, v, &x->payload);
    }
    if (x->opcode == IR_OP_BITCAST && ir_node_operand(x, 0)->opcode == IR_OP_SWIZZLE &&
        size(ir_node_operand(x, 0)) == size(x)) {
        // Same element size: the bitcast is lane by lane.
        ir_node *y = ir_node_operand(x, 0), *yy = ir_node_operand(y, 0);
        uint8_t map[16];
        compose(m, n, y, map);
        ir_type f = ir_type_with_lanes(y->type, n);
        if (ir_type_is_wide(f) || (legalised(c) && !legal(f, map, lanes(yy))))
            return s;
        ir_node *v = composed(c, s, f, map, yy);
        return v ? direct1(c, s, IR_OP_BITCAST, t, v) : nullptr;
    }
    bool used = false;
    for (uint32_t i = 0; i < n; ++i)
        used |= m[i] != UNUSED;
    // With no lane in use the result may hold anything, and the source is no longer needed.
    if (!used || x->opcode == IR_OP_UNDEF)
        return direct(c, s, IR_OP_UNDEF, t, 0, nullptr);
    if (!legalised(c) && ir_op_is_conversion(x) && ir_node_operand_count(x) == 1 &&
        ir_node_operand(x, 0)->opcode == IR_OP_VECTOR_COMBINE) {
        ir_node *z = ir_node_operand(x, 0);
        if (!ir_type_is_wide(ir_type_with_lanes(z->type, n)) && !ir_type_is_wide(ir_type_with_lanes(x->type, n)))
            return swizzle_of_combine(c, s, m, z, x);
    }
    if (x->opcode == IR_OP_VECTOR_COMBINE)
        return swizzle_of_combine(c, s, m, x);
    // Repeating each truncated boolean k times equals viewing the wide one as k narrow pieces, as
    // all bits of a boolean lane are alike. Two 32-bit lanes read as four 16-bit ones give k = 2
    // and need the map {0, 0, 1, 1}.
    if (x->opcode == IR_OP_BTRUNC) {
        ir_node *w = ir_node_operand(x, 0);
        uint32_t tb = simp::element_bits(t), wb = simp::element_bits(w->type);
        if (tb * n == wb * lanes(w) && wb > tb) {
            uint32_t k = wb / tb;
            bool repeats = true;
            for (uint32_t i = 0; i < n && repeats; ++i)
                repeats = m[i] == i / k;
            if (repeats)
                return direct1(c, s, IR_OP_BITCAST, t, w);
        }
    }
    return s;
}

ir_node *combine_rule(ir_context *c, ir_node *v)
{
    if (ir_type_is_wide(v->type))
        return v;
    uint32_t count = ir_node_operand_count(v), l = lanes(v);
    // The limit keeps renumber, used and the parts arrays below within their 16 entries.
    if (count == 0 || count > 16)
        return v;
    // Goes from -1 for an operand no lane reads, to 0 as a mere mark, to its new number. With four
    // operands and the map {3, 1, 3, 1}, operands 1 and 3 become 0 and 1, and the new map is {1,
    // 0, 1, 0}.
    int32_t renumber[16];
    for (int32_t &r : renumber)
        r = -1;
    for (uint32_t i = 0; i < l; ++i) {
        uint8_t o = v->payload.lanes[i];
        if (o == UNUSED)
            continue;
        if (o >= count)
            return v;
        renumber[o] = 0;
    }
    ir_node *used[16];
    uint32_t k = 0;
    for (uint32_t o = 0; o < count; ++o)
        if (renumber[o] >= 0) {
            renumber[o] = (int32_t)k;
            used[k++] = ir_node_operand(v, o);
        }
    if (k == 0)
        return direct(c, v, IR_OP_UNDEF, v->type, 0, nullptr);
    // The used lanes all come from the same lanes of one operand, so that operand can stand for
    // the whole.
    if (k == 1 && used[0]->type == v->type)
        return used[0];
    if (!legalised(c)) {
        ir_node *r = simplify_vector_combine(c, v, 0);
        if (r != v)
            return r;
    }
    if (k != count) {
        uint8_t map[16];
        memset(map, UNUSED, 16);
        for (uint32_t i = 0; i < l; ++i)
            if (v->payload.lanes[i] != UNUSED)
                map[i] = (uint8_t)renumber[v->payload.lanes[i]];
        ir_payload p = simp::map_payload(map);
        return direct(c, v, IR_OP_VECTOR_COMBINE, v->type, k, used, &p);
    }
    if (c->backend != IR_BACKEND_GLES || count < 2)
        return v;
    // One-lane operations gathered by the combine become one vector
    // operation on gathered operands.
    ir_node *f = ir_node_operand(v, 0);
    if (f->opcode == IR_OP_SWIZZLE)
        f = ir_node_operand(f, 0);
    uint32_t op = f->opcode, arity = op == IR_OP_FNEG ? 1 : 2;
    if (lanes(f) > 1 || (op != IR_OP_FNEG && op != IR_OP_ADD && op != IR_OP_FADD && op != IR_OP_SUB) ||
        ir_node_operand_count(f) != arity)
        return v;
    // parts[a][o] is operand a of the o-th operation, spread to l lanes. Combining p0 + q0 with p1
    // + q1 thus gathers p0 and p1 in row 0, q0 and q1 in row 1, and adds the two rows.
    ir_node *parts[2][16];
    for (uint32_t o = 0; o < count; ++o) {
        ir_node *g = ir_node_operand(v, o), *sw = nullptr;
        if (g->opcode == IR_OP_SWIZZLE) {
            sw = g;
            g = ir_node_operand(g, 0);
        }
        if (g->opcode != op || g->type != f->type || ir_node_operand_count(g) != arity)
            return v;
        for (uint32_t a = 0; a < arity; ++a) {
            ir_node *x = ir_node_operand(g, a);
            if (x->type != f->type)
                return v;
            uint8_t map[16];
            memset(map, UNUSED, 16);
            // The swizzle's map can be reused as it is, because x was just checked to have the
            // same type as the operation it feeds.
            if (sw)
                memcpy(map, sw->payload.lanes, 16);
            else
                // Unswizzled, the operand gives only the lanes the combine
                // takes from it, and only those it has.
                for (uint32_t i = 0; i < l; ++i)
                    if (v->payload.lanes[i] == o) {
                        if (i >= lanes(x))
                            return v;
                        map[i] = (uint8_t)i;
                    }
            parts[a][o] = swizzle_direct(c, v, ir_type_with_lanes(x->type, l), map, x);
            if (!parts[a][o])
                return nullptr;
        }
    }
    ir_node *ops[2];
    // The combine's own map still fits, since every row keeps the operands in their old order.
    for (uint32_t a = 0; a < arity; ++a)
        if (!(ops[a] = made(c, v, IR_OP_VECTOR_COMBINE, v->type, count, parts[a], &v->payload)))
            return nullptr;
    return made(c, v, op, v->type, arity, ops);
}

ir_node *index_rule(ir_context *c, ir_node *n)
{
    ir_node *x = ir_node_operand(n, 0), *i = ir_node_operand(n, 1);
    uint32_t l = lanes(x);
    // A constant index becomes a swizzle that puts the chosen lane in lane 0. Indices wrap: with
    // four lanes 6 picks lane 2. With three lanes the low two bits count and 3 goes to 0, so 5
    // picks lane 1 and 7 picks lane 0.
    if (is_const(i) && l > 0) {
        uint64_t e = ir_constant_element(i, 0);
        uint32_t lane = l == 3 ? ((e & 3) == 3 ? 0 : (uint32_t)(e & 3)) : (uint32_t)(e % l);
        uint8_t map[16];
        memset(map, UNUSED, 16);
        map[0] = (uint8_t)lane;
        ir_payload p = simp::map_payload(map);
        return made1(c, n, IR_OP_SWIZZLE, n->type, x, &p);
    }
    // With a variable index the answer is known only if all lanes of the constant are equal, since
    // any lane then gives the same value.
    if (is_const(x)) {
        for (uint32_t k = 1; k < l; ++k)
            if (ir_constant_element(x, k) != ir_constant_element(x, 0))
                return n;
        uint64_t v[16];
        for (uint32_t k = 0; k < lanes(n); ++k)
            v[k] = ir_constant_element(x, 0);
        return constant_of(c, n, n->type, lanes(n), v);
    }
    return n;
}

ir_node *subvector_rule(ir_context *c, ir_node *n)
{
    ir_node *i = ir_node_operand(n, 0), *value = ir_node_operand(n, 1), *vec = ir_node_operand(n, 2);
    if (!is_const(i))
        return n;
    uint64_t at = ir_constant_element(i, 0);
    // An index past the last lane changes nothing, so the vector itself is the result. This also
    // bounds the write to map[at].
    if (at >= lanes(vec))
        return vec;
    uint8_t map[16], cmap[16];
    memset(map, UNUSED, 16);
    memset(cmap, UNUSED, 16);
    // The value's lane 0 is moved to lane at, and the combine takes that lane from it and the
    // others from vec. For four lanes and at = 2, map is {UNUSED, UNUSED, 0, UNUSED} and cmap is
    // {0, 0, 1, 0}.
    map[at] = 0;
    for (uint32_t k = 0; k < lanes(vec); ++k)
        cmap[k] = k == at ? 1 : 0;
    ir_payload pm = simp::map_payload(map);
    ir_node *placed = made1(c, n, IR_OP_SWIZZLE, vec->type, value, &pm);
    ir_node *ops[2] = {vec, placed};
    ir_payload p = simp::map_payload(cmap);
    return placed ? made(c, n, IR_OP_VECTOR_COMBINE, vec->type, 2, ops, &p) : nullptr;
}

} // namespace

// The operand counts are tested here because the rules read fixed operand positions; combine_rule
// takes a variable number and tests its own.
ir_node *lane_rules(ir_context *c, ir_node *n)
{
    switch (n->opcode) {
    case IR_OP_SWIZZLE:
        return ir_node_operand_count(n) == 1 ? fold_swizzle(c, n) : n;
    case IR_OP_VECTOR_COMBINE:
        return combine_rule(c, n);
    case IR_OP_INDEX:
        return ir_node_operand_count(n) == 2 ? index_rule(c, n) : n;
    case IR_OP_SUBVECTOR_UPDATE:
        return ir_node_operand_count(n) == 3 ? subvector_rule(c, n) : n;
    default:
        return n;
    }
}

} // namespace alg

// Before swizzle legalisation a changed node goes to simplify_node for further work. Afterwards
// the loop itself repeats fold_once while the result is still a swizzle. The round limit bounds
// the work, and the last form reached is returned.
ir_node *fold_swizzle(ir_context *c, ir_node *s)
{
    for (uint32_t round = 0; round < 64; ++round) {
        ir_node *r = alg::fold_once(c, s);
        if (r == s || !r)
            return r;
        if (!alg::legalised(c))
            return simplify_node(c, r);
        if (r->opcode != IR_OP_SWIZZLE)
            return r;
        s = r;
    }
    return s;
}
