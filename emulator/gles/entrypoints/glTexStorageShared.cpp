/*
 * Creates immutable texture storage for the 2D and 3D storage calls. The format verdict is worked
 * out first, from lists built once by ListedFormats, and then the shared context's critical
 * section is held for the rest of the call. Under it the arguments and the bound texture are
 * checked in a fixed order, the first failure records a GL error and returns, and the backend
 * allocates. Only when the backend reports GL_NO_ERROR does recordLevels write the level sizes and
 * make the texture immutable.
 */
#include "gles/entrypoints/glTexImageShared.h"

#include "gles/EGLImage.h"
#include "gles/EntrypointsShared.h"
#include "gles/IBufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/ITextureUnit.h"
#include "gles/PixelFormatTables.h"
#include "gles/TexEntrypointsShared.h"
#include "gles/gl33backend/IAPIBackend.h"
#include "platform/CriticalSection.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace gles {

namespace {

const char* const MAPPED_UNPACK_BUFFER =
    "There is a buffer bound to GL_PIXEL_UNPACK_BUFFER and it is currently mapped. The emulator requires you to "
    "unmap the buffer before you can continue. This isn't specified in the GLES 3.0 spec, but it's a corner case "
    "that we cannot currently resolve.";

// Length of a full mip chain: 16 gives 5, and 5 gives 3. The argument must be at least 1, since
// log2(0) is minus infinity; the callers test their sizes first.
GLsizei maxLevels(GLsizei largest)
{
    return static_cast<GLsizei>(std::floor(std::log2(static_cast<double>(largest)))) + 1;
}

bool contains(const InternalFormatList& list, GLenum f)
{
    return std::find(list.begin(), list.end(), f) != list.end();
}

bool isEsCompressedForStorage(GLenum f)
{
    return contains(validGLES30CompressedInternalFormats, f)
           || contains(validKHR_texture_compression_astc_ldrInternalFormats, f);
}

// Asks the tuple validators about an internal format alone: only internalformat is set in v, and
// the format counts as listed if the walk saw it, even without a full match. The flags choose the
// validator by dimension and version.
bool walkForInternalformat(bool is3D, bool es2, GLenum target, GLenum internalformat)
{
    TexTupleValidator v;
    v.internalformat = internalformat;
    if (es2) {
        (is3D ? validateGLES20SizedTexture3DTexTuple : validateGLES20SizedTexture2DTexTuple)(v, target);
    } else {
        (is3D ? validateGLES30SizedTexture3DTexTuple : validateGLES30SizedTexture2DTexTuple)(v, target);
    }
    return v.internalformatSeen || v.matchFound;
}

// The walk's verdicts for the targets that pass a storage call's target
// check, worked out once: the tables are constant, and every call walked
// all of them for one format. Only a format of some table can be seen.
class ListedFormats {
public:
    static constexpr int NONE = -1;

    // Gathers the formats of the combination tables, sorts them and drops duplicates, then puts
    // them through the slow walk for each kind. Since candidates is sorted, the lists filled from
    // it are sorted as well, which listed relies on for its binary search.
    ListedFormats()
    {
        std::vector<GLenum> candidates;
        for (const FormatCombinationTable* table : allFormatCombinationTables) {
            for (const GLESTexFormatTuple& row : *table) {
                candidates.push_back(row.internalformat);
            }
        }
        std::sort(candidates.begin(), candidates.end());
        // std::unique drops only neighbouring duplicates, so the sort has to come first.
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
        for (const Kind& kind : KINDS) {
            // The loop takes kind by reference, so its address minus KINDS is its index; a copy
            // would break this. The same index selects the list in kindOf and listed.
            std::vector<GLenum>& listed = m_listed[&kind - KINDS];
            for (GLenum f : candidates) {
                if (walkForInternalformat(kind.is3D, kind.es2, kind.target, f)) {
                    listed.push_back(f);
                }
            }
        }
    }

    // Maps the three inputs to an index in KINDS, which is also the index in m_listed: a 3D call
    // on a 3.0 context with GL_TEXTURE_3D gives 5. NONE means that no list exists, and it must not
    // be passed to listed, which would index with -1.
    static int kindOf(bool is3D, bool es2, GLenum target)
    {
        for (const Kind& kind : KINDS) {
            if (kind.is3D == is3D && kind.es2 == es2 && kind.target == target) {
                return int(&kind - KINDS);
            }
        }
        return NONE;
    }

