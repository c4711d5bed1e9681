"""GLApiInterface, the native proxy and its function table.

The function table resolves every desktop GL function by name and records
which desktop versions and extensions lose a function; the native proxy
traces each call on "GL-PROXY" and calls through the table.
"""

import collections

from genlib import GenerationError, banner
from families import _gl_desktop as gl

INPUTS = [gl.LIST]
OUTPUTS = [
    "GLApiInterface.h",
    "GLNativeProxy.h",
    "GLNativeProxyFunctionTable.h",
    "GLNativeProxy.cpp",
    "GLNativeProxyFunctionTable.cpp",
]

# The table's constructor resolves every desktop function in one body: too
# large for gcc's variable tracking with assignments, which gives up after
# most of its work and compiles the file again without it. Going without it
# from the start costs only some variable locations in this file's debug
# information.
COMPILE_OPTIONS = {"GLNativeProxyFunctionTable.cpp": ["-fno-var-tracking-assignments"]}

# Every log record of these files names this source.
SOURCE_NAME = "build/emulator/gen/generated/gl_native_proxy"

# Stated shape of the table: members per requirement kind, per introducing
# version (with how many of them carry an extension too) and per extension.
EXPECTED_KINDS = {"version": 864, "extension": 284, "both": 19}
EXPECTED_PER_VERSION = {
    10: (306, 0), 11: (30, 0), 12: (4, 0), 13: (46, 0), 14: (47, 0), 15: (19, 0),
    20: (93, 0), 21: (6, 0), 30: (84, 0), 31: (12, 0), 32: (19, 0), 33: (28, 0),
    40: (46, 7), 41: (88, 8), 42: (12, 4), 43: (43, 0),
}
EXPECTED_PER_EXTENSION = {
    "GL_EXT_direct_state_access": (255, 0),
    "GL_EXT_framebuffer_object": (17, 0),
    "GL_ARB_robustness": (8, 0),
    "GL_ARB_transform_feedback2": (7, 7),
    "GL_ARB_ES2_compatibility": (5, 5),
    "GL_ARB_get_program_binary": (3, 3),
    "GL_ARB_texture_storage": (3, 3),
    "GL_EXT_multisampled_render_to_texture": (2, 0),
    "GL_NV_blend_equation_advanced": (2, 0),
    "GL_ARB_internalformat_query": (1, 1),
}
EXPECTED_FIXED_SLOTS = {1: "glCopyTexImage1D", 160: "glDrawArrays", 584: "glGetString",
                        1066: "glGetError", 1167: "glVertexArrayBindVertexBufferEXT"}
EXPECTED_FUNCTIONS = 1167


def check_requirements(funcs):
    if len(funcs) != EXPECTED_FUNCTIONS:
        raise GenerationError("the list has %d functions, the interface has %d" % (len(funcs), EXPECTED_FUNCTIONS))
    for slot, name in EXPECTED_FIXED_SLOTS.items():
        if funcs[slot - 1].name != name:
            raise GenerationError("slot %d must be %s, the list has %s" % (slot, name, funcs[slot - 1].name))
    kinds = collections.Counter()
    per_version = collections.Counter()
    per_version_both = collections.Counter()
    per_ext = collections.Counter()
    per_ext_both = collections.Counter()
    for f in funcs:
        kinds["both" if f.version and f.extension else "version" if f.version else "extension"] += 1
        if f.version:
            per_version[f.version] += 1
            if f.extension:
                per_version_both[f.version] += 1
        if f.extension:
            per_ext[f.extension] += 1
            if f.version:
                per_ext_both[f.extension] += 1
    gl.check_counts("requirement kind", kinds, EXPECTED_KINDS)
    gl.check_counts("per-version", {v: (per_version[v], per_version_both[v]) for v in per_version},
                    EXPECTED_PER_VERSION)
    gl.check_counts("per-extension", {e: (per_ext[e], per_ext_both[e]) for e in per_ext},
                    EXPECTED_PER_EXTENSION)


def versions_from(v):
    return [k for k in gl.KNOWN_VERSIONS if k >= v]


