#pragma once
#include <memory>

namespace egl {
namespace imagekhr {
class IImageKHRInstance;
}
} // namespace egl

namespace gles {

// How textures and renderbuffers hold the EGL image that feeds them.
using EglImagePtr = std::shared_ptr<egl::imagekhr::IImageKHRInstance>;

} // namespace gles