    bool listed(int kind, GLenum internalformat) const
    {
        const std::vector<GLenum>& formats = m_listed[kind];
        return std::binary_search(formats.begin(), formats.end(), internalformat);
    }

private:
    struct Kind {
        bool is3D;
        bool es2;
        GLenum target;
    };
    // A target that the storage functions accept but that has no row here still gets its answer,
    // though through the slow walk at each call. m_listed takes its size from this array, so a new
    // row needs no other change.
    static constexpr Kind KINDS[] = {
        {false, true, GL_TEXTURE_2D},
        {false, true, GL_TEXTURE_CUBE_MAP},
        {false, false, GL_TEXTURE_2D},
        {false, false, GL_TEXTURE_CUBE_MAP},
        {true, true, GL_TEXTURE_3D},
        {true, false, GL_TEXTURE_3D},
        {true, false, GL_TEXTURE_2D_ARRAY},
        {true, false, GL_TEXTURE_CUBE_MAP_ARRAY},
    };
    std::vector<GLenum> m_listed[sizeof KINDS / sizeof KINDS[0]];
};

bool unpackBufferMapped(IGlesContext& context)
{
    const std::shared_ptr<IBufferObject> buffer = context.getBufferObjectTargetBinding(GL_PIXEL_UNPACK_BUFFER);
    return buffer && buffer->isMappingActive();
}

// Writes the sizes of the levels, halving from one to the next and never going below 1: 8x2 with
// four levels gives 8x2, 4x1, 2x1, 1x1.
void recordLevels(ITextureObject& texture, GLenum target, GLsizei levels, GLenum internalformat, GLsizei width,
                  GLsizei height, GLsizei depth)
{
    texture.setImmutableAndClearAllMipMaps(static_cast<GLuint>(levels));
    for (GLsizei level = 0; level < levels; ++level) {
        if (target == GL_TEXTURE_CUBE_MAP) {
            // The six face enums are consecutive, so the loop can count through them; a cube map
            // keeps a level record per face.
            for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face) {
                texture.getMipLevelByTarget(face, static_cast<GLuint>(level))
                    .set(GLuint(depth), GLuint(height), GLuint(width), internalformat, 0, 0);
            }
        } else {
            texture.getMipLevelByTarget(target, static_cast<GLuint>(level))
                .set(GLuint(depth), GLuint(height), GLuint(width), internalformat, 0, 0);
        }
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
        // Depth shrinks only for a 3D texture. For an array it is the number of layers, which is
        // the same at all levels.
        if (target == GL_TEXTURE_3D) {
            depth = std::max(1, depth / 2);
        }
    }
}

} // namespace

bool isStorageInternalformatListed(bool is3D, bool es2, GLenum target, GLenum internalformat)
{
    const int kind = ListedFormats::kindOf(is3D, es2, target);
    if (kind == ListedFormats::NONE) {
        // A target the call refuses before it looks at the format.
        return walkForInternalformat(is3D, es2, target, internalformat);
    }
    // A function-local static is built on the first call that gets here, and C++ makes concurrent
    // first callers wait. That matters because the storage functions ask before they take the
    // critical section; afterwards the lists are only read.
    static const ListedFormats formats;
    return formats.listed(kind, internalformat);
}

