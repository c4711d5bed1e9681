#version 310 es
// mod(x, x) is x - x * floor(x * rcp(x)): 0 by hand, and 0 on the core,
// whose table reciprocal of 2.77 lies an ulp above the rounded 1 / 2.77,
// so that x * rcp(x) is 1. With the rounded reciprocal the product is
// 0.99999994 and the mod 2.77. A quotient x / x is 1.
layout(local_size_x = 1) in;
uniform highp vec3 u;
layout(std430, binding = 0) buffer O { highp vec4 r; } o;
void main() { o.r = vec4(mod(u, u), u.x / u.x); }
