#version 300 es
// pow, division and the two-argument arctangent: the special-function
// unit's first steps (opcodes 236, 249) and its table step (232), with
// inputs whose results are exact or the float nearest the exact value
// (pi/4 and pi).
precision highp float;
uniform vec4 x;
uniform vec4 y;
out vec4 c;
void main() { c = vec4(pow(x.x, y.x), pow(x.y, y.y), x.z / y.z, atan(x.w, y.w)); }
