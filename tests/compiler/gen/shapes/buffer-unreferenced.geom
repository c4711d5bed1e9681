#version 310 es
#extension GL_EXT_geometry_shader : require
// A storage block that only some stages of a program reference.
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
layout(binding = 0) buffer ShaderBlock { highp vec4 target; } sb[2];
void main()
{
    highp vec4 v = vec4(0.0);
    for (int i = 0; i < 3; ++i) {
        gl_Position = gl_in[i].gl_Position + v;
        EmitVertex();
    }
    EndPrimitive();
}
