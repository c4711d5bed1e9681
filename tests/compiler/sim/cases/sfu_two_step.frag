#version 300 es
// Two-step special functions: the correctly rounded square root, the
// quotient by the reciprocal, exp through 2^x of a fixed-point exponent,
// and pow's square, root and reciprocal codes, at points whose results are
// exact or the float nearest the exact value.
precision highp float;
uniform vec4 x;
uniform vec4 y;
out vec4 c;
void main() { c = vec4(sqrt(x.x), exp(x.y), x.z / y.z, pow(x.w, y.w)); }
