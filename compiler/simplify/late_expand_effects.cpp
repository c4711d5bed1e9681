// Late expansion of the nodes with effects or descriptors: discard masks
// the target can express, derivative and cube-map flags folded into the
// varying load's descriptor, and compare-exchange through a LEA.
#include <cstring>

#include "ir/ir.h"
#include "ir/ir_target.h"
#include "simplify/expand_rules.h"
#include "simplify/simplify_build.h"

using namespace simp;

namespace {

// Rewrites side-effecting and descriptor-carrying nodes while keeping their place among other
// ordered operations. Where it replaces a discard or compare-exchange, it copies n's flags and
// ordering edges and then deletes n, so a caller must go on with the returned node and not touch
// n. The descriptor path builds a new load and leaves n standing. Null means that a mask cannot be
// expressed or a node could not be built; n itself means that nothing changed.
bool byte_uniform(uint32_t v) { return v == (v & 0xff) * 0x01010101u; }
bool half_uniform(uint32_t v) { return v == (v & 0xffff) * 0x00010001u; }

// Without a target the id is 0, and the feature and issue queries are made with that.
uint32_t hw_id(const ir_context *c) { return c->target ? ir_target_hw_id(c->target) : 0; }

// A node like n (opcode, payload, flags) over new operands, standing where
// n stood with n's ordering edges.
ir_node *ordered_copy(ir_node *n, uint32_t count, ir_node *const *ops)
{
    // n stays where it is: redirecting its uses, placing the copy and deleting n are left to the
    // caller.
    ir_node *r = bare(n->block, n->opcode, n->type, count, ops, &n->payload);
    if (!r)
        return nullptr;
    r->flags = n->flags;
    return ir_node_take_dependencies(n, r) ? r : nullptr;
}

ir_node *discard(ir_context *c, ir_node *n)
{
    if (ir_node_operand_count(n) != 3)
        return n;
    ir_node *x = ir_node_operand(n, 0), *ka = ir_node_operand(n, 1), *kb = ir_node_operand(n, 2);
    if (ka->opcode != IR_OP_CONSTANT || kb->opcode != IR_OP_CONSTANT)
        return n;
    uint32_t a = (uint32_t)ir_constant_element(ka, 0), b = (uint32_t)ir_constant_element(kb, 0);
    bool bytes = byte_uniform(a) && byte_uniform(b);
    // A mask that differs between the bytes of a half needs hardware feature 6. One that differs
    // between the two halves is refused on every target.
    if (!bytes && !hw_has_feature(hw_id(c), 6))
        return nullptr;
    if (!half_uniform(a) || !half_uniform(b))
        return nullptr;
    // A node whose mask is not byte-uniform must carry the neutral value in the other mask:
    // 0xffffffff for the first, 0 for the second. So 0x00ff00ff with 0xff00ff00 splits into
    // (0x00ff00ff, 0) and (0xffffffff, 0xff00ff00). Both halves pass this test unchanged if they
    // come back.
    if (!((!byte_uniform(a) && b != 0) || (!byte_uniform(b) && a != 0xffffffffu)))
        return n;
    builder B{c, n->block};
    ir_node *zero = B.int_splat(0, 1, IR_SIZE_32), *ones = B.int_splat(0xffffffffu, 1, IR_SIZE_32);
    ir_node *first_ops[3] = {x, ka, zero};
    ir_node *first = zero ? ordered_copy(n, 3, first_ops) : nullptr;
    ir_node *second_ops[3] = {x, ones, kb};
    ir_node *second = first && ones ? ordered_copy(n, 3, second_ops) : nullptr;
    if (!second)
        return nullptr;
    // Both stand where n stood, in the order the masks are applied.
    ir_node_move_before(n, first);
    ir_node_move_before(n, second);
    ir_node_delete(n);
    return second;
}

// The derivative and cube-map requests travel as flag bits of the varying
// load's descriptor word.
ir_node *descriptor(ir_context *c, ir_node *n)
{
    if (ir_node_operand_count(n) != 1)
        return n;
    ir_node *r = ir_node_operand(n, 0);
    if (r->opcode != IR_OP_FLD_VAR || ir_node_operand_count(r) != 2)
        return n;
    ir_node *s = ir_node_operand(r, 0), *q = ir_node_operand(r, 1), *k = q;
    // The descriptor is a constant, or a computed part plus a constant. The computed part must be
    // a multiple of 256, which leaves the low 8 bits to the constant, so flag bits set there
    // cannot carry into it.
    if (q->opcode == IR_OP_ADD) {
        ir_node *m = ir_node_operand(q, 0);
        k = ir_node_operand(q, 1);
        int64_t v;
        if (m->opcode != IR_OP_MUL || ir_node_operand_count(m) != 2 ||
            ir_node_operand(m, 1)->opcode != IR_OP_CONSTANT || !ir_node_get_int_splat(ir_node_operand(m, 1), &v) ||
            v != 256)
            return n;
    }
    if (k->opcode != IR_OP_CONSTANT)
        return n;
    uint32_t f = (uint32_t)ir_constant_element(k, 0);
    switch (n->opcode) {
    case IR_OP_MOVDY: f |= 1; break;
    case IR_OP_MOVDZ: f |= 2; break;
    case IR_OP_MOVDW: f |= 3; break;
    default:
        // The remaining opcode is CUBEMAP. It is left as a separate node if bit 8 is already set,
        // or bit 16 on hardware with issue 14.
        if ((f & 8) || ((f & 16) && hw_has_issue(hw_id(c), 14)))
            return n;
        f |= 4;
    }
    builder B{c, n->block};
    ir_node *nk = B.int_splat(f, 1, IR_SIZE_32);
    ir_node *nq = q == k ? nk : B.op2(IR_OP_ADD, q->type, ir_node_operand(q, 0), nk);
    ir_node *ops[2] = {s, nq};
    // A new load is built instead of changing r, whose other users still need the plain value. It
    // takes n's type and r's payload.
    ir_node *load = bare(n->block, IR_OP_FLD_VAR, n->type, 2, ops, &r->payload);
    if (!load)
        return nullptr;
    if (ir_node_is_ordered(r) && !ir_node_take_dependencies(r, load))
        return nullptr;
    return load;
}

// Puts the address through a LEA giving a 64-bit pointer in the same address space. An address
// that already is a LEA ends the rule, which keeps it from stacking a second one.
ir_node *cmpxchg(ir_context *c, ir_node *n)
{
    if (ir_node_operand_count(n) != 3)
        return n;
    ir_node *p = ir_node_operand(n, 0);
    if (p->opcode == IR_OP_LEA)
        return n;
    builder B{c, n->block};
    ir_node *lea = B.op1(IR_OP_LEA, ir_type_make_pointer(IR_SIZE_64, ir_type_address_space(p->type)), p);
    ir_node *ops[3] = {lea, ir_node_operand(n, 1), ir_node_operand(n, 2)};
    ir_node *r = lea ? ordered_copy(n, 3, ops) : nullptr;
    if (!r)
        return nullptr;
    // Users must be moved to the replacement before n is deleted.
    ir_node_replace_uses(n, r);
    ir_node_delete(n);
    return r;
}

} // namespace

ir_node *late_expand_effect_rule(ir_context *c, ir_node *n)
{
    switch (n->opcode) {
    case IR_OP_DISCARD: case IR_OP_KILL:
        return discard(c, n);
    case IR_OP_CUBEMAP: case IR_OP_MOVDY: case IR_OP_MOVDZ: case IR_OP_MOVDW:
        return descriptor(c, n);
    case IR_OP_ATOMIC_CMPXCHG:
        return cmpxchg(c, n);
    default:
        return n;
    }
}
