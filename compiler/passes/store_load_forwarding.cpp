// Store-to-load forwarding over the memory ordering edges: a load whose one
// predecessor stores to the same address takes the stored value, and a
// store that the next store overwrites whole goes.
#include "ir/ir.h"
#include "ir/ir_hash.h"
#include "ir/ir_pass.h"
#include "ir/ir_simplify.h"
#include "passes/passes.h"

namespace {

// Works block by block, asking forwarded for a replacement and removing the node when it gets one.
// Ordering edges show that two accesses are neighbours: a load with one predecessor, or a store
// with one successor, has no other access ordered next to it on that side. Addresses are compared
// by structure, to the depth set here, so distinct nodes that compute the same address can match.
// A removal changes the edges, so the block is scanned again until a scan finds nothing.
const uint32_t kAddressDepth = 4;

// Null both for no predecessor and for several, as with several no single store decides the value.
ir_node *only_dependency(const ir_node *n)
{
    return n->deps && !n->deps->next_in ? ir_edge_source_node(n->deps) : nullptr;
}

// A second dependent, such as a load that needs the stored value, makes this null and so keeps the
// store.
ir_node *only_dependent(const ir_node *n)
{
    return n->dependents && !n->dependents->next_out ? ir_edge_target_node(n->dependents) : nullptr;
}

int32_t same_address(const ir_node *a, const ir_node *b)
{
    return ir_node_operand_count(a) >= 1 && ir_node_operand_count(b) >= 1 &&
           ir_nodes_equal(ir_node_operand(a, 0), ir_node_operand(b, 0), kAddressDepth, nullptr);
}

// The value that replaces N, N itself when nothing is forwarded, or NULL
// when memory ran out.
ir_node *forwarded(ir_context *c, ir_node *n)
{
    if (n->opcode == IR_OP_LOAD) {
        ir_node *w = only_dependency(n);
        if (!w || w->opcode != IR_OP_STORE || ir_node_operand_count(w) < 2 || !same_address(n, w))
            return n;
        ir_node *value = ir_node_operand(w, 1);
        // Element kind and size must agree, and the store must cover the lanes loaded: a 2-lane
        // load can use a 4-lane value, not the reverse.
        if (ir_type_kind(value->type) != ir_type_kind(n->type) ||
            ir_type_size_class(value->type) != ir_type_size_class(n->type) ||
            ir_type_lanes(value->type) < ir_type_lanes(n->type))
            return n;
        if (ir_type_lanes(value->type) == ir_type_lanes(n->type))
            return value;
        uint8_t map[16];
        ir_swizzle_identity(map, ir_type_lanes(n->type));
        uint64_t lo, hi;
        pass_pack_lane_map(n->type, map, &lo, &hi);
        ir_node *s = ir_new_swizzle(c, n->block, n->type, lo, hi, value);
        return s ? simplify_node(c, s) : nullptr;
    }
    if (n->opcode == IR_OP_STORE && ir_node_operand_count(n) >= 2) {
        ir_node *w = only_dependent(n);
        // An 8-byte store goes when the next one writes 8 bytes or more there, but stays before a
        // 4-byte one.
        if (!w || w->opcode != IR_OP_STORE || ir_node_operand_count(w) < 2 || !same_address(n, w) ||
            ir_type_byte_size(ir_node_operand(w, 1)->type) < ir_type_byte_size(ir_node_operand(n, 1)->type))
            return n;
        // Any result other than n tells the caller to remove the store.
        return ir_node_operand(n, 1);
    }
    return n;
}

} // namespace

int32_t store_load_forwarding(pass_context *pass)
{
    ir_context *c = pass->context;
    ir_block_iter blocks;
    ir_block_iter_init_list(pass->function, &blocks);
    for (ir_block *b = ir_block_iter_next(&blocks); b; b = ir_block_iter_next(&blocks)) {
        // Each further scan follows the removal of one load or store, and takes a fresh iterator
        // because the list has changed.
        for (int32_t changed = 1; changed;) {
            changed = 0;
            ir_node_iter it;
            if (!ir_node_iter_init(pass->pool, b, &it))
                return 0;
            for (ir_node *n = ir_node_iter_next(&it); n && !changed; n = ir_node_iter_next(&it)) {
                if (n->list_state == IR_LIST_UNUSED && n->opcode == IR_OP_UNDEF)
                    continue;
                ir_node *value = forwarded(c, n);
                if (!value)
                    return 0;
                if (value == n)
                    continue;
                if (!ir_node_bypass(n))
                    return 0;
                ir_node_replace_uses(n, value);
                ir_node_delete(n);
                changed = 1;
            }
        }
    }
    return 1;
}
