#version 300 es
// A struct holding a sampler, nested in a uniform struct.
precision mediump float;
struct Inner { sampler2D tex; vec2 scale; };
struct Outer { float bias; Inner inner; };
uniform Outer u;
in vec2 uv;
out vec4 color;
void main()
{
    color = texture(u.inner.tex, uv * u.inner.scale) + vec4(u.bias);
}
