// After register allocation: merges the load/store pairs marked before
// allocation into single words, pairs what else still can be paired by
// register-level tests, drops load/store words left empty, splits the
// texture operation that needs two words, and renumbers the words.
#include "support/mem_pool.h"
#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_late.h"
#include "codegen/emit.h"
#include "codegen/sched.h"
#include "ir/ir.h"

namespace {

enum { OP_TEX_TWO_WORDS = 783, OP_TEX_FIRST_HALF = 522, OP_TEX_SECOND_HALF = 0xCAFE004 };

void merge(pair_context *pc, ir_block *block, instruction_word *p, instruction_word *a, instruction_word *b)
{
    gpu_instr *first = a->slot_ls1;
    word_place_instr(b, first, word_unit_slot{UNIT_LS0, 1}, 0, 0);
    block_unlink_word(a, block);
    block_unlink_word(b, block);
    block_insert_word_after(b, p, block);
    pair_key_dropped(pc, a);
    pair_key_moved(pc, b);
}

bool append(mem_pool *scratch, pair_node **head, pair_node **tail, instruction_word *w)
{
    pair_node *n = (pair_node *)pool_alloc(scratch, sizeof(pair_node));
    if (!n)
        return false;
    n->word = w;
    if (*tail)
        (*tail)->next = n;
    else
        *head = n;
    *tail = n;
    return true;
}

int32_t pair_block(pair_context *pc, ir_block *block)
{
    cg_block_fields *bf = cg_block_of(block);
    if (!bf->word_tail)
        return 1;
    uint32_t ended = bf->word_tail->ends_block;
    bf->word_tail->ends_block = 0;
    for (instruction_word *w = bf->word_head, *next; w; w = next) {
        next = w->next;
        if (w->kind == WORD_KIND_LS && !w->slot_ls1)
            block_unlink_word(w, block);
    }
    pair_keys_assign(pc, block);
    pair_node *head = nullptr, *tail = nullptr;
    for (instruction_word *w = bf->word_head; w;) {
        instruction_word *n = w->next;
        gpu_instr *x = w->kind == WORD_KIND_LS ? w->slot_ls1 : nullptr;
        gpu_instr *y = n && n->kind == WORD_KIND_LS ? n->slot_ls1 : nullptr;
        if (x && y && x->pair_mark == 1 && y->pair_mark == 2) {
            instruction_word *after = n->next;
            if (instrs_pairable(pc->ir, pc->features, pc->conflict, x, y))
                merge(pc, block, w->prev, w, n);
            else if (!append(pc->scratch, &head, &tail, w) || !append(pc->scratch, &head, &tail, n))
                return 0;
            w = after;
            continue;
        }
        if (w->kind == WORD_KIND_LS && ls_pair_candidate(pc->ir, pc->features, w) &&
            !append(pc->scratch, &head, &tail, w))
            return 0;
        w = n;
    }
    pair_index_build(pc, head);
    for (pair_node *n = head; n && n->next; n = n->next) {
        pair_found found;
        if (find_pair(pc, n, &found))
            merge(pc, block, found.insert_after, n->word, found.second);
    }
    block_mark_end(block, ended);
    return 1;
}

int32_t split_textures(mem_pool *pool, ir_block *block)
{
    cg_block_fields *bf = cg_block_of(block);
    for (instruction_word *w = bf->word_tail; w; w = w->prev) {
        gpu_instr *x = w->kind == WORD_KIND_TEX ? w->slot_tex : nullptr;
        if (!x || x->opcode != OP_TEX_TWO_WORDS)
            continue;
        gpu_instr *y = gpu_instr_create(pool, UNIT_TEX, OP_TEX_FIRST_HALF, 0);
        instruction_word *front = y ? instruction_word_create(pool, WORD_KIND_TEX, w->index + 1, nullptr) : nullptr;
        if (!front)
            return 0;
        y->word_kind = WORD_KIND_TEX;
        y->dest_reg = x->dest_reg;
        y->node = x->node;
        y->dest_size = x->dest_size;
        y->op_size = x->op_size;
        y->dest_lanes = x->dest_lanes;
        y->operands[0] = x->operands[5];
        x->operands[5].used = 0;
        x->opcode = OP_TEX_SECOND_HALF;
        front->slot_tex = y;
        front->slot_mask = UNIT_TEX;
        block_insert_word_after(front, w->prev, block);
    }
    return 1;
}

} // namespace

int32_t cg_pass_reorder_and_pair(codegen_context *context, ir_function *function, void *, int32_t *changed)
{
    if (!late_pass_fields(function, changed))
        return 1;
    ir_cfg *cfg = function->cfg;
    late_scope scope;
    pair_context *pc = pair_context_open(&scope, context, cfg);
    if (!pc)
        return 0;
    pc->may_pass_down = may_pass_down_late;
    pc->may_pass_up = may_pass_up_late;
    pc->conflict = instr_conflict;
    pc->within_distance = nullptr;
    for (uint32_t bi = cfg->layout_count; bi-- > 0;)
        if (cfg->layout[bi] && !pair_block(pc, cfg->layout[bi])) {
            pool_release(&scope.scratch);
            return 0;
        }
    int32_t ok = 1;
    for (uint32_t bi = cfg->layout_count; bi-- > 0 && ok;)
        if (cfg->layout[bi] && !split_textures(context->pool, cfg->layout[bi])) {
            ok = 0;
            *changed = 1;
        }
    cfg_renumber_words(cfg);
    pool_release(&scope.scratch);
    if (ok)
        *changed = 1;
    return ok;
}
