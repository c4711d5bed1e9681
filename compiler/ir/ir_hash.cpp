/*
 * Computes 32-bit hashes of IR nodes and of single vector lanes, and decides whether two nodes or
 * two lanes compute the same value. The hashes are mostly plain sums and collide easily, so the
 * equality functions give the exact answer. Node functions work on whole values, while lane
 * functions first run ir_trace_lane to reach the node that really produces the lane. Both recurse
 * through operands with a growing depth: past the limit a hash turns into a constant, whereas
 * equality gives up and answers 0. Nodes are only read, and no state is kept between calls.
 */
#include "ir/ir_hash.h"

#include "support/hash_table.h"
#include "ir/ir.h"

namespace {

// Payload word 0 is read as a pointer here and in callee_of, so the opcode must be checked before
// either is called; other opcodes keep plain numbers in the same storage.
inline const ir_symbol *symbol_of(const ir_node *n) { return (const ir_symbol *)(uintptr_t)n->payload.words[0]; }
inline const ir_function *callee_of(const ir_node *n) { return (const ir_function *)(uintptr_t)n->payload.words[0]; }

// The clamp to 16 keeps loops over the result inside the 16 lane selectors.
uint32_t lanes_of(const ir_node *n)
{
    uint32_t lanes = ir_type_lanes(n->type);
    return lanes > 16 ? 16 : lanes;
}

// Zero is sticky: once either side is 0 the result is 0, so one operand that must not be hashed
// spoils the whole sum. A sum that wraps to exactly 0 has the same effect.
uint32_t add_or_absorb(uint32_t h, uint32_t d)
{
    return h && d ? h + d : 0;
}

// Different weights make swapped words change the sum: words 1 and 2 in the first two places give
// 1 + 4 = 5, the reverse gives 2 + 2 = 4. The extra words are read for the same opcodes as in
// ir_tex_params_equal, so equal parameters give equal sums; keep the two switches in step.
uint32_t texture_sum(const ir_node *n)
{
    const uint32_t *p = n->payload.u32;
    uint32_t t = p[IR_TEX_BARRIER] + 2 * p[IR_TEX_FORMAT] + 3 * p[IR_TEX_DIMENSION] + 5 * p[IR_TEX_WORD4];
    switch (n->opcode) {
    case IR_OP_TEX_DELTA: case IR_OP_TEX_GRDESC: case IR_OP_TEX_GRDESC_DER:
        return t + 7 * p[IR_TEX_WORD5];
    case IR_OP_TEX_TEX_GRD:
        return t + 9 * p[IR_TEX_WORD5] + 11 * p[IR_TEX_WORD6];
    default:
        return t;
    }
}

// Falls back to the node itself when there is no map, no entry or a null image. Only one lookup is
// made, so chains of mappings are not followed.
const ir_node *unmapped(const ptr_map *map, const ir_node *n)
{
    void *image = nullptr;
    if (map && ptr_map_find(map, n, &image) && image)
        return (const ir_node *)image;
    return n;
}

// For these opcodes ir_lanes_equal_depth may match different lane numbers, because a result lane
// depends on its operands only at that lane, or on a scalar operand.
int32_t is_lane_wise(uint32_t op)
{
    switch (op) {
    case IR_OP_ADD: case IR_OP_FADD: case IR_OP_FDIV: case IR_OP_FDIV_FAST: case IR_OP_FMUL: case IR_OP_FNEG:
    case IR_OP_FRCP: case IR_OP_FSUB: case IR_OP_MUL: case IR_OP_NEG: case IR_OP_SDIV: case IR_OP_SUB:
    case IR_OP_UDIV: case IR_OP_ATAN2PI: case IR_OP_ATANPI: case IR_OP_COS: case IR_OP_COSPI: case IR_OP_SIN:
    case IR_OP_SINPI: case IR_OP_TAN: case IR_OP_TANPI: case IR_OP_CBRT: case IR_OP_EXP: case IR_OP_EXP2:
    case IR_OP_LOG2: case IR_OP_POW: case IR_OP_POWN: case IR_OP_POWR: case IR_OP_SQRT: case IR_OP_SQRT_FAST:
    case IR_OP_AND: case IR_OP_ANDN: case IR_OP_NAND: case IR_OP_NOR: case IR_OP_NOT: case IR_OP_OR:
    case IR_OP_ORN: case IR_OP_XNOR: case IR_OP_XOR: case IR_OP_MAD24: case IR_OP_MUL24: case IR_OP_ASHR:
    case IR_OP_LSHR: case IR_OP_MUX: case IR_OP_ROTATE: case IR_OP_SHL: case IR_OP_FCLAMP_0_INF: case IR_OP_IDENTITY:
        return 1;
    default:
        return 0;
    }
}

} // namespace

