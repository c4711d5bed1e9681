#version 300 es
// A depth-clamp test's fragment shader: writes a depth outside [0, 1].
precision highp float;
uniform float depth;
in vec4 v_color;
out vec4 color;
void main()
{
    gl_FragDepth = depth * 2.0 - 0.5;
    color = v_color;
}
