#version 310 es
// Found by the fuzzer: a matrix in a struct inside a std140 block took its
// column stride and order from the struct's own member (the shared rule: 8
// bytes between vec2 columns) instead of from the block member that holds
// the struct (16 bytes), so m[1] read the padding after column 0. With
// columns (1, 2) and (3, 4): m[1] = (3, 4) and m * (1, 10) = (31, 42); the
// struct in a row-major block is row-major, and computes the same.
layout(local_size_x = 1) in;
precision highp float;
struct T { vec4 a; mat2 m; };
layout(std140) uniform B { uint k; T s; } b;
layout(std140, row_major) uniform R { T s; } r;
layout(std430, binding = 0) buffer Out { vec2 c; vec2 d; vec2 e; } o;
void main() { o.c = b.s.m[1]; o.d = b.s.m * vec2(1.0, 10.0); o.e = r.s.m * vec2(1.0, 10.0); }
