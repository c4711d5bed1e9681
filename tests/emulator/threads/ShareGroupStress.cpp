// Many threads, each with its own ES context on a pbuffer, in share groups:
// every iteration creates, fills, draws with and deletes buffers, textures,
// framebuffers and (on ES 3.0) vertex arrays, with a colour of its own, and
// reads the picture back; each thread also hands a texture to the next
// thread of its group, fenced (glFenceSync on ES 3.0, glFinish on ES 2.0),
// and that thread draws with it and deletes it. Contexts are released and
// made current again now and then, and the non-first ones remade.
//
// Built like an application (-lEGL -lGLESv2, no run path): LD_LIBRARY_PATH
// chooses the package's libraries or the system's native ones.
//   vorn_threads_share_groups [--threads N] [--groups G] [--es 2|3|mix]
//                             [--seconds S] [--no-error-lines] [--serialize]
// --serialize makes, on the native side, the calls that the package makes
// while it holds its share group's lock under a lock of the group, and
// eglMakeCurrent under one lock of the process, as the package's
// make-current lock: the native driver held back the way the package's
// locking holds the desktop driver back, for a ceiling of the package's
// rate. Only calls whose desktop work the package does under the lock are
// taken (the draw, uploads, object creation and deletion, texture and
// buffer bindings); the clear, the read-back, flushes and waits are not.
// Prints "lib <libEGL path>", then "iterations <n> seconds <s> rate <per
// second>" and "worker cpu <ms> per iteration <us>" (the processor time of
// the worker threads alone, user and system, over their loops: steadier
// than the rate where the desktop driver's own threads crowd the machine);
// exits non-zero on
// any wrong pixel, GL or EGL error (and, with --no-error-lines, on any
// ERROR or FATAL line the libraries wrote to the standard error).
#define _GNU_SOURCE 1
#define GL_GLEXT_PROTOTYPES 1
#include "XDisplay.h"
#include "platform/CriticalSection.h"

#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <X11/Xlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <sys/resource.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSize = 8;

const char* const kVertex = "attribute vec2 position;\n"
                            "varying vec2 coordinate;\n"
                            "void main() {\n"
                            "    coordinate = position * 0.5 + 0.5;\n"
                            "    gl_Position = vec4(position, 0.0, 1.0);\n"
                            "}\n";
const char* const kFragment = "precision mediump float;\n"
                              "uniform sampler2D picture;\n"
                              "varying vec2 coordinate;\n"
                              "void main() { gl_FragColor = texture2D(picture, coordinate); }\n";

struct Options {
    int threads = 8;
    int groups = 1;
    std::string es = "mix";
    double seconds = 3;
    bool noErrorLines = false;
    bool serialize = false;
};

// With --serialize: the lock of the calling thread's share group, and the
// process's make-current lock; null otherwise. They are the package's own
// lock type, so that a hand-over here waits as one in the package does.
thread_local platform::CriticalSection* t_groupLock = nullptr;
platform::CriticalSection* g_makeCurrentLock = nullptr;

// Holds the thread's group lock, when serialising, for one call.
class Held {
public:
    Held() : m_lock(t_groupLock)
    {
        if (m_lock)
            m_lock->enter();
    }
    ~Held()
    {
        if (m_lock)
            m_lock->leave();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

private:
    platform::CriticalSection* m_lock;
};

// A call that the package makes under its share group's lock.
#define HELD(call) ([&] { Held held_; return call; }())

EGLBoolean makeCurrent(EGLDisplay display, EGLSurface draw, EGLSurface read, EGLContext context)
{
    if (!g_makeCurrentLock)
        return eglMakeCurrent(display, draw, read, context);
    platform::CriticalSection::Lock lock(*g_makeCurrentLock);
    return eglMakeCurrent(display, draw, read, context);
}

std::atomic<int> failures{0};

void fail(int thread, const char* what, unsigned long detail)
{
    if (failures.fetch_add(1) < 20)
        std::printf("thread %d: %s (0x%lx)\n", thread, what, detail);
}

// A texture handed from one thread of a group to the next.
struct Mailbox {
    std::mutex mutex;
    bool full = false;
    GLuint texture = 0;
    GLsync fence = nullptr;
    unsigned colour = 0;
};

struct Group {
    int version = 3;
    EGLConfig config = nullptr;
    EGLContext first = EGL_NO_CONTEXT;
    GLuint program = 0;
    // Taken by the calls that the package makes under the group's lock
    // (--serialize).
    platform::CriticalSection lock;
};

struct Shared {
    EGLDisplay display = EGL_NO_DISPLAY;
    Options options;
    std::vector<Group> groups;
    std::vector<Mailbox> mailboxes;
    std::atomic<bool> stop{false};
    std::atomic<long> iterations{0};
    // Microseconds of processor time the workers spent in their loops.
    std::atomic<long> workerMicroseconds{0};
};

long threadMicroseconds()
{
    rusage usage{};
    if (getrusage(RUSAGE_THREAD, &usage) != 0)
        return 0;
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000L + usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
}

unsigned colourOf(int thread, long iteration)
{
    // Every channel moves, none is 0 or 255 for long.
    const unsigned r = static_cast<unsigned>(thread * 37 + iteration * 11) % 251 + 2;
    const unsigned g = static_cast<unsigned>(thread * 91 + iteration * 7) % 241 + 5;
    const unsigned b = static_cast<unsigned>(thread * 13 + iteration * 3) % 239 + 9;
    return r | g << 8 | b << 16 | 0xFFu << 24;
}

GLuint makeProgram()
{
    auto shader = [](GLenum type, const char* source) {
        GLuint s = glCreateShader(type);
        glShaderSource(s, 1, &source, nullptr);
        glCompileShader(s);
        return s;
    };
    GLuint program = glCreateProgram();
    GLuint vertex = shader(GL_VERTEX_SHADER, kVertex);
    GLuint fragment = shader(GL_FRAGMENT_SHADER, kFragment);
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glBindAttribLocation(program, 0, "position");
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
        return 0;
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "picture"), 0);
    glUseProgram(0);
    return program;
}

