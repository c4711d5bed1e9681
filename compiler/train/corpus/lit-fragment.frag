precision mediump float;
uniform sampler2D tex;
uniform vec4 tint;
varying vec2 v_uv;
varying float v_light;

void main()
{
    vec4 c = texture2D(tex, v_uv) * tint;
    if (c.a < 0.1)
        discard;
    gl_FragColor = vec4(c.rgb * v_light, c.a);
}
