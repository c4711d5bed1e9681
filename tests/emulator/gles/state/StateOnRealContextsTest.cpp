// The error, identification-string and capability entry points through the
// library's wrappers on real contexts of each ES version, with the desktop
// driver's own state read back through the context's desktop interface.
#include "gles3x_proxy/gles3x_proxy.h"

#include "../api/FrameTestSupport.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles3x_proxy/GLES32Api.h"
#include "gles/IGlesContext.h"
#include "platform/Version.h"

#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using frametest::RecordingContext;

// One ES version to create a context for. type() puts it on the scale of the capability table's
// limits: {3, 1} gives 31.
struct Version {
    int major;
    int minor;
    int type() const { return major * 10 + minor; }
};

// Each test gets a new context of its version and calls the GLES wrappers as an application would.
// The wrappers take no context argument, so they depend on the one made in SetUp being current.
class RealContext : public ::testing::TestWithParam<Version> {
protected:
    void SetUp() override
    {
        context.reset(new RecordingContext(nullptr, GetParam().major, GetParam().minor));
        // Fatal, because the wrappers and desktopEnabled() both need a working current context.
        ASSERT_TRUE(context->ok());
        // Naming the library's API object also links it, with its factory, into
        // this program.
        ASSERT_NE(nullptr, dynamic_cast<gles::GLES32Api*>(&RecordingContext::current().getGlesApi()));
    }
    void TearDown() override { context.reset(); }

    int type() const { return GetParam().type(); }
    // Whether the desktop driver has the capability on, asked directly.
    bool desktopEnabled(GLenum cap)
    {
        // The wrapped glIsEnabled answers from the context's record, so only this query shows
        // whether a switch took effect in the driver. It expects the desktop enum, not the ES one.
        std::shared_ptr<GLApiInterface> gl = RecordingContext::current().getGLFunctionProxy();
        const bool on = gl->glIsEnabled(cap) == GL_TRUE;
        return on;
    }

    std::unique_ptr<RecordingContext> context;
};

std::string text(const GLubyte* bytes) { return bytes ? reinterpret_cast<const char*>(bytes) : "<null>"; }

TEST_P(RealContext, StringsIdentifyTheEmulatorAndErrorsArePoppedOnce)
{
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    EXPECT_EQ("ZRV Ltd", text(GLES::glGetString(GL_VENDOR)));
    EXPECT_EQ(std::string(platform::getProductName()) + " " + platform::getVersion(),
              text(GLES::glGetString(GL_RENDERER)));
    EXPECT_EQ("OpenGL ES " + std::to_string(GetParam().major) + "." + std::to_string(GetParam().minor),
              text(GLES::glGetString(GL_VERSION)));
    EXPECT_EQ("OpenGL ES GLSL ES 3.00", text(GLES::glGetString(GL_SHADING_LANGUAGE_VERSION)));
    EXPECT_EQ(RecordingContext::current().getActiveExtensions(), text(GLES::glGetString(GL_EXTENSIONS)));
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());

    EXPECT_EQ(nullptr, GLES::glGetString(0x1F04));
    // The second failure in a row. Both share one slot, so a single pop returns GL_INVALID_ENUM
    // and the next one finds nothing.
    GLES::glEnable(0x0DE1);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), GLES::glGetError());
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());

    GLES::glEnable(0x0DE1);
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetGraphicsResetStatusKHR());
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), GLES::glGetError()) << "the reset status leaves the pending error";
}

TEST_P(RealContext, StringiIndexesTheExtensionString)
{
    if (type() < 30) {
        EXPECT_EQ(nullptr, GLES::glGetStringi(GL_EXTENSIONS, 0));
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError());
        return;
    }
    std::istringstream names(text(GLES::glGetString(GL_EXTENSIONS)));
    std::string name;
    GLuint index = 0;
    // Extraction splits at white space, so each name must come back whole from glGetStringi at the
    // same position. After the loop index equals the number of names, which makes it the first
    // index out of range for the check below.
    while (names >> name) {
        EXPECT_EQ(name, text(GLES::glGetStringi(GL_EXTENSIONS, index))) << index;
        ++index;
    }
    EXPECT_EQ(type() == 30 ? 32u : 42u, index) << "an ES 3.0 context leaves out what needs ES 3.1";
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    EXPECT_EQ(nullptr, GLES::glGetStringi(GL_EXTENSIONS, index));
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), GLES::glGetError());
    // GL_RENDERER is a valid name, but not for the indexed query, hence GL_INVALID_ENUM and not
    // GL_INVALID_VALUE.
    EXPECT_EQ(nullptr, GLES::glGetStringi(GL_RENDERER, 0));
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), GLES::glGetError());
}

// cap goes to the ES wrappers and desktopCap to the driver. The two limits are the lowest context
// types that accept switching and querying.
struct Capability {
    GLenum cap;
    GLenum desktopCap;
    int switchableFrom;
    int queryableFrom;
};

