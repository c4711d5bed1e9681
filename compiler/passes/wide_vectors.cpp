// Wide vectors: values wider than one 128-bit register that cross a
// function boundary or a control-flow join are split into pieces there and
// joined again inside, so that the simplifier can split the rest.
#include <cstring>

#include "support/mem_pool.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/passes.h"
#include "simplify/simplify.h"

namespace {

struct saved_signature {
    uint32_t param_count, result_count;
    ir_type *param_types, *result_types;
    ir_node **param_nodes;
};

// The piece of a value as an unsimplified SWIZZLE in the value's block.
ir_node *piece_of(ir_context *c, ir_node *v, uint32_t i)
{
    uint32_t per = vector_piece_max_lanes(v->type), n = vector_piece_lanes(v->type, i);
    uint8_t lanes[16];
    ir_swizzle_fill_unused(lanes);
    for (uint32_t l = 0; l < n && l < 16; ++l)
        lanes[l] = (uint8_t)(i * per + l);
    ir_node *s = ir_node_alloc(v->block, IR_OP_SWIZZLE, vector_piece_type(v->type, i));
    if (!s || !ir_node_set_operand(s, 0, v))
        return nullptr;
    memcpy(s->payload.lanes, lanes, 16);
    return s;
}

int32_t split_parameters(ir_context *c, ir_function *f)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < f->param_count; ++i)
        n += vector_piece_count(f->param_types[i]);
    if (n <= f->param_count)
        return 1;
    ir_type *types = (ir_type *)pool_alloc(c->pool, sizeof(ir_type) * n);
    ir_node **nodes = (ir_node **)pool_alloc(c->pool, sizeof(ir_node *) * n);
    if (!types || !nodes)
        return 0;
    uint32_t old_count = f->param_count;
    ir_type *old_types = f->param_types;
    ir_node **old_nodes = f->param_nodes;
    f->param_count = n;
    f->param_types = types;
    f->param_nodes = nodes;
    uint32_t k = 0;
    for (uint32_t p = 0; p < old_count; ++p) {
        ir_type t = old_types[p];
        uint32_t pieces = vector_piece_count(t);
        ir_node *g = old_nodes ? old_nodes[p] : nullptr;
        if (!g) {
            for (uint32_t i = 0; i < pieces; ++i)
                types[k++] = pieces == 1 ? t : vector_piece_type(t, i);
            continue;
        }
        ir_node *parts[64];
        if (pieces > 64)
            return 0;
        for (uint32_t i = 0; i < pieces; ++i) {
            types[k] = vector_piece_type(g->type, i);
            if (!(parts[i] = ir_new_getparam(c, g->block, types[k], k)))
                return 0;
            ++k;
        }
        g->payload.u32[0] = 0xffffffffu;
        ir_node *joined = wide_vector_combine_pieces(c, g, pieces, parts);
        if (!joined)
            return 0;
        ir_node_replace_uses(g, joined);
    }
    return 1;
}

int32_t split_results(ir_context *c, ir_function *f)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < f->result_count; ++i)
        n += vector_piece_count(f->result_types[i]);
    ir_block *exit = f->cfg->exit;
    ir_node *ret = exit ? ir_block_condition(exit) : nullptr;
    if (n <= f->result_count || !ret || ret->opcode != IR_OP_RET)
        return 1;
    ir_type *types = (ir_type *)pool_alloc(c->pool, sizeof(ir_type) * n);
    ir_node **values = (ir_node **)pool_alloc(c->pool, sizeof(ir_node *) * n);
    if (!types || !values)
        return 0;
    uint32_t k = 0;
    for (uint32_t j = 0; j < ir_node_operand_count(ret) && k < n; ++j) {
        ir_node *v = ir_node_operand(ret, j);
        uint32_t pieces = vector_piece_count(v->type);
        for (uint32_t i = 0; i < pieces && k < n; ++i, ++k) {
            types[k] = vector_piece_type(v->type, i);
            if (!(values[k] = pieces == 1 ? v : piece_of(c, v, i)))
                return 0;
        }
    }
    f->result_count = n;
    f->result_types = types;
    return ir_block_set_return(c, exit, k, values);
}

