#pragma once
#include "egl/Attribute.h"
#include "egl/linux/PlatformConfig.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace egl {

// One immutable EGL frame-buffer configuration: the handle the application
// sees, the GLX configuration behind it and its attribute values.
class Config {
public:
    virtual ~Config() = default;
    virtual void* getEGLConfig() const = 0;
    virtual int32_t getAttribute(int32_t attribute) const = 0;
    virtual const IPlatformConfig& getPlatformConfig() const = 0;
    virtual IPlatformConfig& getPlatformConfig() = 0;
    virtual std::string trace() const = 0;

    typedef std::vector<std::shared_ptr<Config>> List;

    // Null when the depth/stencil pair is not one the library offers; the
    // platform configuration then stays with the caller.
    static std::shared_ptr<Config> createNative(void* handle, std::unique_ptr<IPlatformConfig>& platformConfig,
                                                const AttributeMap& attributes);
    static void cloneAttributes(const std::shared_ptr<const Config>& source, AttributeMap& out);

    static std::pair<int32_t, AttributeMap> createAttributesMapFromAttributesList(const EGLint* list);
    static List filterAllMatching(const List& configs, const AttributeMap& request, bool sort);
    static void sortConfigsInPlace(List& configs, const AttributeMap* request);
};

class EGLConfigObjectImpl : public Config {
public:
    EGLConfigObjectImpl(void* handle, std::unique_ptr<IPlatformConfig>&& platformConfig,
                        const AttributeMap& attributes);
    void* getEGLConfig() const override { return m_handle; }
    int32_t getAttribute(int32_t attribute) const override;
    const IPlatformConfig& getPlatformConfig() const override { return *m_platformConfig; }
    IPlatformConfig& getPlatformConfig() override { return *m_platformConfig; }
    std::string trace() const override;

private:
    void* m_handle;
    std::unique_ptr<IPlatformConfig> m_platformConfig;
    AttributeMap m_attributes;
};

// (depth, stencil) pairs a configuration may have, in preference order.
extern const std::vector<std::pair<int32_t, int32_t>> ALLOWED_DEPTH_STENCIL_BUFFER_SIZES;

int sortRank(const std::pair<const int32_t, Attribute>& row, const Config& a, const Config& b, int32_t requested);
bool doesConfigMatchNativePixmap(const Config& config, int32_t pixmap);

} // namespace egl
