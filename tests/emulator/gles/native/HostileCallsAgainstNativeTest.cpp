// Call sequences taken from conformance and hostile-input runs whose errors,
// values and pixels must match the machine's own OpenGL ES driver: arguments
// at the edges of their types, state of bound vertex arrays, layers of
// multisample arrays and images bound to default textures. Each runs through
// the library and through the driver; a run that crashes fails its test.
#include "NativeOracleRun.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

using nativeoracle::Gl;
using nativeoracle::Observations;

namespace {

#define GLX(name) ORACLE_GL(gl, name)

void expectSameAsNative(int version, nativeoracle::Scenario scenario)
{
    nativeoracle::expectSameAsNative(version, scenario, {});
}

// The position of a name among the names made, -1 for one not made, so that
// the drivers' own numbering does not matter.
int indexOf(const GLuint* names, int count, GLint value)
{
    if (value == 0)
        return 0;
    for (int i = 0; i < count; ++i) {
        if (names[i] == GLuint(value))
            return i + 1;
    }
    return -1;
}

// GL_ELEMENT_ARRAY_BUFFER belongs to the bound vertex array (the default
// one's binding to the context), through every getter.
void elementBufferOfTheBoundVertexArray(Gl& gl, Observations& seen)
{
    GLuint arrays[2];
    GLuint buffers[3];
    GLX(glGenVertexArrays)(2, arrays);
    GLX(glGenBuffers)(3, buffers);
    const auto report = [&](const char* when) {
        GLint integer = -1;
        GLint64 wide = -1;
        GLfloat real = -1;
        GLboolean flag = 7;
        GLX(glGetIntegerv)(GL_ELEMENT_ARRAY_BUFFER_BINDING, &integer);
        GLX(glGetInteger64v)(GL_ELEMENT_ARRAY_BUFFER_BINDING, &wide);
        GLX(glGetFloatv)(GL_ELEMENT_ARRAY_BUFFER_BINDING, &real);
        GLX(glGetBooleanv)(GL_ELEMENT_ARRAY_BUFFER_BINDING, &flag);
        seen.add("%s: buffer %d, 64-bit %d, float %d, boolean %d, error 0x%x", when, indexOf(buffers, 3, integer),
                 indexOf(buffers, 3, GLint(wide)), indexOf(buffers, 3, GLint(real)), flag, GLX(glGetError)());
    };
    GLX(glBindBuffer)(GL_ELEMENT_ARRAY_BUFFER, buffers[0]);
    report("default array");
    GLX(glBindVertexArray)(arrays[0]);
    report("first array, nothing bound");
    GLX(glBindBuffer)(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    report("first array, second buffer");
    GLX(glBindVertexArray)(arrays[1]);
    report("second array, nothing bound");
    GLX(glBindBuffer)(GL_ELEMENT_ARRAY_BUFFER, buffers[2]);
    report("second array, third buffer");
    GLX(glBindVertexArray)(arrays[0]);
    report("first array again");
    GLX(glBindVertexArray)(0);
    report("default array again");
    GLX(glBindVertexArray)(arrays[1]);
    GLX(glDeleteBuffers)(1, &buffers[2]);
    report("second array after its buffer was deleted");
}

} // namespace

TEST(HostileCallsAgainstNative, ElementBufferOfTheBoundVertexArrayEs30)
{
    expectSameAsNative(30, elementBufferOfTheBoundVertexArray);
}
