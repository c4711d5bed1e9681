// Constant folding driver and its lane evaluators. Lanes are gathered from
// the operands into 64-bit words first: a one-lane operand stands for every
// lane, and an operand with too few lanes, or a lane map naming a lane that
// does not exist, leaves the node unfolded rather than reading past an
// element array.
#include "simplify/constant_fold.h"

#include <cstring>

#include "ir/ir.h"
#include "simplify/gpu_float.h"
#include "simplify/lane_eval.h"
#include "simplify/sfu.h"

namespace {

// Evaluates IR nodes whose operands are all constants and returns either a new constant node or,
// when it can't, the very node passed in, so callers detect a fold by comparing pointers. Control
// enters at constant_fold_node, which tests the operands, and goes on to
// constant_fold_of_constants, which picks a folder by opcode. A typical folder gathers operand
// lanes into these 16-word buffers, computes each lane as a raw bit pattern, and hands the words
// to result, which builds the constant. Node creation comes last, so a folder that gives up
// halfway leaves nothing behind. No mutable state is shared between calls.
typedef uint64_t lane_words[16];

// Size classes 0, 1 and 2 give 8, 16 and 32 bits; 3 and above all count as 64.
inline uint32_t lane_bits(uint32_t size_class) { return size_class >= 3 ? 64 : 8u << size_class; }
// 64 is handled apart because shifting a 64-bit value by 64 is undefined in C++. For 8 bits the
// result is 0xff.
inline uint64_t lane_mask(uint32_t bits) { return bits >= 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1; }
// Moves the lane's top bit up to bit 63 and shifts back arithmetically, so stray bits above the
// lane are dropped on the way. With 8 bits, 0xff becomes -1 and 0x7f stays 127. The width must be
// 1 to 64.
inline int64_t sign_extend(uint64_t v, uint32_t bits) { return int64_t(v << (64 - bits)) >> (64 - bits); }

// The cap keeps every loop bounded by this count inside a lane_words buffer. It also hides wider
// types, so code that must refuse them has to ask ir_type_lanes directly, as fold_bitcast and
// constant_fold_of_constants do.
uint32_t lanes_of(const ir_node *n)
{
    uint32_t lanes = ir_type_lanes(n->type);
    return lanes > 16 ? 16 : lanes;
}

uint32_t size_of(const ir_node *n) { return ir_type_size_class(n->type); }

// Lanes 0 to n-1 of operand k, broadcasting a one-lane operand; false when
// the operand has fewer lanes than that.
bool gather(const ir_node *node, uint32_t k, uint32_t n, lane_words out)
{
    const ir_node *op = ir_node_operand(node, k);
    uint32_t m = lanes_of(op);
    // One lane is accepted for any n, while more than one but fewer than n is refused: for n = 4,
    // operands of 1, 4 or 8 lanes pass and one of 2 fails. Surplus lanes are ignored.
    if (m == 0 || (m != 1 && m < n))
        return false;
    for (uint32_t i = 0; i < n; ++i)
        out[i] = ir_constant_element(op, m == 1 ? 0 : i);
    return true;
}

// Gathers operands 0 to count-1 at the node's lane count; with same_size the
// operands must also have the node's element size.
bool gather_all(const ir_node *node, uint32_t count, bool same_size, lane_words *out)
{
    // The count is checked before any operand is fetched. Extra operands beyond count are
    // tolerated and not looked at.
    if (ir_node_operand_count(node) < count)
        return false;
    for (uint32_t k = 0; k < count; ++k) {
        if (same_size && size_of(ir_node_operand(node, k)) != size_of(node))
            return false;
        if (!gather(node, k, lanes_of(node), out[k]))
            return false;
    }
    return true;
}

// Narrows the 64-bit words to the element width of the type and creates the constant in the node's
// block. The casts discard high bits, so folders may leave rubbish above the lane width:
// 0xffffffffffffff0f stored in an 8-bit lane becomes 0x0f. Count must not exceed 16, the size of
// the local arrays. Float types take the same path, since the values are bit patterns.
ir_node *make_constant(ir_context *c, ir_node *node, ir_type type, uint32_t count, const uint64_t *values)
{
    switch (ir_type_size_class(type)) {
    case 0: {
        uint8_t v[16];
        for (uint32_t i = 0; i < count; ++i)
            v[i] = (uint8_t)values[i];
        return ir_new_constant_u8(c, node->block, type, count, v);
    }
    case 1: {
        uint16_t v[16];
        for (uint32_t i = 0; i < count; ++i)
            v[i] = (uint16_t)values[i];
        return ir_new_constant_u16(c, node->block, type, count, v);
    }
    case 2: {
        uint32_t v[16];
        for (uint32_t i = 0; i < count; ++i)
            v[i] = (uint32_t)values[i];
        return ir_new_constant_u32(c, node->block, type, count, v);
    }
    default:
        return ir_new_constant_u64(c, node->block, type, count, values);
    }
}

ir_node *result(ir_context *c, ir_node *node, const uint64_t *values)
{
    return make_constant(c, node, node->type, lanes_of(node), values);
}

// ---- integer arithmetic ----

ir_node *fold_int_arith(ir_context *c, ir_node *node)
{
    // Operands are masked before use because division and the zero tests depend on the whole word,
    // whereas add, subtract and multiply would come out right in the low bits anyway. Unsigned
    // 64-bit arithmetic wraps without undefined behaviour, and the final mask reduces it to the
    // lane width.
    lane_words in[2], out;
    if (!gather_all(node, 2, true, in))
        return node;
    uint32_t bits = lane_bits(size_of(node));
    uint64_t mask = lane_mask(bits);
    for (uint32_t i = 0; i < lanes_of(node); ++i) {
        uint64_t a = in[0][i] & mask, b = in[1][i] & mask;
        int64_t sa = sign_extend(a, bits), sb = sign_extend(b, bits);
        uint64_t r;
        switch (node->opcode) {
        case IR_OP_ADD: r = a + b; break;
        case IR_OP_SUB: r = a - b; break;
        case IR_OP_MUL: r = a * b; break;
        // Division by zero yields all ones here instead of trapping the host; an 8-bit 7 / 0 gives
        // 0xff.
        case IR_OP_UDIV: r = b == 0 ? mask : a / b; break;
        default:  // SDIV: x / 0 is -1, MIN / -1 is MIN
            // Both special divisors must be caught before the host division: zero is undefined,
            // and so is the most negative 64-bit value divided by -1. Negating in unsigned
            // arithmetic avoids the latter. In 8 bits, 0x80 / 0xff computes 0 - 0x80, which masks
            // back to 0x80.
            if (b == 0)
                r = mask;
            else if (sb == -1)
                r = 0 - a;
            else
                r = uint64_t(sa / sb);
            break;
        }
        out[i] = r & mask;
    }
    return result(c, node, out);
}

// Negation flips the top bit of the lane and does no arithmetic, so zeros change sign and a NaN
// keeps its payload. Size class 0 is refused because there is no 8-bit float here.
ir_node *fold_fneg(ir_context *c, ir_node *node)
{
    uint32_t size = size_of(node);
    lane_words in[1], out;
    if (size == 0 || !gather_all(node, 1, true, in))
        return node;
    uint32_t bits = lane_bits(size);
    for (uint32_t i = 0; i < lanes_of(node); ++i)
        out[i] = in[0][i] ^ (uint64_t(1) << (bits - 1));
    return result(c, node, out);
}

// Ties an opcode to the evaluator operation that computes one lane of it. The operand count also
// tells fold_lanewise how many buffers to gather, so it must be between 1 and 3; 0 is what
// lane_op_of uses to report an unlisted opcode.
struct lane_op_entry {
    uint32_t opcode;
    fold_lane_op op;
    bool is_float;
    uint32_t operands;
};

// Opcodes that need nothing beyond a per-lane evaluator call belong here. An opcode with its own
// case in constant_fold_of_constants never reaches this table from there.
constexpr lane_op_entry kLaneOps[] = {
    {IR_OP_SABSDIFF, FOLD_SABSDIFF, false, 2}, {IR_OP_UABSDIFF, FOLD_UABSDIFF, false, 2},
    {IR_OP_SAVG, FOLD_SAVG, false, 2},         {IR_OP_SAVGR, FOLD_SAVGR, false, 2},
    {IR_OP_UAVG, FOLD_UAVG, false, 2},         {IR_OP_UAVGR, FOLD_UAVGR, false, 2},
    {IR_OP_SMAX, FOLD_SMAX, false, 2},         {IR_OP_SMIN, FOLD_SMIN, false, 2},
    {IR_OP_UMAX, FOLD_UMAX, false, 2},         {IR_OP_UMIN, FOLD_UMIN, false, 2},
    {IR_OP_SSATADD, FOLD_SSATADD, false, 2},   {IR_OP_SSATSUB, FOLD_SSATSUB, false, 2},
    {IR_OP_USATADD, FOLD_USATADD, false, 2},   {IR_OP_USATSUB, FOLD_USATSUB, false, 2},
    {IR_OP_ASHR, FOLD_ASHR, false, 2},         {IR_OP_LSHR, FOLD_LSHR, false, 2},
    {IR_OP_SHL, FOLD_SHL, false, 2},           {IR_OP_CLS, FOLD_CLS, false, 1},
    {IR_OP_CLZ, FOLD_CLZ, false, 1},           {IR_OP_POPCNT, FOLD_POPCNT, false, 1},
    {IR_OP_MUX, FOLD_MUX, false, 3},           {IR_OP_FADD, FOLD_FADD, true, 2},
    {IR_OP_FDIV, FOLD_FDIV, true, 2},          {IR_OP_FRCP, FOLD_FRCP, true, 1},
    {IR_OP_FABS, FOLD_FABS, true, 1},          {IR_OP_FMAX, FOLD_FMAX, true, 2},
    {IR_OP_FMAX_NAN, FOLD_FMAX_NAN, true, 2},  {IR_OP_FMIN, FOLD_FMIN, true, 2},
    {IR_OP_FMIN_NAN, FOLD_FMIN_NAN, true, 2},  {IR_OP_FABSMAX, FOLD_FABSMAX, true, 2},
    {IR_OP_FABSMAX_NAN, FOLD_FABSMAX_NAN, true, 2}, {IR_OP_FABSMIN, FOLD_FABSMIN, true, 2},
    {IR_OP_FABSMIN_NAN, FOLD_FABSMIN_NAN, true, 2}, {IR_OP_FMUL, FOLD_FMUL, true, 2},
    {IR_OP_FMULN, FOLD_FMULN, true, 2},        {IR_OP_FCLAMP_0_INF, FOLD_FCLAMP_0_INF, true, 1},
    {IR_OP_FCLAMP_0_1, FOLD_FCLAMP_0_1, true, 1}, {IR_OP_FCLAMP_M1_1, FOLD_FCLAMP_M1_1, true, 1},
    {IR_OP_FRCP_C, FOLD_FRCP_C, true, 2},
};

// The lane operation of each opcode, found by indexing: every node whose
// operands are all constant asks, most of them for an opcode not listed.
struct lane_op_index {
    uint8_t slot[IR_OPCODE_COUNT];  // 1 + the entry's index, 0 for none
};

// Runs at compile time, so a listed opcode outside the slot array would stop the build instead of
// writing past it.
constexpr lane_op_index make_lane_op_index()
{
    lane_op_index x{};
    // Walking from the last entry to the first means that, if an opcode were listed twice, the
    // earlier entry would be written last and win. The test comes before the decrement, so the
    // body sees the last index first and index 0 at the end.
    for (uint32_t i = sizeof kLaneOps / sizeof kLaneOps[0]; i-- > 0;)
        x.slot[kLaneOps[i].opcode] = (uint8_t)(i + 1);
    return x;
}

constexpr lane_op_index kLaneOpIndex = make_lane_op_index();

// On a miss only *operands is set, to 0, and the returned operation is a meaningless placeholder;
// *is_float keeps whatever the caller put there. Callers must therefore test operands before using
// the other results.
fold_lane_op lane_op_of(uint32_t opcode, bool *is_float, uint32_t *operands)
{
    uint32_t slot = opcode < IR_OPCODE_COUNT ? kLaneOpIndex.slot[opcode] : 0;
    if (!slot) {
        *operands = 0;
        return FOLD_SABSDIFF;
    }
    const lane_op_entry &e = kLaneOps[slot - 1];
    *is_float = e.is_float;
    *operands = e.operands;
    return e.op;
}

// Applies one evaluator operation to each lane. Integer evaluation has no failure path here, but a
// float lane can be refused, and one refused lane leaves the whole node unfolded.
ir_node *fold_lanewise(ir_context *c, ir_node *node, fold_lane_op op, bool is_float, uint32_t operands)
{
    // Zero-filled because all three integer inputs, or both float inputs, are passed even when the
    // operation has fewer operands; without it, unread buffers would be uninitialised.
    lane_words in[3] = {}, out;
    if (!gather_all(node, operands, true, in))
        return node;
    uint32_t size = size_of(node);
    for (uint32_t i = 0; i < lanes_of(node); ++i) {
        if (!is_float)
            out[i] = fold_int_lane(op, size, in[0][i], in[1][i], in[2][i]);
        else if (size == 0 || !fold_float_lane(op, size, in[0][i], in[1][i], &out[i]))
            return node;
    }
    return result(c, node, out);
}

// Takes one element out of a constant vector by a constant index. The raw index goes through
// fold_index_element together with the vector's lane count and the index's size class, and the
// element number it returns is what gets read. Only a one-lane result is folded.
ir_node *fold_index(ir_context *c, ir_node *node)
{
    if (ir_node_operand_count(node) < 2 || lanes_of(node) != 1)
        return node;
    const ir_node *v = ir_node_operand(node, 0), *index = ir_node_operand(node, 1);
    uint32_t n = lanes_of(v);
    if (n == 0 || lanes_of(index) == 0)
        return node;
    uint64_t out = ir_constant_element(v, fold_index_element(n, ir_constant_element(index, 0), size_of(index)));
    return result(c, node, &out);
}

// ---- comparisons and bitwise ----

uint64_t compare_lane(uint32_t opcode, uint32_t cond, uint32_t size, uint64_t a, uint64_t b)
{
    uint32_t bits = lane_bits(size);
    uint64_t mask = lane_mask(bits);
    a &= mask;
    b &= mask;
    if (opcode >= IR_OP_FCMP && opcode <= IR_OP_FCMP_ANY_2H) {
        if (size == 1)
            return f16_lane_test(cond, (uint16_t)a, (uint16_t)b);
        if (size == 2)
            return f32_lane_test(cond, (uint32_t)a, (uint32_t)b);
        return f64_lane_test(cond, a, b);
    }
    bool t;
    if (opcode >= IR_OP_BCMP && opcode <= IR_OP_BCMP_ANY_2H) {
        // This family knows only equality: a condition other than EQ is treated as not equal.
        t = cond == IR_COND_EQ ? a == b : a != b;
    } else {
        // Signed conditions use the sign-extended copies and unsigned ones the masked words. For
        // 8-bit 0xff against 0x01, SLT sees -1 < 1 and yields 0xff, while ULT sees 255 < 1 and
        // yields 0.
        int64_t sa = sign_extend(a, bits), sb = sign_extend(b, bits);
        switch (cond) {
        case IR_COND_EQ: t = a == b; break;
        case IR_COND_NE: t = a != b; break;
        case IR_COND_SGE: t = sa >= sb; break;
        case IR_COND_SGT: t = sa > sb; break;
        case IR_COND_SLE: t = sa <= sb; break;
        case IR_COND_SLT: t = sa < sb; break;
        case IR_COND_UGE: t = a >= b; break;
        case IR_COND_UGT: t = a > b; break;
        case IR_COND_ULE: t = a <= b; break;
        // Unsigned less-than doubles as the default, so a condition code not listed above is
        // evaluated that way too.
        default: t = a < b; break;
        }
    }
    return t ? mask : 0;
}

// Compares lane by lane, then optionally reduces the masks. The operands must share the node's
// element size, because the mask is produced at the width that was compared. Reduced results are
// copied back to the lanes they cover, so the lane count never changes.
ir_node *fold_compare(ir_context *c, ir_node *node)
{
    uint32_t op = node->opcode, size = size_of(node), n = lanes_of(node);
    if ((op >= IR_OP_FCMP && op <= IR_OP_FCMP_ANY_2H) && size == 0)
        return node;
    lane_words in[2], test, out;
    if (!gather_all(node, 2, true, in))
        return node;
    uint32_t cond = node->payload.u32[0];
    for (uint32_t i = 0; i < n; ++i)
        test[i] = compare_lane(op, cond, size, in[0][i], in[1][i]);
    uint64_t mask = lane_mask(lane_bits(size));
    // The reduction kind by the opcode's place in its family of five.
    uint32_t first = op >= IR_OP_ICMP ? IR_OP_ICMP : op >= IR_OP_FCMP ? IR_OP_FCMP : IR_OP_BCMP;
    // The offset is 0 for lanewise, 1 for ALL, 2 for ALL_2H, 3 for ANY and 4 for ANY_2H. Both this
    // and the choice of first depend on the enumeration order: the BCMP family lowest, then FCMP,
    // then ICMP, with the members of each in this order.
    uint32_t kind = op - first;
    if (kind == 0) {
        return result(c, node, test);
    }
    if (kind == 1 || kind == 3) {  // ALL, ANY
        // The accumulator starts at the neutral value of its operation: all ones for AND, zero for
        // OR.
        uint64_t acc = kind == 1 ? mask : 0;
        for (uint32_t i = 0; i < n; ++i)
            acc = kind == 1 ? (acc & test[i]) : (acc | test[i]);
        for (uint32_t i = 0; i < n; ++i)
            out[i] = acc;
        return result(c, node, out);
    }
    // ALL_2H, ANY_2H: lanes below n/2 and the rest reduce apart.
    uint32_t h = n / 2;
    bool all = kind == 2;
    // With test masks {ff, 00, ff, ff} and n = 4, ALL_2H gives lo = 00 and hi = ff, so the result
    // is {00, 00, ff, ff}. For one lane h is 0 and the lane falls in the upper group; for an odd
    // count the upper group is the larger.
    uint64_t lo = all ? mask : 0, hi = all ? mask : 0;
    for (uint32_t i = 0; i < n; ++i) {
        uint64_t &acc = i < h ? lo : hi;
        acc = all ? (acc & test[i]) : (acc | test[i]);
    }
    for (uint32_t i = 0; i < n; ++i)
        out[i] = i < h ? lo : hi;
    return result(c, node, out);
}

// Works on whole 64-bit words without masking. The complementing operations set bits above the
// lane width, and make_constant cuts those off when it narrows.
ir_node *fold_bitwise(ir_context *c, ir_node *node)
{
    lane_words in[2], out;
    if (!gather_all(node, 2, true, in))
        return node;
    for (uint32_t i = 0; i < lanes_of(node); ++i) {
        uint64_t a = in[0][i], b = in[1][i], r;
        switch (node->opcode) {
        case IR_OP_AND: r = a & b; break;
        case IR_OP_ANDN: r = a & ~b; break;
        case IR_OP_NAND: r = ~(a & b); break;
        case IR_OP_NOR: r = ~(a | b); break;
        case IR_OP_OR: r = a | b; break;
        case IR_OP_ORN: r = a | ~b; break;
        case IR_OP_XNOR: r = ~(a ^ b); break;
        default: r = a ^ b; break;
        }
        out[i] = r;
    }
    return result(c, node, out);
}

// ---- width changes and lane rearrangement ----

ir_node *fold_width_change(ir_context *c, ir_node *node)
{
    if (ir_node_operand_count(node) < 1)
        return node;
    uint32_t s = lane_bits(size_of(ir_node_operand(node, 0))), d = lane_bits(size_of(node));
    uint32_t op = node->opcode;
    bool widening = op == IR_OP_BEXT || op == IR_OP_IEXT_LSHIFT || op == IR_OP_SEXT || op == IR_OP_IEXT_REPLICATE;
    bool narrowing = op == IR_OP_BTRUNC || op == IR_OP_ITRUNC || op == IR_OP_ITRUNC_KEEPHI ||
                     op == IR_OP_ITRUNC_SSAT || op == IR_OP_ITRUNC_USAT;
    // The shift amounts below need the right direction: d - s or s - d would wrap as an unsigned
    // value otherwise. ZEXT may keep the same width, where it is a plain copy, and BTOI and ITOB
    // accept any pair of widths.
    if ((widening && s >= d) || (narrowing && s <= d) || (op == IR_OP_ZEXT && s > d))
        return node;
    lane_words in[1], out;
    if (!gather_all(node, 1, false, in))
        return node;
    uint64_t smask = lane_mask(s), dmask = lane_mask(d);
    for (uint32_t i = 0; i < lanes_of(node); ++i) {
        uint64_t x = in[0][i] & smask, r;
        switch (op) {
        case IR_OP_BEXT: r = x ? dmask : 0; break;
        case IR_OP_IEXT_LSHIFT: r = x << (d - s); break;
        case IR_OP_ZEXT: r = x; break;
        case IR_OP_SEXT: r = uint64_t(sign_extend(x, s)); break;
        case IR_OP_IEXT_REPLICATE:
            r = 0;
            // Repeats the source pattern until the destination is full. From 8 to 32 bits, 0xab is
            // placed at shifts 0, 8, 16 and 24 and gives 0xabababab.
            for (uint32_t k = 0; k < d; k += s)
                r |= x << k;
            break;
        // Keeps the upper part of the source: from 32 to 16 bits, 0x12345678 becomes 0x1234, where
        // plain ITRUNC gives 0x5678.
        case IR_OP_ITRUNC_KEEPHI: r = x >> (s - d); break;
        case IR_OP_ITRUNC_SSAT: {
            // The limits come from the destination mask: for 8 bits, hi is 0xff >> 1 = 127 and lo
            // is -128. A 16-bit 300 becomes 127 and -300 becomes -128, stored as 0x80.
            int64_t v = sign_extend(x, s), hi = int64_t(dmask >> 1), lo = -hi - 1;
            r = uint64_t(v > hi ? hi : v < lo ? lo : v);
            break;
        }
        // The source is read as unsigned, so a 16-bit 0xffff saturates to 0xff when narrowed to 8
        // bits and is not treated as -1.
        case IR_OP_ITRUNC_USAT: r = x > dmask ? dmask : x; break;
        case IR_OP_BTOI: r = x ? 1 : 0; break;
        case IR_OP_ITOB: r = x ? dmask : 0; break;
        default: r = x; break;  // BTRUNC, ITRUNC
        }
        out[i] = r & dmask;
    }
    return result(c, node, out);
}

// Reinterprets the constant by writing its lanes into a byte buffer and reading them back at the
// node's element size. Copying the low bytes of each 64-bit word assumes a little-endian host. Two
// 32-bit lanes 0x11223344 and 0x55667788 become the single 64-bit lane 0x5566778811223344.
ir_node *fold_bitcast(ir_context *c, ir_node *node)
{
    if (ir_node_operand_count(node) < 1)
        return node;
    const ir_node *v = ir_node_operand(node, 0);
    uint32_t bytes = ir_type_byte_size(v->type);
    // The total sizes must match exactly. The last test refuses an operand with more than 16
    // lanes, since the capped loop would leave the end of the buffer unwritten. 128 bytes is 16
    // lanes of 8 bytes.
    if (bytes == 0 || bytes != ir_type_byte_size(node->type) || bytes > 128 || lanes_of(v) != ir_type_lanes(v->type))
        return node;
    uint8_t buffer[128];
    uint32_t sw = ir_size_class_bytes(size_of(v)), dw = ir_size_class_bytes(size_of(node));
    for (uint32_t i = 0; i < lanes_of(v); ++i) {
        uint64_t e = ir_constant_element(v, i);
        memcpy(buffer + i * sw, &e, sw);
    }
    lane_words out;
    for (uint32_t i = 0; i < lanes_of(node); ++i) {
        // Cleared first because fewer than eight bytes may be copied in.
        uint64_t e = 0;
        memcpy(&e, buffer + i * dw, dw);
        out[i] = e;
    }
    return result(c, node, out);
}

// Builds a vector by picking operand lanes through the map; an entry of 255 marks a lane with no
// chosen source. An identity map returns the operand itself, so the result of a fold is not
// necessarily a newly created node.
ir_node *fold_swizzle(ir_context *c, ir_node *node)
{
    if (ir_node_operand_count(node) < 1)
        return node;
    ir_node *v = ir_node_operand(node, 0);
    uint32_t n = lanes_of(node), m = lanes_of(v);
    const uint8_t *map = node->payload.lanes;
    // A map with no used lane is no identity: its lanes all read lane 0.
    bool identity = n == m;
    int first = -1;
    for (uint32_t i = 0; i < n; ++i) {
        if (map[i] == 255)
            continue;
        // An entry that names a missing lane abandons the fold before anything is read. A one-lane
        // operand gets no broadcasting here: the map has to say 0 explicitly.
        if (map[i] >= m)
            return node;
        if (map[i] != i)
            identity = false;
        if (first < 0)
            first = map[i];
    }
    if (identity && first >= 0 && size_of(v) == size_of(node))
        return v;
    if (size_of(v) != size_of(node))
        return node;
    lane_words out;
    // Unused lanes repeat the first used one, so map {255, 2, 255, 1} reads lanes 2, 2, 2 and 1.
    // With no used lane at all, lane 0 fills the result.
    for (uint32_t i = 0; i < n; ++i)
        out[i] = ir_constant_element(v, map[i] == 255 ? (first < 0 ? 0 : (uint32_t)first) : map[i]);
    return result(c, node, out);
}

// Result lane i comes from lane i of the operand the map names, so lanes are selected between
// operands but never moved. With map {0, 1}, the result is lane 0 of operand 0 and lane 1 of
// operand 1. One-lane operands aren't broadcast: they can only supply lane 0.
ir_node *fold_vector_combine(ir_context *c, ir_node *node)
{
    uint32_t count = ir_node_operand_count(node), n = lanes_of(node);
    lane_words out;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t k = node->payload.lanes[i];
        if (k >= count)
            return node;
        const ir_node *op = ir_node_operand(node, k);
        if (size_of(op) != size_of(node) || lanes_of(op) <= i)
            return node;
        out[i] = ir_constant_element(op, i);
    }
    return result(c, node, out);
}

