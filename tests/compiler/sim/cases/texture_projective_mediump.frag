precision mediump float;
// Projective reads (divided by the third or the fourth component) and cube
// reads of mediump coordinates, whose 16-bit lanes the coordinate
// transforms take two a word.
uniform lowp sampler2D t;
uniform samplerCube tc;
uniform vec2 c;
uniform vec3 d;
void main() {
  gl_FragColor = texture2DProj(t, vec3(c, 2.0)) + 10.0 * texture2DProj(t, vec4(c, 7.0, 4.0)) + 100.0 * textureCube(tc, d);
}
