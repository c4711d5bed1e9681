#version 300 es
in vec4 position;
uniform int steps;
uniform vec4 offsets[16];
out vec4 v;

void main()
{
    vec4 p = position;
    int i = 0;
    while (i < steps) {
        p += offsets[i & 15];
        if (p.w > 4.0)
            continue;
        i++;
    }
    do {
        p *= 0.5;
    } while (length(p) > 8.0);
    v = p;
    gl_Position = p;
}