// ---- conversions ----

ir_node *fold_conversion(ir_context *c, ir_node *node)
{
    if (ir_node_operand_count(node) < 1)
        return node;
    uint32_t ss = size_of(ir_node_operand(node, 0)), ds = size_of(node), op = node->opcode;
    unsigned m = conversion_rounding_mode(node->payload.u32[0]);
    bool float_source = op == IR_OP_FPEXT || op == IR_OP_FPTRUNC || op == IR_OP_FPTOB || op == IR_OP_FPTOSI ||
                        op == IR_OP_FPTOUI;
    bool float_dest = op == IR_OP_FPEXT || op == IR_OP_FPTRUNC || op == IR_OP_BTOFP || op == IR_OP_SITOFP ||
                      op == IR_OP_UITOFP;
    // Float sides need at least 16 bits, and extension or truncation must really change the width
    // in its direction. The helper choices below count on it: FPEXT to size class 2, for instance,
    // can then only come from size class 1.
    if ((float_source && ss == 0) || (float_dest && ds == 0) || (op == IR_OP_FPEXT && ss >= ds) ||
        (op == IR_OP_FPTRUNC && ss <= ds))
        return node;
    lane_words in[1], out;
    if (!gather_all(node, 1, false, in))
        return node;
    uint32_t sbits = lane_bits(ss), dbits = lane_bits(ds);
    uint64_t dmask = lane_mask(dbits);
    for (uint32_t i = 0; i < lanes_of(node); ++i) {
        uint64_t x = in[0][i] & lane_mask(sbits), r = 0;
        // The value widened exactly to double, for the float sources.
        uint64_t as_double = ss == 1 ? f32_to_f64(f16_to_f32((uint16_t)x)) : ss == 2 ? f32_to_f64((uint32_t)x) : x;
        switch (op) {
        case IR_OP_FPEXT:
            r = ds == 2 ? f16_to_f32((uint16_t)x) : as_double;
            break;
        case IR_OP_FPTRUNC:
            r = ss == 2 ? f32_to_f16((uint32_t)x, m) : ds == 2 ? f64_to_f32(x, m) : f64_to_f16(x, m);
            break;
        case IR_OP_BTOFP:
            // Any nonzero source word counts as true, not just 1 or all ones, and selects a fixed
            // pattern for the destination width.
            r = x == 0 ? 0 : ds == 1 ? 0x3c00 : ds == 2 ? 0x3f800000 : 0x3ff0000000000000ull;
            break;
        case IR_OP_FPTOB:
            // The sign bit is cleared before the test, so both zeros convert to false, while every
            // other pattern, NaN included, converts to true.
            r = (as_double & ~(uint64_t(1) << 63)) != 0 ? dmask : 0;
            break;
        case IR_OP_SITOFP:
        case IR_OP_UITOFP: {
            bool sig = op == IR_OP_SITOFP;
            // Extending to 64 bits first lets a narrow source use a wider helper: a signed 8-bit
            // 0xff is passed to i16_to_f16 as 0xffff, that is -1, while the unsigned case passes
            // 0x00ff.
            uint64_t w = sig ? uint64_t(sign_extend(x, sbits)) : x;
            if (ds == 1) {
                if (sbits <= 16)
                    r = sig ? i16_to_f16((uint16_t)w, m) : u16_to_f16((uint16_t)w, m);
                else if (sbits == 32)
                    r = f32_to_f16(sig ? i32_to_f32((uint32_t)w, m) : u32_to_f32((uint32_t)w, m), m);
                else
                    r = f64_to_f16(sig ? i64_to_f64(w, m) : u64_to_f64(w, m), m);
            } else if (ds == 2) {
                if (sbits <= 32)
                    r = sig ? i32_to_f32((uint32_t)w, m) : u32_to_f32((uint32_t)w, m);
                else
                    r = f64_to_f32(sig ? i64_to_f64(w, m) : u64_to_f64(w, m), m);
            } else {
                r = sig ? i64_to_f64(w, m) : u64_to_f64(w, m);
            }
            break;
        }
        case IR_OP_FPTOSI: {
            int64_t v;
            if (ss == 1 && dbits <= 16)
                v = (int16_t)f16_to_i16((uint16_t)x, m);
            else if ((ss == 1 && dbits == 32) || (ss == 2 && dbits <= 32))
                v = (int32_t)f32_to_i32(ss == 1 ? f16_to_f32((uint16_t)x) : (uint32_t)x, m);
            else
                v = (int64_t)f64_to_i64(as_double, m);
            // The helper may return a wider integer than the destination, so the value is clamped
            // again at the lane width. A half-precision 300.0 going to 8 bits arrives as 300 and
            // is stored as 127. For 64 bits the limits are those of int64_t and the clamp does
            // nothing.
            int64_t hi = int64_t(dmask >> 1), lo = -hi - 1;
            r = uint64_t(v > hi ? hi : v < lo ? lo : v);
            break;
        }
        case IR_OP_FPTOUI: {
            uint64_t v;
            if (ss == 1 && dbits <= 16)
                v = f16_to_u16((uint16_t)x, m);
            else if ((ss == 1 && dbits == 32) || (ss == 2 && dbits <= 32))
                v = f32_to_u32(ss == 1 ? f16_to_f32((uint16_t)x) : (uint32_t)x, m);
            else
                v = f64_to_u64(as_double, m);
            // The same second clamp for unsigned results: 300 bound for an 8-bit lane becomes 255.
            r = v > dmask ? dmask : v;
            break;
        }
        }
        out[i] = r & dmask;
    }
    return result(c, node, out);
}

