#version 310 es
#extension GL_ZRV_explicit_attribute_access : require
layout(local_size_x = 4) in;
layout(location = 0) in highp vec4 attr;
layout(location = 1) out highp vec4 res;
layout(std430, binding = 0) buffer D { vec4 v[]; } d;
void main() {
  vec4 a = loadExplicitZRV(attr, int(gl_GlobalInvocationID.x));
  storeExplicitZRV(res, int(gl_LocalInvocationIndex), a * 2.0);
  d.v[0] = a;
}
