// Programs whose stages pass data the desktop linker checks more strictly
// than ES does (geometry and tessellation stages, with implicit and
// redeclared gl_PerVertex blocks, the bounding box of a tessellation control
// shader, an #extension line the rewriting must keep in front of its code,
// invariant vertex outputs, interpolation named on one side only), and one
// it checks less strictly (fragment inputs without a vertex output): each is
// linked and drawn through the library and through the machine's own ES
// driver, and the link status, the draw's error and the pixels drawn are
// compared.
#include "NativeOracleRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using nativeoracle::Gl;
using nativeoracle::Observations;

namespace {

// The expansion uses the token gl as it stands, so every function that calls through GLX needs a
// parameter or variable of exactly that name in scope.
#define GLX(name) ORACLE_GL(gl, name)

// One program and the way to draw it. A null stage is skipped when the program is built. A
// non-null evaluation shader also makes linkAndDraw draw GL_PATCHES instead of GL_TRIANGLES, and
// either an evaluation or a geometry shader makes it list the program's interfaces.
struct ProgramCase {
    const char* name;
    const char* vertex;
    const char* control;    // tessellation control, or null
    const char* evaluation; // tessellation evaluation, or null
    const char* geometry;   // or null
    const char* fragment;
    // With 0, linkAndDraw leaves GL_BLEND off and the fragment colour replaces the clear colour.
    GLenum advancedBlend; // a blend equation of KHR_blend_equation_advanced, or 0
};

// A triangle that covers the 16 x 16 surface.
const float kCover[] = {-1, -1, 3, -1, -1, 3};

// It has no output besides gl_Position, so it fits in front of stages that read gl_in and of
// fragment shaders without inputs.
const char* const kVertex310 = R"(#version 310 es
in highp vec4 position;
void main() { gl_Position = position; }
)";

// It has no inputs, so it links behind any last vertex-processing stage. Red reads back as 255, 0,
// 0 and differs from the 0, 128, 255 of the clear, so each covered pixel is counted in
// linkAndDraw.
const char* const kRed310 = R"(#version 310 es
precision mediump float;
out vec4 colour;
void main() { colour = vec4(1.0, 0.0, 0.0, 1.0); }
)";

// Uses gl_in and gl_Position without declaring their blocks. The triangle goes through unchanged,
// so with kCover all 256 pixels of the surface should turn red.
const char* const kPassGeometry = R"(#version 310 es
#extension GL_EXT_geometry_shader : require
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
void main()
{
    for (int i = 0; i < 3; ++i) {
        gl_Position = gl_in[i].gl_Position;
        EmitVertex();
    }
    EndPrimitive();
}
)";

const char* const kRedeclaringGeometry = R"(#version 310 es
#extension GL_EXT_geometry_shader : require
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
in gl_PerVertex { highp vec4 gl_Position; } gl_in[];
out gl_PerVertex { highp vec4 gl_Position; };
void main()
{
    for (int i = 0; i < 3; ++i) {
        gl_Position = gl_in[i].gl_Position * vec4(0.5, 0.5, 1.0, 1.0);
        EmitVertex();
    }
    EndPrimitive();
}
)";

// Each invocation writes only its own element of gl_out, as the language demands. All levels are
// 1, so the patch stays a single triangle. A triangle domain has three outer levels and one inner
// level, which is why gl_TessLevelOuter[3] is not written.
const char* const kPassControl = R"(#version 310 es
#extension GL_EXT_tessellation_shader : require
layout(vertices = 3) out;
void main()
{
    gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
    gl_TessLevelInner[0] = 1.0;
    gl_TessLevelOuter[0] = 1.0;
    gl_TessLevelOuter[1] = 1.0;
    gl_TessLevelOuter[2] = 1.0;
}
)";

// kPassControl with a bounding box added. The box runs from -1 to 1 on each axis, which is the
// whole visible volume. The parts of the patch outside it, such as the corner at x = 3, are
// clipped anyway, so the box must not change the pixels. Both #extension lines have to stay in
// front of the first declaration.
const char* const kBoundingBoxControl = R"(#version 310 es
#extension GL_EXT_tessellation_shader : require
#extension GL_EXT_primitive_bounding_box : require
layout(vertices = 3) out;
void main()
{
    gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;
    gl_BoundingBoxEXT[0] = vec4(-1.0, -1.0, -1.0, 1.0);
    gl_BoundingBoxEXT[1] = vec4(1.0, 1.0, 1.0, 1.0);
    gl_TessLevelInner[0] = 1.0;
    gl_TessLevelOuter[0] = 1.0;
    gl_TessLevelOuter[1] = 1.0;
    gl_TessLevelOuter[2] = 1.0;
}
)";

// Weights the three patch corners by the barycentric gl_TessCoord. At level 1 the generated
// vertices are (1, 0, 0), (0, 1, 0) and (0, 0, 1), which give back the corners of the patch, so
// the picture is that of the untessellated triangle.
const char* const kTriangleEvaluation = R"(#version 310 es
#extension GL_EXT_tessellation_shader : require
layout(triangles) in;
void main()
{
    gl_Position = gl_TessCoord.x * gl_in[0].gl_Position + gl_TessCoord.y * gl_in[1].gl_Position
                  + gl_TessCoord.z * gl_in[2].gl_Position;
}
)";

// The vertex shader passes its position on as a varying and leaves
// gl_Position alone; the evaluation shader makes a grid of points.
const char* const kVaryingVertex = R"(#version 310 es
in highp vec4 position;
out highp vec4 v_position;
void main() { v_position = position; }
)";

// Takes the position from a varying of its own, since kVaryingVertex does not write gl_Position.
// Isolines use just two outer levels: the first is the number of lines, the second the segments in
// each. With 4 and 4 there are 4 lines of 5 vertices, 20 points in point mode.
const char* const kVaryingControl = R"(#version 310 es
#extension GL_EXT_tessellation_shader : require
layout(vertices = 3) out;
in highp vec4 v_position[];
out highp vec4 c_position[];
void main()
{
    c_position[gl_InvocationID] = v_position[gl_InvocationID];
    gl_TessLevelOuter[0] = 4.0;
    gl_TessLevelOuter[1] = 4.0;
}
)";