// Primitive restart needs its own desktop enum. GL_SAMPLE_SHADING_OES may be queried on ES 2.0 but
// switched only from ES 3.0.
const Capability CAPABILITIES[] = {
    {GL_PRIMITIVE_RESTART_FIXED_INDEX, GL_PRIMITIVE_RESTART, 30, 30},
    {GL_CULL_FACE, GL_CULL_FACE, 20, 20},
    {GL_BLEND, GL_BLEND, 20, 20},
    {GL_DITHER, GL_DITHER, 20, 20},
    {GL_STENCIL_TEST, GL_STENCIL_TEST, 20, 20},
    {GL_DEPTH_TEST, GL_DEPTH_TEST, 20, 20},
    {GL_SCISSOR_TEST, GL_SCISSOR_TEST, 20, 20},
    {GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_FILL, 20, 20},
    {GL_SAMPLE_ALPHA_TO_COVERAGE, GL_SAMPLE_ALPHA_TO_COVERAGE, 20, 20},
    {GL_SAMPLE_COVERAGE, GL_SAMPLE_COVERAGE, 20, 20},
    {GL_RASTERIZER_DISCARD, GL_RASTERIZER_DISCARD, 30, 30},
    {GL_SAMPLE_MASK, GL_SAMPLE_MASK, 20, 20},
    {GL_SAMPLE_SHADING_OES, GL_SAMPLE_SHADING, 30, 20},
};

TEST_P(RealContext, CapabilitiesSwitchTheDesktopDriverInStep)
{
    for (const Capability& c : CAPABILITIES) {
        SCOPED_TRACE(c.cap);
        const bool initially = c.cap == GL_DITHER;
        // Read before the row changes anything: the desktop driver must already match what a new
        // ES context promises, with dithering as the one capability that is on.
        EXPECT_EQ(initially, desktopEnabled(c.desktopCap)) << "the first make-current set the ES defaults";
        if (type() >= c.queryableFrom) {
            EXPECT_EQ(GLboolean(initially), GLES::glIsEnabled(c.cap));
            EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
        }
        if (type() < c.switchableFrom) {
            GLES::glEnable(c.cap);
            EXPECT_EQ(GLenum(GL_INVALID_ENUM), GLES::glGetError());
            // The refusal must stop in the emulator; a call that raised the error but was still
            // passed on would show here.
            EXPECT_FALSE(desktopEnabled(c.desktopCap));
            continue;
        }
        GLES::glEnable(c.cap);
        EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
        EXPECT_EQ(GLboolean(GL_TRUE), GLES::glIsEnabled(c.cap));
        EXPECT_TRUE(desktopEnabled(c.desktopCap));
        GLES::glDisable(c.cap);
        EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
        EXPECT_EQ(GLboolean(GL_FALSE), GLES::glIsEnabled(c.cap));
        EXPECT_FALSE(desktopEnabled(c.desktopCap));
    }
    for (GLenum cap : {GLenum(0x0DE1), GLenum(GL_FRAMEBUFFER_SRGB_EXT)}) {
        GLES::glEnable(cap);
        EXPECT_EQ(GLenum(GL_INVALID_ENUM), GLES::glGetError());
        EXPECT_EQ(GLboolean(GL_FALSE), GLES::glIsEnabled(cap));
        EXPECT_EQ(GLenum(GL_INVALID_ENUM), GLES::glGetError());
    }
    // The desktop driver knows this capability, so if the refused glEnable above had been
    // forwarded it would now be on.
    EXPECT_FALSE(desktopEnabled(GL_FRAMEBUFFER_SRGB));
}

TEST_P(RealContext, IndexedBlendGoesToTheDriverUnrecorded)
{
    GLES::glEnableiEXT(GL_BLEND, 0);
    if (type() < 30) {
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), GLES::glGetError());
        return;
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());
    EXPECT_EQ(GLboolean(GL_TRUE), GLES::glIsEnablediEXT(GL_BLEND, 0));
    // Buffer 1 is still off, so the indexed call changed just the buffer it named.
    EXPECT_EQ(GLboolean(GL_FALSE), GLES::glIsEnablediEXT(GL_BLEND, 1));
    EXPECT_EQ(GLboolean(GL_FALSE), GLES::glIsEnabled(GL_BLEND)) << "the context's record is not changed";
    GLES::glEnable(GL_BLEND);
    EXPECT_TRUE(desktopEnabled(GL_BLEND));
    // Buffer 1 is the telling check. The plain desktop query reports buffer 0, which the indexed
    // call had already turned on, so it could not show that glEnable got through.
    EXPECT_EQ(GLboolean(GL_TRUE), GLES::glIsEnablediEXT(GL_BLEND, 1)) << "glEnable reached the driver";
    GLES::glDisableiEXT(GL_BLEND, 1);
    EXPECT_EQ(GLboolean(GL_FALSE), GLES::glIsEnablediEXT(GL_BLEND, 1));
    EXPECT_EQ(GLenum(GL_NO_ERROR), GLES::glGetError());

    // Far beyond the number of draw buffers. The index is not range-checked on the way, so the
    // error comes from the driver.
    GLES::glEnableiEXT(GL_BLEND, 1000);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), GLES::glGetError()) << "the driver rejects the index";
}

INSTANTIATE_TEST_SUITE_P(Versions, RealContext,
                         ::testing::Values(Version{2, 0}, Version{3, 0}, Version{3, 1}, Version{3, 2}),
                         [](const ::testing::TestParamInfo<Version>& info) {
                             return "ES" + std::to_string(info.param.type());
                         });

} // namespace
