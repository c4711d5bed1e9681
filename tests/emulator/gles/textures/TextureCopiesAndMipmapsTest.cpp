// Mipmap generation, buffer textures, multisample storage, copies and
// compressed sub-image updates on contexts of each ES version over the
// scripted desktop driver: what is refused before the driver sees the call,
// what reaches it, and the level records left behind.
#include "gles3x_proxy/GLES32Api.h"

#include "../context/ContextTestSupport.h"

#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IBufferObject.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/ITextureParameters.h"
#include "gles/ITextureUnit.h"
#include "gles/SharedTypes.h"

#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gles::ContextType;

// Runs every test body once per context type, on a new context over a scripted driver. A test
// makes a call through api, takes the outcome with error(), then looks at driver.callsOf() for
// what was passed on and at record() for the level data. Version differences are decided at run
// time by comparing type() with numbers such as 20 or 30, since the same interface serves all
// versions.
class TextureWork : public ::testing::TestWithParam<ContextType> {
protected:
    // Creation and doOnMakeCurrent() may leave errors, messages and driver calls behind. The last
    // three steps discard them, so that a test counts just its own.
    void SetUp() override
    {
        // This level is static and outlives the fixture. TearDown() has to set its own value, or 0
        // would stay in force for whatever runs next in the process.
        LoggingManager::expectedLevel = 0;
        context = gles::test::makeContext(egl, GetParam());
        context->doOnMakeCurrent();
        api = dynamic_cast<gles::GLES32Api*>(&context->getGlesApi());
        // The cast gives null when the context's API object does not implement the ES 3.2
        // interface. A fatal failure in SetUp() makes gtest skip the test body, so no test uses a
        // null api.
        ASSERT_NE(nullptr, api);
        context->getErrorStack().popCallResult();
        gles::test::drainMessages(*context);
        driver.gl->calls.clear();
    }
    void TearDown() override { LoggingManager::expectedLevel = 50000; }

    ContextType type() const { return GetParam(); }
    // Takes the pending result off the stack, so one call reports it once. Tests also call this
    // with the result unused, to drop an error that is expected on some versions before the next
    // check.
    GLenum error() { return context->getErrorStack().popCallResult(); }
    // Empties the message queue and keeps just the newest text, or an empty string when nothing
    // was reported. It can be asked once per refused call: a second call finds the queue already
    // drained.
    std::string lastText()
    {
        const auto all = gles::test::drainMessages(*context);
        return all.empty() ? std::string() : all.back().text;
    }
    std::shared_ptr<gles::ITextureObject> bound(GLenum target)
    {
        return context->getActiveTextureUnit().getBoundTexture(target);
    }
    // Looks up the level data of the texture bound to the active unit. Tests must therefore bind
    // the texture they mean first, as no name is passed.
    const gles::IMipmapProperties& record(GLenum target, GLuint level)
    {
        // A cube face is no binding point, so the texture is looked up under GL_TEXTURE_CUBE_MAP
        // while the face itself still selects the level chain. The range test works because the
        // six face values are consecutive, from POSITIVE_X to NEGATIVE_Z.
        const GLenum owner = target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z
                                 ? GLenum(GL_TEXTURE_CUBE_MAP)
                                 : target;
        return bound(owner)->getMipLevelByTarget(target, level);
    }
    // Defines level 0 without data and insists that this succeeds. The ASSERT leaves only this
    // helper when it fails; the calling test is marked failed but goes on.
    void image2D(GLenum target, GLenum internalformat, GLsizei w, GLsizei h, GLenum format, GLenum type)
    {
        api->glTexImage2D(target, 0, GLint(internalformat), w, h, 0, format, type, nullptr);
        ASSERT_EQ(GLenum(GL_NO_ERROR), error()) << std::hex << internalformat;
    }

    // The order of these members matters. installation takes a reference to driver, so driver must
    // exist before it, and destruction runs backwards: the context goes first, while the driver is
    // still installed. api is a plain pointer into the context and owns nothing.
    gles::test::UnusedEglContext egl;
    gles::test::ScriptedDriver driver;
    gles::test::DriverInstallation installation{driver};
    std::unique_ptr<gles::ContextImpl> context;
    gles::GLES32Api* api = nullptr;
};