// Maps the 0 to 1 of gl_TessCoord to -0.75 to 0.75. The x values become -0.75, -0.375, 0, 0.375,
// 0.75; the y values stop at 0.375 because isolines put no line at coordinate 1. Neighbours are
// 0.375 apart, which is 3 pixels on a surface 16 wide, so the points stay separate. The term
// multiplied by 0.0 reads c_position without moving a point.
const char* const kIsolinePointsEvaluation = R"(#version 310 es
#extension GL_EXT_tessellation_shader : require
layout(isolines, point_mode) in;
in highp vec4 c_position[];
void main()
{
    gl_Position = vec4(gl_TessCoord.x * 1.5 - 0.75, gl_TessCoord.y * 1.5 - 0.75, 0.0, 1.0) + 0.0 * c_position[0];
}
)";

// The blend_support_multiply qualifier must match the equation set for the draw, or the draw is an
// error. Over the opaque clear colour (0, 0.5, 1) the product is (0, 0.5, 0.25): only blue
// changes, and that is enough for the pixel to count as drawn.
const char* const kMultiplyFragment = R"(#version 310 es
#extension GL_KHR_blend_equation_advanced : require
precision mediump float;
layout(blend_support_multiply) out;
layout(location = 0) out vec4 colour;
void main() { colour = vec4(0.5, 1.0, 0.25, 1.0); }
)";

// ESSL 3.00: an invariant output, and the input that ES does not let be
// invariant.
const char* const kInvariantVertex300 = R"(#version 300 es
in highp vec4 position;
invariant out highp vec4 x0;
void main() { x0 = vec4(0.0, 1.0, 0.0, 1.0); gl_Position = position; }
)";

// Uses the statement form of invariant, on a user output already declared and on the built-in
// gl_Position. Its x0 has no interpolation qualifier, so a case in kEs30Cases also uses it as the
// unqualified side against a smooth input.
const char* const kInvariantStatementVertex300 = R"(#version 300 es
in highp vec4 position;
out highp vec4 x0;
invariant x0;
invariant gl_Position;
void main() { x0 = vec4(0.0, 0.0, 1.0, 1.0); gl_Position = position; }
)";

// Its x0 carries no invariant although the vertex outputs it is paired with do. The colour is the
// varying itself, so the sums show which vertex shader fed it: green from kInvariantVertex300,
// blue from kInvariantStatementVertex300.
const char* const kVaryingFragment300 = R"(#version 300 es
precision mediump float;
in highp vec4 x0;
out vec4 colour;
void main() { colour = x0; }
)";

// Interpolation named on one side only: smooth is what an unqualified
// varying has, and centroid is no interpolation qualifier.
const char* const kSmoothVertex300 = R"(#version 300 es
in highp vec4 position;
smooth out highp vec4 x0;
void main() { x0 = vec4(1.0, 0.0, 1.0, 1.0); gl_Position = position; }
)";

// Paired with kSmoothVertex300, it gives magenta, the constant (1, 0, 1) that the vertex shader
// writes.
const char* const kCentroidFragment300 = R"(#version 300 es
precision mediump float;
centroid in highp vec4 x0;
out vec4 colour;
void main() { colour = x0; }
)";

// Swaps the first two channels, so the result differs from that of kCentroidFragment300 behind the
// same vertex shader: (1, 0, 1) becomes (0, 1, 1). The blue of kInvariantStatementVertex300 is not
// altered by the swap.
const char* const kSmoothFragment300 = R"(#version 300 es
precision mediump float;
smooth in highp vec4 x0;
out vec4 colour;
void main() { colour = x0.yxzw; }
)";

// The vertex shader has no output x1: a fragment shader that reads it must
// not link, one that only declares it must.
const char* const kUnwrittenInputFragment300 = R"(#version 300 es
precision mediump float;
in highp vec4 x0;
in highp vec4 x1;
out vec4 colour;
void main() { colour = x0 + x1; }
)";

// main never uses x1, so the missing vertex output has no effect on the colour, which is the green
// that kInvariantVertex300 writes to x0. The flat qualifier belongs to x1 alone.
const char* const kUnusedInputFragment300 = R"(#version 300 es
precision mediump float;
in highp vec4 x0;
flat in highp vec4 x1;
out vec4 colour;
void main() { colour = x0; }
)";

// One declaration holds two names: x1, an array the vertex shader does not write, and x0, which it
// does. The read of x1 is in extra(), not in main, so whatever decides if an input is read has to
// follow the whole shader text and treat the two declarators separately.
const char* const kUnwrittenInputInHelperFragment300 = R"(#version 300 es
precision mediump float;
centroid in highp vec4 x1[2], x0;
out vec4 colour;
vec4 extra() { return x1[1]; }
void main() { colour = x0 + extra(); }
)";

// es31Programs runs these with everyCaseLinks left at true, so a program that the driver may
// refuse belongs in kEs31UniformCases instead. The cases are drawn in this order in one context.
const ProgramCase kEs31Cases[] = {
    {"geometry with the implicit blocks", kVertex310, nullptr, nullptr, kPassGeometry, kRed310, 0},
    {"tessellated triangles", kVertex310, kPassControl, kTriangleEvaluation, nullptr, kRed310, 0},
    {"tessellated and bounded", kVertex310, kBoundingBoxControl, kTriangleEvaluation, nullptr, kRed310, 0},
    {"tessellation with geometry", kVertex310, kPassControl, kTriangleEvaluation, kRedeclaringGeometry, kRed310, 0},
    {"isolines in point mode", kVaryingVertex, kVaryingControl, kIsolinePointsEvaluation, nullptr, kRed310, 0},
    {"advanced blending", kVertex310, nullptr, nullptr, nullptr, kMultiplyFragment, GL_MULTIPLY_KHR},
};

// A uniform that stages share, declared highp in the vertex stage.
const char* const kUniformVertex310 = R"(#version 310 es
in highp vec4 position;
uniform highp float u_var;
void main() { gl_Position = position + vec4(u_var); }
)";

