#version 300 es
in vec4 position;
in vec4 position;
out vec4 v;

float f(float x) { return x; }
float f(float y) { return y * 2.0; }

void main()
{
    const float c = position.x;
    v = vec4(f(c));
    gl_Position = position;
    gl_FragColor = v;
}