TEST_P(TextureWork, MipmapGenerationChecksTheBaseAndRecordsTheChain)
{
    // The array target does not exist for ES 2.0 and is refused as an enum. Later versions accept
    // it and find a texture without an image.
    api->glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
    EXPECT_EQ(GLenum(type() == 20 ? GL_INVALID_ENUM : GL_NO_ERROR), error()) << "no image: nothing, no error";
    api->glGenerateMipmap(GL_TEXTURE_EXTERNAL_OES);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());

    api->glBindTexture(GL_TEXTURE_2D, 1);
    // A 2D texture without level 0 is reported by a message alone. The GL error stays clear and
    // the driver is not called, so the text is the one visible sign.
    api->glGenerateMipmap(GL_TEXTURE_2D);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_NE(std::string::npos, lastText().find("Base level mipmaps have not been specified"));
    EXPECT_TRUE(driver.callsOf("glGenerateMipmap").empty());

    // The sides 16 and 4 differ so that the shorter one reaches 1 early. The full chain is 16x4,
    // 8x2, 4x1, 2x1, 1x1, which makes level 4 the last.
    image2D(GL_TEXTURE_2D, GL_RGBA, 16, 4, GL_RGBA, GL_UNSIGNED_BYTE);
    if (type() > 20) {
        // With the maximum level at 2 the chain stops at 4x1, although 2x1 and 1x1 would still
        // fit. Level 3 is looked at before the limit is raised again, because the next generation
        // fills it.
        api->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 2);
        api->glGenerateMipmap(GL_TEXTURE_2D);
        EXPECT_EQ(GLenum(GL_NO_ERROR), error());
        ASSERT_EQ(1u, driver.callsOf("glGenerateMipmap").size());
        EXPECT_EQ(8u, record(GL_TEXTURE_2D, 1).getWidth());
        EXPECT_EQ(2u, record(GL_TEXTURE_2D, 1).getHeight());
        EXPECT_EQ(4u, record(GL_TEXTURE_2D, 2).getWidth());
        EXPECT_EQ(0u, record(GL_TEXTURE_2D, 2).getFormat()) << "generated levels carry no format";
        EXPECT_FALSE(record(GL_TEXTURE_2D, 3).hasBeenSpecified()) << "GL_TEXTURE_MAX_LEVEL ends the chain";
        api->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 1000);
    }
    api->glGenerateMipmap(GL_TEXTURE_2D);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    // Width halves from 16 to 1 in four steps, and height stays at 1 once it gets there instead of
    // falling to 0. Level 5 would come after 1x1 and must stay unspecified.
    EXPECT_EQ(1u, record(GL_TEXTURE_2D, 4).getWidth());
    EXPECT_EQ(1u, record(GL_TEXTURE_2D, 4).getHeight());
    EXPECT_FALSE(record(GL_TEXTURE_2D, 5).hasBeenSpecified());

    // A desktop failure is out of memory and leaves the records alone.
    api->glBindTexture(GL_TEXTURE_2D, 2);
    // A new texture is needed here: texture 1 already has its chain, so an untouched level 1 could
    // not be shown on it.
    image2D(GL_TEXTURE_2D, GL_RGBA, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE);
    // The driver's GL_INVALID_OPERATION must come out as GL_OUT_OF_MEMORY, not as itself. The
    // scripted failure is taken back after the checks, or the cube map and format cases below
    // would fail too.
    driver.gl->failWith("glGenerateMipmap", GL_INVALID_OPERATION);
    api->glGenerateMipmap(GL_TEXTURE_2D);
    EXPECT_EQ(GLenum(GL_OUT_OF_MEMORY), error());
    EXPECT_FALSE(record(GL_TEXTURE_2D, 1).hasBeenSpecified());
    driver.gl->failWith("glGenerateMipmap", GL_NO_ERROR);
    if (type() > 20) {
        // Base level 40 is refused as too high, not treated as a missing image: this case gives a
        // GL error, whereas the empty texture above gave none.
        api->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 40);
        api->glGenerateMipmap(GL_TEXTURE_2D);
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
        EXPECT_NE(std::string::npos, lastText().find("Base mip level is too high"));
    }

    // Only five faces: not cube complete.
    api->glBindTexture(GL_TEXTURE_CUBE_MAP, 3);
    // The loop stops before NEGATIVE_Z on purpose, leaving one face undefined. Defining that face
    // afterwards with the same size and format is all it takes for the same call to succeed.
    for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face < GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face) {
        image2D(face, GL_RGBA, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE);
    }
    api->glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    EXPECT_NE(std::string::npos, lastText().find("not cube complete"));
    image2D(GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, GL_RGBA, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE);
    api->glGenerateMipmap(GL_TEXTURE_CUBE_MAP);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face) {
        // Starting from 8x8, levels 1 to 3 are 4, 2 and 1 wide. One call must have filled the
        // chain of each face, so all six are read.
        EXPECT_EQ(1u, record(face, 3).getWidth()) << std::hex << face;
    }

    if (type() == 20) {
        return;
    }
    // One row is a level 0 that image2D() must accept, followed by what mipmap generation makes of
    // it: the error expected and a part of the message.
    struct Base {
        GLenum internalformat, format, type, error;
        const char* text;
    };
    // The name is incremented before each use, so every case below gets a texture with no earlier
    // records. The five rows take 11 to 15, the compressed image 16, and the two layered targets
    // 17 and 18.
    GLuint name = 10;
    // Being a valid image is not enough for generation. The float and integer formats fail with
    // one message and the depth format with another, while GL_RGB565 and GL_SRGB8_ALPHA8 pass.
    for (const Base& b : {Base{GL_RGBA32F, GL_RGBA, GL_FLOAT, GL_INVALID_OPERATION, "Sized internal format must be"},
                          Base{GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, GL_INVALID_OPERATION,
                               "Sized internal format must be"},
                          Base{GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, GL_INVALID_OPERATION,
                               "Internal format must either be unsized"},
                          Base{GL_RGB565, GL_RGB, GL_UNSIGNED_BYTE, GL_NO_ERROR, ""},
                          Base{GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, GL_NO_ERROR, ""}}) {
        api->glBindTexture(GL_TEXTURE_2D, ++name);
        image2D(GL_TEXTURE_2D, b.internalformat, 4, 4, b.format, b.type);
        api->glGenerateMipmap(GL_TEXTURE_2D);
        EXPECT_EQ(b.error, error()) << std::hex << b.internalformat;
        EXPECT_NE(std::string::npos, lastText().find(b.text)) << std::hex << b.internalformat;
    }
    api->glBindTexture(GL_TEXTURE_2D, ++name);
    // A 4x4 ETC2 RGB image is a single block of 8 bytes. The temporary vector lives until the end
    // of the statement, so its pointer is good for the duration of the call.
    api->glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGB8_ETC2, 4, 4, 0, 8, std::vector<char>(8).data());
    ASSERT_EQ(GLenum(GL_NO_ERROR), error());
    api->glGenerateMipmap(GL_TEXTURE_2D);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    EXPECT_NE(std::string::npos, lastText().find("Internal format at base level is compressed"));

    // Layers are no mip dimension; depth is.
    struct Deep {
        GLenum target;
        std::vector<GLuint> depths;
    };
    for (const Deep& d : {Deep{GL_TEXTURE_2D_ARRAY, {6, 6, 6, 6}}, Deep{GL_TEXTURE_3D, {8, 4, 2, 1}}}) {
        api->glBindTexture(d.target, ++name);
        api->glTexImage3D(d.target, 0, GL_RGBA8, 8, 8, GLsizei(d.depths[0]), 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        api->glGenerateMipmap(d.target);
        EXPECT_EQ(GLenum(GL_NO_ERROR), error());
        // Both images are 8x8, which gives four levels. The array keeps its 6 layers at each of
        // them, while the 3D texture halves from 8 through 4 and 2 to 1.
        for (GLuint level = 0; level < d.depths.size(); ++level) {
            EXPECT_EQ(d.depths[level], record(d.target, level).getDepth()) << std::hex << d.target << " " << level;
        }
    }
}

