// A lighting scene's fragment shader: a helper that returns from inside
// its ifs a vec3 of vec4 arithmetic, then reflection and a specular power.
precision mediump float;
uniform vec4 LightSourcePosition;
uniform vec4 LightColor;
uniform vec4 MaterialDiffuse;
uniform vec4 MaterialSpecular;
varying vec3 Normal;
varying vec4 Position;

vec3 unitvec(vec4 v1, vec4 v2)
{
    if (v1.w == 0.0 && v2.w == 0.0)
        return vec3(v2 - v1);
    if (v1.w == 0.0)
        return vec3(-v1);
    if (v2.w == 0.0)
        return vec3(v2);
    return v2.xyz / v2.w - v1.xyz / v1.w;
}

void main(void)
{
    vec3 N = normalize(Normal);
    vec3 L = normalize(unitvec(Position, LightSourcePosition));
    vec3 E = normalize(unitvec(Position, vec4(0.0, 0.0, 0.0, 1.0)));
    vec3 R = reflect(-L, N);
    float specular = pow(max(0.0, dot(R, E)), 30.0);
    float diffuse = max(0.0, dot(N, L));
    gl_FragColor = LightColor * MaterialDiffuse * diffuse + MaterialSpecular * specular;
}