def gen_interface(funcs):
    out = [banner("gl_native_proxy"), "#pragma once\n",
           "#include <GL/gl.h>\n#include <GL/glext.h>\n\n#include <string>\n\n",
           "// The one road to the desktop GL driver: one operation per desktop GL\n"
           "// function, in a fixed order that every implementation keeps.\n",
           "class GLApiInterface {\npublic:\n",
           "    virtual ~GLApiInterface() {}\n",
           "    // A desktop version written major * 10 + minor.\n",
           "    virtual bool hasVersion(int version) const = 0;\n",
           "    virtual bool hasExtension(const std::string& name) const = 0;\n\n"]
    for f in funcs:
        out.append("    virtual %s %s(%s) = 0;\n" % (f.ret, f.name, f.decl_params()))
    out.append("};\n")
    return "".join(out)


def gen_proxy_header(funcs):
    out = [banner("gl_native_proxy"), "#pragma once\n",
           '#include "gl_native_proxy/GLApiInterface.h"\n\n#include <memory>\n\n',
           "namespace platform {\nclass SharedLibraryIntf;\n}\n\n",
           "// Calls the driver through the function table and traces every call on\n"
           "// \"GL-PROXY\". One per process; it never changes after construction.\n",
           "class GLNativeProxy : public GLApiInterface {\npublic:\n",
           "    class FunctionTable;\n\n",
           "    explicit GLNativeProxy(std::shared_ptr<platform::SharedLibraryIntf> const& library);\n",
           "    ~GLNativeProxy() override;\n",
           "    GLNativeProxy(const GLNativeProxy&) = delete;\n",
           "    GLNativeProxy& operator=(const GLNativeProxy&) = delete;\n\n",
           "    // The driver's entry points, for a caller that would only pass through\n"
           "    // this object with tracing off.\n",
           "    const FunctionTable& functionTable() const { return *table; }\n\n",
           "    bool hasVersion(int version) const override;\n",
           "    bool hasExtension(const std::string& name) const override;\n\n"]
    for f in funcs:
        out.append("    %s %s(%s) override;\n" % (f.ret, f.name, f.decl_params()))
    out.append("\nprivate:\n    std::unique_ptr<FunctionTable> table;\n};\n")
    return "".join(out)


def gen_table_header(funcs):
    out = [banner("gl_native_proxy"), "#pragma once\n",
           '#include "gl_native_proxy/GLNativeProxy.h"\n\n',
           "#include <functional>\n#include <memory>\n#include <set>\n#include <string>\n\n",
           "// One callable per desktop function, resolved by name once, plus the\n"
           "// record of which known versions and extensions lack a function.\n",
           "class GLNativeProxy::FunctionTable {\npublic:\n",
           "    template <typename F>\n    struct GLFunction;\n\n",
           "    template <typename R, typename... A>\n    struct GLFunction<R(A...)> {\n",
           "        typedef std::function<R(A...)> functor_type;\n\n",
           "        template <int N>\n",
           "        static void checkMissingVersions(const functor_type& function, const char* name,\n"
           "                                         const char* library, std::set<int>& missing,\n"
           "                                         const int (&versions)[N]);\n",
           "        template <int N>\n",
           "        static void checkMissingExtensions(const functor_type& function, const char* name,\n"
           "                                           const char* library, std::set<std::string>& missing,\n"
           "                                           const std::string (&extensions)[N]);\n",
           "    };\n\n",
           "    explicit FunctionTable(const std::shared_ptr<platform::SharedLibraryIntf>& library);\n",
           "    ~FunctionTable();\n",
           "    FunctionTable(const FunctionTable&) = delete;\n",
           "    FunctionTable& operator=(const FunctionTable&) = delete;\n\n"]
    for f in funcs:
        out.append("    GLFunction<%s>::functor_type %s;\n" % (f.signature(), f.name))
    out.append("\n    // The same entry points as plain pointers, taken from the callables\n"
               "    // once, so that a call is one indirect jump instead of the callable's\n"
               "    // two. Never null: where the callable is empty a stand-in throws what\n"
               "    // the empty callable would.\n"
               "    struct Direct {\n")
    for f in funcs:
        out.append("        %s (*%s)(%s);\n" % (f.ret, f.name, ", ".join(p.type for p in f.params)))
    out.append("    } direct;\n")
    out.append("\n    std::shared_ptr<platform::SharedLibraryIntf> library;\n"
               "    std::set<int> versions;\n"
               "    std::set<std::string> extensions;\n"
               "    std::set<int> missingVersions;\n"
               "    std::set<std::string> missingExtensions;\n};\n")
    return "".join(out)


def native_format(f):
    if not f.params:
        return "NATIVE CALL GL::%s " % f.name
    fmts = [gl.native_arg_format(p.type) for p in f.params]
    return "NATIVE CALL GL::%s (%s)" % (f.name, ", ".join(fmts))


