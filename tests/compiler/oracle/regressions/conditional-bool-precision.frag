#version 300 es
// A conditional whose condition is a bool uniform takes its precision from
// the values it chooses, not from the bool: here the default highp of the
// enclosing expression, so the masked differences keep 31 bits. Likewise a
// float made from a bool: 4097.25 stays (at mediump it would be 4096).
precision highp float;
precision highp int;
uniform bool b;
uniform int n;
layout(location = 0) out ivec4 o;
layout(location = 1) out ivec4 p;
layout(location = 2) out vec4 r;
void main() {
  o = ((b ? ivec4(2, -1, -40, -21) : ivec4(10)) - ivec4(34, -26, -58, -5)) & ivec4(0x7fffffff);
  r = vec4(b) * vec4(4097.25, -4097.25, 1.0, 2.0);
  p = (((n > 0) ? ivec4(2, -1, -40, -21) : ivec4(10)) - ivec4(34, -26, -58, -5)) & ivec4(0x7fffffff);
}
