// Narrowing by repeated lanes: a lane-wise operation on swizzles whose
// result lanes repeat the same operand lanes is done once per distinct
// combination and spread back; a swizzle of a swizzle becomes one.
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/lane_maps.h"
#include "passes/passes.h"
#include "simplify/swizzle_legal.h"

namespace {

const uint8_t UNUSED = SWIZZLE_UNUSED;

int32_t constant_is_splat(const ir_node *n)
{
    for (uint32_t i = 1; i < lanes_of(n); ++i)
        if (ir_constant_element(n, i) != ir_constant_element(n, 0))
            return 0;
    return 1;
}

// The rebuilt node, N itself when it is left, NULL out of memory.
ir_node *shrink_lanewise(ir_context *c, ir_node *n)
{
    uint32_t count = ir_node_operand_count(n);
    if (count == 0 || count > 2)
        return n;
    ir_node *ops[2] = {ir_node_operand(n, 0), count > 1 ? ir_node_operand(n, 1) : nullptr};
    uint32_t lanes = lanes_of(ops[0]);
    uint8_t maps[2][16];
    ir_node *sources[2];
    for (uint32_t k = 0; k < count; ++k) {
        if (lanes_of(ops[k]) != lanes)
            return n;
        memset(maps[k], UNUSED, 16);
        if (ops[k]->opcode == IR_OP_SWIZZLE) {
            memcpy(maps[k], ops[k]->payload.lanes, 16);
            sources[k] = ir_node_operand(ops[k], 0);
        } else if (ops[k]->opcode == IR_OP_CONSTANT && constant_is_splat(ops[k])) {
            memset(maps[k], 0, lanes);
            sources[k] = ops[k];
        } else {
            return n;
        }
    }
    if (n->opcode != IR_OP_BITCAST && lanes != lanes_of(n))
        return n;
    uint8_t compact[16], first_lane[16];
    memset(compact, UNUSED, 16);
    uint32_t distinct = 0;
    for (uint32_t i = 0; i < lanes; ++i) {
        uint32_t k = 0;
        for (; k < distinct; ++k) {
            uint32_t j = first_lane[k], same = 1;
            for (uint32_t o = 0; o < count; ++o)
                same &= maps[o][i] == maps[o][j];
            if (same)
                break;
        }
        if (k == distinct)
            first_lane[distinct++] = (uint8_t)i;
        compact[i] = (uint8_t)k;
    }
    if (distinct == lanes)
        return n;
    uint32_t new_lanes = distinct;
    uint8_t spread[16];
    memcpy(spread, compact, 16);
    if (n->opcode == IR_OP_BITCAST) {
        uint32_t from = ir_type_size_class(ops[0]->type), to = ir_type_size_class(n->type);
        if (from < to && !ir_swizzle_is_aligned_groups(maps[0], to - from))
            return n;
        if (from != to) {
            ir_swizzle_convert(compact, from, to, spread);
            new_lanes = ir_size_class_bytes(from) * distinct / ir_size_class_bytes(to);
            if (new_lanes == 0 || ir_size_class_bytes(from) * distinct % ir_size_class_bytes(to))
                return n;
        }
    }
    uint8_t picks[2][16];
    for (uint32_t o = 0; o < count; ++o) {
        memset(picks[o], UNUSED, 16);
        for (uint32_t k = 0; k < distinct; ++k)
            picks[o][k] = maps[o][first_lane[k]];
    }
    if (ir_state_has(c, IR_STATE_AFTER_LEGALIZE_SWIZZLE)) {
        if (!swizzle_mask_is_legal(lane_mask_of(spread), n->type, new_lanes))
            return n;
        for (uint32_t o = 0; o < count; ++o)
            if (!swizzle_mask_is_legal(lane_mask_of(picks[o]), ir_type_with_lanes(ops[o]->type, distinct),
                                       lanes_of(sources[o])))
                return n;
    }
    ir_block *b = n->block;
    ir_node *packed[2] = {nullptr, nullptr};
    for (uint32_t o = 0; o < count; ++o)
        if (!(packed[o] = lane_swizzle(c, b, ir_type_with_lanes(ops[o]->type, distinct), picks[o], sources[o])))
            return nullptr;
    ir_type t = ir_type_with_lanes(n->type, new_lanes);
    ir_node *op = count == 1 ? ir_new_op1_mod(c, b, n->opcode, t, n->payload.u32[0], packed[0])
                             : ir_new_op2_mod(c, b, n->opcode, t, n->payload.u32[0], packed[0], packed[1]);
    return op ? lane_swizzle(c, b, n->type, spread, op) : nullptr;
}

ir_node *merge_swizzles(ir_context *c, ir_node *n)
{
    ir_node *inner = ir_node_operand(n, 0);
    if (inner->opcode != IR_OP_SWIZZLE)
        return n;
    uint8_t map[16];
    memset(map, UNUSED, 16);
    for (uint32_t i = 0; i < lanes_of(n); ++i) {
        uint8_t k = n->payload.lanes[i];
        map[i] = k == UNUSED || k >= 16 ? UNUSED : inner->payload.lanes[k];
    }
    return lane_swizzle(c, n->block, n->type, map, ir_node_operand(inner, 0));
}

} // namespace

int32_t shrink_nodes(pass_context *pass)
{
    ir_context *c = pass->context;
    ir_function *f = pass->function;
    ir_block_iter blocks;
    if (!f->cfg->entry)
        return 1;
    if (!ir_block_iter_init_rpo(pass->pool, f, &blocks))
        return 0;
    for (ir_block *b = ir_block_iter_next(&blocks); b; b = ir_block_iter_next(&blocks)) {
        ir_node_iter it;
        if (!ir_node_iter_init(pass->pool, b, &it))
            return 0;
        for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it)) {
            if (n->list_state == IR_LIST_UNUSED || n->block != b)
                continue;
            ir_node *to = n;
            if (n->opcode == IR_OP_SWIZZLE)
                to = merge_swizzles(c, n);
            else if (n->opcode == IR_OP_BITCAST || ir_op_is_lanewise(n))
                to = shrink_lanewise(c, n);
            if (!to)
                return 0;
            ir_node_replace_uses(n, to);
        }
        if (!ir_function_sweep_dead(f))
            return 0;
    }
    return 1;
}
