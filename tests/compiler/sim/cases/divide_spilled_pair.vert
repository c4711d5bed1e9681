#version 300 es
precision highp int;
// Integer divisions in every lane: the pairs of doubles each one builds
// outlive the registers, and a reloaded pair must come back on an aligned
// lane pair.
in ivec4 a;
uniform int n;
uniform ivec4 u;
flat out ivec4 o;
void main() {
  ivec4 h = a;
  if (n >= 1) {
    h = abs(u) * ivec4(2, 3, 4, 5) | -(h + ivec4(-22, -7, -36, -19));
  }
  ivec4 v = (u & ivec4(0x7fffffff)) / ivec4(2, 6, 8, 5);
  o = (h & ivec4(0x7fffffff)) / (((h + u) & ivec4(7)) + ivec4(1)) * ~min(v, h);
}
