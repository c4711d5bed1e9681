/*
 * Answers extension queries from one fixed set of names, either for a single name or as a whole
 * list.
 */
#include "egl/Extensions.h"

namespace egl {

const std::set<std::string> Extensions::SUPPORTED_EXTENSIONS = {
    "EGL_KHR_config_attribs",           "EGL_KHR_create_context", "EGL_KHR_gl_renderbuffer_image",
    "EGL_KHR_gl_texture_2D_image",      "EGL_KHR_gl_texture_cubemap_image",
    "EGL_KHR_image",                    "EGL_KHR_image_base",     "EGL_KHR_image_pixmap",
};

std::unique_ptr<Extensions> Extensions::create()
{
    return std::unique_ptr<Extensions>(new Extensions());
}

bool Extensions::isEnabled(const std::string& name) const
{
    return SUPPORTED_EXTENSIONS.count(name) != 0;
}

std::string Extensions::getExtensionsString() const
{
    std::string text;
    // The set iterates in sorted order, and each name is followed by a space, the last one
    // included.
    for (const auto& extension : SUPPORTED_EXTENSIONS)
        text += extension + " ";
    return text;
}

} // namespace egl
