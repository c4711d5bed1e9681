#version 300 es
in vec4 position;
uniform mat4 mvp;

int scale(float x) { return x * 2.0; }

void main()
{
    vec3 p = position;
    gl_Position = mvp * p + scale(1);
}
