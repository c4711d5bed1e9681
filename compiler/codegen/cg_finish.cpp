// Word list finishing before emission: empty words go, words get their
// final numbers, instructions leave the lookup-table unit where another
// unit can take them, and the last texture instruction and the writeout
// branches are marked for the encoder.
#include <cstring>
#include <initializer_list>

#include "support/hash_table.h"
#include "support/mem_pool.h"
#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_prepare.h"
#include "codegen/op_props.h"
#include "codegen/sched.h"
#include "ir/graph_arena.h"
#include "ir/ir.h"
#include "ir/ir_target.h"

namespace {

enum {
    OP_BRANCH = 770,
    // word_branch_is_plain tests the same opcode as a bare 770, so the two must change together.
    OP_WRITEOUT = 775,
    // What a sub_kind number means depends on the instruction holding it: 2 is a call on a branch,
    // but TEX_LAST on a texture instruction.
    SUB_KIND_CALL = 2,
    TEX_FEEDS_NO_ORDERED = 1,
    TEX_LAST = 2,
    FEATURE_WRITEOUT_KIND = 19
};

// The pointer and the mask bit must change together, because word_is_empty reads the pointers
// while codegen_relocate_lut_ops finds free units through slot_mask. UNIT has to be a single unit
// bit, as the slot lookup is a switch over single units.
void empty_slot(instruction_word *w, uint32_t unit)
{
    *word_slot_for_unit(w, unit) = nullptr;
    w->slot_mask &= ~unit;
}

// Clears W's own links, so a caller that goes on walking must have read w->prev beforehand. An end
// mark on W is not passed on here; that is left to inherit_end.
void unlink_word(cg_block_fields *bf, instruction_word *w)
{
    if (w->prev)
        w->prev->next = w->next;
    else
        bf->word_head = w->next;
    if (w->next)
        w->next->prev = w->prev;
    else
        bf->word_tail = w->prev;
    w->prev = w->next = nullptr;
}

// The end mark moves to F; a predecessor that falls through loses an
// unconditional jump and becomes an exit.
void inherit_end(instruction_word *f, ir_block *q)
{
    f->ends_block = 1;
    // With no Q, F lies in the same block as the removed word, so the mark on F is the whole
    // change.
    if (!q)
        return;
    cg_block_of(q)->ends_flow = 1;
    gpu_instr *branch = f->slot_branch;
    uint32_t outgoing = 0;
    for (ir_edge *e = q->succs; e; e = e->next_out)
        ++outgoing;
    // With two outgoing edges the branch still picks a path and has to stay. A call stays even
    // when only one edge leaves the block.
    if (branch && branch->opcode == OP_BRANCH && branch->sub_kind != SUB_KIND_CALL && outgoing == 1) {
        empty_slot(f, UNIT_BRANCH);
        q->kind = IR_TERM_EXIT;
    }
}

instruction_word *last_word(ir_block *b)
{
    cg_block_fields *bf = cg_block_of(b);
    return bf ? bf->word_tail : nullptr;
}

// An empty JUMP block with several predecessors: branches of 770 are
// pointed past it. 1 when the block went.
int32_t bypass_empty_jump(ir_cfg *cfg, ir_block *b)
{
    ir_block *s = b->succs ? ir_edge_target_block(b->succs) : nullptr;
    if (!s)
        return 0;
    bool stays = false;
    ir_edge *e = b->preds;
    while (e) {
        // Read before graph_edge_set_end gives E another target, since E then no longer belongs to
        // B's incoming edges.
        ir_edge *next = e->next_in;
        ir_block *p = ir_edge_source_block(e);
        instruction_word *w = p != b ? last_word(p) : nullptr;
        gpu_instr *branch = w ? w->slot_branch : nullptr;
        if (p != b && branch) {
            if (branch->opcode != OP_BRANCH) {
                stays = true;
            } else if (e->flag || branch->target_block == b) {
                if (branch->target_block == b)
                    branch->target_block = s;
                graph_edge_set_end(e, 1, &s->vertex);
            }
        }
        e = next;
    }
    // Branches of 770 met in the loop already point to S and keep doing so. B survives for the
    // predecessors whose branch has another opcode.
    if (stays)
        return 0;
    // What is left on B came from a predecessor without a branch; its edge must reach S before B
    // is deleted.
    if (b->preds)
        graph_edge_set_end(b->preds, 1, &s->vertex);
    ir_cfg_delete_block(cfg, b);
    return 1;
}

bool texture_opcode(const gpu_instr *i)
{
    return i->word_kind == WORD_KIND_TEX;
}

// The return value reports only whether the walk worked: 0 means the visited set could not grow.
// The answer itself is in *found. START is set for the first block alone, which is not entered in
// the set, so a path leading back to it scans that block again from its head.
int32_t texture_use_after_walk(const emit_state *st, int32_t *found, ptr_set *visited, ir_block *block,
                               const gpu_instr *start)
{
    if (ptr_set_contains(visited, block))
        return 1;
    if (!start && !ptr_set_insert(visited, block))
        return 0;
    // A texture word holds its instruction alone: the writes that count
    // start with the word after the start instruction's.
    cg_block_fields *bf = cg_block_of(block);
    for (instruction_word *w = bf ? bf->word_head : nullptr; w; w = w->next) {
        if (start) {
            gpu_instr **slots[9];
            uint32_t n = word_slots(w, slots);
            for (uint32_t i = 0; i < n && start; ++i)
                if (*slots[i] == start)
                    start = nullptr;
            continue;
        }
        if (word_has_memory_write(st, w)) {
            *found = 1;
            return 1;
        }
    }
    // Stops at the first write found, as one is enough to decide.
    for (ir_edge *e = block->succs; e && !*found; e = e->next_out)
        if (!texture_use_after_walk(st, found, visited, ir_edge_target_block(e), nullptr))
            return 0;
    return 1;
}

// Goes down the dominator tree from BLOCK, itself included. Control reaches the visited blocks
// only through the starting block, so their writeouts come after it on every path. CHILDREN is
// indexed by po_number, and a negative number has no entry there.
void clear_writeout_walk(ptr_set **children, ir_block *block)
{
    instruction_word *w = last_word(block);
    if (w && w->slot_branch && w->slot_branch->opcode == OP_WRITEOUT)
        w->slot_branch->sub_kind = 0;
    if (block->po_number < 0)
        return;
    ptr_set_iter it;
    ptr_set_iter_init(&it, children[block->po_number]);
    for (const void *c = ptr_set_iter_next(&it); c; c = ptr_set_iter_next(&it))
        clear_writeout_walk(children, (ir_block *)c);
}

} // namespace

