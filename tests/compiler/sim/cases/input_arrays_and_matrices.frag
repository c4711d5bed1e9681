#version 300 es
// Array and matrix inputs: a slot for each element and column.
precision mediump float;
in vec2 arr[3];
in highp mat3 hm;
flat in ivec2 iv[2];
in mat2 mm;
out vec4 o;
void main() {
  o = vec4(arr[0] + arr[1] * 2.0 + arr[2] * 4.0, hm[2].z + hm[1].x * 3.0 + mm[1].y, float(iv[1].y - iv[0].x) + mm[0].x);
}