// Folds scalar fused multiply-add, whose two factors arrive packed in lanes 0 and 1 of operand 0
// and the addend in operand 1.
ir_node *fold_fma(ir_context *c, ir_node *node)
{
    // Indexed by distance from IR_OP_FMA, so the four opcodes must stay consecutive and in this
    // order, and the function must only be called for them.
    static const unsigned modes[] = {3, 1, 2, 0};  // FMA, FMA_DOWN, FMA_TRUNC, FMA_UP
    uint32_t size = size_of(node);
    if (ir_node_operand_count(node) < 2 || size == 0 || lanes_of(node) != 1)
        return node;
    const ir_node *xy = ir_node_operand(node, 0), *z = ir_node_operand(node, 1);
    if (lanes_of(xy) < 2 || lanes_of(z) < 1 || size_of(xy) != size || size_of(z) != size)
        return node;
    unsigned mode = modes[node->opcode - IR_OP_FMA];
    uint64_t x = ir_constant_element(xy, 0), y = ir_constant_element(xy, 1), w = ir_constant_element(z, 0), r;
    if (size == 1)
        r = f16_fma((uint16_t)x, (uint16_t)y, (uint16_t)w, mode, 0, 0);
    else if (size == 2)
        r = f32_fma((uint32_t)x, (uint32_t)y, (uint32_t)w, mode, 0, 0);
    else
        r = f64_fma(x, y, w, mode, 0, 0);
    return result(c, node, &r);
}

