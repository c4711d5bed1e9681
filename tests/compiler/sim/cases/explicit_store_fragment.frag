#version 310 es
#extension GL_ZRV_explicit_attribute_access : require
// An explicit-index store to a fragment output sets the fragment's colour,
// after a plain write and before a later read.
precision mediump float;
in highp vec4 c;
layout(location = 0) out highp vec4 col;
layout(location = 1) out highp ivec2 ic;
void main() {
    col = c;
    storeExplicitZRV(col, 0, c * 2.0 + 1.0);
    storeExplicitZRV(ic, int(c.x) - 1, ivec2(col.yw));
}
