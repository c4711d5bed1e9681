/*
 * Keeps a binary heap of ready instructions per group and hands its items out best first. Putting
 * or parking pushes a new item under a new version instead of editing the old one, and leaving the
 * ready set touches no heap, so readers filter with current(). The heaps hold one band's keys at a
 * time; the other bands' keys wait on the instruction until a cursor is opened for another band.
 * An instruction needs its ready-set stamp before ready_rank_put, and ready_rank_left must run
 * before that stamp is cleared. Arrays that grow are replaced from the pool.
 */
#include "codegen/sched_rank.h"

#include <cstring>

#include "support/mem_pool.h"

namespace {

// Higher key first; among equal keys the one that entered the ready set first.
inline bool before(const rank_item &a, const rank_item &b)
{
    return a.key > b.key || (a.key == b.key && a.stamp < b.stamp);
}

// ready_set_remove zeroes ready_stamp and a new entry gets a new one, so the stamp test rejects
// items of an ended membership; the version test rejects items replaced by a later put or park.
// The self pointer fails for a byte copy of an instruction, which still carries the original's
// address.
inline bool current(const rank_item &it)
{
    const gpu_instr *in = it.instr;
    return in->ready_self == in && in->ready_stamp == it.stamp && in->rank_version == it.version;
}

// Expects the items before i to form a heap and the new item to stand at a[i]. It is held in x
// while worse parents move down into the hole.
void sift_up(rank_item *a, uint32_t i)
{
    rank_item x = a[i];
    while (i > 0) {
        uint32_t p = (i - 1) / 2;
        if (!before(x, a[p]))
            break;
        a[i] = a[p];
        i = p;
    }
    a[i] = x;
}

// Both subtrees below i must be heaps already, which is why heap building runs from the last
// parent back to the root.
void sift_down(rank_item *a, uint32_t n, uint32_t i)
{
    rank_item x = a[i];
    for (;;) {
        uint32_t c = 2 * i + 1;
        if (c >= n)
            break;
        if (c + 1 < n && before(a[c + 1], a[c]))
            ++c;
        if (!before(a[c], x))
            break;
        a[i] = a[c];
        i = c;
    }
    a[i] = x;
}

// Drops the stale items and restores the heap order.
void rebuild(rank_heap *h)
{
    // kept cannot run ahead of i, so compacting in place overwrites no unread item.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < h->count; ++i)
        if (current(h->items[i]))
            h->items[kept++] = h->items[i];
    h->count = kept;
    // Leaves are heaps by themselves: with 5 items i takes 1, then 0; with 0 or 1 items nothing
    // runs.
    for (uint32_t i = kept / 2; i-- > 0;)
        sift_down(h->items, kept, i);
}

// live counts the group's members, the one being pushed included. The caller must have stored the
// new version in the instruction first, so that a rebuild here drops the item this one replaces.
int32_t push(mem_pool *pool, rank_heap *h, const rank_item &it, uint32_t live)
{
    if (h->count == h->capacity) {
        // Stale items only cost walks; once they outnumber the live ones,
        // dropping them is cheaper than growing past them.
        if (h->count >= 2 * live + 64)
            rebuild(h);
        // Tested again because a rebuild may have made room. With live 10 the limit is 84: a full
        // heap of 64 doubles to 128, while a full one of 128 is rebuilt.
        if (h->count == h->capacity) {
            uint32_t grown = h->capacity ? 2 * h->capacity : 32;
            rank_item *items = (rank_item *)pool_alloc_uninit(pool, sizeof(rank_item) * (uint64_t)grown);
            if (!items)
                return 0;
            if (h->count)
                std::memcpy(items, h->items, sizeof(rank_item) * h->count);
            h->items = items;
            h->capacity = grown;
        }
    }
    h->items[h->count] = it;
    sift_up(h->items, h->count);
    h->count += 1;
    return 1;
}

// Returns an index because growing moves the array; groups are not removed, so an index kept in
// rank_group stays good. -1 means the pool gave no memory.
int32_t group_of(ready_rank *rank, uint32_t units, uint32_t need, uint32_t parked)
{
    for (uint32_t g = 0; g < rank->group_count; ++g)
        if (rank->groups[g].units == units && rank->groups[g].need == need && rank->groups[g].parked == parked)
            return (int32_t)g;
    if (rank->group_count == rank->group_capacity) {
        uint32_t grown = rank->group_capacity ? 2 * rank->group_capacity : 8;
        rank_group *groups = (rank_group *)pool_alloc_uninit(rank->pool, sizeof(rank_group) * (uint64_t)grown);
        if (!groups)
            return -1;
        if (rank->group_count)
            std::memcpy(groups, rank->groups, sizeof(rank_group) * rank->group_count);
        rank->groups = groups;
        rank->group_capacity = grown;
    }
    rank_group *g = &rank->groups[rank->group_count];
    std::memset(g, 0, sizeof *g);
    g->units = units;
    g->need = need;
    g->parked = parked;
    return (int32_t)rank->group_count++;
}

inline uint32_t need_hash(uint32_t halves, uint64_t value)
{
    // The low half of a product depends only on the low halves of its factors, so the high half is
    // kept. Equal hashes do no harm, since need_slot compares both fields.
    uint64_t h = (value ^ ((uint64_t)halves << 61)) * 0x9E3779B97F4A7C15ull;
    return (uint32_t)(h >> 32);
}

// The slot of (halves, value): its own, or the empty one it would take.
rank_need_slot *need_slot(rank_need_slot *slots, uint32_t capacity, uint32_t halves, uint64_t value)
{
    // The mask wraps only for a power-of-two capacity, and the probe ends only if some slot is
    // empty. halves must not be 0, or it would match an empty slot.
    uint32_t mask = capacity - 1;
    for (uint32_t i = need_hash(halves, value) & mask;; i = (i + 1) & mask) {
        rank_need_slot *n = &slots[i];
        if (!n->halves || (n->halves == halves && n->value == value))
            return n;
    }
}

int32_t add_sharer(ready_rank *rank, gpu_instr *instr)
{
    // Keeps at least half the slots empty: 32 of 64 may be taken, and the next call moves to 128,
    // even if its need already has a slot.
    if (2 * (rank->need_count + 1) > rank->need_capacity) {
        uint32_t grown = rank->need_capacity ? 2 * rank->need_capacity : 64;
        // need_slot reads halves 0 as empty, so new slots must start zeroed. Each list moves along
        // with its head pointer.
        rank_need_slot *slots = (rank_need_slot *)pool_alloc(rank->pool, sizeof(rank_need_slot) * (uint64_t)grown);
        if (!slots)
            return 0;
        for (uint32_t i = 0; i < rank->need_capacity; ++i)
            if (rank->needs[i].halves)
                *need_slot(slots, grown, rank->needs[i].halves, rank->needs[i].value) = rank->needs[i];
        rank->needs = slots;
        rank->need_capacity = grown;
    }
    rank_need_slot *n = need_slot(rank->needs, rank->need_capacity, instr->ready_need, instr->ready_need_value);
    if (!n->halves) {
        n->halves = instr->ready_need;
        n->value = instr->ready_need_value;
        n->head = nullptr;
        rank->need_count += 1;
    }
    rank_sharer *l = (rank_sharer *)pool_alloc_uninit(rank->pool, sizeof(rank_sharer));
    if (!l)
        return 0;
    *l = {instr, instr->ready_stamp, n->head};
    n->head = l;
    return 1;
}

} // namespace

