#include "ObjectTestContext.h"

#include "gles/ISamplerObject.h"
#include "gles/ITextureObject.h"
#include "gles/ITextureParameters.h"
#include "gles/ITextureUnit.h"
#include "gles/NamePool.h"
#include "gles/TextureObjectContainer.h"

#include <gtest/gtest.h>

namespace gles {
namespace test {
namespace {

struct Level {
    GLuint width;
    GLuint height;
    GLuint depth;
    GLenum internalFormat;
};

struct ChainCase {
    const char* name;
    GLenum target;
    std::vector<Level> levels; // from level 0; width 0 leaves a level unspecified
    GLuint base;
    GLuint max;
    GLenum minFilter;
    GLenum magFilter;
    GLenum compareMode;
    bool immutable;
    bool complete;
};

std::ostream& operator<<(std::ostream& out, const ChainCase& c)
{
    return out << c.name;
}

MipmapLevels chain(const std::vector<Level>& levels, size_t count = 12)
{
    MipmapLevels result(count);
    for (size_t i = 0; i < levels.size(); ++i) {
        if (levels[i].width != 0) {
            result[i].set(levels[i].depth, levels[i].height, levels[i].width, levels[i].internalFormat, 0, 0);
        }
    }
    return result;
}

constexpr GLenum MIP_NEAREST = GL_NEAREST_MIPMAP_NEAREST;
constexpr GLenum MIP_DEFAULT = GL_NEAREST_MIPMAP_LINEAR;
const Level L4x4{4, 4, 1, GL_RGBA8};
const Level L2x2{2, 2, 1, GL_RGBA8};
const Level L1x1{1, 1, 1, GL_RGBA8};

class TextureChainCompleteness : public ::testing::TestWithParam<ChainCase> {};

TEST_P(TextureChainCompleteness, MatchesTheRules)
{
    const ChainCase& c = GetParam();
    EXPECT_EQ(c.complete, isTextureCompleteImpl(c.target, chain(c.levels), c.base, c.max, c.minFilter, c.magFilter,
                                                c.compareMode, c.immutable));
}

const ChainCase CHAIN_CASES[] = {
    {"mipmapped chain missing its last level", GL_TEXTURE_2D, {L4x4, L2x2}, 0, 1000, MIP_NEAREST, GL_NEAREST, GL_NONE, false, false},
    {"full mipmapped chain", GL_TEXTURE_2D, {L4x4, L2x2, L1x1}, 0, 1000, MIP_NEAREST, GL_NEAREST, GL_NONE, false, true},
    {"last level of another format", GL_TEXTURE_2D, {L4x4, L2x2, {1, 1, 1, GL_RGBA4}}, 0, 1000, MIP_NEAREST, GL_NEAREST, GL_NONE, false, false},
    {"level of the wrong size", GL_TEXTURE_2D, {L4x4, {2, 1, 1, GL_RGBA8}, L1x1}, 0, 1000, MIP_NEAREST, GL_NEAREST, GL_NONE, false, false},
    {"max level 1 needs levels 0 and 1", GL_TEXTURE_2D, {L4x4, L2x2}, 0, 1, MIP_NEAREST, GL_NEAREST, GL_NONE, false, true},
    {"max level 0 needs level 0 only", GL_TEXTURE_2D, {L4x4}, 0, 0, MIP_NEAREST, GL_NEAREST, GL_NONE, false, true},
    {"non-mipmap filter needs level 0 only", GL_TEXTURE_2D, {L4x4}, 0, 1000, GL_LINEAR, GL_LINEAR, GL_NONE, false, true},
    {"unspecified base level", GL_TEXTURE_2D, {}, 0, 1000, GL_NEAREST, GL_NEAREST, GL_NONE, false, false},
    {"chain from base level 1", GL_TEXTURE_2D, {{}, L2x2, L1x1}, 1, 1000, MIP_NEAREST, GL_NEAREST, GL_NONE, false, true},
    {"base above max, mutable", GL_TEXTURE_2D, {L4x4, L2x2, L1x1}, 2, 1, MIP_NEAREST, GL_NEAREST, GL_NONE, false, false},
    {"base above max, immutable", GL_TEXTURE_2D, {L4x4, L2x2, L1x1}, 2, 1, MIP_NEAREST, GL_NEAREST, GL_NONE, true, true},
    {"immutable levels are not checked", GL_TEXTURE_2D, {}, 0, 2, MIP_NEAREST, GL_NEAREST, GL_NONE, true, true},
    {"non-square chain ends at the long side", GL_TEXTURE_2D, {{8, 2, 1, GL_RGBA8}, {4, 1, 1, GL_RGBA8}, {2, 1, 1, GL_RGBA8}, {1, 1, 1, GL_RGBA8}}, 0, 1000, MIP_NEAREST, GL_NEAREST, GL_NONE, false, true},
    {"array keeps its layers", GL_TEXTURE_2D_ARRAY, {{4, 4, 64, GL_RGBA8}, {2, 2, 64, GL_RGBA8}, {1, 1, 64, GL_RGBA8}}, 0, 1000, MIP_NEAREST, GL_NEAREST, GL_NONE, false, true},
    {"array with halved layers", GL_TEXTURE_2D_ARRAY, {{4, 4, 64, GL_RGBA8}, {2, 2, 32, GL_RGBA8}, {1, 1, 16, GL_RGBA8}}, 0, 1000, MIP_NEAREST, GL_NEAREST, GL_NONE, false, false},
    {"3D halves its depth", GL_TEXTURE_3D, {{4, 4, 4, GL_RGBA8}, {2, 2, 2, GL_RGBA8}, {1, 1, 1, GL_RGBA8}}, 0, 1000, MIP_NEAREST, GL_NEAREST, GL_NONE, false, true},
    {"3D chain follows its depth", GL_TEXTURE_3D, {{2, 2, 8, GL_RGBA8}, {1, 1, 4, GL_RGBA8}, {1, 1, 2, GL_RGBA8}}, 0, 1000, MIP_NEAREST, GL_NEAREST, GL_NONE, false, false},
    {"3D chain down to depth 1", GL_TEXTURE_3D, {{2, 2, 8, GL_RGBA8}, {1, 1, 4, GL_RGBA8}, {1, 1, 2, GL_RGBA8}, {1, 1, 1, GL_RGBA8}}, 0, 1000, MIP_NEAREST, GL_NEAREST, GL_NONE, false, true},
    {"depth texture, linear, no compare", GL_TEXTURE_2D, {{4, 4, 1, GL_DEPTH_COMPONENT24}}, 0, 0, MIP_DEFAULT, GL_LINEAR, GL_NONE, false, false},
    {"depth texture, linear, compare", GL_TEXTURE_2D, {{4, 4, 1, GL_DEPTH_COMPONENT24}}, 0, 0, MIP_DEFAULT, GL_LINEAR, GL_COMPARE_REF_TO_TEXTURE, false, true},
    {"depth texture, nearest, no compare", GL_TEXTURE_2D, {{4, 4, 1, GL_DEPTH_COMPONENT24}}, 0, 1000, GL_NEAREST, GL_NEAREST, GL_NONE, false, true},
    {"float texture, linear", GL_TEXTURE_2D, {{4, 4, 1, GL_R32F}}, 0, 1000, GL_LINEAR, GL_LINEAR, GL_NONE, false, false},
    {"float texture, nearest", GL_TEXTURE_2D, {{4, 4, 1, GL_R32F}}, 0, 1000, GL_NEAREST, GL_NEAREST, GL_NONE, false, true},
    {"integer texture, default filters", GL_TEXTURE_2D, {{1, 1, 1, GL_R8UI}}, 0, 1000, MIP_DEFAULT, GL_LINEAR, GL_NONE, false, false},
    {"integer texture, nearest", GL_TEXTURE_2D, {{1, 1, 1, GL_R8UI}}, 0, 1000, GL_NEAREST, GL_NEAREST, GL_NONE, false, true},
    {"unsized format is never rejected for filtering", GL_TEXTURE_2D, {{1, 1, 1, GL_RGBA}}, 0, 1000, GL_LINEAR, GL_LINEAR, GL_NONE, false, true},
};

INSTANTIATE_TEST_SUITE_P(Table, TextureChainCompleteness, ::testing::ValuesIn(CHAIN_CASES));

std::array<MipmapLevels, 6> cubeFaces(const Level& face, size_t odd = 6, const Level& oddLevel = Level{})
{
    std::array<MipmapLevels, 6> faces;
    for (size_t i = 0; i < 6; ++i) {
        faces[i] = chain({i == odd ? oddLevel : face});
    }
    return faces;
}

TEST(CubeCompleteness, SixEqualSquareFacesAreComplete)
{
    const Level square{8, 8, 1, GL_RGBA8};
    EXPECT_TRUE(isCubeCompleteImpl(0, cubeFaces(square)));
    EXPECT_FALSE(isCubeCompleteImpl(0, cubeFaces(square, 3, {8, 4, 1, GL_RGBA8})));
    EXPECT_FALSE(isCubeCompleteImpl(0, cubeFaces(square, 5, {8, 8, 1, GL_RGBA4})));
    EXPECT_FALSE(isCubeCompleteImpl(0, cubeFaces(square, 2, {})));
    EXPECT_FALSE(isCubeCompleteImpl(0, cubeFaces({8, 4, 1, GL_RGBA8})));
}

class TextureObjectTest : public ::testing::Test {
protected:
    std::shared_ptr<ITextureObject> make(GLenum target, GLuint name = 1)
    {
        return ITextureObject::create(context, name, target);
    }

