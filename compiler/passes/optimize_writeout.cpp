// Colour write-outs of a fragment shader: where each render target's alpha
// comes from is recorded for later stages, and a write-out of a colour
// merged from several paths moves into each path, so the merge goes away.
#include "support/mem_pool.h"
#include "support/qtk2.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/pass_variant.h"
#include "passes/passes.h"

namespace {

// The kinds ALPHA_ZERO to ALPHA_OTHER are separate bits, because one render target gathers a bit
// per factor of its alpha before normalise() reduces the set. The other values are operand and
// lane positions and a size limit.
enum : uint32_t {
    ALPHA_ZERO = 1,
    ALPHA_TEXTURE = 2,
    ALPHA_UNIFORM = 4,
    ALPHA_ONE = 8,
    ALPHA_OTHER = 16,
    RENDER_TARGET_OPERAND = 5,
    ALPHA_LANE = 3,
    MAX_WRITEOUT_OPERANDS = 9
};

bool is_writeout(const ir_node *n) { return n->opcode == IR_OP_WRITEOUT || n->opcode == IR_OP_WRITEOUT_D3D; }

// Follows lane `*lane` of x through conversions and lane moves.
ir_node *trace_lane(ir_node *x, uint32_t *lane)
{
    // Each round steps to the operand that supplies the lane, until it reaches a node that does
    // more than pass the lane on. The lane number is updated in place, so on return it counts
    // within the returned node.
    for (;;) {
        if ((x->opcode == IR_OP_FPEXT || x->opcode == IR_OP_FPTRUNC) && ir_node_operand_count(x) == 1) {
            x = ir_node_operand(x, 0);
        } else if (x->opcode == IR_OP_VECTOR_COMBINE && *lane < 16) {
            // A combine picks an operand per lane and keeps the lane's position: with lanes {0, 0,
            // 0, 1}, lane 3 is lane 3 of operand 1. An entry that names no operand ends the walk
            // at the combine itself.
            uint8_t which = x->payload.lanes[*lane];
            if (which >= ir_node_operand_count(x))
                return x;
            x = ir_node_operand(x, which);
        } else if (x->opcode == IR_OP_SWIZZLE && *lane < 16) {
            // A swizzle moves lanes, so the number changes here: with lanes {2, 1, 0, 0}, lane 3
            // goes on as lane 0 of the operand. 255 marks a lane that has no source.
            uint8_t from = x->payload.lanes[*lane];
            if (from == 255)
                return x;
            *lane = from;
            x = ir_node_operand(x, 0);
        } else {
            return x;
        }
    }
}

ir_symbol *sampler_at(ir_module *m, uint64_t index)
{
    // A sampler covers `size` indices from its address: address 2 with size 3 matches 2, 3 and 4.
    // A negative address is ruled out before the cast, which would turn it into a huge unsigned
    // number.
    for (ir_symbol *s = m->symbols[IR_SPACE_SAMPLER]; s; s = s->next)
        if (s->address >= 0 && index >= (uint64_t)s->address && index < (uint64_t)s->address + s->size)
            return s;
    return nullptr;
}

// Adds the bit for one source of alpha to rt->kind, where s and lane are what trace_lane() ended
// on. A texture or uniform also leaves its symbol and lane in the record. A source that breaks out
// of its case becomes ALPHA_OTHER.
void classify(ir_module *m, ir_module::render_target *rt, ir_node *s, uint32_t lane)
{
    switch (s->opcode) {
    case IR_OP_CONSTANT: {
        double v = ir_constant_element_double(s, lane);
        rt->kind |= v == 0.0 ? ALPHA_ZERO : v == 1.0 ? ALPHA_ONE : ALPHA_OTHER;
        return;
    }
    case IR_OP_TEX_TEX: case IR_OP_TEX_TEX_GRD: case IR_OP_TEX_TEX_INDEX: {
        ir_node *index = ir_node_operand_count(s) > 1 ? ir_node_operand(s, 1) : nullptr;
        if (!index || index->opcode != IR_OP_CONSTANT)
            break;
        ir_symbol *sampler = sampler_at(m, ir_constant_element(index, 0));
        // The record holds one sampler and one uniform. A second texture source, as in a product
        // of two samples, therefore counts as ALPHA_OTHER instead of overwriting the first.
        if (!(rt->kind & ALPHA_TEXTURE) && sampler && sampler->type && sampler->type->tpsa) {
            rt->second = sampler;
            rt->values[0] = (uint8_t)lane;
            rt->kind |= ALPHA_TEXTURE;
            return;
        }
        break;
    }
    case IR_OP_LOAD: {
        ir_node *address = ir_node_operand(s, 0);
        ir_symbol *uniform = pass_addr_of_symbol(address);
        if (!uniform || uniform->address_space != IR_SPACE_UNIFORM)
            break;
        if (!(rt->kind & ALPHA_UNIFORM) && uniform->type && uniform->type->tpge) {
            rt->first = uniform;
            rt->values[1] = (uint8_t)lane;
            rt->kind |= ALPHA_UNIFORM;
            return;
        }
        break;
    }
    default:
        break;
    }
    rt->kind |= ALPHA_OTHER;
}

void normalise(ir_module::render_target *rt)
{
    // The bits are read as factors of one product. Zero wins even over an unknown factor, and one
    // drops out beside a single texture or uniform, so 2 | 8 = 10 becomes 2. Texture with uniform
    // stays 6, while an unknown factor without a zero leaves 0.
    uint32_t k = rt->kind;
    if (k & ALPHA_ZERO)
        rt->kind = ALPHA_ZERO;
    else if (k == (ALPHA_TEXTURE | ALPHA_ONE))
        rt->kind = ALPHA_TEXTURE;
    else if (k == (ALPHA_UNIFORM | ALPHA_ONE))
        rt->kind = ALPHA_UNIFORM;
    else if (k & ALPHA_OTHER)
        rt->kind = 0;
}

void classify_alpha(ir_module *m, ir_node *w)
{
    if (ir_node_operand_count(w) <= RENDER_TARGET_OPERAND)
        return;
    ir_node *colour = ir_node_operand(w, 1), *target = ir_node_operand(w, RENDER_TARGET_OPERAND);
    if (ir_type_kind(colour->type) != IR_KIND_FLOAT || ir_type_lanes(colour->type) != 4)
        return;
    // An undefined target operand counts as render target 0; a target computed at run time is not
    // recorded.
    uint32_t index = 0;
    if (target->opcode == IR_OP_CONSTANT) {
        uint64_t v = ir_constant_element(target, 0);
        // The test is made on the 64-bit value, so a large constant cannot wrap to a small index
        // in the cast below.
        if (v > 3)
            return;
        index = (uint32_t)v;
    } else if (target->opcode != IR_OP_UNDEF) {
        return;
    }
    ir_module::render_target *rt = &m->render_targets[index];
    uint32_t lane = ALPHA_LANE;
    ir_node *s = trace_lane(colour, &lane);
    if (s->opcode == IR_OP_FMUL && ir_node_operand_count(s) == 2) {
        for (uint32_t i = 0; i < 2; ++i) {
            // Both factors start from the same lane of the product, and trace_lane() changes the
            // lane it is given, so each needs its own copy. Only this one multiplication is looked
            // through: a factor that is itself a product ends as ALPHA_OTHER.
            uint32_t l = lane;
            ir_node *o = trace_lane(ir_node_operand(s, i), &l);
            classify(m, rt, o, l);
        }
    } else {
        classify(m, rt, s, lane);
    }
    normalise(rt);
}

// ---- write-out sinking ----

ir_node *copy_operand(ir_context *c, ir_block *b, ir_node *x)
{
    // The operand is made anew in b because one defined in the join block would not be available
    // in a block that runs before it.
    if (x->opcode == IR_OP_UNDEF)
        return ir_new_nullary(c, b, IR_OP_UNDEF, x->type);
    return pass_rebuild_same(c, b, x, x->type);
}

// The block on the edge from `from` into `to`: `from` itself when the edge
// is its only way out, else a new block put on the edge.
ir_block *edge_block(ir_context *c, ir_block *from, ir_block *to)
{
    // A write-out placed in a block with a second way out would also run when control leaves by
    // that other way, hence the new block in that case.
    if (from->succs && !from->succs->next_out)
        return from;
    ir_edge *e = ir_block_find_succ_edge(from, to);
    ir_block *n = e ? ir_block_create(to->function) : nullptr;
    if (!n)
        return nullptr;
    // The existing edge now ends at the new block, which branches on to `to`. The phis of `to`
    // must then name the new block as their predecessor, or their inputs would no longer match the
    // incoming edges.
    graph_edge_set_end(e, 1, &n->vertex);
    if (!ir_block_set_terminator(c, n, IR_OP_BR, nullptr, to, nullptr) || !ir_block_phis_rename_pred(to, from, n))
        return nullptr;
    to->function->doms_valid = 0;
    return n;
}

// Returns 1 both when the write-out was moved and when its shape does not fit and it stays as it
// is; 0 means failure. The colour must be a phi, or a combine of a swizzled phi with a constant. A
// write-out with ordering dependencies stays, since those tie it to its present place.
int32_t sink_writeout(ir_context *c, mem_pool *pool, ir_node *w)
{
    uint32_t count = ir_node_operand_count(w);
    if (count > MAX_WRITEOUT_OPERANDS || count < 2 || w->deps || w->dependents)
        return 1;
    ir_node *colour = ir_node_operand(w, 1), *phi = colour, *swizzle = nullptr, *constant = nullptr;
    if (colour->opcode == IR_OP_VECTOR_COMBINE) {
        if (ir_node_operand_count(colour) != 2)
            return 1;
        swizzle = ir_node_operand(colour, 0);
        constant = ir_node_operand(colour, 1);
        if (swizzle->opcode != IR_OP_SWIZZLE || constant->opcode != IR_OP_CONSTANT)
            return 1;
        phi = ir_node_operand(swizzle, 0);
    }
    // The phi has to merge at the write-out's own block, so that its inputs match the edges on
    // which the copies are placed.
    if (phi->opcode != IR_OP_PHI || phi->block != w->block)
        return 1;
    // All operands but the colour must be undefined or constant, as only those can be rebuilt in
    // any block without regard to where their inputs are available.
    for (uint32_t i = 0; i < count; ++i) {
        ir_node *o = ir_node_operand(w, i);
        if (i != 1 && o->opcode != IR_OP_UNDEF && o->opcode != IR_OP_CONSTANT)
            return 1;
    }
    // At least one path must be able to take its copy without a new block; if every edge needed
    // one, the merge stays.
    bool single = false;
    for (ir_edge *e = phi->operands; e && !single; e = e->next_in) {
        ir_edge *cfg = ir_edge_phi_cfg_edge(e);
        ir_block *from = cfg ? ir_edge_source_block(cfg) : nullptr;
        single = from && from->succs && !from->succs->next_out;
    }
    if (!single)
        return 1;
    // The inputs first, as the edges change while the write-outs are built.
    struct input {
        ir_node *value;
        ir_block *from;
    };
    uint32_t inputs = 0;
    for (ir_edge *e = phi->operands; e; e = e->next_in)
        ++inputs;
    input *list = (input *)pool_alloc(pool, sizeof(input) * (inputs ? inputs : 1));
    if (!list)
        return 0;
    uint32_t k = 0;
    for (ir_edge *e = phi->operands; e; e = e->next_in) {
        ir_edge *cfg = ir_edge_phi_cfg_edge(e);
        if (!cfg)
            return 0;
        list[k++] = {ir_edge_source_node(e), ir_edge_source_block(cfg)};
    }
    ir_block *join = w->block;
    ir_function *f = join->function;
    for (uint32_t i = 0; i < inputs; ++i) {
        ir_block *target = edge_block(c, list[i].from, join);
        if (!target)
            return 0;
        ir_node *ops[MAX_WRITEOUT_OPERANDS];
        for (uint32_t j = 0; j < count; ++j) {
            ir_node *o = ir_node_operand(w, j);
            if (j != 1) {
                ops[j] = copy_operand(c, target, o);
            } else if (!swizzle) {
                // The input that the phi takes along this edge is already available at the end of
                // the source block, so it serves as the colour directly.
                ops[j] = list[i].value;
            } else {
                // With a swizzle and constant in between, both steps are repeated on this path's
                // input, giving the same colour the merged value would have had.
                ir_node *lanes = pass_rebuild(c, target, swizzle, swizzle->type, 1, &list[i].value);
                ir_node *k2 = lanes ? copy_operand(c, target, constant) : nullptr;
                ir_node *parts[2] = {lanes, k2};
                ops[j] = k2 ? pass_rebuild(c, target, colour, colour->type, 2, parts) : nullptr;
            }
            if (!ops[j])
                return 0;
        }
        ir_node *moved = ir_new_opn(c, target, w->opcode, w->type, count, ops);
        if (!moved)
            return 0;
        // The write-out had no dependencies of its own, so its order against the ordered nodes
        // already in the target block has to be stated here.
        ir_node_pin(moved, target);
        for (ir_node *n = target->first; n; n = n->next)
            if (n != moved && ir_node_is_ordered(n) && !ir_node_add_dependency(f, n, moved))
                return 0;
    }
    // The original goes only after every path has its copy. A phi with other readers stays.
    ir_node_delete(w);
    if (!phi->users)
        ir_node_delete(phi);
    return 1;
}

} // namespace

