#version 310 es
// A byte narrowing from 16-bit lanes kept to one half of the register: its
// lanes test once wrote past a stack word (seen under the sanitizer).
layout(local_size_x = 1) in;
layout(std430, binding = 0) buffer In { highp vec4 in0[]; };
layout(std430, binding = 1) buffer Out { uint out0[]; };
void main() {
    uint i = gl_GlobalInvocationID.x;
    out0[i] = packSnorm4x8(in0[i]);
}
