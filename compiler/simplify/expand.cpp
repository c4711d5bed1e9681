// Expansion, the simplifier's first step: operations the hardware has no
// single instruction for become sequences it has; conversions, loads and
// stores wider than a register are cut into pieces.
#include "simplify/expand.h"

#include <cstring>

#include "ir/ir.h"
#include "ir/ir_hash.h"
#include "simplify/expand_rules.h"
#include "simplify/simplify_build.h"

using namespace simp;

namespace {

// conversion_rounding_mode reads any code other than 0 to 2 as nearest even, so 3 selects that
// mode.
const uint32_t RTE = 3;

// A range test, so it holds only while the conversion opcodes stay contiguous in the enum, from
// IR_OP_FPEXT to IR_OP_ZEXT.
bool is_conversion(uint32_t op) { return op >= IR_OP_FPEXT && op <= IR_OP_ZEXT; }


ir_node *vector_step(ir_context *c, ir_node *n) { return simplify_vector_node(c, n); }

} // namespace

// Apart from expand_node, which every node passes: only conversions pay its frame.
ir_node *expand_conversion(ir_context *c, ir_node *n)
{
    builder B{c, n->block};
    ir_node *x = ir_node_operand(n, 0);
    if (!x)
        return nullptr;
    ir_type t = n->type;
    uint32_t op = n->opcode, mode = n->payload.u32[0];
    ir_node *r = n;
    // A wide conversion is cut into p narrow ones. Each reads its lanes from x, converts them, and
    // puts them back at their final positions for one combine to merge.
    if (x->type != t && ir_conversion_is_wide(n)) {
        // The side with more pieces sets the layout, so that one step fits a register on both
        // sides. For four lanes going from 64 to 32 bits the source has two pieces and the result
        // one, giving p = 2 and per = 2.
        uint32_t ps = vector_piece_count(x->type), pd = vector_piece_count(t);
        ir_type layout = ps > pd ? x->type : t;
        uint32_t p = ps > pd ? ps : pd, per = vector_piece_max_lanes(layout);
        // The piece and lane tables below hold 16 entries; a larger conversion is left as it is.
        if (p > 16)
            return n;
        ir_node *pieces[16];
        uint8_t cmap[16];
        memset(cmap, UNUSED_LANE, 16);
        for (uint32_t i = 0; i < p; ++i) {
            uint32_t m = vector_piece_lanes(layout, i), w = i * per;
            uint8_t xm[16], ym[16];
            memset(xm, UNUSED_LANE, 16);
            memset(ym, UNUSED_LANE, 16);
            // xm gathers source lanes w and up into the low lanes, ym sends them back to where
            // they came from, and cmap records which piece owns each result lane. With per = 2,
            // piece 1 has xm = {2, 3}, ym[2] = 0, ym[3] = 1 and cmap[2] = cmap[3] = 1.
            for (uint32_t j = 0; j < m; ++j) {
                xm[j] = (uint8_t)(w + j);
                ym[w + j] = (uint8_t)j;
                cmap[w + j] = (uint8_t)i;
            }
            ir_node *xi = B.swizzle(at_lanes(x->type, m), xm, x);
            // Only opcodes that carry a rounding mode get the payload's mode; the others are built
            // without one.
            ir_node *ci = carries_rounding(op) ? B.op1m(op, at_lanes(t, m), mode, xi) : B.op1(op, at_lanes(t, m), xi);
            pieces[i] = B.swizzle(t, ym, ci);
            if (!pieces[i])
                return nullptr;
        }
        r = B.combine(t, cmap, p, pieces);
        if (!r)
            return nullptr;
    }
    // Rounding to 32 and then to 16 bits can differ from rounding once. 1 + 2^-11 + 2^-40 should
    // round up to 1 + 2^-10, but a 32-bit float drops the 2^-40, and the tie left over goes to the
    // even value 1. Only nearest even takes this path.
    if ((op == IR_OP_FPTRUNC || op == IR_OP_SITOFP || op == IR_OP_UITOFP) && size(x) == IR_SIZE_64 &&
        size(t) == IR_SIZE_16 && mode == RTE) {
        // Through a 32-bit float without rounding twice: FTO16 first rounds
        // the double so that the last two roundings agree with one.
        uint32_t l = lanes(t);
        // An integer source becomes a double first. Integers that a double cannot hold exactly lie
        // beyond 2^53, far above the 16-bit float range, so this extra rounding cannot change the
        // result.
        if (op != IR_OP_FPTRUNC)
            x = B.op1m(op, with(t, IR_KIND_FLOAT, IR_SIZE_64, l), RTE, x);
        // x may be NULL after the integer step, and its type is read here, hence the test.
        ir_node *a = x ? B.op1(IR_OP_FTO16, x->type, x) : nullptr;
        ir_node *b = B.op1m(IR_OP_FPTRUNC, with(t, IR_KIND_FLOAT, IR_SIZE_32, l), mode, a);
        return B.op1m(IR_OP_FPTRUNC, t, mode, b);
    }
    return r;
}

