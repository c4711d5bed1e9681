#pragma once
#include <memory>
#include <string>
#include <vector>

namespace platform {

class SharedLibraryIntf {
public:
    virtual bool isValid() const = 0;
    virtual const std::string& getSharedLibraryName() const = 0;
    virtual std::string getFilename(const std::string& symbol, std::string* error) const = 0;
    virtual void* getPointer(const std::string& symbol, std::string* error) const = 0;
    virtual void release() = 0;
    virtual ~SharedLibraryIntf() = default;
};

// One dlopen handle. Destruction never closes the library: pointers taken
// from it stay valid until the process ends unless release() was called.
class SharedLibrary : public SharedLibraryIntf {
public:
    SharedLibrary(const std::string& name, std::string* error);
    explicit SharedLibrary(const std::vector<std::string>& names);
    ~SharedLibrary() override;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool isValid() const override;
    const std::string& getSharedLibraryName() const override;
    std::string getFilename(const std::string& symbol, std::string* error) const override;
    void* getPointer(const std::string& symbol, std::string* error) const override;
    void release() override;

    struct Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
