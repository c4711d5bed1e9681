// Texture names, units, pixel storage and texture parameters on contexts of
// each ES version over the scripted desktop driver.
#include "gles3x_proxy/GLES32Api.h"

#include "../context/ContextTestSupport.h"

#include "gles/ErrorStack.h"
#include "gles/HostBackendHooks.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IPixelStoreProperties.h"
#include "gles/ISamplerObject.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/ITextureParameters.h"
#include "gles/ITextureUnit.h"

#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <future>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace {

using gles::ContextType;

// Each test body runs once per ES version on a fresh emulated context whose desktop calls land in
// a recording driver. A test acts through api, reads the outcome through error() and texts(), and
// looks at driver.gl->calls to see what went down to the desktop. Expectations that depend on the
// version are written as choices on type(), which compares as 20, 30, 31 or 32.
class TextureState : public ::testing::TestWithParam<ContextType> {
protected:
    void SetUp() override
    {
        // expectedLevel is static and outlives the fixture, so TearDown has to set it again or
        // later tests in the process would inherit the 0.
        LoggingManager::expectedLevel = 0;
        context = gles::test::makeContext(egl, GetParam());
        context->doOnMakeCurrent();
        // The context of every version is expected to offer the whole 3.2 interface, ES 2.0
        // included. That lets a test call a newer entry point on an old context and check how it
        // is refused. A failed ASSERT here also keeps gtest from running the test body.
        api = dynamic_cast<gles::GLES32Api*>(&context->getGlesApi());
        ASSERT_NE(nullptr, api);
        // Creating the context and making it current may leave an error, messages and desktop
        // calls behind. All three are emptied so that a test's counts and errors come from its own
        // calls only.
        context->getErrorStack().popCallResult();
        gles::test::drainMessages(*context);
        driver.gl->calls.clear();
    }
    void TearDown() override { LoggingManager::expectedLevel = 50000; }

    ContextType type() const { return GetParam(); }
    // Reading the error also takes it away, so a check belongs directly after the call it is
    // about. An error nobody read stays and is what the next check gets.
    GLenum error() { return context->getErrorStack().popCallResult(); }
    // The texts of the messages posted since the last call.
    std::vector<std::string> texts()
    {
        std::vector<std::string> out;
        for (const auto& m : gles::test::drainMessages(*context)) {
            out.push_back(m.text);
        }
        return out;
    }
    std::string lastText()
    {
        // This drains every waiting message, not just the last one. A second call straight after
        // gives an empty string, in which find() returns npos, so a test gets one look at the text
        // of a call.
        const std::vector<std::string> all = texts();
        return all.empty() ? std::string() : all.back();
    }
    std::shared_ptr<gles::ITextureObject> bound(GLenum target)
    {
        // The lookup follows the active unit, so the result changes after glActiveTexture. The
        // returned shared_ptr keeps the object alive even when the texture is deleted or unbound
        // meanwhile.
        return context->getActiveTextureUnit().getBoundTexture(target);
    }

    // The order of these members matters. The installation refers to the driver and so comes after
    // it, and the context comes after both, so that it is destroyed first, while the driver is
    // still installed.
    gles::test::UnusedEglContext egl;
    gles::test::ScriptedDriver driver;
    gles::test::DriverInstallation installation{driver};
    std::unique_ptr<gles::ContextImpl> context;
    // A view into the context, not owned; it is valid only as long as context is.
    gles::GLES32Api* api = nullptr;
};

