// The clean-up after registers are written: stack stores that a later
// store of the same slot overwrites before any load, stores that no
// remaining load reads, and loads whose value a register or the stored
// temporary still holds are removed; the slots still used are laid out
// again.
#include <cstring>
#include <initializer_list>

#include "support/mem_pool.h"
#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_lanes.h"
#include "codegen/cg_late.h"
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
    ptr_map temp_reads;         // slot -> temporary read that replaced a load of it
    ptr_map temp_read_words;    // temporary read -> its word
    ptr_map layout_index;       // block -> its layout index + 1
    gpu_instr *(*exit_stores)[4];
    // The remembered accesses of the block tables not yet clobbered (and
    // some no longer in a table, which nothing reads): each word checks
    // these instead of every access the block remembered.
    struct open_access {
        remembered *r;
        bool copy;              // a slot copy: clobbered by a write over its lanes
    } *open;
    uint32_t open_count;
    uint32_t open_room;
    uint32_t temp_read_count;
    bool second_sweep;
    bool failed;
};

enum { OP_TEMP_READ = 272 };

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
    if (c.open_count == c.open_room) {
        uint32_t room = c.open_room ? 2 * c.open_room : 64;
        auto *grown = (cleanup::open_access *)pool_alloc(&c.pool, (uint64_t)room * sizeof(cleanup::open_access));
        if (!grown) {
            c.failed = true;
            return false;
        }
        if (c.open_count)
            memcpy(grown, c.open, c.open_count * sizeof(cleanup::open_access));
        c.open = grown;
        c.open_room = room;
    }
    c.open[c.open_count++] = {r, m == &c.slot_copies};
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

void take_weight(cleanup &c, instruction_word *v)
{
    uint32_t w = ra_block_weight(find<ir_block>(&c.word_blocks, v));
    ra_spill_data *d = c.s->spill;
    d->spill_weight = d->spill_weight > w ? d->spill_weight - w : 0;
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
    if (weighed)
        take_weight(c, v);
    return true;
}

