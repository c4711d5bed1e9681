#version 310 es
#extension GL_OES_texture_storage_multisample_2d_array : require
precision mediump float;
precision lowp int;
uniform mediump float u1;
uniform lowp vec4 arr2[2];
uniform highp int n3;
#define SQ4(a, b) ((a) * (a) + (b))
uniform highp sampler2DMSArray msa10;
layout(packed) uniform UB11 { lowp mat4x3 m; mediump vec4 v[3]; mediump ivec2 iv; highp uint u; } ubk12;
layout(local_size_x = 8, local_size_y = 1) in;
layout(std430, binding = 0) buffer Data14 { highp vec4 values[]; } data;
highp vec3 helper13(mediump vec4 a, highp vec4 b)
{
    if ((float(dot(vec3(ubk12.m * ubk12.v[2].xyzw), vec4(texelFetch(msa10, ivec3(1, 2, 0), 1)).ywz)) * mix(31.0, float(1.13), float(-0.92))) >= arr2[0].y) {
        if (SQ4(u1, float(0.25)) != (u1 - (u1 * float(ubk12.iv.y + int(ubk12.u))))) {
            if ((float(1.38) > (clamp(float(ubk12.iv.y + int(ubk12.u)), 33.0, 2.0) * (SQ4(u1, float(0.25)) * float(0.80)))) || float(ubk12.iv.y + int(ubk12.u)) > 0.0) {
                return ((reflect((vec4(texelFetch(msa10, ivec3(1, 2, 0), 1)) * float(ubk12.iv.y + int(ubk12.u))), clamp(b, a.z, 2.0)) * float(1.78))).xyz;
            }
        }
    }
}
void main()
{
    vec4 im = vec4(0.5);
    vec4 color = data.values[gl_GlobalInvocationID.x];
    for (int i18 = 0; i18 < 4; i18++) {
        switch (n3) {
        case 3: {
            switch (n3 & 3) {
            }
        }
        }
        for (int i19 = 0; i19 < 4; i19++) {
            highp float la20[4] = float[4]((mix(float(ubk12.iv.y + int(ubk12.u)), 51.0, u1)), (mix(u1, float(ubk12.iv.y + int(ubk12.u)), 51.0)), (mod(SQ4(u1, float(0.25)), float(1.51))), (((SQ4(u1, float(0.25)) <= 51.0) ? SQ4(u1, float(0.25)) : SQ4(u1, float(0.25)))));
            la20[(i19) & 3] *= (abs(im.w));
            color += vec4(la20[(n3) & 3], 1.0, 1.0, 1.0);
            if (((clamp(54.0, float(-0.88), 2.0) * u1) <= float(dot(helper13(vec4(1.75, 0.10, -0.33, -0.37), arr2[0]), (((SQ4(u1, float(0.25)) <= 54.0) || u1 > 0.0) ? vec3(textureSize(msa10)) : ubk12.v[clamp(n3, 0, 2)].xzy)))) || (((float(0.44) > u1) && vec4(texelFetch(msa10, ivec3(1, 2, 0), 1)).z > 0.0) ? ((54.0 > float(-0.33)) ? SQ4(u1, float(0.25)) : float(0.81)) : u1) > 0.0) break;
        }
    }
    data.values[uint(n3)] = color;
}
