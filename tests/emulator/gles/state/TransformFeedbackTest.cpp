// Transform feedback on contexts of each ES version over the scripted
// desktop driver: object names and bindings, the begin/pause/resume/end
// state machine, and the read-back of the captured buffers at the end.
#include "gles3x_proxy/GLES32Api.h"

#include "../context/ContextTestSupport.h"

#include "gles/ErrorStack.h"
#include "gles/IBufferObject.h"
#include "gles/IIndexedBindings.h"
#include "gles/IProgramObject.h"
#include "gles/ISharedContext.h"

#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using gles::ContextType;

// Runs each test once per context version, with the desktop driver replaced by one that records
// calls and answers from handlers. Members are destroyed in reverse order, so the context goes
// while the driver installation still stands; keep it declared after them.
class TransformFeedback : public ::testing::TestWithParam<ContextType> {
protected:
    void SetUp() override
    {
        LoggingManager::expectedLevel = 0;
        // Set before the context is made, so any names requested during setup come from here too.
        // The counter starts at 40 and is not reset between requests, so no name repeats within a
        // test.
        driver.gl->setHandler("glGenTransformFeedbacks", [this](const gles::test::RecordedGLCall& c) {
            for (int64_t i = 0; i < c.asInt(0); ++i) {
                c.asPointer<GLuint>(1)[i] = nextName++;
            }
        });
        context = gles::test::makeContext(egl, GetParam());
        context->doOnMakeCurrent();
        context->setExtensionSupported(gles::IGlesContext::TRANSFORM_FEEDBACK2, true);
        api = dynamic_cast<gles::GLES32Api*>(&context->getGlesApi());
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use api
        // without a null check.
        ASSERT_NE(nullptr, api);
        // Errors, messages and driver calls left by context creation are dropped here, so the
        // tests see only what they cause themselves.
        context->getErrorStack().popCallResult();
        gles::test::drainMessages(*context);
        driver.gl->calls.clear();
    }
    // The log level is global, so it is put back for the tests that follow; gtest runs this even
    // after a fatal failure in SetUp.
    void TearDown() override { LoggingManager::expectedLevel = 50000; }

    bool es2() const { return GetParam() == gles::CONTEXT_TYPE_GLES20; }
    // Reading takes the error away, so each check covers only the calls made since the previous
    // one.
    GLenum error() { return context->getErrorStack().popCallResult(); }
    // A program in use, known to the share group.
    void useProgram(GLuint name)
    {
        context->getSharedContext()->setProgramObject(name, gles::IProgramObject::create(name));
        context->setUsedProgramObjectID(name);
    }

    gles::test::UnusedEglContext egl;
    gles::test::ScriptedDriver driver;
    gles::test::DriverInstallation installation{driver};
    std::unique_ptr<gles::ContextImpl> context;
    gles::GLES32Api* api = nullptr;
    GLuint nextName = 40;
};

TEST_P(TransformFeedback, ObjectsAreBoundOnlyOnceGeneratedAndDeletedOnlyWhenFree)
{
    GLuint ids[2] = {};
    api->glGenTransformFeedbacks(2, ids);
    if (es2()) {
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
        EXPECT_EQ(GL_FALSE, api->glIsTransformFeedback(0));
        return;
    }
    EXPECT_EQ(GL_FALSE, api->glIsTransformFeedback(0)) << "0 counts once bound";
    EXPECT_EQ(GL_FALSE, api->glIsTransformFeedback(ids[0]));
    api->glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, 0);
    EXPECT_EQ(GL_TRUE, api->glIsTransformFeedback(0));
    // The driver hands out names from 40 upwards and only two were requested, so 77 is a name
    // nobody generated.
    api->glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, 77);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << "binding never creates";
    api->glBindTransformFeedback(GL_ARRAY_BUFFER, ids[0]);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    api->glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, ids[0]);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(ids[0], context->getBoundTransformFeedbackObjectId());

    // Begin needs a program in use: without one it does nothing, and the refusals below would have
    // no running object to meet.
    useProgram(9);
    api->glBeginTransformFeedback(GL_TRIANGLES);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    // One active object in the list refuses the whole call, so the idle ids[1] must survive as
    // well.
    api->glDeleteTransformFeedbacks(2, ids);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << "the running object is listed";
    EXPECT_NE(nullptr, context->getTransformFeedbackObject(ids[1])) << "nothing deleted";
    api->glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, ids[1]);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << "active, not paused";

    api->glPauseTransformFeedback();
    api->glDeleteTransformFeedbacks(1, ids);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(GL_TRUE, api->glIsTransformFeedback(ids[0])) << "the bound object stays while bound";
    api->glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, ids[1]);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error()) << "paused with an object bound";
}

