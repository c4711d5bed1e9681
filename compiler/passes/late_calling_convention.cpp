// Late calling convention and writeout lowering: stack slots become
// thread-local symbols, calls pass values through the callee's parameter
// block, entry points bind their parameters and results, and fragment
// writes become BRNDOUT terminators with output bindings.
#include <cstdio>
#include <cstring>

#include "support/compiler_options.h"
#include "support/mem_pool.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "ir/ir_simplify.h"
#include "passes/passes.h"

namespace {

// The type of each parameter block's base address: a single 32-bit pointer whose address space
// sits in the bits from 24 up.
const ir_type kBlockPointer = IR_TYPE_WORD(IR_KIND_POINTER, IR_SIZE_32, 1) | ((uint32_t)IR_SPACE_THREAD_LOCAL << 24);

// Isolates the lowest set bit by two's complement, with 0 for 0. It yields the alignment known at
// an offset into an aligned symbol: alignment 16 at offset 48 gives 16 | 48 = 48, whose lowest bit
// is 16.
uint32_t lowest_bit(uint64_t x) { return x ? (uint32_t)(x & (~x + 1)) : 0; }

// The parameter block of a function: a thread-local symbol named like it.
// A callee not yet lowered gets its block here; its own lowering finds it.
ir_symbol *parameter_block(ir_context *c, ir_function *g)
{
    // Caller and callee meet only through this lookup by name, so whichever is lowered first
    // creates the symbol and the other must find the same one.
    ir_symbol *s = ir_module_find_symbol(c, g->name, IR_SPACE_THREAD_LOCAL);
    if (s)
        return s;
    // Parameters and results share the slots from offset 0, so the block is sized for the larger
    // count: three parameters and one result take 3 * 16 = 48 bytes.
    uint32_t slots = g->param_count > g->result_count ? g->param_count : g->result_count;
    return ir_symbol_create(c, g->name, IR_SPACE_THREAD_LOCAL, 16ull * slots, 16);
}

// Emits base + offset in `b` and keeps the base's type. It gives null when a node can't be made,
// which callers test before they build the access.
ir_node *slot_address(ir_context *c, ir_block *b, ir_node *base, uint32_t offset)
{
    ir_node *k = ir_new_int_splat(c, b, offset, 1, IR_SIZE_32);
    return k ? ir_new_op2(c, b, IR_OP_ADD, base->type, base, k) : nullptr;
}

// Drains the function's set of allocas, turning each into a thread-local symbol and pointing its
// users at the symbol's address. A null `allocas` means there is nothing to do.
int32_t lower_stack_slots(ir_context *c, ir_function *f)
{
    if (!f->allocas)
        return 1;
    // The set shrinks on every round, so the iterator is started afresh each time and only its
    // first element is taken.
    while (ptr_set_size(f->allocas)) {
        ptr_set_iter it;
        ptr_set_iter_init(&it, f->allocas);
        ir_node *a = (ir_node *)ptr_set_iter_next(&it);
        if (!a)
            break;
        // Bounded: a long function name must not overrun the name buffer.
        int need = snprintf(nullptr, 0, "%s_alloca_%u", f->name, ir_node_id(a));
        // The first snprintf only measures; the extra byte holds the terminator. A negative result
        // from it leaves `name` null and fails the pass.
        char *name = need > 0 ? (char *)pool_alloc(c->pool, (uint64_t)need + 1) : nullptr;
        if (!name)
            return 0;
        snprintf(name, (size_t)need + 1, "%s_alloca_%u", f->name, ir_node_id(a));
        // The alloca's payload carries the size in its first 64-bit word and the alignment in the
        // 32-bit word after it. The node id in the name keeps several slots of one function apart.
        ir_symbol *s = ir_symbol_create(c, name, IR_SPACE_THREAD_LOCAL, a->payload.words[0], a->payload.u32[2]);
        ir_node *address = s ? ir_new_addr_of(c, a->block, a->type, s) : nullptr;
        if (!address)
            return 0;
        ir_node_replace_uses(a, address);
        ptr_set_remove(f->allocas, a);
    }
    return 1;
}

// Splits the block after the call, stores the arguments into the callee's block before the
// transfer and loads the results at the head of the continuation. Returns that continuation, in
// which the caller goes on looking for calls, or null on failure.
ir_block *lower_call(ir_context *c, ir_function *f, ir_node *call, mem_pool *pool)
{
    ir_function *g = (ir_function *)(uintptr_t)call->payload.words[0];
    ptr_set later;
    // Remembers the nodes ordered after the call while the call still exists; the result loads
    // must later be placed before them.
    ptr_set_init(&later, pool);
    for (ir_edge *e = call->dependents; e; e = e->next_out)
        if (!ptr_set_insert(&later, ir_edge_target_node(e)))
            return nullptr;
    ir_block *b = call->block;
    ir_block *rest = ir_block_split(b, call, 1);
    if (!rest)
        return nullptr;
    // The first half now ends in the call itself, so control reaches `rest` only once the callee
    // has returned.
    b->kind = IR_TERM_CALL;
    b->call_target = g;
    ir_symbol *s = parameter_block(c, g);
    ir_node *base = s ? ir_new_addr_of(c, b, kBlockPointer, s) : nullptr;
    if (!base)
        return nullptr;
    // Argument i goes to byte 16 * i, the layout the callee's own lowering reads from. Including
    // the symbol's alignment in the OR also keeps slot 0 from yielding an alignment of 0.
    for (uint32_t i = 0; i < ir_node_operand_count(call); ++i) {
        ir_node *arg = ir_node_operand(call, i);
        ir_node *at = slot_address(c, b, base, 16 * i);
        ir_node *st = at ? ir_new_mem_op2(c, b, IR_OP_STORE, arg->type, lowest_bit(s->alignment | (16u * i)), at, arg)
                         : nullptr;
        if (!st)
            return nullptr;
        // Nothing uses a store's value, so the pin ties it to the block that ends in the call. It
        // also takes over the call's ordering dependencies, because the call node is about to go.
        ir_node_pin(st, b);
        if (!ir_node_copy_dependencies(call, st))
            return nullptr;
    }
    // Only GETRESULT users are turned into loads; their payload holds the result index, so result
    // 2 is read from byte 32.
    for (ir_edge *e = call->users; e; e = e->next_out) {
        ir_node *u = ir_edge_target_node(e);
        if (u->opcode != IR_OP_GETRESULT)
            continue;
        uint32_t r = u->payload.u32[0];
        ir_node *at = slot_address(c, rest, base, 16 * r);
        ir_node *ld = at ? ir_new_mem_op1(c, rest, IR_OP_LOAD, u->type, lowest_bit(s->alignment | (16u * r)), at)
                         : nullptr;
        if (!ld)
            return nullptr;
        ir_node_pin(ld, rest);
        // The load must come before whatever was ordered after the call. A second call to the same
        // function, for instance, would store its arguments into these same slots. Only dependents
        // that now sit in `rest` get an edge.
        ptr_set_iter it;
        ptr_set_iter_init(&it, &later);
        for (const void *d = ptr_set_iter_next(&it); d; d = ptr_set_iter_next(&it))
            if (((ir_node *)d)->block == rest && !ir_node_add_dependency(f, ld, (ir_node *)d))
                return nullptr;
        ir_node_replace_uses(u, ld);
    }
    // The call may go only now: its operands, users and dependencies were all read above.
    ir_node_delete(call);
    return rest;
}

int32_t lower_calls(ir_context *c, ir_function *f, mem_pool *pool)
{
    ir_block_iter blocks;
    if (!ir_block_iter_init_rpo(pool, f, &blocks))
        return 0;
    for (ir_block *b = ir_block_iter_next(&blocks); b; b = ir_block_iter_next(&blocks)) {
        // Lowering a call moves the remainder of the block into a new one, so the inner loop
        // follows it at once. A block with two calls takes three rounds: split at the first, split
        // at the second, then find none and stop.
        for (ir_block *current = b; current;) {
            ir_node_iter it;
            if (!ir_node_iter_init(pool, current, &it))
                return 0;
            ir_block *resume = nullptr;
            for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it))
                if (n->opcode == IR_OP_CALL) {
                    if (!(resume = lower_call(c, f, n, pool)))
                        return 0;
                    // The node iterator must not be used further here, since the call has been
                    // deleted and the nodes behind it have moved to `resume`.
                    break;
                }
            current = resume;
        }
    }
    return 1;
}

