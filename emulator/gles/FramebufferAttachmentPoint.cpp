/*
 * Holds what is attached to one point of a framebuffer and answers queries about it. Attaching
 * first detaches the former object, then stores a reference and derives channel sizes, colour
 * encoding and a base layout from the image or renderbuffer. Texture sizes come from a table keyed
 * by format and type, or by the internal format alone when no format was recorded. Completeness is
 * worked out afresh from the attached object under the shared context's lock. Changes to the
 * attachment are announced through noteCompletenessInputChanged.
 */
#include "gles/FramebufferAttachmentPoint.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/CompletenessInputs.h"
#include "gles/IGlesContext.h"
#include "gles/IRenderbufferObject.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/LogAndPost.h"
#include "gles/TextureFormatPredicates.h"
#include "platform/CriticalSection.h"

#include <string>

namespace gles {

namespace {

// One accepted internal format of a (format, type) row, with its sizes in
// the order red, green, blue, alpha, depth, stencil.
struct ChannelSizes {
    // Zero marks an unused slot in a row, so a lookup must not accept an internal format of 0 as a
    // match.
    GLenum internalFormat;
    GLint sizes[6];
};

// Each pair of format and type has one row. The two names and the warning id are used when the
// pair is known but the internal format is not among its entries.
struct ChannelSizeRow {
    GLenum format;
    GLenum type;
    const char* formatName;
    const char* typeName;
    khrdebug::MessageId warningId;
    // Five slots is the widest row at present, GL_RGBA with GL_UNSIGNED_BYTE. Shorter rows leave
    // the rest zeroed, and a sixth entry would not compile until this bound grows.
    ChannelSizes entries[5];
};

// Braces do not protect commas from the preprocessor, so the entries arrive as many arguments and
// __VA_ARGS__ puts them back together. #format and #type keep the GL spelling for messages.
#define ROW(format, type, id, ...) {format, type, #format, #type, id, {__VA_ARGS__}}

// A sized internal format must have the same sizes in every row that lists it, because
// sizesOfSizedFormat returns the first one it meets. Unsized formats may differ: GL_RGBA is 8, 8,
// 8, 8 with GL_UNSIGNED_BYTE but 5, 5, 5, 1 with GL_UNSIGNED_SHORT_5_5_5_1.
const ChannelSizeRow CHANNEL_SIZE_TABLE[] = {
    ROW(GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 0x3063,
        {GL_DEPTH_COMPONENT, {0, 0, 0, 0, 16, 0}}, {GL_DEPTH_COMPONENT16, {0, 0, 0, 0, 16, 0}}),
    ROW(GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, 0x3062,
        {GL_DEPTH_COMPONENT16, {0, 0, 0, 0, 16, 0}}, {GL_DEPTH_COMPONENT24, {0, 0, 0, 0, 24, 0}},
        {GL_DEPTH_COMPONENT, {0, 0, 0, 0, 32, 0}}),
    ROW(GL_DEPTH_COMPONENT, GL_FLOAT, 0x3061, {GL_DEPTH_COMPONENT32F, {0, 0, 0, 0, 32, 0}}),
    ROW(GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 0x3065, {GL_DEPTH24_STENCIL8, {0, 0, 0, 0, 24, 8}}),
    ROW(GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV, 0x3064, {GL_DEPTH32F_STENCIL8, {0, 0, 0, 0, 32, 8}}),
    ROW(GL_RED, GL_UNSIGNED_BYTE, 0x3071, {GL_R8, {8, 0, 0, 0, 0, 0}}),
    ROW(GL_RED, GL_BYTE, 0x3068, {GL_R8_SNORM, {8, 0, 0, 0, 0, 0}}),
    ROW(GL_RED, GL_FLOAT, 0x3069, {GL_R16F, {16, 0, 0, 0, 0, 0}}, {GL_R32F, {32, 0, 0, 0, 0, 0}}),
    ROW(GL_RED, GL_HALF_FLOAT, 0x3070, {GL_R16F, {16, 0, 0, 0, 0, 0}}),
    ROW(GL_RG, GL_UNSIGNED_BYTE, 0x3081, {GL_RG8, {8, 8, 0, 0, 0, 0}}),
    ROW(GL_RG, GL_BYTE, 0x3078, {GL_RG8_SNORM, {8, 8, 0, 0, 0, 0}}),
    ROW(GL_RG, GL_FLOAT, 0x3079, {GL_RG16F, {16, 16, 0, 0, 0, 0}}, {GL_RG32F, {32, 32, 0, 0, 0, 0}}),
    ROW(GL_RG, GL_HALF_FLOAT, 0x3080, {GL_RG16F, {16, 16, 0, 0, 0, 0}}),
    ROW(GL_RGB, GL_UNSIGNED_BYTE, 0x3091,
        {GL_RGB8, {8, 8, 8, 0, 0, 0}}, {GL_RGB, {8, 8, 8, 0, 0, 0}}, {GL_SRGB8, {8, 8, 8, 0, 0, 0}},
        {GL_RGB565, {5, 6, 5, 0, 0, 0}}),
    ROW(GL_RGB, GL_BYTE, 0x3088, {GL_RGB8_SNORM, {8, 8, 8, 0, 0, 0}}),
    ROW(GL_RGB, GL_FLOAT, 0x3089,
        {GL_RGB16F, {16, 16, 16, 0, 0, 0}}, {GL_RGB32F, {32, 32, 32, 0, 0, 0}},
        {GL_R11F_G11F_B10F, {11, 11, 10, 0, 0, 0}}, {GL_RGB9_E5, {9, 9, 9, 0, 0, 0}}),
    ROW(GL_RGB, GL_HALF_FLOAT, 0x3090,
        {GL_R11F_G11F_B10F, {11, 11, 10, 0, 0, 0}}, {GL_RGB9_E5, {9, 9, 9, 0, 0, 0}},
        {GL_RGB16F, {16, 16, 16, 0, 0, 0}}),
    ROW(GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 0x3094, {GL_RGB, {5, 6, 5, 0, 0, 0}}, {GL_RGB565, {5, 6, 5, 0, 0, 0}}),
    ROW(GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, 0x3092, {GL_R11F_G11F_B10F, {11, 11, 10, 0, 0, 0}}),
    ROW(GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV, 0x3093, {GL_RGB9_E5, {9, 9, 9, 0, 0, 0}}),
    ROW(GL_RGBA, GL_UNSIGNED_BYTE, 0x3104,
        {GL_RGB5_A1, {5, 5, 5, 1, 0, 0}}, {GL_RGBA8, {8, 8, 8, 8, 0, 0}}, {GL_SRGB8_ALPHA8, {8, 8, 8, 8, 0, 0}},
        {GL_RGBA, {8, 8, 8, 8, 0, 0}}, {GL_RGBA4, {4, 4, 4, 4, 0, 0}}),
    ROW(GL_RGBA, GL_BYTE, 0x3101, {GL_RGBA8_SNORM, {8, 8, 8, 8, 0, 0}}),
    ROW(GL_RGBA, GL_FLOAT, 0x3102, {GL_RGBA32F, {32, 32, 32, 32, 0, 0}}, {GL_RGBA16F, {16, 16, 16, 16, 0, 0}}),
    ROW(GL_RGBA, GL_HALF_FLOAT, 0x3103, {GL_RGBA16F, {16, 16, 16, 16, 0, 0}}),
    ROW(GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, 0x3106, {GL_RGBA, {4, 4, 4, 4, 0, 0}}, {GL_RGBA4, {4, 4, 4, 4, 0, 0}}),
    ROW(GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, 0x3107, {GL_RGBA, {5, 5, 5, 1, 0, 0}}, {GL_RGB5_A1, {5, 5, 5, 1, 0, 0}}),
    ROW(GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, 0x3105,
        {GL_RGB5_A1, {5, 5, 5, 1, 0, 0}}, {GL_RGB10_A2, {10, 10, 10, 2, 0, 0}}),
    ROW(GL_ALPHA, GL_UNSIGNED_BYTE, 0x3060, {GL_ALPHA, {0, 0, 0, 8, 0, 0}}),
    ROW(GL_LUMINANCE, GL_UNSIGNED_BYTE, 0x3066, {GL_LUMINANCE, {8, 8, 8, 0, 0, 0}}),
    ROW(GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, 0x3067, {GL_LUMINANCE_ALPHA, {8, 8, 8, 8, 0, 0}}),
    ROW(GL_RED_INTEGER, GL_UNSIGNED_BYTE, 0x3075, {GL_R8UI, {8, 0, 0, 0, 0, 0}}),
    ROW(GL_RED_INTEGER, GL_BYTE, 0x3072, {GL_R8I, {8, 0, 0, 0, 0, 0}}),
    ROW(GL_RED_INTEGER, GL_UNSIGNED_SHORT, 0x3077, {GL_R16UI, {16, 0, 0, 0, 0, 0}}),
    ROW(GL_RED_INTEGER, GL_SHORT, 0x3074, {GL_R16I, {16, 0, 0, 0, 0, 0}}),
    ROW(GL_RED_INTEGER, GL_UNSIGNED_INT, 0x3076, {GL_R32UI, {32, 0, 0, 0, 0, 0}}),
    ROW(GL_RED_INTEGER, GL_INT, 0x3073, {GL_R32I, {32, 0, 0, 0, 0, 0}}),
    ROW(GL_RG_INTEGER, GL_UNSIGNED_BYTE, 0x3085, {GL_RG8UI, {8, 8, 0, 0, 0, 0}}),
    ROW(GL_RG_INTEGER, GL_BYTE, 0x3082, {GL_RG8I, {8, 8, 0, 0, 0, 0}}),
    ROW(GL_RG_INTEGER, GL_UNSIGNED_SHORT, 0x3087, {GL_RG16UI, {16, 16, 0, 0, 0, 0}}),
    ROW(GL_RG_INTEGER, GL_SHORT, 0x3084, {GL_RG16I, {16, 16, 0, 0, 0, 0}}),
    ROW(GL_RG_INTEGER, GL_UNSIGNED_INT, 0x3086, {GL_RG32UI, {32, 32, 0, 0, 0, 0}}),
    ROW(GL_RG_INTEGER, GL_INT, 0x3083, {GL_RG32I, {32, 32, 0, 0, 0, 0}}),
    ROW(GL_RGB_INTEGER, GL_UNSIGNED_BYTE, 0x3098, {GL_RGB8UI, {8, 8, 8, 0, 0, 0}}),
    ROW(GL_RGB_INTEGER, GL_BYTE, 0x3095, {GL_RGB8I, {8, 8, 8, 0, 0, 0}}),
    ROW(GL_RGB_INTEGER, GL_UNSIGNED_SHORT, 0x3100, {GL_RGB16UI, {16, 16, 16, 0, 0, 0}}),
    ROW(GL_RGB_INTEGER, GL_SHORT, 0x3097, {GL_RGB16I, {16, 16, 16, 0, 0, 0}}),
    ROW(GL_RGB_INTEGER, GL_UNSIGNED_INT, 0x3099, {GL_RGB32UI, {32, 32, 32, 0, 0, 0}}),
    ROW(GL_RGB_INTEGER, GL_INT, 0x3096, {GL_RGB32I, {32, 32, 32, 0, 0, 0}}),
    ROW(GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, 0x3111, {GL_RGBA8UI, {8, 8, 8, 8, 0, 0}}),
    ROW(GL_RGBA_INTEGER, GL_BYTE, 0x3108, {GL_RGBA8I, {8, 8, 8, 8, 0, 0}}),
    ROW(GL_RGBA_INTEGER, GL_UNSIGNED_SHORT, 0x3114, {GL_RGBA16UI, {16, 16, 16, 16, 0, 0}}),
    ROW(GL_RGBA_INTEGER, GL_SHORT, 0x3110, {GL_RGBA16I, {16, 16, 16, 16, 0, 0}}),
    ROW(GL_RGBA_INTEGER, GL_UNSIGNED_INT, 0x3112, {GL_RGBA32UI, {32, 32, 32, 32, 0, 0}}),
    ROW(GL_RGBA_INTEGER, GL_INT, 0x3109, {GL_RGBA32I, {32, 32, 32, 32, 0, 0}}),
    ROW(GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV, 0x3113, {GL_RGB10_A2UI, {10, 10, 10, 2, 0, 0}}),
};

#undef ROW

// Sized formats that no (format, type) row above names: those of the
// OpenGL ES 2.0 format extensions and the stencil-only format.
const ChannelSizes EXTENSION_SIZED_FORMATS[] = {
    {GL_BGRA8_EXT, {8, 8, 8, 8, 0, 0}},
    {GL_RGB10_EXT, {10, 10, 10, 0, 0, 0}},
    {GL_ALPHA8_OES, {0, 0, 0, 8, 0, 0}},
    {GL_LUMINANCE8_OES, {8, 8, 8, 0, 0, 0}},
    {GL_LUMINANCE8_ALPHA8_OES, {8, 8, 8, 8, 0, 0}},
    {GL_LUMINANCE4_ALPHA4_OES, {4, 4, 4, 4, 0, 0}},
    {GL_DEPTH_COMPONENT32_OES, {0, 0, 0, 0, 32, 0}},
    {GL_STENCIL_INDEX8, {0, 0, 0, 0, 0, 8}},
};

// These formats get their bit depths from the type given with them, so the internal format alone
// cannot tell the sizes and sizesOfSizedFormat has to turn them down.
bool isUnsizedInternalFormat(GLenum internalformat)
{
    switch (internalformat) {
    case GL_RGB:
    case GL_RGBA:
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_LUMINANCE_ALPHA:
    case GL_DEPTH_COMPONENT:
    case GL_DEPTH_STENCIL:
        return true;
    default:
        return false;
    }
}

// The sizes of a sized internal format, which fixes them whatever the
// format and type it was given with; null for an unsized or unknown one.
const GLint* sizesOfSizedFormat(GLenum internalformat)
{
    // Without the test for 0, an empty slot in the first short row would match and hand out six
    // zeros as if they were real sizes.
    if (internalformat == 0 || isUnsizedInternalFormat(internalformat)) {
        return nullptr;
    }
    for (const ChannelSizeRow& row : CHANNEL_SIZE_TABLE) {
        for (const ChannelSizes& entry : row.entries) {
            if (entry.internalFormat == internalformat) {
                // The pointer leads into a constant table that lives as long as the program, so
                // callers may keep it and must not free it.
                return entry.sizes;
            }
        }
    }
    for (const ChannelSizes& entry : EXTENSION_SIZED_FORMATS) {
        if (entry.internalFormat == internalformat) {
            return entry.sizes;
        }
    }
    return nullptr;
}

// Covers the plain and ETC2 sRGB formats itself and passes everything else to the shared ASTC
// test, which decides the answer.
bool isSrgbInternalFormat(GLenum format)
{
    switch (format) {
    case GL_SRGB8:
    case GL_SRGB8_ALPHA8:
    case GL_COMPRESSED_SRGB8_ETC2:
    case GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2:
    case GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC:
        return true;
    default:
        return _shared_is_astc_srgb_internalformat(format);
    }
}

bool isDepthOrStencilPoint(GLenum attachment)
{
    return attachment == GL_DEPTH_ATTACHMENT || attachment == GL_STENCIL_ATTACHMENT;
}

} // namespace

std::unique_ptr<IMRTT> IMRTT::create(GLuint id)
{
    return std::unique_ptr<IMRTT>(new MRTTDescriptorImpl(id));
}

// Hands out the concrete class behind its interface, and the caller owns the result. The
// attachment and the owner's name are set here once; resetFields leaves both alone.
std::unique_ptr<IFramebufferAttachmentPoint> IFramebufferAttachmentPoint::create(GLenum attachment,
                                                                                 GLuint ownerName)
{
    return std::unique_ptr<IFramebufferAttachmentPoint>(new FramebufferAttachmentPoint(attachment, ownerName));
}

FramebufferAttachmentPoint::FramebufferAttachmentPoint(GLenum attachment, GLuint ownerName)
    : m_attachment(attachment), m_ownerName(ownerName)
{
}

FramebufferAttachmentPoint::~FramebufferAttachmentPoint() = default;

// Gives the ES name and not the desktop one. An empty point and one set to the default framebuffer
// both give 0, since neither holds an object.
GLuint FramebufferAttachmentPoint::getAttachedObjectName() const
{
    if (m_type == GL_TEXTURE && m_texture) {
        return m_texture->getGLESid();
    }
    if (m_type == GL_RENDERBUFFER && m_renderbuffer) {
        return m_renderbuffer->getGlesId();
    }
    return 0;
}

// Only forgets the names of the helper framebuffers and renderbuffer; it does not delete them.
// detachObject must therefore run its deletions first, or the desktop objects would leak.
void FramebufferAttachmentPoint::resetFields()
{
    m_type = GL_NONE;
    m_texture.reset();
    m_renderbuffer.reset();
    m_drawFbo = 0;
    m_readFbo = 0;
    m_rbo = 0;
    m_samples = 0;
    m_width = 0;
    m_height = 0;
    m_level = 0;
    m_attachTarget = 0;
    m_face = 0;
    m_layer = 0;
    m_colorEncoding = GL_LINEAR;
    m_componentType = 0;
    for (GLint& size : m_sizes) {
        size = 0;
    }
    m_layout = 0;
    m_internalFormat = 0;
    noteCompletenessInputChanged();
}

void FramebufferAttachmentPoint::detachObject(IGlesContext& context)
{
    // The registry entry is keyed by the texture's ES name, so it has to be erased while the
    // texture is still referenced, before resetFields lets it go.
    if (m_type == GL_TEXTURE && m_texture) {
        context.getSharedContext()->eraseTextureToMultisampledRTT(m_texture->getGLESid());
    }
    // The proxy is fetched only when there is something to delete, so detaching a point without
    // helper objects makes no GL call.
    if (m_rbo != 0 || m_drawFbo != 0 || m_readFbo != 0) {
        auto gl = context.getGLFunctionProxy();
        if (m_rbo != 0) {
            gl->glDeleteRenderbuffers(1, &m_rbo);
        }
        if (m_drawFbo != 0) {
            gl->glDeleteFramebuffers(1, &m_drawFbo);
        }
        if (m_readFbo != 0) {
            gl->glDeleteFramebuffers(1, &m_readFbo);
        }
    }
    resetFields();
}

void FramebufferAttachmentPoint::attachTexture(IGlesContext& context, const std::shared_ptr<ITextureObject>& texture,
                                               GLenum textarget, GLint level, GLint layer)
{
    // Runs even for a null texture, so attaching nothing works as a detach. It also leaves the
    // fields not set below, such as the sample count and the size, at zero.
    detachObject(context);
    if (!texture) {
        return;
    }
    m_texture = texture;
    m_type = GL_TEXTURE;
    // The format data is a copy of the level's state at this moment. isCompleteLocked reads the
    // level again instead of trusting these fields, so its answer follows a later change of the
    // image.
    const IMipmapProperties& image = texture->getMipLevelByTarget(textarget, static_cast<GLuint>(level));
    const GLenum internalFormat = image.getInternalFormat();
    const GLenum format = image.getFormat();
    const GLenum type = image.getDatatype();
    m_componentType = type;
    m_attachTarget = textarget;
    m_internalFormat = internalFormat;
    m_level = level;
    m_layer = layer;
    // A 2D texture has no faces and records 0; other targets keep textarget. Only the cube map
    // case in isCompleteLocked uses the value, to find the right face image.
    m_face = texture->getTextureTarget() == GL_TEXTURE_2D ? 0 : textarget;
    // Must come before determineInternalFormat, which judges by nothing but the sizes and the
    // attachment point.
    setTextureChannelSizes(format, internalFormat, type, context);
    m_colorEncoding =
        isSrgbInternalFormat(internalFormat) && !isDepthOrStencilPoint(m_attachment) ? GL_SRGB : GL_LINEAR;
    determineInternalFormat(context);
    noteCompletenessInputChanged();
}

void FramebufferAttachmentPoint::attachRenderbuffer(IGlesContext& context,
                                                    const std::shared_ptr<IRenderbufferObject>& renderbuffer)
{
    detachObject(context);
    if (!renderbuffer) {
        return;
    }
    m_renderbuffer = renderbuffer;
    m_type = GL_RENDERBUFFER;
    // A renderbuffer knows its own channel sizes, so the table is not consulted. Level, layer,
    // face and component type keep the zeros from the detach.
    m_sizes[RED] = renderbuffer->getRedSize();
    m_sizes[GREEN] = renderbuffer->getGreenSize();
    m_sizes[BLUE] = renderbuffer->getBlueSize();
    m_sizes[ALPHA] = renderbuffer->getAlphaSize();
    m_sizes[DEPTH] = renderbuffer->getDepthSize();
    m_sizes[STENCIL] = renderbuffer->getStencilSize();
    m_internalFormat = static_cast<GLenum>(renderbuffer->getInternalFormat());
    // GL_SRGB8_ALPHA8 is the one renderbuffer format treated as sRGB, whereas textures go through
    // the wider isSrgbInternalFormat. Depth and stencil points are linear in both cases.
    m_colorEncoding = !isDepthOrStencilPoint(m_attachment) && m_internalFormat == GL_SRGB8_ALPHA8 ? GL_SRGB : GL_LINEAR;
    determineInternalFormat(context);
    noteCompletenessInputChanged();
}

void FramebufferAttachmentPoint::attachDefaultFramebuffer(IGlesContext& context)
{
    detachObject(context);
    m_type = GL_FRAMEBUFFER_DEFAULT;
    noteCompletenessInputChanged();
}

// Records the size and sample count for multisampled rendering into the attached texture, and
// registers that texture with the shared context. A texture must be attached already, since
// m_texture is used at once.
void FramebufferAttachmentPoint::addTextureMultisampleSupport(IGlesContext& context, GLsizei samples)
{
    GLsizei width = 0;
    GLsizei height = 0;
    const IMipmapProperties& image = m_texture->getMipLevelByTarget(m_attachTarget, static_cast<GLuint>(m_level));
    if (image.hasBeenSpecified()) {
        width = static_cast<GLsizei>(image.getWidth());
        height = static_cast<GLsizei>(image.getHeight());
    } else {
        // When the chosen level has no image, its size is worked out from level 0 by halving, with
        // 1 as the floor. A 256 by 64 base at level 7 gives 2 by 1, since 64 >> 7 is 0. If level 0
        // has no image either, both sizes stay 0.
        const IMipmapProperties& base = m_texture->getMipLevelByTarget(m_attachTarget, 0);
        if (base.hasBeenSpecified()) {
            width = static_cast<GLsizei>(std::max<GLuint>(1, base.getWidth() >> m_level));
            height = static_cast<GLsizei>(std::max<GLuint>(1, base.getHeight() >> m_level));
        }
    }
    m_width = width;
    m_height = height;
    m_samples = samples;
    noteCompletenessInputChanged();

    ISharedContext& shared = *context.getSharedContext();
    // The registry holds one entry per texture name. A second use only warns and keeps the first
    // entry, though this point's own size and sample count have been updated by then.
    if (shared.getTextureToMultisampledRTT(m_texture->getGLESid())) {
        VORN_REPORT(WARNING, context, 0x3011, LOW,
                    "GLES: (%s %i) Underspecified behaviour: the same texture ID is used for multisampled rendering "
                    "more than once",
                    "addTextureMultisampleSupport", __LINE__);
        return;
    }
    // The entry is created with the name of the framebuffer that owns this point, which ties the
    // texture to that framebuffer.
    shared.setTextureToMultisampledRTT(m_texture->getGLESid(), std::shared_ptr<IMRTT>(IMRTT::create(m_ownerName)));
}

bool FramebufferAttachmentPoint::isComplete(IGlesContext& context) const
{
    // The lock covers the whole evaluation, because it reads textures and renderbuffers that
    // belong to the shared context.
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    return isCompleteLocked(context);
}

// Takes no lock itself: the caller must hold the shared context's critical section, as isComplete
// does.
bool FramebufferAttachmentPoint::isCompleteLocked(IGlesContext& context) const
{
    // An empty point does not make a framebuffer incomplete. Whether at least one attachment
    // exists is not decided here.
    if (m_type == GL_NONE) {
        return true;
    }
    // A point set by attachDefaultFramebuffer also ends here, as its type is neither a texture nor
    // a renderbuffer.
    if (m_type != GL_TEXTURE && m_type != GL_RENDERBUFFER) {
        VORN_REPORT(ERROR, context, 0x3119, MEDIUM,
                    "GLES: (%s %i) Unsupported object type in the attachment point [%d]", "isComplete", __LINE__,
                    static_cast<int>(m_type));
        return false;
    }

    bool widthOk = false;
    bool heightOk = false;
    bool layerOk = true;
    GLenum internalFormat = 0;
    GLenum dataType = 0;
    bool specified = true;
    if (m_type == GL_TEXTURE) {
        const ITextureObject& texture = *m_texture;
        // Cube map images are stored per face, so the recorded face selects the image; for other
        // textures the texture's own target does.
        const GLenum target = texture.getTextureTarget() == GL_TEXTURE_CUBE_MAP ? m_face : texture.getTextureTarget();
        const IMipmapProperties& image = texture.getMipLevelByTarget(target, static_cast<GLuint>(m_level));
        specified = image.hasBeenSpecified();
        // For a level without an image the size flags stay false and the format stays 0, so the
        // result is false whatever the format predicates say.
        if (specified) {
            internalFormat = image.getInternalFormat();
            dataType = image.getDatatype();
            widthOk = image.getWidth() != 0;
            heightOk = image.getHeight() != 0;
            if (texture.getTextureTarget() == GL_TEXTURE_2D_ARRAY || texture.getTextureTarget() == GL_TEXTURE_3D
                || texture.getTextureTarget() == GL_TEXTURE_CUBE_MAP_ARRAY) {
                // Layers count from 0, so with a depth of 6 layer 5 passes and layer 6 fails. The
                // cast turns a negative layer into a huge number, which fails too.
                layerOk = image.getDepth() > static_cast<GLuint>(m_layer);
            }
        }
    } else {
        widthOk = m_renderbuffer->getWidth() != 0;
        heightOk = m_renderbuffer->getHeight() != 0;
        internalFormat = static_cast<GLenum>(m_renderbuffer->getInternalFormat());
    }

    // The point decides which kind of renderability counts. For a renderbuffer the data type
    // passed to the colour test is 0, as only textures carry one.
    bool renderable = false;
    const ContextType type = context.getType();
    if (m_attachment >= GL_COLOR_ATTACHMENT0 && m_attachment <= GL_COLOR_ATTACHMENT15) {
        renderable = _shared_is_texture_internalformat_color_renderable(internalFormat, dataType, type);
    } else if (m_attachment == GL_DEPTH_ATTACHMENT) {
        renderable = _shared_is_texture_internalformat_depth_renderable(internalFormat, type);
    } else if (m_attachment == GL_STENCIL_ATTACHMENT) {
        renderable = _shared_is_texture_internalformat_stencil_renderable(internalFormat, type);
    } else {
        // With a value such as GL_DEPTH_STENCIL_ATTACHMENT the flag stays false, so the point
        // counts as incomplete as well as being reported.
        VORN_REPORT(ERROR, context, 0x3023, MEDIUM, "GLES: (%s %i) Unrecognized attachment [%d]", "isComplete",
                    __LINE__, static_cast<int>(m_attachment));
    }
    return specified && heightOk && widthOk && layerOk && renderable;
}

void FramebufferAttachmentPoint::setTextureChannelSizes(GLenum format, GLenum internalformat, GLenum type,
                                                        IGlesContext& context)
{
    // Clearing first means that every failing path below leaves all sizes at 0 and never a mix
    // with older values.
    for (GLint& size : m_sizes) {
        size = 0;
    }
    if (format == 0) {
        // Immutable storage records only the internal format.
        if (const GLint* sizes = sizesOfSizedFormat(internalformat)) {
            for (int c = 0; c < CHANNELS; ++c) {
                // The table order of red, green, blue, alpha, depth, stencil has to agree with the
                // channel indexes used on m_sizes, since entries are copied by position.
                m_sizes[c] = sizes[c];
            }
            return;
        }
        VORN_REPORT(ERROR, context, 0x3059, MEDIUM,
                    "GLES: (%s %i) Unsupported internal format [%x]: cannot determine channel sizes.",
                    "setTextureChannelSizes", __LINE__, internalformat);
        return;
    }
    // Remembers whether any row had this format, so that the end of the function can tell an
    // unknown format from a known one with an unlisted type.
    bool formatKnown = false;
    for (const ChannelSizeRow& row : CHANNEL_SIZE_TABLE) {
        if (row.format != format) {
            continue;
        }
        formatKnown = true;
        if (row.type != type) {
            continue;
        }
        for (const ChannelSizes& entry : row.entries) {
            // The second test keeps an internal format of 0 from matching a row's unused slots.
            if (entry.internalFormat == internalformat && internalformat != 0) {
                for (int c = 0; c < CHANNELS; ++c) {
                    m_sizes[c] = entry.sizes[c];
                }
                return;
            }
        }
        // No other row can have the same format and type, so the search ends with a warning. The
        // joined text is itself the format string: its %s, %i and %d are filled by the arguments
        // that follow.
        const std::string message = std::string("GLES: (%s %i) Unsupported internalformat [%d] for ") + row.formatName
                                    + " format and " + row.typeName + " type";
        VORN_REPORT(WARNING, context, row.warningId, LOW, message.c_str(), "setTextureChannelSizes", __LINE__,
                    static_cast<int>(internalformat));
        return;
    }
    if (!formatKnown) {
        VORN_REPORT(ERROR, context, 0x3053, MEDIUM,
                    "GLES: (%s %i) Unsupported format [%x]: cannot determine channel sizes.", "setTextureChannelSizes",
                    __LINE__, format);
        return;
    }
    VORN_REPORT(ERROR, context, 0x3141, MEDIUM, "GLES: (%s %i) Unsupported type [%x]: cannot determine channel sizes.",
                "setTextureChannelSizes", __LINE__, type);
}

void FramebufferAttachmentPoint::determineInternalFormat(IGlesContext& context)
{
    // Derives the base layout from which channels have bits, testing red first. Sizes 5, 6, 5, 0
    // give GL_RGB and 8, 8, 0, 0 give GL_RG; luminance with alpha is listed as 8, 8, 8, 8 and so
    // counts as GL_RGBA.
    if (m_sizes[RED] > 0) {
        if (m_sizes[GREEN] > 0 && m_sizes[BLUE] > 0 && m_sizes[ALPHA] > 0) {
            m_layout = GL_RGBA;
        } else if (m_sizes[GREEN] > 0 && m_sizes[BLUE] > 0) {
            m_layout = GL_RGB;
        } else if (m_sizes[GREEN] > 0) {
            m_layout = GL_RG;
        } else {
            m_layout = GL_RED;
        }
    } else if (m_sizes[DEPTH] > 0) {
        // Reached only when red has no bits. Sizes of 24 and 8 give GL_DEPTH_STENCIL, and 16 and 0
        // give GL_DEPTH_COMPONENT.
        m_layout = m_sizes[STENCIL] > 0 ? GL_DEPTH_STENCIL : GL_DEPTH_COMPONENT;
    } else if (m_attachment == GL_DEPTH_ATTACHMENT) {
        m_layout = GL_DEPTH_STENCIL;
    } else {
        // Reports and leaves m_layout at the 0 set by the detach. An alpha-only format at a colour
        // point comes here, as it has neither red nor depth bits.
        VORN_REPORT(ERROR, context, 0x3164, MEDIUM, "GLES: (%s %i) Warning - cannot determine internal format for FBO!",
                    "determineInternalFormat", __LINE__);
    }
}

} // namespace gles