namespace {

// Gives a vector min or max with a one-lane second operand two operands of equal width: max({a,
// b}, s) becomes max({a, b}, {s, s}). Any other shape comes back unchanged.
ir_node *minmax_broadcast(ir_context *c, ir_node *n)
{
    if (lanes(n) < 2 || ir_node_operand_count(n) != 2 || lanes(ir_node_operand(n, 1)) != 1)
        return n;
    builder B{c, n->block};
    ir_node *wide = B.broadcast(ir_node_operand(n, 1), lanes(n));
    ir_node *ops[2] = {ir_node_operand(n, 0), wide};
    // Built as the rule says, without another pass through the simplifier.
    return bare(n->block, n->opcode, n->type, 2, ops, &n->payload);
}

// Rotates left. Narrow elements rotate inside an integer of twice the width, while 64-bit ones,
// having no wider type, are put together from two opposite shifts.
ir_node *rotate(ir_context *c, ir_node *n)
{
    builder B{c, n->block};
    ir_type t = n->type;
    ir_node *x = ir_node_operand(n, 0), *k = ir_node_operand(n, 1);
    uint32_t bits = element_bits(t), l = lanes(t);
    if (size(t) == IR_SIZE_64) {
        ir_node *left = B.op2(IR_OP_SHL, t, x, k);
        ir_node *back = B.op2(IR_OP_SUB, k->type, B.int_splat(64, lanes(k), IR_SIZE_64), k);
        ir_node *right = B.op2(IR_OP_LSHR, with(t, IR_KIND_INT, IR_SIZE_64, l), x, back);
        return B.op2(IR_OP_OR, t, left, right);
    }
    // Size classes are consecutive, so adding one doubles the element width. For 8 bits, x = 0x81
    // and k = 1: x is repeated as 0x8181, the shift gives 0x0302 in 16 bits, and the high half
    // 0x03 is the rotated value.
    ir_type wide = with(t, IR_KIND_INT, size(t) + 1, l);
    ir_node *rep = B.op1(IR_OP_IEXT_REPLICATE, wide, x);
    // The amount is taken modulo the element width, so an 8-bit rotate by 9 acts as a rotate by 1.
    // The mask also clears the sign bit, which makes the sign extension below harmless.
    ir_node *amount = B.op2(IR_OP_AND, k->type, k, B.int_splat(bits - 1, lanes(k), size(k)));
    ir_node *ext = B.op1(IR_OP_SEXT, with(t, IR_KIND_INT, size(t) + 1, lanes(k)), amount);
    return B.op1(IR_OP_ITRUNC_KEEPHI, t, B.op2(IR_OP_SHL, wide, rep, ext));
}

// Loads and stores wider than a register, one per 128-bit piece; each piece
// keeps the ordering edges of the access it replaces.
ir_node *split_memory(ir_context *c, ir_node *n)
{
    bool store = ir_op_is_store(n) != 0;
    // A store's width is that of the value it writes, operand 1; a load's is its own result type.
    ir_type t = store ? ir_node_operand(n, 1)->type : n->type;
    if (t == IR_TYPE_VOID || !ir_type_is_wide(t))
        return n;
    builder B{c, n->block};
    ir_node *p = ir_node_operand(n, 0);
    uint32_t count = vector_piece_count(t);
    if (count > 16)
        return n;
    ir_node *pieces[16];
    ir_node *last = nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t psize = size(p) == IR_SIZE_32 ? IR_SIZE_32 : IR_SIZE_64;
        // Pieces are 16 bytes apart, so a 32-byte access uses p and p + 16. The offset constant
        // has to match the pointer's size.
        ir_node *a = B.op2(IR_OP_ADD, p->type, p, B.int_splat(uint64_t(i) * 16, 1, psize));
        ir_node *value = store ? wide_vector_extract_piece(c, ir_node_operand(n, 1), i) : nullptr;
        if (!a || (store && !value))
            return nullptr;
        ir_node *piece = ir_node_alloc(n->block, n->opcode, store ? n->type : vector_piece_type(t, i));
        if (!piece)
            return nullptr;
        piece->payload = n->payload;
        // The ordered flag is not copied with the others, because ordering is handed over
        // separately by ir_node_take_dependencies below.
        piece->flags = n->flags & ~IR_NODE_ORDERED;
        uint32_t k = ir_node_operand_count(n);
        for (uint32_t o = 0; o < k; ++o) {
            // Only the address and, for a store, the value differ from piece to piece; further
            // operands are passed on as they are.
            ir_node *v = o == 0 ? a : o == 1 && store ? value : ir_node_operand(n, o);
            if (!ir_node_set_operand(piece, o, v))
                return nullptr;
        }
        // A store node typed like the value it writes takes the piece's type instead; one with
        // another type keeps it.
        if (store)
            piece->type = n->type == t ? vector_piece_type(t, i) : n->type;
        if (ir_node_is_ordered(n) && !ir_node_take_dependencies(n, piece))
            return nullptr;
        piece = simplify_node(c, piece);
        if (!piece)
            return nullptr;
        pieces[i] = piece;
        last = piece;
    }
    // A load yields its pieces joined to the full vector, while a store has no value to join and
    // is represented by its last piece.
    ir_node *r = store ? last : wide_vector_combine_pieces(c, n, count, pieces);
    if (!r)
        return nullptr;
    if (!store)
        ir_node_replace_uses(n, r);
    // The node is gone from here on, so callers must continue with the returned node. Its uses
    // have to be redirected before this.
    ir_node_delete(n);
    return r;
}

// Turns increment, decrement and subtract into one atomic add. The old node is deleted on success,
// so only the result may be used afterwards.
ir_node *atomic(ir_context *c, ir_node *n)
{
    builder B{c, n->block};
    ir_node *p = ir_node_operand(n, 0);
    ir_node *v;
    // Integer addition wraps, so adding the negated operand subtracts it, and adding all ones
    // subtracts 1: 5 + 0xFFFFFFFF is 4 in 32 bits.
    if (n->opcode == IR_OP_ATOMIC_SUB)
        v = B.op1(IR_OP_NEG, ir_node_operand(n, 1)->type, ir_node_operand(n, 1));
    else
        v = B.int_splat(n->opcode == IR_OP_ATOMIC_INC ? 1 : ~uint64_t(0), 1, size(n));
    ir_node *ops[2] = {p, v};
    ir_node *r = make(c, n->block, IR_OP_ATOMIC_ADD, n->type, 2, ops, &n->payload);
    if (!r || !ir_node_take_dependencies(n, r))
        return nullptr;
    ir_node_replace_uses(n, r);
    ir_node_delete(n);
    return r;
}

