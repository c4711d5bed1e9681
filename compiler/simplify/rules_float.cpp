// Algebraic rules for floating-point operations: identities obeying the
// finite-maths, signed-zeros and unsafe-maths switches, clamps, rounding of
// integral values, small constant powers and dot products with zero lanes.
#include <cmath>
#include <cstring>

#include "simplify/algebraic_rules.h"

// The code generator's table of opcodes that become plain moves. Referenced
// weakly, as the IR references the code generator: a build of the IR and
// the simplifier alone (the reader's fuzz driver) has no code generator, and
// the negation then stays where it is.
int32_t op_is_move_like(uint32_t opcode) __attribute__((weak));

namespace alg {

namespace {

// A set of values an expression might take, one bit per class. VC_FINITE means finite and nonzero,
// as zeros of both signs have their own bit; a constant (0.0, 1.5) gives 2 | 16 = 18.
enum value_class : uint32_t { VC_NAN = 1, VC_ZERO = 2, VC_PINF = 4, VC_NINF = 8, VC_FINITE = 16, VC_ALL = 31 };

uint32_t classes(const ir_node *n, uint32_t depth = 0)
{
    // Too deep a chain answers that anything is possible, which can only prevent a fold.
    if (depth > 16)
        return VC_ALL;
    switch (n->opcode) {
    case IR_OP_CONSTANT: {
        uint32_t out = 0;
        for (uint32_t i = 0; i < lanes(n); ++i) {
            double v = ir_constant_element_double(n, i);
            out |= v != v ? VC_NAN : v == 0 ? VC_ZERO : std::isinf(v) ? (v > 0 ? VC_PINF : VC_NINF) : VC_FINITE;
        }
        return out;
    }
    case IR_OP_FPEXT: case IR_OP_SWIZZLE:
        return classes(ir_node_operand(n, 0), depth + 1);
    case IR_OP_FPTRUNC:
        // Narrowing can underflow a finite value to zero or overflow it to an infinity, so those
        // classes are added whatever the operand was.
        return classes(ir_node_operand(n, 0), depth + 1) | VC_ZERO | VC_PINF | VC_NINF;
    case IR_OP_MUX:
        // The condition, operand 2, does not contribute; only the two arms can be the result.
        return classes(ir_node_operand(n, 0), depth + 1) | classes(ir_node_operand(n, 1), depth + 1);
    case IR_OP_VECTOR_COMBINE: {
        uint32_t out = 0;
        for (uint32_t k = 0; k < ir_node_operand_count(n); ++k)
            out |= classes(ir_node_operand(n, k), depth + 1);
        return out;
    }
    default:
        return VC_ALL;
    }
}

// The node with its first operand replaced by a splat of v, folded: true
// when it folds to that same splat (a NaN matching a NaN; with
// `any_zero`, a zero matching either zero).
bool keeps_value(ir_context *c, ir_node *n, double v, bool any_zero)
{
    simp::builder B{c, n->block};
    ir_node *x = ir_node_operand(n, 0);
    ir_node *k = B.float_splat(v, lanes(x), size(x));
    if (!k)
        return false;
    uint32_t count = ir_node_operand_count(n);
    ir_node *ops[4];
    if (count > 4)
        return false;
    ops[0] = k;
    for (uint32_t i = 1; i < count; ++i)
        ops[i] = ir_node_operand(n, i);
    // This relies on made folding an operation on constants. A result that did not fold proves
    // nothing and counts as a failure.
    ir_node *r = made(c, n, n->opcode, n->type, count, ops, &n->payload);
    if (!r || r->opcode != IR_OP_CONSTANT)
        return false;
    uint64_t want = ir_constant_element(k, 0);
    for (uint32_t i = 0; i < lanes(r); ++i) {
        double got = ir_constant_element_double(r, i);
        uint64_t bits = ir_constant_element(r, i);
        // A NaN is accepted with any payload, hence got == got as the failing case. With any_zero
        // set, a zero of either sign will do. Anything else, infinities included, must match bit
        // for bit.
        if (v != v ? got == got : any_zero && v == 0 ? got != 0 : bits != want)
            return false;
    }
    return true;
}

// Drops an operation whose first operand can only take values it returns
// unchanged.
ir_node *fold_by_value_class(ir_context *c, ir_node *n)
{
    uint32_t count = ir_node_operand_count(n);
    if (count == 0)
        return n;
    // The other operands have to be constants, since keeps_value learns its answer by folding the
    // whole node.
    for (uint32_t i = 1; i < count; ++i)
        if (!is_const(ir_node_operand(n, i)))
            return n;
    ir_node *x = ir_node_operand(n, 0);
    // A constant first operand is the folder's to settle: trying values in
    // its place would build this same node again, without end, whenever
    // the folder declines it.
    if (x->type != n->type || is_const(x))
        return n;
    uint32_t k = classes(x);
    // The special values can be tried one at a time; nonzero finite ones cannot, so their mere
    // possibility ends the attempt. A choice between infinity and NaN plus 1.0 passes: both
    // survive the addition, and the choice itself is returned.
    if (k & VC_FINITE)
        return n;
    if ((k & VC_PINF) && !keeps_value(c, n, INFINITY, false))
        return n;
    if ((k & VC_NINF) && !keeps_value(c, n, -INFINITY, false))
        return n;
    if ((k & VC_NAN) && !keeps_value(c, n, NAN, false))
        return n;
    if (!(k & VC_ZERO))
        return x;
    // One class bit covers both zeros and only +0 is tried, so the answer is good enough only when
    // the sign of a zero does not matter.
    if (c->signed_zeros || !keeps_value(c, n, 0.0, true))
        return n;
    return x;
}

bool all_minus_zero(const ir_node *k)
{
    if (!is_const(k) || !is_float(k))
        return false;
    // The bits are compared, not the number, because -0 == 0 holds numerically. For 32 bits the
    // pattern is 0x80000000.
    for (uint32_t i = 0; i < lanes(k); ++i)
        if (ir_constant_element(k, i) != uint64_t(1) << (width(k) - 1))
            return false;
    return true;
}

bool positive_finite(const ir_node *k)
{
    if (!is_const(k) || !is_float(k))
        return false;
    for (uint32_t i = 0; i < lanes(k); ++i) {
        double v = ir_constant_element_double(k, i);
        // Written as !(v > 0) so that a NaN is rejected along with zeros and negative values.
        if (!(v > 0) || std::isinf(v))
            return false;
    }
    return true;
}

// Equal as the value-class rule compares: as numbers, a NaN equal to a
// NaN, and a zero never equal to anything while signed zeros count.
bool same_constant(const ir_context *c, const ir_node *p, const ir_node *q)
{
    if (!is_const(p) || !is_const(q) || p->type != q->type)
        return false;
    for (uint32_t i = 0; i < lanes(p); ++i) {
        double a = ir_constant_element_double(p, i), b = ir_constant_element_double(q, i);
        if (a != a && b != b)
            continue;
        if (a != b || (a == 0 && c->signed_zeros))
            return false;
    }
    return true;
}

// x + (-x) with x a choice between two constants: the sum of each choice,
// chosen the same way.
ir_node *fadd_of_negated_choice(ir_context *c, ir_node *n, ir_node *a, ir_node *b)
{
    for (uint32_t side = 0; side < 2; ++side) {
        ir_node *m = side ? b : a, *neg = side ? a : b;
        if (m->opcode != IR_OP_MUX || neg->opcode != IR_OP_FNEG || ir_node_operand(neg, 0) != m || m->type != n->type)
            continue;
        ir_node *k0 = ir_node_operand(m, 0), *k1 = ir_node_operand(m, 1);
        if (!is_const(k0) || !is_const(k1))
            continue;
        // Each arm is added to its own negation and must fold to a constant. Arms of infinity and
        // 1.0 give NaN and 0, chosen by the old condition; two finite arms both give 0, and the
        // choice disappears unless signed zeros count.
        ir_node *s0 = made2(c, n, IR_OP_FADD, n->type, k0, made1(c, n, IR_OP_FNEG, k0->type, k0));
        ir_node *s1 = s0 ? made2(c, n, IR_OP_FADD, n->type, k1, made1(c, n, IR_OP_FNEG, k1->type, k1)) : nullptr;
        if (!s1)
            return nullptr;
        if (!is_const(s0) || !is_const(s1))
            return n;
        if (same_constant(c, s0, s1))
            return s0;
        ir_node *ops[3] = {s0, s1, ir_node_operand(m, 2)};
        return direct(c, n, IR_OP_MUX, n->type, 3, ops);
    }
    return n;
}

// One factor of an FMUL that matches, the other in *other.
template <typename Match> ir_node *factor(ir_node *p, Match match, ir_node **other)
{
    if (p->opcode != IR_OP_FMUL)
        return nullptr;
    // Operand 0 is tried first, and a match there ends the search even if operand 1 would match
    // too. Without a match *other is left unset, so callers must check the result before reading
    // it.
    for (uint32_t side = 0; side < 2; ++side)
        if (match(ir_node_operand(p, side))) {
            *other = ir_node_operand(p, 1 - side);
            return ir_node_operand(p, side);
        }
    return nullptr;
}

ir_node *btofp_operand(ir_node *v) { return v->opcode == IR_OP_BTOFP ? ir_node_operand(v, 0) : nullptr; }

// The bool behind 1.0 - BTOFP(b), or null.
ir_node *one_minus_btofp(ir_node *v)
{
    if (v->opcode != IR_OP_FADD)
        return nullptr;
    // The subtraction appears as an addition of an FNEG, in either operand order.
    for (uint32_t side = 0; side < 2; ++side) {
        ir_node *neg = ir_node_operand(v, side);
        if (neg->opcode == IR_OP_FNEG && is_fsplat(ir_node_operand(v, 1 - side), 1.0))
            return btofp_operand(ir_node_operand(neg, 0));
    }
    return nullptr;
}

// BTOFP(b) * x + (1 - BTOFP(b)) * y * z as b ? x : y * z, both weights
// read through swizzles of the same lane map (or, the identity swizzles
// folded away, directly). The two agree only without infinities and NaNs
// (0 * inf) and without signed zeros (-0 + 0).
ir_node *fadd_select_idiom(ir_context *c, ir_node *n, ir_node *a, ir_node *b)
{
    if (!c->finite_math || c->signed_zeros)
        return n;
    auto under = [](ir_node *v) { return v->opcode == IR_OP_SWIZZLE ? ir_node_operand(v, 0) : v; };
    auto first = [&](ir_node *v) { return btofp_operand(under(v)) != nullptr; };
    for (uint32_t side = 0; side < 2; ++side) {
        ir_node *p1 = side ? b : a, *p2 = side ? a : b, *x = nullptr, *y = nullptr, *z = nullptr;
        ir_node *s1 = factor(p1, first, &x);
        if (!s1)
            continue;
        // From here on the condition is compared by node identity: the second weight must be built
        // from this very bool, not merely an equal one.
        ir_node *cond = btofp_operand(under(s1));
        bool swizzled = s1->opcode == IR_OP_SWIZZLE;
        auto second = [&](ir_node *v) {
            // Both weights must be swizzled with the same 16-byte map, or neither; otherwise a
            // lane of x could be weighted by one bool and the same lane of y * z by another.
            return (v->opcode == IR_OP_SWIZZLE) == swizzled && one_minus_btofp(under(v)) == cond &&
                   (!swizzled || !memcmp(v->payload.lanes, s1->payload.lanes, 16));
        };
        auto weighted = [&](ir_node *v) {
            ir_node *o;
            return factor(v, second, &o) != nullptr;
        };
        // p2 has to be a product of three factors nested as (weight * y) * z, with the operands of
        // either FMUL in any order. The outer call finds the product holding the weight and leaves
        // z; the inner call splits off y.
        ir_node *inner = factor(p2, weighted, &z);
        if (!inner || !factor(inner, second, &y))
            continue;
        // The MUX needs a bool per result lane at the result's element size. A differing lane
        // count is acceptable only if the swizzle, applied to the bool below, brings it to the
        // right shape.
        if (x->type != n->type || s1->type != n->type || size(cond) != size(n) || (lanes(cond) != lanes(n) && !swizzled))
            continue;
        ir_node *yz = made2(c, n, IR_OP_FMUL, n->type, y, z);
        ir_node *bsw = !yz ? nullptr
                       : swizzled ? direct1(c, n, IR_OP_SWIZZLE, ir_type_with_kind(n->type, IR_KIND_BOOL), cond,
                                            &s1->payload)
                                  : cond;
        // Operand 0 of a MUX is the value for a true condition. With b true the weights are 1 and
        // 0 and the sum is x; with b false it is y * z.
        ir_node *ops[3] = {x, yz, bsw};
        return bsw ? direct(c, n, IR_OP_MUX, n->type, 3, ops) : nullptr;
    }
    return n;
}

ir_node *fadd_rules(ir_context *c, ir_node *n)
{
    ir_node *a = ir_node_operand(n, 0), *b = ir_node_operand(n, 1);
    for (uint32_t side = 0; side < 2; ++side) {
        ir_node *k = ir_node_operand(n, side), *o = ir_node_operand(n, 1 - side);
        if (!is_const(k) || o->type != n->type)
            continue;
        // Adding +0 turns -0 into +0, so it is an identity only when signed zeros do not count.
        // Adding -0 leaves every value as it was, +0 included, and needs no switch.
        if ((is_fsplat(k, 0.0) && !c->signed_zeros) || all_minus_zero(k) || lanes(k) == 0)
            return o;
    }
    // (p + q) + (-q) gives p only if rounding is ignored: with p = 1e-30 and q = 1 the strict
    // result is 0. Hence the unsafe-maths switch.
    if (c->unsafe_math && a->opcode == IR_OP_FADD && b->opcode == IR_OP_FNEG &&
        ir_node_operand(a, 1) == ir_node_operand(b, 0) && ir_node_operand(a, 0)->type == n->type)
        return ir_node_operand(a, 0);
    ir_node *choice = fadd_of_negated_choice(c, n, a, b);
    // Null differs from n as well, so a failed build is passed on here rather than mistaken for no
    // match.
    if (choice != n)
        return choice;
    // Puts a nested addition first, the position the cancellation above looks at. The swap cannot
    // repeat, because afterwards the first operand is an FADD and the condition is false.
    if (a->opcode != IR_OP_FADD && b->opcode == IR_OP_FADD) {
        ir_node *r = direct2(c, n, IR_OP_FADD, n->type, b, a, &n->payload);
        if (r)
            ir_node_replace_uses(n, r);
        return r;
    }
    ir_node *r = fold_by_value_class(c, n);
    if (r == n)
        r = fadd_select_idiom(c, n, a, b);
    return r != n ? r : split_combine_identity_lanes(c, n);
}

// o times +infinity for a clamped o: +infinity where o is positive, NaN
// elsewhere (0 times infinity).
ir_node *infinity_rule(ir_context *c, ir_node *n, ir_node *o)
{
    // Works on the clamp beneath a swizzle, if there is one, and applies that swizzle again at the
    // end. Intermediate nodes therefore have the clamp's lane count, not that of o.
    ir_node *g = o->opcode == IR_OP_SWIZZLE ? ir_node_operand(o, 0) : o;
    bool zero_low;
    if (g->opcode == IR_OP_FCLAMP_0_1) {
        // A lower bound of zero lets the product be 0 * infinity, so a comparison has to separate
        // the lanes: an input of -1 clamps to 0 and gives NaN, 0.25 gives infinity. With a
        // positive lower bound such as 0.5 no lane clamps to zero and the comparison is not
        // needed.
        zero_low = true;
    } else if (g->opcode == IR_OP_FCLAMP && ir_node_operand_count(g) == 3 && positive_finite(ir_node_operand(g, 2))) {
        ir_node *lo = ir_node_operand(g, 1);
        if (is_fsplat(lo, 0.0))
            zero_low = true;
        else if (positive_finite(lo))
            zero_low = false;
        else
            return n;
    } else {
        return n;
    }
    ir_node *a = ir_node_operand(g, 0);
    if (a->opcode == IR_OP_FMUL && positive_finite(ir_node_operand(a, 1)))
        a = ir_node_operand(a, 0);
    simp::builder B{c, n->block};
    ir_node *inf = B.float_splat(INFINITY, lanes(a), size(n));
    if (!inf)
        return nullptr;
    ir_node *r = inf;
    if (zero_low) {
        ir_node *nan = B.float_splat(NAN, lanes(a), size(n)), *zero = B.float_splat(0.0, lanes(a), size(a));
        ir_payload p = cond(IR_COND_OGT);
        ir_node *gt = direct2(c, n, IR_OP_FCMP, ir_type_make(IR_KIND_BOOL, size(a), lanes(a)), a, zero, &p);
        ir_node *ops[3] = {inf, nan, gt};
        r = nan && gt ? direct(c, n, IR_OP_MUX, a->type, 3, ops) : nullptr;
    }
    if (r && o->opcode == IR_OP_SWIZZLE)
        r = direct1(c, n, IR_OP_SWIZZLE, n->type, r, &o->payload);
    return r;
}

bool map_begins(const ir_node *sw, uint8_t l0, uint8_t l1)
{
    // Only the first two lanes are compared, enough for the two-lane result its caller requires.
    // Lanes 0, 0 describe a scalar repeated twice.
    return sw->opcode == IR_OP_SWIZZLE && sw->payload.lanes[0] == l0 && sw->payload.lanes[1] == l1;
}

// V.xy * (1 / V.w) of a varying V: the hardware's divide by w.
ir_node *perspective_divide(ir_context *c, ir_node *n)
{
    if (n->type != ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 2))
        return n;
    for (uint32_t side = 0; side < 2; ++side) {
        ir_node *xy = ir_node_operand(n, side), *w = ir_node_operand(n, 1 - side);
        if (!map_begins(xy, 0, 1) || !map_begins(w, 0, 0))
            continue;
        ir_node *v = ir_node_operand(xy, 0), *rcp = ir_node_operand(w, 0);
        if (v->opcode != IR_OP_FLD_VAR || v->type != IR_TYPE_FLOAT32X4 || rcp->opcode != IR_OP_FRCP ||
            rcp->type != IR_TYPE_FLOAT32)
            continue;
        ir_node *d = ir_node_operand(rcp, 0);
        // Looks through a narrowing in mode 3, the mode narrowed uses for round to nearest, that
        // is widened again at once.
        if (d->opcode == IR_OP_FPEXT && ir_node_operand(d, 0)->opcode == IR_OP_FPTRUNC &&
            ir_node_operand(d, 0)->payload.u32[0] == 3)
            d = ir_node_operand(ir_node_operand(d, 0), 0);
        // The divisor must be lane 3 of the same node v that supplies lanes 0 and 1; an equal but
        // separate varying is not matched.
        if (d->opcode != IR_OP_SWIZZLE || d->type != IR_TYPE_FLOAT32 || ir_node_operand(d, 0) != v ||
            d->payload.lanes[0] != 3)
            continue;
        // MOVDW is applied to the whole four-lane vector, and the two wanted lanes are picked from
        // its result.
        ir_node *m = made1(c, n, IR_OP_MOVDW, IR_TYPE_FLOAT32X4, v);
        uint8_t map[16];
        memset(map, simp::UNUSED_LANE, 16);
        map[0] = 0;
        map[1] = 1;
        ir_payload p = simp::map_payload(map);
        return m ? direct1(c, n, IR_OP_SWIZZLE, n->type, m, &p) : nullptr;
    }
    return n;
}

ir_node *skip_fptrunc(ir_node *v) { return v->opcode == IR_OP_FPTRUNC ? ir_node_operand(v, 0) : v; }

// v at n's element size, rounded to nearest when wider.
ir_node *narrowed(ir_context *c, ir_node *n, ir_node *v)
{
    if (size(v) <= size(n))
        return v;
    ir_payload p = simp::mod_payload(3);
    return made1(c, n, IR_OP_FPTRUNC, ir_type_with_size(v->type, size(n)), v, &p);
}

// (a * (1 / c)) * (1 / e) with one reciprocal: a * (1 / (c * e)).
ir_node *reciprocal_product(ir_context *c, ir_node *n)
{
    if (!c->unsafe_math || c->backend != IR_BACKEND_GLES || n->opcode != IR_OP_FMUL)
        return n;
    // The reciprocal must be the second operand and the product the first, each possibly behind
    // one FPTRUNC. With a = 6, c = 2 and e = 3, 6 * (1/2) * (1/3) and 6 * (1/6) are both 1, though
    // rounding may differ in general.
    ir_node *q = skip_fptrunc(ir_node_operand(n, 0)), *r = skip_fptrunc(ir_node_operand(n, 1));
    if (q->opcode != IR_OP_FMUL || r->opcode != IR_OP_FRCP)
        return n;
    ir_node *a = nullptr, *rc = factor(q, [](ir_node *v) { return v->opcode == IR_OP_FRCP; }, &a);
    if (!rc)
        return n;
    ir_node *cc = ir_node_operand(rc, 0), *e = ir_node_operand(r, 0);
    uint32_t l = lanes(n);
    // narrowed can shrink a value but never widens one, so an input smaller than n has to be
    // refused here.
    if (lanes(a) != l || lanes(cc) != l || lanes(e) != l || size(a) < size(n) || size(cc) < size(n) ||
        size(e) < size(n))
        return n;
    // Each step runs only if the one before produced a node, so any failure reaches the return as
    // null.
    a = narrowed(c, n, a);
    cc = a ? narrowed(c, n, cc) : nullptr;
    e = cc ? narrowed(c, n, e) : nullptr;
    ir_node *prod = e ? made2(c, n, IR_OP_FMUL, n->type, cc, e) : nullptr;
    ir_node *rcp = prod ? made1(c, n, IR_OP_FRCP, n->type, prod) : nullptr;
    return rcp ? made2(c, n, IR_OP_FMUL, n->type, a, rcp) : nullptr;
}

ir_node *fmul_rules(ir_context *c, ir_node *n)
{
    if (n->opcode == IR_OP_FWMUL)
        return n;  // its result is wider than its operands: no operand stands for it
    if (n->opcode == IR_OP_FMUL) {
        ir_node *r = perspective_divide(c, n);
        if (r == n)
            r = reciprocal_product(c, n);
        if (r != n)
            return r;
    }
    for (uint32_t side = 0; side < 2; ++side) {
        ir_node *k = ir_node_operand(n, side), *o = ir_node_operand(n, 1 - side);
        if (!is_const(k) || !is_float(k) || o->type != n->type)
            continue;
        // Both switches are needed: infinity * 0 is NaN, and -1 * 0 is -0.
        if (c->finite_math && !c->signed_zeros && is_fsplat(k, 0.0) && k->type == n->type)
            return k;
        if (is_fsplat(k, 1.0))
            return o;
        if (is_fsplat(k, -1.0))
            return made1(c, n, IR_OP_FNEG, n->type, o);
        if (is_fsplat(k, INFINITY)) {
            ir_node *r = infinity_rule(c, n, o);
            if (r != n)
                return r;
        }
        // Only the first operand that is a usable constant is examined; the general rules after
        // the loop deal with what is left.
        break;
    }
    ir_node *r = fold_by_value_class(c, n);
    return r != n ? r : split_combine_identity_lanes(c, n);
}

ir_node *frcp_rule(ir_context *c, ir_node *n)
{
    ir_node *v = ir_node_operand(n, 0), *swz = nullptr;
    bool clamp = false;
    // Walks down to a square root through at most one swizzle and one clamp, met in either order;
    // a second of either kind ends the walk. Under unsafe maths, precision round trips are skipped
    // too, each consuming two nodes: one step here and one at the bottom of the loop.
    for (uint32_t guard = 0; guard < 32; ++guard) {
        if (v->opcode == IR_OP_SWIZZLE && !swz) {
            swz = v;
        } else if (v->opcode == IR_OP_FCLAMP_0_INF && !clamp) {
            clamp = true;
        } else if (c->unsafe_math && v->opcode == IR_OP_FPEXT && ir_node_operand(v, 0)->opcode == IR_OP_FPTRUNC &&
                   ir_node_operand(ir_node_operand(v, 0), 0)->type == v->type) {
            v = ir_node_operand(v, 0);
        } else {
            break;
        }
        v = ir_node_operand(v, 0);
    }
    if (v->opcode != IR_OP_SQRT_FAST)
        return n;
    ir_node *z = ir_node_operand(v, 0);
    ir_node *r = made1(c, n, IR_OP_RSQ, z->type, z);
    // The swizzle goes back before the clamp whatever order they were found in. The clamp treats
    // all lanes alike, so the order makes no difference to the value.
    if (r && swz)
        r = direct1(c, n, IR_OP_SWIZZLE, n->type, r, &swz->payload);
    if (r && clamp)
        r = made1(c, n, IR_OP_FCLAMP_0_INF, n->type, r);
    // Null reports a failed build, while a result of the wrong type means the rule does not apply
    // and n stays.
    return r && r->type == n->type ? r : (r ? n : nullptr);
}

ir_node *fneg_rules(ir_context *c, ir_node *n)
{
    if (c->module && c->module->in_construction)
        return n;
    ir_node *x = ir_node_operand(n, 0);
    // Pushes the negation into the first factor, as -(2 * 3) equals (-2) * 3. With another user
    // the product would have to be kept as well and the multiplication done twice.
    if ((x->opcode == IR_OP_FMUL || x->opcode == IR_OP_FMULN || x->opcode == IR_OP_FWMUL) && x->block == n->block &&
        ir_node_user_count(x) == 1) {
        ir_edge *first = n->users;
        // The weak symbol's address is tested before the call, as it is null when no code
        // generator is linked. Only the first user of the negation is consulted.
        if (!first || !op_is_move_like || !op_is_move_like(ir_edge_target_node(first)->opcode))
            return n;
        ir_node *a = ir_node_operand(x, 0);
        ir_node *neg = direct1(c, n, IR_OP_FNEG, a->type, a);
        return neg ? direct2(c, n, x->opcode, x->type, neg, ir_node_operand(x, 1), &x->payload) : nullptr;
    }
    if (x->opcode == IR_OP_FNEG && ir_node_operand(x, 0)->type == n->type)
        return ir_node_operand(x, 0);
    return fold_by_value_class(c, n);
}

ir_node *rounding_rules(ir_context *c, ir_node *n)
{
    ir_node *x = ir_node_operand(n, 0);
    // Rounds before spreading lanes: a scalar repeated four times is rounded once instead of four
    // times. A swizzle with fewer lanes than its source is not moved, since that would round lanes
    // nobody reads.
    if (x->opcode == IR_OP_SWIZZLE && lanes(x) >= lanes(ir_node_operand(x, 0))) {
        ir_node *y = ir_node_operand(x, 0);
        ir_node *r = direct1(c, n, n->opcode, y->type, y);
        return r ? direct1(c, n, IR_OP_SWIZZLE, x->type, r, &x->payload) : nullptr;
    }
    // A swizzle seen here is one that reduces the lane count. The listed operations already yield
    // integral values, so rounding again changes nothing; x is returned rather than inner to keep
    // the swizzle.
    ir_node *inner = x->opcode == IR_OP_SWIZZLE ? ir_node_operand(x, 0) : x;
    switch (inner->opcode) {
    case IR_OP_CEIL: case IR_OP_FLOOR: case IR_OP_ROUND: case IR_OP_TRUNC: case IR_OP_BTOFP: case IR_OP_SITOFP:
    case IR_OP_UITOFP: case IR_OP_SIGN:
        return x->type == n->type ? x : n;
    default:
        return fold_by_value_class(c, n);
    }
}

ir_node *pow_rules(ir_context *c, ir_node *n)
{
    ir_node *x = ir_node_operand(n, 0), *y = ir_node_operand(n, 1);
    // 1 to any power is 1 only where the exponent is known to be finite.
    if (is_fsplat(x, 1.0) && c->finite_math && x->type == n->type)
        return x;
    int64_t e;
    double d;
    if (n->opcode == IR_OP_POWN) {
        if (!is_const(y) || !ir_node_get_int_splat(y, &e))
            return n;
    } else {
        // A float exponent must be a whole number from 0 to 8. A NaN is refused as well, because
        // it differs from its own floor, so the cast below is exact.
        if (!is_const(y) || !ir_node_get_float_splat(y, &d) || d != std::floor(d) || d < 0 || d > 8)
            return n;
        e = (int64_t)d;
    }
    // The results below are x itself or products of it in the type of n, so the types have to
    // agree.
    if (x->type != n->type)
        return n;
    simp::builder B{c, n->block};
    if (e == 0)
        return B.float_splat(1.0, lanes(x), size(x));
    if (e == 1)
        return x;
    // The accepted powers take at most three multiplications; 7 would take four. Negative POWN
    // exponents also end here.
    if (e != 2 && e != 3 && e != 4 && e != 5 && e != 6 && e != 8)
        return n;
    ir_type t = n->type;
    ir_node *x2 = made2(c, n, IR_OP_FMUL, t, x, x);
    if (e == 2)
        return x2;
    // Builds only the intermediate powers that e needs. For x = 2, e = 5 multiplies 4 by 8 to get
    // 32, e = 6 squares 8 to get 64, and e = 8 squares 16 to get 256.
    ir_node *x3 = e == 3 || e == 5 || e == 6 ? made2(c, n, IR_OP_FMUL, t, x2, x) : nullptr;
    ir_node *x4 = e == 4 || e == 8 ? made2(c, n, IR_OP_FMUL, t, x2, x2) : nullptr;
    switch (e) {
    case 3: return x3;
    case 4: return x4;
    case 5: return made2(c, n, IR_OP_FMUL, t, x2, x3);
    case 6: return made2(c, n, IR_OP_FMUL, t, x3, x3);
    default: return made2(c, n, IR_OP_FMUL, t, x4, x4);
    }
}

// Lane i of v is a known zero of either sign.
bool known_zero(const ir_node *v, uint32_t i, uint32_t depth = 0)
{
    // The lane test keeps the index within the 16-entry lane maps read below; the depth limit
    // answers false, meaning not known to be zero.
    if (depth > 16 || i >= 16)
        return false;
    switch (v->opcode) {
    case IR_OP_CONSTANT:
        return i < lanes(v) && ir_constant_element_double(v, lanes(v) == 1 ? 0 : i) == 0;
    case IR_OP_VECTOR_COMBINE: {
        // In a combine the map entry names the operand, and the lane number stays i. In a swizzle,
        // below, the entry is the source lane itself.
        uint8_t o = v->payload.lanes[i];
        return o < ir_node_operand_count(v) && known_zero(ir_node_operand(v, o), i, depth + 1);
    }
    case IR_OP_SWIZZLE: {
        uint8_t l = v->payload.lanes[i];
        return l != simp::UNUSED_LANE && known_zero(ir_node_operand(v, 0), l, depth + 1);
    }
    case IR_OP_FABS:
        return known_zero(ir_node_operand(v, 0), i, depth + 1);
    default:
        return false;
    }
}

ir_node *dot_rule(ir_context *c, ir_node *n)
{
    ir_node *a = ir_node_operand(n, 0), *b = ir_node_operand(n, 1);
    uint32_t l = lanes(a);
    // A single lane has nothing to sum, so the dot product is just the multiplication.
    if (l == 1)
        return made2(c, n, IR_OP_FMUL, a->type, a, b);
    // Only zero lanes of an operand whose other lanes are finite can go:
    // 0 times infinity or NaN is NaN, which dropping the lane would lose.
    if (!c->finite_math || l > 16)
        return n;
    // The second operand is searched first, and the first only if the second has no zero lane. One
    // rewrite uses the zeros of one side only.
    for (ir_node *side : {b, a}) {
        uint8_t keep[16];
        uint32_t kept = 0;
        // Collects the lanes worth keeping, in order. For b = (2, 0, 3, 0) these are 0 and 2,
        // leaving the dot product of a's lanes 0 and 2 with (2, 3).
        for (uint32_t i = 0; i < l; ++i)
            if (!known_zero(side, i))
                keep[kept++] = (uint8_t)i;
        if (kept == l)
            continue;
        simp::builder B{c, n->block};
        if (kept == 0)
            return B.float_splat(0.0, 1, size(n));
        uint8_t map[16];
        memset(map, simp::UNUSED_LANE, 16);
        memcpy(map, keep, kept);
        // Both operands go through the same map, so that each lane still meets its old partner.
        ir_node *sa = B.swizzle(ir_type_with_lanes(a->type, kept), map, a);
        ir_node *sb = B.swizzle(ir_type_with_lanes(b->type, kept), map, b);
        return made2(c, n, IR_OP_DOT, n->type, sa, sb);
    }
    return n;
}

// Looks beneath one swizzle and returns whatever is there, not necessarily a clamp; callers test
// the opcode, and the SIGN rule uses it too.
ir_node *clamp_of(ir_node *v) { return v->opcode == IR_OP_SWIZZLE ? ir_node_operand(v, 0) : v; }

} // namespace

