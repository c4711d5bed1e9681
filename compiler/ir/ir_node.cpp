// Nodes: allocation and recycling, operand and dependency edges, program
// order positions, the unused list and the dead-node sweep.
#include <cstring>

#include "support/hash_table.h"
#include "ir/ir.h"
#include "ir/ir_simplify.h"

namespace {

// Needs n->block to be set. ir_node_detach leaves it in place, so this works for a detached node
// too.
inline ir_function *node_function(const ir_node *n) { return n->block->function; }
inline graph_arena *node_arena(const ir_node *n) { return node_function(n)->nodes; }
inline graph_vertex *V(ir_node *n) { return &n->vertex; }

// A PHI takes its values along incoming edges, so it may stand before such a value in its own
// block. IR_OP_GRAPH_BOUNDARY gets the same exemption.
int32_t is_order_exempt(const ir_node *n)
{
    return n->opcode == IR_OP_PHI || n->opcode == IR_OP_GRAPH_BOUNDARY;
}

// Any edit that could put a user before its value ends what users_after
// says. The count stops short of wrapping, and then nothing is known.
void order_edit(ir_function *f)
{
    if (f->order_edits != UINT32_MAX)
        f->order_edits += 1;
}

void order_edit(const ir_node *n)
{
    if (n->block)
        order_edit(n->block->function);
}

bool users_known_after(const ir_node *n)
{
    // users_after holds the edit count at which n was last seen standing before its users, so
    // equality means no edit since. 0 is refused because a zeroed node would match a function not
    // yet edited, and UINT32_MAX because a stuck counter no longer shows changes.
    uint32_t edits = n->block->function->order_edits;
    return n->users_after == edits && edits != 0 && edits != UINT32_MAX;
}

// Does not check whether n is already listed, so callers must make sure it is not. The sweep walks
// from head to tail, so a node pushed during one round waits for the next.
void unused_push(ir_node *n)
{
    ir_function *f = node_function(n);
    n->unused_prev = nullptr;
    n->unused_next = f->unused_head;
    if (f->unused_head)
        f->unused_head->unused_prev = n;
    else
        f->unused_tail = n;
    f->unused_head = n;
    n->list_state = IR_LIST_UNUSED;
}

// Does nothing for a node that is not on the list, so callers need not check. Afterwards the node
// counts as used even if it has no users.
void unused_remove(ir_node *n)
{
    if (n->list_state != IR_LIST_UNUSED)
        return;
    ir_function *f = node_function(n);
    if (n->unused_prev)
        n->unused_prev->unused_next = n->unused_next;
    else
        f->unused_head = n->unused_next;
    if (n->unused_next)
        n->unused_next->unused_prev = n->unused_prev;
    else
        f->unused_tail = n->unused_prev;
    n->unused_prev = n->unused_next = nullptr;
    n->list_state = IR_LIST_USED;
}

void block_unlink(ir_node *n)
{
    ir_block *b = n->block;
    if (!b || n->list_state == IR_LIST_HOLDER)
        return;
    order_edit(b->function);
    // The saved order in order_cache no longer matches the list, so the next snapshot has to walk
    // it again.
    b->order_cached = 0;
    // A null prev alone does not make n the head: a node brought back from ir_node_detach has null
    // links too. Without the comparison with b->first, unlinking it would empty the block's list.
    if (n->prev)
        n->prev->next = n->next;
    else if (b->first == n)
        b->first = n->next;
    if (n->next)
        n->next->prev = n->prev;
    else if (b->last == n)
        b->last = n->prev;
    n->prev = n->next = nullptr;
}

// A null anchor means the front of the block. The position is left to the caller, who must choose
// it so that positions rise along the list, since the ordering code compares positions and not
// links.
void block_link_after(ir_block *b, ir_node *anchor, ir_node *n)
{
    order_edit(b->function);
    b->order_cached = 0;
    n->block = b;
    n->prev = anchor;
    n->next = anchor ? anchor->next : b->first;
    if (n->next)
        n->next->prev = n;
    else
        b->last = n;
    if (anchor)
        anchor->next = n;
    else
        b->first = n;
}

void block_append(ir_block *b, ir_node *n)
{
    // The step leaves gaps between neighbours, so later insertions can take a midpoint without
    // renumbering the block.
    n->position = b->last ? b->last->position + IR_POSITION_STEP : IR_POSITION_STEP;
    block_link_after(b, b->last, n);
}

// Removes the first cell that names n. Walking the links instead of the cells lets the head go the
// same way as any other cell.
void list_remove_node(ir_node_list **head, const ir_node *n)
{
    for (ir_node_list **link = head; *link; link = &(*link)->next)
        if ((*link)->node == n) {
            *link = (*link)->next;
            return;
        }
}

int32_t has_dependency_edge(ir_node *from, ir_node *to)
{
    for (ir_edge *e = to->deps; e; e = e->next_in)
        if (e->source == V(from))
            return 1;
    return 0;
}

} // namespace

// ---- opcode classes on nodes ----

