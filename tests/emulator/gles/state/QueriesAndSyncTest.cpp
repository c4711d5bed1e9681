// Query objects, fence syncs, flush and finish on contexts of each ES
// version over the scripted desktop driver.
#include "gles3x_proxy/GLES32Api.h"

#include "../context/ContextTestSupport.h"

#include "gles/ErrorStack.h"

#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using gles::ContextType;

// Runs query, fence sync, flush and finish calls on one context per ES version, with a scripted
// driver standing in for the desktop one. SetUp scripts the driver, builds the context, makes it
// current and drops whatever that left behind, so each test starts with no error, message or
// recorded call. Tests then call through api, pop the resulting error from the context, and look
// at the recorded driver calls to see what was forwarded. Error and message state carries over
// between calls inside a test, so the order of the checks matters.
class QueriesAndSync : public ::testing::TestWithParam<ContextType> {
protected:
    void SetUp() override
    {
        LoggingManager::expectedLevel = 0;
        driver.gl->setHandler("glGenQueries", [this](const gles::test::RecordedGLCall& c) {
            for (int64_t i = 0; i < c.asInt(0); ++i) {
                c.asPointer<GLuint>(1)[i] = nextName++;
            }
        });
        // The result is set from inside the handler, so each fence gets its own non-null handle:
        // 0x1000, then 0x1001.
        driver.gl->setHandler("glFenceSync", [this](const gles::test::RecordedGLCall&) {
            driver.gl->setResult("glFenceSync", nextFence++);
        });
        context = gles::test::makeContext(egl, GetParam());
        context->doOnMakeCurrent();
        // The ES 2.0 context is cast to the 3.2 interface too, so one pointer serves every
        // version. A failed cast ends SetUp with a fatal failure, and the test body does not run.
        api = dynamic_cast<gles::GLES32Api*>(&context->getGlesApi());
        ASSERT_NE(nullptr, api);
        context->getErrorStack().popCallResult();
        gles::test::drainMessages(*context);
        driver.gl->calls.clear();
    }
    void TearDown() override { LoggingManager::expectedLevel = 50000; }

    bool es2() const { return GetParam() == gles::CONTEXT_TYPE_GLES20; }
    int type() const { return int(GetParam()); }
    GLenum error() { return context->getErrorStack().popCallResult(); }
    // Drains the whole queue and returns the newest id, or 0 if nothing was logged. A second call
    // in a row therefore returns 0, and messages a test did not look at are dropped here.
    khrdebug::MessageId lastMessageId()
    {
        const auto messages = gles::test::drainMessages(*context);
        return messages.empty() ? 0 : messages.back().id;
    }

    gles::test::UnusedEglContext egl;
    gles::test::ScriptedDriver driver;
    // Holds on to driver, so it must be declared after it. Members are destroyed in reverse order,
    // so context goes first, while the driver is still installed.
    gles::test::DriverInstallation installation{driver};
    std::unique_ptr<gles::ContextImpl> context;
    // Points into context, which owns the object.
    gles::GLES32Api* api = nullptr;
    GLuint nextName = 30;
    uintptr_t nextFence = 0x1000;
};

// ------------------------------------------------------------------ queries

