#version 310 es
// Two texture results added into the colour: on the cores whose texture
// results are bound to registers 0 and 1, the writeout word writes
// register 1 while the addition in it still reads a texture result there.
precision mediump float;
uniform highp sampler2D tex8;
uniform vec2 lv1;
out lowp vec4 fragColor;
void main()
{
    vec4 color = texture(tex8, lv1) + texture(tex8, lv1.yx);
    fragColor = color;
}
