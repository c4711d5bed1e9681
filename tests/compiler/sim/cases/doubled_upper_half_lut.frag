precision mediump float;
// u3 lands in the upper half of its uniform register, and the doubling
// goes to the lookup-table unit as a multiply by 2.0: that constant is
// read with the mediump operand's lanes and width, not the add's.
uniform lowp vec4 u1;
uniform highp float u2;
uniform mediump vec4 u3;
void main()
{
    vec4 color = vec4(0.0);
    for (int i = 0; i < 1; i++) {
        if (u2 * u2 < float(u1.x != u2)) break;
    }
    for (int i = 0; i < 2; i++) {
        color += u3;
    }
    gl_FragColor = color;
}
