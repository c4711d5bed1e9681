#include "checker/checks/header_check.h"

#include <functional>
#include <map>
#include <vector>

#include "checker/checks/header_parser.h"

namespace check {

namespace {

const std::vector<std::string> filesToCheck = {"EGL/egl.h", "GLES2/gl2.h", "GLES3/gl3.h", "GLES3/gl31.h"};

using Entries = std::map<std::string, std::string>;

// Message makers of one map: both texts differ, only in the package, only in
// the system. Arguments: name, package text, system text, package path,
// system path.
struct Messages {
    std::function<std::string(const std::string&, const std::string&, const std::string&,
                              const std::string&, const std::string&)>
        different, packageOnly, systemOnly;
};

const Messages defineMessages{
    [](auto& n, auto& vp, auto& vs, auto& pp, auto& ps) {
        return "define: " + n + " = " + vp + " in " + pp + " but = " + vs + " in " + ps;
    },
    [](auto& n, auto& vp, auto&, auto& pp, auto& ps) {
        return "define: " + n + " = " + vp + " is in " + pp + " but not in " + ps;
    },
    [](auto& n, auto&, auto& vs, auto& pp, auto& ps) {
        return "define: " + n + " = " + vs + " is in " + ps + " but not in " + pp;
    }};

const Messages typeMessages{
    [](auto& n, auto& vp, auto& vs, auto& pp, auto& ps) {
        return "type: " + n + " = " + vp + " in " + pp + " but  = " + vs + " in " + ps;
    },
    [](auto& n, auto& vp, auto&, auto& pp, auto& ps) {
        return "type: " + n + " = " + vp + " is in " + pp + " but not in " + ps;
    },
    [](auto& n, auto&, auto& vs, auto& pp, auto& ps) {
        return "type: " + n + " = " + vs + " is in " + ps + " but not in " + pp;
    }};

const Messages symbolMessages{
    [](auto& n, auto& vp, auto& vs, auto& pp, auto& ps) {
        return "symbol: " + n + " has type " + vp + " in " + pp + " but " + vs + " in " + ps;
    },
    [](auto& n, auto&, auto&, auto& pp, auto& ps) { return "symbol: " + n + " is in " + pp + " but not in " + ps; },
    [](auto& n, auto&, auto&, auto& pp, auto& ps) { return "symbol: " + n + " is in " + ps + " but not in " + pp; }};

void compare(const Entries& package, const Entries& system, const std::string& packagePath,
             const std::string& systemPath, const Messages& messages, CheckResults& results)
{
    static const std::string none;
    for (const auto& [name, text] : package) {
        auto other = system.find(name);
        if (other == system.end())
            results.addResult(CheckResults::INFO, messages.packageOnly(name, text, none, packagePath, systemPath), "");
        else if (other->second != text)
            results.addResult(CheckResults::WARN,
                              messages.different(name, text, other->second, packagePath, systemPath), "");
    }
    for (const auto& [name, text] : system) {
        if (!package.count(name))
            results.addResult(CheckResults::INFO, messages.systemOnly(name, none, text, packagePath, systemPath), "");
    }
}

} // namespace

HeaderCheck::HeaderCheck() : checkResults(std::make_shared<CheckResults>("header")) {}

void HeaderCheck::execute(const std::string& root)
{
    const std::vector<std::string> packageList = {root + "/include", systemInclude};
    const std::vector<std::string> systemList = {systemInclude};
    for (const auto& relative : filesToCheck) {
        HeaderFile package, system;
        std::string packagePath = parseHeaderFile(relative, packageList, &package);
        std::string systemPath = parseHeaderFile(relative, systemList, &system);
        if (packagePath.empty() || systemPath.empty())
            continue;
        compare(package.defines, system.defines, packagePath, systemPath, defineMessages, *checkResults);
        compare(package.types, system.types, packagePath, systemPath, typeMessages, *checkResults);
        compare(package.symbols, system.symbols, packagePath, systemPath, symbolMessages, *checkResults);
    }
}

} // namespace check
