// A vector combine rebuilt from the true sources of its lanes: lanes of one
// source (through one conversion) share one operand, structurally equal
// lanes share the first one's, and constant lanes merge into one constant.
#include <cstring>

#include "ir/ir_hash.h"
#include "simplify/algebraic_rules.h"
#include "simplify/swizzle_legal.h"

namespace {

const uint8_t UNUSED = simp::UNUSED_LANE;

struct lane_group {
    ir_node *node;
    ir_conversion_step step;
    uint8_t map[16];  // lane of V -> lane of node
    uint32_t first;
};

bool legalised(const ir_context *c) { return ir_state_has(c, IR_STATE_AFTER_LEGALIZE_SWIZZLE) != 0; }

// Once swizzles have been legalised, a rule may build only swizzles the
// hardware performs.
bool may_swizzle(const ir_context *c, ir_type t, const uint8_t map[16], const ir_node *x)
{
    if (!legalised(c))
        return true;
    swizzle_mask m;
    memcpy(m.lanes, map, 16);
    for (uint32_t i = ir_type_lanes(t); i < 16; ++i)
        m.lanes[i] = UNUSED;
    return swizzle_mask_is_legal(m, t, simp::lanes(x)) != 0;
}

bool narrows(const ir_node *conv)
{
    return simp::size(conv) < simp::size(ir_node_operand(conv, 0));
}

// A group's value with V's type: the conversion applied at the source's
// lanes before the swizzle when that is the cheaper order, else after.
// Null out of memory; V itself when the swizzle it needs is not legal.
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
            if (!may_swizzle(c, v->type, g.map, s))
                return v;
            ir_node *conv = simp::carries_rounding(cv->opcode) ? B.op1m(cv->opcode, at_source, cv->payload.u32[0], s)
                                                               : B.op1(cv->opcode, at_source, s);
            return B.swizzle(v->type, g.map, conv);
        }
    }
    bool own = simp::lanes(s) == l;
    for (uint32_t i = 0; i < l && own; ++i)
        own = g.map[i] == UNUSED || g.map[i] == i;
    ir_type pre = cv ? ir_type_with_lanes(s->type, l) : v->type;
    own = own && s->type == pre;
    if (!own && !may_swizzle(c, pre, g.map, s))
        return v;
    ir_node *sw = own ? s : B.swizzle(pre, g.map, s);
    if (!cv)
        return sw;
    return simp::carries_rounding(cv->opcode) ? B.op1m(cv->opcode, v->type, cv->payload.u32[0], sw)
                                              : B.op1(cv->opcode, v->type, sw);
}

// Both nodes wait on the same memory operations: otherwise two loads of
// one address may see different stores.
bool same_deps(const ir_node *a, const ir_node *b)
{
    for (int pass = 0; pass < 2; ++pass) {
        for (const ir_edge *e = a->deps; e; e = e->next_in) {
            const ir_edge *f = b->deps;
            while (f && f->source != e->source)
                f = f->next_in;
            if (!f)
                return false;
        }
        const ir_node *t = a;
        a = b;
        b = t;
    }
    return true;
}

bool plain_load(const ir_node *n)
{
    return n->opcode == IR_OP_LOAD && !ir_node_is_ordered(n) && ir_node_operand_count(n) == 1 &&
           ir_node_operand(n, 0);
}

// Address computations known to give one address; bounded in depth.
bool same_address(const ir_node *a, const ir_node *b, uint32_t depth)
{
    if (a == b)
        return true;
    if (depth > 5 || a->opcode != b->opcode || a->type != b->type)
        return false;
    switch (a->opcode) {
    case IR_OP_ADDR_OF:
        return a->payload.words[0] == b->payload.words[0];
    case IR_OP_CONSTANT:
        return ir_constants_equal(a, b) != 0;
    case IR_OP_ADD:
        return ir_node_operand_count(a) == 2 && ir_node_operand_count(b) == 2 &&
               same_address(ir_node_operand(a, 0), ir_node_operand(b, 0), depth + 1) &&
               same_address(ir_node_operand(a, 1), ir_node_operand(b, 1), depth + 1);
    case IR_OP_LOAD:
        return plain_load(a) && plain_load(b) && same_deps(a, b) &&
               same_address(ir_node_operand(a, 0), ir_node_operand(b, 0), depth + 1);
    default:
        return false;
    }
}

// Two loads of elements of one type from one address in one space: lane j
// of either is the same element.
bool same_memory(const ir_node *s, const ir_node *g)
{
    if (!plain_load(s) || !plain_load(g) || !same_deps(s, g) ||
        ir_type_with_lanes(s->type, 1) != ir_type_with_lanes(g->type, 1))
        return false;
    const ir_node *p = ir_node_operand(s, 0), *q = ir_node_operand(g, 0);
    return ir_type_address_space(p->type) == ir_type_address_space(q->type) && same_address(p, q, 0);
}

bool plain_constant(const lane_group &g) { return g.node->opcode == IR_OP_CONSTANT && !g.step.node; }

