/*
 * Hands out memory by advancing a fill mark in blocks obtained from the root's callbacks, and
 * returns whole blocks at once. A pool is a chain of blocks whose head serves new requests;
 * pool_take in the header handles the common case and falls back to pool_take_slow, which may
 * extend the chain. Each step also updates counters on the root shared by its pools, so releasing
 * or rewinding must subtract exactly what the blocks added. A failure to get a block marks the
 * root and stops further requests on it.
 */
#include "support/mem_pool.h"

#include <cstring>

void mem_root_init(mem_root *root, mem_alloc_fn alloc, mem_free_fn free)
{
    memset(root, 0, sizeof(*root));
    root->alloc = alloc;
    root->free = free;
}

mem_block *pool_block_new(uint64_t payload_size, mem_root *root)
{
    // The callback takes a 32-bit count: a payload that does not fit with its
    // header is refused rather than wrapped into a small block.
    if (payload_size > UINT32_MAX - (uint64_t)MEM_BLOCK_HEADER_SIZE) {
        root->failed = 1;
        return nullptr;
    }
    uint32_t total = (uint32_t)(payload_size + MEM_BLOCK_HEADER_SIZE);
    mem_block *block = (mem_block *)root->alloc(total);
    if (!block) {
        root->failed = 1;
        return nullptr;
    }
    block->next = nullptr;
    block->capacity = payload_size;
    block->used = 0;
    for (int i = 0; i < MEM_CATEGORY_COUNT; ++i)
        block->used_by_category[i] = 0;
    block->payload = (unsigned char *)block + MEM_BLOCK_HEADER_SIZE;

    root->bytes_held += total;
    root->block_payload_bytes += payload_size;
    root->block_count += 1;
    if (root->bytes_held > root->peak_bytes_held)
        root->peak_bytes_held = root->bytes_held;
    return block;
}

// Overwrites current without giving blocks back, so a pool that still holds some must be released
// first.
int32_t pool_init(mem_pool *pool, uint64_t block_size, mem_root *root)
{
    pool->block_size = block_size ? block_size : (uint64_t)MEM_DEFAULT_BLOCK_SIZE;
    pool->root = root;
    pool->current = pool_block_new(pool->block_size, root);
    return pool->current != nullptr;
}

// Block size and root stay in place, which lets pool_reset initialise the pool again. The root's
// failure mark is not cleared.
void pool_release(mem_pool *pool)
{
    if (!pool)
        return;
    mem_root *root = pool->root;
    mem_block *block = pool->current;
    while (block) {
        // The link lives in the block's own header, so it is read before the block is freed.
        mem_block *next = block->next;
        root->bytes_held -= block->capacity + MEM_BLOCK_HEADER_SIZE;
        root->block_payload_bytes -= block->capacity;
        root->bytes_handed_out -= block->used;
        for (int i = 0; i < MEM_CATEGORY_COUNT; ++i)
            root->bytes_by_category[i] -= block->used_by_category[i];
        root->block_count -= 1;
        root->free(block);
        block = next;
    }
    pool->current = nullptr;
}

int32_t pool_rewind(mem_pool *pool)
{
    if (!pool->current)
        return pool_init(pool, pool->block_size, pool->root);
    mem_root *root = pool->root;
    mem_block *kept = nullptr;
    mem_block *block = pool->current;
    while (block) {
        mem_block *next = block->next;
        root->bytes_handed_out -= block->used;
        for (int i = 0; i < MEM_CATEGORY_COUNT; ++i) {
            root->bytes_by_category[i] -= block->used_by_category[i];
            block->used_by_category[i] = 0;
        }
        block->used = 0;
        // The first block of standard capacity survives; further standard blocks and those of
        // other sizes go back. The kept block's counts were cleared above, but its bytes were not:
        // zeroing happens at each request.
        if (!kept && block->capacity == pool->block_size) {
            kept = block;
        } else {
            root->bytes_held -= block->capacity + MEM_BLOCK_HEADER_SIZE;
            root->block_payload_bytes -= block->capacity;
            root->block_count -= 1;
            root->free(block);
        }
        block = next;
    }
    if (!kept)
        return pool_init(pool, pool->block_size, root);
    kept->next = nullptr;
    pool->current = kept;
    return 1;
}

int32_t pool_reset(mem_pool *pool)
{
    pool_release(pool);
    return pool_init(pool, pool->block_size, pool->root);
}

void *pool_take_slow(mem_pool *pool, uint64_t size, int32_t category, bool zero)
{
    mem_root *root = pool->root;
    // Rounding up a larger size would wrap to a tiny one.
    if (size > UINT64_MAX - 7) {
        root->failed = 1;
        return nullptr;
    }
    // A request for 13 bytes takes 16, which keeps the next one 8-byte aligned.
    uint64_t rounded = (size + 7) & ~(uint64_t)7;
    if (root->failed)
        return nullptr;
    root->request_count += 1;
    mem_block *current = pool->current;
    if (!current)
        return nullptr;

    mem_block *block;
    unsigned char *result;
    // Compared as the room left, so that a huge size cannot wrap the sum
    // into an apparent fit.
    if (current->used <= current->capacity && size <= current->capacity - current->used) {
        block = current;
        result = current->payload + current->used;
        current->used += rounded;
    } else {
        // Large requests get a block of their own behind the current one, so
        // the unused tail of the current block keeps serving small requests.
        bool dedicated = size > pool->block_size || size > current->used;
        block = pool_block_new(dedicated ? size : pool->block_size, root);
        if (!block)
            return nullptr;
        if (dedicated) {
            block->next = current->next;
            current->next = block;
        } else {
            block->next = current;
            pool->current = block;
        }
        block->used = rounded;
        result = block->payload;
    }
    // An unknown category is counted as general, so it cannot index past the counters.
    if (category < 0 || category >= MEM_CATEGORY_COUNT)
        category = MEM_CATEGORY_GENERAL;
    block->used_by_category[category] += rounded;
    root->bytes_handed_out += rounded;
    root->bytes_by_category[category] += rounded;
    if (zero)
        memset(result, 0, size);
    return result;
}

void *pool_alloc_category(mem_pool *pool, uint64_t size, int32_t category)
{
    return pool_take(pool, size, category, true);
}

mem_root *pool_root(mem_pool *pool)
{
    return pool->root;
}
