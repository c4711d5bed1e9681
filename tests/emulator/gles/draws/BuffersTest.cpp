// Buffer names, bindings, data stores, copies, mappings and queries on
// contexts of each ES version over the scripted desktop driver.
#include "ScriptedDraws.h"

#include "gles/IIndexedBindings.h"
#include "gles/entrypoints/BufferShared.h"

#include <cstring>

namespace {

using drawstest::ScriptedContext;
using drawstest::ScriptedTest;
using gles::ContextType;

// Drives the buffer entry points through es.api on a new context for each version and compares
// three things: the GL error, the emulated buffer object (its CPU copy, usage count and mapping)
// and the calls recorded by the scripted desktop driver. A step usually makes one call, reads
// es.error(), then looks at es.desktop(name) for what was forwarded. Recorded calls pile up from
// the creation of the context, so a test that counts uploads clears the list first. Tests of
// functions that a version lacks either check the refusal there or return early.
class Buffers : public ScriptedTest { };

// The lowest context type accepting each generic target; 0 for none.
struct TargetRow {
    GLenum target;
    // Compared with type(), so 30 means refused on a 20 context and accepted on 30, 31 and 32.
    // Bind, data and sub-data are all expected to follow this one number.
    int bindFrom;
    // Kept apart from bindFrom because the two can differ: GL_TEXTURE_BUFFER can be bound from 31
    // on, yet a copy must refuse it in every version tested.
    int copyFrom;
};

// The last row is a valid GL enum that names no buffer target, so it must fail in every version.
const TargetRow TARGETS[] = {
    {GL_ARRAY_BUFFER, 20, 30},
    {GL_ELEMENT_ARRAY_BUFFER, 20, 30},
    {GL_COPY_READ_BUFFER, 30, 30},
    {GL_COPY_WRITE_BUFFER, 30, 30},
    {GL_PIXEL_PACK_BUFFER, 30, 30},
    {GL_PIXEL_UNPACK_BUFFER, 30, 30},
    {GL_TRANSFORM_FEEDBACK_BUFFER, 30, 30},
    {GL_UNIFORM_BUFFER, 30, 30},
    {GL_TEXTURE_BUFFER, 31, 0},
    {GL_SHADER_STORAGE_BUFFER, 31, 31},
    {GL_DISPATCH_INDIRECT_BUFFER, 31, 31},
    {GL_ATOMIC_COUNTER_BUFFER, 31, 31},
    {GL_DRAW_INDIRECT_BUFFER, 31, 31},
    {GL_RENDERBUFFER, 0, 0},
};

// Each probe pairs the target with a negative size or offset. An accepted target then gives
// GL_INVALID_VALUE and a refused one GL_INVALID_ENUM, so a single call shows both whether the
// target is known and that it is checked first.
TEST_P(Buffers, EachTargetIsAcceptedFromItsVersionOnByBindDataAndCopy)
{
    ScriptedContext es(type());
    GLsizeiptr size = 4;
    for (const TargetRow& row : TARGETS) {
        SCOPED_TRACE(row.target);
        // The test for 0 is needed because every type is at least 0; without it the rows marked 0
        // would count as accepted.
        const bool bindable = row.bindFrom != 0 && type() >= row.bindFrom;
        GLuint name = 0;
        es.api->glGenBuffers(1, &name);
        es.api->glBindBuffer(row.target, name);
        EXPECT_EQ(bindable ? GLenum(GL_NO_ERROR) : GLenum(GL_INVALID_ENUM), es.error());
        es.api->glBufferData(row.target, -1, nullptr, GL_STATIC_DRAW);
        EXPECT_EQ(bindable ? GLenum(GL_INVALID_VALUE) : GLenum(GL_INVALID_ENUM), es.error())
            << "the target is checked before the size";
        es.api->glBufferSubData(row.target, -1, 0, nullptr);
        EXPECT_EQ(bindable ? GLenum(GL_INVALID_VALUE) : GLenum(GL_INVALID_ENUM), es.error())
            << "the target is checked before the offset";
        if (bindable) {
            // A size of its own per target: a write that found another
            // target's buffer would meet another end.
            es.api->glBufferData(row.target, ++size, nullptr, GL_STATIC_DRAW);
            ASSERT_EQ(GLenum(GL_NO_ERROR), es.error());
            // An empty write exactly at the end is legal: with a store of 5 bytes, offset 5 and
            // size 0 pass.
            es.api->glBufferSubData(row.target, size, 0, &size);
            EXPECT_EQ(GLenum(GL_NO_ERROR), es.error());
            // One byte too far: for a store of 5 bytes this asks for offset 4 and 2 bytes, ending
            // at 6.
            es.api->glBufferSubData(row.target, size - 1, 2, &size);
            EXPECT_EQ(GLenum(GL_INVALID_VALUE), es.error());
        }
        // Copying on a 20 context fails with another error whatever the target is;
        // CopiesRepeatTheDesktopCopyInTheCpuCopies covers that.
        if (type() >= 30) {
            const bool copyable = row.copyFrom != 0 && type() >= row.copyFrom;
            es.api->glCopyBufferSubData(row.target, row.target, -1, 0, 0);
            EXPECT_EQ(copyable ? GLenum(GL_INVALID_VALUE) : GLenum(GL_INVALID_ENUM), es.error());
        }
    }
}

TEST_P(Buffers, GeneratedNamesAreTheDriversAndBecomeBuffersWhenBound)
{
    ScriptedContext es(type());
    GLuint names[3] = {};
    es.api->glGenBuffers(3, names);
    // The scripted driver counts up from 100, and the ES name equals the desktop name as long as
    // nothing clashes.
    EXPECT_EQ(100u, names[0]);
    EXPECT_EQ(102u, names[2]);
    // A generated name is only reserved; it becomes a buffer at its first bind.
    for (GLuint name : names)
        EXPECT_EQ(GL_FALSE, es.api->glIsBuffer(name));
    es.api->glBindBuffer(GL_ARRAY_BUFFER, names[1]);
    es.api->glBindBuffer(GL_ARRAY_BUFFER, 0);
    EXPECT_EQ(GL_TRUE, es.api->glIsBuffer(names[1])) << "once bound, a buffer stays one";
    EXPECT_EQ(GL_FALSE, es.api->glIsBuffer(0));

    // A never-generated name gets a desktop buffer of its own on bind.
    es.api->glBindBuffer(GL_ARRAY_BUFFER, 42);
    ASSERT_TRUE(es.buffer(42));
    // The driver has handed out 100 to 102, so the buffer made for name 42 gets 103. The forwarded
    // bind must carry 103, because 42 means nothing to the desktop.
    EXPECT_EQ(103u, es.buffer(42)->getGlId());
    EXPECT_EQ(103, es.desktop("glBindBuffer").back().asInt(1));
    EXPECT_EQ(GL_TRUE, es.api->glIsBuffer(42));

    es.api->glGenBuffers(-1, names);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), es.error());
    es.api->glDeleteBuffers(-1, names);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), es.error());
}