// Rounds each lane to an integral value that stays in float format. The mode is handed in by
// constant_fold_of_constants, one number per rounding opcode.
ir_node *fold_round(ir_context *c, ir_node *node, unsigned mode)
{
    uint32_t size = size_of(node);
    lane_words in[1], out;
    if (size == 0 || !gather_all(node, 1, true, in))
        return node;
    for (uint32_t i = 0; i < lanes_of(node); ++i)
        out[i] = size == 1 ? f16_round_to_int((uint16_t)in[0][i], mode)
                 : size == 2 ? f32_round_to_int((uint32_t)in[0][i], mode)
                             : f64_round_to_int(in[0][i], mode);
    return result(c, node, out);
}

// ---- float specials, widening multiplies, reductions ----

ir_node *fold_dot_node(ir_context *c, ir_node *node)
{
    uint32_t size = size_of(node);
    if (ir_node_operand_count(node) < 2 || size == 0 || lanes_of(node) != 1)
        return node;
    const ir_node *a = ir_node_operand(node, 0), *b = ir_node_operand(node, 1);
    uint32_t k = lanes_of(a);
    if (k == 0 || lanes_of(b) < k || size_of(a) != size || size_of(b) != size)
        return node;
    lane_words va, vb;
    for (uint32_t i = 0; i < k; ++i) {
        va[i] = ir_constant_element(a, i);
        vb[i] = ir_constant_element(b, i);
    }
    uint64_t r = fold_dot(size, k, va, vb);
    return result(c, node, &r);
}