void onGLESTexStorage2D(IGlesContext& context, GLenum target, GLsizei levels, GLenum internalformat, GLsizei width,
                        GLsizei height)
{
    // The format tables and the context's type never change: their verdict
    // needs no section, and other contexts of the group need not wait for it.
    const bool es2 = context.getType() < 30;
    // The verdict is held back until the other checks are done, so a call with a bad target and a
    // bad format reports the target. Compressed formats pass from 3.0 on, beside those the tables
    // list.
    const bool formatAccepted = isStorageInternalformatListed(false, es2, target, internalformat)
                                || internalformat == GL_ETC1_RGB8_OES
                                || (!es2 && isEsCompressedForStorage(internalformat));
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    const char* checks = "areArgumentsValid";
    if (target != GL_TEXTURE_2D && target != GL_TEXTURE_CUBE_MAP) {
        glErrorAndLog(context, GL_INVALID_ENUM, "Target is invalid", checks, __LINE__);
        return;
    }
    // Sizes of at least 1 also keep the later casts to GLuint and the log2 in maxLevels valid.
    if (levels < 1 || width < 1 || height < 1) {
        glErrorAndLog(context, GL_INVALID_VALUE,
                      levels < 1 ? "Level must be at least 1"
                                 : (width < 1 ? "Width must be at least 1" : "Height must be at least 1"),
                      checks, __LINE__);
        return;
    }
    const std::shared_ptr<ITextureObject> texture = context.getActiveTextureUnit().getBoundTexture(target);
    // Immutable storage needs a named texture; id 0 is the default texture of the target.
    if (!texture || texture->getGLESid() == 0) {
        glErrorAndLog(context, GL_INVALID_OPERATION, "Texture 0 is bound to target", checks, __LINE__);
        return;
    }
    if (texture->isImmutable()) {
        glErrorAndLog(context, GL_INVALID_OPERATION, "Texture is immutable", checks, __LINE__);
        return;
    }
    const GLuint maximum = texture->getMaxTextureSizeAtLevel(0);
    if (GLuint(width) > maximum || GLuint(height) > maximum) {
        glErrorAndLog(context, GL_INVALID_VALUE, "Texture dimensions are too large", checks, __LINE__);
        return;
    }
    if (target == GL_TEXTURE_CUBE_MAP && width != height) {
        glErrorAndLog(context, GL_INVALID_VALUE, "Cubemap height must match width", checks, __LINE__);
        return;
    }
    // The larger side decides: 16x4 allows 5 levels, and 6 gives GL_INVALID_OPERATION.
    if (levels > maxLevels(std::max(width, height))) {
        glErrorAndLog(context, GL_INVALID_OPERATION,
                      "Specified number of mip levels is greater than floor(log2(max(width, height))) + 1", checks,
                      __LINE__);
        return;
    }
    if (unpackBufferMapped(context)) {
        glErrorAndLog(context, GL_INVALID_OPERATION, MAPPED_UNPACK_BUFFER, checks, __LINE__);
        return;
    }
    if (!formatAccepted) {
        glErrorAndLog(context, GL_INVALID_ENUM, "Internalformat is invalid",
                      es2 ? "areArgumentsValidForGLES20" : "areArgumentsValidForGLES30", __LINE__);
        return;
    }
    const GLenum result = runBackendHook(context, [&] {
        return IAPIBackend::instance()->onGLESTexStorage2D(context, target, levels, internalformat, width, height);
    });
    // Nothing has been recorded yet, so a backend failure leaves the texture's recorded levels as
    // they were.
    if (result != GL_NO_ERROR) {
        reportUploadFailure(context, result, "onGLESTexStorage2D", true);
        return;
    }
    texture->setImmutableAndClearAllMipMaps(static_cast<GLuint>(levels));
    // The new storage ends the texture's part in an EGL image.
    IEGLImage::instance()->orphanTextureTarget(context, texture);
    recordLevels(*texture, target, levels, internalformat, width, height, 1);
    context.areFramebuffersComplete();
}