int32_t ir_op_is_basic_arith(const ir_node *n) { return ir_op_is_basic_arith(n->opcode); }
int32_t ir_op_is_comparison(const ir_node *n) { return ir_op_is_comparison(n->opcode); }
int32_t ir_op_is_kind_conversion(const ir_node *n) { return ir_op_is_kind_conversion(n->opcode); }
int32_t ir_op_is_plain_load(const ir_node *n) { return ir_op_is_plain_load(n->opcode); }
int32_t ir_op_is_memory_load(const ir_node *n) { return ir_op_is_memory_load(n->opcode); }
int32_t ir_op_is_load(const ir_node *n) { return ir_op_is_load(n->opcode); }
int32_t ir_op_reads_memory(const ir_node *n) { return ir_op_reads_memory(n->opcode); }
int32_t ir_op_writes_memory(const ir_node *n) { return ir_op_writes_memory(n->opcode); }
int32_t ir_op_is_store(const ir_node *n) { return ir_op_is_store(n->opcode); }
int32_t ir_op_is_store_any(const ir_node *n) { return ir_op_is_store_any(n->opcode); }
int32_t ir_op_is_atomic(const ir_node *n) { return ir_op_is_atomic(n->opcode); }
int32_t ir_op_is_volatile_or_atomic(const ir_node *n) { return ir_op_is_volatile_or_atomic(n->opcode); }
int32_t ir_op_is_tilebuffer_load(const ir_node *n) { return ir_op_is_tilebuffer_load(n->opcode); }
int32_t ir_op_is_tilebuffer_store(const ir_node *n) { return ir_op_is_tilebuffer_store(n->opcode); }
int32_t ir_node_is_movable(const ir_node *n) { return ir_op_is_movable(n->opcode); }

// An ordered node may be dropped for lack of users only if its opcode is in the IR_OPC_DROPORD
// class. ir_node_update_unused does not list the others.
int32_t ir_node_is_removable(const ir_node *n)
{
    return !ir_node_is_ordered(n) || (ir_opcode_classes(n->opcode) & IR_OPC_DROPORD) != 0;
}

// Judges an access by its address value, which is known only for a symbol or a constant; any other
// address counts as having an effect. Values 0, 2 to 95, 97 and 128 to 132 have none, while 1, 96,
// 98 to 127 and everything from 133 up do. The test for 1 has to come first, since 1 is also below
// 96.
int32_t ir_special_access_has_effect(const ir_node *address)
{
    uint32_t v;
    if (address->opcode == IR_OP_ADDR_OF) {
        const ir_symbol *symbol = (const ir_symbol *)(uintptr_t)address->payload.words[0];
        v = (uint32_t)symbol->address;
    } else if (address->opcode == IR_OP_CONSTANT) {
        v = (uint32_t)ir_constant_element(address, 0);
    } else {
        return 1;
    }
    if (v == 1)
        return 1;
    if (v < 96 || v == 97 || (v >= 128 && v <= 132))
        return 0;
    return 1;
}

// Decides by opcode, and for the plain loads by address space as well. A load without an address
// is treated as global, so the answer errs towards an effect.
int32_t ir_node_has_side_effects(const ir_node *n)
{
    uint32_t op = n->opcode;
    if (ir_op_is_memory_access(op)) {
        const ir_node *address = ir_node_operand(n, 0);
        switch (op) {
        case IR_OP_ULOAD_EI: case IR_OP_USTORE: case IR_OP_USTORE_EI: case IR_OP_UST_TEX:
        case IR_OP_VOLATILE_LOAD: case IR_OP_VOLATILE_STORE:
            return 1;
        case IR_OP_ALD_VAR: case IR_OP_ALOAD: case IR_OP_ALOAD_EI: case IR_OP_FLD_VAR: case IR_OP_LD_UNIFORM:
        case IR_OP_SLD_VAR: case IR_OP_ULD_VAR:
            return 0;
        case IR_OP_FLOAD: case IR_OP_SLOAD: case IR_OP_ULOAD: {
            uint32_t space = address ? ir_type_address_space(address->type) : IR_SPACE_GLOBAL;
            // Depends on the numbering of the IR_SPACE values: a new space placed below
            // IR_SPACE_ATTRIBUTE_SECONDARY would count as free of effects too.
            if (space <= IR_SPACE_ATTRIBUTE_SECONDARY)
                return 0;
            if (space == IR_SPACE_SPECIAL)
                return ir_special_access_has_effect(address);
            return 1;
        }
        case IR_OP_LOAD: {
            uint32_t space = address ? ir_type_address_space(address->type) : IR_SPACE_GLOBAL;
            return !(space == IR_SPACE_UNIFORM || space == IR_SPACE_CONSTANT);
        }
        default:
            return 1;
        }
    }
    // A texture operation has an effect only when its barrier word is 1.
    if (ir_op_is_texture(op))
        return n->payload.u32[IR_TEX_BARRIER] == 1;
    return (ir_opcode_classes(op) & IR_OPC_EFFECT) != 0;
}

// Both ends count: a conversion from a wide operand to a narrow type is wide here, while
// ir_node_is_wide looks at the result type alone.
int32_t ir_conversion_is_wide(const ir_node *n)
{
    if (!ir_op_is_conversion(n->opcode))
        return 0;
    const ir_node *operand = ir_node_operand(n, 0);
    return ir_type_is_wide(n->type) || (operand && ir_type_is_wide(operand->type));
}

