precision highp float;
uniform vec2 resolution;
uniform float time;
uniform sampler2D noise;

struct ray { vec3 origin; vec3 dir; };

float sphere(vec3 p, float r) { return length(p) - r; }

float scene(vec3 p)
{
    float d = sphere(p - vec3(0.0, 0.0, 3.0), 1.0);
    d = min(d, p.y + 1.0);
    return d;
}

vec3 shade(ray r)
{
    float t = 0.0;
    for (int i = 0; i < 32; i++) {
        float d = scene(r.origin + r.dir * t);
        if (d < 0.001)
            break;
        t += d;
    }
    vec3 fog = vec3(0.6, 0.7, 0.8);
    return mix(vec3(1.0 / (1.0 + t)), fog, clamp(t / 20.0, 0.0, 1.0));
}

void main()
{
    vec2 q = (gl_FragCoord.xy * 2.0 - resolution) / resolution.y;
    ray r = ray(vec3(0.0), normalize(vec3(q, 1.5)));
    vec3 c = shade(r) + texture2D(noise, q * 0.5 + time).r * 0.02;
    gl_FragColor = vec4(pow(c, vec3(0.4545)), 1.0);
}