    static void specify(ITextureObject& texture, GLenum target, GLuint level, GLuint size, GLenum format = GL_RGBA8)
    {
        texture.getMipLevelByTarget(target, level).set(1, size, size, format, GL_RGBA, GL_UNSIGNED_BYTE);
    }

    ObjectTestContext context;
};

TEST_F(TextureObjectTest, LevelCountFollowsTheLimitOfTheTarget)
{
    context.limits.values["getMaxTextureSize"] = 4096;
    context.limits.values["getMax3dTextureSize"] = 300;
    context.limits.values["getMaxCubeMapTextureSize"] = 1024;
    EXPECT_EQ(13u, make(GL_TEXTURE_2D)->getNumMipLevels());
    EXPECT_EQ(9u, make(GL_TEXTURE_3D)->getNumMipLevels());
    EXPECT_EQ(11u, make(GL_TEXTURE_CUBE_MAP)->getNumMipLevels());
    EXPECT_EQ(1u, make(GL_TEXTURE_BUFFER)->getNumMipLevels());
    EXPECT_EQ(4096u, make(GL_TEXTURE_2D)->getMaxTextureSizeAtLevel(0));
    EXPECT_EQ(256u, make(GL_TEXTURE_3D)->getMaxTextureSizeAtLevel(0));
    EXPECT_EQ(0u, make(GL_TEXTURE_EXTERNAL_OES)->getMaxTextureSizeAtLevel(0));
    EXPECT_EQ(1u, make(GL_TEXTURE_BUFFER)->getMaxTextureSizeAtLevel(0));
}

// Level records are made on the first write; until then every face and
// level reads unspecified, and the first write to one face makes them all.
TEST_F(TextureObjectTest, UnwrittenLevelsReadUnspecifiedAndOneWriteMakesEveryFace)
{
    context.limits.values["getMaxCubeMapTextureSize"] = 1024;
    auto cube = make(GL_TEXTURE_CUBE_MAP);
    const ITextureObject& reader = *cube;
    for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face) {
        EXPECT_FALSE(reader.getMipLevelByTarget(face, 10).hasBeenSpecified());
        EXPECT_EQ(0u, reader.getMipLevelByTarget(face, 0).getWidth());
    }
    EXPECT_EQ(11u, cube->getNumMipLevels());
    EXPECT_FALSE(cube->isCubeComplete());
    cube->getParameters().setTextureMinFilter(GL_NEAREST);
    cube->setImmutableAndClearAllMipMaps(1);
    EXPECT_FALSE(cube->isTextureComplete(nullptr));

