#pragma once

#include <atomic>
#include <cstdint>

#include "platform/OwnCacheLine.h"

namespace gles {

// Counts the changes, anywhere in the process, that can alter what a draw
// concludes from the state it reads: the vertex-array, buffer and program
// bindings, a vertex array's records, a buffer's mapping, a program's
// sampler lists and the share group's program records. What a draw works out
// from them may be kept with the count it was made at and used while the
// count holds. Read without a lock of its own: changes in one share group
// are ordered by the group's lock (and a context's bindings by its thread),
// and a count raised elsewhere only costs one fresh look.
extern platform::OwnCacheLine<std::atomic<uint64_t>> g_drawInputs;

inline void noteDrawInputChange() { g_drawInputs.fetch_add(1, std::memory_order_relaxed); }
inline uint64_t drawInputCount() { return g_drawInputs.load(std::memory_order_relaxed); }

} // namespace gles