// A name the driver hands out that a registered buffer already uses, as its
// desktop name or as its own, never makes two buffers share a store.
TEST_P(Buffers, NameClashesGiveAFreeNameWithADesktopStoreOfItsOwn)
{
    ScriptedContext es(type());
    GLuint first = 0;
    es.api->glGenBuffers(1, &first); // 100 -> desktop 100
    es.api->glBindBuffer(GL_ARRAY_BUFFER, 101); // never generated: desktop 101
    // Rewinding the counter forces the clash: both 100 and 101 already belong to registered
    // buffers when the next names are generated.
    es.nextDesktopName = 100; // the driver hands 100 out again, then 101, then 102

    GLuint clash[2] = {};
    es.api->glGenBuffers(2, clash);
    // The driver's 100 and 101 cannot be used as ES names again, so the caller gets the free names
    // 1 and 2 instead.
    EXPECT_EQ(1u, clash[0]);
    EXPECT_EQ(2u, clash[1]);
    // A set drops duplicates, so it ends up smaller than the count of registered buffers if two of
    // them share a desktop name.
    std::set<GLuint> desktopNames;
    size_t registered = 0;
    es.context->getSharedContext()->forEachBufferObject([&](GLuint, std::shared_ptr<gles::IBufferObject> b) {
        desktopNames.insert(b->getGlId());
        ++registered;
        return true;
    });
    // The names 100, 101, 1 and 2.
    EXPECT_EQ(4u, registered);
    EXPECT_EQ(registered, desktopNames.size()) << "every buffer has its own desktop store";
    // The older buffers must keep the stores they had before the clash.
    EXPECT_EQ(100u, es.buffer(100)->getGlId());
    EXPECT_EQ(101u, es.buffer(101)->getGlId());
}

