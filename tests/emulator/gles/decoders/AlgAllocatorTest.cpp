// The decoders' tracked allocator: table overflow, foreign frees, packing
// and its lines on standard output.
#include "gles/algorithms/decoders/AlgEngine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

template <typename Fn>
std::string stdoutOf(Fn fn) {
    // The capture ends by taking everything written since it began, so stdio's buffer is flushed
    // first and text that fn printed cannot be missed.
    testing::internal::CaptureStdout();
    fn();
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

TEST(AlgAllocator, FullTableHandsOutUntrackedMemoryAndFreesItWithLines) {
    // Counts are taken relative to this value, because the table may already hold entries when the
    // test starts.
    const unsigned before = alg_tracked_allocation_count();
    std::vector<void*> blocks;
    for (unsigned i = before; i < ALG_ALLOCATION_TABLE_SIZE; ++i)
        blocks.push_back(alg_malloc(8));
    EXPECT_EQ(alg_tracked_allocation_count(), ALG_ALLOCATION_TABLE_SIZE);
    void* extra = nullptr;
    // With no free slot the call still returns usable memory and only prints a line. That block
    // has no record, so freeing it below prints two more.
    EXPECT_EQ(stdoutOf([&] { extra = alg_calloc(2, 8); }), "MEMORY ERROR Whole allocation table is occupied!\n");
    ASSERT_NE(extra, nullptr);
    char expected[128];
    std::snprintf(expected, sizeof expected,
                  "FATAL Address of record = %p not found in allocation table!\nMEMORY ERROR Record not found !\n", extra);
    EXPECT_EQ(stdoutOf([&] { alg_free(extra); }), expected);
    // Free from the middle first: the table stays packed and every block is
    // still found.
    const std::string quiet = stdoutOf([&] {
        for (size_t i = blocks.size() / 2; i < blocks.size(); ++i)
            alg_free(blocks[i]);
        for (size_t i = 0; i < blocks.size() / 2; ++i)
            alg_free(blocks[i]);
    });
    EXPECT_EQ(quiet, "");
    EXPECT_EQ(alg_tracked_allocation_count(), before);
}

TEST(AlgAllocator, NullFreesAreSilentAndFailuresAreReported) {
    EXPECT_EQ(stdoutOf([] {
                  alg_free(nullptr);
                  destroyTexture(nullptr);
              }),
              "");
#if !defined(__SANITIZE_ADDRESS__)
    // The non-null start value shows that the null comes from the call. The byte count is 2^31 *
    // 2^31 = 2^62, which fits in 64 bits, so it must be printed unwrapped. AddressSanitizer by
    // default aborts on such a request instead of returning null, hence the guard.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(stdoutOf([&] { p = alg_calloc(0x80000000u, 0x80000000u); }),
              "MEMORY ERROR Allocation of 4611686018427387904 bytes FAILED !\n");
    EXPECT_EQ(p, nullptr);
#endif
}

TEST(AlgAllocator, DecodesLeaveNothingBehind) {
    const unsigned before = alg_tracked_allocation_count();
    const std::vector<uint8_t> data(64, 0x5A);
    const alg_compression_format formats[] = {ALG_COMPRESSED_R11_EAC, ALG_COMPRESSED_RGBA8_ETC2_EAC,
                                              ALG_PALETTE4_RGB8_OES, ALG_ETC1_RGB8_OES};
    for (alg_compression_format f : formats) {
        // A 5x3 image spans two 4x4 blocks, hence twice the size of one. The paletted format is
        // passed 0 and reads 48 palette bytes plus 8 index bytes, within the 64 supplied.
        const unsigned size = f == ALG_PALETTE4_RGB8_OES ? 0 : 2 * static_cast<unsigned>(alg_getCompressedTexelSize(f));
        _alg_decompressed_data* r = decompressTexture(f, 5, 3, 0, size, data.data());
        ASSERT_NE(r, nullptr) << std::hex << f;
        // Without this check, a decoder that tracked nothing would also pass the comparison after
        // destroyTexture.
        EXPECT_GT(alg_tracked_allocation_count(), before);
        destroyTexture(r);
        EXPECT_EQ(alg_tracked_allocation_count(), before) << std::hex << f;
    }
}

} // namespace
