#version 310 es
layout(local_size_x = 1) in;
precision highp float;
struct P {
    highp vec2 a;
    mediump mat2 m;
};
uniform P sp8;
uniform P sp9;
layout(std430, binding = 0) buffer Out { float o0; } outb;
void main() {
    outb.o0 = (sp8 == sp9) ? 1.0 : 0.0;
}
