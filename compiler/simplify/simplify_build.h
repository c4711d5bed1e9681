// Node building for the simplifier's rules: every node is made bare in the
// block of the node being rewritten and passed through simplify_node at
// once, so that a rule always works on simplified values. Each helper gives
// NULL out of memory and takes NULL operands as out of memory too, so a rule
// can chain calls and test only the last.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "ir/ir.h"
#include "simplify/simplify.h"

namespace simp {

const uint8_t UNUSED_LANE = 255;

inline uint32_t lanes(ir_type t)
{
    uint32_t n = ir_type_lanes(t);
    return n > 16 ? 16 : n;
}
inline uint32_t lanes(const ir_node *n) { return lanes(n->type); }
inline uint32_t size(ir_type t) { return ir_type_size_class(t); }
inline uint32_t size(const ir_node *n) { return ir_type_size_class(n->type); }
inline uint32_t kind(const ir_node *n) { return ir_type_kind(n->type); }
inline uint32_t element_bits(ir_type t) { return size(t) >= 3 ? 64 : 8u << size(t); }
inline ir_type with(ir_type t, uint32_t kind, uint32_t size_class, uint32_t n)
{
    return ir_type_make(kind, size_class, n);
}
inline ir_type at_lanes(ir_type t, uint32_t n) { return ir_type_with_lanes(t, n); }
inline ir_type at_size(ir_type t, uint32_t s) { return ir_type_with_size(t, s); }

// Conversions that carry a rounding mode.
inline bool carries_rounding(uint32_t op)
{
    switch (op) {
    case IR_OP_BTOFP: case IR_OP_FPTOB: case IR_OP_FPTOSI: case IR_OP_FPTOUI: case IR_OP_FPTRUNC:
    case IR_OP_SITOFP: case IR_OP_UITOFP:
        return true;
    default:
        return false;
    }
}

// A bare node with payload and operands, not yet simplified.
inline ir_node *bare(ir_block *b, uint32_t op, ir_type t, uint32_t count, ir_node *const *ops, const ir_payload *p)
{
    for (uint32_t i = 0; i < count; ++i)
        if (!ops[i])
            return nullptr;
    ir_node *n = ir_node_alloc(b, op, t);
    if (!n)
        return nullptr;
    if (p)
        n->payload = *p;
    for (uint32_t i = 0; i < count; ++i)
        if (!ir_node_set_operand(n, i, ops[i]))
            return nullptr;
    return n;
}

inline ir_node *make(ir_context *c, ir_block *b, uint32_t op, ir_type t, uint32_t count, ir_node *const *ops,
                     const ir_payload *p = nullptr)
{
    return simplify_node(c, bare(b, op, t, count, ops, p));
}

inline ir_payload mod_payload(uint32_t mod)
{
    ir_payload p;
    memset(&p, 0, sizeof p);
    p.u32[0] = mod;
    return p;
}

inline ir_payload map_payload(const uint8_t map[16])
{
    ir_payload p;
    memset(&p, 0, sizeof p);
    memcpy(p.lanes, map, 16);
    return p;
}

// Opcodes, optionally with a modifier word (rounding mode, condition).
struct builder {
    ir_context *c;
    ir_block *b;

    ir_node *op1(uint32_t op, ir_type t, ir_node *a) { return make(c, b, op, t, 1, &a); }
    ir_node *op1m(uint32_t op, ir_type t, uint32_t mod, ir_node *a)
    {
        ir_payload p = mod_payload(mod);
        return make(c, b, op, t, 1, &a, &p);
    }
    ir_node *op2(uint32_t op, ir_type t, ir_node *a, ir_node *x)
    {
        ir_node *ops[2] = {a, x};
        return make(c, b, op, t, 2, ops);
    }
    ir_node *op2m(uint32_t op, ir_type t, uint32_t mod, ir_node *a, ir_node *x)
    {
        ir_node *ops[2] = {a, x};
        ir_payload p = mod_payload(mod);
        return make(c, b, op, t, 2, ops, &p);
    }
    ir_node *op3(uint32_t op, ir_type t, ir_node *a, ir_node *x, ir_node *y)
    {
        ir_node *ops[3] = {a, x, y};
        return make(c, b, op, t, 3, ops);
    }
    ir_node *swizzle(ir_type t, const uint8_t map[16], ir_node *v)
    {
        ir_payload p = map_payload(map);
        return make(c, b, IR_OP_SWIZZLE, t, 1, &v, &p);
    }
    // A swizzle from a short list of source lanes (the rest unused).
    ir_node *swizzle_list(ir_type t, std::initializer_list<int> src, ir_node *v)
    {
        uint8_t map[16];
        memset(map, UNUSED_LANE, 16);
        uint32_t i = 0;
        for (int s : src)
            map[i++] = (uint8_t)s;
        return swizzle(t, map, v);
    }
    ir_node *combine(ir_type t, const uint8_t map[16], uint32_t count, ir_node *const *ops)
    {
        ir_payload p = map_payload(map);
        return make(c, b, IR_OP_VECTOR_COMBINE, t, count, ops, &p);
    }
    // lane(v, i): one lane of v.
    ir_node *lane(ir_node *v, uint32_t i)
    {
        if (!v)
            return nullptr;
        uint8_t map[16];
        memset(map, UNUSED_LANE, 16);
        map[0] = (uint8_t)i;
        return swizzle(at_lanes(v->type, 1), map, v);
    }
    // v moved into lane i of a value of type t, the other lanes unused.
    ir_node *place(ir_type t, ir_node *v, uint32_t i, uint32_t from = 0)
    {
        if (!v)
            return nullptr;
        uint8_t map[16];
        memset(map, UNUSED_LANE, 16);
        map[i] = (uint8_t)from;
        return swizzle(t, map, v);
    }
    // broadcast(v, n): v's lane 0 in every one of n lanes.
    ir_node *broadcast(ir_node *v, uint32_t n)
    {
        if (!v)
            return nullptr;
        if (lanes(v) == n)
            return v;
        uint8_t map[16];
        memset(map, UNUSED_LANE, 16);
        for (uint32_t i = 0; i < n && i < 16; ++i)
            map[i] = 0;
        return swizzle(at_lanes(v->type, n), map, v);
    }
    ir_node *int_splat(uint64_t v, uint32_t n, uint32_t size_class)
    {
        return simplify_node(c, ir_new_int_splat(c, b, v, n, size_class));
    }
    ir_node *float_splat(double v, uint32_t n, uint32_t size_class)
    {
        return simplify_node(c, ir_new_float_splat(c, b, n, size_class, v));
    }
    // The lanes joined: lane i of the result from parts[i]'s lane 0.
    ir_node *join_lanes(ir_type t, uint32_t n, ir_node **parts)
    {
        uint8_t map[16];
        memset(map, UNUSED_LANE, 16);
        for (uint32_t i = 0; i < n; ++i) {
            parts[i] = place(t, parts[i], i);
            if (!parts[i])
                return nullptr;
            map[i] = (uint8_t)i;
        }
        return combine(t, map, n, parts);
    }
};

} // namespace simp
