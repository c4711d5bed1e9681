#include "codegen/sched_ready.h"

#include <atomic>
#include <cstring>

#include "support/mem_pool.h"

namespace {

// Compiles may run on several threads at once: stamps are unique to the
// process, so an instruction left in a set of an earlier run reads as absent.
std::atomic<uint64_t> stamps{0};

uint32_t unit_index(uint32_t unit)
{
    return (uint32_t)__builtin_ctz(unit);
}

void compact(ready_array *a)
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < a->count; ++i)
        if (ready_entry_live(a->items[i]))
            a->items[kept++] = a->items[i];
    a->count = kept;
    a->dead = 0;
}

int32_t append(mem_pool *pool, ready_array *a, gpu_instr *instr, uint64_t stamp)
{
    // Dead entries only slow the walks down; once they are as many as the
    // live ones, dropping them is cheaper than growing past them.
    if (a->dead >= 16 && 2 * a->dead >= a->count)
        compact(a);
    if (a->count == a->capacity) {
        uint32_t grown = a->capacity ? 2 * a->capacity : 16;
        ready_entry *items = (ready_entry *)pool_alloc_uninit(pool, sizeof(ready_entry) * (uint64_t)grown);
        if (!items)
            return 0;
        if (a->count)
            std::memcpy(items, a->items, sizeof(ready_entry) * a->count);
        a->items = items;
        a->capacity = grown;
    }
    a->items[a->count++] = {instr, stamp};
    return 1;
}

} // namespace

void ready_set_init(ready_set *set, mem_pool *pool)
{
    std::memset(set, 0, sizeof *set);
    set->pool = pool;
    set->base = stamps.load();
}

const ready_array *ready_set_unit(const ready_set *set, uint32_t unit)
{
    return &set->by_unit[unit_index(unit)];
}

int32_t ready_set_insert(ready_set *set, gpu_instr *instr)
{
    if (ready_set_contains(set, instr))
        return 1;
    uint64_t stamp = ++stamps;
    uint32_t units = instr->units & ((1u << READY_UNIT_BITS) - 1);
    if (!append(set->pool, &set->all, instr, stamp))
        return 0;
    for (uint32_t m = units; m; m &= m - 1)
        if (!append(set->pool, &set->by_unit[unit_index(m)], instr, stamp))
            return 0;
    instr->ready_self = instr;
    instr->ready_stamp = stamp;
    instr->ready_units = units;
    set->live += 1;
    return 1;
}

int32_t ready_set_remove(ready_set *set, gpu_instr *instr)
{
    if (!ready_set_contains(set, instr))
        return 0;
    instr->ready_stamp = 0;
    set->all.dead += 1;
    for (uint32_t m = instr->ready_units; m; m &= m - 1)
        set->by_unit[unit_index(m)].dead += 1;
    set->live -= 1;
    return 1;
}
