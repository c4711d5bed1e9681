// vorn-cube: a lit, textured, rotating cube drawn with OpenGL ES 2.0 through
// EGL; in an X window, or one frame into a PNG file read back with
// glReadPixels.
#include "PngWriter.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Options {
    std::string png;
    int width = 256;
    int height = 256;
    int frames = 600;
    float angle = 30.0f;
};

const char* const VERTEX_SHADER = R"(
attribute vec3 a_position;
attribute vec3 a_normal;
attribute vec2 a_uv;
uniform mat4 u_mvp;
uniform mat3 u_normal;
varying vec2 v_uv;
varying float v_light;
void main()
{
    vec3 n = normalize(u_normal * a_normal);
    v_light = 0.3 + 0.7 * max(dot(n, normalize(vec3(0.4, 0.6, 1.0))), 0.0);
    v_uv = a_uv;
    gl_Position = u_mvp * vec4(a_position, 1.0);
}
)";

const char* const FRAGMENT_SHADER = R"(
precision mediump float;
uniform sampler2D u_texture;
varying vec2 v_uv;
varying float v_light;
void main()
{
    gl_FragColor = vec4(texture2D(u_texture, v_uv).rgb * v_light, 1.0);
}
)";

struct Matrix {
    float m[16];
};

Matrix multiply(const Matrix& a, const Matrix& b)
{
    Matrix r{};
    for (int c = 0; c < 4; ++c) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                sum += a.m[k * 4 + row] * b.m[c * 4 + k];
            }
            r.m[c * 4 + row] = sum;
        }
    }
    return r;
}

Matrix rotation(float degrees, float x, float y, float z)
{
    const float len = std::sqrt(x * x + y * y + z * z);
    x /= len;
    y /= len;
    z /= len;
    const float a = degrees * 3.14159265f / 180.0f;
    const float c = std::cos(a), s = std::sin(a), t = 1.0f - c;
    return {{t * x * x + c, t * x * y + s * z, t * x * z - s * y, 0, t * x * y - s * z, t * y * y + c,
             t * y * z + s * x, 0, t * x * z + s * y, t * y * z - s * x, t * z * z + c, 0, 0, 0, 0, 1}};
}

Matrix perspective(float fovy, float aspect, float nearZ, float farZ)
{
    const float f = 1.0f / std::tan(fovy * 3.14159265f / 360.0f);
    return {{f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (farZ + nearZ) / (nearZ - farZ), -1, 0, 0,
             2 * farZ * nearZ / (nearZ - farZ), 0}};
}

Matrix translation(float x, float y, float z)
{
    return {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}};
}

// 24 vertices: position, normal, texture coordinate. Each face is spanned
// by u and w with u x w = n, so its corners run counter-clockwise seen from
// outside.
std::vector<GLfloat> cubeVertices()
{
    struct Face {
        float n[3], u[3], w[3];
    };
    static const Face faces[6] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    static const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    std::vector<GLfloat> v;
    for (const Face& f : faces) {
        for (const auto& c : corners) {
            for (int i = 0; i < 3; ++i) {
                v.push_back(0.5f * (f.n[i] + c[0] * f.u[i] + c[1] * f.w[i]));
            }
            v.insert(v.end(), {f.n[0], f.n[1], f.n[2], 0.5f * (c[0] + 1), 0.5f * (c[1] + 1)});
        }
    }
    return v;
}

std::vector<GLushort> cubeIndices()
{
    std::vector<GLushort> i;
    for (GLushort f = 0; f < 6; ++f) {
        const GLushort b = GLushort(f * 4);
        i.insert(i.end(), {b, GLushort(b + 1), GLushort(b + 2), b, GLushort(b + 2), GLushort(b + 3)});
    }
    return i;
}

GLuint compile(GLenum type, const char* source)
{
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        if (char* newline = std::strchr(log, '\n')) {
            *newline = '\0';
        }
        std::fprintf(stderr, "vorn-cube: cannot compile its %s shader: %s\n",
                     type == GL_VERTEX_SHADER ? "vertex" : "fragment",
                     log[0] ? log : "no shader compiler is available (is a compiler library installed?)");
        std::exit(2);
    }
    return shader;
}

class Cube {
public:
    void setUp()
    {
        const GLuint program = glCreateProgram();
        glAttachShader(program, compile(GL_VERTEX_SHADER, VERTEX_SHADER));
        glAttachShader(program, compile(GL_FRAGMENT_SHADER, FRAGMENT_SHADER));
        glBindAttribLocation(program, 0, "a_position");
        glBindAttribLocation(program, 1, "a_normal");
        glBindAttribLocation(program, 2, "a_uv");
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked) {
            std::fprintf(stderr, "vorn-cube: cannot link its program\n");
            std::exit(2);
        }
        glUseProgram(program);
        m_mvp = glGetUniformLocation(program, "u_mvp");
        m_normal = glGetUniformLocation(program, "u_normal");
        glUniform1i(glGetUniformLocation(program, "u_texture"), 0);

