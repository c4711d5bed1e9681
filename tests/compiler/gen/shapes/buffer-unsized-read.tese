#version 310 es
#extension GL_EXT_tessellation_shader : require
// A storage block that only some stages of a program reference.
layout(quads) in;
layout(binding = 0) buffer ShaderBlock { highp float f; highp vec4 target[]; } sb;
void main()
{
    highp vec4 v = vec4(0.0);
    v += sb.target[sb.target.length() - 1] + vec4(sb.f);
    gl_Position = mix(mix(gl_in[0].gl_Position, gl_in[1].gl_Position, gl_TessCoord.x), mix(gl_in[2].gl_Position, gl_in[3].gl_Position, gl_TessCoord.x), gl_TessCoord.y) + v;
}
