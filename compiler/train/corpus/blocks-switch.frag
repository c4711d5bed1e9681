#version 300 es
precision highp float;
precision highp int;
layout(std140) uniform Material {
    vec4 albedo;
    ivec4 mode;
    mat2 warp;
};
uniform highp usampler2D ids;
uniform mediump sampler2DArray layers;
in vec3 v_pos;
flat in int v_layer;
layout(location = 0) out vec4 color;
layout(location = 1) out uvec2 tag;

void main()
{
    uvec4 id = texelFetch(ids, ivec2(gl_FragCoord.xy), 0);
    vec4 c;
    switch (mode.x) {
    case 0:
        c = albedo;
        break;
    case 1:
        c = texture(layers, vec3(warp * v_pos.xy, float(v_layer)));
        break;
    default:
        c = vec4(float(id.x & 255u) / 255.0, float(id.y >> 4), 0.0, 1.0);
    }
    ivec2 size = textureSize(layers, 0).xy;
    tag = uvec2(id.x ^ uint(size.x), id.y | uint(v_layer));
    color = c;
}
