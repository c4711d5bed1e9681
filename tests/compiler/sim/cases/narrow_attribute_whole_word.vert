#version 300 es
// Three mediump attributes loaded into halves of register words; the
// load of one wiped the converted value of another kept in the other half
// of its word (the second component came out 0). Expected: bool(a) is
// a != 0, int() truncates toward zero.
in mediump float a;
in mediump float b;
in mediump float c;
in highp vec4 pos;
out mediump vec3 v;
void main() {
    gl_Position = pos;
    v = vec3(ivec3(bool(a), b, int(c)));
}