TEST_P(TextureWork, BufferTexturesCheckVersionTargetAndName)
{
    // The handler writes 77 through the out pointer, so the desktop side has a name of its own to
    // compare with later. It has to be set before glGenBuffers is called.
    driver.gl->setHandler("glGenBuffers", [](const gles::test::RecordedGLCall& call) {
        *call.asPointer<GLuint>(1) = 77;
    });
    GLuint buffer = 0;
    api->glGenBuffers(1, &buffer);
    // A generated name becomes a buffer object when it is first bound, and the texture calls below
    // look the object up. Leftover errors and driver calls are then dropped so that the counts
    // start from zero.
    api->glBindBuffer(GL_ARRAY_BUFFER, buffer);
    error();
    driver.gl->calls.clear();
    api->glTexBufferEXT(GL_TEXTURE_BUFFER, GL_R32F, buffer);
    api->glTexBufferRangeEXT(GL_TEXTURE_BUFFER, GL_R32F, buffer, 0, 16);
    // Both entry points need ES 3.1 or later. On ES 2.0 and 3.0 the calls stop at the version
    // check, even though the target and buffer would be acceptable.
    if (type() <= 30) {
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
        EXPECT_TRUE(driver.callsOf("glTexBuffer").empty());
        EXPECT_TRUE(driver.callsOf("glTexBufferRange").empty());
        return;
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    ASSERT_EQ(1u, driver.callsOf("glTexBuffer").size());
    const GLuint desktopName = context->getSharedContext()->getBufferObject(buffer)->getGlId();
    // Argument 2 of glTexBuffer is the buffer. The driver must be given the desktop name held by
    // the buffer object, not the name the ES side used.
    EXPECT_EQ(int64_t(desktopName), driver.callsOf("glTexBuffer")[0].asInt(2)) << "the desktop buffer's own name";
    ASSERT_EQ(1u, driver.callsOf("glTexBufferRange").size());
    EXPECT_EQ(16, driver.callsOf("glTexBufferRange")[0].asInt(4));

    // The log is cleared first, so that an empty list after the next three calls proves that a
    // wrong target or an unknown buffer never got to glTexBuffer.
    driver.gl->calls.clear();
    api->glTexBufferEXT(GL_TEXTURE_2D, GL_R32F, buffer);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    api->glTexBufferRangeEXT(GL_TEXTURE_2D, GL_R32F, buffer, 0, 16);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    api->glTexBufferEXT(GL_TEXTURE_BUFFER, GL_R32F, 999);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << "no such buffer";
    EXPECT_TRUE(driver.callsOf("glTexBuffer").empty());
    // Name 0 has no buffer object either, but unlike 999 it is valid and goes to the driver as 0.
    api->glTexBufferEXT(GL_TEXTURE_BUFFER, GL_R32F, 0);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    ASSERT_EQ(1u, driver.callsOf("glTexBuffer").size());
    EXPECT_EQ(0, driver.callsOf("glTexBuffer")[0].asInt(2)) << "0 detaches";
}

TEST_P(TextureWork, ImageCopiesBetweenTexturesNameTheDesktopObjects)
{
    // Each generated texture gets the next number from 300 on. Distinct names are needed because
    // the test below compares source and destination, and it has to see that they were not mixed
    // up.
    GLuint next = 300;
    driver.gl->setHandler("glGenTextures", [&next](const gles::test::RecordedGLCall& call) {
        GLuint* out = call.asPointer<GLuint>(1);
        for (int64_t i = 0; i < call.asInt(0); ++i) {
            out[i] = next++;
        }
    });
    // Binding a name for the first time creates its texture object, so 5 and 6 exist for the copy
    // while 42, which is not bound here, does not. The handler must be in place before this.
    api->glBindTexture(GL_TEXTURE_2D, 5);
    api->glBindTexture(GL_TEXTURE_2D, 6);
    driver.gl->calls.clear();
    api->glCopyImageSubDataEXT(5, GL_TEXTURE_2D, 0, 0, 0, 0, 6, GL_TEXTURE_2D, 0, 0, 0, 0, 4, 4, 1);
    if (type() < 30) {
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
        EXPECT_NE(std::string::npos, lastText().find("is not supported contexts lesser than 3.0"));
        EXPECT_TRUE(driver.callsOf("glCopyImageSubData").empty());
        return;
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    const auto calls = driver.callsOf("glCopyImageSubData");
    ASSERT_EQ(1u, calls.size());
    auto& shared = *context->getSharedContext();
    // In the driver call, argument 0 is the source name, 6 the destination name and 12 the width.
    // Both names are compared with what the back end reports for the two ES textures.
    EXPECT_EQ(int64_t(gles::hostBackendTextureGLid(*context, shared.getTextureObject(5))), calls[0].asInt(0));
    EXPECT_EQ(int64_t(gles::hostBackendTextureGLid(*context, shared.getTextureObject(6))), calls[0].asInt(6));
    EXPECT_NE(calls[0].asInt(0), calls[0].asInt(6));
    EXPECT_EQ(4, calls[0].asInt(12));

    driver.gl->calls.clear();
    api->glCopyImageSubDataEXT(5, GL_TEXTURE_2D, 0, 0, 0, 0, 42, GL_TEXTURE_2D, 0, 0, 0, 0, 4, 4, 1);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error()) << "a name without a texture";
    api->glBindTexture(GL_TEXTURE_BUFFER, 7);
    // Some versions refuse the buffer target at the binding itself. Then there is no texture 7 to
    // copy from and the case is left out; reading the error here also clears it for what follows.
    if (error() == GL_NO_ERROR) {
        api->glCopyImageSubDataEXT(7, GL_TEXTURE_BUFFER, 0, 0, 0, 0, 6, GL_TEXTURE_2D, 0, 0, 0, 0, 4, 4, 1);
        EXPECT_EQ(GLenum(GL_INVALID_VALUE), error()) << "a buffer texture holds no image";
    }
    EXPECT_TRUE(driver.callsOf("glCopyImageSubData").empty());
}

TEST_P(TextureWork, MultisampleStorageRoundsSamplesAndRecordsLevelZero)
{
    // This target may be refused on the older contexts. That error is dropped, because the storage
    // calls are what is being checked.
    api->glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 4);
    error();
    const bool es31 = type() > 30;
    // Three samples are asked for on purpose, a count the 2D form raises to 4. Both the driver
    // argument and the texture's own sample count must show 4.
    api->glTexStorage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, 3, GL_RGBA8, 16, 8, GL_TRUE);
    if (!es31) {
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
        api->glTexStorage3DMultisampleOES(GL_TEXTURE_2D_MULTISAMPLE_ARRAY, 4, GL_RGBA8, 4, 4, 2, GL_TRUE);
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
        EXPECT_TRUE(driver.callsOf("glTexStorage2DMultisample").empty());
        EXPECT_TRUE(driver.callsOf("glTexStorage3DMultisample").empty());
        return;
    }
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    auto calls = driver.callsOf("glTexStorage2DMultisample");
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(4, calls[0].asInt(1)) << "3 samples become the next count the list holds";
    const auto texture = bound(GL_TEXTURE_2D_MULTISAMPLE);
    EXPECT_EQ(4u, texture->getNumSamples());
    EXPECT_TRUE(texture->isImmutable());
    EXPECT_EQ(16u, record(GL_TEXTURE_2D_MULTISAMPLE, 0).getWidth());
    EXPECT_EQ(8u, record(GL_TEXTURE_2D_MULTISAMPLE, 0).getHeight());
    EXPECT_EQ(GLenum(GL_RGBA8), record(GL_TEXTURE_2D_MULTISAMPLE, 0).getInternalFormat());

    // The scripted driver's GL_MAX_SAMPLES is 8.
    api->glBindTexture(GL_TEXTURE_2D_MULTISAMPLE, 5);
    driver.gl->calls.clear();
    // Nine samples exceed the limit of 8, and GL_RGB32F is refused for its format even with a
    // permitted count. Neither call gets to the driver, and texture 5 is left without storage for
    // the next case.
    api->glTexStorage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, 9, GL_RGBA8, 4, 4, GL_TRUE);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    EXPECT_NE(std::string::npos, lastText().find("greater that MAX_SAMPLES"));
    api->glTexStorage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, 4, GL_RGB32F, 4, 4, GL_TRUE);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    EXPECT_TRUE(driver.callsOf("glTexStorage2DMultisample").empty());
    // Here the driver's error is handed on unchanged, unlike in mipmap generation. The texture
    // must also stay mutable, so it may be marked immutable only after the driver has succeeded.
    driver.gl->failWith("glTexStorage2DMultisample", GL_INVALID_VALUE);
    api->glTexStorage2DMultisample(GL_TEXTURE_2D_MULTISAMPLE, 2, GL_RGBA8, 0, 4, GL_TRUE);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error()) << "the desktop's own error";
    EXPECT_FALSE(bound(GL_TEXTURE_2D_MULTISAMPLE)->isImmutable());

    api->glBindTexture(GL_TEXTURE_2D_MULTISAMPLE_ARRAY, 6);
    api->glTexStorage3DMultisampleOES(GL_TEXTURE_2D_MULTISAMPLE, 4, GL_RGBA8, 4, 4, 2, GL_TRUE);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    EXPECT_NE(std::string::npos, lastText().find("unsupported target value"));
    // The count 3 stays 3 in the driver call and in the texture, where the 2D form turned the same
    // request into 4. Level 0 also records the 2 layers.
    api->glTexStorage3DMultisampleOES(GL_TEXTURE_2D_MULTISAMPLE_ARRAY, 3, GL_RGBA8, 4, 4, 2, GL_TRUE);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    calls = driver.callsOf("glTexStorage3DMultisample");
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(3, calls[0].asInt(1)) << "the array form passes the count unchanged";
    EXPECT_EQ(2u, record(GL_TEXTURE_2D_MULTISAMPLE_ARRAY, 0).getDepth());
    EXPECT_EQ(3u, bound(GL_TEXTURE_2D_MULTISAMPLE_ARRAY)->getNumSamples());
}

