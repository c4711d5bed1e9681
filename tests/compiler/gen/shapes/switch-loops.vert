#version 310 es
// Reduced from a sweep shader: nested switches, an empty loop and a loop
// whose bound is a uniform.
uniform lowp vec3 u1;
uniform mediump vec4 arr4[4];
uniform highp int n5;
in lowp vec4 pos;
lowp vec3 helper6(lowp vec4 a, lowp vec4 b)
{
    if ((((float(-0.89) <= float(1.94)) ? arr4[3].x : float(0.05)) * a.z) > float(-0.70)) {
    }
    return normalize(u1 + vec3(0.5));
}
void main()
{
    vec4 p = pos;
    switch (n5) {
    case 2:
        p += vec4(1.90, 0.89, -0.65, 1.81);
        break;
    default:
        switch (1) {
        case 2:
            if (float(-0.31) < float(-1.34)) {
            }
        default:
            for (int i11 = 0; i11 < n5; i11++) {
            }
        }
    }
    int w12 = 0;
    while (w12 < n5) {
    }
    gl_Position = p;
}
