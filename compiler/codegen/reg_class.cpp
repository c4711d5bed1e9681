// Register class resolution. Load/store and texture units read their
// operands from their own register banks, so a value read by them and by
// other kinds (or from other blocks) gets per-block copies made by moves.
#include "codegen/reg_class.h"

#include <cstring>

#include "support/mem_pool.h"
#include "support/swizzle.h"
#include "codegen/cg_driver.h"
#include "codegen/cg_instr.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_lanes.h"
#include "codegen/cg_prepare.h"
#include "codegen/cg_rmu.h"
#include "ir/ir.h"
#include "ir/ir_opcode.h"
#include "ir/ir_type.h"

namespace {

// Gives null for a value with no entry in node_instr_map, which the callers here turn into a
// failure return.
node_instr_entry *entry_of(rc_context *ctx, const ir_node *value)
{
    void *e = nullptr;
    return ptr_map_find(ctx->node_instr_map, value, &e) ? (node_instr_entry *)e : nullptr;
}

// Adds the block's lanes to a read list: one entry per block, in order of
// first read.
int32_t add_read(rc_context *ctx, rc_read **list, ir_block *block, uint32_t lanes)
{
    // link ends on the last entry's next pointer, or on the list head when the list is empty, so a
    // new entry goes to the tail and the order of first read holds.
    rc_read **link = list;
    for (rc_read *r = *list; r; r = r->next) {
        if (r->block == block) {
            // A block that reads twice keeps one entry with the union: lanes 0x3 and then 0x4
            // leave 0x7, so a single copy can serve both reads.
            r->lanes |= lanes;
            return 1;
        }
        link = &r->next;
    }
    rc_read *r = (rc_read *)pool_alloc(ctx->pool, sizeof(rc_read));
    if (!r)
        return 0;
    memset(r, 0, sizeof(*r));
    r->block = block;
    r->lanes = lanes;
    *link = r;
    return 1;
}

// Takes the OR of the word kinds of a value's instructions: 3 folds to 1, and any other class
// passes unchanged.
uint32_t definition_class(uint32_t c)
{
    return c == 3 ? 1 : c;
}

// A block split off the value's own block still shares its texture bank.
bool split_from(const ir_block *reader, const ir_block *home)
{
    // A null reader, or one with no split_origin, gives false. A reader split from A matches home
    // A, and also a home that was itself split from A.
    const ir_block *o = reader ? reader->split_origin : nullptr;
    return o && (o == home || (home->split_origin && o == home->split_origin));
}

// Decides from the readers' kinds m and the definition's class d whether load/store and texture
// readers get copies. Two or more kinds in m are enough, whatever d is.
bool needs_class_copies(uint32_t m, uint32_t d)
{
    if (bit_count(m) >= 2)
        return true;
    // With at most one reader kind left, a texture-defined value needs copies for load/store or
    // texture readers, even in its own block. A purely arithmetic reader takes the value as it is.
    if (d & WORD_KIND_TEX)
        return (m & (WORD_KIND_LS | WORD_KIND_TEX)) != 0;
    if (d)
        return false;
    // With d at 0 no defining instruction gave a word kind, so a sole reader kind other than bit 0
    // needs a copy, and a value without readers needs none.
    return m >= 2;
}

// A recomputation of a constant or of a uniform-register load in `block`:
// cheaper than a move, and it keeps the uniform mapping of the original.
ir_node *recompute_in(rc_context *ctx, ir_node *source, ir_node *value, ir_block *block)
{
    node_instr_entry *e = entry_of(ctx, value);
    if (!e || !e->instrs)
        return nullptr;
    ir_node *copy = cg_copy_ir_node(ctx->pool, IR_OP_SPLIT, source, block);
    gpu_instr *dup = copy ? gpu_instr_new_empty(ctx->pool) : nullptr;
    if (!dup)
        return nullptr;
    // The struct assignment below brings over the original's node as well, so the duplicate's own
    // node must be set after it.
    const gpu_instr *newest = e->instrs->instr;
    *dup = *newest;
    dup->node = copy;
    // Mappings are keyed by operand address, so copying the struct does not carry them over: slot
    // 1 of the duplicate needs an entry of its own.
    if (ctx->rmu && !rmu_copy_operand_entry(ctx->rmu, &newest->operands[1], &dup->operands[1]))
        return nullptr;
    node_instr_entry *ce = node_instr_entry_get(ctx->pool, ctx->node_instr_map, copy);
    if (!ce || !node_instr_add(ctx->pool, ctx->node_instr_map, copy, dup))
        return nullptr;
    ce->reg_class = WORD_KIND_ARITH;
    ce->reg_class2 = WORD_KIND_LS;
    rc_class *cc = rc_class_of(ctx, copy);
    if (!cc)
        return nullptr;
    // Marked resolved, so rc_resolve returns at once on the copy. Unlike in rc_make_copy, source
    // gains no pending user, because the duplicate reads the original instruction's operands and
    // not the value.
    cc->state = 2;
    return copy;
}

} // namespace

