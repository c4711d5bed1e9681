#version 100
const float a = 2.0;
const vec3 v = vec3(a, a * 2.0, sqrt(16.0));
const mat2 m = mat2(1.0, 2.0, 3.0, 4.0);
const int n = int(v.z) + 3;
uniform float scale[n];
attribute vec4 position;

void main()
{
    vec4 p = position * scale[n - 1];
    p.xy = m * p.xy;
    gl_Position = p + vec4(v, 0.0);
}
