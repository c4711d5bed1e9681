#include "gles/ContextStateBlocks.h"

namespace gles {

std::unique_ptr<IBlendingInfo> IBlendingInfo::create() { return std::make_unique<BlendingInfo>(); }

std::unique_ptr<IPixelStoreProperties> IPixelStoreProperties::create() {
    return std::make_unique<PixelStoreProperties>();
}

std::unique_ptr<IContextModifiers> IContextModifiers::create(ContextType type) {
    return std::make_unique<ContextModifiers>(type);
}

} // namespace gles