// DOT3R and REDUCE4: four result lanes from the first `reads` lanes.
ir_node *fold_four_lane(ir_context *c, ir_node *node, uint32_t reads)
{
    uint32_t size = size_of(node);
    if (ir_node_operand_count(node) < 1 || lanes_of(node) != 4 || (size != 1 && size != 2))
        return node;
    const ir_node *v = ir_node_operand(node, 0);
    if (lanes_of(v) < reads || size_of(v) != size)
        return node;
    uint64_t out[4];
    if (size == 1) {
        // The inputs are cleared because DOT3R fills only three of the four entries before the
        // array is passed on.
        uint16_t in[4] = {}, r[4];
        for (uint32_t i = 0; i < reads; ++i)
            in[i] = (uint16_t)ir_constant_element(v, i);
        if (reads == 4)
            f16_reduce4(in, r);
        else
            f16_dot3r(in, r);
        for (int i = 0; i < 4; ++i)
            out[i] = r[i];
    } else {
        uint32_t in[4] = {}, r[4];
        for (uint32_t i = 0; i < reads; ++i)
            in[i] = (uint32_t)ir_constant_element(v, i);
        if (reads == 4)
            f32_reduce4(in, r);
        else
            f32_dot3r(in, r);
        for (int i = 0; i < 4; ++i)
            out[i] = r[i];
    }
    return result(c, node, out);
}

