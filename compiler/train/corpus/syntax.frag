#version 300 es
precision mediump float;
out vec4 color;
#if 1 +
#endif

void main()
{
    for (int i = 0; i < 4; i++ {
        color += vec4(i);
    }
}
