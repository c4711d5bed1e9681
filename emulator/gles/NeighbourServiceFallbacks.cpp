// Stand-ins for the texture-format predicates, which the texture entry
// points and pixel-format tables define. They are weak so that the real
// definitions replace them wherever those are linked; until then the object
// model links and behaves as if every format passed the predicates.
#include "gles/TextureFormatPredicates.h"

#define VORN_WEAK __attribute__((weak))

namespace gles {

VORN_WEAK bool isSizedTextureInternalFormat(GLenum)
{
    return false;
}

VORN_WEAK bool isSizedTextureInternalFormatTextureFilterable(GLenum)
{
    return true;
}

} // namespace gles

VORN_WEAK bool _shared_is_texture_internalformat_color_renderable(GLenum, GLenum, gles::ContextType)
{
    return true;
}

VORN_WEAK bool _shared_is_texture_internalformat_depth_renderable(GLenum, gles::ContextType)
{
    return true;
}

VORN_WEAK bool _shared_is_texture_internalformat_stencil_renderable(GLenum, gles::ContextType)
{
    return true;
}

VORN_WEAK bool _shared_is_astc_srgb_internalformat(GLenum)
{
    return false;
}
