/*
 * Checks how relocations are recorded and applied: a patch combines a symbol's address with the
 * value already in a bit field, keeps the field's width, and refuses a field that does not fit the
 * stream. Some tests build relocations by hand over a zeroed stream. The others let the word
 * encoder or the constant-data emitter record them on fake symbols, then patch through each
 * symbol's list of uses. The offset has to be in the stream before the patch, which adds to it.
 * The data size calculation is tested apart from the stream.
 */
#include "codegen/data_layout.h"
#include "emit_fixture.h"

using namespace cg_test;

namespace {

class DataLayout : public EmitFixture {
protected:
    void SetUp() override
    {
        EmitFixture::SetUp();
        // Eight zero words make a stream of 32 bytes, so bit 255 is the last one a field may
        // touch.
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(1, word_stream_put_bits(&ws, 32, 0));
    }
    code_reloc reloc(int32_t kind, int32_t byte_offset, int32_t addend = 0)
    {
        code_reloc r = {};
        r.kind = kind;
        r.stream = &ws;
        r.byte_offset = byte_offset;
        r.addend = addend;
        return r;
    }
};

// The field is seeded with before and must read after once patched. Its bit counts from the start
// of the stream, so it already includes byte_offset: kind 10 at byte 16 sits at 128 + 93.
struct patch_case {
    int32_t kind;
    int32_t byte_offset;
    uint64_t address;
    uint64_t before;
    uint32_t bit;               // absolute bit of the field
    uint32_t width;
    uint64_t after;
};

TEST_F(DataLayout, KindsPatchTheirFields)
{
    // Sums wrap at the field's width: for kind 6, 0x1FF + 1 is 0x200, whose low 9 bits are 0.
    // Kinds 9 and 10 take the address in units of 0x10000, so 0x30000 counts as 3 and the seeded 1
    // makes it 4.
    const patch_case cases[] = {
        {1, 1, 0x1234, 0x01, 8, 8, 0x35},
        {2, 2, 0x12345, 0, 16, 16, 0x2345},
        {3, 0, 0x12345, 0x10, 0, 32, 0x12355},
        {4, 4, 0x123456789ull, 1, 32, 64, 0x12345678Aull},
        {5, 0, 0x20, 3, 59, 9, 0x23},
        {6, 4, 0x1FF, 1, 32 + 119, 9, 0x000},
        {7, 0, 0x10020, 4, 52, 16, 0x0024},
        {8, 0, 0x1FFFF, 0, 112, 16, 0xFFFF},
        {9, 0, 0x250000, 0, 33, 8, 0x25},
        {10, 16, 0x30000, 1, 128 + 93, 8, 0x04},
        {11, 0, 0x3FFFF, 1, 50, 18, 0x00000},
        {12, 0, 0x100, 0x10, 110, 18, 0x110},
        {13, 3, 0x12345, 0, 24, 16, 0x2345},
        {14, 0, 0x1F, 0, 32, 4, 0xF},
    };
    for (const patch_case &c : cases) {
        SCOPED_TRACE(c.kind);
        // All cases share one stream, so stray bits left by a failed case must not reach the next
        // one.
        for (uint64_t i = 0; i < ws.word_count; ++i)
            ws.words[i] = 0;
        stream_write_bits(&ws, c.bit / 32, c.bit % 32, c.width, c.before);
        code_reloc r = reloc(c.kind, c.byte_offset);
        ASSERT_EQ(1, reloc_patch(&r, c.address, 0));
        EXPECT_EQ(c.after, stream_read_bits(&ws, c.bit / 32, c.bit % 32, c.width));
        // Nothing outside the field changes.
        stream_write_bits(&ws, c.bit / 32, c.bit % 32, c.width, 0);
        for (uint64_t i = 0; i < ws.word_count; ++i)
            EXPECT_EQ(0u, ws.words[i]) << "word " << i;
    }
}

TEST_F(DataLayout, UniformBuffersCountIn64KiBUnits)
{
    code_reloc r = reloc(3, 0);
    // The last argument selects the unit here: with 1 the address 0x30000 is stored as 3, while
    // the table above passes 0 and kind 3 adds the whole address.
    ASSERT_EQ(1, reloc_patch(&r, 0x30000, 1));
    EXPECT_EQ(3u, ws.words[0]);
}

TEST_F(DataLayout, ConstantDataOffsetsDropTheNextTagAndAddend)
{
    ws.words[4] = 0x85;         // tag 5, next tag 8
    // This kind subtracts its addend: 0x100 - 8 - 32 leaves 0xD8 in the 18 bits that start 50 bits
    // after byte 16.
    code_reloc r = reloc(19, 16, 32);
    ASSERT_EQ(1, reloc_patch(&r, 0x100, 0));
    EXPECT_EQ(0x100u - 8 - 32, stream_read_bits(&ws, 4, 50, 18));
}

TEST_F(DataLayout, FieldsOutsideTheStreamAreRefused)
{
    // Kind 3 at byte 32 starts past the end, kind 12 at byte 20 would end at bit 160 + 128 = 288,
    // and kind 4 at byte 28 has room for only half of its 64 bits. Kinds 15 and 0 are refused even
    // at offset 0, as is a negative offset.
    const code_reloc bad[] = {reloc(3, 32), reloc(12, 20), reloc(4, 28), reloc(15, 0), reloc(0, 0), reloc(3, -4)};
    for (const code_reloc &r : bad)
        EXPECT_EQ(0, reloc_patch(&r, 0xFFFFFFFF, 0)) << r.kind << " at " << r.byte_offset;
    for (uint64_t i = 0; i < ws.word_count; ++i)
        EXPECT_EQ(0u, ws.words[i]);
    // The last position that fits: 128 + 110 + 18 is exactly 256.
    code_reloc last = reloc(12, 16);
    EXPECT_EQ(1, reloc_patch(&last, 1, 0));
}

TEST(DataSizes, SpillSlotsAndRenderTargetArea)
{
    // The expected sizes match the first two arguments summed and rounded up to 16: 20 + 8 gives
    // 32. With the third argument set, the per-thread figure is 240 larger, as in 48 + 240 = 288.
    data_sizes a = layout_data_sizes(20, 8, 0);
    EXPECT_EQ(32u, a.size_word);
    EXPECT_EQ(32u, a.per_thread);
    data_sizes b = layout_data_sizes(48, 0, 1);
    EXPECT_EQ(48u, b.size_word);
    EXPECT_EQ(288u, b.per_thread);
    data_sizes c = layout_data_sizes(0, 4, 1);
    EXPECT_EQ(16u, c.size_word);
    EXPECT_EQ(256u, c.per_thread);
}

// Emission records a relocation on the field that holds the offset; data
// layout then adds the symbol's address to exactly that offset.
TEST_F(EmitFixture, EncodedOffsetsReceiveTheirSymbolAddresses)
{
    fake_symbol a = {}, b = {};
    gpu_instr *l0 = instr(404);
    l0->dest_reg = 1;
    lanes(&l0->dest_lanes, {0});
    use(l0->operands[0], 32, SIZE_32, {0});
    l0->operands[0].const_offset = 0x10;
    l0->operands[0].base_symbol = as_symbol(&a);
    gpu_instr *l1 = instr(392);
    l1->dest_reg = 2;
    lanes(&l1->dest_lanes, {0});
    use(l1->operands[0], 33, SIZE_32, {0});
    l1->operands[0].const_offset = 0x100;
    l1->operands[0].base_symbol = as_symbol(&b);
    instruction_word *w = word(WORD_KIND_LS);
    w->slot_ls0 = l0;
    w->slot_ls1 = l1;
    ASSERT_EQ(1, encode_word(&st, w));
    ASSERT_NE(nullptr, a.uses);
    ASSERT_NE(nullptr, b.uses);
    // The encoder has already written 0x10 and 0x100 into the two fields, so the patches must give
    // 0x50 and 0x2100.
    ASSERT_EQ(1, reloc_patch(a.uses, 0x40, 0));
    ASSERT_EQ(1, reloc_patch(b.uses, 0x2000, 0));
    std::vector<uint32_t> out = words();
    EXPECT_EQ(0x50u, stream_bits(out, 59, 9));
    EXPECT_EQ(0x2100u, stream_bits(out, 110, 18));
}

} // namespace

