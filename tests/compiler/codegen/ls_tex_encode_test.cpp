#include <cmath>
#include <cstring>
#include <limits>

#include "emit_fixture.h"
#include "lane_helpers.h"

using namespace cg_test;

namespace {

class LsEncode : public EmitFixture {
protected:
    instruction_word *ls_word(gpu_instr *a, gpu_instr *b)
    {
        instruction_word *w = word(WORD_KIND_LS);
        w->slot_ls0 = a;
        w->slot_ls1 = b;
        return w;
    }
    // A varying or attribute load r<dest> = load(address register 32 + offset).
    gpu_instr *load(int32_t opcode, int32_t dest, int32_t offset, fake_symbol *base)
    {
        gpu_instr *in = instr(opcode);
        in->dest_reg = dest;
        lanes(&in->dest_lanes, {0, 1});
        use(in->operands[0], 32, SIZE_32, {0});
        in->operands[0].const_offset = offset;
        in->operands[0].base_symbol = base ? as_symbol(base) : nullptr;
        return in;
    }
};

TEST_F(LsEncode, TwoEmptySlotsGoldenWords)
{
    ASSERT_EQ(1, encode_word(&st, ls_word(nullptr, nullptr)));
    EXPECT_EQ((std::vector<uint32_t>{0x00000305u, 0u, 0x00000030u, 0u}), words());
}

struct opcode_byte_case {
    int32_t opcode;
    uint32_t size;
    std::vector<int> lanes;
    uint32_t byte;
};

TEST_F(LsEncode, OpcodeByteFollowsLaneSpanAndSize)
{
    const opcode_byte_case cases[] = {
        {392, SIZE_32, {0}, 0x88},
        {392, SIZE_32, {0, 1}, 0x8C},
        {392, SIZE_32, {0, 1, 2}, 0x90},
        {392, SIZE_32, {0, 1, 2, 3}, 0x90},
        {392, SIZE_32, {}, 0x81},
        {394, SIZE_32, {}, 0x85},      // 0x183, then the size class for t
        {394, SIZE_32, {0}, 0x8A},      // t set: the size class is added
        {392, SIZE_8, {0}, 0x85},
        {384, SIZE_32, {0, 1}, 0x80},
        {4485, SIZE_32, {0}, 0x85},
        {448, SIZE_32, {0}, 0xC8},
        {448, SIZE_32, {0, 1, 2, 3}, 0xD0},
        {448, SIZE_8, {0}, 0xC0},
        {448, SIZE_8, {0, 1}, 0xC4},
        {426, SIZE_32, {0, 1}, 0xAE},
        {408, SIZE_32, {0}, 0x98},
        {408, SIZE_16, {0}, 0x99},
        {4504, SIZE_16, {0}, 0x99},
        {468, SIZE_16, {0}, 0xD5},
        {260, SIZE_16, {0}, 0x05},
        {412, SIZE_32, {0}, 0x9C},
    };
    for (const opcode_byte_case &c : cases) {
        swizzle_mask m;
        swizzle_fill_unused(&m);
        for (size_t i = 0; i < c.lanes.size(); ++i)
            m.lanes[i] = (uint8_t)c.lanes[i];
        EXPECT_EQ(c.byte, ls_hw_opcode(c.opcode, c.size, m)) << "opcode " << c.opcode << " size " << c.size;
    }
}

TEST_F(LsEncode, VaryingLoadsAreRecordedPerSlot)
{
    ASSERT_EQ(1, encode_word(&st, ls_word(nullptr, nullptr)));
    ASSERT_EQ(1, encode_word(&st, ls_word(load(408, 1, 0, nullptr), load(4507, 2, 4, nullptr))));
    ASSERT_EQ(1, encode_word(&st, ls_word(load(404, 3, 0, nullptr), nullptr)));
    ASSERT_NE(nullptr, var_loads);
    EXPECT_EQ(16u, var_loads->byte_offset);
    ASSERT_NE(nullptr, var_loads->next);
    EXPECT_EQ(16u, var_loads->next->byte_offset);
    EXPECT_EQ(nullptr, var_loads->next->next);
}

TEST_F(LsEncode, SlotRelocationsNameTheirSlotAndWord)
{
    fake_symbol a = {}, b = {};
    ASSERT_EQ(1, encode_word(&st, ls_word(nullptr, nullptr)));
    ASSERT_EQ(1, encode_word(&st, ls_word(load(404, 1, 0x12, &a), load(404, 2, 0x34, &b))));
    ASSERT_NE(nullptr, a.uses);
    ASSERT_NE(nullptr, b.uses);
    EXPECT_EQ(5, a.uses->kind);
    EXPECT_EQ(6, b.uses->kind);
    EXPECT_EQ(16, a.uses->byte_offset);
    EXPECT_EQ(16, b.uses->byte_offset);
    // The named fields hold the offsets: bit 59 of the word for slot 0,
    // bit 119 for slot 1.
    std::vector<uint32_t> w = words();
    EXPECT_EQ(0x12u, stream_bits(w, 128 + 59, 9));
    EXPECT_EQ(0x34u, stream_bits(w, 128 + 119, 9));
}

TEST_F(LsEncode, ConstantSpaceBaseUsesTheEntryCopyWithAnAddend)
{
    fake_symbol copy = {ADDRESS_SPACE_CONSTANT, 0, nullptr, nullptr};
    fake_symbol c = {ADDRESS_SPACE_CONSTANT, 0, nullptr, &copy};
    gpu_instr *in = load(392, 1, 0x40, &c);
    ASSERT_EQ(1, encode_word(&st, ls_word(nullptr, nullptr)));
    ASSERT_EQ(1, encode_word(&st, ls_word(nullptr, in)));
    EXPECT_EQ(nullptr, c.uses);
    ASSERT_NE(nullptr, copy.uses);
    EXPECT_EQ(20, copy.uses->kind);
    EXPECT_EQ(16, copy.uses->byte_offset);
    EXPECT_EQ(32, copy.uses->addend);
    EXPECT_EQ(0x40u, stream_bits(words(), 128 + 110, 18));
}

TEST_F(LsEncode, SpecialLoadMarksTileBufferReads)
{
    struct tb_case {
        bool address_used;
        int32_t offset;
        bool marks;
    } cases[] = {{false, 96, false}, {false, 95, true}, {true, 200, true}};
    for (const tb_case &c : cases) {
        module.flags.clear();
        gpu_instr *in = load(412, 1, c.offset, nullptr);
        in->operands[0].used = c.address_used;
        ASSERT_EQ(1, encode_word(&st, ls_word(in, nullptr)));
        EXPECT_EQ(c.marks ? 1u : 0u, module.flags.size()) << c.offset;
    }
    module.refuse_flags = 1;
    EXPECT_EQ(0, encode_word(&st, ls_word(load(412, 1, 0, nullptr), nullptr)));
}

TEST_F(LsEncode, UnencodableRegistersFailWithAnInternalError)
{
    gpu_instr *bad_dest = load(404, 24, 0, nullptr);
    gpu_instr *bad_address = load(404, 1, 0, nullptr);
    bad_address->operands[0].reg = 44;
    gpu_instr *bad_store = instr(448);
    use(bad_store->operands[2], 5, SIZE_32, {0});
    for (gpu_instr *in : {bad_dest, bad_address, bad_store}) {
        int32_t errors = message_log_error_count(&log);
        EXPECT_EQ(0, encode_word(&st, ls_word(in, nullptr)));
        EXPECT_EQ(errors + 1, message_log_error_count(&log));
    }
    EXPECT_NE(std::string::npos, log_text().find("F0002"));
    gpu_instr *unknown = instr(500);
    EXPECT_EQ(0, encode_word(&st, ls_word(unknown, nullptr)));
}

class TexEncode : public EmitFixture {
protected:
    fake_node node = {};
    instruction_word *tex_word(gpu_instr *in)
    {
        instruction_word *w = word(WORD_KIND_TEX);
        w->slot_tex = in;
        return w;
    }
    gpu_instr *sample(int32_t opcode)
    {
        gpu_instr *in = instr(opcode);
        in->aux = as_node(&node);
        in->dest_reg = 33;
        lanes(&in->dest_lanes, {0, 1, 2, 3});
        use(in->operands[2], 32, SIZE_32, {0, 1});
        if (opcode == 0x0CAFE001)
            in->operands[0] = in->operands[2];
        return in;
    }
};

TEST_F(TexEncode, SampleGoldenWords)
{
    st.hw_features = 1u << HW_FEATURE_TEX_DEST_DIRECT;
    gpu_instr *in = sample(0x0CAFE004);
    in->operands[1].const_offset = 3;
    in->operands[0].const_offset = 5;
    ASSERT_EQ(1, encode_word(&st, tex_word(in)));
    EXPECT_EQ((std::vector<uint32_t>{0x21031102u, 0x00E43D60u, 0u, 0x00050003u}), words());
    EXPECT_EQ(1, st.flag_texture_ops);
    EXPECT_EQ(0, st.flag_tag3_texture);
}

TEST_F(TexEncode, BarrierWordGolden)
{
    gpu_instr *in = instr(523);
    in->tex_follow_count = 5;
    ASSERT_EQ(1, encode_word(&st, tex_word(in)));
    EXPECT_EQ((std::vector<uint32_t>{0x00030B04u, 0x05000000u, 0u, 0u}), words());
    EXPECT_EQ(1, st.flag_tag3_texture);
}

TEST_F(TexEncode, TagFollowsPayloadWordZero)
{
    node.payload[0] = 1;
    ASSERT_EQ(1, encode_word(&st, tex_word(sample(0x0CAFE001))));
    EXPECT_EQ(3u, words()[0] & 15);
    EXPECT_EQ(1, st.flag_tag3_texture);
    EXPECT_EQ(0, st.flag_texture_ops);
    // Any other value has no tag: refused rather than written short.
    node.payload[0] = 2;
    uint64_t before = ws.word_count;
    EXPECT_EQ(0, encode_word(&st, tex_word(sample(0x0CAFE001))));
    EXPECT_EQ(before, ws.word_count);
    EXPECT_NE(std::string::npos, log_text().find("F0002"));
}

TEST_F(TexEncode, EveryTextureWordIsOneQuad)
{
    for (int32_t op : {0x0CAFE001, 0x0CAFE002, 0x0CAFE003, 0x0CAFE004, 0x0CAFE005, 0x0CAFE006, 522, 523}) {
        gpu_instr *in = sample(op);
        use(in->operands[0], 32, SIZE_32, {0});
        uint64_t before = ws.word_count;
        ASSERT_EQ(1, encode_word(&st, tex_word(in))) << op << log_text();
        EXPECT_EQ(before + 4, ws.word_count) << op;
        EXPECT_EQ(0u, ws.bit_offset) << op;
    }
}

TEST_F(TexEncode, NextTagOfTextureWordNamesTheFollowingWord)
{
    ASSERT_EQ(1, encode_word(&st, tex_word(sample(0x0CAFE004))));
    instruction_word *a = word(WORD_KIND_ARITH);
    a->slot_v0 = instr(16);
    a->slot_v0->dest_reg = 1;
    lanes(&a->slot_v0->dest_lanes, {0, 1, 2, 3});
    a->consts.used_mask = 0x01;
    ASSERT_EQ(1, encode_word(&st, a));
    EXPECT_EQ(9u, (words()[0] >> 4) & 15);
}

TEST_F(TexEncode, UnencodableTextureRegistersFail)
{
    gpu_instr *in = sample(0x0CAFE004);
    in->operands[2].reg = 5;
    EXPECT_EQ(0, encode_word(&st, tex_word(in)));
    EXPECT_EQ(1, message_log_error_count(&log));
}

TEST(LodToFixed, SignedEightDotEight)
{
    const std::pair<float, uint32_t> cases[] = {
        {1.5f, 0x0180}, {-300.0f, 0x8000}, {200.0f, 0x7FFF}, {0.25f, 0x0040}, {-1.0f, 0xFF00},
        {1.0f / 512, 0x0000}, {3.0f / 512, 0x0002}, {std::numeric_limits<float>::infinity(), 0x7FFF},
    };
    for (auto &c : cases)
        EXPECT_EQ(c.second, lod_to_fixed(float_bits(c.first))) << c.first;
    EXPECT_EQ(0u, lod_to_fixed(0x7FC00000u));
}

} // namespace