// Gives result i of a function from its exit condition, which is either a RET with one operand per
// result or, for a single result, the plain value. Null means that there is no such result.
ir_node *returned(ir_node *v, uint32_t i)
{
    if (v->opcode == IR_OP_RET)
        return i < ir_node_operand_count(v) ? ir_node_operand(v, i) : nullptr;
    return i == 0 ? v : nullptr;
}

// Adds an output binding to the end of the block's list, so bindings keep the order in which they
// were appended. At most 16 lanes are copied; lanes past `count` stay as the creation call left
// them.
int32_t append_binding(ir_context *c, ir_block *b, ir_node *node, uint32_t location, const uint8_t *lanes,
                       uint32_t count)
{
    ir_output_binding *o = ir_output_binding_create(c->pool, node, location, nullptr, nullptr);
    if (!o)
        return 0;
    for (uint32_t i = 0; i < count && i < 16; ++i)
        o->lanes[i] = lanes[i];
    ir_output_binding **tail = &b->outputs;
    while (*tail)
        tail = &(*tail)->next;
    *tail = o;
    return 1;
}

// Works in two ways. An ordinary function loads its parameters from its block and stores its
// results there, mirroring lower_call; an entry point gets preallocated definitions for parameters
// and output bindings for results.
int32_t lower_parameters(ir_context *c, ir_function *f, mem_pool *pool)
{
    ir_block *entry = f->cfg->entry, *exit = f->cfg->exit;
    if (!entry)
        return 1;
    if (!f->entry_point) {
        ir_symbol *s = parameter_block(c, f);
        ir_node *base = s ? ir_new_addr_of(c, entry, kBlockPointer, s) : nullptr;
        if (!base)
            return 0;
        ptr_set loads, stores;
        ptr_set_init(&loads, pool);
        ptr_set_init(&stores, pool);
        for (uint32_t i = 0; i < f->param_count; ++i) {
            ir_node *g = f->param_nodes[i];
            if (!g)
                continue;
            // The slot comes from the parameter node's own index, not from the loop counter.
            ir_node *at = slot_address(c, entry, base, 16 * g->payload.u32[0]);
            ir_node *ld = at ? ir_new_mem_op1(c, entry, IR_OP_LOAD, g->type, 16, at) : nullptr;
            if (!ld || !ptr_set_insert(&loads, ld))
                return 0;
            ir_node_pin(ld, entry);
            ir_node_replace_uses(g, ld);
        }
        ir_node *v = exit ? ir_block_condition(exit) : nullptr;
        if (v) {
            // The returned value now travels through memory, so it is detached from the exit
            // before the stores are built; `v` still refers to it.
            if (!ir_block_set_condition(exit, nullptr))
                return 0;
            for (uint32_t i = 0; i < f->result_count; ++i) {
                ir_node *value = returned(v, i);
                if (!value)
                    continue;
                ir_node *at = slot_address(c, exit, base, 16 * i);
                ir_node *st = at ? ir_new_mem_op2(c, exit, IR_OP_STORE, value->type, 16, at, value) : nullptr;
                if (!st || !ptr_set_insert(&stores, st))
                    return 0;
                ir_node_pin(st, exit);
            }
        }
        // Results reuse the parameters' slots. In a single block nothing else would keep the store
        // of result 0 from landing before the load of parameter 0, so a fence is placed after all
        // loads and before all stores. With separate blocks, the pins and the control flow already
        // give that order.
        if (entry == exit) {
            ir_node *fence = ir_new_fence(entry, IR_OP_MEMORY_FENCE, 1u << 5, 1, 1);
            if (!fence)
                return 0;
            ir_node_pin(fence, entry);
            ptr_set_iter it;
            ptr_set_iter_init(&it, &loads);
            for (const void *l = ptr_set_iter_next(&it); l; l = ptr_set_iter_next(&it))
                if (!ir_node_add_dependency(f, (ir_node *)l, fence))
                    return 0;
            ptr_set_iter_init(&it, &stores);
            for (const void *st = ptr_set_iter_next(&it); st; st = ptr_set_iter_next(&it))
                if (!ir_node_add_dependency(f, fence, (ir_node *)st))
                    return 0;
        }
        if (exit)
            exit->kind = IR_TERM_RETURN;
        return 1;
    }
    // The location is the parameter's position, so a parameter without a node leaves a gap rather
    // than shifting the ones behind it.
    for (uint32_t i = 0; i < f->param_count; ++i) {
        ir_node *g = f->param_nodes[i];
        if (!g)
            continue;
        ir_node *def = ir_node_alloc(entry, IR_OP_PREALLOCATED_DEF, g->type);
        ir_node_list *cell = def ? (ir_node_list *)pool_alloc(c->pool, sizeof(ir_node_list)) : nullptr;
        if (!cell)
            return 0;
        // The binding: location in word 4, lane map in bytes 0-15.
        uint32_t n = ir_type_lanes(g->type);
        // Used lanes map to themselves and the others are marked 255: a three-lane parameter gets
        // 0, 1, 2 and then 255 up to the end.
        for (uint32_t k = 0; k < 16; ++k)
            def->payload.lanes[k] = k < n ? (uint8_t)k : 255;
        def->payload.u32[4] = i;
        cell->node = def;
        // Cells are put in front, so the list ends up in reverse parameter order.
        cell->next = entry->preallocated;
        entry->preallocated = cell;
        ir_node_replace_uses(g, def);
    }
    ir_node *v = exit ? ir_block_condition(exit) : nullptr;
    if (!v)
        return 1;
    if (!ir_block_set_condition(exit, nullptr))
        return 0;
    // Consecutive results share a location until four lanes are filled. Two two-lane results take
    // lanes 0-1 and 2-3 of location 0; the cursor then stands at 4, and the next result starts at
    // lane 0 of location 1.
    uint32_t location = 0, cursor = 0;
    for (uint32_t i = 0; i < f->result_count; ++i) {
        ir_node *value = returned(v, i);
        if (!value)
            continue;
        uint32_t n = ir_type_lanes(value->type);
        uint8_t lanes[16];
        for (uint32_t k = 0; k < n && k < 16; ++k)
            lanes[k] = (uint8_t)(cursor + k);
        if (!append_binding(c, exit, value, location, lanes, n))
            return 0;
        cursor += n;
        if (cursor == 4) {
            location += 1;
            cursor = 0;
        }
    }
    return 1;
}

