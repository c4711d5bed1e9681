#version 310 es
layout(local_size_x = 1) in;
uniform uint u[2];
uniform lowp ivec2 a[3];
uniform highp ivec2 b[3];
layout(std430, binding = 0) buffer Out {
    uint o;
} outb;
shared vec4 s[4];
void main() {
    s[2] = vec4((a != b) ? ivec4(-4, 14, -6, 4) : ivec4(-25, -33, -12, -8));
    outb.o = (-u[0] <= 38u) ? u[0] : (u[1] | u[0]);
}