int32_t ir_node_is_wide(const ir_node *n)
{
    return n->type != IR_TYPE_VOID && ir_type_is_wide(n->type);
}

// ---- life ----

ir_node *ir_node_alloc(ir_block *block, uint32_t opcode, ir_type type)
{
    ir_function *f = block->function;
    ir_module *m = f->module;
    m->node_allocs += 1;
    ir_node *n;
    // Freed nodes are reused before new ones are made, taken from the head of the module's free
    // list, which is chained through next.
    if (m->free_head) {
        n = m->free_head;
        m->free_head = n->next;
        if (!m->free_head)
            m->free_tail = nullptr;
        // Wipes the 0xff fill left by ir_node_free. The vertex is part of the node and is wiped
        // too, so the renumbering has to come after.
        memset(n, 0, sizeof(*n));
        graph_vertex_renumber(f->nodes, V(n));
        m->free_count -= 1;
    } else {
        n = (ir_node *)graph_vertex_alloc(f->nodes);
        if (!n)
            return nullptr;
        m->fresh_node_allocs += 1;
    }
    n->block = block;
    n->opcode = opcode;
    n->type = type;
    // No parameter is named yet. With this index ir_node_delete fails its range test and leaves
    // param_nodes alone.
    if (opcode == IR_OP_GETPARAM)
        n->payload.u32[0] = 0xffffffffu;
    // PHIs enter at the front with position 0, below the positions that appending and renumbering
    // hand out, so they stay ahead of the other nodes.
    if (opcode == IR_OP_PHI) {
        n->position = 0;
        block_link_after(block, nullptr, n);
    } else {
        block_append(block, n);
    }
    // A new node has no users. The first operand edge from it takes it off the list; a sweep
    // before that would free it.
    unused_push(n);
    return n;
}

// Simplifies a finished node, but only after expansion and before swizzle legalisation. The result
// can be a different node, so callers must go on with the return value.
ir_node *ir_node_finish(ir_context *context, ir_node *node)
{
    if (!node)
        return nullptr;
    if (!ir_state_has(context, IR_STATE_AFTER_EXPAND) || ir_state_has(context, IR_STATE_AFTER_LEGALIZE_SWIZZLE))
        return node;
    ir_module *m = context->module;
    // Restoring the saved value instead of writing 0 keeps the flag up for an outer call that is
    // still under way.
    uint32_t saved = m->in_construction;
    m->in_construction = 1;
    ir_node *result = simplify_node(context, node);
    m->in_construction = saved;
    return result;
}

// Brings the unused list in line with n->users, so it has to follow every change to a node's
// users. A node that may not be removed is not listed here even without users.
void ir_node_update_unused(ir_node *n)
{
    if (n->list_state == IR_LIST_HOLDER)
        return;
    if (n->list_state == IR_LIST_UNUSED) {
        if (n->users)
            unused_remove(n);
    } else if (!n->users && ir_node_is_removable(n)) {
        unused_push(n);
    }
}

static void drop_operand_edges(ir_node *n)
{
    ir_edge *e;
    // Deleting an edge takes it off n->operands, so the head is read anew each time. The source is
    // checked only once the edge is gone, when its user list is right.
    while ((e = n->operands) != nullptr) {
        ir_node *source = ir_edge_source_node(e);
        graph_edge_delete(e);
        ir_node_update_unused(source);
    }
}

// Turns n into an undefined node in place instead of releasing it: n keeps its users, and pointers
// to it stay valid until ir_node_free. What hung on the old opcode is undone here, such as the
// callee's call count and the PHI and parameter tables. Ordering edges are cut, not bridged, so
// call ir_node_bypass first if the order through n must survive.
void ir_node_delete(ir_node *n)
{
    ir_function *f = node_function(n);
    if (ir_node_is_ordered(n)) {
        graph_clear_edges_kind(f->nodes, V(n), GRAPH_SIDE_IN, IR_EDGE_DEPENDENCY);
        graph_clear_edges_kind(f->nodes, V(n), GRAPH_SIDE_OUT, IR_EDGE_DEPENDENCY);
        if (n->opcode == IR_OP_CALL) {
            ir_function *callee = (ir_function *)(uintptr_t)n->payload.words[0];
            if (callee && callee->call_count)
                callee->call_count -= 1;
        }
        n->flags &= ~(uint32_t)IR_NODE_ORDERED;
    }
    // The steps below still need the old opcode after n->opcode has been overwritten.
    uint32_t was = n->opcode;
    if (was == IR_OP_PHI)
        list_remove_node(&n->block->phis, n);
    else if (was == IR_OP_PREALLOCATED_DEF)
        list_remove_node(&n->block->preallocated, n);
    drop_operand_edges(n);
    if (was == IR_OP_ALLOCA && f->allocas)
        ptr_set_remove(f->allocas, n);
    if (was == IR_OP_GETPARAM) {
        // A clone carries the same parameter index in its payload, so the slot is cleared only if
        // it names n itself.
        uint32_t index = n->payload.u32[0];
        if (index < f->param_count && f->param_nodes[index] == n)
            f->param_nodes[index] = nullptr;
    }
    n->opcode = IR_OP_UNDEF;
    order_edit(f);
    memset(&n->payload, 0, sizeof(n->payload));
    ir_node_update_unused(n);
    // The node is no longer a PHI and may not stand among them. It goes to the end of the block
    // and is then moved up before its users.
    if (was == IR_OP_PHI && n->list_state != IR_LIST_HOLDER) {
        block_unlink(n);
        block_append(n->block, n);
        ir_node_order_before_users(n);
    }
}

