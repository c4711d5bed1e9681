#include "gles/TextureStateGeneration.h"

namespace gles {

std::atomic<uint64_t> textureStateGeneration{1};

} // namespace gles
