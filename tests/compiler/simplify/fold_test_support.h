// Building constant nodes and folding one node over them, for the folding
// and simplifier tests.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "support/IrTestContext.h"
#include "simplify/constant_fold.h"

namespace vornoc_test {

struct Lanes {
    ir_type type;
    std::vector<uint64_t> values;
};

inline ir_type ty(uint32_t kind, uint32_t size, uint32_t lanes) { return ir_type_make(kind, size, lanes); }
inline ir_type int_ty(uint32_t size, uint32_t lanes) { return ty(IR_KIND_INT, size, lanes); }
inline ir_type flt_ty(uint32_t size, uint32_t lanes) { return ty(IR_KIND_FLOAT, size, lanes); }
inline ir_type bool_ty(uint32_t size, uint32_t lanes) { return ty(IR_KIND_BOOL, size, lanes); }

inline ir_node *make_const(ir_context *c, ir_block *b, const Lanes &l)
{
    uint32_t n = (uint32_t)l.values.size();
    switch (ir_type_size_class(l.type)) {
    case 0: {
        std::vector<uint8_t> v(l.values.begin(), l.values.end());
        return ir_new_constant_u8(c, b, l.type, n, v.data());
    }
    case 1: {
        std::vector<uint16_t> v(l.values.begin(), l.values.end());
        return ir_new_constant_u16(c, b, l.type, n, v.data());
    }
    case 2: {
        std::vector<uint32_t> v(l.values.begin(), l.values.end());
        return ir_new_constant_u32(c, b, l.type, n, v.data());
    }
    default:
        return ir_new_constant_u64(c, b, l.type, n, l.values.data());
    }
}

// A node of the opcode over constant operands, built bare so that nothing
// simplifies it on the way; payload word 0 holds `mod`, or the lane map.
inline ir_node *make_node(ir_context *c, ir_block *b, uint32_t op, ir_type t, const std::vector<Lanes> &operands,
                          uint32_t mod = 0, const std::vector<uint8_t> &map = {})
{
    std::vector<ir_node *> ops;
    for (const Lanes &l : operands)
        ops.push_back(make_const(c, b, l));
    ir_node *n = ir_node_alloc(b, op, t);
    if (!n)
        return nullptr;
    for (uint32_t i = 0; i < ops.size(); ++i)
        if (!ir_node_set_operand(n, i, ops[i]))
            return nullptr;
    if (!map.empty()) {
        memset(n->payload.lanes, 255, 16);
        for (size_t i = 0; i < map.size(); ++i)
            n->payload.lanes[i] = map[i];
    } else {
        n->payload.u32[0] = mod;
    }
    return n;
}

// The folded lanes, or an empty vector when the node came back unchanged.
struct Folded {
    bool folded = false;
    ir_node *node = nullptr;
    std::vector<uint64_t> lanes;
};

inline Folded fold(ir_context *c, ir_node *n)
{
    Folded f;
    ir_node *r = constant_fold_node(c, n);
    EXPECT_NE(r, nullptr);
    f.node = r;
    if (!r || r == n)
        return f;
    EXPECT_EQ(r->opcode, (uint32_t)IR_OP_CONSTANT);
    f.folded = true;
    for (uint32_t i = 0; i < ir_type_lanes(r->type); ++i)
        f.lanes.push_back(ir_constant_element(r, i));
    return f;
}

} // namespace vornoc_test