bool is_writeout(const ir_node *n) { return n->opcode == IR_OP_WRITEOUT || n->opcode == IR_OP_WRITEOUT_D3D; }

// Tells stores to thread-local memory apart from other writes, going by the address space of
// operand 0. The writeout ordering leaves such stores out. The operand count is tested first
// because operand 0 is read next.
bool thread_local_store(const ir_node *n)
{
    if (!ir_op_writes_memory(n) || ir_node_operand_count(n) == 0)
        return false;
    ir_type t = ir_node_operand(n, 0)->type;
    return ir_type_kind(t) == IR_KIND_POINTER && ir_type_address_space(t) == IR_SPACE_THREAD_LOCAL;
}

// Reads an optional writeout operand: one past the end and one that is UNDEF both count as absent.
ir_node *present(ir_node *w, uint32_t i)
{
    if (i >= ir_node_operand_count(w))
        return nullptr;
    ir_node *v = ir_node_operand(w, i);
    return v->opcode == IR_OP_UNDEF ? nullptr : v;
}

// Accepts only constants from 0 to 3, so the result can index the four-entry counters directly.
// `out` is left untouched on failure.
int32_t constant_index(const ir_node *n, uint32_t *out)
{
    if (!n || n->opcode != IR_OP_CONSTANT || ir_constant_element(n, 0) > 3)
        return 0;
    *out = (uint32_t)ir_constant_element(n, 0);
    return 1;
}

