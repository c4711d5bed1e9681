#version 300 es
// The expansion of sign() multiplies by infinity with FMULN, in which a
// zero operand wins: the interpreter once took FMULN for a negated
// product and turned every sign around.
precision highp float;
uniform vec4 u;
out highp vec4 o;
void main() {
    o = sign(u);
}