TEST_P(TextureWork, CopiesFromTheWindowCheckRegionLevelAndTarget)
{
    api->glBindTexture(GL_TEXTURE_2D, 7);
    image2D(GL_TEXTURE_2D, GL_RGBA, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE);
    driver.gl->calls.clear();
    // One row is a copy into the 8x8 texture that must be refused. The window origin is always
    // 0,0, so the destination is the sole cause.
    struct Bad {
        GLenum target;
        GLint level, xoffset, yoffset;
        GLsizei width, height;
        GLenum error;
    };
    // The fourth row starts at x 4 and is 5 wide, ending at 9 in a level 8 wide. The last row
    // names level 1, which has never been defined, and is refused although its region is tiny.
    for (const Bad& b : {Bad{GL_TEXTURE_EXTERNAL_OES, 0, 0, 0, 1, 1, GL_INVALID_ENUM},
                         Bad{GL_TEXTURE_3D, 0, 0, 0, 1, 1, GL_INVALID_ENUM},
                         Bad{GL_TEXTURE_2D, -1, 0, 0, 1, 1, GL_INVALID_VALUE},
                         Bad{GL_TEXTURE_2D, 0, 4, 0, 5, 1, GL_INVALID_VALUE},
                         Bad{GL_TEXTURE_2D, 0, 0, -1, 1, 1, GL_INVALID_VALUE},
                         Bad{GL_TEXTURE_2D, 0, 0, 0, -1, 1, GL_INVALID_VALUE},
                         Bad{GL_TEXTURE_2D, 1, 0, 0, 1, 1, GL_INVALID_VALUE}}) {
        api->glCopyTexSubImage2D(b.target, b.level, b.xoffset, b.yoffset, 0, 0, b.width, b.height);
        EXPECT_EQ(b.error, error()) << std::hex << b.target << " " << b.level << " " << b.xoffset << "+" << b.width;
    }
    EXPECT_TRUE(driver.callsOf("glCopyTexSubImage2D").empty());
    // Offset 4 plus size 4 ends exactly at 8 on both axes, so a region touching the edge is
    // accepted. It is the one copy the driver sees.
    api->glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 4, 4, 1, 2, 4, 4);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    ASSERT_EQ(1u, driver.callsOf("glCopyTexSubImage2D").size());

    api->glBindTexture(GL_TEXTURE_2D, 8);
    if (type() > 29) {
        image2D(GL_TEXTURE_2D, GL_RGB9_E5, 4, 4, GL_RGB, GL_FLOAT);
        api->glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, 1, 1);
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
        EXPECT_NE(std::string::npos, lastText().find("GL_RGB98_E5"));
    }

    // glCopyTexImage2D defines the level when the desktop copy succeeded.
    api->glBindTexture(GL_TEXTURE_2D, 9);
    driver.gl->calls.clear();
    // Level 1 is defined while level 0 does not exist, so the copy does not depend on a base
    // image. The record takes format and type from the unsized GL_RGB: the same format, with
    // unsigned bytes.
    api->glCopyTexImage2D(GL_TEXTURE_2D, 1, GL_RGB, 0, 0, 6, 3, 0);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    ASSERT_EQ(1u, driver.callsOf("glCopyTexImage2D").size());
    EXPECT_EQ(6u, record(GL_TEXTURE_2D, 1).getWidth());
    EXPECT_EQ(GLenum(GL_RGB), record(GL_TEXTURE_2D, 1).getInternalFormat());
    EXPECT_EQ(GLenum(GL_RGB), record(GL_TEXTURE_2D, 1).getFormat());
    EXPECT_EQ(GLenum(GL_UNSIGNED_BYTE), record(GL_TEXTURE_2D, 1).getDatatype());
    driver.gl->failWith("glCopyTexImage2D", GL_INVALID_OPERATION);
    api->glCopyTexImage2D(GL_TEXTURE_2D, 2, GL_RGB, 0, 0, 2, 2, 0);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    EXPECT_FALSE(record(GL_TEXTURE_2D, 2).hasBeenSpecified()) << "a refused desktop copy records nothing";
    driver.gl->failWith("glCopyTexImage2D", GL_NO_ERROR);

    // 16384 is 2 to the power 14, so levels run from 0 to 14. A width of 16385 and a level of 15
    // are the first values out of range, and level 14 is accepted further down.
    const GLint maxSize = 16384;
    struct BadImage {
        GLenum target, internalformat;
        GLint level;
        GLsizei width, height;
        GLint border;
        GLenum error;
    };
    // The cube face row is refused because 4x2 is not square, and the fourth row because its
    // border is 1. The list is a vector so that the ES 2.0 row can be added to it.
    std::vector<BadImage> bad = {{GL_TEXTURE_EXTERNAL_OES, GL_RGBA, 0, 1, 1, 0, GL_INVALID_ENUM},
                                 {GL_TEXTURE_3D, GL_RGBA, 0, 1, 1, 0, GL_INVALID_ENUM},
                                 {GL_TEXTURE_CUBE_MAP_POSITIVE_Y, GL_RGBA, 0, 4, 2, 0, GL_INVALID_VALUE},
                                 {GL_TEXTURE_2D, GL_RGBA, 0, 1, 1, 1, GL_INVALID_VALUE},
                                 {GL_TEXTURE_2D, GL_RGBA, 0, maxSize + 1, 1, 0, GL_INVALID_VALUE},
                                 {GL_TEXTURE_2D, GL_RGBA, 15, 1, 1, 0, GL_INVALID_VALUE},
                                 {GL_TEXTURE_2D, GL_RGBA, -1, 1, 1, 0, GL_INVALID_VALUE}};
    if (type() == 20) {
        bad.push_back({GL_TEXTURE_2D, GL_R8, 0, 1, 1, 0, GL_INVALID_ENUM});
    }
    driver.gl->calls.clear();
    for (const BadImage& b : bad) {
        // The row lists the internal format before the level, but the call takes the level first.
        // Keep the two orders apart when adding rows.
        api->glCopyTexImage2D(b.target, b.level, b.internalformat, 0, 0, b.width, b.height, b.border);
        EXPECT_EQ(b.error, error()) << std::hex << b.target << " " << b.internalformat << " level " << b.level;
    }
    EXPECT_TRUE(driver.callsOf("glCopyTexImage2D").empty());
    api->glCopyTexImage2D(GL_TEXTURE_2D, 14, GL_RGBA, 0, 0, 1, 1, 0);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error()) << "the highest level of the largest texture";
    if (type() == 20) {
        api->glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8_OES, 0, 0, 1, 1, 0);
        EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    }

    api->glBindTexture(GL_TEXTURE_2D, 10);
    // Storage is requested through the extension and the core entry point, so that one of them
    // works on each version. The single error() drops the refusal of the other; the texture then
    // has fixed storage, which glCopyTexImage2D must not replace.
    api->glTexStorage2DEXT(GL_TEXTURE_2D, 1, GL_RGBA8, 4, 4);
    api->glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 4, 4);
    error();
    api->glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 0, 0, 4, 4, 0);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    EXPECT_NE(std::string::npos, lastText().find("cannot be redefined"));

    // The 3D copies by version and target.
    api->glCopyTexSubImage3DOES(GL_TEXTURE_3D, 0, 0, 0, 0, 0, 0, 1, 1);
    if (type() != 20) {
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
        EXPECT_NE(std::string::npos, lastText().find("glCopyTexSubImage3DOES() is not supported"));
    }
    // On ES 2.0 the outcome of the OES call is not checked, just discarded, because no 3D image
    // has been defined yet.
    error();
    api->glBindTexture(GL_TEXTURE_3D, 11);
    // As with the storage above, both entry points are tried and the unsuitable one's error is
    // dropped. The result is a 4x4 image with 2 layers.
    api->glTexImage3DOES(GL_TEXTURE_3D, 0, GL_RGBA, 4, 4, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    api->glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA, 4, 4, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    error();
    driver.gl->calls.clear();
    // Chooses the entry point that fits the context version and returns the error it left, so one
    // expectation covers all versions. It always copies 2x2 texels into level 0.
    const auto copy3D = [&](GLenum target, GLint zoffset) {
        if (type() == 20) {
            api->glCopyTexSubImage3DOES(target, 0, 0, 0, zoffset, 0, 0, 2, 2);
        } else {
            api->glCopyTexSubImage3D(target, 0, 0, 0, zoffset, 0, 0, 2, 2);
        }
        return error();
    };
    EXPECT_EQ(GLenum(GL_NO_ERROR), copy3D(GL_TEXTURE_3D, 1));
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), copy3D(GL_TEXTURE_3D, 2)) << "past the last layer";
    // Of the two copies so far only the one to layer 1, the last of 2, got through. Both entry
    // points end in the same driver function, so one name is enough to count.
    EXPECT_EQ(1u, driver.callsOf("glCopyTexSubImage3D").size());
    // The error tells how far the call got: GL_INVALID_ENUM means the target was refused,
    // GL_INVALID_VALUE that it passed and the missing level was noticed. Cube map arrays pass from
    // ES 3.1.
    EXPECT_EQ(GLenum(type() > 29 ? GL_INVALID_VALUE : GL_INVALID_ENUM), copy3D(GL_TEXTURE_2D_ARRAY, 0))
        << "an array without a level passes the target only from ES 3.0";
    EXPECT_EQ(GLenum(type() > 30 ? GL_INVALID_VALUE : GL_INVALID_ENUM), copy3D(GL_TEXTURE_CUBE_MAP_ARRAY, 0));
}

