#version 300 es
// A texture sample read by arithmetic inside a loop nest (from the sweep).
precision mediump float;
uniform mediump vec4 u1;
uniform lowp vec4 arr2[2];
uniform highp int n3;
uniform lowp sampler2D texs4[3];
out mediump vec4 fragColor;
void main()
{
    vec2 lv0 = vec2(0.5);
    vec4 color = vec4(0.5);
    highp float t7 = float(0.5);
    for (int w8 = 0; w8 < n3; w8++) {
        for (int i9 = 0; i9 < 4; i9++) {
            for (int w10 = 0; w10 < 2; w10++) {
                color += ((vec4(-1.15, -1.00, 0.95, -0.62) - texture(texs4[0], lv0)) * mix(mix((vec4(-0.71, -1.14, -0.09, -0.25) * u1.w), u1, t7), arr2[1], float(0.57)));
            }
        }
    }
    fragColor = color;
}
