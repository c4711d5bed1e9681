#include "Qtk2Support.h"
#include "api/qtk2_builder.h"
#include "emit_fixture.h"
#include "frontend/message_kinds.h"

using namespace cg_test;
using vornoc_test::Qtk2Harness;

namespace {

TEST(Qtk2Builder, CoreAndRevisionOfHardwareIds)
{
    struct hw_case {
        uint32_t hw_id;
        int32_t known;
        uint32_t core;
        int32_t major, minor;
    } cases[] = {
        {0x20001, 1, 1, 0, 1}, {0x2FFFF, 1, 1, 0, -1}, {0x6FFFE, 1, 5, 0, -2}, {0x20000, 1, 1, 0, 0},
        {0xB1234, 1, 10, 0, 0}, {0x30000, 0, 0, 0, 0}, {0x50000, 0, 0, 0, 0},
    };
    for (const hw_case &c : cases) {
        uint32_t core = 99;
        EXPECT_EQ(c.known, qtk2_core_of_hw_id(c.hw_id, &core)) << std::hex << c.hw_id;
        if (c.known)
            EXPECT_EQ(c.core, core) << std::hex << c.hw_id;
        int32_t major, minor;
        qtk2_revision_of_hw_id(c.hw_id, &major, &minor);
        EXPECT_EQ(c.major, major) << std::hex << c.hw_id;
        EXPECT_EQ(c.minor, minor) << std::hex << c.hw_id;
    }
}

TEST(Qtk2Builder, LanguageRenderTargetAndStageValues)
{
    EXPECT_EQ(1u, qtk2_language_of_desc(nullptr));
    EXPECT_EQ(1u, qtk2_language_of_desc("VERSION_100"));
    EXPECT_EQ(2u, qtk2_language_of_desc("VERSION_300_ES"));
    EXPECT_EQ(4u, qtk2_language_of_desc("VERSION_310_ES"));
    EXPECT_EQ(0xFFFFFFFFu, qtk2_render_target(1, 5, 0xF));
    EXPECT_EQ(3u, qtk2_render_target(1, 3, 0xF));
    EXPECT_EQ(0xFu, qtk2_render_target(3, 3, 0xF));
    EXPECT_EQ(0u, qtk2_render_target(0, 3, 0xF));
    qtk2_mtse m;
    qtk2_build_mtse(2, 0, 1, 1, 3, &m);
    EXPECT_EQ(3u, m.primitive_mode);
    EXPECT_EQ(4u, m.vertex_spacing);
    EXPECT_EQ(2u, m.ordering);
    EXPECT_EQ(1u, m.point_mode);
    qtk2_build_mtse(3, 2, 0, 0, 0, &m);
    EXPECT_EQ(1u, m.primitive_mode);
    EXPECT_EQ(2u, m.vertex_spacing);
    EXPECT_EQ(1u, m.ordering);
    const uint32_t in[][2] = {{1, 1}, {2, 2}, {3, 4}, {4, 3}, {5, 7}, {6, 6}, {0, 7}};
    for (auto &c : in)
        EXPECT_EQ(c[1], qtk2_geometry_input_mode(c[0])) << c[0];
    EXPECT_EQ(2u, qtk2_geometry_output_mode(2));
    EXPECT_EQ(3u, qtk2_geometry_output_mode(4));
    char names[4][64];
    EXPECT_EQ(3u, qtk2_output_fields("$colors$.$extra", names));
    EXPECT_STREQ("colors", names[0]);
    EXPECT_STREQ("", names[1]);
    EXPECT_STREQ("extra", names[2]);
    EXPECT_STREQ("", names[3]);
}

TEST(Qtk2Builder, FlagWordBits)
{
    qtk2_fsha_inputs in = {};
    EXPECT_EQ(0u, qtk2_fsha_flags(&in));
    in.buffer_usage[6] = 1;
    in.emission_flags = 0x1D;   // bits 0, 2, 3, 4
    in.mrtt = 3;
    in.is_epta = 1;             // only for vertex stages
    in.is_no_lod = 1;
    in.fragment_stage = 1;
    EXPECT_EQ((1u << 6) | (1u << 16) | (1u << 18) | (1u << 21) | (1u << 22) | (1u << 23) | (1u << 26) | (1u << 27),
              qtk2_fsha_flags(&in));
    qtk2_fsha_inputs helper = {};
    helper.read_helper_invocation = 1;
    EXPECT_EQ(1u << 18, qtk2_fsha_flags(&helper));
}

class UniformBuffers : public ::testing::Test, protected vornoc_test::TestRoot {
protected:
    mem_pool pool;
    message_log log;
    void SetUp() override
    {
        ASSERT_EQ(1, pool_init(&pool, 0, &root));
        ASSERT_EQ(1, message_log_init(&log, &pool, "", nullptr, 0));
    }
    void TearDown() override { pool_release(&pool); }
    std::string text() const { return std::string(log.text ? log.text : "", log.used); }
};

TEST_F(UniformBuffers, SizesLimitsAndMessages)
{
    qtk2_ubuf_table t;
    qtk2_ubuf_table_init(&t, 0);
    qtk2_uniform_use u = {0x10010, 16, 0, 0, 0, 0};
    ASSERT_EQ(1, qtk2_ubuf_add_symbol(&t, &log, &u, 0));
    EXPECT_EQ(0x1Fu, t.buffers[1].size);
    qtk2_ubuf out;
    ASSERT_EQ(1, qtk2_build_ubuf(&pool, &t, &out));
    ASSERT_EQ(2u, out.count);
    EXPECT_EQ(0u, out.buffers[0]->size);
    EXPECT_EQ(32u, out.buffers[1]->size);
    EXPECT_EQ(1u, out.buffers[1]->flags);

    qtk2_uniform_use across = {0xFFFC, 8, 0, 0, 0, 0};
    EXPECT_EQ(0, qtk2_ubuf_add_symbol(&t, &log, &across, 0));
    EXPECT_NE(std::string::npos, text().find("L0005: Uniform buffer too large\n"));
    EXPECT_EQ(1, qtk2_ubuf_add_symbol(&t, &log, &across, 1));

    qtk2_uniform_use far = {24ull * 0x10000, 4, 0, 0, 1, 1};
    EXPECT_EQ(0, qtk2_ubuf_add_symbol(&t, &log, &far, 0));
    EXPECT_NE(std::string::npos, text().find("Too many uniform buffers\n"));
    qtk2_ubuf_table blend;
    qtk2_ubuf_table_init(&blend, 1);
    ASSERT_EQ(1, qtk2_ubuf_add_symbol(&blend, &log, &far, 0));
    far.address = 25ull * 0x10000;
    ASSERT_EQ(1, qtk2_ubuf_add_symbol(&blend, &log, &far, 0));
    ASSERT_EQ(1, qtk2_build_ubuf(&pool, &blend, &out));
    EXPECT_EQ(26u, out.count);
    EXPECT_EQ(2u, out.buffers[25]->flags);      // used by the CPU only

    qtk2_uniform_use blocks = {0x20000, 0x10001, 1, 2, 0, 0};
    EXPECT_EQ(0, qtk2_ubuf_add_symbol(&t, &log, &blocks, 0));
    EXPECT_NE(std::string::npos, text().find("Uniform buffer element too large\n"));
    blocks.size = 64;
    ASSERT_EQ(1, qtk2_ubuf_add_symbol(&t, &log, &blocks, 0));
    EXPECT_EQ(64u, t.buffers[2].size);
    EXPECT_EQ(64u, t.buffers[3].size);
    blocks.address = 23ull * 0x10000;
    EXPECT_EQ(0, qtk2_ubuf_add_symbol(&t, &log, &blocks, 0));

    qtk2_ubuf none;
    ASSERT_EQ(1, qtk2_build_ubuf(&pool, nullptr, &none));
    EXPECT_EQ(0u, none.count);
}

// Encoded code with its relocations goes into a container that the reader
// takes back word for word.
TEST_F(EmitFixture, EncodedEntryPointReadsBackFromTheContainer)
{
    fake_symbol table = {ADDRESS_SPACE_CONSTANT, 0, nullptr, nullptr};
    instruction_word *a = word(WORD_KIND_ARITH);
    a->slot_v0 = instr(16);
    a->slot_v0->dest_reg = 1;
    lanes(&a->slot_v0->dest_lanes, {0, 1, 2, 3});
    a->consts.used_mask = 0xC0;
    a->consts.reloc_count = 1;
    a->consts.relocs[0] = {as_symbol(&table), SIZE_32, 12};
    instruction_word *l = word(WORD_KIND_LS);
    a->next = l;
    instruction_word *heads[1] = {a};
    ASSERT_EQ(1, encode_function_words(&st, {heads, 1}));
    ASSERT_NE(nullptr, function_relocs);
    EXPECT_EQ(3, function_relocs->kind);
    EXPECT_EQ(12, function_relocs->byte_offset);  // one quad: the constants share it

    Qtk2Harness h;
    qtk2_ebin ebin = {};
    qtk2_fsha fsha = {64, 64, 3, 2, 1u << 16};
    ebin.fsha = &fsha;
    qtk2_grel grel;
    word_stream *entries[1] = {&ws};
    ASSERT_EQ(1, qtk2_build_relocs(&pool, function_relocs, entries, 1, &grel));
    ebin.grel = &grel;
    ebin.objc = {(uint32_t)(ws.word_count * 4), (const uint8_t *)ws.words};
    qtk2_ebin *ebins[1] = {&ebin};
    qtk2_vela vela = {2};
    qtk2_ssym empty = {0, nullptr};
    qtk2_ubuf ubuf = {0, nullptr};
    qtk2_cver cver = {};
    cver.vela = &vela;
    cver.uniforms = cver.inputs = cver.outputs = cver.images = cver.samplers = cver.storage_blocks = &empty;
    cver.ubuf = &ubuf;
    cver.ebin_count = 1;
    cver.ebins = ebins;
    qtk2_vehw vehw = {};
    ASSERT_EQ(1, qtk2_core_of_hw_id(0x70000, &vehw.core));
    qtk2_fmt0 fmt = {};
    fmt.vehw = &vehw;
    fmt.cver = &cver;
    qtk2_fmt0 *formats[1] = {&fmt};
    qtk2_block root = {1, formats};
    qtk2_stream out;
    ASSERT_EQ(0, h.initWriter(&out));
    ASSERT_EQ(0, qtk2_write(&out, &root));

    word_stream container = {};
    uint32_t first = qtk2_hand_over(&container, &out);
    ASSERT_LT(first + ws.word_count, container.word_count + 1);
    EXPECT_EQ(qtk2_tag("OBJC"), container.words[first - 2]);
    EXPECT_EQ(ws.word_count * 4, container.words[first - 1]);
    for (uint64_t i = 0; i < ws.word_count; ++i)
        EXPECT_EQ(ws.words[i], container.words[first + i]) << i;

    qtk2_stream in;
    std::vector<uint8_t> bytes(out.buffer, out.buffer + out.size);
    h.initReader(&in, bytes);
    qtk2_block *back = nullptr;
    ASSERT_EQ(0, qtk2_read(&in, &back)) << h.lastError();
    ASSERT_EQ(1u, back->count);
    const qtk2_cver *c = back->formats[0]->cver;
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(6u, back->formats[0]->vehw->core);
    ASSERT_EQ(1u, c->ebin_count);
    const qtk2_ebin *e = c->ebins[0];
    ASSERT_EQ(ws.word_count * 4, e->objc.length);
    EXPECT_EQ(0, memcmp(e->objc.data, ws.words, e->objc.length));
    ASSERT_NE(nullptr, e->grel);
    ASSERT_EQ(1u, e->grel->count);
    EXPECT_EQ(3u, e->grel->relos[0]->kind);
    EXPECT_EQ(12u, e->grel->relos[0]->offset);
    EXPECT_EQ(0u, e->grel->relos[0]->entry_index);
    EXPECT_EQ(1u << 16, e->fsha->flags);
}

TEST(Qtk2Builder, FirstObjectCodeWord)
{
    const uint32_t objc = qtk2_tag("OBJC");
    std::vector<uint32_t> words = {qtk2_tag("QTK2"), 40, 1, objc, 8, 0x11, 0x22};
    EXPECT_EQ(5u, qtk2_first_objc_word((const uint8_t *)words.data(), (uint32_t)words.size() * 4));
    words[3] = 0;
    EXPECT_EQ(9u, qtk2_first_objc_word((const uint8_t *)words.data(), (uint32_t)words.size() * 4));
    EXPECT_EQ(2u, qtk2_first_objc_word((const uint8_t *)&objc, 4));
    EXPECT_EQ(2u, qtk2_first_objc_word(nullptr, 0));
}

} // namespace
