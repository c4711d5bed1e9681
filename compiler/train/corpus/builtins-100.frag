#version 100
precision mediump float;
uniform samplerCube env;
uniform sampler2D shadow;
varying vec3 v_normal;
varying vec4 v_shadow;

void main()
{
    vec3 n = normalize(v_normal);
    vec3 r = reflect(vec3(0.0, 0.0, -1.0), n);
    vec4 e = textureCube(env, r);
    float depth = texture2DProj(shadow, v_shadow).r;
    float lit = step(v_shadow.z / v_shadow.w, depth + 0.005);
    vec3 c = mix(e.rgb, vec3(smoothstep(0.2, 0.8, n.y)), 0.5) * (0.3 + 0.7 * lit);
    gl_FragColor = vec4(clamp(c, 0.0, 1.0) + fract(gl_FragCoord.x * 0.5) * 0.01, mod(e.a, 1.0));
}
