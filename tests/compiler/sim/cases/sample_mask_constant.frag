#version 310 es
#extension GL_OES_sample_variables : require
// A sample mask of constant bits: the kill's lanes are constants, every
// sample kept.
precision highp float;
uniform vec4 c;
out vec4 fragColor;
void main() {
    gl_SampleMask[0] = -1;
    fragColor = c * 2.0;
}
