// A fragment shader that reads the framebuffer must wait until earlier
// fragments of its pixel have written it: a waiting construct goes in front
// of the region that holds the reads, outside every loop.
#include "api/hash_table.h"
#include "api/mem_pool.h"
#include "ir/graph_arena.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/loop_nest.h"
#include "passes/pass_variant.h"
#include "passes/passes.h"

namespace {

enum : uint64_t { LAST_FRAMEBUFFER_ADDRESS = 95 };
enum : uint32_t { ISSUE_WAIT_CHAIN = 6, WAIT_CHAIN_BLOCKS = 7 };

bool is_framebuffer_read(const ir_node *n)
{
    if (n->opcode == IR_OP_LD_TILEBUFFER || n->opcode == IR_OP_LD_TILEBUFFER_RAW)
        return true;
    if (n->opcode != IR_OP_FLOAD && n->opcode != IR_OP_SLOAD && n->opcode != IR_OP_ULOAD)
        return false;
    const ir_node *a = ir_node_operand_count(n) ? ir_node_operand(n, 0) : nullptr;
    if (!a || ir_type_kind(a->type) != IR_KIND_POINTER || ir_type_address_space(a->type) != IR_SPACE_SPECIAL)
        return false;
    return a->opcode != IR_OP_CONSTANT || ir_constant_element(a, 0) <= LAST_FRAMEBUFFER_ADDRESS;
}

int32_t loop_depth(const ir_block *b) { return b->loop ? ((const ir_loop *)b->loop)->depth : 0; }

ir_block *new_entry_block(ir_context *c, ir_function *f)
{
    ir_block *old = f->cfg->entry;
    ir_block *e = ir_block_create(f);
    if (!e || !ir_block_set_terminator(c, e, IR_OP_BR, nullptr, old, nullptr))
        return nullptr;
    f->cfg->entry = e;
    f->doms_valid = 0;
    return e;
}

// The head block H takes C's PHIs, each also fed by itself from `back`.
int32_t move_phis(ir_context *c, ir_block *from, ir_block *head, ir_block *back)
{
    while (from->phis) {
        ir_node *old = from->phis->node;
        ir_node *phi = ir_new_phi(c, head, old->type);
        if (!phi)
            return 0;
        for (ir_edge *e = old->operands; e; e = e->next_in) {
            ir_edge *cfg = ir_edge_phi_cfg_edge(e);
            if (!cfg || !ir_phi_add_incoming(c, head, phi, ir_edge_source_node(e), ir_edge_source_block(cfg)))
                return 0;
        }
        if (!ir_phi_add_incoming(c, head, phi, phi, back))
            return 0;
        ir_node_replace_uses(old, phi);
        ir_node_delete(old);
    }
    return 1;
}

int32_t wait_before(ir_context *c, ir_function *f, ir_block *target, bool chain)
{
    if (target == f->cfg->entry && !new_entry_block(c, f))
        return 0;
    uint32_t count = chain ? WAIT_CHAIN_BLOCKS + 1 : 1;
    ir_block *blocks[WAIT_CHAIN_BLOCKS + 1];
    for (uint32_t i = 0; i < count; ++i)
        if (!(blocks[i] = ir_block_create(f)))
            return 0;
    ir_block *head = blocks[0], *wait = blocks[count - 1];
    while (target->preds)
        graph_edge_set_end(target->preds, 1, &head->vertex);
    // B0 .. B6 leave to the reads or go on down the chain; the waiting
    // block W loops back to the head.
    for (uint32_t i = 0; i < count; ++i) {
        ir_node *yes = ir_new_bool_splat(c, blocks[i], 1, 1, IR_SIZE_32);
        if (!yes)
            return 0;
        ir_function *ok = i + 1 < count ? ir_block_set_terminator(c, blocks[i], IR_OP_BRD, yes, target, blocks[i + 1])
                                        : ir_block_set_terminator(c, blocks[i], IR_OP_BRND, yes, head, target);
        if (!ok)
            return 0;
    }
    f->doms_valid = 0;
    return move_phis(c, target, head, wait);
}

int32_t check_function(pass_context *p, ir_function *f, bool chain)
{
    ir_block *common = nullptr;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        for (ir_node *n = b->first; n; n = n->next)
            if (is_framebuffer_read(n)) {
                common = common ? ir_block_common_dominator(common, b) : b;
                break;
            }
    if (!common)
        return 1;
    if (!loop_tree_build(p->context->pool, p->pool, f))
        return 0;
    while (loop_depth(common) != 0 && common->idom)
        common = common->idom;
    if (!wait_before(p->context, f, common, chain))
        return 0;
    return ir_function_update_dominators(p->context->pool, f);
}

} // namespace

int32_t fb_reads_pixel_check(pass_context *p)
{
    bool chain = hw_has_issue(ir_target_hw_id(p->context->target), ISSUE_WAIT_CHAIN) != 0;
    for (ir_function_list *l = p->module->functions; l; l = l->next)
        if (ir_function_is_entry_point(l->function) && !check_function(p, l->function, chain))
            return 0;
    return 1;
}
