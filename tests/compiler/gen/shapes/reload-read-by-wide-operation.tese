#version 310 es
#extension GL_EXT_tessellation_shader : require
#extension GL_EXT_texture_cube_map_array : require
precision mediump float;
uniform highp int n4;
const mediump vec2 K6 = vec2(0.5);
struct W7 { lowp vec4 a; highp float b; lowp vec2 c[2]; };
struct W8 { highp vec4 a; lowp float b; highp vec2 c[2]; };
uniform highp samplerCubeArrayShadow ca12;
layout(std430, binding = 0) buffer Shared { mediump vec4 target; lowp vec4 items[]; } sb;
layout(std430, binding = 3) buffer AB14 { highp int ia; highp uint ua; highp ivec4 iv; layout(row_major) highp mat3 rm; highp ivec4 iva[2]; highp int arr[]; } ab14;
W8 proc9(highp vec4 x)
{
    W8 s;
    return s;
}
void main()
{
    vec4 fromBuffer = sb.target + sb.items[sb.items.length() - 1];
    vec4 color = gl_in[0].gl_Position * gl_TessCoord.x + gl_in[1].gl_Position * gl_TessCoord.y;
    W8 sa15[3];
    sa15[0] = W8((pow(abs(fromBuffer) + vec4(0.1), vec4(30.0))), (texture(ca12, vec4(0.25, -0.5, 0.75, 1.0), 0.5)), vec2[2]((abs(K6)), (pow(abs(textureGather(ca12, vec4(0.25, -0.5, 0.75, 1.0), 0.5).yy) + vec2(0.1), vec2(2.0)))));
    color += vec4(sa15[clamp(n4, 0, 2)].c[0], sa15[clamp(n4, 0, 2)].b, 1.0);
    W7 sa16[2];
    sa16[0] = W7(((transpose(mat4(texture(ca12, vec4(0.25, -0.5, 0.75, 1.0), 0.5))) * vec4(-0.9))), (float(dot(vec3(textureSize(ca12, 0)), vec3(-0.69, -0.83, 0.43)))), vec2[2]((normalize(K6 + vec2(0.5))), (K6)));
    sa16[(n4) & 1].a = (vec4(-1.01, 0.50, 0.80, 1.76));
    color += (sa16[(n4) & 1].a * sa16[(n4) & 1].b);
    sb.target = vec4(1.0);
    gl_Position = color;
    ab14.rm[1][n4 & 1] = 0.25;
}
