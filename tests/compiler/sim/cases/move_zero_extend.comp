#version 310 es
layout(local_size_x = 1) in;
uniform uint v;
layout(std430, binding = 0) buffer Out {
    uint o1;
} outb;
void main() {
    // The high half of a difference, widened again by a move: zero-extended.
    outb.o1 = ((-(min(2u, v))) >> 16u);
}
