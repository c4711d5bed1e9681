// The rescheduler: reorders whole words inside each block. With texture
// latency to hide it first gathers independent words behind every texture
// word and balances these runs between neighbours; then windows slide
// over every block and move words between their halves so that the word
// kinds mix more.
#include "support/hash_table.h"
#include "support/mem_pool.h"
#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_lanes.h"
#include "codegen/cg_late.h"
#include "ir/graph_arena.h"
#include "ir/ir.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"

namespace {

enum {
    OP_TEX_ORDERED = 523,
    MAX_RUN = 15,
    RUN_SOUGHT = 4,
    FLAG_TEX_RUNS = 1,
    // Each balancing move evens two runs out; a pair never needs more.
    BALANCE_ROUNDS = 32
};

struct tex_record {
    tex_record *next;
    instruction_word *last;
    instruction_word *tex;
};

struct rescheduler_context {
    mem_pool *pool;
    const ir_target *target;
    tex_record *records;
    ptr_map shadows;
    uint32_t flags;
};

const uint8_t BALANCE[6][6] = {
    {0, 1, 1, 1, 1, 1}, {0, 0, 0, 1, 1, 1}, {0, 0, 0, 0, 0, 1},
    {2, 2, 0, 0, 0, 1}, {2, 2, 2, 0, 0, 0}, {2, 2, 2, 2, 0, 0},
};

bool tex_ordered_after(const gpu_instr *t, const ir_block *block, const gpu_instr *l)
{
    const ir_node *tn = t->ordered_node, *ln = l->ordered_node;
    if (!tn || !ln)
        return false;
    if (ln->block == block) {
        for (ir_edge *e = tn->dependents; e; e = e->next_out)
            if ((const ir_node *)e->target == ln)
                return true;
        return false;
    }
    const gpu_operand &op = l->operands[0];
    if (tn->opcode == IR_OP_BARRIER && op.used && op.base_symbol)
        return (tn->payload.u32[0] >> op.base_symbol->address_space) & 1;
    return true;
}

} // namespace

int32_t tex_may_run_across(const gpu_instr *t, const ir_block *block, const instruction_word *w, uint32_t ends_flow)
{
    if (w->slot_tex || w->slot_branch)
        return 0;
    if (!w->next && ends_flow && cg_block_of(block)->word_tail == w)
        return 0;
    if (t->opcode != OP_TEX_ORDERED) {
        const gpu_instr *arith[5] = {w->slot_v0, w->slot_s0, w->slot_v1, w->slot_s1, w->slot_lut};
        if (w->kind != WORD_KIND_ARITH)
            return 1;
        for (const gpu_instr *i : arith) {
            if (!i)
                continue;
            if (i->dest_reg == t->dest_reg)
                return 0;
            for (const gpu_operand &op : i->operands)
                if (op.reg == t->dest_reg)
                    return 0;
        }
        return 1;
    }
    if (w->kind == WORD_KIND_LS) {
        const gpu_instr *ls[2] = {w->slot_ls0, w->slot_ls1};
        for (const gpu_instr *l : ls)
            if (l && (instr_dest_overlap(l, t) || tex_ordered_after(t, block, l)))
                return 0;
    }
    return 1;
}

uint32_t tex_count_following(instruction_word *t, instruction_word **last, ir_block *block, ir_block *next)
{
    *last = t;
    const gpu_instr *ti = t->slot_tex;
    uint32_t count = 0;
    instruction_word *w = t->next;
    for (; w && count < MAX_RUN; w = w->next) {
        if (!tex_may_run_across(ti, block, w, cg_block_of(block)->ends_flow))
            return count;
        *last = w;
        ++count;
    }
    if (w || count >= MAX_RUN || !next)
        return count;
    const instruction_word *tail = cg_block_of(block)->word_tail;
    if (tail && tail->slot_branch)
        return count;
    cg_block_fields *nf = cg_block_of(next);
    for (w = nf->word_head; w && count < MAX_RUN; w = w->next) {
        if (!tex_may_run_across(ti, next, w, nf->ends_flow))
            break;
        *last = w;
        ++count;
    }
    return count;
}

