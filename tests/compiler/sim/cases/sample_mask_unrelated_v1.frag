#version 310 es
#extension GL_OES_sample_variables : require
// A sample mask of constant bits keeps every sample: the kill has no
// lanes of its own, so no instruction may sit in the unit it would take
// them from (a zero there would drop the fragment). The first run's zero
// colour is what such an instruction would compute.
precision highp float;
uniform highp ivec4 u;
layout(location = 0) out highp vec4 fragColor;
layout(location = 1) out lowp ivec2 o14;
void main()
{
    vec4 color = vec4(u);
    fragColor = color;
    o14 = ivec2(clamp(color.xy, -255.0, 255.0));
    gl_SampleMask[0] = -1;
}