def gen_proxy_source(funcs):
    out = [banner("gl_native_proxy"),
           '#include "gl_native_proxy/GLNativeProxyFunctionTable.h"\n\n',
           '#include "gles/GLCallTrace.h"\n#include "gles/LoggingManager.h"\n\n',
           "#include <utility>\n\n",
           'static const char* const SOURCE = "%s";\n\n' % SOURCE_NAME,
           "GLNativeProxy::GLNativeProxy(std::shared_ptr<platform::SharedLibraryIntf> const& library)\n"
           "    : table(new FunctionTable(library))\n{\n}\n\n",
           "GLNativeProxy::~GLNativeProxy() = default;\n\n",
           "bool GLNativeProxy::hasVersion(int version) const\n{\n"
           "    return table->versions.count(version) != 0 && table->missingVersions.count(version) == 0;\n}\n\n",
           "bool GLNativeProxy::hasExtension(const std::string& name) const\n{\n"
           "    return table->extensions.count(name) != 0 && table->missingExtensions.count(name) == 0;\n}\n\n"]
    # The traced form is a cold function of its own, so that a call with
    # tracing off keeps no registers and ends in a jump to the driver.
    for f in funcs:
        fmts = [gl.native_arg_format(p.type) for p in f.params]
        args = "".join(", " + gl.trace_arg(f, i, fmt) for i, fmt in enumerate(fmts))
        extra = "".join(", %s %s" % (p.type, p.name) for p in f.params)
        head = "static %s traced_%s(const GLNativeProxy::FunctionTable& table, const char* function%s)" % (
            f.ret, f.name, extra)
        out.append("%s\n    __attribute__((noinline, cold));\n%s\n{\n" % (head, head))
        out.append("    const log4cplus::Logger& logger = LoggingManager::prepared(LOG_GL_PROXY);\n"
                   "    if (logger.isEnabledFor(log4cplus::TRACE_LOG_LEVEL))\n"
                   '        gles::gltrace::emit(logger, SOURCE, __LINE__, function, "%s"%s);\n'
                   % (native_format(f), args))
        out.append("    return table.direct.%s(%s);\n}\n\n" % (f.name, f.arg_names()))
    for f in funcs:
        extra = "".join(", " + p.name for p in f.params)
        out.append("%s GLNativeProxy::%s(%s)\n{\n" % (f.ret, f.name, f.decl_params()))
        out.append("    if (__builtin_expect(LoggingManager::enabled(LOG_GL_PROXY, log4cplus::TRACE_LOG_LEVEL), 0))\n"
                   "        return traced_%s(*table, __PRETTY_FUNCTION__%s);\n" % (f.name, extra))
        out.append("    return table->direct.%s(%s);\n}\n\n" % (f.name, f.arg_names()))
    return "".join(out)


