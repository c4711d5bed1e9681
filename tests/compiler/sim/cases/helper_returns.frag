// A helper that returns from inside its ifs, called twice: its PHI's
// inputs are live across the ends of each other's predecessors. One case
// per return.
precision highp float;
uniform vec4 LightSourcePosition;
uniform vec4 MaterialDiffuse;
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
    vec3 L = unitvec(Position, LightSourcePosition);
    vec3 E = unitvec(Position, vec4(0.0, 0.0, 0.0, 1.0));
    gl_FragColor = vec4(L * 2.0 + E, Normal.x) * MaterialDiffuse;
}