// Follows a name through its states: reserved by glGenTextures, a texture from its first bind,
// gone after deletion. Names count up 1, 2, 3 past the deletion of 1. The second half does the
// same for a name that was never reserved.
TEST_P(TextureState, NamesAreReservedBoundOnceAndNeverReused)
{
    // A count of zero writes nothing, so the null pointer is accepted here; the same pointer with
    // a count of 2 is an error.
    api->glGenTextures(0, nullptr);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    api->glGenTextures(2, nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    EXPECT_NE(std::string::npos, lastText().find("textures is nullptr"));
    api->glGenTextures(-1, nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());

    GLuint a = 0;
    GLuint b = 0;
    api->glGenTextures(1, &a);
    api->glGenTextures(1, &b);
    EXPECT_EQ(1u, a);
    EXPECT_EQ(2u, b);
    EXPECT_EQ(GL_FALSE, api->glIsTexture(a)) << "reserved, not yet a texture";
    api->glBindTexture(GL_TEXTURE_2D, a);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(GL_TRUE, api->glIsTexture(a));
    // Name 0 stands for the default texture and is not reported as a texture, although it can be
    // bound.
    EXPECT_EQ(GL_FALSE, api->glIsTexture(0));
    api->glDeleteTextures(1, &a);
    EXPECT_EQ(GL_FALSE, api->glIsTexture(a));
    GLuint c = 0;
    api->glGenTextures(1, &c);
    EXPECT_EQ(3u, c) << "a deleted name is not handed out again";
    // Other desktop calls are tolerated here; what must not appear is a glBindTexture.
    EXPECT_TRUE(driver.gl->calls.empty() || driver.callsOf("glBindTexture").empty())
        << "names and bindings stay in the emulated state";

    // A name the application picked itself; its first bind fixes its target.
    api->glBindTexture(GL_TEXTURE_2D, 5);
    // The object is held so that the pointer comparisons below can tell whether the refused bind
    // replaced it.
    const auto five = bound(GL_TEXTURE_2D);
    ASSERT_TRUE(five);
    EXPECT_EQ(5u, five->getGLESid());
    api->glBindTexture(GL_TEXTURE_CUBE_MAP, 5);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    EXPECT_NE(std::string::npos, lastText().find("Cannot bind texture object to a different target than earlier"));
    // The refused bind must leave both targets as they were: the object stays on the 2D target and
    // does not turn up on the cube map one.
    EXPECT_EQ(five, bound(GL_TEXTURE_2D));
    EXPECT_NE(five, bound(GL_TEXTURE_CUBE_MAP));
}

// One texture is bound on units 0 and 3 and named by image unit 2, then deleted. Each of these
// references has to fall back to its default, not only the one on the active unit.
TEST_P(TextureState, DeletingReturnsUnitsAndImageUnitsToTheirDefaults)
{
    const GLint units = context->getImplementationDependentConstants().getMaxCombinedTextureImageUnits();
    // Unit index 3 is used below, so at least four units are needed.
    ASSERT_GT(units, 3);
    // Taken before the first bind, this is the unit's own default object. Comparing pointers later
    // shows that unit 0 went back to this very object and not to some other one named 0.
    const auto default2D = bound(GL_TEXTURE_2D);
    GLuint name = 0;
    api->glGenTextures(1, &name);
    api->glBindTexture(GL_TEXTURE_2D, name);
    api->glActiveTexture(GL_TEXTURE3);
    api->glBindTexture(GL_TEXTURE_2D, name);
    ASSERT_EQ(name, bound(GL_TEXTURE_2D)->getGLESid());
    // Image unit index 2 exists only where there are at least three; on other contexts the image
    // part of the test is left out.
    const bool imageUnits = context->getImplementationDependentConstants().getMaxImageUnits() > 2;
    if (imageUnits) {
        gles::ImageUnit& image = context->getImageUnit(2);
        // The fields are written directly, and each gets a value that differs from the default
        // checked below, so that a field left out of the reset would show.
        image.textureName = name;
        image.level = 1;
        image.access = GL_WRITE_ONLY;
        image.format = GL_RGBA8;
    }

    api->glDeleteTextures(1, &name);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    // Unit 3 is still active, so this line covers the active unit and the next one covers unit 0,
    // which is not active.
    EXPECT_EQ(0u, bound(GL_TEXTURE_2D)->getGLESid());
    EXPECT_EQ(default2D, context->getTextureUnitData(0).getBoundTexture(GL_TEXTURE_2D));
    EXPECT_EQ(GL_FALSE, api->glIsTexture(name));
    if (imageUnits) {
        const gles::ImageUnit& image = context->getImageUnit(2);
        EXPECT_EQ(0u, image.textureName);
        EXPECT_EQ(0, image.level);
        EXPECT_EQ(GLenum(GL_READ_ONLY), image.access);
        EXPECT_EQ(GLenum(GL_R32UI), image.format);
    }
    api->glDeleteTextures(-1, &name);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
}

// Checks the edges of the unit range first, then which targets glBindTexture takes in each
// version.
TEST_P(TextureState, ActiveUnitBoundsAndBindTargetsByVersion)
{
    const GLint units = context->getImplementationDependentConstants().getMaxCombinedTextureImageUnits();
    api->glActiveTexture(GL_TEXTURE1);
    // The first value is one past the last unit and the second one below unit 0. Unit 1 was made
    // active beforehand so that a refused call which reset the index to 0 would be noticed.
    for (GLenum bad : {GLenum(GL_TEXTURE0 + units), GLenum(GL_TEXTURE0 - 1), GLenum(0)}) {
        api->glActiveTexture(bad);
        EXPECT_EQ(GLenum(GL_INVALID_ENUM), error()) << bad;
        EXPECT_EQ(1u, context->getActiveTextureUnitIndex());
    }
    // The last unit is still valid: with 32 units, for example, this is unit 31.
    api->glActiveTexture(GL_TEXTURE0 + units - 1);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());

    struct Case {
        GLenum target;
        const char* accepted; // for 2.0, 3.0, 3.1, 3.2
    };
    // The column picks one character of the accepted string. For "0011" ES 2.0 and 3.0 read '0'
    // and expect a refusal, while 3.1 and 3.2 read '1' and expect the bind to work.
    const int column = type() == 20 ? 0 : type() == 30 ? 1 : type() == 31 ? 2 : 3;
    // 3D and external textures are expected on ES 2.0 as well, where they are not core targets. A
    // single cube face can receive an image but cannot be bound, so its row is refused in all four
    // versions.
    for (const Case& c : {Case{GL_TEXTURE_2D, "1111"}, Case{GL_TEXTURE_3D, "1111"},
                          Case{GL_TEXTURE_EXTERNAL_OES, "1111"}, Case{GL_TEXTURE_2D_ARRAY, "0111"},
                          Case{GL_TEXTURE_2D_MULTISAMPLE, "0011"}, Case{GL_TEXTURE_BUFFER, "0011"},
                          Case{GL_TEXTURE_CUBE_MAP_ARRAY, "0011"}, Case{GL_TEXTURE_2D_MULTISAMPLE_ARRAY, "0011"},
                          Case{GL_TEXTURE_CUBE_MAP_POSITIVE_X, "0000"}}) {
        // Binding name 0 needs no texture of the right kind, so only the target decides the
        // result.
        api->glBindTexture(c.target, 0);
        const bool accepted = c.accepted[column] == '1';
        EXPECT_EQ(accepted ? GLenum(GL_NO_ERROR) : GLenum(GL_INVALID_ENUM), error()) << std::hex << c.target;
    }
}

// A pixel store value passes two gates: the emulator's own check by version, then the desktop's
// answer. Only a value that passes both may end up in the emulated store, because later reads take
// it from there.
TEST_P(TextureState, PixelStoreRecordsOnlyWhatTheDriverAccepted)
{
    // error20 is the answer expected on ES 2.0, error3x the one on all later versions.
    struct Case {
        GLenum pname;
        GLint param;
        GLenum error20;
        GLenum error3x;
    };
    // The rows run in order on one context and add up. Unpack alignment 3 comes after the accepted
    // 2 and must not replace it, and the pack alignment ends as 8 after the refused 16. The final
    // values are checked after the loop.
    const Case cases[] = {
        {GL_UNPACK_ALIGNMENT, 2, GL_NO_ERROR, GL_NO_ERROR},
        {GL_UNPACK_ALIGNMENT, 3, GL_INVALID_VALUE, GL_INVALID_VALUE},
        {GL_PACK_ALIGNMENT, 16, GL_INVALID_VALUE, GL_INVALID_VALUE},
        {GL_PACK_ALIGNMENT, 8, GL_NO_ERROR, GL_NO_ERROR},
        {GL_UNPACK_ROW_LENGTH, 64, GL_INVALID_ENUM, GL_NO_ERROR},
        {GL_UNPACK_SKIP_ROWS, -1, GL_INVALID_ENUM, GL_INVALID_VALUE},
        {GL_UNPACK_SKIP_ROWS, 0, GL_INVALID_ENUM, GL_NO_ERROR},
        {GL_UNPACK_IMAGE_HEIGHT, 7, GL_INVALID_ENUM, GL_NO_ERROR},
        {GL_TEXTURE_2D, 1, GL_INVALID_ENUM, GL_INVALID_ENUM},
    };
    for (const Case& c : cases) {
        // Cleared for each row, so that the count below belongs to this one call.
        driver.gl->calls.clear();
        api->glPixelStorei(c.pname, c.param);
        const GLenum expected = type() == 20 ? c.error20 : c.error3x;
        EXPECT_EQ(expected, error()) << std::hex << c.pname << " " << std::dec << c.param;
        // A value the emulator refuses must not reach the desktop at all, and an accepted one is
        // forwarded exactly once.
        EXPECT_EQ(expected == GL_NO_ERROR ? 1u : 0u, driver.callsOf("glPixelStorei").size()) << c.pname;
    }
    // A reference to the context's live store, so the check after the scripted refusal below sees
    // the current value.
    const gles::IPixelStoreProperties& store = context->getPixelStoreProperties();
    EXPECT_EQ(2u, store.getUnpackAlignment());
    EXPECT_EQ(8u, store.getPackAlignment());
    // ES 2.0 refused the row length and image height as unknown names, so both still have their
    // initial 0 there.
    EXPECT_EQ(type() == 20 ? 0u : 64u, store.getUnpackRowLength());
    EXPECT_EQ(type() == 20 ? 0u : 7u, store.getUnpackImageHeight());

    // An alignment of 8 passes the emulator's own check, so only the scripted desktop error can
    // stop it. That error reaches the application unchanged.
    driver.gl->failWith("glPixelStorei", GL_INVALID_VALUE);
    api->glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    EXPECT_EQ(2u, store.getUnpackAlignment()) << "a desktop refusal leaves the emulated value";
}

