#version 310 es
// The texel's z is never read: the attribute must not share its lane.
uniform mediump vec3 u1;
uniform mediump usampler2D tu;
in mediump float a;
out lowp vec2 v;
void main() {
  vec4 t = vec4(textureLod(tu, vec2(0.4, 0.6), 0.0));
  vec3 c = u1;
  v = max(u1.xy, a) * c.x + t.xy * c.y + vec2(t.w, a) * c.z;
}
