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

bool reads_or_writes(const gpu_instr *i, int32_t reg)
{
    if (i->dest_reg == reg)
        return true;
    for (const gpu_operand &op : i->operands)
        if (op.used && op.reg == reg)
            return true;
    return false;
}

bool word_touches(instruction_word *w, int32_t reg)
{
    gpu_instr **slots[9];
    uint32_t n = word_slots(w, slots);
    for (uint32_t k = 0; k < n; ++k)
        if (reads_or_writes(*slots[k], reg))
            return true;
    return false;
}

// Whether every component the load fills is also one the earlier load
// filled (8- and 16-bit loads: the very same lanes).
bool lanes_fit(const gpu_instr *from, const gpu_instr *ld)
{
    if (ld->dest_size < SIZE_32)
        return swizzle_equal(from->dest_lanes, ld->dest_lanes);
    uint32_t had = 0;
    for (uint8_t x : from->dest_lanes.lanes)
        if (x < 16)
            had |= 1u << x;
    for (uint8_t x : ld->dest_lanes.lanes)
        if (x < 16 && !(had & (1u << x)))
            return false;
    return true;
}

// An arithmetic word whose move gives the load's register the lanes the
// earlier load's register still holds.
instruction_word *copy_word(cleanup &c, const gpu_instr *from, const gpu_instr *ld)
{
    instruction_word *w = instruction_word_create(c.s->caller_pool, WORD_KIND_ARITH, 0, nullptr);
    gpu_instr *mv = gpu_instr_create(c.s->caller_pool, UNIT_V1, 123, 0);
    if (!w || !mv)
        return nullptr;
    mv->word_kind = WORD_KIND_ARITH;
    mv->op_size = mv->dest_size = ld->dest_size;
    mv->dest_reg = ld->dest_reg;
    gpu_operand &src = mv->operands[1];
    src.used = 1;
    src.reg = from->dest_reg;
    src.size = (int32_t)ld->dest_size;
    for (uint32_t i = 0; i < 16; ++i) {
        uint8_t want = ld->dest_lanes.lanes[i];
        if (want >= 16)
            continue;
        mv->dest_lanes.lanes[i] = (uint8_t)i;
        for (uint32_t j = 0; j < 16; ++j)
            if (from->dest_lanes.lanes[j] == want) {
                src.swizzle.lanes[i] = (uint8_t)j;
                break;
            }
    }
    w->slot_v1 = mv;
    w->slot_mask = UNIT_V1;
    return w;
}

void link_before(ir_block *b, instruction_word *at, instruction_word *w)
{
    cg_block_fields *bf = cg_block_of(b);
    w->prev = at->prev;
    w->next = at;
    if (at->prev)
        at->prev->next = w;
    at->prev = w;
    if (bf->word_head == at)
        bf->word_head = w;
}

// Serves the load by a copy of the earlier load's register: right after
// the load's word while that register is intact, else right before the
// word that overwrites it when nothing from there to the load touches the
// load's register.
bool serve_by_copy(cleanup &c, ir_block *b, instruction_word *w, gpu_instr *ld, remembered *from)
{
    const gpu_instr *f = from->access;
    if (f->dest_size != ld->dest_size || f->dest_reg < 0 || f->dest_reg > 23 || !lanes_fit(f, ld))
        return false;
    instruction_word *at = w->next;
    if (from->clobber) {
        for (instruction_word *x = w->prev;; x = x->prev) {
            if (!x || word_touches(x, ld->dest_reg))
                return false;
            if (x == from->clobber)
                break;
        }
        at = from->clobber;
    }
    instruction_word *cw = copy_word(c, f, ld);
    if (!cw) {
        c.failed = true;
        return false;
    }
    if (at) {
        link_before(b, at, cw);
    } else {
        cg_block_fields *bf = cg_block_of(b);
        cw->prev = bf->word_tail;
        bf->word_tail->next = cw;
        bf->word_tail = cw;
        cw->ends_block = w->ends_block;
        w->ends_block = 0;
    }
    c.s->spill->words_inserted = 1;
    if (!delete_access(c, w, ld->spill_slot, false)) {
        c.failed = true;
        return false;
    }
    mark_clobbers(c, cw);
    return true;
}

// Returns whether the load stays in its word.
bool load_rules(cleanup &c, ir_block *b, instruction_word *w, gpu_instr *ld)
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
        if (copy && serve_by_copy(c, b, w, ld, copy))
            return false;
        if (c.failed)
            return false;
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
                    load_rules(c, b, w, a);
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
