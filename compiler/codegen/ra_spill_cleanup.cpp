// The clean-up after registers are written: stack stores that a later
// store of the same slot overwrites before any load, stores that no
// remaining load reads, and loads whose value a register still holds are
// removed; the slots still used are laid out again.
#include <cstring>
#include <initializer_list>

#include "api/mem_pool.h"
#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/ra_alloc.h"
#include "codegen/ra_spill.h"
#include "ir/ir.h"

namespace {

// A store or load remembered in a block, and the first later word that
// overwrites the register lanes it reads (a store) or wrote (a load).
struct remembered {
    gpu_instr *access;
    instruction_word *clobber;
};

// Marks a slot stored more than once in `store_words`.
instruction_word *const STORED_AGAIN = (instruction_word *)(uintptr_t)1;

struct cleanup {
    ra_state *s;
    mem_pool pool;
    ptr_map word_blocks;
    ptr_map slot_stores;        // slot -> remembered, per block
    ptr_map symbol_stores;      // base symbol -> remembered, per block
    ptr_map slot_copies;        // slot -> remembered, per block
    ptr_map pending_stores;     // slot -> word, per block
    ptr_map store_words;        // slot -> word of its only store
    ptr_set loaded_slots;
    bool failed;
};

bool is_stack_access(const instruction_word *w, const gpu_instr *i)
{
    return i && w->kind == WORD_KIND_LS && (i->opcode == OP_STACK_STORE || i->opcode == OP_STACK_LOAD) &&
           i->operands[0].used && (i->operands[0].reg == REG_STACK_BASE || i->operands[0].reg == REG_STACK_BASE + 1);
}

template <typename T> T *find(const ptr_map *m, const void *key)
{
    void *v = nullptr;
    return ptr_map_find(m, key, &v) ? (T *)v : nullptr;
}

bool remember(cleanup &c, ptr_map *m, const void *key, gpu_instr *access)
{
    remembered *r = (remembered *)pool_alloc(&c.pool, sizeof(remembered));
    if (!r || !ptr_map_insert(m, key, r)) {
        c.failed = true;
        return false;
    }
    *r = {access, nullptr};
    return true;
}

// Takes the access off its slot's list and hands its ordering anchor's
// dependencies to the anchor's dependents.
bool drop_access(cleanup &c, gpu_instr *a)
{
    ra_spill_data *d = c.s->spill;
    if (a->spill_slot) {
        void *head = nullptr;
        if (!ptr_map_find(&d->slot_accesses, ra_slot_key(a->spill_slot), &head))
            return false;
        ra_slot_access **link = (ra_slot_access **)&head;
        while (*link && (*link)->access != a)
            link = &(*link)->next;
        if (*link)
            *link = (*link)->next;
        if (!ptr_map_insert(&d->slot_accesses, ra_slot_key(a->spill_slot), head))
            return false;
    }
    if (a->ordered_node) {
        ptr_set *added = a->spill_slot ? nullptr : (ptr_set *)cg_cfg_of(c.s->cfg)->added_edges;
        if (!ir_node_bypass_dependencies(a->ordered_node, added))
            return false;
    }
    return true;
}

// Deletes the access of `slot` from word `v`: the second load/store slot's
// when it is of that slot, else the first's.
bool delete_access(cleanup &c, instruction_word *v, int32_t slot, bool weighed)
{
    gpu_instr **at = v->slot_ls1 && v->slot_ls1->spill_slot == slot ? &v->slot_ls1 : &v->slot_ls0;
    gpu_instr *a = *at;
    if (!a)
        return true;
    *at = nullptr;
    v->slot_mask &= ~a->units;
    if (!drop_access(c, a))
        return false;
    if (weighed) {
        ir_block *b = find<ir_block>(&c.word_blocks, v);
        uint32_t w = ra_block_weight(b);
        ra_spill_data *d = c.s->spill;
        d->spill_weight = d->spill_weight > w ? d->spill_weight - w : 0;
    }
    return true;
}

void mark_clobbers(cleanup &c, instruction_word *v)
{
    gpu_instr **slots[9];
    uint32_t n = word_slots(v, slots);
    for (uint32_t k = 0; k < n; ++k) {
        gpu_instr *i = *slots[k];
        for (ptr_map *m : {&c.slot_stores, &c.symbol_stores}) {
            ptr_map_iter it;
            ptr_map_iter_init(&it, m);
            void *value = nullptr;
            for (const void *key = ptr_map_iter_next(&it, &value); key; key = ptr_map_iter_next(&it, &value)) {
                remembered *r = (remembered *)value;
                if (!r->clobber && instr_feeds(i, r->access, nullptr))
                    r->clobber = v;
            }
        }
        ptr_map_iter it;
        ptr_map_iter_init(&it, &c.slot_copies);
        void *value = nullptr;
        for (const void *key = ptr_map_iter_next(&it, &value); key; key = ptr_map_iter_next(&it, &value)) {
            remembered *r = (remembered *)value;
            if (!r->clobber && r->access != i && instr_dest_overlap(r->access, i))
                r->clobber = v;
        }
    }
}

void store_rules(cleanup &c, instruction_word *w, gpu_instr *st)
{
    int32_t s = st->spill_slot;
    const void *key = ra_slot_key(s);
    if (s) {
        instruction_word *pending = find<instruction_word>(&c.pending_stores, key);
        if (pending && !delete_access(c, pending, s, true)) {
            c.failed = true;
            return;
        }
    }
    if (ir_symbol *b = st->operands[0].base_symbol) {
        if (!remember(c, &c.symbol_stores, b, st))
            return;
    } else if (s) {
        if (!remember(c, &c.slot_stores, key, st) || !ptr_map_insert(&c.pending_stores, key, w)) {
            c.failed = true;
            return;
        }
    }
    if (s) {
        bool again = ptr_map_contains(&c.store_words, key);
        if (!ptr_map_insert(&c.store_words, key, again ? STORED_AGAIN : w))
            c.failed = true;
        ptr_map_remove(&c.slot_copies, key);
    }
}

// Returns whether the load stays in its word.
bool load_rules(cleanup &c, instruction_word *w, gpu_instr *ld)
{
    int32_t s = ld->spill_slot;
    const void *key = ra_slot_key(s);
    if (s) {
        remembered *copy = find<remembered>(&c.slot_copies, key);
        // The register still holds what an earlier load of the slot put
        // there: the load has nothing to do.
        if (copy && !copy->clobber && copy->access->dest_reg == ld->dest_reg &&
            copy->access->dest_size == ld->dest_size && swizzle_equal(copy->access->dest_lanes, ld->dest_lanes)) {
            if (!delete_access(c, w, s, false))
                c.failed = true;
            return false;
        }
        if (!remember(c, &c.slot_copies, key, ld))
            return true;
        ptr_map_remove(&c.pending_stores, key);
        if (!ptr_set_insert(&c.loaded_slots, key))
            c.failed = true;
    }
    return true;
}

void block_cleanup(cleanup &c, ir_block *b)
{
    cg_block_fields *bf = cg_block_of(b);
    for (instruction_word *w = bf ? bf->word_head : nullptr, *next; w && !c.failed; w = next) {
        next = w->next;
        if (w->kind == WORD_KIND_LS) {
            if (!ptr_map_insert(&c.word_blocks, w, b)) {
                c.failed = true;
                return;
            }
            for (gpu_instr **slot : {&w->slot_ls0, &w->slot_ls1}) {
                gpu_instr *a = *slot;
                if (!is_stack_access(w, a) || (!a->spill_slot && !a->operands[0].base_symbol))
                    continue;
                if (a->opcode == OP_STACK_STORE)
                    store_rules(c, w, a);
                else
                    load_rules(c, w, a);
            }
        }
        mark_clobbers(c, w);
    }
    ptr_map_clear(&c.slot_stores);
    ptr_map_clear(&c.symbol_stores);
    ptr_map_clear(&c.slot_copies);
    ptr_map_clear(&c.pending_stores);
}

} // namespace

