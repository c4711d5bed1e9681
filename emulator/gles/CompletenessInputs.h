#pragma once

#include <atomic>
#include <cstdint>

namespace gles {

// Moves after every change of what a framebuffer's completeness is judged
// from: an attachment point's attachment, a texture level's description, a
// renderbuffer's storage, a framebuffer's default size. A complete verdict
// reached at one value still holds while the value stays, so a bind need
// not walk the points again. Process-wide: a change in any share group
// only costs other groups one recomputation.
extern std::atomic<uint64_t> completenessInputsGeneration;

// Called after the change is written: a reader that sees the new value sees
// the change.
inline void noteCompletenessInputChanged() { completenessInputsGeneration.fetch_add(1, std::memory_order_release); }

} // namespace gles
