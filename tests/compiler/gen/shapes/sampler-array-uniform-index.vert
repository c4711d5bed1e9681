#version 310 es
#extension GL_EXT_gpu_shader5 : require
// A sampler array indexed by a uniform: the texture reads the index through
// its narrowing to 16 bits, and the 32-bit uniform load had no definition
// in a register of its own.
precision highp float;
uniform highp sampler2D s[8];
uniform int i;
in vec2 uv;
out vec4 o;
void main() { o = texture(s[i], uv); gl_Position = vec4(uv, 0.0, 1.0); }
