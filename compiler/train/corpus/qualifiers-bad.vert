#version 300 es
in vec4 p;
varying vec4 old_style;
uniform float u = 1.0;
flat out float f;
void main()
{
    u = 2.0;
    gl_Position = p;
}
