"""GLErrorProxy: a context's decorator of GLApiInterface that reads the
driver's error after every call and records it in the context's error slot.
"""

from genlib import GenerationError, banner
from families import _gl_desktop as gl

INPUTS = [gl.LIST]
OUTPUTS = ["GLErrorProxy.h", "GLErrorProxy.cpp", "GLErrorProxyInline.h"]

SOURCE_NAME = "build/emulator/gen/generated/gl_error_proxy"

# The stated census of the forwarded members' messages (glGetError is not
# forwarded): parameters per type text, per format, and return types.
EXPECTED_TYPES = {
    "GLenum": 879, "GLuint": 672, "GLint": 593, "GLsizei": 441, "GLboolean": 86, "GLshort": 71,
    "GLintptr": 32, "GLsizeiptr": 20, "GLbitfield": 15, "GLubyte": 15, "GLbyte": 13, "GLushort": 11,
    "GLsync": 5, "GLuint64": 2, "GLDEBUGPROC": 1,
    "GLfloat": 192, "GLdouble": 182,
    "const GLchar*": 17, "GLchar*": 15,
    "const GLfloat*": 100, "const GLdouble*": 88, "const void*": 78, "const GLint*": 66, "GLint*": 59,
    "const GLuint*": 50, "const GLshort*": 29, "GLuint*": 26, "GLfloat*": 25, "GLsizei*": 20, "void*": 14,
    "GLdouble*": 13, "const GLubyte*": 9, "void**": 8, "GLenum*": 7, "const GLbyte*": 7,
    "const GLushort*": 7, "GLint64*": 5, "const GLenum*": 5, "GLboolean*": 4, "const GLchar* const*": 4,
    "const GLsizei*": 3, "const void* const*": 2, "GLubyte*": 1, "GLuint64*": 1, "GLushort*": 1,
    "const GLboolean*": 1,
}
EXPECTED_TYPE_TEXTS = 46
EXPECTED_FORMATS = {"%x": 2856, "%p": 633, "%f": 374, "%s": 32}
EXPECTED_PARAMETERS = 3895
EXPECTED_RETURNS = {"void": 1117, "GLboolean": 21, "GLint": 8, "GLuint": 8, "GLenum": 6, "void*": 4,
                    "const GLubyte*": 2, "GLsync": 1}
EXPECTED_NO_PARAMETERS = 21
EXPECTED_MOST_PARAMETERS = ("glCopyImageSubData", 15)


def check_census(funcs):
    types, formats, rets, nparams = gl.census(funcs, skip={"glGetError"})
    if len(types) != EXPECTED_TYPE_TEXTS:
        raise GenerationError("the list has %d parameter type texts, %d stated" % (len(types), EXPECTED_TYPE_TEXTS))
    gl.check_counts("parameter type", types, EXPECTED_TYPES)
    gl.check_counts("argument format", formats, EXPECTED_FORMATS)
    gl.check_counts("return type", rets, EXPECTED_RETURNS)
    if nparams != EXPECTED_PARAMETERS:
        raise GenerationError("the messages show %d parameters, %d stated" % (nparams, EXPECTED_PARAMETERS))
    bare = sum(1 for f in funcs if not f.params)
    if bare != EXPECTED_NO_PARAMETERS:
        raise GenerationError("%d functions without parameters, %d stated" % (bare, EXPECTED_NO_PARAMETERS))
    most = max(funcs, key=lambda f: len(f.params))
    if (most.name, len(most.params)) != EXPECTED_MOST_PARAMETERS:
        raise GenerationError("the longest parameter list is %s with %d" % (most.name, len(most.params)))


def message_format(f):
    if not f.params:
        return "GL PROXY (error = %%x, function = %s)" % f.name
    fmts = [gl.arg_format(p.type) for p in f.params]
    return "GL PROXY (error = %%x, function = %s(%s))" % (f.name, ", ".join(fmts))


def gen_header(funcs):
    out = [banner("gl_error_proxy"), "#pragma once\n",
           '#include "gl_native_proxy/GLNativeProxy.h"\n\n#include <memory>\n\n',
           "namespace gles {\nclass IErrorStack;\n}\n\n",
           "// One per ES context: forwards each call to the next interface, then\n"
           "// reads the driver's error and records it, zero included, in the\n"
           "// context's error slot. glGetError is answered from the slot.\n",
           "// Final: a caller that holds the proxy by its own type calls its members\n"
           "// directly.\n"
           "class GLErrorProxy final : public GLApiInterface {\npublic:\n",
           "    GLErrorProxy(std::shared_ptr<GLApiInterface> const& next, gles::IErrorStack& errorStack);\n",
           "    ~GLErrorProxy() override;\n",
           "    GLErrorProxy(const GLErrorProxy&) = delete;\n",
           "    GLErrorProxy& operator=(const GLErrorProxy&) = delete;\n\n",
           "    bool hasVersion(int version) const override;\n",
           "    bool hasExtension(const std::string& name) const override;\n\n"
           "    // Whether next is the native interface itself.\n"
           "    bool overNative() const { return native != nullptr; }\n\n"]
    for f in funcs:
        out.append("    %s %s(%s) override;\n" % (f.ret, f.name, f.decl_params()))
    out.append("\nprivate:\n    friend class GLErrorProxyInline;\n\n"
               "    void recordFailure(GLenum error) __attribute__((noinline, cold));\n\n"
               "    std::shared_ptr<GLApiInterface> next;\n    gles::IErrorStack& errorStack;\n"
               "    // next's driver entry points when next is the native interface itself,\n"
               "    // else null: with tracing off its operations only call them.\n"
               "    const GLNativeProxy::FunctionTable* const native;\n"
               "    // native's glGetError, held beside it: after the driver call the\n"
               "    // proxy is still at hand, the table would have to be loaded again.\n"
               "    GLenum (*const nativeGetError)();\n};\n")
    return "".join(out)


