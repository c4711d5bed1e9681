#version 310 es
#extension GL_EXT_gpu_shader5 : require
precision mediump float;
// The array's units follow the plain sampler's: its element's unit is the
// index plus the array's first unit.
uniform highp int n;
uniform float s;
uniform highp sampler2D a;
uniform highp sampler2D d[3];
out vec4 o;
void main() {
  o = texture(a, vec2(0.5)) + (s > 0.0 ? texture(d[n & 1], vec2(0.5)) : vec4(s));
}
