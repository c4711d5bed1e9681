#version 300 es
// A fragment shader whose only output is gl_FragDepth.
precision highp float;
uniform float d;
void main() { gl_FragDepth = d * d; }
