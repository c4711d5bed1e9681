#extension GL_OES_standard_derivatives : require
// A texture read both differentiated and compared by a discard: the
// derivatives fill the texture result bank and must stay above the kill.
precision highp float;
uniform highp sampler2D t;
void main()
{
    vec4 c = dFdx(texture2D(t, vec2(0.25)));
    if (texture2D(t, vec2(0.25)).w <= 0.5) discard;
    gl_FragColor = c;
}
