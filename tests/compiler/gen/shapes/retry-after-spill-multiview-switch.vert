#version 300 es
#extension GL_OVR_multiview : require
uniform mediump float u2;
uniform highp int n4;
#define SQ6(a, b) ((a) * (a) + (b))
in lowp vec4 pos;
out lowp vec4 v0;
out lowp vec4 v1;
flat out lowp ivec4 io12o;
flat out highp uvec2 io12p;
out mediump vec4 io12q;
highp float proc9(lowp float a[2], inout mediump vec4 acc)
{
    highp float s = float(0.5);
    return s;
}
void main()
{
    vec4 p = pos;
    vec4 iol13 = vec4(0.5);
    highp float la19[2];
    for (int j20 = 0; j20 < 2; ++j20) la19[j20] = ((SQ6(u2, float(0.25)) + u2)) * float(j20);
    la19[0] += (SQ6(u2, float(0.25)));
    v0 += vec4(la19[(n4) & 1], 1.0, 1.0, 1.0);
    switch (n4) {
    case 4: {
        switch (3 & 3) {
        default: v1 -= vec4((mix(float(-1.68), iol13.y, float(-0.43))), 1.0, 1.0, 1.0);
        }
    }
    }
    io12q.x += float(io12o.x) + float(io12p.y) + io12q.y;
    gl_Position = p;
}