namespace {

TEST_F(EmitFixture, ConstantDataIsAlignedAndItsPointersRelocated)
{
    fake_symbol target_symbol = {ADDRESS_SPACE_CONSTANT, 0, nullptr, nullptr};
    fake_symbol original = {ADDRESS_SPACE_CONSTANT, 0, nullptr, &target_symbol};
    ASSERT_EQ(1, word_stream_put_bits(&ws, 8, 0xAA));
    const uint64_t halves[4] = {0x1111, 0x2222, 0x3333, 0x4444};
    const uint64_t wide[1] = {0x0123456789ABCDEFull};
    // Items are packed without padding between them. From byte 8 they start at bytes 8, 16, 24 and
    // 28, so the last 64-bit pointer is not aligned to 8.
    const_data_item items[] = {
        {SIZE_16, 4, halves, nullptr, 0},
        {SIZE_64, 1, wide, nullptr, 0},
        {SIZE_32, 1, nullptr, as_symbol(&original), 8},
        {SIZE_64, 1, nullptr, as_symbol(&original), 0x100000004ull},
    };
    uint64_t address = 0;
    ASSERT_EQ(1, emit_constant_data(&st, 8, items, 4, &address));
    EXPECT_EQ(8u, address);
    ASSERT_EQ(1, emit_constant_trailer(&st));
    std::vector<uint32_t> w = words();
    // Two words hold the 0xAA byte and its padding, seven hold the items, and the trailer adds
    // four.
    ASSERT_EQ(2u + 2 + 2 + 1 + 2 + 4, w.size());
    EXPECT_EQ(0x22221111u, w[2]);
    EXPECT_EQ(0x44443333u, w[3]);
    EXPECT_EQ(0x89ABCDEFu, w[4]);
    EXPECT_EQ(0x01234567u, w[5]);
    EXPECT_EQ(8u, w[6]);
    EXPECT_EQ(4u, w[7]);
    EXPECT_EQ(1u, w[8]);
    // The copy named by the entry point gets both relocations, the original none.
    EXPECT_EQ(nullptr, original.uses);
    ASSERT_NE(nullptr, target_symbol.uses);
    // The newest relocation heads the list, so the 64-bit pointer at byte 28 comes before the
    // 32-bit one at byte 24.
    EXPECT_EQ(4, target_symbol.uses->kind);
    EXPECT_EQ(28, target_symbol.uses->byte_offset);
    ASSERT_NE(nullptr, target_symbol.uses->next);
    EXPECT_EQ(3, target_symbol.uses->next->kind);
    EXPECT_EQ(24, target_symbol.uses->next->byte_offset);
    ASSERT_NE(nullptr, function_relocs);
    EXPECT_EQ(4, function_relocs->kind);
    // Patched, the fields hold address + addend.
    ASSERT_EQ(1, reloc_patch(target_symbol.uses->next, 0x40, 0));
    ASSERT_EQ(1, reloc_patch(target_symbol.uses, 0x40, 0));
    EXPECT_EQ(0x48u, ws.words[6]);
    EXPECT_EQ(0x44u, ws.words[7]);
    EXPECT_EQ(1u, ws.words[8]);
}

} // namespace
