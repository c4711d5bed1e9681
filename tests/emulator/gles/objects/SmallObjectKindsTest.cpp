#include "ObjectTestContext.h"

#include "gles/IBufferObject.h"
#include "gles/IIndexedBindings.h"
#include "gles/IQueryObject.h"
#include "gles/ISamplerObject.h"
#include "gles/IVertexArrayObject.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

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

    // A record set past the first ones is there; the indices skipped on the
    // way are not, and a walk does not visit them.
    auto late = IVertexAttributeData::create();
    vao->setVertexAttributeData(20, late);
    EXPECT_EQ(late, vao->getVertexAttributeData(20));
    EXPECT_FALSE(vao->getVertexAttributeData(18));
    std::vector<GLuint> visited;
    vao->forEachVertexAttributeData([&](GLuint index, const std::shared_ptr<IVertexAttributeData>&) {
        visited.push_back(index);
        return true;
    });
    ASSERT_EQ(17u, visited.size());
    EXPECT_EQ(15u, visited[15]);
    EXPECT_EQ(20u, visited[16]);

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

// A record of another implementation than the object's own, to reach the
// summary's general walk.
class ForwardingRecord : public IVertexAttributeData {
public:
    bool isEnabled() const override { return m_inner->isEnabled(); }
    void setEnabled(bool enabled) override { m_inner->setEnabled(enabled); }
    std::shared_ptr<IBufferObject> getArrayBufferObjectDescriptor() const override
    {
        return m_inner->getArrayBufferObjectDescriptor();
    }
    void setArrayBufferObjectDescriptor(const std::shared_ptr<IBufferObject>& b) override
    {
        m_inner->setArrayBufferObjectDescriptor(b);
    }
    GLuint getDivisor() const override { return m_inner->getDivisor(); }
    void setDivisor(GLuint divisor) override { m_inner->setDivisor(divisor); }
    bool isInteger() const override { return m_inner->isInteger(); }
    void setInteger(bool integer) override { m_inner->setInteger(integer); }
    bool isNormalized() const override { return m_inner->isNormalized(); }
    void setNormalized(bool normalized) override { m_inner->setNormalized(normalized); }
    int32_t getNumberOfComponents() const override { return m_inner->getNumberOfComponents(); }
    void setNumberOfComponents(int32_t components) override { m_inner->setNumberOfComponents(components); }
    const void* getOffset() const override { return m_inner->getOffset(); }
    void setOffset(const void* pointer) override { m_inner->setOffset(pointer); }
    int32_t getStride() const override { return m_inner->getStride(); }
    void setStride(int32_t stride) override { m_inner->setStride(stride); }
    GLenum getType() const override { return m_inner->getType(); }
    void setType(GLenum type) override { m_inner->setType(type); }
    int64_t getRelativeOffset() const override { return m_inner->getRelativeOffset(); }
    void setRelativeOffset(int64_t offset) override { m_inner->setRelativeOffset(offset); }
    int64_t getBaseOffset() const override { return m_inner->getBaseOffset(); }
    void setBaseOffset(int64_t offset) override { m_inner->setBaseOffset(offset); }
    GLuint getIndexBindingPoint() const override { return m_inner->getIndexBindingPoint(); }
    void setIndexBindingPoint(GLuint index) override { m_inner->setIndexBindingPoint(index); }

private:
    std::shared_ptr<IVertexAttributeData> m_inner = IVertexAttributeData::create();
};