def gen_table_source(funcs):
    out = [banner("gl_native_proxy"),
           '#include "gl_native_proxy/GLNativeProxyFunctionTable.h"\n\n',
           '#include "gles/GLCallTrace.h"\n#include "gles/LoggingManager.h"\n#include "platform/SharedLibrary.h"\n\n',
           "#include <log4cplus/helpers/snprintf.h>\n\n",
           "// The stand-ins of the functions that the library lacks.\n",
           "namespace lacking {\n\n"] + [
           "%s %s(%s)\n{\n    gles::gltrace::missingFunction(\"%s\");\n}\n\n"
           % (f.ret, f.name, ", ".join(p.type for p in f.params), f.name) for f in funcs] + [
           "} // namespace lacking\n\n",
           "namespace {\n\n",
           'const char* const SOURCE = "%s";\n\n' % SOURCE_NAME,
           "// An empty callable stands for a name the library lacks.\n"
           "template <typename F>\n"
           "std::function<F> resolve(const platform::SharedLibraryIntf& library, const char* name)\n{\n"
           "    const std::string symbol(name);\n"
           "    return std::function<F>(reinterpret_cast<F*>(library.getPointer(symbol, nullptr)));\n}\n\n",
           "void logMissing(log4cplus::LogLevel level, const char* format, const char* check, int line,\n"
           "                const char* name, const char* library, const char* signature)\n{\n"
           "    const log4cplus::Logger logger = LoggingManager::get(LOG_GLES);\n"
           "    if (logger.isEnabledFor(level)) {\n"
           "        log4cplus::helpers::snprintf_buf buffer;\n"
           "        log4cplus::detail::macro_forced_log(logger, level, buffer.print(format, check, line, name, library),\n"
           "                                            SOURCE, line, signature);\n"
           "    }\n}\n\n",
           "} // namespace\n\n",
           "template <typename R, typename... A>\ntemplate <int N>\n"
           "void GLNativeProxy::FunctionTable::GLFunction<R(A...)>::checkMissingVersions(\n"
           "    const functor_type& function, const char* name, const char* library, std::set<int>& missing,\n"
           "    const int (&versions)[N])\n{\n"
           "    if (function)\n        return;\n"
           "    logMissing(log4cplus::FATAL_LOG_LEVEL,\n"
           "               \"GLES: (%s %i) Couldn't find symbol '%s' in '%s' (required for version of GL)!\",\n"
           "               \"checkMissingVersions\", 2455, name, library, __PRETTY_FUNCTION__);\n"
           "    missing.insert(versions, versions + N);\n}\n\n",
           "template <typename R, typename... A>\ntemplate <int N>\n"
           "void GLNativeProxy::FunctionTable::GLFunction<R(A...)>::checkMissingExtensions(\n"
           "    const functor_type& function, const char* name, const char* library, std::set<std::string>& missing,\n"
           "    const std::string (&extensions)[N])\n{\n"
           "    if (function)\n        return;\n"
           "    logMissing(log4cplus::ERROR_LOG_LEVEL,\n"
           "               \"GLES: (%s %i) Couldn't find symbol '%s' in '%s' (required for extension of GL)!\",\n"
           "               \"checkMissingExtensions\", 2467, name, library, __PRETTY_FUNCTION__);\n"
           "    missing.insert(extensions, extensions + N);\n}\n\n",
           "// Runs once per desktop library; optimising its thousands of\n"
           "// initialisers as hard as the rest took most of this file's build.\n"
           "__attribute__((optimize(\"O1\")))\n"
           "GLNativeProxy::FunctionTable::FunctionTable(const std::shared_ptr<platform::SharedLibraryIntf>& lib)\n    : "]
    inits = ["%s(resolve<%s>(*lib, \"%s\"))" % (f.name, f.signature(), f.name) for f in funcs]
    inits.append("library(lib)")
    inits.append("versions{%s}" % ", ".join(str(v) for v in gl.KNOWN_VERSIONS))
    inits.append("extensions{%s}" % ", ".join('"%s"' % e for e in gl.KNOWN_EXTENSIONS))
    out.append("\n    , ".join(inits))
    out.append("\n{\n")
    used_versions = sorted({f.version for f in funcs if f.version})
    for v in used_versions:
        vs = versions_from(v)
        out.append("    static const int GL_%d[%d] = {%s};\n" % (v, len(vs), ", ".join(str(x) for x in vs)))
    ext_var = {}
    for i, e in enumerate(gl.KNOWN_EXTENSIONS):
        ext_var[e] = "EXT_%d" % i
        out.append('    const std::string %s[1] = {"%s"};\n' % (ext_var[e], e))
    out.append("\n")
    for f in funcs:
        out.append("    direct.%s = %s ? *%s.target<decltype(direct.%s)>() : &lacking::%s;\n"
                   % (f.name, f.name, f.name, f.name, f.name))
    out.append("\n")
    for f in funcs:
        if f.version:
            out.append("    GLFunction<%s>::checkMissingVersions(%s, \"%s\", library->getSharedLibraryName().c_str(),\n"
                       "                                       missingVersions, GL_%d);\n"
                       % (f.signature(), f.name, f.name, f.version))
        if f.extension:
            out.append("    GLFunction<%s>::checkMissingExtensions(%s, \"%s\", library->getSharedLibraryName().c_str(),\n"
                       "                                         missingExtensions, %s);\n"
                       % (f.signature(), f.name, f.name, ext_var[f.extension]))
    out.append("}\n\nGLNativeProxy::FunctionTable::~FunctionTable() = default;\n")
    return "".join(out)


def generate(ctx):
    funcs = gl.load(ctx)
    check_requirements(funcs)
    return {
        "GLApiInterface.h": gen_interface(funcs),
        "GLNativeProxy.h": gen_proxy_header(funcs),
        "GLNativeProxyFunctionTable.h": gen_table_header(funcs),
        "GLNativeProxy.cpp": gen_proxy_source(funcs),
        "GLNativeProxyFunctionTable.cpp": gen_table_source(funcs),
    }