// A commit with nothing changed since the last one sends nothing and takes
// no lock; a change to a bound texture, wherever in the share group it is
// made, or a new active unit, is sent by the next one.
TEST_P(TextureState, CommitsSendOnlyWhatChanged)
{
    // The first commit sends the new binding and whatever start-up left pending, so the second has
    // nothing to do.
    api->glBindTexture(GL_TEXTURE_2D, 7);
    gles::hostBackendCommitChanges(*context);
    driver.gl->calls.clear();
    gles::hostBackendCommitChanges(*context);
    EXPECT_TRUE(driver.gl->calls.empty());

    // The texture object itself, as another context of the group changes it.
    auto& parameters = const_cast<gles::ITextureParameters&>(bound(GL_TEXTURE_2D)->getParameters());
    // The filter is written past the entry points, so the commit has to notice the change on the
    // texture itself.
    parameters.setTextureMagFilter(GL_NEAREST);
    gles::hostBackendCommitChanges(*context);
    // The desktop texture holds the rest already.
    ASSERT_EQ(1u, driver.callsOf("glTexParameteri").size());
    // Argument 0 is the target, 1 the parameter name and 2 the value.
    EXPECT_EQ(GL_TEXTURE_MAG_FILTER, driver.callsOf("glTexParameteri")[0].asInt(1));
    EXPECT_EQ(GL_NEAREST, driver.callsOf("glTexParameteri")[0].asInt(2));
    EXPECT_TRUE(driver.callsOf("glTexParameterf").empty());
    EXPECT_TRUE(driver.callsOf("glTexParameterfv").empty());
    driver.gl->calls.clear();
    gles::hostBackendCommitChanges(*context);
    EXPECT_TRUE(driver.gl->calls.empty());

    api->glActiveTexture(GL_TEXTURE1);
    // Cleared after glActiveTexture, so that the call looked for below must come from the commit
    // and not from the entry point.
    driver.gl->calls.clear();
    gles::hostBackendCommitChanges(*context);
    ASSERT_FALSE(driver.callsOf("glActiveTexture").empty());
    // The commit may switch units while it sends. What counts is the last switch, which must leave
    // the desktop on the unit the application chose.
    EXPECT_EQ(GL_TEXTURE1, driver.callsOf("glActiveTexture").back().asInt(0));
}

// Commits the context on a thread of its own (a thread keeps the stamp of
// its last commit), runs the change on this thread and tells whether that
// thread's commit still stands afterwards.
bool commitStandsAfter(gles::IGlesContext& context, const std::function<void()>& change)
{
    // The two promises fix the order across the threads: commit on the holder, change on the
    // caller, then the question on the holder again.
    std::promise<void> committed;
    std::promise<void> changed;
    // A plain bool is enough: the holder writes it before it ends, and it is read only after
    // join().
    bool stands = false;
    std::thread holder([&] {
        gles::hostBackendCommitChanges(context);
        committed.set_value();
        changed.get_future().wait();
        // The question has to come from the thread that made the commit, because the stamp it is
        // compared with belongs to that thread.
        stands = gles::hostBackendCommitted(context);
    });
    committed.get_future().wait();
    change();
    changed.set_value();
    holder.join();
    return stands;
}