// One lane needs just a product and two lanes a product plus one add across them; wider dot
// products stay as they are.
ir_node *dot_small(ir_context *c, ir_node *n)
{
    builder B{c, n->block};
    ir_node *a = ir_node_operand(n, 0), *x = ir_node_operand(n, 1);
    if (lanes(a) == 1)
        return B.op2(IR_OP_FMUL, n->type, a, x);
    if (lanes(a) != 2)
        return n;
    ir_node *p = B.op2(IR_OP_FMUL, at_lanes(n->type, 2), a, x);
    return B.op2(IR_OP_FADD, n->type, B.lane(p, 0), B.lane(p, 1));
}

ir_node *fma_pair(ir_context *c, ir_node *n)
{
    // A vector is split into one-lane nodes of the same opcode, since the pair form below holds
    // the two factors of a single lane.
    if (lanes(n) >= 2)
        return scalarize_node(c, n);
    // Indexed by distance from IR_OP_CL_FMA, so the four CL opcodes must stay consecutive and in
    // this order. The target instruction takes both factors as one 2-lane operand and the addend
    // as the second.
    static const uint32_t to[4] = {IR_OP_FMA, IR_OP_FMA_DOWN, IR_OP_FMA_TRUNC, IR_OP_FMA_UP};
    builder B{c, n->block};
    ir_node *pair = pair_scalars(c, n->block, ir_node_operand(n, 0), ir_node_operand(n, 1), n->type);
    return B.op2(to[n->opcode - IR_OP_CL_FMA], n->type, pair, ir_node_operand(n, 2));
}

