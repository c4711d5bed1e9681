#version 310 es
#extension GL_EXT_geometry_shader : require
uniform highp float u1;
uniform highp int n2;
layout(std140, row_major) uniform Block3 { mediump mat4 m; highp vec4 items[4]; lowp float s; } ub4;
layout(triangles) in;
layout(triangle_strip, max_vertices = 3) out;
mediump vec3 helper5(lowp vec4 a, lowp vec4 b)
{
    return vec3(dot((ub4.m * ub4.items[1]).zyz, (((float(1.47) > u1) && ub4.items[n2 & 3].x > 0.0) ? vec3(1.52, -0.82, -0.01) : vec3(0.88, 0.55, 1.19))));
}
void main()
{
    vec4 fromBuffer = vec4(0.5);
    for (int i10 = 0; i10 < n2; i10++) {
        switch (i10) {
        case 2:
            fromBuffer *= pow(abs(reflect(max(vec4(-0.1), ub4.items[n2 & 3]), ((ub4.items[n2 & 3].z > float(-1.75)) ? vec4(-1.51, 1.62, -1.40, 0.43) : fromBuffer))) + vec4(0.1), vec4(2.0));
            switch (i10) {
            case 1:
                fromBuffer *= min(mix((fromBuffer * ub4.s), fract(vec4(0.21, -1.59, -1.62, -0.63)), u1), ((ub4.s > ub4.s) ? vec4(dot(vec3(0.69, 0.58, 0.05), vec3(-0.06, 1.33, -1.22))) : mix(vec4(-0.2), vec4(0.32, 0.28, 0.08, -0.99), ub4.s)));
                if (u1 <= clamp(max((ub4.m * ub4.items[1]).x, ub4.s), ub4.s, 2.0)) continue;
            }
            if (float(dot(vec3(-1.85, -1.94, 0.96), mix(vec3(-1.66, 0.86, -0.74), vec3(1.77, -1.96, 0.66), u1))) != (u1 * ub4.s)) break;
        }
        if (((((u1 >= (ub4.m * ub4.items[1]).w) && fromBuffer.z > 0.0) ? ub4.s : u1) * fromBuffer.x) > (float(dot(vec3(-1.51, 1.04, -1.61), vec3(-1.08, -0.95, 1.55))) * ub4.s)) break;
    }
}