// Sums the characters onto a seed of 1, so order does not matter: "ab" and "ba" both give 1 + 97 +
// 98 = 196. Null and empty names give 1. The cast to int8_t makes bytes above 127 count as
// negative whether or not plain char is signed. The result is never 0, which add_or_absorb would
// treat as unhashable.
uint32_t ir_name_hash(const char *name)
{
    uint32_t h = 1;
    for (const char *p = name; p && *p; ++p)
        h += (uint32_t)(int32_t)(int8_t)*p;
    return h ? h : 1;
}

uint32_t ir_node_leaf_hash(const ir_node *n)
{
    switch (n->opcode) {
    case IR_OP_ADDR_OF: case IR_OP_BUFFER_OF: case IR_OP_OFFSET_OF:
        return symbol_of(n) ? ir_name_hash(symbol_of(n)->name) : 1;
    // Lanes are added without weights, so <1, 2> and <2, 1> both hash to 3. A sum of 0, as for a
    // zero constant, becomes 1 to stay clear of the absorbing value.
    case IR_OP_CONSTANT: {
        uint32_t sum = 0;
        for (uint32_t i = 0; i < lanes_of(n); ++i)
            sum += (uint32_t)ir_constant_element(n, i);
        return sum ? sum : 1;
    }
    case IR_OP_UNDEF: case IR_OP_ALLOCA:
        return IR_HASH_LEAF;
    default:
        return 0;
    }
}

uint32_t ir_node_hash(const ir_node *n, uint32_t limit)
{
    return ir_node_hash_depth(n, 0, limit);
}

uint32_t ir_node_hash_depth(const ir_node *n, uint32_t depth, uint32_t limit)
{
    // The node at depth == limit is still hashed and its operands become 17 each. With limit 0, an
    // add of type T and opcode P with two operands gives T + P + 1 + 17 + 17, barring wraparound.
    if (limit < depth)
        return IR_HASH_BEYOND_LIMIT;
    uint32_t h = n->type;
    if (h)
        h += n->opcode + 1;
    uint32_t op = n->opcode;
    if (ir_op_is_conversion(op)) {
        h += 7 * n->payload.u32[0];
    } else if (op == IR_OP_ADDR_OF || op == IR_OP_BUFFER_OF || op == IR_OP_CONSTANT || op == IR_OP_OFFSET_OF ||
               op == IR_OP_PHI || op == IR_OP_ALLOCA) {
        h += ir_node_leaf_hash(n);
        // Returning before the operands are visited keeps a loop that closes through a phi from
        // being followed. The leaf hash of a phi is 0, so only type and opcode count.
        if (op == IR_OP_PHI)
            return h;
    } else if (op == IR_OP_SWIZZLE) {
        // The + 1 makes an unused selector, 255 or -1 as a signed byte, contribute 0. Selectors
        // {2, 0, 1} give 0*3 + 1*1 + 2*2 = 5. Lane 0 has weight 0, so its selector never shows in
        // the hash.
        for (uint32_t i = 0; i < lanes_of(n); ++i)
            h += i * (uint32_t)((int32_t)(int8_t)n->payload.lanes[i] + 1);
    } else if (op == IR_OP_VECTOR_COMBINE) {
        for (uint32_t i = 0; i < lanes_of(n); ++i)
            h += i * (uint32_t)(int32_t)(int8_t)n->payload.lanes[i];
    } else if (ir_op_is_texture(op)) {
        h += texture_sum(n);
    } else if (op == IR_OP_BARRIER || op == IR_OP_MEMORY_FENCE) {
        h += n->payload.u32[0] + 1;
    } else if (op == IR_OP_LOAD) {
        h += n->payload.u32[0];
    }
    // A zero absorbs every later term, so once zero the operands need no
    // hashing. The operands are gathered by index in one walk of the edge
    // list (summed in index order: a wrapped sum may pass through zero).
    if (!h)
        return 0;
    const ir_node *by_index[16];
    uint32_t count = 0, seen = 0;
    bool gathered = true;
    for (const ir_edge *e = n->operands; e; e = e->next_in) {
        if (ir_edge_is_phi_input(e))
            continue;
        ++count;
        // An index that is too large or repeated cannot go in the table, so the slower lookup by
        // ir_node_operand is used instead. The walk goes on because count must still cover the
        // remaining edges.
        if (e->word >= 16 || (seen >> e->word) & 1) {
            gathered = false;
            continue;
        }
        seen |= 1u << e->word;
        by_index[e->word] = ir_edge_source_node(e);
    }
    // Checks that the indices are exactly 0 to count - 1, so no unset table entry is read. Indices
    // 0 and 2 give count 2 and seen 5, not 3, and fail. If gathered still holds, count is at most
    // 16, which keeps the shift in range.
    gathered = gathered && seen == (1u << count) - 1;
    for (uint32_t i = 0; i < count; ++i) {
        const ir_node *operand = gathered ? by_index[i] : ir_node_operand(n, i);
        uint32_t d = operand ? ir_node_hash_depth(operand, depth + 1, limit) : 0;
        h = add_or_absorb(h, d);
        if (!h)
            return 0;
    }
    return h;
}

