// The scheduler's ready set: insertion-ordered arrays, one of every ready
// instruction and one for each unit, holding the instructions that could
// run in it when they entered. A slot walks only its unit's array, in the
// order the whole set keeps, instead of every ready instruction; removed
// entries stay behind as dead ones until an insertion finds enough of them
// to compact the array.
#pragma once

#include <cstdint>

#include "codegen/cg_instr.h"

struct mem_pool;

enum { READY_UNIT_BITS = 9 };

struct ready_entry {
    gpu_instr *instr;
    uint64_t stamp;             // the instruction's stamp when it entered
};

struct ready_array {
    ready_entry *items;
    uint32_t count;             // entries, live and dead
    uint32_t capacity;
    uint32_t dead;
};

struct ready_set {
    mem_pool *pool;
    // Stamps at or below this were given before the set began: an
    // instruction still carrying one is not in it.
    uint64_t base;
    uint32_t live;
    ready_array all;
    ready_array by_unit[READY_UNIT_BITS];
};

void ready_set_init(ready_set *set, mem_pool *pool);
int32_t ready_set_insert(ready_set *set, gpu_instr *instr);
// 1 when the instruction was in the set.
int32_t ready_set_remove(ready_set *set, gpu_instr *instr);

inline bool ready_set_contains(const ready_set *set, const gpu_instr *instr)
{
    return instr->ready_self == instr && instr->ready_stamp > set->base;
}

inline uint32_t ready_set_size(const ready_set *set)
{
    return set->live;
}

inline bool ready_entry_live(const ready_entry &e)
{
    return e.instr->ready_stamp == e.stamp;
}

// The array of the instructions that had `unit` (one unit bit) among their
// units when they entered.
const ready_array *ready_set_unit(const ready_set *set, uint32_t unit);

// Walks the set's live instructions in the order they entered.
struct ready_iter {
    const ready_entry *at;
    const ready_entry *end;
};

inline ready_iter ready_iter_of(const ready_array *a)
{
    return {a->items, a->items + a->count};
}

inline gpu_instr *ready_iter_next(ready_iter *it)
{
    while (it->at != it->end) {
        const ready_entry &e = *it->at++;
        if (ready_entry_live(e))
            return e.instr;
    }
    return nullptr;
}