int32_t split_call(ir_context *c, ir_node *call, const saved_signature *sig)
{
    uint32_t count = ir_node_operand_count(call), n = 0;
    for (uint32_t i = 0; i < count; ++i)
        n += vector_piece_count(ir_node_operand(call, i)->type);
    ir_node *now = call;
    if (n > count) {
        ir_node **args = (ir_node **)pool_alloc(c->pool, sizeof(ir_node *) * n);
        if (!args)
            return 0;
        uint32_t k = 0;
        for (uint32_t i = 0; i < count; ++i) {
            ir_node *v = ir_node_operand(call, i);
            uint32_t pieces = vector_piece_count(v->type);
            for (uint32_t p = 0; p < pieces; ++p)
                if (!(args[k++] = pieces == 1 ? v : piece_of(c, v, p)))
                    return 0;
        }
        ir_function *callee = (ir_function *)(uintptr_t)call->payload.words[0];
        if (!(now = ir_new_call(c, call->block, callee, n, args)))
            return 0;
        now->payload.u32[2] = call->payload.u32[2];
        ir_node_pin(now, call->block);
        if (!ir_node_copy_dependencies(call, now) || !ir_node_copy_dependents(call, now))
            return 0;
        ir_node_replace_uses(call, now);
        ir_node_delete(call);
    }
    uint32_t pieces_total = 0;
    for (uint32_t r = 0; r < sig->result_count; ++r)
        pieces_total += vector_piece_count(sig->result_types[r]);
    if (pieces_total <= sig->result_count)
        return 1;
    // Collect the users first: splitting adds users to the call.
    uint32_t users = 0;
    for (ir_edge *e = now->users; e; e = e->next_out)
        ++users;
    ir_node **list = (ir_node **)pool_alloc(c->pool, sizeof(ir_node *) * (users + 1));
    if (!list)
        return 0;
    users = 0;
    for (ir_edge *e = now->users; e; e = e->next_out)
        if (ir_edge_target_node(e)->opcode == IR_OP_GETRESULT)
            list[users++] = ir_edge_target_node(e);
    for (uint32_t u = 0; u < users; ++u) {
        ir_node *g = list[u];
        uint32_t r = g->payload.u32[0], first = 0;
        for (uint32_t q = 0; q < r && q < sig->result_count; ++q)
            first += vector_piece_count(sig->result_types[q]);
        uint32_t pieces = vector_piece_count(g->type);
        ir_node *parts[64];
        if (pieces > 64)
            return 0;
        for (uint32_t i = 0; i < pieces; ++i)
            if (!(parts[i] = ir_new_getresult(c, g->block, vector_piece_type(g->type, i), now, first + i)))
                return 0;
        ir_node *joined = wide_vector_combine_pieces(c, g, pieces, parts);
        if (!joined)
            return 0;
        ir_node_replace_uses(g, joined);
    }
    return 1;
}

int32_t split_phi(ir_context *c, ir_node *phi)
{
    ir_block *b = phi->block;
    uint32_t pieces = vector_piece_count(phi->type);
    ir_node *parts[64];
    if (pieces > 64)
        return 0;
    for (uint32_t i = 0; i < pieces; ++i)
        if (!(parts[i] = ir_new_phi(c, b, vector_piece_type(phi->type, i))))
            return 0;
    for (ir_edge *e = phi->operands; e; e = e->next_in) {
        if (!ir_edge_is_phi_input(e))
            continue;
        ir_edge *cfg_edge = ir_edge_phi_cfg_edge(e);
        ir_node *v = ir_edge_source_node(e);
        if (!v || !cfg_edge || !cfg_edge->source)
            return 0;
        for (uint32_t i = 0; i < pieces; ++i) {
            ir_node *piece = piece_of(c, v, i);
            piece = piece ? simplify_node(c, piece) : nullptr;
            if (!piece || !ir_phi_add_incoming(c, b, parts[i], piece, ir_edge_source_block(cfg_edge)))
                return 0;
        }
    }
    ir_node *joined = wide_vector_combine_pieces(c, phi, pieces, parts);
    if (!joined)
        return 0;
    ir_node_replace_uses(phi, joined);
    ir_node_delete(phi);
    return 1;
}

} // namespace

int32_t wide_vectors(pass_context *pass)
{
    ir_context *c = pass->context;
    ptr_map saved;
    ptr_map_init(&saved, pass->pool, ptr_map_pool_alloc, nullptr);
    for (ir_function_list *l = pass->module->functions; l; l = l->next) {
        ir_function *f = l->function;
        saved_signature *s = (saved_signature *)pool_alloc(pass->pool, sizeof(saved_signature));
        if (!s || !ptr_map_insert(&saved, f, s))
            return 0;
        *s = {f->param_count, f->result_count, f->param_types, f->result_types, f->param_nodes};
        if (!split_parameters(c, f) || !split_results(c, f))
            return 0;
    }
    for (ir_function_list *l = pass->module->functions; l; l = l->next)
        for (ir_block *b = ir_function_first_block(l->function); b; b = ir_block_next(b)) {
            ir_node_iter it;
            if (!ir_node_iter_init(pass->pool, b, &it))
                return 0;
            for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it)) {
                if (n->opcode != IR_OP_CALL)
                    continue;
                void *sig = nullptr;
                if (!ptr_map_find(&saved, (void *)(uintptr_t)n->payload.words[0], &sig) || !sig ||
                    !split_call(c, n, (const saved_signature *)sig))
                    return 0;
            }
            ir_node_list *wide = nullptr;
            for (ir_node_list *p = b->phis; p; p = p->next)
                if (ir_type_is_wide(p->node->type)) {
                    ir_node_list *cell = (ir_node_list *)pool_alloc(pass->pool, sizeof(ir_node_list));
                    if (!cell)
                        return 0;
                    cell->node = p->node;
                    cell->next = wide;
                    wide = cell;
                }
            for (ir_node_list *p = wide; p; p = p->next)
                if (!split_phi(c, p->node))
                    return 0;
        }
    return 1;
}
