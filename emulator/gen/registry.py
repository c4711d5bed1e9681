"""Signatures of registry commands, read from the Khronos XML registry.

The generator never invents a prototype: every family joins its own list of
names with the signatures found here.
"""

import os
import re
import xml.etree.ElementTree as ET

GL_XML = os.environ.get("VORN_GL_XML", "/usr/share/khronos-api/gl.xml")


class Param:
    """One parameter: its type as C++ spells it ("const GLchar*") and name."""

    __slots__ = ("type", "name")

    def __init__(self, type_text, name):
        self.type = type_text
        self.name = name

    def __repr__(self):
        return "Param(%r, %r)" % (self.type, self.name)


class Command:
    __slots__ = ("name", "ret", "params")

    def __init__(self, name, ret, params):
        self.name = name
        self.ret = ret
        self.params = params

    def is_void(self):
        return self.ret == "void"


def normalize_type(text):
    """Spells a C type the way the code and the census write it:
    no blank before '*', one blank after a '*' that a word follows
    ("const GLchar *const*" -> "const GLchar* const*")."""
    t = " ".join(text.split())
    t = re.sub(r"\s*\*\s*", "*", t)
    t = re.sub(r"\*(?=[A-Za-z_])", "* ", t)
    return t.strip()


def _element_text_without_name(elem):
    """Text of a <proto> or <param> with the <name> child left out."""
    parts = [elem.text or ""]
    name = None
    for child in elem:
        if child.tag == "name":
            name = child.text
        else:
            parts.append(child.text or "")
        parts.append(child.tail or "")
    return "".join(parts), name


def _parse_commands(path):
    tree = ET.parse(path)
    commands = {}
    for cmd in tree.getroot().iter("command"):
        proto = cmd.find("proto")
        if proto is None:
            continue
        ret_text, name = _element_text_without_name(proto)
        params = []
        for p in cmd.findall("param"):
            ptext, pname = _element_text_without_name(p)
            params.append(Param(normalize_type(ptext), pname))
        commands[name] = Command(name, normalize_type(ret_text), params)
    return commands


_cache = {}


def gl_commands(path=None):
    """Every command of the GL registry by name."""
    path = path or GL_XML
    if path not in _cache:
        _cache[path] = _parse_commands(path)
    return _cache[path]


def gl_command(name, path=None):
    cmds = gl_commands(path)
    if name not in cmds:
        raise KeyError("'%s' is not a command of the registry %s" % (name, path or GL_XML))
    return cmds[name]