// Walks from value towards the node that supplies *lane, rewriting *lane as it goes. The caller
// must pass a step with a null node; the first conversion passed fills it, and a second one ends
// the walk and is returned. With stop nonzero only vector combines are looked through. A missing
// operand, an unused selector or 4096 steps without an end yield fallback.
const ir_node *ir_trace_lane(const ir_node *value, uint32_t *lane, ir_conversion_step *step, const ir_node *fallback,
                             uint32_t stop)
{
    const ir_node *n = value;
    for (uint32_t guard = 0; n && guard < 4096; ++guard) {
        uint32_t op = n->opcode;
        if (op == IR_OP_VECTOR_COMBINE) {
            // For a combine the selector names an operand, not a lane, and 255 means none. The
            // lane number carries over to that operand unless it is scalar, which has lane 0 only.
            uint8_t k = *lane < 16 ? n->payload.lanes[*lane] : 255;
            const ir_node *source = k != 255 ? ir_node_operand(n, k) : nullptr;
            if (!source)
                return fallback;
            if (ir_type_lanes(source->type) == 1)
                *lane = 0;
            n = source;
            continue;
        }
        if (stop)
            return n;
        if (ir_op_is_conversion(op) && !step->node) {
            step->node = n;
            n = ir_node_operand(n, 0);
            continue;
        }
        // A bitcast is passed only if both sides have the same size class, so that the lane number
        // keeps its meaning, and the source is not a pointer. Otherwise the bitcast itself is the
        // result.
        if (op == IR_OP_BITCAST && !step->node) {
            const ir_node *operand = ir_node_operand(n, 0);
            if (operand && ir_type_size_class(operand->type) == ir_type_size_class(n->type) &&
                ir_type_kind(operand->type) != IR_KIND_POINTER) {
                step->node = n;
                n = operand;
                continue;
            }
            return n;
        }
        // Here the selector names a lane of operand 0: with selectors {3, 1}, lane 0 continues as
        // lane 3 of the operand.
        if (op == IR_OP_SWIZZLE) {
            uint8_t l = *lane < 16 ? n->payload.lanes[*lane] : 255;
            if (l == 255) {
                *lane = 0;
                return fallback;
            }
            *lane = l & 15;
            n = ir_node_operand(n, 0);
            continue;
        }
        return n;
    }
    return fallback;
}