TEST_P(QueriesAndSync, QueryRulesInTheirOrder)
{
    GLuint ids[3] = {};
    api->glGenQueriesEXT(3, ids);
    ASSERT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(GL_FALSE, api->glIsQueryEXT(ids[0])) << "generated, never begun";

    struct Step {
        const char* what;
        GLenum target;
        GLuint id;
        GLenum error;
        khrdebug::MessageId message;
    };
    const GLenum conservative = GL_ANY_SAMPLES_PASSED_CONSERVATIVE;
    // The rows share one context and build on each other. Target 0x1234 gives GL_INVALID_OPERATION
    // with id 0 but GL_INVALID_ENUM with ids[0], so the id is tested for zero before the target.
    // The fourth row leaves ids[0] running, which is why the conservative target is then refused:
    // both sample targets share one slot. On 3.1 and later the last row leaves ids[2] running.
    const Step steps[] = {
        {"id zero, even with a bad target", 0x1234, 0, GL_INVALID_OPERATION, 9497},
        {"unknown target", 0x1234, ids[0], GL_INVALID_ENUM, 10102},
        {"unknown name", GL_ANY_SAMPLES_PASSED, 999, GL_INVALID_OPERATION, 8502},
        {"begin", GL_ANY_SAMPLES_PASSED, ids[0], GL_NO_ERROR, 0},
        {"conservative beside exact", conservative, ids[1], GL_INVALID_OPERATION, 8807},
        {"same query again", GL_ANY_SAMPLES_PASSED, ids[0], GL_INVALID_OPERATION, 8807},
        {"feedback", GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, ids[1], GL_NO_ERROR, 0},
        {"feedback, running query again", GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, ids[1], GL_INVALID_OPERATION,
         10037},
        {"feedback, another query", GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, ids[2], GL_INVALID_OPERATION, 10273},
        {"primitives generated", GL_PRIMITIVES_GENERATED, ids[2], type() > 30 ? GLenum(GL_NO_ERROR)
                                                                               : GLenum(GL_INVALID_ENUM),
         type() > 30 ? 0u : 10102u},
    };
    for (const Step& step : steps) {
        api->glBeginQueryEXT(step.target, step.id);
        EXPECT_EQ(step.error, error()) << step.what;
        EXPECT_EQ(step.message, lastMessageId()) << step.what;
    }
    // Had the first row been forwarded, its 0x1234 would be at index 0.
    EXPECT_EQ(int64_t(GL_ANY_SAMPLES_PASSED), driver.callsOf("glBeginQuery")[0].asInt(0));
    GLint current = 0;
    // The refused begins must not have displaced the running query.
    api->glGetQueryivEXT(GL_ANY_SAMPLES_PASSED, GL_CURRENT_QUERY, &current);
    EXPECT_EQ(GLint(ids[0]), current);

    GLuint result = 7;
    api->glGetQueryObjectuivEXT(ids[0], GL_QUERY_RESULT, &result);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << "still running";

    api->glEndQueryEXT(GL_ANY_SAMPLES_PASSED);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    api->glGetQueryivEXT(GL_ANY_SAMPLES_PASSED, GL_CURRENT_QUERY, &current);
    EXPECT_EQ(0, current);
    EXPECT_EQ(GL_TRUE, api->glIsQueryEXT(ids[0]));
    // Nothing runs on the target any more, so a second end is an error.
    api->glEndQueryEXT(GL_ANY_SAMPLES_PASSED);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());

    // The first result read asks the driver; later ones answer from the cache.
    driver.gl->setHandler("glGetQueryObjectuiv", [](const gles::test::RecordedGLCall& c) {
        *c.asPointer<GLuint>(2) = 1;
    });
    driver.gl->calls.clear();
    api->glGetQueryObjectuivEXT(ids[0], GL_QUERY_RESULT, &result);
    EXPECT_EQ(1u, result);
    GLuint available = 0;
    api->glGetQueryObjectuivEXT(ids[0], GL_QUERY_RESULT_AVAILABLE, &available);
    EXPECT_EQ(GLuint(GL_TRUE), available);
    // The handler writes 1, which equals GL_TRUE, so the values alone cannot show where the
    // availability came from. The call count can.
    EXPECT_EQ(1u, driver.callsOf("glGetQueryObjectuiv").size());

    // Its kind sticks after the end.
    api->glBeginQueryEXT(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, ids[0]);
    // ids[1] still occupies this target, which would also give GL_INVALID_OPERATION. Message
    // 10101, rather than the 10273 of a busy target, shows that the query's kind was the reason.
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    EXPECT_EQ(10101u, lastMessageId());

    // Deleting a running query frees its target.
    api->glDeleteQueriesEXT(1, &ids[1]);
    api->glBeginQueryEXT(GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, ids[2]);
    EXPECT_EQ(type() > 30 ? GLenum(GL_INVALID_OPERATION) : GLenum(GL_NO_ERROR), error())
        << "ids[2] runs primitives generated on 3.1 and later";

    // A null array is accepted even with a negative count; the same count with a real array is
    // refused.
    api->glDeleteQueriesEXT(-1, nullptr);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    api->glDeleteQueriesEXT(-1, ids);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());

    if (es2()) {
        // Leaves an error pending, so the next call has to replace it rather than be ignored
        // behind it.
        context->getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        EXPECT_EQ(GL_FALSE, api->glIsQuery(ids[0]));
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << "the 3.x name refuses with override";
    }
}

// ------------------------------------------------------------------- syncs

