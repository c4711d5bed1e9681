"""The OpenGL ES entry frame: GLES32ApiInterface, the declaration of
gles::GLES32Api, the guarded GLES:: wrappers with their version sets, the
emulGLESv2_ exports, the generated entry points of gles::GLES32Api (defaults
of the ones not written yet, ES 3.2 forwarders, unsupported-extension stubs)
and the table that eglGetProcAddress reads.
"""

from genlib import GenerationError, banner
from families import _gles as gles
from families import egl_proxy

INPUTS = [gles.LIST, gles.DECLARATIONS, gles.HANDWRITTEN, "egl.list"] + egl_proxy.EGL_HEADERS
OUTPUTS = ["GLES32ApiInterface.h", "GLES32Api.h", "gles3x_proxy.h", "gles3x_proxy.cpp",
           "GLES32ApiGenerated.cpp", "gles20_stubs.cpp", "ProcTable.h", "ProcTable.cpp"]

# The wrappers are the callers of the entry points, and a caller's limit
# decides at the optimising link whether a callee from another source is
# inlined: the default left most entry points called, the call adding a
# frame, a second trace test and the moves of the arguments to every ES call.
# Only this file's wrappers are given the higher limit.
COMPILE_OPTIONS = {"gles3x_proxy.cpp": ["--param=max-inline-insns-auto=250"]}

SOURCE_NAME = "build/emulator/gen/generated/gles3x_proxy"
EXPECTED_PROC_ROWS = 587

# Layout of gles3x_proxy.cpp: every wrapper takes WRAPPER_LINES lines and the
# first one starts at FIRST_WRAPPER_LINE, so the line of any log statement
# follows from the wrapper's index (the tests rely on it).
FIRST_WRAPPER_LINE = 60
WRAPPER_LINES = 25
TRACE_OFFSET = 7
STD_EXCEPTION_OFFSET = 14
OTHER_EXCEPTION_OFFSET = 19

TYPES_INCLUDE = '#include "gles/GLESTypes.h"'


def interface_header(funcs):
    out = ["#pragma once", banner("gles3x_proxy"), TYPES_INCLUDE, "",
           "#include <string>", "#include <vector>", "",
           "// The OpenGL ES API of one context: the frame operations and one",
           "// operation per entry point, in the order of the generator's list.",
           "class GLES32ApiInterface {", "public:",
           "    virtual ~GLES32ApiInterface() {}",
           "    virtual bool checkAndThrowInUnsupportedAPIVersion(const std::vector<unsigned int>& versions) = 0;",
           "    virtual bool hasVersion(int version) const = 0;",
           "    virtual bool hasExtension(const std::string& name) const = 0;"]
    for f in funcs:
        out.append("    virtual %s %s(%s) = 0;" % (f.ret, f.name, f.decl_params()))
    out += ["    virtual unsigned int get_target_version() const = 0;",
            "    virtual bool throw_on_invalid_versions() const = 0;",
            "};", ""]
    return "\n".join(out)


def api_header(funcs):
    out = ["#pragma once", banner("gles3x_proxy"),
           '#include "gles3x_proxy/GLES32ApiInterface.h"',
           '#include "gles/IGlesApiProvider.h"', "",
           "namespace gles {", "",
           "class ContextImpl;",
           "class IGlesContext;", "",
           "// The one implementation of GLES32ApiInterface, one object per context.",
           "// Its entry points are defined in hand-written sources when",
           "// lists/gles_handwritten.list names them; every other one is generated:",
           "// a stub of an unsupported extension, a forwarder of an ES 3.2 core name,",
           "// or a default that reports the function as not available yet.",
           "class GLES32Api : public GLES32ApiInterface, public virtual IGlesApiProvider {",
           "public:",
           "    explicit GLES32Api(IGlesContext& context);",
           "    // getGlesApi hands out 'api' instead of this object.",
           "    GLES32Api(IGlesContext& context, GLES32ApiInterface& api);",
           "    ~GLES32Api() override;", "",
           "    bool checkAndThrowInUnsupportedAPIVersion(const std::vector<unsigned int>& versions) override;",
           "    bool hasVersion(int version) const override;",
           "    bool hasExtension(const std::string& name) const override;", ""]
    for f in funcs:
        out.append("    %s %s(%s) override;" % (f.ret, f.name, f.decl_params()))
    out += ["",
            "    unsigned int get_target_version() const override;",
            "    bool throw_on_invalid_versions() const override;",
            "    GLES32ApiInterface& getGlesApi() override;", "",
            "    IGlesContext& getContext() const { return m_context; }",
            "    // Whether the context is the library's own (a ContextImpl).",
            "    bool overOwnContext() const { return m_impl != nullptr; }",
            "    ContextImpl* ownContext() const { return m_impl; }", "",
            "protected:",
            "    IGlesContext& m_context;",
            "    GLES32ApiInterface& m_api;",
            "    // m_context when it is the library's own context, else null: the",
            "    // hottest entry points read its state without virtual calls.",
            "    ContextImpl* const m_impl;",
            "};", "",
            "// Records GL_INVALID_OPERATION through the error path for an entry point",
            "// that this build does not implement yet.",
            "void reportEntryPointNotAvailable(IGlesContext& context, const char* function);", "",
            "} // namespace gles", ""]
    return "\n".join(out)


