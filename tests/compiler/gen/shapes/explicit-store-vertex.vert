#version 310 es
#extension GL_ZRV_explicit_attribute_access : require
// Explicit-index stores to vertex outputs that the shader also writes
// plainly (a private copy written out at the end), to ones written only
// that way, and to an element of an output array at a run-time index.
in highp vec4 pos;
uniform int k;
out highp vec4 v;
out highp vec4 va[3];
out highp vec4 only[2];
flat out highp uvec2 u;
void main() {
    v = pos;
    storeExplicitZRV(v, 0, pos);
    va[0] = pos; va[1] = pos; va[2] = pos;
    storeExplicitZRV(va[k], 1, pos * 2.0);
    storeExplicitZRV(only[k], k + 1, pos.wzyx);
    storeExplicitZRV(u, k, uvec2(3u, 4u));
    gl_Position = loadExplicitZRV(pos, k);
}
