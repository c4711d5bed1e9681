#version 300 es
// floatBitsToInt gives highp whatever the precision of its argument: the
// shift of its result keeps the exponent bits a 16-bit shift would lose.
uniform mediump vec4 u;
out mediump vec2 o;
void main()
{
    gl_Position = u;
    o = vec2(floatBitsToInt(u.zx) >> 20);
}
