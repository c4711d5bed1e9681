#version 310 es
layout(local_size_x = 1) in;
precision highp float;
precision highp int;
uniform int u_n;
layout(std140) uniform B3 {
    ivec3 m0;
    vec2 m1;
    ivec2 m2;
    uvec4 m3[2];
} b3;
layout(std430, binding = 0) buffer Out {
    vec2 o2;
} outb;
void main() {
    if (all(equal((~b3.m2), ivec2(0)))) {
        float a14[4] = float[4](1.0, float(u_n & int(0xff)), sin(clamp(dot(b3.m1, b3.m1), -3.1, 3.1)), -2.665);
        float v15 = a14[int(uint(((24 + u_n) - u_n)) % 4u)];
    }
    outb.o2 = mix(clamp(vec2(b3.m2 & ivec2(0xff)) * vec2(b3.m2 & ivec2(0xff)), -64.0, 64.0), vec2(1.767, 0.348), clamp(b3.m1, 0.0, 1.0));
}
