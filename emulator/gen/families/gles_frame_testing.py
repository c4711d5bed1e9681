"""Test helpers of the OpenGL ES entry frame: a GLES32ApiInterface that
records every call (name, argument bits, the version set it was checked
against) and one case per export, which calls the export with arguments of
telling bit patterns (NaN payloads, negative zero, 64-bit values, odd
GLboolean bytes, made-up pointers) and knows the bits the entry point must
receive and the failure value the wrapper must return.
"""

from genlib import banner
from families import _gles as gles
from families import gles3x_proxy as frame

TARGET = "vorn_gles_frame_testing"
INPUTS = [gles.LIST, gles.DECLARATIONS, gles.HANDWRITTEN]
# The wrappers' layout lives in the frame's module (emulator/gen/families/gles3x_proxy.py).
OUTPUTS = ["RecordingGlesApi.h", "RecordingGlesApi.cpp", "FrameCases.h", "FrameCases.cpp", "ApiCases.h",
           "ApiCases.cpp"]

HEADER = r'''#pragma once
%(banner)s
#include "gles3x_proxy/GLES32ApiInterface.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace gles { namespace test {

// Bits of an argument or result, widened to 64: integers with their sign,
// pointers as addresses, a GLfloat as its 32-bit pattern.
template <typename T>
inline uint64_t frameBits(T value)
{
    if constexpr (std::is_pointer<T>::value) {
        return reinterpret_cast<uintptr_t>(value);
    } else if constexpr (std::is_same<T, float>::value) {
        uint32_t b;
        std::memcpy(&b, &value, sizeof b);
        return b;
    } else if constexpr (std::is_signed<T>::value) {
        return static_cast<uint64_t>(static_cast<int64_t>(value));
    } else {
        return static_cast<uint64_t>(value);
    }
}

template <typename T>
inline T frameValue(uint64_t bits)
{
    if constexpr (std::is_pointer<T>::value) {
        return reinterpret_cast<T>(static_cast<uintptr_t>(bits));
    } else if constexpr (std::is_same<T, float>::value) {
        uint32_t b = static_cast<uint32_t>(bits);
        float f;
        std::memcpy(&f, &b, sizeof f);
        return f;
    } else {
        return static_cast<T>(bits);
    }
}

struct RecordedGlesCall {
    std::string name;
    std::vector<uint64_t> args;
};

// Stands in for the API object of a context. The version check records the
// set it was given and admits (or refuses with a std::runtime_error when
// refuseVersions is set); every entry point records its call, runs
// beforeEntry (which may throw) and returns the bits of resultFor(name).
class RecordingGlesApi : public GLES32ApiInterface {
public:
    std::vector<RecordedGlesCall> calls;
    std::vector<std::vector<unsigned int>> versionChecks;
    bool refuseVersions = false;
    std::function<void(const std::string&)> beforeEntry;
    std::function<uint64_t(const std::string&)> resultFor;
    // When set, decides the version check in place of refuseVersions.
    std::function<bool(const std::vector<unsigned int>&)> versionGate;

    bool checkAndThrowInUnsupportedAPIVersion(const std::vector<unsigned int>& versions) override
    {
        versionChecks.push_back(versions);
        if (versionGate)
            return versionGate(versions);
        if (refuseVersions)
            throw std::runtime_error("refused by the recording API");
        return true;
    }
    bool hasVersion(int) const override { return false; }
    bool hasExtension(const std::string&) const override { return false; }
    unsigned int get_target_version() const override { return 32; }
    bool throw_on_invalid_versions() const override { return true; }

%(members)s
private:
    uint64_t record(const char* name, std::vector<uint64_t> args);
};

}} // namespace gles::test
'''


def member_decls(funcs):
    return "\n".join("    %s %s(%s) override;" % (f.ret, f.name, f.decl_params()) for f in funcs)


def recording_source(funcs):
    out = [banner("gles_frame_testing"), '#include "gles_frame_testing/RecordingGlesApi.h"', "",
           "namespace gles { namespace test {", "",
           "uint64_t RecordingGlesApi::record(const char* name, std::vector<uint64_t> args)",
           "{",
           "    calls.push_back({name, std::move(args)});",
           "    if (beforeEntry)",
           "        beforeEntry(name);",
           "    return resultFor ? resultFor(name) : 0;",
           "}", ""]
    for f in funcs:
        args = ", ".join("frameBits(%s)" % p.name for p in f.params)
        call = 'record("%s", {%s})' % (f.name, args)
        body = "    %s;" % call if f.is_void() else "    return frameValue<%s>(%s);" % (f.ret, call)
        out += ["%s RecordingGlesApi::%s(%s)" % (f.ret, f.name, f.decl_params()), "{", body, "}", ""]
    out += ["}} // namespace gles::test", ""]
    return "\n".join(out)