// kPassGeometry with the shared uniform at mediump, against highp in kUniformVertex310. No test
// sets u_var; a uniform is 0 after a successful link, so adding it moves nothing and merely keeps
// it in use.
const char* const kMediumUniformGeometry = R"(#version 310 es
#extension GL_EXT_geometry_shader : require
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
uniform mediump float u_var;
void main()
{
    for (int i = 0; i < 3; ++i) {
        gl_Position = gl_in[i].gl_Position + vec4(u_var);
        EmitVertex();
    }
    EndPrimitive();
}
)";

// Differs from kMediumUniformGeometry in the precision of u_var alone, so a different verdict for
// the two can come only from that. Keep the two bodies alike when changing either.
const char* const kHighUniformGeometry = R"(#version 310 es
#extension GL_EXT_geometry_shader : require
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
uniform highp float u_var;
void main()
{
    for (int i = 0; i < 3; ++i) {
        gl_Position = gl_in[i].gl_Position + vec4(u_var);
        EmitVertex();
    }
    EndPrimitive();
}
)";

// The uniform at the precision the stage's defaults give: highp.
const char* const kDefaultUniformControl = R"(#version 310 es
#extension GL_EXT_tessellation_shader : require
layout(vertices = 3) out;
uniform float u_var;
void main()
{
    gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position + vec4(u_var);
    gl_TessLevelInner[0] = 1.0;
    gl_TessLevelOuter[0] = 1.0;
    gl_TessLevelOuter[1] = 1.0;
    gl_TessLevelOuter[2] = 1.0;
}
)";

// Differs from kDefaultUniformControl only in naming mediump. In front of it stands
// kUniformVertex310 with a highp u_var, and the evaluation shader used with it does not declare
// the uniform.
const char* const kMediumUniformControl = R"(#version 310 es
#extension GL_EXT_tessellation_shader : require
layout(vertices = 3) out;
uniform mediump float u_var;
void main()
{
    gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position + vec4(u_var);
    gl_TessLevelInner[0] = 1.0;
    gl_TessLevelOuter[0] = 1.0;
    gl_TessLevelOuter[1] = 1.0;
    gl_TessLevelOuter[2] = 1.0;
}
)";

// Used behind kVertex310 and kPassControl, neither of which declares u_var. The precisions that
// meet are thus those of the evaluation and geometry stages, highp against mediump.
const char* const kHighUniformEvaluation = R"(#version 310 es
#extension GL_EXT_tessellation_shader : require
layout(triangles) in;
uniform highp float u_var;
void main()
{
    gl_Position = gl_TessCoord.x * gl_in[0].gl_Position + gl_TessCoord.y * gl_in[1].gl_Position
                  + gl_TessCoord.z * gl_in[2].gl_Position + vec4(u_var);
}
)";

// Programs the driver may refuse: uniforms the stages declare at the same
// or at other precisions.
const ProgramCase kEs31UniformCases[] = {
    {"geometry uniform of another precision", kUniformVertex310, nullptr, nullptr, kMediumUniformGeometry, kRed310,
     0},
    {"geometry uniform of the same precision", kUniformVertex310, nullptr, nullptr, kHighUniformGeometry, kRed310, 0},
    {"control uniform of another precision", kUniformVertex310, kMediumUniformControl, kTriangleEvaluation, nullptr,
     kRed310, 0},
    {"control uniform of the default precision", kUniformVertex310, kDefaultUniformControl, kTriangleEvaluation,
     nullptr, kRed310, 0},
    {"evaluation and geometry uniforms of other precisions", kVertex310, kPassControl, kHighUniformEvaluation,
     kMediumUniformGeometry, kRed310, 0},
};

// Programs of a vertex and a fragment shader only, so linkAndDraw skips the interface queries,
// which ES 3.0 does not have. The colours to expect in order are green, blue, magenta, blue and
// cyan; none equals the clear colour, so a full cover counts 256 pixels in each case.
const ProgramCase kEs30Cases[] = {
    {"invariant output", kInvariantVertex300, nullptr, nullptr, nullptr, kVaryingFragment300, 0},
    {"invariant statements", kInvariantStatementVertex300, nullptr, nullptr, nullptr, kVaryingFragment300, 0},
    {"smooth output, centroid input", kSmoothVertex300, nullptr, nullptr, nullptr, kCentroidFragment300, 0},
    {"unqualified output, smooth input", kInvariantStatementVertex300, nullptr, nullptr, nullptr, kSmoothFragment300,
     0},
    {"smooth on both sides", kSmoothVertex300, nullptr, nullptr, nullptr, kSmoothFragment300, 0},
};

// Programs the driver may refuse: the verdict itself is compared.
const ProgramCase kEs30InterfaceCases[] = {
    {"an input read but never written", kInvariantVertex300, nullptr, nullptr, nullptr, kUnwrittenInputFragment300, 0},
    {"an input declared but not read", kInvariantVertex300, nullptr, nullptr, nullptr, kUnusedInputFragment300, 0},
    {"an input never written, read by a helper", kInvariantVertex300, nullptr, nullptr, nullptr,
     kUnwrittenInputInHelperFragment300, 0},
};

// Returns the program whether or not it linked, and the caller must delete it. Compile status is
// not asked for: a shader that fails to compile shows up as a failed link, which linkAndDraw
// records.
GLuint buildProgram(Gl& gl, const ProgramCase& c)
{
    const GLuint program = GLX(glCreateProgram)();
    // Each stage type is paired with its text in pipeline order. The three middle texts may be
    // null.
    const std::pair<GLenum, const char*> stages[] = {{GL_VERTEX_SHADER, c.vertex},
                                                     {GL_TESS_CONTROL_SHADER, c.control},
                                                     {GL_TESS_EVALUATION_SHADER, c.evaluation},
                                                     {GL_GEOMETRY_SHADER, c.geometry},
                                                     {GL_FRAGMENT_SHADER, c.fragment}};
    for (const auto& stage : stages) {
        // An absent stage must get no shader object at all: an attached shader that was not
        // compiled would make the link fail.
        if (stage.second == nullptr) {
            continue;
        }
        const GLuint shader = GLX(glCreateShader)(stage.first);
        GLX(glShaderSource)(shader, 1, &stage.second, nullptr);
        GLX(glCompileShader)(shader);
        GLX(glAttachShader)(program, shader);
        // The shader is still attached, so this only marks it for deletion. It goes away with the
        // program, which leaves the caller one object to delete.
        GLX(glDeleteShader)(shader);
    }
    // A bound location takes effect at the next link, so this has to come before glLinkProgram.
    // The draws feed attribute 0 and rely on position being there.
    GLX(glBindAttribLocation)(program, 0, "position");
    GLX(glLinkProgram)(program);
    return program;
}