// A change to textures of a share group ends the commits of the group's
// contexts on every thread, and leaves those of another group standing.
TEST_P(TextureState, ACommitStandsUntilItsOwnGroupChangesTextures)
{
    // The sibling joins the context's share group by taking its shared context; the stranger gets
    // a group of its own.
    auto sibling = gles::test::makeContext(egl, type(), context->getSharedContext());
    auto stranger = gles::test::makeContext(egl, type());
    sibling->doOnMakeCurrent();
    stranger->doOnMakeCurrent();
    auto& siblingApi = sibling->getGlesApi();
    api->glBindTexture(GL_TEXTURE_2D, 7);
    // Contexts that join stay alive to the end of the test, so the cases see contexts joining but
    // none leaving.
    std::vector<std::unique_ptr<gles::ContextImpl>> joined;
    GLint filter = GL_NEAREST;
    // The filter flips before it is used, so two runs in a row never set the same value: the first
    // sets GL_LINEAR, the second GL_NEAREST. Name 7 is the texture the main context bound, since
    // names are shared within the group.
    const std::function<void()> siblingSetsAFilter = [&] {
        filter = filter == GL_NEAREST ? GL_LINEAR : GL_NEAREST;
        siblingApi.glBindTexture(GL_TEXTURE_2D, 7);
        siblingApi.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    };
    const std::function<void()> aContextJoinsTheGroup = [&] {
        joined.push_back(gles::test::makeContext(egl, type(), context->getSharedContext()));
        joined.back()->doOnMakeCurrent();
    };
    // The context and the change are held by reference, so both have to outlive the table; they
    // are locals declared above it.
    struct Case {
        const char* what;
        gles::IGlesContext& committed;
        const std::function<void()>& change;
        bool stands;
    };
    // Each of the two changes is tried against a context inside the affected group and one outside
    // it. The outside rows would catch a stamp that is shared by all groups.
    const Case cases[] = {
        {"a parameter changed by another context of the group", *context, siblingSetsAFilter, false},
        {"a parameter changed in another group", *stranger, siblingSetsAFilter, true},
        {"a context joining another group", *stranger, aContextJoinsTheGroup, true},
        {"a context joining the group", *context, aContextJoinsTheGroup, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The texture's block is sent: only a sent block moves the stamp.
        gles::hostBackendCommitChanges(*context);
        ASSERT_FALSE(bound(GL_TEXTURE_2D)->getParameters().isModified());
        EXPECT_EQ(c.stands, commitStandsAfter(c.committed, c.change));
    }
    // Had the sibling's bind or filter call been refused, the rows above would not have tested a
    // real change.
    EXPECT_EQ(GL_NO_ERROR, sibling->getErrorStack().popCallResult());
}

// Goes through the parameter calls on one bound texture: initial values, conversions between
// integer and float, refused values that must leave the old one in place, and the names each
// version knows.
TEST_P(TextureState, ParametersAreCheckedConvertedAndKeptOnTheBoundTexture)
{
    api->glBindTexture(GL_TEXTURE_2D, 7);
    // A reference into the bound texture's own state. Texture 7 stays bound throughout, so each
    // later check reads what the preceding call stored.
    const gles::ITextureParameters& p = bound(GL_TEXTURE_2D)->getParameters();
    GLint i = 0;
    GLfloat f = 0;

    api->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &i);
    EXPECT_EQ(GL_NEAREST_MIPMAP_LINEAR, i);
    api->glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &f);
    // 9729 is GL_LINEAR, the initial magnification filter, here returned as a float.
    EXPECT_EQ(9729.0f, f);

    api->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    EXPECT_EQ(GLenum(GL_LINEAR), p.getTextureMinFilter());
    // GL_NEAREST is 9728 and GL_LINEAR is 9729. Rounding 9728.7 would give GL_LINEAR and
    // truncation gives GL_NEAREST, so this value tells the two apart.
    api->glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, 9728.7f);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(GLenum(GL_NEAREST), p.getTextureMagFilter()) << "an enum from a float is truncated";
    // Clamping to the border is accepted in all four versions, ES 2.0 included, although setting a
    // border colour is refused there.
    for (GLenum wrap : {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T}) {
        api->glTexParameteri(GL_TEXTURE_2D, wrap, GL_CLAMP_TO_BORDER);
        EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    }
    EXPECT_EQ(GLenum(GL_CLAMP_TO_BORDER), p.getTextureWrapS());
    // Mipmap filters are meant for minification only, so the magnification filter refuses this
    // one.
    api->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    // The number in the message's prefix is replaced by 0, so that the comparison covers the whole
    // text without depending on it.
    EXPECT_EQ("GLES: (areArgumentsValid 0) param for GL_TEXTURE_MAG_FILTER is incorrect",
              std::regex_replace(lastText(), std::regex(" [0-9]+\\)"), " 0)"));
    api->glTexParameteri(GL_TEXTURE_2D_ARRAY + 100, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    EXPECT_NE(std::string::npos, lastText().find("Target is incorrect"));

    // ES 2.0 lacks the base level but takes a 3D target, just as glBindTexture does there, and
    // refuses 2D arrays. Everything after this block needs ES 3.0 or later.
    if (type() == 20) {
        api->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 1);
        EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
        EXPECT_NE(std::string::npos, lastText().find("Pname is incorrect"));
        api->glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_REPEAT);
        EXPECT_EQ(GLenum(GL_NO_ERROR), error());
        api->glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
        EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
        return;
    }

    // Levels are rounded, unlike enums: 2.5 becomes 3. A value of -0.4 becomes 0 and is accepted,
    // while -0.5 becomes -1 and is refused, which leaves the maximum level at its initial 1000.
    api->glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 2.5f);
    EXPECT_EQ(3u, p.getTextureBaseLevel()) << "a level from a float rounds half away from zero";
    api->glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, -0.4f);
    EXPECT_EQ(0u, p.getTextureBaseLevel());
    api->glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, -0.5f);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    EXPECT_EQ(1000u, p.getTextureMaxLevel());
    api->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, 3);
    EXPECT_EQ(3.0f, p.getTextureMinLod());
    // The LOD is stored as the float 2.5. Only the integer query rounds it, to 3, and the float
    // query gets the exact value back.
    api->glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_LOD, 2.5f);
    api->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LOD, &i);
    api->glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LOD, &f);
    EXPECT_EQ(3, i);
    EXPECT_EQ(2.5f, f);
    // A NaN passes without an error. Only that is checked here, not the value stored for it.
    api->glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_LOD, std::nanf(""));
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());

    api->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
    api->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, &i);
    EXPECT_EQ(GL_ONE, i);
    api->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_NEVER);
    EXPECT_EQ(GLenum(GL_NEVER), p.getTextureCompareFunc());

    api->glTexParameteri(GL_TEXTURE_2D, GL_DEPTH_STENCIL_TEXTURE_MODE, GL_STENCIL_INDEX);
    // The depth-stencil mode is known from ES 3.1 on. A 3.0 context refuses the name and keeps the
    // initial GL_DEPTH_COMPONENT.
    EXPECT_EQ(type() == 30 ? GLenum(GL_INVALID_ENUM) : GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(type() == 30 ? GLenum(GL_DEPTH_COMPONENT) : GLenum(GL_STENCIL_INDEX), p.getDepthStencilTextureMode());

    driver.gl->calls.clear();
    api->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SRGB_DECODE_EXT, GL_SKIP_DECODE_EXT);
    // On ES 3.0 the call stops in the emulator. From 3.1 on it goes down once, in the integer form
    // it was made in.
    EXPECT_EQ(type() == 30 ? 0u : 1u, driver.callsOf("glTexParameteri").size());
    EXPECT_TRUE(driver.callsOf("glTexParameterf").empty());
}

// Covers queries whose answer depends on whether a named texture is bound, whether it is
// immutable, and on the version. Levels beyond an immutable texture's last one are clamped when
// read.
TEST_P(TextureState, ImmutabilityQueriesAndLevelClamping)
{
    // Starting at -1 shows that a refused query leaves the caller's variable untouched.
    GLint i = -1;
    api->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_FORMAT, &i);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    EXPECT_EQ(-1, i);
    EXPECT_NE(std::string::npos, lastText().find("Must have non default texture bound to target for given pname"));

    // The default texture is still bound here, yet this query is answered: the need for a named
    // texture belongs to particular parameter names.
    api->glGetTexParameteriv(GL_TEXTURE_2D, GL_REQUIRED_TEXTURE_IMAGE_UNITS_OES, &i);
    EXPECT_EQ(1, i);
    api->glBindTexture(GL_TEXTURE_2D, 4);
    api->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_FORMAT, &i);
    EXPECT_EQ(0, i);
    api->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_LEVELS, &i);
    // ES 2.0 answers the immutable format query above but does not know the number of immutable
    // levels.
    EXPECT_EQ(type() == 20 ? GLenum(GL_INVALID_ENUM) : GLenum(GL_NO_ERROR), error());
    if (type() == 20) {
        return;
    }
    // Sets the immutable state directly on the object, without allocating any storage.
    bound(GL_TEXTURE_2D)->setImmutableAndClearAllMipMaps(3);
    api->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 10);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    // With 3 immutable levels the last one is 3 - 1 = 2. The base level set to 10 and the initial
    // maximum of 1000 therefore both read back as 2, and setting 10 was no error.
    for (GLenum pname : {GL_TEXTURE_BASE_LEVEL, GL_TEXTURE_MAX_LEVEL}) {
        api->glGetTexParameteriv(GL_TEXTURE_2D, pname, &i);
        EXPECT_EQ(2, i) << pname;
    }
    api->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_FORMAT, &i);
    EXPECT_EQ(1, i);
    api->glGetTexParameteriv(GL_TEXTURE_2D, GL_IMAGE_FORMAT_COMPATIBILITY_TYPE, &i);
    EXPECT_EQ(type() == 30 ? GLenum(GL_INVALID_ENUM) : GLenum(GL_NO_ERROR), error());
    if (type() > 30) {
        EXPECT_EQ(GL_IMAGE_FORMAT_COMPATIBILITY_BY_SIZE, i);
    }

    driver.gl->calls.clear();
    api->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &i);
    // Level queries start with ES 3.1, where they are passed to the desktop. On 3.0 the call is
    // refused before it gets there.
    EXPECT_EQ(type() == 30 ? GLenum(GL_INVALID_OPERATION) : GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(type() == 30 ? 0u : 1u, driver.callsOf("glGetTexLevelParameteriv").size());
}