uint32_t ir_conversion_hash(const ir_conversion_step *step)
{
    const ir_node *n = step->node;
    if (!n)
        return 0;
    const ir_node *operand = ir_node_operand(n, 0);
    uint32_t h = (operand ? operand->type : 0) + n->opcode;
    if (n->opcode != IR_OP_BITCAST)
        h += n->payload.u32[0];
    return h;
}

// Two empty steps match, and an empty one never matches a filled one. Bitcasts need identical
// types on both sides; other conversions go through ir_type_same_element instead of comparing the
// type words.
int32_t ir_conversion_chains_equal(const ir_conversion_step *a, const ir_conversion_step *b)
{
    if (!a->node || !b->node)
        return !a->node && !b->node;
    if (a->node->opcode != b->node->opcode)
        return 0;
    const ir_node *oa = ir_node_operand(a->node, 0), *ob = ir_node_operand(b->node, 0);
    if (!oa || !ob)
        return 0;
    if (a->node->opcode == IR_OP_BITCAST)
        return a->node->type == b->node->type && oa->type == ob->type;
    return a->node->payload.u32[0] == b->node->payload.u32[0] && ir_type_same_element(a->node->type, b->node->type) &&
           ir_type_same_element(oa->type, ob->type);
}

uint32_t ir_lane_hash(const ir_node *value, uint32_t lane, uint32_t limit)
{
    return ir_lane_hash_depth(value, lane, 0, limit);
}

uint32_t ir_lane_hash_depth(const ir_node *value, uint32_t lane, uint32_t depth, uint32_t limit)
{
    if (limit < depth)
        return IR_HASH_BEYOND_LIMIT;
    ir_conversion_step step = {nullptr};
    const ir_node *s = ir_trace_lane(value, &lane, &step, nullptr, 0);
    // A lane that traces to nothing hashes like an undefined value. This test must come first,
    // since s may be null below.
    if (!s || s->opcode == IR_OP_UNDEF)
        return IR_HASH_LEAF;
    if (ir_op_is_volatile_or_atomic(s->opcode))
        return 0;
    uint32_t h = s->type;
    if (step.node) {
        uint32_t ch = ir_conversion_hash(&step);
        h = h && ch ? h + ch : 0;
    }
    uint32_t op = s->opcode;
    // Doubling makes operand order count, unlike in ir_node_hash_depth: from 5, hashes 3 then 4
    // give 13 and 30, while 4 then 3 give 14 and 31. Operands are taken at lane 0 whatever lane
    // was asked for, so different lanes of one add can share a hash and ir_lanes_equal must tell
    // them apart.
    auto operands_lane0 = [&](uint32_t acc) {
        uint32_t count = ir_node_operand_count(s);
        for (uint32_t i = 0; i < count; ++i) {
            const ir_node *operand = ir_node_operand(s, i);
            uint32_t e = operand ? ir_lane_hash_depth(operand, 0, depth + 1, limit) : 0;
            if (acc && e)
                acc = 2 * acc + e;
        }
        return acc;
    };
    if (ir_op_is_comparison(op)) {
        const ir_node *operand = ir_node_operand(s, 0);
        h += op + s->payload.u32[0] + (operand ? operand->type : 0);
        return operands_lane0(h + op);
    }
    // A conversion arrives here only after the trace has already spent its one step on an earlier
    // one, so it is hashed as a step of its own. The operand is followed at the traced lane, not
    // at lane 0.
    if (ir_op_is_conversion(op) || op == IR_OP_BITCAST) {
        if (op != IR_OP_BITCAST) {
            ir_conversion_step own = {s};
            h += ir_conversion_hash(&own);
        }
        const ir_node *operand = ir_node_operand(s, 0);
        uint32_t e = operand ? ir_lane_hash_depth(operand, lane, depth + 1, limit) : 0;
        return h && e ? h + e : 0;
    }
    switch (op) {
    case IR_OP_ADDR_OF: case IR_OP_UNDEF: case IR_OP_ALLOCA:
        return h + ir_node_leaf_hash(s);
    // Arguments are left out, so all calls to one callee with the same result type collide;
    // ir_lanes_equal_depth compares the arguments.
    case IR_OP_CALL: {
        uint32_t e = ir_name_hash(callee_of(s) ? callee_of(s)->name : "");
        return h ? h + e : 0;
    }
    case IR_OP_CONSTANT: {
        uint32_t v = lane < lanes_of(s) ? (uint32_t)ir_constant_element(s, lane) : 0;
        uint32_t r = h + v;
        return r ? r : 1;
    }
    case IR_OP_BARRIER: case IR_OP_MEMORY_FENCE:
        return s->payload.u32[0] == 0xffffffffu ? 0 : h + op + s->payload.u32[0] + 1;
    default:
        return operands_lane0(h + op);
    }
}

