#version 300 es
// Six mediump inputs, each loaded into one half of a 32-bit register word.
// The load/store unit writes whole words: a later load into the other half
// of a word that still holds a live narrow result wiped it (the first
// component came out as x.x, not x.x - y.x). Every product truncates to
// the input's integer part, so o = (a - d, b - e, c - f, 1).
precision mediump float;
in float a;
in float b;
in float c;
in float d;
in float e;
in float f;
out vec4 o;
void main() {
    ivec3 x = ivec3(a * 1.0025, b * 1.0025, c * 1.0025);
    ivec3 y = ivec3(d * 1.0025, e * 1.0025, f * 1.0025);
    o = vec4(x - y, 1.0);
}
