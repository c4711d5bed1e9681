#pragma once
// An in-process stand-in for the desktop GL library: it answers every name
// with a harmless address except those it is told to lack, lets tests plant
// real functions under chosen names, and records what it was asked.
#include "platform/SharedLibrary.h"

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn { namespace test {

class FakeGLLibrary : public platform::SharedLibraryIntf {
public:
    explicit FakeGLLibrary(std::string name = "libFakeGL.so", bool offersAll = true)
        : m_name(std::move(name)), m_offersAll(offersAll)
    {
    }

    std::set<std::string> lacking;
    // Asking for this symbol, or for the name when set, throws.
    std::string throwOnSymbol;
    bool throwOnName = false;
    std::map<std::string, void*> planted;
    // "ptr <name> <null|error>" per address query, "name" per name query.
    mutable std::vector<std::string> queries;

    bool isValid() const override { return m_offersAll; }
    const std::string& getSharedLibraryName() const override
    {
        queries.push_back("name");
        if (throwOnName)
            throw std::runtime_error("library name unavailable");
        return m_name;
    }
    std::string getFilename(const std::string&, std::string*) const override { return ""; }
    void* getPointer(const std::string& symbol, std::string* error) const override
    {
        queries.push_back("ptr " + symbol + (error ? " error" : " null"));
        if (symbol == throwOnSymbol)
            throw std::runtime_error("lookup failed");
        auto p = planted.find(symbol);
        if (p != planted.end())
            return p->second;
        if (!m_offersAll || lacking.count(symbol))
            return nullptr;
        return reinterpret_cast<void*>(&neverCalled);
    }
    void release() override {}

private:
    static void neverCalled() {}
    std::string m_name;
    bool m_offersAll;
};

}} // namespace vorn::test
