#version 300 es
// Two integer divisions by small divisors, the second reading u2 & u2 once
// more: register pressure makes the allocator recompute u2 & u2 from the
// uniform register late, and that copy must read u2 where it ends up.
in highp vec4 a7;
uniform ivec4 u2;
uniform ivec4 u3;
flat out highp ivec4 o_i;
out highp vec4 o_f;
void main() {
    gl_Position = vec4(0.0, 0.0, 0.0, 1.0);
    ivec4 v26 = (u3 & ivec4(0x7fffffff)) / ((((u2 & u2) & ivec4(0x7fffffff)) % ((u2 & ivec4(7)) + ivec4(1)) & ivec4(7)) + ivec4(1));
    o_f = abs(max(sqrt(abs(a7) + 0.25), -a7)) + 1.0;
    o_i = ivec4(-107, 1, 2, 26) * ((u2 & u2) + (v26 & ivec4(0x7fffffff)) / ((v26 & ivec4(7)) + ivec4(1)));
}
