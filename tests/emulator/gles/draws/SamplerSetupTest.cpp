// What a draw does around the desktop call for the samplers of its programs,
// over the scripted desktop driver: unit 0's 2D texture looked up first, and
// every incomplete texture unbound for the draw and bound again after it,
// however many there are.
#include "ScriptedDraws.h"

#include "gles/IImplementationDependentValues.h"
#include "gles/IProgramObject.h"
#include "gles/IProgramResources.h"
#include "gles/ITextureObject.h"

#include <algorithm>

namespace {

using drawstest::ScriptedContext;
using drawstest::ScriptedTest;
using gles::ContextType;

class SamplerSetup : public ScriptedTest { };

// A program record in use whose sampler locations read the given targets,
// each on the unit of its position in the list modulo the unit count.
void useSamplingProgram(ScriptedContext& es, const std::vector<GLenum>& targets, GLint units)
{
    auto program = gles::IProgramObject::create(9);
    for (size_t i = 0; i < targets.size(); ++i) {
        const GLint location = GLint(i);
        auto uniform = std::make_shared<gles::UniformProperties>(GLuint(i), "s" + std::to_string(i), 1,
                                                                 GLenum(GL_SAMPLER_2D), targets[i]);
        uniform->setSamplerAssignedTextureUnit(location % units);
        program->textureSamplerLocations()->add(location);
        program->setUniformPropertiesLocation(location, uniform);
    }
    es.context->getSharedContext()->setProgramObject(9, program);
    es.context->setUsedProgramObjectID(9);
}

// The desktop glBindTexture calls of the target and name, before and after
// the one desktop draw.
struct Binds {
    size_t before = 0;
    size_t after = 0;
};
Binds bindsAround(const ScriptedContext& es, GLenum target, GLuint name)
{
    Binds binds;
    bool drawn = false;
    for (const auto& call : es.driver.gl->calls) {
        if (call.name == "glDrawArrays") {
            drawn = true;
        } else if (call.name == "glBindTexture" && GLenum(call.asInt(0)) == target && GLuint(call.asInt(1)) == name) {
            ++(drawn ? binds.after : binds.before);
        }
    }
    return binds;
}

// Every default texture of 48 units on three targets is incomplete: 144
// textures are unbound before the draw and put back after it, the last
// target's as well as the first two.
TEST_P(SamplerSetup, EveryIncompleteTextureIsUnboundForTheDrawAndBoundAgain)
{
    if (type() < 30)
        return;
    ScriptedContext es(type());
    const GLint units = es.context->getImplementationDependentConstants().getMaxCombinedTextureImageUnits();
    ASSERT_EQ(48, units);
    std::vector<GLenum> targets;
    for (GLenum target : {GLenum(GL_TEXTURE_2D), GLenum(GL_TEXTURE_CUBE_MAP), GLenum(GL_TEXTURE_3D)}) {
        targets.insert(targets.end(), size_t(units), target);
    }
    useSamplingProgram(es, targets, units);
    // What the desktop holds on each unit, to be bound again.
    es.driver.integers[GL_TEXTURE_BINDING_2D] = {31};
    es.driver.integers[GL_TEXTURE_BINDING_CUBE_MAP] = {32};
    es.driver.integers[GL_TEXTURE_BINDING_3D] = {33};
    es.messageIds();
    es.driver.gl->calls.clear();

    es.api->glDrawArrays(GL_TRIANGLES, 0, 3);
    EXPECT_EQ(GLenum(GL_NO_ERROR), es.error());
    const struct {
        GLenum target;
        GLuint held;
    } cases[] = {{GL_TEXTURE_2D, 31}, {GL_TEXTURE_CUBE_MAP, 32}, {GL_TEXTURE_3D, 33}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        EXPECT_EQ(size_t(units), bindsAround(es, c.target, 0).before) << "unbound on every unit";
        EXPECT_EQ(size_t(units), bindsAround(es, c.target, c.held).after) << "bound again on every unit";
    }
    const auto ids = es.messageIds();
    EXPECT_EQ(targets.size(), size_t(std::count(ids.begin(), ids.end(), khrdebug::MessageId(12646))));
}

// Before the samplers are looked at, unit 0's 2D texture is: the default
// texture has no name the share group holds and is reported on every draw
// that samples; a generated texture has its desktop name asked for, which
// reads the desktop binding and binds twice; a draw without samplers looks
// at nothing.
TEST_P(SamplerSetup, UnitZeroTwoDimensionalTextureIsLookedUpForSamplingDraws)
{
    ScriptedContext es(type());
    GLuint texture = 0;
    es.api->glGenTextures(1, &texture);
    es.api->glActiveTexture(GL_TEXTURE3);
    es.api->glBindTexture(GL_TEXTURE_2D, texture);
    es.api->glActiveTexture(GL_TEXTURE0);
    ASSERT_EQ(GLenum(GL_NO_ERROR), es.error());
    constexpr khrdebug::MessageId kNotHeld = 8336;
    constexpr khrdebug::MessageId kIncomplete = 12646;
    const struct {
        const char* what;
        std::vector<GLenum> targets;
        GLuint unitZero;
        std::vector<khrdebug::MessageId> ids;
        size_t bindingReads;
    } cases[] = {
        {"the default texture, sampled", {GL_TEXTURE_2D}, 0, {kNotHeld, kIncomplete}, 1},
        {"the default texture, not sampled", {}, 0, {}, 0},
        // The texture sampled on unit 3 is incomplete: its warning follows.
        {"a generated texture", {GL_TEXTURE_2D, GL_TEXTURE_2D, GL_TEXTURE_2D, GL_TEXTURE_2D}, texture,
         {kIncomplete, kIncomplete, kIncomplete, kIncomplete}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        es.api->glBindTexture(GL_TEXTURE_2D, c.unitZero);
        useSamplingProgram(es, c.targets, 48);
        es.api->glGetError();
        es.messageIds();
        es.driver.gl->calls.clear();
        es.api->glDrawArrays(GL_TRIANGLES, 0, 3);
        EXPECT_EQ(GLenum(GL_NO_ERROR), es.error());
        EXPECT_EQ(c.ids, es.messageIds());
        EXPECT_EQ(c.bindingReads, es.desktop("glGetIntegerv").size());
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, SamplerSetup,
                         ::testing::Values(ContextType(20), ContextType(30), ContextType(32)), drawstest::versionName);

} // namespace
