#version 300 es
precision highp float;
precision highp int;
uniform ivec2 u3;
uniform ivec2 w3;
uniform vec4 m;
layout(location = 0) out highp vec4 o;
layout(location = 1) out highp vec4 p;
void main() {
  o = min(m, all(equal(u3, w3)) ? vec4(-1.552, 1.285, 3.968, 1.160) : exp(clamp(m, -4.0, 4.0)));
  p = any(lessThan(m, vec4(-3.0, 1.0, -2.0, 2.0))) ? vec4(1.0) : vec4(-1.0);
}
