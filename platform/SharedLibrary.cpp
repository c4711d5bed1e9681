#include "platform/SharedLibrary.h"
#include "platform/Shared.h"

#include <dlfcn.h>

namespace platform {

struct SharedLibrary::Impl {
    std::string name;
    void* handle = nullptr;

    static std::unique_ptr<Impl> factoryFirstBestFrom(const std::vector<std::string>& names)
    {
        auto impl = std::make_unique<Impl>();
        for (const std::string& n : names) {
            void* h = dlopen(n.c_str(), RTLD_NOW);
            if (h) {
                impl->name = n;
                impl->handle = h;
                break;
            }
            dlerror();
        }
        return impl;
    }
};

namespace {
void storeLoaderError(std::string* error)
{
    if (!error)
        return;
    const char* text = dlerror();
    *error = text ? text : "";
}
} // namespace

SharedLibrary::SharedLibrary(const std::string& name, std::string* error) : m_impl(std::make_unique<Impl>())
{
    m_impl->name = name;
    m_impl->handle = dlopen(name.c_str(), RTLD_NOW);
    if (!m_impl->handle)
        storeLoaderError(error);
}

SharedLibrary::SharedLibrary(const std::vector<std::string>& names) : m_impl(Impl::factoryFirstBestFrom(names)) {}

SharedLibrary::~SharedLibrary() = default;

bool SharedLibrary::isValid() const
{
    return m_impl->handle != nullptr;
}

const std::string& SharedLibrary::getSharedLibraryName() const
{
    return m_impl->name;
}

void* SharedLibrary::getPointer(const std::string& symbol, std::string* error) const
{
    if (!m_impl->handle)
        return nullptr;
    dlerror();
    void* p = dlsym(m_impl->handle, symbol.c_str());
    if (!p)
        storeLoaderError(error);
    return p;
}

std::string SharedLibrary::getFilename(const std::string& symbol, std::string* error) const
{
    void* p = getPointer(symbol, error);
    return p ? shared::getFilename(p) : std::string();
}

void SharedLibrary::release()
{
    if (m_impl->handle) {
        void* h = m_impl->handle;
        m_impl->handle = nullptr;
        dlclose(h);
    }
}

} // namespace platform
