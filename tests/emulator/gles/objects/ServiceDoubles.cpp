// The format predicates and source-text helpers that other parts of the
// library provide to the object kinds, reduced to what these tests use.
#include "ObjectTestContext.h"

#include "gles/ShaderSourceProcessor.h"
#include "gles/TextureFormatPredicates.h"

#include <set>

namespace gles {
namespace test {

std::vector<PostedMessage>& postedMessages()
{
    static std::vector<PostedMessage> messages;
    return messages;
}

std::vector<khrdebug::MessageId> postedIds()
{
    std::vector<khrdebug::MessageId> ids;
    for (const PostedMessage& message : postedMessages()) {
        ids.push_back(message.id);
    }
    return ids;
}

} // namespace test

namespace {

// Sized colour formats with their filterable flag.
const std::map<GLenum, bool> SIZED_FILTERABLE = {
    {GL_R8, true},     {GL_RGBA8, true},  {GL_RGB565, true},   {GL_RGBA4, true},  {GL_SRGB8_ALPHA8, true},
    {GL_R16F, true},   {GL_R32F, false},  {GL_RGBA32F, false}, {GL_R8UI, false},  {GL_RGBA8UI, false},
    {GL_R32I, false},
};

const std::set<GLenum> COLOR_RENDERABLE = {GL_R8,    GL_RGBA8,   GL_RGB565, GL_RGBA4, GL_SRGB8_ALPHA8,
                                           GL_R8UI,  GL_RGBA8UI, GL_RGB8,   GL_RGBA};
const std::set<GLenum> DEPTH_RENDERABLE = {GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT32F,
                                           GL_DEPTH24_STENCIL8, GL_DEPTH32F_STENCIL8};
const std::set<GLenum> STENCIL_RENDERABLE = {GL_STENCIL_INDEX8, GL_DEPTH24_STENCIL8, GL_DEPTH32F_STENCIL8};

} // namespace

bool ShaderSourceProcessor::isWhiteSpace(char c)
{
    return c == ' ' || c == '\f' || c == '\t' || c == '\v';
}

// Comments go, blank runs become one blank; enough for the sources here.
std::string ShaderSourceProcessor::removeCommentsAndExcessWhiteSpace(std::string source)
{
    std::string out;
    for (size_t i = 0; i < source.size(); ++i) {
        if (source.compare(i, 2, "//") == 0) {
            i = source.find('\n', i);
            if (i == std::string::npos) {
                break;
            }
        } else if (source.compare(i, 2, "/*") == 0) {
            i = source.find("*/", i + 2);
            if (i == std::string::npos) {
                break;
            }
            i += 1;
            continue;
        }
        const char c = source[i];
        if (isWhiteSpace(c)) {
            if (out.empty() || out.back() != ' ') {
                out += ' ';
            }
        } else {
            out += c;
        }
    }
    return out;
}

bool isSizedTextureInternalFormat(GLenum internalFormat)
{
    return SIZED_FILTERABLE.count(internalFormat) != 0;
}

bool isSizedTextureInternalFormatTextureFilterable(GLenum internalFormat)
{
    return SIZED_FILTERABLE.at(internalFormat);
}

} // namespace gles

bool _shared_is_texture_internalformat_color_renderable(GLenum internalformat, GLenum, gles::ContextType)
{
    return gles::COLOR_RENDERABLE.count(internalformat) != 0;
}

bool _shared_is_texture_internalformat_depth_renderable(GLenum internalformat, gles::ContextType)
{
    return gles::DEPTH_RENDERABLE.count(internalformat) != 0;
}

bool _shared_is_texture_internalformat_stencil_renderable(GLenum internalformat, gles::ContextType)
{
    return gles::STENCIL_RENDERABLE.count(internalformat) != 0;
}

bool _shared_is_astc_srgb_internalformat(GLenum internalformat)
{
    return internalformat >= GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4_KHR
           && internalformat <= GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12_KHR;
}
