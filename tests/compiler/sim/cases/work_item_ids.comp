#version 310 es
// The work-item ids of the one invocation run: the first of the first
// group, so every id is 0 and each member is its offset alone.
layout(local_size_x = 1) in;
uniform int a;
layout(std430, binding = 0) buffer O { uvec3 g; uvec3 l; uvec3 w; uint i; } o;
void main() {
  o.g = gl_GlobalInvocationID + uvec3(a);
  o.l = gl_LocalInvocationID + uvec3(a + 1);
  o.w = gl_WorkGroupID + uvec3(a + 2);
  o.i = gl_LocalInvocationIndex + uint(a + 3);
}
