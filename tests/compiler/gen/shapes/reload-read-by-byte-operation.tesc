#version 310 es
// A uvec3 spilled under pressure and reloaded for the per-byte bit count of
// bitCount (from the sweep): the reload must keep the lanes an 8-bit
// operation can read, eight bytes from one 64-bit half of its register.
#extension GL_EXT_tessellation_shader : require
#extension GL_EXT_primitive_bounding_box : require
uniform lowp vec3 u1;
uniform highp uint uu15;
layout(vertices = 3) out;
flat in mediump ivec2 io20i[];
flat in highp uvec2 io20u[];
in lowp vec4 io20f[];
flat out highp int io20o[];
void main()
{
    vec4 color = gl_in[gl_InvocationID].gl_Position;
    vec4 iol21 = vec4(vec2(io20i[gl_InvocationID]), 0.0, 0.0) + vec4(vec2(io20u[gl_InvocationID]), 0.0, 0.0) + io20f[gl_InvocationID];
    highp uvec3 ub22 = uvec3(abs(u1 * 0.5) * 16.0) + uvec3(uu15);
    uvec3 uc24 = uvec3(bitCount(ub22));
    uvec3 hi25;
    uc24 = uaddCarry(uc24, ub22, hi25);
    color += vec4(uintBitsToFloat((uc24 & uvec3(0x3fffffff)) | uvec3(0x3f800000)), 1.0);
    io20o[gl_InvocationID] = int(clamp(iol21.x, -100.0, 100.0));
    gl_BoundingBoxEXT[0] = vec4(-1.0); gl_BoundingBoxEXT[1] = color;
}