// Holds one rule per opcode. A rule returns the replacement's final node, n itself if it does not
// apply, or NULL on failure; x, y and z are the first three operands, NULL where the node has
// fewer.
ir_node *expand_table(ir_context *c, ir_node *n)
{
    builder B{c, n->block};
    ir_type t = n->type;
    uint32_t op = n->opcode, l = lanes(t), s = size(t);
    uint32_t count = ir_node_operand_count(n);
    ir_node *x = count > 0 ? ir_node_operand(n, 0) : nullptr;
    ir_node *y = count > 1 ? ir_node_operand(n, 1) : nullptr;
    ir_node *z = count > 2 ? ir_node_operand(n, 2) : nullptr;
    if (count > 0 && !x)
        return nullptr;
    switch (op) {
    case IR_OP_ADD: case IR_OP_FADD: case IR_OP_FMUL: case IR_OP_FMULN: case IR_OP_FNEG: case IR_OP_MUL:
    case IR_OP_SDIV: case IR_OP_SUB: case IR_OP_UDIV: case IR_OP_SWIZZLE: case IR_OP_VECTOR_COMBINE:
    case IR_OP_AND: case IR_OP_ANDN: case IR_OP_NAND: case IR_OP_NOR: case IR_OP_OR: case IR_OP_ORN:
    case IR_OP_XNOR: case IR_OP_XOR: case IR_OP_SABSDIFF: case IR_OP_SAVG: case IR_OP_SAVGR: case IR_OP_SSATADD:
    case IR_OP_SSATSUB: case IR_OP_UABSDIFF: case IR_OP_UAVG: case IR_OP_UAVGR: case IR_OP_USATADD:
    case IR_OP_USATSUB:
        return vector_step(c, n);
    case IR_OP_FDIV: case IR_OP_FRCP:
        return s == IR_SIZE_16 ? expand_at_f32(c, n, IR_SIZE_32) : vector_step(c, n);
    case IR_OP_FDIV_FAST:
        // A reciprocal followed by a multiply rounds twice, so the last bits may differ from a
        // true division.
        return B.op2(IR_OP_FMUL, t, x, B.op1(IR_OP_FRCP, y->type, y));
    case IR_OP_FSUB:
        return B.op2(IR_OP_FADD, t, x, B.op1(IR_OP_FNEG, y->type, y));
    case IR_OP_NEG:
        return B.op2(IR_OP_SUB, t, B.int_splat(0, l, s), x);
    case IR_OP_ALL: case IR_OP_ANY:
        return build_bool_reduce(c, x, op == IR_OP_ANY);
    case IR_OP_ACOS: case IR_OP_ASIN: {
        if (s == IR_SIZE_16)
            return expand_at_f32(c, n, IR_SIZE_32);
        // Uses asin(x) = atan2(x, root) and acos(x) = atan2(root, x) with root = sqrt((1 + x)(1 -
        // x)). The factored form keeps precision near |x| = 1, where 1 - x * x would cancel. For x
        // = 1 the root is 0, giving pi/2 and 0.
        ir_node *one = B.float_splat(1.0, l, s);
        ir_node *root = B.op1(IR_OP_SQRT_FAST, t,
                              B.op2(IR_OP_FMUL, t, B.op2(IR_OP_FADD, t, one, x), B.op2(IR_OP_FSUB, t, one, x)));
        return op == IR_OP_ASIN ? B.op2(IR_OP_ATAN2, t, x, root) : B.op2(IR_OP_ATAN2, t, root, x);
    }
    case IR_OP_ATAN: case IR_OP_ATANPI:
        return B.op2(op == IR_OP_ATAN ? IR_OP_ATAN2 : IR_OP_ATAN2PI, t, x, B.float_splat(1.0, lanes(x), s));
    case IR_OP_ATAN2: case IR_OP_ATAN2PI: {
        if (s != IR_SIZE_32)
            return expand_at_f32(c, n, IR_SIZE_32);
        if (l >= 2)
            return scalarize_node(c, n);
        // The first step yields four lanes: the product of lanes 2 and 3 and the value in lane 0
        // feed the closing table step.
        ir_node *q = B.op2(op == IR_OP_ATAN2 ? IR_OP_FATAN2_IT1 : IR_OP_FATAN2PI_IT1, at_lanes(t, 4), x, y);
        ir_node *p = B.op2(IR_OP_FMUL, t, B.lane(q, 2), B.lane(q, 3));
        ir_node *sw = B.swizzle_list(at_lanes(t, 4), {0, 0, 0, 0}, q);
        return B.op2(IR_OP_FLUT_IT2, t, sw, p);
    }
    case IR_OP_COS: case IR_OP_SIN: {
        if (s != IR_SIZE_32)
            return expand_at_f32(c, n, IR_SIZE_32);
        if (l >= 2)
            return scalarize_node(c, n);
        // Sine and cosine share this first step; the second step picks the function and needs the
        // original x as well.
        ir_node *it = B.op1(IR_OP_FSINCOS_IT1, at_lanes(t, 2), x);
        return B.op2(op == IR_OP_COS ? IR_OP_FCOS_IT2 : IR_OP_FSIN_IT2, t, it, x);
    }
    case IR_OP_COS_FAST: case IR_OP_SIN_FAST: case IR_OP_TAN_FAST: {
        if (s != IR_SIZE_32)
            return expand_at_f32(c, n, IR_SIZE_32);
        uint32_t to = op == IR_OP_COS_FAST ? IR_OP_COSPI : op == IR_OP_SIN_FAST ? IR_OP_SINPI : IR_OP_TANPI;
        // cos(x) equals cospi(x / pi), so scaling the argument lets the pi-based functions do the
        // work.
        return B.op1(to, t, B.op2(IR_OP_FMUL, x->type, x, B.float_splat(0.3183098861837907, l, size(x))));
    }
    case IR_OP_COSPI: case IR_OP_SINPI: case IR_OP_CBRT: case IR_OP_EXP: case IR_OP_EXP10: case IR_OP_EXP2:
    case IR_OP_LOG2: case IR_OP_POW: case IR_OP_POWR: case IR_OP_SQRT: case IR_OP_SQRT_FAST:
        return expand_special_f32(c, n);
    case IR_OP_SINCOS: {
        if (s != IR_SIZE_32)
            return expand_at_f32(c, n, IR_SIZE_32);
        ir_type f1 = with(t, IR_KIND_FLOAT, IR_SIZE_32, 1);
        // One shared first step serves both results; the sine lands in lane 0 and the cosine in
        // lane 1.
        ir_node *it = B.op1(IR_OP_FSINCOS_IT1, at_lanes(t, 2), x);
        ir_node *sn = B.op2(IR_OP_FSIN_IT2, f1, it, x), *cs = B.op2(IR_OP_FCOS_IT2, f1, it, x);
        return pair_scalars(c, n->block, sn, cs, f1);
    }
    case IR_OP_TAN: {
        if (s != IR_SIZE_32)
            return expand_at_f32(c, n, IR_SIZE_32);
        if (l >= 2)
            return scalarize_node(c, n);
        ir_node *it = B.op1(IR_OP_FSINCOS_IT1, at_lanes(t, 2), x);
        return B.op2(IR_OP_FDIV_FAST, t, B.op2(IR_OP_FSIN_IT2, t, it, x), B.op2(IR_OP_FCOS_IT2, t, it, x));
    }
    case IR_OP_TANPI:
        if (s != IR_SIZE_32)
            return expand_at_f32(c, n, IR_SIZE_32);
        return B.op2(IR_OP_FDIV_FAST, t, B.op1(IR_OP_SINPI, t, x), B.op1(IR_OP_COSPI, t, x));
    case IR_OP_EXP_FAST:
        // e^x equals 2^(x * log2(e)). The two logarithm rules below scale log2 the same way:
        // log10(8) is 3 * 0.30103 = 0.90309.
        return B.op1(IR_OP_EXP2, t, B.op2(IR_OP_FMUL, t, x, B.float_splat(1.4426950216293335, l, s)));
    case IR_OP_LOG:
        return B.op2(IR_OP_FMUL, t, B.op1(IR_OP_LOG2, t, x), B.float_splat(0.6931471824645996, l, s));
    case IR_OP_LOG10:
        return B.op2(IR_OP_FMUL, t, B.op1(IR_OP_LOG2, t, x), B.float_splat(0.3010300099849701, l, s));
    case IR_OP_POWN: {
        // The 16-bit case cannot use expand_at_f32, which extends every operand as a float: the
        // exponent here is an integer and needs a sign extension.
        if (s != IR_SIZE_16)
            return vector_step(c, n);
        ir_type f32 = with(t, IR_KIND_FLOAT, IR_SIZE_32, l);
        ir_node *e = B.op1(IR_OP_FPEXT, with(t, IR_KIND_FLOAT, IR_SIZE_32, lanes(x)), x);
        ir_node *k = B.op1(IR_OP_SEXT, with(t, IR_KIND_INT, IR_SIZE_32, lanes(y)), y);
        return B.op1m(IR_OP_FPTRUNC, t, RTE, B.op2(IR_OP_POWN, f32, e, k));
    }
    case IR_OP_RSQ:
        if (s == IR_SIZE_16)
            return expand_at_f32(c, n, IR_SIZE_32);
        return l == 1 ? n : scalarize_node(c, n);
    case IR_OP_NOT: {
        // NAND of a value with itself is its complement. The node is built bare and then passed
        // through the vector step and the simplifier explicitly.
        ir_node *ops[2] = {x, x};
        ir_node *r = bare(n->block, IR_OP_NAND, t, 2, ops, nullptr);
        if (!r)
            return nullptr;
        ir_node *v = simplify_vector_node(c, r);
        return simplify_node(c, v);
    }
    case IR_OP_MAD24:
        // With both factors in 24-bit range the full multiply gives the same low bits, so no
        // special instruction is needed.
        return B.op2(IR_OP_ADD, t, B.op2(IR_OP_MUL, t, x, y), z);
    case IR_OP_MUL24:
        return B.op2(IR_OP_MUL, t, x, y);
    case IR_OP_SABS:
        // The distance from zero is unsigned, so the most negative value does not overflow: -128
        // in 8 bits gives 128.
        return B.op2(IR_OP_SABSDIFF, t, x, B.int_splat(0, l, s));
    case IR_OP_UABS:
        return x;
    case IR_OP_SCLAMP: case IR_OP_UCLAMP: {
        bool sg = op == IR_OP_SCLAMP;
        // The lower bound is applied first, so the upper one wins if they cross: x = 5 with bounds
        // 10 and 3 gives 3.
        return B.op2(sg ? IR_OP_SMIN : IR_OP_UMIN, t, B.op2(sg ? IR_OP_SMAX : IR_OP_UMAX, t, x, y), z);
    }
    case IR_OP_SMUL_HI: case IR_OP_UMUL_HI: case IR_OP_SMAD_HI: case IR_OP_UMAD_HI: {
        // The product needs a type of twice the width, which 64-bit elements do not have.
        if (s >= IR_SIZE_64)
            return n;
        bool sg = op == IR_OP_SMUL_HI || op == IR_OP_SMAD_HI;
        uint32_t ext = sg ? IR_OP_SEXT : IR_OP_ZEXT;
        if (op == IR_OP_SMAD_HI || op == IR_OP_UMAD_HI)
            return B.op2(IR_OP_ADD, t, B.op2(sg ? IR_OP_SMUL_HI : IR_OP_UMUL_HI, t, x, y), z);
        // Multiplies at double width and keeps the high half: unsigned 8-bit 200 * 100 = 20000 =
        // 0x4E20, so the result is 0x4E. The extension must match the signedness, or the high half
        // of a negative product is wrong.
        ir_type w = with(t, IR_KIND_INT, s + 1, l);
        ir_node *p = B.op2(IR_OP_MUL, w, B.op1(ext, with(t, IR_KIND_INT, s + 1, lanes(x)), x),
                           B.op1(ext, with(t, IR_KIND_INT, s + 1, lanes(y)), y));
        return B.op1(IR_OP_ITRUNC_KEEPHI, t, p);
    }
    case IR_OP_SMAD_SAT: case IR_OP_UMAD_SAT: {
        if (s >= IR_SIZE_64)
            return n;
        bool sg = op == IR_OP_SMAD_SAT;
        uint32_t ext = sg ? IR_OP_SEXT : IR_OP_ZEXT;
        ir_type w = with(t, IR_KIND_INT, s + 1, l);
        // Double width holds the exact product plus addend, at most 255 * 255 + 255 = 65280 for
        // unsigned 8 bits, so clamping happens in the final truncation: 20 * 20 + 10 = 410 becomes
        // 255.
        ir_node *p = B.op2(IR_OP_MUL, w, B.op1(ext, with(t, IR_KIND_INT, s + 1, lanes(x)), x),
                           B.op1(ext, with(t, IR_KIND_INT, s + 1, lanes(y)), y));
        ir_node *sum = B.op2(sg ? IR_OP_SSATADD : IR_OP_USATADD, w, p,
                             B.op1(ext, with(t, IR_KIND_INT, s + 1, lanes(z)), z));
        return B.op1(sg ? IR_OP_ITRUNC_SSAT : IR_OP_ITRUNC_USAT, t, sum);
    }
    case IR_OP_SMAX: case IR_OP_SMIN: case IR_OP_UMAX: case IR_OP_UMIN: {
        // Both operands need equal lane counts before the vector step; the result may be NULL and
        // is tested first.
        ir_node *r = minmax_broadcast(c, n);
        return r ? vector_step(c, r) : nullptr;
    }
    case IR_OP_FMAX: case IR_OP_FMAX_NAN: case IR_OP_FMIN: case IR_OP_FMIN_NAN:
        return minmax_broadcast(c, n);
    case IR_OP_CL_FMA: case IR_OP_CL_FMA_DOWN: case IR_OP_CL_FMA_TRUNC: case IR_OP_CL_FMA_UP:
        return fma_pair(c, n);
    case IR_OP_DEGREES:
        return B.op2(IR_OP_FMUL, t, x, B.float_splat(57.295780181884766, l, s));
    case IR_OP_RADIANS:
        return B.op2(IR_OP_FMUL, t, x, B.float_splat(0.01745329238474369, l, s));
    case IR_OP_FMAD:
        return B.op2(IR_OP_FADD, t, B.op2(IR_OP_FMUL, t, x, y), z);
    case IR_OP_FRACT: {
        // floor rounds down, so negative input also gives a fraction from zero up: -0.25 - (-1) =
        // 0.75. With fract_clamp set, the difference also goes through a maximum with zero.
        ir_node *f = B.op2(IR_OP_FSUB, t, x, B.op1(IR_OP_FLOOR, t, x));
        return c->fract_clamp && f ? simplify_node(c, ir_new_fmax_zero(c, f)) : f;
    }
    case IR_OP_ROTATE:
        return rotate(c, n);
    case IR_OP_UPSAMPLE: {
        // Both halves are zero-extended; a sign-extended low half would overwrite the high one.
        // 0x12 and 0xF0 give 0x12F0.
        ir_node *hi = B.op1(IR_OP_ZEXT, t, x), *lo = B.op1(IR_OP_ZEXT, t, y);
        return B.op2(IR_OP_OR, t, B.op2(IR_OP_SHL, t, hi, B.int_splat(element_bits(t) / 2, l, s)), lo);
    }
    case IR_OP_DISTANCE: case IR_OP_DISTANCE_FAST:
        return B.op1(op == IR_OP_DISTANCE ? IR_OP_LENGTH : IR_OP_LENGTH_FAST, t, B.op2(IR_OP_FSUB, x->type, x, y));
    case IR_OP_DOT:
        return dot_small(c, n);
    case IR_OP_FACEFORWARD: {
        // Keeps x where dot(z, y) is below zero and negates it otherwise. The comparison is
        // ordered, so a NaN dot product selects the negated value. Its single bool is spread over
        // all lanes of t.
        ir_node *d = B.op2(IR_OP_DOT, at_lanes(t, 1), z, y);
        ir_node *cmp = B.op2m(IR_OP_FCMP, with(t, IR_KIND_BOOL, s, 1), IR_COND_OLT, d, B.float_splat(0.0, 1, s));
        ir_node *m = bool_convert_to_type(c, n->block, cmp, t);
        return B.op3(IR_OP_MUX, t, x, B.op1(IR_OP_FNEG, t, x), m);
    }
    case IR_OP_LENGTH: case IR_OP_LENGTH_FAST:
        // The absolute value avoids squaring, which would overflow a 32-bit float for an input
        // such as 1e30.
        if (lanes(x) == 1)
            return B.op1(IR_OP_FABS, t, x);
        if (op == IR_OP_LENGTH_FAST)
            return B.op1(IR_OP_SQRT_FAST, t, B.op2(IR_OP_DOT, at_lanes(t, 1), x, x));
        return expand_lane_rule(c, n);
    case IR_OP_CROSS: {
        ir_type t3 = at_lanes(t, lanes(x));
        // Each lane is a difference of two products of rotated operands: x = {1, 0, 0} and y = {0,
        // 1, 0} give {0, 0, 1}.
        ir_node *g = B.op2(IR_OP_FSUB, t3,
                           B.op2(IR_OP_FMUL, t3, B.swizzle_list(t3, {1, 2, 0}, x), B.swizzle_list(t3, {2, 0, 1}, y)),
                           B.op2(IR_OP_FMUL, t3, B.swizzle_list(t3, {2, 0, 1}, x), B.swizzle_list(t3, {1, 2, 0}, y)));
        if (l != 4)
            return g;
        // In the 4-lane form lane 3 has no cross product; the map takes it from the zero splat and
        // lanes 0 to 2 from g.
        ir_node *parts[2] = {B.swizzle_list(t, {0, 1, 2}, g), B.float_splat(0.0, l, s)};
        uint8_t map[16];
        memset(map, UNUSED_LANE, 16);
        map[0] = map[1] = map[2] = 0;
        map[3] = 1;
        return B.combine(t, map, 2, parts);
    }
    case IR_OP_REFLECT: {
        // Computes x - 2 * dot(y, x) * y; the one-lane dot product must be spread before it can
        // scale the vector y.
        ir_node *d = B.broadcast(B.op2(IR_OP_DOT, at_lanes(t, 1), y, x), l);
        return B.op2(IR_OP_FSUB, t, x,
                     B.op2(IR_OP_FMUL, t, B.op2(IR_OP_FMUL, t, d, y), B.float_splat(2.0, l, s)));
    }
    case IR_OP_MIX: {
        // Weighting both ends gives exactly x at z = 0 and y at z = 1 for finite input.
        // IR_OP_CL_MIX below uses x + (y - x) * z, where the rounded difference can miss y
        // slightly. In both, z may have a single lane.
        ir_node *one = B.float_splat(1.0, lanes(z), size(z));
        return B.op2(IR_OP_FADD, t, B.op2(IR_OP_FMUL, t, y, B.broadcast(z, l)),
                     B.op2(IR_OP_FMUL, t, x, B.broadcast(B.op2(IR_OP_FSUB, z->type, one, z), l)));
    }
    case IR_OP_CL_MIX:
        return B.op2(IR_OP_FADD, t, x, B.op2(IR_OP_FMUL, t, B.op2(IR_OP_FSUB, t, y, x), B.broadcast(z, l)));
    case IR_OP_FMOD:
        // Rounding the quotient down gives the result the sign of y: -1 and 3 give -1 + 3 = 2,
        // where C's fmod gives -1.
        return B.op2(IR_OP_FSUB, t, x,
                     B.op2(IR_OP_FMUL, t, B.op1(IR_OP_FLOOR, t, B.op2(IR_OP_FDIV_FAST, t, x, y)), y));
    case IR_OP_STEP: {
        ir_node *edge = lanes(x) != lanes(y) ? B.broadcast(x, l) : x;
        // Tests y < edge and inverts the answer, so y equal to the edge gives 1.0, and so does a
        // NaN, because the ordered comparison is false for it.
        ir_node *cmp = B.op2m(IR_OP_FCMP, with(t, IR_KIND_BOOL, s, l), IR_COND_OLT, y, edge);
        return B.op1m(IR_OP_BTOFP, t, RTE, B.op2(IR_OP_NAND, cmp ? cmp->type : t, cmp, cmp));
    }
    case IR_OP_SIGN:
        // For integers the sign is the value clamped to -1 through 1: -7 gives -1 and 0 stays 0.
        if (ir_type_kind(t) == IR_KIND_INT)
            return B.op3(IR_OP_SCLAMP, t, x, B.int_splat(~uint64_t(0), l, s), B.int_splat(1, l, s));
        return expand_lane_rule(c, n);
    case IR_OP_POPCNT: case IR_OP_SHUFFLE: case IR_OP_SHUFFLE2: case IR_OP_FENCODE: case IR_OP_SENCODE:
    case IR_OP_UENCODE: case IR_OP_CL_ALL: case IR_OP_CL_ANY: case IR_OP_NORMALIZE: case IR_OP_REFRACT:
    case IR_OP_SMOOTHSTEP:
        return expand_lane_rule(c, n);
    case IR_OP_ATOMIC_INC: case IR_OP_ATOMIC_DEC: case IR_OP_ATOMIC_SUB:
        return atomic(c, n);
    case IR_OP_LOAD: case IR_OP_VOLATILE_LOAD: case IR_OP_STORE: case IR_OP_VOLATILE_STORE:
        return split_memory(c, n);
    default:
        return n;
    }
}

} // namespace