TEST_P(TextureWork, CompressedSubImagesAreCheckedAgainstTheLevel)
{
    // 1024 bytes cover the largest size passed below, 144, so no call is given a size that runs
    // past this buffer.
    const std::vector<char> data(1024, 0);
    api->glCompressedTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_PALETTE4_RGB8_OES, 8, data.data());
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << "paletted before anything else";
    api->glCompressedTexSubImage2D(GL_TEXTURE_3D, 0, 0, 0, 4, 4, GL_ETC1_RGB8_OES, 8, data.data());
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    api->glCompressedTexSubImage3DOES(GL_TEXTURE_3D, 0, 0, 0, 0, 4, 4, 1, GL_ETC1_RGB8_OES, 8, data.data());
    if (type() != 20) {
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
        EXPECT_NE(std::string::npos, lastText().find("glCompressedTexSubImage3DOES() is not supported"));
    }
    error();

    // ETC1 levels take no partial updates.
    api->glBindTexture(GL_TEXTURE_2D, 3);
    // ETC1 packs 4x4 texels into 8 bytes, so 16x16 is 16 blocks or 128 bytes. The update after it
    // is well formed and aligned; it is the level's own format that rules it out.
    api->glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_ETC1_RGB8_OES, 16, 16, 0, 128, data.data());
    ASSERT_EQ(GLenum(GL_NO_ERROR), error());
    api->glCompressedTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_ETC1_RGB8_OES, 8, data.data());
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    EXPECT_NE(std::string::npos, lastText().find("uses GL_ETC1_RGB8_OES internalformat"));

    // An RGB level takes ETC1 data in its decoded form.
    api->glBindTexture(GL_TEXTURE_2D, 4);
    image2D(GL_TEXTURE_2D, GL_RGB, 16, 16, GL_RGB, GL_UNSIGNED_BYTE);
    driver.gl->calls.clear();
    // A region with its byte size and two expected errors, as ES 2.0 and the later versions differ
    // on misaligned regions.
    struct Region {
        GLint level, x, y;
        GLsizei w, h, size;
        GLenum es2, es3;
    };
    // The first row is 2x2 blocks of 8 bytes, hence 32. The 6x6 region ends inside the 16x16 level
    // and the x offset 2 splits a block; those two give the differing errors. The rest fail alike
    // everywhere: a negative offset, 9 bytes for one block, and level 5, which does not exist.
    for (const Region& r : {Region{0, 4, 4, 8, 8, 32, GL_NO_ERROR, GL_NO_ERROR},
                            Region{0, 0, 0, 6, 6, 32, GL_INVALID_VALUE, GL_INVALID_OPERATION},
                            Region{0, 2, 0, 4, 4, 8, GL_INVALID_VALUE, GL_INVALID_OPERATION},
                            Region{0, -4, 0, 4, 4, 8, GL_INVALID_VALUE, GL_INVALID_VALUE},
                            Region{0, 0, 0, 4, 4, 9, GL_INVALID_VALUE, GL_INVALID_VALUE},
                            Region{5, 0, 0, 4, 4, 8, GL_INVALID_VALUE, GL_INVALID_VALUE}}) {
        api->glCompressedTexSubImage2D(GL_TEXTURE_2D, r.level, r.x, r.y, r.w, r.h, GL_ETC1_RGB8_OES, r.size,
                                       data.data());
        EXPECT_EQ(type() == 20 ? r.es2 : r.es3, error()) << r.x << "," << r.y << " " << r.w << "x" << r.h;
    }
    auto uploads = driver.callsOf("glTexSubImage2D");
    // Only the first row may upload. Arguments 6 and 7 are format and type, and they show that the
    // data arrives as plain RGB bytes through the uncompressed call.
    ASSERT_EQ(1u, uploads.size());
    EXPECT_EQ(GLenum(GL_RGB), GLenum(uploads[0].asInt(6))) << "decoded texels";
    EXPECT_EQ(GLenum(GL_UNSIGNED_BYTE), GLenum(uploads[0].asInt(7)));
    if (type() == 20) {
        return;
    }

    // A region ending at the level's edge need not be whole blocks.
    api->glBindTexture(GL_TEXTURE_2D, 5);
    // Ten texels need three blocks of 4 per side, and 9 blocks of 16 bytes make 144. The update
    // from 4 to 10 is 6 wide, which is no multiple of 4 but ends at the edge, and takes 2x2 blocks
    // or 64 bytes.
    api->glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA8_ETC2_EAC, 10, 10, 0, 144, data.data());
    ASSERT_EQ(GLenum(GL_NO_ERROR), error());
    api->glCompressedTexSubImage2D(GL_TEXTURE_2D, 0, 4, 4, 6, 6, GL_COMPRESSED_RGBA8_ETC2_EAC, 64, data.data());
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    // Eight bytes are right for one block of the format passed, but the level's format needs 16,
    // so the size check fails first. The same mismatch is tried again below with 16 bytes, which
    // passes that check and arrives at the format comparison.
    api->glCompressedTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_COMPRESSED_RGB8_ETC2, 8, data.data());
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error()) << "sized by the level's own format";
    // A base level past the records leaves only level 0.
    api->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 500);
    api->glCompressedTexSubImage2D(GL_TEXTURE_2D, 1, 0, 0, 4, 4, GL_COMPRESSED_RGBA8_ETC2_EAC, 16, data.data());
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    api->glCompressedTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_COMPRESSED_RGBA8_ETC2_EAC, 16, data.data());
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    // The base level goes back to 0 so that the format mismatch is tested on a texture with
    // ordinary settings.
    api->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    api->glCompressedTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_COMPRESSED_RGB8_ETC2, 16, data.data());
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    EXPECT_NE(std::string::npos, lastText().find("does not match the one used for TO data storage"));

    // ASTC regions are not aligned to blocks.
    api->glBindTexture(GL_TEXTURE_2D, 6);
    api->glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA_ASTC_5x5_KHR, 10, 10, 0, 64, data.data());
    ASSERT_EQ(GLenum(GL_NO_ERROR), error());
    // The region starts at 3, inside a 5x5 block, and ends at the edge, 10. Its size comes from
    // its width alone: 7 texels round up to 2 blocks in one row, or 32 bytes.
    api->glCompressedTexSubImage2D(GL_TEXTURE_2D, 0, 3, 0, 7, 5, GL_COMPRESSED_RGBA_ASTC_5x5_KHR, 32, data.data());
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());

    // A 3D update asks for the level's own format and stays in its layers.
    api->glBindTexture(GL_TEXTURE_2D_ARRAY, 7);
    // This array holds plain RGB, the kind of level that took ETC1 data in the 2D case above. The
    // 3D call must refuse compressed data for it.
    api->glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGB, 8, 8, 2, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    api->glCompressedTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, 0, 4, 4, 1, GL_COMPRESSED_RGB8_ETC2, 8, data.data());
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << "a decoded-format level is a 2D privilege";
    api->glBindTexture(GL_TEXTURE_2D_ARRAY, 8);
    // Each 8x8 layer is 4 blocks of 8 bytes, so two layers take 64.
    api->glCompressedTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_COMPRESSED_RGB8_ETC2, 8, 8, 2, 0, 64, data.data());
    ASSERT_EQ(GLenum(GL_NO_ERROR), error());
    driver.gl->calls.clear();
    // The region covers the right half of layer 1: one block wide and two high, or 16 bytes. The
    // refused call after it also has a correct size, 8 bytes for each of 2 layers, so the layer
    // range is the only thing wrong with it.
    api->glCompressedTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 4, 0, 1, 4, 8, 1, GL_COMPRESSED_RGB8_ETC2, 16, data.data());
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    api->glCompressedTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, 1, 4, 4, 2, GL_COMPRESSED_RGB8_ETC2, 16, data.data());
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error()) << "layers 1 and 2 of 2";
    uploads = driver.callsOf("glTexSubImage3D");
    ASSERT_EQ(1u, uploads.size());
    EXPECT_EQ(1, uploads[0].asInt(4)) << "zoffset";
    EXPECT_TRUE(driver.callsOf("glTexImage3D").empty()) << "the desktop level keeps its size";

    // A null region writes nothing and redefines nothing.
    driver.gl->calls.clear();
    // The region itself is valid here, so the null pointer is the only reason for the missing
    // upload. It counts as success and gives no error.
    api->glCompressedTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, 0, 4, 4, 1, GL_COMPRESSED_RGB8_ETC2, 8, nullptr);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_TRUE(driver.callsOf("glTexSubImage3D").empty());
    EXPECT_TRUE(driver.callsOf("glTexImage3D").empty());
}

