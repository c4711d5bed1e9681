#version 310 es
#extension GL_EXT_tessellation_shader : require
uniform mediump float u1;
uniform mediump float u2;
uniform highp vec4 u3;
uniform lowp vec4 arr4[3];
uniform highp int n5;
layout(vertices = 4) out;
mediump vec3 helper6(highp vec4 a, mediump vec4 b)
{
    if (((float(1.04) >= u3.x) ? float(dot(vec3(-1.10, 0.42, -0.22), vec3(0.36, -0.82, -0.72))) : float(dot(vec3(0.34, 0.33, 1.73), b.xwx))) <= u1) {
        return (reflect((vec4(dot(vec3(-0.38, 0.01, -0.81), vec3(-0.87, -1.04, -1.21))) * u2), arr4[2])).xyz;
    }
    if (fract((u1 * u2)) <= mix((u1 - u2), floor(u3.w), u1)) return vec3(1.55, -0.99, 1.19);
}
highp vec3 helper7(mediump vec4 a, highp vec4 b)
{
    if (((u1 > u2) ? u2 : float(1.84)) >= (clamp(u3.w, u1, 2.0) * u2)) {
    }
    if (pow(abs(clamp(float(1.90), u2, 2.0)) + float(0.1), float(2.0)) != u1) return (clamp((vec3(-0.79, 1.72, 0.09) * u1), a.z, 2.0) + pow(abs(helper6(b, b)) + vec3(0.1), vec3(0.5)));
    return reflect((min(vec3(0.90, -0.64, -0.94), vec3(-0.15, 1.43, -1.09)) + (vec3(-1.09, -1.54, -0.93) * arr4[2].y)), vec3(0.37, 1.01, -1.54));
}
void main()
{
    lowp vec3 t8 = vec3(0.5);
    switch (n5) {
    case 0:
        if (clamp(max(t8.y, u2), u1, 2.0) >= u2) {
            switch (3) {
            }
        }
        for (int i20 = 0; i20 < 2; i20++) {
            int w21 = 0;
            while (w21 < n5) {
            }
        }
    }
    int w23 = 0;
    while (w23 < n5) {
        w23++;
        switch (w23) {
        case 0:
            for (int i24 = 0; i24 < n5; i24++) {
                lowp vec3 t25 = clamp(pow(abs(helper7(u3, arr4[2])) + vec3(0.1), vec3(0.5)), u1, 2.0);
                t8 = mix(((u1 != float(1.43)) ? arr4[2].ywy : cos(t25)), t8, u2);
            }
            if (float(dot(t8, reflect(t8, t8))) <= clamp(float(dot(t8, vec3(1.53, 1.71, -0.76))), u1, 2.0)) {
                t8 += fract((u3.zwz * u2));
            }
        }
    }
    gl_TessLevelInner[0] = 1.0; gl_TessLevelInner[1] = 1.0;
}