TEST_P(Buffers, UsageCountsFollowNamesAndBindings)
{
    ScriptedContext es(type());
    GLuint a = 0;
    es.api->glGenBuffers(1, &a);
    // Held by the test so that the count can still be read after the name is deleted. The usage
    // count is the emulator's own tally of names and bindings, and this pointer adds nothing to
    // it.
    auto object = es.buffer(a);
    es.api->glBindBuffer(GL_ARRAY_BUFFER, a);
    // Binding the same buffer to the same target again must not count twice, or the count could
    // never return to 0 and the desktop buffer would leak.
    es.api->glBindBuffer(GL_ARRAY_BUFFER, a);
    EXPECT_EQ(2u, object->getUsageCount()) << "the name and one binding";
    es.api->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, a);
    EXPECT_EQ(3u, object->getUsageCount());

    // Deleting the name leaves the bindings of the calling context empty and
    // gives back every reference: the desktop buffer goes.
    es.api->glDeleteBuffers(1, &a);
    EXPECT_EQ(GL_FALSE, es.api->glIsBuffer(a));
    EXPECT_FALSE(es.context->getBufferObjectTargetBinding(GL_ARRAY_BUFFER));
    // From 3 to 0: one reference for the name and one for each of the two targets.
    EXPECT_EQ(0u, object->getUsageCount());
    ASSERT_EQ(1u, es.desktop("glDeleteBuffers").size());
    EXPECT_EQ(std::vector<GLuint>{100}, es.deletedBuffers);

    // An attribute array keeps the object, not a reference.
    GLuint b = es.makeBuffer(GL_ARRAY_BUFFER, 16);
    // With a buffer bound, the null pointer is offset 0 into that buffer, so the attribute record
    // now refers to b.
    es.api->glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 0, nullptr);
    es.api->glDeleteBuffers(1, &b);
    auto record = es.context->getVertexArrayObject(0)->getVertexAttributeData(0);
    ASSERT_TRUE(record->getArrayBufferObjectDescriptor());
    EXPECT_EQ(b, record->getArrayBufferObjectDescriptor()->getGlesId());
    // The desktop buffer goes even though the attribute record still points at the object, which
    // shows that the record is not counted as a use.
    EXPECT_EQ(2u, es.desktop("glDeleteBuffers").size());
}

TEST_P(Buffers, IndexedBindingsHoldTwoReferencesAndOutliveTheName)
{
    if (type() == 20) {
        ScriptedContext es(type());
        // Even unbinding is refused on a 20 context, since the function itself is not part of that
        // version.
        es.api->glBindBufferBase(GL_UNIFORM_BUFFER, 0, 0);
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), es.error());
        return;
    }
    ScriptedContext es(type());
    GLuint b = es.makeBuffer(GL_ARRAY_BUFFER, 1024);
    auto object = es.buffer(b);
    // makeBuffer leaves its buffer bound; unbinding it here leaves the name as the only reference,
    // the base for the counts that follow.
    es.api->glBindBuffer(GL_ARRAY_BUFFER, 0);
    ASSERT_EQ(1u, object->getUsageCount());

    es.api->glBindBufferRange(GL_UNIFORM_BUFFER, 2, b, 0, 0);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), es.error());
    es.api->glBindBufferRange(GL_UNIFORM_BUFFER, 2, 78, 0, 16);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), es.error()) << "a range of a never-generated name";
    es.api->glBindBufferBase(GL_UNIFORM_BUFFER, 36, b);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), es.error()) << "index at the limit";
    // None of the three refused calls may have taken a reference before failing.
    EXPECT_EQ(1u, object->getUsageCount());

    // An indexed bind also sets the generic binding of the target, so the count goes from 1 to 3
    // in one call.
    es.api->glBindBufferRange(GL_UNIFORM_BUFFER, 2, b, 0, 64);
    EXPECT_EQ(GLenum(GL_NO_ERROR), es.error());
    EXPECT_EQ(3u, object->getUsageCount()) << "the generic binding and the binding point";
    EXPECT_EQ(1u, es.desktop("glBindBufferRange").size());
    EXPECT_EQ(b, gles::_shared_get_gles_buffer_id(*es.context, GL_UNIFORM_BUFFER));

    // glBindBuffer gives back only the generic reference.
    es.api->glBindBuffer(GL_UNIFORM_BUFFER, 0);
    EXPECT_EQ(2u, object->getUsageCount());

    // Uniform binding points survive the deletion and keep the store alive.
    es.api->glDeleteBuffers(1, &b);
    // Deleting the name takes the count from 2 to 1. The desktop deletion has to wait, because
    // binding point 2 still uses the store.
    EXPECT_EQ(1u, object->getUsageCount());
    EXPECT_TRUE(es.desktop("glDeleteBuffers").empty());
    // Clearing the binding point gives back the last reference, and only then is the desktop
    // buffer deleted.
    es.api->glBindBufferBase(GL_UNIFORM_BUFFER, 2, 0);
    EXPECT_EQ(0u, object->getUsageCount());
    EXPECT_EQ(1u, es.desktop("glDeleteBuffers").size());

    // A transform feedback binding made by glBindBufferBase records the
    // store's size; glBufferData keeps it in step.
    GLuint t = es.makeBuffer(GL_ARRAY_BUFFER, 1024);
    es.api->glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, t);
    auto feedback = es.context->getTransformFeedbackObject(es.context->getBoundTransformFeedbackObjectId());
    ASSERT_TRUE(feedback);
    EXPECT_EQ(1024, feedback->getAttribBinding(0)->getBufferBindingRangeSize());
    // This reaches t because glBindBufferBase also made it the generic binding. The recorded range
    // must shrink from 1024 to 48, or later users of it would go past the end of the store.
    es.api->glBufferData(GL_TRANSFORM_FEEDBACK_BUFFER, 48, nullptr, GL_STATIC_DRAW);
    EXPECT_EQ(48, feedback->getAttribBinding(0)->getBufferBindingRangeSize());
}

