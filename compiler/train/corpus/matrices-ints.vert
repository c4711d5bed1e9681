#version 300 es
in vec4 a;
in ivec2 b;
uniform mat3x4 m;
uniform highp uint mask;
out vec4 c;
out highp float d;

const float table[4] = float[4](0.5, 1.0, 2.0, 4.0);

void main()
{
    mat4 t = transpose(mat4(m[0], m[1], m[2], vec4(0.0, 0.0, 0.0, 1.0)));
    uint bits = floatBitsToUint(a.x) & mask;
    int k = (b.x * 3 + b.y) % 4;
    d = uintBitsToFloat(bits) + table[abs(k)] + determinant(mat2(a));
    c = inverse(t) * a + vec4(packHalf2x16(a.zw) >> 16u);
    gl_Position = t * a;
}
