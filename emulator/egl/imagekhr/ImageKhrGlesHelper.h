#pragma once
#include "gles/GLESTypes.h"

#include <memory>

namespace gles {
class IGlesContext;
class ITextureObject;
class IRenderbufferObject;
} // namespace gles

namespace egl {
namespace imagekhr {

class IImageKHRInstance;

// Copies pixels between the siblings of EGL images in a given context, and
// gives an orphaned target fresh storage holding its image's picture.
class IImageKHRGLESHelper {
public:
    static IImageKHRGLESHelper* instance();

    virtual ~IImageKHRGLESHelper() = default;
    // Copies (0, 0)-(width, height) of one level into another; a
    // renderbuffer's target is GL_RENDERBUFFER and its level is ignored.
    virtual bool blitSource(gles::IGlesContext& context, const gles::IRenderbufferObject& source, GLenum sourceTarget,
                            GLuint sourceLevel, const gles::IRenderbufferObject& destination, GLenum destinationTarget,
                            GLuint destinationLevel, GLuint width, GLuint height) = 0;
    virtual bool blitSource(gles::IGlesContext& context, const gles::IRenderbufferObject& source, GLenum sourceTarget,
                            GLuint sourceLevel, const gles::ITextureObject& destination, GLenum destinationTarget,
                            GLuint destinationLevel, GLuint width, GLuint height) = 0;
    virtual bool blitSource(gles::IGlesContext& context, const gles::ITextureObject& source, GLenum sourceTarget,
                            GLuint sourceLevel, const gles::IRenderbufferObject& destination, GLenum destinationTarget,
                            GLuint destinationLevel, GLuint width, GLuint height) = 0;
    virtual bool blitSource(gles::IGlesContext& context, const gles::ITextureObject& source, GLenum sourceTarget,
                            GLuint sourceLevel, const gles::ITextureObject& destination, GLenum destinationTarget,
                            GLuint destinationLevel, GLuint width, GLuint height) = 0;
    virtual bool cloneEGLImageSource(gles::IGlesContext& context, const IImageKHRInstance& image,
                                     const gles::IRenderbufferObject& source,
                                     const gles::IRenderbufferObject& target) = 0;
    virtual bool cloneEGLImageSource(gles::IGlesContext& context, const IImageKHRInstance& image,
                                     const gles::IRenderbufferObject& source, const gles::ITextureObject& target) = 0;
    virtual bool cloneEGLImageSource(gles::IGlesContext& context, const IImageKHRInstance& image,
                                     const gles::ITextureObject& source, const gles::IRenderbufferObject& target) = 0;
    virtual bool cloneEGLImageSource(gles::IGlesContext& context, const IImageKHRInstance& image,
                                     const gles::ITextureObject& source, const gles::ITextureObject& target) = 0;
};

// Gives the target fresh storage of the image's size and format holding one
// level of a texture standing in for the image's picture (its private copy
// once the source is gone).
bool cloneEGLImagePicture(gles::IGlesContext& context, const IImageKHRInstance& image,
                          const gles::ITextureObject& picture, GLenum pictureTarget, GLuint pictureLevel,
                          const gles::IRenderbufferObject& target);
bool cloneEGLImagePicture(gles::IGlesContext& context, const IImageKHRInstance& image,
                          const gles::ITextureObject& picture, GLenum pictureTarget, GLuint pictureLevel,
                          const gles::ITextureObject& target);

// Keeps the application's pending OpenGL ES error out of the way of the
// image code's own calls and puts it back afterwards; errors of those calls
// never reach the application.
class PendingErrorKeeper {
public:
    explicit PendingErrorKeeper(gles::IGlesContext& context);
    ~PendingErrorKeeper();
    // Takes the error of the image code's calls so far (0 when none).
    GLenum take();

private:
    gles::IGlesContext& m_context;
    GLenum m_saved;
};

} // namespace imagekhr
} // namespace egl