int32_t node_is_mapped_uniform_load(const ir_node *node)
{
    const node_annot *a = node_annot_of(node);
    return node->opcode == IR_OP_LD_UNIFORM && a && (a->flags & ANNOT_UNIFORM_REGISTER);
}

int32_t rmu_note_uniform_operand(rmu_state *state, gpu_instr *instr, uint32_t slot)
{
    gpu_operand *o = &instr->operands[slot];
    // Having nothing to map counts as success; 0 is left for a failure of rmu_note_operand.
    if (!state || !o->used || !o->value || !node_is_mapped_uniform_load(o->value))
        return 1;
    return rmu_note_operand(state, o, ir_node_operand(o->value, 1));
}

// state must not be null here, unlike in rmu_note_uniform_operand; recompute_in tests ctx->rmu
// first. A source slot without a mapping succeeds and adds nothing.
int32_t rmu_copy_operand_entry(rmu_state *state, const gpu_operand *from, gpu_operand *to)
{
    void *range = nullptr;
    if (!ptr_map_find(&state->operand_ranges, from, &range))
        return 1;
    return ptr_map_insert(&state->operand_ranges, to, range);
}

rc_class *rc_class_of(rc_context *ctx, ir_node *value)
{
    node_annot *a = node_annot_of(value);
    // The annotation may still hold the entry of an earlier run, so it counts only when its run id
    // matches this one.
    if (a && a->rc_run == ctx->run_id)
        return (rc_class *)a->rc_entry;
    // A value may gain its annotation after its class was made.
    void *found = nullptr;
    if (ptr_map_find(&ctx->classes, value, &found))
        return (rc_class *)found;
    rc_class *c = (rc_class *)pool_alloc(ctx->pool, sizeof(rc_class));
    if (!c)
        return nullptr;
    // Zeroed memory is the starting class: state 0, empty read lists, no remote flags and no
    // replacement.
    memset(c, 0, sizeof(*c));
    if (a) {
        a->rc_run = ctx->run_id;
        a->rc_entry = c;
        return c;
    }
    return ptr_map_insert(&ctx->classes, value, c) ? c : nullptr;
}

// Adds kind to the value's reader kinds in reg_class2 and, for load/store and texture, lists the
// block and lanes. Phi inputs, exit values and outputs pass a null block, which differs from the
// home block and so counts as remote.
int32_t rc_note_use(rc_context *ctx, ir_node *value, uint32_t kind, ir_block *block, uint32_t lanes)
{
    node_instr_entry *e = entry_of(ctx, value);
    rc_class *c = rc_class_of(ctx, value);
    if (!e || !c)
        return 0;
    e->reg_class2 = (uint16_t)(e->reg_class2 | kind);
    ir_block *home = value->block;
    switch (kind) {
    case WORD_KIND_ARITH:
        if (block != home)
            c->arith_remote = 1;
        return 1;
    case WORD_KIND_LS:
        if (block != home)
            c->ls_remote = 1;
        return add_read(ctx, &c->ls_reads, block, lanes);
    case WORD_KIND_TEX:
        // A read from a split-off block is not remote, but it still goes on the list, so it gets
        // its copy if copies are made.
        if (block != home && !split_from(block, home))
            c->tex_remote = 1;
        return add_read(ctx, &c->tex_reads, block, lanes);
    default:
        return 1;
    }
}

