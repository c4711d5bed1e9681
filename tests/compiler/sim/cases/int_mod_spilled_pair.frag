#version 300 es
precision highp int;
uniform int u_n;
uniform ivec4 u2;
layout(location = 0) out highp vec4 o_f;
layout(location = 1) out highp ivec4 o_i;
void main() {
    if (all(equal((u_n > 3) ? ivec2(-43, -28) : ivec2(-36, -50), ivec2(0, -32)))) {
        for (int i = 0; i < (u_n & 3) + 1; ++i) {
        }
    }
    o_f = vec4(1.0);
    o_i = ivec4(8, 15, 41, 39) % (((u2 / ivec4(3, 1, 2, 7)) & ivec4(7)) + ivec4(1));
}
