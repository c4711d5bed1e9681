#include "codegen/cg_late.h"

#include <cstring>

#include "support/mem_pool.h"
#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/op_props.h"
#include "codegen/ra_spill.h"
#include "codegen/cg_lanes.h"
#include "ir/graph_arena.h"
#include "ir/ir.h"
#include "ir/ir_target.h"

namespace {

enum { OP_DISCARD = 772 };

bool is_ls_barrier_op(const gpu_instr *i)
{
    return i->word_kind == WORD_KIND_LS && i->opcode >= 496 && i->opcode <= 498;
}

} // namespace

void word_unlink(instruction_word *word, instruction_word **head, instruction_word **tail)
{
    if (*head == word && *tail == word && word_is_empty(word)) {
        word->slot_mask = 0;
        return;
    }
    if (word->prev)
        word->prev->next = word->next;
    else if (*head == word)
        *head = word->next;
    if (word->next)
        word->next->prev = word->prev;
    else if (*tail == word)
        *tail = word->prev;
    word->prev = nullptr;
    word->next = nullptr;
    word->index = (uint32_t)-1;
}

void renumber_words(uint32_t count, ir_block **layout)
{
    uint32_t n = 1;
    for (uint32_t i = count; i-- > 0;) {
        cg_block_fields *bf = layout[i] ? cg_block_of(layout[i]) : nullptr;
        if (!bf)
            continue;
        bf->first_index = n;
        instruction_word *top = nullptr;
        for (instruction_word *w = bf->word_tail; w; w = w->prev) {
            w->index = n;
            gpu_instr **slots[9];
            uint32_t k = word_slots(w, slots);
            for (uint32_t s = 0; s < k; ++s)
                (*slots[s])->sched_pos = ((*slots[s])->sched_pos & 3) + 4 * (int32_t)n;
            ++n;
            top = w;
        }
        if (top)
            bf->last_index = top->index;
    }
}

void cfg_renumber_words(ir_cfg *cfg)
{
    renumber_words(cfg->layout_count, cfg->layout);
}

void block_unlink_word(instruction_word *word, ir_block *block)
{
    cg_block_fields *bf = cg_block_of(block);
    word_unlink(word, &bf->word_head, &bf->word_tail);
}

void block_insert_word_after(instruction_word *word, instruction_word *after, ir_block *block)
{
    cg_block_fields *bf = cg_block_of(block);
    word->prev = after;
    word->next = after ? after->next : bf->word_head;
    if (word->next)
        word->next->prev = word;
    else
        bf->word_tail = word;
    if (after)
        after->next = word;
    else
        bf->word_head = word;
}

void block_mark_end(ir_block *block, uint32_t flag)
{
    cg_block_fields *bf = cg_block_of(block);
    if (flag && bf->word_tail)
        bf->word_tail->ends_block = 1;
}

int32_t ordered_depends_on(const gpu_instr *x, const gpu_instr *y)
{
    if (!x->ordered_node || !y->ordered_node)
        return 0;
    for (ir_edge *e = x->ordered_node->deps; e; e = e->next_in)
        if ((const ir_node *)e->source == y->ordered_node)
            return 1;
    return 0;
}

cg_function_fields *late_pass_fields(ir_function *function, int32_t *changed)
{
    cg_function_fields *ff = (cg_function_fields *)function->codegen;
    if (ff && ff->reschedule)
        return ff;
    *changed = 1;
    return nullptr;
}

int32_t late_scope_open(late_scope *scope, codegen_context *context)
{
    if (!pool_init(&scope->scratch, 0, pool_root(context->pool)))
        return 0;
    scope->user = {context->module, nullptr};
    cg_ir_access_init(&scope->access, &scope->user);
    return 1;
}

namespace {

// Two accesses of one spill slot of which one stores: their anchors carry
// no edge, but a reload must stay after the store it reads, and a store
// after the reload that reads the slot's previous value.
bool slot_ordered(const gpu_instr *x, const gpu_instr *y)
{
    return x->spill_slot && x->spill_slot == y->spill_slot &&
           (x->opcode == OP_STACK_STORE || y->opcode == OP_STACK_STORE);
}

} // namespace

