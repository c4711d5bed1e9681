#version 310 es
#extension GL_OES_shader_multisample_interpolation : require
// The draw gives every vertex the same inputs: a varying taken at another
// sample or offset, given at run time, is the value given.
precision highp float;
uniform vec2 off;
uniform int s;
in vec4 v;
in mediump vec2 w;
out vec4 fragColor;
void main() {
    fragColor = interpolateAtOffset(v, off) * 2.0 + vec4(interpolateAtSample(w, s), interpolateAtCentroid(w));
}