// Huge sizes reach no 32-bit product; a data store that cannot be had is an
// out-of-memory error with the desktop store emptied too, never a silent 0.
TEST_P(Buffers, DataStoresTheCallersBytesAndReportsAFailedAllocation)
{
    ScriptedContext es(type());
    GLuint b = es.makeBuffer(GL_ARRAY_BUFFER, 64);
    auto object = es.buffer(b);
    ASSERT_EQ(64u, object->getSize());
    // makeBuffer fills the store with ascending bytes, so byte 63 holds 63. Other tests rely on
    // this pattern to tell untouched bytes from written ones.
    EXPECT_EQ(63, object->getData()[63]);

    // The low 32 bits of this value are all zero, so code that cut it to 32 bits would see a size
    // of 0 and succeed without a word.
    const GLsizeiptr huge = GLsizeiptr(1) << 62;
    es.api->glBufferData(GL_ARRAY_BUFFER, huge, nullptr, GL_DYNAMIC_DRAW);
    EXPECT_EQ(GLenum(GL_OUT_OF_MEMORY), es.error());
    EXPECT_EQ(0u, object->getSize());
    const auto data = es.desktop("glBufferData");
    // The three calls are the one from makeBuffer, the huge request, which the scripted driver
    // accepts, and the one that empties the desktop store after the CPU copy could not be
    // allocated.
    ASSERT_EQ(3u, data.size());
    EXPECT_EQ(huge, data[1].asInt(1));
    EXPECT_EQ(0, data[2].asInt(1)) << "the desktop store follows the empty copy";

    // This usage exists only from ES 3.0 on. A 20 context refuses it and keeps the empty store,
    // which is why the size expected further down is 0 there and 16 elsewhere.
    es.api->glBufferData(GL_ARRAY_BUFFER, 16, nullptr, GL_STREAM_READ);
    EXPECT_EQ(type() == 20 ? GLenum(GL_INVALID_ENUM) : GLenum(GL_NO_ERROR), es.error());

    // A desktop refusal leaves everything as it was.
    es.driver.gl->failWith("glBufferData", GL_OUT_OF_MEMORY);
    es.api->glBufferData(GL_ARRAY_BUFFER, 8, nullptr, GL_STATIC_DRAW);
    EXPECT_EQ(GLenum(GL_OUT_OF_MEMORY), es.error());
    EXPECT_EQ(type() == 20 ? 0u : 16u, object->getSize());

    es.api->glBindBuffer(GL_ARRAY_BUFFER, 0);
    es.api->glBufferData(GL_ARRAY_BUFFER, 8, nullptr, GL_STATIC_DRAW);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), es.error());
}

struct SubDataRow {
    GLintptr offset;
    GLsizeiptr size;
    GLenum error;
    // Passes a null pointer in place of the bytes.
    bool noData = false;
};

// The range rule is half-open on both sides of the mapping: writes to 0..63 and 128..191 only
// touch the mapped bytes 64..127 and pass, while 60 plus 8 ends at 68 and is refused.
TEST_P(Buffers, SubDataChecksItsRangeAgainstTheStoreAndTheMapping)
{
    ScriptedContext es(type());
    es.makeBuffer(GL_ARRAY_BUFFER, 192);
    auto object = es.context->getBufferObjectTargetBinding(GL_ARRAY_BUFFER);
    // Set directly on the object because glMapBufferRange is refused on a 20 context, and these
    // checks must hold there too.
    object->setMapping(GL_MAP_WRITE_BIT, 64, 64); // bytes 64 to 127
    const unsigned char bytes[192] = {0xAB};
    // In the row with two values of 1 << 62 the sum does not fit a signed 64-bit number, so a
    // check that simply adds offset and size could take it for a small or negative end.
    const SubDataRow rows[] = {
        {0, 64, GL_NO_ERROR},           {128, 64, GL_NO_ERROR},
        {32, 64, GL_INVALID_OPERATION}, {96, 5, GL_INVALID_OPERATION},
        {0, 192, GL_INVALID_OPERATION}, {192, 0, GL_NO_ERROR},
        {191, 2, GL_INVALID_VALUE},     {-1, 1, GL_INVALID_VALUE},
        {1, -1, GL_INVALID_VALUE},      {GLintptr(1) << 62, GLsizeiptr(1) << 62, GL_INVALID_VALUE},
        // Past the end and over the mapping: the end is checked first.
        {100, 100, GL_INVALID_VALUE},
        // Without data nothing is written, after the same checks.
        {0, 8, GL_NO_ERROR, true},      {191, 2, GL_INVALID_VALUE, true},
        {60, 8, GL_INVALID_OPERATION, true},
    };
    for (const SubDataRow& row : rows) {
        SCOPED_TRACE(std::to_string(row.offset) + "+" + std::to_string(row.size));
        const size_t before = es.desktop("glBufferSubData").size();
        es.api->glBufferSubData(GL_ARRAY_BUFFER, row.offset, row.size, row.noData ? nullptr : bytes);
        EXPECT_EQ(row.error, es.error());
        // The condition adds 1 only for a row that succeeds and has data. An empty write with a
        // valid pointer, such as 192 plus 0, is still forwarded.
        EXPECT_EQ(before + (row.error == GL_NO_ERROR && !row.noData), es.desktop("glBufferSubData").size());
    }
    // Only the first source byte is 0xAB, so it marks the start of each write that took place. The
    // casts to char keep the comparison right where char is signed.
    EXPECT_EQ(char(0xAB), object->getData()[0]);
    EXPECT_EQ(char(0xAB), object->getData()[128]);
    EXPECT_EQ(char(64), object->getData()[64]) << "the mapped bytes were not written";
}