TEST_P(QueriesAndSync, FencesAreKnownToTheWholeShareGroup)
{
    // On ES 2.0 each call returns its failure value, null or GL_WAIT_FAILED, and the rest needs a
    // real fence.
    if (es2()) {
        EXPECT_EQ(nullptr, api->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
        EXPECT_EQ(GLenum(GL_WAIT_FAILED), api->glClientWaitSync(nullptr, 0, 0));
        EXPECT_EQ(9088u, lastMessageId());
        return;
    }
    // Built on the first context's shared state, so both see the same fences. Errors stay per
    // context, hence the separate reads from the sibling's error stack.
    auto sibling = gles::test::makeContext(egl, GetParam(), context->getSharedContext());
    sibling->doOnMakeCurrent();
    auto* siblingApi = dynamic_cast<gles::GLES32Api*>(&sibling->getGlesApi());
    ASSERT_NE(nullptr, siblingApi);

    EXPECT_EQ(nullptr, api->glFenceSync(0x1234, 0));
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    EXPECT_EQ(nullptr, api->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 1));
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());

    GLsync fence = api->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    ASSERT_NE(nullptr, fence);
    EXPECT_EQ(GL_TRUE, siblingApi->glIsSync(fence));

    // -7 is no valid answer for either output, so it reveals whether a call wrote to it.
    GLint value = -7;
    GLsizei length = -7;
    siblingApi->glGetSynciv(fence, GL_OBJECT_TYPE, 1, &length, &value);
    EXPECT_EQ(GL_SYNC_FENCE, value);
    EXPECT_EQ(1, length);
    // No room: nothing written past what the caller gave.
    value = -7;
    siblingApi->glGetSynciv(fence, GL_SYNC_CONDITION, 0, &length, &value);
    EXPECT_EQ(-7, value);
    EXPECT_EQ(0, length);
    siblingApi->glGetSynciv(fence, GL_SYNC_FLAGS, -1, &length, &value);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), sibling->getErrorStack().popCallResult());
    siblingApi->glGetSynciv(reinterpret_cast<GLsync>(0x77), 0x1234, 1, &length, &value);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), sibling->getErrorStack().popCallResult()) << "the handle is tested first";

    // The only flag accepted is GL_SYNC_FLUSH_COMMANDS_BIT, which is 1, so 2 is an unknown bit.
    EXPECT_EQ(GLenum(GL_WAIT_FAILED), api->glClientWaitSync(fence, 2, 0));
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    api->glWaitSync(fence, 0, 0);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error()) << "only GL_TIMEOUT_IGNORED";

    siblingApi->glDeleteSync(fence);
    EXPECT_EQ(GL_FALSE, api->glIsSync(fence));
    EXPECT_EQ(GLenum(GL_WAIT_FAILED), api->glClientWaitSync(fence, 0, 0));
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    api->glDeleteSync(nullptr);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
}

TEST_P(QueriesAndSync, AFenceDeletedDuringAWaitIsGoneAfterIt)
{
    if (es2()) {
        return;
    }
    auto sibling = gles::test::makeContext(egl, GetParam(), context->getSharedContext());
    sibling->doOnMakeCurrent();
    auto* siblingApi = dynamic_cast<gles::GLES32Api*>(&sibling->getGlesApi());
    GLsync fence = api->glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);

    // While the driver blocks, another thread deletes the fence; it can only
    // do so because the wait left the share group's lock.
    driver.gl->setHandler("glClientWaitSync", [&](const gles::test::RecordedGLCall&) {
        // Joining inside the handler makes the delete finish before the wait returns. If the wait
        // still held the lock, the join would never return and the test would hang.
        std::thread deleter([&] { siblingApi->glDeleteSync(fence); });
        deleter.join();
        driver.gl->setResult("glClientWaitSync", GL_CONDITION_SATISFIED);
    });
    // The wait still reports the driver's result, with no error, although the fence has gone
    // meanwhile.
    EXPECT_EQ(GLenum(GL_CONDITION_SATISFIED), api->glClientWaitSync(fence, GL_SYNC_FLUSH_COMMANDS_BIT, 1000));
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(GL_FALSE, api->glIsSync(fence));
    // The driver's object is released exactly once, not by both the deleter and the waiter.
    EXPECT_EQ(1u, driver.callsOf("glDeleteSync").size());
}

TEST_P(QueriesAndSync, FlushAndFinishReachTheDriver)
{
    api->glFlush();
    api->glFinish();
    EXPECT_EQ(1u, driver.callsOf("glFlush").size());
    EXPECT_EQ(1u, driver.callsOf("glFinish").size());
}

INSTANTIATE_TEST_SUITE_P(Versions, QueriesAndSync,
                         ::testing::Values(gles::CONTEXT_TYPE_GLES20, gles::CONTEXT_TYPE_GLES30,
                                           gles::CONTEXT_TYPE_GLES31, gles::CONTEXT_TYPE_GLES32),
                         [](const ::testing::TestParamInfo<ContextType>& info) {
                             // The suffix comes from the enum's number, which differs per version;
                             // gtest needs unique alphanumeric names.
                             return "Es" + std::to_string(int(info.param));
                         });

} // namespace
