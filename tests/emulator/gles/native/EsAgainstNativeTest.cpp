// Call sequences whose errors and results must match the machine's own
// OpenGL ES driver: each runs through the library and through the driver on a
// context of the same version, and the observed lines are compared. The
// driver may hand out a newer version than asked for, so a scenario uses only
// what the version it asks for has.
#include "NativeOracleRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using nativeoracle::Driver;
using nativeoracle::Gl;
using nativeoracle::Observations;

namespace {

// Runs one scenario through both sides and compares what each of them observed. A scenario is a
// plain function that makes GL calls through the Gl it is given and turns errors and results into
// text lines in Observations. runOnBoth fills one Result for the driver and one for the library,
// and expectSameLines then compares the two. Since the comparison is textual, scenarios print
// facts that do not depend on the side, such as whether a name is non-zero, and not raw names or
// addresses. Scenarios that depend on the version read g_version, which has to be set before this
// call.
void expectSameAsNative(int version, bool debug, nativeoracle::Scenario scenario,
                        const char* compilerManagerDir = VORN_TEST_COMPILER_MANAGER_DIR)
{
    nativeoracle::Result native;
    nativeoracle::Result library;
    nativeoracle::runOnBoth(version, debug, scenario, &native, &library, compilerManagerDir);
    // When the run is reported as ended, the results are not compared, so lines missing on one
    // side do not show up as a second, misleading mismatch.
    if (nativeoracle::runEnded())
        return;
    nativeoracle::expectSameLines(native, library);
}

// One row of kBufferTargets. The name goes into the observed lines, and the version is written
// like g_version, major times ten plus minor, so that 31 means ES 3.1 and the two compare as plain
// integers.
struct BufferTarget {
    GLenum target;
    const char* name;
    int version; // the first context version that has it
};

// The table drives both the mapping and the glBufferSubData scenarios. On 30 the first eight rows
// are used, on 31 all twelve. A new row needs its correct first version, or a 3.0 run would try a
// target that one side may have and the other not.
const BufferTarget kBufferTargets[] = {
    {GL_ARRAY_BUFFER, "GL_ARRAY_BUFFER", 30},
    {GL_ELEMENT_ARRAY_BUFFER, "GL_ELEMENT_ARRAY_BUFFER", 30},
    {GL_COPY_READ_BUFFER, "GL_COPY_READ_BUFFER", 30},
    {GL_COPY_WRITE_BUFFER, "GL_COPY_WRITE_BUFFER", 30},
    {GL_PIXEL_PACK_BUFFER, "GL_PIXEL_PACK_BUFFER", 30},
    {GL_PIXEL_UNPACK_BUFFER, "GL_PIXEL_UNPACK_BUFFER", 30},
    {GL_TRANSFORM_FEEDBACK_BUFFER, "GL_TRANSFORM_FEEDBACK_BUFFER", 30},
    {GL_UNIFORM_BUFFER, "GL_UNIFORM_BUFFER", 30},
    {GL_ATOMIC_COUNTER_BUFFER, "GL_ATOMIC_COUNTER_BUFFER", 31},
    {GL_DISPATCH_INDIRECT_BUFFER, "GL_DISPATCH_INDIRECT_BUFFER", 31},
    {GL_DRAW_INDIRECT_BUFFER, "GL_DRAW_INDIRECT_BUFFER", 31},
    {GL_SHADER_STORAGE_BUFFER, "GL_SHADER_STORAGE_BUFFER", 31},
};

// A scenario gets no version argument, so this global carries it. The NativeOracle fixture sets it
// for each parameter; a plain TEST does not, so a scenario started from one must not read it
// unless the test sets it first.
int g_version = 0; // the version of the running scenario (set before the fork)

// Every buffer target of the version: bind, fill, map for reading, unmap;
// then the same with a write mapping, whose bytes must reach the store. The
// OES_mapbuffer names are the core functions under other names (loaders hand
// them out for the core ones), so each mapping is ended and queried through
// both.
void mapAndUnmapEveryTarget(Gl& gl, Observations& seen)
{
    using UnmapFunction = GLboolean(GL_APIENTRY*)(GLenum);
    using PointerFunction = void(GL_APIENTRY*)(GLenum, GLenum, void**);
    // The entry points are looked up through the gl of the side now running, so the table has to
    // be built inside the scenario and cannot be a constant shared by both sides.
    const struct {
        const char* name;
        UnmapFunction unmap;
        PointerFunction pointer;
    } families[] = {{"core", ORACLE_GL(gl, glUnmapBuffer), ORACLE_GL(gl, glGetBufferPointerv)},
                    {"OES", ORACLE_GL(gl, glUnmapBufferOES), ORACLE_GL(gl, glGetBufferPointervOES)}};
    // Every target goes through the whole sequence once per family, with a new buffer each time,
    // so nothing is carried from the core round into the OES round.
    for (const auto& family : families) {
        for (const BufferTarget& t : kBufferTargets) {
            // A driver that answers a 3.0 request with a newer context would accept the 3.1
            // targets, while a true 3.0 context refuses them. Skipping them keeps that difference
            // out of the comparison.
            if (t.version > g_version) {
                continue;
            }
            GLuint buffer = 0;
            ORACLE_GL(gl, glGenBuffers)(1, &buffer);
            ORACLE_GL(gl, glBindBuffer)(t.target, buffer);
            // glGetError returns the recorded error and clears it, so each observed line speaks
            // for the calls made since the line before. Removing one of these reads would move its
            // error into the next line.
            seen.add("%s bind: error 0x%x", t.name, ORACLE_GL(gl, glGetError)());
            unsigned char bytes[64];
            for (unsigned i = 0; i < sizeof bytes; ++i) {
                // Neighbouring bytes differ and nothing wraps: the last one is 63 * 3 + 1 = 190.
                // Byte 0 is 1 and byte 16 is 49, so a value that is read back tells its position.
                bytes[i] = static_cast<unsigned char>(i * 3 + 1);
            }
            ORACLE_GL(gl, glBufferData)(t.target, sizeof bytes, bytes, GL_DYNAMIC_DRAW);
            seen.add("%s data: error 0x%x", t.name, ORACLE_GL(gl, glGetError)());

            // The range starts at 16 and not at 0 so that the offset is tested too: the first
            // mapped byte must be 49, while a mapping that ignored the offset would show 1.
            auto* read =
                static_cast<unsigned char*>(ORACLE_GL(gl, glMapBufferRange)(t.target, 16, 32, GL_MAP_READ_BIT));
            seen.add("%s read map: error 0x%x, first byte %d", t.name, ORACLE_GL(gl, glGetError)(),
                     read != nullptr ? read[0] : -1);
            void* pointer = nullptr;
            family.pointer(t.target, GL_BUFFER_MAP_POINTER, &pointer);
            // The address differs between the sides and between runs, so the line holds only
            // whether the queried pointer equals the one that the mapping returned. If the mapping
            // failed and the query left null, this still reads 1, and the line before shows the
            // failure as -1.
            seen.add("%s %s pointer: the mapping's %d, error 0x%x", family.name, t.name, pointer == read,
                     ORACLE_GL(gl, glGetError)());
            const GLboolean readUnmapped = family.unmap(t.target);
            seen.add("%s %s read unmap: %d, error 0x%x", family.name, t.name, readUnmapped,
                     ORACLE_GL(gl, glGetError)());

            auto* write = static_cast<unsigned char*>(
                ORACLE_GL(gl, glMapBufferRange)(t.target, 0, 8, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_RANGE_BIT));
            // 200 differs from the 1 that the fill put in byte 0, so a write that never reached
            // the store is visible in the next read mapping.
            if (write != nullptr) {
                write[0] = 200;
            }
            const GLboolean writeUnmapped = family.unmap(t.target);
            seen.add("%s %s write unmap: %d, error 0x%x", family.name, t.name, writeUnmapped,
                     ORACLE_GL(gl, glGetError)());
            read = static_cast<unsigned char*>(ORACLE_GL(gl, glMapBufferRange)(t.target, 0, 2, GL_MAP_READ_BIT));
            seen.add("%s after write: bytes %d %d", t.name, read != nullptr ? read[0] : -1,
                     read != nullptr ? read[1] : -1);
            // This read mapping is ended with the core function in both rounds. In the OES round
            // the unmap that follows therefore also checks that glUnmapBufferOES knows of a
            // mapping ended under the other name.
            ORACLE_GL(gl, glUnmapBuffer)(t.target);
            // Unmapping what is not mapped is refused.
            const GLboolean again = family.unmap(t.target);
            seen.add("%s %s second unmap: %d, error 0x%x", family.name, t.name, again, ORACLE_GL(gl, glGetError)());

            ORACLE_GL(gl, glBindBuffer)(t.target, 0);
            ORACLE_GL(gl, glDeleteBuffers)(1, &buffer);
            seen.add("%s end: error 0x%x", t.name, ORACLE_GL(gl, glGetError)());
        }
    }
}

// The per-draw-buffer blend entry points, on a context that advertises them.
void blendPerDrawBuffer(Gl& gl, Observations& seen)
{
    // The answer is only recorded. The indexed calls below are made whatever it is, so a side
    // without the extension differs in this line first.
    seen.add("GL_EXT_draw_buffers_indexed advertised: %d", gl.hasExtension("GL_EXT_draw_buffers_indexed"));
    ORACLE_GL(gl, glBlendFunciEXT)(0, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    seen.add("glBlendFunciEXT: error 0x%x", ORACLE_GL(gl, glGetError)());
    ORACLE_GL(gl, glBlendFuncSeparateiEXT)(0, GL_ONE, GL_ZERO, GL_CONSTANT_ALPHA, GL_ONE_MINUS_CONSTANT_COLOR);
    seen.add("glBlendFuncSeparateiEXT: error 0x%x", ORACLE_GL(gl, glGetError)());
    ORACLE_GL(gl, glBlendEquationiEXT)(0, GL_FUNC_SUBTRACT);
    seen.add("glBlendEquationiEXT: error 0x%x", ORACLE_GL(gl, glGetError)());
    ORACLE_GL(gl, glBlendEquationSeparateiEXT)(0, GL_MIN, GL_MAX);
    seen.add("glBlendEquationSeparateiEXT: error 0x%x", ORACLE_GL(gl, glGetError)());
    ORACLE_GL(gl, glColorMaskiEXT)(0, GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);
    seen.add("glColorMaskiEXT: error 0x%x", ORACLE_GL(gl, glGetError)());
    // The first index past the context's own draw buffers, whatever their
    // number on either side.
    GLint maxDrawBuffers = 0;
    ORACLE_GL(gl, glGetIntegerv)(GL_MAX_DRAW_BUFFERS, &maxDrawBuffers);
    // Draw buffers count from 0, so with 4 of them index 4 is the first refused one and past - 1 =
    // 3 the last accepted one. The limit itself is not printed, because the two sides may report
    // different ones.
    const GLuint past = GLuint(maxDrawBuffers);
    ORACLE_GL(gl, glBlendFunciEXT)(past, GL_ONE, GL_ONE);
    seen.add("glBlendFunciEXT past the draw buffers: error 0x%x", ORACLE_GL(gl, glGetError)());
    ORACLE_GL(gl, glBlendFuncSeparateiEXT)(past, GL_ONE, GL_ONE, GL_ONE, GL_ONE);
    seen.add("glBlendFuncSeparateiEXT past the draw buffers: error 0x%x", ORACLE_GL(gl, glGetError)());
    ORACLE_GL(gl, glBlendEquationiEXT)(past, GL_FUNC_ADD);
    seen.add("glBlendEquationiEXT past the draw buffers: error 0x%x", ORACLE_GL(gl, glGetError)());
    ORACLE_GL(gl, glBlendEquationSeparateiEXT)(past, GL_FUNC_ADD, GL_FUNC_ADD);
    seen.add("glBlendEquationSeparateiEXT past the draw buffers: error 0x%x", ORACLE_GL(gl, glGetError)());
    ORACLE_GL(gl, glColorMaskiEXT)(past, GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    seen.add("glColorMaskiEXT past the draw buffers: error 0x%x", ORACLE_GL(gl, glGetError)());
    // The accepted neighbour of the refused index: together with the calls above it shows that the
    // limit is neither one too low nor one too high.
    ORACLE_GL(gl, glBlendFunciEXT)(past - 1, GL_ONE, GL_ONE);
    seen.add("glBlendFunciEXT on the last draw buffer: error 0x%x", ORACLE_GL(gl, glGetError)());
    ORACLE_GL(gl, glEnableiEXT)(GL_BLEND, 0);
    seen.add("glEnableiEXT: error 0x%x, enabled %d", ORACLE_GL(gl, glGetError)(),
             ORACLE_GL(gl, glIsEnablediEXT)(GL_BLEND, 0));
    // glEnable and glDisable switch every draw buffer, also those that an
    // indexed call switched the other way since.
    const GLuint drawBuffers = 4; // every ES 3 context has at least 4
    // Puts the blend switch of draw buffers 0 to 3 in one line, along with glIsEnabled, which for
    // an indexed capability answers for draw buffer 0. The line can thus show buffer 0 on while
    // others are off.
    const auto showBlend = [&](const char* after) {
        std::string states;
        for (GLuint i = 0; i < drawBuffers; ++i)
            states += " " + std::to_string(ORACLE_GL(gl, glIsEnablediEXT)(GL_BLEND, i));
        seen.add("after %s: blend%s, glIsEnabled %d, error 0x%x", after, states.c_str(),
                 ORACLE_GL(gl, glIsEnabled)(GL_BLEND), ORACLE_GL(gl, glGetError)());
    };
    // From all on, buffers 1 and 3 are switched off, which gives 1 0 1 0 while glIsEnabled still
    // says 1. The second glEnable must give 1 1 1 1. An implementation that dropped it as
    // redundant, because glIsEnabled was already 1, would leave buffers 1 and 3 off.
    ORACLE_GL(gl, glEnable)(GL_BLEND);
    ORACLE_GL(gl, glDisableiEXT)(GL_BLEND, 1);
    ORACLE_GL(gl, glDisableiEXT)(GL_BLEND, drawBuffers - 1);
    showBlend("indexed disables");
    ORACLE_GL(gl, glEnable)(GL_BLEND);
    showBlend("glEnable");
    // The same in the other direction: with all off and buffer 2 on the states are 0 0 1 0 and
    // glIsEnabled says 0, yet the last glDisable must still reach buffer 2.
    ORACLE_GL(gl, glDisable)(GL_BLEND);
    ORACLE_GL(gl, glEnableiEXT)(GL_BLEND, 2);
    showBlend("an indexed enable");
    ORACLE_GL(gl, glDisable)(GL_BLEND);
    showBlend("glDisable");
}

// Every pair of blend factors through glBlendFunc and glBlendFuncSeparate.
// GL_SRC_ALPHA_SATURATE as a destination factor is left out: the library
// refuses it in every context version by its own rule.
void blendFactorPairs(Gl& gl, Observations& seen)
{
    // The last entry, GL_BLEND, is a capability and no blend factor. It puts a refused value into
    // both the source and the destination place. With one destination left out this makes 16 * 15
    // = 240 observed lines.
    const GLenum factors[] = {GL_ZERO,
                              GL_ONE,
                              GL_SRC_COLOR,
                              GL_ONE_MINUS_SRC_COLOR,
                              GL_SRC_ALPHA,
                              GL_ONE_MINUS_SRC_ALPHA,
                              GL_DST_ALPHA,
                              GL_ONE_MINUS_DST_ALPHA,
                              GL_DST_COLOR,
                              GL_ONE_MINUS_DST_COLOR,
                              GL_SRC_ALPHA_SATURATE,
                              GL_CONSTANT_COLOR,
                              GL_ONE_MINUS_CONSTANT_COLOR,
                              GL_CONSTANT_ALPHA,
                              GL_ONE_MINUS_CONSTANT_ALPHA,
                              GL_BLEND};
    for (GLenum src : factors) {
        for (GLenum dst : factors) {
            if (dst == GL_SRC_ALPHA_SATURATE) {
                continue;
            }
            ORACLE_GL(gl, glBlendFunc)(src, dst);
            const GLenum single = ORACLE_GL(gl, glGetError)();
            // The tested pair stands in one half while the other half holds the valid GL_ONE,
            // GL_ZERO, so an error can come only from the tested half. The next call swaps the
            // halves, which shows a check that covers colour but not alpha.
            ORACLE_GL(gl, glBlendFuncSeparate)(src, dst, GL_ONE, GL_ZERO);
            const GLenum rgb = ORACLE_GL(gl, glGetError)();
            ORACLE_GL(gl, glBlendFuncSeparate)(GL_ONE, GL_ZERO, src, dst);
            const GLenum alpha = ORACLE_GL(gl, glGetError)();
            seen.add("src 0x%x dst 0x%x: errors 0x%x 0x%x 0x%x", src, dst, single, rgb, alpha);
        }
    }
}

// Objects made on a debug context with its output on.
void createOnDebugContext(Gl& gl, Observations& seen)
{
    // Output is switched on before anything is created, so that the create calls below run with it
    // active. The test for this scenario asks for a debug context by passing true.
    ORACLE_GL(gl, glEnable)(GL_DEBUG_OUTPUT);
    seen.add("enable output: error 0x%x", ORACLE_GL(gl, glGetError)());
    const GLuint shader = ORACLE_GL(gl, glCreateShader)(GL_VERTEX_SHADER);
    // The sides may number their objects differently, so only the fact that a name was made goes
    // into the line.
    seen.add("glCreateShader: made %d, error 0x%x", shader != 0, ORACLE_GL(gl, glGetError)());
    // Compute shaders came with ES 3.1. On a 3.0 request a newer driver context could make one
    // where the library refuses, so the call is left out there.
    if (g_version >= 31) {
        const GLuint compute = ORACLE_GL(gl, glCreateShader)(GL_COMPUTE_SHADER);
        seen.add("glCreateShader(compute): made %d, error 0x%x", compute != 0, ORACLE_GL(gl, glGetError)());
    }
    const GLuint program = ORACLE_GL(gl, glCreateProgram)();
    seen.add("glCreateProgram: made %d, error 0x%x", program != 0, ORACLE_GL(gl, glGetError)());
    // GL_NONE is not a shader type, so this must be refused with an error even while debug output
    // is on. The returned name is of no use and is dropped.
    ORACLE_GL(gl, glCreateShader)(GL_NONE);
    seen.add("glCreateShader(GL_NONE): error 0x%x", ORACLE_GL(gl, glGetError)());
}

// The checks of glObjectLabelKHR and glGetObjectLabelKHR: label length,
// identifier, name, null label and buffer size. (Sync objects carry no
// labels in the library, so glObjectPtrLabelKHR is left out.)
void objectLabels(Gl& gl, Observations& seen)
{
    GLint longest = 0;
    ORACLE_GL(gl, glGetIntegerv)(GL_MAX_LABEL_LENGTH_KHR, &longest);
    seen.add("GL_MAX_LABEL_LENGTH %d, error 0x%x", longest, ORACLE_GL(gl, glGetError)());
    GLuint buffers[2];
    ORACLE_GL(gl, glGenBuffers)(2, buffers);
    // glGenBuffers only reserves names; the first bind turns a name into a buffer object.
    // buffers[0] is bound so that it can carry a label, while buffers[1] is never bound in this
    // scenario.
    ORACLE_GL(gl, glBindBuffer)(GL_ARRAY_BUFFER, buffers[0]);
    // A label must be shorter than the limit, without its terminator. The string is exactly as
    // long as the limit: with 256, the argument -1 makes the call count 256 characters and be
    // refused, 256 is refused too, and 255 fits. The fallback of 256 keeps the string usable, and
    // its size minus one in range, when the query gave nothing.
    const std::string tooLong(size_t(longest > 0 ? longest : 256), 'a');
    const GLsizei lengths[] = {-1, GLsizei(tooLong.size()), GLsizei(tooLong.size() - 1)};
    for (GLsizei length : lengths) {
        ORACLE_GL(gl, glObjectLabelKHR)(GL_BUFFER_KHR, buffers[0], length, tooLong.c_str());
        seen.add("label of length argument %d: error 0x%x", length, ORACLE_GL(gl, glGetError)());
    }
    ORACLE_GL(gl, glObjectLabelKHR)(GL_BUFFER_KHR, buffers[0], -1, "Six ch");
    // The start values are ones that no successful read here returns, so a call that fails without
    // writing shows as 'untouched' and -5 and not as an empty label.
    char label[16] = "untouched";
    GLsizei length = -5;
    // The room includes the terminator, so of the six characters of 'Six ch' three fit: the result
    // is 'Six' with length 3.
    ORACLE_GL(gl, glGetObjectLabelKHR)(GL_BUFFER_KHR, buffers[0], 4, &length, label);
    seen.add("read with room for 4: '%s' length %d, error 0x%x", label, length, ORACLE_GL(gl, glGetError)());
    // With a null label only the length is asked for. It is then the full length, 6, and not the 3
    // that the short read gave.
    ORACLE_GL(gl, glGetObjectLabelKHR)(GL_BUFFER_KHR, buffers[0], sizeof label, &length, nullptr);
    seen.add("length alone: %d, error 0x%x", length, ORACLE_GL(gl, glGetError)());
    // A null label removes the one that is set, so the read after it must give an empty string and
    // length 0.
    ORACLE_GL(gl, glObjectLabelKHR)(GL_BUFFER_KHR, buffers[0], 0, nullptr);
    ORACLE_GL(gl, glGetObjectLabelKHR)(GL_BUFFER_KHR, buffers[0], sizeof label, &length, label);
    seen.add("removed: '%s' length %d, error 0x%x", label, length, ORACLE_GL(gl, glGetError)());
    // label and length still hold the '' and 0 of the read before. The error in the line is
    // therefore what tells an empty answer from a refused call.
    ORACLE_GL(gl, glGetObjectLabelKHR)(GL_BUFFER_KHR, buffers[1], sizeof label, &length, label);
    seen.add("never labelled: '%s' length %d, error 0x%x", label, length, ORACLE_GL(gl, glGetError)());
    // The identifier names a kind of object, and GL_ARRAY_BUFFER is a binding point. Both the
    // setter and the getter must refuse it, although the buffer name beside it is valid.
    ORACLE_GL(gl, glObjectLabelKHR)(GL_ARRAY_BUFFER, buffers[0], -1, "x");
    seen.add("identifier GL_ARRAY_BUFFER: error 0x%x", ORACLE_GL(gl, glGetError)());
    ORACLE_GL(gl, glGetObjectLabelKHR)(GL_ARRAY_BUFFER, buffers[0], sizeof label, &length, label);
    seen.add("read with identifier GL_ARRAY_BUFFER: error 0x%x", ORACLE_GL(gl, glGetError)());
    // Both names are given up here, so the last two calls use a valid identifier with a name that
    // no longer stands for a buffer. They have to stay after the delete and last in the scenario.
    ORACLE_GL(gl, glDeleteBuffers)(2, buffers);
    ORACLE_GL(gl, glObjectLabelKHR)(GL_BUFFER_KHR, buffers[0], -1, "x");
    seen.add("deleted name: error 0x%x", ORACLE_GL(gl, glGetError)());
    ORACLE_GL(gl, glGetObjectLabelKHR)(GL_BUFFER_KHR, buffers[1], sizeof label, &length, label);
    seen.add("read of a deleted name: error 0x%x", ORACLE_GL(gl, glGetError)());
}

// A program of the two stages, "position" at attribute 0, capturing the
// varyings in the buffer mode; not yet linked.
GLuint feedbackProgram(Gl& gl, const char* vertex, const char* fragment, const std::vector<const char*>& varyings,
                       GLenum bufferMode)
{
    // Compile results are not checked here: a stage that failed to compile makes the later link
    // fail, and callers see that in GL_LINK_STATUS. The caller owns the returned program and must
    // link it before use.
    const GLuint program = ORACLE_GL(gl, glCreateProgram)();
    // The first pair fixes the element type of the list, which is why the second can be written as
    // bare braces. The GLenum cast is part of that; without it the type would follow the type of
    // the constant.
    for (auto stage : {std::make_pair(GLenum(GL_VERTEX_SHADER), vertex), {GL_FRAGMENT_SHADER, fragment}}) {
        const GLuint shader = ORACLE_GL(gl, glCreateShader)(stage.first);
        ORACLE_GL(gl, glShaderSource)(shader, 1, &stage.second, nullptr);
        ORACLE_GL(gl, glCompileShader)(shader);
        ORACLE_GL(gl, glAttachShader)(program, shader);
    }
    // Attribute locations and captured varyings take effect at the next link. Both calls must
    // therefore come before glLinkProgram, and changing them on a linked program does nothing
    // until it is linked again.
    ORACLE_GL(gl, glBindAttribLocation)(program, 0, "position");
    ORACLE_GL(gl, glTransformFeedbackVaryings)(program, GLsizei(varyings.size()), varyings.data(), bufferMode);
    return program;
}

// Makes the smallest program that can capture: one float per vertex, the x of the position, hence
// four bytes per point. It returns the program whether or not the link succeeded, so a caller that
// depends on it has to ask for the status or rely on the errors of later calls.
GLuint buildFeedbackProgram(Gl& gl)
{
    static const char* const vertex = "#version 300 es\n"
                                      "in vec4 position;\n"
                                      "out float x;\n"
                                      "void main() { gl_Position = position; x = position.x; }\n";
    static const char* const fragment = "#version 300 es\n"
                                        "out highp vec4 colour;\n"
                                        "void main() { colour = vec4(0.0); }\n";
    const GLuint program = feedbackProgram(gl, vertex, fragment, {"x"}, GL_INTERLEAVED_ATTRIBS);
    ORACLE_GL(gl, glLinkProgram)(program);
    return program;
}

// A feedback object deleted while bound: once another object is bound its
// name is gone, for the name query and for binding it again. (What the
// binding reads between the deletion and the rebinding is not compared.)
void feedbackObjectDeletedWhileBound(Gl& gl, Observations& seen)
{
    GLuint objects[2];
    ORACLE_GL(gl, glGenTransformFeedbacks)(2, objects);
    // Two rounds: the deleted object is replaced once by the default object 0 and once by another
    // generated one. Both ways of leaving the deleted object must free its name.
    for (const GLuint next : {GLuint(0), objects[1]}) {
        ORACLE_GL(gl, glBindTransformFeedback)(GL_TRANSFORM_FEEDBACK, objects[0]);
        ORACLE_GL(gl, glDeleteTransformFeedbacks)(1, &objects[0]);
        seen.add("deleted while bound: error 0x%x", ORACLE_GL(gl, glGetError)());
        ORACLE_GL(gl, glBindTransformFeedback)(GL_TRANSFORM_FEEDBACK, next);
        GLint binding = -1;
        ORACLE_GL(gl, glGetIntegerv)(GL_TRANSFORM_FEEDBACK_BINDING, &binding);
        // The binding is compared with the expected name and printed as 0 or 1, because the names
        // themselves may differ between the sides.
        seen.add("then %s bound: binding is it %d, error 0x%x", next == 0 ? "0" : "another", GLuint(binding) == next,
                 ORACLE_GL(gl, glGetError)());
        seen.add("deleted name is a feedback object: %d", ORACLE_GL(gl, glIsTransformFeedback)(objects[0]));
        ORACLE_GL(gl, glBindTransformFeedback)(GL_TRANSFORM_FEEDBACK, objects[0]);
        seen.add("binding the deleted name: error 0x%x", ORACLE_GL(gl, glGetError)());
        // Leaves object 0 bound whichever way the attempt above went, so the next round starts
        // clean. objects[0] then gets a new name, since the old one is gone and both the next
        // round and the final delete need a valid one.
        ORACLE_GL(gl, glBindTransformFeedback)(GL_TRANSFORM_FEEDBACK, 0);
        ORACLE_GL(gl, glGenTransformFeedbacks)(1, &objects[0]);
    }
    ORACLE_GL(gl, glDeleteTransformFeedbacks)(2, objects);
    seen.add("end: error 0x%x", ORACLE_GL(gl, glGetError)());
}

// Two transform-feedback objects, each begun and paused in turn, then each
// resumed and ended after the other was bound: every object keeps its own
// operation, so each buffer holds the points drawn while its object was
// bound.
void feedbackObjectsSwitchedWhilePaused(Gl& gl, Observations& seen)
{
    const GLuint program = buildFeedbackProgram(gl);
    GLint linked = 0;
    ORACLE_GL(gl, glGetProgramiv)(program, GL_LINK_STATUS, &linked);
    seen.add("linked %d", linked);
    GLuint objects[2];
    // Buffers 0 and 1 take the captures of the object with the same index, and buffer 2 holds the
    // vertex data. There is one query per step, so a fifth step would need a larger array here and
    // a longer result loop below.
    GLuint buffers[3];
    GLuint queries[4];
    GLuint vertexArray = 0;
    ORACLE_GL(gl, glGenTransformFeedbacks)(2, objects);
    ORACLE_GL(gl, glGenBuffers)(3, buffers);
    ORACLE_GL(gl, glGenQueries)(4, queries);
    for (int i = 0; i < 2; ++i) {
        ORACLE_GL(gl, glBindBuffer)(GL_TRANSFORM_FEEDBACK_BUFFER, buffers[i]);
        ORACLE_GL(gl, glBufferData)(GL_TRANSFORM_FEEDBACK_BUFFER, 256, nullptr, GL_STREAM_READ);
    }
    ORACLE_GL(gl, glBindBuffer)(GL_TRANSFORM_FEEDBACK_BUFFER, 0);
    // Each value is its point's index plus one, so every captured number tells which point it came
    // from. The attribute supplies only x, and that is the one component the program captures.
    const float xs[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    ORACLE_GL(gl, glGenVertexArrays)(1, &vertexArray);
    ORACLE_GL(gl, glBindVertexArray)(vertexArray);
    ORACLE_GL(gl, glBindBuffer)(GL_ARRAY_BUFFER, buffers[2]);
    ORACLE_GL(gl, glBufferData)(GL_ARRAY_BUFFER, sizeof xs, xs, GL_STATIC_DRAW);
    ORACLE_GL(gl, glVertexAttribPointer)(0, 1, GL_FLOAT, GL_FALSE, sizeof(float), nullptr);
    ORACLE_GL(gl, glEnableVertexAttribArray)(0);
    ORACLE_GL(gl, glUseProgram)(program);
    // Only the capture matters here, so nothing is rasterized and the scenario does not depend on
    // the framebuffer.
    ORACLE_GL(gl, glEnable)(GL_RASTERIZER_DISCARD);
    seen.add("set up: error 0x%x", ORACLE_GL(gl, glGetError)());

    // (object, first point, count, how the step starts and ends)
    enum Start { Begin, Resume };
    enum End { Pause, Finish };
    // Object 0 draws points 0 to 3 and pauses, and object 1 draws 4 and 5 and pauses. Then object
    // 0 goes on with 6 to 9 and object 1 with 10 and 11. Buffer 0 must hold 1 2 3 4 7 8 9 10 and
    // buffer 1 must hold 5 6 11 12; the queries must give 4, 2, 4 and 2.
    const struct {
        int object;
        GLint first;
        GLsizei count;
        Start start;
        End end;
    } steps[] = {{0, 0, 4, Begin, Pause}, {1, 4, 2, Begin, Pause}, {0, 6, 4, Resume, Finish}, {1, 10, 2, Resume, Finish}};
    int step = 0;
    for (const auto& s : steps) {
        ORACLE_GL(gl, glBindTransformFeedback)(GL_TRANSFORM_FEEDBACK, objects[s.object]);
        seen.add("step %d bind: error 0x%x", step, ORACLE_GL(gl, glGetError)());
        if (s.start == Begin) {
            // The indexed buffer binding belongs to the bound feedback object, so it is made once,
            // before the begin. A resumed step does not repeat it and must find both its buffer
            // and its write position again.
            ORACLE_GL(gl, glBindBufferBase)(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffers[s.object]);
            seen.add("step %d buffer: error 0x%x", step, ORACLE_GL(gl, glGetError)());
            ORACLE_GL(gl, glBeginTransformFeedback)(GL_POINTS);
        } else {
            ORACLE_GL(gl, glResumeTransformFeedback)();
        }
        seen.add("step %d start: error 0x%x", step, ORACLE_GL(gl, glGetError)());
        // The query opens after feedback is running and closes before it is paused or ended, so it
        // counts the points of this step alone.
        ORACLE_GL(gl, glBeginQuery)(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, queries[step]);
        ORACLE_GL(gl, glDrawArrays)(GL_POINTS, s.first, s.count);
        ORACLE_GL(gl, glEndQuery)(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN);
        seen.add("step %d draw: error 0x%x", step, ORACLE_GL(gl, glGetError)());
        // Asked for only after a pause. A step that ends feedback prints the initial 0, so that 0
        // is no answer from the context.
        GLboolean paused = GL_FALSE;
        if (s.end == Pause) {
            ORACLE_GL(gl, glPauseTransformFeedback)();
            ORACLE_GL(gl, glGetBooleanv)(GL_TRANSFORM_FEEDBACK_PAUSED, &paused);
        } else {
            ORACLE_GL(gl, glEndTransformFeedback)();
        }
        seen.add("step %d end: error 0x%x, paused %d", step, ORACLE_GL(gl, glGetError)(), paused);
        ++step;
    }
    ORACLE_GL(gl, glBindTransformFeedback)(GL_TRANSFORM_FEEDBACK, 0);
    ORACLE_GL(gl, glBindVertexArray)(0);
    for (int i = 0; i < 4; ++i) {
        GLuint written = 0;
        // Asking for GL_QUERY_RESULT waits until the result is there, so no polling is needed and
        // the count is final.
        ORACLE_GL(gl, glGetQueryObjectuiv)(queries[i], GL_QUERY_RESULT, &written);
        seen.add("query %d: %u points, error 0x%x", i, written, ORACLE_GL(gl, glGetError)());
    }
    // Points per buffer over both of its steps: 4 + 4 and 2 + 2. Just these floats are mapped, 32
    // and 16 bytes. The rest of the 256 bytes was allocated without data, so its contents are
    // undefined and must not be compared.
    const int pointsWritten[2] = {8, 4};
    for (int i = 0; i < 2; ++i) {
        ORACLE_GL(gl, glBindBuffer)(GL_ARRAY_BUFFER, buffers[i]);
        const auto* got = static_cast<const float*>(ORACLE_GL(gl, glMapBufferRange)(
            GL_ARRAY_BUFFER, 0, GLsizeiptr(pointsWritten[i] * sizeof(float)), GL_MAP_READ_BIT));
        std::string values;
        for (int v = 0; v < pointsWritten[i] && got != nullptr; ++v) {
            values += " " + std::to_string(int(got[v]));
        }
        ORACLE_GL(gl, glUnmapBuffer)(GL_ARRAY_BUFFER);
        seen.add("buffer %d:%s, error 0x%x", i, values.c_str(), ORACLE_GL(gl, glGetError)());
    }
}

// Words first to first + count - 1 of a buffer, each as an integer or, where
// the pattern (repeated from word 0) says float, as that float's integral
// value.
std::string bufferWords(Gl& gl, GLuint buffer, int first, int count, const std::vector<bool>& isFloat)
{
    // The copy-read target is used so that the array and feedback bindings of the caller stay as
    // they are; it is left at 0 afterwards.
    ORACLE_GL(gl, glBindBuffer)(GL_COPY_READ_BUFFER, buffer);
    // The mapping starts at byte 0 even when first is not 0, so that i indexes it directly. For
    // first 38 and count 19 it covers (38 + 19) * 4 = 228 bytes, which the buffer must have. If
    // the mapping fails the result is empty.
    const void* got =
        ORACLE_GL(gl, glMapBufferRange)(GL_COPY_READ_BUFFER, 0, GLsizeiptr((first + count) * 4), GL_MAP_READ_BIT);
    std::string words;
    for (int i = first; i < first + count && got != nullptr; ++i) {
        // The pattern is indexed by the absolute word, so with 19 entries word 38 takes entry 0
        // and word 52 entry 14. It must not be empty, as its size is the divisor.
        const bool f = isFloat[size_t(i) % isFloat.size()];
        words += " " + std::to_string(f ? int(static_cast<const float*>(got)[i]) : static_cast<const int*>(got)[i]);
    }
    ORACLE_GL(gl, glUnmapBuffer)(GL_COPY_READ_BUFFER);
    ORACLE_GL(gl, glBindBuffer)(GL_COPY_READ_BUFFER, 0);
    return words;
}

// The members of a struct varying are captured by their "v.member" names, in
// both buffer modes, while the fragment stage reads the same struct; the
// struct as a whole, or a member it does not have, cannot be captured. Every
// draw uses the primitive mode that transform feedback began with.
void structMembersCaptured(Gl& gl, Observations& seen)
{
    // Each member gets values that no other component of the same vertex repeats, except that a
    // follows the vertex number, so a member captured in the wrong place is visible. Members a and
    // e depend on gl_VertexID, which tells the vertices apart.
    static const char* const vertex = "#version 300 es\n"
                                      "struct S { float a; vec4 b; mat3 c; ivec2 d; uvec3 e; };\n"
                                      "in vec4 position;\n"
                                      "flat out S v;\n"
                                      "void main() {\n"
                                      "  gl_Position = position;\n"
                                      "  v.a = float(gl_VertexID);\n"
                                      "  v.b = vec4(2.0, 3.0, 4.0, 5.0);\n"
                                      "  v.c = mat3(6.0, 7.0, 8.0, 9.0, 10.0, 11.0, 12.0, 13.0, 14.0);\n"
                                      "  v.d = ivec2(15, -16);\n"
                                      "  v.e = uvec3(17u, 18u, 19u) + uint(gl_VertexID);\n"
                                      "}\n";
    // With flat varyings all members in a fragment come from one vertex of the triangle. Checking
    // e.x against 17 plus the a of the same fragment therefore holds whichever vertex that is.
    // Index 2 of c is its third column, 12 13 14.
    static const char* const fragment = "#version 300 es\n"
                                        "precision highp float;\n"
                                        "struct S { float a; vec4 b; mat3 c; ivec2 d; uvec3 e; };\n"
                                        "flat in S v;\n"
                                        "out vec4 colour;\n"
                                        "void main() {\n"
                                        "  bool same = v.b == vec4(2.0, 3.0, 4.0, 5.0) && v.c[2] == vec3(12.0, 13.0, 14.0)"
                                        " && v.d == ivec2(15, -16) && v.e.x == 17u + uint(v.a);\n"
                                        "  colour = same ? vec4(0.0, 1.0, 0.0, 1.0) : vec4(1.0, 0.0, 0.0, 1.0);\n"
                                        "}\n";
    // Each wrong name gets a program of its own that asks for nothing else, so a refused link can
    // be put down to that name.
    for (const char* wrong : {"v", "v.f"}) {
        const GLuint program = feedbackProgram(gl, vertex, fragment, {wrong}, GL_INTERLEAVED_ATTRIBS);
        ORACLE_GL(gl, glLinkProgram)(program);
        GLint linked = -1;
        ORACLE_GL(gl, glGetProgramiv)(program, GL_LINK_STATUS, &linked);
        seen.add("capturing %s: linked %d, error 0x%x", wrong, linked, ORACLE_GL(gl, glGetError)());
        ORACLE_GL(gl, glDeleteProgram)(program);
    }

    // Six two-component corners form two triangles that together cover the whole clip square, so
    // the pixel read later lies inside the drawing.
    const float corners[] = {-1, -1, 1, -1, -1, 1, 1, -1, 1, 1, -1, 1};
    GLuint vertexArray = 0;
    GLuint buffers[3];
    ORACLE_GL(gl, glGenVertexArrays)(1, &vertexArray);
    ORACLE_GL(gl, glBindVertexArray)(vertexArray);
    ORACLE_GL(gl, glGenBuffers)(3, buffers);
    ORACLE_GL(gl, glBindBuffer)(GL_ARRAY_BUFFER, buffers[2]);
    ORACLE_GL(gl, glBufferData)(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    ORACLE_GL(gl, glVertexAttribPointer)(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    ORACLE_GL(gl, glEnableVertexAttribArray)(0);
    const std::vector<unsigned char> garbage(1024, 0xcc);
    // Binds the buffer and overwrites it with 0xcc bytes. glBindBufferBase also sets the general
    // binding of the target, and that is what makes glBufferData fill this very buffer. The fill
    // is 1024 bytes, enough for the largest capture of 6 * 19 * 4 = 456.
    const auto prime = [&](int binding, GLuint buffer) {
        ORACLE_GL(gl, glBindBufferBase)(GL_TRANSFORM_FEEDBACK_BUFFER, GLuint(binding), buffer);
        ORACLE_GL(gl, glBufferData)(GL_TRANSFORM_FEEDBACK_BUFFER, GLsizeiptr(garbage.size()), garbage.data(),
                                    GL_STREAM_READ);
    };

    // Interleaved, drawn: a, b, c, d, e of each of the six corners in turn.
    const std::vector<const char*> members = {"v.a", "v.b", "v.c", "v.d", "v.e"};
    GLuint program = feedbackProgram(gl, vertex, fragment, members, GL_INTERLEAVED_ATTRIBS);
    ORACLE_GL(gl, glLinkProgram)(program);
    GLint linked = -1;
    ORACLE_GL(gl, glGetProgramiv)(program, GL_LINK_STATUS, &linked);
    seen.add("interleaved members: linked %d, error 0x%x", linked, ORACLE_GL(gl, glGetError)());
    for (GLuint i = 0; i < members.size(); ++i) {
        char name[32] = "";
        GLsizei length = -1;
        GLsizei size = -1;
        GLenum type = 0;
        // The start values of name, length, size and type are reset for each varying, so a failed
        // query does not print the answer for the one before.
        ORACLE_GL(gl, glGetTransformFeedbackVarying)(program, i, sizeof name, &length, &size, &type, name);
        seen.add("varying %u: '%s' length %d size %d type 0x%x, error 0x%x", i, name, length, size, type,
                 ORACLE_GL(gl, glGetError)());
    }
    prime(0, buffers[0]);
    ORACLE_GL(gl, glUseProgram)(program);
    // The clear gives the pixel a third state: 0 0 0 0 means that the draw did not reach it, red
    // that the struct arrived wrong, and green, 0 255 0 255, that it arrived whole.
    ORACLE_GL(gl, glClearColor)(0, 0, 0, 0);
    ORACLE_GL(gl, glClear)(GL_COLOR_BUFFER_BIT);
    ORACLE_GL(gl, glBeginTransformFeedback)(GL_TRIANGLES);
    ORACLE_GL(gl, glDrawArrays)(GL_TRIANGLES, 0, 6);
    ORACLE_GL(gl, glEndTransformFeedback)();
    seen.add("interleaved draw: error 0x%x", ORACLE_GL(gl, glGetError)());
    unsigned char pixel[4] = {};
    ORACLE_GL(gl, glReadPixels)(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    seen.add("fragment stage saw the struct: %d %d %d %d", pixel[0], pixel[1], pixel[2], pixel[3]);
    // Per vertex 1 + 4 + 9 floats, then 2 + 3 integers.
    std::vector<bool> vertexWords(19, true);
    // Words 14 to 18 hold d and e, which were captured as integers; read as floats they would
    // print nonsense. Corner 2, for example, must read 2, then 2 to 5, 6 to 14, 15 -16 and 19 20
    // 21.
    std::fill(vertexWords.begin() + 14, vertexWords.end(), false);
    for (int corner = 0; corner < 6; ++corner) {
        seen.add("captured corner %d:%s", corner, bufferWords(gl, buffers[0], 19 * corner, 19, vertexWords).c_str());
    }
    ORACLE_GL(gl, glDeleteProgram)(program);

    // Separate, rasterizer discarded: the matrix to buffer 0, the unsigned
    // vector to buffer 1, one triangle.
    program = feedbackProgram(gl, vertex, fragment, {"v.c", "v.e"}, GL_SEPARATE_ATTRIBS);
    ORACLE_GL(gl, glLinkProgram)(program);
    ORACLE_GL(gl, glGetProgramiv)(program, GL_LINK_STATUS, &linked);
    seen.add("separate members: linked %d, error 0x%x", linked, ORACLE_GL(gl, glGetError)());
    // Buffer 0 still holds the interleaved capture, so it is filled again; otherwise old values
    // could pass for words of this draw.
    prime(0, buffers[0]);
    prime(1, buffers[1]);
    ORACLE_GL(gl, glUseProgram)(program);
    ORACLE_GL(gl, glEnable)(GL_RASTERIZER_DISCARD);
    ORACLE_GL(gl, glBeginTransformFeedback)(GL_TRIANGLES);
    ORACLE_GL(gl, glDrawArrays)(GL_TRIANGLES, 0, 3);
    ORACLE_GL(gl, glEndTransformFeedback)();
    ORACLE_GL(gl, glDisable)(GL_RASTERIZER_DISCARD);
    seen.add("separate draw: error 0x%x", ORACLE_GL(gl, glGetError)());
    // One word more than the three vertices fill is read: 28 instead of 27 here and 10 instead of
    // 9 for the other buffer. That last word must still be the 0xcc filling, so a capture that
    // writes too far is seen.
    seen.add("buffer 0:%s", bufferWords(gl, buffers[0], 0, 9 * 3 + 1, {true}).c_str());
    seen.add("buffer 1:%s", bufferWords(gl, buffers[1], 0, 3 * 3 + 1, {false}).c_str());
    ORACLE_GL(gl, glBindVertexArray)(0);
}

// A shader that uses a limit as far as the context reports it is accepted:
// a uniform at the last location, an atomic counter in the last word of the
// largest counter buffer.
void shadersReachTheReportedLimits(Gl& gl, Observations& seen)
{
    GLint locations = 0;
    GLint bufferSize = 0;
    ORACLE_GL(gl, glGetIntegerv)(GL_MAX_UNIFORM_LOCATIONS, &locations);
    ORACLE_GL(gl, glGetIntegerv)(GL_MAX_ATOMIC_COUNTER_BUFFER_SIZE, &bufferSize);
    // The limits may differ between the sides, so only whether they reach the ES 3.1 minimum is
    // recorded.
    seen.add("limits at least the minimum: %d %d", locations >= 1024, bufferSize >= 32);
    GLint64 wide[2] = {};
    // The 64-bit query must give the same limit as the 32-bit one, so that a program sees one
    // limit whichever call it uses.
    ORACLE_GL(gl, glGetInteger64v)(GL_MAX_UNIFORM_LOCATIONS, &wide[0]);
    ORACLE_GL(gl, glGetInteger64v)(GL_MAX_ATOMIC_COUNTER_BUFFER_SIZE, &wide[1]);
    seen.add("64-bit answers agree: %d %d", wide[0] == locations, wide[1] == bufferSize);
    // Locations count from 0, so with 1024 of them the last is 1023. A counter takes four bytes,
    // so in a buffer of 32 the last one starts at 28. One step further would be past the limit.
    const std::string location = std::to_string(locations - 1);
    const std::string offset = std::to_string(bufferSize - 4);
    const std::string fragments[] = {
        "#version 310 es\nprecision highp float;\nlayout(location = " + location +
            ") uniform vec4 u;\nout vec4 c;\nvoid main() { c = u; }\n",
        "#version 310 es\nprecision highp float;\nlayout(binding = 0, offset = " + offset +
            ") uniform atomic_uint a;\nout vec4 c;\nvoid main() { c = vec4(float(atomicCounter(a))); }\n",
    };
    const char* vertex = "#version 310 es\nvoid main() { gl_Position = vec4(0.0); }\n";
    // ES 3.1 allows a context to have no atomic counters in fragment shaders. A fragment shader
    // with one would then be refused for that reason and tell nothing about the offset.
    GLint fragmentCounters = 0;
    ORACLE_GL(gl, glGetIntegerv)(GL_MAX_FRAGMENT_ATOMIC_COUNTERS, &fragmentCounters);
    for (const std::string& fragment : fragments) {
        const bool atomic = fragment.find("atomic_uint") != std::string::npos;
        const GLuint program = ORACLE_GL(gl, glCreateProgram)();
        // The counter is read in the compute stage where fragments have none.
        const std::string compute = "#version 310 es\nlayout(local_size_x = 1) in;\nlayout(binding = 0, offset = " +
                                    offset + ") uniform atomic_uint a;\nvoid main() { atomicCounterIncrement(a); }\n";
        const bool useCompute = atomic && fragmentCounters == 0;
        // The vector owns copies of the sources, so the text pointer taken below stays valid while
        // glShaderSource copies from it. A compute stage has to stand alone in its program, hence
        // a list of either one stage or two.
        const std::vector<std::pair<GLenum, std::string>> stages =
            useCompute ? std::vector<std::pair<GLenum, std::string>>{{GL_COMPUTE_SHADER, compute}}
                       : std::vector<std::pair<GLenum, std::string>>{{GL_VERTEX_SHADER, vertex},
                                                                     {GL_FRAGMENT_SHADER, fragment}};
        GLint allCompiled = 1;
        for (const auto& stage : stages) {
            const GLuint shader = ORACLE_GL(gl, glCreateShader)(stage.first);
            const char* text = stage.second.c_str();
            ORACLE_GL(gl, glShaderSource)(shader, 1, &text, nullptr);
            ORACLE_GL(gl, glCompileShader)(shader);
            GLint compiled = 0;
            ORACLE_GL(gl, glGetShaderiv)(shader, GL_COMPILE_STATUS, &compiled);
            // One failed stage keeps this at 0 for the rest of the program, so a later success
            // cannot hide it.
            allCompiled = allCompiled && compiled;
            ORACLE_GL(gl, glAttachShader)(program, shader);
        }
        ORACLE_GL(gl, glLinkProgram)(program);
        GLint linked = 0;
        ORACLE_GL(gl, glGetProgramiv)(program, GL_LINK_STATUS, &linked);
        seen.add("%s: compiled %d linked %d error 0x%x", atomic ? "last counter" : "last location", allCompiled,
                 linked, ORACLE_GL(gl, glGetError)());
    }
}

// The scissor box a context reports is the last one the driver accepted: a
// refused box (negative width or height) leaves it as it was, and the
// scissored clear shows the box the driver holds.
void scissorBoxes(Gl& gl, Observations& seen)
{
    // The third box shows that a negative origin is accepted, unlike a negative size. After the
    // second the report must still be 1 2 3 4, and after the fourth still -3 7 9 2. The empty box
    // is valid. The last one is accepted and is the box that the clear below uses.
    const GLint boxes[][4] = {{1, 2, 3, 4}, {0, 0, -1, 5}, {-3, 7, 9, 2}, {2, 2, 4, -2}, {0, 0, 0, 0}, {5, 1, 2, 6}};
    ORACLE_GL(gl, glEnable)(GL_SCISSOR_TEST);
    for (const auto& b : boxes) {
        ORACLE_GL(gl, glScissor)(b[0], b[1], b[2], b[3]);
        // Read before the box is queried, so that the error belongs to glScissor alone.
        const GLenum error = ORACLE_GL(gl, glGetError)();
        GLint box[4] = {-9, -9, -9, -9};
        ORACLE_GL(gl, glGetIntegerv)(GL_SCISSOR_BOX, box);
        seen.add("glScissor(%d, %d, %d, %d): error 0x%x, box %d %d %d %d", b[0], b[1], b[2], b[3], error, box[0],
                 box[1], box[2], box[3]);
    }
    ORACLE_GL(gl, glClearColor)(1.0f, 0.0f, 0.0f, 1.0f);
    // The clear is limited to the last box, 5 1 2 6, so the pixels in columns 5 and 6 of rows 1 to
    // 6 turn red. Rows are read from the bottom up, and each of those six shows as .....##. in the
    // string.
    ORACLE_GL(gl, glClear)(GL_COLOR_BUFFER_BIT);
    ORACLE_GL(gl, glDisable)(GL_SCISSOR_TEST);
    unsigned char pixels[8 * 8 * 4] = {};
    ORACLE_GL(gl, glReadPixels)(0, 0, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    std::string cleared;
    for (int i = 0; i < 64; ++i)
        cleared += pixels[i * 4] == 255 ? '#' : '.';
    seen.add("cleared inside the box: %s, error 0x%x", cleared.c_str(), ORACLE_GL(gl, glGetError)());
}

// glUseProgram over each way it turns a call away, between switches of two
// linked programs, and a program deleted while in use: after every call
// its error, which program is current and whether the second one's name
// still stands.
void programSwitches(Gl& gl, Observations& seen)
{
    const GLuint first = buildFeedbackProgram(gl);
    const GLuint second = buildFeedbackProgram(gl);
    const GLuint unlinked = ORACLE_GL(gl, glCreateProgram)();
    const GLuint shader = ORACLE_GL(gl, glCreateShader)(GL_VERTEX_SHADER);
    GLuint buffer = 0;
    ORACLE_GL(gl, glGenBuffers)(1, &buffer);
    // Feedback cannot begin without a buffer at each binding the program captures to. This one is
    // set up early so that the begin further down fails for no reason of its own.
    ORACLE_GL(gl, glBindBufferBase)(GL_TRANSFORM_FEEDBACK_BUFFER, 0, buffer);
    ORACLE_GL(gl, glBufferData)(GL_TRANSFORM_FEEDBACK_BUFFER, 64, nullptr, GL_STREAM_READ);
    seen.add("set up: error 0x%x", ORACLE_GL(gl, glGetError)());
    // Makes one switch and records its outcome. The error is read first so that the query cannot
    // add to it, and the current program is given by its role because the numbers may differ
    // between the sides. A refused call must leave the role of the line before.
    auto use = [&](const char* what, GLuint program) {
        ORACLE_GL(gl, glUseProgram)(program);
        const GLenum error = ORACLE_GL(gl, glGetError)();
        GLint current = -1;
        ORACLE_GL(gl, glGetIntegerv)(GL_CURRENT_PROGRAM, &current);
        const char* name = GLuint(current) == first ? "first" : GLuint(current) == second ? "second"
                                                                  : current == 0             ? "none"
                                                                                             : "other";
        seen.add("use %s: error 0x%x, current %s, second is a program %d", what, error, name,
                 ORACLE_GL(gl, glIsProgram)(second));
    };
    use("first", first);
    use("unlinked", unlinked);
    use("a name never made", 4321);
    use("a shader", shader);
    use("second", second);
    use("first", first);
    use("first again", first);
    use("second", second);
    // The program is current, so the delete only marks it: the status reads 1 and the name still
    // stands. It can even be made current again, and goes away once another program takes its
    // place.
    ORACLE_GL(gl, glDeleteProgram)(second);
    GLint deleting = -1;
    ORACLE_GL(gl, glGetProgramiv)(second, GL_DELETE_STATUS, &deleting);
    seen.add("second deleted in use: status %d, error 0x%x", deleting, ORACLE_GL(gl, glGetError)());
    use("second while it is deleted", second);
    use("first", first);
    // By now the switch to the first program has freed the name, so the call must be refused and
    // the first program must stay current.
    use("second once gone", second);
    ORACLE_GL(gl, glEnable)(GL_RASTERIZER_DISCARD);
    // The first program is current here, as the begin needs a linked program that captures
    // something. While feedback runs and is not paused, glUseProgram must be refused for 0 and
    // even for the program already in use.
    ORACLE_GL(gl, glBeginTransformFeedback)(GL_POINTS);
    seen.add("feedback begun: error 0x%x", ORACLE_GL(gl, glGetError)());
    use("none while feedback runs", 0);
    use("first while feedback runs", first);
    ORACLE_GL(gl, glEndTransformFeedback)();
    ORACLE_GL(gl, glDisable)(GL_RASTERIZER_DISCARD);
    // The same call that was refused a moment ago must work once feedback has ended. It also takes
    // the first program out of use, so that its delete below takes effect at once.
    use("none", 0);
    ORACLE_GL(gl, glDeleteProgram)(first);
    ORACLE_GL(gl, glDeleteProgram)(unlinked);
    ORACLE_GL(gl, glDeleteShader)(shader);
    ORACLE_GL(gl, glDeleteBuffers)(1, &buffer);
    seen.add("first once gone is a program %d, error 0x%x", ORACLE_GL(gl, glIsProgram)(first),
             ORACLE_GL(gl, glGetError)());
    // Name 0 gives up the last usage of a program deleted while current.
    const GLuint third = buildFeedbackProgram(gl);
    use("third", third);
    ORACLE_GL(gl, glDeleteProgram)(third);
    seen.add("third deleted in use is a program %d", ORACLE_GL(gl, glIsProgram)(third));
    use("none once third is deleted", 0);
    seen.add("third once gone is a program %d, error 0x%x", ORACLE_GL(gl, glIsProgram)(third),
             ORACLE_GL(gl, glGetError)());
}

// glBufferSubData writes the buffer bound to its target at the time of the
// call, whatever else is bound elsewhere: through a rebind, a bind of 0, the
// deletion of the bound buffer and, for element arrays, a vertex array's own
// binding. The bytes are read back through a read mapping.
void subDataFollowsTheBinding(Gl& gl, Observations& seen)
{
    // Prints the first 32 bytes of the buffer bound to the target, the size of every buffer in
    // this scenario. With nothing bound the mapping fails and the line says so, with the error.
    auto bytesOf = [&](GLenum target, const char* what) {
        auto* read = static_cast<unsigned char*>(ORACLE_GL(gl, glMapBufferRange)(target, 0, 32, GL_MAP_READ_BIT));
        std::string text;
        for (int i = 0; read != nullptr && i < 32; ++i)
            text += std::to_string(read[i]) + " ";
        ORACLE_GL(gl, glUnmapBuffer)(target);
        seen.add("%s: %s error 0x%x", what, read != nullptr ? text.c_str() : "no mapping", ORACLE_GL(gl, glGetError)());
    };
    const unsigned char zeros[32] = {};
    for (const BufferTarget& t : kBufferTargets) {
        if (t.version > g_version) {
            continue;
        }
        // Another target holds the other buffer meanwhile.
        const GLenum other = t.target == GL_COPY_WRITE_BUFFER ? GL_COPY_READ_BUFFER : GL_COPY_WRITE_BUFFER;
        GLuint buffers[2] = {};
        ORACLE_GL(gl, glGenBuffers)(2, buffers);
        for (GLuint b : buffers) {
            ORACLE_GL(gl, glBindBuffer)(t.target, b);
            ORACLE_GL(gl, glBufferData)(t.target, sizeof zeros, zeros, GL_DYNAMIC_DRAW);
        }
        auto write = [&](GLenum target, GLintptr offset, GLsizeiptr size, unsigned char value, const char* what) {
            unsigned char bytes[40];
            std::fill(std::begin(bytes), std::end(bytes), value);
            ORACLE_GL(gl, glBufferSubData)(target, offset, size, bytes);
            seen.add("%s %s: error 0x%x", t.name, what, ORACLE_GL(gl, glGetError)());
        };
        ORACLE_GL(gl, glBindBuffer)(t.target, buffers[0]);
        ORACLE_GL(gl, glBindBuffer)(other, buffers[1]);
        // Buffers are 32 bytes. Offset 30 plus 4 ends at 34 and is refused, as are the negative
        // values; 28 plus 4 ends exactly at 32 and is accepted. An empty write at 32 is valid, one
        // byte there is not. A 33 in the read-back would thus mean that a refused write got
        // through.
        write(t.target, 0, 4, 11, "first");
        write(other, 4, 4, 22, "other target");
        write(t.target, 30, 4, 33, "past the end");
        write(t.target, -1, 4, 33, "negative offset");
        write(t.target, 0, -1, 33, "negative size");
        write(t.target, 28, 4, 99, "ending at the end");
        write(t.target, 32, 0, 99, "empty at the end");
        write(t.target, 32, 1, 99, "one past the end");
        ORACLE_GL(gl, glBindBuffer)(t.target, buffers[1]);
        write(t.target, 8, 4, 44, "rebound");
        ORACLE_GL(gl, glBindBuffer)(t.target, 0);
        write(t.target, 0, 4, 55, "bound 0");
        ORACLE_GL(gl, glBindBuffer)(t.target, buffers[0]);
        // Expected are four 11s, 24 zeros and four 99s. The second buffer must hold four zeros,
        // the 22s written through the other target, the 44s written after the rebind, and zeros to
        // the end.
        bytesOf(t.target, "first buffer");
        ORACLE_GL(gl, glBindBuffer)(t.target, buffers[1]);
        bytesOf(t.target, "second buffer");
        // The buffer is bound to both targets, and deleting it sets both bindings to 0. Both
        // writes that follow must therefore be refused, also the one through the target that is
        // not being tested.
        ORACLE_GL(gl, glDeleteBuffers)(1, &buffers[1]);
        write(t.target, 0, 4, 66, "bound buffer deleted");
        write(other, 0, 4, 77, "other target's buffer deleted");
        ORACLE_GL(gl, glBindBuffer)(t.target, buffers[0]);
        // Binding the surviving buffer makes writes work again. It must now show 88 in bytes 12 to
        // 15, with the earlier 11s and 99s untouched and no 66 or 77 anywhere.
        write(t.target, 12, 4, 88, "bound again");
        bytesOf(t.target, "first buffer again");
        ORACLE_GL(gl, glBindBuffer)(t.target, 0);
        ORACLE_GL(gl, glDeleteBuffers)(1, &buffers[0]);
    }
    // A vertex array's element buffer stands for the context's while it is
    // bound.
    GLuint elements[2] = {}, vertexArray = 0;
    ORACLE_GL(gl, glGenBuffers)(2, elements);
    for (GLuint b : elements) {
        ORACLE_GL(gl, glBindBuffer)(GL_ELEMENT_ARRAY_BUFFER, b);
        ORACLE_GL(gl, glBufferData)(GL_ELEMENT_ARRAY_BUFFER, sizeof zeros, zeros, GL_DYNAMIC_DRAW);
    }
    ORACLE_GL(gl, glBindBuffer)(GL_ELEMENT_ARRAY_BUFFER, elements[0]);
    ORACLE_GL(gl, glGenVertexArrays)(1, &vertexArray);
    // The new vertex array has no element buffer yet, so elements[0] is out of reach while it is
    // bound, and the first write below must be refused instead of landing there.
    ORACLE_GL(gl, glBindVertexArray)(vertexArray);
    const unsigned char nine[4] = {9, 9, 9, 9}, seven[4] = {7, 7, 7, 7};
    ORACLE_GL(gl, glBufferSubData)(GL_ELEMENT_ARRAY_BUFFER, 0, 4, nine);
    seen.add("vertex array without element buffer: error 0x%x", ORACLE_GL(gl, glGetError)());
    ORACLE_GL(gl, glBindBuffer)(GL_ELEMENT_ARRAY_BUFFER, elements[1]);
    ORACLE_GL(gl, glBufferSubData)(GL_ELEMENT_ARRAY_BUFFER, 4, 4, nine);
    seen.add("vertex array's element buffer: error 0x%x", ORACLE_GL(gl, glGetError)());
    // Going back to the default vertex array brings back elements[0] without a new bind call, and
    // the 7s must go there. The read-backs then show 7s alone at bytes 8 to 11 of elements[0] and
    // 9s alone at bytes 4 to 7 of elements[1].
    ORACLE_GL(gl, glBindVertexArray)(0);
    ORACLE_GL(gl, glBufferSubData)(GL_ELEMENT_ARRAY_BUFFER, 8, 4, seven);
    seen.add("default vertex array's element buffer: error 0x%x", ORACLE_GL(gl, glGetError)());
    bytesOf(GL_ELEMENT_ARRAY_BUFFER, "default vertex array's element buffer");
    ORACLE_GL(gl, glBindVertexArray)(vertexArray);
    bytesOf(GL_ELEMENT_ARRAY_BUFFER, "vertex array's element buffer");
    ORACLE_GL(gl, glBindVertexArray)(0);
    ORACLE_GL(gl, glDeleteVertexArrays)(1, &vertexArray);
    ORACLE_GL(gl, glDeleteBuffers)(2, elements);
}

class NativeOracle : public ::testing::TestWithParam<int> {
protected:
    // SetUp runs before the test body, so the version is in place by the time the body starts the
    // scenario on either side.
    void SetUp() override { g_version = GetParam(); }
};

TEST_P(NativeOracle, BufferMappingOfEveryTarget) { expectSameAsNative(GetParam(), false, mapAndUnmapEveryTarget); }

TEST_P(NativeOracle, ObjectLabels) { expectSameAsNative(GetParam(), false, objectLabels); }

TEST_P(NativeOracle, ScissorBoxes) { expectSameAsNative(GetParam(), false, scissorBoxes); }

TEST_P(NativeOracle, ProgramSwitches) { expectSameAsNative(GetParam(), false, programSwitches); }

TEST_P(NativeOracle, SubDataFollowsTheBinding) { expectSameAsNative(GetParam(), false, subDataFollowsTheBinding); }

TEST_P(NativeOracle, BlendFactorPairs) { expectSameAsNative(GetParam(), false, blendFactorPairs); }

TEST_P(NativeOracle, ObjectsMadeOnADebugContext) { expectSameAsNative(GetParam(), true, createOnDebugContext); }

TEST_P(NativeOracle, FeedbackObjectsSwitchedWhilePaused)
{
    expectSameAsNative(GetParam(), false, feedbackObjectsSwitchedWhilePaused);
}

TEST_P(NativeOracle, FeedbackObjectDeletedWhileBound)
{
    expectSameAsNative(GetParam(), false, feedbackObjectDeletedWhileBound);
}

TEST_P(NativeOracle, StructMembersCaptured) { expectSameAsNative(GetParam(), false, structMembersCaptured); }

TEST_P(NativeOracle, PerDrawBufferBlending) { expectSameAsNative(GetParam(), false, blendPerDrawBuffer); }


// The package's own compiler library holds shaders to its limits.
TEST(NativeOracleEs31, ShadersReachTheReportedLimits)
{
#ifdef VORN_REAL_COMPILER_MANAGER_DIR
    // Fixed at 31, since explicit uniform locations and atomic counters are not in ES 3.0 shaders.
    // The scenario does not read g_version, which this plain TEST leaves as it is. The directory
    // given replaces the default one for this run.
    expectSameAsNative(31, false, shadersReachTheReportedLimits, VORN_REAL_COMPILER_MANAGER_DIR);
#else
    GTEST_SKIP() << "built without the package's compiler library";
#endif
}

// Each TEST_P above runs once for ES 3.0 and once for ES 3.1. The name function makes the cases
// end in Es30 and Es31 instead of a running index, so a filter can pick one version.
INSTANTIATE_TEST_SUITE_P(EsVersions, NativeOracle, ::testing::Values(30, 31),
                         [](const ::testing::TestParamInfo<int>& info) { return "Es" + std::to_string(info.param); });

} // namespace