TEST_P(Buffers, CopiesRepeatTheDesktopCopyInTheCpuCopies)
{
    ScriptedContext es(type());
    if (type() == 20) {
        es.api->glCopyBufferSubData(GL_ARRAY_BUFFER, GL_ARRAY_BUFFER, 0, 0, 0);
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), es.error());
        return;
    }
    // One buffer on both targets makes source and destination overlap possible: copying 17 bytes
    // from 0 to 16 shares byte 16 and fails, while 16 bytes only touch and pass.
    GLuint b = es.makeBuffer(GL_COPY_READ_BUFFER, 64);
    es.api->glBindBuffer(GL_COPY_WRITE_BUFFER, b);
    struct Row {
        GLintptr read, write;
        GLsizeiptr size;
        GLenum error;
    } rows[] = {
        {0, 16, 17, GL_INVALID_VALUE}, {0, 16, 16, GL_NO_ERROR}, {8, 8, 0, GL_NO_ERROR},
        {48, 0, 17, GL_INVALID_VALUE}, {48, 0, 16, GL_NO_ERROR},
    };
    for (const Row& row : rows) {
        es.api->glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, row.read, row.write, row.size);
        EXPECT_EQ(row.error, es.error()) << row.read << " " << row.write << " " << row.size;
    }
    auto object = es.buffer(b);
    EXPECT_EQ(48, object->getData()[0]) << "the last copy moved bytes 48.. to 0..";
    // Byte 16 received the original byte 0 before the last copy overwrote the start, so the order
    // of the rows matters here.
    EXPECT_EQ(0, object->getData()[16]) << "the second copy moved bytes 0.. to 16..";
    // The empty copy is forwarded as well; the two refused ones are not.
    EXPECT_EQ(3u, es.desktop("glCopyBufferSubData").size());

    object->appendRegionDescriptor({0, 0}, gles::IBufferObjectFixedTypeRegion::create(nullptr, 2, 0, GL_FIXED));
    // Marks the region as already converted from fixed point to float. A copy into the buffer must
    // clear the mark, otherwise newly copied bytes could be taken for converted ones.
    object->getFixedTypeRegion({0, 0}, 0)->setConvertedToGlFloat(true);
    es.api->glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 32, 4);
    EXPECT_FALSE(object->getFixedTypeRegion({0, 0}, 0)->isConvertedToGlFloat());

    // The mapped buffer is both source and destination of the copy, which is refused while the
    // mapping lasts.
    es.api->glMapBufferRange(GL_COPY_READ_BUFFER, 0, 4, GL_MAP_READ_BIT);
    es.api->glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, 0, 32, 4);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), es.error());
}

struct MapRow {
    GLintptr offset;
    GLsizeiptr length;
    GLbitfield access;
    GLenum error;
    // Several checks share an error code, so the debug message id is what tells which of them
    // fired.
    khrdebug::MessageId id;
};

