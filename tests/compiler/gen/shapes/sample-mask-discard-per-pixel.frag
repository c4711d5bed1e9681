#version 310 es
// As sample-mask-discard-per-sample.frag, with a discard of the whole pixel.
#extension GL_OES_sample_variables : require
precision highp float;
uniform highp sampler2DMS s;
uniform float k;
out vec4 o;
void main() {
    if (k < 0.0)
        discard;
    vec4 t = texelFetch(s, ivec2(gl_FragCoord.xy), gl_SampleID);
    gl_SampleMask[0] = 1 << gl_SampleID;
    o = t;
}