def gen_source(funcs):
    out = [banner("gl_error_proxy"),
           '#include "gl_error_proxy/GLErrorProxy.h"\n\n',
           '#include "gl_native_proxy/GLNativeProxyFunctionTable.h"\n'
           '#include "gles/ErrorStack.h"\n#include "gles/GLCallTrace.h"\n#include "gles/LoggingManager.h"\n\n',
           "#include <algorithm>\n#include <typeinfo>\n\n",
           'static const char* const SOURCE = "%s";\n\n' % SOURCE_NAME,
           "static const GLNativeProxy::FunctionTable* nativeTableOf(GLApiInterface* next)\n{\n"
           "    if (next == nullptr || typeid(*next) != typeid(GLNativeProxy))\n        return nullptr;\n"
           "    return &static_cast<GLNativeProxy*>(next)->functionTable();\n}\n\n",
           "// Whether \"libGLESv2\" (this proxy's messages) or \"GL-PROXY\" (the native\n"
           "// proxy's) is enabled for TRACE. Two compares against memory: the\n"
           "// library's level is tested first, so that where a caller has just\n"
           "// tested it the compiler keeps only the second.\n"
           "static inline bool tracing()\n{\n"
           "    return LoggingManager::enabled(LOG_GLES, log4cplus::TRACE_LOG_LEVEL) ||\n"
           "           LoggingManager::enabled(LOG_GL_PROXY, log4cplus::TRACE_LOG_LEVEL);\n}\n\n",
           "GLErrorProxy::GLErrorProxy(std::shared_ptr<GLApiInterface> const& next, gles::IErrorStack& errorStack)\n"
           "    : next(next)\n    , errorStack(errorStack)\n    , native(nativeTableOf(next.get()))\n"
           "    , nativeGetError(native != nullptr ? native->direct.glGetError : nullptr)\n{\n}\n\n",
           "// Must not touch errorStack: the context destroys its slot first.\n"
           "GLErrorProxy::~GLErrorProxy() = default;\n\n",
           "bool GLErrorProxy::hasVersion(int version) const\n{\n    return next->hasVersion(version);\n}\n\n",
           "bool GLErrorProxy::hasExtension(const std::string& name) const\n{\n    return next->hasExtension(name);\n}\n\n",
           "void GLErrorProxy::recordFailure(GLenum error)\n{\n    errorStack.addCallResult(error, false);\n}\n\n"]
    # With tracing off a call keeps only `this` across the two desktop calls
    # and, over the native interface, calls the driver's entry points
    # straight; the general form (any next, tracing on), which needs the
    # arguments again after the call for its message, is a cold function of
    # its own.
    for f in funcs:
        if f.name == "glGetError":
            continue
        call = "next.%s(%s)" % (f.name, f.arg_names())
        extra = "".join(", %s %s" % (p.type, p.name) for p in f.params)
        out.append("static %s general_%s(GLApiInterface& next, gles::IErrorStack& errorStack, const char* function%s)\n"
                   "    __attribute__((noinline, cold));\n" % (f.ret, f.name, extra))
        out.append("static %s general_%s(GLApiInterface& next, gles::IErrorStack& errorStack, const char* function%s)\n{\n"
                   % (f.ret, f.name, extra))
        if f.ret == "void":
            out.append("    %s;\n" % call)
        else:
            out.append("    %s result = %s;\n" % (f.ret, call))
        fmts = [gl.arg_format(p.type) for p in f.params]
        args = "".join(", " + gl.trace_arg(f, i, fmt) for i, fmt in enumerate(fmts))
        out.append("    const GLenum error = next.glGetError();\n"
                   "    if (error != 0 && LoggingManager::enabled(LOG_GLES, log4cplus::TRACE_LOG_LEVEL)) {\n"
                   "        const log4cplus::Logger& logger = LoggingManager::prepared(LOG_GLES);\n"
                   "        if (logger.isEnabledFor(log4cplus::TRACE_LOG_LEVEL))\n"
                   '            gles::gltrace::emit(logger, SOURCE, __LINE__, function, "%s", error%s);\n'
                   "    }\n    errorStack.addCallResult(error, false);\n" % (message_format(f), args))
        if f.ret != "void":
            out.append("    return result;\n")
        out.append("}\n\n")
    for f in funcs:
        out.append("%s GLErrorProxy::%s(%s)\n{\n" % (f.ret, f.name, f.decl_params()))
        if f.name == "glGetError":
            out.append("    return errorStack.popCallResult();\n}\n\n")
            continue
        extra = "".join(", " + p.name for p in f.params)
        out.append("    if (__builtin_expect(native == nullptr || tracing(), 0))\n"
                   "        return general_%s(*next, errorStack, __PRETTY_FUNCTION__%s);\n" % (f.name, extra))
        call = "native->direct.%s(%s)" % (f.name, f.arg_names())
        if f.ret == "void":
            out.append("    %s;\n" % call)
        else:
            out.append("    %s result = %s;\n" % (f.ret, call))
        out.append("    const GLenum error = nativeGetError();\n"
                   "    if (__builtin_expect(error != 0, 0))\n"
                   "        recordFailure(error);\n"
                   "    else\n"
                   "        errorStack.addSuccess();\n")
        if f.ret != "void":
            out.append("    return result;\n")
        out.append("}\n\n")
    return "".join(out)


