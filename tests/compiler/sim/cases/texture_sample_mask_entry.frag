#version 310 es
#extension GL_OES_sample_variables : require
precision highp float;
// A texture read beside a sample mask write: the fragment entry runs, not
// the variant without level of detail made beside it, whose kill sits in
// another word.
uniform highp isampler2D t;
uniform highp ivec2 c;
out lowp vec4 o;
void main() {
  o = vec4(texture(t, (vec2(c) + 0.5) / vec2(1.0, 8.0)));
  gl_SampleMask[0] = -1;
}