    specify(*cube, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, 10, 1);
    for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face) {
        EXPECT_EQ(face == GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, reader.getMipLevelByTarget(face, 10).hasBeenSpecified());
        EXPECT_FALSE(reader.getMipLevelByTarget(face, 0).hasBeenSpecified());
    }
    for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face) {
        specify(*cube, face, 0, 8);
    }
    EXPECT_EQ(11u, cube->getNumMipLevels());
    EXPECT_TRUE(cube->isCubeComplete());
    EXPECT_TRUE(cube->isTextureComplete(nullptr));
}

TEST_F(TextureObjectTest, EveryTextureDrawsAUniqueIdFromTheGroup)
{
    auto a = make(GL_TEXTURE_2D);
    auto b = make(GL_TEXTURE_2D);
    GLuint transformFeedbackName = 0;
    context.shared->getNamePool().get(NamePool::TRANSFORM_FEEDBACK, 1, &transformFeedbackName);
    EXPECT_NE(a->getUniqueID(), b->getUniqueID());
    EXPECT_GT(transformFeedbackName, b->getUniqueID());
}

TEST_F(TextureObjectTest, ExternalTexturesStartWithLinearClampedSampling)
{
    auto external = make(GL_TEXTURE_EXTERNAL_OES);
    EXPECT_EQ(static_cast<GLenum>(GL_LINEAR), external->getParameters().getTextureMinFilter());
    EXPECT_EQ(static_cast<GLenum>(GL_CLAMP_TO_EDGE), external->getParameters().getTextureWrapS());
    EXPECT_EQ(static_cast<GLenum>(GL_CLAMP_TO_EDGE), external->getParameters().getTextureWrapT());
}

