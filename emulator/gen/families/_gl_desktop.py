"""The desktop GL function list joined with registry signatures.

Shared by the families that implement GLApiInterface. A row of
lists/gl_desktop.list is: name, then the introducing desktop version
(major.minor) and/or the one extension whose completeness it decides.
Row order is the slot order of the interface.
"""

import collections

import registry
from genlib import GenerationError

LIST = "gl_desktop.list"

KNOWN_VERSIONS = [10, 11, 12, 13, 14, 15, 20, 21, 30, 31, 32, 33, 40, 41, 42, 43, 44, 45]
KNOWN_EXTENSIONS = [
    "GL_EXT_framebuffer_object",
    "GL_EXT_multisampled_render_to_texture",
    "GL_ARB_get_program_binary",
    "GL_ARB_robustness",
    "GL_EXT_direct_state_access",
    "GL_ARB_transform_feedback2",
    "GL_ARB_internalformat_query",
    "GL_ARB_texture_storage",
    "GL_ARB_ES2_compatibility",
    "GL_NV_blend_equation_advanced",
]

# Inputs whose text is exactly `length` characters when that argument is
# zero or more (it comes right before the text).
LENGTH_DELIMITED_INPUTS = {"glObjectLabel", "glObjectPtrLabel", "glPushDebugGroup", "glDebugMessageInsert"}


class GLFunction:
    def __init__(self, slot, name, cmd, version, extension):
        self.slot = slot  # 1-based
        self.name = name
        self.ret = cmd.ret
        self.params = cmd.params
        self.version = version  # e.g. 41, or None
        self.extension = extension  # name, or None

    @property
    def index(self):
        return self.slot - 1

    def decl_params(self):
        return ", ".join("%s %s" % (p.type, p.name) for p in self.params)

    def arg_names(self):
        return ", ".join(p.name for p in self.params)

    def type_list(self):
        return ", ".join(p.type for p in self.params)

    def signature(self):
        """The function type, R(A...)."""
        return "%s(%s)" % (self.ret, self.type_list())


def load(ctx):
    rows = ctx.read_list(LIST)
    cmds = registry.gl_commands()
    funcs = []
    seen = set()
    for row in rows:
        name, reqs = row.fields[0], row.fields[1:]
        if name in seen:
            raise GenerationError("%s: %s listed twice" % (row.where(), name))
        seen.add(name)
        if name not in cmds:
            raise GenerationError("%s: %s is not in the GL registry" % (row.where(), name))
        version = extension = None
        for r in reqs:
            if r[0].isdigit():
                parts = r.split(".")
                if len(parts) != 2 or not all(p.isdigit() for p in parts) or version is not None:
                    raise GenerationError("%s: bad version requirement '%s'" % (row.where(), r))
                version = int(parts[0]) * 10 + int(parts[1])
                if version not in KNOWN_VERSIONS:
                    raise GenerationError("%s: %s is not a known desktop version" % (row.where(), r))
            else:
                if r not in KNOWN_EXTENSIONS or extension is not None:
                    raise GenerationError("%s: '%s' is not a known extension" % (row.where(), r))
                extension = r
        if version is None and extension is None:
            raise GenerationError("%s: %s has no requirement" % (row.where(), name))
        funcs.append(GLFunction(len(funcs) + 1, name, cmds[name], version, extension))
    return funcs


# --- argument formats -------------------------------------------------------

FLOAT_TYPES = ("GLfloat", "GLdouble")


def arg_format(ptype):
    """The conversion a parameter takes in a trace message."""
    if ptype in ("GLchar*", "const GLchar*"):
        return "%s"
    if "*" in ptype:
        return "%p"
    if ptype in FLOAT_TYPES:
        return "%f"
    return "%x"


def native_arg_format(ptype):
    """As arg_format, but an output buffer (GLchar*) holds no text before
    the driver call, so the native trace shows only its address."""
    if ptype == "GLchar*":
        return "%p"
    return arg_format(ptype)


def length_param(func, i):
    """Name of the argument that bounds the text parameter i, or None."""
    p = func.params[i]
    if p.type == "GLchar*":
        sizes = [q for q in func.params[:i] if q.type == "GLsizei"]
        if len(sizes) != 1:
            raise GenerationError("%s: cannot tell the size of output buffer %s" % (func.name, p.name))
        return sizes[0].name
    if p.type == "const GLchar*" and func.name in LENGTH_DELIMITED_INPUTS:
        q = func.params[i - 1] if i > 0 else None
        if q is None or q.type != "GLsizei" or q.name != "length":
            raise GenerationError("%s: no length argument before %s" % (func.name, p.name))
        return q.name
    return None


def trace_arg(func, i, fmt):
    """C++ expression that hands parameter i to printf under `fmt`."""
    p = func.params[i]
    if fmt == "%x":
        return "gles::gltrace::hex(%s)" % p.name
    if fmt == "%f":
        return "gles::gltrace::real(%s)" % p.name
    if fmt == "%p":
        return "gles::gltrace::ptr(%s)" % p.name
    bound = length_param(func, i)
    if bound is None:
        return "gles::gltrace::text(%s)" % p.name
    # An output buffer's size bounds what may be read; a negative size
    # allows nothing. An input's negative length means zero-terminated.
    terminated = "false" if p.type == "GLchar*" else "true"
    return "gles::gltrace::BoundedText(%s, %s, %s).c_str()" % (p.name, bound, terminated)


def census(funcs, skip=()):
    """Counts a list must reproduce: type texts, formats, return types."""
    types = collections.Counter()
    formats = collections.Counter()
    rets = collections.Counter()
    nparams = 0
    for f in funcs:
        rets[f.ret] += 1
        if f.name in skip:
            continue
        for p in f.params:
            types[p.type] += 1
            formats[arg_format(p.type)] += 1
            nparams += 1
    return types, formats, rets, nparams


def check_counts(what, actual, expected):
    """Raises when a list no longer reproduces a stated count."""
    if dict(actual) != dict(expected):
        diffs = []
        for k in sorted(set(actual) | set(expected), key=str):
            if actual.get(k, 0) != expected.get(k, 0):
                diffs.append("%s: expected %s, list gives %s" % (k, expected.get(k, 0), actual.get(k, 0)))
        raise GenerationError("the list drifted from the stated %s counts (%s)" % (what, "; ".join(diffs)))
