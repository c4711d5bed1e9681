#version 310 es
// floatBitsToInt reads its argument and gives its result at highp whatever
// the precision of the value passed: the shift of its result is highp.
#extension GL_EXT_tessellation_shader : require
precision mediump float;
uniform lowp float u1;
layout(vertices = 3) out;
layout(std430, binding = 0) buffer Shared { highp vec4 target; } sb;
patch out lowp vec4 pdata;
void main()
{
    vec4 fromBuffer = sb.target;
    mediump float t = ((0.08 <= float(floatBitsToInt(fromBuffer.z) >> 3)) && abs(u1) > 0.0) ? 0.5 : 0.25;
    pdata = fromBuffer * t;
}
