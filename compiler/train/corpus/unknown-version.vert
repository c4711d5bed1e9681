#version 330 es
in vec4 p;
void main() { gl_Position = p; }