// Combines the leading lanes of the operand with one fixed lane of the same operand, through
// fold_movd_lane. The fixed lane has to exist even when the node has fewer lanes: a one-lane MOVDW
// still needs a four-lane operand.
ir_node *fold_movd(ir_context *c, ir_node *node, uint32_t divisor_lane)
{
    uint32_t size = size_of(node);
    if (ir_node_operand_count(node) < 1 || (size != 1 && size != 2))
        return node;
    const ir_node *v = ir_node_operand(node, 0);
    uint32_t n = lanes_of(node);
    if (lanes_of(v) <= divisor_lane || lanes_of(v) < n || size_of(v) != size)
        return node;
    uint64_t q = ir_constant_element(v, divisor_lane);
    lane_words out;
    // Any lane the evaluator refuses leaves the whole node as it was.
    for (uint32_t i = 0; i < n; ++i)
        if (!fold_movd_lane(size, ir_constant_element(v, i), q, &out[i]))
            return node;
    return result(c, node, out);
}

// The result is zero in every lane, so the operands are not read or checked for shape; only 16-
// and 32-bit elements are folded.
ir_node *fold_tex_delta(ir_context *c, ir_node *node)
{
    uint32_t size = size_of(node);
    if (size != 1 && size != 2)
        return node;
    lane_words zero = {};
    return result(c, node, zero);
}

// Covers two separate schemes. FWMUL multiplies floats whose element is either the node's size or
// exactly one class smaller; SWMUL and UWMUL take operands already at the node's width and use
// only their low halves.
ir_node *fold_wide_mul(ir_context *c, ir_node *node)
{
    uint32_t size = size_of(node);
    if (ir_node_operand_count(node) < 2)
        return node;
    const ir_node *a = ir_node_operand(node, 0);
    if (node->opcode == IR_OP_FWMUL) {
        bool same = size_of(a) == size;
        // Accepts equal sizes from 16 bits up, or 16 to 32 and 32 to 64; 16 to 64 is refused.
        if (same ? size == 0 : !((size == 2 && size_of(a) == 1) || (size == 3 && size_of(a) == 2)))
            return node;
        if (size_of(ir_node_operand(node, 1)) != size_of(a))
            return node;
        lane_words in[2], out;
        for (uint32_t k = 0; k < 2; ++k)
            if (!gather(node, k, lanes_of(node), in[k]))
                return node;
        for (uint32_t i = 0; i < lanes_of(node); ++i) {
            if (same) {
                fold_float_lane(FOLD_FMUL, size, in[0][i], in[1][i], &out[i]);
            } else if (size == 2) {
                // Two half-precision significands of 11 bits multiply to at most 22, which fits
                // the 24 bits of a float.
                uint64_t p = f32_mul_to_f64(f16_to_f32((uint16_t)in[0][i]), f16_to_f32((uint16_t)in[1][i]), 0);
                out[i] = f64_to_f32(p, 3);
            } else {
                // Widening comes before multiplying: two 24-bit significands need at most 48 bits,
                // within the 53 of a double, whereas a float multiplication would round.
                out[i] = f64_mul(f32_to_f64((uint32_t)in[0][i]), f32_to_f64((uint32_t)in[1][i]), 3, 0);
            }
        }
        return result(c, node, out);
    }
    // SWMUL, UWMUL: the low halves of the node-width lanes multiplied to full width.
    if (size == 0)
        return node;
    lane_words in[2], out;
    if (!gather_all(node, 2, true, in))
        return node;
    uint32_t half = lane_bits(size) / 2;
    for (uint32_t i = 0; i < lanes_of(node); ++i) {
        uint64_t a0 = in[0][i] & lane_mask(half), b0 = in[1][i] & lane_mask(half);
        // For 16-bit lanes holding 0x00ff and 0x0002, half is 8: SWMUL computes -1 * 2 and stores
        // 0xfffe, while UWMUL computes 255 * 2 and stores 0x01fe. With 64-bit lanes the halves are
        // 32 bits, so neither product overflows 64 bits.
        uint64_t p = node->opcode == IR_OP_SWMUL ? uint64_t(sign_extend(a0, half) * sign_extend(b0, half)) : a0 * b0;
        out[i] = p & lane_mask(lane_bits(size));
    }
    return result(c, node, out);
}

// ---- special functions ----

// One step of the special-function unit; false when the unit refuses it,
// which leaves the node unfolded.
bool sfu_step(int code, const uint32_t a[4], const uint32_t b[4], uint32_t r[4])
{
    // Cleared up front so that an output the step doesn't write reads as zero, not as stack
    // contents.
    r[0] = r[1] = r[2] = r[3] = 0;
    return vlut_eval(code, a, b, r, 3) == VLUT_OK;
}

