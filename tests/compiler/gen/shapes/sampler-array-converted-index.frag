#version 310 es
#extension GL_EXT_gpu_shader5 : require
// The index converted from a float uniform: the texture read the 32-bit
// value under the narrowing to 16 bits, which nothing defined in a
// register.
precision highp float;
uniform highp sampler2D s[8];
uniform float f;
in vec2 uv;
out vec4 o;
void main() { o = texture(s[int(f)], uv); }