// Passes null through, so a failed construction can be tested once, after the simplification.
ir_node *simplified(ir_context *c, ir_node *n) { return n ? simplify_node(c, n) : nullptr; }

// Turns one writeout into output bindings on its block plus a BRNDOUT terminator, then deletes it.
// Operand 0 is the condition; 1 to 5 are colour, depth, stencil, byte and target, each optional.
// `mark` is the graph mark of writeouts exempt from the ordering step, or 0 when there is none.
int32_t lower_one_writeout(ir_context *c, ir_function *f, ir_node *w, int32_t mark)
{
    ir_block *b = w->block;
    uint32_t hw = compiler_options_hw_id(c->target->options);
    bool ordered = false;
    // A writeout without the mark is made to wait for the ordered nodes before it in the block,
    // other than writeouts and thread-local stores. A marked one skips this and leaves the flag
    // bits alone.
    if (hw_has_feature(hw, 19) && !(mark != GRAPH_MARK_NONE && mark != 0 && graph_is_marked(&w->vertex, mark))) {
        for (ir_node *n = b->first; n && n != w; n = n->next)
            if (ir_node_is_ordered(n) && !is_writeout(n) && !thread_local_store(n) &&
                !ir_node_add_dependency(f, n, w))
                return 0;
        b->flag_byte |= 2;
        ordered = true;
    }
    ir_node *condition = ir_node_operand(w, 0);
    ir_node *colour = present(w, 1), *depth = present(w, 2), *stencil = present(w, 3);
    ir_node *byte = present(w, 4), *target = present(w, 5);
    // Location 0 is bound below in every case, so a missing colour is replaced by four zero
    // floats.
    if (!colour && !(colour = ir_new_float_splat(c, b, 4, IR_SIZE_32, 0.0)))
        return 0;
    ir_block *cont = ir_block_split(b, w, 1);
    if (!cont)
        return 0;
    ir_block *exit = f->cfg->exit;
    // When nothing follows the writeout but a plain jump to the exit, the empty block is dropped
    // and the exit becomes the continuation. This is done only if the exit has no phis, as their
    // inputs would have to follow the changed predecessors.
    if (!cont->first && cont->kind == IR_TERM_JUMP && !ir_block_condition(cont) && cont->succs &&
        ir_edge_target_block(cont->succs) == exit && exit && !exit->phis && cont != exit) {
        ir_cfg_delete_block(f->cfg, cont);
        cont = exit;
    }
    ir_module *m = f->module;
    if (depth && !ir_meta_set_bool(m->meta, "buffer_usage.depth_write", 1))
        return 0;
    if (stencil && !ir_meta_set_bool(m->meta, "buffer_usage.stencil_write", 1))
        return 0;
    ir_node *ds = nullptr;
    uint8_t ds_lanes[2] = {0, 1};
    uint32_t ds_count = 1;
    // With both present, they share one two-lane float vector: depth is moved to lane 0, stencil
    // is bit-cast to float and moved to lane 1, and the two are then combined.
    if (depth && stencil) {
        ir_type pair = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 2);
        ir_node *s_float = simplified(c, ir_new_op1(c, b, IR_OP_BITCAST, IR_TYPE_FLOAT32, stencil));
        ir_node *d2 = s_float ? simplified(c, ir_new_swizzle(c, b, pair, 0xffffffffffff0000ull | 0xff00ull,
                                                             ~0ull, depth)) : nullptr;
        ir_node *s2 = d2 ? simplified(c, ir_new_swizzle(c, b, pair, 0xffffffffffff00ffull, ~0ull, s_float)) : nullptr;
        ir_node *ops[2] = {d2, s2};
        ds = s2 ? simplified(c, ir_new_vector_combine(c, b, pair, 0xffffffffffff0100ull, ~0ull, 2, ops)) : nullptr;
        if (!ds)
            return 0;
        ds_count = 2;
    } else if (depth) {
        ds = depth;
    } else if (stencil) {
        ds = stencil;
        // Stencil alone still binds to lane 1, the same place it has in the pair.
        ds_lanes[0] = 1;
    }
    const ir_type h16 = ir_type_make(IR_KIND_INT, IR_SIZE_16, 1);
    ir_node *word;
    // Packs the target into the upper byte and the byte operand into the lower one: target 2 with
    // byte 0x0f gives 0x020f. Without a target the byte stands alone, and without either the word
    // is 0.
    if (target) {
        ir_node *eight = ir_new_int_splat(c, b, 8, 1, IR_SIZE_16);
        word = eight ? simplified(c, ir_new_op2(c, b, IR_OP_SHL, h16, target, eight)) : nullptr;
        if (word && byte)
            word = simplified(c, ir_new_op2(c, b, IR_OP_OR, h16, word, byte));
    } else {
        word = byte ? byte : ir_new_int_splat(c, b, 0, 1, IR_SIZE_16);
    }
    ir_node *packed = word ? simplified(c, ir_new_op1(c, b, IR_OP_ZEXT, IR_TYPE_INT32, word)) : nullptr;
    if (!packed)
        return 0;
    uint8_t identity[16];
    for (uint32_t k = 0; k < 16; ++k)
        identity[k] = (uint8_t)k;
    if (!append_binding(c, b, colour, 0, identity, ir_type_lanes(colour->type)))
        return 0;
    // The D3D form carries up to three more values: operands 6, 7 and 8 go to locations 2, 3 and
    // 4.
    if (w->opcode == IR_OP_WRITEOUT_D3D)
        for (uint32_t k = 6; k <= 8; ++k) {
            ir_node *extra = present(w, k);
            if (extra && !append_binding(c, b, extra, k - 4, identity, ir_type_lanes(extra->type)))
                return 0;
        }
    if (ds && !append_binding(c, b, ds, 1, ds_lanes, ds_count))
        return 0;
    // Location 1 is shared: lanes 0 and 1 hold depth and stencil, lane 2 this packed word and lane
    // 3 the program-counter value, when there is one.
    uint8_t lane2 = 2, lane3 = 3;
    if (!append_binding(c, b, packed, 1, &lane2, 1))
        return 0;
    if (hw_has_feature(hw, 2)) {
        ir_node *ret = nullptr;
        uint32_t stage = c->target->stage;
        if (stage == IR_STAGE_FRAGMENT && !ir_meta_get_bool(f->meta, "gles.noblendshader")) {
            ir_node *pc = ir_new_nullary(c, b, IR_OP_OSTRAFEN_LD_PC, IR_TYPE_INT32);
            ir_node *zero = pc ? ir_new_int_splat(c, b, 0, 1, IR_SIZE_32) : nullptr;
            // This addition is not passed through simplified(), unlike the nodes above, so the add
            // of zero remains a node of its own.
            ret = zero ? ir_new_op2(c, b, IR_OP_ADD, IR_TYPE_INT32, pc, zero) : nullptr;
            if (!ret)
                return 0;
        } else if (stage == IR_STAGE_BLEND) {
            ir_node *pc = ir_new_nullary(c, b, IR_OP_OSTRAFEN_LD_PC, IR_TYPE_INT32);
            if (!pc || !(ret = ir_new_op1(c, b, IR_OP_IDENTITY, IR_TYPE_INT32, pc)))
                return 0;
        }
        if (ret && !append_binding(c, b, ret, 1, &lane3, 1))
            return 0;
    }
    // Builds the blocks that branch on a constant true, each to the next in the ring with `cont`
    // as the other target. With eight blocks the last leads back to the first; with one, (0 + 1) %
    // 1 = 0 makes it its own successor.
    uint32_t k = hw_has_issue(hw, 6) ? 8 : 1;
    ir_block *ring[8];
    for (uint32_t j = 0; j < k; ++j)
        if (!(ring[j] = ir_block_create(f)))
            return 0;
    for (uint32_t j = 0; j < k; ++j) {
        ir_node *truth = ir_new_bool_splat(c, ring[j], 1, 1, IR_SIZE_32);
        if (!truth || !ir_block_set_terminator(c, ring[j], IR_OP_BRNDOUT, truth, ring[(j + 1) % k], cont))
            return 0;
    }
    if (ordered)
        ring[k - 1]->flag_byte |= 2;
    if (!ir_block_set_terminator(c, b, IR_OP_BRNDOUT, condition, ring[0], cont))
        return 0;
    // The writeout is deleted once its operands are bound. The new blocks changed the graph, so
    // dominators are brought up to date before dead nodes are swept.
    ir_node_delete(w);
    return ir_function_update_dominators(c->pool, f) && ir_function_sweep_dead(f);
}