TEST_F(TextureObjectTest, BoundSamplerDecidesFiltersButNotLevels)
{
    auto texture = make(GL_TEXTURE_2D);
    specify(*texture, GL_TEXTURE_2D, 0, 4, GL_R32F);
    specify(*texture, GL_TEXTURE_2D, 1, 2, GL_R32F);
    EXPECT_FALSE(texture->isTextureComplete(nullptr));
    auto sampler = ISamplerObject::create(1);
    sampler->setTextureMinFilter(GL_NEAREST_MIPMAP_NEAREST);
    sampler->setTextureMagFilter(GL_NEAREST);
    EXPECT_FALSE(texture->isTextureComplete(sampler)); // level 2 missing
    texture->getParameters().setTextureMaxLevel(1);
    EXPECT_TRUE(texture->isTextureComplete(sampler));
    texture->getParameters().setTextureBaseLevel(texture->getNumMipLevels());
    EXPECT_FALSE(texture->isTextureComplete(sampler));
}

TEST_F(TextureObjectTest, StencilTexturesNeedNearestFilteringOfTheirOwn)
{
    auto texture = make(GL_TEXTURE_2D);
    texture->getMipLevelByTarget(GL_TEXTURE_2D, 0).set(1, 1, 1, GL_STENCIL_INDEX8, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE);
    auto sampler = ISamplerObject::create(1);
    sampler->setTextureMinFilter(GL_NEAREST);
    sampler->setTextureMagFilter(GL_NEAREST);
    EXPECT_FALSE(texture->isTextureComplete(sampler));
    texture->getParameters().setTextureMinFilter(GL_NEAREST);
    texture->getParameters().setTextureMagFilter(GL_NEAREST);
    EXPECT_TRUE(texture->isTextureComplete(sampler));
}

