#version 310 es
#extension GL_ZRV_explicit_attribute_access : require
// Explicit-index loads of fragment inputs and stores to fragment outputs.
precision mediump float;
in highp vec4 c;
flat in highp ivec2 ic;
uniform int k;
layout(location = 0) out highp vec4 col;
layout(location = 1) out mediump ivec4 ci;
void main() {
    col = loadExplicitZRV(c, 1);
    storeExplicitZRV(col, k, col + vec4(loadExplicitZRV(ic, 0), 0.0, 0.0));
    storeExplicitZRV(ci, 0, ivec4(ic, k, 1));
}
