#version 310 es
// An isampler2DArray read at a layer chosen by a uniform.
layout(local_size_x = 4, local_size_y = 1, local_size_z = 1) in;
precision highp int;
uniform highp isampler2DArray tex;
uniform int layer;
layout(std430, binding = 0) buffer Out { ivec4 values[]; } result;
void main()
{
    ivec2 p = ivec2(gl_GlobalInvocationID.xy);
    result.values[gl_LocalInvocationIndex] = texelFetch(tex, ivec3(p, layer), 0) + texture(tex, vec3(0.5, 0.5, float(layer)));
}
