// The count of independent words behind a texture word, as the encoder
// writes it: recounted over the final layout, on into the block that
// follows when nothing branches away.
#include "support/message_log.h"
#include "support/word_stream.h"
#include "late_fixture.h"
#include "stream_decoder.h"

namespace {

// Bits 56-59 of a texture word hold the count, for every texture opcode.
const uint32_t FOLLOW_BIT = 56;

struct TexFollow : late_test::LateFixture {
    std::vector<ir_block *> bb;

    // Two blocks, the first falling through into the second, on a core
    // with (or without) texture latency hiding.
    void two_blocks(bool hides_latency)
    {
        uint32_t hw = 0;
        for (const hw_core_info &row : hw_known_cores)
            if ((hw_has_feature(row.hw_id, 0) != 0) == hides_latency) {
                hw = row.hw_id;
                break;
            }
        ASSERT_NE(0u, hw);
        TearDown();
        IrFixture::SetUp();
        use_core(hw, IR_STAGE_FRAGMENT);
        bb = blocks(2);
        ASSERT_TRUE(ir_block_set_terminator(c, bb[0], IR_OP_BR, nullptr, bb[1], nullptr));
        ASSERT_TRUE(ir_block_set_return(c, bb[1], 0, nullptr));
        layout();
        ASSERT_EQ(bb[0], f->cfg->layout[0]);
    }

    instruction_word *a_word(ir_block *b, int32_t d, int32_t s)
    {
        instruction_word *w = word(b, WORD_KIND_ARITH);
        arith(w, UNIT_V0, 16, d, s, s);
        return w;
    }

    gpu_instr *tex(ir_block *b, int32_t d)
    {
        gpu_instr *t = put(word(b, WORD_KIND_TEX), UNIT_TEX, 522);
        dest(t, d, 0xF);
        src(t, 0, REG_TEMP_FIRST, 0x3);
        return t;
    }

    // Encodes the module and reads the count field of its texture word.
    uint32_t encoded_count()
    {
        cfg_renumber_words(f->cfg);
        message_log log;
        EXPECT_TRUE(message_log_init(&log, c->pool, nullptr, nullptr, 0));
        if (!codegen_emit_module(c->pool, c->module, &log)) {
            std::string text(message_log_text_size(&log), '\0');
            message_log_copy_text(&log, &text[0], text.size());
            ADD_FAILURE() << "emission failed: " << text;
            return ~0u;
        }
        EXPECT_NE(nullptr, f->code);
        if (!f->code)
            return ~0u;
        std::vector<uint32_t> code(f->code->words, f->code->words + f->code->word_count);
        std::vector<decoded_word> decoded;
        std::string error;
        EXPECT_TRUE(decode_stream(code, &decoded, &error)) << error;
        for (const decoded_word &w : decoded)
            if (w.kind == WORD_KIND_TEX)
                return (uint32_t)stream_bits(code, w.first_word * 32 + FOLLOW_BIT, 4);
        ADD_FAILURE() << "no texture word decoded";
        return ~0u;
    }
};

TEST_F(TexFollow, TheRunGoesOnIntoTheNextBlockUpToTheFirstReaderOfTheResult)
{
    // What the rescheduler saw inside the block (2) is stale: the encoder
    // counts again and continues past the fall-through.
    two_blocks(true);
    gpu_instr *t = tex(bb[0], 6);
    a_word(bb[0], 8, 3);
    a_word(bb[0], 9, 3);
    a_word(bb[1], 10, 3);
    a_word(bb[1], 11, 3);
    a_word(bb[1], 12, 6);
    a_word(bb[1], 13, 3);
    t->tex_follow_count = 2;
    EXPECT_EQ(4u, encoded_count());
}

TEST_F(TexFollow, ABranchClosingTheBlockEndsTheRun)
{
    two_blocks(true);
    tex(bb[0], 6);
    a_word(bb[0], 8, 3);
    jump(word(bb[0], WORD_KIND_ARITH), bb[1]);
    a_word(bb[1], 10, 3);
    a_word(bb[1], 11, 3);
    EXPECT_EQ(1u, encoded_count());
}

TEST_F(TexFollow, TheLastWordOfAnEndingBlockAndTheFifteenWordCapHold)
{
    struct row {
        uint32_t before_end, after_end;
        uint32_t expected;
    } rows[] = {
        {1, 3, 3},     // the ending block's last word is not counted
        {2, 0, 2},     // an empty next block adds nothing
        {0, 1, 0},     // a lone last word of the ending block
        {6, 20, 15},   // at most fifteen words in all
    };
    for (const row &r : rows) {
        SCOPED_TRACE(testing::Message() << r.before_end << " + " << r.after_end);
        two_blocks(true);
        cg_block_of(bb[1])->ends_flow = 1;
        tex(bb[0], 6);
        for (uint32_t i = 0; i < r.before_end; ++i)
            a_word(bb[0], 8 + (int32_t)(i % 8), 3);
        for (uint32_t i = 0; i < r.after_end; ++i)
            a_word(bb[1], 8 + (int32_t)(i % 8), 3);
        EXPECT_EQ(r.expected, encoded_count());
    }
}

TEST_F(TexFollow, WithoutLatencyHidingTheCountIsWrittenAsItIs)
{
    two_blocks(false);
    gpu_instr *t = tex(bb[0], 6);
    a_word(bb[0], 8, 3);
    a_word(bb[1], 10, 3);
    t->tex_follow_count = 9;
    EXPECT_EQ(9u, encoded_count());
}

} // namespace