void ir_node_free(ir_node *n)
{
    // Both are read now, because n->block is lost once the node is overwritten.
    ir_function *f = node_function(n);
    ir_module *m = f->module;
    // Operands first, so that each learns it lost a user.
    drop_operand_edges(n);
    graph_clear_edges(2, V(n), GRAPH_SIDE_IN, 3u);
    graph_clear_edges(2, V(n), GRAPH_SIDE_OUT, 3u);
    ir_node_delete(n);
    // Both lists must be left while n's links are still intact. The 0xff fill then gives n the
    // opcode 0xffffffff, by which a walk over an older snapshot can tell that it was freed.
    block_unlink(n);
    unused_remove(n);
    memset(n, 0xff, sizeof(*n));
    n->next = m->free_head;
    m->free_head = n;
    if (!m->free_tail)
        m->free_tail = n;
    m->free_count += 1;
}

// Copies n within its block, or into the entry block for an alloca. A cloned PHI gets no inputs,
// so the caller adds them with ir_phi_add_input. Ordering edges are not copied either;
// ir_node_copy_dependencies and ir_node_copy_dependents do that.
ir_node *ir_node_clone(ir_node *n)
{
    ir_function *f = node_function(n);
    ir_block *block = n->opcode == IR_OP_ALLOCA ? f->cfg->entry : n->block;
    ir_node *copy = ir_node_alloc(block, n->opcode, n->type);
    if (!copy)
        return nullptr;
    copy->flags = n->flags & IR_NODE_CLONED_FLAGS;
    copy->payload = n->payload;
    // When the function keeps a set of its allocas the clone must join it, just as ir_node_delete
    // takes a deleted alloca out.
    if (n->opcode == IR_OP_ALLOCA && f->allocas && !ptr_set_insert(f->allocas, copy))
        return nullptr;
    if (n->opcode != IR_OP_PHI) {
        for (ir_edge *e = n->operands; e; e = e->next_in)
            if (!ir_edge_is_phi_input(e) && !ir_node_set_operand(copy, (uint32_t)e->word, ir_edge_source_node(e)))
                return nullptr;
    }
    // An ordered copy that cannot be removed must not wait on the unused
    // list: the next sweep would drop it.
    if (!ir_node_is_removable(copy))
        unused_remove(copy);
    return copy;
}

// Reuses n itself, so its users see the new value without being edited. If n was the last user of
// value, dropping the operands puts value on the unused list and ir_node_set_operand takes it off
// again, so no sweep may run between the two.
int32_t ir_node_make_bitcast(ir_node *n, ir_node *value)
{
    drop_operand_edges(n);
    n->opcode = IR_OP_BITCAST;
    order_edit(n);
    memset(&n->payload, 0, sizeof(n->payload));
    return ir_node_set_operand(n, 0, value);
}

// ---- operands ----

int32_t ir_node_set_operand(ir_node *n, uint32_t index, ir_node *value)
{
    // A missing operand is accepted and adds no edge, so optional operands can be passed straight
    // through.
    if (!value)
        return 1;
    // Adds an edge and leaves one already present at this index alone. To exchange an operand, use
    // ir_node_replace_operand.
    ir_edge *e = graph_edge_add(node_arena(n), V(value), V(n), IR_EDGE_OPERAND);
    if (!e)
        return 0;
    order_edit(value);
    order_edit(n);
    // Flag 0 goes with an operand index in word. ir_phi_add_input sets flag 1 and keeps a
    // control-flow edge pointer there instead.
    e->flag = 0;
    e->word = index;
    ir_node_update_unused(value);
    ir_node_order_after_inputs(n);
    return 1;
}

// Points an existing edge at another value. The edge's flag and word stay, so the operand index or
// the PHI's incoming edge is unchanged.
void ir_edge_set_value(ir_edge *e, ir_node *value)
{
    ir_node *old = ir_edge_source_node(e);
    if (old == value)
        return;
    graph_edge_set_end(e, 0, V(value));
    order_edit(value);
    ir_node_update_unused(old);
    ir_node_update_unused(value);
    // Either end may now be out of order: the user is moved behind its inputs if needed, then
    // value ahead of its users.
    ir_node *user = ir_edge_target_node(e);
    if (!is_order_exempt(user))
        ir_node_order_after_inputs(user);
    ir_node_order_before_users(value);
}

void ir_node_replace_operand(ir_node *n, uint32_t index, ir_node *value)
{
    ir_edge *e = ir_node_operand_edge(n, index);
    if (e)
        ir_edge_set_value(e, value);
}

static void order_before_users_up_to(ir_node *n, ir_edge *stop);