// Every operand is extended as a float of the node's own kind, so this suits only operations
// without integer operands. Lane counts are kept per operand, so a one-lane operand stays one
// lane.
ir_node *expand_at_f32(ir_context *c, ir_node *n, uint32_t size_class)
{
    builder B{c, n->block};
    ir_type t = n->type;
    uint32_t k = ir_type_kind(t);
    ir_node *copy = ir_node_alloc(n->block, n->opcode, with(t, k, size_class, lanes(t)));
    if (!copy)
        return nullptr;
    copy->payload = n->payload;
    uint32_t count = ir_node_operand_count(n);
    for (uint32_t i = 0; i < count; ++i) {
        ir_node *o = ir_node_operand(n, i);
        ir_node *e = B.op1(IR_OP_FPEXT, with(t, k, size_class, lanes(o)), o);
        if (!e || !ir_node_set_operand(copy, i, e))
            return nullptr;
    }
    // Simplified at the new size first, so that the rules for that size apply before the result is
    // rounded back to nearest even.
    copy = simplify_node(c, copy);
    return B.op1m(IR_OP_FPTRUNC, t, RTE, copy);
}

// Size is settled before lanes: another size is redone at 32 bits, a 32-bit vector is split, and a
// single 32-bit lane is the final form.
ir_node *expand_special_f32(ir_context *c, ir_node *n)
{
    if (size(n) != IR_SIZE_32)
        return expand_at_f32(c, n, IR_SIZE_32);
    if (lanes(n) == 1)
        return n;
    return scalarize_node(c, n);
}