CASES_HEADER = r'''#pragma once
%(banner)s
#include <cstdint>
#include <string>
#include <vector>

namespace gles { namespace test {

// One emulGLESv2_ export of the library.
struct FrameCase {
    const char* exportName;      // without the emulGLESv2_ prefix
    const char* entryPoint;      // the wrapper and API operation it reaches
    unsigned int introduced;     // 20, 30, 31, 32; 0 for an extension function
    bool hasResult;
    uint64_t failureBits;        // what the wrapper returns after a caught exception
    uint64_t (*callExport)();    // calls the export with the case's arguments
    std::vector<uint64_t> expectedArgs; // the bits the entry point must see
    unsigned int traceLine;      // lines of the wrapper's log statements in
    unsigned int exceptionLine;  // its generated source
    unsigned int otherExceptionLine;
    const char* signature;       // the wrapper's signature, as its log records carry it
    void (*wrapper)();           // the address of GLES::<entryPoint>
};

// The source path the wrappers' log records carry.
extern const char* const FRAME_SOURCE_NAME;

const std::vector<FrameCase>& frameCases();

// The distinct result the recording API hands back for an entry point, cut
// to that entry point's result type by the wrapper.
uint64_t frameResultBits(const std::string& entryPoint);

}} // namespace gles::test
'''

SEED = r'''
namespace {

// Argument of a telling bit pattern for parameter slot 'salt'.
template <typename T>
T seed(unsigned salt)
{
    if constexpr (std::is_pointer<T>::value) {
        return reinterpret_cast<T>(static_cast<uintptr_t>(0x7f0000001000ull + salt * 0x18ull));
    } else if constexpr (std::is_same<T, float>::value) {
        static const uint32_t patterns[] = {0x7fa00001u, 0x80000000u, 0xff800000u, 0x00000001u, 0x3fc00000u};
        return frameValue<float>(patterns[salt %% 5] ^ ((salt %% 5) == 4 ? salt : 0u));
    } else if constexpr (sizeof(T) == 1) {
        return static_cast<T>(0x81u + salt * 0x2bu);
    } else if constexpr (sizeof(T) == 8) {
        return static_cast<T>(0x8000000180000000ull + salt * 0x100000001ull);
    } else {
        return static_cast<T>(0x80000003u + salt * 0x10001u);
    }
}

template <typename T>
uint64_t resultOf(unsigned salt)
{
    return frameBits(seed<T>(salt));
}

} // namespace
'''


def signature(f):
    """The wrapper's signature as the compiler spells it: a GLsync result
    shows its underlying pointer type, a GLsync parameter keeps its name."""
    ret = "__GLsync*" if f.ret == "GLsync" else f.ret
    return "%s GLES::%s(%s)" % (ret, f.name, f.types_only())


def cases_source(funcs):
    out = [banner("gles_frame_testing"), '#include "gles_frame_testing/FrameCases.h"',
           '#include "gles_frame_testing/RecordingGlesApi.h"', "",
           '#include "gles/GLESTypes.h"', '#include "gles3x_proxy/gles3x_proxy.h"', "",
           "#include <map>", "#include <type_traits>", "",
           'extern "C" {']
    for f in funcs:
        for e in f.exports():
            out.append("%s emulGLESv2_%s(%s);" % (f.ret, e, f.decl_params()))
    out += ['} // extern "C"', "", "namespace gles { namespace test {", SEED.replace("%%", "%"), "namespace {", ""]
    index = 0
    wrapper_index = -1
    result_salts = []
    case_rows = []
    for i, f in enumerate(funcs):
        if not f.is_void():
            result_salts.append((f.name, f.ret, 1000 + i))
        if f.wrapped:
            wrapper_index += 1
        first = frame.FIRST_WRAPPER_LINE + wrapper_index * frame.WRAPPER_LINES
        lines = "%d, %d, %d" % (first + frame.TRACE_OFFSET, first + frame.STD_EXCEPTION_OFFSET,
                                first + frame.OTHER_EXCEPTION_OFFSET)
        for e in f.exports():
            index += 1
            salt0 = index * 16
            args = ", ".join("seed<%s>(%d)" % (p.type, salt0 + k) for k, p in enumerate(f.params))
            expect = ", ".join("frameBits(seed<%s>(%d))" % (p.type, salt0 + k) for k, p in enumerate(f.params))
            call = "emulGLESv2_%s(%s)" % (e, args)
            if f.is_void():
                body = "    %s;\n    return 0;" % call
            else:
                body = "    return frameBits(%s);" % call
            out += ["uint64_t call_%s()" % e, "{", body, "}", ""]
            if f.is_void():
                failure = "0"
            else:
                failure = "frameBits(static_cast<%s>(%s))" % (f.ret, f.failure_expr())
            case_rows.append('        {"%s", "%s", %s, %s, %s, &call_%s, {%s}, %s, "%s",'
                             ' reinterpret_cast<void (*)()>(&GLES::%s)},'
                             % (e, f.name, 0 if f.introduced == "ext" else f.introduced,
                                "false" if f.is_void() else "true", failure, e, expect, lines,
                                signature(f), f.name))
    out += ["} // namespace", "",
            'const char* const FRAME_SOURCE_NAME = "%s";' % frame.SOURCE_NAME, "",
            "const std::vector<FrameCase>& frameCases()", "{",
            "    static const std::vector<FrameCase> cases = {"] + case_rows + [
            "    };", "    return cases;", "}", "",
            "uint64_t frameResultBits(const std::string& entryPoint)", "{",
            "    static const std::map<std::string, uint64_t> results = {"]
    for name, ret, salt in result_salts:
        out.append('        {"%s", resultOf<%s>(%d)},' % (name, ret, salt))
    out += ["    };", "    auto it = results.find(entryPoint);",
            "    return it == results.end() ? 0 : it->second;", "}", "",
            "}} // namespace gles::test", ""]
    return "\n".join(out)