void ir_node_replace_uses(ir_node *old_node, ir_node *new_node)
{
    if (old_node == new_node)
        return;
    ir_function *f = node_function(old_node);
    // The moved edges go in front of new_node's own. When those are known
    // to stand after it, only the moved ones can be earlier: a value with
    // thousands of users takes the users of its duplicates one at a time.
    ir_edge *own = users_known_after(new_node) ? new_node->users : nullptr;
    // The question behind own had to be asked before this point: the order edits below change the
    // count, and users_known_after would then answer no.
    graph_move_out_edges(f->nodes, V(old_node), V(new_node), IR_EDGE_OPERAND);
    order_edit(old_node);
    order_edit(new_node);
    ir_node_update_unused(old_node);
    ir_node_update_unused(new_node);
    order_before_users_up_to(new_node, own);
    // Output bindings hold plain node pointers, not edges, so moving the edges misses them and
    // each one is updated by hand.
    if (ir_state_has(f->module->context, IR_STATE_AFTER_CALLING_CONVENTION)) {
        for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
            for (ir_output_binding *o = b->outputs; o; o = o->next)
                if (o->node == old_node)
                    o->node = new_node;
    }
}

ir_edge *ir_phi_add_input(ir_function *f, ir_node *value, ir_node *phi, ir_edge *cfg_edge)
{
    ir_edge *e = graph_edge_add(f->nodes, V(value), V(phi), IR_EDGE_OPERAND);
    if (!e)
        return nullptr;
    order_edit(value);
    // word names the control-flow edge along which value arrives. Nothing is reordered, since a
    // PHI may stand before its inputs.
    e->flag = 1;
    e->word = (uint64_t)(uintptr_t)cfg_edge;
    ir_node_update_unused(value);
    return e;
}

// ---- dependencies and placement ----

ir_edge *ir_node_add_dependency(ir_function *f, ir_node *earlier, ir_node *later)
{
    // Expresses an order between two nodes that pass no value. If later already stands first in
    // their common block, earlier is moved up in front of it, along with its inputs where needed.
    ir_edge *e = graph_edge_add(f->nodes, V(earlier), V(later), IR_EDGE_DEPENDENCY);
    order_edit(f);
    if (e)
        ir_node_order_before_users(earlier);
    return e;
}

// Makes to wait for everything from waits for, and moves it behind those nodes. The edges of from
// itself stay.
int32_t ir_node_copy_dependencies(ir_node *from, ir_node *to)
{
    order_edit(to);
    if (!graph_copy_edges_kind(node_arena(from), V(from), V(to), IR_EDGE_DEPENDENCY, GRAPH_SIDE_IN))
        return 0;
    ir_node_order_after_inputs(to);
    return 1;
}

int32_t ir_node_copy_dependents(ir_node *from, ir_node *to)
{
    order_edit(to);
    if (!graph_copy_edges_kind(node_arena(from), V(from), V(to), IR_EDGE_DEPENDENCY, GRAPH_SIDE_OUT))
        return 0;
    ir_node_order_before_users(to);
    return 1;
}

// Connects every node ordered before n with every node ordered after it. With A and B before n and
// C and D after it, the edges A-C, A-D, B-C and B-D result, less those already present. The edges
// of n remain, and the lists walked here do not change, because the new edges join other nodes.
// Edges made are also put in created when one is given.
int32_t ir_node_bypass_dependencies(ir_node *n, ptr_set *created)
{
    ir_function *f = node_function(n);
    for (ir_edge *d = n->deps; d; d = d->next_in) {
        ir_node *earlier = ir_edge_source_node(d);
        for (ir_edge *u = n->dependents; u; u = u->next_out) {
            ir_node *later = ir_edge_target_node(u);
            // Without this test, bypassing several nodes in a row would pile up duplicate edges
            // between the same two nodes.
            if (has_dependency_edge(earlier, later))
                continue;
            ir_edge *e = ir_node_add_dependency(f, earlier, later);
            if (!e || (created && !ptr_set_insert(created, e)))
                return 0;
        }
    }
    return 1;
}

int32_t ir_node_bypass(ir_node *n)
{
    return ir_node_bypass_dependencies(n, nullptr);
}

// Puts n in the ordering place of from. n is pinned first, which marks it ordered and appends it
// to its block; the copied edges then move it to where it fits. from keeps its edges until it is
// deleted.
int32_t ir_node_take_dependencies(ir_node *from, ir_node *n)
{
    ir_node_pin(n, n->block);
    return ir_node_copy_dependents(from, n) && ir_node_copy_dependencies(from, n);
}

// Marks n as ordered and takes it off the unused list, so that it does not wait there for a sweep.
// list_state is set by hand because a node held by ir_node_detach is ignored by unused_remove and
// would stay a holder.
void ir_node_pin(ir_node *n, ir_block *block)
{
    n->flags |= IR_NODE_ORDERED;
    unused_remove(n);
    n->list_state = IR_LIST_USED;
    block_unlink(n);
    block_append(block, n);
    ir_node_order_before_users(n);
}

// At the end of the block any input there already stands before n, so only users can be out of
// order.
void ir_node_move_to_block(ir_node *n, ir_block *block)
{
    block_unlink(n);
    block_append(block, n);
    ir_node_order_before_users(n);
}

static void order_before_users_up_to(ir_node *n, ir_edge *stop);

