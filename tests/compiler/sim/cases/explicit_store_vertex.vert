#version 310 es
#extension GL_ZRV_explicit_attribute_access : require
// Explicit-index stores to vertex outputs: the one at this vertex's
// element (0 on the models) is seen, those at another element are not,
// and an output also written plainly keeps its plain value.
in highp vec4 pos;
uniform highp int other;
out highp vec4 v;
out highp vec4 w;
flat out highp ivec2 u;
flat out highp uvec3 q;
void main() {
    v = pos;
    storeExplicitZRV(v, other, pos * 3.0);
    storeExplicitZRV(w, 0, pos + 1.0);
    storeExplicitZRV(w, other, pos);
    storeExplicitZRV(u, other - 2, ivec2(pos.xy) - 5);
    storeExplicitZRV(q, 0, uvec3(pos.zyx));
    gl_Position = pos;
}