// Links, draws over a cleared surface and reads it back: how many pixels
// were drawn, and the sum of each channel over the surface.
void linkAndDraw(Gl& gl, Observations& seen, const ProgramCase& c)
{
    // A failed link does not end the case. The draw and the readback still run, so the behaviour
    // after a refusal is recorded as well.
    const GLuint program = buildProgram(gl, c);
    GLint linked = 0;
    GLX(glGetProgramiv)(program, GL_LINK_STATUS, &linked);
    // Reading the error here also clears it, so an error from building does not show up in the
    // line of the draw.
    seen.add("%s: linked %d, error 0x%x", c.name, linked, GLX(glGetError)());
    // The interface queries came with ES 3.1. The ES 3.0 tables leave both of these stages null,
    // so this condition also keeps the calls out of ES 3.0 contexts.
    if (c.evaluation != nullptr || c.geometry != nullptr) {
        for (GLenum programInterface : {GLenum(GL_PROGRAM_INPUT), GLenum(GL_PROGRAM_OUTPUT)}) {
            // If the query writes nothing, count stays -1: the loop below does not run and the
            // line shows -1 with no names.
            GLint count = -1;
            GLX(glGetProgramInterfaceiv)(program, programInterface, GL_ACTIVE_RESOURCES, &count);
            std::string names;
            // At most 8 names are listed, while the line still gives the full count. They are
            // joined in index order, so a different numbering of the same resources changes the
            // text.
            for (GLint i = 0; i < count && i < 8; ++i) {
                // Starting from zeros, the buffer is an empty string if the call fails. A name
                // longer than 63 characters is cut and still terminated.
                char name[64] = {};
                GLX(glGetProgramResourceName)(program, programInterface, GLuint(i), sizeof name, nullptr, name);
                names += std::string(" ") + name;
            }
            seen.add("%s: interface 0x%x has %d:%s", c.name, programInterface, count, names.c_str());
        }
    }
    // The background that the pixel count below tests for: 0, 0.5, 1 is expected to read back as
    // 0, 128, 255. Change both places together.
    GLX(glClearColor)(0.0f, 0.5f, 1.0f, 1.0f);
    GLX(glClear)(GL_COLOR_BUFFER_BIT);
    GLX(glUseProgram)(program);
    if (c.advancedBlend != 0) {
        GLX(glEnable)(GL_BLEND);
        GLX(glBlendEquation)(c.advancedBlend);
    }
    // With no array buffer bound, the pointer passed next is an address in client memory. With one
    // bound, the address of kCover would be taken as an offset into that buffer.
    GLX(glBindBuffer)(GL_ARRAY_BUFFER, 0);
    // Two floats per vertex feed a vec4 attribute; the missing z and w become 0 and 1.
    GLX(glVertexAttribPointer)(0, 2, GL_FLOAT, GL_FALSE, 0, kCover);
    GLX(glEnableVertexAttribArray)(0);
    // A program with tessellation accepts no mode but GL_PATCHES, and GL_PATCHES needs such a
    // program. Three vertices per patch and a count of 3 make exactly one patch, matching the
    // three elements that the control shaders write.
    if (c.evaluation != nullptr) {
        GLX(glPatchParameteriEXT)(GL_PATCH_VERTICES_EXT, 3); // ES 3.1 has it from the extension only
        GLX(glDrawArrays)(GL_PATCHES, 0, 3);
    } else {
        GLX(glDrawArrays)(GL_TRIANGLES, 0, 3);
    }
    // This reports an error from any call since the link line, not from the draw alone. For a
    // program that did not link, glUseProgram already raises GL_INVALID_OPERATION.
    seen.add("%s: draw error 0x%x", c.name, GLX(glGetError)());
    GLX(glDisableVertexAttribArray)(0);
    // The next case uses the same context, so blending must be off again. The blend equation stays
    // as set, which has no effect while GL_BLEND is disabled.
    GLX(glDisable)(GL_BLEND);
    GLX(glUseProgram)(0);
    // The program is no longer in use at this point, so it is deleted at once, together with its
    // shaders.
    GLX(glDeleteProgram)(program);

    // The drawn pixels belong to the surface and outlive the program. The buffer takes 16 * 16 * 4
    // = 1024 bytes and starts as zeros, so a refused read would show as 256 drawn pixels with all
    // sums 0.
    std::vector<unsigned char> pixels(16 * 16 * 4);
    GLX(glReadPixels)(0, 0, 16, 16, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    int drawn = 0;
    long sums[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < pixels.size(); i += 4) {
        // A pixel counts as drawn if red, green or blue differs from the clear colour; alpha is
        // left out. The comparisons joined by || form the whole condition of the ?:, so each pixel
        // adds 1 or 0. A shader that outputs exactly the clear colour would not be counted.
        drawn += pixels[i] != 0 || pixels[i + 1] != 128 || pixels[i + 2] != 255 ? 1 : 0;
        for (size_t k = 0; k < 4; ++k) {
            // The sums tell colours apart where the count cannot: 256 red pixels give 256 * 255 =
            // 65280 in the red channel and 0 in green and blue. They do not tell where on the
            // surface the pixels are.
            sums[k] += pixels[i + k];
        }
    }
    seen.add("%s: %d pixels drawn, sums %ld %ld %ld %ld", c.name, drawn, sums[0], sums[1], sums[2], sums[3]);
}

// All cases share one context, so each relies on linkAndDraw having put the state back.
void es31Programs(Gl& gl, Observations& seen)
{
    for (const ProgramCase& c : kEs31Cases) {
        linkAndDraw(gl, seen, c);
    }
}

// Kept apart from es31Programs because a refusal is an acceptable outcome here; its test passes
// false for everyCaseLinks.
void es31Uniforms(Gl& gl, Observations& seen)
{
    for (const ProgramCase& c : kEs31UniformCases) {
        linkAndDraw(gl, seen, c);
    }
}

void es30Programs(Gl& gl, Observations& seen)
{
    for (const ProgramCase& c : kEs30Cases) {
        linkAndDraw(gl, seen, c);
    }
}

// Kept apart from es30Programs because a fragment shader that reads an unwritten input is meant to
// be refused, and the test has to allow that.
void es30Interfaces(Gl& gl, Observations& seen)
{
    for (const ProgramCase& c : kEs30InterfaceCases) {
        linkAndDraw(gl, seen, c);
    }
}

const char* const kCapturingIsolinePointsEvaluation = R"(#version 310 es
#extension GL_EXT_tessellation_shader : require
layout(isolines, point_mode) in;
in highp vec4 c_position[];
out highp vec2 tf_coord;
void main()
{
    tf_coord = gl_TessCoord.xy;
    gl_Position = vec4(gl_TessCoord.xy, 0.0, 1.0) + 0.0 * c_position[0];
}
)";

