#pragma once
#include "gles/GLESTypes.h"

#include <cstdint>
#include <memory>

namespace gles {

class ContextImpl;
class IGlesContext;
class IProgramObject;
class IBufferObject;
class IBufferObjectFixedTypeRegion;
class IVertexArrayObject;
class IVertexAttributeData;

// Which OpenGL ES call a draw came from.
enum _shared_draw_execution_path {
    DRAW_ARRAYS = 0,
    DRAW_ARRAYS_INSTANCED = 1,
    DRAW_ELEMENTS = 2,
    DRAW_ELEMENTS_INSTANCED = 3,
    DRAW_RANGE_ELEMENTS = 4,
    DRAW_ARRAYS_INDIRECT = 5,
    DRAW_ELEMENTS_INDIRECT = 6,
};

// One draw; each path fills only its own fields.
struct _shared_gl_draw_call_arguments {
    GLsizei count;
    GLuint end;
    GLint first;
    const void* indices;
    GLenum mode;
    GLsizei instanceCount;
    GLuint start;
    GLenum type;
    const void* indirect;
};

struct _analysis_results {
    bool vertexAttribArrayMapped = false;
    bool arrayBufferMapped = false;
    bool elementArrayBufferMapped = false;
    bool fixedTypeDataFound = false;
    // The context owns it and only the drawing thread may erase it, so the
    // draw holds no reference of its own.
    IVertexArrayObject* vertexArrayObject = nullptr;
    GLuint vertexArrayObjectId = 0;
};

// What a draw worked out from state that seldom changes between draws, kept
// by the context with the draw-input count (DrawInputs.h) it was made at and
// used while the count holds. Every rule is still applied on every draw;
// only its inputs are not looked up again.
struct KeptDrawChecks {
    uint64_t inputs = 0; // 0: nothing kept
    _analysis_results analysis;
    // The program side, kept only for a program in use (not a pipeline).
    bool programKept = false;
    IProgramObject* program = nullptr;
    bool samplers = false;
    bool externals = false;
    // The disabled-attribute feed applies if the driver needs it.
    bool feedCandidate = false;
    // The kept program needs nothing set up around the desktop draw: no
    // sampler, no external sampler, no disabled-attribute feed.
    bool plain = false;
};

// The OpenGL ES rules of every draw, then the desktop draw.
void _shared_gl_draw(IGlesContext& context, _shared_draw_execution_path path, _shared_gl_draw_call_arguments* args);
// What the draw reads: the bound vertex-array object and whether any buffer
// it needs is mapped. The caller holds the share group's section, which
// keeps the buffers and the object in place while the draw uses them.
void _analyse(IGlesContext& context, _analysis_results* results);
// The draw-time side of GL_FIXED data on desktop drivers that cannot take
// it: the regions a draw reads go to the desktop buffer as floats.
void _check_if_vaa_fixed_data_conversion_needed(const _analysis_results* analysis, IGlesContext& context,
                                                _shared_gl_draw_call_arguments* args, bool arrayDraw, bool rangeDraw);
void _determine_draw_region_for_elements_drawing(const _shared_gl_draw_call_arguments* args, bool rangeDraw,
                                                 GLint* first, GLint* last, IGlesContext& context);
void _call_underlying_gl_implementation(IGlesContext& context, _shared_draw_execution_path path,
                                        const _shared_gl_draw_call_arguments* args);

// glDrawArrays over the library's own context when every rule is known to
// pass from what the last draws kept and nothing has to be set up around
// the desktop draw: that draw alone. False, with nothing done, for any other
// draw, which then takes _shared_gl_draw from its first rule.
bool drawArraysAsKept(ContextImpl& context, GLenum mode, GLint first, GLsizei count);

} // namespace gles