TEST_P(TransformFeedback, TheStateMachineAndItsRefusals)
{
    if (es2()) {
        // The ES 2.0 refusal replaces an error that is already pending. On the later versions a
        // pending error outlives a successful end, as the last step of this test shows.
        context->getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        api->glEndTransformFeedback();
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << "refused with override";
        return;
    }
    api->glBeginTransformFeedback(GL_TRIANGLES);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error()) << "no program: nothing, and no error";
    EXPECT_TRUE(driver.callsOf("glBeginTransformFeedback").empty());

    useProgram(9);
    api->glBeginTransformFeedback(GL_TRIANGLE_STRIP);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    // The refused begin left the state inactive, so there is nothing to pause or to end.
    api->glPauseTransformFeedback();
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    api->glEndTransformFeedback();
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());

    api->glBeginTransformFeedback(GL_POINTS);
    EXPECT_EQ(gles::IGlesContext::TFO_STATUS_ACTIVE, context->getTransformFeedbackStatus());
    api->glBeginTransformFeedback(GL_POINTS);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    api->glResumeTransformFeedback();
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    api->glPauseTransformFeedback();
    EXPECT_EQ(gles::IGlesContext::TFO_STATUS_PAUSED, context->getTransformFeedbackStatus());

    // Resume is tied to the program that was in use at begin: 10 is refused, and going back to 9
    // makes the same call succeed.
    useProgram(10);
    api->glResumeTransformFeedback();
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << "another program in use";
    useProgram(9);
    api->glResumeTransformFeedback();
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(gles::IGlesContext::TFO_STATUS_ACTIVE, context->getTransformFeedbackStatus());

    // An error pending before the end survives its read-back.
    context->getErrorStack().addCallResult(GL_INVALID_VALUE, false);
    api->glEndTransformFeedback();
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    EXPECT_EQ(gles::IGlesContext::TFO_STATUS_INACTIVE, context->getTransformFeedbackStatus());
}

TEST_P(TransformFeedback, EndCopiesEveryCapturedBufferFromTheDesktop)
{
    if (es2()) {
        return;
    }
    // 33 is the name the driver must see in glBindBufferBase, and 16 is the size of the desktop
    // data below. The buffer starts without data.
    auto buffer = gles::IBufferObject::create(3, 33, 16, GL_DYNAMIC_COPY, nullptr);
    auto object = context->getTransformFeedbackObject(0);
    ASSERT_NE(nullptr, object);
    // Index 1 rather than 0, so that a binding made at a fixed first index would fail the check on
    // the recorded call.
    object->getAttribBinding(1)->setBindingPointBufferObjectDescriptor(buffer);
    std::vector<char> desktop(16);
    for (size_t i = 0; i < desktop.size(); ++i) {
        // Gives 1, 4, 7 up to 46: distinct and non-zero, so neither untouched nor shifted contents
        // can pass the comparison.
        desktop[i] = char(i * 3 + 1);
    }
    // The mapped pointer is the vector's own storage, so the vector must keep its size and stay
    // alive until the end call has read it.
    driver.gl->setHandler("glMapBufferRange", [&](const gles::test::RecordedGLCall&) {
        driver.gl->setResult("glMapBufferRange", reinterpret_cast<uintptr_t>(desktop.data()));
    });
    useProgram(9);
    api->glBeginTransformFeedback(GL_POINTS);
    api->glEndTransformFeedback();
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    const auto binds = driver.callsOf("glBindBufferBase");
    ASSERT_EQ(1u, binds.size());
    EXPECT_EQ(1, binds[0].asInt(1));
    EXPECT_EQ(33, binds[0].asInt(2));
    EXPECT_EQ(0, std::memcmp(desktop.data(), buffer->getData(), desktop.size()));
    EXPECT_EQ(1u, driver.callsOf("glUnmapBuffer").size());
}

// The suffix must be unique and alphanumeric for gtest to accept it as a test name.
INSTANTIATE_TEST_SUITE_P(Versions, TransformFeedback,
                         ::testing::Values(gles::CONTEXT_TYPE_GLES20, gles::CONTEXT_TYPE_GLES30,
                                           gles::CONTEXT_TYPE_GLES32),
                         [](const ::testing::TestParamInfo<ContextType>& info) {
                             return "Es" + std::to_string(int(info.param));
                         });

} // namespace
