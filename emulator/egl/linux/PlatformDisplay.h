#pragma once
#include <memory>
#include <string>
#include <vector>

struct _XDisplay;

namespace egl {

// One X display connection with the GLX facts the EGL layer needs.
class IPlatformDisplay {
public:
    virtual ~IPlatformDisplay() = default;
    virtual _XDisplay* getNativeHandle() const = 0;
    virtual bool initialize() = 0;
    virtual bool areSameDisplay(_XDisplay* other) const = 0;
    virtual const std::vector<std::string>& supportedExtensions() const = 0;

    static _XDisplay* getDefaultDisplay();
    static bool isValidNativeDisplay(_XDisplay* display);
    static void releaseDefaultDisplay(_XDisplay* display);
    static std::shared_ptr<IPlatformDisplay> createFromNativeHandle(_XDisplay* display, bool ownsConnection);
};

class PlatformDisplay : public IPlatformDisplay {
public:
    PlatformDisplay(_XDisplay* display, bool ownsConnection);
    ~PlatformDisplay() override;
    _XDisplay* getNativeHandle() const override { return m_display; }
    bool initialize() override;
    bool areSameDisplay(_XDisplay* other) const override;
    const std::vector<std::string>& supportedExtensions() const override { return m_extensions; }

private:
    _XDisplay* m_display;
    bool m_ownsConnection;
    std::vector<std::string> m_extensions;
};

} // namespace egl
