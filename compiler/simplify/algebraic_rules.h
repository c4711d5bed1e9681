// Shared pieces of the algebraic rules: value tests on constants and node
// building, simplified ("made") or direct (simplified at construction only
// when the stage asks for it). Internal to compiler/simplify.
#pragma once

#include <cstdint>

#include "ir/ir.h"
#include "simplify/simplify_build.h"

namespace alg {

using simp::lanes;
using simp::size;

inline bool is_const(const ir_node *n) { return n && n->opcode == IR_OP_CONSTANT; }
inline bool is_float(const ir_node *n) { return ir_type_kind(n->type) == IR_KIND_FLOAT; }
inline bool is_bool(const ir_node *n) { return ir_type_kind(n->type) == IR_KIND_BOOL; }
inline bool is_pointer(const ir_node *n) { return ir_type_kind(n->type) == IR_KIND_POINTER; }
inline uint32_t width(const ir_node *n) { return simp::element_bits(n->type); }
inline uint64_t mask_of(uint32_t bits) { return bits >= 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1; }

// The value tests of the rules: zero (float +0 only with signed zeros),
// all ones (all-true for bools), integer and float splats.
inline bool is_zero(const ir_context *c, const ir_node *n) { return is_const(n) && ir_node_is_zero(c, n); }
inline bool is_all_ones(const ir_node *n)
{
    if (!is_const(n))
        return false;
    return is_bool(n) ? ir_constant_all_truth(n, 1) != 0 : ir_node_is_int_splat_of(n, -1) != 0;
}
inline bool is_int(const ir_node *n, int64_t v) { return is_const(n) && !is_float(n) && ir_node_is_int_splat_of(n, v); }
inline bool is_fsplat(const ir_node *n, double v) { return is_const(n) && is_float(n) && ir_node_is_float_splat_of(n, v); }

// Bare node with the payload of `like` (or none) and its operands.
ir_node *bare(ir_node *like, uint32_t op, ir_type t, uint32_t count, ir_node *const *ops, const ir_payload *p);
// Simplified node.
ir_node *made(ir_context *c, ir_node *like, uint32_t op, ir_type t, uint32_t count, ir_node *const *ops,
              const ir_payload *p = nullptr);
// Direct node: finished by the IR, not passed to the simplifier here.
ir_node *direct(ir_context *c, ir_node *like, uint32_t op, ir_type t, uint32_t count, ir_node *const *ops,
                const ir_payload *p = nullptr);

inline ir_node *made2(ir_context *c, ir_node *like, uint32_t op, ir_type t, ir_node *a, ir_node *b,
                      const ir_payload *p = nullptr)
{
    ir_node *ops[2] = {a, b};
    return made(c, like, op, t, 2, ops, p);
}
inline ir_node *made1(ir_context *c, ir_node *like, uint32_t op, ir_type t, ir_node *a, const ir_payload *p = nullptr)
{
    return made(c, like, op, t, 1, &a, p);
}
inline ir_node *direct2(ir_context *c, ir_node *like, uint32_t op, ir_type t, ir_node *a, ir_node *b,
                        const ir_payload *p = nullptr)
{
    ir_node *ops[2] = {a, b};
    return direct(c, like, op, t, 2, ops, p);
}
inline ir_node *direct1(ir_context *c, ir_node *like, uint32_t op, ir_type t, ir_node *a,
                        const ir_payload *p = nullptr)
{
    return direct(c, like, op, t, 1, &a, p);
}
inline ir_payload cond(uint32_t code) { return simp::mod_payload(code); }

// NOT of v: NAND of v with itself.
inline ir_node *not_of(ir_context *c, ir_node *like, ir_node *v) { return v ? made2(c, like, IR_OP_NAND, v->type, v, v) : nullptr; }
// p when n is NAND(p, p), each side followed through BITCASTs; else null.
ir_node *not_operand(ir_node *n);
ir_node *skip_bitcasts(ir_node *n);

// Zero / all-ones splats of a type (bool splats for bools).
ir_node *zero_of(ir_context *c, ir_node *like, ir_type t);
ir_node *ones_of(ir_context *c, ir_node *like, ir_type t);
// A constant of type t from lane values.
ir_node *constant_of(ir_context *c, ir_node *like, ir_type t, uint32_t count, const uint64_t *values);

uint32_t inverted_condition(const ir_context *c, uint32_t code);  // IR_COND_COUNT: none
uint32_t negated_condition(uint32_t code);                        // IR_COND_COUNT: none

enum factor_pattern { FACTOR_AND, FACTOR_OR, FACTOR_MUL, FACTOR_ICMP_EQ, FACTOR_ICMP_GE, FACTOR_SHIFT, FACTOR_ASHR };
enum factor_mode { SHARED_SAME, SHARED_ZERO, SHARED_ONES };
ir_node *factor_common_operand(ir_context *c, ir_node *n, factor_pattern pattern, factor_mode mode, bool every);
ir_node *split_combine_identity_lanes(ir_context *c, ir_node *n);

// Rule families by opcode: the node itself, a replacement, or null.
ir_node *integer_rules(ir_context *c, ir_node *n);
ir_node *bitwise_rules(ir_context *c, ir_node *n);
ir_node *float_rules(ir_context *c, ir_node *n);
ir_node *compare_rules(ir_context *c, ir_node *n);
ir_node *conversion_rules(ir_context *c, ir_node *n);
ir_node *memory_rules(ir_context *c, ir_node *n);
ir_node *lane_rules(ir_context *c, ir_node *n);

} // namespace alg
