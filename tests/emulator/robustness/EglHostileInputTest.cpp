// Garbage and stale handles, null out-pointers, odd sizes and hostile
// attribute lists at every exported EGL function: no crash, the failure
// value, and the error of the first failing check (display, then
// configuration, surface or context, then the arguments).
#include "RobustnessSupport.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace robustness {
namespace {

// Out-values start at this number, so a refused call that still writes its output is noticed.
const EGLint UNTOUCHED = -777;

// Handle values no EGL object ever has: never issued, freed heap, stack.
std::vector<std::pair<std::string, void*>> foreignHandles()
{
    // Static storage keeps this address readable after the function returns, so the "static" entry
    // points at real memory that holds no EGL object.
    static int onStack;
    // Only the address is kept. Nothing here reads the block after it is freed; the library has to
    // reject the value without trusting what it points to.
    void* freed = std::malloc(64);
    std::free(freed);
    return {
        {"small integer", reinterpret_cast<void*>(uintptr_t(0xfffff))},
        {"deadbeef", reinterpret_cast<void*>(uintptr_t(0xdeadbeef))},
        {"all ones", reinterpret_cast<void*>(~uintptr_t(0))},
        {"freed heap", freed},
        {"static", &onStack},
    };
}

// ---- display

// Each entry calls one function with the given display and the valid
// objects of the setup; true when it returned its failure value and left
// every output alone.
struct DisplayCall {
    const char* name;
    // The lambdas in the table capture nothing, so they convert to plain function pointers and
    // everything they need must come in through Env.
    bool (*call)(EGLDisplay, Env&);
};

// Every argument apart from the display is valid or would only be looked at later, so the error
// that comes back must be that of the display check. eglInitialize and eglTerminate are not in the
// table because they answer differently for terminated and uninitialized displays; their callers
// check them one by one.
const DisplayCall DISPLAY_CALLS[] = {
    {"eglQueryString", [](EGLDisplay d, Env&) { return eglQueryString(d, EGL_VENDOR) == nullptr; }},
    {"eglGetConfigs",
     [](EGLDisplay d, Env&) {
         // The array starts as null so that a configuration written in spite of the refusal shows
         // up in the first slot, just as a written count shows up in n.
         EGLConfig configs[2] = {nullptr, nullptr};
         EGLint n = UNTOUCHED;
         return !eglGetConfigs(d, configs, 2, &n) && n == UNTOUCHED && configs[0] == nullptr;
     }},
    {"eglChooseConfig",
     [](EGLDisplay d, Env&) {
         EGLConfig configs[2] = {nullptr, nullptr};
         EGLint n = UNTOUCHED;
         const EGLint attributes[] = {EGL_RED_SIZE, 1, EGL_NONE};
         return !eglChooseConfig(d, attributes, configs, 2, &n) && n == UNTOUCHED && configs[0] == nullptr;
     }},
    {"eglGetConfigAttrib",
     [](EGLDisplay d, Env& e) {
         EGLint v = UNTOUCHED;
         return !eglGetConfigAttrib(d, e.config, EGL_RED_SIZE, &v) && v == UNTOUCHED;
     }},
    {"eglCreateWindowSurface",
     [](EGLDisplay d, Env& e) { return eglCreateWindowSurface(d, e.config, e.window, nullptr) == EGL_NO_SURFACE; }},
    {"eglCreatePixmapSurface",
     [](EGLDisplay d, Env& e) { return eglCreatePixmapSurface(d, e.config, e.pixmap, nullptr) == EGL_NO_SURFACE; }},
    {"eglCreatePbufferSurface",
     [](EGLDisplay d, Env& e) { return eglCreatePbufferSurface(d, e.config, nullptr) == EGL_NO_SURFACE; }},
    {"eglDestroySurface", [](EGLDisplay d, Env& e) { return !eglDestroySurface(d, e.pbuffer); }},
    {"eglQuerySurface",
     [](EGLDisplay d, Env& e) {
         EGLint v = UNTOUCHED;
         return !eglQuerySurface(d, e.pbuffer, EGL_WIDTH, &v) && v == UNTOUCHED;
     }},
    {"eglSurfaceAttrib", [](EGLDisplay d, Env& e) { return !eglSurfaceAttrib(d, e.pbuffer, EGL_MIPMAP_LEVEL, 0); }},
    {"eglBindTexImage", [](EGLDisplay d, Env& e) { return !eglBindTexImage(d, e.pbuffer, EGL_BACK_BUFFER); }},
    {"eglReleaseTexImage", [](EGLDisplay d, Env& e) { return !eglReleaseTexImage(d, e.pbuffer, EGL_BACK_BUFFER); }},
    {"eglSwapBuffers", [](EGLDisplay d, Env& e) { return !eglSwapBuffers(d, e.pbuffer); }},
    {"eglCopyBuffers", [](EGLDisplay d, Env& e) { return !eglCopyBuffers(d, e.pbuffer, e.pixmap); }},
    {"eglSwapInterval", [](EGLDisplay d, Env&) { return !eglSwapInterval(d, 1); }},
    {"eglCreateContext",
     [](EGLDisplay d, Env& e) { return makeContext(d, e.config, 2) == EGL_NO_CONTEXT; }},
    {"eglDestroyContext", [](EGLDisplay d, Env& e) { return !eglDestroyContext(d, e.context); }},
    {"eglQueryContext",
     [](EGLDisplay d, Env& e) {
         EGLint v = UNTOUCHED;
         return !eglQueryContext(d, e.context, EGL_CONFIG_ID, &v) && v == UNTOUCHED;
     }},
    {"eglMakeCurrent", [](EGLDisplay d, Env& e) { return !eglMakeCurrent(d, e.pbuffer, e.pbuffer, e.context); }},
    {"eglMakeCurrent release", [](EGLDisplay d, Env&) {
         // Releasing the current context needs no surface or context, yet a bad display must still
         // be refused.
         return !eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
     }},
    {"eglCreateImageKHR",
     [](EGLDisplay d, Env& e) {
         // 1 need not name an existing texture: the display has to be refused before the client
         // buffer matters.
         return eglCreateImageKHR(d, e.context, EGL_GL_TEXTURE_2D_KHR, reinterpret_cast<EGLClientBuffer>(1),
                                  nullptr) == EGL_NO_IMAGE_KHR;
     }},
    {"eglDestroyImageKHR",
     [](EGLDisplay d, Env&) { return !eglDestroyImageKHR(d, reinterpret_cast<EGLImageKHR>(uintptr_t(0x1234))); }},
    {"eglCreateImage",
     [](EGLDisplay d, Env& e) {
         return eglCreateImage(d, e.context, EGL_GL_TEXTURE_2D, reinterpret_cast<EGLClientBuffer>(1), nullptr) ==
                EGL_NO_IMAGE;
     }},
    {"eglDestroyImage",
     [](EGLDisplay d, Env&) { return !eglDestroyImage(d, reinterpret_cast<EGLImage>(uintptr_t(0x1234))); }},
};

// The setup's objects outlive every refused call made on them.
void expectSetupIntact(Env& env, Checks& checks)
{
    // The setup's pbuffer is 8 wide, so both the call and the value it returns are checked;
    // starting at 0 keeps an unwritten result from passing.
    EGLint width = 0;
    checks.accepted("pbuffer still queryable", eglQuerySurface(env.dpy, env.pbuffer, EGL_WIDTH, &width) && width == 8);
    // Making the pair current proves more than a query does: the surface, the context and their
    // match must all still work.
    checks.accepted("context still current-able", eglMakeCurrent(env.dpy, env.pbuffer, env.pbuffer, env.context));
    // Releases what the line above made current, so the check itself leaves no current context
    // behind.
    checks.accepted("context released", eglMakeCurrent(env.dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
}

// Runs the whole table against one bad display. The kind only goes into the message, while the
// error is a parameter because an uninitialized display is refused with EGL_NOT_INITIALIZED and
// the other kinds with EGL_BAD_DISPLAY.
void refuseDisplay(Checks& checks, Env& env, const std::string& kind, EGLDisplay dpy, EGLint error)
{
    for (const DisplayCall& call : DISPLAY_CALLS)
        checks.refused(std::string(call.name) + " with " + kind + " display", call.call(dpy, env), error);
}

void badDisplays(Env& env, Checks& checks)
{
    for (const auto& handle : foreignHandles()) {
        refuseDisplay(checks, env, handle.first, handle.second, EGL_BAD_DISPLAY);
        // The versions are declared inside the loop, so each handle starts with fresh markers and
        // a write caused by one handle cannot hide behind another.
        EGLint major = UNTOUCHED, minor = UNTOUCHED;
        checks.refused("eglInitialize with " + handle.first + " display",
                       !eglInitialize(handle.second, &major, &minor) && major == UNTOUCHED && minor == UNTOUCHED,
                       EGL_BAD_DISPLAY);
        checks.refused("eglTerminate with " + handle.first + " display", !eglTerminate(handle.second),
                       EGL_BAD_DISPLAY);
    }
    // EGL_NO_DISPLAY is tried apart from the foreign handles because it is a defined EGL value and
    // not garbage; the expected error is the same.
    refuseDisplay(checks, env, "no", EGL_NO_DISPLAY, EGL_BAD_DISPLAY);
    checks.refused("eglInitialize(EGL_NO_DISPLAY)", !eglInitialize(EGL_NO_DISPLAY, nullptr, nullptr),
                   EGL_BAD_DISPLAY);
    checks.refused("eglTerminate(EGL_NO_DISPLAY)", !eglTerminate(EGL_NO_DISPLAY), EGL_BAD_DISPLAY);
    // A handle next to a real one, never issued.
    EGLDisplay near = reinterpret_cast<EGLDisplay>(reinterpret_cast<uintptr_t>(env.dpy) + 1000);
    // This value is close to a real handle, so a lookup that only tests whether a handle lies in a
    // plausible range would let it through.
    refuseDisplay(checks, env, "never issued", near, EGL_BAD_DISPLAY);
    expectSetupIntact(env, checks);
}

void uninitializedAndTerminatedDisplays(Env& env, Checks& checks)
{
    ::Display* other = openUnderAnotherName(env.x);
    checks.expect(other != nullptr, "second X connection");
    // Stops here because a null native display asks eglGetDisplay for the default display, and the
    // checks below would then test something else.
    if (other == nullptr)
        return;

    // Asked for through the second connection so that terminating it leaves env.dpy, which the
    // final check still needs, untouched.
    EGLDisplay terminated = eglGetDisplay(other);
    // The && chain fixes the order: the handle must be new and different from the setup's, then be
    // initialized, and only then be terminated.
    checks.accepted("display to terminate", terminated != EGL_NO_DISPLAY && terminated != env.dpy &&
                                                eglInitialize(terminated, nullptr, nullptr) &&
                                                eglTerminate(terminated));
    refuseDisplay(checks, env, "terminated", terminated, EGL_BAD_DISPLAY);
    // Termination is final for a handle. It cannot be brought back by initializing it again, and
    // the error is EGL_BAD_DISPLAY, as for a handle that was never issued.
    checks.refused("eglInitialize with terminated display", !eglInitialize(terminated, nullptr, nullptr),
                   EGL_BAD_DISPLAY);
    // Terminating twice is allowed, in contrast to every other call made on this handle above.
    checks.accepted("second eglTerminate", eglTerminate(terminated));

    // The same connection yields a new handle after the termination, and this one is deliberately
    // left uninitialized.
    EGLDisplay uninitialized = eglGetDisplay(other);
    checks.accepted("uninitialized display", uninitialized != EGL_NO_DISPLAY && uninitialized != terminated);
    // The handle is genuine this time, so the calls must tell "not initialized yet" apart from "no
    // such display".
    refuseDisplay(checks, env, "uninitialized", uninitialized, EGL_NOT_INITIALIZED);
    // Comes after the table because it ends the life of the handle, which the table needs in its
    // uninitialized state.
    checks.accepted("eglTerminate of an uninitialized display", eglTerminate(uninitialized));
    expectSetupIntact(env, checks);
}

// ---- configurations

struct ConfigCall {
    // Same pattern as DisplayCall, but the display is always env.dpy and the handle under test is
    // the second argument.
    const char* name;
    bool (*call)(Env&, EGLConfig);
};

// These calls take a configuration. The display is valid, so the check gets past it, and the
// native window and pixmap are valid too, so a refusal can only be about the configuration.
const ConfigCall CONFIG_CALLS[] = {
    {"eglGetConfigAttrib",
     [](Env& e, EGLConfig c) {
         EGLint v = UNTOUCHED;
         return !eglGetConfigAttrib(e.dpy, c, EGL_RED_SIZE, &v) && v == UNTOUCHED;
     }},
    {"eglCreateWindowSurface",
     [](Env& e, EGLConfig c) { return eglCreateWindowSurface(e.dpy, c, e.window, nullptr) == EGL_NO_SURFACE; }},
    {"eglCreatePixmapSurface",
     [](Env& e, EGLConfig c) { return eglCreatePixmapSurface(e.dpy, c, e.pixmap, nullptr) == EGL_NO_SURFACE; }},
    {"eglCreatePbufferSurface",
     [](Env& e, EGLConfig c) { return eglCreatePbufferSurface(e.dpy, c, nullptr) == EGL_NO_SURFACE; }},
    {"eglCreateContext", [](Env& e, EGLConfig c) { return makeContext(e.dpy, c, 2) == EGL_NO_CONTEXT; }},
};

void badConfigs(Env& env, Checks& checks)
{
    // Adds null and live handles of other kinds to the five foreign ones. A surface or a context
    // is a real object of this display and must still not pass for a configuration. Eight handles
    // times five calls make 40 checks.
    auto handles = foreignHandles();
    handles.push_back({"null", nullptr});
    handles.push_back({"surface", env.pbuffer});
    handles.push_back({"context", env.context});
    // Configuration handles are positions in the server's list, the same
    // for every display of one server, so another display's are valid here.
    for (const auto& handle : handles)
        for (const ConfigCall& call : CONFIG_CALLS)
            checks.refused(std::string(call.name) + " with " + handle.first + " configuration",
                           call.call(env, handle.second), EGL_BAD_CONFIG);
    expectSetupIntact(env, checks);
}

// ---- surfaces

struct SurfaceCall {
    const char* name;
    // The surface under test takes one argument position; the other arguments come from the setup
    // and are valid.
    bool (*call)(Env&, EGLSurface);
    bool noSurfaceMeansNone; // EGL_NO_SURFACE is a legal "none" here
};

// eglMakeCurrent appears twice, with the tested handle once as the draw and once as the read
// surface and the valid pbuffer on the other side, so that each position is proved to be checked
// by itself.
const SurfaceCall SURFACE_CALLS[] = {
    {"eglDestroySurface", [](Env& e, EGLSurface s) { return !eglDestroySurface(e.dpy, s); }, false},
    {"eglQuerySurface",
     [](Env& e, EGLSurface s) {
         EGLint v = UNTOUCHED;
         return !eglQuerySurface(e.dpy, s, EGL_WIDTH, &v) && v == UNTOUCHED;
     },
     false},
    {"eglSurfaceAttrib", [](Env& e, EGLSurface s) { return !eglSurfaceAttrib(e.dpy, s, EGL_MIPMAP_LEVEL, 1); }, false},
    {"eglBindTexImage", [](Env& e, EGLSurface s) { return !eglBindTexImage(e.dpy, s, EGL_BACK_BUFFER); }, false},
    {"eglReleaseTexImage", [](Env& e, EGLSurface s) { return !eglReleaseTexImage(e.dpy, s, EGL_BACK_BUFFER); }, false},
    {"eglSwapBuffers", [](Env& e, EGLSurface s) { return !eglSwapBuffers(e.dpy, s); }, false},
    {"eglCopyBuffers", [](Env& e, EGLSurface s) { return !eglCopyBuffers(e.dpy, s, e.pixmap); }, false},
    {"eglMakeCurrent draw", [](Env& e, EGLSurface s) { return !eglMakeCurrent(e.dpy, s, e.pbuffer, e.context); }, true},
    {"eglMakeCurrent read", [](Env& e, EGLSurface s) { return !eglMakeCurrent(e.dpy, e.pbuffer, s, e.context); }, true},
};

void badSurfaces(Env& env, Checks& checks)
{
    auto handles = foreignHandles();
    // The last field of the table matters for this handle alone: it decides between EGL_BAD_MATCH
    // and EGL_BAD_SURFACE in the loop below.
    handles.push_back({"no", EGL_NO_SURFACE});
    handles.push_back({"context", env.context});
    handles.push_back({"configuration", env.config});
    // A surface that was once valid on this very display, unlike the foreign handles. It is
    // destroyed before the loop so that its handle is stale for each call in the table.
    EGLSurface destroyed = makePbuffer(env.dpy, env.config);
    checks.accepted("pbuffer to destroy", destroyed != EGL_NO_SURFACE && eglDestroySurface(env.dpy, destroyed));
    handles.push_back({"destroyed", destroyed});
    ::Display* other = openUnderAnotherName(env.x);
    // Each step depends on the one before it. If the connection, the display or the initialization
    // fails, otherSurface ends as EGL_NO_SURFACE and the accepted() check below reports it.
    EGLDisplay otherDpy = other ? eglGetDisplay(other) : EGL_NO_DISPLAY;
    EGLSurface otherSurface = otherDpy != EGL_NO_DISPLAY && eglInitialize(otherDpy, nullptr, nullptr)
                                  ? makePbuffer(otherDpy, chooseConfig(otherDpy))
                                  : EGL_NO_SURFACE;
    checks.accepted("surface of another display", otherSurface != EGL_NO_SURFACE);
    // A live surface, but not one of env.dpy: the handle has to be looked up within the display
    // that was passed in.
    handles.push_back({"other display's", otherSurface});

    // Ten handles meet nine calls. EGL_NO_SURFACE given to "eglMakeCurrent draw" expects
    // EGL_BAD_MATCH, because a context with only one surface is a mismatch; given to
    // eglSwapBuffers it expects EGL_BAD_SURFACE, like the other handles.
    for (const auto& handle : handles)
        for (const SurfaceCall& call : SURFACE_CALLS)
            checks.refused(std::string(call.name) + " with " + handle.first + " surface", call.call(env, handle.second),
                           handle.second == EGL_NO_SURFACE && call.noSurfaceMeansNone ? EGL_BAD_MATCH
                                                                                       : EGL_BAD_SURFACE);
    // The other display's surface is still its own.
    EGLint width = 0;
    // The loop also tried eglDestroySurface on this handle through env.dpy. Querying it through
    // its own display shows that the refused call did not destroy it after all.
    checks.accepted("other display's surface intact", eglQuerySurface(otherDpy, otherSurface, EGL_WIDTH, &width));
    expectSetupIntact(env, checks);
}

// ---- contexts

struct ContextCall {
    const char* name;
    // The context under test is combined with the setup's valid display, configuration and
    // pbuffer.
    bool (*call)(Env&, EGLContext);
    // Expected error for a live context that belongs to another display. Handles that are no
    // context at all get EGL_BAD_CONTEXT from every call.
    EGLint otherDisplayError;
};

// Sharing is the exception among the four: a context of another display does exist, so as a share
// partner it is a mismatch and not a bad handle, hence EGL_BAD_MATCH.
const ContextCall CONTEXT_CALLS[] = {
    {"eglDestroyContext", [](Env& e, EGLContext c) { return !eglDestroyContext(e.dpy, c); }, EGL_BAD_CONTEXT},
    {"eglQueryContext",
     [](Env& e, EGLContext c) {
         EGLint v = UNTOUCHED;
         return !eglQueryContext(e.dpy, c, EGL_CONFIG_ID, &v) && v == UNTOUCHED;
     },
     EGL_BAD_CONTEXT},
    {"eglMakeCurrent", [](Env& e, EGLContext c) { return !eglMakeCurrent(e.dpy, e.pbuffer, e.pbuffer, c); },
     EGL_BAD_CONTEXT},
    {"eglCreateContext share",
     [](Env& e, EGLContext c) {
         // A request that is valid without a share context, which leaves the share argument as the
         // only possible reason for the refusal.
         const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
         return eglCreateContext(e.dpy, e.config, c, attributes) == EGL_NO_CONTEXT;
     },
     EGL_BAD_MATCH},
};

void badContexts(Env& env, Checks& checks)
{
    // EGL_NO_CONTEXT is not added here because it is legal as a share context, where it means no
    // sharing. The two calls that must refuse it are checked after the loop.
    auto handles = foreignHandles();
    handles.push_back({"surface", env.pbuffer});
    handles.push_back({"configuration", env.config});
    // Created and destroyed on this display, so the value was a genuine context handle until just
    // before the loop.
    EGLContext destroyed = makeContext(env.dpy, env.config, 2);
    checks.accepted("context to destroy", destroyed != EGL_NO_CONTEXT && eglDestroyContext(env.dpy, destroyed));
    handles.push_back({"destroyed", destroyed});
    for (const auto& handle : handles)
        for (const ContextCall& call : CONTEXT_CALLS)
            checks.refused(std::string(call.name) + " with " + handle.first + " context",
                           call.call(env, handle.second), EGL_BAD_CONTEXT);
    checks.refused("eglDestroyContext(EGL_NO_CONTEXT)", !eglDestroyContext(env.dpy, EGL_NO_CONTEXT), EGL_BAD_CONTEXT);
    // Marks the output of the refused query. The same variable takes the result of the accepted
    // query near the end, so it must be checked for being untouched first.
    EGLint v = UNTOUCHED;
    checks.refused("eglQueryContext(EGL_NO_CONTEXT)",
                   !eglQueryContext(env.dpy, EGL_NO_CONTEXT, EGL_CONFIG_ID, &v) && v == UNTOUCHED, EGL_BAD_CONTEXT);

    ::Display* other = openUnderAnotherName(env.x);
    // Same guarded chain as for surfaces: any failed step ends in EGL_NO_CONTEXT, which the check
    // below reports before the handle is used.
    EGLDisplay otherDpy = other ? eglGetDisplay(other) : EGL_NO_DISPLAY;
    EGLContext otherContext = otherDpy != EGL_NO_DISPLAY && eglInitialize(otherDpy, nullptr, nullptr)
                                  ? makeContext(otherDpy, chooseConfig(otherDpy), 2)
                                  : EGL_NO_CONTEXT;
    checks.accepted("context of another display", otherContext != EGL_NO_CONTEXT);
    // The expected error comes from the table this time, since the calls do not agree on how to
    // refuse a context that lives elsewhere.
    for (const ContextCall& call : CONTEXT_CALLS)
        checks.refused(std::string(call.name) + " with other display's context", call.call(env, otherContext),
                       call.otherDisplayError);
    // Shows that the eglDestroyContext attempt through the wrong display left the context alive.
    checks.accepted("other display's context intact", eglQueryContext(otherDpy, otherContext, EGL_CONFIG_ID, &v));
    expectSetupIntact(env, checks);
}

// ---- null out-pointers, sizes and bad names

void nullPointersAndSizes(Env& env, Checks& checks)
{
    // The array and the count are shared by many checks below. The refused calls must come first:
    // they rely on both being unwritten, and the first accepted call overwrites n.
    EGLConfig configs[4] = {nullptr, nullptr, nullptr, nullptr};
    EGLint n = UNTOUCHED;
    checks.refused("eglGetConfigs null count", !eglGetConfigs(env.dpy, configs, 4, nullptr) && configs[0] == nullptr,
                   EGL_BAD_PARAMETER);
    // A null array is legal in itself, as it asks for the number only, but then the count pointer
    // is the only output and cannot be missing as well.
    checks.refused("eglGetConfigs null count and array", !eglGetConfigs(env.dpy, nullptr, 0, nullptr),
                   EGL_BAD_PARAMETER);
    // INT_MIN joins -1 because it has no positive counterpart, so code that negates or subtracts
    // sizes goes wrong there. A negative size is refused even with a null array, where a positive
    // size would not limit anything.
    for (EGLint size : {-1, INT_MIN}) {
        const std::string s = std::to_string(size);
        checks.refused("eglGetConfigs size " + s, !eglGetConfigs(env.dpy, configs, size, &n) && n == UNTOUCHED,
                       EGL_BAD_PARAMETER);
        checks.refused("eglGetConfigs null array, size " + s,
                       !eglGetConfigs(env.dpy, nullptr, size, &n) && n == UNTOUCHED, EGL_BAD_PARAMETER);
        checks.refused("eglChooseConfig size " + s,
                       !eglChooseConfig(env.dpy, nullptr, configs, size, &n) && n == UNTOUCHED, EGL_BAD_PARAMETER);
    }
    checks.refused("eglChooseConfig null count", !eglChooseConfig(env.dpy, nullptr, configs, 4, nullptr),
                   EGL_BAD_PARAMETER);
    // Size 0 with a real array is not a request for the total: it means room for none, so the
    // count is 0 and the array stays null.
    checks.accepted("eglGetConfigs size 0", eglGetConfigs(env.dpy, configs, 0, &n) && n == 0 && configs[0] == nullptr);
    checks.accepted("eglChooseConfig size 0",
                    eglChooseConfig(env.dpy, nullptr, configs, 0, &n) && n == 0 && configs[0] == nullptr);
    // A huge size with a null array only counts.
    EGLint total = 0;
    // With a null array the same size 0 returns the full number, which then serves as the
    // reference for the checks that follow.
    checks.accepted("eglGetConfigs count", eglGetConfigs(env.dpy, nullptr, 0, &total) && total > 0);
    checks.accepted("eglGetConfigs null array, huge size",
                    eglGetConfigs(env.dpy, nullptr, INT_MAX, &n) && n == total);
    // Only success is required here. A null attribute list stands for the default criteria, which
    // may select fewer configurations than the total.
    checks.accepted("eglChooseConfig null array, huge size", eglChooseConfig(env.dpy, nullptr, nullptr, INT_MAX, &n));
    // A size below the number of configurations writes only that many.
    EGLConfig guarded[3] = {nullptr, nullptr, nullptr};
    // The third slot is a guard: it must stay null although the array has room for it. std::min
    // covers a server with a single configuration, where n is 1 and not 2.
    checks.accepted("eglGetConfigs size 2", eglGetConfigs(env.dpy, guarded, 2, &n) && n == std::min(2, total) &&
                                                guarded[2] == nullptr);

    checks.refused("eglGetConfigAttrib null value", !eglGetConfigAttrib(env.dpy, env.config, EGL_RED_SIZE, nullptr),
                   EGL_BAD_PARAMETER);
    // The attribute is checked before the pointer, and for surfaces the other way round.
    checks.refused("eglGetConfigAttrib bad attribute, null value",
                   !eglGetConfigAttrib(env.dpy, env.config, 0x1234, nullptr), EGL_BAD_ATTRIBUTE);
    // Both arguments are wrong, and the error shows which one is looked at first:
    // EGL_BAD_PARAMETER for the pointer here, EGL_BAD_ATTRIBUTE for the attribute in the call
    // above.
    checks.refused("eglQuerySurface null value, bad attribute", !eglQuerySurface(env.dpy, env.pbuffer, 0x1234, nullptr),
                   EGL_BAD_PARAMETER);
    checks.refused("eglQuerySurface null value", !eglQuerySurface(env.dpy, env.pbuffer, EGL_WIDTH, nullptr),
                   EGL_BAD_PARAMETER);
    checks.refused("eglQueryContext null value", !eglQueryContext(env.dpy, env.context, EGL_CONFIG_ID, nullptr),
                   EGL_BAD_PARAMETER);
    // The display is already initialized; initializing it again succeeds, and the version pointers
    // are optional.
    checks.accepted("eglInitialize null version pointers", eglInitialize(env.dpy, nullptr, nullptr));
    EGLint major = 0;
    // Each version pointer is optional on its own, so the major number must be written even though
    // the minor one has nowhere to go.
    checks.accepted("eglInitialize null minor only", eglInitialize(env.dpy, &major, nullptr) && major == 1);
    // A null name is an error, while an unknown name, in the checks below, returns null as a
    // normal answer.
    checks.refused("eglGetProcAddress(null)", eglGetProcAddress(nullptr) == nullptr, EGL_BAD_PARAMETER);
    checks.accepted("eglGetProcAddress of an unknown name", eglGetProcAddress("eglNoSuchFunction") == nullptr);
    checks.accepted("eglGetProcAddress of an empty name", eglGetProcAddress("") == nullptr);
    // 100007 characters that begin with the name of a real function: comparing only a prefix would
    // find glClear, and copying into a fixed buffer would overrun it.
    const std::string longName = "glClear" + std::string(100000, 'x');
    checks.accepted("eglGetProcAddress of a long name", eglGetProcAddress(longName.c_str()) == nullptr);

    // Besides extreme numbers, the list holds EGL_NONE, which ends attribute lists, and
    // EGL_MATCH_NATIVE_PIXMAP, which is valid when choosing a configuration but cannot be queried.
    for (EGLint attribute : {0, -1, INT_MAX, INT_MIN, EGL_NONE, EGL_MATCH_NATIVE_PIXMAP}) {
        const std::string a = std::to_string(attribute);
        EGLint v = UNTOUCHED;
        checks.refused("eglGetConfigAttrib attribute " + a,
                       !eglGetConfigAttrib(env.dpy, env.config, attribute, &v) && v == UNTOUCHED, EGL_BAD_ATTRIBUTE);
        checks.refused("eglQuerySurface attribute " + a,
                       !eglQuerySurface(env.dpy, env.pbuffer, attribute, &v) && v == UNTOUCHED, EGL_BAD_ATTRIBUTE);
        checks.refused("eglQueryContext attribute " + a,
                       !eglQueryContext(env.dpy, env.context, attribute, &v) && v == UNTOUCHED, EGL_BAD_ATTRIBUTE);
        checks.refused("eglSurfaceAttrib attribute " + a, !eglSurfaceAttrib(env.dpy, env.pbuffer, attribute, 0),
                       EGL_BAD_ATTRIBUTE);
        // The same numbers now serve as a string name, an API and an engine. These are plain
        // parameters and not attributes, so the error changes to EGL_BAD_PARAMETER.
        checks.refused("eglQueryString name " + a, eglQueryString(env.dpy, attribute) == nullptr, EGL_BAD_PARAMETER);
        checks.refused("eglBindAPI " + a, !eglBindAPI(attribute), EGL_BAD_PARAMETER);
        checks.refused("eglWaitNative " + a, !eglWaitNative(attribute), EGL_BAD_PARAMETER);
        // Without a current context the read/draw selector is not looked at.
        checks.accepted("eglGetCurrentSurface " + a, eglGetCurrentSurface(attribute) == EGL_NO_SURFACE);
    }
    // Here the attribute is known and only the value is odd, so a refused value gives
    // EGL_BAD_MATCH instead of EGL_BAD_ATTRIBUTE.
    for (EGLint value : {0, -1, INT_MAX, INT_MIN, EGL_NONE}) {
        const std::string v = std::to_string(value);
        checks.refused("eglSurfaceAttrib swap behaviour " + v,
                       !eglSurfaceAttrib(env.dpy, env.pbuffer, EGL_SWAP_BEHAVIOR, value), EGL_BAD_MATCH);
        checks.refused("eglSurfaceAttrib multisample resolve " + v,
                       !eglSurfaceAttrib(env.dpy, env.pbuffer, EGL_MULTISAMPLE_RESOLVE, value), EGL_BAD_MATCH);
        // The mipmap level is taken as it comes, even when negative or huge; no range is enforced
        // when it is set.
        checks.accepted("eglSurfaceAttrib mipmap level " + v,
                        eglSurfaceAttrib(env.dpy, env.pbuffer, EGL_MIPMAP_LEVEL, value));
        checks.refused("eglBindTexImage buffer " + v, !eglBindTexImage(env.dpy, env.pbuffer, value), EGL_BAD_MATCH);
        // The missing current context decides, not the interval: 0 would be a sensible value and
        // is refused in the same way.
        checks.refused("eglSwapInterval " + v + " without a context", !eglSwapInterval(env.dpy, value),
                       EGL_BAD_CONTEXT);
    }
    // An exception to the usual order of checks: with no display and an unknown buffer type, the
    // answer is still EGL_BAD_MATCH and not EGL_BAD_DISPLAY.
    checks.refused("eglCreatePbufferFromClientBuffer",
                   eglCreatePbufferFromClientBuffer(EGL_NO_DISPLAY, 0x1234, reinterpret_cast<EGLClientBuffer>(1),
                                                    env.config, nullptr) == EGL_NO_SURFACE,
                   EGL_BAD_MATCH);
}

// ---- native drawables

void badNativeDrawables(Env& env, Checks& checks)
{
    // 0 is X's "None", and the pixmap is a live drawable of the wrong kind. It shows that existing
    // on the server is not enough: the drawable has to be a window.
    const unsigned long garbage[] = {0, 1, 0xdeadbeef, ~0ul, env.pixmap};
    for (unsigned long window : garbage)
        checks.refused("eglCreateWindowSurface window " + std::to_string(window),
                       eglCreateWindowSurface(env.dpy, env.config, window, nullptr) == EGL_NO_SURFACE,
                       EGL_BAD_NATIVE_WINDOW);
    // A window passes for a drawable but is no pixmap: the server refuses it.
    const unsigned long badPixmaps[] = {0, 1, 0xdeadbeef, ~0ul, env.window};
    for (unsigned long pixmap : badPixmaps) {
        checks.refused("eglCreatePixmapSurface pixmap " + std::to_string(pixmap),
                       eglCreatePixmapSurface(env.dpy, env.config, pixmap, nullptr) == EGL_NO_SURFACE,
                       EGL_BAD_NATIVE_PIXMAP);
        // Copying takes any drawable the X server knows, windows included.
        if (pixmap != env.window)
            checks.refused("eglCopyBuffers pixmap " + std::to_string(pixmap),
                           !eglCopyBuffers(env.dpy, env.pbuffer, pixmap), EGL_BAD_NATIVE_PIXMAP);
    }
    // A window that cannot be drawn to does not match any configuration.
    XSetWindowAttributes none;
    // An InputOnly window must have depth 0 and border width 0, or the X server rejects it. The
    // value mask is 0 as well, so no field of the attribute struct is read and it can stay unset.
    Window inputOnly = XCreateWindow(env.x, DefaultRootWindow(env.x), 0, 0, 8, 8, 0, 0, InputOnly, CopyFromParent, 0,
                                     &none);
    // Xlib only queues the request; XSync waits until the server has handled it, so the window
    // exists when EGL looks at it.
    XSync(env.x, False);
    // The window is real, so the error is about the configuration and not EGL_BAD_NATIVE_WINDOW as
    // for the garbage values.
    checks.refused("eglCreateWindowSurface on an input-only window",
                   eglCreateWindowSurface(env.dpy, env.config, inputOnly, nullptr) == EGL_NO_SURFACE, EGL_BAD_MATCH);

    // One surface per native window.
    EGLSurface first = eglCreateWindowSurface(env.dpy, env.config, env.window, nullptr);
    checks.accepted("window surface", first != EGL_NO_SURFACE);
    checks.refused("second surface for the window",
                   eglCreateWindowSurface(env.dpy, env.config, env.window, nullptr) == EGL_NO_SURFACE,
                   EGL_BAD_NATIVE_WINDOW);
    // Frees the window for other surfaces and makes the handle stale for the check that follows.
    checks.accepted("window surface destroyed", eglDestroySurface(env.dpy, first));
    checks.refused("window surface destroyed twice", !eglDestroySurface(env.dpy, first), EGL_BAD_SURFACE);

    // A window that goes away under its surface.
    Window doomed = makeWindow(env.x);
    EGLSurface orphan = eglCreateWindowSurface(env.dpy, env.config, doomed, nullptr);
    checks.accepted("surface over a window to destroy", orphan != EGL_NO_SURFACE);
    XDestroyWindow(env.x, doomed);
    // Without waiting, the server might still know the window when eglMakeCurrent runs, and the
    // expected refusal would depend on timing.
    XSync(env.x, False);
    checks.refused("eglMakeCurrent on a destroyed window",
                   !eglMakeCurrent(env.dpy, orphan, orphan, env.context), EGL_BAD_NATIVE_WINDOW);
    // A failed eglMakeCurrent must not leave the context half bound. The next check needs this
    // too, as it expects the error for a missing context.
    checks.expect(eglGetCurrentContext() == EGL_NO_CONTEXT, "nothing current after the refusal");
    // Two things are wrong, the missing context and the dead window, and the context is the one
    // reported.
    checks.refused("eglSwapBuffers on a destroyed window without a context", !eglSwapBuffers(env.dpy, orphan),
                   EGL_BAD_CONTEXT);
    // The EGL object outlives its native window and must still be destroyable, or it could never
    // be given back.
    checks.accepted("surface of a destroyed window destroyed", eglDestroySurface(env.dpy, orphan));
    expectSetupIntact(env, checks);
}

// ---- attribute lists

enum class Target { CHOOSE_CONFIG, CONTEXT, PBUFFER, WINDOW, PIXMAP };

struct ListCase {
    const char* name;
    // Selects which creating or choosing function attributeLists() hands the list to.
    Target target;
    std::vector<EGLint> list; // EGL_NONE is appended
    EGLint error;             // EGL_SUCCESS: the call succeeds
};

// A long list: the same known pair many times, the last one wins.
std::vector<EGLint> repeated(EGLint attribute, EGLint value, int times, EGLint last)
{
    // repeated(EGL_CONTEXT_CLIENT_VERSION, 7, 5000, 2) has 10002 entries and asks for version 2 in
    // the end. It must succeed although 7 is refused when it comes last, so values can be judged
    // only once the whole list has been read.
    std::vector<EGLint> list;
    for (int i = 0; i < times; ++i) {
        list.push_back(attribute);
        list.push_back(value);
    }
    list.push_back(attribute);
    list.push_back(last);
    return list;
}

// Built once, on first use. The order of the entries carries no meaning, because objects created
// for one case are destroyed before the next.
const std::vector<ListCase>& listCases()
{
    // Some pairs only make sense together. A huge colour size succeeds, as a request nothing can
    // meet selects no configuration and is no error. A huge pbuffer width fails with
    // EGL_BAD_ALLOC, but succeeds with EGL_LARGEST_PBUFFER, which permits a smaller one. EGL_NONE
    // in the value position must be read as a version and refused, not taken as the end of the
    // list.
    static const std::vector<ListCase> cases = {
        {"config unknown key", Target::CHOOSE_CONFIG, {0x1234, 1}, EGL_BAD_ATTRIBUTE},
        {"config unknown key late", Target::CHOOSE_CONFIG, {EGL_RED_SIZE, 1, EGL_GREEN_SIZE, 1, -5, 0}, EGL_BAD_ATTRIBUTE},
        {"config key outside requests", Target::CHOOSE_CONFIG, {EGL_MAX_PBUFFER_WIDTH, 1}, EGL_BAD_ATTRIBUTE},
        {"config huge size", Target::CHOOSE_CONFIG, {EGL_RED_SIZE, INT_MAX}, EGL_SUCCESS},
        {"config bad caveat", Target::CHOOSE_CONFIG, {EGL_CONFIG_CAVEAT, 0x1234}, EGL_BAD_ATTRIBUTE},
        {"config bad surface type", Target::CHOOSE_CONFIG, {EGL_SURFACE_TYPE, INT_MIN}, EGL_BAD_ATTRIBUTE},
        {"config garbage native pixmap", Target::CHOOSE_CONFIG, {EGL_MATCH_NATIVE_PIXMAP, -1}, EGL_SUCCESS},
        {"config garbage id", Target::CHOOSE_CONFIG, {EGL_CONFIG_ID, INT_MIN}, EGL_SUCCESS},
        {"config long repeated list", Target::CHOOSE_CONFIG, repeated(EGL_RED_SIZE, 99, 5000, 1), EGL_SUCCESS},
        {"context unknown key", Target::CONTEXT, {EGL_CONTEXT_CLIENT_VERSION, 2, 0x1234, 0}, EGL_BAD_ATTRIBUTE},
        {"context negative version", Target::CONTEXT, {EGL_CONTEXT_CLIENT_VERSION, -2}, EGL_BAD_MATCH},
        {"context huge version", Target::CONTEXT, {EGL_CONTEXT_CLIENT_VERSION, INT_MAX}, EGL_BAD_MATCH},
        {"context huge minor", Target::CONTEXT, {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_CONTEXT_MINOR_VERSION_KHR, INT_MIN},
         EGL_BAD_MATCH},
        {"context version 1", Target::CONTEXT, {EGL_CONTEXT_CLIENT_VERSION, 1}, EGL_BAD_CONFIG},
        {"context all flags", Target::CONTEXT, {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_CONTEXT_FLAGS_KHR, -1},
         EGL_BAD_ATTRIBUTE},
        {"context forward flag", Target::CONTEXT, {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_CONTEXT_FLAGS_KHR, 2},
         EGL_BAD_ATTRIBUTE},
        {"context debug 2", Target::CONTEXT, {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_CONTEXT_OPENGL_DEBUG, 2},
         EGL_BAD_ATTRIBUTE},
        {"context robust negative", Target::CONTEXT,
         {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_CONTEXT_OPENGL_ROBUST_ACCESS, -1}, EGL_BAD_ATTRIBUTE},
        {"context version given as EGL_NONE", Target::CONTEXT, {EGL_CONTEXT_CLIENT_VERSION, EGL_NONE}, EGL_BAD_MATCH},
        {"context long repeated list", Target::CONTEXT, repeated(EGL_CONTEXT_CLIENT_VERSION, 7, 5000, 2), EGL_SUCCESS},
        {"context repeated ends bad", Target::CONTEXT, repeated(EGL_CONTEXT_CLIENT_VERSION, 2, 50, 7), EGL_BAD_MATCH},
        {"pbuffer unknown key", Target::PBUFFER, {EGL_WIDTH, 4, 0x1234, 4}, EGL_BAD_ATTRIBUTE},
        {"pbuffer negative width", Target::PBUFFER, {EGL_WIDTH, -1}, EGL_BAD_ATTRIBUTE},
        {"pbuffer most negative height", Target::PBUFFER, {EGL_HEIGHT, INT_MIN}, EGL_BAD_ATTRIBUTE},
        {"pbuffer largest 2", Target::PBUFFER, {EGL_LARGEST_PBUFFER, 2}, EGL_BAD_ATTRIBUTE},
        {"pbuffer bad texture format", Target::PBUFFER, {EGL_TEXTURE_FORMAT, 0x1234}, EGL_BAD_ATTRIBUTE},
        {"pbuffer bad texture target", Target::PBUFFER, {EGL_TEXTURE_TARGET, -1}, EGL_BAD_ATTRIBUTE},
        {"pbuffer format without target", Target::PBUFFER, {EGL_TEXTURE_FORMAT, EGL_TEXTURE_RGBA}, EGL_BAD_MATCH},
        {"pbuffer huge size", Target::PBUFFER, {EGL_WIDTH, INT_MAX, EGL_HEIGHT, INT_MAX}, EGL_BAD_ALLOC},
        {"pbuffer huge width", Target::PBUFFER, {EGL_WIDTH, INT_MAX, EGL_HEIGHT, 1}, EGL_BAD_ALLOC},
        {"pbuffer huge width, largest", Target::PBUFFER, {EGL_WIDTH, INT_MAX, EGL_HEIGHT, 1, EGL_LARGEST_PBUFFER, 1},
         EGL_SUCCESS},
        {"pbuffer long repeated list", Target::PBUFFER, repeated(EGL_WIDTH, 100000, 5000, 4), EGL_SUCCESS},
        {"window single buffer", Target::WINDOW, {EGL_RENDER_BUFFER, EGL_SINGLE_BUFFER}, EGL_BAD_ATTRIBUTE},
        {"window garbage render buffer", Target::WINDOW, {EGL_RENDER_BUFFER, INT_MIN}, EGL_BAD_ATTRIBUTE},
        {"window unknown key", Target::WINDOW, {EGL_RENDER_BUFFER, EGL_BACK_BUFFER, EGL_WIDTH, 4}, EGL_BAD_ATTRIBUTE},
        {"window repeated render buffer", Target::WINDOW, repeated(EGL_RENDER_BUFFER, EGL_SINGLE_BUFFER, 500,
                                                                   EGL_BACK_BUFFER),
         EGL_SUCCESS},
        {"pixmap any key", Target::PIXMAP, {EGL_RENDER_BUFFER, EGL_BACK_BUFFER}, EGL_BAD_ATTRIBUTE},
    };
    return cases;
}

void attributeLists(Env& env, Checks& checks)
{
    for (const ListCase& c : listCases()) {
        // A copy, because the cases are constant and the terminator still has to be appended.
        std::vector<EGLint> list = c.list;
        list.push_back(EGL_NONE);
        bool succeeded = false;
        switch (c.target) {
        case Target::CHOOSE_CONFIG: {
            EGLConfig configs[2] = {nullptr, nullptr};
            EGLint n = UNTOUCHED;
            // Room is given for two configurations, so a larger or negative count is counted as a
            // failure even if the call returns true. Zero is fine, since some lists match nothing.
            succeeded = eglChooseConfig(env.dpy, list.data(), configs, 2, &n) && n >= 0 && n <= 2;
            if (!succeeded)
                checks.expect(n == UNTOUCHED, std::string(c.name) + ": count written on failure");
            break;
        }
        case Target::CONTEXT: {
            // No share context and a valid configuration, so the outcome depends on the list
            // alone.
            EGLContext context = eglCreateContext(env.dpy, env.config, EGL_NO_CONTEXT, list.data());
            succeeded = context != EGL_NO_CONTEXT;
            // Cleaning up only after success also keeps the error intact: after a refusal no other
            // EGL call comes before the check of the result.
            if (succeeded)
                eglDestroyContext(env.dpy, context);
            break;
        }
        case Target::PBUFFER: {
            EGLSurface surface = eglCreatePbufferSurface(env.dpy, env.config, list.data());
            succeeded = surface != EGL_NO_SURFACE;
            // Destroyed at once, so that the cases with thousands of entries or odd sizes do not
            // leave pbuffers behind.
            if (succeeded)
                eglDestroySurface(env.dpy, surface);
            break;
        }
        case Target::WINDOW: {
            EGLSurface surface = eglCreateWindowSurface(env.dpy, env.config, env.window, list.data());
            succeeded = surface != EGL_NO_SURFACE;
            // Required for the later window cases: a native window takes one surface at a time,
            // and a leftover one would make them fail with EGL_BAD_NATIVE_WINDOW.
            if (succeeded)
                eglDestroySurface(env.dpy, surface);
            break;
        }
        case Target::PIXMAP:
            // The only pixmap case pairs a known key with a valid value and expects a refusal,
            // because this function accepts no attributes at all.
            succeeded = eglCreatePixmapSurface(env.dpy, env.config, env.pixmap, list.data()) != EGL_NO_SURFACE;
            break;
        }
        // EGL_SUCCESS in the table switches the check from an expected refusal to an expected
        // success.
        if (c.error == EGL_SUCCESS)
            checks.accepted(c.name, succeeded);
        else
            checks.refused(c.name, !succeeded, c.error);
    }
    expectSetupIntact(env, checks);
}

// ---- EGL 1.5 functions the library does not offer: they ignore every
// argument and record nothing.

void unofferedFunctions(Env& env, Checks& checks)
{
    // The setup's own display is added as "valid" to show that even correct arguments change
    // nothing; these functions fail for every handle alike.
    auto handles = foreignHandles();
    handles.push_back({"valid", env.dpy});
    handles.push_back({"no", EGL_NO_DISPLAY});
    // accepted() is used although each call returns its failure value, because these functions
    // must not record an EGL error.
    for (const auto& h : handles) {
        const EGLAttrib garbage[] = {0x1234, -1, EGL_NONE};
        EGLAttrib value = UNTOUCHED;
        // The same value doubles as the sync object, so display and sync are bad together except
        // in the "valid" round, where a display poses as a sync.
        EGLSync sync = reinterpret_cast<EGLSync>(h.second);
        checks.accepted("eglGetPlatformDisplay " + h.first,
                        eglGetPlatformDisplay(0x1234, h.second, garbage) == EGL_NO_DISPLAY);
        checks.accepted("eglCreatePlatformWindowSurface " + h.first,
                        eglCreatePlatformWindowSurface(h.second, h.second, h.second, garbage) == EGL_NO_SURFACE);
        // Null for everything but the display, where the window variant above passes the handle as
        // configuration and window too.
        checks.accepted("eglCreatePlatformPixmapSurface " + h.first,
                        eglCreatePlatformPixmapSurface(h.second, nullptr, nullptr, nullptr) == EGL_NO_SURFACE);
        checks.accepted("eglCreateSync " + h.first, eglCreateSync(h.second, 0x1234, garbage) == EGL_NO_SYNC);
        checks.accepted("eglDestroySync " + h.first, !eglDestroySync(h.second, sync));
        // The timeout is the largest possible one, EGL's "forever": a function that really waited
        // would hang the test. The result 0 is EGL_FALSE and not one of the wait results.
        checks.accepted("eglClientWaitSync " + h.first, eglClientWaitSync(h.second, sync, -1, ~EGLTime(0)) == 0);
        checks.accepted("eglWaitSync " + h.first, !eglWaitSync(h.second, sync, INT_MIN));
        checks.accepted("eglGetSyncAttrib " + h.first,
                        !eglGetSyncAttrib(h.second, sync, EGL_SYNC_STATUS, &value) && value == UNTOUCHED);
        // The output pointer may be null here without an error, unlike in the query functions that
        // are offered.
        checks.accepted("eglGetSyncAttrib null value " + h.first,
                        !eglGetSyncAttrib(h.second, sync, EGL_SYNC_STATUS, nullptr));
    }
}

// Each row becomes a separate test. A new case needs a function taking Env and Checks and a row
// here, nothing else.
const Case CASES[] = {
    {"BadDisplays", badDisplays},
    {"UninitializedAndTerminatedDisplays", uninitializedAndTerminatedDisplays},
    {"BadConfigurations", badConfigs},
    {"BadSurfaces", badSurfaces},
    {"BadContexts", badContexts},
    {"NullPointersSizesAndNames", nullPointersAndSizes},
    {"BadNativeDrawables", badNativeDrawables},
    {"AttributeLists", attributeLists},
    {"UnofferedFunctions", unofferedFunctions},
};

// Holds no state of its own: the objects a case works on reach it through its Env argument.
class EglHostileInput : public ::testing::TestWithParam<Case> {};

TEST_P(EglHostileInput, FailsWithTheRightErrorWithoutCrashing)
{
    // The case is handed over instead of being called here, so the test body contains no EGL call.
    expectCleanChild(GetParam());
}

// The parameters are taken from CASES and the readable test names from caseName, so names in the
// table have to be unique and usable as test names.
INSTANTIATE_TEST_SUITE_P(Egl, EglHostileInput, ::testing::ValuesIn(CASES), caseName);

} // namespace
} // namespace robustness
