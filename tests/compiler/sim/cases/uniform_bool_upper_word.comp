#version 310 es
layout(local_size_x = 1) in;
uniform int u_n;
uniform bvec2 ub8;
layout(std430, binding = 0) buffer Out {
    uvec3 o0;
} outb;
void main() {
    uvec3 v19 = uvec3(25u, 43u, 95u);
    if (ub8.y) {
        for (int i20 = 0; i20 < (u_n & 3) + 1; ++i20) {
            if (i20 > 1) break;
            v19 |= (v19 ^ ((ub8.x) ? uvec3(ivec3(-2, -34, -49)) : (-(v19))));
        }
    } else {
        v19 += v19;
    }
    outb.o0 = v19;
}
