/*
 * Tests a byte block that owns its memory and a parser that splits an extension string on white
 * space. The block is taken through empty, copied, moved, filled, unlocked and released states,
 * and its bytes are read back after most of them. The parser has to keep the order and the
 * duplicates of the names and match whole names in exact letter case.
 */
#include "gles/GLExtensionStringParser.h"
#include "gles/SafeMemoryBlock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

TEST(SafeMemoryBlock, EmptyAndSized)
{
    SafeMemoryBlock zero(0);
    EXPECT_FALSE(zero);
    EXPECT_EQ(zero.length(), 0u);
    // A null source still gives a block of the full length; its contents are not looked at.
    SafeMemoryBlock raw(16, nullptr);
    EXPECT_TRUE(raw);
    EXPECT_EQ(raw.length(), 16u);
    // Sizes the allocator cannot satisfy give an empty block, not an exception.
    SafeMemoryBlock huge(UINT64_MAX);
    EXPECT_FALSE(huge);
    EXPECT_EQ(huge.length(), 0u);
}

TEST(SafeMemoryBlock, CopiesAreDeepAndMovesSteal)
{
    // sizeof counts the terminator, so five bytes are copied and compared.
    const char text[] = "vorn";
    SafeMemoryBlock a(sizeof text, text);
    SafeMemoryBlock b(a);
    ASSERT_NE(static_cast<void*>(a), static_cast<void*>(b));
    EXPECT_EQ(std::memcmp(b, text, sizeof text), 0);
    b = b; // self-assignment keeps the contents
    EXPECT_EQ(std::memcmp(b, text, sizeof text), 0);
    SafeMemoryBlock c(std::move(a));
    EXPECT_FALSE(a);
    EXPECT_EQ(std::memcmp(c, text, sizeof text), 0);
    SafeMemoryBlock d(4);
    d = std::move(c);
    EXPECT_EQ(d.length(), sizeof text);
    EXPECT_EQ(static_cast<char*>(d.getPointer(2))[0], 'r');
}

TEST(SafeMemoryBlock, FillUnlockRelease)
{
    SafeMemoryBlock b(4);
    b.fill(0xAB);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<unsigned char*>(b.getPointer(0))[i], 0xAB);
    // Filling a block without memory must simply return.
    SafeMemoryBlock().fill(1);
    void* p = b.unlock();
    EXPECT_FALSE(b);
    EXPECT_EQ(static_cast<unsigned char*>(p)[3], 0xAB); // still ours to free
    free(p);
    SafeMemoryBlock r(8);
    r.release();
    EXPECT_FALSE(r);
    EXPECT_EQ(r.length(), 0u);
}

TEST(GLExtensionStringParser, SplitsAndMatchesWholeNames)
{
    GLExtensionStringParser p("  GL_A\tGL_B\n\nGL_A ");
    EXPECT_EQ(p.extensions(), (std::vector<std::string>{"GL_A", "GL_B", "GL_A"}));
    // GL_ is a prefix of a listed name, so a plain substring search would wrongly accept it.
    struct {
        const char* name;
        bool supported;
    } cases[] = {{"GL_A", true}, {"GL_B", true}, {"gl_a", false}, {"GL_", false}, {"GL_A GL_B", false}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(p.isExtensionSupported(c.name), c.supported);
    }
    // The answer lists the missing names, and a name asked for twice is reported twice.
    EXPECT_EQ(p.areExtensionsSupported({"GL_B", "GL_C", "GL_C"}), (std::vector<std::string>{"GL_C", "GL_C"}));
    EXPECT_TRUE(p.areExtensionsSupported({}).empty());
    GLExtensionStringParser empty("");
    EXPECT_TRUE(empty.extensions().empty());
    EXPECT_EQ(empty.areExtensionsSupported({"GL_A"}), (std::vector<std::string>{"GL_A"}));
    EXPECT_TRUE(GLExtensionStringParser(" \t\r\v\f\n").extensions().empty());
}

} // namespace