ir_node *scalarize_node(ir_context *c, ir_node *n)
{
    // Equal lanes are merged before splitting, so {a, a, b, b} costs two operations rather than
    // four. A merged node goes back through the simplifier instead of being split here.
    ir_node *d = dedupe_equal_lanes(c, n);
    if (d != n)
        return d ? simplify_node(c, d) : nullptr;
    builder B{c, n->block};
    ir_type t = n->type;
    uint32_t l = lanes(t), count = ir_node_operand_count(n);
    // ops holds three entries, so operands past the third are not carried over.
    if (count > 3)
        count = 3;
    ir_node *parts[16];
    for (uint32_t i = 0; i < l; ++i) {
        ir_node *ops[3];
        for (uint32_t k = 0; k < count; ++k) {
            ir_node *o = ir_node_operand(n, k);
            // A one-lane operand applies to every lane and is reused as it is.
            ops[k] = lanes(o) == 1 ? o : B.lane(o, i);
        }
        parts[i] = make(c, n->block, n->opcode, at_lanes(t, 1), count, ops);
        if (!parts[i])
            return nullptr;
    }
    return B.join_lanes(t, l, parts);
}

ir_node *pair_scalars(ir_context *c, ir_block *b, ir_node *a, ir_node *x, ir_type t)
{
    builder B{c, b};
    ir_type u = at_lanes(t, 2);
    // Each scalar is placed in its own lane of a 2-lane vector, and the map then takes lane 0 from
    // the first and lane 1 from the second.
    ir_node *parts[2] = {B.place(u, a, 0), B.place(u, x, 1)};
    uint8_t map[16];
    memset(map, UNUSED_LANE, 16);
    map[0] = 0;
    map[1] = 1;
    return B.combine(u, map, 2, parts);
}

