#version 310 es
#extension GL_OVR_multiview : require
#extension GL_ZRV_explicit_attribute_access : require
// Explicit-index stores to the outputs of a multiview vertex shader, one
// also written plainly (a private copy) and one written only that way.
layout(num_views = 2) in;
in highp vec4 pos;
out highp vec4 v;
out highp vec4 w;
void main() {
    v = pos;
    storeExplicitZRV(v, 1, pos);
    storeExplicitZRV(w, 0, pos);
    gl_Position = pos;
}
