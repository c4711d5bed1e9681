#version 310 es
layout(local_size_x = 1) in;
uniform highp vec3 pa11[2];
uniform mediump vec3 pb12[2];
uniform mat2 m0;
uniform vec2 u4;
layout(std430, binding = 0) buffer Out {
    vec2 o0;
} outb;
void main() {
    vec2 v36 = vec2(2.5, -2.5);
    if (pa11[1] == pb12[1]) {
        v36 = m0 * u4;
    }
    outb.o0 = v36;
}
