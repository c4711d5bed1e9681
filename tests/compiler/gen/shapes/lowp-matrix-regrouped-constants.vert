// A lowp matrix of constant columns times a highp vector of constants
// scaled by an attribute: the simplifier regroups the constants, and the
// regrouped product must keep the wider of the two constants' sizes.
attribute float a;
varying mediump vec3 v;
void main()
{
    gl_Position = vec4(a);
    lowp mat3 m = mat3(a, 0.5, 0.25, 0.5, -0.25, 1.5, -0.125, -0.75, -0.5);
    v = m * (vec3(1.0, 2.0009765625, 4.0) * a);
}
