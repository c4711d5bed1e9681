// The scheduler's ready instructions ordered by priority: for every unit
// mask the ready set holds, a heap of its instructions by their key in one
// pressure band of the live-byte count, so that a slot finds its best
// candidates without walking every ready instruction. An instruction's keys
// (one per band) are set when it enters the set and again whenever
// something they read changes; older heap items of it stay behind,
// recognised as stale by their version, until a heap holding too many of
// them is rebuilt. A walk in another band than the heaps are kept in
// rebuilds them in that one: the band seldom changes in a long block.
#pragma once

#include <cstdint>

#include "codegen/cg_instr.h"

struct mem_pool;

enum { RANK_BANDS = 4 };

struct rank_item {
    int32_t key;
    uint32_t version;
    uint64_t stamp;             // the ready set's stamp of the instruction
    gpu_instr *instr;
};

struct rank_heap {
    rank_item *items;
    uint32_t count;
    uint32_t capacity;
};

// One group per unit mask, constant need (an instruction's ready_need)
// and parking: a word whose block refuses a need passes over that group's
// heaps and asks only the members that can share what the block holds; the
// slots pass over the parked members, set aside while the banks refuse them.
struct rank_group {
    uint32_t units;
    uint32_t need;
    uint32_t parked;
    uint32_t live;
    rank_heap heaps[RANK_BANDS];
};

// The members with a constant need, by its width and bits.
struct rank_sharer {
    gpu_instr *instr;
    uint64_t stamp;
    rank_sharer *next;
};

struct rank_need_slot {
    uint64_t value;
    uint32_t halves;            // 0: an empty slot
    rank_sharer *head;
};

struct ready_rank {
    mem_pool *pool;
    rank_group *groups;
    uint32_t group_count;
    uint32_t group_capacity;
    uint32_t next_version;
    uint32_t band;              // the band the heaps hold keys of
    uint32_t *scratch;          // the cursor's frontier
    uint32_t scratch_capacity;
    rank_need_slot *needs;      // open addressing, a power of two slots
    uint32_t need_count;
    uint32_t need_capacity;
};

void ready_rank_init(ready_rank *rank, mem_pool *pool);
// Gives a member of the ready set (its stamp, units and need already set)
// new keys, one per band; its earlier keys no longer count. Its units and
// need stay while it is a member.
int32_t ready_rank_put(ready_rank *rank, gpu_instr *instr, const int32_t keys[RANK_BANDS]);
// The instruction has left the ready set.
void ready_rank_left(ready_rank *rank, const gpu_instr *instr);
// Moves a member to the parked groups (`parked` 1) or back, with its keys;
// a member enters unparked.
int32_t ready_rank_park(ready_rank *rank, gpu_instr *instr, uint32_t parked);
// The current members whose need is `halves` wide with bits `value`, in no
// particular order; the list holds while the set does not change.
const rank_sharer *ready_rank_sharers(ready_rank *rank, uint32_t halves, uint64_t value);

// Walks the current items of one group's heap in order: higher key first,
// then the earlier stamp. Only one cursor may be open at a time; the heap
// must not change while it is.
struct rank_cursor {
    ready_rank *rank;
    const rank_heap *heap;
    uint32_t count;
};

rank_cursor rank_cursor_open(ready_rank *rank, uint32_t group, uint32_t band);
const rank_item *rank_cursor_next(rank_cursor *cursor);