int32_t optimize_writeout(pass_context *p)
{
    ir_function *f = p->function;
    ir_block *exit = f->cfg->exit;
    if (!exit)
        return 1;
    // Only write-outs in the exit block are handled. They are collected first because sinking
    // deletes nodes of this block and may add blocks to the function.
    ir_node_iter it;
    if (!ir_node_iter_init(p->pool, exit, &it))
        return 0;
    uint32_t count = 0;
    ir_node **list = (ir_node **)pool_alloc(p->pool, sizeof(ir_node *) * (it.count ? it.count : 1));
    if (!list)
        return 0;
    while (ir_node *n = ir_node_iter_next(&it))
        if (is_writeout(n))
            list[count++] = n;
    bool pilot = false;
    for (ir_function_list *l = p->module->functions; l && !pilot; l = l->next)
        pilot = ir_meta_get_bool(l->function->meta, "gles.is_pilot") != 0;
    // When some function of the module is marked as a pilot, the render target records are left
    // untouched, though sinking still takes place. Recording has to come before sinking, which
    // deletes the listed nodes it moves.
    if (!pilot)
        for (uint32_t i = 0; i < count; ++i)
            classify_alpha(p->module, list[i]);
    for (uint32_t i = 0; i < count; ++i)
        if (!sink_writeout(p->context, p->pool, list[i]))
            return 0;
    return 1;
}