// Compares v with an all-true vector of its own shape and reduces the lane results to one bool.
ir_node *build_bool_reduce(ir_context *c, ir_node *v, uint32_t any)
{
    if (!v)
        return nullptr;
    builder B{c, v->block};
    uint32_t n = lanes(v);
    // Short vectors are filled up to four lanes by repeating lane 0: {a, b} becomes {a, b, a, a}.
    // A repeated lane changes neither reduction, whereas a constant true would spoil "any" and a
    // constant false "all".
    if (n < 4) {
        uint8_t map[16];
        memset(map, UNUSED_LANE, 16);
        for (uint32_t i = 0; i < 4; ++i)
            map[i] = (uint8_t)(i < n ? i : 0);
        v = B.swizzle(at_lanes(v->type, 4), map, v);
        if (!v)
            return nullptr;
    }
    ir_node *ones = simplify_node(c, ir_new_bool_splat(c, v->block, 1, lanes(v), size(v)));
    ir_node *r = B.op2m(any ? IR_OP_BCMP_ANY : IR_OP_BCMP_ALL, ones ? ones->type : v->type, IR_COND_EQ, v, ones);
    if (!r)
        return nullptr;
    uint8_t map[16];
    memset(map, UNUSED_LANE, 16);
    map[0] = 0;
    // Returned as built: the reduction's lane 0 is what the callers read.
    ir_payload p = map_payload(map);
    return bare(v->block, IR_OP_SWIZZLE, at_lanes(r->type, 1), 1, &r, &p);
}