void mark_clobbers(cleanup &c, instruction_word *v)
{
    gpu_instr **slots[9];
    uint32_t n = word_slots(v, slots);
    for (uint32_t k = 0; k < n; ++k) {
        gpu_instr *i = *slots[k];
        uint32_t kept = 0;
        for (uint32_t j = 0; j < c.open_count; ++j) {
            cleanup::open_access a = c.open[j];
            remembered *r = a.r;
            if (!r->clobber) {
                if (a.copy ? r->access != i && instr_dest_overlap(r->access, i) : instr_feeds(i, r->access, nullptr))
                    r->clobber = v;
            }
            if (!r->clobber)
                c.open[kept++] = a;
        }
        c.open_count = kept;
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
        ra_link_word_before(b, at, cw);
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

bool is_temp(int32_t reg)
{
    return reg == REG_TEMP_FIRST || reg == REG_TEMP_FIRST + 1;
}

gpu_instr **slot_holding(instruction_word *w, const gpu_instr *i)
{
    gpu_instr **slots[9];
    uint32_t n = word_slots(w, slots);
    for (uint32_t k = 0; k < n; ++k)
        if (*slots[k] == i)
            return slots[k];
    return nullptr;
}

// Store forwarding: when the store wrote the memory the load reads from a
// per-word temporary, the load takes the temporary instead. A load of that
// very temporary in place goes; any other becomes a read of it. Returns
// whether the load was forwarded; `*read` receives the read made.
bool forward(cleanup &c, instruction_word *w, gpu_instr *ld, const gpu_instr *st, gpu_instr **read)
{
    *read = nullptr;
    const gpu_operand &sb = st->operands[0], &lb = ld->operands[0], &src = st->operands[2];
    if (!sb.used || (sb.reg != REG_STACK_BASE && sb.reg != REG_STACK_BASE + 1) || st->operands[1].used ||
        !src.used || !is_temp(src.reg))
        return false;
    if (instr_lane_span(ld) > instr_dest_bytes(st))
        return false;
    if (!lb.used || lb.reg != sb.reg || lb.base_symbol != sb.base_symbol || lb.const_offset != sb.const_offset ||
        lb.index_scale != sb.index_scale || ld->operands[1].used)
        return false;
    uint8_t lanes[16], stored[16];
    ir_swizzle_widen_to(ld->dest_size, ld->dest_lanes.lanes, lanes);
    ir_swizzle_widen_to((uint32_t)src.size, src.swizzle.lanes, stored);
    swizzle_mask m;
    swizzle_fill_unused(&m);
    bool identity = true;
    // A register holds four 32-bit lanes; lanes past them name nothing.
    for (uint32_t j = 0; j < 4; ++j) {
        if (lanes[j] >= 4)
            continue;
        // A lane the store did not write is not in the temporary.
        if (stored[lanes[j]] >= 4)
            return false;
        m.lanes[j] = stored[lanes[j]];
        identity = identity && m.lanes[j] == j;
    }
    gpu_instr **at = slot_holding(w, ld);
    if (!at)
        return false;
    if (ld->dest_reg == src.reg && identity) {
        *at = nullptr;
        w->slot_mask &= ~ld->units;
        if (!drop_access(c, ld)) {
            c.failed = true;
            return false;
        }
        if (ld->spill_slot)
            take_weight(c, w);
        return true;
    }
    gpu_instr *x = gpu_instr_create(c.s->caller_pool, ld->units, OP_TEMP_READ, ld->sched_pos);
    if (!x) {
        c.failed = true;
        return false;
    }
    x->op_size = x->dest_size = SIZE_32;
    x->word_kind = WORD_KIND_LS;
    x->dest_reg = ld->dest_reg;
    x->node = ld->node;
    gpu_operand &t = x->operands[0];
    t.used = 1;
    t.size = SIZE_32;
    t.reg = src.reg;
    t.swizzle = m;
    swizzle_fill_unused(&x->dest_lanes);
    for (uint32_t i = 0; i < 4; ++i)
        if (m.lanes[i] < 4)
            x->dest_lanes.lanes[i] = (uint8_t)i;
    *at = x;
    if (!drop_access(c, ld)) {
        c.failed = true;
        return false;
    }
    if (ld->spill_slot)
        ++c.temp_read_count;
    *read = x;
    return true;
}

// Whether every instruction of the load's word may move up through the
// words from the one before it back to `to`, `to` included.
bool may_move_up(instruction_word *w, instruction_word *to)
{
    gpu_instr **slots[9];
    uint32_t n = word_slots(w, slots);
    for (uint32_t k = 0; k < n; ++k)
        if (!block_words_independent(to->prev, w->prev, *slots[k]))
            return false;
    return true;
}

// Returns whether the load stays in its word.
bool load_rules(cleanup &c, ir_block *b, instruction_word *w, gpu_instr *ld)
{
    int32_t s = ld->spill_slot;
    const void *key = ra_slot_key(s);
    if (s) {
        remembered *copy = find<remembered>(&c.slot_copies, key);
        // The halves of a 64-bit slot reloaded one at a time are two loads
        // of one slot at different offsets: neither holds what the other
        // reads.
        if (copy && copy->access->operands[0].const_offset != ld->operands[0].const_offset)
            copy = nullptr;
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
    }
    bool forwarded = false;
    gpu_instr *read = nullptr;
    if (remembered *from = s ? find<remembered>(&c.slot_stores, key) : nullptr) {
        instruction_word *k = from->clobber;
        // The temporary is overwritten before the load: the load's word
        // moves up in front of that word when nothing there stops it.
        if (!k || (!is_temp(ld->dest_reg) && may_move_up(w, k)))
            forwarded = forward(c, w, ld, from->access, &read);
        if (forwarded && k) {
            cg_block_fields *bf = cg_block_of(b);
            if (bf->word_tail == w && w->prev) {
                w->prev->ends_block = w->ends_block;
                w->ends_block = 0;
            }
            instruction_word *before = k->prev;
            block_unlink_word(w, b);
            block_insert_word_after(w, before, b);
            c.s->spill->words_inserted = 1;
        }
        if (forwarded)
            ptr_map_remove(&c.slot_copies, key);
    }
    ir_symbol *base = ld->operands[0].base_symbol;
    if (!forwarded && !c.failed && base) {
        remembered *from = find<remembered>(&c.symbol_stores, base);
        if (from && !from->clobber) {
            forwarded = forward(c, w, ld, from->access, &read);
            if (forwarded && s)
                ptr_map_remove(&c.slot_copies, key);
        }
    }
    if (c.failed)
        return false;
    if (!forwarded && s) {
        ptr_map_remove(&c.pending_stores, key);
        if (!ptr_set_insert(&c.loaded_slots, key))
            c.failed = true;
    }
    // Only the read that replaced the load may later be folded into the
    // instruction that filled the temporary.
    if (forwarded && s && read &&
        (!ptr_map_insert(&c.temp_reads, key, read) || !ptr_map_insert(&c.temp_read_words, read, w)))
        c.failed = true;
    return !forwarded;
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
}

void clear_block_tables(cleanup &c)
{
    ptr_map_clear(&c.slot_stores);
    ptr_map_clear(&c.symbol_stores);
    ptr_map_clear(&c.slot_copies);
    ptr_map_clear(&c.pending_stores);
    c.open_count = 0;
}

// Stores of a slot stored once and never loaded again.
void delete_dead_stores(cleanup &c)
{
    ptr_map_iter it;
    ptr_map_iter_init(&it, &c.store_words);
    void *value = nullptr;
    for (const void *key = ptr_map_iter_next(&it, &value); key && !c.failed; key = ptr_map_iter_next(&it, &value))
        if (value && value != STORED_AGAIN && !ptr_set_contains(&c.loaded_slots, key) &&
            !delete_access(c, (instruction_word *)value, (int32_t)(intptr_t)key, true))
            c.failed = true;
}

// Gives up on a temporary read at the first instruction between it and the
// one that filled the temporary that touches its register or reads the
// temporary's lanes; otherwise that instruction writes the read's register
// directly and the read goes.
void fold_temp_read(cleanup &c, gpu_instr *x)
{
    instruction_word *w = find<instruction_word>(&c.temp_read_words, x);
    gpu_instr **at = w ? slot_holding(w, x) : nullptr;
    if (!at)
        return;
    const gpu_operand &t = x->operands[0];
    uint32_t from_temp = lanes_byte_mask_read((uint32_t)t.size, t.swizzle);
    for (instruction_word *v = w->prev; v; v = v->prev) {
        for (uint32_t group = 0; group < (v->kind == WORD_KIND_ARITH ? 2u : 1u); ++group) {
            gpu_instr **slots[9];
            uint32_t n = word_slot_group(v, slots, group);
            for (uint32_t k = 0; k < n; ++k)
                if (instr_dest_overlap(*slots[k], x))
                    return;
            gpu_instr *candidate = nullptr;
            for (uint32_t k = 0; k < n; ++k) {
                gpu_instr *p = *slots[k];
                if (p->dest_reg == REG_NONE || !instr_feeds(p, x, nullptr))
                    continue;
                if (p->dest_size != (uint32_t)t.size || !swizzle_is_identity(p->dest_lanes) ||
                    !swizzle_equal(p->dest_lanes, t.swizzle) || !swizzle_equal(p->dest_lanes, x->dest_lanes))
                    return;
                candidate = p;
            }
            if (candidate) {
                candidate->dest_reg = x->dest_reg;
                *at = nullptr;
                w->slot_mask &= ~x->units;
                take_weight(c, w);
                --c.temp_read_count;
                return;
            }
            for (uint32_t k = 0; k < n; ++k) {
                const gpu_instr *i = *slots[k];
                if (instr_feeds(x, i, nullptr))
                    return;
                for (const gpu_operand &op : i->operands)
                    if (op.used && op.reg == t.reg &&
                        (lanes_byte_mask_read((uint32_t)op.size, op.swizzle) & from_temp))
                        return;
            }
        }
    }
}

void fold_temp_reads(cleanup &c)
{
    ptr_map_iter it;
    ptr_map_iter_init(&it, &c.temp_reads);
    void *value = nullptr;
    for (const void *key = ptr_map_iter_next(&it, &value); key; key = ptr_map_iter_next(&it, &value))
        fold_temp_read(c, (gpu_instr *)value);
}

uint32_t layout_slot(cleanup &c, const ir_block *b)
{
    void *v = nullptr;
    return ptr_map_find(&c.layout_index, b, &v) ? (uint32_t)(uintptr_t)v : 0;
}

bool same_store(const gpu_instr *a, const gpu_instr *b)
{
    return a == b || (b && a->spill_slot == b->spill_slot && a->operands[2].reg == b->operands[2].reg &&
                      a->operands[0].const_offset == b->operands[0].const_offset &&
                      swizzle_equal(a->operands[2].swizzle, b->operands[2].swizzle));
}

// A store every predecessor ends with, still intact, serves the block's
// loads as if it stood in the block.
void inherit_exit_stores(cleanup &c, ir_block *b)
{
    ir_edge *first = b->preds;
    uint32_t p1 = first ? layout_slot(c, (ir_block *)first->source) : 0;
    if (!p1)
        return;
    for (gpu_instr *st : c.exit_stores[p1 - 1]) {
        if (!st)
            break;
        bool everywhere = true;
        for (ir_edge *e = first->next_in; e && everywhere; e = e->next_in) {
            uint32_t q = layout_slot(c, (ir_block *)e->source);
            bool found = false;
            for (const gpu_instr *other : q ? c.exit_stores[q - 1] : c.exit_stores[p1 - 1])
                found = found || (q && other && same_store(st, other));
            everywhere = found;
        }
        if (everywhere && !remember(c, &c.slot_stores, ra_slot_key(st->spill_slot), st))
            return;
    }
}

void record_exit_stores(cleanup &c, ir_block *b)
{
    uint32_t at = layout_slot(c, b);
    if (!at)
        return;
    gpu_instr **out = c.exit_stores[at - 1];
    uint32_t n = 0;
    ptr_map_iter it;
    ptr_map_iter_init(&it, &c.slot_stores);
    void *value = nullptr;
    for (const void *key = ptr_map_iter_next(&it, &value); key && n < 4; key = ptr_map_iter_next(&it, &value)) {
        const remembered *r = (const remembered *)value;
        if (!r->clobber)
            out[n++] = r->access;
    }
    for (; n < 4; ++n)
        out[n] = nullptr;
}

// The second sweep in reverse post-order: stores the predecessors end with
// serve loads at the start of a block.
void second_sweep(cleanup &c, ir_function *function)
{
    c.second_sweep = true;
    ptr_map_clear(&c.store_words);
    ptr_set_clear(&c.loaded_slots);
    ptr_map_clear(&c.temp_reads);
    ptr_map_clear(&c.temp_read_words);
    ir_block_iter it;
    if (!ir_block_iter_init_rpo(&c.pool, function, &it)) {
        c.failed = true;
        return;
    }
    for (ir_block *b = ir_block_iter_next(&it); b && !c.failed; b = ir_block_iter_next(&it)) {
        inherit_exit_stores(c, b);
        block_cleanup(c, b);
        record_exit_stores(c, b);
        clear_block_tables(c);
    }
    delete_dead_stores(c);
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
                       &c.store_words, &c.temp_reads, &c.temp_read_words, &c.layout_index})
        ptr_map_init(m, &c.pool, ptr_map_pool_alloc, nullptr);
    ptr_set_init(&c.loaded_slots, &c.pool);
    ir_cfg *cfg = function->cfg;
    c.exit_stores = (gpu_instr *(*)[4])pool_alloc(&c.pool, sizeof(gpu_instr *[4]) * (cfg->layout_count + 1));
    c.failed = !c.exit_stores;
    if (c.exit_stores)
        memset(c.exit_stores, 0, sizeof(gpu_instr *[4]) * (cfg->layout_count + 1));
    for (uint32_t k = 0; k < cfg->layout_count && !c.failed; ++k)
        if (!ptr_map_insert(&c.layout_index, cfg->layout[k], (void *)(uintptr_t)(k + 1)))
            c.failed = true;
    for (uint32_t k = 0; k < cfg->layout_count && !c.failed; ++k) {
        block_cleanup(c, cfg->layout[k]);
        clear_block_tables(c);
    }
    delete_dead_stores(c);
    if (!c.failed)
        fold_temp_reads(c);
    if (!c.failed && d->spill_weight && d->spill_weight != c.temp_read_count)
        second_sweep(c, function);
    bool ok = !c.failed && ra_spill_relayout(s, function);
    pool_release(&c.pool);
    if (ok && d->words_inserted)
        ra_renumber_words(s->cfg);
    return ok ? 1 : 0;
}