namespace {

struct word_run {
    const instruction_word *words[10];
    uint32_t count;
    const instruction_word *pred;
};

uint32_t mix_score(const word_run &r)
{
    uint32_t transitions = 0, kinds = 0;
    const instruction_word *prev = r.pred;
    if (r.pred)
        kinds |= r.pred->kind;
    for (uint32_t i = 0; i < r.count; ++i) {
        const instruction_word *w = r.words[i];
        if (prev && prev->kind != w->kind)
            transitions += prev->kind == WORD_KIND_TEX ? 2 : 1;
        kinds |= w->kind;
        prev = w;
    }
    if (!r.pred && r.count == 1)
        kinds = 0;
    return transitions + (bit_count(kinds & 7) + 1) / 2;
}

instruction_word *shadow_of(const rescheduler_context *c, const instruction_word *w)
{
    void *v = nullptr;
    return ptr_map_find(&c->shadows, w, &v) ? (instruction_word *)v : nullptr;
}

// Moves y up to just before x when every word between may let it pass.
bool window_move(rescheduler_context *c, ir_block *block, instruction_word *x, instruction_word *y)
{
    if ((c->flags & FLAG_TEX_RUNS) && y->kind == WORD_KIND_TEX)
        return false;
    instruction_word *own_shadow = shadow_of(c, y);
    for (instruction_word *z = y->prev;; z = z->prev) {
        if (!z)
            return false;
        if (!word_instrs_all(z, y, may_pass_up_late) || z == own_shadow || shadow_of(c, z))
            return false;
        if (z == x)
            break;
    }
    block_unlink_word(y, block);
    block_insert_word_after(y, x->prev, block);
    return true;
}

void window_pass(rescheduler_context *c, ir_block *block, uint32_t h, uint32_t step)
{
    instruction_word *e = cg_block_of(block)->word_tail;
    while (e) {
        instruction_word *l = e->slot_branch ? e->prev : e;
        if (!l)
            return;
        instruction_word *f = l;
        for (uint32_t k = 1; k < 2 * h; ++k) {
            f = f->prev;
            if (!f)
                return;
        }
        word_run first = {}, second = {};
        auto rebuild = [&]() {
            instruction_word *w = f;
            first.count = second.count = 0;
            first.pred = f->prev;
            for (uint32_t k = 0; k < h; ++k, w = w->next)
                first.words[first.count++] = w;
            second.pred = first.words[h - 1];
            for (uint32_t k = 0; k < h; ++k, w = w->next)
                second.words[second.count++] = w;
        };
        rebuild();
        uint32_t s1 = mix_score(first), s2 = mix_score(second);
        const uint32_t start = s1;
        instruction_word *ys[8];
        for (uint32_t k = 0; k < h; ++k)
            ys[k] = (instruction_word *)second.words[k];
        for (uint32_t yi = 0; yi < h; ++yi) {
            instruction_word *y = ys[yi];
            for (uint32_t xi = 0; xi < h; ++xi) {
                instruction_word *x = (instruction_word *)first.words[xi];
                word_run t1r = {}, t2r = {};
                t1r.pred = first.pred;
                for (uint32_t k = 0; k < h && t1r.count < h; ++k) {
                    if (k == xi)
                        t1r.words[t1r.count++] = y;
                    if (t1r.count < h)
                        t1r.words[t1r.count++] = first.words[k];
                }
                const instruction_word *left = first.words[h - 1];
                t2r.pred = t1r.words[h - 1];
                t2r.words[t2r.count++] = left;
                for (uint32_t k = 0; k < h; ++k)
                    if (second.words[k] != y)
                        t2r.words[t2r.count++] = second.words[k];
                int32_t d1 = (int32_t)mix_score(t1r) - (int32_t)s1;
                int32_t d2 = (int32_t)mix_score(t2r) - (int32_t)s2;
                if (d1 + d2 <= 0 || d1 <= 0)
                    continue;
                instruction_word *former_prev = y->prev;
                bool was_last = y == l;
                if (!window_move(c, block, x, y))
                    continue;
                if (x == f)
                    f = y;
                if (was_last)
                    l = former_prev;
                s1 = mix_score(t1r);
                s2 = mix_score(t2r);
                rebuild();
                break;
            }
        }
        if (s1 != start)
            continue;
        instruction_word *next_e = l;
        for (uint32_t k = 0; k < step; ++k) {
            next_e = next_e->prev;
            if (!next_e)
                return;
        }
        e = next_e;
    }
}

int32_t arrange_texture_runs(rescheduler_context *c, ir_block *block)
{
    cg_block_fields *bf = cg_block_of(block);
    if (!bf->word_tail)
        return 1;
    uint32_t ended = bf->word_tail->ends_block;
    bf->word_tail->ends_block = 0;
    for (instruction_word *t = bf->word_tail->prev, *prev; t; t = prev) {
        prev = t->prev;
        instruction_word *a = t->next;
        if (!t->slot_tex || !a || a->kind != WORD_KIND_ARITH || !a->next)
            continue;
        instruction_word *n = a->next;
        if (word_instrs_all(t, a, may_pass_up_late) && !tex_may_run_across(t->slot_tex, block, a, bf->ends_flow) &&
            (n->kind == WORD_KIND_TEX || tex_may_run_across(t->slot_tex, block, n, bf->ends_flow))) {
            block_unlink_word(t, block);
            block_insert_word_after(t, a, block);
        }
    }
    c->records = nullptr;
    for (instruction_word *t = bf->word_tail; t; t = t->prev) {
        if (!t->slot_tex)
            continue;
        tex_record *r = (tex_record *)pool_alloc(c->pool, sizeof(tex_record));
        if (!r)
            return 0;
        t->slot_tex->tex_follow_count = tex_count_following(t, &r->last, block, nullptr);
        r->tex = t;
        r->next = c->records;
        c->records = r;
    }
    instruction_word *p = nullptr;
    for (tex_record *r = c->records; r; p = r->last, r = r->next) {
        gpu_instr *ti = r->tex->slot_tex;
        uint32_t &count = ti->tex_follow_count;
        bool gather = r->tex->prev != p;
        for (instruction_word *x = r->tex->prev, *before; gather && x && x != p && count < RUN_SOUGHT; x = before) {
            before = x->prev;
            if (!tex_may_run_across(ti, block, x, bf->ends_flow) || !word_move_down(r->tex, x, block))
                continue;
            if (count == 0)
                r->last = x;
            if (x->next || !bf->ends_flow)
                count += 1;
        }
        if (r->last->next && !r->last->next->slot_tex)
            for (instruction_word *y = r->last->next, *after; y && !y->slot_tex && count < RUN_SOUGHT; y = after) {
                after = y->next;
                if (!tex_may_run_across(ti, block, y, bf->ends_flow))
                    continue;
                if (y != r->last->next && !word_move_up(r->last->next, y, block))
                    continue;
                r->last = y;
                count += 1;
            }
    }
    for (tex_record *r1 = c->records; r1 && r1->next; r1 = r1->next) {
        tex_record *r2 = r1->next;
        for (uint32_t round = 0; round < BALANCE_ROUNDS; ++round) {
            uint32_t c1 = r1->tex->slot_tex->tex_follow_count, c2 = r2->tex->slot_tex->tex_follow_count;
            uint32_t action = BALANCE[c1 < 5 ? c1 : 5][c2 < 5 ? c2 : 5];
            bool moved = false;
            if (action == 1 && c2) {
                instruction_word *w = r2->tex->next;
                for (uint32_t k = 0; k < c2 && w && !moved; ++k, w = w->next)
                    if (tex_may_run_across(r1->tex->slot_tex, block, w, bf->ends_flow) && r1->last->next != w &&
                        word_move_up(r1->last->next, w, block))
                        moved = true;
            } else if (action == 2 && c1) {
                instruction_word *w = r1->last;
                for (uint32_t k = 0; k < c1 && w && w != r1->tex && !moved; ++k, w = w->prev)
                    if (tex_may_run_across(r2->tex->slot_tex, block, w, bf->ends_flow) &&
                        word_move_down(r2->tex, w, block))
                        moved = true;
            }
            if (!moved)
                break;
            r1->tex->slot_tex->tex_follow_count = tex_count_following(r1->tex, &r1->last, block, nullptr);
            r2->tex->slot_tex->tex_follow_count = tex_count_following(r2->tex, &r2->last, block, nullptr);
        }
    }
    for (tex_record *r = c->records; r; r = r->next) {
        instruction_word *w = r->tex->next;
        for (uint32_t k = 0; k < r->tex->slot_tex->tex_follow_count && w; ++k, w = w->next)
            if (!ptr_map_insert(&c->shadows, w, r->tex))
                return 0;
    }
    c->records = nullptr;
    block_mark_end(block, ended);
    return 1;
}

} // namespace