// The same parameter has two meanings. The plain iv form maps integers to the range -1 to 1 and
// stores floats, while the Iiv and Iuiv forms keep the integers as they are.
TEST_P(TextureState, BorderColourUsesTheEsConversions)
{
    api->glBindTexture(GL_TEXTURE_2D, 9);
    const gles::ITextureParameters& p = bound(GL_TEXTURE_2D)->getParameters();
    // The third value is the smallest int, written as a subtraction because 2147483648 does not
    // fit an int. The fourth is 2 to the power of 30, about half of the largest int, hence the 0.5
    // below.
    const GLint normalised[4] = {2147483647, 0, -2147483647 - 1, 1073741824};
    const GLfloat floats[4] = {0.5f, 0.25f, 0.0f, 1.0f};
    // The sevens mark elements that no query has written.
    GLint ints[4] = {7, 7, 7, 7};

    // On ES 2.0 the error depends on the form: the vector calls answer GL_INVALID_OPERATION, the
    // scalar and pure integer ones GL_INVALID_ENUM. The query leaves its output alone.
    if (type() < 30) {
        api->glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, normalised);
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
        api->glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, floats);
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
        api->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, 1);
        EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
        api->glTexParameterIivEXT(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, normalised);
        EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
        EXPECT_NE(std::string::npos, lastText().find("glTexParameterIivEXT is available only"));
        api->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, ints);
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
        EXPECT_EQ(7, ints[0]);
        return;
    }

    float stored[4];
    api->glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, normalised);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    p.getBorderColorEXT(stored);
    EXPECT_FLOAT_EQ(1.0f, stored[0]);
    EXPECT_FLOAT_EQ(0.0f, stored[1]);
    EXPECT_FLOAT_EQ(-1.0f, stored[2]);
    EXPECT_NEAR(0.5f, stored[3], 1e-6);
    api->glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, ints);
    // A float cannot hold 2147483647 exactly, the nearest being 2147483648, so this result cannot
    // come from single precision arithmetic alone.
    EXPECT_EQ(2147483647, ints[0]);
    EXPECT_EQ(0, ints[1]);
    // The smallest int does not survive the round trip: -2147483648 is stored as -1.0 and comes
    // back as -2147483647.
    EXPECT_EQ(-2147483647, ints[2]);

    api->glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, floats);
    GLfloat back[4] = {};
    api->glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, back);
    // Exact comparison works because 0.5, 0.25, 0 and 1 have exact binary forms.
    EXPECT_EQ(std::vector<GLfloat>(floats, floats + 4), std::vector<GLfloat>(back, back + 4));

    const GLint pure[4] = {255, -3, 70000, 1};
    api->glTexParameterIivEXT(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, pure);
    api->glGetTexParameterIivEXT(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, ints);
    EXPECT_EQ(std::vector<GLint>(pure, pure + 4), std::vector<GLint>(ints, ints + 4)) << "integers kept as such";
    // 4000000000 is beyond the largest signed int, so it comes back only if the unsigned form is
    // kept unsigned.
    const GLuint upure[4] = {1u, 2u, 3u, 4000000000u};
    GLuint uback[4] = {};
    api->glTexParameterIuivEXT(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, upure);
    api->glGetTexParameterIuivEXT(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, uback);
    EXPECT_EQ(1u, uback[0]);
    EXPECT_EQ(3u, uback[2]);
    EXPECT_EQ(4000000000u, uback[3]);

    api->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, 7);
    EXPECT_EQ(type() == 30 ? GLenum(GL_INVALID_ENUM) : GLenum(GL_NO_ERROR), error())
        << "an ES 3.0 context checks the scalar form's pname";
    api->glTexParameteriv(GL_TEXTURE_BUFFER, GL_TEXTURE_BORDER_COLOR, normalised);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error()) << "no texture is bound there to take the colour";
    api->glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
}

