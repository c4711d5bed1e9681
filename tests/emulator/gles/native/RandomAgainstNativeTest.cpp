// Random cases compared with the machine's own OpenGL ES driver, drawn the
// way a conformance suite draws them: fragment-operation state, cube maps
// sampled in vertex shaders, reads with pack state and blits to the surface,
// on surfaces of several configs. Each test runs a fixed seed and a few dozen
// cases; VORN_RANDOM_CASES raises the count for a longer sweep.
#include "NativeOracleRun.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using nativeoracle::Gl;
using nativeoracle::Observations;
using nativeoracle::SurfaceRequest;
using nativeoracle::buildProgram;
using nativeoracle::readBlock;

namespace {

// The running scenario's context, set before the fork.
int g_version = 0;
// Scenario functions receive only the GL table and the observation list, so everything else they
// need travels through these globals. compare() fills them all before each pair of runs.
SurfaceRequest g_surface;
// Every scenario builds its own Random from this value, so the two runs draw identical cases.
uint64_t g_seed = 0;
int g_cases = 0;

// The environment value wins only when atoi gives a positive number. Unset, "0", "-5" and "abc"
// all fall back to the usual count.
int caseCount(int usual)
{
    const char* more = std::getenv("VORN_RANDOM_CASES");
    return more != nullptr && std::atoi(more) > 0 ? std::atoi(more) : usual;
}

// The same sequence in both children.
class Random {
public:
    // The generator stays at zero forever once its state is zero. The multiplier is odd, so
    // distinct seeds give distinct states, and the added 1 turns seed 0 into state 1.
    explicit Random(uint64_t seed) : m_state(seed * 0x9E3779B97F4A7C15ull + 1) {}
    // Three xorshift steps advance the state, and the upper half of a 64-bit product becomes the
    // result. Each call moves the sequence on, so adding, removing or reordering a draw in a
    // scenario changes every later choice for the same seed.
    uint32_t next()
    {
        m_state ^= m_state >> 12;
        m_state ^= m_state << 25;
        m_state ^= m_state >> 27;
        return uint32_t((m_state * 0x2545F4914F6CDD1Dull) >> 32);
    }
    // Takes the remainder, giving 0 to n - 1. n must be positive, since zero would divide by zero.
    int below(int n) { return int(next() % uint32_t(n)); }
    // Both ends are included: between(0, 6) can return 0 and 6. high must not be lower than low,
    // or below() gets a count of zero or less.
    int between(int low, int high) { return low + below(high - low + 1); }
    // Keeps 24 random bits, which a float holds exactly, so the largest result is 16777215 /
    // 16777216 and 1.0 is never returned.
    float unit() { return float(next() >> 8) / float(1 << 24); }
    // This overload is chosen only when both arguments are floats. An int paired with a float is
    // ambiguous and does not compile, hence the f suffixes at the call sites.
    float between(float low, float high) { return low + (high - low) * unit(); }
    // chance(70) is true for the draws 0 to 69, so 0 never succeeds and 100 always does. Either
    // way one number is consumed.
    bool chance(int percent) { return below(100) < percent; }
    // The array length is deduced, so a table can grow without touching its callers, though a new
    // length also changes what a given seed selects. Even a table of one entry uses up a draw.
    template <typename T, size_t N>
    T pick(const T (&values)[N])
    {
        return values[below(int(N))];
    }

private:
    uint64_t m_state;
};

// Expands to a use of the local variable gl, so every function that makes GL calls through it
// needs a parameter or variable of exactly that name.
#define GLX(name) ORACLE_GL(gl, name)

// Records the channel depths the context really got. Each scenario calls it first, so a run on a
// differently shaped surface shows up ahead of the pixel differences it causes.
void describeSurface(Gl& gl, Observations& seen)
{
    // Zeroed so that a query which fails reports 0 instead of stack contents.
    GLint bits[6] = {};
    const GLenum names[] = {GL_RED_BITS, GL_GREEN_BITS, GL_BLUE_BITS, GL_ALPHA_BITS, GL_DEPTH_BITS, GL_STENCIL_BITS};
    for (int i = 0; i < 6; ++i)
        GLX(glGetIntegerv)(names[i], &bits[i]);
    seen.add("surface bits %d %d %d %d depth %d stencil %d", bits[0], bits[1], bits[2], bits[3], bits[4], bits[5]);
}

// ---------------------------------------------------------------------------
// Fragment operations: quads of random colour and depth through random blend,
// depth, stencil, scissor, mask and dither state.

const char* const kColourVertex100 = "attribute vec4 position;\n"
                                     "attribute vec4 colour;\n"
                                     "varying mediump vec4 v;\n"
                                     "void main() { gl_Position = position; v = colour; }\n";
// Passes the interpolated colour straight through. The cube map scenario uses it as well, so the
// varying's name and precision have to match both vertex shaders.
const char* const kColourFragment100 = "varying mediump vec4 v;\n"
                                       "void main() { gl_FragColor = v; }\n";

// Each case picks a target, clears it, draws four quads over one another and reads the result
// once. All state is set anew for each quad, so only the buffer contents carry over from one quad
// to the next.
void randomFragmentOperations(Gl& gl, Observations& seen)
{
    Random random(g_seed);
    const bool es3 = g_version >= 30;
    const int width = g_surface.width;
    const int height = g_surface.height;
    describeSurface(gl, seen);
    // The draws below feed position through attribute 0 and colour through attribute 1.
    const GLuint program = buildProgram(gl, seen, kColourVertex100, kColourFragment100, "colour");
    GLX(glUseProgram)(program);
    const GLenum factors[] = {GL_ZERO,
                              GL_ONE,
                              GL_SRC_COLOR,
                              GL_ONE_MINUS_SRC_COLOR,
                              GL_DST_COLOR,
                              GL_ONE_MINUS_DST_COLOR,
                              GL_SRC_ALPHA,
                              GL_ONE_MINUS_SRC_ALPHA,
                              GL_DST_ALPHA,
                              GL_ONE_MINUS_DST_ALPHA,
                              GL_CONSTANT_COLOR,
                              GL_ONE_MINUS_CONSTANT_COLOR,
                              GL_CONSTANT_ALPHA,
                              GL_ONE_MINUS_CONSTANT_ALPHA,
                              GL_SRC_ALPHA_SATURATE};
    // ES 2.0 has only these three equations in its core; minimum and maximum arrive with ES 3.0,
    // hence the second table.
    const GLenum equations2[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT};
    const GLenum equations3[] = {GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX};
    // Serves both the depth test and the stencil test, which take the same eight comparisons.
    const GLenum compares[] = {GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    const GLenum stencilOps[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    // Targets beside the surface: colour renderbuffers with a depth and
    // stencil one.
    const GLenum targets2[] = {GL_RGBA4, GL_RGB565, GL_RGB5_A1};
    const GLenum targets3[] = {GL_RGBA4, GL_RGB565, GL_RGB5_A1, GL_RGBA8, GL_RGB10_A2, GL_SRGB8_ALPHA8};
    for (int c = 0; c < g_cases; ++c) {
        GLuint framebuffer = 0;
        // Names left at zero mean the case draws to the surface. The glDelete calls ignore zero,
        // so the clean-up at the end needs no condition.
        GLuint renderbuffers[2] = {};
        if (random.chance(50)) {
            const GLenum colour = es3 ? random.pick(targets3) : random.pick(targets2);
            GLX(glGenFramebuffers)(1, &framebuffer);
            GLX(glBindFramebuffer)(GL_FRAMEBUFFER, framebuffer);
            GLX(glGenRenderbuffers)(2, renderbuffers);
            GLX(glBindRenderbuffer)(GL_RENDERBUFFER, renderbuffers[0]);
            GLX(glRenderbufferStorage)(GL_RENDERBUFFER, colour, width, height);
            GLX(glFramebufferRenderbuffer)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffers[0]);
            GLX(glBindRenderbuffer)(GL_RENDERBUFFER, renderbuffers[1]);
            // ES 3.0 gets a packed depth and stencil buffer. ES 2.0 targets get depth alone, and
            // with no stencil buffer the stencil test passes whatever state is chosen below.
            if (es3) {
                GLX(glRenderbufferStorage)(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
                GLX(glFramebufferRenderbuffer)(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                               renderbuffers[1]);
            } else {
                GLX(glRenderbufferStorage)(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, width, height);
                GLX(glFramebufferRenderbuffer)(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffers[1]);
            }
            // The completeness status is logged rather than asserted: what counts is that both
            // drivers judge the same attachments alike.
            seen.add("case %d target 0x%x: status 0x%x", c, colour, GLX(glCheckFramebufferStatus)(GL_FRAMEBUFFER));
        }
        // glClear obeys the scissor box and the colour, depth and stencil masks. The last quad of
        // the previous case may have left any of them restrictive, so they are opened here or the
        // old contents would survive the clear.
        GLX(glDisable)(GL_SCISSOR_TEST);
        GLX(glColorMask)(1, 1, 1, 1);
        GLX(glDepthMask)(1);
        GLX(glStencilMask)(~0u);
        // C++ does not fix the order in which these arguments are evaluated. Both runs come from
        // one build and agree, but another compiler may give the same seed other channel values.
        // Braced lists, as used further down, are evaluated left to right.
        GLX(glClearColor)(random.unit(), random.unit(), random.unit(), random.unit());
        GLX(glClearDepthf)(random.unit());
        // Covers the full range of an eight-bit stencil buffer.
        GLX(glClearStencil)(random.below(256));
        GLX(glClear)(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        std::string steps;
        for (int q = 0; q < 4; ++q) {
            char step[400];
            // Blending.
            const bool blend = random.chance(70);
            // Equations and factors are drawn and set even when blending is off. The other state
            // groups do the same, so their number of draws does not depend on whether the feature
            // is enabled.
            const GLenum eqRgb = es3 ? random.pick(equations3) : random.pick(equations2);
            const GLenum eqAlpha = es3 ? random.pick(equations3) : random.pick(equations2);
            GLenum f[4];
            for (GLenum& factor : f)
                factor = random.pick(factors);
            // The library takes saturate as a source factor only, on every
            // context.
            for (int i : {1, 3}) {
                // Entries 1 and 3 are the destination factors for colour and alpha in the
                // glBlendFuncSeparate call below; 0 and 2 are the source ones. The redraw ends
                // quickly, as 14 of the 15 factors are acceptable.
                while (f[i] == GL_SRC_ALPHA_SATURATE)
                    f[i] = random.pick(factors);
            }
            const float blendColour[] = {random.unit(), random.unit(), random.unit(), random.unit()};
            (blend ? GLX(glEnable) : GLX(glDisable))(GL_BLEND);
            GLX(glBlendEquationSeparate)(eqRgb, eqAlpha);
            GLX(glBlendFuncSeparate)(f[0], f[1], f[2], f[3]);
            GLX(glBlendColor)(blendColour[0], blendColour[1], blendColour[2], blendColour[3]);
            // Depth.
            const bool depth = random.chance(50);
            const GLenum depthFunc = random.pick(compares);
            // The mask matters only when the depth test is on, because GL writes no depth while
            // the test is disabled.
            const bool depthMask = random.chance(70);
            (depth ? GLX(glEnable) : GLX(glDisable))(GL_DEPTH_TEST);
            GLX(glDepthFunc)(depthFunc);
            GLX(glDepthMask)(depthMask);
            // Stencil, each face its own.
            const bool stencil = random.chance(50);
            (stencil ? GLX(glEnable) : GLX(glDisable))(GL_STENCIL_TEST);
            // Per face: comparison, reference, compare mask, the operations for stencil fail,
            // depth fail and pass, then the write mask.
            int stencilState[2][7];
            for (int face = 0; face < 2; ++face) {
                int* s = stencilState[face];
                s[0] = int(random.pick(compares));
                // Goes past both ends of an eight-bit buffer on purpose. GL clamps the reference,
                // so -2 acts as 0 and 260 as 255.
                s[1] = random.between(-2, 260);
                s[2] = int(random.next() & 0xff);
                s[3] = int(random.pick(stencilOps));
                s[4] = int(random.pick(stencilOps));
                s[5] = int(random.pick(stencilOps));
                s[6] = int(random.next() & 0xff);
                const GLenum which = face == 0 ? GL_FRONT : GL_BACK;
                GLX(glStencilFuncSeparate)(which, GLenum(s[0]), s[1], GLuint(s[2]));
                GLX(glStencilOpSeparate)(which, GLenum(s[3]), GLenum(s[4]), GLenum(s[5]));
                GLX(glStencilMaskSeparate)(which, GLuint(s[6]));
            }
            // Scissor, masks, dither.
            const bool scissor = random.chance(40);
            // The origin may lie outside the target and the box may run past its far edge, but
            // width and height start at 0, since GL rejects negative ones. A zero gives an empty
            // box that discards the whole quad.
            const int box[4] = {random.between(-4, width), random.between(-4, height), random.between(0, width + 4),
                                random.between(0, height + 4)};
            (scissor ? GLX(glEnable) : GLX(glDisable))(GL_SCISSOR_TEST);
            GLX(glScissor)(box[0], box[1], box[2], box[3]);
            // Bits 0 to 3 stand for red, green, blue and alpha, so 5 writes red and blue only.
            // Most quads write every channel, otherwise few differences in blending would reach
            // the image.
            const int mask = random.chance(70) ? 15 : random.below(16);
            GLX(glColorMask)(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
            const bool dither = random.chance(50);
            (dither ? GLX(glEnable) : GLX(glDisable))(GL_DITHER);
            // Rasterisation state around them: culling, polygon offset,
            // depth range and viewport.
            const GLenum cullFaces[] = {GL_FRONT, GL_BACK, GL_FRONT_AND_BACK};
            (random.chance(25) ? GLX(glEnable) : GLX(glDisable))(GL_CULL_FACE);
            // GL_FRONT_AND_BACK drops every triangle, so such a quad must leave colour, depth and
            // stencil untouched when culling is on.
            GLX(glCullFace)(random.pick(cullFaces));
            // Changes which winding counts as front, and with it the stencil state and the culling
            // that apply to the quad.
            GLX(glFrontFace)(random.chance(50) ? GL_CCW : GL_CW);
            (random.chance(25) ? GLX(glEnable) : GLX(glDisable))(GL_POLYGON_OFFSET_FILL);
            // The factor is fractional and comes from the float overload; the units are whole
            // numbers from the int overload.
            GLX(glPolygonOffset)(random.between(-4.0f, 4.0f), float(random.between(-3, 3)));
            // The two values are independent, so near may be greater than far. GL accepts that and
            // reverses the depth mapping.
            GLX(glDepthRangef)(random.unit(), random.unit());
            // Origins may be negative and the viewport may reach past the target, but its size is
            // at least 1 by 1, so it never becomes empty.
            if (random.chance(30)) {
                GLX(glViewport)(random.between(-8, width / 2), random.between(-8, height / 2),
                                random.between(1, width + 8), random.between(1, height + 8));
            } else {
                // Needed because a viewport stays in force: without this branch a quad would
                // inherit the one a previous quad or case chose.
                GLX(glViewport)(0, 0, width, height);
            }
            // Fetching the error here also clears it, so the code logged after the draw belongs to
            // the draw and not to the state calls above.
            seen.add("case %d quad %d state: error 0x%x", c, q, GLX(glGetError)());

            // A quad of random corners, colours and depths; clockwise ones
            // are back faces.
            float vertices[4 * 4];
            float colours[4 * 4];
            // The upper bound of 0.8 leaves room for the far corner, which lies at least 0.2
            // further on: x0 = 0.8 gives x1 between 1.0 and 1.2. Quads are thus never empty or
            // mirrored, while their edges may be clipped.
            const float x0 = random.between(-1.2f, 0.8f);
            const float y0 = random.between(-1.2f, 0.8f);
            const float x1 = random.between(x0 + 0.2f, 1.2f);
            const float y1 = random.between(y0 + 0.2f, 1.2f);
            const bool back = random.chance(30);
            const float corners[4][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
            for (int v = 0; v < 4; ++v) {
                // Swapping the two middle vertices reverses the strip's winding but covers the
                // same rectangle. The order 0, 1, 2, 3 runs counter-clockwise and 0, 2, 1, 3
                // clockwise.
                const int k = back ? (v == 1 ? 2 : v == 2 ? 1 : v) : v;
                vertices[v * 4 + 0] = corners[k][0];
                vertices[v * 4 + 1] = corners[k][1];
                // Each vertex has its own depth, so the two triangles usually slope differently
                // and can cross earlier quads. The range stays within the clip volume, so the near
                // and far planes cut nothing away.
                vertices[v * 4 + 2] = random.between(-1.0f, 1.0f);
                vertices[v * 4 + 3] = 1.0f;
                for (int i = 0; i < 4; ++i)
                    colours[v * 4 + i] = random.unit();
            }
            // With no buffer bound, the pointers below refer to these local arrays in client
            // memory, which must stay alive until glDrawArrays returns.
            GLX(glBindBuffer)(GL_ARRAY_BUFFER, 0);
            GLX(glVertexAttribPointer)(0, 4, GL_FLOAT, GL_FALSE, 0, vertices);
            GLX(glVertexAttribPointer)(1, 4, GL_FLOAT, GL_FALSE, 0, colours);
            GLX(glEnableVertexAttribArray)(0);
            GLX(glEnableVertexAttribArray)(1);
            GLX(glDrawArrays)(GL_TRIANGLE_STRIP, 0, 4);
            // Holds most of the state needed to understand a failing quad from the log. The text
            // before the first colon is also what compare() uses to group differences, so each
            // quad counts as a group of its own.
            std::snprintf(step, sizeof step,
                          "case %d quad %d blend %d 0x%x 0x%x 0x%x 0x%x 0x%x 0x%x depth %d 0x%x %d stencil %d "
                          "scissor %d %d %d %d %d mask %d dither %d back %d: draw error 0x%x",
                          c, q, blend, eqRgb, eqAlpha, f[0], f[1], f[2], f[3], depth, depthFunc, depthMask, stencil,
                          scissor, box[0], box[1], box[2], box[3], mask, dither, back, GLX(glGetError)());
            seen.add("%s", step);
        }
        GLX(glColorMask)(1, 1, 1, 1);
        GLX(glDisable)(GL_SCISSOR_TEST);
        // One read covers all four quads, so a differing pixel identifies the case, not the quad.
        // It has to come before framebuffer 0 is bound again, while the case's target is still
        // current.
        readBlock(gl, seen, ("case " + std::to_string(c)).c_str(), width, height);
        GLX(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
        GLX(glDeleteFramebuffers)(1, &framebuffer);
        GLX(glDeleteRenderbuffers)(2, renderbuffers);
    }
}

// ---------------------------------------------------------------------------
// Cube maps sampled in a vertex shader over a grid on the surface: random
// sizes, levels, filters, wraps, directions and levels of detail.

const char* const kCubeVertex100 = "attribute highp vec2 position;\n"
                                   "attribute highp vec3 direction;\n"
                                   "uniform highp samplerCube cube;\n"
                                   "uniform highp float lod;\n"
                                   "uniform bool explicitLod;\n"
                                   "varying mediump vec4 v;\n"
                                   "void main() {\n"
                                   "  gl_Position = vec4(position, 0.0, 1.0);\n"
                                   "  v = explicitLod ? textureCubeLod(cube, direction, lod) : textureCube(cube, direction);\n"
                                   "}\n";

// The cube is sampled once per vertex and the colour is then interpolated, so a wrong lookup tints
// whole triangles of the grid. Each case makes a new texture, sets its sampling state, draws one
// grid and reads the surface back.
void randomCubesInVertexShaders(Gl& gl, Observations& seen)
{
    Random random(g_seed);
    const int width = g_surface.width;
    const int height = g_surface.height;
    describeSurface(gl, seen);
    const GLuint program = buildProgram(gl, seen, kCubeVertex100, kColourFragment100, "direction");
    GLX(glUseProgram)(program);
    // ES 2.0 allows an implementation to offer no vertex texture units at all. Only whether there
    // are some is logged, since the exact number may rightly differ between two drivers.
    GLint vertexUnits = 0;
    GLX(glGetIntegerv)(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, &vertexUnits);
    seen.add("vertex units above 0: %d", vertexUnits > 0);
    // The unit is drawn as a remainder of this count. The cap makes the count, and so the chosen
    // unit, the same wherever both drivers offer eight units or more.
    vertexUnits = vertexUnits < 8 ? vertexUnits : 8;
    // The driver's contexts for ES 2.0 are ES 3.x contexts, which filter
    // across face edges where ES 2.0 samples each face alone: only the
    // filters that never reach past a face are compared.
    const GLenum minFilters[] = {GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_LINEAR};
    // A single entry, yet pick() still consumes a draw, so adding filters here leaves the number
    // of draws per case as it is.
    const GLenum magFilters[] = {GL_NEAREST};
    const GLenum wraps[] = {GL_CLAMP_TO_EDGE, GL_REPEAT, GL_MIRRORED_REPEAT};
    struct Upload {
        GLenum format;
        GLenum type;
    };
    // ES 2.0 requires the internal format to equal the upload format, which is why one format
    // field serves for both in glTexImage2D.
    const Upload uploads[] = {{GL_RGBA, GL_UNSIGNED_BYTE},          {GL_RGB, GL_UNSIGNED_BYTE},
                              {GL_RGB, GL_UNSIGNED_SHORT_5_6_5},    {GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
                              {GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1}, {GL_LUMINANCE, GL_UNSIGNED_BYTE},
                              {GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE}, {GL_ALPHA, GL_UNSIGNED_BYTE}};
    for (int c = 0; c < g_cases; ++c) {
        // Powers of two mostly; other sizes and chains that stop early
        // make some textures incomplete.
        const int size = random.chance(75) ? 1 << random.between(0, 6) : random.between(3, 40);
        // When true, only level 0 is uploaded and glGenerateMipmap builds the rest.
        bool generate = random.chance(50);
        // 99 means no limit, as the largest size, 64, has only the levels 0 to 6. A small value
        // cuts the chain: size 64 with a last level of 1 uploads 64 and 32 and is then incomplete
        // for the mipmap filters.
        const int lastLevel = random.chance(80) ? 99 : random.between(0, 3);
        const Upload upload = random.pick(uploads);
        // The library keeps 5-6-5 texels in eight bits a channel, so the
        // levels it generates round otherwise.
        if (upload.type == GL_UNSIGNED_SHORT_5_6_5)
            generate = false;
        GLuint cube = 0;
        GLX(glGenTextures)(1, &cube);
        // Any unit the vertex stage reaches.
        const int unit = random.below(vertexUnits > 0 ? vertexUnits : 1);
        GLX(glActiveTexture)(GLenum(GL_TEXTURE0 + unit));
        GLX(glUniform1i)(GLX(glGetUniformLocation)(program, "cube"), unit);
        GLX(glBindTexture)(GL_TEXTURE_CUBE_MAP, cube);
        // Rows in the texel array have no padding. With the default alignment of 4, a three-texel
        // RGB row of 9 bytes would be read as 12.
        GLX(glPixelStorei)(GL_UNPACK_ALIGNMENT, 1);
        int levels = 0;
        // Each level halves the size and rounds down, as GL expects: 5 gives 5, 2 and 1.
        // Afterwards levels holds the number of levels uploaded, which goes into the log.
        for (int s = size; s > 0 && levels <= lastLevel; s >>= 1, ++levels) {
            if (generate && levels > 0)
                break;
            for (int face = 0; face < 6; ++face) {
                // Sized for the widest upload, four bytes a texel. Narrower formats read only the
                // front of it and see the pattern shifted, but both drivers get the same bytes.
                std::vector<unsigned char> texels(size_t(s * s * 4));
                for (int y = 0; y < s; ++y) {
                    for (int x = 0; x < s; ++x) {
                        unsigned char* t = &texels[size_t((y * s + x) * 4)];
                        // Red and green rise from 0 to 255 across the face. The inner condition
                        // avoids a division by zero at the 1 by 1 level.
                        t[0] = static_cast<unsigned char>(x * 255 / (s > 1 ? s - 1 : 1));
                        t[1] = static_cast<unsigned char>(y * 255 / (s > 1 ? s - 1 : 1));
                        // Marks the face and level in blue, so that a lookup from the wrong image
                        // is visible. The sum may wrap: face 5 at level 6 gives 390, stored as
                        // 134.
                        t[2] = static_cast<unsigned char>(face * 42 + levels * 30);
                        // Alpha falls with the level and alternates from texel to texel. Its
                        // lowest value is 255 - 120 - 60 = 75, so it cannot wrap.
                        t[3] = static_cast<unsigned char>(255 - levels * 20 - ((x + y) & 1) * 60);
                    }
                }
                // The six face targets are consecutive values, so adding the face index reaches
                // each one, in the same order as the direction table below.
                GLX(glTexImage2D)(GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face), levels, GLint(upload.format), s, s,
                                  0, upload.format, upload.type, texels.data());
            }
        }
        // Has to follow the face loop: GL refuses to generate levels for a cube until all six
        // faces of the base level match.
        if (generate)
            GLX(glGenerateMipmap)(GL_TEXTURE_CUBE_MAP);
        const GLenum minFilter = random.pick(minFilters);
        const GLenum magFilter = random.pick(magFilters);
        const GLenum wrapS = random.pick(wraps);
        const GLenum wrapT = random.pick(wraps);
        GLX(glTexParameteri)(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
        GLX(glTexParameteri)(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GLint(magFilter));
        GLX(glTexParameteri)(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GLint(wrapS));
        GLX(glTexParameteri)(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GLint(wrapT));
        const bool explicitLod = random.chance(60);
        // Reaches below the base level and beyond level 6, the last one of the largest cube, so
        // clamping at both ends is exercised. The value is drawn even if the shader ends up
        // ignoring it.
        const float lod = random.between(-1.0f, 7.0f);
        GLX(glUniform1i)(GLX(glGetUniformLocation)(program, "explicitLod"), explicitLod);
        GLX(glUniform1f)(GLX(glGetUniformLocation)(program, "lod"), lod);

        // A grid of cells whose corners look in random directions around
        // one face, some across its edges.
        const int cells = random.between(2, 8);
        const int face = random.below(6);
        // A face spans -1 to 1, so a spread above 2 is wider than the whole face, and a centre
        // near an edge pushes part of the grid over it even when the spread is small.
        const float spread = random.between(0.3f, 2.5f);
        const float centre[2] = {random.between(-1.0f, 1.0f), random.between(-1.0f, 1.0f)};
        std::vector<float> positions;
        std::vector<float> directions;
        for (int y = 0; y < cells; ++y) {
            for (int x = 0; x < cells; ++x) {
                // Two triangles per cell, with the shared corners repeated because the draw uses
                // no index buffer.
                const int corners[6][2] = {{x, y}, {x + 1, y}, {x, y + 1}, {x, y + 1}, {x + 1, y}, {x + 1, y + 1}};
                for (const auto& k : corners) {
                    positions.push_back(float(k[0]) / float(cells) * 2.0f - 1.0f);
                    positions.push_back(float(k[1]) / float(cells) * 2.0f - 1.0f);
                    // With centre 0.5, spread 1 and 4 cells, the last grid line gives 0.5 + 1 * (1
                    // - 0.5) = 1.0, right on the face's edge.
                    const float sc = centre[0] + spread * (float(k[0]) / float(cells) - 0.5f);
                    const float tc = centre[1] + spread * (float(k[1]) / float(cells) - 0.5f);
                    // The inverse of GL's face selection, in the order +X, -X, +Y, -Y, +Z, -Z:
                    // each row is a direction that meets its face at (sc, tc). Once sc or tc
                    // exceeds 1 in size, another axis becomes the largest and the lookup moves to
                    // a neighbouring face.
                    const float all[6][3] = {{1, -tc, -sc}, {-1, -tc, sc}, {sc, 1, tc},
                                             {sc, -1, -tc}, {sc, -tc, 1}, {-sc, -tc, -1}};
                    directions.insert(directions.end(), all[face], all[face] + 3);
                }
            }
        }
        // The viewport is at least half the surface in each direction, so the grid's triangles do
        // not shrink to nothing. The clear colour shows wherever it does not reach.
        const int viewport[4] = {random.between(0, width / 4), random.between(0, height / 4),
                                 random.between(width / 2, width), random.between(height / 2, height)};
        GLX(glViewport)(viewport[0], viewport[1], viewport[2], viewport[3]);
        GLX(glClearColor)(0.1f, 0.2f, 0.3f, 0.4f);
        GLX(glClear)(GL_COLOR_BUFFER_BIT);
        GLX(glBindBuffer)(GL_ARRAY_BUFFER, 0);
        GLX(glVertexAttribPointer)(0, 2, GL_FLOAT, GL_FALSE, 0, positions.data());
        // GL keeps only the pointers, so neither vector may grow or go away between these calls
        // and the draw.
        GLX(glVertexAttribPointer)(1, 3, GL_FLOAT, GL_FALSE, 0, directions.data());
        GLX(glEnableVertexAttribArray)(0);
        GLX(glEnableVertexAttribArray)(1);
        // There are two floats per vertex: 2 cells a side give 4 cells, 24 vertices and 48 floats.
        GLX(glDrawArrays)(GL_TRIANGLES, 0, GLsizei(positions.size() / 2));
        char what[200];
        std::snprintf(what, sizeof what,
                      "case %d size %d levels %d generated %d 0x%x 0x%x min 0x%x mag 0x%x wrap 0x%x 0x%x lod %d %.3f", c,
                      size, levels, generate, upload.format, upload.type, minFilter, magFilter, wrapS, wrapT,
                      explicitLod, double(lod));
        // This is the case's only error check, so the code covers everything from texture creation
        // to the draw.
        seen.add("%s: error 0x%x", what, GLX(glGetError)());
        readBlock(gl, seen, what, width, height);
        // Deleting a bound texture also unbinds it, so no unit carries this cube over into the
        // next case.
        GLX(glDeleteTextures)(1, &cube);
    }
}

// ---------------------------------------------------------------------------
// Reads with random pack state, rectangles and formats from the surface and
// from colour buffers of several formats, after random triangles.

const char* const kColourVertex300 = "#version 300 es\n"
                                     "in vec4 position;\n"
                                     "in vec4 colour;\n"
                                     "out mediump vec4 v;\n"
                                     "void main() { gl_Position = position; v = colour; }\n";
const char* const kColourFragment300 = "#version 300 es\n"
                                       "in mediump vec4 v;\n"
                                       "out mediump vec4 result;\n"
                                       "void main() { result = v; }\n";

// Describes a colour buffer for two tables. For the read table, format and type are what
// glReadPixels asks for; for the blit table, they are the upload pair given to glTexImage2D.
struct Buffer {
    GLenum internal; // 0 for the surface
    GLenum format; // the read's format and type
    GLenum type;
    const char* name;
};

const Buffer kReadBuffers[] = {
    {0, GL_RGBA, GL_UNSIGNED_BYTE, "surface"},
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, "RGBA8"},
    {GL_RGB565, GL_RGBA, GL_UNSIGNED_BYTE, "RGB565"},
    {GL_RGBA4, GL_RGBA, GL_UNSIGNED_BYTE, "RGBA4"},
    {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_BYTE, "RGB5_A1"},
    {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, "RGB10_A2"},
    {GL_RGBA16F, GL_RGBA, GL_FLOAT, "RGBA16F"},
    {GL_RGBA32F, GL_RGBA, GL_FLOAT, "RGBA32F"},
    {GL_R11F_G11F_B10F, GL_RGBA, GL_FLOAT, "R11F_G11F_B10F"},
    {GL_RG16F, GL_RGBA, GL_FLOAT, "RG16F"},
    {GL_R32F, GL_RGBA, GL_FLOAT, "R32F"},
    {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT, "RGBA8UI"},
    {GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT, "RGBA32UI"},
    {GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT, "RGB10_A2UI"},
    {GL_RGBA8I, GL_RGBA_INTEGER, GL_INT, "RGBA8I"},
    {GL_RGBA16I, GL_RGBA_INTEGER, GL_INT, "RGBA16I"},
    {GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, "RGBA32I"},
};

// The format gives the number of components and the type their size. Packed types hold the whole
// pixel in one value and ignore the component count: GL_RGBA with GL_FLOAT is 16 bytes, with
// GL_UNSIGNED_INT_2_10_10_10_REV it is 4.
int bytesOfPixel(GLenum format, GLenum type)
{
    int components = 4;
    switch (format) {
    case GL_RED:
    case GL_RED_INTEGER:
    case GL_ALPHA:
    case GL_LUMINANCE:
        components = 1;
        break;
    case GL_RG:
    case GL_RG_INTEGER:
    case GL_LUMINANCE_ALPHA:
        components = 2;
        break;
    case GL_RGB:
    case GL_RGB_INTEGER:
        components = 3;
        break;
    default:
        break;
    }
    switch (type) {
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1:
        return 2;
    case GL_UNSIGNED_INT_2_10_10_10_REV:
    case GL_UNSIGNED_INT_10F_11F_11F_REV:
    case GL_UNSIGNED_INT_5_9_9_9_REV:
        return 4;
    case GL_HALF_FLOAT:
    case GL_UNSIGNED_SHORT:
    case GL_SHORT:
        return components * 2;
    case GL_FLOAT:
    case GL_UNSIGNED_INT:
    case GL_INT:
        return components * 4;
    // Byte types end up here, at one byte per component.
    default:
        return components;
    }
}

// Draws with the caller's program, viewport and framebuffer, and continues the caller's random
// sequence through the reference. The attribute pointers it sets refer to local vectors, so after
// it returns any later draw must set its own pointers or disable the attribute.
void drawRandomTriangles(Gl& gl, Random& random, int count)
{
    std::vector<float> vertices;
    std::vector<float> colours;
    for (int i = 0; i < count * 3; ++i) {
        // Positions reach past the clip volume's edge at 1, so some triangles are cut by the sides
        // of the target.
        vertices.push_back(random.between(-1.5f, 1.5f));
        vertices.push_back(random.between(-1.5f, 1.5f));
        vertices.push_back(0.0f);
        vertices.push_back(1.0f);
        for (int k = 0; k < 4; ++k)
            colours.push_back(random.unit());
    }
    GLX(glBindBuffer)(GL_ARRAY_BUFFER, 0);
    GLX(glVertexAttribPointer)(0, 4, GL_FLOAT, GL_FALSE, 0, vertices.data());
    GLX(glVertexAttribPointer)(1, 4, GL_FLOAT, GL_FALSE, 0, colours.data());
    GLX(glEnableVertexAttribArray)(0);
    GLX(glEnableVertexAttribArray)(1);
    GLX(glDrawArrays)(GL_TRIANGLES, 0, count * 3);
}

// Each case fills one buffer, then reads a random rectangle with random pack state into memory
// prefilled with a known byte. Both the values read and the number of bytes left alone are
// recorded, so a write to the wrong place shows as well as a wrong colour.
void randomReads(Gl& gl, Observations& seen)
{
    Random random(g_seed);
    const int width = g_surface.width;
    const int height = g_surface.height;
    describeSurface(gl, seen);
    // ES 3.0 can render to float formats only with this extension.
    const bool floatBuffers = gl.hasExtension("GL_EXT_color_buffer_float");
    const GLuint program = buildProgram(gl, seen, kColourVertex300, kColourFragment300, "colour");
    GLX(glUseProgram)(program);
    for (int c = 0; c < g_cases; ++c) {
        const Buffer& b = random.pick(kReadBuffers);
        GLuint framebuffer = 0;
        GLuint renderbuffer = 0;
        GLuint texture = 0;
        // A renderbuffer, level 1 of a 2D texture, or a layer of an array;
        // 5-6-5 textures keep eight bits a channel in the library.
        const int attachment = b.internal == GL_RGB565 ? 0 : random.below(3);
        // Drawn for every case, though only array attachments use it.
        const int layer = random.below(3);
        if (b.internal != 0) {
            // Leaves before any object is created, so there is nothing to delete on this path.
            if (b.type == GL_FLOAT && !floatBuffers)
                continue;
            GLX(glGenFramebuffers)(1, &framebuffer);
            GLX(glBindFramebuffer)(GL_FRAMEBUFFER, framebuffer);
            if (attachment == 0) {
                GLX(glGenRenderbuffers)(1, &renderbuffer);
                GLX(glBindRenderbuffer)(GL_RENDERBUFFER, renderbuffer);
                GLX(glRenderbufferStorage)(GL_RENDERBUFFER, b.internal, width, height);
                GLX(glFramebufferRenderbuffer)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
            } else if (attachment == 1) {
                GLX(glGenTextures)(1, &texture);
                GLX(glBindTexture)(GL_TEXTURE_2D, texture);
                // The odd height checks that level sizes round down: a 37 by 29 surface gives a 74
                // by 59 base, whose level 1 is 37 by 29 again, the same size as the other
                // attachments.
                GLX(glTexStorage2D)(GL_TEXTURE_2D, 2, b.internal, width * 2, height * 2 + 1);
                GLX(glFramebufferTexture2D)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 1);
            } else {
                GLX(glGenTextures)(1, &texture);
                GLX(glBindTexture)(GL_TEXTURE_2D_ARRAY, texture);
                GLX(glTexStorage3D)(GL_TEXTURE_2D_ARRAY, 1, b.internal, width, height, 3);
                GLX(glFramebufferTextureLayer)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture, 0, layer);
            }
        }
        GLX(glViewport)(0, 0, width, height);
        // The colour program writes floats, which do not suit integer buffers, and glClear does
        // not define their contents either. They are therefore filled with the typed glClearBuffer
        // calls.
        if (b.format == GL_RGBA_INTEGER) {
            // Integer buffers get scissored clears of random values.
            GLX(glEnable)(GL_SCISSOR_TEST);
            for (int k = random.between(1, 6); k > 0; --k) {
                GLX(glScissor)(random.between(-4, width), random.between(-4, height), random.between(1, width),
                               random.between(1, height));
                // The ranges go beyond what narrow channels can hold, for instance 70000 against a
                // 16-bit maximum of 32767, so the conversion to the buffer's format is compared
                // too.
                const GLint values[] = {random.between(-70000, 70000), random.between(-300, 300),
                                        random.between(0, 1100), random.between(-3, 3)};
                if (b.type == GL_INT) {
                    GLX(glClearBufferiv)(GL_COLOR, 0, values);
                } else {
                    // The masks turn negative draws into bounded unsigned values: -300 becomes 724
                    // and -3 becomes 1. The third value is never negative and may exceed the 1023
                    // a ten-bit channel holds.
                    const GLuint unsignedValues[] = {GLuint(values[0]) & 0x3ffff, GLuint(values[1]) & 0x3ff,
                                                     GLuint(values[2]), GLuint(values[3]) & 3};
                    GLX(glClearBufferuiv)(GL_COLOR, 0, unsignedValues);
                }
            }
            GLX(glDisable)(GL_SCISSOR_TEST);
        } else {
            GLX(glClearColor)(random.unit(), random.unit(), random.unit(), random.unit());
            GLX(glClear)(GL_COLOR_BUFFER_BIT);
            drawRandomTriangles(gl, random, random.between(1, 6));
        }
        GLenum format = b.format;
        GLenum type = b.type;
        const int alignments[] = {1, 2, 4, 8};
        const int alignment = random.pick(alignments);
        // The rectangle may start up to 3 pixels before the buffer and, through the limits on w
        // and h, end up to 4 pixels beyond it.
        const int x = random.between(-3, width - 1);
        const int y = random.between(-3, height - 1);
        const int w = random.between(1, width + 4 - x);
        const int h = random.between(1, height + 4 - y);
        // Zero tells GL to use the read's width. Any other value is at least w, so consecutive
        // rows cannot overlap.
        const int rowLength = random.chance(50) ? 0 : w + random.between(0, 9);
        const int skipRows = random.between(0, 5);
        const int skipPixels = random.between(0, 5);
        GLX(glPixelStorei)(GL_PACK_ALIGNMENT, alignment);
        GLX(glPixelStorei)(GL_PACK_ROW_LENGTH, rowLength);
        GLX(glPixelStorei)(GL_PACK_SKIP_ROWS, skipRows);
        GLX(glPixelStorei)(GL_PACK_SKIP_PIXELS, skipPixels);
        const int pixel = bytesOfPixel(format, type);
        // The distance between rows in bytes, rounded up to the pack alignment as GL does it. Five
        // 4-byte pixels at alignment 8 take 20 bytes, which becomes (20 + 7) / 8 * 8 = 24.
        const size_t row = size_t(((rowLength > 0 ? rowLength : w) * pixel + alignment - 1) / alignment * alignment);
        // Into client memory or a pack buffer, from an offset into either.
        const bool intoBuffer = random.chance(40);
        // Mostly multiples of 4. The others include offsets such as 3, which GL rejects for a pack
        // buffer when the type is wider than a byte, so the error code is compared as well.
        const int offset = random.chance(70) ? random.between(0, 6) * 4 : random.between(0, 23);
        // Room for the offset, the skipped rows, every read row and a last partial row, plus 64
        // spare bytes to catch small overruns. The fill value marks bytes that GL did not write.
        std::vector<unsigned char> bytes(
            size_t(offset) + row * size_t(h + skipRows) + size_t((skipPixels + w) * pixel) + 64, 0xCD);
        if (intoBuffer) {
            GLuint buffer = 0;
            GLX(glGenBuffers)(1, &buffer);
            GLX(glBindBuffer)(GL_PIXEL_PACK_BUFFER, buffer);
            // The buffer starts with the same fill as client memory, so untouched bytes can be
            // counted the same way on both paths.
            GLX(glBufferData)(GL_PIXEL_PACK_BUFFER, GLsizeiptr(bytes.size()), bytes.data(), GL_STREAM_READ);
            // With a pack buffer bound, GL takes the pointer argument as an offset into that
            // buffer.
            GLX(glReadPixels)(x, y, w, h, format, type, reinterpret_cast<void*>(uintptr_t(offset)));
            // Fetched before mapping, so that an error from the map or unmap call is not mistaken
            // for one from the read.
            const GLenum error = GLX(glGetError)();
            const void* mapped =
                GLX(glMapBufferRange)(GL_PIXEL_PACK_BUFFER, 0, GLsizeiptr(bytes.size()), GL_MAP_READ_BIT);
            // If mapping fails, the vector keeps its fill and the case is reported as wholly
            // untouched.
            if (mapped != nullptr)
                std::memcpy(bytes.data(), mapped, bytes.size());
            GLX(glUnmapBuffer)(GL_PIXEL_PACK_BUFFER);
            // While a pack buffer stays bound, any later glReadPixels would treat its client
            // pointer as an offset.
            GLX(glBindBuffer)(GL_PIXEL_PACK_BUFFER, 0);
            GLX(glDeleteBuffers)(1, &buffer);
            seen.add("case %d into a buffer: error 0x%x", c, error);
        } else {
            GLX(glReadPixels)(x, y, w, h, format, type, bytes.data() + offset);
        }
        char what[200];
        // This tag begins each line of the case. compare() cuts lines at the first colon and at "
        // row ", so all rows of one read fall into a single group; the tag itself must contain
        // neither.
        std::snprintf(what, sizeof what, "case %d %s %d 0x%x 0x%x at %d %d size %d %d pack %d %d %d %d offset %d%s",
                      c, b.name, attachment, format, type, x, y, w, h, alignment, rowLength, skipRows, skipPixels,
                      offset, intoBuffer ? " buffer" : "");
        seen.add("%s: error 0x%x", what, GLX(glGetError)());
        for (int r = 0; r < h; ++r) {
            // Rows the pack state skips stay as written; each read row is
            // shown as bytes, floats as values to three places.
            const unsigned char* p =
                bytes.data() + offset + row * size_t(skipRows + r) + size_t(skipPixels * pixel);
            std::string line;
            // Values are copied out with memcpy because a random offset may leave them unaligned.
            // Unsigned ones are printed as signed, so 4294967295 appears as -1 in both logs.
            if (type == GL_INT || type == GL_UNSIGNED_INT) {
                for (int i = 0; i < w * pixel / 4; ++i) {
                    int32_t value = 0;
                    std::memcpy(&value, p + i * 4, 4);
                    line += " " + std::to_string(value);
                }
            } else if (type == GL_FLOAT) {
                for (int i = 0; i < w * pixel / 4; ++i) {
                    float value = 0;
                    std::memcpy(&value, p + i * 4, 4);
                    char number[32];
                    // Prints thousandths, rounded to the nearest whole number away from zero:
                    // 0.2346 becomes 235 and -0.2346 becomes -235. Smaller differences between
                    // drivers usually vanish here, which lets the test compare exactly.
                    std::snprintf(number, sizeof number, " %d", int(value * 1000.0f + (value < 0 ? -0.5f : 0.5f)));
                    line += number;
                }
            } else {
                for (int i = 0; i < w * pixel; ++i)
                    line += " " + std::to_string(p[i]);
            }
            // Long rows are split into records of 400 characters that repeat the same tag and row
            // number.
            for (size_t first = 0; first < line.size(); first += 400)
                seen.add("%s row %d: %s", what, r, line.substr(first, 400).c_str());
        }
        // Covers the whole allocation, including padding, skipped pixels and spare bytes, so a
        // stray write lowers the count. A pixel byte that happens to equal the fill is counted
        // too, but equally in both runs.
        int untouched = 0;
        for (unsigned char byte : bytes)
            untouched += byte == 0xCD;
        seen.add("%s: bytes left %d", what, untouched);
        // Back to GL's defaults, so that the pack state of one case does not affect later reads.
        GLX(glPixelStorei)(GL_PACK_ALIGNMENT, 4);
        GLX(glPixelStorei)(GL_PACK_ROW_LENGTH, 0);
        GLX(glPixelStorei)(GL_PACK_SKIP_ROWS, 0);
        GLX(glPixelStorei)(GL_PACK_SKIP_PIXELS, 0);
        GLX(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
        GLX(glDeleteFramebuffers)(1, &framebuffer);
        GLX(glDeleteRenderbuffers)(1, &renderbuffer);
        GLX(glDeleteTextures)(1, &texture);
    }
}

// ---------------------------------------------------------------------------
// Blits to the surface from colour buffers of several formats: random
// scaled, flipped and out-of-bounds rectangles, both filters.

const Buffer kBlitSources[] = {
    {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, "RGBA8"},
    {GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, "RGB10_A2"},
    {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, "RGB565"},
    {GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4, "RGBA4"},
    {GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1, "RGB5_A1"},
    {GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE, "RGB8"},
    {GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, "SRGB8_ALPHA8"},
};

// Gives every pixel its own colour, so flipped, shifted or badly scaled blits are easy to see. The
// size uniform must match the viewport, or the gradient does not run from 0 to 1.
const char* const kGradientFragment300 = "#version 300 es\n"
                                         "precision highp float;\n"
                                         "uniform vec2 size;\n"
                                         "out vec4 colour;\n"
                                         "void main() {\n"
                                         "  vec2 st = gl_FragCoord.xy / size;\n"
                                         "  colour = vec4(st.x, st.y, 1.0 - st.x * st.y, 0.25 + 0.75 * st.y);\n"
                                         "}\n";
const char* const kQuadVertex300 = "#version 300 es\n"
                                   "in vec4 position;\n"
                                   "void main() { gl_Position = position; }\n";

// Each case creates a source object, fills it in one of three ways, clears the surface to a fixed
// background and blits a random rectangle onto it. The surface is then read back, so pixels the
// blit should have left alone are compared too.
void randomBlitsToTheSurface(Gl& gl, Observations& seen)
{
    Random random(g_seed);
    const int width = g_surface.width;
    const int height = g_surface.height;
    describeSurface(gl, seen);
    const GLuint gradient = buildProgram(gl, seen, kQuadVertex300, kGradientFragment300);
    const GLuint colour = buildProgram(gl, seen, kColourVertex300, kColourFragment300, "colour");
    for (int c = 0; c < g_cases; ++c) {
        const Buffer& b = random.pick(kBlitSources);
        // The source can be smaller or larger than either surface, so even whole-image blits may
        // shrink or enlarge.
        const int sw = random.between(8, 64);
        const int sh = random.between(8, 64);
        // The library keeps 5-6-5 textures in eight bits a channel.
        const bool texture = random.chance(50) && b.internal != GL_RGB565;
        GLuint framebuffer = 0;
        // Holds a texture or a renderbuffer name, depending on the flag above, which also selects
        // the matching delete call at the end.
        GLuint storage = 0;
        GLX(glGenFramebuffers)(1, &framebuffer);
        GLX(glBindFramebuffer)(GL_FRAMEBUFFER, framebuffer);
        if (texture) {
            GLX(glGenTextures)(1, &storage);
            GLX(glBindTexture)(GL_TEXTURE_2D, storage);
            if (random.chance(50))
                GLX(glTexStorage2D)(GL_TEXTURE_2D, 1, b.internal, sw, sh);
            else
                GLX(glTexImage2D)(GL_TEXTURE_2D, 0, GLint(b.internal), sw, sh, 0, b.format, b.type, nullptr);
            GLX(glFramebufferTexture2D)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, storage, 0);
        } else {
            GLX(glGenRenderbuffers)(1, &storage);
            GLX(glBindRenderbuffer)(GL_RENDERBUFFER, storage);
            GLX(glRenderbufferStorage)(GL_RENDERBUFFER, b.internal, sw, sh);
            GLX(glFramebufferRenderbuffer)(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, storage);
        }
        // Fills 1 and 2 draw into the object with this viewport; fill 0 replaces it with one for
        // the surface.
        GLX(glViewport)(0, 0, sw, sh);
        const int fill = random.below(3);
        if (fill == 0) {
            // A gradient drawn on the surface, blitted scaled into the object.
            GLX(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
            GLX(glViewport)(0, 0, width, height);
            GLX(glUseProgram)(gradient);
            GLX(glUniform2f)(GLX(glGetUniformLocation)(gradient, "size"), float(width), float(height));
            static const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
            GLX(glBindBuffer)(GL_ARRAY_BUFFER, 0);
            // Only two components are supplied. GL completes the shader's vec4 with z = 0 and w =
            // 1.
            GLX(glVertexAttribPointer)(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
            GLX(glEnableVertexAttribArray)(0);
            // drawRandomTriangles may have left attribute 1 enabled with a pointer to memory that
            // is gone. The gradient program does not need it, so it is switched off before the
            // draw.
            GLX(glDisableVertexAttribArray)(1);
            GLX(glDrawArrays)(GL_TRIANGLE_STRIP, 0, 4);
            // Only the draw side changes. The read side stays on the surface, so the blit below
            // copies from the surface into the object.
            GLX(glBindFramebuffer)(GL_DRAW_FRAMEBUFFER, framebuffer);
            // Scaled into an sRGB object with nearest filtering, the desktop's
            // two passes pick other source rows along the seams.
            const bool linear = random.chance(50) || b.internal == GL_SRGB8_ALPHA8;
            GLX(glBlitFramebuffer)(0, 0, width, height, 0, 0, sw, sh, GL_COLOR_BUFFER_BIT,
                                   linear ? GL_LINEAR : GL_NEAREST);
        } else if (fill == 1) {
            // The object is still bound and the viewport already matches it, so the gradient is
            // drawn at the source's own size without an extra blit.
            GLX(glUseProgram)(gradient);
            GLX(glUniform2f)(GLX(glGetUniformLocation)(gradient, "size"), float(sw), float(sh));
            static const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
            GLX(glBindBuffer)(GL_ARRAY_BUFFER, 0);
            GLX(glVertexAttribPointer)(0, 2, GL_FLOAT, GL_FALSE, 0, quad);
            GLX(glEnableVertexAttribArray)(0);
            GLX(glDisableVertexAttribArray)(1);
            GLX(glDrawArrays)(GL_TRIANGLE_STRIP, 0, 4);
        } else {
            GLX(glClearColor)(random.unit(), random.unit(), random.unit(), random.unit());
            GLX(glClear)(GL_COLOR_BUFFER_BIT);
            GLX(glUseProgram)(colour);
            drawRandomTriangles(gl, random, random.between(1, 5));
        }
        // The surface gets its own background first.
        GLX(glBindFramebuffer)(GL_DRAW_FRAMEBUFFER, 0);
        // glClear touches the draw framebuffer only, so the object on the read side keeps its
        // contents.
        GLX(glClearColor)(0.25f, 0.5f, 0.75f, 1.0f);
        GLX(glClear)(GL_COLOR_BUFFER_BIT);
        int src[4];
        int dst[4];
        const int kind = random.below(3); // 0 scaled, 1 out of bounds, 2 both
        // All source coordinates lie inside the object. The ends are drawn independently, so the
        // second may be lower, which mirrors the blit, or equal, which makes the rectangle empty.
        if (kind == 0) {
            src[0] = random.between(0, sw - 1);
            src[1] = random.between(0, sh - 1);
            src[2] = random.between(0, sw);
            src[3] = random.between(0, sh);
        } else {
            src[0] = random.between(-sw / 2, sw);
            src[1] = random.between(-sh / 2, sh);
            src[2] = random.between(-sw / 2, sw + sw / 2);
            src[3] = random.between(-sh / 2, sh + sh / 2);
        }
        // The destination is the source rectangle moved by dx and dy, so the size stays the same.
        // A flip swaps its ends: source 10 to 30 with dx = 5 becomes 15 to 35, or 35 to 15 when
        // flipped.
        if (kind == 1) {
            const int dx = random.between(-width / 2, width / 2);
            const int dy = random.between(-height / 2, height / 2);
            const bool flipX = random.chance(30);
            const bool flipY = random.chance(30);
            dst[0] = (flipX ? src[2] : src[0]) + dx;
            dst[2] = (flipX ? src[0] : src[2]) + dx;
            dst[1] = (flipY ? src[3] : src[1]) + dy;
            dst[3] = (flipY ? src[1] : src[3]) + dy;
        } else {
            // Both ends are chosen freely and may lie up to a third of the surface outside it,
            // which mixes scaling, mirroring and clipping.
            dst[0] = random.between(-width / 3, width);
            dst[1] = random.between(-height / 3, height);
            dst[2] = random.between(-width / 3, width + width / 3);
            dst[3] = random.between(-height / 3, height + height / 3);
        }
        const GLenum filter = random.chance(50) ? GL_LINEAR : GL_NEAREST;
        GLX(glBindFramebuffer)(GL_READ_FRAMEBUFFER, framebuffer);
        // Unscaled blits go through a random scissor box and colour mask,
        // which a blit leaves alone.
        const bool unscaled = src[2] - src[0] == dst[2] - dst[0] && src[3] - src[1] == dst[3] - dst[1];
        // The size comparison is signed, so a flipped blit with a non-empty rectangle does not
        // count as unscaled and gets no scissor box.
        const bool scissor = unscaled && random.chance(40);
        // Stays at zeros when no scissor is used, which is what the log line then shows.
        int box[4] = {};
        if (scissor) {
            box[0] = random.between(-4, width);
            box[1] = random.between(-4, height);
            box[2] = random.between(0, width);
            box[3] = random.between(0, height);
            GLX(glEnable)(GL_SCISSOR_TEST);
            GLX(glScissor)(box[0], box[1], box[2], box[3]);
        }
        if (random.chance(20))
            GLX(glColorMask)(random.chance(50), random.chance(50), random.chance(50), random.chance(50));
        GLX(glBlitFramebuffer)(src[0], src[1], src[2], src[3], dst[0], dst[1], dst[2], dst[3], GL_COLOR_BUFFER_BIT,
                               filter);
        // Both settings would otherwise limit the clears and draws of the next case.
        GLX(glDisable)(GL_SCISSOR_TEST);
        GLX(glColorMask)(1, 1, 1, 1);
        char what[200];
        std::snprintf(what, sizeof what, "case %d %s %s %dx%d from %d %d %d %d to %d %d %d %d %s scissor %d %d %d %d",
                      c, b.name, texture ? "texture" : "renderbuffer", sw, sh, src[0], src[1], src[2], src[3], dst[0],
                      dst[1], dst[2], dst[3], filter == GL_LINEAR ? "linear" : "nearest", box[0], box[1], box[2],
                      box[3]);
        seen.add("%s: error 0x%x", what, GLX(glGetError)());
        // Binds the surface for reading as well as drawing; until here the read side was the
        // source object.
        GLX(glBindFramebuffer)(GL_FRAMEBUFFER, 0);
        readBlock(gl, seen, what, width, height);
        GLX(glDeleteFramebuffers)(1, &framebuffer);
        if (texture)
            GLX(glDeleteTextures)(1, &storage);
        else
            GLX(glDeleteRenderbuffers)(1, &storage);
    }
}

// ---------------------------------------------------------------------------

const EGLint kRgba8888[] = {EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                            EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE};
// Differs from the list above only in asking for no alpha, so that cases meet a surface where
// destination alpha may have no storage. EGL_NONE ends the list.
const EGLint kRgb888[] = {EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 0,
                          EGL_DEPTH_SIZE, 24, EGL_STENCIL_SIZE, 8, EGL_NONE};

// Pairs a config with a size. The name appears in failure traces and in the summary line.
struct SurfaceKind {
    const char* name;
    const EGLint* config;
    int width;
    int height;
};

// The native driver offers no 5-6-5 pbuffer config on X to compare with.
const SurfaceKind kSurfaces[] = {{"RGBA8888", kRgba8888, 48, 40}, {"RGB888", kRgb888, 37, 29}};

// Words equal, or whole numbers apart by at most `tolerance`.
bool sameWithin(const std::string& a, const std::string& b, int tolerance)
{
    // Words are split at whitespace, so differences in spacing do not count.
    std::istringstream x(a);
    std::istringstream y(b);
    std::string u;
    std::string v;
    for (;;) {
        // Both streams advance in every round. If one runs out first the lines differ in length
        // and fail; if both end together, every word has matched.
        const bool moreX = static_cast<bool>(x >> u);
        const bool moreY = static_cast<bool>(y >> v);
        if (!moreX || !moreY)
            return moreX == moreY;
        char* endU = nullptr;
        char* endV = nullptr;
        const long m = std::strtol(u.c_str(), &endU, 10);
        const long n = std::strtol(v.c_str(), &endV, 10);
        // A word counts as a number only if strtol consumed all of it. "0x500" stops at the x and
        // "12:" at the colon, so hexadecimal codes and labels must match exactly, whatever the
        // tolerance.
        const bool numbers = *endU == '\0' && *endV == '\0' && !u.empty() && !v.empty();
        // With tolerance 1, "127 64" matches "128 64" but not "129 64".
        if (numbers ? std::labs(m - n) > tolerance : u != v)
            return false;
    }
}

// Publishes the context through the globals, runs the scenario on the native driver and on the
// library, then compares the two logs line by line. Lines are paired by index, so a scenario must
// record the same sequence of lines in both runs.
void compare(int version, nativeoracle::Scenario scenario, const SurfaceKind& surface, uint64_t seed, int cases, int tolerance)
{
    g_version = version;
    g_surface = {surface.config, surface.width, surface.height, true};
    g_seed = seed;
    g_cases = caseCount(cases);
    SCOPED_TRACE(surface.name);
    nativeoracle::Result native;
    nativeoracle::Result library;
    nativeoracle::runOnBoth(version, false, scenario, &native, &library, VORN_TEST_COMPILER_MANAGER_DIR, g_surface);
    // No comparison is made in this case.
    if (nativeoracle::runEnded())
        return;
    // Each case reports its first differing line only, so that one case
    // does not hide the others.
    std::string lastCase;
    int differing = 0;
    for (size_t i = 0; i < native.lines.size() && i < library.lines.size(); ++i) {
        // A program that fails to link on the native side would leave nothing meaningful to
        // compare against, so it fails the test even when both logs agree.
        EXPECT_EQ(std::string::npos, native.lines[i].find("linked 0"));
        if (sameWithin(native.lines[i], library.lines[i], tolerance))
            continue;
        // Everything before the first colon, or the whole line if it has none. Cutting at " row "
        // as well reduces "case 3 ... row 5" to the tag shared by all rows of that case.
        const std::string key = native.lines[i].substr(0, native.lines[i].find_first_of(":"));
        const std::string which = key.substr(0, key.find(" row "));
        // Remembering only the last group is enough because the lines of one group follow each
        // other in the log.
        if (which == lastCase)
            continue;
        lastCase = which;
        ++differing;
        ADD_FAILURE() << "line " << i << "\n  native:  " << native.lines[i] << "\n  library: " << library.lines[i];
    }
    // Printed on success too, so that a long sweep shows how many cases it really covered. Cases
    // made of several groups, such as the quads, can add more than one to the second number.
    std::printf("%s: %d cases, %d differ\n", surface.name, g_cases, differing);
}

// The last three arguments are the seed, the usual number of cases and the tolerance. One step of
// difference is allowed for rounding in blending and conversion.
TEST(RandomAgainstNative, FragmentOperationsEs20)
{
    for (const SurfaceKind& s : kSurfaces)
        compare(20, randomFragmentOperations, s, 62, 16, 1);
}

// The same scenario as above, but version 30 selects the larger tables of equations and targets
// and the packed depth and stencil buffer.
TEST(RandomAgainstNative, FragmentOperationsEs30)
{
    for (const SurfaceKind& s : kSurfaces)
        compare(30, randomFragmentOperations, s, 63, 16, 1);
}

TEST(RandomAgainstNative, CubeMapsInVertexShadersEs20)
{
    for (const SurfaceKind& s : kSurfaces)
        compare(20, randomCubesInVertexShaders, s, 64, 20, 1);
}

// Tolerance 0: pixel values, positions and the count of untouched bytes must all match exactly,
// floats after their rounding to thousandths.
TEST(RandomAgainstNative, ReadsWithPackStateEs30)
{
    for (const SurfaceKind& s : kSurfaces)
        compare(30, randomReads, s, 65, 30, 0);
}

// Tolerance 1 leaves room for rounding when a linear filter or a format conversion is involved.
TEST(RandomAgainstNative, BlitsToTheSurfaceEs30)
{
    for (const SurfaceKind& s : kSurfaces)
        compare(30, randomBlitsToTheSurface, s, 66, 30, 1);
}

} // namespace