GLuint filledTexture(int version, unsigned colour)
{
    std::vector<unsigned> texels(4 * 4, colour);
    GLuint texture = 0;
    HELD(glGenTextures(1, &texture));
    HELD(glBindTexture(GL_TEXTURE_2D, texture));
    if (version >= 3) {
        HELD(glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 4, 4));
        HELD(glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, texels.data()));
    } else {
        HELD(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data()));
    }
    HELD(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST));
    HELD(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
    return texture;
}

// Draws the texture over an unsized RGBA render target and reads it back.
bool drawAndCheck(int thread, int version, GLuint program, GLuint texture, unsigned colour)
{
    GLuint target = 0, framebuffer = 0, buffer = 0, array = 0;
    HELD(glGenTextures(1, &target));
    HELD(glBindTexture(GL_TEXTURE_2D, target));
    HELD(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kSize, kSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr));
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    HELD(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0));
    const GLenum status = HELD(glCheckFramebufferStatus(GL_FRAMEBUFFER));
    if (status != GL_FRAMEBUFFER_COMPLETE)
        fail(thread, "framebuffer incomplete", status);

    static const float quad[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    if (version >= 3) {
        // Each context's first vertex array is likely named 1 in all of them.
        HELD(glGenVertexArrays(1, &array));
        glBindVertexArray(array);
    }
    HELD(glGenBuffers(1, &buffer));
    HELD(glBindBuffer(GL_ARRAY_BUFFER, buffer));
    HELD(glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW));
    HELD(glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr));
    HELD(glEnableVertexAttribArray(0));

    glViewport(0, 0, kSize, kSize);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    HELD(glUseProgram(program));
    glActiveTexture(GL_TEXTURE0);
    HELD(glBindTexture(GL_TEXTURE_2D, texture));
    HELD(glDrawArrays(GL_TRIANGLE_STRIP, 0, 4));

    unsigned pixels[kSize * kSize] = {};
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    bool right = true;
    for (unsigned pixel : pixels) {
        if (pixel != colour) {
            fail(thread, "wrong pixel", (static_cast<unsigned long>(pixel) << 32) | colour);
            right = false;
            break;
        }
    }

    HELD(glDisableVertexAttribArray(0));
    HELD(glBindBuffer(GL_ARRAY_BUFFER, 0));
    HELD(glDeleteBuffers(1, &buffer));
    if (version >= 3) {
        glBindVertexArray(0);
        HELD(glDeleteVertexArrays(1, &array));
    }
    HELD(glBindTexture(GL_TEXTURE_2D, 0));
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    HELD(glDeleteFramebuffers(1, &framebuffer));
    HELD(glDeleteTextures(1, &target));
    HELD(glUseProgram(0));
    return right;
}