int32_t may_pass_down_late(const instruction_word *word, const gpu_instr *a)
{
    gpu_instr **slots[9];
    uint32_t n = word_slots((instruction_word *)word, slots);
    for (uint32_t i = 0; i < n; ++i) {
        const gpu_instr *x = *slots[i];
        if (ordered_depends_on(x, a) || instr_conflict(a, x) || slot_ordered(x, a))
            return 0;
    }
    return 1;
}

int32_t may_pass_up_late(const instruction_word *word, const gpu_instr *b)
{
    gpu_instr **slots[9];
    uint32_t n = word_slots((instruction_word *)word, slots);
    for (uint32_t i = 0; i < n; ++i) {
        const gpu_instr *x = *slots[i];
        if (ordered_depends_on(b, x) || instr_conflict(x, b) || x->opcode == OP_DISCARD || slot_ordered(x, b))
            return 0;
    }
    return 1;
}

int32_t word_instrs_all(const instruction_word *z, instruction_word *y, word_instr_test test)
{
    gpu_instr **slots[9];
    uint32_t n = word_slots(y, slots);
    for (uint32_t i = 0; i < n; ++i)
        if (!test(z, *slots[i]))
            return 0;
    return 1;
}

int32_t block_words_independent(const instruction_word *stop, const instruction_word *start, const gpu_instr *instr)
{
    for (const instruction_word *w = start; w && w != stop; w = w->prev)
        if (!may_pass_up_late(w, instr))
            return 0;
    return 1;
}

int32_t word_move_down(instruction_word *t, instruction_word *x, ir_block *block)
{
    if (t == x)
        return 1;
    for (instruction_word *z = x->next;; z = z->next) {
        if (!z)
            return 0;
        if (!word_instrs_all(z, x, may_pass_down_late))
            return 0;
        if (z == t)
            break;
    }
    block_unlink_word(x, block);
    block_insert_word_after(x, t, block);
    return 1;
}

int32_t word_move_up(instruction_word *a, instruction_word *y, ir_block *block)
{
    if (a == y)
        return 1;
    for (instruction_word *z = y->prev;; z = z->prev) {
        if (!z)
            return 0;
        if (!word_instrs_all(z, y, may_pass_up_late))
            return 0;
        if (z == a)
            break;
    }
    instruction_word *after = a->prev;
    block_unlink_word(y, block);
    block_insert_word_after(y, after, block);
    return 1;
}

uint32_t lanes_component_mask(const uint8_t lanes[16], uint32_t size_class)
{
    uint32_t mask = 0;
    if (size_class == SIZE_64) {
        for (uint32_t i = 0; i < 2; ++i)
            if (lane_used(lanes[i]))
                mask |= lanes[i] == 0 ? 0x3u : 0xCu;
        return mask;
    }
    for (uint32_t i = 0; i < 16; ++i) {
        uint8_t v = lanes[i];
        if (!lane_used(v))
            continue;
        uint32_t c = size_class == SIZE_8 ? (uint32_t)v >> 2 : size_class == SIZE_16 ? (uint32_t)v >> 1 : v;
        if (c < 4)
            mask |= 1u << c;
    }
    return mask;
}

uint32_t late_hw_features(const ir_target *target)
{
    uint32_t hw = target ? ir_target_hw_id(target) : 0;
    return hw_feature_bits(hw);
}

int32_t instrs_pairable(const emit_ir_access *ir, uint32_t features, pair_conflict_fn conflict, const gpu_instr *a,
                        const gpu_instr *b)
{
    if (!a || !b || a->dest_reg == 48 || a->dest_reg == 49 || is_ls_barrier_op(a) || is_ls_barrier_op(b))
        return 0;
    return ls_can_share_word(ir, features, a, b, conflict);
}

int32_t ls_pair_candidate(const emit_ir_access *ir, uint32_t features, const instruction_word *word)
{
    const gpu_instr *x = word->slot_ls1;
    return x && !is_ls_barrier_op(x) && ls_pair_allowed(ir, features, x);
}