// Each row fails one check of glMapBufferRange; the order is the checks'.
TEST_P(Buffers, MapRangeChecksInOrder)
{
    ScriptedContext es(type());
    es.makeBuffer(GL_ARRAY_BUFFER, 128);
    if (type() == 20) {
        // GL normally keeps the first error until it is read. Leaving one pending shows that this
        // refusal replaces it.
        es.context->getErrorStack().addCallResult(GL_INVALID_VALUE, false);
        EXPECT_EQ(nullptr, es.api->glMapBufferRange(GL_ARRAY_BUFFER, 0, 4, GL_MAP_READ_BIT));
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), es.error()) << "refused with override";
        return;
    }
    // The early rows carry several faults at once: the first has a bad length, offset and access
    // bit, and its id proves that the length is checked first. In the third, 120 plus 9 is 129,
    // one past the 128 bytes.
    const MapRow rows[] = {
        {-1, -1, 0x40, GL_INVALID_VALUE, 9606}, // length before offset
        {-1, 4, 0x40, GL_INVALID_VALUE, 9813}, // offset before range
        {120, 9, 0x40, GL_INVALID_VALUE, 9811}, // range before bits
        {GLintptr(1) << 62, GLsizeiptr(1) << 62, GL_MAP_READ_BIT, GL_INVALID_VALUE, 9811}, // no wrap
        {0, 4, 0x41, GL_INVALID_VALUE, 9508}, // unknown bit before the read/write test
        {0, 4, GL_MAP_FLUSH_EXPLICIT_BIT, GL_INVALID_OPERATION, 9750},
        {0, 4, GL_MAP_READ_BIT | GL_MAP_INVALIDATE_RANGE_BIT, GL_INVALID_OPERATION, 9751},
        {0, 4, GL_MAP_READ_BIT | GL_MAP_UNSYNCHRONIZED_BIT, GL_INVALID_OPERATION, 9751},
        {0, 4, GL_MAP_READ_BIT | GL_MAP_FLUSH_EXPLICIT_BIT, GL_INVALID_OPERATION, 8836},
    };
    for (const MapRow& row : rows) {
        SCOPED_TRACE(row.access);
        // Empties the message list so that the ids read after the call belong to this row alone.
        es.messageIds();
        EXPECT_EQ(nullptr, es.api->glMapBufferRange(GL_ARRAY_BUFFER, row.offset, row.length, row.access));
        EXPECT_EQ(row.error, es.error());
        EXPECT_EQ(std::vector<khrdebug::MessageId>{row.id}, es.messageIds());
    }
    EXPECT_EQ(nullptr, es.api->glMapBufferRange(GL_TEXTURE_2D, 0, 4, GL_MAP_READ_BIT));
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), es.error());
    EXPECT_EQ(nullptr, es.api->glMapBufferRange(GL_COPY_READ_BUFFER, 0, 4, GL_MAP_READ_BIT));
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), es.error()) << "nothing bound";

    auto object = es.context->getBufferObjectTargetBinding(GL_ARRAY_BUFFER);
    char* mapped = static_cast<char*>(
        es.api->glMapBufferRange(GL_ARRAY_BUFFER, 64, 64, GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT));
    EXPECT_EQ(GLenum(GL_NO_ERROR), es.error());
    // The caller gets a pointer into the emulator's CPU copy, not one from the desktop driver.
    // Writes therefore reach the desktop only through a flush or an unmap.
    EXPECT_EQ(object->getData() + 64, mapped);
    // Bytes 0..3 do not overlap the mapping at 64, yet the call fails: a buffer has one mapping at
    // a time.
    EXPECT_EQ(nullptr, es.api->glMapBufferRange(GL_ARRAY_BUFFER, 0, 4, GL_MAP_READ_BIT));
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), es.error()) << "already mapped";
    EXPECT_EQ(64, object->getMappingOffset()) << "the first mapping stays";

    GLint64 value = -1;
    es.api->glGetBufferParameteri64v(GL_ARRAY_BUFFER, GL_BUFFER_MAP_OFFSET, &value);
    EXPECT_EQ(64, value);
    GLint access = 0;
    es.api->glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_ACCESS_FLAGS, &access);
    EXPECT_EQ(GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT, access);
    void* pointer = nullptr;
    es.api->glGetBufferPointerv(GL_ARRAY_BUFFER, GL_BUFFER_MAP_POINTER, &pointer);
    EXPECT_EQ(mapped, pointer);
}

