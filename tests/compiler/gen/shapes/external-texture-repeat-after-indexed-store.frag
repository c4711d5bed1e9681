#extension GL_OES_EGL_image_external : require
precision highp float;
struct W { vec4 a; float b; };
uniform samplerExternalOES tex;
varying float v;
void main()
{
    gl_FragColor = vec4(0.0);
    for (int i = 0; i < 1; i++) {
        if (v > 0.5) {
            W s[3];
            s[2] = W(vec4(0.5), texture2DProj(tex, vec3(0.25, 0.75, 2.0)).z * 1.5);
            s[int(mod(float(i), 3.0))].a *= texture2DProj(tex, vec3(0.25, 0.75, 2.0));
            gl_FragColor = s[0].a + vec4(s[2].b);
        }
    }
}
