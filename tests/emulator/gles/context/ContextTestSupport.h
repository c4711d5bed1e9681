/*
 * Tests build a ScriptedDriver, edit its tables, wrap it in a DriverInstallation and then create a
 * context with makeContext, so that the context gets the recording interface as its desktop. The
 * handlers read the tables at the moment of each call, so an answer can still be changed after the
 * driver is built. Afterwards callsOf and queried tell what the context asked of the desktop, and
 * drainMessages tells what it reported. The installed interface sits in one static slot for the
 * whole process, so the latest installation is the one in force.
 */
#pragma once
// A real OpenGL ES context over a scripted desktop driver: the recording GL
// interface answers the queries of the first make-current from tables that a
// test can change, and every call is recorded.
#include "egl/Context.h"
#include "gl_recording/RecordingGLApi.h"
#include "gles/ContextImpl.h"
#include "gles/LoggingManager.h"
#include "gles/khrdebug/DebugOutput.h"

#include "../hostgl/LogCapture.h"

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace gles { namespace test {

// The EGL context is only held by reference; nothing here may call it.
class UnusedEglContext : public egl::Context {
public:
    // Marked noreturn so that the overrides returning references need no return statement. A
    // context that does reach for its EGL side makes the test fail with an exception instead of
    // running on with an invented object.
    [[noreturn]] static void fail() { throw std::logic_error("the EGL context is not used here"); }
    const gles::IGlesContext& getGLESContext() const override { fail(); }
    gles::IGlesContext& getGLESContext() override { fail(); }
    void* getEGLContext() const override { fail(); }
    const egl::Display& getDisplayObject() const override { fail(); }
    egl::Display& getDisplayObject() override { fail(); }
    const egl::Config& getConfigObject() const override { fail(); }
    egl::Config& getConfigObject() override { fail(); }
    const egl::Surface* getDrawSurfaceObject() const override { fail(); }
    egl::Surface* getDrawSurfaceObject() override { fail(); }
    const egl::Surface* getReadSurfaceObject() const override { fail(); }
    egl::Surface* getReadSurfaceObject() override { fail(); }
    const egl::IPlatformContext& getPlatformContext() const override { fail(); }
    egl::IPlatformContext& getPlatformContext() override { fail(); }
    std::shared_ptr<egl::IPlatformContext> getPlatformContextPtr() const override { fail(); }
    bool isMadeCurrent(const std::shared_ptr<egl::Surface>&, const std::shared_ptr<egl::Surface>&) override { fail(); }
    void setNotCurrent() override { fail(); }
    std::unique_ptr<gles::IGlesContext>& getGLESContextPtr() override { fail(); }
};

// Desktop state answered by glGet*, glIsEnabled and glGetString. It starts
// as a desktop context whose initial state equals the OpenGL ES one, with
// limits above every OpenGL ES minimum.
class ScriptedDriver {
public:
    // Shared with DriverInstallation, so the recorder can outlive this object. Its handlers hold a
    // plain pointer to the driver, so the driver has to stay alive, and must not be copied or
    // moved, while contexts still make desktop calls.
    std::shared_ptr<RecordingGLApi> gl = std::make_shared<RecordingGLApi>();
    // The length of an entry decides how many values a query writes. A parameter without an entry
    // answers 0.
    std::map<GLenum, std::vector<GLint>> integers;
    std::map<GLenum, std::vector<GLfloat>> floats;
    std::map<GLenum, std::vector<GLboolean>> booleans;
    std::map<GLenum, GLint64> integers64;
    // Values by parameter and then by index, for glGetIntegeri_v.
    std::map<GLenum, std::vector<GLint>> indexed;
    // This set alone answers glIsEnabled; recorded glEnable and glDisable calls do not change it.
    // Dithering is listed because it is the capability that OpenGL ES starts with switched on.
    std::set<GLenum> enabled{GL_DITHER};
    std::map<GLenum, std::string> strings;
    // Wins over strings: a name listed here answers null even if it has a text there.
    std::set<GLenum> nullStrings;
    // Queries of these parameters fail with GL_INVALID_ENUM and write nothing.
    std::set<GLenum> rejected;

    // The handlers capture this and look the tables up on each call, so the values set here are
    // only defaults that a test may overwrite.
    ScriptedDriver()
    {
        // State that starts at 0, such as the buffer bindings and GL_STENCIL_REF, is left out
        // because a missing entry answers 0 anyway. The stencil value masks are -1 because a mask
        // with all 32 bits set reads as -1 through a signed GLint.
        integers = {
            {GL_ACTIVE_TEXTURE, {GL_TEXTURE0}},
            {GL_BLEND_DST_ALPHA, {GL_ZERO}},
            {GL_BLEND_DST_RGB, {GL_ZERO}},
            {GL_BLEND_SRC_ALPHA, {GL_ONE}},
            {GL_BLEND_SRC_RGB, {GL_ONE}},
            {GL_BLEND_EQUATION_ALPHA, {GL_FUNC_ADD}},
            {GL_BLEND_EQUATION_RGB, {GL_FUNC_ADD}},
            {GL_CULL_FACE_MODE, {GL_BACK}},
            {GL_DEPTH_FUNC, {GL_LESS}},
            {GL_FRONT_FACE, {GL_CCW}},
            {GL_GENERATE_MIPMAP_HINT, {GL_DONT_CARE}},
            {GL_FRAGMENT_SHADER_DERIVATIVE_HINT, {GL_DONT_CARE}},
            {GL_PACK_ALIGNMENT, {4}},
            {GL_UNPACK_ALIGNMENT, {4}},
            {GL_STENCIL_FUNC, {GL_ALWAYS}},
            {GL_STENCIL_BACK_FUNC, {GL_ALWAYS}},
            {GL_STENCIL_FAIL, {GL_KEEP}},
            {GL_STENCIL_PASS_DEPTH_FAIL, {GL_KEEP}},
            {GL_STENCIL_PASS_DEPTH_PASS, {GL_KEEP}},
            {GL_STENCIL_BACK_FAIL, {GL_KEEP}},
            {GL_STENCIL_BACK_PASS_DEPTH_FAIL, {GL_KEEP}},
            {GL_STENCIL_BACK_PASS_DEPTH_PASS, {GL_KEEP}},
            {GL_STENCIL_VALUE_MASK, {-1}},
            {GL_STENCIL_BACK_VALUE_MASK, {-1}},
            {GL_VIEWPORT, {0, 0, 320, 240}},
            {GL_SCISSOR_BOX, {0, 0, 320, 240}},
            // limits
            {GL_MAX_TEXTURE_SIZE, {16384}},
            {GL_MAX_3D_TEXTURE_SIZE, {2048}},
            {GL_MAX_CUBE_MAP_TEXTURE_SIZE, {16384}},
            {GL_MAX_ARRAY_TEXTURE_LAYERS, {2048}},
            {GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, {48}},
            {GL_MAX_TEXTURE_IMAGE_UNITS, {16}},
            {GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS, {16}},
            {GL_MAX_RENDERBUFFER_SIZE, {16384}},
            {GL_MAX_SAMPLES, {8}},
            {GL_MAX_VERTEX_ATTRIBS, {16}},
            {GL_MAX_VIEWPORT_DIMS, {16384, 16384}},
            {GL_SUBPIXEL_BITS, {8}},
            {GL_MAX_VERTEX_UNIFORM_VECTORS, {1024}},
            {GL_MAX_VARYING_VECTORS, {32}},
            {GL_MAX_FRAGMENT_UNIFORM_VECTORS, {1024}},
            {GL_MAX_FRAGMENT_INPUT_COMPONENTS, {128}},
            {GL_MAX_COMBINED_UNIFORM_BLOCKS, {72}},
            {GL_MAX_FRAGMENT_UNIFORM_BLOCKS, {14}},
            {GL_MAX_FRAGMENT_UNIFORM_COMPONENTS, {4096}},
            {GL_MAX_PROGRAM_TEXEL_OFFSET, {7}},
            {GL_MIN_PROGRAM_TEXEL_OFFSET, {-8}},
            {GL_MAX_TRANSFORM_FEEDBACK_INTERLEAVED_COMPONENTS, {128}},
            {GL_MAX_TRANSFORM_FEEDBACK_SEPARATE_ATTRIBS, {4}},
            {GL_MAX_TRANSFORM_FEEDBACK_SEPARATE_COMPONENTS, {4}},
            {GL_MAX_UNIFORM_BUFFER_BINDINGS, {36}},
            {GL_MAX_VARYING_COMPONENTS, {128}},
            {GL_MAX_VERTEX_OUTPUT_COMPONENTS, {128}},
            {GL_MAX_VERTEX_UNIFORM_BLOCKS, {14}},
            {GL_MAX_VERTEX_UNIFORM_COMPONENTS, {4096}},
            {GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, {16}},
            {GL_MAX_COMPUTE_WORK_GROUP_INVOCATIONS, {1024}},
            {GL_MAX_COMPUTE_ATOMIC_COUNTER_BUFFERS, {8}},
            {GL_MAX_COMPUTE_UNIFORM_COMPONENTS, {1024}},
            {GL_MAX_COMPUTE_UNIFORM_BLOCKS, {14}},
            {GL_MAX_COMPUTE_IMAGE_UNIFORMS, {8}},
            {GL_MAX_COMPUTE_TEXTURE_IMAGE_UNITS, {16}},
            {GL_MAX_COMPUTE_ATOMIC_COUNTERS, {8}},
            {GL_MAX_COMPUTE_SHARED_MEMORY_SIZE, {32768}},
            {GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, {8}},
            {GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS, {8}},
            {GL_MAX_ATOMIC_COUNTER_BUFFER_SIZE, {65536}},
            {GL_MAX_COMBINED_ATOMIC_COUNTER_BUFFERS, {8}},
            {GL_MAX_COMBINED_ATOMIC_COUNTERS, {8}},
            {GL_MAX_COMBINED_SHADER_STORAGE_BLOCKS, {8}},
            {GL_SHADER_STORAGE_BUFFER_OFFSET_ALIGNMENT, {256}},
            {GL_MAX_COMPUTE_SHADER_STORAGE_BLOCKS, {8}},
            {GL_MAX_COMBINED_SHADER_OUTPUT_RESOURCES, {16}},
            {GL_MAX_FRAMEBUFFER_WIDTH, {16384}},
            {GL_MAX_FRAMEBUFFER_HEIGHT, {16384}},
            {GL_MAX_FRAMEBUFFER_SAMPLES, {8}},
            {GL_MAX_VERTEX_ATTRIB_BINDINGS, {16}},
            {GL_MAX_VERTEX_ATTRIB_RELATIVE_OFFSET, {2047}},
            {GL_MAX_IMAGE_UNITS, {8}},
        };
        floats = {
            {GL_DEPTH_RANGE, {0.0f, 1.0f}},
            {GL_LINE_WIDTH, {1.0f}},
            {GL_SAMPLE_COVERAGE_VALUE, {1.0f}},
            {GL_DEPTH_CLEAR_VALUE, {1.0f}},
            {GL_ALIASED_LINE_WIDTH_RANGE, {1.0f, 8.0f}},
            {GL_POINT_SIZE_RANGE, {1.0f, 64.0f}},
            {GL_MAX_TEXTURE_LOD_BIAS, {16.0f}},
        };
        booleans = {
            {GL_COLOR_WRITEMASK, {1, 1, 1, 1}},
            {GL_DEPTH_WRITEMASK, {1}},
        };
        integers64 = {{GL_MAX_SHADER_STORAGE_BLOCK_SIZE, 134217728}, {GL_MAX_SERVER_WAIT_TIMEOUT, 1000}};
        indexed = {{GL_MAX_COMPUTE_WORK_GROUP_COUNT, {65535, 65535, 65535}},
                   {GL_MAX_COMPUTE_WORK_GROUP_SIZE, {1024, 1024, 64}}};
        strings = {{GL_VENDOR, "Vorn test vendor"},
                   {GL_RENDERER, "recording driver"},
                   {GL_VERSION, "4.3"},
                   {GL_SHADING_LANGUAGE_VERSION, "4.30"},
                   {GL_EXTENSIONS, "GL_ARB_ES2_compatibility"}};
        // The recorder holds the versions and extensions apart from the strings above, and both
        // say 4.3 here. A test that scripts another GL_VERSION string changes the text only, not
        // this list.
        gl->versions = {30, 31, 32, 33, 40, 41, 42, 43};
        gl->extensions = {"GL_ARB_ES2_compatibility"};

        // For the plain glGet* calls argument 0 is the parameter and argument 1 the caller's
        // output pointer.
        gl->setHandler("glGetIntegerv", [this](const RecordedGLCall& c) { fill(integers, c.asInt(0), c.asPointer<GLint>(1)); });
        gl->setHandler("glGetFloatv", [this](const RecordedGLCall& c) { fill(floats, c.asInt(0), c.asPointer<GLfloat>(1)); });
        gl->setHandler("glGetBooleanv",
                       [this](const RecordedGLCall& c) { fill(booleans, c.asInt(0), c.asPointer<GLboolean>(1)); });
        gl->setHandler("glGetInteger64v", [this](const RecordedGLCall& c) {
            const GLenum pname = GLenum(c.asInt(0));
            if (reject(pname)) {
                return;
            }
            auto it = integers64.find(pname);
            *c.asPointer<GLint64>(1) = it == integers64.end() ? 0 : it->second;
        });
        // Argument 1 is the index here, so the output pointer moves to argument 2. Index 2 of
        // GL_MAX_COMPUTE_WORK_GROUP_SIZE gives 64; an index past the end of an entry throws from
        // at().
        gl->setHandler("glGetIntegeri_v", [this](const RecordedGLCall& c) {
            const GLenum pname = GLenum(c.asInt(0));
            if (reject(pname)) {
                return;
            }
            auto it = indexed.find(pname);
            *c.asPointer<GLint>(2) = it == indexed.end() ? 0 : it->second.at(size_t(c.asInt(1)));
        });
        // A handler returns nothing itself, so it stores the answer as the result of the very call
        // being handled.
        gl->setHandler("glIsEnabled",
                       [this](const RecordedGLCall& c) { gl->setResult("glIsEnabled", enabled.count(GLenum(c.asInt(0)))); });
        gl->setHandler("glGetString", [this](const RecordedGLCall& c) {
            const GLenum name = GLenum(c.asInt(0));
            auto it = strings.find(name);
            // The pointer refers to the string inside the table, so it is good only until a test
            // changes or removes that entry.
            const char* text = nullStrings.count(name) || it == strings.end() ? nullptr : it->second.c_str();
            gl->setResult("glGetString", reinterpret_cast<uintptr_t>(text));
        });
    }

    // The calls of one name, in order.
    std::vector<RecordedGLCall> callsOf(const std::string& name) const
    {
        // The calls are copied, so the result stays valid while the context goes on recording.
        std::vector<RecordedGLCall> out;
        for (const RecordedGLCall& call : gl->calls) {
            if (call.name == name) {
                out.push_back(call);
            }
        }
        return out;
    }

    // Whether glGet* asked for a parameter.
    bool queried(GLenum pname) const
    {
        // All five functions take the parameter as argument 0, so one test fits them, the indexed
        // query included. Capabilities asked through glIsEnabled are not covered; look at
        // callsOf("glIsEnabled") for those.
        for (const char* name : {"glGetIntegerv", "glGetFloatv", "glGetBooleanv", "glGetInteger64v", "glGetIntegeri_v"}) {
            for (const RecordedGLCall& call : callsOf(name)) {
                if (GLenum(call.asInt(0)) == pname) {
                    return true;
                }
            }
        }
        return false;
    }

private:
    // A true result means that the error is already raised, and the handler must return before it
    // touches the output.
    bool reject(GLenum pname)
    {
        if (rejected.count(pname)) {
            gl->raiseError(GL_INVALID_ENUM);
            return true;
        }
        return false;
    }

    // Writes as many values as the entry holds, so an entry must not be longer than what the real
    // query returns: four for GL_VIEWPORT, one for GL_DEPTH_FUNC.
    template <typename T>
    void fill(const std::map<GLenum, std::vector<T>>& table, int64_t pname, T* out)
    {
        if (reject(GLenum(pname))) {
            return;
        }
        auto it = table.find(GLenum(pname));
        // Just one zero is written, since the table cannot tell how many values the parameter has.
        // Further elements keep what the caller put there, so a test that cares about all four
        // channels of a colour scripts all four.
        if (it == table.end()) {
            *out = T(0);
            return;
        }
        for (size_t i = 0; i < it->second.size(); ++i) {
            out[i] = it->second[i];
        }
    }
};

// Installs a driver as the desktop interface of the contexts made while it lives.
class DriverInstallation {
public:
    // Replaces whatever was installed before. Installations do not stack: when an inner one ends
    // the slot is empty, and the outer driver does not come back for contexts made later.
    explicit DriverInstallation(ScriptedDriver& driver)
    {
        current() = driver.gl;
        // The function captures nothing and reads the static slot when it is called, so it never
        // refers to a DriverInstallation that is gone.
        setNativeInterfaceSource([]() -> std::shared_ptr<GLApiInterface> { return current(); });
    }
    ~DriverInstallation()
    {
        // The source is taken away before the slot is emptied, so it is not left installed with a
        // null interface to hand out.
        setNativeInterfaceSource(nullptr);
        current().reset();
    }

private:
    // A static inside a function gives every source file that includes this header the same slot,
    // without a definition in a separate file.
    static std::shared_ptr<RecordingGLApi>& current()
    {
        static std::shared_ptr<RecordingGLApi> installed;
        return installed;
    }
};

// The KHR_debug messages a context has posted, oldest first; drains them.
inline std::vector<khrdebug::Message> drainMessages(IGlesContext& context)
{
    // Popping removes the messages, so a second call returns only what was posted since the first.
    std::vector<khrdebug::Message> out;
    while (!context.messageStore().empty()) {
        out.push_back(context.messageStore().popMessage());
    }
    return out;
}

// Only builds the context. The first make-current is left to the test, which can still change the
// driver or the context before it.
inline std::unique_ptr<ContextImpl> makeContext(egl::Context& egl, ContextType type,
                                                const std::shared_ptr<ISharedContext>& group = nullptr)
{
    auto context = std::make_unique<ContextImpl>(egl, group, type);
    // The filter is opened before the first make-current because the messages that the tests read
    // are posted during that call.
    context->filterControl().enable();
    // Warnings are posted at LOW, which a fresh debug group filters out.
    context->filterControl().setSeverityFiltering(khrdebug::LOW, true);
    return context;
}

}} // namespace gles::test
