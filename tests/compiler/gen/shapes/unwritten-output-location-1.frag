#version 300 es
// An output at location 1 that main never writes: on cores with one entry
// per render target, that target's entry reads the output itself, which
// once stayed a global the code generator cannot load.
precision mediump float;
layout(location = 0) out vec4 o0;
layout(location = 1) out vec4 o1;
uniform vec4 u;
void main() {
    o0 = u * 2.0;
}
