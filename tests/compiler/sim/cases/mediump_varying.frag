precision mediump float;
uniform vec4 u;
varying vec4 v;
void main() { gl_FragColor = v * u + vec4(0.5, 1.0, 2.0, 3.0); }
