#version 310 es
layout(local_size_x = 1) in;
uniform bvec4 ub;
layout(std430, binding = 0) buffer Out {
    vec4 v;
    float o;
} outb;
void main() {
    outb.v = vec4(ub);
    outb.o = 2.0;
    if (ub.x) outb.o = 1.0;
}
