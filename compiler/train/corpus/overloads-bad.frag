#version 100
precision mediump float;
varying vec2 uv;
void main()
{
    float d = dFdx(uv.x);
    vec3 c = cross(uv, uv);
    gl_FragColor = vec4(c, d);
}
