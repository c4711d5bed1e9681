// The read-back of glMemoryBarrier over the scripted desktop driver: it
// copies no more than either store holds and leaves the application's
// indexed bindings alone.
#include "../draws/ScriptedDraws.h"

#include <cstring>

namespace {

using drawstest::ScriptedContext;

// The log level is one static value shared by the whole process, so TearDown puts 50000 back for
// whichever test runs next.
class BarrierReadBack : public ::testing::Test {
protected:
    void SetUp() override { LoggingManager::expectedLevel = 0; }
    void TearDown() override { LoggingManager::expectedLevel = 50000; }
};

// The desktop store's size against the emulated one of 16 bytes.
TEST_F(BarrierReadBack, CopiesNoMoreThanEitherStoreHolds)
{
    // The three sizes are below, equal to and above the emulated 16 bytes, so the expected copies
    // are 8, 16 and 16 bytes.
    for (GLint desktopSize : {8, 16, 64}) {
        SCOPED_TRACE(desktopSize);
        ScriptedContext es(gles::CONTEXT_TYPE_GLES31);
        const GLuint storage = es.makeBuffer(GL_SHADER_STORAGE_BUFFER, 16);
        // The range covers bytes 4 to 11 only, yet the checks below expect the copy to start at
        // byte 0 and to take in the whole store.
        es.api->glBindBufferRange(GL_SHADER_STORAGE_BUFFER, 1, storage, 4, 8);
        // The mapping is exactly as long as the driver says the store is.
        static std::vector<unsigned char> mapped;
        // The pointer handed to the driver below is taken after this assign, which may move the
        // vector's memory.
        mapped.assign(size_t(desktopSize), 0xAB);
        es.driver.gl->setHandler("glGetBufferParameteriv", [desktopSize](const gles::test::RecordedGLCall& c) {
            *c.asPointer<GLint>(2) = desktopSize;
        });
        es.driver.gl->setResult("glMapBufferRange", reinterpret_cast<uintptr_t>(mapped.data()));
        es.driver.gl->calls.clear();

        es.api->glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
        EXPECT_EQ(GLenum(GL_NO_ERROR), es.error());
        const char* data = es.buffer(storage)->getData();
        const size_t copied = std::min<size_t>(16, size_t(desktopSize));
        for (size_t i = 0; i < 16; ++i) {
            // With a desktop size of 8, bytes 0 to 7 become 0xAB and bytes 8 to 15 keep their
            // starting values 8 to 15.
            EXPECT_EQ(i < copied ? 0xAB : int(i), static_cast<unsigned char>(data[i])) << i;
        }
        EXPECT_TRUE(es.desktop("glBindBufferBase").empty()) << "the range binding stays";
        EXPECT_TRUE(es.desktop("glBindBufferRange").empty());
        ASSERT_EQ(1u, es.desktop("glMapBufferRange").size());
        // The whole desktop store is mapped even when less is copied: a size of 64 maps 64 bytes
        // and copies 16.
        EXPECT_EQ(desktopSize, es.desktop("glMapBufferRange")[0].asInt(2));
        EXPECT_EQ(1u, es.desktop("glUnmapBuffer").size());
    }
}

TEST_F(BarrierReadBack, OnlyTheBufferUpdateBitReadsBack)
{
    ScriptedContext es(gles::CONTEXT_TYPE_GLES31);
    const GLuint storage = es.makeBuffer(GL_SHADER_STORAGE_BUFFER, 16);
    es.api->glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, storage);
    static unsigned char mapped[16];
    es.driver.gl->setHandler("glGetBufferParameteriv",
                             [](const gles::test::RecordedGLCall& c) { *c.asPointer<GLint>(2) = 16; });
    es.driver.gl->setResult("glMapBufferRange", reinterpret_cast<uintptr_t>(mapped));
    es.driver.gl->calls.clear();
    es.api->glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT);
    EXPECT_EQ(1u, es.desktop("glMemoryBarrier").size());
    EXPECT_TRUE(es.desktop("glMapBufferRange").empty());
    // The by-region form ends in the plain desktop glMemoryBarrier too, which brings the count to
    // two.
    es.api->glMemoryBarrierByRegion(GL_ALL_BARRIER_BITS);
    EXPECT_EQ(2u, es.desktop("glMemoryBarrier").size());
    // Nothing was cleared since the first barrier, so this one mapping belongs to the second.
    EXPECT_EQ(1u, es.desktop("glMapBufferRange").size()) << "GL_ALL_BARRIER_BITS holds the update bit";
    // The generic binding is the application's again.
    int64_t last = -1;
    // The read-back may bind other buffers on the way, so only the last bind of this target
    // counts; -1 remains if there was none.
    for (const auto& call : es.desktop("glBindBuffer")) {
        if (call.asInt(0) == GL_SHADER_STORAGE_BUFFER) {
            last = call.asInt(1);
        }
    }
    EXPECT_EQ(int64_t(es.buffer(storage)->getGlId()), last);
}

} // namespace