void onGLESTexStorage3D(IGlesContext& context, GLenum target, GLsizei levels, GLenum internalformat, GLsizei width,
                        GLsizei height, GLsizei depth)
{
    // As for the 2D storage: the format verdict comes before the section.
    const bool es2 = context.getType() < 30;
    const bool formatListed = isStorageInternalformatListed(true, es2, target, internalformat);
    platform::CriticalSection::Lock lock(context.getSharedContext()->getCriticalSection());
    const char* checks = "areArgumentsValid";
    const bool targetValid = es2 ? target == GL_TEXTURE_3D
                                 : (target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_ARRAY
                                    || target == GL_TEXTURE_CUBE_MAP_ARRAY);
    if (!targetValid) {
        glErrorAndLog(context, GL_INVALID_ENUM, "Target is invalid", checks, __LINE__);
        return;
    }
    const struct {
        bool bad;
        const char* text;
    } lows[] = {{levels < 1, "Level must be at least 1"},
                {width < 1, "Width must be at least 1"},
                {height < 1, "Height must be at least 1"},
                {depth < 1, "Depth must be at least 1"}};
    // The rows are tested in order, so a call with width 0 and depth 0 reports the width.
    for (const auto& low : lows) {
        if (low.bad) {
            glErrorAndLog(context, GL_INVALID_VALUE, low.text, checks, __LINE__);
            return;
        }
    }
    const std::shared_ptr<ITextureObject> texture = context.getActiveTextureUnit().getBoundTexture(target);
    if (!texture || texture->getGLESid() == 0) {
        glErrorAndLog(context, GL_INVALID_OPERATION, "Texture 0 is bound to target", checks, __LINE__);
        return;
    }
    if (texture->isImmutable()) {
        glErrorAndLog(context, GL_INVALID_OPERATION, "Texture is immutable", checks, __LINE__);
        return;
    }
    const GLuint maximum = texture->getMaxTextureSizeAtLevel(0);
    if (GLuint(width) > maximum || GLuint(height) > maximum) {
        glErrorAndLog(context, GL_INVALID_VALUE, "Texture dimensions are too large", checks, __LINE__);
        return;
    }
    // For a 3D texture depth is a size like the others and counts for the levels: 4x4x32 allows 6.
    // For a 2D array it is a layer count with a limit of its own, and 4x4 with 32 layers allows 3.
    if (target == GL_TEXTURE_3D) {
        if (GLuint(depth) > maximum) {
            glErrorAndLog(context, GL_INVALID_VALUE, "Texture dimensions are too large", checks, __LINE__);
            return;
        }
        if (levels > maxLevels(std::max({width, height, depth}))) {
            glErrorAndLog(context, GL_INVALID_OPERATION,
                          "Specified number of mip levels for GL_TEXTURE_3D is greater than floor(log2(max(width, "
                          "height, depth))) + 1",
                          checks, __LINE__);
            return;
        }
    } else if (target == GL_TEXTURE_2D_ARRAY) {
        if (depth > context.getImplementationDependentConstants().getMaxArrayTextureLayers()) {
            glErrorAndLog(context, GL_INVALID_VALUE,
                          "2D Array texture depth cannot be greater than MAX_ARRAY_TEXTURE_LAYERS", checks, __LINE__);
            return;
        }
        if (levels > maxLevels(std::max(width, height))) {
            glErrorAndLog(context, GL_INVALID_OPERATION,
                          "Specified number of mip levels for GL_TEXTURE_2D_ARRAY is greater than "
                          "floor(log2(max(width, height))) + 1",
                          checks, __LINE__);
            return;
        }
    }
    if (unpackBufferMapped(context)) {
        glErrorAndLog(context, GL_INVALID_OPERATION, MAPPED_UNPACK_BUFFER, checks, __LINE__);
        return;
    }
    if (!formatListed) {
        const bool compressed = isEsCompressedForStorage(internalformat) || internalformat == GL_ETC1_RGB8_OES;
        if (es2) {
            glErrorAndLog(context, GL_INVALID_ENUM, "Internalformat is invalid", "areArgumentsValidForGLES20",
                          __LINE__);
            return;
        }
        // What is left is a context of 3.0 or later and an unlisted format. A compressed one gives
        // GL_INVALID_OPERATION for GL_TEXTURE_3D and goes on to the backend for the array targets;
        // any other gives GL_INVALID_ENUM.
        if (target == GL_TEXTURE_3D || !compressed) {
            glErrorAndLog(context, compressed ? GL_INVALID_OPERATION : GL_INVALID_ENUM, "Internalformat is invalid",
                          "areArgumentsValidForGLES30", __LINE__);
            return;
        }
    }
    const GLenum result = runBackendHook(context, [&] {
        return IAPIBackend::instance()->onGLESTexStorage3D(context, target, levels, internalformat, width, height, depth);
    });
    if (result != GL_NO_ERROR) {
        reportUploadFailure(context, result, "onGLESTexStorage3D", true);
        return;
    }
    // Comes after the backend has succeeded and before areFramebuffersComplete, so that the new
    // levels are in place for it.
    recordLevels(*texture, target, levels, internalformat, width, height, depth);
    context.areFramebuffersComplete();
}

} // namespace gles