int32_t rc_visit(rc_context *ctx, ir_node *value)
{
    rc_class *c = rc_class_of(ctx, value);
    if (!c)
        return 0;
    if (c->state == 1)
        return 1;
    node_instr_entry *e = entry_of(ctx, value);
    if (!e)
        return 0;
    // Set before the recursion: a phi in a loop can reach itself through its inputs, and the
    // second arrival must return at once.
    c->state = 1;
    if (value->opcode == IR_OP_PHI) {
        e->reg_class = WORD_KIND_ARITH;
        for (cg_phi_pair *p = cg_phi_pairs(value); p; p = p->next)
            if (p->value && (!rc_visit(ctx, p->value) || !rc_note_use(ctx, p->value, e->reg_class, nullptr, 0)))
                return 0;
        // The phi is also noted as read arithmetically from no block, which sets its own
        // arith_remote.
        return rc_note_use(ctx, value, WORD_KIND_ARITH, nullptr, 0);
    }
    for (gpu_instr_list *l = e->instrs; l; l = l->next)
        e->reg_class = (uint16_t)(e->reg_class | l->instr->word_kind);
    e->reg_class = (uint16_t)definition_class(e->reg_class);
    for (gpu_instr_list *l = e->instrs; l; l = l->next)
        if (!rc_scan_instr(ctx, l->instr, value->block))
            return 0;
    return 1;
}

namespace {

// A sub-instruction without a kind of its own lives in its parent's word.
int32_t scan_with_kind(rc_context *ctx, gpu_instr *instr, ir_block *block, uint32_t kind)
{
    for (gpu_operand &o : instr->operands) {
        if (!o.used)
            continue;
        if (o.value) {
            // The swizzle counts components in the operand's element size, while copies are made
            // in the value's lanes, so the mask is converted to the value's size class.
            uint32_t to = ir_type_size_class(o.value->type);
            uint32_t lanes = lane_mask_resize(swizzle_component_bits(o.swizzle), (uint32_t)o.size, to);
            if (!rc_visit(ctx, o.value) || !rc_note_use(ctx, o.value, kind, block, lanes))
                return 0;
        } else if (o.sub_instr) {
            gpu_instr *sub = o.sub_instr;
            if (!scan_with_kind(ctx, sub, block, sub->word_kind ? sub->word_kind : kind))
                return 0;
        }
    }
    return 1;
}

} // namespace

int32_t rc_scan_instr(rc_context *ctx, gpu_instr *instr, ir_block *block)
{
    return scan_with_kind(ctx, instr, block, instr->word_kind);
}

// Makes a move of value in block for readers of reg_class. A lanes mask of 0 means all lanes of
// the type.
ir_node *rc_make_copy(rc_context *ctx, ir_node *value, ir_block *block, uint32_t lanes, uint32_t reg_class)
{
    swizzle_mask map;
    swizzle_fill_unused(&map);
    uint32_t n = ir_type_lanes(value->type);
    // Lanes keep their positions, so a reader's swizzle stays valid on the copy: a four-lane value
    // with mask 0x5 maps lanes 0 and 2 to themselves and leaves 1 and 3 unused.
    for (uint32_t i = 0; i < n && i < SWIZZLE_LANES; ++i)
        if (!lanes || (lanes & (1u << i)))
            map.lanes[i] = (uint8_t)i;
    gpu_instr *move = gpu_instr_new_copy(ctx->pool, ctx->function, IR_OP_SPLIT, value, map, reg_class, block);
    if (!move)
        return nullptr;
    rc_class *c = rc_class_of(ctx, move->node);
    node_instr_entry *source = entry_of(ctx, value);
    if (!c || !source || !rmu_note_uniform_operand(ctx->rmu, move, 1))
        return nullptr;
    // Marked resolved, so rc_resolve does not walk the move's operand and point it at one of the
    // copies made from the same value.
    c->state = 2;
    // The move is a new reader of its source. The scheduler makes a value ready only when its
    // pending users reach 0, so this count must stay exact.
    source->pending_users += 1;
    return move->node;
}

