#pragma once
#include "egl/EGLTypes.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

typedef struct __GLXFBConfigRec* GLXFBConfig;

namespace egl {

class Config;
class IPlatformDisplay;

// The platform side of a configuration: one GLX frame-buffer configuration.
class IPlatformConfig {
public:
    virtual ~IPlatformConfig() = default;
    virtual GLXFBConfig getNativeHandle() const = 0;

    // Enumerates the default screen's GLX configurations, converts the
    // acceptable ones and adds the virtual 5-6-5 ones; the list is unsorted.
    static bool getAllConfigs(const IPlatformDisplay& display, std::vector<std::shared_ptr<Config>>& out);
    static int sortByVisualType(int a, int b);
    static bool doesConfigMatchNativePixmap(const IPlatformConfig& config, int32_t pixmap);
};

class PlatformConfig : public IPlatformConfig {
public:
    explicit PlatformConfig(GLXFBConfig config) : m_config(config) {}
    GLXFBConfig getNativeHandle() const override { return m_config; }

    static std::shared_ptr<Config> createEGLConfigObjectIfGLXConfigAcceptable(void* handle,
                                                                              const IPlatformDisplay& display,
                                                                              GLXFBConfig config);

private:
    GLXFBConfig m_config;
};

struct GLXConfigConversion {
    int32_t glxAttribute;
    std::function<int(int)> converter;
    int32_t fixedValue;
};

extern const std::map<int32_t, GLXConfigConversion> EGL_CONFIG_CONVERSIONS;
extern const std::map<std::string, std::set<int32_t>> EXTENSION_EXCLUDED_ATTRIBUTES;
extern const std::map<int, int> X_VISUAL_TYPE_ORDER_MAP;

int COPY_CONVERTER(int value);
int GLX_DRAWABLE_TYPE_CONVERSION(int value);
int GLX_X_RENDERABLE_CONVERSION(int value);
int GLX_X_VISUAL_TYPE_CONVERT(int value);
int GLX_TRANSPARENT_TYPE_CONVERSION(int value);
int GLX_CONFIG_CAVEAT_CONVERSION(int value);

struct PwixSupport {
    // Adds a virtual RGB 5-6-5 configuration for every RGBA 8888 one when
    // no 5-6-5 configuration with pbuffer support exists.
    template <typename PlatformConfigType>
    static void appendVirtual565ConfigsIfNeccessary(std::vector<std::shared_ptr<Config>>& configs);
};

extern template void PwixSupport::appendVirtual565ConfigsIfNeccessary<PlatformConfig>(
    std::vector<std::shared_ptr<Config>>& configs);

} // namespace egl