// Numbers run against program order, from the last layout entry to the first and from tail to
// head. If the last block keeps two words, its tail gets 1 and its head 2, and the block before it
// in the layout starts at 3. Returns 0 only if renumbering the blocks fails after a deletion.
int32_t codegen_finish_words(ir_cfg *cfg, mem_pool *pool)
{
    uint32_t n = 1;
    bool deleted = false;
    for (uint32_t bi = cfg->layout_count; bi-- > 0;) {
        ir_block *b = cfg->layout[bi];
        cg_block_fields *bf = b ? cg_block_of(b) : nullptr;
        if (!bf)
            continue;
        bf->first_index = n;
        instruction_word *w = bf->word_tail;
        while (w) {
            instruction_word *prev = w->prev;
            // Instructions 496 to 498 and nop moves are taken out ahead of the word_is_empty test,
            // so a word that held nothing else disappears in the same pass.
            for (uint32_t unit : {(uint32_t)UNIT_LS0, (uint32_t)UNIT_LS1}) {
                gpu_instr *i = *word_slot_for_unit(w, unit);
                if (w->kind == WORD_KIND_LS && i && i->opcode >= 496 && i->opcode <= 498)
                    empty_slot(w, unit);
            }
            word_drop_nop_moves(w);
            // Provisional until N advances: a word that goes leaves its number to the next one,
            // which keeps the numbering without gaps.
            w->index = n;
            if (!word_is_empty(w)) {
                ++n;
                w = prev;
                continue;
            }
            if (w != bf->word_head) {
                uint32_t ends = w->ends_block;
                unlink_word(bf, w);
                if (ends && prev)
                    inherit_end(prev, nullptr);
                w = prev;
                continue;
            }
            // W is the block's first word and empty: find who falls or
            // branches into the block.
            ir_block *q = nullptr;
            bool several = false;
            // Looks for blocks other than B itself from which control enters. An unflagged edge
            // from a block that already ends the flow does not count, and the second hit settles
            // the question.
            for (ir_edge *e = b->preds; e; e = e->next_in) {
                ir_block *p = ir_edge_source_block(e);
                if (p == b)
                    continue;
                cg_block_fields *pf = cg_block_of(p);
                if (e->flag || !pf || !pf->ends_flow) {
                    if (q) {
                        several = true;
                        break;
                    }
                    q = p;
                }
            }
            if (!q) {
                unlink_word(bf, w);
                break;
            }
            if (!several) {
                instruction_word *f = last_word(q);
                ir_edge *first_out = q->succs;
                // When W carries the end mark and Q's second outgoing edge leads here, the empty
                // word is kept and numbered so that the branch still has a word to land on.
                bool branched_to = w->ends_block && first_out && first_out->next_out &&
                                   ir_edge_target_block(first_out->next_out) == b;
                if (branched_to) {
                    ++n;
                    break;
                }
                uint32_t ends = w->ends_block;
                unlink_word(bf, w);
                if (ends && f)
                    inherit_end(f, q);
                break;
            }
            // The following word becomes the head, and the paths that enter the block start there
            // instead.
            if (w->next) {
                unlink_word(bf, w);
                break;
            }
            // W is now the block's only word. It stays unless the block is a mere jump that does
            // not end the flow, because only then can predecessors be sent past it.
            if (b->kind != IR_TERM_JUMP || bf->ends_flow) {
                ++n;
                break;
            }
            if (bypass_empty_jump(cfg, b)) {
                // Leaves a hole in the layout, which is why the loops over it test each entry for
                // null.
                cfg->layout[bi] = nullptr;
                deleted = true;
            } else {
                ++n;
            }
            break;
        }
        // Starting at 5 with three words kept gives the range 5 to 7. A block that keeps none gets
        // last_index 4, one below first_index, which marks an empty range.
        bf->last_index = n - 1;
    }
    if (deleted && (!ir_cfg_number_postorder(cfg, pool) || !ir_cfg_index_blocks(pool, cfg)))
        return 0;
    return 1;
}

