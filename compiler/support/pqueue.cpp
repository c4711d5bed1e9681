/*
 * Keeps a max-heap in an array taken from a pool, with a side map from each item to its slot.
 * Pushing and removing both repair the heap through pqueue_swap, which rewrites the map for the
 * two slots it touched, so the array and the map have to change together. Popping is removal of
 * slot 0, and re-queueing an item is removal followed by a fresh push. A failed map insert or
 * allocation comes back as 0 or null.
 */
#include "support/pqueue.h"

#include <cstring>

#include "support/mem_pool.h"

namespace {

// Has to be above zero, because the array grows by doubling: 10, 20, 40.
const uint32_t INITIAL_CAPACITY = 10;

int32_t position_of(const pqueue *queue, const void *item, uint32_t *index)
{
    // The map's value is the index itself cast to a pointer, so slot 0 is stored as a null
    // pointer; whether an item is queued must be read from the find result, not from the value.
    void *value = nullptr;
    if (!ptr_map_find(&queue->positions, item, &value))
        return 0;
    *index = (uint32_t)(uintptr_t)value;
    return 1;
}

} // namespace

int32_t pqueue_init(pqueue *queue, mem_pool *pool)
{
    queue->pool = pool;
    queue->count = 0;
    queue->capacity = INITIAL_CAPACITY;
    queue->entries = (pqueue_entry *)pool_alloc(pool, INITIAL_CAPACITY * sizeof(pqueue_entry));
    ptr_map_init(&queue->positions, pool, ptr_map_pool_alloc, nullptr);
    return queue->entries != nullptr;
}

int32_t pqueue_note_position(pqueue *queue, uint32_t index)
{
    return ptr_map_insert(&queue->positions, queue->entries[index].item, (void *)(uintptr_t)index);
}

int32_t pqueue_swap(pqueue *queue, uint32_t i, uint32_t j)
{
    pqueue_entry t = queue->entries[i];
    queue->entries[i] = queue->entries[j];
    queue->entries[j] = t;
    return pqueue_note_position(queue, i) && pqueue_note_position(queue, j);
}

int32_t pqueue_push(pqueue *queue, int32_t priority, void *item)
{
    if (ptr_map_contains(&queue->positions, item) && !pqueue_remove(queue, item))
        return 0;
    if (queue->count == queue->capacity) {
        uint32_t capacity = queue->capacity * 2;
        pqueue_entry *entries = (pqueue_entry *)pool_alloc(queue->pool, (uint64_t)capacity * sizeof(pqueue_entry));
        if (!entries)
            return 0;
        memcpy(entries, queue->entries, queue->count * sizeof(pqueue_entry));
        queue->entries = entries;
        queue->capacity = capacity;
    }
    // The new entry sits at slot count, outside the counted range, until it has risen to its
    // place.
    uint32_t i = queue->count;
    queue->entries[i].priority = priority;
    queue->entries[i].item = item;
    if (!pqueue_note_position(queue, i))
        return 0;
    // An entry equal to its parent stays below it: equal priorities pop in
    // the order they were queued.
    while (i > 0) {
        uint32_t parent = (i - 1) / 2;
        if (queue->entries[parent].priority >= queue->entries[i].priority)
            break;
        if (!pqueue_swap(queue, i, parent))
            return 0;
        i = parent;
    }
    queue->count += 1;
    return 1;
}

void *pqueue_remove_at(pqueue *queue, uint32_t index)
{
    void *item = queue->entries[index].item;
    queue->count -= 1;
    uint32_t last = queue->count;
    if (index != last) {
        queue->entries[index] = queue->entries[last];
        if (!pqueue_note_position(queue, index))
            return nullptr;
        // From priorities 100, 20, 90, 10, 15, 80, 85, removing slot 3 puts 85 under 20; it swaps
        // up to slot 1 and stops under 100.
        uint32_t i = index;
        // The last entry may outrank the parents of a slot in the middle of
        // the heap: it rises first, else the heap order breaks.
        while (i > 0 && queue->entries[(i - 1) / 2].priority < queue->entries[i].priority) {
            if (!pqueue_swap(queue, i, (i - 1) / 2))
                return nullptr;
            i = (i - 1) / 2;
        }
        for (;;) {
            uint32_t left = 2 * i + 1;
            if (left >= queue->count)
                break;
            uint32_t child = left;
            uint32_t right = left + 1;
            if (right < queue->count && queue->entries[right].priority > queue->entries[left].priority)
                child = right;
            if (queue->entries[i].priority >= queue->entries[child].priority)
                break;
            if (!pqueue_swap(queue, i, child))
                return nullptr;
            i = child;
        }
    }
    // Dropped last, once the entry that took its place has its own position noted.
    ptr_map_remove(&queue->positions, item);
    return item;
}

// The queue must not be empty: slot 0 is taken without a look at the count.
void *pqueue_pop(pqueue *queue)
{
    return pqueue_remove_at(queue, 0);
}

void *pqueue_top(const pqueue *queue)
{
    return queue->entries[0].item;
}

uint32_t pqueue_size(const pqueue *queue)
{
    return queue->count;
}

void *pqueue_remove(pqueue *queue, void *item)
{
    uint32_t index;
    if (!position_of(queue, item, &index))
        return nullptr;
    return pqueue_remove_at(queue, index);
}

int32_t pqueue_contains(const pqueue *queue, const void *item)
{
    return ptr_map_contains(&queue->positions, item);
}

int32_t pqueue_priority_of(const pqueue *queue, const void *item)
{
    uint32_t index = 0;
    position_of(queue, item, &index);
    return queue->entries[index].priority;
}
