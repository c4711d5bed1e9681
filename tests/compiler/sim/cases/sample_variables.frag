#version 310 es
#extension GL_OES_sample_variables : require
// The one-pixel single-sampled draw: sample 0 of 1 at the pixel's centre,
// covering it; a sample mask written with multisampling off keeps the
// fragment whatever its bits.
precision highp float;
uniform int m;
out vec4 fragColor;
void main() {
    gl_SampleMask[0] = m;
    fragColor = vec4(gl_SamplePosition + vec2(float(gl_SampleID)), float(gl_NumSamples),
                     float(gl_SampleMaskIn[0] * 10 + m));
}
