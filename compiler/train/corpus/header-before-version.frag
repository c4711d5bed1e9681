/* A test's description ahead of the version line, which the version line
 * must come before.
 */
#version 300 es
precision mediump float;
out vec4 color;
void main() { color = vec4(1.0); }
