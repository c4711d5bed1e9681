// Stand-ins for the texture-format predicates, which the texture entry
// points and pixel-format tables define, and for the shader-source text
// helpers of the shader rewriting. They are weak so that the real
// definitions replace them wherever those are linked; until then the object
// model links and behaves as if every format passed the predicates and
// sources had no comments to remove.
#include "gles/ShaderSourceProcessor.h"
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

namespace gles {

VORN_WEAK std::string ShaderSourceProcessor::removeCommentsAndExcessWhiteSpace(std::string source)
{
    return source;
}

VORN_WEAK bool ShaderSourceProcessor::isWhiteSpace(char c)
{
    return c == ' ' || c == '\f' || c == '\t' || c == '\v';
}

} // namespace gles
