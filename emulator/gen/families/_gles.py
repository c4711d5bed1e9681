"""The OpenGL ES entry points of lists/gles.list joined with their registry
declarations: shared by the entry frame, its test helpers and the client
library.
"""

import os
import xml.etree.ElementTree as ET

import registry
from genlib import GenerationError

LIST = "gles.list"
DECLARATIONS = "gles_declarations.list"
HANDWRITTEN = "gles_handwritten.list"

EXPECTED_ENTRY_POINTS = 555
EXPECTED_WRAPPERS = 541
EXPECTED_EXPORTS = 547
EXPECTED_PER_VERSION = {"20": 142, "30": 104, "31": 68, "32": 44, "ext": 183}
EXPECTED_STUBS = 124
EXPECTED_FORWARDS = 44

VERSIONS = ("20", "30", "31", "32")
VERSION_SETS = {
    "20": "x__versions_20_30_31_32",
    "30": "x__versions_30_31_32",
    "31": "x__versions_31_32",
    "32": "x__versions_32",
}
REGISTRY_FEATURES = {
    "GL_ES_VERSION_2_0": "20",
    "GL_ES_VERSION_3_0": "30",
    "GL_ES_VERSION_3_1": "31",
    "GL_ES_VERSION_3_2": "32",
}
VENDOR_SUFFIXES = ("EXT", "OES", "KHR", "NV", "ANGLE", "APPLE", "AMD", "QCOM", "IMG")
FAILURE_WORDS = ("0", "-1", "0xFFFFFFFF", "GL_TRUE", "GL_WAIT_FAILED")


class Param:
    __slots__ = ("type", "name")

    def __init__(self, type_, name):
        self.type = type_
        self.name = name


class Function:
    def __init__(self, name, introduced, failure, tags, ret, params, row):
        self.name = name
        self.introduced = introduced
        self.failure = failure
        self.aliases = tags.get("alias", [])
        self.stub = (tags.get("stub") or [None])[0]
        self.forward = (tags.get("forward") or [None])[0]
        self.wrapped = "nowrapper" not in tags
        self.ret = ret
        self.params = params
        self.row = row
        self.handwritten = False

    def is_core(self):
        return self.introduced != "ext"

    def version_set(self):
        return VERSION_SETS.get(self.introduced)

    def is_void(self):
        return self.ret == "void"

    def decl_params(self):
        return ", ".join("%s %s" % (p.type, p.name) for p in self.params)

    def arg_names(self):
        return ", ".join(p.name for p in self.params)

    def types_only(self):
        return ", ".join(p.type for p in self.params)

    def failure_expr(self):
        """The failure value as an expression of the result type."""
        if self.is_void():
            return None
        if self.failure == "0":
            if "*" in self.ret or self.ret == "GLsync":
                return "nullptr"
            return "static_cast<%s>(0)" % self.ret
        return "static_cast<%s>(%s)" % (self.ret, self.failure)

    def exports(self):
        return [self.name] + self.aliases if self.wrapped else []

    def kind(self):
        if self.stub:
            return "stub"
        if self.forward:
            return "forward"
        if self.handwritten:
            return "handwritten"
        return "pending"


def _raw_rows(ctx, name):
    path = os.path.join(ctx.lists_dir, name)
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.readlines()
    except OSError as e:
        raise GenerationError("cannot read list %s: %s" % (path, e))
    out = []
    for n, line in enumerate(lines, 1):
        text = line.split("#", 1)[0].strip()
        if text:
            out.append((text, "%s:%d" % (path, n)))
    return out


def _declarations(ctx):
    decls = {}
    for text, where in _raw_rows(ctx, DECLARATIONS):
        fields = [f.strip() for f in text.split("|")]
        if len(fields) < 2:
            raise GenerationError("%s: expected 'name | result | type name | ...'" % where)
        params = []
        for p in fields[2:]:
            words = p.rsplit(" ", 1)
            if len(words) != 2:
                raise GenerationError("%s: cannot read parameter '%s'" % (where, p))
            params.append(Param(registry.normalize_type(words[0]), words[1]))
        decls[fields[0]] = (registry.normalize_type(fields[1]), params)
    return decls


_features = {}


def _registry_versions():
    """ES core version of every command that an ES feature of the registry requires."""
    path = registry.GL_XML
    if path not in _features:
        root = ET.parse(path).getroot()
        found = {}
        for feat in root.iter("feature"):
            version = REGISTRY_FEATURES.get(feat.get("name"))
            if version is None:
                continue
            for req in feat.iter("require"):
                for cmd in req.iter("command"):
                    found.setdefault(cmd.get("name"), version)
        _features[path] = found
    return _features[path]


