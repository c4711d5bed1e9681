#version 310 es
// Found by the fuzzer: a local array of constants becomes a constant table
// whose initialiser is one vector of bytes; the runner once took one word
// from each initialiser and read zeros past the first element.
precision highp float;
precision highp int;
uniform int u1;
layout(location = 0) out highp ivec4 o_i;
void main() {
    uint v10 = 95u;
    uint a14[4] = uint[4](v10, 0u, 4294967215u, v10);
    uint v15 = a14[int(uint(u1) % 4u)];
    o_i = ivec4(int(v15), 0, 0, 0);
}