// A choice between two constants in some lanes and a constant in others is
// one choice between two constants: the condition's other lanes pick
// between equal elements.
bool fold_constant_into_mux(ir_context *c, ir_node *v, lane_group *groups, uint32_t &ngroups, uint8_t *lane_group_of)
{
    uint32_t m = 0, k = 0;
    while (m < ngroups) {
        const lane_group &g = groups[m];
        if (g.node->opcode == IR_OP_MUX && !g.step.node && ir_node_operand_count(g.node) == 3 &&
            alg::is_const(ir_node_operand(g.node, 0)) && alg::is_const(ir_node_operand(g.node, 1)))
            break;
        ++m;
    }
    while (k < ngroups && !plain_constant(groups[k]))
        ++k;
    if (m == ngroups || k == ngroups)
        return true;
    const lane_group &mg = groups[m], &kg = groups[k];
    ir_node *mux = mg.node, *a = ir_node_operand(mux, 0), *b = ir_node_operand(mux, 1), *cond = ir_node_operand(mux, 2);
    uint32_t l = simp::lanes(v), ml = simp::lanes(mux);
    ir_type ct = ir_type_with_lanes(cond->type, l);
    uint64_t va[16] = {}, vb[16] = {};
    uint8_t cmap[16];
    memset(cmap, UNUSED, 16);
    for (uint32_t i = 0; i < l; ++i) {
        if (mg.map[i] != UNUSED) {
            uint32_t j = mg.map[i];
            va[i] = ir_constant_element(a, simp::lanes(a) == 1 ? 0 : j);
            vb[i] = ir_constant_element(b, simp::lanes(b) == 1 ? 0 : j);
            cmap[i] = (uint8_t)(simp::lanes(cond) == 1 ? 0 : j);
        } else if (kg.map[i] != UNUSED) {
            va[i] = vb[i] = ir_constant_element(kg.node, kg.map[i]);
        }
    }
    bool own = simp::lanes(cond) == l && ml == l;
    for (uint32_t i = 0; i < l && own; ++i)
        own = cmap[i] == UNUSED || cmap[i] == i;
    if (!own && !may_swizzle(c, ct, cmap, cond))
        return true;
    simp::builder B{c, v->block};
    ir_node *ca = alg::constant_of(c, v, v->type, l, va);
    ir_node *cb = ca ? alg::constant_of(c, v, v->type, l, vb) : nullptr;
    if (!cb)
        return false;
    ir_node *sc = own ? cond : B.swizzle(ct, cmap, cond);
    ir_node *ops[3] = {ca, cb, sc};
    ir_node *nm = sc ? alg::direct(c, v, IR_OP_MUX, v->type, 3, ops) : nullptr;
    if (!nm)
        return false;
    // The choice takes the lower group's place; the other group goes.
    uint32_t into = m < k ? m : k, gone = m < k ? k : m;
    lane_group &t = groups[into];
    t.node = nm;
    t.step.node = nullptr;
    t.first = mg.first < kg.first ? mg.first : kg.first;
    memset(t.map, UNUSED, 16);
    for (uint32_t i = 0; i < l; ++i) {
        uint8_t g = lane_group_of[i];
        if (g == UNUSED)
            continue;
        if (g == m || g == k) {
            lane_group_of[i] = (uint8_t)into;
            t.map[i] = (uint8_t)i;
        } else if (g > gone) {
            lane_group_of[i] = (uint8_t)(g - 1);
        }
    }
    for (uint32_t g = gone; g + 1 < ngroups; ++g)
        groups[g] = groups[g + 1];
    --ngroups;
    return true;
}

} // namespace

ir_node *simplify_vector_combine(ir_context *c, ir_node *v, int32_t keep_sources)
{
    if (!v || v->opcode != IR_OP_VECTOR_COMBINE || ir_type_is_wide(v->type))
        return v;
    uint32_t l = simp::lanes(v), count = ir_node_operand_count(v);
    // A load being built has not yet received its ordering.
    bool building = c->module && c->module->in_construction;
    lane_group groups[16];
    uint32_t ngroups = 0;
    uint8_t lane_group_of[16];
    memset(lane_group_of, UNUSED, 16);
    for (uint32_t i = 0; i < l; ++i) {
        if (v->payload.lanes[i] == UNUSED || v->payload.lanes[i] >= count)
            continue;
        uint32_t lane = i;
        ir_conversion_step step = {nullptr};
        // Kept sources stand as operands as they are, so their lanes must
        // stay in place: the trace crosses combines only.
        ir_node *s = const_cast<ir_node *>(ir_trace_lane(v, &lane, &step, nullptr, keep_sources ? 1 : 0));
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
            if (!keep_sources && !building && same_memory(s, k.node)) {
                if (lane >= simp::lanes(k.node))
                    k.node = s;
                k.map[i] = (uint8_t)lane;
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
    if (!fold_constant_into_mux(c, v, groups, ngroups, lane_group_of))
        return nullptr;
    if (ngroups == 1) {
        ir_node *r = group_value(c, v, groups[0]);
        return r == v || legalised(c) ? r : simplify_node(c, r);
    }
    bool same_map = ngroups == count;
    for (uint32_t i = 0; i < l && same_map; ++i)
        same_map = lane_group_of[i] == UNUSED || lane_group_of[i] == v->payload.lanes[i];
    ir_node *ops[16];
    for (uint32_t g = 0; g < ngroups; ++g) {
        ops[g] = keep_sources ? groups[g].node : group_value(c, v, groups[g]);
        if (!ops[g] || ops[g] == v)
            return ops[g];
    }
    if (same_map) {
        bool same = true;
        // Kept sources are V's operands themselves or sources reached
        // through an operand combine, which the rebuild takes out.
        for (uint32_t g = 0; g < ngroups && same; ++g)
            same = ops[g] == ir_node_operand(v, g) ||
                   (!keep_sources && ir_nodes_equal(ops[g], ir_node_operand(v, g), 5, nullptr));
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
