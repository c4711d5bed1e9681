// Bones from a uniform array, indexed by an attribute.
attribute vec4 position;
attribute vec4 weights;
attribute vec4 indices;
uniform mat4 bones[24];
uniform mat4 view_projection;
varying lowp vec4 v_color;

void main()
{
    mat4 skin = bones[int(indices.x)] * weights.x + bones[int(indices.y)] * weights.y +
                bones[int(indices.z)] * weights.z + bones[int(indices.w)] * weights.w;
    vec4 p = skin * position;
    v_color = vec4(weights.xyz, 1.0);
    gl_Position = view_projection * p;
}
