/*
 * Checks the cycle and register statistics on hand-built instruction words, from the cost of a
 * single word up to the printed report. Small builders make words, chain links them and block
 * wraps a chain with its terminator and successors. paths then computes the shortest and longest
 * path over the blocks, and report prints an entry into a string that is compared as text. Cycle
 * arrays are indexed by pipe in the order A, L, T.
 */
#include <cstdio>
#include <cstdlib>

#include "codegen/stats.h"
#include "emit_fixture.h"

using namespace cg_test;

namespace {

const uint32_t CORE7 = 0x70000;  // one cycle per full-width arithmetic word

class Stats : public EmitFixture {
protected:
    stats_target target = {CORE7, 0, nullptr};
    fake_node kill_node = {};

    void SetUp() override
    {
        EmitFixture::SetUp();
        target.ir = &access;
        kill_node.is_kill = 1;
    }
    // An arithmetic word writing all four lanes of r<dest> from r<a>, r<b>.
    instruction_word *arith(int32_t dest, int32_t a, int32_t b)
    {
        instruction_word *w = word(WORD_KIND_ARITH);
        gpu_instr *in = instr(16);
        in->dest_reg = dest;
        lanes(&in->dest_lanes, {0, 1, 2, 3});
        use(in->operands[0], a, SIZE_32, {0, 1, 2, 3});
        use(in->operands[1], b, SIZE_32, {0, 1, 2, 3});
        w->slot_v0 = in;
        return w;
    }
    instruction_word *load(int32_t dest)
    {
        instruction_word *w = word(WORD_KIND_LS);
        gpu_instr *in = instr(404);
        in->dest_reg = dest;
        lanes(&in->dest_lanes, {0});
        use(in->operands[0], 32, SIZE_32, {0});
        w->slot_ls0 = in;
        return w;
    }
    // The truth mask makes the kill unconditional when it is 0xFFFF; with another mask, such as
    // 0x5555, execution may continue past it.
    instruction_word *kill(uint16_t truth)
    {
        instruction_word *w = word(WORD_KIND_ARITH);
        gpu_instr *in = instr(772);
        in->branch_truth = truth;
        in->ordered_node = as_node(&kill_node);
        w->slot_branch = in;
        return w;
    }
    // Links the words through their next fields and returns the first, or null for an empty list.
    // The last word's next is left alone, so a word should belong to one chain only.
    static instruction_word *chain(std::initializer_list<instruction_word *> words)
    {
        instruction_word *prev = nullptr, *head = nullptr;
        for (instruction_word *w : words) {
            if (prev)
                prev->next = w;
            else
                head = w;
            prev = w;
        }
        return head;
    }
    // Successors of -1 mean none. The weight is the number of times the block runs, and 0 stands
    // for a loop whose trip count is unknown.
    static stats_block block(instruction_word *words, uint32_t kind, int32_t s0 = -1, int32_t s1 = -1,
                             int32_t has_value = 0, uint32_t weight = 1)
    {
        stats_block b = {};
        b.words = words;
        b.term_kind = kind;
        b.successors[0] = s0;
        b.successors[1] = s1;
        b.has_term_value = has_value;
        b.single_predecessor = -1;
        b.exec_weight = weight;
        return b;
    }
    path_cycles paths(const std::vector<stats_block> &blocks)
    {
        path_cycles p;
        EXPECT_EQ(1, stats_path_cycles(&pool, &target, blocks.data(), (uint32_t)blocks.size(), 0, &p));
        return p;
    }
    // A negative notes_callees leaves the notes out. The stream must be closed before buf and len
    // are read, because open_memstream sets them on flush or close, and the buffer is the caller's
    // to free.
    static std::string report(const stats_entry_report &e, int32_t notes_callees = -1)
    {
        char *buf = nullptr;
        size_t len = 0;
        FILE *f = open_memstream(&buf, &len);
        stats_print_entry(f, &e);
        if (notes_callees >= 0)
            stats_print_notes(f, notes_callees);
        fclose(f);
        std::string s(buf, len);
        free(buf);
        return s;
    }
};

TEST_F(Stats, PortCyclesByColumnWithoutBanks)
{
    struct port_case {
        std::vector<int> reads;
        uint32_t extra;
    } cases[] = {{{0, 4, 8}, 2}, {{0, 1, 2, 3}, 0}, {{0, 4}, 1}, {{1, 5, 9, 13, 2}, 3}};
    // Registers fall into four columns by number modulo 4, and each further read in a column costs
    // one cycle. Reads 1, 5, 9, 13 share column 1 and cost 3; register 2 is alone in its column
    // and adds nothing.
    for (const port_case &c : cases) {
        instruction_word *w = word(WORD_KIND_ARITH);
        gpu_instr *in = instr(16);
        in->dest_reg = 20;
        for (size_t i = 0; i < c.reads.size() && i < 6; ++i)
            use(in->operands[i], c.reads[i], SIZE_32, {0});
        w->slot_v0 = in;
        EXPECT_EQ(c.extra, word_port_cycles(&target, w, 24)) << c.reads[0] << "," << c.reads.size();
    }
    // Two uniform registers of one parity cost one cycle; the written
    // registers' column adds to it.
    instruction_word *w = arith(1, 22, 20);
    gpu_instr *s = instr(16);
    s->dest_reg = 5;
    w->slot_s0 = s;
    // The last argument is the first uniform register. Registers 22 and 20 are both uniform and
    // even, which costs 1, and the writes to 1 and 5 share column 1, which costs 1 more.
    EXPECT_EQ(2u, word_port_cycles(&target, w, 20));
}

TEST(PortCyclesBanked, ByPortClass)
{
    EXPECT_EQ(2u, port_cycles_banked(1u << 1, (1u << 0) | (1u << 2) | (1u << 4), 0, 2));
    EXPECT_EQ(0u, port_cycles_banked((1u << 0) | (1u << 4), 0, 0, 1));
    // Bit n of a mask is register n. In class 0, registers 0 and 8 collide while 0 and 1 do not.
    EXPECT_EQ(1u, port_cycles_banked((1u << 0) | (1u << 8), 0, 0, 0));
    EXPECT_EQ(0u, port_cycles_banked((1u << 0) | (1u << 1), 0, 0, 0));
    EXPECT_EQ(1u, port_cycles_banked(0, 0, (1u << 20) | (1u << 22), 0));
}

TEST_F(Stats, WorkRegistersStopBelowTheUniformOnes)
{
    instruction_word *w = chain({arith(0, 1, 19), load(3), arith(20, 21, 2)});
    instruction_word *heads[1] = {w};
    // Distinct registers are counted, not the highest number: 0, 1, 2, 3, 19, 20 and 21 make 7.
    // With 4 uniform registers the limit drops from 24 to 20, which takes out 20 and 21 and leaves
    // 5. The load's operand 32 is above both limits.
    EXPECT_EQ(7u, stats_work_registers(heads, 1, 0));
    EXPECT_EQ(5u, stats_work_registers(heads, 1, 4));
    float counts[3];
    stats_word_counts(heads, 1, counts);
    EXPECT_EQ(2.0f, counts[0]);
    EXPECT_EQ(1.0f, counts[1]);
    EXPECT_EQ(0.0f, counts[2]);
}

TEST_F(Stats, ReportTextOfOneEntryPoint)
{
    instruction_word *w = chain({arith(0, 1, 2), load(3), arith(0, 1, 2)});
    instruction_word *heads[1] = {w};
    stats_entry_report e = {};
    e.name = "main";
    e.work_registers = stats_work_registers(heads, 1, 2);
    e.uniform_registers = 2;
    stats_word_counts(heads, 1, e.words);
    e.paths = paths({block(w, TERM_KIND_EXIT)});
    EXPECT_EQ("\nEntry point: main\n"
              "4 work registers used, 2 uniform registers used\n"
              "\n"
              "Pipelines:                                A / L / T / Overall\n"
              "Number of instruction words emitted:      2 + 1 + 0 =  3\n"
              "Number of cycles for shortest code path:  2 / 1 / 0 =  2 (A bound)\n"
              "Number of cycles for longest code path:   2 / 1 / 0 =  2 (A bound)\n"
              "\n"
              "Note: The cycle counts do not include possible stalls due to cache misses.\n",
              report(e, 0));
}

TEST_F(Stats, PathCasesAndTheirText)
{
    struct text_case {
        const char *what;
        std::vector<stats_block> blocks;
        int32_t fragment;
        uint32_t spill;
        const char *shortest;
        const char *longest;
    };
    instruction_word *a = arith(0, 1, 2);
    instruction_word *al = chain({arith(0, 1, 2), load(3)});
    instruction_word *loop_body = chain({arith(0, 1, 2), arith(4, 5, 6)});
    instruction_word *killed = chain({arith(0, 1, 2), kill(0xFFFF), arith(0, 1, 2), arith(0, 1, 2)});
    instruction_word *cond = chain({arith(0, 1, 2), kill(0x5555), arith(0, 1, 2), arith(0, 1, 2)});
    instruction_word *tex = word(WORD_KIND_TEX);
    tex->slot_tex = instr(0x0CAFE004);
    // The expected cycles follow from the word counts. The loop costs 1 + 2 + 1 = 4 with one trip
    // and 1 + 8 * 2 + 1 = 18 with eight. The branch costs 1 + 1 or 1 + 2. A kill ends the path
    // after its own word, at 2 of 4, and a conditional one does so only on the shortest path. A
    // fragment entry is charged at least one A cycle, hence A/T for a lone texture word.
    std::vector<text_case> cases = {
        {"two pipes bound", {block(al, TERM_KIND_EXIT)}, 0, 0, " 1 / 1 / 0 =  1 (A/L bound)\n",
         " 1 / 1 / 0 =  1 (A/L bound)\n"},
        {"fragment without arithmetic", {block(tex, TERM_KIND_EXIT)}, 1, 0, " 1 / 0 / 1 =  1 (A/T bound)\n",
         " 1 / 0 / 1 =  1 (A/T bound)\n"},
        {"loop of unknown count",
         {block(a, TERM_KIND_JUMP, 1), block(loop_body, TERM_KIND_BRD, 2, 1, 1, 0), block(a, TERM_KIND_EXIT)}, 0, 1,
         " 4 / 0 / 0 =  4 (A bound)\n", "unknown (the shader contains loops)\n"},
        {"loop of eight trips",
         {block(a, TERM_KIND_JUMP, 1), block(loop_body, TERM_KIND_BRD, 2, 1, 1, 8), block(a, TERM_KIND_EXIT)}, 0, 0,
         "18 / 0 / 0 = 18 (A bound)\n", "18 / 0 / 0 = 18 (A bound)\n"},
        {"branch to one of two exits",
         {block(a, TERM_KIND_BRD, 1, 2, 1), block(loop_body, TERM_KIND_EXIT), block(a, TERM_KIND_EXIT)}, 0, 0,
         " 2 / 0 / 0 =  2 (A bound)\n", " 3 / 0 / 0 =  3 (A bound)\n"},
        {"unconditional kill", {block(killed, TERM_KIND_EXIT)}, 0, 0, " 2 / 0 / 0 =  2 (A bound)\n",
         " 2 / 0 / 0 =  2 (A bound)\n"},
        {"conditional kill", {block(cond, TERM_KIND_EXIT)}, 0, 0, " 2 / 0 / 0 =  2 (A bound)\n",
         " 4 / 0 / 0 =  4 (A bound)\n"},
    };
    for (const text_case &c : cases) {
        SCOPED_TRACE(c.what);
        stats_entry_report e = {};
        e.name = "f";
        e.spill_weight = c.spill;
        e.fragment_like = c.fragment;
        e.paths = paths(c.blocks);
        std::string text = report(e);
        EXPECT_NE(std::string::npos, text.find(std::string("shortest code path: ") + c.shortest)) << text;
        EXPECT_NE(std::string::npos, text.find(std::string("longest code path:  ") + c.longest)) << text;
        // The entry is zeroed apart from the fields set above, so both register counts print as 0
        // and the spilling text must appear exactly when the weight is not 0.
        EXPECT_EQ(c.spill != 0, text.find("0 work registers used (with spilling), 0 uniform") != std::string::npos);
    }
}

TEST_F(Stats, CallsMakeBothPathsUnknown)
{
    instruction_word *a = arith(0, 1, 2);
    stats_entry_report e = {};
    e.name = "main";
    e.paths = paths({block(a, TERM_KIND_CALL, 1), block(a, TERM_KIND_EXIT)});
    // A value of -1 in the first element marks the whole path as unknown, and the report prints a
    // reason in place of numbers.
    EXPECT_EQ(-1.0f, e.paths.shortest[0]);
    EXPECT_EQ(-1.0f, e.paths.longest[0]);
    std::string text = report(e, 1);
    EXPECT_NE(std::string::npos,
              text.find("shortest code path: unknown (the shader contains printf calls)\n"
                        "Number of cycles for longest code path:  unknown (the shader contains printf calls)\n"));
    EXPECT_NE(std::string::npos,
              text.find("Note: Instruction words emitted for printf are not included in the counts.\n"));
}

TEST_F(Stats, LoadStorePairsCostOneCycleWhenTheyShareAWord)
{
    fake_symbol stack = {};
    instruction_word *w = word(WORD_KIND_LS);
    gpu_instr *a = instr(392), *b = instr(392);
    for (gpu_instr *in : {a, b}) {
        lanes(&in->dest_lanes, {0});
        use(in->operands[0], 33, SIZE_32, {0});
        in->operands[0].base_symbol = as_symbol(&stack);
    }
    a->dest_reg = 1;
    b->dest_reg = 2;
    b->operands[0].const_offset = 4;
    w->slot_ls0 = a;
    w->slot_ls1 = b;
    EXPECT_EQ(1.0f, paths({block(w, TERM_KIND_EXIT)}).longest[1]);
    // Destinations of one column cannot share the word, and add a cycle.
    b->dest_reg = 5;
    // Register 5 is in column 1 like register 1, so the pair costs 1 + 1 for the two instructions
    // and 1 for the column clash.
    EXPECT_EQ(3.0f, paths({block(w, TERM_KIND_EXIT)}).longest[1]);
    // One writing what the other reads is not paired.
    b->dest_reg = 2;
    b->operands[0].reg = 1;
    EXPECT_TRUE(instr_conflict(a, b));
    EXPECT_EQ(1.0f, ls_instr_cost(&target, a));
    // Restoring destination 2 removes the column clash, but b now reads register 1, which a
    // writes, so each is charged its own cycle: 1 + 1 = 2.
    EXPECT_EQ(2.0f, paths({block(w, TERM_KIND_EXIT)}).longest[1]);
}

TEST_F(Stats, CollectedRecordRaisesFragmentArithmetic)
{
    stats_entry_report e = {};
    e.work_registers = 3;
    e.uniform_registers = 2;
    e.spill_weight = 5;
    e.words[1] = 4;
    e.paths.shortest[1] = 2;
    e.paths.longest[1] = 4;
    e.fragment_like = 1;
    shader_statistics s;
    stats_fill_record(&e, &s);
    EXPECT_EQ(3, s.work_registers);
    EXPECT_EQ(2, s.uniform_registers);
    EXPECT_EQ(5, s.spilling);
    // Three values per pipe: words, shortest, longest. For a fragment entry the two A path values
    // rise from 0 to 1 while the A word count stays 0; the L values 4, 2, 4 are copied unchanged.
    const float want[9] = {0, 1, 1, 4, 2, 4, 0, 0, 0};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(want[i], s.cycles[i]) << i;
    static_assert(sizeof(shader_statistics) == 48, "twelve 4-byte fields");
}

} // namespace
