#version 310 es
#extension GL_EXT_geometry_shader : require
// A storage block that only some stages of a program reference.
layout(points) in;
layout(points, max_vertices = 1) out;
layout(binding = 0, row_major) buffer ShaderBlock { highp mat2x3 m; highp vec4 target; } sb;
void main()
{
    highp vec4 v = vec4(0.0);
    sb.m[0] = vec3(1.0);
    for (int i = 0; i < 1; ++i) {
        gl_Position = gl_in[i].gl_Position + v;
        EmitVertex();
    }
    EndPrimitive();
}