// Appends n, just unlinked, to `to` and orders it before its users there.
// Most moved nodes have no user or later node in `to` standing before them;
// for those the general walk would only note that their users come after.
static inline void append_moved(ir_node *n, ir_block *to)
{
    block_append(to, n);
    for (ir_edge *e = n->users; e; e = e->next_out) {
        ir_node *user = ir_edge_target_node(e);
        if (user->block == to && !is_order_exempt(user) && user->list_state != IR_LIST_HOLDER &&
            user->position < n->position) {
            order_before_users_up_to(n, nullptr);
            return;
        }
    }
    for (ir_edge *e = n->dependents; e; e = e->next_out) {
        ir_node *later = ir_edge_target_node(e);
        if (later->block == to && later->position < n->position) {
            order_before_users_up_to(n, nullptr);
            return;
        }
    }
    // No user or later node in `to` stands before n, so the current count is recorded. It has to
    // be read here, after block_append has raised it.
    n->users_after = to->function->order_edits;
}

ir_node *ir_block_move_leading_unordered(ir_block *from, ir_block *block)
{
    // A merge moves a join's whole list, so the unlink from the front and
    // the append are done here without the general cases.
    ir_function *f = from->function;
    for (;;) {
        ir_node *n = from->first;
        // Moving a block's nodes to its own end would not finish, hence the test for the same
        // block. The node returned is the first ordered one, or null once everything has moved.
        if (!n || from == block || ir_node_is_ordered(n))
            return n;
        order_edit(f);
        from->order_cached = 0;
        // The links of n itself need no clearing, since block_link_after overwrites both.
        from->first = n->next;
        if (n->next)
            n->next->prev = nullptr;
        else if (from->last == n)
            from->last = nullptr;
        append_moved(n, block);
    }
}

// Marked nodes and PHIs stay in from; the rest are appended to `to` in list order, and those with
// users or later nodes already there move up before them.
void ir_block_move_unmarked(ir_block *from, ir_block *to, int32_t mark)
{
    for (ir_node *n = from->first, *next; n; n = next) {
        // Read now, because moving n rewrites its next link.
        next = n->next;
        if (n->opcode == IR_OP_PHI || graph_is_marked(&n->vertex, mark))
            continue;
        if (!ir_node_is_ordered(n)) {
            if (n->list_state == IR_LIST_HOLDER) {
                ir_node_move_to_block(n, to);
                continue;
            }
        } else {
            // An ordered node that moves loses its ordering edges to marked nodes, which stay
            // behind. The next edge is fetched first, since the current one may be deleted.
            ir_edge *later;
            for (ir_edge *e = n->deps; e; e = later) {
                later = e->next_in;
                if (graph_is_marked(e->source, mark))
                    graph_edge_delete(e);
            }
            unused_remove(n);
            n->list_state = IR_LIST_USED;
        }
        block_unlink(n);
        append_moved(n, to);
    }
}

// Spreads the positions out again: the nodes after the PHIs get one step, two steps, three steps
// and so on. The list order and the PHIs' own positions stay as they are.
void ir_block_renumber(ir_block *block)
{
    order_edit(block->function);
    uint64_t k = 1;
    ir_node *n = block->first;
    while (n && n->opcode == IR_OP_PHI)
        n = n->next;
    for (; n; n = n->next)
        n->position = (k++) * IR_POSITION_STEP;
}

void ir_node_move_after(ir_node *anchor, ir_node *n)
{
    if (anchor == n)
        return;
    ir_block *b = anchor->block;
    // Unlinked before anchor->next is read, so n cannot turn up as its own neighbour.
    block_unlink(n);
    // Only PHIs stand among the PHIs.
    while (n->opcode != IR_OP_PHI && anchor->next && anchor->next->opcode == IR_OP_PHI)
        anchor = anchor->next;
    if (anchor->next) {
        // Between 100 and 108 n gets 104. Between 100 and 101 no number is free, so the block is
        // renumbered and both ends are read again.
        uint64_t a = anchor->position, c = anchor->next->position;
        if (c - a <= 1) {
            ir_block_renumber(b);
            a = anchor->position;
            c = anchor->next->position;
        }
        n->position = a + (c - a) / 2;
    } else {
        n->position = anchor->position + IR_POSITION_STEP;
    }
    block_link_after(b, anchor, n);
    // Users and dependents that now stand before n are moved behind it, and theirs in turn. The
    // recursion relies on a cycle within a block always passing through an exempt node such as a
    // PHI.
    for (ir_edge *e = n->users; e; e = e->next_out) {
        ir_node *user = ir_edge_target_node(e);
        if (user->block == b && !is_order_exempt(user) && user->list_state != IR_LIST_HOLDER &&
            user->position < n->position)
            ir_node_move_after(n, user);
    }
    for (ir_edge *e = n->dependents; e; e = e->next_out) {
        ir_node *later = ir_edge_target_node(e);
        if (later->block == b && later->position < n->position)
            ir_node_move_after(n, later);
    }
}

