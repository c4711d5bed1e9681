"""The package's EGL client library: every EGL function that the emulator
library exports as emulEGL_<name> is exported again under its own name and
only jumps to the emulator's export.
"""

from families import _clientlib as client
from families import egl_proxy

TARGET = "vorn_client_EGL"
INPUTS = ["egl.list"] + egl_proxy.EGL_HEADERS
OUTPUTS = ["libEGL_forwarders.cpp"]


def generate(ctx):
    funcs = egl_proxy.load(ctx)
    rows = [(f.name, f.ret, f.decl_params(), f.arg_names()) for f in funcs]
    return {"libEGL_forwarders.cpp": client.source("clientlib_egl", "emulEGL_", rows,
                                                   ["#define EGL_EGL_PROTOTYPES 0", "#include <EGL/egl.h>",
                                                    "#include <EGL/eglext.h>"])}