// The summary a draw asks for: a GL_FIXED record of any state counts, a
// mapped buffer only behind an enabled record; records set later replace
// the ones the object started with, of whatever implementation they are.
TEST(VertexArrayObject, SummaryReadsEveryRecordAsItIsNow)
{
    auto mapped = IBufferObject::create(1, 2, 16, GL_STATIC_DRAW, nullptr);
    mapped->setMapping(GL_MAP_WRITE_BIT, 16, 0);
    auto unmapped = IBufferObject::create(3, 4, 16, GL_STATIC_DRAW, nullptr);
    struct Case {
        const char* what;
        bool foreign;
        GLenum type;
        bool enabled;
        bool mappedBuffer;
        bool fixed;
        bool enabledMapped;
    } cases[] = {
        {"defaults", false, GL_FLOAT, false, false, false, false},
        {"disabled fixed", false, GL_FIXED, false, false, true, false},
        {"disabled on a mapped buffer", false, GL_FLOAT, false, true, false, false},
        {"enabled on an unmapped buffer", false, GL_FLOAT, true, false, false, false},
        {"enabled on a mapped buffer", false, GL_FLOAT, true, true, false, true},
        {"enabled fixed on a mapped buffer", false, GL_FIXED, true, true, true, true},
        {"other kind, disabled fixed", true, GL_FIXED, false, true, true, false},
        {"other kind, enabled on a mapped buffer", true, GL_FLOAT, true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto vao = IVertexArrayObject::create(16, 16);
        std::shared_ptr<IVertexAttributeData> record = vao->getVertexAttributeData(7);
        if (c.foreign) {
            record = std::make_shared<ForwardingRecord>();
            vao->setVertexAttributeData(7, record);
        }
        record->setType(c.type);
        record->setEnabled(c.enabled);
        record->setArrayBufferObjectDescriptor(c.mappedBuffer ? mapped : unmapped);
        const auto summary = vao->summariseVertexAttributeData();
        EXPECT_EQ(c.fixed, summary.fixedType);
        EXPECT_EQ(c.enabledMapped, summary.enabledArrayMapped);
    }

    auto vao = IVertexArrayObject::create(16, 16);
    auto before = vao->getVertexAttributeData(3);
    auto after = IVertexAttributeData::create();
    after->setEnabled(true);
    after->setArrayBufferObjectDescriptor(mapped);
    vao->setVertexAttributeData(3, after);
    before->setType(GL_FIXED);
    const auto summary = vao->summariseVertexAttributeData();
    EXPECT_TRUE(summary.enabledArrayMapped) << "the new record is read";
    EXPECT_FALSE(summary.fixedType) << "the replaced record is not";
}

// The object keeps its summary between draws: every change that can alter
// it, made on this object, on a buffer it reads or while another object is
// summarised, must show in the next answer.
TEST(VertexArrayObject, KeptSummaryFollowsEveryChange)
{
    auto vao = IVertexArrayObject::create(16, 16);
    auto other = IVertexArrayObject::create(16, 16);
    auto buffer = IBufferObject::create(1, 2, 16, GL_STATIC_DRAW, nullptr);
    auto second = IBufferObject::create(3, 4, 16, GL_STATIC_DRAW, nullptr);
    auto record = vao->getVertexAttributeData(2);
    // Made before the first summary, so that only its insertion tells.
    auto fresh = IVertexAttributeData::create();
    fresh->setEnabled(true);
    fresh->setArrayBufferObjectDescriptor(buffer);
    auto mapBuffer = [&] { buffer->setMapping(GL_MAP_WRITE_BIT, 16, 0); };
    struct Step {
        const char* what;
        std::function<void()> change;
        bool fixed;
        bool enabledMapped;
    } steps[] = {
        {"nothing set", [] {}, false, false},
        {"an enabled array on an unmapped buffer",
         [&] {
             record->setEnabled(true);
             record->setArrayBufferObjectDescriptor(buffer);
         },
         false, false},
        {"its buffer mapped", mapBuffer, false, true},
        {"the mapping ended", [&] { buffer->clearMapping(); }, false, false},
        {"mapped while another object is summarised",
         [&] {
             mapBuffer();
             other->summariseVertexAttributeData();
         },
         false, true},
        {"new data for the mapped buffer", [&] { buffer->reset(1, 2, 32, GL_STATIC_DRAW, nullptr, true); }, false,
         false},
        {"mapped, then the array disabled",
         [&] {
             mapBuffer();
             record->setEnabled(false);
         },
         false, false},
        {"enabled again", [&] { record->setEnabled(true); }, false, true},
        {"pointed at an unmapped buffer", [&] { record->setArrayBufferObjectDescriptor(second); }, false, false},
        {"pointed at no buffer", [&] { record->setArrayBufferObjectDescriptor(nullptr); }, false, false},
        {"GL_FIXED data", [&] { record->setType(GL_FIXED); }, true, false},
        {"float data again", [&] { record->setType(GL_FLOAT); }, false, false},
        {"a new record reading the mapped buffer", [&] { vao->setVertexAttributeData(2, fresh); }, false, true},
        {"the buffer's mapping ended through a new store",
         [&] { buffer->reset(5, 6, 8, GL_DYNAMIC_DRAW, nullptr, false); }, false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        for (int again = 0; again < 2; ++again) {
            const auto summary = vao->summariseVertexAttributeData();
            EXPECT_EQ(step.fixed, summary.fixedType);
            EXPECT_EQ(step.enabledMapped, summary.enabledArrayMapped);
        }
    }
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
