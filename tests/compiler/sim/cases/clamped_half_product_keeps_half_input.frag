// The clamped squares below are 32-bit products narrowed into 16-bit
// lanes, written by several units of one word; the x lane of the result is
// never read, yet it is written next to y in one 32-bit element. f8 must
// not sit in that dead lane while it is still read after the word.
// Native driver and IR interpreter: -5.4296875 -8.40625 3.34375 1.
precision mediump float;
uniform highp float u1;
uniform lowp vec4 c;
varying highp vec4 v0;
varying mediump float f8;
void main()
{
    vec4 lv0 = v0;
    vec4 color = vec4(0.0);
    if (lv0.z > f8) {
        if (u1 > 0.0)
            discard;
        color += vec4(1.0);
    }
    lv0 -= mix(vec4(0.5), step(max(pow(abs(min(abs(c), vec4(1.0))) + vec4(0.1), vec4(2.0)), vec4(0.0)), (lv0 * f8)), lv0.x);
    color += vec4(lv0.yzw * f8, 1.0);
    gl_FragColor = color;
}