// The flushed range is relative to the mapping; it reaches the buffer's own
// desktop store even when another buffer is bound to the target meanwhile.
TEST_P(Buffers, FlushUploadsTheRangeOfTheMappingAndUnmapUploadsTheStore)
{
    if (type() == 20)
        return;
    ScriptedContext es(type());
    GLuint b = es.makeBuffer(GL_ARRAY_BUFFER, 192);
    auto object = es.buffer(b);
    char* mapped = static_cast<char*>(
        es.api->glMapBufferRange(GL_ARRAY_BUFFER, 64, 64, GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT));
    ASSERT_NE(nullptr, mapped);
    std::memset(mapped, 0x5A, 64);
    es.driver.gl->calls.clear();

    es.api->glFlushMappedBufferRange(GL_ARRAY_BUFFER, 16, 32);
    EXPECT_EQ(GLenum(GL_NO_ERROR), es.error());
    auto uploads = es.desktop("glBufferSubData");
    ASSERT_EQ(1u, uploads.size());
    EXPECT_EQ(64 + 16, uploads[0].asInt(1)) << "offset from the start of the mapping";
    EXPECT_EQ(32, uploads[0].asInt(2));
    // The upload reads straight from the CPU copy at 64 + 16 = 80.
    EXPECT_EQ(object->getData() + 80, uploads[0].asPointer<const char>(3));

    // 40 plus 40 is 80, beyond the 64 mapped bytes, although it would still lie inside the
    // 192-byte store.
    es.api->glFlushMappedBufferRange(GL_ARRAY_BUFFER, 40, 40);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), es.error()) << "past the end of the mapping";
    es.api->glFlushMappedBufferRange(GL_ARRAY_BUFFER, -1, 4);
    EXPECT_EQ(GLenum(GL_INVALID_VALUE), es.error());

    // Unmapping through another target that holds the buffer uploads there.
    GLuint other = es.makeBuffer(GL_ARRAY_BUFFER, 8);
    es.api->glBindBuffer(GL_COPY_WRITE_BUFFER, other);
    es.api->glBindBuffer(GL_ARRAY_BUFFER, b);
    es.api->glBindBuffer(GL_COPY_READ_BUFFER, b);
    // After this shuffle b is bound to GL_COPY_READ_BUFFER only, so an upload through
    // GL_ARRAY_BUFFER would overwrite the wrong buffer.
    es.api->glBindBuffer(GL_ARRAY_BUFFER, other);
    es.driver.gl->calls.clear();
    EXPECT_EQ(GL_TRUE, es.api->glUnmapBuffer(GL_COPY_READ_BUFFER));
    EXPECT_FALSE(object->isMappingActive());
    uploads = es.desktop("glBufferSubData");
    ASSERT_EQ(1u, uploads.size());
    EXPECT_EQ(GL_COPY_READ_BUFFER, uploads[0].asInt(0));
    EXPECT_EQ(0, uploads[0].asInt(1));
    // Unmapping sends the whole 192-byte store, not just the 64 mapped bytes.
    EXPECT_EQ(192, uploads[0].asInt(2));
    EXPECT_EQ(GL_FALSE, es.api->glUnmapBuffer(GL_COPY_READ_BUFFER));
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), es.error());

    // A read mapping uploads nothing; new data ends a mapping.
    es.api->glMapBufferRange(GL_COPY_READ_BUFFER, 0, 4, GL_MAP_READ_BIT);
    es.driver.gl->calls.clear();
    EXPECT_EQ(GL_TRUE, es.api->glUnmapBuffer(GL_COPY_READ_BUFFER));
    EXPECT_TRUE(es.desktop("glBufferSubData").empty());
    es.api->glMapBufferRange(GL_COPY_READ_BUFFER, 0, 4, GL_MAP_WRITE_BIT);
    // The new store of 2 bytes is smaller than the 4 that were mapped, and the pointer given out
    // earlier belongs to the replaced store.
    es.api->glBufferData(GL_COPY_READ_BUFFER, 2, nullptr, GL_STATIC_DRAW);
    EXPECT_FALSE(object->isMappingActive()) << "the old pointer must not stay in use";
    // Starts as non-null so that a null result proves the query wrote it.
    void* pointer = reinterpret_cast<void*>(1);
    es.api->glGetBufferPointerv(GL_COPY_READ_BUFFER, GL_BUFFER_MAP_POINTER, &pointer);
    EXPECT_EQ(nullptr, pointer);
}

// Shaders may have written shader-storage and atomic-counter buffers: from
// 3.1 on, any mapping first refills their CPU copies from the desktop,
// reading through the generic binding so that indexed ranges stay.
TEST_P(Buffers, MappingsOf31ReadShaderWritableBuffersBack)
{
    if (type() < 31)
        return;
    ScriptedContext es(type());
    GLuint storage = es.makeBuffer(GL_SHADER_STORAGE_BUFFER, 16);
    es.api->glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 2, storage, 4, 8);
    GLuint other = es.makeBuffer(GL_ARRAY_BUFFER, 16);
    static unsigned char written[16];
    std::memset(written, 0x77, sizeof written);
    // Together these two let the refill work without a real driver: the desktop reports a size of
    // 16 and its mapping returns the array of 0x77 bytes, standing for what a shader wrote.
    es.driver.gl->setHandler("glGetBufferParameteriv",
                             [](const gles::test::RecordedGLCall& c) { *c.asPointer<GLint>(2) = 16; });
    es.driver.gl->setResult("glMapBufferRange", reinterpret_cast<uintptr_t>(written));
    es.driver.gl->calls.clear();

    ASSERT_NE(nullptr, es.api->glMapBufferRange(GL_ARRAY_BUFFER, 0, 4, GL_MAP_READ_BIT));
    EXPECT_EQ(GLenum(GL_NO_ERROR), es.error());
    // Byte 15 lies outside the indexed range 4..11, so this shows that the whole store is refilled
    // and not just the range. It held 15 before.
    EXPECT_EQ(0x77, static_cast<unsigned char>(es.buffer(storage)->getData()[15]));
    EXPECT_EQ(0, es.buffer(other)->getData()[0]) << "the mapped buffer itself is not refilled";
    // Shader writes are only sure to be visible to a mapping after a barrier, so one must be
    // issued before the read.
    EXPECT_EQ(1u, es.desktop("glMemoryBarrier").size());
    std::vector<int64_t> storageBindings;
    for (const auto& call : es.desktop("glBindBuffer"))
        if (call.asInt(0) == GL_SHADER_STORAGE_BUFFER)
            storageBindings.push_back(call.asInt(1));
    const int64_t desktop = es.buffer(storage)->getGlId();
    // Both binds name the same buffer because it already was the generic binding, so restoring it
    // repeats the call.
    EXPECT_EQ((std::vector<int64_t>{desktop, desktop}), storageBindings) << "read, then the general binding again";
    EXPECT_TRUE(es.desktop("glBindBufferBase").empty()) << "the range binding stays";
    EXPECT_TRUE(es.desktop("glBindBufferRange").empty());
}

