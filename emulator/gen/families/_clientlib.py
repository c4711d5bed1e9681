"""Forwarders of a client library: name(...) jumps to <prefix>name(...)."""

from genlib import banner


def source(family, prefix, rows, includes):
    out = [banner(family)] + includes + [
        "",
        '#define VORN_CLIENT_EXPORT __attribute__((visibility("default")))',
        "",
        "// The emulator library's exports, resolved when this library is loaded.",
        'extern "C" {']
    for name, ret, params, _ in rows:
        out.append("%s %s%s(%s);" % (ret, prefix, name, params))
    out += ["", "// The application's functions: each only jumps to the emulator's export."]
    for name, ret, params, args in rows:
        out += ["VORN_CLIENT_EXPORT %s %s(%s)" % (ret, name, params), "{",
                "    return %s%s(%s);" % (prefix, name, args), "}"]
    out += ['} // extern "C"', ""]
    return "\n".join(out)