// Checks the order of the errors first, then what a successful call leaves on each side. The
// desktop receives a full mip chain, while the emulated texture records only the levels asked for
// and becomes immutable.
TEST_P(TextureState, StorageAllocatesWholeChainsAndFreezesTheTexture)
{
    // On ES 2.0 only the EXT entry point allocates, and it takes the ETC1 format. The core call
    // and the one-dimensional one are refused with different errors.
    if (type() == 20) {
        api->glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 4, 4);
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
        api->glTexStorage1DEXT(GL_TEXTURE_2D, 1, GL_RGBA8, 4);
        EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
        api->glBindTexture(GL_TEXTURE_2D, 3);
        api->glTexStorage2DEXT(GL_TEXTURE_2D, 1, GL_ETC1_RGB8_OES, 4, 4);
        EXPECT_EQ(GLenum(GL_NO_ERROR), error());
        return;
    }
    api->glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 4, 4);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << "texture 0";
    // An unsized format is refused only after the checks before it.
    struct Earlier {
        bool is3D;
        GLsizei levels;
        GLenum error;
    };
    // Texture 0 is still bound to both targets. Zero levels give GL_INVALID_VALUE even so, which
    // puts the level count before the bound texture. One level gives GL_INVALID_OPERATION and not
    // the format's GL_INVALID_ENUM, which puts the texture before the format.
    for (const Earlier& e : {Earlier{false, 1, GL_INVALID_OPERATION}, Earlier{false, 0, GL_INVALID_VALUE},
                             Earlier{true, 1, GL_INVALID_OPERATION}, Earlier{true, 0, GL_INVALID_VALUE}}) {
        if (e.is3D) {
            api->glTexStorage3D(GL_TEXTURE_3D, e.levels, GL_RGBA, 4, 4, 4);
        } else {
            api->glTexStorage2D(GL_TEXTURE_2D, e.levels, GL_RGBA, 4, 4);
        }
        EXPECT_EQ(e.error, error()) << (e.is3D ? "3D" : "2D") << " levels " << e.levels;
    }
    api->glBindTexture(GL_TEXTURE_2D, 3);
    struct Bad {
        GLsizei levels, width, height;
        GLenum error;
    };
    // A 4x4 texture has three levels (4, 2, 1), so asking for four is GL_INVALID_OPERATION, while
    // zero levels or a zero width is GL_INVALID_VALUE. The last row is 1048576 texels wide, beyond
    // the maximum size.
    for (const Bad& b : {Bad{0, 4, 4, GL_INVALID_VALUE}, Bad{4, 4, 4, GL_INVALID_OPERATION},
                         Bad{1, 0, 4, GL_INVALID_VALUE}, Bad{1, 1 << 20, 1, GL_INVALID_VALUE}}) {
        api->glTexStorage2D(GL_TEXTURE_2D, b.levels, GL_RGBA8, b.width, b.height);
        EXPECT_EQ(b.error, error()) << b.levels << " " << b.width << "x" << b.height;
    }
    api->glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA, 4, 4);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error()) << "unsized";

    driver.gl->calls.clear();
    api->glTexStorage2D(GL_TEXTURE_2D, 3, GL_RGBA8, 256, 64);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    // The longer side sets the length of the chain: 256 halves down to 1 in nine levels, although
    // the call asked for three.
    EXPECT_EQ(9u, driver.callsOf("glTexImage2D").size()) << "the desktop gets the whole chain down to 1x1";
    const auto texture = bound(GL_TEXTURE_2D);
    EXPECT_TRUE(texture->isImmutable());
    EXPECT_EQ(3u, texture->getImmutableLevels());
    const GLuint widths[] = {256, 128, 64};
    const GLuint heights[] = {64, 32, 16};
    for (GLuint level = 0; level < 3; ++level) {
        const auto& record = texture->getMipLevelByTarget(GL_TEXTURE_2D, level);
        EXPECT_EQ(widths[level], record.getWidth());
        EXPECT_EQ(heights[level], record.getHeight());
        EXPECT_EQ(GLenum(GL_RGBA8), record.getInternalFormat());
        // The storage call names no client format, and the record shows that as 0.
        EXPECT_EQ(0u, record.getFormat());
    }
    // The desktop has this level too, but for the application the texture ends after level 2.
    EXPECT_FALSE(texture->getMipLevelByTarget(GL_TEXTURE_2D, 3).hasBeenSpecified());
    api->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << "immutable";
    api->glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 4, 4);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());

    api->glBindTexture(GL_TEXTURE_CUBE_MAP, 4);
    // Cube faces must be square, so 16x8 is refused. The refusal leaves the texture mutable, which
    // is why the next call on the same name can succeed.
    api->glTexStorage2D(GL_TEXTURE_CUBE_MAP, 1, GL_RGBA8, 16, 8);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    driver.gl->calls.clear();
    api->glTexStorage2D(GL_TEXTURE_CUBE_MAP, 1, GL_RGBA8, 256, 256);
    // Six faces with nine levels each, from 256 down to 1, make 54 images.
    EXPECT_EQ(54u, driver.callsOf("glTexImage2D").size());

    // Layers are no mip dimension: arrays keep their depth at every level.
    struct Chain {
        // depths lists the depth expected at each level, so its length is also the number of
        // levels the desktop should receive.
        GLenum target;
        GLsizei width, depth;
        std::vector<int64_t> depths;
    };
    // For the array only the width of 16 counts, which gives five levels that all have 40 layers.
    // For the 3D texture the depth of 40 is the longest side, which gives six levels: 40, 20, 10,
    // 5, 2, 1.
    std::vector<Chain> chains = {{GL_TEXTURE_2D_ARRAY, 16, 40, {40, 40, 40, 40, 40}},
                                 {GL_TEXTURE_3D, 16, 40, {40, 20, 10, 5, 2, 1}}};
    if (type() > 30) {
        // Cube map arrays start with ES 3.1. Their depth counts faces, so 12 means two cubes, and
        // a width of 8 gives four levels.
        chains.push_back({GL_TEXTURE_CUBE_MAP_ARRAY, 8, 12, {12, 12, 12, 12}});
    }
    GLuint name = 10;
    for (const Chain& c : chains) {
        // Each target gets a fresh name, starting at 11. A used one would not do, because a name
        // keeps the target of its first bind and its storage can be set only once.
        api->glBindTexture(c.target, ++name);
        driver.gl->calls.clear();
        api->glTexStorage3D(c.target, 2, GL_RGBA8, c.width, c.width, c.depth);
        EXPECT_EQ(GLenum(GL_NO_ERROR), error()) << std::hex << c.target;
        std::vector<int64_t> depths;
        for (const auto& call : driver.callsOf("glTexImage3D")) {
            // Argument 5 of glTexImage3D is the depth, after target, level, internal format, width
            // and height.
            depths.push_back(call.asInt(5));
        }
        EXPECT_EQ(c.depths, depths) << std::hex << c.target;
        // Two levels were asked for, so level 1 is the last one recorded: 40 layers deep for the
        // array, 20 for the 3D texture.
        EXPECT_EQ(GLuint(c.depths[1]), bound(c.target)->getMipLevelByTarget(c.target, 1).getDepth());
    }
    api->glBindTexture(GL_TEXTURE_3D, ++name);
    // The same compressed format is refused for a 3D texture and accepted for a 2D array, whose
    // layers are separate 2D images.
    api->glTexStorage3D(GL_TEXTURE_3D, 1, GL_COMPRESSED_RGBA8_ETC2_EAC, 4, 4, 4);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    api->glBindTexture(GL_TEXTURE_2D_ARRAY, ++name);
    api->glTexStorage3D(GL_TEXTURE_2D_ARRAY, 1, GL_COMPRESSED_RGBA8_ETC2_EAC, 4, 4, 4);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());

    // A desktop refusal is out of memory, and the texture stays mutable.
    api->glBindTexture(GL_TEXTURE_2D, ++name);
    driver.gl->failWith("glTexImage2D", GL_INVALID_VALUE);
    api->glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, 4, 4);
    EXPECT_EQ(GLenum(GL_OUT_OF_MEMORY), error());
    EXPECT_FALSE(bound(GL_TEXTURE_2D)->isImmutable());
}

