"""The EGL entry frame: EGLApiInterface, the guarded EGL:: wrappers and the
emulEGL_ exports, from lists/egl.list joined with the signatures of the
system EGL headers.
"""

import re

from genlib import GenerationError, banner

EGL_HEADERS = ["/usr/include/EGL/egl.h", "/usr/include/EGL/eglext.h"]
INPUTS = ["egl.list"] + EGL_HEADERS
OUTPUTS = ["EGLApiInterface.h", "egl_proxy.h", "egl_proxy.cpp"]

SOURCE_NAME = "build/emulator/gen/generated/egl_proxy"
EXPECTED_GUARDED = 44
EXPECTED_EXPORTS = 46
KINDS = ("guarded", "image")

# Layout of egl_proxy.cpp: the first wrapper's two log statements sit on
# these lines and every wrapper takes WRAPPER_LINES lines.
FIRST_LOG_LINE = 27
WRAPPER_LINES = 17

PROTOTYPE = re.compile(r"EGLAPI\s+(.+?)\s*EGLAPIENTRY\s+(\w+)\s*\(([^)]*)\)\s*;")


class Param:
    def __init__(self, type_, name):
        self.type = type_
        self.name = name


class EGLFunction:
    def __init__(self, name, kind, ret, params):
        self.name = name
        self.kind = kind
        self.ret = ret
        self.params = params

    def decl_params(self):
        return ", ".join("%s %s" % (p.type, p.name) for p in self.params)

    def arg_names(self):
        return ", ".join(p.name for p in self.params)


def parse_param(text, where):
    text = " ".join(text.replace("*", " * ").split())
    m = re.match(r"^(.*?)(\w+)$", text)
    if not m or not m.group(1).strip():
        raise GenerationError("%s: cannot read parameter '%s'" % (where, text))
    type_ = m.group(1).strip().replace(" *", "*")
    return Param(type_, m.group(2))


def read_prototypes(paths):
    protos = {}
    for path in paths:
        try:
            with open(path, encoding="utf-8") as f:
                text = f.read()
        except OSError as e:
            raise GenerationError("cannot read EGL header %s: %s" % (path, e))
        for m in PROTOTYPE.finditer(" ".join(text.split())):
            ret, name, args = m.group(1).strip(), m.group(2), m.group(3).strip()
            params = []
            if args and args != "void":
                params = [parse_param(a.strip(), path) for a in args.split(",")]
            protos.setdefault(name, (ret.replace(" *", "*"), params))
    return protos


def load(ctx):
    protos = read_prototypes(EGL_HEADERS)
    funcs = []
    seen = set()
    for row in ctx.read_list("egl.list"):
        if len(row.fields) != 2 or row.fields[1] not in KINDS:
            raise GenerationError("%s: expected '<function> guarded|image'" % row.where())
        name, kind = row.fields
        if name in seen:
            raise GenerationError("%s: %s listed twice" % (row.where(), name))
        seen.add(name)
        if name not in protos:
            raise GenerationError("%s: %s has no prototype in the EGL headers" % (row.where(), name))
        ret, params = protos[name]
        funcs.append(EGLFunction(name, kind, ret, params))
    guarded = [f for f in funcs if f.kind == "guarded"]
    if len(guarded) != EXPECTED_GUARDED:
        raise GenerationError("egl.list has %d guarded functions, %d stated" % (len(guarded), EXPECTED_GUARDED))
    if len(funcs) != EXPECTED_EXPORTS:
        raise GenerationError("egl.list has %d exports, %d stated" % (len(funcs), EXPECTED_EXPORTS))
    if any(f.kind == "image" for f in funcs[:EXPECTED_GUARDED]):
        raise GenerationError("the image wrappers must follow the guarded ones")
    return funcs


def interface_header(funcs):
    out = ["#pragma once", banner("egl_proxy"), '#include "egl/EGLTypes.h"', "", "#include <string>", "",
           "// The EGL functions of the implementation, in generator order.",
           "class EGLApiInterface {", "public:", "    virtual ~EGLApiInterface() = default;",
           "    virtual bool hasVersion(int version) const = 0;",
           "    virtual bool hasExtension(const std::string& name) const = 0;"]
    for f in funcs:
        if f.kind == "guarded":
            out.append("    virtual %s %s(%s) = 0;" % (f.ret, f.name, f.decl_params()))
    out += ["};", ""]
    return "\n".join(out)


def wrapper_header(funcs):
    out = ["#pragma once", banner("egl_proxy"), '#include "egl/EGLTypes.h"', "",
           "// The entry wrappers of the EGL functions; the emulEGL_ exports jump to",
           "// them and eglGetProcAddress hands them out.", "namespace EGL {"]
    for f in funcs:
        out.append("%s %s(%s);" % (f.ret, f.name, f.decl_params()))
    out += ["} // namespace EGL", ""]
    return "\n".join(out)


def wrapper_lines(f):
    call = "egl::ApiProvider::instance()->%s(%s)" % (f.name, f.arg_names())
    lines = [
        "%s %s(%s)" % (f.ret, f.name, f.decl_params()),
        "{",
        "    try {",
        "        return %s;" % call,
        "    } catch (const std::exception& e) {",
        '        VORN_FATAL(LOG_EGL, "Exception thrown in egl::IApi::%s -> %%s", e.what());' % f.name,
        "    } catch (...) {",
        "        // Not a std::exception: only the function can be named.",
        '        VORN_FATAL(LOG_EGL, "Exception of unexpected type thrown in egl::IApi::%s (%%s %%u)", "%s",'
        " __LINE__);" % (f.name, f.name),
        "    }",
        "    return 0;",
        "}",
    ]
    while len(lines) < WRAPPER_LINES:
        lines.append("")
    if len(lines) != WRAPPER_LINES:
        raise GenerationError("the wrapper of %s does not fit its %d lines" % (f.name, WRAPPER_LINES))
    return lines


def source(funcs):
    head = [
        '#line 1 "%s"' % SOURCE_NAME,
    ] + banner("egl_proxy").rstrip("\n").split("\n") + [
        '#include "egl_proxy/egl_proxy.h"',
        "",
        '#include "VornExport.h"',
        '#include "egl/ApiProvider.h"',
        '#include "egl/IApi.h"',
        '#include "gles/LoggingManager.h"',
        "",
        "#include <exception>",
        "",
        "// Each wrapper finds the one EGL implementation and calls the same-named",
        "// operation; no exception of the implementation reaches the application,",
        "// which sees the zero result of the function and one FATAL record.",
        "namespace EGL {",
    ]
    # The line after the #line directive is line 1, so element i of the
    # output is line i; the first log statement is line 5 of a wrapper.
    first_wrapper_line = FIRST_LOG_LINE - 5
    if len(head) > first_wrapper_line:
        raise GenerationError("the head of egl_proxy.cpp is too long for its layout")
    out = list(head)
    while len(out) < first_wrapper_line:
        out.append("")
    for f in funcs:
        if f.kind == "guarded":
            out += wrapper_lines(f)
    out += ["} // namespace EGL", "", "// The exports only jump to the wrappers.", 'extern "C" {']
    for f in funcs:
        out += ["VORN_EXPORT %s emulEGL_%s(%s)" % (f.ret, f.name, f.decl_params()),
                "{", "    return EGL::%s(%s);" % (f.name, f.arg_names()), "}"]
    out += ['} // extern "C"', ""]
    return "\n".join(out)


def generate(ctx):
    funcs = load(ctx)
    return {
        "EGLApiInterface.h": interface_header(funcs),
        "egl_proxy.h": wrapper_header(funcs),
        "egl_proxy.cpp": source(funcs),
    }
