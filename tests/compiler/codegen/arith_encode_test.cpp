/*
 * These tests build arithmetic words by hand, encode them into a stream of 32-bit units and read
 * the bits back, either as raw words or as the fields returned by decode(). A word's size tag is
 * also stored in the header of the word before it, so the order of encode calls matters and
 * several tests encode a leading word just to hold that link. Branch tests that need real offsets
 * must assign positions, then encode, then patch. The stream and message log belong to the
 * fixture, so tests that loop over cases rewind the stream or compare log counts relative to the
 * case before.
 */
#include <random>

#include "emit_fixture.h"

using namespace cg_test;

namespace {

// Returns the lowest lane in use. An entirely unused mask also gives 0, so callers must know that
// the instruction writes some lane; the scalars of the random test do.
uint32_t first_index(const swizzle_mask &m)
{
    for (uint32_t i = 0; i < 16; ++i)
        if (m.lanes[i] != SWIZZLE_UNUSED)
            return i;
    return 0;
}

// Builders for instructions and the words that hold them. A null slot means that the unit is
// absent from the word, so a test names just the units it wants to see encoded.
class ArithEncode : public EmitFixture {
protected:
    // A 32-bit vector operation r<dest>.xyzw = op(r<a>.<sa>, r<b>.<sb>).
    gpu_instr *vec(int32_t opcode, int32_t dest, int32_t a, std::initializer_list<int> sa, int32_t b,
                   std::initializer_list<int> sb)
    {
        gpu_instr *in = instr(opcode);
        in->dest_reg = dest;
        lanes(&in->dest_lanes, {0, 1, 2, 3});
        use(in->operands[0], a, SIZE_32, sa);
        // Passing -100 leaves the second operand as instr() made it, which lets an inline constant
        // take its place in the encoding.
        if (b != -100)
            use(in->operands[1], b, SIZE_32, sb);
        return in;
    }
    // A negative dest_lane leaves every destination lane unused, for a scalar that writes no
    // register. Otherwise the lane number is stored at its own index: dest_lane 2 sets lanes[2] =
    // 2.
    gpu_instr *scalar(int32_t opcode, int32_t dest, int32_t dest_lane, int32_t a, int a_lane, int32_t b, int b_lane)
    {
        gpu_instr *in = instr(opcode);
        in->dest_reg = dest;
        swizzle_fill_unused(&in->dest_lanes);
        if (dest_lane >= 0)
            in->dest_lanes.lanes[dest_lane] = (uint8_t)dest_lane;
        use(in->operands[0], a, SIZE_32, {a_lane});
        use(in->operands[1], b, SIZE_32, {b_lane});
        return in;
    }
    instruction_word *arith(gpu_instr *v0, gpu_instr *s0 = nullptr, gpu_instr *v1 = nullptr,
                            gpu_instr *s1 = nullptr, gpu_instr *lut = nullptr, gpu_instr *branch = nullptr)
    {
        instruction_word *w = word(WORD_KIND_ARITH);
        w->slot_v0 = v0;
        w->slot_s0 = s0;
        w->slot_v1 = v1;
        w->slot_s1 = s1;
        w->slot_lut = lut;
        w->slot_branch = branch;
        return w;
    }
    // The truth argument is a 16-bit table: 0xFFFF means always taken, 0x5555 and 0xAAAA still fit
    // the compact form, and 0x8888 depends on two inputs and does not.
    gpu_instr *branch(int32_t opcode, uint16_t truth, int32_t sub_kind)
    {
        gpu_instr *b = instr(opcode);
        b->branch_truth = truth;
        b->sub_kind = sub_kind;
        return b;
    }
};

// Pins the exact bits of one word, so a change that the encoder and the decoder share is still
// noticed. The low digit 8 of the first value is the tag of a one-quad word, 1 + 7, and
// encoded_size counts 32-bit units, four to a quad.
TEST_F(ArithEncode, VectorAddGoldenWords)
{
    // r3.xyzw = fadd(r1.xyzw, r2.xxxx)
    instruction_word *w = arith(vec(16, 3, 1, {0, 1, 2, 3}, 2, {0, 0, 0, 0}));
    ASSERT_EQ(1, encode_word(&st, w));
    EXPECT_EQ((std::vector<uint32_t>{0x00020008u, 0x02100C41u, 0xFF200072u, 0u}), words());
    EXPECT_EQ(0, w->stream_offset);
    EXPECT_EQ(4, w->encoded_size);
}

// One word layout. const_mask goes straight into consts.used_mask, and quads is the size expected
// both from the prediction and from the encoded stream.
struct size_case {
    const char *name;
    bool vectors, scalars, branch;
    uint32_t const_mask;
    uint32_t quads;
};

class ArithWordSize : public ArithEncode, public ::testing::WithParamInterface<size_case> {};

// The prediction of word_size_quads, the number of units written and the tag must agree on one
// size. For the three-quad word the encoder writes 4 * 3 = 12 units and the tag is 3 + 7 = 10,
// which the preceding word must repeat as its next tag.
TEST_P(ArithWordSize, EncodedQuadsMatchPredictionAndTag)
{
    const size_case &c = GetParam();
    instruction_word *w = word(WORD_KIND_ARITH);
    if (c.vectors) {
        w->slot_v0 = vec(16, 1, 2, {0, 1, 2, 3}, 3, {0, 1, 2, 3});
        w->slot_v1 = vec(16, 4, 5, {0, 1, 2, 3}, 6, {0, 1, 2, 3});
        w->slot_lut = vec(240, 7, 8, {0, 1, 2, 3}, -100, {});
    }
    if (c.scalars) {
        w->slot_s0 = scalar(16, 9, 0, 10, 0, 11, 1);
        w->slot_s1 = scalar(16, 12, 1, 13, 2, 14, 3);
    }
    if (c.branch) {
        // Truth over two inputs forces the 48-bit form.
        w->slot_branch = branch(770, 0x8888, 0);
    }
    w->consts.used_mask = c.const_mask;
    // Gives the halfwords distinct values, 0x1111 up to 0x8888, so one that lands in the wrong
    // place cannot compare equal by accident.
    for (uint32_t j = 0; j < 8; ++j)
        w->consts.halves[j] = (uint16_t)(0x1111 * (j + 1));
    EXPECT_EQ(c.quads, word_size_quads(w));
    // A word before it, so that a word of constants alone still has a
    // header to carry its predecessor's link.
    ASSERT_EQ(1, encode_word(&st, arith(vec(16, 1, 2, {0, 1, 2, 3}, 3, {0, 1, 2, 3}))));
    ASSERT_EQ(1, encode_word(&st, w));
    EXPECT_EQ((int64_t)(4 * c.quads), w->encoded_size);
    std::vector<decoded_word> d = decode();
    ASSERT_EQ(2u, d.size());
    EXPECT_EQ(c.quads + 7, d[1].tag);
    EXPECT_EQ(d[1].tag, d[0].next_tag);
    // Constants are packed against the end of the last quad, hence the start at 8 - n. With n = 1
    // just halfword 7 is compared, and with n = 0 the loop does not run.
    uint32_t n = constant_halfword_count(c.const_mask);
    for (uint32_t j = 8 - n; j < 8; ++j)
        EXPECT_EQ(w->consts.halves[j], d[1].last_quad_halves[j]) << "halfword " << j;
}

// Eight constant halfwords are 16 bytes, a whole quad: they raise the full word from 3 quads to 4,
// and alone they need a second quad beside the header. A single constant still fits into the
// header's quad.
INSTANTIATE_TEST_SUITE_P(Cases, ArithWordSize,
                         ::testing::Values(size_case{"only_one_constant", false, false, false, 0x80, 1},
                                           size_case{"eight_constants", false, false, false, 0x01, 2},
                                           size_case{"full_word", true, true, true, 0, 3},
                                           size_case{"full_word_with_constants", true, true, true, 0x01, 4},
                                           size_case{"vectors_and_constants", true, false, false, 0x10, 3}),
                         [](const ::testing::TestParamInfo<size_case> &i) { return std::string(i.param.name); });

// With no contents and no earlier header to update, encode_word succeeds yet emits nothing.
// Callers must accept a successful word of size 0.
TEST_F(ArithEncode, EmptyWordWithoutPredecessorWritesNothing)
{
    instruction_word *w = word(WORD_KIND_ARITH);
    ASSERT_EQ(1, encode_word(&st, w));
    EXPECT_EQ(0u, ws.word_count);
    EXPECT_EQ(0, w->encoded_size);
    // The next word does not write its tag into the missing word.
    ASSERT_EQ(1, encode_word(&st, arith(vec(16, 1, 2, {0, 1, 2, 3}, 3, {0, 1, 2, 3}))));
    EXPECT_EQ(0u, (words()[0] >> 4) & 15);
}

TEST_F(ArithEncode, UnusedSecondSourceTakesTheInlineConstant)
{
    gpu_instr *in = vec(16, 1, 2, {0, 1, 2, 3}, -100, {});
    in->inline_constant = 0xABCD;
    // The 16-bit constant is split over three fields: 0xABCD gives 21 in the five source1 bits, 3
    // in bits 8 to 10 and 0xCD in the low byte. Put together, 21 * 2048 + 3 * 256 + 205 is 0xABCD
    // again.
    ASSERT_EQ(1, encode_word(&st, arith(in)));
    decoded_unit u = decode()[0].units[0];
    EXPECT_EQ(1u, u.regs.inline_flag);
    EXPECT_EQ(0xABCDu >> 11, u.regs.source1);
    EXPECT_EQ((0xABCDu >> 8) & 7, u.inline_bits_8_10);
    EXPECT_EQ(0xCDu, u.inline_bits_0_7);
}

struct half_case {
    std::vector<int> lanes;
    uint32_t mode;
    uint32_t swizzle;
};

TEST_F(ArithEncode, SixteenBitSourcesPickHalvesByMode)
{
    // The mode says which 64-bit half feeds each group of four lanes: 0 is low then high, 3 is
    // high then low, 1 is low twice and 2 is high twice. The swizzle keeps each lane modulo 4 in
    // two bits, so 7,6,5,4 becomes 3,2,1,0 and packs to 3 + 8 + 16 = 0x1B.
    const half_case cases[] = {
        {{0, 1, 2, 3, 4, 5, 6, 7}, 0, 0xE4},
        {{4, 5, 6, 7, 0, 1, 2, 3}, 3, 0xE4},
        {{0, 1, 2, 3, 0, 1, 2, 3}, 1, 0xE4},
        {{7, 6, 5, 4, 7, 6, 5, 4}, 2, 0x1B},
    };
    for (const half_case &c : cases) {
        // Rewinds the stream so that this case's word is the one decode()[0] reads, and clears the
        // header bits left in the first unit by the case before.
        ws.word_count = 0;
        ws.bit_offset = 0;
        ws.words[0] = 0;
        gpu_instr *in = instr(16, SIZE_16);
        in->dest_reg = 1;
        lanes(&in->dest_lanes, {0, 1, 2, 3, 4, 5, 6, 7});
        in->operands[0].used = 1;
        in->operands[0].reg = 2;
        in->operands[0].size = SIZE_16;
        swizzle_fill_unused(&in->operands[0].swizzle);
        for (size_t i = 0; i < c.lanes.size(); ++i)
            in->operands[0].swizzle.lanes[i] = (uint8_t)c.lanes[i];
        ASSERT_EQ(1, encode_word(&st, arith(in)));
        decoded_unit u = decode()[0].units[0];
        EXPECT_EQ(c.mode, u.sources[0].mode) << c.lanes[0];
        EXPECT_EQ(c.swizzle, u.sources[0].swizzle) << c.lanes[0];
    }
}

// A scalar may lack a destination register, unlike a vector, for which REG_NONE is refused in the
// test below. The encoding then holds fixed values in the register and component fields instead of
// a real target.
TEST_F(ArithEncode, ScalarWithoutDestinationWritesCode31Component6)
{
    gpu_instr *s = scalar(16, REG_NONE, -1, 4, 1, 5, 2);
    ASSERT_EQ(1, encode_word(&st, arith(nullptr, s)));
    decoded_unit u = decode()[0].units[1];
    ASSERT_TRUE(u.present);
    EXPECT_EQ(31u, u.regs.dest);
    EXPECT_EQ(6u, u.component);
    EXPECT_EQ(4u, u.regs.source0);
    EXPECT_EQ(5u, u.regs.source1);
    // 32-bit operands count their lane in 16-bit halves.
    EXPECT_EQ(2u, u.scalar_sources[0] >> 3);
    EXPECT_EQ(4u, u.scalar_sources[1] >> 3);
}

// Register numbers the five-bit fields cannot hold are refused as an
// internal error instead of being written as register 0.
TEST_F(ArithEncode, UnencodableRegistersFailWithAnInternalError)
{
    struct bad {
        const char *what;
        int32_t dest, source;
        bool vector;
    } cases[] = {
        {"vector destination none", REG_NONE, 1, true},
        {"vector destination constant block", 26, 1, true},
        {"vector source temporary", 2, 32, true},
        {"vector source address register", 2, 50, true},
        {"scalar destination read-back temporary", 38, 1, false},
        {"scalar source out of range", 2, 30, false},
    };
    for (const bad &c : cases) {
        SCOPED_TRACE(c.what);
        // The log is shared by the cases, so the count is taken before encoding and must rise by
        // exactly one. The other operand uses register 3, which is encodable, so the register
        // under test is the one that causes the refusal.
        int32_t errors = message_log_error_count(&log);
        gpu_instr *in = c.vector ? vec(16, c.dest, c.source, {0, 1, 2, 3}, 3, {0, 1, 2, 3})
                                 : scalar(16, c.dest, 0, c.source, 0, 3, 0);
        instruction_word *w = c.vector ? arith(in) : arith(nullptr, in);
        EXPECT_EQ(0, encode_word(&st, w));
        EXPECT_EQ(errors + 1, message_log_error_count(&log));
        EXPECT_EQ(1, log.internal_errors > 0);
        EXPECT_NE(std::string::npos, log_text().find("F0002"));
    }
}

TEST_F(ArithEncode, BranchFormFollowsDistanceAndTruth)
{
    // Word A branches to word B; the distance in quads decides the form.
    for (int64_t gap : {0, 63, 64}) {
        SCOPED_TRACE(gap);
        ws.word_count = 0;
        ws.bit_offset = 0;
        ws.words[0] = 0;
        gpu_instr *b = branch(770, 0x5555, 1);
        instruction_word *a = arith(nullptr, nullptr, nullptr, nullptr, nullptr, b);
        instruction_word *t = arith(vec(16, 1, 2, {0, 1, 2, 3}, 3, {0, 1, 2, 3}));
        a->quad_position = 0;
        // Word A holds a lone branch and takes one quad, and distances count from its end, so a
        // target at 1 + gap is gap quads away. The compact offset has seven signed bits: 63 is its
        // largest value and 64 needs the long form.
        t->quad_position = 1 + gap;
        module.targets = {{b, t}};
        ASSERT_EQ(1, encode_word(&st, a));
        EXPECT_EQ(gap < 64, decode()[0].branch.compact);
    }
}

TEST_F(ArithEncode, BranchOffsetsAndTargetTagsArePatched)
{
    // w0: V0; w1: always-taken 770 back to w0; w2: conditional 770 to w1.
    instruction_word *w0 = arith(vec(16, 1, 2, {0, 1, 2, 3}, 3, {0, 1, 2, 3}));
    gpu_instr *back = branch(770, 0xFFFF, 0);
    instruction_word *w1 = arith(vec(16, 4, 5, {0, 1, 2, 3}, 6, {0, 1, 2, 3}), nullptr, nullptr, nullptr, nullptr, back);
    gpu_instr *fwd = branch(770, 0xAAAA, 1);
    instruction_word *w2 = arith(nullptr, nullptr, nullptr, nullptr, nullptr, fwd);
    gpu_instr *self = branch(770, 0xFFFF, 0);
    instruction_word *w3 = arith(vec(16, 7, 8, {0, 1, 2, 3}, 9, {0, 1, 2, 3}), nullptr, nullptr, nullptr, nullptr, self);
    w0->next = w1;
    w1->next = w2;
    w2->next = w3;
    module.targets = {{back, w0}, {fwd, w1}, {self, w3}};
    instruction_word *heads[1] = {w0};
    emit_blocks blocks = {heads, 1};
    // Positions must exist before encoding because the distance chooses the branch form, and with
    // it the size of the word. Patching comes last, as it fills offsets and target tags into words
    // that are already in the stream.
    assign_word_positions(&st, blocks);
    ASSERT_EQ(1, encode_function_words(&st, blocks));
    patch_branch_offsets(&st, blocks);
    std::vector<decoded_word> d = decode();
    ASSERT_EQ(4u, d.size());
    EXPECT_EQ("", check_stream_invariants(d, {}));
    // 770 always taken is written as branch op 1, offset at bits 9-15.
    EXPECT_EQ(1u, d[1].branch.op);
    EXPECT_TRUE(d[1].branch.compact);
    // Offsets are measured from the end of the branching word, so a jump back to the start of w0
    // has to cross both w1 and w0.
    EXPECT_EQ(-(int32_t)(d[0].quads + d[1].quads), d[1].branch.offset);
    EXPECT_EQ(d[0].tag, d[1].branch.target_tag);
    EXPECT_EQ(2u, d[2].branch.op);
    EXPECT_EQ(-(int32_t)(d[1].quads + d[2].quads), d[2].branch.offset);
    // A branch to the start of its own word goes back by its own size.
    EXPECT_EQ(-(int32_t)d[3].quads, d[3].branch.offset);
    EXPECT_EQ(0u, d[3].next_tag);
}

TEST_F(ArithEncode, KillBranchCarriesItsArguments)
{
    fake_node kill = {};
    kill.is_kill = 1;
    gpu_instr *k = branch(772, 0x5555, 0);
    k->ordered_node = as_node(&kill);
    k->kill_args[0] = 0x33333333;
    k->kill_args[1] = 0x55555555;
    ASSERT_EQ(1, encode_word(&st, arith(nullptr, nullptr, nullptr, nullptr, nullptr, k)));
    decoded_branch b = decode()[0].branch;
    ASSERT_TRUE(b.compact);
    EXPECT_EQ(4u, b.op);
    EXPECT_EQ(3u, (b.raw >> 3) & 15);
    EXPECT_EQ(2u, (b.raw >> 7) & 3);
    EXPECT_EQ(5u, (b.raw >> 9) & 15);
    EXPECT_EQ(1u, (b.raw >> 14) & 3);

    // Arguments that are not one repeated nibble need the 48-bit form.
    ws.word_count = 0;
    ws.bit_offset = 0;
    ws.words[0] = 0;
    // 0x12121212 repeats a byte but not a nibble, so it cannot use the four-bit argument field.
    // The long form stores the bytes 0x12 and 0x55 instead, eight bits each.
    k->kill_args[0] = 0x12121212;
    ASSERT_EQ(1, encode_word(&st, arith(nullptr, nullptr, nullptr, nullptr, nullptr, k)));
    b = decode()[0].branch;
    ASSERT_FALSE(b.compact);
    EXPECT_EQ(0u, (b.raw >> 3) & 3);      // both are repeated bytes
    EXPECT_EQ(0x12u, (b.raw >> 9) & 0xFF);
    EXPECT_EQ(0x55u, (b.raw >> 17) & 0xFF);
    EXPECT_EQ(0x5555u, (b.raw >> 32) & 0xFFFF);
}

TEST_F(ArithEncode, WriteoutTagsCarryBit2UnderFeature18)
{
    // The feature adds 4 to the tag of a word with a writeout branch. Plain tags run from 8 to 11
    // for one to four quads and have bit 2 clear, so the sum sets that bit without disturbing the
    // size. The link in the preceding word has to carry the same changed tag.
    st.hw_features = 1u << HW_FEATURE_WRITEOUT_TAG;
    gpu_instr *wo = branch(775, 0xFFFF, 1);
    instruction_word *a = arith(vec(16, 1, 2, {0, 1, 2, 3}, 3, {0, 1, 2, 3}));
    instruction_word *b = arith(vec(16, 1, 2, {0, 1, 2, 3}, 3, {0, 1, 2, 3}), nullptr, nullptr, nullptr, nullptr, wo);
    ASSERT_EQ(1, encode_word(&st, a));
    ASSERT_EQ(1, encode_word(&st, b));
    std::vector<decoded_word> d = decode();
    ASSERT_EQ(2u, d.size());
    EXPECT_EQ(d[1].quads + 7 + 4, d[1].tag);
    EXPECT_EQ(d[1].tag, d[0].next_tag);
}

// Random words survive encoding: every register, opcode, lane and constant
// comes back from the decoded stream, and the tag chain holds.
TEST_F(ArithEncode, RandomWordsDecodeToTheirFields)
{
    // A fixed seed gives the same sequence of words on each run, so the index in a failure trace
    // can be reproduced.
    std::mt19937 rng(1234);
    auto pick = [&](uint32_t n) { return (uint32_t)(rng() % n); };
    const int32_t vector_ops[] = {16, 40, 64, 112, 20};
    const int32_t scalar_ops[] = {16, 17, 18, 52};
    std::vector<instruction_word *> list;
    std::vector<bool> ends;
    for (int n = 0; n < 200; ++n) {
        instruction_word *w = word(WORD_KIND_ARITH);
        gpu_instr **vs[3] = {&w->slot_v0, &w->slot_v1, &w->slot_lut};
        gpu_instr **ss[2] = {&w->slot_s0, &w->slot_s1};
        for (gpu_instr **slot : vs)
            if (pick(2)) {
                int sa[4], sb[4];
                for (int i = 0; i < 4; ++i) {
                    sa[i] = (int)pick(4);
                    sb[i] = (int)pick(4);
                }
                *slot = vec(slot == &w->slot_lut ? 240 : vector_ops[pick(5)], (int32_t)pick(24), (int32_t)pick(26),
                            {sa[0], sa[1], sa[2], sa[3]}, (int32_t)pick(26), {sb[0], sb[1], sb[2], sb[3]});
            }
        for (gpu_instr **slot : ss)
            if (pick(2))
                *slot = scalar(scalar_ops[pick(4)], (int32_t)pick(24), (int)pick(4), (int32_t)pick(26), (int)pick(4),
                               (int32_t)pick(26), (int)pick(4));
        w->consts.used_mask = pick(256);
        for (uint16_t &h : w->consts.halves)
            h = (uint16_t)rng();
        w->ends_block = pick(8) == 0;
        // An empty word that ends no block gets a scalar, so the list and the decoded stream can
        // be matched one to one by index.
        if (word_is_empty(w) && !w->ends_block)
            w->slot_s0 = scalar(16, 1, 0, 2, 0, 3, 0);
        if (!list.empty())
            list.back()->next = w;
        list.push_back(w);
        ends.push_back(w->ends_block != 0);
    }
    instruction_word *heads[1] = {list[0]};
    ASSERT_EQ(1, encode_function_words(&st, {heads, 1}));
    std::vector<decoded_word> d = decode();
    ASSERT_EQ(list.size(), d.size());
    EXPECT_EQ("", check_stream_invariants(d, ends));
    for (size_t n = 0; n < list.size(); ++n) {
        SCOPED_TRACE(n);
        instruction_word *w = list[n];
        EXPECT_EQ((uint64_t)w->stream_offset, d[n].first_word);
        // The predicted size is an upper bound for these random words, whereas ArithWordSize asks
        // for equality on its chosen layouts.
        EXPECT_EQ(word_size_quads(w) >= d[n].quads, true);
        // This order has to match the decoder's units array, where index 0 is V0 and index 1 is
        // S0.
        gpu_instr *slots[5] = {w->slot_v0, w->slot_s0, w->slot_v1, w->slot_s1, w->slot_lut};
        for (int u = 0; u < 5; ++u) {
            const decoded_unit &x = d[n].units[u];
            ASSERT_EQ(slots[u] != nullptr, x.present);
            if (!slots[u])
                continue;
            const gpu_instr *in = slots[u];
            EXPECT_EQ((uint32_t)in->opcode & 0xFF, x.opcode_low);
            EXPECT_EQ((uint32_t)in->dest_reg, x.regs.dest);
            EXPECT_EQ((uint32_t)in->operands[0].reg, x.regs.source0);
            EXPECT_EQ((uint32_t)in->operands[1].reg, x.regs.source1);
            if (x.vector) {
                for (int k = 0; k < 2; ++k) {
                    const uint8_t *l = in->operands[k].swizzle.lanes;
                    EXPECT_EQ((uint32_t)(l[0] | l[1] << 2 | l[2] << 4 | l[3] << 6), x.sources[k].swizzle);
                }
                // Four 32-bit lanes take two mask bits each, one per 16-bit half, so a full xyzw
                // write is 0xFF.
                EXPECT_EQ(0xFFu, x.write_mask);
                EXPECT_EQ(2u, x.dest_mode);
            } else {
                // Scalar components are also counted in 16-bit halves: lane 3 of a 32-bit register
                // is component 6.
                EXPECT_EQ(first_index(in->dest_lanes) * 2, x.component);
                EXPECT_EQ((uint32_t)in->operands[0].swizzle.lanes[0] * 2, x.scalar_sources[0] >> 3);
                EXPECT_EQ((uint32_t)in->operands[1].swizzle.lanes[0] * 2, x.scalar_sources[1] >> 3);
            }
        }
        uint32_t count = constant_halfword_count(w->consts.used_mask);
        for (uint32_t j = 8 - count; j < 8; ++j)
            EXPECT_EQ(w->consts.halves[j], d[n].last_quad_halves[j]);
    }
}

} // namespace
