// Arena memory of the compiler: one root per compilation holding the
// caller's allocation callbacks and byte counters, any number of pools
// drawing blocks from it. Allocations are zeroed, 8-byte aligned and never
// freed one by one; a pool gives all its blocks back at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

typedef void *(*mem_alloc_fn)(uint32_t size);
typedef void (*mem_free_fn)(void *ptr);

enum {
    MEM_CATEGORY_GENERAL = 0,
    MEM_CATEGORY_GRAPH = 1,
    MEM_CATEGORY_TABLE = 2,
    MEM_CATEGORY_CODEGEN = 3,
    MEM_CATEGORY_COUNT = 4
};

// Bytes in front of every block's payload.
enum { MEM_BLOCK_HEADER_SIZE = 64 };
enum { MEM_DEFAULT_BLOCK_SIZE = 4096 };

struct mem_root {
    mem_alloc_fn alloc;
    mem_free_fn free;
    uint64_t bytes_held;         // live blocks including headers
    uint64_t block_payload_bytes;
    uint64_t bytes_handed_out;
    uint64_t bytes_by_category[MEM_CATEGORY_COUNT];
    uint64_t peak_bytes_held;
    int32_t block_count;
    int32_t request_count;
    int32_t failed;              // sticky: once set, every pool on the root fails
};

struct mem_block {
    mem_block *next;
    uint64_t capacity;
    uint64_t used;
    uint64_t used_by_category[MEM_CATEGORY_COUNT];
    unsigned char *payload;
};

static_assert(sizeof(mem_block) == MEM_BLOCK_HEADER_SIZE, "block header layout");

struct mem_pool {
    mem_block *current;          // null once released
    uint64_t block_size;
    mem_root *root;
};

void mem_root_init(mem_root *root, mem_alloc_fn alloc, mem_free_fn free);

// Allocates one block of `payload_size` bytes after its header. The next
// link is left for the caller. Null (and the root's failure mark set) when
// the callback fails or the size cannot be expressed to it.
mem_block *pool_block_new(uint64_t payload_size, mem_root *root);

int32_t pool_init(mem_pool *pool, uint64_t block_size, mem_root *root);
void pool_release(mem_pool *pool);
int32_t pool_reset(mem_pool *pool);
// Empties the pool as pool_reset does, but keeps one block of the pool's
// block size instead of giving it back and asking again.
int32_t pool_rewind(mem_pool *pool);

// A request the current block cannot serve (or a failed root, or a
// category out of range): a new block, or null.
void *pool_take_slow(mem_pool *pool, uint64_t size, int32_t category, bool zero);

// Most requests fit in the current block: they take the short way, with
// the same counts. A small request with 64 bytes of room behind it gets
// those 64 bytes cleared in one fixed-size store sequence: the bytes past
// the request are the block's unused tail, which nothing reads before it
// is handed out (and zeroed, or written by an uninitialised request's
// owner), so the sizes and the counters see nothing of it. Inline: every
// node, edge and record of a compile comes through here.
inline void *pool_take(mem_pool *pool, uint64_t size, int32_t category, bool zero)
{
    mem_root *root = pool->root;
    mem_block *current = pool->current;
    if (__builtin_expect(!current || root->failed || current->used > current->capacity ||
                             size > current->capacity - current->used ||
                             category < 0 || category >= MEM_CATEGORY_COUNT,
                         0))
        return pool_take_slow(pool, size, category, zero);
    uint64_t rounded = (size + 7) & ~(uint64_t)7;
    root->request_count += 1;
    unsigned char *result = current->payload + current->used;
    bool tail_fits = current->capacity - current->used >= 64;
    current->used += rounded;
    current->used_by_category[category] += rounded;
    root->bytes_handed_out += rounded;
    root->bytes_by_category[category] += rounded;
    if (zero) {
        if (tail_fits && rounded <= 64)
            memset(result, 0, 64);
        else
            memset(result, 0, size);
    }
    return result;
}

void *pool_alloc_category(mem_pool *pool, uint64_t size, int32_t category);
inline void *pool_alloc(mem_pool *pool, uint64_t size)
{
    return pool_take(pool, size, MEM_CATEGORY_GENERAL, true);
}
// Like pool_alloc but the bytes are left as they are: for big arrays
// written in full before they are read, where zeroing would only touch
// every page twice.
inline void *pool_alloc_uninit(mem_pool *pool, uint64_t size)
{
    return pool_take(pool, size, MEM_CATEGORY_GENERAL, false);
}
inline void *pool_alloc_table(mem_pool *pool, uint64_t size)
{
    return pool_take(pool, size, MEM_CATEGORY_TABLE, true);
}
mem_root *pool_root(mem_pool *pool);
