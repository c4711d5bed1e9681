// Two share groups, each with two contexts on two threads: one context
// changes a texture parameter of the group's texture and lets go of the
// texture, the other draws with it, changing nothing itself. Each draw must
// sample with the parameter set before it, while the other group changes its
// own texture at the same time. The drawing context does not bind the
// texture again after the change: the package sends a group's texture state
// at every context's next call.
//
// Built like an application (-lEGL -lGLESv2, no run path): LD_LIBRARY_PATH
// chooses the package's libraries. Exits non-zero on a wrong pixel or any
// GL or EGL error.
#include "QuadApplication.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

// Past the right edge: a repeating texture gives its left texel there, a
// clamped one its right texel.
const char* const kFragment = "precision mediump float;\n"
                              "uniform sampler2D picture;\n"
                              "void main() { gl_FragColor = texture2D(picture, vec2(1.25, 0.5)); }\n";

constexpr int kGroups = 2;
constexpr int kRounds = 200;

std::mutex reportLock;
int failures = 0;

void check(bool right, const char* what, int group, int round, unsigned long detail)
{
    if (!right) {
        std::lock_guard<std::mutex> lock(reportLock);
        if (++failures <= 10) {
            std::printf("group %d round %d: %s (0x%lx)\n", group, round, what, detail);
        }
    }
}

// The round each group's two threads have reached: the changer moves it to
// an odd number when its change is made, the viewer to the next even one
// when it has drawn.
struct Turn {
    std::mutex mutex;
    std::condition_variable moved;
    int step = 0;

    void waitFor(int wanted)
    {
        std::unique_lock<std::mutex> lock(mutex);
        moved.wait(lock, [&] { return step >= wanted; });
    }
    void advance()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++step;
        }
        moved.notify_all();
    }
};

struct Group {
    EGLContext viewer = EGL_NO_CONTEXT;
    EGLContext changer = EGL_NO_CONTEXT;
    EGLSurface viewerSurface = EGL_NO_SURFACE;
    EGLSurface changerSurface = EGL_NO_SURFACE;
    GLuint texture = 0;
    unsigned left = 0;
    unsigned right = 0;
    Turn turn;
};

GLenum wrapOfRound(int round) { return round % 2 ? GL_CLAMP_TO_EDGE : GL_REPEAT; }

// The viewer's program and the group's texture, made in the viewer.
void prepareViewer(Group& group)
{
    vorn::test::useQuadProgram(kFragment);
    const unsigned texels[2] = {group.left, group.right};
    glGenTextures(1, &group.texture);
    glBindTexture(GL_TEXTURE_2D, group.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapOfRound(0));
    glFinish();
}

void runViewer(EGLDisplay display, Group& group, int index)
{
    if (!eglMakeCurrent(display, group.viewerSurface, group.viewerSurface, group.viewer)) {
        check(false, "viewer not made current", index, -1, eglGetError());
        return;
    }
    for (int round = 0; round < kRounds; ++round) {
        group.turn.waitFor(2 * round + 1);
        const unsigned expected = wrapOfRound(round) == GL_REPEAT ? group.left : group.right;
        const unsigned pixel = vorn::test::drawAndRead();
        check(pixel == expected, "drawn with another wrap mode than the one set last", index, round, pixel);
        // A draw and a read may leave the next call to bring the desktop
        // texture state in line anyway; a clear leaves nothing to do but what
        // the other context changes in the meantime.
        glClear(GL_COLOR_BUFFER_BIT);
        group.turn.advance();
    }
    const GLenum error = glGetError();
    check(error == GL_NO_ERROR, "GL error in the viewer", index, -1, error);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void runChanger(EGLDisplay display, Group& group, int index)
{
    if (!eglMakeCurrent(display, group.changerSurface, group.changerSurface, group.changer)) {
        check(false, "changer not made current", index, -1, eglGetError());
        return;
    }
    for (int round = 0; round < kRounds; ++round) {
        group.turn.waitFor(2 * round);
        // The texture is bound only while it is changed: the viewer's next
        // draw is the first to find the change.
        glBindTexture(GL_TEXTURE_2D, group.texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrapOfRound(round));
        glBindTexture(GL_TEXTURE_2D, 0);
        glFinish();
        group.turn.advance();
    }
    const GLenum error = glGetError();
    check(error == GL_NO_ERROR, "GL error in the changer", index, -1, error);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

} // namespace

int main()
{
    EGLDisplay display = vorn::test::openEglDisplay();
    EGLConfig config = display == EGL_NO_DISPLAY ? nullptr : vorn::test::chooseQuadConfig(display);
    if (!config) {
        return 1;
    }
    // Red and green in one group, blue and white in the other.
    const unsigned colours[kGroups][2] = {{0xFF0000FFu, 0xFF00FF00u}, {0xFFFF0000u, 0xFFFFFFFFu}};
    Group groups[kGroups];
    for (int g = 0; g < kGroups; ++g) {
        Group& group = groups[g];
        group.left = colours[g][0];
        group.right = colours[g][1];
        group.viewer = vorn::test::createQuadContext(display, config);
        group.changer = vorn::test::createQuadContext(display, config, group.viewer);
        group.viewerSurface = vorn::test::createQuadSurface(display, config);
        group.changerSurface = vorn::test::createQuadSurface(display, config);
        if (group.viewer == EGL_NO_CONTEXT || group.changer == EGL_NO_CONTEXT ||
            group.viewerSurface == EGL_NO_SURFACE || group.changerSurface == EGL_NO_SURFACE ||
            !eglMakeCurrent(display, group.viewerSurface, group.viewerSurface, group.viewer)) {
            std::printf("no contexts (0x%x)\n", eglGetError());
            return 1;
        }
        prepareViewer(group);
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }

    std::thread threads[2 * kGroups];
    for (int g = 0; g < kGroups; ++g) {
        threads[2 * g] = std::thread(runViewer, display, std::ref(groups[g]), g);
        threads[2 * g + 1] = std::thread(runChanger, display, std::ref(groups[g]), g);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    for (Group& group : groups) {
        eglDestroyContext(display, group.changer);
        eglDestroyContext(display, group.viewer);
        eglDestroySurface(display, group.changerSurface);
        eglDestroySurface(display, group.viewerSurface);
    }
    eglTerminate(display);
    std::printf("%s\n", failures ? "failed" : "passed");
    return failures ? 1 : 0;
}