// Makes the copies a value needs, then resolves and rewrites what its own instructions read. It
// relies on rc_visit having gathered the reads of the whole function.
int32_t rc_resolve(rc_context *ctx, ir_node *value)
{
    rc_class *c = rc_class_of(ctx, value);
    if (!c)
        return 0;
    if (c->state == 2)
        return 1;
    node_instr_entry *e = entry_of(ctx, value);
    if (!e)
        return 0;
    uint32_t m = e->reg_class2;
    uint32_t d = e->reg_class;
    ir_block *home = value->block;
    // The extra kind forces copies for remote readers: a load/store result read only by load/store
    // in another block has one reader kind, and with arithmetic added it has two, which
    // needs_class_copies accepts.
    if (c->ls_remote || c->tex_remote) {
        m |= WORD_KIND_ARITH;
        e->reg_class2 = (uint16_t)m;
    }
    // A value of a class above 3 with remote readers first gets a full arithmetic copy at home.
    // Readers in other blocks, and the per-block copies below, then start from that copy.
    if (d > 3 && (c->arith_remote || c->ls_remote || c->tex_remote)) {
        c->replacement = rc_make_copy(ctx, value, home, 0, WORD_KIND_ARITH);
        if (!c->replacement)
            return 0;
    }
    if (needs_class_copies(m, d)) {
        ir_node *source = c->replacement ? c->replacement : value;
        if (m & WORD_KIND_LS) {
            bool recompute = value->opcode == IR_OP_CONSTANT || node_is_mapped_uniform_load(value);
            for (rc_read *r = c->ls_reads; r; r = r->next) {
                r->replacement = recompute ? recompute_in(ctx, source, value, r->block)
                                           : rc_make_copy(ctx, source, r->block, r->lanes, WORD_KIND_LS);
                if (!r->replacement)
                    return 0;
            }
            // The load/store readers now go to their copies, so the value itself is left with
            // arithmetic reads in their place.
            m = (m & ~(uint32_t)WORD_KIND_LS) | WORD_KIND_ARITH;
        }
        if (m & WORD_KIND_TEX) {
            for (rc_read *r = c->tex_reads; r; r = r->next)
                if (!(r->replacement = rc_make_copy(ctx, source, r->block, r->lanes, WORD_KIND_TEX)))
                    return 0;
            m = (m & ~(uint32_t)WORD_KIND_TEX) | WORD_KIND_ARITH;
        }
        e->reg_class2 = (uint16_t)m;
    }
    // Set after the copies exist and before the operands are followed: a cycle that comes back
    // here returns at once, and rc_rewrite_use already finds the replacements.
    c->state = 2;
    if (value->opcode == IR_OP_PHI) {
        // Inputs are rewritten with a null block, so an input takes its value's arithmetic copy
        // whenever there is one, even if both lie in the same block.
        for (cg_phi_pair *p = cg_phi_pairs(value); p; p = p->next)
            if (p->value && (!rc_resolve(ctx, p->value) || !rc_rewrite_use(ctx, &p->value, nullptr, WORD_KIND_ARITH)))
                return 0;
        return 1;
    }
    for (gpu_instr_list *l = e->instrs; l; l = l->next)
        if (!rc_rewrite_instr(ctx, l->instr, home, l->instr->word_kind))
            return 0;
    return 1;
}

int32_t rc_rewrite_instr(rc_context *ctx, gpu_instr *instr, ir_block *block, uint32_t kind)
{
    for (gpu_operand &o : instr->operands) {
        if (!o.used)
            continue;
        if (o.value) {
            if (!rc_resolve(ctx, o.value) || !rc_rewrite_use(ctx, &o.value, block, kind))
                return 0;
        } else if (o.sub_instr && !rc_rewrite_instr(ctx, o.sub_instr, block, kind)) {
            return 0;
        }
    }
    return 1;
}

// Points one read at the copy meant for it, or leaves it alone when there is none. The value must
// be resolved first, since the replacements are set by rc_resolve.
int32_t rc_rewrite_use(rc_context *ctx, ir_node **value, ir_block *block, uint32_t kind)
{
    ir_node *x = *value;
    rc_class *c = rc_class_of(ctx, x);
    if (!c)
        return 0;
    ir_node *to = nullptr;
    // The reader's own per-block copy comes first. The list holds one entry per block, so at most
    // one matches.
    if (kind == WORD_KIND_LS || kind == WORD_KIND_TEX)
        for (rc_read *r = kind == WORD_KIND_LS ? c->ls_reads : c->tex_reads; r; r = r->next)
            if (r->block == block && r->replacement)
                to = r->replacement;
    // Otherwise a reader outside the home block, or one with a null block, takes the arithmetic
    // copy. Home readers stay on the value.
    if (!to && block != x->block && c->replacement)
        to = c->replacement;
    if (!to || to == x)
        return 1;
    node_instr_entry *from_entry = entry_of(ctx, x), *to_entry = entry_of(ctx, to);
    if (!from_entry || !to_entry)
        return 0;
    *value = to;
    // The read moves from one count to the other. With two load/store reads in one block, the
    // value goes from 2 to 3 when the move is made and down to 1 after both rewrites; the copy
    // gains 2.
    from_entry->pending_users -= 1;
    to_entry->pending_users += 1;
    return 1;
}

