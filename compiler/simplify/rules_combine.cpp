// A vector combine rebuilt from the true sources of its lanes: lanes of one
// source (through one conversion) share one operand, structurally equal
// lanes share the first one's, and constant lanes merge into one constant.
#include <cstring>

#include "ir/ir_hash.h"
#include "simplify/algebraic_rules.h"

namespace {

const uint8_t UNUSED = simp::UNUSED_LANE;

struct lane_group {
    ir_node *node;
    ir_conversion_step step;
    uint8_t map[16];  // lane of V -> lane of node
    uint32_t first;
};

bool narrows(const ir_node *conv)
{
    return simp::size(conv) < simp::size(ir_node_operand(conv, 0));
}

// A group's value with V's type: the conversion applied at the source's
// lanes before the swizzle when that is the cheaper order, else after.
ir_node *group_value(ir_context *c, ir_node *v, const lane_group &g)
{
    simp::builder B{c, v->block};
    ir_node *s = g.node;
    const ir_node *cv = g.step.node;
    uint32_t l = simp::lanes(v);
    if (cv) {
        ir_type at_source = ir_type_with_lanes(cv->type, simp::lanes(s));
        bool first = narrows(cv) || (simp::size(s) == IR_SIZE_8 && ir_type_byte_size(at_source) <= 16);
        if (first) {
            ir_node *conv = simp::carries_rounding(cv->opcode) ? B.op1m(cv->opcode, at_source, cv->payload.u32[0], s)
                                                               : B.op1(cv->opcode, at_source, s);
            return B.swizzle(v->type, g.map, conv);
        }
    }
    bool own = simp::lanes(s) == l;
    for (uint32_t i = 0; i < l && own; ++i)
        own = g.map[i] == UNUSED || g.map[i] == i;
    ir_type pre = cv ? ir_type_with_lanes(s->type, l) : v->type;
    ir_node *sw = own && s->type == pre ? s : B.swizzle(pre, g.map, s);
    if (!cv)
        return sw;
    return simp::carries_rounding(cv->opcode) ? B.op1m(cv->opcode, v->type, cv->payload.u32[0], sw)
                                              : B.op1(cv->opcode, v->type, sw);
}

} // namespace

ir_node *simplify_vector_combine(ir_context *c, ir_node *v, int32_t keep_sources)
{
    if (!v || v->opcode != IR_OP_VECTOR_COMBINE || ir_type_is_wide(v->type))
        return v;
    uint32_t l = simp::lanes(v), count = ir_node_operand_count(v);
    lane_group groups[16];
    uint32_t ngroups = 0;
    uint8_t lane_group_of[16];
    memset(lane_group_of, UNUSED, 16);
    for (uint32_t i = 0; i < l; ++i) {
        if (v->payload.lanes[i] == UNUSED || v->payload.lanes[i] >= count)
            continue;
        uint32_t lane = i;
        ir_conversion_step step = {nullptr};
        ir_node *s = const_cast<ir_node *>(ir_trace_lane(v, &lane, &step, nullptr, 0));
        if (!s)
            continue;  // an unused lane of a swizzle: any value will do
        uint32_t most = l > simp::lanes(s) ? l : simp::lanes(s);
        if (most > ir_size_class_max_lanes(simp::size(s)) || lane >= 16)
            return v;
        uint32_t g = 0;
        for (; g < ngroups; ++g) {
            lane_group &k = groups[g];
            if (!ir_conversion_chains_equal(&step, &k.step))
                continue;
            if (s == k.node) {
                k.map[i] = (uint8_t)lane;
                break;
            }
            if (!keep_sources && s->opcode != IR_OP_CONSTANT && ir_lanes_equal(v, i, v, k.first, 5)) {
                k.map[i] = k.map[k.first];
                break;
            }
        }
        if (g == ngroups) {
            lane_group &k = groups[ngroups++];
            k.node = s;
            k.step = step;
            k.first = i;
            memset(k.map, UNUSED, 16);
            k.map[i] = (uint8_t)lane;
        }
        lane_group_of[i] = (uint8_t)g;
    }
    if (ngroups == 0)
        return v;
    // Plain constant groups become one constant holding their lanes in place.
    uint32_t constants = 0;
    for (uint32_t g = 0; g < ngroups; ++g)
        constants += groups[g].node->opcode == IR_OP_CONSTANT && !groups[g].step.node;
    if (constants > 1) {
        uint64_t values[16] = {};
        uint32_t into = UNUSED, kept = 0;
        uint8_t renumber[16];
        for (uint32_t g = 0; g < ngroups; ++g) {
            const lane_group &k = groups[g];
            if (k.node->opcode != IR_OP_CONSTANT || k.step.node) {
                renumber[g] = (uint8_t)kept;
                groups[kept++] = groups[g];
                continue;
            }
            for (uint32_t i = 0; i < l; ++i)
                if (k.map[i] != UNUSED)
                    values[i] = ir_constant_element(k.node, k.map[i]);
            if (into == UNUSED) {
                into = kept;
                groups[kept++] = k;
            }
            renumber[g] = (uint8_t)into;
        }
        ir_node *merged = alg::constant_of(c, v, v->type, l, values);
        if (!merged)
            return nullptr;
        lane_group &m = groups[into];
        m.node = merged;
        memset(m.map, UNUSED, 16);
        for (uint32_t i = 0; i < l; ++i)
            if (lane_group_of[i] != UNUSED) {
                lane_group_of[i] = renumber[lane_group_of[i]];
                if (lane_group_of[i] == into)
                    m.map[i] = (uint8_t)i;
            }
        ngroups = kept;
    }
    if (ngroups == 1)
        return simplify_node(c, group_value(c, v, groups[0]));
    bool same_map = ngroups == count;
    for (uint32_t i = 0; i < l && same_map; ++i)
        same_map = lane_group_of[i] == UNUSED || lane_group_of[i] == v->payload.lanes[i];
    ir_node *ops[16];
    for (uint32_t g = 0; g < ngroups; ++g) {
        ops[g] = keep_sources ? groups[g].node : group_value(c, v, groups[g]);
        if (!ops[g])
            return nullptr;
    }
    if (same_map) {
        bool same = true;
        for (uint32_t g = 0; g < ngroups && same && !keep_sources; ++g)
            same = ops[g] == ir_node_operand(v, g) || ir_nodes_equal(ops[g], ir_node_operand(v, g), 5, nullptr);
        if (same)
            return v;
    }
    uint8_t map[16];
    memset(map, UNUSED, 16);
    for (uint32_t i = 0; i < l; ++i)
        map[i] = lane_group_of[i];
    ir_payload p = simp::map_payload(map);
    return alg::direct(c, v, IR_OP_VECTOR_COMBINE, v->type, ngroups, ops, &p);
}
