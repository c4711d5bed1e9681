// The API object's frame: creation through the context, the version gate and
// its refusal text, the frame answers.
#include "ApiCoreTestSupport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using gles::test::ApiContext;

namespace {

const std::vector<unsigned> ALL = {20, 30, 31, 32};
const std::vector<unsigned> FROM30 = {30, 31, 32};
const std::vector<unsigned> FROM31 = {31, 32};
const std::vector<unsigned> ONLY32 = {32};

struct GateCase {
    gles::ContextType type;
    std::vector<unsigned> versions;
    const char* refusal; // null: admitted
};

const GateCase GATE_CASES[] = {
    {gles::CONTEXT_TYPE_GLES20, ALL, nullptr},
    {gles::CONTEXT_TYPE_GLES20, FROM30, "Invalid API version (current context: 20, supported by method: 30, 31, 32, )"},
    {gles::CONTEXT_TYPE_GLES20, ONLY32, "Invalid API version (current context: 20, supported by method: 32, )"},
    {gles::CONTEXT_TYPE_GLES20, {}, "Invalid API version (current context: 20, supported by method: )"},
    {gles::CONTEXT_TYPE_GLES30, FROM30, nullptr},
    {gles::CONTEXT_TYPE_GLES30, FROM31, "Invalid API version (current context: 30, supported by method: 31, 32, )"},
    {gles::CONTEXT_TYPE_GLES31, FROM31, nullptr},
    {gles::CONTEXT_TYPE_GLES31, ONLY32, "Invalid API version (current context: 31, supported by method: 32, )"},
    {gles::CONTEXT_TYPE_GLES32, ALL, nullptr},
    {gles::CONTEXT_TYPE_GLES32, FROM30, nullptr},
    {gles::CONTEXT_TYPE_GLES32, FROM31, nullptr},
    {gles::CONTEXT_TYPE_GLES32, ONLY32, nullptr},
};

} // namespace

TEST(VersionGate, AdmitsListedVersionsAndRefusesOthersWithOverride)
{
    for (const GateCase& c : GATE_CASES) {
        SCOPED_TRACE(std::to_string(c.type) + " set of " + std::to_string(c.versions.size()));
        ApiContext ctx(c.type);
        // A pending error that a refusal must replace.
        ctx.context->getErrorStack().addCallResult(GL_INVALID_ENUM, false);
        if (c.refusal == nullptr) {
            EXPECT_TRUE(ctx.api->checkAndThrowInUnsupportedAPIVersion(c.versions));
            EXPECT_EQ(GLenum(GL_INVALID_ENUM), ctx.error());
            continue;
        }
        try {
            ctx.api->checkAndThrowInUnsupportedAPIVersion(c.versions);
            ADD_FAILURE() << "admitted";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(c.refusal), e.what());
        }
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), ctx.error());
    }
}

TEST(VersionGate, UnknownContextTypeThrowsWithoutRecording)
{
    gles::test::UnusedEglContext egl;
    gles::ContextImpl odd(egl, nullptr, gles::ContextType(25));
    gles::GLES32Api api(odd);
    try {
        api.checkAndThrowInUnsupportedAPIVersion(ALL);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("OOPS, Unknown ContextType value in GLES32Api::get_target_version()", e.what());
    }
    EXPECT_EQ(0u, odd.getErrorStack().popCallResult());
}

TEST(ApiObject, FrameAnswersAndTargetVersion)
{
    for (gles::ContextType type : {gles::CONTEXT_TYPE_GLES20, gles::CONTEXT_TYPE_GLES30, gles::CONTEXT_TYPE_GLES31,
                                   gles::CONTEXT_TYPE_GLES32}) {
        SCOPED_TRACE(int(type));
        ApiContext ctx(type);
        ASSERT_NE(nullptr, ctx.api);
        EXPECT_EQ(unsigned(type), ctx.api->get_target_version());
        EXPECT_FALSE(ctx.api->hasVersion(int(type)));
        EXPECT_FALSE(ctx.api->hasExtension("GL_KHR_debug"));
        EXPECT_TRUE(ctx.api->throw_on_invalid_versions());
        // Created once, owned by the context, handing out itself.
        EXPECT_EQ(&ctx.context->getGlesApi(), static_cast<GLES32ApiInterface*>(ctx.api));
        EXPECT_EQ(static_cast<GLES32ApiInterface*>(ctx.api), &ctx.api->getGlesApi());
    }
}

TEST(ApiObject, SecondConstructorHandsOutTheGivenInterface)
{
    ApiContext ctx(gles::CONTEXT_TYPE_GLES30);
    gles::GLES32Api front(*ctx.context, *ctx.api);
    EXPECT_EQ(static_cast<GLES32ApiInterface*>(ctx.api), &front.getGlesApi());
    // Its own entry points still act on the context it serves.
    front.glObjectPtrLabelKHR(nullptr, 0, nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), ctx.error());
}
