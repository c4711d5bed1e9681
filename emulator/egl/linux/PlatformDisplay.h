#pragma once
#include <atomic>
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
    // True once the application closed a connection it lent us: nothing
    // may be sent on it any more, so its GLX objects are left to the server.
    virtual bool isConnectionClosed() const { return false; }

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
    bool isConnectionClosed() const override { return m_closed.load(std::memory_order_acquire); }

    // Called from Xlib while the application closes the connection.
    void markConnectionClosed() { m_closed.store(true, std::memory_order_release); }

private:
    _XDisplay* m_display;
    bool m_ownsConnection;
    std::vector<std::string> m_extensions;
    std::atomic<bool> m_closed{false};
    // The close hook registered on a connection the application owns.
    bool m_hasCloseHook = false;
    int m_closeHook = 0;
};

} // namespace egl
