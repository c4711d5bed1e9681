/*
 * Exports C entry points that test the host's OpenGL and report the embedded extension lists and
 * the shader compiler's name. The test opens a display, picks a configuration, creates contexts
 * and a small pbuffer, makes them current and reads the driver's strings, noting results and
 * failures in one map. A step that cannot go on throws, the objects made so far are released, and
 * the reason joins the map. Results and name live in globals, so a returned pointer holds only
 * until the next call replaces them.
 */
#include "egl/TestResultKey.h"

#include "VornExport.h"
#include "egl/ApiProvider.h"
#include "egl/Config.h"
#include "egl/linux/PlatformConfig.h"
#include "egl/linux/PlatformContext.h"
#include "egl/linux/PlatformDisplay.h"
#include "egl/linux/PlatformSurface.h"
#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ContextTables.h"
#include "gles/Imports.h"
#include "gles/ShaderCompiler.h"
#include "platform/Shared.h"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>


namespace vorn_emulator {

namespace {

std::unique_ptr<TestResults> testResults;
// Keeps the characters alive after the compiler that supplied the name is gone.
std::unique_ptr<std::string> compilerName;
// Held while a test replaces and fills testResults, so that two callers on
// different threads do not both write the one map.
std::mutex testResultsMutex;

// Ends the test early. Its message becomes the TEST_NOT_COMPLETE entry, and entries recorded
// before it stay in the map.
class TestNotCompleteException : public std::runtime_error {
public:
    explicit TestNotCompleteException(const char* message) : std::runtime_error(message) {}
    explicit TestNotCompleteException(const std::string& message) : std::runtime_error(message) {}
};

// What the test made, released in this order whatever way it ends.
struct TestObjects {
    std::shared_ptr<egl::IPlatformDisplay> display;
    std::shared_ptr<egl::Config> config;
    std::shared_ptr<egl::IPlatformContext> context;
    std::unique_ptr<egl::IPlatformPBuffer> pbuffer;
    std::shared_ptr<GLApiInterface> gl;
    // Set only after makeContextCurrent succeeded, so a test that ends earlier does not unbind
    // anything.
    bool current = false;