// Every user of a texture result not yet marked gets the texture mark; a
// writeout reached that way also gets the order mark and ends the walk.
int32_t lcc_mark_texture_users(mem_pool *pool, ir_node *texture, int32_t keep, int32_t users)
{
    // A depth-first walk with an explicit stack. A node is marked before it is pushed, so it
    // enters once at most and cycles through phis end. Nodes marked from another texture are
    // skipped, since their users are handled by that walk.
    ir_node_list *stack = nullptr;
    for (ir_node *n = texture; n;) {
        for (ir_edge *e = n->users; e; e = e->next_out) {
            ir_node *u = ir_edge_target_node(e);
            if (graph_is_marked(&u->vertex, users))
                continue;
            graph_set_mark(&u->vertex, users);
            if (is_writeout(u)) {
                graph_set_mark(&u->vertex, keep);
                continue;
            }
            ir_node_list *cell = (ir_node_list *)pool_alloc(pool, sizeof(ir_node_list));
            if (!cell)
                return 0;
            cell->node = u;
            cell->next = stack;
            stack = cell;
        }
        n = stack ? stack->node : nullptr;
        if (stack)
            stack = stack->next;
    }
    return 1;
}

// Marks the writeouts that must keep their place after the memory writes
// and texture reads before them (those the program may observe later).
int32_t lcc_mark_ordered_writeouts(pass_context *pass, int32_t keep, int32_t users)
{
    ir_function *f = pass->function;
    ptr_set visited, writing;
    ptr_set_init(&visited, pass->pool);
    ptr_set_init(&writing, pass->pool);
    // The first round scans each block of the post-order; later rounds scan only blocks newly
    // found to have a successor in `writing`. Such a block enters `visited` once, so the rounds
    // come to an end.
    for (bool first = true;; first = false) {
        bool changed = false;
        ir_block_iter blocks;
        if (!ir_block_iter_init_postorder(pass->pool, f, &blocks))
            return 0;
        for (ir_block *b = ir_block_iter_next(&blocks); b; b = ir_block_iter_next(&blocks)) {
            if (ptr_set_contains(&visited, b))
                continue;
            bool hit = false;
            for (ir_edge *e = b->succs; e && !hit; e = e->next_out)
                hit = ptr_set_contains(&writing, ir_edge_target_block(e));
            if (hit) {
                if (!ptr_set_insert(&visited, b) || !ptr_set_insert(&writing, b))
                    return 0;
                changed = true;
            }
            if (!first && !hit)
                continue;
            ir_node_iter it;
            // Going backwards, `seen` tells at each writeout whether an ordered node that counts
            // comes after it in the block.
            if (!ir_node_iter_init_reverse(pass->pool, b, &it))
                return 0;
            bool seen = false;
            for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it)) {
                if (ir_node_is_ordered(n)) {
                    if (is_writeout(n)) {
                        if (seen || hit)
                            graph_set_mark(&n->vertex, keep);
                    } else if (!thread_local_store(n)) {
                        seen = true;
                    }
                }
                if (ir_op_is_texture(n) && !graph_is_marked(&n->vertex, users)) {
                    graph_set_mark(&n->vertex, users);
                    if (!lcc_mark_texture_users(pass->pool, n, keep, users))
                        return 0;
                }
            }
            if (seen) {
                if (!ptr_set_insert(&writing, b))
                    return 0;
            } else {
                ptr_set_remove(&writing, b);
            }
        }
        if (!changed)
            return 1;
    }
}

} // namespace

