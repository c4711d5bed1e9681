/*
 * Exercises a bit stream that packs fields into 32-bit words from the lowest bit up, held in pool
 * memory. Tests append fields, then inspect the words, the position and the capacity, covering
 * fields that cross a word, patches of earlier bits, growth and failed growth. A put returns 1 on
 * success, so ASSERT_EQ stops a test before it examines a stream that was not filled.
 */
#include <gtest/gtest.h>

#include "TestHeap.h"
#include "support/word_stream.h"

using vornoc_test::TestHeap;
using vornoc_test::TestRoot;

namespace {

// The pool must be initialised before the stream that draws on it, and releasing the pool is the
// only cleanup.
class WordStream : public ::testing::Test, protected TestRoot {
protected:
    mem_pool pool;
    word_stream ws;
    void SetUp() override
    {
        ASSERT_EQ(1, pool_init(&pool, 0, &root));
        ASSERT_EQ(1, word_stream_init(&ws, &pool));
    }
    void TearDown() override { pool_release(&pool); }
};

TEST_F(WordStream, BytesFillOneWordLowByteFirst)
{
    for (uint32_t b : {0x11u, 0x22u, 0x33u, 0x44u})
        ASSERT_EQ(1, word_stream_put_u8(&ws, b));
    EXPECT_EQ(1u, word_stream_word_count(&ws));
    EXPECT_EQ(0u, word_stream_bit_offset(&ws));
    EXPECT_EQ(0x44332211u, word_stream_words(&ws)[0]);
}

// The second field starts at bit 20, so its low 12 bits, 0x345, finish word 0 and its high 8 bits,
// 0x12, begin word 1. The count covers full words only.
TEST_F(WordStream, FieldStraddlesWordBoundary)
{
    ASSERT_EQ(1, word_stream_put_bits(&ws, 20, 0xABCDE));
    ASSERT_EQ(1, word_stream_put_bits(&ws, 20, 0x12345));
    const uint32_t *w = word_stream_words(&ws);
    EXPECT_EQ(0xABCDEu | (0x345u << 20), w[0]);
    EXPECT_EQ(0x12u, w[1]);
    EXPECT_EQ(1u, word_stream_word_count(&ws));
    EXPECT_EQ(8u, word_stream_bit_offset(&ws));
    EXPECT_EQ(0x345u, word_stream_read_bits_at(&ws, 0, 20, 12));
    EXPECT_EQ(0x12u, word_stream_read_bits_at(&ws, 1, 0, 8));
}

TEST_F(WordStream, PatchKeepsNeighbouringBitsAndSpills)
{
    ASSERT_EQ(1, word_stream_put_u32(&ws, 0xFFFFFFFF));
    ASSERT_EQ(1, word_stream_put_u32(&ws, 0xFFFFFFFF));
    EXPECT_EQ(2u, word_stream_word_count(&ws));
    // Eight bits from bit 28 clear the top four bits of word 0 and the bottom four of word 1.
    word_stream_write_bits_at(&ws, 0, 28, 8, 0x00);
    EXPECT_EQ(0x0FFFFFFFu, word_stream_words(&ws)[0]);
    EXPECT_EQ(0xFFFFFFF0u, word_stream_words(&ws)[1]);
    word_stream_write_bits_at(&ws, 0, 4, 4, 0x5A);  // only the low 4 bits count
    EXPECT_EQ(0x0FFFFFAFu, word_stream_words(&ws)[0]);
    word_stream_write_bits_at(&ws, 1, 0, 32, 0x12345678);
    EXPECT_EQ(0x12345678u, word_stream_words(&ws)[1]);
}

TEST_F(WordStream, GrowthDoublesAndKeepsWords)
{
    for (uint32_t i = 0; i < 31; ++i)
        ASSERT_EQ(1, word_stream_put_u32(&ws, i * 7 + 1));
    // A slot is kept for the word being filled, so 31 full words already occupy all 32.
    EXPECT_EQ(32u, ws.capacity);
    ASSERT_EQ(1, word_stream_put_u32(&ws, 999)); // starts word 32
    EXPECT_EQ(64u, ws.capacity);
    for (uint32_t i = 0; i < 31; ++i)
        ASSERT_EQ(i * 7 + 1, word_stream_words(&ws)[i]) << i;
    EXPECT_EQ(999u, word_stream_words(&ws)[31]);
    EXPECT_EQ(0u, word_stream_words(&ws)[32]);
}

TEST_F(WordStream, SizeCountsWholeBytesOfPartialWord)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(1, word_stream_put_u32(&ws, 0));
    ASSERT_EQ(1, word_stream_put_bits(&ws, 12, 0xFFF));
    // Three words give 12 bytes, and 12 further bits add one whole byte; the last 4 bits are not
    // counted.
    EXPECT_EQ(13u, word_stream_size_bytes(&ws));
}

TEST_F(WordStream, FailedGrowthLeavesStreamUnchanged)
{
    mem_pool small;
    ASSERT_EQ(1, pool_init(&small, 128, &root));
    word_stream s;
    ASSERT_EQ(1, word_stream_init(&s, &small));
    for (uint32_t i = 0; i < 31; ++i)
        ASSERT_EQ(1, word_stream_put_u32(&s, i));
    // The failure is armed only now, so that it meets the growth needed by the next put and not
    // the setup.
    TestHeap::failNow();
    EXPECT_EQ(0, word_stream_put_u32(&s, 77));
    EXPECT_EQ(31u, word_stream_word_count(&s));
    EXPECT_EQ(32u, s.capacity);
    pool_release(&small);
}

TEST_F(WordStream, LittleEndianStoreOrdersBytes)
{
    ASSERT_EQ(1, word_stream_put_u32(&ws, 0x0A0B0C0D));
    const unsigned char *bytes = (const unsigned char *)word_stream_little_endian_words(&ws);
    EXPECT_EQ(0x0D, bytes[0]);
    EXPECT_EQ(0x0C, bytes[1]);
    EXPECT_EQ(0x0B, bytes[2]);
    EXPECT_EQ(0x0A, bytes[3]);
}

} // namespace
