#version 310 es
// A mediump vec2 uniform that is a texture coordinate in a nested loop
// (from the sweep): the load gets a move of its own and the texture word a
// copy of it that reads the move's work register; when the uniform
// registers are later regrouped the copy must not be pointed at the uniform
// register with shifted lanes.
#extension GL_EXT_gpu_shader5 : require
precision highp float;
uniform mediump vec3 u1;
uniform mediump vec2 u2;
uniform highp vec4 arr3[4];
uniform highp int n4;
layout(std140) uniform Block5 { mediump mat4 m; highp vec4 items[4]; lowp float s; } ub6;
struct W9 { mediump vec4 a; lowp float b; lowp vec2 c[2]; };
struct SI16 { highp vec4 a; lowp mat2x3 m; highp int n; };
layout(std140, binding = 2) buffer SB14 { lowp vec4 head; highp uint count; SI16 items[]; } sbk15;
uniform lowp sampler2D dtexs17[2];
smooth in highp vec2 f20;
out lowp vec4 fragColor;
void main()
{
    vec2 lf20 = vec2(f20);
    vec4 color = vec4(0.5);
    lowp float p24 = float(0.5);
    if (ub6.s < p24) {
        for (int i25 = 0; i25 < 4; i25++) {
            W9 sa26[2] = W9[2](W9(vec4(0.0), 0.0, vec2[2](vec2(0.0), vec2(0.0))), W9(vec4(0.0), 0.0, vec2[2](vec2(0.0), vec2(0.0))));
            sa26[0] = W9(vec4(0.5), ((((p24 <= p24) && ub6.s > 0.0) ? ub6.items[n4 & 3].x : float(1.25))), vec2[2](vec2(0.5), (mix(vec2(0.44, 0.05), arr3[3].zz, p24))));
            sa26[1] = W9(vec4(0.5), 0.5, vec2[2]((lf20), vec2(0.5)));
            sa26[1].a = (min(vec4(sbk15.items[0].m * vec2(0.5), float(sbk15.items[0].n)), arr3[3]));
            color += sa26[(i25) & 1].a;
            int w27 = 0;
            while (w27 < i25) {
                w27++;
                bool bv28 = ub6.s > 0.0;
                color += (bv28 ? (vec4(sbk15.items[0].m * vec2(0.5), float(sbk15.items[0].n))) : (texture(dtexs17[clamp(n4, 0, 1)], u2)));
                color += vec4(float[3]((float(dot(u1, u1))), (float(distance(u1, u1))), (abs(ub6.s)))[clamp(n4, 0, 2)], 1.0, 1.0, 1.0);
                mediump vec4 sw29 = (mix(sbk15.items[clamp(n4, 0, sbk15.items.length() - 1)].a, ub6.items[n4 & 3], ub6.s));
                sw29.yzw[n4 & 1] = (sin(lf20.y));
                sw29[n4 & 3] += (((ub6.s < vec4(sbk15.items[0].m * vec2(0.5), float(sbk15.items[0].n)).x) ? ub6.s : float(-1.17)));
                color += sw29;
            }
        }
    }
    fragColor = color;
}
