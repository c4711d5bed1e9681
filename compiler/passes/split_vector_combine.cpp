// Vector combine splitting: a combine whose users read disjoint groups of
// its lanes becomes one smaller combine per group, so that no register
// holds lanes that unrelated users never share.
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/lane_maps.h"
#include "passes/passes.h"
#include "simplify/simplify.h"

namespace {

// Walks the function in reverse postorder, folding swizzles and handing vector combines to split.
// split first gathers the users and joins the lane sets they read into disjoint groups without
// touching the graph, so it can give up at any point of that stage. It then builds a value per
// group with build_group and repeats the users that read lanes over the value of their group.
// Because build_group puts lanes back at their old positions, in a vector of the old width, the
// users' lane maps carry over unchanged.
const uint8_t UNUSED = SWIZZLE_UNUSED;

// One per user edge. The swizzle may read the combine through a conversion, which then has to be
// rebuilt along with it.
struct user_ref {
    ir_node *conversion;  // none for a SWIZZLE user
    ir_node *swizzle;
};

// Bit i is set when lane i of the combine is read; an index of lanes or more adds nothing.
uint32_t lanes_read(const ir_node *swizzle, uint32_t lanes)
{
    uint32_t m = 0;
    for (uint32_t i = 0; i < lanes_of(swizzle); ++i)
        if (swizzle->payload.lanes[i] < lanes)
            m |= 1u << swizzle->payload.lanes[i];
    return m;
}

// The new value for the lanes of one group: a combine of the operands'
// lanes, spread back to the old lane positions.
ir_node *build_group(ir_context *c, ir_node *n, uint32_t group)
{
    uint32_t lanes = lanes_of(n), count = ir_node_operand_count(n), size = 0;
    uint8_t members[16], back[16];
    memset(back, UNUSED, 16);
    // members goes from packed lane to old lane, and back the other way: group 0b1010 gives
    // members {1, 3}, back[1] = 0 and back[3] = 1.
    for (uint32_t i = 0; i < lanes; ++i)
        if ((group >> i) & 1) {
            back[i] = (uint8_t)size;
            members[size++] = (uint8_t)i;
        }
    ir_type t = ir_type_with_lanes(n->type, size);
    ir_node *parts[16];
    uint8_t map[16];
    memset(map, UNUSED, 16);
    uint32_t k = 0;
    for (uint32_t o = 0; o < count && o < 16; ++o) {
        uint8_t pick[16];
        memset(pick, UNUSED, 16);
        int32_t provides = 0;
        ir_node *source = ir_node_operand(n, o);
        const uint8_t *through = nullptr;
        // A swizzle feeding the combine is composed into pick, so the new part reads that
        // swizzle's source directly.
        if (source->opcode == IR_OP_SWIZZLE) {
            through = source->payload.lanes;
            source = ir_node_operand(source, 0);
        }
        // payload.lanes[i] names the operand that gives lane i, and the lane is taken from the
        // same position i in that operand. k numbers the parts kept, as operands that give nothing
        // to this group are dropped.
        for (uint32_t j = 0; j < size; ++j)
            if (n->payload.lanes[members[j]] == o) {
                pick[j] = through ? through[members[j]] : members[j];
                map[j] = (uint8_t)k;
                provides = 1;
            }
        if (!provides)
            continue;
        if (!(parts[k] = lane_swizzle(c, n->block, ir_type_with_lanes(ir_node_operand(n, o)->type, size), pick,
                                      source)))
            return nullptr;
        ++k;
    }
    // A single part already holds its lanes packed in order, so it needs no combine.
    ir_node *combined = k == 1 ? parts[0] : lane_combine(c, n->block, t, map, k, parts);
    return combined ? lane_swizzle(c, n->block, n->type, back, combined) : nullptr;
}

// Splits N when its users read disjoint lane groups; 0 out of memory.
int32_t split(ir_context *c, mem_pool *pool, ir_node *n)
{
    uint32_t lanes = lanes_of(n), all = lanes >= 16 ? 0xffffu : (1u << lanes) - 1;
    uint32_t users = 0;
    for (ir_edge *e = n->users; e; e = e->next_out)
        ++users;
    // The masks and lane maps here hold 16 lanes, so wider combines are left alone.
    if (!users || lanes > 16)
        return 1;
    user_ref *refs = (user_ref *)pool_alloc(pool, sizeof(user_ref) * users);
    if (!refs)
        return 0;
    uint32_t groups[16], group_count = 0, k = 0;
    for (ir_edge *e = n->users; e; e = e->next_out) {
        ir_node *u = ir_edge_target_node(e), *conversion = nullptr;
        if (ir_edge_is_phi_input(e))
            return 1;
        if (ir_op_is_conversion(u)) {
            // A conversion is followed when one swizzle is its sole user and it keeps the lane
            // count, so that lane numbers mean the same on both sides of it.
            if (!u->users || u->users->next_out)
                return 1;
            conversion = u;
            u = ir_edge_target_node(u->users);
            if (ir_edge_is_phi_input(conversion->users) || lanes_of(conversion) != lanes)
                return 1;
        }
        if (u->opcode != IR_OP_SWIZZLE)
            return 1;
        refs[k++] = {conversion, u};
        uint32_t m = lanes_read(u, lanes);
        if (!m)
            continue;
        // Groups stay pairwise disjoint, so there are at most 16. A set may bridge several: with
        // groups 0b0001 and 0b0100, a user reading 0b0101 joins the first and then absorbs the
        // second.
        uint32_t into = group_count;
        for (uint32_t g = 0; g < group_count; ++g)
            if (groups[g] & m) {
                into = g;
                break;
            }
        if (into == group_count)
            groups[group_count++] = m;
        else
            groups[into] |= m;
        for (uint32_t g = 0; g < group_count;) {
            if (g != into && (groups[g] & groups[into])) {
                groups[into] |= groups[g];
                // The last group fills the freed slot, so g is not advanced, and into follows if
                // its group was the one moved.
                groups[g] = groups[--group_count];
                if (into == group_count)
                    into = g;
                continue;
            }
            ++g;
        }
        // One group over all lanes leaves nothing to split. A single smaller group still goes on,
        // and its rebuilt combine drops the unread lanes.
        if ((groups[into] & all) == all)
            return 1;
    }
    ir_node *values[16];
    for (uint32_t g = 0; g < group_count; ++g)
        if (!(values[g] = build_group(c, n, groups[g])))
            return 0;
    for (uint32_t i = 0; i < k; ++i) {
        ir_node *s = refs[i].swizzle;
        uint32_t m = lanes_read(s, lanes);
        // A swizzle that reads none of the lanes belongs to no group and is left as it is.
        if (!m)
            continue;
        // Every lane one user reads lies in one group.
        uint32_t first = (uint32_t)__builtin_ctz(m), g = 0;
        while (g < group_count && !((groups[g] >> first) & 1))
            ++g;
        if (g == group_count)
            continue;
        ir_node *source = values[g];
        if (ir_node *conv = refs[i].conversion) {
            // The conversion is repeated over the group's value with the same mode word, since the
            // old one still reads the whole combine.
            source = ir_new_op1_mod(c, conv->block, conv->opcode, conv->type, conv->payload.u32[0], source);
            if (!source)
                return 0;
        }
        ir_node *rebuilt = lane_swizzle(c, s->block, s->type, s->payload.lanes, source);
        if (!rebuilt)
            return 0;
        ir_node_replace_uses(s, rebuilt);
    }
    return 1;
}

} // namespace

int32_t split_vector_combine(pass_context *pass)
{
    ir_context *c = pass->context;
    ir_function *f = pass->function;
    if (!f->cfg->entry)
        return 1;
    ir_block_iter blocks;
    if (!ir_block_iter_init_rpo(pass->pool, f, &blocks))
        return 0;
    for (ir_block *b = ir_block_iter_next(&blocks); b; b = ir_block_iter_next(&blocks)) {
        ir_node_iter it;
        if (!ir_node_iter_init(pass->pool, b, &it))
            return 0;
        for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it)) {
            if (n->list_state == IR_LIST_UNUSED)
                continue;
            if (n->opcode == IR_OP_SWIZZLE) {
                ir_node *to = fold_swizzle(c, n);
                if (!to)
                    return 0;
                ir_node_replace_uses(n, to);
            } else if (n->opcode == IR_OP_VECTOR_COMBINE && !split(c, pass->pool, n)) {
                return 0;
            }
        }
    }
    return 1;
}
