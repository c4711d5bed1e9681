// Algebraic rules for conversions, bitcasts, loads and stores: round trips
// between sizes removed, truncations pushed into the arithmetic feeding
// them, loads of constant data folded, and memory accesses retyped instead
// of going through a bitcast.
#include <cstring>

#include "simplify/algebraic_rules.h"

namespace alg {

namespace {

// Rounding modes as payload.u32[0] of a float-to-integer conversion holds them; rules 1 and 2
// below read RTZ and write RTN or RTP.
const uint32_t RTP = 0, RTN = 1, RTZ = 2;

bool construction(const ir_context *c) { return c->module && c->module->in_construction != 0; }

// The low `bits` bits of v are zero whatever its operands.
bool low_bits_zero(const ir_node *v, uint32_t bits)
{
    // A product keeps the trailing zeros of its factors, so one constant operand can settle the
    // question. Each of its lanes, masked to the constant's own width, must be a single power of
    // two no smaller than 2^bits: with bits = 32, 2^32 passes and 2^31 does not. 3 * 2^32 is also
    // refused, which only loses a chance to simplify.
    if (v->opcode == IR_OP_MUL && ir_node_operand_count(v) == 2) {
        for (uint32_t side = 0; side < 2; ++side) {
            const ir_node *k = ir_node_operand(v, side);
            if (!is_const(k) || is_float(k))
                continue;
            bool all = true;
            for (uint32_t i = 0; i < lanes(k) && all; ++i) {
                uint64_t e = ir_constant_element(k, i) & mask_of(width(k));
                all = e && !(e & (e - 1)) && log2_floor_u64(e) >= bits;
            }
            if (all)
                return true;
        }
        return false;
    }
    // The widening is measured on one lane, so the lane count does not matter: going from 32 to 64
    // bits gives 32, enough for bits = 32 and for nothing larger.
    if (v->opcode == IR_OP_IEXT_LSHIFT && ir_node_operand_count(v) == 1) {
        uint32_t widening = (ir_type_byte_size(ir_type_with_lanes(v->type, 1)) -
                             ir_type_byte_size(ir_type_with_lanes(ir_node_operand(v, 0)->type, 1))) * 8;
        return widening >= bits;
    }
    return false;
}

bool is_bool_resize(const ir_node *v) { return v->opcode == IR_OP_BEXT || v->opcode == IR_OP_BTRUNC; }

// Tries one numbered rule on r. The result is r itself when the rule does not match, a replacement
// when it does, and null when a node could not be built, so a caller has to tell the three apart.
// Setting *stop ends the caller's walk through the later rules.
ir_node *one_rule(ir_context *c, ir_node *r, uint32_t rule, bool *stop)
{
    uint32_t op = r->opcode;
    // The range test depends on the conversion opcodes lying between these two in the enumeration.
    // It also turns the remaining rules into no-ops once an earlier one has replaced r with
    // something that is not a conversion.
    if (op < IR_OP_FPEXT || op > IR_OP_ZEXT || ir_node_operand_count(r) != 1)
        return r;
    ir_type t = r->type;
    ir_node *x = ir_node_operand(r, 0);
    uint32_t mode = r->payload.u32[0];
    bool to32 = op == IR_OP_ITRUNC && size(t) == IR_SIZE_32;
    switch (rule) {
    // Floor or ceil already yields an integral value, so the truncating conversion after it rounds
    // nothing, and the rounding can move into the conversion's mode. For -1.5, floor then RTZ
    // gives -2, as RTN alone does; ceil then RTZ gives -1, as RTP does.
    case 1: case 2: {
        uint32_t want = rule == 1 ? IR_OP_FLOOR : IR_OP_CEIL;
        if ((op == IR_OP_FPTOSI || op == IR_OP_FPTOUI) && mode == RTZ && x->opcode == want) {
            ir_payload p = cond(rule == 1 ? RTN : RTP);
            return made1(c, r, op, t, ir_node_operand(x, 0), &p);
        }
        return r;
    }
    // The operand with zero low bits adds nothing to the part that survives: truncating (hi *
    // 2^32) | lo to 32 bits leaves the low word of lo. If lo is a ZEXT from the result type, rule
    // 5 can then remove the pair, which is why this rule runs first.
    case 3:
        if (op == IR_OP_ITRUNC && x->opcode == IR_OP_OR && ir_node_operand_count(x) == 2)
            for (uint32_t side = 0; side < 2; ++side)
                if (low_bits_zero(ir_node_operand(x, side), width(r)))
                    return made1(c, r, IR_OP_ITRUNC, t, ir_node_operand(x, 1 - side));
        return r;
    case 4:
        // The saturating truncations are left alone even when the types match.
        return op != IR_OP_ITRUNC_SSAT && op != IR_OP_ITRUNC_USAT && x->type == t ? x : r;
    case 5: {
        // Only pairs that lose nothing are listed: widening and then narrowing restores the value,
        // while FPTRUNC followed by FPEXT would not, having already rounded. Bools may go either
        // way, as they carry only true or false. The innermost type must equal t, so 16 to 64 to
        // 32 bits is not matched.
        bool pair = (op == IR_OP_ITRUNC && (x->opcode == IR_OP_ZEXT || x->opcode == IR_OP_SEXT)) ||
                    (op == IR_OP_BEXT && x->opcode == IR_OP_BTRUNC) || (op == IR_OP_BTRUNC && x->opcode == IR_OP_BEXT) ||
                    (op == IR_OP_FPTRUNC && x->opcode == IR_OP_FPEXT);
        return pair && ir_node_operand(x, 0)->type == t ? ir_node_operand(x, 0) : r;
    }
    case 6:
        if (op != IR_OP_ITRUNC_KEEPHI)
            return r;
        *stop = true;
        // The high half of a zero-extended value is zero, for example the upper word of a 32-bit
        // value extended to 64 bits. The walk stops here whether or not this folds.
        return x->opcode == IR_OP_ZEXT ? zero_of(c, r, t) : r;
    case 7: {
        // Moves the resize from the result of a choice onto its inputs, where it cancels against
        // resizes already there. With a second user the old MUX would have to stay beside the new
        // one, hence the user count test.
        if (!is_bool_resize(r) || construction(c) || x->opcode != IR_OP_MUX || ir_node_user_count(x) != 1)
            return r;
        ir_node *cnd = ir_node_operand(x, 2);
        if (!is_bool_resize(cnd) || size(ir_node_operand(cnd, 0)) != size(t))
            return r;
        for (uint32_t kpos = 0; kpos < 2; ++kpos) {
            ir_node *k = ir_node_operand(x, kpos), *o = ir_node_operand(x, 1 - kpos);
            if (!is_const(k) || !is_bool_resize(o))
                continue;
            ir_node *v = ir_node_operand(o, 0), *s = ir_node_operand(cnd, 0);
            ir_type mt = ir_type_make(IR_KIND_BOOL, size(t), lanes(k));
            // Both the other arm and the condition must already have exactly the result type;
            // otherwise new resizes would be needed and nothing would be gained.
            if (v->type != mt || s->type != mt || mt != t)
                return r;
            uint64_t e[16];
            // The constant is rebuilt at the new size with true as all ones, so any nonzero lane
            // of the old one counts as true.
            for (uint32_t i = 0; i < lanes(k); ++i)
                e[i] = ir_constant_element(k, i) ? ~uint64_t(0) : 0;
            ir_node *kb = constant_of(c, r, mt, lanes(k), e);
            ir_node *ops[3];
            // Each arm keeps its operand position, since swapping them would reverse the meaning
            // of the condition.
            ops[kpos] = kb;
            ops[1 - kpos] = v;
            ops[2] = s;
            return kb ? direct(c, r, IR_OP_MUX, mt, 3, ops) : nullptr;
        }
        return r;
    }
    case 8: {
        int64_t k;
        // Size classes are consecutive, so size(t) + 1 == size(x) means the result is half as
        // wide. Shifting 64 bits right by 32 and keeping 32 leaves the upper word; whether the
        // shift filled with signs or zeros affects only bits that are dropped.
        if (op != IR_OP_ITRUNC || (x->opcode != IR_OP_ASHR && x->opcode != IR_OP_LSHR) || size(t) + 1 != size(x) ||
            !is_const(ir_node_operand(x, 1)) || !ir_node_get_int_splat(ir_node_operand(x, 1), &k) ||
            uint64_t(k) != width(x) / 2)
            return r;
        return made1(c, r, IR_OP_ITRUNC_KEEPHI, t, ir_node_operand(x, 0));
    }
    case 9: {
        if (!to32 || x->opcode != IR_OP_SHL || !is_const(ir_node_operand(x, 1)))
            return r;
        ir_node *k = ir_node_operand(x, 1), *y = ir_node_operand(x, 0);
        // The low word of a left shift depends only on the low word of its input, provided each
        // count is below 32. A count of 40 is valid at 64 bits and gives a zero low word, but is
        // out of range for a 32-bit shift, so one such lane rejects the whole rule.
        for (uint32_t i = 0; i < lanes(k); ++i)
            if ((ir_constant_element(k, i) & mask_of(width(k))) >= 32)
                return r;
        ir_node *ty = made1(c, r, IR_OP_ITRUNC, ir_type_with_size(y->type, IR_SIZE_32), y);
        ir_node *tk = made1(c, r, IR_OP_ITRUNC, ir_type_with_size(k->type, IR_SIZE_32), k);
        return made2(c, r, IR_OP_SHL, t, ty, tk);
    }
    case 10: {
        if (!to32 || x->opcode != IR_OP_SWIZZLE)
            return r;
        ir_node *y = ir_node_operand(x, 0);
        if (ir_type_is_wide(y->type))
            return r;
        ir_node *ty = made1(c, r, IR_OP_ITRUNC, ir_type_make(IR_KIND_INT, IR_SIZE_32, lanes(y)), y);
        // Truncation works lane by lane, so the lane map is still valid and the swizzle's payload
        // is reused unchanged. The inner truncation takes its lane count from y, which may differ
        // from that of t.
        return made1(c, r, IR_OP_SWIZZLE, t, ty, &x->payload);
    }
    case 11: {
        // Carries travel only upwards, so the low word of a sum or product needs only the low
        // words of its operands: 0x100000003 * 2 is 0x200000006, whose low word is 3 * 2.
        if (!to32 || (x->opcode != IR_OP_MUL && x->opcode != IR_OP_ADD) || ir_node_operand_count(x) != 2)
            return r;
        ir_node *a = ir_node_operand(x, 0), *b = ir_node_operand(x, 1);
        ir_node *ta = made1(c, r, IR_OP_ITRUNC, ir_type_with_size(a->type, IR_SIZE_32), a);
        ir_node *tb = made1(c, r, IR_OP_ITRUNC, ir_type_with_size(b->type, IR_SIZE_32), b);
        return made2(c, r, x->opcode, t, ta, tb);
    }
    case 12: {
        // Views the loaded value as 32-bit words and picks the even ones, the low halves: two
        // lanes use words 0 and 2. Eight lanes is the limit because their 16 words fill the lane
        // map. The bitcast can in turn be absorbed by bitcast_rules, which retypes uniform loads
        // even when they have other users.
        if (!to32 || x->opcode != IR_OP_LOAD ||
            ir_type_address_space(ir_node_operand(x, 0)->type) != IR_SPACE_UNIFORM || lanes(x) > 8)
            return r;
        ir_node *words = made1(c, r, IR_OP_BITCAST, ir_type_make(IR_KIND_INT, IR_SIZE_32, 2 * lanes(x)), x);
        uint8_t map[16];
        memset(map, simp::UNUSED_LANE, 16);
        for (uint32_t i = 0; i < lanes(t); ++i)
            map[i] = (uint8_t)(2 * i);
        ir_payload p = simp::map_payload(map);
        return words ? made1(c, r, IR_OP_SWIZZLE, t, words, &p) : nullptr;
    }
    case 13: {
        if (op != IR_OP_ZEXT || lanes(t) != 1 || x->opcode != IR_OP_ADD || ir_node_operand_count(x) != 2)
            return r;
        ir_node *mul = ir_node_operand(x, 0), *b = ir_node_operand(x, 1);
        if (mul->opcode != IR_OP_MUL || !is_const(b) || !is_const(ir_node_operand(mul, 1)))
            return r;
        uint64_t m = ir_constant_element(ir_node_operand(mul, 1), 0) & mask_of(width(mul));
        uint64_t bv = ir_constant_element(b, 0) & mask_of(width(b));
        // m & (0 - m) isolates the lowest set bit of m, and each multiple of m, even after
        // wrapping, is a multiple of that bit. A smaller addend therefore lands in zero bits and
        // cannot carry: for m = 12 the bit is 4, so 3 may move outside the extension and 4 may
        // not.
        if (m == 0 || bv >= (m & (0 - m)))
            return r;
        ir_node *k = constant_of(c, r, ir_type_with_lanes(t, 1), 1, &bv);
        return made2(c, r, IR_OP_ADD, t, made1(c, r, IR_OP_ZEXT, t, mul), k);
    }
    case 14:
        if (op != IR_OP_BTOI || c->late_expansion || !is_bool_resize(x))
            return r;
        return made1(c, r, IR_OP_BTOI, t, ir_node_operand(x, 0));
    default:
        return r;
    }
}

ir_node *bitcast_rules(ir_context *c, ir_node *n)
{
    if (construction(c) || ir_node_operand_count(n) != 1)
        return n;
    ir_type t = n->type;
    ir_node *x = ir_node_operand(n, 0);
    if (x->type == t)
        return x;
    if (x->opcode == IR_OP_BITCAST)
        return made1(c, n, IR_OP_BITCAST, t, ir_node_operand(x, 0));
    if ((x->opcode == IR_OP_LOAD || x->opcode == IR_OP_VOLATILE_LOAD) && !ir_node_is_ordered(x)) {
        uint32_t l = lanes(t);
        bool shape = size(t) != IR_SIZE_8 || l == 1 || l == 2 || l == 3 || l == 4 || l == 8 || l == 16;
        bool uniform = ir_type_address_space(ir_node_operand(x, 0)->type) == IR_SPACE_UNIFORM;
        // The same bytes must be read, so the sizes have to agree. Outside uniform memory the load
        // may have no other user, since that user would keep the old load alive and memory would
        // be read twice.
        if (shape && (ir_node_user_count(x) == 1 || uniform) && ir_type_byte_size(t) == ir_type_byte_size(x->type)) {
            ir_node *ops[8];
            uint32_t count = ir_node_operand_count(x);
            if (count > 8)
                return n;
            for (uint32_t i = 0; i < count; ++i)
                ops[i] = ir_node_operand(x, i);
            ir_node *load = bare(x, x->opcode, t, count, ops, &x->payload);
            if (!load)
                return nullptr;
            // The flags are set before simplify_node runs, so that the rules it applies see them.
            load->flags = x->flags;
            return simplify_node(c, load);
        }
    }
    // Clearing the sign bit of a float's integer image is an absolute value. The mask must be all
    // ones below the top bit, 0x7fffffff for 32 bits, in every lane, and may be either operand.
    if (is_float(n) && x->opcode == IR_OP_AND && ir_type_kind(x->type) == IR_KIND_INT) {
        for (uint32_t side = 0; side < 2; ++side) {
            ir_node *k = ir_node_operand(x, side), *v = ir_node_operand(x, 1 - side);
            int64_t e;
            if (!is_const(k) || !ir_node_get_int_splat(k, &e) ||
                (uint64_t(e) & mask_of(width(k))) != mask_of(width(k) - 1) || lanes(v) != lanes(t))
                continue;
            if (v->opcode == IR_OP_BITCAST && is_float(ir_node_operand(v, 0)))
                v = ir_node_operand(v, 0);
            else if (!is_float(v))
                v = made1(c, n, IR_OP_BITCAST, ir_type_make(IR_KIND_FLOAT, size(v), lanes(v)), v);
            if (!v)
                return nullptr;
            return v->type == t ? direct1(c, n, IR_OP_FABS, t, v) : n;
        }
    }
    return n;
}

// Bytes of a constant symbol's initialisers, laid end to end; false when
// an initialiser is not a constant or the bytes run past 256.
bool initialiser_bytes(const ir_symbol *s, uint8_t *bytes, uint32_t capacity, uint32_t *length)
{
    *length = 0;
    if (!s->initialisers)
        return false;
    // The list ends at a null pointer. Bytes are laid out lowest first, so a 32-bit 0x01020304
    // becomes 04 03 02 01. On a false return the buffer and *length may be partly filled.
    for (ir_node **p = s->initialisers; *p; ++p) {
        const ir_node *k = *p;
        if (!is_const(k))
            return false;
        uint32_t eb = ir_size_class_bytes(size(k));
        for (uint32_t i = 0; i < lanes(k); ++i) {
            uint64_t v = ir_constant_element(k, i);
            for (uint32_t b = 0; b < eb; ++b) {
                if (*length >= capacity)
                    return false;
                bytes[(*length)++] = (uint8_t)(v >> (8 * b));
            }
        }
    }
    return true;
}

// Folds a load from constant memory whose address is a symbol, or a symbol plus a constant held as
// the second operand. The bytes are gathered as a vector of 8-bit lanes and bitcast to the loaded
// type, so one path serves every element type.
ir_node *load_rule(ir_context *c, ir_node *n)
{
    ir_node *a = ir_node_operand(n, 0);
    if (!a || ir_type_address_space(a->type) != IR_SPACE_CONSTANT)
        return n;
    uint64_t offset = 0;
    if (a->opcode == IR_OP_ADD && ir_node_operand_count(a) == 2 && is_const(ir_node_operand(a, 1))) {
        offset = ir_constant_element(ir_node_operand(a, 1), 0);
        a = ir_node_operand(a, 0);
    }
    if (a->opcode != IR_OP_ADDR_OF)
        return n;
    const ir_symbol *s = (const ir_symbol *)(uintptr_t)a->payload.words[0];
    uint8_t bytes[256];
    uint32_t length;
    uint32_t want = ir_type_byte_size(n->type);
    // Only bytes the initialisers hold are folded: a read past them (or
    // before them, for a negative offset) stays a load.
    if (!s || !initialiser_bytes(s, bytes, sizeof bytes, &length) || want == 0 || want > 16 || offset > length ||
        want > length - offset)
        return n;
    uint64_t v[16];
    for (uint32_t i = 0; i < want; ++i)
        v[i] = bytes[offset + i];
    ir_node *k = constant_of(c, n, ir_type_make(IR_KIND_INT, IR_SIZE_8, want), want, v);
    return k ? direct1(c, n, IR_OP_BITCAST, n->type, k) : nullptr;
}

ir_node *store_rule(ir_context *c, ir_node *n)
{
    if (ir_node_operand_count(n) != 2)
        return n;
    ir_node *v = ir_node_operand(n, 1);
    if (v->opcode != IR_OP_BITCAST)
        return n;
    ir_node *u = ir_node_operand(v, 0);
    uint32_t l = lanes(u), s = size(u);
    // Decides which unwrapped types may be stored directly: elements of 32 bits and up in any lane
    // count, 8-bit ones in powers of two, and 16-bit ones except in 5 or 7 lanes.
    bool shape = s >= IR_SIZE_32 || (s == IR_SIZE_8 && (l & (l - 1)) == 0) || (s == IR_SIZE_16 && l != 5 && l != 7);
    if (!shape || ir_type_byte_size(u->type) != ir_type_byte_size(v->type))
        return n;
    ir_node *ops[2] = {ir_node_operand(n, 0), u};
    ir_node *store = bare(n, n->opcode, n->type == v->type ? u->type : n->type, 2, ops, &n->payload);
    if (!store)
        return nullptr;
    store->flags = n->flags & ~IR_NODE_ORDERED;
    // The new store takes over the dependencies before the old one is deleted, and a failure
    // returns while n still exists. The deletion is needed because two live stores would write the
    // memory twice.
    if (ir_node_is_ordered(n) && !ir_node_take_dependencies(n, store))
        return nullptr;
    ir_node_delete(n);
    return ir_node_finish(c, store);
}

} // namespace

ir_node *conversion_rules(ir_context *c, ir_node *n)
{
    ir_node *r = n;
    bool stop = false;
    // Each rule sees the result of the one before, so the numbering in one_rule is an order of
    // application and renumbering changes what can combine.
    for (uint32_t rule = 1; rule <= 14 && !stop; ++rule) {
        ir_node *next = one_rule(c, r, rule, &stop);
        if (!next)
            return nullptr;
        r = next;
    }
    return r;
}

ir_node *memory_rules(ir_context *c, ir_node *n)
{
    switch (n->opcode) {
    case IR_OP_BITCAST: return bitcast_rules(c, n);
    // Only plain loads reach load_rule; a volatile load is never folded to a constant here.
    case IR_OP_LOAD: return ir_node_operand_count(n) >= 1 ? load_rule(c, n) : n;
    case IR_OP_STORE: return store_rule(c, n);
    default: return n;
    }
}

} // namespace alg
