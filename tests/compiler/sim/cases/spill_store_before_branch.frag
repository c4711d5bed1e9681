#version 310 es
// The texel t is spilled across the loop: it is defined in the block that
// branches over the discard, and the branch's target, below the discard
// in the layout, reloads it. The definition must be stored, though in the
// layout it is live in no word between the branch and its target. By hand:
// color = (v0, 1, 1) + 2 * (1.5, c.y, 0.5, 1) + t, with c.y 0.25, or 7.0
// when u3.y < -0.5 and u2 <= lf10; the second fragment is discarded
// (lf10 != t.y and t.w * u2 = 2.25 > 0).
precision highp float;
uniform lowp float u2;
uniform lowp vec2 u3;
uniform highp sampler2D tex;
in highp vec2 v0;
uniform highp float lf10;
layout(location = 0) out mediump vec4 fragColor;
void main()
{
    vec4 color = vec4(v0, 1.0, 1.0);
    vec4 t = texture(tex, vec2(0.5));
    if ((lf10 != t.y) && (t.w * u2) > 0.0) discard;
    for (int i = 0; i < 2; i++) {
        vec3 c = vec3(1.5, 0.25, 0.5);
        if (u3.y >= -0.5) {
        } else if (u2 <= lf10) {
            c.y = 7.0;
        }
        color += vec4(c, 1.0);
    }
    fragColor = color + t;
    gl_FragDepth = gl_FragCoord.z;
}