def wrapper_header(funcs):
    out = ["#pragma once", banner("gles3x_proxy"), TYPES_INCLUDE, "",
           "// The entry wrappers of the OpenGL ES functions; the emulGLESv2_ exports",
           "// jump to them and eglGetProcAddress hands them out.",
           "namespace GLES {"]
    for f in funcs:
        if f.wrapped:
            out.append("%s %s(%s);" % (f.ret, f.name, f.decl_params()))
    out += ["} // namespace GLES", ""]
    return "\n".join(out)


VERSION_BITS = {
    "x__versions_20_30_31_32": "egl::CALL_20_30_31_32",
    "x__versions_30_31_32": "egl::CALL_30_31_32",
    "x__versions_31_32": "egl::CALL_31_32",
    "x__versions_32": "egl::CALL_32",
}


def wrapper_lines(f):
    n = f.name
    if f.is_core():
        bit = VERSION_BITS[f.version_set()]
        gate = "&x__versions_GLES32Api::%s" % f.version_set()
    else:
        bit = "egl::CALL_ANY"
        gate = "nullptr"
    if f.is_core():
        # Only the library's own API object over its own context, whose error
        # proxy is over the native interface, admits a version set (see
        # egl::CallCache), so a hit calls its operation without the vtable.
        cached = "cachedOwnApi().gles::GLES32Api::%s(%s)" % (n, f.arg_names())
    else:
        cached = "egl::callCache.api->%s(%s)" % (n, f.arg_names())
    lines = [
        "%s %s(%s)" % (f.ret, n, f.decl_params()),
        "{",
        "    try {",
        "        if (__builtin_expect(egl::cacheAdmits(%s), 1))" % bit,
        "            return %s;" % cached,
        "        static const egl::WrapperSite site = {",
        '            "%s", __FILE__, LOG4CPLUS_MACRO_FUNCTION(),' % n,
        "            __LINE__};",
        # The slow path is a function of its own, handed the arguments: the
        # common call above then keeps none of them across a call, and needs
        # no saved registers.
        "        return [](%s) __attribute__((noinline, cold)) { return egl::tracedGlesApi(site, %s).%s(%s); }(%s);"
        % (f.decl_params(), gate, n, f.arg_names(), f.arg_names()),
        # Two blank lines keep the handlers below on the lines their
        # records have always named.
        "",
        "",
        "    } catch (const std::exception& e) {",
        "        static const egl::WrapperSite site = {",
        '            "%s", __FILE__, LOG4CPLUS_MACRO_FUNCTION(),' % n,
        "            __LINE__};",
        "        egl::logCaughtException(site, &e);",
        "    } catch (...) {",
        "        static const egl::WrapperSite site = {",
        '            "%s", __FILE__, LOG4CPLUS_MACRO_FUNCTION(),' % n,
        "            __LINE__};",
        "        egl::logCaughtException(site, nullptr);",
        "    }",
        "    return%s;" % ("" if f.is_void() else " " + f.failure_expr()),
        "}",
    ]
    assert "__LINE__" in lines[TRACE_OFFSET] and "tracedGlesApi" in lines[TRACE_OFFSET + 1]
    assert "__LINE__" in lines[STD_EXCEPTION_OFFSET] and "&e" in lines[STD_EXCEPTION_OFFSET + 1]
    assert "__LINE__" in lines[OTHER_EXCEPTION_OFFSET] and "nullptr" in lines[OTHER_EXCEPTION_OFFSET + 1]
    while len(lines) < WRAPPER_LINES:
        lines.append("")
    if len(lines) != WRAPPER_LINES:
        raise GenerationError("the wrapper of %s does not fit its %d lines" % (n, WRAPPER_LINES))
    return lines