TEST_F(TextureObjectTest, ImmutableStorageClampsLevelsAndClearsRecords)
{
    auto texture = make(GL_TEXTURE_2D);
    specify(*texture, GL_TEXTURE_2D, 0, 4);
    texture->getParameters().setTextureBaseLevel(5);
    texture->setImmutableAndClearAllMipMaps(3);
    EXPECT_TRUE(texture->isImmutable());
    EXPECT_EQ(3u, texture->getImmutableLevels());
    EXPECT_FALSE(texture->getMipLevelByTarget(GL_TEXTURE_2D, 0).hasBeenSpecified());
    EXPECT_EQ(2u, texture->getParameters().getTextureBaseLevel());
    EXPECT_EQ(2u, texture->getParameters().getTextureMaxLevel());
    specify(*texture, GL_TEXTURE_2D, 2, 1);
    EXPECT_TRUE(texture->isTextureComplete(nullptr));
}

TEST_F(TextureObjectTest, CubeMapNeedsSixMatchingFaces)
{
    auto cube = make(GL_TEXTURE_CUBE_MAP);
    cube->getParameters().setTextureMinFilter(GL_LINEAR);
    for (GLenum face : CubeMapFaces) {
        EXPECT_FALSE(cube->isCubeComplete());
        specify(*cube, face, 0, 8);
    }
    EXPECT_TRUE(cube->isCubeComplete());
    EXPECT_TRUE(cube->isTextureComplete(nullptr));
    specify(*cube, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0, 8, GL_RGBA4);
    EXPECT_FALSE(cube->isCubeComplete());
    EXPECT_FALSE(cube->isTextureComplete(nullptr));
    cube->getParameters().setTextureBaseLevel(cube->getNumMipLevels());
    EXPECT_FALSE(cube->isCubeComplete());
}

TEST(TextureParameters, ImmutableLevelsClampBaseAndMax)
{
    auto parameters = ITextureParameters::create();
    parameters->setTextureBaseLevel(5);
    EXPECT_EQ(5u, parameters->getTextureBaseLevel());
    EXPECT_EQ(1000u, parameters->getTextureMaxLevel());
    parameters->setImmutableLevels(3);
    EXPECT_EQ(2u, parameters->getTextureBaseLevel());
    EXPECT_EQ(2u, parameters->getTextureMaxLevel());
    parameters->setTextureBaseLevel(1);
    parameters->setTextureMaxLevel(1);
    EXPECT_EQ(1u, parameters->getTextureBaseLevel());
    EXPECT_EQ(1u, parameters->getTextureMaxLevel());
}

TEST(TextureParameters, BorderColourMarksTheBlockAndCompatibilityDoesNot)
{
    auto parameters = ITextureParameters::create();
    EXPECT_TRUE(parameters->isModified());
    parameters->setModified(false);
    parameters->setImageFormatCompatibilityType(GL_IMAGE_FORMAT_COMPATIBILITY_BY_CLASS);
    EXPECT_FALSE(parameters->isModified()) << "no desktop texture parameter";
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    parameters->setBorderColorEXT(colour);
    EXPECT_TRUE(parameters->isModified()) << "the desktop texture takes the colour at the next bind";
    float read[4];
    parameters->getBorderColorEXT(read);
    EXPECT_EQ(0.75f, read[2]);
}

TEST(TextureObjectContainer, ApplicationNamesGrowAndHelperNamesShrink)
{
    ObjectTestContext context;
    TextureObjectContainer container;
    EXPECT_EQ(1u, container.getFirstUnusedTextureObjectGLESid());
    container.addEmptyTextureObject(1);
    container.addEmptyTextureObject(2);
    EXPECT_EQ(3u, container.getFirstUnusedTextureObjectGLESid());
    container.removeTextureObject(1);
    EXPECT_EQ(4u, container.getFirstUnusedTextureObjectGLESid());
    EXPECT_EQ(0xFFFFFFFFu, container.addEmptyHelperTextureObject());
    EXPECT_EQ(0xFFFFFFFEu, container.addEmptyHelperTextureObject());
    EXPECT_FALSE(container.getTextureObject(2));

    auto texture = container.addTextureObject(context, 2, GL_TEXTURE_2D);
    container.addEmptyTextureObject(2);
    EXPECT_EQ(texture, container.getTextureObject(2));
    auto replaced = container.addTextureObject(context, 2, GL_TEXTURE_3D);
    EXPECT_NE(texture, container.getTextureObject(2));
    container.clear();
    EXPECT_FALSE(container.getTextureObject(2));
    EXPECT_EQ(5u, container.getFirstUnusedTextureObjectGLESid());
}

