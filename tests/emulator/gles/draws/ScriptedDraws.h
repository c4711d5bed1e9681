/*
 * Builds a context on a recording driver, then throws away the error, messages and calls its
 * construction left, so a test sees just what it causes itself. The driver's strings and handlers
 * are set first, the context is made and made current next, and the records are cleared last.
 * Tests then call through the API pointer and read the outcome from three places: the waiting
 * error, the drained messages and the desktop calls by name. Reading the error or the messages
 * also empties them, so a test reads them once per step.
 */
#pragma once
// An OpenGL ES context of a chosen version over the scripted desktop driver,
// which hands out buffer and vertex-array names as a driver does, records
// every desktop call and can be made to fail.
#include "gles3x_proxy/GLES32Api.h"

#include "../context/ContextTestSupport.h"

#include "gles/ErrorStack.h"
#include "gles/IBufferObject.h"
#include "gles/ISharedContext.h"
#include "gles/IVertexArrayObject.h"

#include <GLES2/gl2ext.h>
#include <GLES3/gl32.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace drawstest {

using gles::ContextType;

class ScriptedContext {
public:
    explicit ScriptedContext(ContextType type, const char* vendor = nullptr, bool es2Compatible = true)
    {
        // The vendor and the extensions have to be in place before makeContext below, so that the
        // new context finds them when it looks at its driver.
        if (vendor != nullptr)
            driver.strings[GL_VENDOR] = vendor;
        if (!es2Compatible) {
            driver.strings[GL_EXTENSIONS] = "";
            driver.gl->extensions.clear();
        }
        driver.gl->setHandler("glGenBuffers", [this](const gles::test::RecordedGLCall& c) {
            for (int64_t i = 0; i < c.asInt(0); ++i)
                c.asPointer<GLuint>(1)[i] = nextDesktopName++;
        });
        // Vertex arrays count from 1 and buffers from 100, so a fresh context's first vertex array
        // is 1. The handlers capture this, so the object has to stay where it was built.
        driver.gl->setHandler("glGenVertexArrays", [this](const gles::test::RecordedGLCall& c) {
            for (int64_t i = 0; i < c.asInt(0); ++i)
                c.asPointer<GLuint>(1)[i] = nextVertexArrayName++;
        });
        // The names are copied at the call: the caller's array is gone later.
        driver.gl->setHandler("glDeleteBuffers", [this](const gles::test::RecordedGLCall& c) {
            for (int64_t i = 0; i < c.asInt(0); ++i)
                deletedBuffers.push_back(c.asPointer<const GLuint>(1)[i]);
        });
        driver.gl->setHandler("glDeleteVertexArrays", [this](const gles::test::RecordedGLCall& c) {
            for (int64_t i = 0; i < c.asInt(0); ++i)
                deletedArrays.push_back(c.asPointer<const GLuint>(1)[i]);
        });
        context = gles::test::makeContext(egl, type);
        context->doOnMakeCurrent();
        api = dynamic_cast<gles::GLES32Api*>(&context->getGlesApi());
        context->getErrorStack().popCallResult();
        gles::test::drainMessages(*context);
        driver.gl->calls.clear();
    }

    GLenum error() { return context->getErrorStack().popCallResult(); }
    std::vector<khrdebug::MessageId> messageIds()
    {
        std::vector<khrdebug::MessageId> ids;
        for (const auto& m : gles::test::drainMessages(*context))
            ids.push_back(m.id);
        return ids;
    }
    std::shared_ptr<gles::IBufferObject> buffer(GLuint name)
    {
        return context->getSharedContext()->getBufferObject(name);
    }
    std::vector<gles::test::RecordedGLCall> desktop(const std::string& name) const { return driver.callsOf(name); }

    // A generated buffer bound to the target, with `size` bytes counting up
    // from 0.
    GLuint makeBuffer(GLenum target, GLsizeiptr size)
    {
        GLuint name = 0;
        api->glGenBuffers(1, &name);
        api->glBindBuffer(target, name);
        std::vector<unsigned char> bytes(static_cast<size_t>(size));
        // The cast keeps the low eight bits, so in a buffer of more than 256 bytes byte 256 is 0
        // again. The buffer stays bound to the target when the function returns.
        for (size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<unsigned char>(i);
        api->glBufferData(target, size, bytes.data(), GL_STATIC_DRAW);
        return name;
    }

    std::vector<GLuint> deletedBuffers;
    std::vector<GLuint> deletedArrays;
    GLuint nextDesktopName = 100;
    GLuint nextVertexArrayName = 1;
    // Members are destroyed in reverse order: the context goes first, while the installation, the
    // driver and the EGL context it was made with still exist.
    gles::test::UnusedEglContext egl;
    gles::test::ScriptedDriver driver;
    gles::test::DriverInstallation installation{driver};
    std::unique_ptr<gles::ContextImpl> context;
    gles::GLES32Api* api = nullptr;
};

// Quiet logging for the fixture's lifetime.
class ScriptedTest : public ::testing::TestWithParam<ContextType> {
protected:
    void SetUp() override { LoggingManager::expectedLevel = 0; }
    void TearDown() override { LoggingManager::expectedLevel = 50000; }
    ContextType type() const { return GetParam(); }
};

inline std::string versionName(const ::testing::TestParamInfo<ContextType>& info)
{
    return "ES" + std::to_string(int(info.param));
}

} // namespace drawstest
