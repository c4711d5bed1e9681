#version 300 es
// normalize(vec4) whose result is read only in x and y afterwards, next to
// other mediump work that keeps parts of the registers busy: the scaled
// vector (opcode 63) must land in the lanes it was computed in. Exact:
// (0,2,0,0) normalises to (0,1,0,0), (1,-1,-1,-1) to (0.5,-0.5,-0.5,-0.5);
// inverse(mat2(2)+mat2(2.0)) * (1,2) = (0.25,0.5).
uniform mediump vec2 u1;
in mediump vec4 pos;
in mediump vec4 a8;
out mediump vec2 v0;
void main()
{
    mediump vec4 la8 = a8;
    la8 += normalize(la8 + vec4(0.5));
    v0 = la8.xy + inverse(mat2(u1.y) + mat2(2.0)) * u1;
    gl_Position = pos;
}