def load(ctx):
    decls = _declarations(ctx)
    commands = registry.gl_commands()
    core_versions = _registry_versions()
    funcs = []
    seen = set()
    for row in ctx.read_list(LIST):
        f = row.fields
        if len(f) < 3:
            raise GenerationError("%s: expected 'name introduced failure [tags]'" % row.where())
        name, introduced, failure = f[0], f[1], f[2]
        if name in seen:
            raise GenerationError("%s: %s listed twice" % (row.where(), name))
        seen.add(name)
        if introduced not in VERSIONS + ("ext",):
            raise GenerationError("%s: introduced must be 20, 30, 31, 32 or ext" % row.where())
        if failure not in FAILURE_WORDS:
            raise GenerationError("%s: unknown failure value %s" % (row.where(), failure))
        suffixed = name.endswith(VENDOR_SUFFIXES)
        if suffixed != (introduced == "ext"):
            raise GenerationError("%s: %s: a vendor suffix and 'ext' go together" % (row.where(), name))
        if introduced != "ext" and core_versions.get(name) != introduced:
            raise GenerationError("%s: the registry puts %s in ES %s, not %s"
                                  % (row.where(), name, core_versions.get(name), introduced))
        tags = {}
        for t in f[3:]:
            key, _, value = t.partition("=")
            if key not in ("alias", "stub", "forward", "nowrapper") or (key == "nowrapper") == bool(value):
                raise GenerationError("%s: unknown tag %s" % (row.where(), t))
            tags.setdefault(key, []).append(value)
        if name in decls:
            ret, params = decls[name]
        elif name in commands:
            c = commands[name]
            ret, params = c.ret, [Param(p.type, p.name) for p in c.params]
        else:
            raise GenerationError("%s: %s has no declaration (registry or %s)" % (row.where(), name, DECLARATIONS))
        fn = Function(name, introduced, failure, tags, ret, params, row)
        if fn.failure != "0" and fn.is_void():
            raise GenerationError("%s: a void function has no failure value" % row.where())
        if fn.stub and fn.forward:
            raise GenerationError("%s: a stub does not forward" % row.where())
        funcs.append(fn)
    _check_counts(funcs)
    by_name = {f.name: f for f in funcs}
    for fn in funcs:
        if fn.forward:
            target = by_name.get(fn.forward)
            if target is None or target.forward:
                raise GenerationError("%s: %s forwards to %s, which is no plain entry point"
                                      % (fn.row.where(), fn.name, fn.forward))
            if target.ret != fn.ret or len(target.params) != len(fn.params):
                raise GenerationError("%s: %s and %s differ in shape" % (fn.row.where(), fn.name, fn.forward))
    for text, where in _raw_rows(ctx, HANDWRITTEN):
        for name in text.split():
            fn = by_name.get(name)
            if fn is None:
                raise GenerationError("%s: %s is no entry point of %s" % (where, name, LIST))
            if fn.forward:
                raise GenerationError("%s: %s is a generated forwarder" % (where, name))
            fn.handwritten = True
            fn.stub = None if fn.handwritten else fn.stub
    return funcs


def _check_counts(funcs):
    def fail(what, got, want):
        raise GenerationError("%s has %d %s, %d stated" % (LIST, got, what, want))

    if len(funcs) != EXPECTED_ENTRY_POINTS:
        fail("entry points", len(funcs), EXPECTED_ENTRY_POINTS)
    wrapped = [f for f in funcs if f.wrapped]
    if len(wrapped) != EXPECTED_WRAPPERS:
        fail("wrapped functions", len(wrapped), EXPECTED_WRAPPERS)
    exports = sum(len(f.exports()) for f in funcs)
    if exports != EXPECTED_EXPORTS:
        fail("exports", exports, EXPECTED_EXPORTS)
    for v, want in EXPECTED_PER_VERSION.items():
        got = len([f for f in wrapped if f.introduced == v])
        if got != want:
            fail("wrapped functions of %s" % v, got, want)
    stubs = len([f for f in funcs if f.stub])
    if stubs != EXPECTED_STUBS:
        fail("stubs", stubs, EXPECTED_STUBS)
    forwards = len([f for f in funcs if f.forward])
    if forwards != EXPECTED_FORWARDS:
        fail("forwarders", forwards, EXPECTED_FORWARDS)
    if any(not f.wrapped and not f.stub for f in funcs):
        raise GenerationError("an entry point without a wrapper must be a stub")
    names = set(f.name for f in funcs)
    for f in funcs:
        for a in f.aliases:
            if a in names:
                raise GenerationError("%s: alias %s is itself an entry point" % (f.row.where(), a))
