#version 300 es
precision highp float;
struct P {
    mediump float b[2];
    highp vec2 a;
    mediump mat2 m;
};
uniform P p;
uniform P q;
layout(location = 0) out highp ivec4 o;
void main() {
    o = (p == q) ? ivec4(-6, 24, 7, -36) : ivec4(1, -46, 26, 0);
}