        const std::vector<GLfloat> vertices = cubeVertices();
        const std::vector<GLushort> indices = cubeIndices();
        GLuint buffers[2];
        glGenBuffers(2, buffers);
        glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(GLfloat)), vertices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(GLushort)), indices.data(),
                     GL_STATIC_DRAW);
        const GLsizei stride = 8 * sizeof(GLfloat);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(0));
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(GLfloat)));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(6 * sizeof(GLfloat)));
        for (GLuint a = 0; a < 3; ++a) {
            glEnableVertexAttribArray(a);
        }

        // A checkerboard of two warm colours with a darker border per tile.
        std::vector<GLubyte> texels(64 * 64 * 4);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                GLubyte* t = &texels[size_t((y * 64 + x) * 4)];
                const bool odd = ((x / 16) + (y / 16)) % 2 != 0;
                const bool edge = x % 16 == 0 || y % 16 == 0;
                t[0] = edge ? 40 : odd ? 230 : 250;
                t[1] = edge ? 40 : odd ? 120 : 210;
                t[2] = edge ? 60 : odd ? 40 : 90;
                t[3] = 255;
            }
        }
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_CULL_FACE);
    }

    void draw(int width, int height, float angle)
    {
        glViewport(0, 0, width, height);
        glClearColor(0.1f, 0.12f, 0.18f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        const Matrix model = multiply(rotation(angle, 0.3f, 1.0f, 0.1f), rotation(angle * 0.5f, 1.0f, 0.0f, 0.0f));
        const Matrix view = translation(0.0f, 0.0f, -3.0f);
        const Matrix mvp = multiply(perspective(45.0f, float(width) / float(height), 0.5f, 10.0f), multiply(view, model));
        // A rotation's inverse transpose is itself.
        const GLfloat normal[9] = {model.m[0], model.m[1], model.m[2], model.m[4], model.m[5],
                                   model.m[6], model.m[8], model.m[9], model.m[10]};
        glUniformMatrix4fv(m_mvp, 1, GL_FALSE, mvp.m);
        glUniformMatrix3fv(m_normal, 1, GL_FALSE, normal);
        glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
    }

private:
    GLint m_mvp = -1;
    GLint m_normal = -1;
};

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--png" && hasValue) {
            options.png = argv[++i];
        } else if (arg == "--size" && hasValue) {
            if (std::sscanf(argv[++i], "%dx%d", &options.width, &options.height) != 2 || options.width <= 0
                || options.height <= 0 || options.width > 4096 || options.height > 4096) {
                return false;
            }
        } else if (arg == "--frames" && hasValue) {
            options.frames = std::atoi(argv[++i]);
        } else if (arg == "--angle" && hasValue) {
            options.angle = float(std::atof(argv[++i]));
        } else {
            return false;
        }
    }
    return true;
}

int fail(const char* what)
{
    std::fprintf(stderr, "vorn-cube: %s (EGL error 0x%x)\n", what, eglGetError());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: vorn-cube [--png FILE] [--size WxH] [--frames N] [--angle DEGREES]\n");
        return 64;
    }
    Display* x = XOpenDisplay(nullptr);
    if (!x) {
        std::fprintf(stderr, "vorn-cube: cannot open the X display\n");
        return 1;
    }
    EGLDisplay display = eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(x));
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        return fail("cannot initialise EGL");
    }
    const bool toPng = !options.png.empty();
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, toPng ? EGL_PBUFFER_BIT : EGL_WINDOW_BIT,
                                       EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8,
                                       EGL_BLUE_SIZE, 8, EGL_DEPTH_SIZE, 16, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint configs = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &configs) || configs < 1) {
        return fail("no EGL configuration for OpenGL ES 2.0");
    }
    Window window = 0;
    EGLSurface surface = EGL_NO_SURFACE;
    if (toPng) {
        const EGLint pbufferAttributes[] = {EGL_WIDTH, options.width, EGL_HEIGHT, options.height, EGL_NONE};
        surface = eglCreatePbufferSurface(display, config, pbufferAttributes);
    } else {
        window = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, unsigned(options.width), unsigned(options.height),
                                     0, 0, 0);
        XStoreName(x, window, "vorn-cube");
        XMapWindow(x, window);
        XFlush(x);
        surface = eglCreateWindowSurface(display, config, static_cast<EGLNativeWindowType>(window), nullptr);
    }
    if (surface == EGL_NO_SURFACE) {
        return fail("cannot create the drawing surface");
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, surface, surface, context)) {
        return fail("cannot make an OpenGL ES 2.0 context current");
    }

    Cube cube;
    cube.setUp();
    int status = 0;
    if (toPng) {
        cube.draw(options.width, options.height, options.angle);
        std::vector<unsigned char> pixels(size_t(options.width) * size_t(options.height) * 4);
        glReadPixels(0, 0, options.width, options.height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            std::fprintf(stderr, "vorn-cube: drawing failed with GL error 0x%x\n", error);
            status = 1;
        } else if (!vorn::writePng(options.png, options.width, options.height, pixels, true)) {
            std::fprintf(stderr, "vorn-cube: cannot write %s\n", options.png.c_str());
            status = 1;
        }
    } else {
        for (int frame = 0; frame < options.frames; ++frame) {
            cube.draw(options.width, options.height, options.angle + float(frame));
            eglSwapBuffers(display, surface);
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
    }
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglDestroySurface(display, surface);
    eglTerminate(display);
    if (window) {
        XDestroyWindow(x, window);
    }
    XCloseDisplay(x);
    return status;
}