TEST_P(TextureWork, ABorderColourChangeReachesTheDesktopTexture)
{
    if (type() <= 30) {
        return;
    }
    std::vector<GLfloat> sent;
    // The values as the driver sees them, while they exist.
    driver.gl->setHandler("glTexParameterfv", [&sent](const gles::test::RecordedGLCall& call) {
        if (GLenum(call.asInt(1)) == GL_TEXTURE_BORDER_COLOR) {
            const GLfloat* values = call.asPointer<const GLfloat>(2);
            sent.assign(values, values + 4);
        }
    });
    api->glBindTexture(GL_TEXTURE_2D, 9);
    // The first commit after binding may send the texture's initial parameters. Clearing the list
    // afterwards makes sure that what is compared at the end was sent after the colour changed.
    gles::hostBackendCommitChanges(*context);
    sent.clear();
    const GLfloat colour[4] = {0.5f, 0.25f, 0.0f, 1.0f};
    api->glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, colour);
    ASSERT_EQ(GLenum(GL_NO_ERROR), error());
    gles::hostBackendCommitChanges(*context);
    EXPECT_EQ(std::vector<GLfloat>(colour, colour + 4), sent) << "the next commit sends the new colour";
}

TEST_P(TextureWork, TypeSizesShapesAndTheirFallbacks)
{
    // For a matrix, components is the length of one column and size covers all columns.
    struct Shape {
        GLenum type;
        GLint size;
        GLenum base;
        GLint components;
    };
    // GL_FLOAT_MAT2x4 is 2 columns of 4 floats and GL_FLOAT_MAT4x2 is 4 columns of 2. Both take 32
    // bytes, so only the component count, 4 against 2, tells them apart.
    for (const Shape& s : {Shape{GL_FLOAT_MAT3, 36, GL_FLOAT, 3}, Shape{GL_FLOAT_MAT2x4, 32, GL_FLOAT, 4},
                           Shape{GL_FLOAT_MAT4x2, 32, GL_FLOAT, 2}, Shape{GL_UNSIGNED_INT_VEC3, 12, GL_UNSIGNED_INT, 3},
                           Shape{GL_INT, 4, GL_INT, 1}}) {
        EXPECT_EQ(s.size, _shared_get_size_of_type(s.type, *context)) << std::hex << s.type;
        EXPECT_EQ(s.base, _shared_get_base_type_for_type(s.type, *context)) << std::hex << s.type;
        EXPECT_EQ(s.components, _shared_get_components_count_for_type(s.type, *context)) << std::hex << s.type;
    }
    // Known shapes must report nothing. Draining here also empties the queue, which the indexes
    // into messages further down depend on.
    EXPECT_TRUE(gles::test::drainMessages(*context).empty());
    EXPECT_EQ(4, _shared_get_gles_type_size(GL_FIXED, *context));
    EXPECT_EQ(2, _shared_get_gles_type_size(GL_HALF_FLOAT, *context));
    // A packed type counts as one whole 4 byte value, not as the size of one of its components.
    EXPECT_EQ(4, _shared_get_gles_type_size(GL_INT_2_10_10_10_REV, *context));

    // Booleans are not among the shapes; each fallback is reported, no error.
    EXPECT_EQ(1, _shared_get_size_of_type(GL_BOOL, *context));
    EXPECT_EQ(0u, _shared_get_base_type_for_type(GL_BOOL, *context));
    EXPECT_EQ(0, _shared_get_components_count_for_type(GL_BOOL, *context));
    // GL_HALF_FLOAT_OES has a different enum value from GL_HALF_FLOAT, so it is unknown here
    // although the core value was given 2 bytes above.
    EXPECT_EQ(0, _shared_get_gles_type_size(GL_HALF_FLOAT_OES, *context));
    const auto messages = gles::test::drainMessages(*context);
    // There is one message per fallback, in call order. The base type and component lookups share
    // the id 12322, and 0x8b56 in the first text is GL_BOOL.
    ASSERT_EQ(4u, messages.size());
    EXPECT_EQ(10357u, messages[0].id);
    EXPECT_NE(std::string::npos, messages[0].text.find("Type [0x8b56] has unknown size"));
    EXPECT_EQ(12322u, messages[1].id);
    EXPECT_EQ(12322u, messages[2].id);
    EXPECT_EQ(12601u, messages[3].id);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
}

INSTANTIATE_TEST_SUITE_P(Versions, TextureWork,
                         ::testing::Values(gles::CONTEXT_TYPE_GLES20, gles::CONTEXT_TYPE_GLES30,
                                           gles::CONTEXT_TYPE_GLES31, gles::CONTEXT_TYPE_GLES32),
                         [](const ::testing::TestParamInfo<ContextType>& info) {
                             // The suffix is the numeric context type, as in Es20. gtest requires
                             // these suffixes to be unique and made of letters, digits or
                             // underscores, so a version with a dot would not do.
                             return "Es" + std::to_string(static_cast<int>(info.param));
                         });

} // namespace