// Turns one point into one line of two vertices, whose captured values add up to 1 + 2 + 3 + 4 =
// 10. Outputs are undefined after EmitVertex, so gl_Position and tf_coord are both written again
// before the second one.
const char* const kCapturingGeometry = R"(#version 310 es
#extension GL_EXT_geometry_shader : require
layout(points) in;
layout(line_strip, max_vertices = 2) out;
out highp vec2 tf_coord;
void main()
{
    tf_coord = vec2(1.0, 2.0);
    gl_Position = gl_in[0].gl_Position;
    EmitVertex();
    tf_coord = vec2(3.0, 4.0);
    gl_Position = gl_in[0].gl_Position;
    EmitVertex();
    EndPrimitive();
}
)";

// Transform feedback takes the primitives of the last stage before
// rasterisation: points of a tessellation in point mode, lines of a geometry
// shader that emits line strips, whatever the draw's own mode.
void feedbackOfTessellationAndGeometry(Gl& gl, Observations& seen)
{
    // The outer name is the one recorded; the name inside ProgramCase is not read here. drawMode
    // is what the first stages take in, which differs from what the feedback captures: patches
    // give points, and points give lines.
    const struct {
        const char* name;
        ProgramCase program;
        GLenum drawMode;
    } cases[] = {
        {"isoline points",
         {"isoline points", kVaryingVertex, kVaryingControl, kCapturingIsolinePointsEvaluation, nullptr, kRed310, 0},
         GL_PATCHES},
        {"geometry lines", {"geometry lines", kVertex310, nullptr, nullptr, kCapturingGeometry, kRed310, 0}, GL_POINTS},
    };
    GLuint buffer = 0;
    GLX(glGenBuffers)(1, &buffer);
    GLX(glBindBuffer)(GL_TRANSFORM_FEEDBACK_BUFFER, buffer);
    // 4096 bytes hold 1024 floats, the same limit as in the summing loop and the size that is
    // mapped. Change all three together.
    GLX(glBufferData)(GL_TRANSFORM_FEEDBACK_BUFFER, 4096, nullptr, GL_DYNAMIC_READ);
    // The capture writes to the indexed binding 0, while the allocation, mapping and unmapping go
    // through the general binding of the same target. Both must refer to this buffer.
    GLX(glBindBufferBase)(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffer);
    GLuint query = 0;
    GLX(glGenQueries)(1, &query);
    for (const auto& c : cases) {
        // buildProgram cannot be used here: the varyings to capture have to be named before the
        // link, and it links before returning.
        const GLuint program = GLX(glCreateProgram)();
        const char* const varyings[] = {"tf_coord"};
        GLX(glTransformFeedbackVaryings)(program, 1, varyings, GL_INTERLEAVED_ATTRIBS);
        const std::pair<GLenum, const char*> stages[] = {{GL_VERTEX_SHADER, c.program.vertex},
                                                         {GL_TESS_CONTROL_SHADER, c.program.control},
                                                         {GL_TESS_EVALUATION_SHADER, c.program.evaluation},
                                                         {GL_GEOMETRY_SHADER, c.program.geometry},
                                                         {GL_FRAGMENT_SHADER, c.program.fragment}};
        for (const auto& stage : stages) {
            if (stage.second != nullptr) {
                const GLuint shader = GLX(glCreateShader)(stage.first);
                GLX(glShaderSource)(shader, 1, &stage.second, nullptr);
                GLX(glCompileShader)(shader);
                GLX(glAttachShader)(program, shader);
                GLX(glDeleteShader)(shader);
            }
        }
        GLX(glBindAttribLocation)(program, 0, "position");
        GLX(glLinkProgram)(program);
        GLint linked = 0;
        GLX(glGetProgramiv)(program, GL_LINK_STATUS, &linked);
        seen.add("%s: linked %d", c.name, linked);
        GLX(glUseProgram)(program);
        // This function binds nothing to GL_ARRAY_BUFFER, so kCover is again read from client
        // memory.
        GLX(glVertexAttribPointer)(0, 2, GL_FLOAT, GL_FALSE, 0, kCover);
        GLX(glEnableVertexAttribArray)(0);
        // Set for both cases, though it matters only to the one that draws patches.
        GLX(glPatchParameteriEXT)(GL_PATCH_VERTICES_EXT, 3);
        // Each program is tried with all three modes, and at most one fits: GL_POINTS for the
        // isolines in point mode, GL_LINES for the line strip. With a mode that does not fit, the
        // draw should raise GL_INVALID_OPERATION and capture nothing. Each
        // glBeginTransformFeedback starts again at the beginning of the buffer.
        for (GLenum feedbackMode : {GLenum(GL_POINTS), GLenum(GL_LINES), GLenum(GL_TRIANGLES)}) {
            GLX(glBeginQuery)(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, query);
            GLX(glBeginTransformFeedback)(feedbackMode);
            // Three vertices make one patch, and one vertex makes the single point that the
            // geometry shader expands.
            GLX(glDrawArrays)(c.drawMode, 0, c.drawMode == GL_PATCHES ? 3 : 1);
            // Read before the feedback ends, so that errors of the calls below are not taken for
            // the draw's. It can still hold an error of glBeginQuery or glBeginTransformFeedback.
            const GLenum drawError = GLX(glGetError)();
            GLX(glEndTransformFeedback)();
            GLX(glEndQuery)(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);
            GLuint written = 0;
            // GL_QUERY_RESULT waits until the count is available, so written is final before it is
            // used to size the read.
            GLX(glGetQueryObjectuiv)(query, GL_QUERY_RESULT, &written);
            float sum = 0.0f;
            const auto* data = static_cast<const float*>(
                GLX(glMapBufferRange)(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 4096, GL_MAP_READ_BIT));
            // Primitives times vertices per primitive times the 2 floats of tf_coord: 20 points
            // give 20 * 1 * 2 = 40 values, one line gives 1 * 2 * 2 = 4.
            const GLuint values = written * (feedbackMode == GL_POINTS ? 1 : feedbackMode == GL_LINES ? 2 : 3) * 2;
            // Only values captured in this round are added. If nothing was written, the sum stays
            // 0 and data left from an earlier mode is not read. A failed mapping gives null and
            // also leaves 0; the last test keeps the index inside the buffer.
            for (GLuint i = 0; data != nullptr && i < values && i < 1024; ++i) {
                sum += data[i];
            }
            // The buffer must not stay mapped when the next round captures into it.
            GLX(glUnmapBuffer)(GL_TRANSFORM_FEEDBACK_BUFFER);
            seen.add("%s with feedback mode 0x%x: draw error 0x%x, %u primitives, sum %.3f, error 0x%x", c.name,
                     feedbackMode, drawError, written, sum, GLX(glGetError)());
        }
        GLX(glDisableVertexAttribArray)(0);
        GLX(glUseProgram)(0);
        GLX(glDeleteProgram)(program);
    }
}