void work(Shared& shared, int thread)
{
    const int groupIndex = thread % static_cast<int>(shared.groups.size());
    Group& group = shared.groups[groupIndex];
    if (shared.options.serialize)
        t_groupLock = &group.lock;
    const int members = (shared.options.threads - groupIndex + static_cast<int>(shared.groups.size()) - 1) /
                        static_cast<int>(shared.groups.size());
    const int rank = thread / static_cast<int>(shared.groups.size());
    // This thread fills its own mailbox and empties the next member's.
    Mailbox& outbox = shared.mailboxes[thread];
    const int nextRank = (rank + 1) % members;
    Mailbox& inbox = shared.mailboxes[(nextRank * static_cast<int>(shared.groups.size())) + groupIndex];

    const EGLint size[] = {EGL_WIDTH, kSize, EGL_HEIGHT, kSize, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(shared.display, group.config, size);
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, group.version, EGL_NONE};
    EGLContext context = rank == 0 ? group.first
                                   : eglCreateContext(shared.display, group.config, group.first, attributes);
    if (surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT ||
        !makeCurrent(shared.display, surface, surface, context)) {
        fail(thread, "no context", eglGetError());
        return;
    }
    long iteration = 0;
    const long cpuAtStart = threadMicroseconds();
    while (!shared.stop.load(std::memory_order_relaxed)) {
        const unsigned colour = colourOf(thread, iteration);
        GLuint texture = filledTexture(group.version, colour);
        drawAndCheck(thread, group.version, group.program, texture, colour);
        HELD(glDeleteTextures(1, &texture));

        {
            std::lock_guard<std::mutex> lock(outbox.mutex);
            if (!outbox.full) {
                outbox.colour = colourOf(thread + 1000, iteration);
                outbox.texture = filledTexture(group.version, outbox.colour);
                HELD(glBindTexture(GL_TEXTURE_2D, 0));
                if (group.version >= 3) {
                    outbox.fence = HELD(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
                    glFlush();
                } else {
                    glFinish();
                }
                outbox.full = true;
            }
        }
        {
            std::lock_guard<std::mutex> lock(inbox.mutex);
            if (inbox.full) {
                if (inbox.fence) {
                    const GLenum waited = glClientWaitSync(inbox.fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1000000000ull);
                    if (waited != GL_ALREADY_SIGNALED && waited != GL_CONDITION_SATISFIED)
                        fail(thread, "fence not signalled", waited);
                    HELD(glDeleteSync(inbox.fence));
                    inbox.fence = nullptr;
                }
                drawAndCheck(thread, group.version, group.program, inbox.texture, inbox.colour);
                HELD(glDeleteTextures(1, &inbox.texture));
                inbox.full = false;
            }
        }

        const GLenum error = glGetError();
        if (error != GL_NO_ERROR)
            fail(thread, "GL error", error);
        ++iteration;
        shared.iterations.fetch_add(1, std::memory_order_relaxed);
        if (iteration % 16 == 0) {
            // Let go of the context and take it again; now and then remake it.
            if (!makeCurrent(shared.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT))
                fail(thread, "release failed", eglGetError());
            if (rank != 0 && iteration % 64 == 0) {
                eglDestroyContext(shared.display, context);
                context = eglCreateContext(shared.display, group.config, group.first, attributes);
            }
            if (context == EGL_NO_CONTEXT || !makeCurrent(shared.display, surface, surface, context)) {
                fail(thread, "make current failed", eglGetError());
                return;
            }
        }
    }
    shared.workerMicroseconds.fetch_add(threadMicroseconds() - cpuAtStart);
    glFinish();
    makeCurrent(shared.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (rank != 0)
        eglDestroyContext(shared.display, context);
    eglDestroySurface(shared.display, surface);
}

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--threads" && value)
            options.threads = std::atoi(argv[++i]);
        else if (arg == "--groups" && value)
            options.groups = std::atoi(argv[++i]);
        else if (arg == "--es" && value)
            options.es = argv[++i];
        else if (arg == "--seconds" && value)
            options.seconds = std::atof(argv[++i]);
        else if (arg == "--no-error-lines")
            options.noErrorLines = true;
        else if (arg == "--serialize")
            options.serialize = true;
        else
            return false;
    }
    return options.threads > 0 && options.groups > 0 && options.groups <= options.threads &&
           (options.es == "2" || options.es == "3" || options.es == "mix");
}

// The library's log lines go to the standard error: collected in a file,
// so that they can be looked at afterwards.
struct ErrorLines {
    FILE* file = nullptr;
    int saved = -1;

    void start()
    {
        file = std::tmpfile();
        std::fflush(stderr);
        saved = dup(2);
        dup2(fileno(file), 2);
    }

