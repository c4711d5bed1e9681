#version 300 es
// A mediump dot product rounds each product and each partial sum to half
// precision, lane by lane from lane 0, where one rounding of the exact sum
// differs. By hand: the ulp is 0.5 from 512, 1 from 1024, 2 from 2048, and
// ties go to the even half. 1024 + 0.5 ties to 1024, plus 0.5 again 1024
// (exactly 1025). 1000 + 0.75 ties to 1001, plus 0.75 ties to 1002
// (exactly 1001.5). 2048 + 1 ties to 2048, plus 1 again 2048 (exactly 2050).
precision mediump float;
uniform vec3 a;
uniform vec3 b;
uniform vec3 c;
uniform vec3 d;
uniform vec3 e;
uniform vec3 f;
out vec4 o;
void main() {
  o = vec4(dot(a, b), dot(c, d), dot(e, f), 0.0);
}