// A sub-image update reaches the driver with the call's region and the
// desktop tuple; a driver refusal is reported as out of memory, and errors
// already recorded before the call come out first.
TEST_P(TextureState, SubImageUpdatesReachTheDriverAndItsRefusalIsOutOfMemory)
{
    // 64 bytes, enough for the largest upload here: 4x4 texels of four bytes.
    const std::vector<unsigned char> texels(4 * 4 * 4, 7);
    api->glBindTexture(GL_TEXTURE_2D, 3);
    api->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    ASSERT_EQ(GLenum(GL_NO_ERROR), error());
    driver.gl->calls.clear();
    // The region starts at 1,2 and is 3x2, so it ends exactly at the edge of the 4x4 level.
    api->glTexSubImage2D(GL_TEXTURE_2D, 0, 1, 2, 3, 2, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    const auto uploads = driver.callsOf("glTexSubImage2D");
    ASSERT_EQ(1u, uploads.size());
    const int64_t expected[] = {GL_TEXTURE_2D, 0, 1, 2, 3, 2, GL_RGBA, GL_UNSIGNED_BYTE};
    // The first eight arguments are compared; the ninth is the pixel pointer and is left out.
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(expected[i], uploads[0].asInt(i)) << "argument " << i;
    }

    driver.gl->failWith("glTexSubImage2D", GL_INVALID_OPERATION);
    api->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(GLenum(GL_OUT_OF_MEMORY), error());
    EXPECT_EQ(GLenum(GL_NO_ERROR), error()) << "one error for the call";

    // An error left from an earlier call is the one read first.
    api->glTexSubImage2D(GL_TEXTURE_2D, -1, 0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    api->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    // Scripting GL_NO_ERROR lifts the refusal set above.
    driver.gl->failWith("glTexSubImage2D", GL_NO_ERROR);
    api->glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 4, 4, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    // Four uploads reached the driver: the first one, the two it refused and the last one. The
    // call with level -1 did not.
    EXPECT_EQ(4u, driver.callsOf("glTexSubImage2D").size());
}

// A tuple accepted once is accepted again without a walk; the acceptance must
// not carry over to a context of another version, another target or another
// member of the tuple, all on the same thread.
TEST(TextureTupleChecks, AnAcceptedTupleCountsOnlyForItsVersionTargetAndFormats)
{
    // This test has no fixture, so it sets up the driver, the installation and the contexts
    // itself, in the order the fixture uses.
    LoggingManager::expectedLevel = 0;
    gles::test::UnusedEglContext egl;
    gles::test::ScriptedDriver driver;
    gles::test::DriverInstallation installation{driver};
    auto es3 = gles::test::makeContext(egl, gles::CONTEXT_TYPE_GLES30);
    auto es2 = gles::test::makeContext(egl, gles::CONTEXT_TYPE_GLES20);
    // One texture upload and whether the context should accept it.
    struct Upload {
        gles::ContextImpl& context;
        GLenum target;
        GLenum internalformat;
        GLenum format;
        GLenum type;
        bool accepted;
    };
    // The order of the rows is the test. The first tuple is accepted on ES 3.0, the same tuple
    // must then fail on ES 2.0, and going back to 3.0 must still work. The rows after that change
    // the format, the type, the internal format or the target of a tuple just accepted.
    const Upload uploads[] = {
        {*es3, GL_TEXTURE_2D, GL_RGBA32F, GL_RGBA, GL_FLOAT, true},
        {*es2, GL_TEXTURE_2D, GL_RGBA32F, GL_RGBA, GL_FLOAT, false},
        {*es3, GL_TEXTURE_2D, GL_RGBA32F, GL_RGBA, GL_FLOAT, true},
        {*es3, GL_TEXTURE_2D, GL_RGBA32F, GL_RGB, GL_FLOAT, false},
        {*es3, GL_TEXTURE_2D, GL_RGBA32F, GL_RGBA, GL_UNSIGNED_BYTE, false},
        {*es3, GL_TEXTURE_2D, GL_RGBA16F, GL_RGBA, GL_FLOAT, true},
        {*es3, GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_RGBA16F, GL_RGBA, GL_FLOAT, true},
        {*es2, GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_RGBA16F, GL_RGBA, GL_FLOAT, false},
        {*es2, GL_TEXTURE_2D, GL_RGBA, GL_RGBA, GL_UNSIGNED_BYTE, true},
        {*es2, GL_TEXTURE_2D, GL_RGBA, GL_RGB, GL_UNSIGNED_BYTE, false},
    };
    for (const Upload& u : uploads) {
        SCOPED_TRACE(::testing::Message() << "ES " << u.context.getType() << " target 0x" << std::hex << u.target
                                          << " internalformat 0x" << u.internalformat << " format 0x" << u.format
                                          << " type 0x" << u.type);
        // Each row makes its context current again, so the two versions take turns on this one
        // thread.
        u.context.doOnMakeCurrent();
        u.context.getErrorStack().popCallResult();
        auto* api = dynamic_cast<gles::GLES32Api*>(&u.context.getGlesApi());
        ASSERT_NE(nullptr, api);
        const bool face = u.target != GL_TEXTURE_2D;
        // A cube face cannot be bound itself, so the cube map is bound for it. The two targets use
        // different names because a name stays with the target of its first bind.
        api->glBindTexture(face ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, face ? 2 : 1);
        api->glTexImage2D(u.target, 0, GLint(u.internalformat), 1, 1, 0, u.format, u.type, nullptr);
        const GLenum error = u.context.getErrorStack().popCallResult();
        if (u.accepted) {
            EXPECT_EQ(GLenum(GL_NO_ERROR), error);
        } else {
            // Only the refusal matters here, not which error it gives.
            EXPECT_NE(GLenum(GL_NO_ERROR), error);
        }
    }
    LoggingManager::expectedLevel = 50000;
}

// Adds sampler names to the fixture. Unlike texture names, which the emulator counts itself, these
// are the ones the desktop returns, so the scripted driver has to supply them.
class SamplerState : public TextureState {
protected:
    // The desktop driver hands out 40, 41, ... as sampler names.
    void SetUp() override
    {
        TextureState::SetUp();
        // Installed after the base SetUp, which builds the context. The handler answers like the
        // real call: argument 0 is the count and argument 1 the array to fill.
        driver.gl->setHandler("glGenSamplers", [this](const gles::test::RecordedGLCall& call) {
            GLuint* out = call.asPointer<GLuint>(1);
            for (int64_t i = 0; i < call.asInt(0); ++i) {
                out[i] = nextName++;
            }
        });
    }
    GLuint gen()
    {
        GLuint name = 0;
        api->glGenSamplers(1, &name);
        return name;
    }
    // Every test gets a new fixture, so the first sampler of each test is 40.
    GLuint nextName = 40;
};

// Checks that generated names are the driver's own, that a binding is recorded only if the desktop
// accepts it, and that deletion clears a sampler from each unit that uses it.
TEST_P(SamplerState, NamesComeFromTheDriverAndBindingsFollowItsAnswer)
{
    GLuint names[2] = {};
    api->glGenSamplers(2, names);
    if (type() == 20) {
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
        EXPECT_TRUE(driver.callsOf("glGenSamplers").empty());
        // An error is planted first. With glBindSampler the newer error wins, whereas a failing
        // glTexSubImage2D leaves the earlier one to be read.
        context->getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        api->glBindSampler(0, 0);
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << "glBindSampler overrides a pending error";
        return;
    }
    EXPECT_EQ(40u, names[0]);
    EXPECT_EQ(41u, names[1]);
    EXPECT_EQ(GL_TRUE, api->glIsSampler(40)) << "no bind is needed";
    EXPECT_EQ(GL_FALSE, api->glIsSampler(12345));
    api->glGenSamplers(-1, names);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    // Still one call: the negative count was refused before it reached the driver.
    EXPECT_EQ(1u, driver.callsOf("glGenSamplers").size());

    const GLint units = context->getImplementationDependentConstants().getMaxCombinedTextureImageUnits();
    // The unit is one past the last and the sampler does not exist, so both arguments are wrong
    // and the error shows which is looked at first. The next call uses sampler 0, which leaves
    // only the unit to complain about.
    api->glBindSampler(static_cast<GLuint>(units), 12345);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error()) << "the sampler is tested before the unit";
    api->glBindSampler(static_cast<GLuint>(units), 0);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), error());
    EXPECT_NE(std::string::npos, lastText().find("[" + std::to_string(units) + "]"));

    // The sampler goes on two units so that the deletion below has more than one binding to clear.
    api->glBindSampler(0, 40);
    api->glBindSampler(2, 40);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_EQ(40u, context->getTextureUnitData(2).getBoundSampler()->getId());
    driver.gl->failWith("glBindSampler", GL_INVALID_OPERATION);
    api->glBindSampler(1, 41);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    EXPECT_FALSE(context->getTextureUnitData(1).getBoundSampler()) << "a desktop refusal binds nothing";

    // The list mixes 0, a live sampler and a name never handed out. The first and last are passed
    // over without an error and must not keep 40 from being deleted.
    const GLuint doomed[3] = {0, 40, 999};
    api->glDeleteSamplers(3, doomed);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    EXPECT_FALSE(context->getTextureUnitData(0).getBoundSampler());
    EXPECT_FALSE(context->getTextureUnitData(2).getBoundSampler());
    EXPECT_EQ(GL_FALSE, api->glIsSampler(40));
    EXPECT_EQ(GL_TRUE, api->glIsSampler(41));
}