TEST(TextureUnit, ShowsItsOwnDefaultTextureOnEveryTarget)
{
    ObjectTestContext context;
    auto unit = ITextureUnit::create(context);
    std::vector<GLenum> targets;
    unit->forEachTargetMapping([&](GLenum target, std::shared_ptr<const ITextureObject> texture) {
        targets.push_back(target);
        EXPECT_EQ(0u, texture->getGLESid());
        EXPECT_EQ(target, texture->getTextureTarget());
        EXPECT_EQ(unit->getDefaultTexture(target), texture);
        return target != GL_TEXTURE_CUBE_MAP;
    });
    EXPECT_EQ((std::vector<GLenum>{GL_TEXTURE_2D, GL_TEXTURE_2D_MULTISAMPLE, GL_TEXTURE_2D_MULTISAMPLE_ARRAY,
                                   GL_TEXTURE_CUBE_MAP}),
              targets);
    // Default textures draw their ids in ascending target order.
    EXPECT_LT(unit->getDefaultTexture(GL_TEXTURE_2D)->getUniqueID(),
              unit->getDefaultTexture(GL_TEXTURE_3D)->getUniqueID());
    EXPECT_LT(unit->getDefaultTexture(GL_TEXTURE_CUBE_MAP_ARRAY)->getUniqueID(),
              unit->getDefaultTexture(GL_TEXTURE_2D_MULTISAMPLE)->getUniqueID());

    unit->setBoundTexture(GL_TEXTURE_CUBE_MAP_POSITIVE_X, ITextureObject::create(context, 3, GL_TEXTURE_2D));
    EXPECT_FALSE(unit->getBoundTexture(GL_TEXTURE_CUBE_MAP_POSITIVE_X));
    EXPECT_FALSE(unit->getDefaultTexture(GL_TEXTURE_CUBE_MAP_POSITIVE_X));
    EXPECT_EQ(unit->getDefaultTexture(GL_TEXTURE_2D), unit->getDefaultTextureOrExternalOESFor2D(GL_TEXTURE_2D));
}

TEST(TextureUnit, FindsSeveralBindingsInTheOrderAsked)
{
    ObjectTestContext context;
    auto unit = ITextureUnit::create(context);
    auto array = ITextureObject::create(context, 4, GL_TEXTURE_2D_ARRAY);
    auto cube = ITextureObject::create(context, 5, GL_TEXTURE_CUBE_MAP_ARRAY);
    unit->setBoundTexture(GL_TEXTURE_2D_ARRAY, array);
    unit->setBoundTexture(GL_TEXTURE_CUBE_MAP_ARRAY, cube);

    const GLenum targets[] = {GL_TEXTURE_CUBE_MAP_ARRAY, GL_TEXTURE_CUBE_MAP_POSITIVE_X, GL_TEXTURE_2D,
                              GL_TEXTURE_2D_ARRAY, GL_TEXTURE_EXTERNAL_OES};
    const ITextureObject* found[5] = {};
    unit->findBoundTextures(targets, 5, found);
    EXPECT_EQ(cube.get(), found[0]);
    EXPECT_EQ(nullptr, found[1]);
    EXPECT_EQ(unit->getDefaultTexture(GL_TEXTURE_2D).get(), found[2]);
    EXPECT_EQ(array.get(), found[3]);
    EXPECT_EQ(unit->getDefaultTexture(GL_TEXTURE_EXTERNAL_OES).get(), found[4]);
}

} // namespace
} // namespace test
} // namespace gles
