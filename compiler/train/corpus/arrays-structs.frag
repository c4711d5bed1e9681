#version 300 es
precision highp float;
struct Light { vec3 position; vec3 color; float range; };
uniform Light lights[4];
uniform int light_count;
in vec3 v_world;
in vec3 v_normal;
out vec4 color;

vec3 contribution(Light l, vec3 p, vec3 n)
{
    vec3 d = l.position - p;
    float k = max(dot(normalize(d), n), 0.0);
    return l.color * k * clamp(1.0 - length(d) / l.range, 0.0, 1.0);
}

void main()
{
    vec3 sum = vec3(0.05);
    for (int i = 0; i < 4; ++i) {
        if (i >= light_count)
            break;
        sum += contribution(lights[i], v_world, normalize(v_normal));
    }
    float weights[3] = float[](0.2, 0.5, 0.3);
    color = vec4(sum * (weights[0] + weights[1] + weights[2]), 1.0);
}