TEST_P(Buffers, OesMappingCoversTheWholeBufferInEveryVersion)
{
    ScriptedContext es(type());
    GLuint b = es.makeBuffer(GL_ARRAY_BUFFER, 32);
    // The OES function takes only GL_ARRAY_BUFFER here, although the element array target is valid
    // for glBindBuffer.
    EXPECT_EQ(nullptr, es.api->glMapBufferOES(GL_ELEMENT_ARRAY_BUFFER, GL_WRITE_ONLY_OES));
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), es.error());
    EXPECT_EQ(nullptr, es.api->glMapBufferOES(GL_ARRAY_BUFFER, GL_READ_WRITE));
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), es.error());
    char* mapped = static_cast<char*>(es.api->glMapBufferOES(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES));
    EXPECT_EQ(es.buffer(b)->getData(), mapped);
    GLint value = 0;
    es.api->glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_ACCESS_OES, &value);
    EXPECT_EQ(GL_WRITE_ONLY_OES, value);
    es.api->glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_MAPPED, &value);
    EXPECT_EQ(1, value);
    // The length query came with ES 3.0, so a 20 context refuses the enum even while a mapping is
    // active.
    es.api->glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_MAP_LENGTH, &value);
    EXPECT_EQ(type() == 20 ? GLenum(GL_INVALID_ENUM) : GLenum(GL_NO_ERROR), es.error());
    void* pointer = nullptr;
    es.api->glGetBufferPointervOES(GL_ARRAY_BUFFER, GL_BUFFER_MAP_POINTER_OES, &pointer);
    EXPECT_EQ(mapped, pointer);
    es.driver.gl->calls.clear();
    EXPECT_EQ(GL_TRUE, es.api->glUnmapBufferOES(GL_ARRAY_BUFFER));
    EXPECT_EQ(1u, es.desktop("glBufferSubData").size()) << "a write mapping is uploaded";
    // From 3.0 on the OES name is glUnmapBuffer itself, which answers GL_FALSE
    // for a buffer that is not mapped.
    EXPECT_EQ(type() == 20 ? GL_TRUE : GL_FALSE, es.api->glUnmapBufferOES(GL_ARRAY_BUFFER));
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), es.error());
    es.api->glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_ACCESS_OES, &value);
    // The access value falls back to its default once the mapping ends; GL_WRITE_ONLY_OES must not
    // linger.
    EXPECT_EQ(GL_READ_WRITE, value);
}

TEST_P(Buffers, QueriesAnswerFromTheEmulatedObject)
{
    ScriptedContext es(type());
    GLuint b = 0;
    es.api->glGenBuffers(1, &b);
    GLint value = -1;
    es.api->glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &value);
    EXPECT_EQ(GLenum(GL_INVALID_OPERATION), es.error()) << "nothing bound";
    es.api->glBindBuffer(GL_ARRAY_BUFFER, b);
    es.api->glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_USAGE, &value);
    // The default usage, reported before the buffer has been given a data store.
    EXPECT_EQ(GL_STATIC_DRAW, value);
    es.api->glBufferData(GL_ARRAY_BUFFER, 100, nullptr, GL_DYNAMIC_DRAW);
    es.api->glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &value);
    EXPECT_EQ(100, value);
    es.api->glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_USAGE, nullptr);
    EXPECT_EQ(GLenum(GL_NO_ERROR), es.error()) << "a null pointer is only warned about";
    // The map pointer has a query of its own; the integer query refuses it because a pointer does
    // not fit a GLint.
    es.api->glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_MAP_POINTER, &value);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), es.error());
    // None of the integer queries above may ask the desktop, whose state can differ from the
    // emulated buffer.
    EXPECT_TRUE(es.desktop("glGetBufferParameteriv").empty());
    if (type() == 20) {
        GLint64 wide = 0;
        es.api->glGetBufferParameteri64v(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &wide);
        EXPECT_EQ(GLenum(GL_INVALID_OPERATION), es.error());
        return;
    }
    GLint64 wide = 0;
    // Unlike the integer query, the 64-bit one does consult the desktop, so a scripted failure
    // there must come back as the error and leave the caller's value alone.
    es.driver.gl->failWith("glGetBufferParameteri64v", GL_INVALID_ENUM);
    es.api->glGetBufferParameteri64v(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &wide);
    EXPECT_EQ(GLenum(GL_INVALID_ENUM), es.error());
    EXPECT_EQ(0, wide) << "written only when the desktop driver accepts the query";
}

// Runs every test once per version. A test that returns early for an older type still counts as
// passed there.
INSTANTIATE_TEST_SUITE_P(Versions, Buffers,
                         ::testing::Values(ContextType(20), ContextType(30), ContextType(31), ContextType(32)),
                         drawstest::versionName);

} // namespace
