#version 310 es
// The same crowding in a fragment shader: three 64-bit reloads and a fourth
// value read in one word, beside three loop values, a 16-bit one and a
// texture result pinned to register 0.
#extension GL_EXT_texture_cube_map_array : require
uniform highp float u1;
uniform lowp vec4 arr2[4];
uniform highp int n3;
uniform highp isamplerCubeArray ca9;
precision highp float;
layout(location=0) out highp vec4 o0;
layout(location=1) out mediump ivec4 o1;
lowp vec3 helper10(highp vec4 a, highp vec4 b)
{
    if (vec4(textureGather(ca9, vec4(0.25, -0.5, 0.75, 1.0), 1)).z >= u1) {
        if (u1 > 1.0) {
            return (mix(b, vec4(1.70, 1.04, 1.72, -1.23), vec4(textureGrad(ca9, vec4(0.25, -0.5, 0.75, 1.0), vec3(0.1), vec3(0.2))).z)).xyz;
        }
    }
    return a.xyz;
}
void main()
{
    vec4 fromBuffer = vec4(0.5);
    vec4 color = vec4(0.5);
    vec4 iol12 = vec4(0.5);
    switch (n3) {
    case 3:
        for (int i15 = 0; i15 < 4; i15++) {
        }
        for (int i22 = 0; i22 < 1; i22++) {
            switch (n3) {
            case 2:
                iol12 = vec4(dot(vec3(textureSize(ca9, 0)), mix((vec3(textureSize(ca9, 0)) * u1), vec3(textureSize(ca9, 0)), u1)));
                fromBuffer = vec4(u1);
                mediump mat2 m28 = mat2(float(-0.93), mod(vec3(0.95, -0.42, -1.60), vec3(textureSize(ca9, 0))));
                color += vec4((n3 == 0 ? m28[0] : m28[1]), 1.0, 1.0);
            case 1:
                mediump vec4 la29[2] = vec4[2]((fromBuffer), (arr2[1]));
                la29[(n3) & 1] *= ((vec4(textureGather(ca9, vec4(0.25, -0.5, 0.75, 1.0), 1)) - vec4(textureGrad(ca9, vec4(0.25, -0.5, 0.75, 1.0), vec3(0.1), vec3(0.2)))));
                color += la29[0];
            }
        }
    default:
        mediump mat4 m32 = mat4(vec4(u1), vec4(u1), helper10(vec4(-0.1), fromBuffer), arr2[1].yw, vec2(0.7), u1);
        color += (m32 * arr2[1]);
    }
    o1 = ivec4(iol12);
    o0 = color;
}