    // The ERROR and FATAL lines, echoed; their count.
    int finish()
    {
        std::fflush(stderr);
        dup2(saved, 2);
        close(saved);
        std::rewind(file);
        char line[1024];
        int count = 0;
        while (std::fgets(line, sizeof line, file)) {
            if (std::strncmp(line, "ERROR", 5) == 0 || std::strncmp(line, "FATAL", 5) == 0) {
                if (count++ < 10)
                    std::printf("log: %s", line);
            }
        }
        std::fclose(file);
        return count;
    }
};

} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Shared shared;
    if (!parse(argc, argv, shared.options)) {
        std::fprintf(stderr,
                     "usage: %s [--threads N] [--groups G] [--es 2|3|mix] [--seconds S] [--no-error-lines]"
                     " [--serialize]\n",
                     argv[0]);
        return 2;
    }
    const Options& options = shared.options;
    static platform::CriticalSection makeCurrentLock;
    if (options.serialize)
        g_makeCurrentLock = &makeCurrentLock;
#ifdef VORN_STRESS_COMPILER_MANAGER_DIR
    // The package compiles shaders with the tests' compiler library unless
    // one is configured; the native side does not look.
    setenv("VORN_EMULATOR_COMPILER_MANAGER_PATH", VORN_STRESS_COMPILER_MANAGER_DIR, 0);
#endif
    if (vorn::test::ensureXDisplay().empty()) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    Dl_info library;
    std::printf("lib %s\n", dladdr(reinterpret_cast<void*>(&eglGetDisplay), &library) && library.dli_fname
                                ? library.dli_fname
                                : "?");
    ErrorLines lines;
    if (options.noErrorLines)
        lines.start();
    if (!XInitThreads())
        return 1;
    Display* x = vorn::test::openXDisplay(nullptr);
    shared.display = eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(x));
    if (!x || shared.display == EGL_NO_DISPLAY || !eglInitialize(shared.display, nullptr, nullptr) ||
        !eglBindAPI(EGL_OPENGL_ES_API)) {
        std::printf("no EGL display\n");
        return 1;
    }
    shared.groups = std::vector<Group>(options.groups);
    shared.mailboxes = std::vector<Mailbox>(options.threads);
    for (int g = 0; g < options.groups; ++g) {
        Group& group = shared.groups[g];
        group.version = options.es == "2" ? 2 : options.es == "3" ? 3 : (g % 2 ? 2 : 3);
        const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                                           group.version == 3 ? 0x40 /* ES3_BIT */ : EGL_OPENGL_ES2_BIT,
                                           EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                           EGL_NONE};
        EGLint count = 0;
        const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, group.version, EGL_NONE};
        const EGLint size[] = {EGL_WIDTH, kSize, EGL_HEIGHT, kSize, EGL_NONE};
        EGLSurface surface = EGL_NO_SURFACE;
        if (!eglChooseConfig(shared.display, configAttributes, &group.config, 1, &count) || count < 1 ||
            (group.first = eglCreateContext(shared.display, group.config, EGL_NO_CONTEXT, contextAttributes)) ==
                EGL_NO_CONTEXT ||
            (surface = eglCreatePbufferSurface(shared.display, group.config, size)) == EGL_NO_SURFACE ||
            !eglMakeCurrent(shared.display, surface, surface, group.first) || !(group.program = makeProgram())) {
            std::printf("group %d: no ES %d context or program (0x%x)\n", g, group.version, eglGetError());
            return 1;
        }
        eglMakeCurrent(shared.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroySurface(shared.display, surface);
    }

    std::vector<std::thread> threads;
    const auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < options.threads; ++t)
        threads.emplace_back(work, std::ref(shared), t);
    std::this_thread::sleep_for(std::chrono::duration<double>(options.seconds));
    shared.stop = true;
    for (std::thread& thread : threads)
        thread.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // The leftovers in the mailboxes go with the first contexts.
    for (Group& group : shared.groups) {
        eglMakeCurrent(shared.display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(shared.display, group.first);
    }
    eglTerminate(shared.display);
    int errorLines = 0;
    if (options.noErrorLines)
        errorLines = lines.finish();
    const long iterations = shared.iterations.load();
    std::printf("iterations %ld seconds %.3f rate %.1f\n", iterations, seconds, iterations / seconds);
    const long worker = shared.workerMicroseconds.load();
    std::printf("worker cpu %.1f per iteration %.1f\n", worker / 1000.0,
                iterations > 0 ? double(worker) / double(iterations) : 0.0);
    if (errorLines)
        std::printf("%d ERROR or FATAL lines\n", errorLines);
    if (iterations < options.threads)
        std::printf("some thread did not finish one iteration\n");
    return failures.load() == 0 && errorLines == 0 && iterations >= options.threads ? 0 : 1;
}