// Works on each arithmetic word alone, in two rounds. The lookup-table instruction first tries the
// free units directly. Then V1 and S1 may move into a free S0 or V0, and a lookup-table
// instruction still in place tries the slots this opened. With V1 and S1 taken and V0 free, moving
// V1 to V0 opens V1 for it.
void codegen_relocate_lut_ops(ir_function *function, ir_target *target)
{
    ir_cfg *cfg = function->cfg;
    uint32_t hw = ir_target_hw_id(target);
    for (uint32_t bi = cfg->layout_count; bi-- > 0;) {
        ir_block *b = cfg->layout[bi];
        cg_block_fields *bf = b ? cg_block_of(b) : nullptr;
        for (instruction_word *w = bf ? bf->word_head : nullptr; w; w = w->next) {
            if (w->kind != WORD_KIND_ARITH)
                continue;
            auto try_units = [&](gpu_instr *x, uint32_t from, std::initializer_list<uint32_t> units, bool lut) {
                uint32_t saved = x->units;
                // Widened to the units the instruction could run on, so the move test is not bound
                // by its present assignment. A failed attempt restores the saved mask below.
                if (lut)
                    x->units = instr_unit_mask(x);
                for (uint32_t u : units) {
                    if (w->slot_mask & u)
                        continue;
                    // S0 and V0 belong to the word's first half, so an instruction coming from the
                    // second half must also pass second_half_ok.
                    bool first_half = u == UNIT_S0 || u == UNIT_V0;
                    if (instr_may_move_to_unit(w, x, u, target) && (!first_half || second_half_ok(w, x))) {
                        word_replace_in_unit(w, x, u, saved);
                        empty_slot(w, from);
                        return true;
                    }
                }
                x->units = saved;
                return false;
            };
            if (w->slot_lut)
                try_units(w->slot_lut, UNIT_LUT, {UNIT_S1, UNIT_V1, UNIT_S0, UNIT_V0}, true);
            if (w->slot_v1 && instr_may_leave_slot(w, w->slot_v1, hw))
                try_units(w->slot_v1, UNIT_V1, {UNIT_S0, UNIT_V0}, false);
            if (w->slot_s1 && instr_may_leave_slot(w, w->slot_s1, hw))
                try_units(w->slot_s1, UNIT_S1, {UNIT_S0, UNIT_V0}, false);
            if (w->slot_lut && (!(w->slot_mask & UNIT_V1) || !(w->slot_mask & UNIT_S1))) {
                gpu_instr *l = w->slot_lut;
                for (uint32_t u : {(uint32_t)UNIT_V1, (uint32_t)UNIT_S1})
                    if (!(w->slot_mask & u) && instr_may_move_to_unit(w, l, u, target)) {
                        word_replace_in_unit(w, l, u, l->units);
                        empty_slot(w, UNIT_LUT);
                        break;
                    }
            }
        }
    }
}