// Pipelines of a vertex and a fragment program made by
// glCreateShaderProgramv whose interfaces agree or differ (interpolation,
// type, array size, location, an output nothing reads, members of blocks
// with and without instance names, structures): the validation's verdict
// and the draw's error.
void pipelineInterfaces(Gl& gl, Observations& seen)
{
    // Each text is a complete shader for a program of its own, so a mismatch between the two
    // cannot fail either link. It can show only when the pipeline is validated or drawn with. Most
    // pairs differ in one property, with matching pairs among them for comparison.
    const struct {
        const char* name;
        const char* vertex;
        const char* fragment;
    } cases[] = {
        {"smooth to smooth",
         "#version 310 es\nuniform highp float scale;\nout highp float v;\n"
         "void main() { v = scale; gl_Position = vec4(scale); }\n",
         "#version 310 es\nprecision highp float;\nuniform highp float scale;\nin highp float v;\nout vec4 c;\n"
         "void main() { c = vec4(v * scale); }\n"},
        {"smooth to flat",
         "#version 310 es\nuniform highp float scale;\nout highp float v;\n"
         "void main() { v = scale; gl_Position = vec4(scale); }\n",
         "#version 310 es\nprecision highp float;\nuniform highp float scale;\nflat in highp float v;\nout vec4 c;\n"
         "void main() { c = vec4(v * scale); }\n"},
        {"flat to smooth",
         "#version 310 es\nflat out highp vec2 v;\nvoid main() { v = vec2(1.0); gl_Position = vec4(0.0); }\n",
         "#version 310 es\nprecision highp float;\nin highp vec2 v;\nout vec4 c;\nvoid main() { c = v.xyxy; }\n"},
        {"flat to flat by location",
         "#version 310 es\nlayout(location = 1) flat out highp int w;\nvoid main() { w = 1; gl_Position = vec4(0.0); }\n",
         "#version 310 es\nprecision highp float;\nlayout(location = 1) flat in highp int v;\nout vec4 c;\n"
         "void main() { c = vec4(float(v)); }\n"},
        {"centroid to smooth",
         "#version 310 es\ncentroid out highp float v;\nvoid main() { v = 1.0; gl_Position = vec4(0.0); }\n",
         "#version 310 es\nprecision highp float;\nsmooth in highp float v;\nout vec4 c;\nvoid main() { c = vec4(v); }\n"},
        // the rest of the interface: types, array sizes, locations and
        // outputs nothing reads, loose variables and blocks
        {"two by name, in another order",
         "#version 310 es\nout highp float a;\nout highp vec2 b;\nvoid main() { a = 1.0; b = vec2(0.0); gl_Position = vec4(0.0); }\n",
         "#version 310 es\nprecision highp float;\nin highp vec2 b;\nin highp float a;\nout vec4 c;\nvoid main() { c = vec4(b, a, 1.0); }\n"},
        {"type",
         "#version 310 es\nout highp vec2 v;\nvoid main() { v = vec2(1.0); gl_Position = vec4(0.0); }\n",
         "#version 310 es\nprecision highp float;\nin highp vec3 v;\nout vec4 c;\nvoid main() { c = v.xyzx; }\n"},
        {"array size",
         "#version 310 es\nout highp float v[2];\nvoid main() { v[0] = 1.0; v[1] = 1.0; gl_Position = vec4(0.0); }\n",
         "#version 310 es\nprecision highp float;\nin highp float v[3];\nout vec4 c;\nvoid main() { c = vec4(v[0] + v[2]); }\n"},
        {"locations",
         "#version 310 es\nlayout(location = 3) out highp float v;\nvoid main() { v = 1.0; gl_Position = vec4(0.0); }\n",
         "#version 310 es\nprecision highp float;\nlayout(location = 4) in highp float v;\nout vec4 c;\nvoid main() { c = vec4(v); }\n"},
        {"location on one side",
         "#version 310 es\nout highp float v;\nvoid main() { v = 1.0; gl_Position = vec4(0.0); }\n",
         "#version 310 es\nprecision highp float;\nlayout(location = 3) in highp float v;\nout vec4 c;\nvoid main() { c = vec4(v); }\n"},
        {"output nothing reads",
         "#version 310 es\nout highp float v;\nout highp float w;\nvoid main() { v = 1.0; w = 2.0; gl_Position = vec4(0.0); }\n",
         "#version 310 es\nprecision highp float;\nin highp float v;\nout vec4 c;\nvoid main() { c = vec4(v); }\n"},
        {"block",
         "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\nout B { highp float a; highp vec2 b; } o;\n"
         "void main() { o.a = 1.0; o.b = vec2(0.0); gl_Position = vec4(0.0); }\n",
         "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\nprecision highp float;\n"
         "in B { highp float a; highp vec2 b; } i;\nout vec4 c;\nvoid main() { c = vec4(i.b, i.a, 1.0); }\n"},
        {"block member type",
         "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\nout B { highp float a; highp vec2 b; } o;\n"
         "void main() { o.a = 1.0; o.b = vec2(0.0); gl_Position = vec4(0.0); }\n",
         "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\nprecision highp float;\n"
         "in B { highp float a; highp vec3 b; } i;\nout vec4 c;\nvoid main() { c = vec4(i.b, i.a); }\n"},
        {"block member name",
         "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\nout B { highp float a; highp vec2 b; } o;\n"
         "void main() { o.a = 1.0; o.b = vec2(0.0); gl_Position = vec4(0.0); }\n",
         "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\nprecision highp float;\n"
         "in B { highp float a; highp vec2 d; } i;\nout vec4 c;\nvoid main() { c = vec4(i.d, i.a, 1.0); }\n"},
        {"block member precision",
         "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\nout B { highp float a; highp vec2 b; } o;\n"
         "void main() { o.a = 1.0; o.b = vec2(0.0); gl_Position = vec4(0.0); }\n",
         "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\nprecision highp float;\n"
         "in B { mediump float a; highp vec2 b; } i;\nout vec4 c;\nvoid main() { c = vec4(i.b, i.a, 1.0); }\n"},
        {"block member default precision, same",
         "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\nout B { float a; } o;\n"
         "void main() { o.a = 1.0; gl_Position = vec4(0.0); }\n",
         "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\nprecision highp float;\n"
         "in B { float a; } i;\nout vec4 c;\nvoid main() { c = vec4(i.a); }\n"},
        {"block member default precision, other",
         "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\nout B { float a; } o;\n"
         "void main() { o.a = 1.0; gl_Position = vec4(0.0); }\n",
         "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\nprecision mediump float;\n"
         "in B { float a; } i;\nout vec4 c;\nvoid main() { c = vec4(i.a); }\n"},
        {"block member struct name",
         "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\nstruct S { highp float f; };\n"
         "out B { S s; } o;\nvoid main() { o.s.f = 1.0; gl_Position = vec4(0.0); }\n",
         "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\nprecision highp float;\n"
         "struct T { highp float f; };\nin B { T s; } i;\nout vec4 c;\nvoid main() { c = vec4(i.s.f); }\n"},
        {"block member struct, same name",
         "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\nstruct S { highp float f; };\n"
         "out B { S s; } o;\nvoid main() { o.s.f = 1.0; gl_Position = vec4(0.0); }\n",
         "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\nprecision highp float;\n"
         "struct S { highp float f; };\nin B { S s; } i;\nout vec4 c;\nvoid main() { c = vec4(i.s.f); }\n"},
        {"unnamed block",
         "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\nout B { highp float a; highp vec2 b; };\n"
         "void main() { a = 1.0; b = vec2(0.0); gl_Position = vec4(0.0); }\n",
         "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\nprecision highp float;\nin B { highp float a; highp vec2 b; };\n"
         "out vec4 c;\nvoid main() { c = vec4(b, a, 1.0); }\n"},
        {"unnamed block member precision",
         "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\nout B { mediump float a; };\n"
         "void main() { a = 1.0; gl_Position = vec4(0.0); }\n",
         "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\nprecision highp float;\nin B { highp float a; };\n"
         "out vec4 c;\nvoid main() { c = vec4(a); }\n"},
        {"unnamed block member order",
         "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\nout B { highp float a; highp float b; };\n"
         "void main() { a = 1.0; b = 2.0; gl_Position = vec4(0.0); }\n",
         "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\nprecision highp float;\nin B { highp float b; highp float a; };\n"
         "out vec4 c;\nvoid main() { c = vec4(a + b); }\n"},
        {"unnamed block member struct name",
         "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\nstruct S { highp float f; };\nout B { S s; };\n"
         "void main() { s.f = 1.0; gl_Position = vec4(0.0); }\n",
         "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\nprecision highp float;\nstruct T { highp float f; };\nin B { T s; };\n"
         "out vec4 c;\nvoid main() { c = vec4(s.f); }\n"},
        {"unnamed block member struct member order",
         "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\nstruct S { highp float f; highp float g; };\nout B { S s; };\n"
         "void main() { s.f = 1.0; s.g = 1.0; gl_Position = vec4(0.0); }\n",
         "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\nprecision highp float;\nstruct S { highp float g; highp float f; };\nin B { S s; };\n"
         "out vec4 c;\nvoid main() { c = vec4(s.f); }\n"},
        {"block member struct member precision",
         "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\nstruct S { highp float f; };\nout B { S s; } o;\n"
         "void main() { o.s.f = 1.0; gl_Position = vec4(0.0); }\n",
         "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\nprecision highp float;\nstruct S { mediump float f; };\nin B { S s; } i;\n"
         "out vec4 c;\nvoid main() { c = vec4(i.s.f); }\n"},
        {"block array size",
         "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\nout B { highp float a; } o[2];\n"
         "void main() { o[0].a = 1.0; o[1].a = 2.0; gl_Position = vec4(0.0); }\n",
         "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\nprecision highp float;\nin B { highp float a; } i[1];\n"
         "out vec4 c;\nvoid main() { c = vec4(i[0].a); }\n"},
        {"block member vector at default precision",
         "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\nout B { vec2 a; } o;\n"
         "void main() { o.a = vec2(1.0); gl_Position = vec4(0.0); }\n",
         "#version 310 es\n#extension GL_EXT_shader_io_blocks : require\nprecision highp float;\nin B { vec2 a; } i;\n"
         "out vec4 c;\nvoid main() { c = i.a.xyxy; }\n"},
        {"struct",
         "#version 310 es\nstruct S { highp float f; highp vec2 g; };\nout S v;\n"
         "void main() { v.f = 1.0; v.g = vec2(0.0); gl_Position = vec4(0.0); }\n",
         "#version 310 es\nprecision highp float;\nstruct S { highp float f; highp vec2 g; };\nin S v;\n"
         "out vec4 c;\nvoid main() { c = vec4(v.g, v.f, 1.0); }\n"},
        {"struct name",
         "#version 310 es\nstruct S { highp float f; };\nout S v;\n"
         "void main() { v.f = 1.0; gl_Position = vec4(0.0); }\n",
         "#version 310 es\nprecision highp float;\nstruct T { highp float f; };\nin T v;\n"
         "out vec4 c;\nvoid main() { c = vec4(v.f); }\n"},
        {"struct member order",
         "#version 310 es\nstruct S { highp float f; highp float g; };\nout S v;\n"
         "void main() { v.f = 1.0; v.g = 2.0; gl_Position = vec4(0.0); }\n",
         "#version 310 es\nprecision highp float;\nstruct S { highp float g; highp float f; };\nin S v;\n"
         "out vec4 c;\nvoid main() { c = vec4(v.f + v.g); }\n"},
        {"struct member precision",
         "#version 310 es\nstruct S { mediump float f; };\nout S v;\n"
         "void main() { v.f = 1.0; gl_Position = vec4(0.0); }\n",
         "#version 310 es\nprecision highp float;\nstruct S { highp float f; };\nin S v;\n"
         "out vec4 c;\nvoid main() { c = vec4(v.f); }\n"},
    };
    for (const auto& c : cases) {
        // One call compiles the text, links it and marks the program separable, which
        // glUseProgramStages requires.
        const GLuint vertex = GLX(glCreateShaderProgramv)(GL_VERTEX_SHADER, 1, &c.vertex);
        const GLuint fragment = GLX(glCreateShaderProgramv)(GL_FRAGMENT_SHADER, 1, &c.fragment);
        GLint vertexLinked = 0;
        GLint fragmentLinked = 0;
        // Recorded per program, so a text that fails by itself can be told from a pair that does
        // not fit together.
        GLX(glGetProgramiv)(vertex, GL_LINK_STATUS, &vertexLinked);
        GLX(glGetProgramiv)(fragment, GL_LINK_STATUS, &fragmentLinked);
        GLuint pipeline = 0;
        GLX(glGenProgramPipelines)(1, &pipeline);
        // A bound pipeline is used for drawing only while no program is current. This scenario
        // never calls glUseProgram, so the draw below goes through the pipeline.
        GLX(glBindProgramPipeline)(pipeline);
        GLX(glUseProgramStages)(pipeline, GL_VERTEX_SHADER_BIT, vertex);
        GLX(glUseProgramStages)(pipeline, GL_FRAGMENT_SHADER_BIT, fragment);
        // The validation has to follow both glUseProgramStages calls, because it judges the stages
        // installed at that moment.
        GLX(glValidateProgramPipeline)(pipeline);
        // The -1 remains visible in the line if the query writes nothing, so that is not mistaken
        // for a verdict of 0.
        GLint valid = -1;
        GLX(glGetProgramPipelineiv)(pipeline, GL_VALIDATE_STATUS, &valid);
        // Taking the error here covers everything from creating the programs to the query, and
        // leaves the flag clear for the line of the draw.
        seen.add("%s: linked %d %d, valid %d, error 0x%x", c.name, vertexLinked, fragmentLinked, valid,
                 GLX(glGetError)());
        // A pipeline that does not validate does not draw either.
        GLX(glDrawArrays)(GL_POINTS, 0, 1);
        // The vertex shaders have no attributes, so one point can be drawn without any array set
        // up. No pixel is read back in this scenario; the error is all that is compared for the
        // draw.
        seen.add("%s: draw error 0x%x", c.name, GLX(glGetError)());
        // Unbinding comes first, then the pipeline is deleted, then the programs. By that time
        // nothing refers to the programs, so they do not linger into the next case.
        GLX(glBindProgramPipeline)(0);
        GLX(glDeleteProgramPipelines)(1, &pipeline);
        GLX(glDeleteProgram)(vertex);
        GLX(glDeleteProgram)(fragment);
    }
}

