#version 300 es
// A for loop inside a switch on a uniform.
uniform int mode;
uniform int count;
uniform vec4 stride;
in vec4 position;
out vec4 v;
void main()
{
    vec4 acc = position;
    switch (mode) {
    case 0:
        for (int i = 0; i < count; ++i)
            acc += stride;
        break;
    case 1:
        for (int i = 0; i < 4; ++i) {
            if (acc.x > 2.0) break;
            acc.x += stride.x;
        }
        // fall through
    default:
        acc *= 2.0;
    }
    v = acc;
    gl_Position = acc;
}