int32_t codegen_mark_texture_ends(mem_pool *pool, ir_target *target, ir_function *function)
{
    ir_cfg *cfg = function->cfg;
    gpu_instr *t = nullptr;
    ir_block *tb = nullptr;
    // The backward walk stops at the first hit, which is the last texture instruction in layout
    // order.
    for (uint32_t bi = cfg->layout_count; bi-- > 0 && !t;) {
        ir_block *b = cfg->layout[bi];
        cg_block_fields *bf = b ? cg_block_of(b) : nullptr;
        for (instruction_word *w = bf ? bf->word_tail : nullptr; w && !t; w = w->prev)
            if (w->slot_tex && texture_opcode(w->slot_tex)) {
                t = w->slot_tex;
                tb = b;
            }
    }
    // Inside a loop the instruction could run again after itself, so only depth 0 qualifies for
    // the walk.
    if (t && t->sub_kind == TEX_FEEDS_NO_ORDERED && cg_block_loop_depth(tb) == 0) {
        cg_emit_user user = {function->module, nullptr};
        emit_ir_access access;
        cg_ir_access_init(&access, &user);
        emit_state st;
        memset(&st, 0, sizeof st);
        st.ir = &access;
        ptr_set visited;
        ptr_set_init(&visited, pool);
        int32_t found = 0;
        if (!texture_use_after_walk(&st, &found, &visited, tb, t))
            return 0;
        if (!found)
            t->sub_kind = TEX_LAST;
    }
    if (hw_has_feature(ir_target_hw_id(target), FEATURE_WRITEOUT_KIND))
        for (uint32_t bi = cfg->layout_count; bi-- > 0;) {
            ir_block *b = cfg->layout[bi];
            cg_block_fields *bf = b ? cg_block_of(b) : nullptr;
            instruction_word *w = bf ? bf->word_tail : nullptr;
            if (w && w->slot_branch && w->slot_branch->opcode == OP_WRITEOUT && (bf->cg_flags & CG_BLOCK_WRITES_OUTPUTS))
                w->slot_branch->sub_kind = 0;
        }
    // Also taken when the instruction already carried TEX_LAST on entry. The dominators are
    // brought up to date before the child sets are built from them.
    if (t && t->sub_kind == TEX_LAST) {
        if (!ir_function_update_dominators(pool, function))
            return 0;
        ptr_set **children = ir_cfg_dom_children(pool, cfg);
        if (!children)
            return 0;
        clear_writeout_walk(children, tb);
    }
    return 1;
}
