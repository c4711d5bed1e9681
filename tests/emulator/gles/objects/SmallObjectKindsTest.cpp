#include "ObjectTestContext.h"

#include "gles/IBufferObject.h"
#include "gles/IIndexedBindings.h"
#include "gles/IQueryObject.h"
#include "gles/ISamplerObject.h"
#include "gles/IVertexArrayObject.h"

#include <gtest/gtest.h>

#include <cstring>

namespace gles {
namespace test {
namespace {

TEST(BufferObject, CreateCopiesTheDataAndStartsUnboundAndUnmapped)
{
    unsigned char data[16];
    for (unsigned i = 0; i < 16; ++i) {
        data[i] = static_cast<unsigned char>(i);
    }
    auto buffer = IBufferObject::create(1, 2, sizeof data, GL_STATIC_DRAW, data);
    data[0] = 99;
    EXPECT_EQ(16u, buffer->getSize());
    EXPECT_EQ(0, buffer->getData()[0]);
    EXPECT_EQ(15, buffer->getData()[15]);
    EXPECT_FALSE(buffer->isBound());
    EXPECT_FALSE(buffer->isMappingActive());
    EXPECT_EQ(1u, buffer->getUsageCount());

    auto empty = IBufferObject::create(3, 4, 0, GL_STATIC_DRAW, nullptr);
    EXPECT_EQ(0u, empty->getSize());
    EXPECT_FALSE(empty->isStoreInitialized());
    EXPECT_EQ(nullptr, empty->getData());
}

TEST(BufferObject, MappingTakesLengthBeforeOffset)
{
    auto buffer = IBufferObject::create(1, 2, 16, GL_STATIC_DRAW, nullptr);
    buffer->clearMapping();
    EXPECT_FALSE(buffer->isMappingActive());
    buffer->setMapping(GL_MAP_READ_BIT, 8, 4);
    EXPECT_TRUE(buffer->isMappingActive());
    EXPECT_EQ(4, buffer->getMappingOffset());
    EXPECT_EQ(8, buffer->getMappingLength());
    EXPECT_EQ(static_cast<GLbitfield>(GL_MAP_READ_BIT), buffer->getMappingAccessFlags());
    EXPECT_EQ(buffer->getData() + 4, buffer->getMappingPointer());
    buffer->bind(GL_ARRAY_BUFFER);
    buffer->bind(GL_ELEMENT_ARRAY_BUFFER);
    EXPECT_TRUE(buffer->isBound());
    EXPECT_EQ(static_cast<GLenum>(GL_ELEMENT_ARRAY_BUFFER), buffer->getMappingTarget());
}

// New data replaces the store a mapping points into, so no mapping may
// survive it; names and the bound target survive when kept.
TEST(BufferObject, ResetReplacesStoreRegionsAndMapping)
{
    const char fresh[32] = "new contents";
    for (bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "keep" : "replace");
        auto buffer = IBufferObject::create(1, 2, 16, GL_STATIC_DRAW, nullptr);
        buffer->bind(GL_ARRAY_BUFFER);
        buffer->setMapping(GL_MAP_WRITE_BIT, 16, 0);
        buffer->appendRegionDescriptor({0, 1}, IBufferObjectFixedTypeRegion::create(nullptr, 2, 8, GL_FIXED));
        buffer->setLabel("label");
        buffer->incUsageCount();

        buffer->reset(7, 9, sizeof fresh, GL_DYNAMIC_DRAW, fresh, keep);

        EXPECT_EQ(keep ? 1u : 7u, buffer->getGlesId());
        EXPECT_EQ(keep ? 2u : 9u, buffer->getGlId());
        EXPECT_EQ(keep, buffer->isBound());
        EXPECT_FALSE(buffer->isMappingActive());
        EXPECT_EQ(32u, buffer->getSize());
        EXPECT_EQ(0, std::memcmp(fresh, buffer->getData(), sizeof fresh));
        EXPECT_EQ(static_cast<GLenum>(GL_DYNAMIC_DRAW), buffer->getUsage());
        EXPECT_FALSE(buffer->getFixedTypeRegion({0, 1}, 0));
        EXPECT_EQ("label", buffer->getLabel());
        EXPECT_EQ(2u, buffer->getUsageCount());
    }
}

TEST(BufferObject, RegionWalksRunInKeyOrderAndStopPerKey)
{
    auto buffer = IBufferObject::create(1, 2, 0, GL_STATIC_DRAW, nullptr);
    auto a = IBufferObjectFixedTypeRegion::create(reinterpret_cast<const void*>(8), 2, 0, GL_FIXED);
    auto b = IBufferObjectFixedTypeRegion::create(reinterpret_cast<const void*>(16), 3, 0, GL_FIXED);
    auto c = IBufferObjectFixedTypeRegion::create(nullptr, 4, 0, GL_FIXED);
    buffer->appendRegionDescriptor({2, 0}, a);
    buffer->appendRegionDescriptor({2, 0}, b);
    buffer->appendRegionDescriptor({1, 5}, c);
    std::vector<IBufferObject::RegionPtr> all;
    buffer->forEachFixedTypeRegion([&](const IBufferObject::RegionKey&, size_t, const IBufferObject::RegionPtr& region) {
        all.push_back(region);
        return true;
    });
    EXPECT_EQ((std::vector<IBufferObject::RegionPtr>{c, a, b}), all);
    std::vector<IBufferObject::RegionPtr> firsts;
    buffer->forEachFixedTypeRegion([&](const IBufferObject::RegionKey&, size_t, const IBufferObject::RegionPtr& region) {
        firsts.push_back(region);
        return false;
    });
    EXPECT_EQ((std::vector<IBufferObject::RegionPtr>{c, a}), firsts);
    EXPECT_EQ(b, buffer->find([&](const IBufferObject::RegionKey&, size_t, IBufferObject::RegionPtr region) {
        return region->getNumberOfComponents() == 3;
    }));
    EXPECT_EQ(b, buffer->getFixedTypeRegion({2, 0}, 1));
    EXPECT_FALSE(buffer->getFixedTypeRegion({2, 0}, 2));
    buffer->setLabel(std::string(300, 'b'));
    EXPECT_EQ(256u, buffer->getLabel().size());
}

TEST(SamplerObject, StartsWithTheEsDefaults)
{
    auto sampler = ISamplerObject::create(4);
    EXPECT_EQ(4u, sampler->getId());
    EXPECT_EQ(static_cast<GLenum>(GL_NEAREST_MIPMAP_LINEAR), sampler->getTextureMinFilter());
    EXPECT_EQ(static_cast<GLenum>(GL_LINEAR), sampler->getTextureMagFilter());
    EXPECT_EQ(-1000.0f, sampler->getTextureMinLod());
    EXPECT_EQ(1000.0f, sampler->getTextureMaxLod());
    EXPECT_EQ(static_cast<GLenum>(GL_LEQUAL), sampler->getTextureCompareFunc());
    sampler->setTextureWrapR(GL_CLAMP_TO_EDGE);
    EXPECT_EQ(static_cast<GLenum>(GL_REPEAT), sampler->getTextureWrapT());
    const float colour[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    sampler->setBorderColorEXT(colour);
    float read[4] = {};
    sampler->getBorderColorEXT(read);
    EXPECT_EQ(0, std::memcmp(colour, read, sizeof read));
}

TEST(QueryObject, TargetConversionsAreInverseAndReportUnknownValues)
{
    ObjectTestContext context;
    auto query = IQueryObject::create();
    EXPECT_EQ(QUERY_INVALID, query->getTarget());
    EXPECT_FALSE(query->isActive());
    for (GLenum value : {GL_ANY_SAMPLES_PASSED, GL_ANY_SAMPLES_PASSED_CONSERVATIVE,
                         GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, GL_PRIMITIVES_GENERATED}) {
        EXPECT_EQ(value, IQueryObject::convertTargetEnumToGLEnum(IQueryObject::convertGLEnumToTargetEnum(value, context),
                                                                  context));
    }
    EXPECT_EQ(QUERY_PRIMITIVES_GENERATED, IQueryObject::convertGLEnumToTargetEnum(GL_PRIMITIVES_GENERATED, context));
    postedMessages().clear();
    EXPECT_EQ(QUERY_INVALID, IQueryObject::convertGLEnumToTargetEnum(GL_TIME_ELAPSED_EXT, context));
    EXPECT_EQ(0u, IQueryObject::convertTargetEnumToGLEnum(QUERY_INVALID, context));
    EXPECT_EQ((std::vector<khrdebug::MessageId>{0x3035, 0x3034}), postedIds());
    EXPECT_EQ(khrdebug::MEDIUM, postedMessages().front().severity);
}

TEST(VertexArrayObject, AttributesStartAtTheirOwnBindingPoints)
{
    auto vao = IVertexArrayObject::create(16, 16);
    for (GLuint i = 0; i < 16; ++i) {
        auto attribute = vao->getVertexAttributeData(i);
        ASSERT_TRUE(attribute);
        EXPECT_EQ(i, attribute->getIndexBindingPoint());
        EXPECT_EQ(4, attribute->getNumberOfComponents());
        EXPECT_EQ(static_cast<GLenum>(GL_FLOAT), attribute->getType());
        EXPECT_FALSE(attribute->isEnabled());
    }
    EXPECT_FALSE(vao->getVertexAttributeData(16));
    EXPECT_FALSE(vao->getIndexedBindingPoint(15).buffer);
    EXPECT_THROW(vao->getIndexedBindingPoint(16), std::runtime_error);

    auto attribute = vao->getVertexAttributeData(0);
    attribute->setBaseOffset(64);
    attribute->setRelativeOffset(8);
    EXPECT_EQ(reinterpret_cast<const void*>(72), attribute->getOffset());
    attribute->setOffset(reinterpret_cast<const void*>(16));
    EXPECT_EQ(reinterpret_cast<const void*>(24), attribute->getOffset());

    int calls = 0;
    vao->forEachVertexAttributeData([&](GLuint index, const std::shared_ptr<IVertexAttributeData>&) {
        ++calls;
        return index != 2;
    });
    EXPECT_EQ(3, calls);
}

TEST(GenericVertexAttributeData, WordsCarryNoType)
{
    auto value = IGenericVertexAttributeData::create();
    EXPECT_EQ(0.0f, value->getFloat(0));
    EXPECT_EQ(1.0f, value->getFloat(3));
    EXPECT_EQ(0x3F800000u, value->getUInt(3));
    value->setFloat(1, 2.5f);
    EXPECT_EQ(0x40200000u, value->getUInt(1));
    value->setInt(2, -1);
    EXPECT_EQ(0xFFFFFFFFu, value->getUInt(2));
}

class IndexedBindingsTest : public ::testing::Test {
protected:
    std::shared_ptr<IBufferObject> storedBuffer(GLuint name)
    {
        auto buffer = IBufferObject::create(name, name + 100, 64, GL_STATIC_DRAW, nullptr);
        context.shared->setBufferObject(name, buffer);
        return buffer;
    }

    // Binds as glBindBufferBase does: the binding holds a usage count.
    static void bind(const IndexedBindingPtr& binding, const std::shared_ptr<IBufferObject>& buffer)
    {
        buffer->incUsageCount();
        binding->setBindingPointBufferObjectDescriptor(buffer);
        binding->setBufferBindingRangeSize(static_cast<int64_t>(buffer->getSize()));
        binding->setSetByGlBindBufferBaseCall(true);
    }

    ObjectTestContext context;
};

// The three owners of indexed bindings, each reached through its own names.
struct TransformFeedbackOwner {
    static constexpr const char* limit = "getMaxTransformFeedbackSeparateAttribs";
    static std::shared_ptr<ITransformFeedbackObject> create(IGlesContext& context)
    {
        return ITransformFeedbackObject::create(context);
    }
    static IndexedBindingPtr binding(ITransformFeedbackObject& owner, GLuint index)
    {
        return owner.getAttribBinding(index);
    }
    static void reset(ITransformFeedbackObject& owner, IGlesContext& context, GLuint bufferName)
    {
        owner.resetAttribBindingsByBindingPointGlesID(context, bufferName);
    }
};

struct AtomicCounterOwner {
    static constexpr const char* limit = "getMaxAtomicCounterBufferBindings";
    // The factory's second argument is ignored.
    static std::shared_ptr<IAtomicCounterObject> create(IGlesContext& context)
    {
        return IAtomicCounterObject::create(context, 99);
    }
    static IndexedBindingPtr binding(IAtomicCounterObject& owner, GLuint index) { return owner.getBinding(index); }
    static void reset(IAtomicCounterObject& owner, IGlesContext& context, GLuint bufferName)
    {
        owner.resetBindingsByBindingPointGlesID(context, bufferName);
    }
};

struct ShaderStorageOwner {
    static constexpr const char* limit = "getMaxShaderStorageBufferBindings";
    static std::shared_ptr<IShaderStorageObject> create(IGlesContext& context)
    {
        return IShaderStorageObject::create(context);
    }
    static IndexedBindingPtr binding(IShaderStorageObject& owner, GLuint index) { return owner.getBinding(index); }
    static void reset(IShaderStorageObject& owner, IGlesContext& context, GLuint bufferName)
    {
        owner.resetBindingsByBindingPointGlesID(context, bufferName);
    }
};

template <class Owner>
class IndexedBindingOwnerTest : public IndexedBindingsTest {
protected:
    // Each owner gets a limit of its own, so that one sized by another's
    // limit shows.
    IndexedBindingOwnerTest()
    {
        context.limits.values[TransformFeedbackOwner::limit] = 4;
        context.limits.values[AtomicCounterOwner::limit] = 1;
        context.limits.values[ShaderStorageOwner::limit] = 2;
    }

    GLuint limit() { return static_cast<GLuint>(context.limits.values[Owner::limit]); }
};

using IndexedBindingOwners = ::testing::Types<TransformFeedbackOwner, AtomicCounterOwner, ShaderStorageOwner>;
TYPED_TEST_SUITE(IndexedBindingOwnerTest, IndexedBindingOwners);

TYPED_TEST(IndexedBindingOwnerTest, HasOneBindingAboveItsLimit)
{
    using Owner = TypeParam;
    auto owner = Owner::create(this->context);
    const GLuint limit = this->limit();
    EXPECT_FALSE(Owner::binding(*owner, limit)->getBindingPointBufferObjectDescriptor());
    EXPECT_THROW(Owner::binding(*owner, limit + 1), std::out_of_range);
    EXPECT_TRUE(owner->checkRangeOfBindingsHaveBindingPoint(0));
    EXPECT_FALSE(owner->checkRangeOfBindingsHaveBindingPoint(1));
    this->bind(Owner::binding(*owner, 0), this->storedBuffer(1));
    EXPECT_TRUE(owner->checkRangeOfBindingsHaveBindingPoint(1));
    for (GLuint index = 1; index <= limit; ++index) {
        this->bind(Owner::binding(*owner, index), this->storedBuffer(index + 1));
    }
    EXPECT_TRUE(owner->checkRangeOfBindingsHaveBindingPoint(limit + 1));
    EXPECT_THROW(owner->checkRangeOfBindingsHaveBindingPoint(limit + 2), std::out_of_range);
}

TYPED_TEST(IndexedBindingOwnerTest, FlagsStartClearAndHoldWhatIsSet)
{
    auto owner = TypeParam::create(this->context);
    EXPECT_FALSE(owner->hasAlreadyBeenBound());
    EXPECT_FALSE(owner->isToBeReleasedWhenUnbound());
    owner->setHasAlreadyBeenBound(true);
    EXPECT_TRUE(owner->hasAlreadyBeenBound());
    EXPECT_FALSE(owner->isToBeReleasedWhenUnbound());
    owner->setToBeReleasedWhenUnbound(true);
    owner->setHasAlreadyBeenBound(false);
    EXPECT_FALSE(owner->hasAlreadyBeenBound());
    EXPECT_TRUE(owner->isToBeReleasedWhenUnbound());
}

TYPED_TEST(IndexedBindingOwnerTest, DeletedBufferLeavesEveryBindingItHeld)
{
    using Owner = TypeParam;
    this->context.limits.values[Owner::limit] = 4;
    auto owner = Owner::create(this->context);
    auto deleted = this->storedBuffer(1);
    auto other = this->storedBuffer(2);
    this->bind(Owner::binding(*owner, 0), deleted);
    this->bind(Owner::binding(*owner, 1), other);
    this->bind(Owner::binding(*owner, 2), deleted);
    IndexedBindingPtr oldBinding = Owner::binding(*owner, 0);

    Owner::reset(*owner, this->context, 1);

    EXPECT_EQ(1u, deleted->getUsageCount());
    EXPECT_EQ(other, Owner::binding(*owner, 1)->getBindingPointBufferObjectDescriptor());
    for (GLuint index : {0u, 2u}) {
        IndexedBindingPtr binding = Owner::binding(*owner, index);
        EXPECT_FALSE(binding->getBindingPointBufferObjectDescriptor());
        EXPECT_EQ(0, binding->getBufferBindingRangeSize());
        EXPECT_FALSE(binding->isSetByGlBindBufferBaseCall());
    }
    EXPECT_EQ(deleted, oldBinding->getBindingPointBufferObjectDescriptor());
    EXPECT_EQ(64, oldBinding->getBufferBindingRangeSize());
}

TEST_F(IndexedBindingsTest, TransformFeedbackKeepsAShortenedLabel)
{
    auto feedback = ITransformFeedbackObject::create(context);
    feedback->setLabel(std::string(300, 't'));
    EXPECT_EQ(256u, feedback->getLabel().size());
}

TEST_F(IndexedBindingsTest, ReleasingABindingGivesItsCountBackAndKeepsThePointer)
{
    auto binding = IIndexedBufferObjectBinding::create();
    binding->releaseBindingPointBufferObject(context);
    auto buffer = storedBuffer(3);
    bind(binding, buffer);
    binding->releaseBindingPointBufferObject(context);
    EXPECT_EQ(1u, buffer->getUsageCount());
    EXPECT_EQ(buffer, binding->getBindingPointBufferObjectDescriptor());
    EXPECT_EQ(0u, context.gl->count("glDeleteBuffers"));
}

} // namespace
} // namespace test
} // namespace gles
