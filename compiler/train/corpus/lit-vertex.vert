// A lit, textured mesh: the common shape of an ES 1.00 vertex shader.
attribute vec4 position;
attribute vec3 normal;
attribute vec2 uv;
uniform mat4 mvp;
uniform mat3 normal_matrix;
uniform vec3 light_dir;
varying vec2 v_uv;
varying float v_light;

void main()
{
    vec3 n = normalize(normal_matrix * normal);
    v_light = max(dot(n, light_dir), 0.0) * 0.8 + 0.2;
    v_uv = uv * vec2(1.0, -1.0) + vec2(0.0, 1.0);
    gl_Position = mvp * position;
}
