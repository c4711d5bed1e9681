#pragma once
#include <memory>
#include <set>
#include <string>

namespace egl {

// The EGL extensions the library announces; all are always enabled.
class Extensions {
public:
    virtual ~Extensions() = default;
    virtual bool isEnabled(const std::string& name) const;
    virtual std::string getExtensionsString() const;

    static std::unique_ptr<Extensions> create();
    static const std::set<std::string> SUPPORTED_EXTENSIONS;
};

} // namespace egl
