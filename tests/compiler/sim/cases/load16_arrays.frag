#version 300 es
// mediump local and constant arrays indexed dynamically: 16-bit memory
// loads (opcode 388), each value zero-extended into a 32-bit word and read
// back as its low half, so negative 16-bit integers keep their value.
precision mediump float;
precision mediump int;
uniform int i;
uniform vec4 k;
layout(location = 0) out vec4 c;
layout(location = 1) out ivec2 n;
void main() {
  const float t[5] = float[5](0.5, 1.5, -2.0, 3.25, 8.0);
  const int s[5] = int[5](-7, 300, -32768, 32767, 0);
  float a[4];
  int b[4];
  for (int j = 0; j < 4; ++j) {
    a[j] = k[j] * 2.0;
    b[j] = int(k[j]) - 10;
  }
  c = vec4(t[i], a[i & 3], t[4 - i], 1.0);
  n = ivec2(s[i], b[3 - (i & 3)]);
}
