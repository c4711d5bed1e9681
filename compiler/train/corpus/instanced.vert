#version 300 es
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 offset_scale;
uniform mat4 view_projection;
uniform float rows[8];
out vec3 v_pos;
flat out int v_layer;

void main()
{
    int row = gl_InstanceID % 8;
    vec3 p = position * offset_scale.w + offset_scale.xyz + vec3(0.0, rows[row], 0.0);
    v_pos = p;
    v_layer = gl_VertexID & 3;
    gl_Position = view_projection * vec4(p, 1.0);
    gl_PointSize = 2.0;
}