pair_context *pair_context_create(mem_pool *scratch, codegen_context *context, ir_cfg *cfg, const emit_ir_access *ir)
{
    pair_context *pc = (pair_context *)pool_alloc(scratch, sizeof(pair_context));
    if (!pc)
        return nullptr;
    pc->scratch = scratch;
    pc->pool = context->pool;
    pc->target = context->module->target;
    pc->cfg = cfg;
    pc->within_distance = nullptr;
    pc->keyed = 0;
    pc->index = nullptr;
    pc->ir = ir;
    pc->features = late_hw_features(pc->target);
    return pc;
}

pair_context *pair_context_open(late_scope *scope, codegen_context *context, ir_cfg *cfg)
{
    if (!late_scope_open(scope, context))
        return nullptr;
    pair_context *pc = pair_context_create(&scope->scratch, context, cfg, &scope->access);
    if (!pc)
        pool_release(&scope->scratch);
    return pc;
}

namespace {

const uint64_t KEY_STEP = 1ull << 32;
const uint64_t LEFT_LIST = ~0ull;

} // namespace

// One value per candidate by list position, in a tree of minima: the
// remembered blocker's key while that blocker has kept its key, 0 when the
// candidate has none (or it moved), LEFT_LIST once the candidate left the
// list. A candidate whose value is at least the key of the word the first
// stopped at would be skipped by find_pair's own test, so the search for
// the next one below that key passes over them all at once.
struct pair_index {
    struct blocked {
        uint32_t position;
        uint32_t next; // entry index + 1, 0 at the end
    };
    uint32_t count;
    uint32_t leaves;
    pair_node **nodes;
    uint32_t *prev;  // list predecessor's position, UINT32_MAX for the head
    uint64_t *tree;  // 2 * leaves; leaf i at leaves + i
    uint32_t *chain; // per position: the first entry naming a candidate blocked by its word
    blocked *entries;
    uint32_t entry_count;
    uint32_t entry_room;
    ptr_map words;   // candidate word -> its node
    mem_pool *pool;
};

namespace {

void index_set(pair_index *ix, uint32_t position, uint64_t value)
{
    uint32_t i = ix->leaves + position;
    ix->tree[i] = value;
    for (i >>= 1; i; i >>= 1) {
        uint64_t l = ix->tree[2 * i], r = ix->tree[2 * i + 1];
        uint64_t m = l < r ? l : r;
        if (ix->tree[i] == m)
            break;
        ix->tree[i] = m;
    }
}

// The first position at or after `from` whose value is below `key`, or
// count.
uint32_t index_first_below(const pair_index *ix, uint32_t from, uint64_t key)
{
    if (from >= ix->count)
        return ix->count;
    uint32_t i = ix->leaves + from;
    if (ix->tree[i] >= key) {
        for (;;) {
            while (i & 1) {
                i >>= 1;
                if (i <= 1)
                    return ix->count;
            }
            ++i;
            if (ix->tree[i] < key)
                break;
        }
        while (i < ix->leaves)
            i = ix->tree[2 * i] < key ? 2 * i : 2 * i + 1;
    }
    uint32_t p = i - ix->leaves;
    return p < ix->count ? p : ix->count;
}

// The candidates blocked by `word` no longer count on it.
void index_word_changed(pair_index *ix, instruction_word *word)
{
    void *found = nullptr;
    if (!ptr_map_find(&ix->words, word, &found) || !found) {
        // Not a candidate's word: none of the passes moves such a word, but
        // if one did, every candidate it blocks is looked at again.
        for (uint32_t p = 0; p < ix->count; ++p)
            if (ix->nodes[p]->blocker == word && ix->tree[ix->leaves + p] != LEFT_LIST)
                index_set(ix, p, 0);
        return;
    }
    uint32_t at = ((pair_node *)found)->position;
    for (uint32_t e = ix->chain[at]; e; e = ix->entries[e - 1].next) {
        uint32_t p = ix->entries[e - 1].position;
        if (ix->tree[ix->leaves + p] != LEFT_LIST)
            index_set(ix, p, 0);
    }
    ix->chain[at] = 0;
}

void index_blocker_noted(pair_index *ix, pair_node *n)
{
    void *found = nullptr;
    if (ptr_map_find(&ix->words, n->blocker, &found) && found) {
        if (ix->entry_count == ix->entry_room) {
            uint32_t room = ix->entry_room ? 2 * ix->entry_room : 64;
            pair_index::blocked *grown =
                (pair_index::blocked *)pool_alloc_uninit(ix->pool, (uint64_t)room * sizeof(pair_index::blocked));
            if (!grown) {
                // Unrecorded, the candidate is visited like any other.
                index_set(ix, n->position, 0);
                return;
            }
            if (ix->entry_count)
                memcpy(grown, ix->entries, ix->entry_count * sizeof(pair_index::blocked));
            ix->entries = grown;
            ix->entry_room = room;
        }
        uint32_t at = ((pair_node *)found)->position;
        ix->entries[ix->entry_count] = {n->position, ix->chain[at]};
        ix->chain[at] = ++ix->entry_count;
    }
    // A blocker that is no candidate's word never moves.
    index_set(ix, n->position, n->blocker_key);
}

void index_left(pair_index *ix, pair_node *before, pair_node *n)
{
    index_set(ix, n->position, LEFT_LIST);
    if (n->next)
        ix->prev[n->next->position] = before->position;
}

} // namespace