int32_t ra_spill_cleanup(mem_pool *caller_pool, ra_state *s, ir_function *function)
{
    ra_spill_data *d = s->spill;
    if (!d)
        return 1;
    cleanup c;
    memset(&c, 0, sizeof c);
    c.s = s;
    if (!pool_init(&c.pool, 0, pool_root(caller_pool)))
        return 0;
    for (ptr_map *m : {&c.word_blocks, &c.slot_stores, &c.symbol_stores, &c.slot_copies, &c.pending_stores,
                       &c.store_words})
        ptr_map_init(m, &c.pool, ptr_map_pool_alloc, nullptr);
    ptr_set_init(&c.loaded_slots, &c.pool);
    ir_cfg *cfg = function->cfg;
    for (uint32_t k = 0; k < cfg->layout_count && !c.failed; ++k)
        block_cleanup(c, cfg->layout[k]);
    // Stores of a slot stored once and never loaded again.
    ptr_map_iter it;
    ptr_map_iter_init(&it, &c.store_words);
    void *value = nullptr;
    for (const void *key = ptr_map_iter_next(&it, &value); key && !c.failed; key = ptr_map_iter_next(&it, &value))
        if (value != STORED_AGAIN && !ptr_set_contains(&c.loaded_slots, key) &&
            !delete_access(c, (instruction_word *)value, (int32_t)(intptr_t)key, true))
            c.failed = true;
    bool ok = !c.failed && ra_spill_relayout(s, function);
    pool_release(&c.pool);
    if (ok && d->words_inserted)
        ra_renumber_words(s->cfg);
    return ok ? 1 : 0;
}
