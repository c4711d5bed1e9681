#version 300 es
// A matrix built from a computed vector and read at a column known only at
// run time: its two column stores merge into one store of a reinterpreted
// vector, and simplifying that store returned the store it had deleted, so
// the column read as zeros. refract((1,0,0,1), (0,0,0,1), 0.5): dot 1,
// k = 1, so r = 0.5 * I - 1.5 * N = (0.5, 0, 0, -1) and column 1 is (0, -1).
precision highp float;
uniform highp int n;
uniform highp vec4 i;
uniform highp vec4 nrm;
in highp vec4 pos;
out highp vec4 v0;
void main()
{
    highp mat2 m = mat2(refract(i, nrm, 0.5));
    v0 = vec4(m[n & 1], m[1 - (n & 1)]);
    gl_Position = pos;
}
