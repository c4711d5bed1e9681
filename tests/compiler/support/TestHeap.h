// A heap for arena tests: allocation callbacks without user data, so the
// state is per process. Records every request, can refuse from a given call
// on, and fills fresh memory with garbage so missing zeroing shows.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/mem_pool.h"

namespace vornoc_test {

struct TestHeap {
    std::vector<uint32_t> requests;
    int64_t failFromCall = -1;      // -1: never fail
    uint32_t refuseAbove = 64u << 20; // sizes above this are refused, not allocated
    int64_t live = 0;

    static TestHeap &get()
    {
        static TestHeap heap;
        return heap;
    }

    static void reset()
    {
        get() = TestHeap();
    }

    static void *alloc(uint32_t size)
    {
        TestHeap &h = get();
        h.requests.push_back(size);
        if (h.failFromCall >= 0 && (int64_t)h.requests.size() > h.failFromCall)
            return nullptr;
        if (size > h.refuseAbove)
            return nullptr;
        void *p = malloc(size);
        if (p) {
            memset(p, 0xAB, size);
            h.live += 1;
        }
        return p;
    }

    static void release(void *p)
    {
        if (p)
            get().live -= 1;
        ::free(p);
    }

    // Every call from now on fails.
    static void failNow()
    {
        get().failFromCall = (int64_t)get().requests.size();
    }
};

// A root on the test heap, reset for each fixture.
struct TestRoot {
    mem_root root;

    TestRoot()
    {
        TestHeap::reset();
        mem_root_init(&root, TestHeap::alloc, TestHeap::release);
    }
};

} // namespace vornoc_test
