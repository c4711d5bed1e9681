#version 310 es
#extension GL_EXT_tessellation_shader : require
// A PHI input of four distinct 32-bit constants, copied at the end of a
// block whose branch word already holds its condition's constants.
uniform highp int n3;
layout(std140, row_major) uniform Block4 { lowp mat4 m; highp vec4 items[4]; mediump float s; } ub5;
void main()
{
    vec4 color = vec4(0.5);
    for (int i8 = 0; i8 < 1; i8++) {
        color += ((float(0.33) >= ub5.s) ? reflect(((float(-1.67) >= ub5.items[n3 & 3].z) ? vec4(-0.2) : vec4(-0.3)), reflect(vec4(0.0), (ub5.m * ub5.items[1]))) : vec4(-0.39, 0.48, -1.01, -0.83));
    }
    gl_Position = color;
}
