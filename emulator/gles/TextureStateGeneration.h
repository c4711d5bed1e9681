#pragma once

#include <atomic>
#include <cstdint>

#include "platform/OwnCacheLine.h"

namespace gles {

class IGlesContext;

// Moves when texture state that more than one context may see changes: a
// texture's parameters, or the set of contexts the host texture backend
// knows. A commit stamp taken before the move no longer holds.
extern platform::OwnCacheLine<std::atomic<uint64_t>> textureStateGeneration;

// The last commit the calling thread carried out in full. While the same
// context asks again with nothing changed (see below), there is nothing to
// send. Written only by the backend's full commit; initial-exec, since most
// entry points read it.
struct HostCommitStamp {
    const IGlesContext* context;
    uint64_t generation;
};
extern __thread HostCommitStamp hostCommitStamp __attribute__((tls_model("initial-exec")));

inline void noteTextureStateChanged() { textureStateGeneration.fetch_add(1, std::memory_order_acq_rel); }

// A change that only the context current on the calling thread can see (its
// units, its active unit, its desktop state). Another thread's stamp of the
// same context cannot be used before the context is made current there,
// which drops that thread's stamp: only the calling thread's stamp goes.
inline void noteContextTextureStateChanged() { hostCommitStamp.context = nullptr; }

} // namespace gles