void ir_node_move_before(ir_node *anchor, ir_node *n)
{
    if (anchor == n)
        return;
    ir_block *b = anchor->block;
    // As in ir_node_move_after, unlinking first keeps n from being taken for the anchor's
    // neighbour.
    block_unlink(n);
    if (anchor->prev) {
        uint64_t a = anchor->prev->position, c = anchor->position;
        if (c - a <= 1) {
            ir_block_renumber(b);
            a = anchor->prev->position;
            c = anchor->position;
        }
        n->position = a + (c - a) / 2;
    } else {
        // At the front n gets half the anchor's position: 8 gives 4. From 1 it would get 0, the
        // number new PHIs have, so the block is renumbered first.
        if (anchor->position < 2)
            ir_block_renumber(b);
        n->position = anchor->position / 2;
    }
    block_link_after(b, anchor->prev, n);
    // Inputs that now stand behind n are pulled in front of it, and their inputs in turn, so one
    // call can move a whole chain. PHIs already stand at the front and are passed over.
    for (ir_edge *e = n->operands; e; e = e->next_in) {
        ir_node *value = ir_edge_source_node(e);
        if (value->block == b && value->opcode != IR_OP_PHI && value->list_state != IR_LIST_HOLDER &&
            value->position > n->position)
            ir_node_move_before(n, value);
    }
    for (ir_edge *e = n->deps; e; e = e->next_in) {
        ir_node *earlier = ir_edge_source_node(e);
        if (earlier->block == b && earlier->position > n->position)
            ir_node_move_before(n, earlier);
    }
}

void ir_node_order_after_inputs(ir_node *n)
{
    if (is_order_exempt(n) || n->list_state == IR_LIST_HOLDER)
        return;
    // Only inputs in the same block count, because positions in different blocks cannot be
    // compared. Standing behind the latest of them puts n behind them all.
    ir_node *latest = nullptr;
    for (ir_edge *e = n->operands; e; e = e->next_in) {
        ir_node *value = ir_edge_source_node(e);
        if (value->block == n->block && value->opcode != IR_OP_PHI && value->list_state != IR_LIST_HOLDER &&
            (!latest || value->position > latest->position))
            latest = value;
    }
    for (ir_edge *e = n->deps; e; e = e->next_in) {
        ir_node *earlier = ir_edge_source_node(e);
        if (earlier->block == n->block && (!latest || earlier->position > latest->position))
            latest = earlier;
    }
    if (latest && n->position < latest->position)
        ir_node_move_after(latest, n);
}

// The users before `stop` in n's list are looked at; those from `stop` on
// must be known to stand at or after n.
static void order_before_users_up_to(ir_node *n, ir_edge *stop)
{
    if (n->opcode == IR_OP_PHI || n->list_state == IR_LIST_HOLDER)
        return;
    ir_node *earliest = nullptr;
    for (ir_edge *e = n->users; e != stop; e = e->next_out) {
        ir_node *user = ir_edge_target_node(e);
        if (user->block == n->block && !is_order_exempt(user) && user->list_state != IR_LIST_HOLDER &&
            (!earliest || user->position < earliest->position))
            earliest = user;
    }
    // Kept apart from the dependents below, because users_after speaks only of users.
    ir_node *earliest_user = earliest;
    for (ir_edge *e = n->dependents; e; e = e->next_out) {
        ir_node *later = ir_edge_target_node(e);
        if (later->block == n->block && (!earliest || later->position < earliest->position))
            earliest = later;
    }
    // The count is recorded only when n stays where it is. A move raises order_edits, so its
    // result would have to be checked again before it could be relied on.
    if (earliest && earliest->position < n->position) {
        ir_node_move_before(earliest, n);
    } else if (!earliest_user || earliest_user->position >= n->position) {
        n->users_after = n->block->function->order_edits;
    }
}

void ir_node_order_before_users(ir_node *n)
{
    order_before_users_up_to(n, nullptr);
}

// ---- iteration ----

uint32_t ir_block_node_count(const ir_block *block)
{
    uint32_t count = 0;
    for (ir_node *n = block->first; n; n = n->next)
        ++count;
    return count;
}

