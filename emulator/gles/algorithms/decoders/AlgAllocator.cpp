// The decoders' tracked allocator: every live block sits in one process-wide
// table, packed from slot 0, so leaks and foreign frees show up as lines.
#include "gles/algorithms/decoders/AlgEngine.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

struct AllocationSlot {
    void* address;
    uint32_t size;
};

AllocationSlot allocation_table[ALG_ALLOCATION_TABLE_SIZE];
// Textures may be decoded on several threads at once: the table is shared.
std::mutex allocation_table_lock;

void* track(void* p, unsigned long long size) {
    std::lock_guard<std::mutex> guard(allocation_table_lock);
    for (unsigned i = 0; i < ALG_ALLOCATION_TABLE_SIZE; ++i) {
        if (allocation_table[i].address == nullptr) {
            allocation_table[i].address = p;
            allocation_table[i].size = static_cast<uint32_t>(size);
            return p;
        }
    }
    alg_print_line("MEMORY ERROR ", false, "Whole allocation table is occupied!");
    return p;
}

} // namespace

void alg_print_line(const char* prefix, bool flush, const char* fmt, ...) {
    std::fputs(prefix, stdout);
    va_list args;
    va_start(args, fmt);
    std::vprintf(fmt, args);
    va_end(args);
    std::fputs("\n", stdout);
    if (flush)
        std::fflush(nullptr);
}

void* alg_malloc(unsigned size) {
    void* p = std::malloc(size);
    if (p == nullptr) {
        alg_print_line("MEMORY ERROR ", false, "Allocation of %u bytes FAILED !", size);
        return nullptr;
    }
    return track(p, size);
}

void* alg_calloc(unsigned count, unsigned size) {
    // The product is reported in 64 bits so a huge request never prints a
    // wrapped count; calloc itself refuses products that overflow.
    unsigned long long bytes = static_cast<unsigned long long>(count) * size;
    void* p = std::calloc(count, size);
    if (p == nullptr) {
        alg_print_line("MEMORY ERROR ", false, "Allocation of %llu bytes FAILED !", bytes);
        return nullptr;
    }
    return track(p, bytes);
}

void alg_free(void* p) {
    if (p == nullptr)
        return;
    std::unique_lock<std::mutex> guard(allocation_table_lock);
    unsigned j = 0;
    while (j < ALG_ALLOCATION_TABLE_SIZE && allocation_table[j].address != p)
        ++j;
    if (j == ALG_ALLOCATION_TABLE_SIZE) {
        guard.unlock();
        alg_print_line("FATAL ", true, "Address of record = %p not found in allocation table!", p);
        alg_print_line("MEMORY ERROR ", false, "Record not found !");
        std::free(p);
        return;
    }
    // Keep live entries packed: the last one before the first free slot
    // moves into the hole.
    unsigned last = j;
    while (last + 1 < ALG_ALLOCATION_TABLE_SIZE && allocation_table[last + 1].address != nullptr)
        ++last;
    allocation_table[j] = allocation_table[last];
    allocation_table[last].address = nullptr;
    allocation_table[last].size = 0;
    guard.unlock();
    std::free(p);
}

unsigned alg_tracked_allocation_count() {
    std::lock_guard<std::mutex> guard(allocation_table_lock);
    unsigned n = 0;
    for (const AllocationSlot& slot : allocation_table)
        if (slot.address != nullptr)
            ++n;
    return n;
}
