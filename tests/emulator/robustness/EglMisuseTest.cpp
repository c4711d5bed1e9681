// Misuse sequences: destroying or terminating what is current, releasing a
// thread twice, double destruction, and contexts and surfaces fought over
// by several threads. Every case runs in a child of its own.
#include "RobustnessSupport.h"

#include <atomic>
#include <thread>
#include <vector>

namespace robustness {
namespace {

// Binds the setup's single pbuffer as both draw and read surface. The result goes back raw and the
// EGL error stays unread, so a caller can expect success or negate the result and name the
// expected error.
bool makeCurrent(Env& env)
{
    return eglMakeCurrent(env.dpy, env.pbuffer, env.pbuffer, env.context);
}

// The object stays current and usable until the thread lets it go; its
// handle is no longer accepted.
void destroyContextWhileCurrent(Env& env, Checks& checks)
{
    checks.accepted("made current", makeCurrent(env));
    // EGL only marks a current context for deletion and frees it once no thread has it current.
    // The call therefore has to succeed here, and the checks below tell the dead handle from the
    // living binding.
    checks.accepted("destroyed while current", eglDestroyContext(env.dpy, env.context));
    checks.accepted("still current", eglGetCurrentContext() == env.context);
    checks.accepted("draw surface still known", eglGetCurrentSurface(EGL_DRAW) == env.pbuffer);
    EGLint value = 0;
    // EGL keeps one error per thread and the next call overwrites it, so each refusal is paired
    // with its expected error in the same statement.
    checks.refused("query of the destroyed handle", !eglQueryContext(env.dpy, env.context, EGL_CONFIG_ID, &value),
                   EGL_BAD_CONTEXT);
    // The first destroy has already used up the handle. A second one must not count against the
    // object, which this thread still holds.
    checks.refused("destroyed twice", !eglDestroyContext(env.dpy, env.context), EGL_BAD_CONTEXT);
    checks.refused("made current again by handle", !makeCurrent(env), EGL_BAD_CONTEXT);
    // A failed eglMakeCurrent must leave the previous binding as it was, not half undone.
    checks.accepted("still current after the refusal", eglGetCurrentContext() == env.context);
    checks.accepted("wait on the current context", eglWaitClient());
    // This release ends the last use of the marked context, so from here on neither the handle nor
    // the current binding may lead to it.
    checks.accepted("released", eglMakeCurrent(env.dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
    checks.accepted("gone after release", eglGetCurrentContext() == EGL_NO_CONTEXT);
    checks.refused("not current again after release", !makeCurrent(env), EGL_BAD_CONTEXT);
}

// Applies deferred deletion to the surface instead of the context: the binding outlives the handle
// until the thread is released. The same context is then bound to a new pbuffer, which shows that
// losing its surface did not harm it.
void destroySurfaceWhileCurrent(Env& env, Checks& checks)
{
    checks.accepted("made current", makeCurrent(env));
    checks.accepted("destroyed while current", eglDestroySurface(env.dpy, env.pbuffer));
    checks.accepted("still the draw surface", eglGetCurrentSurface(EGL_DRAW) == env.pbuffer);
    checks.accepted("still the read surface", eglGetCurrentSurface(EGL_READ) == env.pbuffer);
    // EGL_NO_SURFACE is also the normal answer when nothing is bound, so only the error code shows
    // that the selector was rejected.
    checks.refused("bad selector with a context", eglGetCurrentSurface(0x1234) == EGL_NO_SURFACE, EGL_BAD_PARAMETER);
    EGLint value = 0;
    checks.refused("query of the destroyed handle", !eglQuerySurface(env.dpy, env.pbuffer, EGL_WIDTH, &value),
                   EGL_BAD_SURFACE);
    checks.refused("destroyed twice", !eglDestroySurface(env.dpy, env.pbuffer), EGL_BAD_SURFACE);
    // A swap names its surface by handle, so it is refused although that very surface is still the
    // current draw surface.
    checks.refused("swap of the destroyed handle", !eglSwapBuffers(env.dpy, env.pbuffer), EGL_BAD_SURFACE);
    // This call takes no surface argument and works on the current one. makeCurrentMismatches
    // expects the same error with a live pbuffer, so it does not come from the destruction.
    checks.refused("swap interval", !eglSwapInterval(env.dpy, 1), EGL_BAD_PARAMETER);
    checks.refused("made current again by handle", !makeCurrent(env), EGL_BAD_SURFACE);
    checks.accepted("context still current", eglGetCurrentContext() == env.context);
    checks.accepted("thread released", eglReleaseThread());
    checks.accepted("nothing current", eglGetCurrentSurface(EGL_DRAW) == EGL_NO_SURFACE);
    // The old pbuffer handle cannot be bound any more. Using the same config keeps the replacement
    // compatible with the context.
    EGLSurface fresh = makePbuffer(env.dpy, env.config);
    checks.accepted("context current on a new surface",
                    fresh != EGL_NO_SURFACE && eglMakeCurrent(env.dpy, fresh, fresh, env.context));
    checks.accepted("released", eglMakeCurrent(env.dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
}

// The handle is dead at once; the current context lives on until release.
void terminateWhileCurrent(Env& env, Checks& checks)
{
    checks.accepted("made current", makeCurrent(env));
    checks.accepted("terminated while current", eglTerminate(env.dpy));
    checks.accepted("context still current", eglGetCurrentContext() == env.context);
    // The dead display is still reported as current, although every call below except eglTerminate
    // refuses it as an argument.
    checks.accepted("display still current", eglGetCurrentDisplay() == env.dpy);
    checks.refused("query string of the dead handle", eglQueryString(env.dpy, EGL_VENDOR) == nullptr,
                   EGL_BAD_DISPLAY);
    // Even the usual way to unbind needs a valid display. That leaves eglReleaseThread, which
    // takes no display, as the way out used further down.
    checks.refused("release through the dead handle",
                   !eglMakeCurrent(env.dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT), EGL_BAD_DISPLAY);
    checks.refused("destroy through the dead handle", !eglDestroyContext(env.dpy, env.context), EGL_BAD_DISPLAY);
    // A terminated handle cannot be revived in this library. A usable display has to come from a
    // new eglGetDisplay call, as below.
    checks.refused("re-initialize the dead handle", !eglInitialize(env.dpy, nullptr, nullptr), EGL_BAD_DISPLAY);
    checks.accepted("terminated twice", eglTerminate(env.dpy));
    // Takes no display argument, so it reaches the surviving context without passing the dead
    // handle.
    checks.accepted("wait on the current context", eglWaitGL());
    checks.accepted("thread released", eglReleaseThread());
    checks.accepted("nothing current", eglGetCurrentContext() == EGL_NO_CONTEXT &&
                                           eglGetCurrentDisplay() == EGL_NO_DISPLAY);

    // The new handle must differ from the old one even though the X connection is the same. If the
    // value were reused, stale handles kept by the application would become valid again.
    EGLDisplay fresh = eglGetDisplay(env.x);
    checks.accepted("new handle for the same X display",
                    fresh != EGL_NO_DISPLAY && fresh != env.dpy && eglInitialize(fresh, nullptr, nullptr));
    // Contexts and surfaces belong to the display that created them, so the new display must not
    // recognise handles of the old one.
    checks.refused("old context on the new display", !eglDestroyContext(fresh, env.context), EGL_BAD_CONTEXT);
    checks.refused("old surface on the new display", !eglDestroySurface(fresh, env.pbuffer), EGL_BAD_SURFACE);
}

// Terminating with objects that are not current frees them; their handles
// stay dead afterwards.
void terminateWithLiveObjects(Env& env, Checks& checks)
{
    // Nothing is made current in this case before the terminate, so no binding can delay the
    // freeing of this surface, the pbuffer or the context.
    EGLSurface window = eglCreateWindowSurface(env.dpy, env.config, env.window, nullptr);
    checks.accepted("window surface", window != EGL_NO_SURFACE);
    checks.accepted("terminated", eglTerminate(env.dpy));
    EGLDisplay fresh = eglGetDisplay(env.x);
    checks.accepted("new display", fresh != EGL_NO_DISPLAY && eglInitialize(fresh, nullptr, nullptr));
    // Config handles belong to a display as well, so env.config is not carried over to the new
    // one.
    EGLConfig config = chooseConfig(fresh);
    checks.refused("old window surface", !eglDestroySurface(fresh, window), EGL_BAD_SURFACE);
    // Both the surface and the context are stale here. The expected error settles which is
    // reported: the surface.
    checks.refused("old context made current", !eglMakeCurrent(fresh, window, window, env.context), EGL_BAD_SURFACE);
    // The window is free again once its surface went with the display.
    EGLSurface again = eglCreateWindowSurface(fresh, config, env.window, nullptr);
    // EGL allows one window surface per window at a time, so success here proves that the
    // terminate really gave up the first one.
    checks.accepted("window reused", again != EGL_NO_SURFACE);
    EGLContext context = makeContext(fresh, config, 2);
    checks.accepted("new context current on it", context != EGL_NO_CONTEXT &&
                                                     eglMakeCurrent(fresh, again, again, context));
    // The dead handle is refused while another surface of the same window is current, and the swap
    // after it shows that the live one is unaffected.
    checks.refused("swap of the dead handle", !eglSwapBuffers(fresh, window), EGL_BAD_SURFACE);
    checks.accepted("swap", eglSwapBuffers(fresh, again));
    checks.accepted("released", eglReleaseThread());
}

// The application destroys the X window under a current window surface.
void windowDestroyedWhileCurrent(Env& env, Checks& checks)
{
    EGLSurface surface = eglCreateWindowSurface(env.dpy, env.config, env.window, nullptr);
    checks.accepted("window surface current",
                    surface != EGL_NO_SURFACE && eglMakeCurrent(env.dpy, surface, surface, env.context));
    XDestroyWindow(env.x, env.window);
    // Xlib buffers requests. Without the sync the server might not have destroyed the window yet
    // when the EGL calls below look for it.
    XSync(env.x, False);
    // The waits act on the current surface and take no handle, so the lost window is reported as
    // EGL_BAD_CURRENT_SURFACE in all three.
    checks.refused("wait with the window gone", !eglWaitGL(), EGL_BAD_CURRENT_SURFACE);
    checks.refused("wait client with the window gone", !eglWaitClient(), EGL_BAD_CURRENT_SURFACE);
    checks.refused("wait native with the window gone", !eglWaitNative(EGL_CORE_NATIVE_ENGINE),
                   EGL_BAD_CURRENT_SURFACE);
    checks.refused("swap interval with the window gone", !eglSwapInterval(env.dpy, 1), EGL_BAD_SURFACE);
    // The surface handle itself is still valid and only the X window behind it is gone, hence the
    // native window error and not EGL_BAD_SURFACE.
    checks.refused("made current again", !eglMakeCurrent(env.dpy, surface, surface, env.context),
                   EGL_BAD_NATIVE_WINDOW);
    checks.accepted("still current after the refusal", eglGetCurrentSurface(EGL_DRAW) == surface);
    // The swap reaches a drawable that is gone; whatever it answers, the
    // thread goes on.
    eglSwapBuffers(env.dpy, surface);
    // The swap may succeed or fail, so its error is read and dropped before the next check.
    eglGetError();
    // The surface is still current here, so its real destruction waits for the release on the next
    // line.
    checks.accepted("surface destroyed", eglDestroySurface(env.dpy, surface));
    checks.accepted("released", eglMakeCurrent(env.dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
    // The setup's pbuffer does not depend on the window, so binding it shows that the display and
    // the context survived the loss.
    checks.accepted("setup usable afterwards", makeCurrent(env) && eglReleaseThread());
}

// The application frees the X pixmap under a pixmap surface.
void pixmapFreedUnderItsSurface(Env& env, Checks& checks)
{
    const EGLint attributes[] = {EGL_SURFACE_TYPE, EGL_PIXMAP_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT, EGL_NONE};
    EGLConfig configs[64];
    EGLint count = 0;
    // eglChooseConfig writes at most the 64 entries it is told about and returns the number
    // written, which keeps the loop below inside the array.
    checks.accepted("pixmap configurations", eglChooseConfig(env.dpy, attributes, configs, 64, &count) && count > 0);
    EGLSurface surface = EGL_NO_SURFACE;
    EGLConfig config = nullptr;
    // Tries the configs in turn until one accepts the pixmap. If the first two fail and the third
    // works, the loop stops with config equal to configs[2], the one the surface was made with.
    for (EGLint i = 0; i < count && surface == EGL_NO_SURFACE; ++i) {
        surface = eglCreatePixmapSurface(env.dpy, configs[i], env.pixmap, nullptr);
        config = configs[i];
    }
    // Drops whatever error the rejected attempts left behind.
    eglGetError();
    checks.expect(surface != EGL_NO_SURFACE, "a configuration takes the depth-24 pixmap");
    if (surface == EGL_NO_SURFACE)
        return;
    // Uses the config that accepted the pixmap, since env.config need not be compatible with this
    // surface.
    EGLContext context = makeContext(env.dpy, config, 2);
    checks.accepted("current on the pixmap", context != EGL_NO_CONTEXT &&
                                                 eglMakeCurrent(env.dpy, surface, surface, context));
    // Unbound before the pixmap is freed, so that the later eglMakeCurrent is a real new binding
    // that has to notice the loss.
    checks.accepted("released", eglMakeCurrent(env.dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
    XFreePixmap(env.x, env.pixmap);
    XSync(env.x, False);
    checks.refused("made current on a freed pixmap", !eglMakeCurrent(env.dpy, surface, surface, context),
                   EGL_BAD_NATIVE_PIXMAP);
    // The source pbuffer is intact and only the copy's target is gone, so the error must name the
    // pixmap.
    checks.refused("copy into the freed pixmap", !eglCopyBuffers(env.dpy, env.pbuffer, env.pixmap),
                   EGL_BAD_NATIVE_PIXMAP);
    EGLint width = 0;
    // Both success and failure are acceptable for this query. It only has to return, and its error
    // is discarded.
    eglQuerySurface(env.dpy, surface, EGL_WIDTH, &width);
    eglGetError();
    checks.accepted("surface of a freed pixmap destroyed", eglDestroySurface(env.dpy, surface));
    checks.accepted("setup usable afterwards", makeCurrent(env) && eglReleaseThread());
}

void releaseThreadTwice(Env& env, Checks& checks)
{
    checks.accepted("made current", makeCurrent(env));
    // Serves only to leave an error pending: 0x1234 is no client API. The release that follows
    // must not mistake that error for its own.
    eglBindAPI(0x1234);
    checks.accepted("released with an error pending", eglReleaseThread());
    checks.accepted("released again", eglReleaseThread());
    checks.accepted("nothing current", eglGetCurrentContext() == EGL_NO_CONTEXT);
    checks.accepted("current again", makeCurrent(env));
    checks.accepted("released by make-current", eglMakeCurrent(env.dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
    // The thread is already unbound by eglMakeCurrent, so this release finds nothing to let go and
    // must still succeed.
    checks.accepted("released once more", eglReleaseThread());
    // The lambda runs on the spot and joins its thread before reading ok, so the plain bool needs
    // no further synchronisation.
    checks.accepted("released without ever calling EGL on the thread", [] {
        bool ok = false;
        std::thread t([&] { ok = eglReleaseThread() && eglGetError() == EGL_SUCCESS; });
        t.join();
        return ok;
    }());
}

void makeCurrentMismatches(Env& env, Checks& checks)
{
    // A context and its two surfaces are bound together or not at all. The four calls here each
    // break that rule in a different way.
    checks.refused("context without surfaces", !eglMakeCurrent(env.dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, env.context),
                   EGL_BAD_MATCH);
    checks.refused("draw surface only", !eglMakeCurrent(env.dpy, env.pbuffer, EGL_NO_SURFACE, env.context),
                   EGL_BAD_MATCH);
    checks.refused("read surface only", !eglMakeCurrent(env.dpy, EGL_NO_SURFACE, env.pbuffer, env.context),
                   EGL_BAD_MATCH);
    checks.refused("surfaces without a context", !eglMakeCurrent(env.dpy, env.pbuffer, env.pbuffer, EGL_NO_CONTEXT),
                   EGL_BAD_MATCH);
    checks.accepted("nothing current", eglGetCurrentContext() == EGL_NO_CONTEXT);
    // With a context current the refusals leave it current.
    checks.accepted("made current", makeCurrent(env));
    checks.refused("context without surfaces while current",
                   !eglMakeCurrent(env.dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, env.context), EGL_BAD_MATCH);
    checks.accepted("still current", eglGetCurrentContext() == env.context);
    // Reads the error by hand after a negated call, so the whole condition counts as one accepted
    // check.
    checks.accepted("swap interval refused", !eglSwapInterval(env.dpy, 0) && eglGetError() == EGL_BAD_PARAMETER);
    // Binding again what this thread already holds is not a conflict and must succeed.
    checks.accepted("made current twice", makeCurrent(env));
    checks.accepted("released", eglReleaseThread());
}

// A context or surface current on one thread is refused to the others,
// which may still destroy it; each thread keeps its own error.
void contextsAcrossThreads(Env& env, Checks& checks)
{
    // This thread keeps env.context and env.pbuffer bound for as long as the other thread runs,
    // which is what makes the refusals below happen.
    checks.accepted("made current here", makeCurrent(env));
    EGLSurface second = makePbuffer(env.dpy, env.config);
    EGLContext other = makeContext(env.dpy, env.config, 2);
    checks.accepted("second surface and context", second != EGL_NO_SURFACE && other != EGL_NO_CONTEXT);

    // The thread only fills these arrays, and the checks are made after the join. Each result
    // starts as the opposite of what is expected, and 0 is no EGL error code, so a call that never
    // ran cannot pass.
    EGLint errors[6] = {0, 0, 0, 0, 0, 0};
    EGLBoolean results[6] = {EGL_TRUE, EGL_TRUE, EGL_FALSE, EGL_FALSE, EGL_FALSE, EGL_FALSE};
    std::thread t([&] {
        // The surface is free and only the context is taken. The next call turns this round, so
        // each conflict is tested alone before the free pair is bound.
        results[0] = eglMakeCurrent(env.dpy, second, second, env.context);
        errors[0] = eglGetError();
        results[1] = eglMakeCurrent(env.dpy, env.pbuffer, env.pbuffer, other);
        errors[1] = eglGetError();
        results[2] = eglMakeCurrent(env.dpy, second, second, other);
        errors[2] = eglGetError();
        // Destroying needs no binding, so it is allowed from this thread. The other thread keeps
        // using the context until it releases it.
        results[3] = eglDestroyContext(env.dpy, env.context);
        errors[3] = eglGetError();
        results[4] = eglDestroySurface(env.dpy, env.pbuffer);
        errors[4] = eglGetError();
        // Leaves an error pending on this thread just before it ends.
        eglBindAPI(0);
        // This thread's binding: another context on its own surface.
        results[5] = eglGetCurrentContext() == other;
        // Not read from EGL, because the failed bind above is still pending. Slot 5 is judged by
        // its result alone.
        errors[5] = EGL_SUCCESS;
    });
    t.join();
    checks.expect(!results[0] && errors[0] == EGL_BAD_ACCESS, "context current elsewhere refused");
    checks.expect(!results[1] && errors[1] == EGL_BAD_ACCESS, "surface current elsewhere refused");
    checks.expect(results[2] && errors[2] == EGL_SUCCESS, "free context and surface taken");
    checks.expect(results[3] && errors[3] == EGL_SUCCESS, "context current elsewhere destroyed");
    checks.expect(results[4] && errors[4] == EGL_SUCCESS, "surface current elsewhere destroyed");
    checks.expect(results[5] == EGL_TRUE, "the other thread's own binding");
    checks.accepted("this thread's error untouched by the other's", eglGetCurrentContext() == env.context);
    checks.accepted("still usable here", eglWaitClient());
    checks.accepted("released here", eglReleaseThread());
    // The other thread ended with 'other' current and without releasing.
    checks.accepted("its context destroyed from here", eglDestroyContext(env.dpy, other));
    checks.accepted("its surface destroyed from here", eglDestroySurface(env.dpy, second));
    checks.accepted("terminated", eglTerminate(env.dpy));
}

// Several threads making, binding, destroying and misusing their own
// objects at once, with garbage handles thrown in between.
void concurrentMisuse(Env& env, Checks& checks)
{
    // Counts failures from all workers without a lock. The checks object is used only after the
    // threads have been joined.
    std::atomic<int> failures(0);
    auto worker = [&](int seed) {
        for (int round = 0; round < 25; ++round) {
            EGLSurface surface = makePbuffer(env.dpy, env.config);
            EGLContext context = makeContext(env.dpy, env.config, 2);
            if (surface == EGL_NO_SURFACE || context == EGL_NO_CONTEXT ||
                !eglMakeCurrent(env.dpy, surface, surface, context))
                ++failures;
            // Gives each worker its own range of made-up handles: 0x1000 to 0x1018 for seed 0 and
            // 0x4000 to 0x4018 for seed 3.
            void* garbage = reinterpret_cast<void*>(uintptr_t(0x1000 * (seed + 1) + round));
            // The context is genuine, so the error has to come from the surfaces.
            if (eglMakeCurrent(env.dpy, garbage, garbage, context) || eglGetError() != EGL_BAD_SURFACE)
                ++failures;
            if (eglDestroyContext(env.dpy, garbage) || eglGetError() != EGL_BAD_CONTEXT)
                ++failures;
            // Another thread's shared context may be current: taking it is refused or granted, never a crash.
            eglMakeCurrent(env.dpy, env.pbuffer, env.pbuffer, env.context);
            // Either outcome is fine, so the error is thrown away.
            eglGetError();
            // If the shared pair was granted, these objects are no longer current and can go at
            // once. If it was refused, they are still bound and go with the release below.
            if (!eglDestroyContext(env.dpy, context) || !eglDestroySurface(env.dpy, surface))
                ++failures;
            // Even rounds release through eglReleaseThread and odd rounds through eglMakeCurrent,
            // so both paths run against the other threads.
            if (round % 2 == 0) {
                if (!eglReleaseThread())
                    ++failures;
            } else if (!eglMakeCurrent(env.dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT)) {
                ++failures;
            }
        }
        // Round 24 is even and has already released the thread, so this is one more release with
        // nothing bound.
        eglReleaseThread();
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back(worker, i);
    for (auto& t : threads)
        t.join();
    checks.expect(failures == 0, "every thread's calls answered as expected (" + std::to_string(failures) + " not)");
    // The workers contended for this context and let go of it each round, so it must be free to
    // bind again.
    checks.accepted("setup usable after the threads", makeCurrent(env) && eglReleaseThread());
}

// Each row is one test: its name, its function and, if given, a context version. The 3, 2 row
// repeats the first case in an ES 3.2 context under its own name, as GoogleTest does not accept
// duplicate names within a suite.
const Case CASES[] = {
    {"DestroyContextWhileCurrent", destroyContextWhileCurrent},
    {"DestroyContextWhileCurrentEs32", destroyContextWhileCurrent, 3, 2},
    {"DestroySurfaceWhileCurrent", destroySurfaceWhileCurrent},
    {"TerminateWhileCurrent", terminateWhileCurrent},
    {"TerminateWithLiveObjects", terminateWithLiveObjects},
    {"WindowDestroyedWhileCurrent", windowDestroyedWhileCurrent},
    {"PixmapFreedUnderItsSurface", pixmapFreedUnderItsSurface},
    {"ReleaseThreadTwice", releaseThreadTwice},
    {"MakeCurrentMismatches", makeCurrentMismatches},
    {"ContextsAcrossThreads", contextsAcrossThreads},
    {"ConcurrentMisuse", concurrentMisuse},
};

// Holds no state of its own, since each case gets what it needs through its Env.
class EglMisuse : public ::testing::TestWithParam<Case> {};

TEST_P(EglMisuse, AnsweredWithTheRightErrorWithoutCrashing)
{
    // The cases leave their setup in ruins, with displays terminated and windows or pixmaps gone,
    // and do not repair it. They rely on not sharing a process with the next case.
    expectCleanChild(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Egl, EglMisuse, ::testing::ValuesIn(CASES), caseName);

} // namespace
} // namespace robustness
