#include "checker/checks/gles_and_egl_check.h"

#include <cstdint>

#include "checker/checks/ostream_holder.h"
#include "checker/checks/utils.h"
#include "platform/Shared.h"
#include "platform/SharedLibrary.h"

namespace check {

namespace {

// The few EGL values and entry-point shapes the check relies on.
using EGLDisplay = void*;
using EGLContext = void*;
using EGLConfig = void*;
using EGLint = std::int32_t;
using EGLBoolean = unsigned int;
using NativeDisplay = void*;

const EGLint EGL_SUCCESS = 0x3000;
const EGLint EGL_VENDOR = 0x3053;

using GetError = EGLint (*)();
using QueryString = const char* (*)(EGLDisplay, EGLint);
using GetDisplay = EGLDisplay (*)(NativeDisplay);
using Initialize = EGLBoolean (*)(EGLDisplay, EGLint*, EGLint*);
using Terminate = EGLBoolean (*)(EGLDisplay);
using CreateContext = EGLContext (*)(EGLDisplay, EGLConfig, EGLContext, const EGLint*);
using DestroyContext = EGLBoolean (*)(EGLDisplay, EGLContext);

void testLibraries(platform::SharedLibrary* egl, platform::SharedLibrary* gles,
                   std::shared_ptr<CheckResults> checkResults, const std::string& root)
{
    std::string error;
    // Looks a symbol up and reports a failure; false means stop. A symbol
    // whose value is null comes without a loader text: it cannot be called,
    // and ending in silence would make the package look correct.
    auto lookup = [&](platform::SharedLibrary* library, const char* name, void** address) {
        *address = library->getPointer(name, &error);
        if (getErrorAndWriteToResults(checkResults, error, ""))
            return false;
        if (!*address) {
            const char* label = library == egl ? "EGL" : "GLESv2";
            checkResults->addResult(CheckResults::ERROR,
                                    std::string("The ") + label + " library gives no address for " + name, "");
            return false;
        }
        return true;
    };

    void* eglGetError = nullptr;
    void* eglQueryString = nullptr;
    void* eglGetDisplay = nullptr;
    void* eglInitialize = nullptr;
    void* eglTerminate = nullptr;
    void* eglCreateContext = nullptr;
    void* eglDestroyContext = nullptr;
    void* unused = nullptr;
    if (!lookup(egl, "eglGetError", &eglGetError) || !lookup(egl, "eglQueryString", &eglQueryString) ||
        !lookup(egl, "eglGetDisplay", &eglGetDisplay) || !lookup(egl, "eglInitialize", &eglInitialize) ||
        !lookup(egl, "eglTerminate", &eglTerminate) || !lookup(egl, "eglCreateContext", &eglCreateContext) ||
        !lookup(egl, "eglDestroyContext", &eglDestroyContext) || !lookup(egl, "eglMakeCurrent", &unused) ||
        !lookup(egl, "eglCreateWindowSurface", &unused))
        return;

    EGLDisplay display = reinterpret_cast<GetDisplay>(eglGetDisplay)(nullptr);
    reinterpret_cast<Initialize>(eglInitialize)(display, nullptr, nullptr);
    EGLint code = reinterpret_cast<GetError>(eglGetError)();
    if (code != EGL_SUCCESS) {
        checkResults->addResult(CheckResults::ERROR, "Could not initialize display: " + std::to_string(code), "");
        return;
    }

    const char* vendorText = reinterpret_cast<QueryString>(eglQueryString)(display, EGL_VENDOR);
    std::string vendor = vendorText ? vendorText : "NONE";
    if (vendor != ZRV_VENDOR)
        checkResults->addResult(CheckResults::ERROR, "Loaded EGL vendor: " + vendor, setLibraryPathMessage(root));

    EGLContext context = reinterpret_cast<CreateContext>(eglCreateContext)(display, nullptr, nullptr, nullptr);

    if (!lookup(gles, "glGetError", &unused) || !lookup(gles, "glGetString", &unused))
        return;

    reinterpret_cast<DestroyContext>(eglDestroyContext)(display, context);
    reinterpret_cast<Terminate>(eglTerminate)(display);
}

} // namespace

GlesAndEglCheck::GlesAndEglCheck(bool captureOutput)
    : checkResults(std::make_shared<CheckResults>("gles-and-egl")), captureOutput(captureOutput)
{
}

void GlesAndEglCheck::execute(const std::string& root)
{
    ConsoleCapture console(captureOutput);

    std::string eglError;
    platform::SharedLibrary egl(shared::getPlatformLibraryName(LIBEGL_NAME), &eglError);
    if (!egl.isValid())
        checkResults->addResult(CheckResults::ERROR, eglError, setLibraryPathMessage(root));
    std::string glesError;
    platform::SharedLibrary gles(shared::getPlatformLibraryName(LIBGLESV2_NAME), &glesError);
    if (!gles.isValid())
        checkResults->addResult(CheckResults::ERROR, glesError, setLibraryPathMessage(root));
    if (!egl.isValid() || !gles.isValid())
        return;

    const std::string eglFile = egl.getFilename("eglGetError", nullptr);
    const std::string glesFile = gles.getFilename("glGetError", nullptr);
    checkResults->addResult(CheckResults::INFO, "Loaded " + eglFile, "");
    checkResults->addResult(CheckResults::INFO, "Loaded " + glesFile, "");

    bool old = false;
    std::string markError;
    egl.getPointer("current_gles_version", &markError);
    if (markError.empty()) {
        checkResults->addResult(CheckResults::ERROR, "libEGL" + std::string(" is an old verison of the emulator."),
                                "Remove it.");
        old = true;
    }
    markError.clear();
    gles.getPointer("emulGLES2_Debug", &markError);
    if (markError.empty()) {
        checkResults->addResult(CheckResults::ERROR,
                                "libGLESv2" + std::string(" is an old verison of the emulator."), "Remove it.");
        old = true;
    }
    if (old)
        return;

    try {
        const std::string emulatorArchitecture = getEmulatorArchitectureName(root);
        bool mismatch = false;
        const std::pair<std::string, const char*> loaded[] = {{eglFile, "libEGL"}, {glesFile, "libGLESv2"}};
        for (const auto& [file, label] : loaded) {
            std::string architecture = shared::getArchitectureName(file);
            if (architecture != emulatorArchitecture) {
                checkResults->addResult(CheckResults::WARN,
                                        "This emulator's architecture: " + emulatorArchitecture + " but loaded " +
                                            label + " architecture: " + architecture,
                                        "");
                mismatch = true;
            }
        }
        if (mismatch)
            return;
    } catch (const shared::CantOpenFile& e) {
        checkResults->addResult(CheckResults::ERROR, e.what(), "");
        return;
    } catch (const shared::BadFileType& e) {
        checkResults->addResult(CheckResults::ERROR, e.what(), "");
        return;
    }

    testLibraries(&egl, &gles, checkResults, root);
}

} // namespace check
