#version 100
precision mediump float;
uniform int k;
void main()
{
    int m = k % 3;
    uint u = 1u;
    gl_FragColor = vec4(float(m << 1));
}
