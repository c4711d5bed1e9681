// Fuzz entry for the container reader: any byte string must be read or
// refused without touching memory outside the input or the reader's own
// allocations, and without allocating beyond what the input could describe.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "support/qtk2.h"

namespace {

struct FuzzHeap {
    std::vector<void *> blocks;
    uint64_t total = 0;
    uint64_t limit = 0;
};

void *fuzz_alloc(void *user, uint32_t size)
{
    FuzzHeap *heap = (FuzzHeap *)user;
    if (heap->total + size > heap->limit)
        abort(); // the reader asked for more than any input this long can justify
    void *p = malloc(size ? size : 1);
    heap->blocks.push_back(p);
    heap->total += size;
    return p;
}

void fuzz_error(qtk2_stream *, uint32_t, const char *)
{
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > UINT32_MAX)
        return 0;
    FuzzHeap heap;
    // Records are a few times larger than the bytes describing them; the
    // bound is generous but linear in the input.
    heap.limit = 4096 + (uint64_t)size * 64;
    qtk2_stream stream;
    stream.user = &heap;
    qtk2_stream_init_reader(&stream, fuzz_alloc, nullptr, fuzz_error, data, (uint32_t)size);
    qtk2_block *root = nullptr;
    int32_t code = qtk2_read(&stream, &root);
    if (code != QTK2_OK && code != QTK2_OUT_OF_MEMORY && code != QTK2_BAD_DATA)
        abort();
    if (code == QTK2_OK && (!root || stream.position > size))
        abort();
    for (void *p : heap.blocks)
        free(p);
    return 0;
}
