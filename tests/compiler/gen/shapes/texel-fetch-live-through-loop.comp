#version 310 es
uniform highp vec4 u1;
uniform mediump vec3 u2;
uniform highp vec4 arr3[4];
uniform highp int n4;
layout(std140) uniform Block5 { lowp mat4 m; lowp vec4 items[4]; highp float s; } ub6;
layout(std430, binding = 0) buffer Data8 { lowp vec4 values[]; } data;
uniform highp isampler2DArray layers;
void main()
{
    vec4 im = vec4(0.5);
    vec4 fetched = vec4(texelFetch(layers, ivec3(0, 0, n4), 0));
    vec4 color = vec4(0.5);
    int w9 = 0;
    while (w9 < n4) {
        w9++;
        if (((ub6.s * float(1.71)) * (((ub6.s < ub6.s) && ub6.s > 0.0) ? ub6.s : ub6.s)) != max(mix(ub6.s, fetched.y, ub6.s), mix(float(0.88), arr3[0].y, ub6.s))) {
            im -= vec4(dot(vec3(dot(normalize((ub6.m * ub6.items[1]).xzy + vec3(0.5)), reflect(u2, vec3(-1.81, 1.10, -1.61)))), min(clamp(u2, ub6.s, 2.0), u2)));
            color += arr3[0];
            switch (2) {
            case 1:
                im -= ub6.items[n4 & 3];
            }
            fetched = sin(vec4(-1.48, -0.60, 1.52, -1.50));
        }
        switch (n4) {
        case 2:
            if ((clamp(ub6.s, ub6.s, 2.0) >= mix(ub6.s, (((im.x > u1.z) && ub6.s > 0.0) ? ub6.s : ub6.s), fetched.w)) || (ub6.s - (ub6.s * ub6.s)) > 0.0) {
                im = pow(abs((normalize(arr3[0] + vec4(0.5)) * ub6.s)) + vec4(0.1), vec4(0.5));
                im -= (min(max(vec4(-1.29, -1.57, -1.85, -1.10), fetched), abs(fetched)) * ub6.s);
            }
            break;
        case 3:
            for (int i14 = 0; i14 < n4; i14++) {
                if (((pow(abs(ub6.s) + float(0.1), float(2.0)) * ub6.s) <= (ub6.s * float(1.52))) && float(dot(reflect(u1.yyx, vec3(-0.35, -1.19, 0.72)), u2)) > 0.0) break;
            }
            im -= ub6.items[n4 & 3];
        default:
            color += im;
        }
    }
    data.values[uint(n4)] = color;
}
