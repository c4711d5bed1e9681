#version 310 es
#extension GL_EXT_tessellation_shader : require
#extension GL_EXT_texture_cube_map_array : require
// A select between two cube-array reads whose condition reads a third, kept
// past the loop: that read is already held in a special-register bank when
// the select is placed, and the three need more of it than it has.
uniform mediump vec4 arr4[3];
uniform highp int n5;
uniform highp samplerCubeArray ca17;
layout(vertices = 4) out;
out highp vec4 io21q[];
void main()
{
    vec4 color = vec4(0.5);
    vec4 iol22 = vec4(0.5);
    for (int i = 0; i < n5; ++i) {
        iol22 = textureGather(ca17, vec4(0.25, -0.5, 0.75, 1.0), 1);
        color += ((iol22.w != textureGrad(ca17, vec4(0.25, -0.5, 0.75, 1.0), vec3(0.1), vec3(0.2)).w) ? arr4[0] : textureLod(ca17, vec4(0.25, -0.5, 0.75, 1.0), 1.0));
    }
    io21q[gl_InvocationID] = iol22;
    gl_out[gl_InvocationID].gl_Position = color;
}
