"""The package's OpenGL ES client library: every OpenGL ES function that the
emulator library exports as emulGLESv2_<name> is exported again under its
own name and only jumps to the emulator's export.
"""

from families import _clientlib as client
from families import _gles as gles

TARGET = "vorn_client_GLESv2"
INPUTS = [gles.LIST, gles.DECLARATIONS, gles.HANDWRITTEN]
OUTPUTS = ["libGLESv2_forwarders.cpp"]


def generate(ctx):
    rows = []
    for f in gles.load(ctx):
        for name in f.exports():
            rows.append((name, f.ret, f.decl_params(), f.arg_names()))
    return {"libGLESv2_forwarders.cpp": client.source("clientlib_glesv2", "emulGLESv2_", rows,
                                                      ["#define GL_GLES_PROTOTYPES 0", "#include <GLES3/gl32.h>",
                                                       "#include <GLES2/gl2ext.h>"])}
