#version 310 es
// Cube-array texture results and sizes around a loop in a switch (from the
// sweep, seed 420866): on the K510 and K540 cores 64-bit values read in
// the next words crowd a stretch where loop values and a texture result
// pinned to register 0 fill every register. Every configuration's spilling
// ended with reloads that found no register, while the values keeping them
// out lived across the stretch untouched.
#extension GL_EXT_tessellation_shader : require
#extension GL_EXT_texture_cube_map_array : require
uniform highp float u1;
uniform lowp vec4 arr2[4];
uniform highp int n3;
uniform highp isamplerCubeArray ca9;
layout(vertices = 3) out;
layout(std430, binding = 0) buffer Shared { mediump vec4 target; lowp vec4 items[]; } sb;
flat out mediump ivec4 io11o[];
lowp vec3 helper10(highp vec4 a, highp vec4 b)
{
    if ((((vec4(textureGather(ca9, vec4(0.25, -0.5, 0.75, 1.0), 1)).z >= u1) && b.z > 0.0) ? u1 : (u1 * arr2[1].x)) >= u1) {
        if ((abs(u1) * u1) <= float(dot(pow(abs(vec3(textureSize(ca9, 0))) + vec3(0.1), vec3(0.5)), exp(vec3(0.62, -0.74, -0.87))))) {
            return (mix((((u1 > u1) ? b : vec4(-0.1)) * u1), vec4(1.70, 1.04, 1.72, -1.23), vec4(textureGrad(ca9, vec4(0.25, -0.5, 0.75, 1.0), vec3(0.1), vec3(0.2))).z)).xyz;
        }
    }
    return a.xyz;
}
void main()
{
    vec4 fromBuffer = sb.target + sb.items[sb.items.length() - 1];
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
                fromBuffer = min(reflect(vec4(-1.53, -1.77, -1.94, 0.19), vec4(1.0)), min((vec4(-0.62, -0.86, 0.37, 0.72) * u1), vec4(-0.2)));
                mediump mat2 m28 = mat2(float(-0.93), mod(vec3(0.95, -0.42, -1.60), vec3(textureSize(ca9, 0))));
                color += vec4((n3 == 0 ? m28[0] : m28[1]), 1.0, 1.0);
            case 1:
                mediump vec4 la29[2] = vec4[2]((fromBuffer), (arr2[1]));
                la29[(n3) & 1] *= ((vec4(textureGather(ca9, vec4(0.25, -0.5, 0.75, 1.0), 1)) - vec4(textureGrad(ca9, vec4(0.25, -0.5, 0.75, 1.0), vec3(0.1), vec3(0.2)))));
                color += la29[0];
            }
        }
    default:
        mediump mat4 m32 = mat4(vec4(distance(vec3(textureSize(ca9, 0)), vec3(textureSize(ca9, 0)))), pow(abs(vec4(0.8)) + vec4(0.1), vec4(2.0)), helper10(vec4(-0.1), fromBuffer), normalize(arr2[1].yw + vec2(0.5)), vec2(dot(vec3(-0.17, 0.46, -0.63), vec3(-1.69, 0.18, 1.88))), u1);
        color += (m32 * (((u1 != u1) && u1 > 0.0) ? arr2[1] : vec4(-0.98, 1.12, -0.59, -0.58)));
    }
    io11o[gl_InvocationID] = ivec4(clamp(iol12, -100.0, 100.0));
    gl_out[gl_InvocationID].gl_Position = color;
}
