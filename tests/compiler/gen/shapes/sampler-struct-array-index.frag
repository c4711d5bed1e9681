#version 300 es
// Samplers in an array of structs nested in a uniform struct, one picked
// at a run-time index, beside a sampler member after the array.
precision mediump float;
struct Inner { sampler2D tex; vec2 scale; };
struct Outer { float bias; Inner inner[2]; sampler2D t2; };
uniform Outer u;
uniform int k;
in vec2 uv;
out vec4 color;
void main() { color = texture(u.inner[k].tex, uv * u.inner[1].scale) + texture(u.t2, uv) + vec4(u.bias); }
