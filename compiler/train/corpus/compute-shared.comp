#version 310 es
layout(local_size_x = 64) in;
layout(std430, binding = 0) buffer Data { float values[]; };
shared float partial[64];

void main()
{
    uint i = gl_LocalInvocationID.x;
    partial[i] = values[gl_GlobalInvocationID.x];
    barrier();
    for (uint s = 32u; s > 0u; s >>= 1u) {
        if (i < s)
            partial[i] += partial[i + s];
        barrier();
    }
    if (i == 0u)
        values[gl_WorkGroupID.x] = partial[0];
}