// Works in two walks over the blocks: the first gathers definition classes and reads, the second
// makes copies and rewrites reads. On failure it returns 0 without setting result, and changes
// made so far remain.
int32_t resolve_reg_class(codegen_context *context, ir_function *function, void *, int32_t *result)
{
    ir_cfg *cfg = function->cfg;
    cg_cfg_fields *fields = cfg ? cg_cfg_of(cfg) : nullptr;
    if (!fields || !fields->node_instr_map)
        return 0;
    rc_context ctx;
    ctx.pool = context->pool;
    ctx.rmu = context->rmu;
    ctx.cfg = cfg;
    ctx.node_instr_map = fields->node_instr_map;
    ctx.function = function;
    // A fresh id makes classes left in annotations by earlier runs count as absent.
    ctx.run_id = cg_next_run_id();
    ptr_map_init(&ctx.classes, ctx.pool, ptr_map_pool_alloc, nullptr);

    for (uint32_t i = 0; i < cfg->block_count; ++i) {
        ir_block *b = cfg->postorder[i];
        if (!b)
            continue;
        ir_node *ret = ir_block_condition(b);
        if (b->kind == IR_TERM_EXIT && ret && (!rc_visit(&ctx, ret) || !rc_note_use(&ctx, ret, WORD_KIND_ARITH, nullptr, 0)))
            return 0;
        for (ir_output_binding *o = b->outputs; o; o = o->next)
            if (o->node && (!rc_visit(&ctx, o->node) || !rc_note_use(&ctx, o->node, WORD_KIND_ARITH, nullptr, 0)))
                return 0;
        cg_block_fields *cg = cg_block_of(b);
        if (cg && cg->term_instr && !rc_scan_instr(&ctx, cg->term_instr, b))
            return 0;
        for (ir_node_list *l = cg ? cg->ordered_chain : nullptr; l; l = l->next)
            if (!rc_visit(&ctx, l->node))
                return 0;
        // Phis are visited from their block as well, so one that no scanned instruction reads
        // still has its inputs noted.
        for (ir_node_list *l = b->phis; l; l = l->next)
            if (!rc_visit(&ctx, l->node))
                return 0;
    }

    // Starts only after the first walk has covered the whole function, because a reader found
    // later could still add a kind, a block or lanes that decide which copies are made.
    for (uint32_t i = 0; i < cfg->block_count; ++i) {
        ir_block *b = cfg->postorder[i];
        if (!b)
            continue;
        ir_node *ret = ir_block_condition(b);
        if (b->kind == IR_TERM_EXIT && ret) {
            // The rewrite changes only the local ret, so the result has to be stored back in the
            // block.
            if (!rc_resolve(&ctx, ret) || !rc_rewrite_use(&ctx, &ret, nullptr, WORD_KIND_ARITH) ||
                !ir_block_set_condition(b, ret))
                return 0;
        }
        for (ir_output_binding *o = b->outputs; o; o = o->next) {
            ir_node *n = o->node;
            if (!n)
                continue;
            if (!rc_resolve(&ctx, n) || !rc_rewrite_use(&ctx, &n, nullptr, WORD_KIND_ARITH))
                return 0;
            // The binding is updated through its setter, and only when the rewrite chose another
            // node.
            if (n != o->node && !ir_output_binding_set_node(o, n))
                return 0;
        }
        cg_block_fields *cg = cg_block_of(b);
        if (cg && cg->term_instr && !rc_rewrite_instr(&ctx, cg->term_instr, nullptr, WORD_KIND_ARITH))
            return 0;
        for (ir_node_list *l = cg ? cg->ordered_chain : nullptr; l; l = l->next)
            if (!rc_resolve(&ctx, l->node))
                return 0;
        for (ir_node_list *l = b->phis; l; l = l->next)
            if (!rc_resolve(&ctx, l->node))
                return 0;
    }
    *result = 1;
    return 1;
}

int32_t cg_pass_resolve_reg_class(codegen_context *context, ir_function *function, void *unused, int32_t *result)
{
    return resolve_reg_class(context, function, unused, result);
}