// Evaluates a complete function on one 32-bit lane by chaining unit steps. Some opcodes need one
// step, square root and the powers two, and the exponentials a fixed-point reduction before
// theirs. y matters only to the powers. *out is written only on success.
bool sfu_whole(uint32_t opcode, uint32_t x, uint32_t y, uint32_t *out)
{
    uint32_t a[4] = {x, 0, 0, 0}, b[4] = {0, 0, 0, 0}, r1[4], r2[4];
    int code;
    switch (opcode) {
    case IR_OP_COSPI: code = VLUT_COSPI; break;
    case IR_OP_SINPI: code = VLUT_SINPI; break;
    case IR_OP_CBRT: code = VLUT_CBRT; break;
    case IR_OP_EXP2: code = VLUT_EXP2; break;
    case IR_OP_LOG2: code = VLUT_LOG2; break;
    case IR_OP_SQRT_FAST: code = VLUT_SQRT_FAST; break;
    case IR_OP_RSQ: code = VLUT_RSQ; break;
    case IR_OP_SQRT:
        // The second step takes all four words of the first as its operand, and the order is
        // enforced by the short-circuit: r2 is computed only if r1 is valid.
        if (!sfu_step(VLUT_FSQRT_IT1, a, b, r1) || !sfu_step(VLUT_FLUT_IT2, r1, b, r2))
            return false;
        *out = r2[0];
        return true;
    case IR_OP_POW:
    case IR_OP_POWN:
    case IR_OP_POWR: {
        code = opcode == IR_OP_POW ? VLUT_FPOW_IT1 : opcode == IR_OP_POWN ? VLUT_FPOWN_IT1 : VLUT_FPOWR_IT1;
        b[0] = y;
        if (!sfu_step(code, a, b, r1))
            return false;
        // The cast makes this a full 64-bit product; in 32 bits the upper half would be lost. It
        // travels to the second step as low word, then high word: 0x10000 * 0x10000 gives {0, 1}.
        uint64_t p = uint64_t(r1[2]) * r1[3];
        uint32_t a2[4] = {r1[0], r1[1], 0, 0}, b2[4] = {(uint32_t)p, (uint32_t)(p >> 32), 0, 0};
        if (!sfu_step(VLUT_FLUT_IT2, a2, b2, r2))
            return false;
        *out = r2[0];
        return true;
    }
    default: {  // EXP, EXP10: x times log2(base) in 32.32 fixed point
        uint64_t k = opcode == IR_OP_EXP ? 0x41f71547652b82feull : 0x420a934f0979a371ull;
        // The product is formed in double because a float could not hold 32 integer and 32
        // fraction bits' worth of scale without losing more of x. In 32.32 form an exponent of 1.0
        // is 2^32, so the words sent on are 0 and 1. The original x goes along as the second
        // operand.
        uint64_t t = f64_round_to_int(f64_mul(f32_to_f64(x), k, 3, 1), 3);
        uint64_t fixed = f64_to_i64(t, 3);  // saturates beyond the 64-bit range
        uint32_t a2[4] = {(uint32_t)fixed, (uint32_t)(fixed >> 32), 0, 0}, b2[4] = {x, 0, 0, 0};
        if (!sfu_step(VLUT_EXPFX, a2, b2, r1))
            return false;
        *out = r1[0];
        return true;
    }
    }
    if (!sfu_step(code, a, b, r1))
        return false;
    *out = r1[0];
    return true;
}

// Runs a whole special function over each lane. Only 32-bit elements are handled, with one
// exception: RSQ on 64-bit lanes, which bypasses the unit and uses its own approximation.
ir_node *fold_special_function(ir_context *c, ir_node *node)
{
    uint32_t size = size_of(node), op = node->opcode;
    if (op == IR_OP_RSQ && size == 3) {
        lane_words in[1], out;
        if (!gather_all(node, 1, true, in))
            return node;
        for (uint32_t i = 0; i < lanes_of(node); ++i)
            out[i] = f64_rsqrt_approx(in[0][i]);
        return result(c, node, out);
    }
    if (size != 2)
        return node;
    bool binary = op == IR_OP_POW || op == IR_OP_POWN || op == IR_OP_POWR;
    // The second buffer is zeroed since sfu_whole receives a y for unary functions as well.
    lane_words in[2] = {}, out;
    if (!gather_all(node, binary ? 2 : 1, true, in))
        return node;
    for (uint32_t i = 0; i < lanes_of(node); ++i) {
        uint32_t r;
        if (!sfu_whole(op, (uint32_t)in[0][i], (uint32_t)in[1][i], &r))
            return node;
        out[i] = r;
    }
    return result(c, node, out);
}

// A single step of the unit: the leading lanes of the operands go in, lane
// `reads_a` of operand 0 (or all its lanes for FLUT_IT2) and lane 0 of
// operand 1; the result's lane count is fixed per step (0: the node's).
ir_node *fold_sfu_step(ir_context *c, ir_node *node)
{
    // reads_a and reads_b are counts of leading lanes, where 4 means up to four, as many as the
    // operand has, and a reads_b of 0 means there is no second operand. FSQRT_IT2 shares its code
    // with FLUT_IT2 and differs only in lanes read.
    struct entry {
        uint32_t opcode;
        int code;
        uint32_t reads_a, reads_b, lanes;
    };
    static const entry table[] = {
        {IR_OP_EXPFX, VLUT_EXPFX, 2, 1, 1},
        {IR_OP_FATAN2_IT1, VLUT_FATAN2_IT1, 1, 1, 4},
        {IR_OP_FATAN2PI_IT1, VLUT_FATAN2PI_IT1, 1, 1, 0},
        {IR_OP_FCOS_IT2, VLUT_FCOS_IT2, 2, 1, 0},
        {IR_OP_FSIN_IT2, VLUT_FSIN_IT2, 2, 1, 0},
        {IR_OP_FDIV_IT1, VLUT_FDIV_IT1, 1, 1, 4},
        {IR_OP_FPOW_IT1, VLUT_FPOW_IT1, 1, 1, 4},
        {IR_OP_FPOWN_IT1, VLUT_FPOWN_IT1, 1, 1, 4},
        {IR_OP_FPOWR_IT1, VLUT_FPOWR_IT1, 1, 1, 4},
        {IR_OP_FSINCOS_IT1, VLUT_FSINCOS_IT1_B, 1, 0, 2},
        {IR_OP_FSQRT_IT1, VLUT_FSQRT_IT1, 1, 0, 3},
        {IR_OP_FSQRT_IT2, VLUT_FLUT_IT2, 3, 0, 1},
        {IR_OP_FLUT_IT2, VLUT_FLUT_IT2, 4, 4, 1},
    };
    const entry *e = nullptr;
    for (const entry &t : table)
        if (t.opcode == node->opcode)
            e = &t;
    uint32_t n = lanes_of(node);
    // Nodes with an unknown step, a non-32-bit element or a lane count other than the table's are
    // left alone. The limit of 4 matters for entries whose count is 0, since r and out hold four
    // words.
    if (!e || size_of(node) != 2 || n == 0 || (e->lanes && e->lanes != n) || n > 4)
        return node;
    // Lanes that the step doesn't take from its operands are passed as zero.
    uint32_t a[4] = {}, b[4] = {}, r[4];
    uint32_t count = ir_node_operand_count(node);
    if (count < (e->reads_b ? 2u : 1u))
        return node;
    const ir_node *va = ir_node_operand(node, 0);
    // FLUT_IT2 takes whatever lanes its operands have, up to four.
    uint32_t reads_a = e->reads_a == 4 ? (lanes_of(va) < 4 ? lanes_of(va) : 4) : e->reads_a;
    if (lanes_of(va) < reads_a || size_of(va) != 2)
        return node;
    for (uint32_t i = 0; i < reads_a; ++i)
        a[i] = (uint32_t)ir_constant_element(va, i);
    if (e->reads_b) {
        const ir_node *vb = ir_node_operand(node, 1);
        uint32_t reads_b = e->reads_b == 4 ? (lanes_of(vb) < 4 ? lanes_of(vb) : 4) : e->reads_b;
        if (lanes_of(vb) < reads_b || reads_b == 0 || size_of(vb) != 2)
            return node;
        for (uint32_t i = 0; i < reads_b; ++i)
            b[i] = (uint32_t)ir_constant_element(vb, i);
    }
    if (!sfu_step(e->code, a, b, r))
        return node;
    uint64_t out[4];
    for (uint32_t i = 0; i < n; ++i)
        out[i] = r[i];
    return result(c, node, out);
}

} // namespace

