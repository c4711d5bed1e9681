precision mediump float;
// 16-bit coordinates and results: mediump texture2D reads of lowp and
// mediump samplers (texels exact at 16 bits), past the edges in run 2;
// worked out by hand.
uniform lowp sampler2D a;
uniform mediump sampler2D b;
uniform mediump vec2 p;
void main() {
  gl_FragColor = texture2D(a, p) * 2.0 + texture2D(b, p.yx + vec2(0.25, 0.0)).wzyx;
}