// Element size is changed before the lane count. A differing count is met by a broadcast, so v
// should then have one lane.
ir_node *bool_convert_to_type(ir_context *c, ir_block *b, ir_node *v, ir_type t)
{
    if (!v)
        return nullptr;
    builder B{c, b};
    if (size(v) != size(t))
        v = B.op1(size(t) > size(v) ? IR_OP_BEXT : IR_OP_BTRUNC, at_size(v->type, size(t)), v);
    return v && lanes(v) != lanes(t) ? B.broadcast(v, lanes(t)) : v;
}

// Sorts lanes into groups with equal operands, computes one lane per group and spreads the
// results. For {a, b, a, b}, first = {0, 1} and group = {0, 1, 0, 1}, so a 2-lane operation
// followed by a swizzle replaces the 4-lane one.
ir_node *dedupe_equal_lanes(ir_context *c, ir_node *n)
{
    switch (n->opcode) {
    case IR_OP_FDIV: case IR_OP_FRCP: case IR_OP_SDIV: case IR_OP_UDIV: case IR_OP_COS: case IR_OP_COSPI:
    case IR_OP_SIN: case IR_OP_SINPI: case IR_OP_TAN: case IR_OP_CBRT: case IR_OP_EXP: case IR_OP_EXP2:
    case IR_OP_LOG2: case IR_OP_POW: case IR_OP_POWN: case IR_OP_POWR: case IR_OP_SQRT: case IR_OP_SQRT_FAST:
        break;
    default:
        return n;
    }
    uint32_t l = lanes(n), count = ir_node_operand_count(n);
    if (l < 2 || count == 0 || count > 3)
        return n;
    uint32_t hashes[16];
    ir_node_lane_hashes(n, hashes, 10);
    uint8_t group[16], first[16];
    uint32_t groups = 0;
    for (uint32_t i = 0; i < l; ++i) {
        // A lane hash of 0 abandons the merge for the whole node.
        if (hashes[i] == 0)
            return n;
        group[i] = UNUSED_LANE;
        for (uint32_t g = 0; g < groups && group[i] == UNUSED_LANE; ++g) {
            uint32_t j = first[g];
            // The hash only rules out unequal lanes cheaply. Different lanes may share a hash, so
            // a match is confirmed operand by operand below.
            if (hashes[j] != hashes[i])
                continue;
            bool equal = true;
            for (uint32_t k = 0; k < count && equal; ++k) {
                const ir_node *o = ir_node_operand(n, k);
                // A one-lane operand is the same for all lanes and cannot tell two of them apart.
                equal = lanes(o) == 1 || ir_lanes_equal(o, i, o, j, 10);
            }
            if (equal)
                group[i] = (uint8_t)g;
        }
        if (group[i] == UNUSED_LANE) {
            first[groups] = (uint8_t)i;
            group[i] = (uint8_t)groups++;
        }
    }
    // Every lane is distinct, so merging would save nothing.
    if (groups == l)
        return n;
    builder B{c, n->block};
    ir_node *ops[3];
    for (uint32_t k = 0; k < count; ++k) {
        ir_node *o = ir_node_operand(n, k);
        if (lanes(o) == 1) {
            ops[k] = o;
            continue;
        }
        uint8_t map[16];
        memset(map, UNUSED_LANE, 16);
        // Narrows the operand to the first lane of each group, in group order, which is the order
        // that spread indexes below.
        for (uint32_t g = 0; g < groups; ++g)
            map[g] = first[g];
        ops[k] = B.swizzle(at_lanes(o->type, groups), map, o);
    }
    // The payload goes along, so settings stored in it also hold for the narrower operation.
    ir_node *r = make(c, n->block, n->opcode, at_lanes(n->type, groups), count, ops, &n->payload);
    uint8_t spread[16];
    memset(spread, UNUSED_LANE, 16);
    for (uint32_t i = 0; i < l; ++i)
        spread[i] = group[i];
    return B.swizzle(n->type, spread, r);
}

ir_node *expand_node(ir_context *c, ir_node *n)
{
    uint32_t op = n->opcode;
    if (is_conversion(op))
        return ir_node_operand_count(n) == 1 ? expand_conversion(c, n) : n;
    // Depends on opcode order: nothing numbered after IR_OP_VOLATILE_STORE has a rule in
    // expand_table. Conversions are handled before this test, so their position does not matter.
    if (op > IR_OP_VOLATILE_STORE)
        return n;
    return expand_table(c, n);
}