// Picks the rules by opcode. As elsewhere here, n itself means nothing applied, null means a node
// could not be built, and anything else is the replacement. Where an operand is returned in place
// of n, its type is checked first, since some operations differ in type from their operands.
ir_node *float_rules(ir_context *c, ir_node *n)
{
    uint32_t count = ir_node_operand_count(n);
    if (count == 0)
        return n;
    ir_node *a = ir_node_operand(n, 0);
    ir_node *b = count > 1 ? ir_node_operand(n, 1) : nullptr;
    ir_type t = n->type;
    switch (n->opcode) {
    case IR_OP_FADD:
        return count == 2 ? fadd_rules(c, n) : n;
    case IR_OP_FMUL: case IR_OP_FMULN: case IR_OP_FWMUL:
        return count == 2 ? fmul_rules(c, n) : n;
    case IR_OP_FDIV:
        if (count != 2)
            return n;
        if (is_fsplat(b, 1.0) && a->type == t)
            return a;
        if (is_fsplat(a, 1.0) && b->type == t)
            return made1(c, n, IR_OP_FRCP, t, b);
        return split_combine_identity_lanes(c, n);
    case IR_OP_FRCP:
        return frcp_rule(c, n);
    case IR_OP_FNEG:
        return fneg_rules(c, n);
    case IR_OP_FABS:
        if ((a->opcode == IR_OP_FABS || a->opcode == IR_OP_FNEG) && ir_node_operand(a, 0)->type == t)
            return made1(c, n, IR_OP_FABS, t, ir_node_operand(a, 0));
        return n;
    case IR_OP_FMAX:
        // The clamps keep a NaN that max and min drop, and give +0 for -0,
        // which max and min of zeros need not: only without either.
        if (count != 2 || c->signed_zeros || !c->finite_math)
            return n;
        // The inner minimum is looked for first, so that max(min(x, 1), 0) becomes the two-sided
        // clamp at once; otherwise the one-sided clamp is used. Bounds are recognised only as
        // second operands.
        if (is_fsplat(b, 0.0)) {
            if (c->finite_math && a->opcode == IR_OP_FMIN && is_fsplat(ir_node_operand(a, 1), 1.0))
                return made1(c, n, IR_OP_FCLAMP_0_1, t, ir_node_operand(a, 0));
            return direct1(c, n, IR_OP_FCLAMP_0_INF, t, a);
        }
        if (is_fsplat(b, -1.0) && c->finite_math && a->opcode == IR_OP_FMIN && is_fsplat(ir_node_operand(a, 1), 1.0))
            return made1(c, n, IR_OP_FCLAMP_M1_1, t, ir_node_operand(a, 0));
        return n;
    case IR_OP_FMIN:
        if (count != 2 || !is_fsplat(b, 1.0) || c->signed_zeros || !c->finite_math)
            return n;
        if (a->opcode == IR_OP_FMAX && is_fsplat(ir_node_operand(a, 1), 0.0))
            return made1(c, n, IR_OP_FCLAMP_0_1, t, ir_node_operand(a, 0));
        if (a->opcode == IR_OP_FMAX && is_fsplat(ir_node_operand(a, 1), -1.0))
            return made1(c, n, IR_OP_FCLAMP_M1_1, t, ir_node_operand(a, 0));
        // max(x, 0) is itself rewritten to FCLAMP_0_INF above, so the minimum has to recognise
        // that form as well as the plain FMAX. An x of 3 passes the lower clamp as 3 and becomes 1
        // either way.
        if (a->opcode == IR_OP_FCLAMP_0_INF)
            return made1(c, n, IR_OP_FCLAMP_0_1, t, ir_node_operand(a, 0));
        return n;
    case IR_OP_FCLAMP_0_1: case IR_OP_FCLAMP_0_INF: case IR_OP_FCLAMP_M1_1: {
        ir_node *g = clamp_of(a);
        // The range 0 to 1 lies inside all three clamp ranges, so a value clamped to it passes
        // unchanged. The reverse does not hold: a value clamped to -1..1 may still be negative.
        // The swizzle, if any, is kept by returning a.
        return (g->opcode == n->opcode || g->opcode == IR_OP_FCLAMP_0_1) && a->type == t ? a : n;
    }
    case IR_OP_FMA: case IR_OP_FMA_DOWN: case IR_OP_FMA_TRUNC: case IR_OP_FMA_UP: {
        // 0 times a finite factor is a zero; adding it leaves the addend
        // unless the zero's sign matters.
        if (count != 2 || !is_const(a) || lanes(a) < 2 || c->signed_zeros || b->type != t)
            return n;
        double f0 = ir_constant_element_double(a, 0), f1 = ir_constant_element_double(a, 1);
        if ((f0 == 0 && std::isfinite(f1)) || (f1 == 0 && std::isfinite(f0)))
            return b;
        return n;
    }
    case IR_OP_CEIL: case IR_OP_FLOOR: case IR_OP_ROUND: case IR_OP_TRUNC:
        return rounding_rules(c, n);
    case IR_OP_SIGN: {
        ir_node *g = clamp_of(a);
        // BTOFP gives 0 or 1 and SIGN gives -1, 0 or 1, and each of these is its own sign.
        return (g->opcode == IR_OP_BTOFP || g->opcode == IR_OP_SIGN) && a->type == t ? a : n;
    }
    case IR_OP_POW: case IR_OP_POWR: case IR_OP_POWN:
        return count == 2 ? pow_rules(c, n) : n;
    case IR_OP_DOT:
        return count == 2 ? dot_rule(c, n) : n;
    default:
        return n;
    }
}

} // namespace alg