int32_t cg_pass_rescheduler(codegen_context *context, ir_function *function, void *, int32_t *changed)
{
    if (!late_pass_fields(function, changed))
        return 1;
    mem_pool scratch;
    if (!pool_init(&scratch, 0, pool_root(context->pool)))
        return 0;
    rescheduler_context *c = (rescheduler_context *)pool_alloc(&scratch, sizeof(rescheduler_context));
    if (!c) {
        pool_release(&scratch);
        *changed = 1;
        return 0;
    }
    c->pool = &scratch;
    c->target = context->module->target;
    c->flags = c->target && hw_has_feature(ir_target_hw_id(c->target), 0) ? FLAG_TEX_RUNS : 0;
    ptr_map_init(&c->shadows, &scratch, ptr_map_pool_alloc, nullptr);
    ir_cfg *cfg = function->cfg;
    if (c->flags & FLAG_TEX_RUNS)
        for (uint32_t bi = 0; bi < cfg->layout_count; ++bi)
            if (!arrange_texture_runs(c, cfg->layout[bi])) {
                pool_release(&scratch);
                *changed = 1;
                return 0;
            }
    for (uint32_t bi = 0; bi < cfg->layout_count; ++bi) {
        ir_block *b = cfg->layout[bi];
        cg_block_fields *bf = cg_block_of(b);
        if (!bf->word_tail)
            continue;
        uint32_t ended = bf->word_tail->ends_block;
        bf->word_tail->ends_block = 0;
        window_pass(c, b, 2, 4);
        window_pass(c, b, 4, 1);
        block_mark_end(b, ended);
    }
    cfg_renumber_words(cfg);
    pool_release(&scratch);
    *changed = 1;
    return 1;
}
