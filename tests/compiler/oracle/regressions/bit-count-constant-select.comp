#version 310 es
// Reduced from the fuzzer: bitCount and findLSB of a select between
// constants (a member of a constant struct, a literal). Their lowp result
// must not narrow the argument, whose 32 bits are counted: -30 (0xffffffe2)
// has 28 bits set, -23 (0xffffffe9) 29, and the lowest set bit of 65536 is
// 16. The 16-bit value would give 12, 13 and -1.
layout(local_size_x = 1) in;
precision highp int;
uniform int u_n;
struct C {
    float a;
    int k;
};
const C cs = C(-3.21, -30);
layout(std430, binding = 0) buffer Out {
    int o0[2];
} outb;
void main() {
    outb.o0[0] = bitCount(((cs.k + (u_n & 0)) < (u_n + (u_n & 0))) ? cs.k : -23);
    outb.o0[1] = findLSB(u_n < 0 ? 65536 : 1);
}