def generate(ctx):
    funcs = gles.load(ctx)
    b = banner("gles_frame_testing")
    return {
        "RecordingGlesApi.h": HEADER % {"banner": b, "members": member_decls(funcs)},
        "RecordingGlesApi.cpp": recording_source(funcs),
        "FrameCases.h": CASES_HEADER % {"banner": b},
        "FrameCases.cpp": cases_source(funcs),
        "ApiCases.h": API_CASES_HEADER % {"banner": b, "members": spy_members(funcs)},
        "ApiCases.cpp": api_cases_source(funcs),
    }


API_CASES_HEADER = r"""#pragma once
%(banner)s
#include "gles3x_proxy/GLES32Api.h"
#include "gles_frame_testing/RecordingGlesApi.h"

#include <cstdint>
#include <vector>

namespace gles { namespace test {

// One entry point of GLES32ApiInterface, called directly on an API object.
struct ApiCase {
    const char* name;
    const char* kind;            // "stub", "forward", "handwritten" or "pending"
    const char* stubExtension;   // the extension a stub reports, else null
    const char* forwardTarget;   // the entry point a forwarder calls, else null
    bool wrapped;                // has an entry wrapper and an export
    bool hasResult;
    uint64_t failureBits;        // the wrapper's failure value
    uint64_t (*call)(GLES32ApiInterface& api); // with telling arguments
    std::vector<uint64_t> args;  // their bits
};

const std::vector<ApiCase>& apiCases();

// A GLES32Api whose forwarding targets only record their calls.
class ForwardSpy : public GLES32Api {
public:
    using GLES32Api::GLES32Api;
    std::vector<RecordedGlesCall> calls;

%(members)s
};

}} // namespace gles::test
"""


def api_cases_source(funcs):
    by_name = {f.name: f for f in funcs}
    targets = sorted(set(f.forward for f in funcs if f.forward))
    out = [banner("gles_frame_testing"), '#include "gles_frame_testing/ApiCases.h"', "",
           "#include <type_traits>", "", "namespace gles { namespace test {", SEED.replace("%%", "%"),
           "namespace {", ""]
    rows = []
    for i, f in enumerate(funcs):
        salt0 = 20000 + i * 16
        args = ", ".join("seed<%s>(%d)" % (p.type, salt0 + k) for k, p in enumerate(f.params))
        bits = ", ".join("frameBits(seed<%s>(%d))" % (p.type, salt0 + k) for k, p in enumerate(f.params))
        call = "api.%s(%s)" % (f.name, args)
        body = "    %s;\n    return 0;" % call if f.is_void() else "    return frameBits(%s);" % call
        out += ["uint64_t api_%s(GLES32ApiInterface& api)" % f.name, "{", body, "}", ""]
        failure = "0" if f.is_void() else "frameBits(static_cast<%s>(%s))" % (f.ret, f.failure_expr())
        rows.append('        {"%s", "%s", %s, %s, %s, %s, %s, &api_%s, {%s}},'
                    % (f.name, f.kind(), '"%s"' % f.stub if f.kind() == "stub" else "nullptr",
                       '"%s"' % f.forward if f.forward else "nullptr", "true" if f.wrapped else "false",
                       "false" if f.is_void() else "true", failure, f.name, bits))
    out += ["} // namespace", "", "const std::vector<ApiCase>& apiCases()", "{",
            "    static const std::vector<ApiCase> cases = {"] + rows + ["    };", "    return cases;", "}", ""]
    for t in targets:
        f = by_name[t]
        args = ", ".join("frameBits(%s)" % p.name for p in f.params)
        out += ["%s ForwardSpy::%s(%s)" % (f.ret, f.name, f.decl_params()), "{",
                '    calls.push_back({"%s", {%s}});' % (f.name, args)]
        if not f.is_void():
            out.append("    return frameValue<%s>(0x5a);" % f.ret)
        out += ["}", ""]
    out += ["}} // namespace gles::test", ""]
    return "\n".join(out)


def spy_members(funcs):
    by_name = {f.name: f for f in funcs}
    targets = sorted(set(f.forward for f in funcs if f.forward))
    return "\n".join("    %s %s(%s) override;" % (by_name[t].ret, t, by_name[t].decl_params()) for t in targets)
