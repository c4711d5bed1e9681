#version 100
#extension GL_OES_standard_derivatives : enable
#define TAPS 4
#if defined(GL_ES) && TAPS > 2
precision mediump float;
#else
#error no precision
#endif
uniform sampler2D image;
varying vec2 v_uv;
#define WEIGHT(i) (1.0 / float((i) + 1))

void main()
{
    vec4 sum = vec4(0.0);
    for (int i = 0; i < TAPS; ++i)
        sum += texture2D(image, v_uv + vec2(float(i) * 0.01, 0.0)) * WEIGHT(i);
#ifdef GL_OES_standard_derivatives
    sum.a *= fwidth(v_uv.x);
#endif
    gl_FragColor = sum;
}
