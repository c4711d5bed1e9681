precision highp float;
uniform vec4 a;
uniform float k;
varying vec2 t;
void main() { gl_FragColor = vec4(t.y * k, a.x + t.x, a.z, 1.0) ; }
