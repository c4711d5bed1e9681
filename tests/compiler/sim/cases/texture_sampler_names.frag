#version 310 es
#extension GL_EXT_gpu_shader5 : require
precision highp float;
// Samplers in arrays and structs bound by element and member names, an
// array indexed at run time reading the unit its index names.
struct Inner { highp sampler2D tex; vec2 scale; };
struct Outer { float bias; Inner inner[2]; highp isampler2D t2; };
uniform Outer u;
uniform highp sampler2D arr[3];
uniform int k;
out vec4 o;
void main() {
  o = texture(arr[k], vec2(0.5)) + 10.0 * texture(arr[(k + 1) % 3], vec2(0.5)) + 100.0 * texture(u.inner[1].tex, vec2(0.5))
    + 1000.0 * vec4(texture(u.t2, vec2(0.5))) + u.bias;
}
