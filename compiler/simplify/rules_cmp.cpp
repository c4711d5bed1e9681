// Algebraic rules for comparisons and selects: negations through zero,
// comparisons of bools, reductions of a comparison, and selects that are
// minimum, maximum, masks or lane choices.
#include <cstring>

#include "ir/ir_hash.h"
#include "simplify/algebraic_rules.h"

namespace alg {

namespace {

// Simplifies comparisons, bool reductions and selects by matching a node's operands and building a
// cheaper equivalent. compare_rules is the entry: it sends selects to mux_rules, tries the
// negation rule on integer and float comparisons, and then picks one rule by opcode. A rule
// returns n when it does not match and null when a build fails. Many of them rest on how bools
// look as integers: BTOI gives 0 or 1, while a bitcast gives 0 or all ones, which is -1.
bool is_icmp_family(uint32_t op) { return op >= IR_OP_ICMP && op <= IR_OP_ICMP_ANY_2H; }
// Like the integer test, this relies on the family's opcodes being numbered without a gap.
bool is_fcmp_family(uint32_t op) { return op >= IR_OP_FCMP && op <= IR_OP_FCMP_ANY_2H; }

// Brings a bool to t's element size and keeps its own lane count. A null b passes straight
// through, so a build can be nested in the call.
ir_node *resize_bool(ir_context *c, ir_node *like, ir_node *b, ir_type t)
{
    if (!b || size(b) == size(t))
        return b;
    return direct1(c, like, size(t) > size(b) ? IR_OP_BEXT : IR_OP_BTRUNC, ir_type_with_size(b->type, size(t)), b);
}

// Uses that -v < 0 means v > 0: the negation is dropped and the condition turned round, with zero
// kept on its own side. Conditions that have no turned form, or a v of another type, leave the
// node as it was.
ir_node *negation_through_zero(ir_context *c, ir_node *n)
{
    uint32_t code = n->payload.u32[0];
    for (uint32_t side = 0; side < 2; ++side) {
        ir_node *z = ir_node_operand(n, side), *m = ir_node_operand(n, 1 - side);
        if (!is_zero(c, z))
            continue;
        ir_node *v = nullptr;
        if (m->opcode == IR_OP_FNEG && is_fcmp_family(n->opcode)) {
            v = ir_node_operand(m, 0);
        } else if (m->opcode == IR_OP_SUB && is_zero(c, ir_node_operand(m, 0))) {
            // -v wraps for the most negative value: only equality survives.
            if (code != IR_COND_EQ && code != IR_COND_NE)
                continue;
            v = ir_node_operand(m, 1);
        }
        uint32_t neg = negated_condition(code);
        if (!v || neg == IR_COND_COUNT || v->type != m->type)
            continue;
        ir_node *ops[2];
        ops[side] = z;
        ops[1 - side] = v;
        ir_payload p = cond(neg);
        return direct(c, n, n->opcode, n->type, 2, ops, &p);
    }
    return n;
}

// Comparing a converted bool with zero gives back the bool or its inverse.
ir_node *icmp_of_bool(ir_context *c, ir_node *n)
{
    uint32_t code = n->payload.u32[0];
    for (uint32_t side = 0; side < 2; ++side) {
        ir_node *z = ir_node_operand(n, side), *m = ir_node_operand(n, 1 - side);
        if (!is_zero(c, z))
            continue;
        bool btoi = m->opcode == IR_OP_BTOI;
        // A bitcast may regroup lanes, so it counts only when bool and integer lanes match one for
        // one.
        bool cast = m->opcode == IR_OP_BITCAST && is_bool(ir_node_operand(m, 0)) &&
                    lanes(ir_node_operand(m, 0)) == lanes(m);
        if (!btoi && !cast)
            continue;
        ir_node *b = ir_node_operand(m, 0);
        // The two forms differ in sign, and so in which order test means true. From BTOI, 1 > 0
        // holds; from a bitcast it is 0 > -1. The side holding zero therefore decides between SGT
        // and SLT.
        bool yes = code == IR_COND_NE ||
                   (btoi && ((code == IR_COND_SGT && side == 1) || (code == IR_COND_SLT && side == 0))) ||
                   (cast && ((code == IR_COND_SGT && side == 0) || (code == IR_COND_SLT && side == 1)));
        if (yes)
            return lanes(b) == lanes(n) ? resize_bool(c, n, b, n->type) : n;
        if (code == IR_COND_EQ && lanes(b) == lanes(n))
            return resize_bool(c, n, not_of(c, n, b), n->type);
        return n;
    }
    return n;
}

// Merges a comparison into the reduction that tests its 0-or-1 result against zero, so that one
// node compares and reduces.
ir_node *reduction_of_btoi(ir_context *c, ir_node *n)
{
    uint32_t code = n->payload.u32[0];
    bool any = n->opcode == IR_OP_ICMP_ANY;
    for (uint32_t side = 0; side < 2; ++side) {
        ir_node *z = ir_node_operand(n, side), *m = ir_node_operand(n, 1 - side);
        if (!is_zero(c, z) || m->opcode != IR_OP_BTOI)
            continue;
        ir_node *cmp = ir_node_operand(m, 0);
        if (cmp->opcode != IR_OP_ICMP && cmp->opcode != IR_OP_FCMP)
            return n;
        // The tests that hold for 1 and fail for 0. With zero on the left the relation is
        // mirrored, so 0 < b counts just as b > 0 does.
        bool keep = code == IR_COND_NE || code == (side == 1 ? IR_COND_SGT : IR_COND_SLT) ||
                    code == (side == 1 ? IR_COND_UGT : IR_COND_ULT);
        bool invert = code == IR_COND_EQ || code == (side == 1 ? IR_COND_SLE : IR_COND_SGE) ||
                      code == (side == 1 ? IR_COND_ULE : IR_COND_UGE);
        uint32_t cc = cmp->payload.u32[0];
        if (invert) {
            // Past UNE come the ordered float relations, whose inverse would have to be true on
            // NaN. OEQ and UNE are exact inverses, NaN included. The inversion acts on lanes
            // before they are reduced, so ANY stays ANY and ALL stays ALL.
            if (cc > IR_COND_UNE)
                return n;
            cc = inverted_condition(c, cc);
        } else if (!keep) {
            return n;
        }
        uint32_t op = cmp->opcode == IR_OP_ICMP ? (any ? IR_OP_ICMP_ANY : IR_OP_ICMP_ALL)
                                                : (any ? IR_OP_FCMP_ANY : IR_OP_FCMP_ALL);
        ir_payload p = cond(cc);
        return direct2(c, n, op, n->type, ir_node_operand(cmp, 0), ir_node_operand(cmp, 1), &p);
    }
    return n;
}

ir_node *bcmp_rule(ir_context *c, ir_node *n)
{
    ir_node *a = ir_node_operand(n, 0), *k = ir_node_operand(n, 1);
    uint32_t code = n->payload.u32[0];
    // With a uniform constant the result is a or its inverse: EQ true and NE false keep a, EQ
    // false and NE true invert it. A mixed constant matches neither flag.
    bool t = is_const(k) && ir_constant_all_truth(k, 1), f = is_const(k) && ir_constant_all_truth(k, 0);
    if ((!t && !f) || a->type != n->type)
        return n;
    bool same = code == IR_COND_EQ ? t : code == IR_COND_NE ? f : false;
    return same ? a : not_of(c, n, a);
}

// Looks through bool size changes and at most one swizzle, which is handed back so that the caller
// can apply it to the comparison's operands. A second swizzle ends the walk, as does the guard
// after 64 steps.
ir_node *core_of(ir_node *v, ir_node **swizzle)
{
    *swizzle = nullptr;
    for (uint32_t guard = 0; guard < 64; ++guard) {
        if (v->opcode == IR_OP_BEXT || v->opcode == IR_OP_BTRUNC) {
            v = ir_node_operand(v, 0);
        } else if (v->opcode == IR_OP_SWIZZLE && !*swizzle) {
            *swizzle = v;
            v = ir_node_operand(v, 0);
        } else {
            break;
        }
    }
    return v;
}

// Merges a comparison into a bool reduction against a uniform constant. The comparison may be on
// either side and behind size changes or a swizzle.
ir_node *bcmp_reduction(ir_context *c, ir_node *n)
{
    bool any = n->opcode == IR_OP_BCMP_ANY;
    for (uint32_t side = 0; side < 2; ++side) {
        ir_node *swz, *other_swz;
        ir_node *cmp = core_of(ir_node_operand(n, side), &swz);
        // A swizzle on the constant's side can be ignored, because every lane of a uniform
        // constant is the same.
        ir_node *k = core_of(ir_node_operand(n, 1 - side), &other_swz);
        if (cmp->opcode != IR_OP_BCMP && cmp->opcode != IR_OP_ICMP && cmp->opcode != IR_OP_FCMP)
            continue;
        bool t = is_const(k) && ir_constant_all_truth(k, 1), f = is_const(k) && ir_constant_all_truth(k, 0);
        if (!t && !f)
            continue;
        // EQ true and NE false leave the comparison as it is; EQ false and NE true need it
        // inverted.
        bool invert = (n->payload.u32[0] == IR_COND_EQ) != t;
        uint32_t cc = cmp->payload.u32[0];
        if (invert) {
            if (cc > IR_COND_UNE)
                return n;
            cc = inverted_condition(c, cc);
        }
        ir_node *x = ir_node_operand(cmp, 0), *y = ir_node_operand(cmp, 1);
        // Reductions keep their operands' lanes, the answer in every lane.
        ir_type ct = cmp->type;
        // The lanes the swizzle picked from the result are picked from both operands instead, so
        // the reduction sees the same lanes in the same order.
        if (swz) {
            uint32_t l = lanes(n);
            ct = ir_type_with_lanes(ct, l);
            x = direct1(c, n, IR_OP_SWIZZLE, ir_type_with_lanes(x->type, l), x, &swz->payload);
            y = direct1(c, n, IR_OP_SWIZZLE, ir_type_with_lanes(y->type, l), y, &swz->payload);
            if (!x || !y)
                return nullptr;
        }
        uint32_t op = cmp->opcode == IR_OP_BCMP ? (any ? IR_OP_BCMP_ANY : IR_OP_BCMP_ALL)
                      : cmp->opcode == IR_OP_ICMP ? (any ? IR_OP_ICMP_ANY : IR_OP_ICMP_ALL)
                                                  : (any ? IR_OP_FCMP_ANY : IR_OP_FCMP_ALL);
        ir_payload p = cond(cc);
        ir_node *r = direct2(c, n, op, ct, x, y, &p);
        // A lane count that differs from n's cannot be mended by a bool resize, so the original
        // node stays.
        if (!r || lanes(r) != lanes(n))
            return r ? n : nullptr;
        return resize_bool(c, n, r, n->type);
    }
    return n;
}

bool same_value(const ir_node *a, const ir_node *b)
{
    return a == b || ir_nodes_equal(a, b, 5, nullptr);
}

// The first operand is taken where the mask is true, the second where it is false. The rules run
// in order and the first match returns, so the min and max forms are tried before the masking with
// zero.
ir_node *mux_rules(ir_context *c, ir_node *n)
{
    ir_type t = n->type;
    ir_node *a = ir_node_operand(n, 0), *b = ir_node_operand(n, 1), *m = ir_node_operand(n, 2);
    if (a == b)
        return a;
    // For floats only without signed zeros: where the choice is p, p + 0.0
    // turns a -0.0 into +0.0.
    if ((a->opcode == IR_OP_ADD || (a->opcode == IR_OP_FADD && !c->signed_zeros)) && ir_node_operand(a, 0) == b &&
        ir_node_operand(a, 1)->type == b->type && b->type == t) {
        // m ? p + q : p becomes p + (m ? q : 0), which moves the addition out of the select.
        ir_node *q = ir_node_operand(a, 1);
        ir_node *zero = a->opcode == IR_OP_ADD ? zero_of(c, n, t) : simp::builder{c, n->block}.float_splat(0.0, lanes(t), size(t));
        ir_node *ops[3] = {q, zero, m};
        ir_node *sel = made(c, n, IR_OP_MUX, t, 3, ops);
        return made2(c, n, a->opcode, t, b, sel);
    }
    if (m->opcode == IR_OP_BITCAST && !is_pointer(ir_node_operand(m, 0)) && lanes(ir_node_operand(m, 0)) == lanes(m)) {
        ir_node *ops[3] = {a, b, ir_node_operand(m, 0)};
        return made(c, n, IR_OP_MUX, t, 3, ops);
    }
    if (is_const(m)) {
        if (ir_constant_all_truth(m, 1))
            return a;
        if (ir_constant_all_truth(m, 0))
            return b;
        if (lanes(m) != lanes(t))
            return n;
        uint8_t map[16];
        memset(map, simp::UNUSED_LANE, 16);
        // In the map 0 takes the lane from a and 1 from b: a mask of true, false, true, true gives
        // 0, 1, 0, 0.
        for (uint32_t i = 0; i < lanes(t); ++i)
            map[i] = ir_constant_element(m, i) ? 0 : 1;
        ir_node *ops[2] = {a, b};
        ir_payload p = simp::map_payload(map);
        return made(c, n, IR_OP_VECTOR_COMBINE, t, 2, ops, &p);
    }
    if ((m->opcode == IR_OP_FCMP || m->opcode == IR_OP_ICMP) && m->payload.u32[0] <= 15) {
        ir_node *x = ir_node_operand(m, 0), *y = ir_node_operand(m, 1);
        // The key starts out of range and becomes the condition code plus 16 for (x cmp y) ? x :
        // y, or the bare code when the arms are swapped. So x ogt y ? x : y has key 13 + 16 = 29
        // and is a maximum, while x ogt y ? y : x has key 13 and is a minimum.
        uint32_t key = IR_COND_COUNT + 100;
        if (same_value(a, x) && same_value(b, y))
            key = m->payload.u32[0] + 16;
        else if (same_value(a, y) && same_value(b, x))
            key = m->payload.u32[0];
        // Equal floats may still be zeros of two signs, which a select
        // keeps apart and a choice of either operand would not.
        uint32_t code = m->payload.u32[0];
        bool zeros_matter = m->opcode == IR_OP_FCMP && c->signed_zeros && (code == IR_COND_OEQ || code == IR_COND_UNE);
        if (key < 32 && x->type == t && y->type == t && !zeros_matter) {
            switch (key) {
            // On equality both arms hold the same value, so the arm for the unequal case is right
            // everywhere: b for an equality test, and a, in the default, for an inequality test.
            case 0: case 10: case 16: case 26: return b;
            case 2: case 3: case 20: case 21: return made2(c, n, IR_OP_SMIN, t, a, b);
            case 4: case 5: case 18: case 19: return made2(c, n, IR_OP_SMAX, t, a, b);
            case 6: case 7: case 24: case 25: return made2(c, n, IR_OP_UMIN, t, a, b);
            case 8: case 9: case 22: case 23: return made2(c, n, IR_OP_UMAX, t, a, b);
            // Min and max may pick the other zero: signed zeros forbid it.
            case 12: case 13: case 30: case 31:
                // Finite math is required as well, because an ordered comparison is false on NaN
                // and the select then yields b, whichever operand that is.
                if (c->finite_math && !c->signed_zeros)
                    return made2(c, n, IR_OP_FMIN, t, a, b);
                break;
            case 14: case 15: case 28: case 29:
                if (c->finite_math && !c->signed_zeros)
                    return made2(c, n, IR_OP_FMAX, t, a, b);
                break;
            default: return a;
            }
        }
    }
    // A select against zero turns into an AND with the mask, which is all ones or zero in a lane.
    // The zero must have no bits set, and the lane counts must match. Zero in the first arm needs
    // the mask inverted.
    for (uint32_t side : {1u, 0u}) {
        ir_node *zero = ir_node_operand(n, side), *o = ir_node_operand(n, 1 - side);
        if (!is_const(zero) || !ir_constant_is_all_zero(zero) || !is_bool(m) || lanes(m) != lanes(t))
            continue;
        ir_type it = ir_type_make(IR_KIND_INT, size(m), lanes(m));
        ir_node *mask = made1(c, n, IR_OP_BITCAST, it, m);
        if (side == 0)
            mask = not_of(c, n, mask);
        if (!mask)
            return nullptr;
        // The mask read as an integer is -1 or 0, so selecting 1 or 0 is just its negation.
        if (is_int(o, 1) && ir_type_kind(o->type) == IR_KIND_INT && it == t)
            return made1(c, n, IR_OP_NEG, t, mask);
        ir_type ot = ir_type_make(IR_KIND_INT, size(o), lanes(o));
        // The mask must be as wide as the value's elements to cover all their bits.
        if (size(o) != size(m))
            return n;
        ir_node *bits = made1(c, n, IR_OP_BITCAST, ot, o);
        ir_node *anded = bits ? made2(c, n, IR_OP_AND, ot, bits, mask) : nullptr;
        return anded ? made1(c, n, IR_OP_BITCAST, t, anded) : nullptr;
    }
    return n;
}

} // namespace

// A select needs three operands and the other opcodes two; other counts are left alone. A
// successful negation rewrite returns at once, so the later rules do not see the old form.
ir_node *compare_rules(ir_context *c, ir_node *n)
{
    uint32_t op = n->opcode;
    if (op == IR_OP_MUX)
        return ir_node_operand_count(n) == 3 ? mux_rules(c, n) : n;
    if (ir_node_operand_count(n) != 2)
        return n;
    if (is_icmp_family(op) || is_fcmp_family(op)) {
        ir_node *r = negation_through_zero(c, n);
        if (r != n)
            return r;
    }
    switch (op) {
    case IR_OP_ICMP: return icmp_of_bool(c, n);
    case IR_OP_FCMP: {
        uint32_t code = n->payload.u32[0];
        ir_node *a = ir_node_operand(n, 0), *z = ir_node_operand(n, 1);
        // p - q > 0 becomes p > q, and likewise for less than. The ordered tests keep this true on
        // special values: NaN gives false both ways, and for two equal infinities the difference
        // is NaN, so both forms are false.
        if ((code == IR_COND_OGT || code == IR_COND_OLT) && is_fsplat(z, 0.0) && a->opcode == IR_OP_FADD &&
            ir_node_operand(a, 1)->opcode == IR_OP_FNEG) {
            ir_payload p = cond(code);
            return direct2(c, n, IR_OP_FCMP, n->type, ir_node_operand(a, 0),
                           ir_node_operand(ir_node_operand(a, 1), 0), &p);
        }
        return n;
    }
    case IR_OP_ICMP_ALL: case IR_OP_ICMP_ANY: return reduction_of_btoi(c, n);
    case IR_OP_BCMP: return bcmp_rule(c, n);
    case IR_OP_BCMP_ALL: case IR_OP_BCMP_ANY: return bcmp_reduction(c, n);
    default: return n;
    }
}

} // namespace alg
