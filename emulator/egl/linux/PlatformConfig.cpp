/*
 * Turns the GLX frame-buffer configurations of the default screen into EGL Config objects.
 * getAllConfigs hands each one to createEGLConfigObjectIfGLXConfigAcceptable, which first rejects
 * unsuitable ones and then fills the attributes from the table EGL_CONFIG_CONVERSIONS, by query
 * and converter or with a fixed value. Converters throw std::out_of_range on values they cannot
 * express, and getAllConfigs catches that. At the end PwixSupport may add 5-6-5 configurations
 * derived from the 8888 ones.
 */
#include "egl/linux/PlatformConfig.h"

#include "egl/Config.h"
#include "egl/linux/PlatformDisplay.h"
#include "gles/LoggingManager.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <stdexcept>

namespace egl {

int COPY_CONVERTER(int value)
{
    return value;
}

// The bits are mapped one at a time because the two APIs number them differently: GLX has window 1
// and pbuffer 4, EGL has window 4 and pbuffer 1. A plain copy would turn a window-only
// configuration into a pbuffer-only one.
int GLX_DRAWABLE_TYPE_CONVERSION(int value)
{
    int result = 0;
    if (value & GLX_WINDOW_BIT)
        result |= EGL_WINDOW_BIT;
    if (value & GLX_PIXMAP_BIT)
        result |= EGL_PIXMAP_BIT;
    if (value & GLX_PBUFFER_BIT)
        result |= EGL_PBUFFER_BIT;
    return result;
}

int GLX_X_RENDERABLE_CONVERSION(int value)
{
    return value != 0 ? 1 : 0;
}

// Anything else, including GLX_NONE for a configuration without a visual, becomes -1, which
// sortByVisualType ranks behind the known types.
int GLX_X_VISUAL_TYPE_CONVERT(int value)
{
    switch (value) {
    case GLX_TRUE_COLOR: return TrueColor;
    case GLX_DIRECT_COLOR: return DirectColor;
    case GLX_PSEUDO_COLOR: return PseudoColor;
    case GLX_STATIC_COLOR: return StaticColor;
    case GLX_GRAY_SCALE: return GrayScale;
    case GLX_STATIC_GRAY: return StaticGray;
    default: return -1;
    }
}

// GLX_TRANSPARENT_INDEX throws as well, only without a trace. Configurations with that value are
// refused before the attribute table is walked, so they do not get here from there.
int GLX_TRANSPARENT_TYPE_CONVERSION(int value)
{
    if (value == GLX_TRANSPARENT_RGB)
        return EGL_TRANSPARENT_RGB;
    if (value == GLX_NONE)
        return EGL_NONE;
    if (value != GLX_TRANSPARENT_INDEX)
        VORN_TRACE(LOG_EGL, "EGL: (%s %u) Unexpected value form GLX_TRANSPARENT_TYPE: %x",
                   "GLX_TRANSPARENT_TYPE_CONVERSION", __LINE__, value);
    throw std::out_of_range("Unexpected GLX_TRANSPARENT_TYPE type");
}

int GLX_CONFIG_CAVEAT_CONVERSION(int value)
{
    switch (value) {
    case GLX_NONE: return EGL_NONE;
    case GLX_SLOW_CONFIG: return EGL_SLOW_CONFIG;
    case GLX_NON_CONFORMANT_CONFIG: return EGL_NON_CONFORMANT_CONFIG;
    default:
        VORN_TRACE(LOG_EGL, "EGL: (%s %u) Unexpected value form GLX_CONFIG_CAVEAT: %x",
                   "GLX_CONFIG_CAVEAT_CONVERSION", __LINE__, value);
        throw std::out_of_range("Unexpected GLX_CONFIG_CAVEAT type");
    }
}

namespace {
// For attributes read from GLX; the fixed value stays 0 and is not used.
GLXConfigConversion queried(int32_t glxAttribute, int (*converter)(int))
{
    return GLXConfigConversion{glxAttribute, converter, 0};
}
// GLX_NONE in glxAttribute marks the row as fixed. Its converter is an empty std::function, and
// calling that would throw, so the marker must be checked first.
GLXConfigConversion fixed(int32_t value)
{
    return GLXConfigConversion{GLX_NONE, std::function<int(int)>(), value};
}
} // namespace

// Each row gives one EGL attribute to every accepted configuration, so a new attribute needs only
// a new row. A converter used here must also accept 0 if its attribute is listed in
// EXTENSION_EXCLUDED_ATTRIBUTES.
const std::map<int32_t, GLXConfigConversion> EGL_CONFIG_CONVERSIONS = {
    {EGL_BUFFER_SIZE, queried(GLX_BUFFER_SIZE, COPY_CONVERTER)},
    {EGL_ALPHA_SIZE, queried(GLX_ALPHA_SIZE, COPY_CONVERTER)},
    {EGL_BLUE_SIZE, queried(GLX_BLUE_SIZE, COPY_CONVERTER)},
    {EGL_GREEN_SIZE, queried(GLX_GREEN_SIZE, COPY_CONVERTER)},
    {EGL_RED_SIZE, queried(GLX_RED_SIZE, COPY_CONVERTER)},
    {EGL_DEPTH_SIZE, queried(GLX_DEPTH_SIZE, COPY_CONVERTER)},
    {EGL_STENCIL_SIZE, queried(GLX_STENCIL_SIZE, COPY_CONVERTER)},
    {EGL_CONFIG_CAVEAT, queried(GLX_CONFIG_CAVEAT, GLX_CONFIG_CAVEAT_CONVERSION)},
    {EGL_CONFIG_ID, queried(GLX_FBCONFIG_ID, COPY_CONVERTER)},
    {EGL_LEVEL, queried(GLX_LEVEL, COPY_CONVERTER)},
    {EGL_MAX_PBUFFER_HEIGHT, queried(GLX_MAX_PBUFFER_HEIGHT, COPY_CONVERTER)},
    {EGL_MAX_PBUFFER_PIXELS, queried(GLX_MAX_PBUFFER_PIXELS, COPY_CONVERTER)},
    {EGL_MAX_PBUFFER_WIDTH, queried(GLX_MAX_PBUFFER_WIDTH, COPY_CONVERTER)},
    {EGL_NATIVE_RENDERABLE, queried(GLX_X_RENDERABLE, GLX_X_RENDERABLE_CONVERSION)},
    {EGL_NATIVE_VISUAL_ID, queried(GLX_VISUAL_ID, COPY_CONVERTER)},
    {EGL_NATIVE_VISUAL_TYPE, queried(GLX_X_VISUAL_TYPE, GLX_X_VISUAL_TYPE_CONVERT)},
    {EGL_SAMPLES, queried(GLX_SAMPLES_ARB, COPY_CONVERTER)},
    {EGL_SAMPLE_BUFFERS, queried(GLX_SAMPLE_BUFFERS_ARB, COPY_CONVERTER)},
    {EGL_SURFACE_TYPE, queried(GLX_DRAWABLE_TYPE, GLX_DRAWABLE_TYPE_CONVERSION)},
    {EGL_TRANSPARENT_TYPE, queried(GLX_TRANSPARENT_TYPE, GLX_TRANSPARENT_TYPE_CONVERSION)},
    {EGL_TRANSPARENT_BLUE_VALUE, queried(GLX_TRANSPARENT_BLUE_VALUE, COPY_CONVERTER)},
    {EGL_TRANSPARENT_GREEN_VALUE, queried(GLX_TRANSPARENT_GREEN_VALUE, COPY_CONVERTER)},
    {EGL_TRANSPARENT_RED_VALUE, queried(GLX_TRANSPARENT_RED_VALUE, COPY_CONVERTER)},
    {EGL_BIND_TO_TEXTURE_RGB, fixed(0)},
    {EGL_BIND_TO_TEXTURE_RGBA, fixed(0)},
    {EGL_MIN_SWAP_INTERVAL, fixed(0)},
    {EGL_MAX_SWAP_INTERVAL, fixed(0)},
    {EGL_LUMINANCE_SIZE, fixed(0)},
    {EGL_ALPHA_MASK_SIZE, fixed(0)},
    {EGL_COLOR_BUFFER_TYPE, fixed(EGL_RGB_BUFFER)},
    {EGL_RENDERABLE_TYPE, fixed(EGL_OPENGL_ES2_BIT | EGL_OPENGL_ES3_BIT_KHR)},
    {EGL_CONFORMANT, fixed(EGL_OPENGL_ES2_BIT | EGL_OPENGL_ES3_BIT_KHR)},
};

// Maps a GLX extension to the EGL attributes whose query depends on it. Without the extension
// these attributes are not queried but derived from the value 0.
const std::map<std::string, std::set<int32_t>> EXTENSION_EXCLUDED_ATTRIBUTES = {
    {"GLX_ARB_multisample", {EGL_SAMPLES, EGL_SAMPLE_BUFFERS}},
};

// The lower rank sorts first, so TrueColor leads.
const std::map<int, int> X_VISUAL_TYPE_ORDER_MAP = {
    {TrueColor, 0}, {DirectColor, 1}, {PseudoColor, 2}, {StaticColor, 3}, {GrayScale, 4}, {StaticGray, 5},
};

// Three-way comparison: negative puts a first, positive puts b first, 0 is a tie. TrueColor
// against StaticGray compares 0 with 5 and gives -1; an unknown type against TrueColor gives 1,
// and two unknown types tie.
int IPlatformConfig::sortByVisualType(int a, int b)
{
    auto ra = X_VISUAL_TYPE_ORDER_MAP.find(a);
    auto rb = X_VISUAL_TYPE_ORDER_MAP.find(b);
    const bool hasA = ra != X_VISUAL_TYPE_ORDER_MAP.end(), hasB = rb != X_VISUAL_TYPE_ORDER_MAP.end();
    if (!hasA)
        return hasB ? 1 : 0;
    if (!hasB)
        return -1;
    return ra->second < rb->second ? -1 : (ra->second > rb->second ? 1 : 0);
}

bool IPlatformConfig::doesConfigMatchNativePixmap(const IPlatformConfig&, int32_t)
{
    return false;
}

namespace {
bool extensionListed(const std::vector<std::string>& extensions, const std::string& name)
{
    for (const auto& e : extensions)
        if (e == name)
            return true;
    return false;
}

// True when the configuration is excluded from querying this attribute
// because the display lacks the extension the query needs.
bool excludedByExtension(const std::vector<std::string>& extensions, int32_t eglAttribute)
{
    for (const auto& row : EXTENSION_EXCLUDED_ATTRIBUTES)
        if (row.second.count(eglAttribute) && !extensionListed(extensions, row.first))
            return true;
    return false;
}
} // namespace

// Relies on the names dpy and config in the enclosing function and returns nullptr from that
// function when the query fails. So it fits only functions returning a pointer, and nothing that
// needs manual release may be held where it is used.
#define QUERY_OR_REJECT(NAME, OUT)                                                                                     \
    do {                                                                                                               \
        const int code = glXGetFBConfigAttrib(dpy, config, NAME, &(OUT));                                              \
        if (code != 0) {                                                                                               \
            VORN_TRACE(LOG_EGL, "EGL: (%s %u) Could not get attribute " #NAME " from config %p due to %x",             \
                       "createEGLConfigObjectIfGLXConfigAcceptable", __LINE__, static_cast<void*>(config), code);      \
            return nullptr;                                                                                            \
        }                                                                                                              \
    } while (0)

// A null result means the configuration is unsuitable or could not be read, and the caller skips
// it. An exception from a converter passes through to the caller.
std::shared_ptr<Config> PlatformConfig::createEGLConfigObjectIfGLXConfigAcceptable(void* handle,
                                                                                   const IPlatformDisplay& display,
                                                                                   GLXFBConfig config)
{
    ::Display* dpy = display.getNativeHandle();
    int value = 0;
    // Only checks that the caveat can be read; its value is converted later through the table.
    QUERY_OR_REJECT(GLX_CONFIG_CAVEAT, value);
    int red = 0, green = 0, blue = 0;
    QUERY_OR_REJECT(GLX_RED_SIZE, red);
    QUERY_OR_REJECT(GLX_GREEN_SIZE, green);
    QUERY_OR_REJECT(GLX_BLUE_SIZE, blue);
    // Each colour channel needs 1 to 8 bits: 5-6-5 and 8-8-8 pass, while 10-10-10 is refused, as
    // is a configuration without colour channels.
    for (int size : {red, green, blue})
        if (size < 1 || size > 8)
            return nullptr;
    int drawableType = 0;
    QUERY_OR_REJECT(GLX_DRAWABLE_TYPE, drawableType);
    // Swapping has no effect on a single-buffered GLX window, so configurations that can draw to
    // windows must be double-buffered. Those for pixmaps or pbuffers only are not asked.
    if (drawableType & GLX_WINDOW_BIT) {
        int doubleBuffer = 0;
        QUERY_OR_REJECT(GLX_DOUBLEBUFFER, doubleBuffer);
        if (doubleBuffer == 0)
            return nullptr;
    }
    int renderType = 0;
    QUERY_OR_REJECT(GLX_RENDER_TYPE, renderType);
    // Drops configurations that support colour-index rendering but not RGBA.
    if (!(renderType & GLX_RGBA_BIT))
        return nullptr;
    int transparentType = 0;
    QUERY_OR_REJECT(GLX_TRANSPARENT_TYPE, transparentType);
    // Has to come before the table loop, where GLX_TRANSPARENT_TYPE_CONVERSION would throw on this
    // value and so end the whole enumeration instead of skipping one configuration.
    if (transparentType == GLX_TRANSPARENT_INDEX)
        return nullptr;
    int stereo = 0;
    QUERY_OR_REJECT(GLX_STEREO, stereo);
    if (stereo != 0)
        return nullptr;

    AttributeMap attributes;
    for (const auto& row : EGL_CONFIG_CONVERSIONS) {
        const GLXConfigConversion& conversion = row.second;
        if (conversion.glxAttribute == GLX_NONE) {
            attributes[row.first] = conversion.fixedValue;
            continue;
        }
        if (excludedByExtension(display.supportedExtensions(), row.first)) {
            // Converting 0 still gives the attribute an entry, so without GLX_ARB_multisample both
            // EGL_SAMPLES and EGL_SAMPLE_BUFFERS read 0.
            attributes[row.first] = conversion.converter(0);
            continue;
        }
        int glxValue = 0;
        const int code = glXGetFBConfigAttrib(dpy, config, conversion.glxAttribute, &glxValue);
        if (code != 0) {
            VORN_TRACE(LOG_EGL, "EGL: (%s %u) Could not get attribute %x from config %p due to %x",
                       "createEGLConfigObjectIfGLXConfigAcceptable", __LINE__, conversion.glxAttribute,
                       static_cast<void*>(config), code);
            return nullptr;
        }
        attributes[row.first] = conversion.converter(glxValue);
    }
    std::unique_ptr<IPlatformConfig> platformConfig(new PlatformConfig(config));
    return Config::createNative(handle, platformConfig, attributes);
}

// The list is built aside and swapped in at the end, so a false result leaves 'out' empty rather
// than half filled.
bool IPlatformConfig::getAllConfigs(const IPlatformDisplay& display, std::vector<std::shared_ptr<Config>>& out)
{
    ::Display* dpy = display.getNativeHandle();
    out.clear();
    int count = 0;
    GLXFBConfig* array = glXGetFBConfigs(dpy, XDefaultScreen(dpy), &count);
    // No configurations at all is a success with an empty list. This is tested before the null
    // check, since GLX may return a null array in that case.
    if (count <= 0) {
        if (array != nullptr)
            XFree(array);
        return true;
    }
    if (array == nullptr) {
        VORN_FATAL(LOG_EGL, "EGL: (%s %u) Unable to get GLX configs.", "getAllConfigs", __LINE__);
        return false;
    }
    std::vector<std::shared_ptr<Config>> working;
    // Counting from 1 keeps the first handle from being null. The handle follows the position in
    // the GLX array, so rejected entries leave gaps: if only array[0] and array[2] pass, the
    // handles are 1 and 3.
    for (int i = 1; i <= count; ++i) {
        try {
            auto config = PlatformConfig::createEGLConfigObjectIfGLXConfigAcceptable(
                reinterpret_cast<void*>(static_cast<uintptr_t>(i)), display, array[i - 1]);
            if (config)
                working.push_back(config);
        } catch (const std::out_of_range& e) {
            VORN_TRACE(LOG_EGL, "EGL: (%s %u) Rejected GLX config %p due to %s", "getAllConfigs", __LINE__,
                       static_cast<void*>(array[i - 1]), e.what());
            XFree(array);
            return false;
        }
    }
    PwixSupport::appendVirtual565ConfigsIfNeccessary<PlatformConfig>(working);
    out.swap(working);
    // Frees just the array. The GLXFBConfig handles stored in the PlatformConfig objects belong to
    // GLX and stay usable.
    XFree(array);
    return true;
}

template <typename PlatformConfigType>
void PwixSupport::appendVirtual565ConfigsIfNeccessary(std::vector<std::shared_ptr<Config>>& configs)
{
    // One 5-6-5 configuration with pbuffer support is enough to add nothing. One without the
    // pbuffer bit does not count.
    for (const auto& config : configs)
        if (config->getAttribute(EGL_RED_SIZE) == 5 && config->getAttribute(EGL_GREEN_SIZE) == 6 &&
            config->getAttribute(EGL_BLUE_SIZE) == 5 && (config->getAttribute(EGL_SURFACE_TYPE) & EGL_PBUFFER_BIT))
            return;
    // n is the number of configurations before any are added and k the number of virtual ones made
    // so far; together they form the handles below.
    const uintptr_t n = configs.size();
    uintptr_t k = 0;
    // Collected separately because adding to configs inside the loop over it could invalidate its
    // iterators.
    std::vector<std::shared_ptr<Config>> virtuals;
    for (const auto& config : configs) {
        // Alpha must be 8 too, so an 8-8-8 configuration without alpha gets no virtual twin.
        if (config->getAttribute(EGL_RED_SIZE) != 8 || config->getAttribute(EGL_GREEN_SIZE) != 8 ||
            config->getAttribute(EGL_BLUE_SIZE) != 8 || config->getAttribute(EGL_ALPHA_SIZE) != 8)
            continue;
        // The twin shares the GLX configuration of its source, so drawables made from it really
        // have 8 bits per channel; only the reported sizes differ.
        std::unique_ptr<IPlatformConfig> platformConfig(
            new PlatformConfigType(config->getPlatformConfig().getNativeHandle()));
        AttributeMap attributes;
        Config::cloneAttributes(config, attributes);
        attributes[EGL_RED_SIZE] = 5;
        attributes[EGL_GREEN_SIZE] = 6;
        attributes[EGL_BLUE_SIZE] = 5;
        attributes[EGL_ALPHA_SIZE] = 0;
        // With n = 20 the first handles are 4116, 4117 and 4118. The offset sets them apart from
        // the small handles counted from 1, and k grows only on success, so they have no gaps.
        auto made = Config::createNative(reinterpret_cast<void*>(4096 + n + k), platformConfig, attributes);
        if (made) {
            virtuals.push_back(made);
            ++k;
        }
    }
    configs.insert(configs.end(), virtuals.begin(), virtuals.end());
}

// The template body is visible only here and the header declares this instantiation extern, so
// other users of it link against this one.
template void PwixSupport::appendVirtual565ConfigsIfNeccessary<PlatformConfig>(
    std::vector<std::shared_ptr<Config>>& configs);

} // namespace egl