// Runs the scenario at the given ES version (31 for 3.1) on both sides and compares the recorded
// lines. Pass false for everyCaseLinks where a refused link is a valid result.
void expectSameAsNative(int version, nativeoracle::Scenario scenario, bool everyCaseLinks = true)
{
    nativeoracle::Result native;
    nativeoracle::Result library;
    nativeoracle::runOnBoth(version, false, scenario, &native, &library);
    // Once the run has ended, the two results are not compared.
    if (nativeoracle::runEnded())
        return;
    nativeoracle::expectSameLines(native, library, everyCaseLinks);
}

TEST(StagesAgainstNative, GeometryTessellationAndAdvancedBlendProgramsOnEs31) { expectSameAsNative(31, es31Programs); }

TEST(StagesAgainstNative, FeedbackOfTessellationAndGeometryOnEs31)
{
    expectSameAsNative(31, feedbackOfTessellationAndGeometry);
}

// Keeps the default for everyCaseLinks although many pairs do not match: the mismatch is between
// two programs, and each of them is expected to link by itself.
TEST(StagesAgainstNative, PipelineInterfacesOnEs31) { expectSameAsNative(31, pipelineInterfaces); }

TEST(StagesAgainstNative, UniformPrecisionsAcrossTessellationAndGeometryOnEs31)
{
    // False, since the driver may refuse programs whose stages declare u_var at different
    // precisions.
    expectSameAsNative(31, es31Uniforms, false);
}

TEST(StagesAgainstNative, InvariantAndInterpolatedVaryingsOnEs30) { expectSameAsNative(30, es30Programs); }

TEST(StagesAgainstNative, FragmentInputsWithoutVertexOutputsOnEs30)
{
    // False, since two of the three programs read an input that no vertex output feeds.
    expectSameAsNative(30, es30Interfaces, false);
}

} // namespace