// Sets sampler parameters through the scalar, vector and pure integer forms and reads them back
// from the emulated copy. A value refused by either the emulator or the desktop must leave that
// copy unchanged.
TEST_P(SamplerState, ParametersReachTheDriverFirstAndAreMirroredOnSuccess)
{
    if (type() == 20) {
        const GLint values[4] = {1, 0, 0, 0};
        api->glSamplerParameterIivEXT(1, GL_TEXTURE_MIN_FILTER, values);
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
        EXPECT_NE(std::string::npos, lastText().find("glSamplerParameteriv() is not supported"));
        return;
    }
    const GLuint s = gen();
    GLint i = 0;
    GLfloat f = 0;
    driver.gl->calls.clear();

    api->glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(1u, driver.callsOf("glSamplerParameteri").size());
    api->glGetSamplerParameteriv(s, GL_TEXTURE_MIN_FILTER, &i);
    EXPECT_EQ(GL_LINEAR_MIPMAP_NEAREST, i);

    api->glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error());
    api->glGetSamplerParameteriv(s, GL_TEXTURE_WRAP_S, &i);
    EXPECT_EQ(GL_CLAMP_TO_BORDER, i) << "both sides agree on the wrap mode";

    driver.gl->calls.clear();
    api->glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    // The integer form is checked in the emulator, so nothing is sent. The float form below does
    // go down, and there the scripted desktop error is what refuses the value.
    EXPECT_TRUE(driver.callsOf("glSamplerParameteri").empty());
    driver.gl->failWith("glSamplerParameterf", GL_INVALID_ENUM);
    api->glSamplerParameterf(s, GL_TEXTURE_MAG_FILTER, float(GL_LINEAR_MIPMAP_LINEAR));
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error()) << "the desktop's own error";
    api->glGetSamplerParameteriv(s, GL_TEXTURE_MAG_FILTER, &i);
    // After both refusals the initial filter is still in place.
    EXPECT_EQ(GL_LINEAR, i);

    // A border colour has four components, so the scalar form does not accept it.
    api->glSamplerParameteri(s, GL_TEXTURE_BORDER_COLOR, 0);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    EXPECT_NE(std::string::npos, lastText().find("Invalid pname"));

    api->glSamplerParameteri(s, GL_TEXTURE_MAX_LOD, 3);
    // The temporary vector lives until the end of the statement, so its pointer holds for the
    // whole call.
    api->glSamplerParameterfv(s, GL_TEXTURE_MIN_LOD, std::vector<GLfloat>{-0.5f}.data());
    api->glGetSamplerParameteriv(s, GL_TEXTURE_MIN_LOD, &i);
    // Samplers round down, so -0.5 reads as -1. A texture's maximum LOD of 2.5 reads as 3 instead,
    // so the two queries do not share one rule.
    EXPECT_EQ(-1, i) << "an integer LOD is rounded down";
    api->glGetSamplerParameterfv(s, GL_TEXTURE_MAX_LOD, &f);
    EXPECT_EQ(3.0f, f);

    api->glGetSamplerParameteriv(s, GL_TEXTURE_SRGB_DECODE_EXT, &i);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), error());
    // Sampler 0 and a name never generated get the same error, whether a parameter is set or read.
    api->glSamplerParameteri(0, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());
    api->glGetSamplerParameteriv(12345, GL_TEXTURE_MIN_FILTER, &i);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), error());

    const GLfloat colour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    api->glSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, colour);
    EXPECT_EQ(GLenum(GL_NO_ERROR), error()) << "GL_EXT_texture_border_clamp from ES 3.0 on";
    GLfloat back[4] = {};
    api->glGetSamplerParameterfv(s, GL_TEXTURE_BORDER_COLOR, back);
    EXPECT_EQ(std::vector<GLfloat>(colour, colour + 4), std::vector<GLfloat>(back, back + 4));
    // Only 0 and the largest int are used. They map to 0.0 and 1.0 and come back unchanged, so
    // exact comparison holds.
    const GLint normalised[4] = {2147483647, 0, 0, 2147483647};
    api->glSamplerParameteriv(s, GL_TEXTURE_BORDER_COLOR, normalised);
    GLint ints[4] = {};
    api->glGetSamplerParameteriv(s, GL_TEXTURE_BORDER_COLOR, ints);
    EXPECT_EQ(std::vector<GLint>(normalised, normalised + 4), std::vector<GLint>(ints, ints + 4));
    const GLint pure[4] = {255, 0, -7, 65536};
    driver.gl->calls.clear();
    api->glSamplerParameterIivEXT(s, GL_TEXTURE_BORDER_COLOR, pure);
    // The EXT call goes down under the desktop's name without the suffix. The integers stay as
    // given: 65536 and -7 would not survive a conversion to the range -1 to 1.
    EXPECT_EQ(1u, driver.callsOf("glSamplerParameterIiv").size());
    api->glGetSamplerParameterIivEXT(s, GL_TEXTURE_BORDER_COLOR, ints);
    EXPECT_EQ(std::vector<GLint>(pure, pure + 4), std::vector<GLint>(ints, ints + 4));
}

// Deriving from TextureState does not bring its tests along: gtest registers them by fixture name,
// so each of the two fixtures needs its own list of versions.
INSTANTIATE_TEST_SUITE_P(Versions, SamplerState,
                         ::testing::Values(gles::CONTEXT_TYPE_GLES20, gles::CONTEXT_TYPE_GLES30,
                                           gles::CONTEXT_TYPE_GLES31, gles::CONTEXT_TYPE_GLES32),
                         [](const ::testing::TestParamInfo<ContextType>& info) {
                             // The test name ends in the number of the context type, as in Es20.
                             // gtest needs these suffixes to be unique within a suite and made of
                             // letters, digits or underscores.
                             return "Es" + std::to_string(static_cast<int>(info.param));
                         });

INSTANTIATE_TEST_SUITE_P(Versions, TextureState,
                         ::testing::Values(gles::CONTEXT_TYPE_GLES20, gles::CONTEXT_TYPE_GLES30,
                                           gles::CONTEXT_TYPE_GLES31, gles::CONTEXT_TYPE_GLES32),
                         [](const ::testing::TestParamInfo<ContextType>& info) {
                             return "Es" + std::to_string(static_cast<int>(info.param));
                         });

} // namespace