    ~TestObjects()
    {
        // Released while the context is still current.
        gl.reset();
        // The context is unbound before its pbuffer and display go, so
        // nothing is left current on a destroyed drawable or a closed
        // connection.
        if (current && display)
            egl::IPlatformContext::makeContextCurrent(*display, nullptr, nullptr, nullptr);
        pbuffer.reset();
        context.reset();
        config.reset();
        display.reset();
    }
};

// Objects are stored in the caller's struct as soon as they exist, so an exception at any later
// step still releases them in the right order.
void runTest(TestResults& results, TestObjects& objects)
{
    _XDisplay* native = egl::IPlatformDisplay::getDefaultDisplay();
    if (native == nullptr)
        throw TestNotCompleteException("Could not open the default X display");
    // Passing true hands the connection to the display object, which closes it in its destructor.
    objects.display = egl::IPlatformDisplay::createFromNativeHandle(native, true);
    objects.display->initialize();

    std::vector<std::shared_ptr<egl::Config>> configs;
    egl::IPlatformConfig::getAllConfigs(*objects.display, configs);
    if (configs.empty()) {
        results.emplace(TestResultKey::NO_CONFIG, "");
        throw TestNotCompleteException("Could not get any configs");
    }
    // The shared pointer keeps the first configuration alive when the list is cleared.
    objects.config = configs.front();
    configs.clear();

    static const std::pair<gles::ContextType, TestResultKey> TYPES[] = {
        {gles::CONTEXT_TYPE_GLES20, TestResultKey::GLES20_CONTEXT_FAILED},
        {gles::CONTEXT_TYPE_GLES30, TestResultKey::GLES30_CONTEXT_FAILED},
        {gles::CONTEXT_TYPE_GLES31, TestResultKey::GLES31_CONTEXT_FAILED},
        {gles::CONTEXT_TYPE_GLES32, TestResultKey::GLES32_CONTEXT_FAILED},
    };
    // Every type is tried even after a failure, so each refused level gets its own entry. A later
    // success replaces the earlier context: if only GLES 3.2 fails, the test goes on with the 3.1
    // context.
    for (const auto& type : TYPES) {
        auto context = egl::IPlatformContext::createOpenGLContext(
            objects.display, objects.config->getPlatformConfig(), nullptr, type.first, false);
        if (context)
            objects.context = context;
        else
            results.emplace(type.second, "Context creation failed");
    }
    if (!objects.context)
        throw TestNotCompleteException("Could not create a context");

    // A pbuffer of 2 by 2 pixels, without size reduction or mipmaps, with a 2D texture target and
    // RGB format.
    const egl::PBufferSettings settings{2, 2, false, false, 1, 1};
    objects.pbuffer =
        egl::IPlatformPBuffer::createSurface(objects.display, objects.config->getPlatformConfig(), settings);
    if (!egl::IPlatformContext::makeContextCurrent(*objects.display, objects.context.get(), objects.pbuffer.get(),
                                                   objects.pbuffer.get())) {
        results.emplace(TestResultKey::CONTEXT_NOT_CURRENT, "");
        throw TestNotCompleteException("Could not make context current");
    }
    objects.current = true;

    objects.gl = gles::GLES30Imports::getNativeLibraryHandle();
    static const std::pair<unsigned int, TestResultKey> STRINGS[] = {
        {0x1F00, TestResultKey::HOST_VENDOR},
        {0x1F01, TestResultKey::HOST_RENDERER},
        {0x1F02, TestResultKey::HOST_VERSION},
        {0x1F03, TestResultKey::HOST_EXTENSIONS},
    };
    // These queries need the current context set up above. A missing library takes the same path
    // as a null string, and the message gives the name in decimal, so 0x1F00 appears as 7936.
    for (const auto& name : STRINGS) {
        const unsigned char* text = objects.gl ? objects.gl->glGetString(name.first) : nullptr;
        if (text == nullptr)
            throw TestNotCompleteException("Could not glGetString(" + std::to_string(name.first) + ")");
        results.emplace(name.second, reinterpret_cast<const char*>(text));
    }
    // Both file errors are turned into the one exception type that the exported function catches.
    try {
        results.emplace(TestResultKey::HOST_LIBRARY_ARCHITECTURE,
                        shared::getArchitectureName(gles::GLES30Imports::getNativeLibraryFilename()));
    } catch (const shared::CantOpenFile& e) {
        throw TestNotCompleteException(e.what());
    } catch (const shared::BadFileType& e) {
        throw TestNotCompleteException(e.what());
    }
}

} // namespace

} // namespace vorn_emulator

extern "C" {

// The map belongs to the library: the caller must not free it, and the next call destroys it.
VORN_EXPORT vorn_emulator::TestResults* vorn_emulator__test_gl()
{
    using namespace vorn_emulator;
    std::lock_guard<std::mutex> guard(testResultsMutex);
    testResults.reset(new TestResults());
    egl::ApiProvider::instance();
    try {
        // Declared inside the try block, so everything is released before the handler runs and
        // before the mutex is given up.
        TestObjects objects;
        runTest(*testResults, objects);
    } catch (const TestNotCompleteException& e) {
        testResults->emplace(TestResultKey::TEST_NOT_COMPLETE, e.what());
    }
    return testResults.get();
}

// Points at the library's own table, which the caller must not free.
VORN_EXPORT const std::vector<const char*>* vorn_emulator__get_gles_2_0_extensions()
{
    return &gles::GLES20_EMBEDDED_EXTENSIONS;
}

VORN_EXPORT const std::vector<const char*>* vorn_emulator__get_gles_3_0_extensions()
{
    return &gles::GLES30_EMBEDDED_EXTENSIONS;
}

// Returns null when no compiler is found. Otherwise the pointer is valid until a later call
// replaces the stored name.
VORN_EXPORT const char* vorn_emulator__get_vorn_shader_compiler_name()
{
    // A compiler of its own would re-initialise and then release the
    // process-wide compiler manager under a live compiler: ask that one.
    std::lock_guard<std::recursive_mutex> guard(gles::Services::compilerLock());
    if (gles::Services::compilerIntf) {
        vorn_emulator::compilerName.reset(new std::string(gles::Services::compilerIntf->name()));
        return vorn_emulator::compilerName->c_str();
    }
    try {
        gles::Settings settings;
        gles::glessl::VornShaderCompiler compiler(settings);
        // The name is copied because the temporary compiler is destroyed at the end of this block.
        vorn_emulator::compilerName.reset(new std::string(compiler.name()));
    } catch (const gles::glessl::NoCompilerFound&) {
        return nullptr;
    }
    return vorn_emulator::compilerName->c_str();
}

} // extern "C"
