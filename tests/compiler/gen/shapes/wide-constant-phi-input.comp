#version 310 es
uniform highp float u1;
uniform highp int n3;
layout(local_size_x = 4) in;
layout(std430, binding = 0) buffer Data6 { mediump vec4 values[]; } data;
void main()
{
    float y = data.values[1].y;
    vec4 color = vec4(0.5);
    for (int i = 0; i < n3; i++)
        color += y > 0.0 ? (u1 > 0.0 ? vec4(0.5) : vec4(0.25)) : vec4(-0.28, -1.26, 0.18, 0.92);
    data.values[0] = color;
}