static int32_t snapshot(mem_pool *pool, ir_block *block, ir_node_iter *iter, int32_t reverse)
{
    iter->current = nullptr;
    iter->next = 0;
    iter->mode = 1;
    // Passes over a long block snapshot it again and again, its size little
    // changed: the array is taken at the last count and some room, so one
    // walk fills it; only a block grown past that is counted first.
    uint32_t hint = block->snapshot_hint;
    // A last count of 80 gives room for 80 + 10 + 16 = 106 nodes, so the block can grow by 26 and
    // still be read in one walk. Room 0 means there is no useful earlier count.
    uint32_t room = hint ? hint + hint / 8 + 16 : 0;
    ir_node **nodes = room ? (ir_node **)pool_alloc_uninit(pool, sizeof(ir_node *) * (uint64_t)room) : nullptr;
    uint32_t count = 0;
    if (room && !nodes)
        return 0;
    if (block->order_cached) {
        // The list is as the last walk left it, and hint is its length.
        count = hint;
        // Happens for a block cached while empty: no room was taken, so one slot is allocated to
        // have an array at all.
        if (!nodes) {
            nodes = (ir_node **)pool_alloc_uninit(pool, sizeof(ir_node *));
            if (!nodes)
                return 0;
        }
        if (count)
            memcpy(nodes, block->order_cache, sizeof(ir_node *) * (uint64_t)count);
    } else {
        ir_node *n = block->first;
        if (nodes)
            for (; n && count < room; n = n->next)
                nodes[count++] = n;
        // Either nodes are left over, such as 120 in a block with room for 106, or there was no
        // earlier count. The block is counted exactly and the array filled again from the start.
        if (n || !room) {
            count = ir_block_node_count(block);
            nodes = (ir_node **)pool_alloc_uninit(pool, sizeof(ir_node *) * (uint64_t)(count ? count : 1));
            if (!nodes)
                return 0;
            uint32_t i = 0;
            for (ir_node *m = block->first; m; m = m->next)
                nodes[i++] = m;
        }
        // The cache outlives this iterator, so it comes from the pool of the function's graph and
        // not from the caller's. For 120 nodes it takes 120 + 60 + 16 = 196 slots, to be reused
        // while the block grows.
        if (count > block->order_cache_room) {
            mem_pool *keep = block->function->cfg->arena->pool;
            uint32_t grown = count + count / 2 + 16;
            ir_node **cache = (ir_node **)pool_alloc_uninit(keep, sizeof(ir_node *) * (uint64_t)grown);
            if (!cache)
                return 0;
            block->order_cache = cache;
            block->order_cache_room = grown;
        }
        if (count)
            memcpy(block->order_cache, nodes, sizeof(ir_node *) * (uint64_t)count);
        block->order_cached = 1;
    }
    // Reversed only after the cache has been filled, because the cache must keep list order for
    // walks in either direction.
    if (reverse)
        for (uint32_t i = 0, j = count; i + 1 < j; ++i, --j) {
            ir_node *t = nodes[i];
            nodes[i] = nodes[j - 1];
            nodes[j - 1] = t;
        }
    // This is also the length of the cached order: the cached branch above trusts it, so the two
    // must be updated together.
    block->snapshot_hint = count;
    iter->nodes = nodes;
    iter->count = count;
    return 1;
}

// The array is fixed at this moment. Nodes added later are missing from it, and nodes freed later
// are still in it, so a caller that frees nodes must test for the 0xffffffff opcode.
int32_t ir_node_iter_init(mem_pool *pool, ir_block *block, ir_node_iter *iter)
{
    return snapshot(pool, block, iter, 0);
}

int32_t ir_node_iter_init_reverse(mem_pool *pool, ir_block *block, ir_node_iter *iter)
{
    return snapshot(pool, block, iter, 1);
}

// Takes no array, so it needs no pool and cannot fail. Mode 0 sets it apart from a snapshot, which
// has mode 1.
void ir_node_iter_init_live(ir_block *block, ir_node_iter *iter)
{
    iter->current = block->first;
    iter->nodes = nullptr;
    iter->count = 0;
    iter->next = 0;
    iter->mode = 0;
}

// Either neighbour may be null at the end of a chain. Only the links between vertices are set; a
// list's head and tail are the caller's concern.
void ir_vertex_link(graph_vertex *v, graph_vertex *next, graph_vertex *previous)
{
    v->next = next;
    v->prev = previous;
    if (next)
        next->prev = v;
    if (previous)
        previous->next = v;
}

// ---- the dead-node sweep ----

static int32_t bound_to_output(ir_function *f, const ir_node *n)
{
    // Bindings are not edges, so a bound node can have no users and still be needed.
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        for (ir_output_binding *o = b->outputs; o; o = o->next)
            if (o->node == n)
                return 1;
    return 0;
}

// Frees unused nodes in rounds until none are left. In a chain where a feeds b and b feeds c, with
// c unused, the first round frees c and lists b, the second frees b and lists a, and the third
// frees a. Returns 0 if an ordering edge could not be made.
int32_t ir_function_sweep_dead(ir_function *f)
{
    int32_t after_cc = ir_state_has(f->module->context, IR_STATE_AFTER_CALLING_CONVENTION);
    int32_t removed = 1;
    while (removed && f->unused_head) {
        removed = 0;
        ir_node *next;
        for (ir_node *n = f->unused_head; n; n = next) {
            next = n->unused_next;
            if (after_cc && bound_to_output(f, n)) {
                // Taken off the list instead of just skipped, so later rounds do not test it
                // again.
                unused_remove(n);
                continue;
            }
            ir_edge *e;
            while ((e = n->operands) != nullptr) {
                ir_node *source = ir_edge_source_node(e);
                graph_edge_delete(e);
                if (!source->users && source->list_state == IR_LIST_USED && ir_node_is_removable(source))
                    unused_push(source);
            }
            // An ordered node goes only after its neighbours are linked to each other, or the
            // order it enforced between them would be lost.
            if (ir_node_is_ordered(n) && !ir_node_bypass(n))
                return 0;
            ir_node_free(n);
            removed = 1;
        }
    }
    return 1;
}

// ---- state flags ----

uint32_t ir_state_flag_set(ir_context *context, uint32_t bits, uint32_t set)
{
    // The whole state word from before the change is returned, so a caller can tell whether a bit
    // was already set.
    uint32_t previous = context->state;
    if (set)
        context->state |= bits;
    else if (context->state & bits)
        context->state &= ~bits;
    return previous;
}

void ir_node_detach(ir_node *n)
{
    // The state has to change last: block_unlink ignores a holder and unused_remove acts only on a
    // listed node, so setting it earlier would leave n in both lists.
    block_unlink(n);
    unused_remove(n);
    n->list_state = IR_LIST_HOLDER;
}
