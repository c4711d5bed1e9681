#version 300 es
// The struct compare's branches end their blocks; sp8 is spilled and the
// loop's copy of v17 goes into a word after the first compare's block.
precision highp float;
precision highp int;
struct P {
    mediump mat2 m;
    lowp int k;
    mediump float b[2];
};
uniform P sp8;
uniform P sp9;
layout(location = 0) out highp vec4 o_f;
void main() {
    ivec2 v17 = ivec2(0);
    for (int i = 0; i < 1; ++i) {
        if (sp8 != sp9) {
        } else {
            v17 |= ((~v17) & ivec2(0x7fffffff)) / ((ivec4(19, -22, -17, -11).yw & ivec2(7)) + ivec2(1));
        }
    }
    o_f = vec4(v17 << ivec2(4), (sp8 != sp9) ? v17 : v17);
}
