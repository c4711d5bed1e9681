#include "gles/DrawInputs.h"

namespace gles {

// Starts above 0, the count of nothing kept.
platform::OwnCacheLine<std::atomic<uint64_t>> g_drawInputs{1};

} // namespace gles
