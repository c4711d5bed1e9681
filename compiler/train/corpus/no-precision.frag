uniform vec4 color;

void main()
{
    float k = 0.5;
    gl_FragColor = color * k;
}