// Writes all 16 entries, with 0 past the node's last lane. Scalar operands supply lane 0 to every
// result lane: for a vector v and a scalar s, out[2] is the opcode plus the hashes of v at lane 2
// and s at lane 0. Each operand starts at depth 0, so limit counts from the operands, not from the
// node.
void ir_node_lane_hashes(const ir_node *n, uint32_t out[16], uint32_t limit)
{
    uint32_t count = ir_node_operand_count(n);
    for (uint32_t i = 0; i < 16; ++i) {
        if (i >= lanes_of(n)) {
            out[i] = 0;
            continue;
        }
        uint32_t h = n->opcode;
        for (uint32_t k = 0; k < count; ++k) {
            const ir_node *operand = ir_node_operand(n, k);
            uint32_t lane = operand && ir_type_lanes(operand->type) == 1 ? 0 : i;
            uint32_t e = operand ? ir_lane_hash(operand, lane, limit) : 0;
            h = add_or_absorb(h, e);
        }
        out[i] = h;
    }
}

// Tests inclusion by source pointer, ignoring order and repeats; an empty list is within any
// other. The caller asks in both directions to get set equality.
static int32_t deps_within(const ir_node *a, const ir_node *b)
{
    for (const ir_edge *e = a->deps; e; e = e->next_in) {
        int32_t found = 0;
        for (const ir_edge *f = b->deps; f && !found; f = f->next_in)
            found = f->source == e->source;
        if (!found)
            return 0;
    }
    return 1;
}

// Only the opcode of a selects the rule, so callers compare opcodes first. Distinct volatile or
// atomic nodes never match, even when they look alike.
int32_t ir_nodes_same_memory_deps(const ir_node *a, const ir_node *b)
{
    if (a->type != b->type || ir_op_is_volatile_or_atomic(a->opcode) || ir_op_is_volatile_or_atomic(b->opcode))
        return 0;
    uint32_t op = a->opcode;
    // Dependencies matter only for opcodes between these two enumerators, so the test relies on
    // their order in the enum. The three named exceptions lie within the range but skip the
    // dependency check.
    if (op < IR_OP_ALD_VAR || op > IR_OP_VOLATILE_STORE || op == IR_OP_ALLOCA || op == IR_OP_LEA || op == IR_OP_LEA_TEX)
        return 1;
    if (ir_node_is_ordered(a) != ir_node_is_ordered(b))
        return 0;
    if (!deps_within(a, b) || !deps_within(b, a))
        return 0;
    return !ir_node_is_ordered(a) || a->block == b->block;
}

int32_t ir_tex_params_equal(const ir_node *a, const ir_node *b)
{
    const uint32_t *p = a->payload.u32, *q = b->payload.u32;
    if (p[IR_TEX_BARRIER] != q[IR_TEX_BARRIER] || p[IR_TEX_FORMAT] != q[IR_TEX_FORMAT] ||
        p[IR_TEX_DIMENSION] != q[IR_TEX_DIMENSION] || p[IR_TEX_WORD4] != q[IR_TEX_WORD4])
        return 0;
    switch (a->opcode) {
    case IR_OP_TEX_DELTA: case IR_OP_TEX_GRDESC: case IR_OP_TEX_GRDESC_DER:
        return p[IR_TEX_WORD5] == q[IR_TEX_WORD5];
    case IR_OP_TEX_TEX_GRD:
        return p[IR_TEX_WORD5] == q[IR_TEX_WORD5] && p[IR_TEX_WORD6] == q[IR_TEX_WORD6];
    default:
        return 1;
    }
}

