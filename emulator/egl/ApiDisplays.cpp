#include "egl/Api.h"
#include "egl/Display.h"
#include "egl/linux/PlatformDisplay.h"

#include <algorithm>

namespace egl {

const std::set<int> VALID_GET_CONFIG_ATTRIB_VALUES = {
    EGL_ALPHA_SIZE,           EGL_ALPHA_MASK_SIZE,       EGL_BIND_TO_TEXTURE_RGB,     EGL_BIND_TO_TEXTURE_RGBA,
    EGL_BLUE_SIZE,            EGL_BUFFER_SIZE,           EGL_COLOR_BUFFER_TYPE,       EGL_CONFIG_CAVEAT,
    EGL_CONFIG_ID,            EGL_CONFORMANT,            EGL_DEPTH_SIZE,              EGL_GREEN_SIZE,
    EGL_LEVEL,                EGL_LUMINANCE_SIZE,        EGL_MAX_PBUFFER_WIDTH,       EGL_MAX_PBUFFER_HEIGHT,
    EGL_MAX_PBUFFER_PIXELS,   EGL_MAX_SWAP_INTERVAL,     EGL_MIN_SWAP_INTERVAL,       EGL_NATIVE_RENDERABLE,
    EGL_NATIVE_VISUAL_ID,     EGL_NATIVE_VISUAL_TYPE,    EGL_RED_SIZE,                EGL_RENDERABLE_TYPE,
    EGL_SAMPLE_BUFFERS,       EGL_SAMPLES,               EGL_STENCIL_SIZE,            EGL_SURFACE_TYPE,
    EGL_TRANSPARENT_TYPE,     EGL_TRANSPARENT_RED_VALUE, EGL_TRANSPARENT_GREEN_VALUE, EGL_TRANSPARENT_BLUE_VALUE,
};

namespace {
// Hands out the first configurations that fit the caller's array.
EGLint copyConfigs(const Config::List& list, EGLConfig* configs, EGLint config_size)
{
    const size_t n = std::min(list.size(), static_cast<size_t>(config_size));
    for (size_t i = 0; i < n; ++i)
        configs[i] = list[i]->getEGLConfig();
    return static_cast<EGLint>(n);
}
} // namespace

EGLDisplay Api::eglGetDisplay(EGLNativeDisplayType display_id)
{
    _XDisplay* native = static_cast<_XDisplay*>(display_id);
    bool ownsConnection = false;
    if (native != nullptr) {
        if (!IPlatformDisplay::isValidNativeDisplay(native))
            return EGL_NO_DISPLAY;
    } else {
        native = IPlatformDisplay::getDefaultDisplay();
        if (native == nullptr)
            return EGL_NO_DISPLAY;
        ownsConnection = true;
    }
    platform::CriticalSection::Lock lock(displaysLock);
    for (auto& entry : displays) {
        if (entry.second->getPlatformDisplay().areSameDisplay(native)) {
            if (ownsConnection)
                IPlatformDisplay::releaseDefaultDisplay(native);
            return entry.first;
        }
    }
    std::shared_ptr<IPlatformDisplay> platformDisplay = IPlatformDisplay::createFromNativeHandle(native, ownsConnection);
    if (!platformDisplay) {
        if (ownsConnection)
            IPlatformDisplay::releaseDefaultDisplay(native);
        setError(EGL_BAD_ALLOC);
        return EGL_NO_DISPLAY;
    }
    void* handle = reinterpret_cast<void*>(++lastDisplayHandle);
    displays[handle] = Display::create(handle, platformDisplay, ownsConnection);
    platform::CriticalSection::Lock handlesLock(displayHandlesLock);
    displayHandles.insert(handle);
    return handle;
}

EGLBoolean Api::eglInitialize(EGLDisplay dpy, EGLint* major, EGLint* minor)
{
    std::shared_ptr<Display> display = getDisplayObjectFor(dpy);
    if (!display) {
        setError(EGL_BAD_DISPLAY);
        return EGL_FALSE;
    }
    if (!display->isInitialized() && !display->initialize()) {
        setError(EGL_NOT_INITIALIZED);
        return EGL_FALSE;
    }
    if (major != nullptr)
        *major = 1;
    if (minor != nullptr)
        *minor = 4;
    return EGL_TRUE;
}

// A terminated handle is dead for good (a deliberate difference from EGL,
// where eglInitialize revives it); eglGetDisplay issues a new one.
EGLBoolean Api::eglTerminate(EGLDisplay dpy)
{
    platform::CriticalSection::Lock lock(displaysLock);
    auto it = displays.find(dpy);
    if (it != displays.end()) {
        std::shared_ptr<Display> released = it->second;
        if (!released->isDeleted()) {
            released->setDeleted();
            displays.erase(it);
        }
        return EGL_TRUE;
    }
    platform::CriticalSection::Lock handlesLock(displayHandlesLock);
    if (displayHandles.count(dpy))
        return EGL_TRUE;
    setError(EGL_BAD_DISPLAY);
    return EGL_FALSE;
}

const char* Api::eglQueryString(EGLDisplay dpy, EGLint name)
{
    if (!validateDisplayAndSetError(dpy))
        return nullptr;
    switch (name) {
    case EGL_VENDOR: return "ZRV Limited";
    case EGL_VERSION: return "1.4";
    case EGL_EXTENSIONS: return extensionsString.c_str();
    case EGL_CLIENT_APIS: return "OpenGL_ES";
    default:
        setError(EGL_BAD_PARAMETER);
        return nullptr;
    }
}

EGLBoolean Api::eglGetConfigs(EGLDisplay dpy, EGLConfig* configs, EGLint config_size, EGLint* num_config)
{
    std::shared_ptr<Display> display = validateDisplayAndSetError(dpy);
    if (!display)
        return EGL_FALSE;
    if (num_config == nullptr || config_size < 0) {
        setError(EGL_BAD_PARAMETER);
        return EGL_FALSE;
    }
    const Config::List all = display->getAllConfigs();
    if (configs == nullptr) {
        *num_config = static_cast<EGLint>(all.size());
        return EGL_TRUE;
    }
    *num_config = copyConfigs(all, configs, config_size);
    return EGL_TRUE;
}

EGLBoolean Api::eglChooseConfig(EGLDisplay dpy, const EGLint* attrib_list, EGLConfig* configs, EGLint config_size,
                                EGLint* num_config)
{
    std::shared_ptr<Display> display = validateDisplayAndSetError(dpy);
    if (!display)
        return EGL_FALSE;
    if (num_config == nullptr || config_size < 0) {
        setError(EGL_BAD_PARAMETER);
        return EGL_FALSE;
    }
    auto requested = Config::createAttributesMapFromAttributesList(attrib_list);
    if (requested.first != EGL_SUCCESS) {
        setError(EGL_BAD_ATTRIBUTE);
        return EGL_FALSE;
    }
    const Config::List matching =
        Config::filterAllMatching(display->getAllConfigs(), requested.second, config_size > 0 && configs != nullptr);
    *num_config = configs != nullptr ? copyConfigs(matching, configs, config_size)
                                     : static_cast<EGLint>(matching.size());
    return EGL_TRUE;
}

EGLBoolean Api::eglGetConfigAttrib(EGLDisplay dpy, EGLConfig config, EGLint attribute, EGLint* value)
{
    std::shared_ptr<Display> display = validateDisplayAndSetError(dpy);
    if (!display)
        return EGL_FALSE;
    std::shared_ptr<Config> cfg = validateConfigAndSetError(*display, config);
    if (!cfg)
        return EGL_FALSE;
    if (!validateAttribute(VALID_GET_CONFIG_ATTRIB_VALUES, attribute))
        return EGL_FALSE;
    if (value == nullptr) {
        setError(EGL_BAD_PARAMETER);
        return EGL_FALSE;
    }
    *value = cfg->getAttribute(attribute);
    return EGL_TRUE;
}

} // namespace egl
