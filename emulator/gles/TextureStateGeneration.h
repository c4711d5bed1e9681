#pragma once

#include <atomic>
#include <cstdint>

namespace gles {

// Moves whenever a texture binding or a texture's parameters change in any
// context, so that the host texture backend can tell a commit with nothing
// to send from one look at it.
extern std::atomic<uint64_t> textureStateGeneration;

inline void noteTextureStateChanged() { textureStateGeneration.fetch_add(1, std::memory_order_acq_rel); }

} // namespace gles
