attribute vec4 p;
attribute vec2 q;
uniform mat2 m;
uniform float s;
varying vec2 o;
varying float w;
void main() { gl_Position = p * s; o = m * q; w = p.x + q.y; }
