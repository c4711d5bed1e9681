#version 100
// ESSL 1.00: a const vector and a const matrix read at a loop index are
// kept as variables and must be set from their initialisers before main
// runs; they read as zeros. Sums by hand: 1 + 512.5 - 3 + 0.25 = 510.75,
// columns (2, 3) + (5, 7) = (7, 10), each times w.
precision highp float;
uniform float w;
const vec4 v = vec4(1.0, 512.5, -3.0, 0.25);
const mat2 m = mat2(2.0, 3.0, 5.0, 7.0);
void main() {
    float acc = 0.0;
    vec2 col = vec2(0.0);
    for (int i = 0; i < 4; i++)
        acc += v[i] * w;
    for (int i = 0; i < 2; i++)
        col += m[i] * w;
    gl_FragColor = vec4(acc, col, 1.0);
}