void pair_keys_assign(pair_context *ctx, ir_block *block)
{
    uint64_t key = KEY_STEP;
    for (instruction_word *w = cg_block_of(block)->word_head; w; w = w->next, key += KEY_STEP)
        w->pair_key = key;
    ctx->keyed = 1;
    ctx->index = nullptr;
}

void pair_key_moved(pair_context *ctx, instruction_word *word)
{
    if (!ctx->keyed)
        return;
    if (ctx->index)
        index_word_changed(ctx->index, word);
    uint64_t old = word->pair_key;
    uint64_t lo = word->prev ? word->prev->pair_key : 0;
    uint64_t hi = word->next ? word->next->pair_key : lo + 2 * KEY_STEP;
    // A new key even where the word went back to its own place: its
    // instructions may have changed, and the blockers seen keyed by the old
    // key must not pass for current.
    uint64_t key = lo + (hi - lo) / 2;
    if (key == old)
        key = lo + (hi - lo) / 4;
    if ((!lo && word->prev) || !hi || hi <= lo || key <= lo || key >= hi || key == old) {
        ctx->keyed = 0;
        return;
    }
    word->pair_key = key;
}

void pair_key_dropped(pair_context *ctx, instruction_word *word)
{
    if (ctx->index)
        index_word_changed(ctx->index, word);
    word->pair_key = 0;
}

void pair_index_build(pair_context *ctx, pair_node *head)
{
    ctx->index = nullptr;
    if (!ctx->keyed)
        return;
    uint32_t count = 0;
    for (pair_node *n = head; n; n = n->next)
        ++count;
    if (count < 2)
        return;
    mem_pool *pool = ctx->scratch;
    pair_index *ix = (pair_index *)pool_alloc(pool, sizeof(pair_index));
    if (!ix)
        return;
    ix->pool = pool;
    ix->count = count;
    ix->leaves = 1;
    while (ix->leaves < count)
        ix->leaves *= 2;
    ix->nodes = (pair_node **)pool_alloc_uninit(pool, (uint64_t)count * sizeof(pair_node *));
    ix->prev = (uint32_t *)pool_alloc_uninit(pool, (uint64_t)count * sizeof(uint32_t));
    ix->tree = (uint64_t *)pool_alloc_uninit(pool, 2ull * ix->leaves * sizeof(uint64_t));
    ix->chain = (uint32_t *)pool_alloc(pool, (uint64_t)count * sizeof(uint32_t));
    if (!ix->nodes || !ix->prev || !ix->tree || !ix->chain)
        return;
    memset(ix->chain, 0, (uint64_t)count * sizeof(uint32_t));
    ix->entries = nullptr;
    ix->entry_count = ix->entry_room = 0;
    ptr_map_init(&ix->words, pool, ptr_map_pool_alloc, nullptr);
    uint32_t p = 0;
    for (pair_node *n = head, *before = nullptr; n; before = n, n = n->next, ++p) {
        n->position = p;
        ix->nodes[p] = n;
        ix->prev[p] = before ? before->position : UINT32_MAX;
        if (!ptr_map_insert(&ix->words, n->word, n))
            return;
        // A blocker remembered before the index has no entry to undo it:
        // such a candidate counts as unblocked.
        ix->tree[ix->leaves + p] = 0;
    }
    for (uint32_t i = ix->leaves + count; i < 2 * ix->leaves; ++i)
        ix->tree[i] = LEFT_LIST;
    for (uint32_t i = ix->leaves; --i > 0;) {
        uint64_t l = ix->tree[2 * i], r = ix->tree[2 * i + 1];
        ix->tree[i] = l < r ? l : r;
    }
    ctx->index = ix;
}