int32_t lcc_lower_writeouts(pass_context *pass, int32_t mark)
{
    ir_context *c = pass->context;
    ir_function *f = pass->function;
    ir_module *m = f->module;
    // Writeouts are collected first and lowered after the walk, because lowering splits blocks and
    // deletes nodes. The list is built from the front, so the last writeout is lowered first and
    // earlier ones in the same block stay in its first half.
    ir_node_list *list = nullptr;
    ir_block_iter blocks;
    if (!ir_block_iter_init_rpo(pass->pool, f, &blocks))
        return 0;
    for (ir_block *b = ir_block_iter_next(&blocks); b; b = ir_block_iter_next(&blocks)) {
        uint32_t cnt[4] = {};
        ir_node_iter it;
        if (!ir_node_iter_init(pass->pool, b, &it))
            return 0;
        for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it)) {
            uint32_t index = 0;
            if (is_writeout(n)) {
                ir_node_list *cell = (ir_node_list *)pool_alloc(pass->pool, sizeof(ir_node_list));
                if (!cell)
                    return 0;
                cell->node = n;
                cell->next = list;
                list = cell;
                ir_node *byte = ir_node_operand_count(n) > 4 ? ir_node_operand(n, 4) : nullptr;
                // A writeout whose byte operand is the constant 255 adds nothing to the target
                // counts, but it is lowered all the same.
                bool no_colour = byte && byte->opcode == IR_OP_CONSTANT && ir_constant_element(byte, 0) == 255;
                if (n->opcode == IR_OP_WRITEOUT && !no_colour && ir_node_operand_count(n) > 5 &&
                    constant_index(ir_node_operand(n, 5), &index))
                    cnt[index] += 1;
            } else if ((n->opcode == IR_OP_ST_TILEBUFFER || n->opcode == IR_OP_ST_TILEBUFFER_RAW) &&
                       ir_node_operand_count(n) > 1 && constant_index(ir_node_operand(n, 1), &index)) {
                cnt[index] += 1;
            }
        }
        uint64_t mrtt = ir_meta_get_int(f->meta, "mrtt"), mrt_index = ir_meta_get_int(f->meta, "mrt_index");
        // Skips only the mask update; the block's writeouts are already on the list.
        if (mrtt == 0 || mrtt == 3 || mrtt == 4 || (mrtt == 1 && mrt_index > 3))
            continue;
        // Starts from the stored mask, so bits gather over blocks and functions of the module.
        // Counts of 1, 0, 2, 0 add bits 0 and 2, that is 5.
        uint64_t mask = ir_meta_get_int(m->meta, "mrt_mask");
        for (uint32_t i = 0; i < 4; ++i)
            if (cnt[i])
                mask |= 1u << i;
        if (!ir_meta_set_int(m->meta, "mrt_mask", mask))
            return 0;
    }
    for (ir_node_list *l = list; l; l = l->next)
        if (!lower_one_writeout(c, f, l->node, mark))
            return 0;
    return 1;
}

