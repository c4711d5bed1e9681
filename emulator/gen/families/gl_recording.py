"""RecordingGLApi: a GLApiInterface for tests that records every call (name
and argument bits), returns scripted values and behaves like a driver's
error flag, with errors and missing functions that a test can inject.
"""

from genlib import banner
from families import _gl_desktop as gl

TARGET = "vorn_gl_recording"
INPUTS = [gl.LIST]
OUTPUTS = ["RecordingGLApi.h", "RecordingGLApi.cpp"]

HEADER_TOP = r'''#pragma once
#include "gl_native_proxy/GLApiInterface.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

namespace gles { namespace test {

// One call as the recording interface saw it. Each argument is kept as
// 64 bits: integers widened (signed ones with their sign), pointers and
// handles as addresses, a GLfloat as its 32-bit pattern, a GLdouble as its
// 64-bit pattern.
struct RecordedGLCall {
    std::string name;
    std::vector<uint64_t> args;

    int64_t asInt(std::size_t i) const { return static_cast<int64_t>(args.at(i)); }
    float asFloat(std::size_t i) const
    {
        uint32_t b = static_cast<uint32_t>(args.at(i));
        float f;
        std::memcpy(&f, &b, sizeof f);
        return f;
    }
    double asDouble(std::size_t i) const
    {
        uint64_t b = args.at(i);
        double d;
        std::memcpy(&d, &b, sizeof d);
        return d;
    }
    template <typename T>
    T* asPointer(std::size_t i) const
    {
        return reinterpret_cast<T*>(static_cast<uintptr_t>(args.at(i)));
    }
};

template <typename T>
inline uint64_t glArgBits(T value)
{
    if constexpr (std::is_pointer<T>::value) {
        return reinterpret_cast<uintptr_t>(value);
    } else if constexpr (std::is_same<T, float>::value) {
        uint32_t b;
        std::memcpy(&b, &value, sizeof b);
        return b;
    } else if constexpr (std::is_same<T, double>::value) {
        uint64_t b;
        std::memcpy(&b, &value, sizeof b);
        return b;
    } else if constexpr (std::is_signed<T>::value) {
        return static_cast<uint64_t>(static_cast<int64_t>(value));
    } else {
        return static_cast<uint64_t>(value);
    }
}

template <typename T>
inline T glResultFromBits(uint64_t bits)
{
    if constexpr (std::is_pointer<T>::value)
        return reinterpret_cast<T>(static_cast<uintptr_t>(bits));
    else
        return static_cast<T>(bits);
}

class RecordingGLApi : public GLApiInterface {
public:
    RecordingGLApi() = default;
    ~RecordingGLApi() override = default;

    // Every call that reached this interface, in order, glGetError included.
    std::vector<RecordedGLCall> calls;
    // What hasVersion and hasExtension answer true for.
    std::set<int> versions;
    std::set<std::string> extensions;

    std::vector<std::string> callNames() const;
    std::size_t count(const std::string& name) const;

    // The named function returns these bits (converted to its result type)
    // instead of 0; for glGetError this replaces the error flag.
    void setResult(const std::string& name, uint64_t bits) { results[name] = bits; }
    // Runs after the call is recorded: fills output arguments and the like.
    void setHandler(const std::string& name, std::function<void(const RecordedGLCall&)> handler)
    {
        handlers[name] = std::move(handler);
    }
    // Each call of the named function raises `error`, as a driver sets its
    // flag: the first error stays until glGetError reads and clears it.
    void failWith(const std::string& name, GLenum error) { failures[name] = error; }
    // Raises `error` now.
    void raiseError(GLenum error);
    GLenum pendingError() const { return errorFlag; }
    // The named function throws std::bad_function_call without being
    // recorded, as one the desktop library lacks.
    void setMissing(const std::string& name) { missing.insert(name); }

    bool hasVersion(int version) const override { return versions.count(version) != 0; }
    bool hasExtension(const std::string& name) const override { return extensions.count(name) != 0; }

'''

HEADER_BOTTOM = r'''
private:
    uint64_t invoke(const char* name, std::vector<uint64_t>&& args);

    std::map<std::string, uint64_t> results;
    std::map<std::string, std::function<void(const RecordedGLCall&)>> handlers;
    std::map<std::string, GLenum> failures;
    std::set<std::string> missing;
    GLenum errorFlag = 0;
};

}} // namespace gles::test
'''

SOURCE_TOP = r'''#include "gl_recording/RecordingGLApi.h"

#include <functional>

namespace gles { namespace test {

std::vector<std::string> RecordingGLApi::callNames() const
{
    std::vector<std::string> names;
    for (const RecordedGLCall& c : calls)
        names.push_back(c.name);
    return names;
}

std::size_t RecordingGLApi::count(const std::string& name) const
{
    std::size_t n = 0;
    for (const RecordedGLCall& c : calls)
        n += c.name == name;
    return n;
}

void RecordingGLApi::raiseError(GLenum error)
{
    if (errorFlag == 0)
        errorFlag = error;
}

uint64_t RecordingGLApi::invoke(const char* name, std::vector<uint64_t>&& args)
{
    const std::string key(name);
    if (missing.count(key))
        throw std::bad_function_call();
    calls.push_back(RecordedGLCall{key, std::move(args)});
    auto failure = failures.find(key);
    if (failure != failures.end())
        raiseError(failure->second);
    auto handler = handlers.find(key);
    if (handler != handlers.end())
        handler->second(calls.back());
    auto result = results.find(key);
    return result == results.end() ? 0 : result->second;
}

'''


def generate(ctx):
    funcs = gl.load(ctx)
    h = [banner("gl_recording"), HEADER_TOP]
    for f in funcs:
        h.append("    %s %s(%s) override;\n" % (f.ret, f.name, f.decl_params()))
    h.append(HEADER_BOTTOM)
    s = [banner("gl_recording"), SOURCE_TOP]
    for f in funcs:
        bits = ", ".join("glArgBits(%s)" % p.name for p in f.params)
        s.append("%s RecordingGLApi::%s(%s)\n{\n" % (f.ret, f.name, f.decl_params()))
        if f.name == "glGetError":
            s.append('    const uint64_t scripted = invoke("glGetError", {});\n'
                     '    if (results.count("glGetError"))\n        return static_cast<GLenum>(scripted);\n'
                     "    const GLenum error = errorFlag;\n    errorFlag = 0;\n    return error;\n}\n\n")
            continue
        call = 'invoke("%s", {%s})' % (f.name, bits)
        if f.ret == "void":
            s.append("    %s;\n}\n\n" % call)
        else:
            s.append("    return glResultFromBits<%s>(%s);\n}\n\n" % (f.ret, call))
    s.append("}} // namespace gles::test\n")
    return {"RecordingGLApi.h": "".join(h), "RecordingGLApi.cpp": "".join(s)}