void ready_rank_init(ready_rank *rank, mem_pool *pool)
{
    std::memset(rank, 0, sizeof *rank);
    rank->pool = pool;
}

int32_t ready_rank_put(ready_rank *rank, gpu_instr *instr, const int32_t keys[RANK_BANDS])
{
    // True on the first put of a membership. Later puts only change keys, so they must neither
    // raise live nor add a second sharer.
    bool fresh = instr->rank_stamp != instr->ready_stamp || instr->rank_self != instr;
    if (fresh)
        instr->rank_parked = 0;
    int32_t g = group_of(rank, instr->ready_units, instr->ready_need, instr->rank_parked);
    if (g < 0)
        return 0;
    rank_group *group = &rank->groups[g];
    if (fresh) {
        group->live += 1;
        instr->rank_stamp = instr->ready_stamp;
        instr->rank_self = instr;
        if (instr->ready_need && !add_sharer(rank, instr))
            return 0;
    }
    instr->rank_group = (uint32_t)g;
    instr->rank_version = ++rank->next_version;
    for (uint32_t b = 0; b < RANK_BANDS; ++b)
        instr->rank_keys[b] = keys[b];
    // Only the key of the band in force enters a heap; switch_band reads the others from
    // rank_keys.
    rank_item it = {keys[rank->band], instr->rank_version, instr->ready_stamp, instr};
    return push(rank->pool, &group->heaps[rank->band], it, group->live);
}

// Call this once per membership and before ready_set_remove: with the stamp already zeroed it
// returns early and live stays too high, which delays rebuilds.
void ready_rank_left(ready_rank *rank, const gpu_instr *instr)
{
    if (instr->rank_self != instr || instr->rank_stamp != instr->ready_stamp || !instr->ready_stamp)
        return;
    rank->groups[instr->rank_group].live -= 1;
}

int32_t ready_rank_park(ready_rank *rank, gpu_instr *instr, uint32_t parked)
{
    if (instr->rank_self != instr || instr->rank_stamp != instr->ready_stamp || !instr->ready_stamp ||
        instr->rank_parked == parked)
        return 1;
    // The old item stays in its heap and goes stale through the new version below. Sharer lists
    // take no notice of parking, so parked members still appear there.
    rank->groups[instr->rank_group].live -= 1;
    instr->rank_parked = parked;
    int32_t g = group_of(rank, instr->ready_units, instr->ready_need, parked);
    if (g < 0)
        return 0;
    rank_group *group = &rank->groups[g];
    group->live += 1;
    instr->rank_group = (uint32_t)g;
    instr->rank_version = ++rank->next_version;
    rank_item it = {instr->rank_keys[rank->band], instr->rank_version, instr->ready_stamp, instr};
    return push(rank->pool, &group->heaps[rank->band], it, group->live);
}

