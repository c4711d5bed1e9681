#include "gles/TextureStateGeneration.h"

namespace gles {

platform::OwnCacheLine<std::atomic<uint64_t>> textureStateGeneration{1};

__thread HostCommitStamp hostCommitStamp __attribute__((tls_model("initial-exec"))) = {nullptr, 0};

} // namespace gles
