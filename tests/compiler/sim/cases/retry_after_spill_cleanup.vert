#version 300 es
#extension GL_OVR_multiview : require
// Too many values for the first register configuration on some cores: the
// spill clean-up orders nodes with new dependency edges, which the retry
// must drop again before the next configuration is tried.
uniform mediump float u2;
uniform highp int n4;
in lowp vec4 pos;
out lowp vec4 v0;
out lowp vec4 v1;
flat out lowp ivec4 fi;
flat out highp uvec2 fu;
out mediump vec4 q;
void main()
{
    v0 = pos;
    highp float la[2];
    for (int j = 0; j < 2; ++j) la[j] = (u2 * u2 + 0.25 + u2) * float(j);
    la[0] += (u2 * u2 + 0.25);
    v0 += vec4(la[(n4) & 1], 1.0, 1.0, 1.0);
    switch (n4) {
    case 4: {
        switch (3) {
        default: v1 = vec4((mix(-1.68, 0.5, -0.43)), 1.0, 1.0, 1.0);
        }
    }
    }
    fi = ivec4(n4);
    fu = uvec2(n4);
    q = vec4(u2);
    gl_Position = pos;
}