def wrapper_source(funcs):
    head = ['#line 1 "%s"' % SOURCE_NAME] + banner("gles3x_proxy").rstrip("\n").split("\n") + [
        '#include "gles3x_proxy/gles3x_proxy.h"',
        "",
        '#include "VornExport.h"',
        '#include "egl/ApiProvider.h"',
        '#include "egl/CurrentContext.h"',
        '#include "gles/IGlesContext.h"',
        '#include "gles/LoggingManager.h"',
        '#include "gles3x_proxy/GLES32Api.h"',
        '#include "gles3x_proxy/GLES32ApiInterface.h"',
        "// After the ES headers, which the desktop ones would shadow.",
        '#include "gl_error_proxy/GLErrorProxy.h"',
        '#include "gles/ContextImpl.h"',
        "",
        "#include <exception>",
        "#include <stdexcept>",
        "#include <vector>",
        "",
        "// Context types that admit a core function, by the ES version that",
        "// introduced it. Built at load, read-only afterwards.",
        "namespace x__versions_GLES32Api {",
        "namespace {",
        "const std::vector<unsigned int> x__versions_32 = {32};",
        "const std::vector<unsigned int> x__versions_30_31_32 = {30, 31, 32};",
        "const std::vector<unsigned int> x__versions_31_32 = {31, 32};",
        "const std::vector<unsigned int> x__versions_20_30_31_32 = {20, 30, 31, 32};",
        "} // namespace",
        "} // namespace x__versions_GLES32Api",
        "",
        "namespace {",
        "// The cached API object on a hit for a version set; what the hit implies",
        "// is told to the compiler, so that the operation's own test folds away.",
        "inline gles::GLES32Api& cachedOwnApi()",
        "{",
        "    auto& api = *static_cast<gles::GLES32Api*>(egl::callCache.api);",
        "    if (!api.overOwnContext() || api.ownContext()->errorProxy() == nullptr ||",
        "        !api.ownContext()->errorProxy()->overNative())",
        "        __builtin_unreachable();",
        "    return api;",
        "}",
        "} // namespace",
        "",
        "// Each wrapper finds the calling thread's current context, traces the",
        "// call, lets the API object turn away a core function outside the",
        "// context's version and calls the operation of the same name. The",
        "// thread's cached API object, filled only with tracing off, stands for",
        "// the lookups, the trace test and the gate while the current context is",
        "// unchanged and admits the function's version set. No",
        "// exception reaches the application: it sees one FATAL line and the",
        "// function's failure value. The logging of a caught exception is itself",
        "// guarded, since the exports are called as plain C functions.",
        "namespace GLES {",
    ]
    # The line after the #line directive is line 1, so element i of the
    # output is line i.
    if len(head) > FIRST_WRAPPER_LINE:
        raise GenerationError("the head of gles3x_proxy.cpp is too long for its layout")
    out = list(head)
    while len(out) < FIRST_WRAPPER_LINE:
        out.append("")
    for f in funcs:
        if f.wrapped:
            out += wrapper_lines(f)
    out += ["} // namespace GLES", "", "// The exports only jump to the wrappers.", 'extern "C" {']
    # Each export starts on a cache line of its own: the wrappers are inlined
    # into the exports, and where in a line a hot export began moved its cost
    # by a fifth between builds that did not change it.
    # They also sit in a section of their own that starts on a page, so that
    # where each one lands within its page (which the processor's branch
    # prediction looks at) depends only on the exports before it, not on
    # the size of unrelated code elsewhere in the library.
    first = True
    for f in funcs:
        for export in f.exports():
            align = 4096 if first else 64
            first = False
            out += ["VORN_EXPORT __attribute__((aligned(%d), section(\".text.vorn_es_exports\"))) %s emulGLESv2_%s(%s)"
                    % (align, f.ret, export, f.decl_params()),
                    "{", "    return GLES::%s(%s);" % (f.name, f.arg_names()), "}"]
    out += ['} // extern "C"', ""]
    return "\n".join(out)


def unnamed(f):
    return ", ".join(p.type for p in f.params)


def generated_entry_points(funcs):
    by_name = {f.name: f for f in funcs}
    out = [banner("gles3x_proxy"),
           '#include "gles3x_proxy/GLES32Api.h"', "",
           "namespace gles {", ""]
    out.append("// ES 3.2 took these functions into the core; each core name only calls")
    out.append("// the entry point that implements the function, through the virtual")
    out.append("// operation, with its arguments unchanged.")
    for f in funcs:
        if f.kind() != "forward":
            continue
        target = by_name[f.forward]
        args = []
        for mine, theirs in zip(f.params, target.params):
            if mine.type == theirs.type:
                args.append(mine.name)
            else:
                args.append("reinterpret_cast<%s>(%s)" % (theirs.type, mine.name))
        out += ["%s GLES32Api::%s(%s)" % (f.ret, f.name, f.decl_params()), "{",
                "    return %s(%s);" % (target.name, ", ".join(args)), "}", ""]
    out.append("// Entry points whose implementation has not landed yet.")
    for f in funcs:
        if f.kind() != "pending":
            continue
        body = ["    reportEntryPointNotAvailable(m_context, \"%s\");" % f.name]
        if not f.is_void():
            body.append("    return %s;" % f.failure_expr())
        out += ["%s GLES32Api::%s(%s)" % (f.ret, f.name, unnamed(f)), "{"] + body + ["}", ""]
    out += ["} // namespace gles", ""]
    return "\n".join(out)