int32_t late_calling_convention(pass_context *pass)
{
    ir_context *c = pass->context;
    ir_function *f = pass->function;
    ir_state_flag_set(c, IR_STATE_AFTER_CALLING_CONVENTION, 1);
    // The order matters: lower_calls splits blocks, and lower_parameters then relies on the
    // resulting entry and exit, including whether they are the same block.
    if (!lower_stack_slots(c, f) || !lower_calls(c, f, pass->pool) || !lower_parameters(c, f, pass->pool))
        return 0;
    uint32_t hw = compiler_options_hw_id(c->target->options);
    if (!hw_has_feature(hw, 19))
        return lcc_lower_writeouts(pass, 0);
    // Two marks are needed: `users` only stops repeated texture walks, while `keep` carries the
    // result into the lowering and must stay open until that is done.
    int32_t keep = graph_mark_begin(f->nodes);
    int32_t users = keep == GRAPH_MARK_NONE ? GRAPH_MARK_NONE : graph_mark_begin(f->nodes);
    if (users == GRAPH_MARK_NONE)
        return 0;
    int32_t ok = lcc_mark_ordered_writeouts(pass, keep, users);
    graph_mark_end(f->nodes, users);
    // A failed marking skips the lowering, yet control still reaches the release of `keep` below.
    ok = ok && lcc_lower_writeouts(pass, keep);
    graph_mark_end(f->nodes, keep);
    return ok;
}
