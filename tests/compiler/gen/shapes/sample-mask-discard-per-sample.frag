#version 310 es
// Writes gl_SampleMask from gl_SampleID, discards per sample, reads a
// multisample texture: the hidden multisampling flag had no type the
// container could describe (lowp), and the mask's eight byte lanes were
// refused by selection's lanes test.
#extension GL_OES_sample_variables : require
precision highp float;
uniform highp sampler2DMS s;
out vec4 o;
void main() {
    vec4 t = texelFetch(s, ivec2(gl_FragCoord.xy), gl_SampleID);
    if (t.x < 0.0)
        discard;
    gl_SampleMask[0] = 1 << gl_SampleID;
    o = t;
}