def zero_of(f):
    if "*" in f.ret or f.ret == "GLsync":
        return "nullptr"
    return "static_cast<%s>(0)" % f.ret


def stubs_source(funcs):
    out = [banner("gles3x_proxy"),
           '#include "gles3x_proxy/GLES32Api.h"',
           '#include "gles/entrypoints/gles20_extension_stubs/StubHandle.h"', "",
           "namespace gles {", "",
           "// Extensions the emulator does not implement: each call is reported as",
           "// unavailable and leaves every argument untouched.", ""]
    for f in funcs:
        if f.kind() != "stub":
            continue
        body = ['    _gles20_stub_handle(m_context, "%s", "%s");' % (f.stub, f.name)]
        if not f.is_void():
            body.append("    return %s;" % zero_of(f))
        out += ["%s GLES32Api::%s(%s)" % (f.ret, f.name, unnamed(f)), "{"] + body + ["}", ""]
    out += ["} // namespace gles", ""]
    return "\n".join(out)


PROC_HEADER = """#pragma once
%s
#include <EGL/egl.h>

#include <map>
#include <string>

// Function name -> entry wrapper, for eglGetProcAddress. Built at load,
// read-only afterwards; a name without a row has no address.
using ProcAddressTable = std::map<std::string, __eglMustCastToProperFunctionPointerType>;
extern const ProcAddressTable& EGL_PROC_ADDRESS_TABLE;

namespace egl {
// The wrapper of that name, or null (also for a null name).
__eglMustCastToProperFunctionPointerType lookupProcAddress(const char* name);
} // namespace egl
"""


def proc_table(funcs, egl_funcs):
    rows = [(f.name, "EGL::%s" % f.name) for f in sorted(egl_funcs, key=lambda f: f.name)]
    rows += [(f.name, "GLES::%s" % f.name) for f in sorted(funcs, key=lambda f: f.name) if f.wrapped]
    if len(rows) != EXPECTED_PROC_ROWS or len(set(r[0] for r in rows)) != len(rows):
        raise GenerationError("the proc-address table has %d rows (unique: %d), %d stated"
                              % (len(rows), len(set(r[0] for r in rows)), EXPECTED_PROC_ROWS))
    out = [banner("gles3x_proxy"),
           '#include "gles3x_proxy/ProcTable.h"', "",
           '#include "egl_proxy/egl_proxy.h"',
           '#include "gles3x_proxy/gles3x_proxy.h"', "",
           "namespace {", "",
           "using ProcAddress = __eglMustCastToProperFunctionPointerType;", "",
           "template <typename F>",
           "ProcAddress address(F* function)",
           "{",
           "    return reinterpret_cast<ProcAddress>(function);",
           "}", "",
           "struct Row {",
           "    const char* name;",
           "    ProcAddress function;",
           "};", "",
           "const Row ROWS[] = {"]
    for name, wrapper in rows:
        out.append('    {"%s", address(&%s)},' % (name, wrapper))
    out += ["};", "",
            "ProcAddressTable buildTable()",
            "{",
            "    ProcAddressTable table;",
            "    for (const Row& row : ROWS)",
            "        table.emplace(row.name, row.function);",
            "    return table;",
            "}", "",
            "const ProcAddressTable table = buildTable();", "",
            "} // namespace", "",
            "const ProcAddressTable& EGL_PROC_ADDRESS_TABLE = table;", "",
            "namespace egl {", "",
            "ProcAddress lookupProcAddress(const char* name)",
            "{",
            "    if (name == nullptr)",
            "        return nullptr;",
            "    auto it = table.find(name);",
            "    return it == table.end() ? nullptr : it->second;",
            "}", "",
            "} // namespace egl", ""]
    return "\n".join(out)


def generate(ctx):
    funcs = gles.load(ctx)
    egl_funcs = egl_proxy.load(ctx)
    return {
        "GLES32ApiInterface.h": interface_header(funcs),
        "GLES32Api.h": api_header(funcs),
        "gles3x_proxy.h": wrapper_header(funcs),
        "gles3x_proxy.cpp": wrapper_source(funcs),
        "GLES32ApiGenerated.cpp": generated_entry_points(funcs),
        "gles20_stubs.cpp": stubs_source(funcs),
        "ProcTable.h": PROC_HEADER % banner("gles3x_proxy"),
        "ProcTable.cpp": proc_table(funcs, egl_funcs),
    }