// Codes 0, 1 and 2 are already mode numbers; every other code maps to 3, so no payload value gives
// a mode outside 0 to 3.
unsigned conversion_rounding_mode(uint32_t code)
{
    return code <= 2 ? code : 3;
}

ir_node *constant_fold_node(ir_context *c, ir_node *node)
{
    // Every node passes here and few have only constant operands: the
    // folding lives apart, so that this test costs no more than itself.
    uint32_t count = ir_node_operand_count(node);
    // A null operand blocks folding like a non-constant one. A node with no operands passes
    // straight through, so the folders check the operand count themselves where they need
    // operands.
    for (uint32_t k = 0; k < count; ++k) {
        const ir_node *op = ir_node_operand(node, k);
        if (!op || op->opcode != IR_OP_CONSTANT)
            return node;
    }
    return constant_fold_of_constants(c, node);
}

// Expects every operand to be a constant, as constant_fold_node has checked; the folders read
// elements without testing again. Opcodes without a case of their own fall to the lane table, and
// those found in neither come back unchanged.
ir_node *constant_fold_of_constants(ir_context *c, ir_node *node)
{
    uint32_t op = node->opcode;
    // The type's own lane count is tested because lanes_of would report a 32-lane type as 16 and
    // the folders would build a constant with lanes missing.
    if (op > IR_OP_UWMUL || lanes_of(node) == 0 || ir_type_lanes(node->type) > 16)
        return node;
    switch (op) {
    case IR_OP_ADD: case IR_OP_SUB: case IR_OP_MUL: case IR_OP_SDIV: case IR_OP_UDIV:
        return fold_int_arith(c, node);
    case IR_OP_FNEG:
        return fold_fneg(c, node);
    case IR_OP_ICMP: case IR_OP_ICMP_ALL: case IR_OP_ICMP_ALL_2H: case IR_OP_ICMP_ANY: case IR_OP_ICMP_ANY_2H:
    case IR_OP_BCMP: case IR_OP_BCMP_ALL: case IR_OP_BCMP_ALL_2H: case IR_OP_BCMP_ANY: case IR_OP_BCMP_ANY_2H:
    case IR_OP_FCMP: case IR_OP_FCMP_ALL: case IR_OP_FCMP_ALL_2H: case IR_OP_FCMP_ANY: case IR_OP_FCMP_ANY_2H:
        return fold_compare(c, node);
    case IR_OP_AND: case IR_OP_ANDN: case IR_OP_NAND: case IR_OP_NOR:
    case IR_OP_OR: case IR_OP_ORN: case IR_OP_XNOR: case IR_OP_XOR:
        return fold_bitwise(c, node);
    case IR_OP_BITCAST:
        return fold_bitcast(c, node);
    case IR_OP_BEXT: case IR_OP_IEXT_LSHIFT: case IR_OP_ZEXT: case IR_OP_BTRUNC: case IR_OP_ITRUNC:
    case IR_OP_ITRUNC_KEEPHI: case IR_OP_ITRUNC_SSAT: case IR_OP_ITRUNC_USAT: case IR_OP_SEXT:
    case IR_OP_IEXT_REPLICATE: case IR_OP_BTOI: case IR_OP_ITOB:
        return fold_width_change(c, node);
    case IR_OP_SWIZZLE:
        return fold_swizzle(c, node);
    case IR_OP_VECTOR_COMBINE:
        return fold_vector_combine(c, node);
    case IR_OP_FPTRUNC: case IR_OP_FPEXT: case IR_OP_BTOFP: case IR_OP_FPTOB: case IR_OP_FPTOSI:
    case IR_OP_FPTOUI: case IR_OP_SITOFP: case IR_OP_UITOFP:
        return fold_conversion(c, node);
    case IR_OP_FMA: case IR_OP_FMA_DOWN: case IR_OP_FMA_TRUNC: case IR_OP_FMA_UP:
        return fold_fma(c, node);
    // The numbers match the modes used elsewhere: 0 rounds up, 1 down, 2 toward zero and 3 to
    // nearest. 4 occurs only here, for ROUND.
    case IR_OP_CEIL: return fold_round(c, node, 0);
    case IR_OP_FLOOR: return fold_round(c, node, 1);
    case IR_OP_TRUNC: return fold_round(c, node, 2);
    case IR_OP_RINT: return fold_round(c, node, 3);
    case IR_OP_ROUND: return fold_round(c, node, 4);
    case IR_OP_DOT: return fold_dot_node(c, node);
    case IR_OP_DOT3R: return fold_four_lane(c, node, 3);
    case IR_OP_REDUCE4: return fold_four_lane(c, node, 4);
    // The last argument is the operand lane used as divisor: 3 for MOVDW, 1 for MOVDY and 2 for
    // MOVDZ.
    case IR_OP_MOVDW: return fold_movd(c, node, 3);
    case IR_OP_MOVDY: return fold_movd(c, node, 1);
    case IR_OP_MOVDZ: return fold_movd(c, node, 2);
    case IR_OP_TEX_DELTA: return fold_tex_delta(c, node);
    case IR_OP_FWMUL: case IR_OP_SWMUL: case IR_OP_UWMUL:
        return fold_wide_mul(c, node);
    case IR_OP_INDEX:
        return fold_index(c, node);
    case IR_OP_COSPI: case IR_OP_SINPI: case IR_OP_CBRT: case IR_OP_EXP: case IR_OP_EXP10: case IR_OP_EXP2:
    case IR_OP_LOG2: case IR_OP_POW: case IR_OP_POWN: case IR_OP_POWR: case IR_OP_RSQ: case IR_OP_SQRT:
    case IR_OP_SQRT_FAST:
        return fold_special_function(c, node);
    case IR_OP_EXPFX: case IR_OP_FATAN2PI_IT1: case IR_OP_FATAN2_IT1: case IR_OP_FCOS_IT2: case IR_OP_FDIV_IT1:
    case IR_OP_FLUT_IT2: case IR_OP_FPOWN_IT1: case IR_OP_FPOWR_IT1: case IR_OP_FPOW_IT1: case IR_OP_FSINCOS_IT1:
    case IR_OP_FSIN_IT2: case IR_OP_FSQRT_IT1: case IR_OP_FSQRT_IT2:
        return fold_sfu_step(c, node);
    default: {
        bool is_float = false;
        uint32_t operands = 0;
        fold_lane_op lane_op = lane_op_of(op, &is_float, &operands);
        if (operands == 0)
            return node;
        return fold_lanewise(c, node, lane_op, is_float, operands);
    }
    }
}
