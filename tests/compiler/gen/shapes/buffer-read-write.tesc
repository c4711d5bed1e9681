#version 310 es
#extension GL_EXT_tessellation_shader : require
// A storage block that only some stages of a program reference.
layout(vertices = 3) out;
layout(std430, binding = 0) buffer ShaderBlock { highp vec4 target; highp int arr[4]; } sb;
void main()
{
    highp vec4 v = vec4(0.0);
    v += sb.target;
    sb.target = vec4(1.0); sb.arr[1] = 2;
    gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position + v;
    gl_TessLevelOuter[0] = 1.0;
    gl_TessLevelOuter[1] = 1.0;
    gl_TessLevelOuter[2] = 1.0;
    gl_TessLevelOuter[3] = 1.0;
    gl_TessLevelInner[0] = 1.0;
    gl_TessLevelInner[1] = 1.0;
}