int32_t find_pair(const pair_context *ctx, pair_node *node, pair_found *out)
{
    instruction_word *a_word = node->word;
    const gpu_instr *a = a_word->slot_ls1;
    pair_index *ix = ctx->index;
    // The words the first may pass down do not depend on the second, and
    // nothing moves before a pair is returned: the words from a_word->next
    // up to `checked` are known passable (and `checked` itself blocks once
    // `blocked` is set), so each candidate tests only words not yet tested
    // instead of all of them again.
    instruction_word *checked = a_word->next;
    bool blocked = false;
    pair_node *before = node, *n = node->next;
    // The next candidate; once the first is blocked, past those the test at
    // the top of the loop would skip.
    auto step = [&]() {
        if (ix && blocked && ctx->keyed && checked && checked->pair_key) {
            uint32_t p = index_first_below(ix, n->position + 1, checked->pair_key);
            if (p >= ix->count) {
                n = nullptr;
                return;
            }
            n = ix->nodes[p];
            before = ix->nodes[ix->prev[p]];
            return;
        }
        before = n;
        n = n->next;
    };
    for (; n; step()) {
        instruction_word *b_word = n->word;
        const gpu_instr *b = b_word->slot_ls1;
        // With keys the candidates follow in order, each below `checked`:
        // the walk below resumes at `checked` instead of at a_word.
        bool ordered = ctx->keyed && checked && checked->pair_key && checked->pair_key <= b_word->pair_key;
        // Once blocked, the second must climb over `checked`: a blocker it
        // met before, still in place at or below `checked`, stops it.
        if (blocked && ordered && n->blocker && n->blocker->pair_key == n->blocker_key &&
            n->blocker_key >= checked->pair_key)
            continue;
        if (!instrs_pairable(ctx->ir, ctx->features, ctx->conflict, a, b))
            continue;
        // How far down the first may go: just above the blocking word w.
        instruction_word *w;
        if (ordered) {
            while (!blocked && checked != b_word) {
                if (!ctx->may_pass_down(checked, a))
                    blocked = true;
                else
                    checked = checked->next;
            }
            w = blocked ? checked : b_word;
        } else {
            w = a_word->next;
            for (; w && w != b_word; w = w->next)
                if (w == checked) {
                    if (blocked || !ctx->may_pass_down(w, a)) {
                        blocked = true;
                        break;
                    }
                    checked = w->next;
                }
        }
        if (w == b_word) {
            out->insert_after = b_word->prev == a_word ? a_word->prev : b_word->prev;
            out->second = b_word;
            if (ix)
                index_left(ix, before, n);
            before->next = n->next;
            return 1;
        }
        if (!w || (ctx->within_distance && !ctx->within_distance(w, b_word)))
            continue;
        // The second climbs over everything up to and including w.
        for (instruction_word *v = b_word->prev;; v = v->prev) {
            if (v && v == w->prev) {
                out->insert_after = v == a_word ? a_word->prev : v;
                out->second = b_word;
                if (ix)
                    index_left(ix, before, n);
                before->next = n->next;
                return 1;
            }
            if (!v)
                break;
            if (!ctx->may_pass_up(v, b)) {
                if (ctx->keyed && v->pair_key) {
                    n->blocker = v;
                    n->blocker_key = v->pair_key;
                    if (ix)
                        index_blocker_noted(ix, n);
                }
                break;
            }
        }
    }
    return 0;
}
