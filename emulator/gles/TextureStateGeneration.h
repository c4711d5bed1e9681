#pragma once

#include <atomic>
#include <cstdint>

namespace gles {

class IGlesContext;

// Moves when texture state that more than one context of a share group may
// see changes: a texture's parameters, or the set of the group's contexts
// that the host texture backend knows. A commit stamp taken before the move
// no longer holds. One per share group, alone on its cache line: a change in
// one group leaves the commits of the others standing, and the threads of
// other groups do not read the line a group's changes write.
class alignas(64) TextureGeneration {
public:
    TextureGeneration();
    ~TextureGeneration();
    TextureGeneration(const TextureGeneration&) = delete;
    TextureGeneration& operator=(const TextureGeneration&) = delete;

    uint64_t current() const { return m_value.load(std::memory_order_acquire); }
    void move() { m_value.fetch_add(1, std::memory_order_acq_rel); }
    // For a change that contexts of several groups may see (an EGL image and
    // the textures it feeds): every group's generation moves.
    static void moveEverywhere();

private:
    std::atomic<uint64_t> m_value{1};
    // The list of live generations, for moveEverywhere.
    TextureGeneration* m_previous = nullptr;
    TextureGeneration* m_next = nullptr;
};

// The last commit the calling thread carried out in full. While the same
// context asks again with nothing changed (see below), there is nothing to
// send. Written only by the backend's full commit; initial-exec, since most
// entry points read it. The generation is the context's group's: a stamp
// whose context matches names a live context (a context is made current on
// a thread, which drops the stamp, before that thread calls with it), so
// its group is alive too.
struct HostCommitStamp {
    const IGlesContext* context;
    const TextureGeneration* group;
    uint64_t generation;
};
extern __thread HostCommitStamp hostCommitStamp __attribute__((tls_model("initial-exec")));

// A change that only the context current on the calling thread can see (its
// units, its active unit, its desktop state). Another thread's stamp of the
// same context cannot be used before the context is made current there,
// which drops that thread's stamp: only the calling thread's stamp goes.
inline void noteContextTextureStateChanged() { hostCommitStamp.context = nullptr; }

} // namespace gles