int32_t ir_nodes_equal(const ir_node *a, const ir_node *b, uint32_t limit, const ptr_map *map)
{
    return ir_nodes_equal_depth(a, b, 0, limit, map);
}

int32_t ir_nodes_equal_depth(const ir_node *a, const ir_node *b, uint32_t depth, uint32_t limit, const ptr_map *map)
{
    // The depth test precedes the identity test, so even one and the same node fails beyond the
    // limit. With limit 1, two distinct operands at depth 1 that have operands of their own cannot
    // match.
    if (depth > limit || a->opcode != b->opcode)
        return 0;
    // Identity has to be tested before the memory rule, which would reject a volatile node
    // compared with itself.
    if (a == b)
        return 1;
    if (!ir_nodes_same_memory_deps(a, b))
        return 0;
    uint32_t op = a->opcode;
    const ir_node *oa0 = ir_node_operand(a, 0), *ob0 = ir_node_operand(b, 0);
    if (ir_op_is_comparison(op) || op == IR_OP_BARRIER || op == IR_OP_MEMORY_FENCE) {
        if (a->payload.u32[0] != b->payload.u32[0])
            return 0;
    } else if (op == IR_OP_BITCAST) {
        if (!oa0 || !ob0 || oa0->type != ob0->type)
            return 0;
    } else if (ir_op_is_conversion(op)) {
        if (a->payload.u32[0] != b->payload.u32[0] || !oa0 || !ob0 || oa0->type != ob0->type)
            return 0;
    } else if (op == IR_OP_ADDR_OF || op == IR_OP_BUFFER_OF || op == IR_OP_OFFSET_OF || op == IR_OP_CALL) {
        if (a->payload.words[0] != b->payload.words[0])
            return 0;
    } else if (op == IR_OP_CONSTANT) {
        if (!ir_constants_equal(a, b))
            return 0;
    } else if (op == IR_OP_GETPARAM || op == IR_OP_GETRESULT || op == IR_OP_LOAD) {
        if (a->payload.u32[0] != b->payload.u32[0])
            return 0;
    } else if (op == IR_OP_SWIZZLE || op == IR_OP_VECTOR_COMBINE) {
        for (uint32_t i = 0; i < lanes_of(a); ++i)
            if (a->payload.lanes[i] != b->payload.lanes[i])
                return 0;
    } else if (ir_op_is_texture(op)) {
        // Two distinct phis or allocas, handled next, are never equal; for phis this also ends
        // recursion around loops.
        if (!ir_tex_params_equal(a, b))
            return 0;
    } else if (op == IR_OP_PHI || op == IR_OP_ALLOCA) {
        return 0;
    }
    uint32_t count = ir_node_operand_count(a);
    if (count != ir_node_operand_count(b))
        return 0;
    // Operands are compared index by index, so a + b and b + a differ here although their node
    // hashes agree. The map is applied to operands only, not to the two nodes the caller passed
    // in.
    for (uint32_t i = 0; i < count; ++i) {
        const ir_node *x = ir_node_operand(a, i), *y = ir_node_operand(b, i);
        if (!x || !y)
            return 0;
        x = unmapped(map, x);
        y = unmapped(map, y);
        if (!ir_nodes_equal_depth(x, y, depth + 1, limit, map))
            return 0;
    }
    return 1;
}

int32_t ir_lanes_equal(const ir_node *a, uint32_t lane_a, const ir_node *b, uint32_t lane_b, uint32_t limit)
{
    return ir_lanes_equal_depth(a, lane_a, b, lane_b, 0, limit);
}

