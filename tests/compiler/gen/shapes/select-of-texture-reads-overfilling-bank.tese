#version 310 es
#extension GL_EXT_tessellation_shader : require
#extension GL_EXT_texture_cube_map_array : require
// A select of a gather and a lod read whose condition reads a third texture
// result, in a loop nest: on the later families the three values overfill a
// special-register bank.
layout(triangles) in;
uniform lowp float u1;
uniform highp int n3;
uniform highp samplerCubeArray ca14;
void main()
{
    vec4 color = vec4(0.5);
    int w = 0;
    while (w < n3) {
        for (int i = 0; i < n3; i++) {
        }
        color += (u1 < textureGrad(ca14, vec4(0.25, -0.5, 0.75, 1.0), vec3(0.1), vec3(0.2)).w)
                     ? vec4(textureGather(ca14, vec4(0.25, -0.5, 0.75, 1.0), 1))
                     : textureLod(ca14, vec4(0.25, -0.5, 0.75, 1.0), 1.0);
        w++;
    }
    gl_Position = color;
}
