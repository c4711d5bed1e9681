#version 300 es
// The mediump output of the taken arm is a narrowing move reading its
// lanes past the operand's own lane count; the first word of the other
// arm, lifted into the branch word, must not reuse that register.
uniform highp float u1;
uniform mediump vec4 arr2[3];
in mediump vec4 pos;
layout(location = 7) in mediump vec2 a6;
in lowp vec2 a7;
layout(location = 9) in lowp vec3 a8;
out mediump vec2 v0;
out mediump vec2 v1;
void main()
{
    vec2 la6 = a6;
    vec2 la7 = a7;
    vec3 la8 = a8;
    vec4 p = pos;
    switch (0) {
    default:
        if (u1 > 0.5) {
            for (int i11 = 0; i11 < 2; i11++) {
                la7 -= la6 * u1;
            }
            p += vec4(dot(la8, la8));
            v1 += vec2(0.5);
        }
        v0 = ((la8.x > 0.0) ? la6 : faceforward(arr2[0].yz, la7, reflect(la6, la7)));
        if (pow(abs(abs(u1)) + float(0.1), float(0.5)) != u1) {
            v1 = vec2(1.25, 0.25);
        }
    }
    gl_Position = p;
}