int32_t ir_lanes_equal_depth(const ir_node *a, uint32_t lane_a, const ir_node *b, uint32_t lane_b, uint32_t depth,
                             uint32_t limit)
{
    ir_conversion_step sa = {nullptr}, sb = {nullptr};
    const ir_node *x = ir_trace_lane(a, &lane_a, &sa, nullptr, 0);
    const ir_node *y = ir_trace_lane(b, &lane_b, &sb, nullptr, 0);
    if (depth > limit)
        return 0;
    // Two lanes that both trace to nothing count as equal.
    if (!x)
        return !y;
    if (!y || !ir_conversion_chains_equal(&sa, &sb) || x->opcode != y->opcode)
        return 0;
    if (x == y && lane_a == lane_b)
        return 1;
    if (!ir_nodes_same_memory_deps(x, y))
        return 0;
    uint32_t op = x->opcode;
    int32_t same_lane = lane_a == lane_b;
    const ir_node *x0 = ir_node_operand(x, 0), *y0 = ir_node_operand(y, 0);
    int32_t compare_operands;
    // Lane-wise opcodes need no equal lane numbers: lane 0 of <5, 9> + <1, 2> matches lane 1 of
    // <7, 5> + <2, 1>, as both are 5 + 1. Opcodes in none of these branches, phis among them, are
    // unequal unless the identity test above matched.
    if (is_lane_wise(op) || op == IR_OP_SUBVECTOR_UPDATE)
        compare_operands = 1;
    else if (ir_op_is_comparison(op))
        compare_operands = x->payload.u32[0] == y->payload.u32[0];
    else if (op == IR_OP_BITCAST)
        compare_operands = same_lane && x0 && y0 && x0->type == y0->type;
    else if (ir_op_is_conversion(op))
        compare_operands = x->payload.u32[0] == y->payload.u32[0] && x0 && y0 && x0->type == y0->type;
    else if (op == IR_OP_ALD_VAR || op == IR_OP_FLD_VAR || op == IR_OP_LEA || op == IR_OP_SLD_VAR || op == IR_OP_ULD_VAR)
        compare_operands = same_lane;
    else if (op == IR_OP_CONSTANT)
        return lane_a < lanes_of(x) && lane_b < lanes_of(y) &&
               ir_constant_element(x, lane_a) == ir_constant_element(y, lane_b);
    else if (op == IR_OP_CALL || op == IR_OP_ADDR_OF)
        compare_operands = same_lane && x->payload.words[0] == y->payload.words[0];
    else if (op == IR_OP_GETPARAM || op == IR_OP_GETRESULT || op == IR_OP_LOAD)
        compare_operands = same_lane && x->payload.u32[0] == y->payload.u32[0];
    else
        return 0;
    if (!compare_operands)
        return 0;
    uint32_t count = ir_node_operand_count(x);
    if (count != ir_node_operand_count(y))
        return 0;
    for (uint32_t i = 0; i < count; ++i) {
        const ir_node *p = ir_node_operand(x, i), *q = ir_node_operand(y, i);
        if (!p || !q)
            return 0;
        uint32_t lp = lane_a, lq = lane_b;
        uint32_t np = ir_type_lanes(p->type), nq = ir_type_lanes(q->type);
        // Operands whose lane count differs from the result's are accepted only when scalar, such
        // as one shift amount for a whole vector; both sides then read lane 0. For other widths
        // the lane number has no known counterpart.
        if (np == nq && np != ir_type_lanes(x->type)) {
            if (np != 1)
                return 0;
            lp = lq = 0;
        }
        if (!ir_lanes_equal_depth(p, lp, q, lq, depth + 1, limit))
            return 0;
    }
    return 1;
}

// Walks both edge lists in step, skipping edges that are not phi inputs. Inputs must come in the
// same order, so the same pairs listed differently give 0. Incoming values are compared to depth 2
// without a map. Two phis with no inputs are equal; their own types and blocks are not looked at.
int32_t ir_phi_inputs_equal(const ir_node *a, const ir_node *b)
{
    const ir_edge *e = a->operands, *f = b->operands;
    for (;;) {
        while (e && !ir_edge_is_phi_input(e))
            e = e->next_in;
        while (f && !ir_edge_is_phi_input(f))
            f = f->next_in;
        if (!e || !f)
            return !e && !f;
        const ir_edge *ce = ir_edge_phi_cfg_edge(e), *cf = ir_edge_phi_cfg_edge(f);
        if (!ce || !cf || ce->source != cf->source)
            return 0;
        if (!ir_nodes_equal_depth(ir_edge_source_node(e), ir_edge_source_node(f), 0, 2, nullptr))
            return 0;
        e = e->next_in;
        f = f->next_in;
    }
}