const rank_sharer *ready_rank_sharers(ready_rank *rank, uint32_t halves, uint64_t value)
{
    // Without slots the probe mask would be all ones, and halves 0 would match an empty slot.
    if (!rank->need_capacity || !halves)
        return nullptr;
    rank_need_slot *n = need_slot(rank->needs, rank->need_capacity, halves, value);
    if (!n->halves)
        return nullptr;
    // Those that left go now: each is passed over once.
    for (rank_sharer **link = &n->head; *link;) {
        // The version is not compared: new keys or parking do not end a membership. Going through
        // the link pointer unlinks the head like any other node.
        const gpu_instr *in = (*link)->instr;
        if (in->ready_self == in && in->ready_stamp == (*link)->stamp)
            link = &(*link)->next;
        else
            *link = (*link)->next;
    }
    return n->head;
}

namespace {

// Every group's heap of `band` made from the current items of the band
// kept so far, whose heaps are emptied.
int32_t switch_band(ready_rank *rank, uint32_t band)
{
    for (uint32_t g = 0; g < rank->group_count; ++g) {
        rank_heap *from = &rank->groups[g].heaps[rank->band];
        rank_heap *to = &rank->groups[g].heaps[band];
        if (to->capacity < from->count) {
            rank_item *items = (rank_item *)pool_alloc_uninit(rank->pool, sizeof(rank_item) * (uint64_t)from->count);
            if (!items)
                return 0;
            to->items = items;
            to->capacity = from->count;
        }
        to->count = 0;
        for (uint32_t i = 0; i < from->count; ++i) {
            rank_item it = from->items[i];
            if (!current(it))
                continue;
            // Stamp and version are kept, so the item stays current under its new key.
            it.key = it.instr->rank_keys[band];
            to->items[to->count++] = it;
        }
        for (uint32_t i = to->count / 2; i-- > 0;)
            sift_down(to->items, to->count, i);
        from->count = 0;
    }
    // Set last, because the loop reads rank->band as the source of each group.
    rank->band = band;
    return 1;
}

} // namespace

rank_cursor rank_cursor_open(ready_rank *rank, uint32_t group, uint32_t band)
{
    // A null heap marks failure and makes rank_cursor_next end at once; an empty group gives a
    // heap with count 0 instead.
    if (band != rank->band && !switch_band(rank, band))
        return {rank, nullptr, 0};
    rank_heap *h = &rank->groups[group].heaps[band];
    // Stale items at the top would be stepped over by every walk.
    while (h->count && !current(h->items[0])) {
        h->items[0] = h->items[--h->count];
        if (h->count)
            sift_down(h->items, h->count, 0);
    }
    rank_cursor c = {rank, h, 0};
    // An item joins the frontier at most once, through its parent, so count entries are enough.
    // Nothing is copied from the old scratch, as no other cursor may be open.
    if (rank->scratch_capacity < h->count + 1) {
        uint32_t want = 2 * (h->count + 1);
        uint32_t *s = (uint32_t *)pool_alloc_uninit(rank->pool, sizeof(uint32_t) * (uint64_t)want);
        if (!s) {
            c.heap = nullptr;
            return c;
        }
        rank->scratch = s;
        rank->scratch_capacity = want;
    }
    if (h->count)
        rank->scratch[c.count++] = 0;
    return c;
}

// The frontier is a heap of item indices: the best of it is the next item,
// and its children in the item heap join it once it is taken.
const rank_item *rank_cursor_next(rank_cursor *c)
{
    if (!c->heap)
        return nullptr;
    // A parent is never worse than its children, so the best item not yet taken is in the
    // frontier. For keys 9, 7, 8, 3 the indices come out as 0, 2, 1, 3: taking 1 is what lets 3
    // in.
    const rank_item *items = c->heap->items;
    uint32_t *f = c->rank->scratch;
    while (c->count) {
        uint32_t top = f[0];
        uint32_t last = f[--c->count];
        // Remove the frontier's best, then add its children.
        uint32_t n = c->count;
        if (n) {
            uint32_t i = 0;
            for (;;) {
                uint32_t k = 2 * i + 1;
                if (k >= n)
                    break;
                if (k + 1 < n && before(items[f[k + 1]], items[f[k]]))
                    ++k;
                if (!before(items[f[k]], items[last]))
                    break;
                f[i] = f[k];
                i = k;
            }
            f[i] = last;
        }
        // Children join even when the item itself is stale, since current items may lie below it.
        for (uint32_t child = 2 * top + 1; child <= 2 * top + 2 && child < c->heap->count; ++child) {
            uint32_t i = c->count++;
            while (i > 0) {
                uint32_t p = (i - 1) / 2;
                if (!before(items[child], items[f[p]]))
                    break;
                f[i] = f[p];
                i = p;
            }
            f[i] = child;
        }
        if (current(items[top]))
            return &items[top];
    }
    return nullptr;
}