def gen_inline_header(funcs):
    out = [banner("gl_error_proxy"), "#pragma once\n",
           '#include "gl_error_proxy/GLErrorProxy.h"\n'
           '#include "gl_native_proxy/GLNativeProxyFunctionTable.h"\n'
           '#include "gles/ErrorStack.h"\n#include "gles/LoggingManager.h"\n\n',
           "#include <algorithm>\n\n",
           "// A context's error proxy whose members' common path is inline, for the\n"
           "// callers on the hottest paths: over the native interface with tracing\n"
           "// off, the driver's entry point, the driver's error and its record;\n"
           "// anything else goes to the proxy's own member. Held for one call.\n",
           "class GLErrorProxyInline {\npublic:\n",
           "    // Each member asks commonPath when it is called, unless the caller\n"
           "    // answered it at the start of its ES call (common true): a caller that\n"
           "    // makes several desktop calls asks once, and where its caller already\n"
           "    // knows the answer the compiler folds it. Deciding here for every\n"
           "    // caller would keep the answer live across the caller's other calls.\n"
           "    explicit GLErrorProxyInline(GLErrorProxy& proxy) : proxy(proxy), common(false) {}\n"
           "    GLErrorProxyInline(GLErrorProxy& proxy, bool common) : proxy(proxy), common(common) {}\n\n"
           "    // Whether the members take their inline path: over the native\n"
           "    // interface with neither logger tracing.\n"
           "    static bool commonPath(const GLErrorProxy& proxy) { return proxy.native != nullptr && !tracing(); }\n\n"
           "    // The error slot's last result, read through the same reference that\n"
           "    // the call above wrote it through and without a virtual call: right\n"
           "    // after a successful inline call the compiler knows it is 0, so a\n"
           "    // caller that acts only on success makes no test at all.\n"
           "    GLenum lastResult() const { return proxy.errorStack.recordedLast(); }\n\n"]
    for f in funcs:
        if f.name == "glGetError":
            out.append("    GLenum glGetError() { return proxy.glGetError(); }\n")
            continue
        out.append("    %s %s(%s)\n    {\n" % (f.ret, f.name, f.decl_params()))
        out.append("        if (__builtin_expect(!common && !commonPath(proxy), 0))\n"
                   "            return proxy.GLErrorProxy::%s(%s);\n" % (f.name, f.arg_names()))
        call = "proxy.native->direct.%s(%s)" % (f.name, f.arg_names())
        if f.ret == "void":
            out.append("        %s;\n" % call)
        else:
            out.append("        %s result = %s;\n" % (f.ret, call))
        out.append("        record(proxy.nativeGetError());\n")
        if f.ret != "void":
            out.append("        return result;\n")
        out.append("    }\n")
    out.append("\nprivate:\n"
               "    // As the proxy's own members decide it.\n"
               "    static bool tracing()\n    {\n"
               "        return LoggingManager::enabled(LOG_GLES, log4cplus::TRACE_LOG_LEVEL) ||\n"
               "               LoggingManager::enabled(LOG_GL_PROXY, log4cplus::TRACE_LOG_LEVEL);\n    }\n"
               "    void record(GLenum error)\n    {\n"
               "        if (__builtin_expect(error != 0, 0))\n            proxy.recordFailure(error);\n"
               "        else\n            proxy.errorStack.addSuccess();\n    }\n\n"
               "    GLErrorProxy& proxy;\n    const bool common;\n};\n")
    return "".join(out)


def generate(ctx):
    funcs = gl.load(ctx)
    check_census(funcs)
    return {"GLErrorProxy.h": gen_header(funcs), "GLErrorProxy.cpp": gen_source(funcs),
            "GLErrorProxyInline.h": gen_inline_header(funcs)}
