// Load/store pairing: the neighbours found before register allocation,
// their merge after it, empty load/store words and the two-word texture
// operation.
#include <map>

#include "late_fixture.h"

namespace {

using late_test::LateFixture;

struct Pairing : LateFixture {
    ir_block *b = nullptr;

    void SetUp() override
    {
        LateFixture::SetUp();
        b = single_block();
    }

    // An IR value for the tests that look at values before allocation.
    ir_node *value()
    {
        return f32(b, 1.0f);
    }

    void number()
    {
        cfg_renumber_words(f->cfg);
    }
};

TEST_F(Pairing, AdjacentPairableWordsAreOnlyMarked)
{
    instruction_word *w0 = word(b, WORD_KIND_LS), *w1 = word(b, WORD_KIND_LS);
    gpu_instr *a = load(w0, 0, 0), *c2 = load(w1, 1, 16);
    number();
    ASSERT_EQ(1, run(cg_pass_reorder));
    EXPECT_EQ(1, a->pair_mark);
    EXPECT_EQ(2, c2->pair_mark);
    EXPECT_EQ((std::vector<instruction_word *>{w0, w1}), words_of(b));
}

TEST_F(Pairing, TheSecondClimbsOverTheBlockingWordOnlyWithinTheDistance)
{
    // A's value is read by X, so A cannot go down; B has to climb over
    // X and the filler words, at most six words (eleven for classes 2, 3).
    struct row {
        uint32_t fillers;
        int32_t second_opcode;
        bool paired;
    } rows[] = {{5, 404, true}, {6, 404, false}, {10, 410, true}, {11, 410, false}};
    for (const row &r : rows) {
        SCOPED_TRACE(r.fillers);
        TearDown();
        SetUp();
        instruction_word *wa = word(b, WORD_KIND_LS);
        gpu_instr *a = load(wa, 0, 0);
        a->node = value();
        instruction_word *x = word(b, WORD_KIND_ARITH);
        gpu_instr *reader = arith(x, UNIT_V0, 16, 2, 0, 0);
        reader->operands[0].value = a->node;
        for (uint32_t i = 0; i < r.fillers; ++i)
            arith(word(b, WORD_KIND_ARITH), UNIT_V1, 16, 4, 3, 3);
        instruction_word *wb = word(b, WORD_KIND_LS);
        gpu_instr *second = load(wb, 1, 16, r.second_opcode);
        second->node = value();
        number();
        ASSERT_EQ(1, run(cg_pass_reorder));
        std::vector<instruction_word *> order = words_of(b);
        if (r.paired) {
            EXPECT_EQ(wa, order[0]);
            EXPECT_EQ(wb, order[1]);
            EXPECT_EQ(x, order[2]);
            EXPECT_EQ(1, a->pair_mark);
            EXPECT_EQ(2, second->pair_mark);
            check_words();
        } else {
            EXPECT_EQ(wb, order.back());
            EXPECT_EQ(0, a->pair_mark);
            EXPECT_EQ(0, second->pair_mark);
        }
    }
}

TEST_F(Pairing, TheFirstSinksToTheSecondWhenNothingReadsIt)
{
    instruction_word *wa = word(b, WORD_KIND_LS);
    load(wa, 0, 0);
    instruction_word *x = word(b, WORD_KIND_ARITH);
    arith(x, UNIT_V0, 16, 2, 3, 3);
    instruction_word *wb = word(b, WORD_KIND_LS);
    load(wb, 1, 16);
    number();
    ASSERT_EQ(1, run(cg_pass_reorder));
    EXPECT_EQ((std::vector<instruction_word *>{x, wa, wb}), words_of(b));
}

TEST_F(Pairing, ADiscardKeepsTheLowerWordBelowIt)
{
    instruction_word *wa = word(b, WORD_KIND_LS);
    gpu_instr *a = load(wa, 0, 0);
    a->node = value();
    instruction_word *x = word(b, WORD_KIND_ARITH);
    arith(x, UNIT_V0, 16, 2, 0, 0)->operands[0].value = a->node;
    instruction_word *d = word(b, WORD_KIND_ARITH);
    put(d, UNIT_BRANCH, 772);
    instruction_word *wb = word(b, WORD_KIND_LS);
    gpu_instr *second = load(wb, 1, 16);
    number();
    ASSERT_EQ(1, run(cg_pass_reorder));
    EXPECT_EQ((std::vector<instruction_word *>{wa, x, d, wb}), words_of(b));
    EXPECT_EQ(0, second->pair_mark);
}

TEST_F(Pairing, LiveLanesOfTheSpecialRegistersAreNotedAboveTheirReader)
{
    ir_node *v = value();
    node_annot *an = node_annot_attach(c->pool, v);
    an->flags = ANNOT_INITIALISED | ANNOT_FIXED_REGISTER | (33 << ANNOT_REGISTER_SHIFT);
    memset(an->lane_map, 255, 16);
    an->lane_map[0] = 1;
    instruction_word *top = word(b, WORD_KIND_ARITH), *reader = word(b, WORD_KIND_ARITH);
    arith(top, UNIT_V0, 16, 2, 3, 3);
    gpu_instr *r = arith(reader, UNIT_V0, 16, 4, REG_NONE, REG_NONE, 1);
    r->operands[0].used = 1;
    r->operands[0].value = v;
    r->operands[0].size = SIZE_32;
    swizzle_fill_unused(&r->operands[0].swizzle);
    r->operands[0].swizzle.lanes[0] = 0;
    number();
    ASSERT_EQ(1, run(cg_pass_reorder));
    EXPECT_EQ(0u, reader->held_temps[0] | reader->held_temps[1]);
    EXPECT_EQ(0u, top->held_temps[0]);
    EXPECT_EQ(0x2u, top->held_temps[1]) << "component 1 of register 33";
    EXPECT_EQ(0x2u << 16, top->held_temps_initial);
}

TEST_F(Pairing, MarkedNeighboursMergeAndEmptyLoadStoreWordsGo)
{
    instruction_word *empty = word(b, WORD_KIND_LS);
    instruction_word *w0 = word(b, WORD_KIND_LS), *w1 = word(b, WORD_KIND_LS);
    gpu_instr *a = load(w0, 0, 0), *second = load(w1, 1, 16);
    instruction_word *use = word(b, WORD_KIND_ARITH);
    arith(use, UNIT_V0, 16, 2, 0, 1);
    store(word(b, WORD_KIND_LS), 2, 32);
    a->pair_mark = 1;
    second->pair_mark = 2;
    (void)empty;
    number();
    std::vector<late_test::path_effects> before = late_test::all_paths(f);
    ASSERT_EQ(1, run(cg_pass_reorder_and_pair));
    std::vector<instruction_word *> order = words_of(b);
    ASSERT_EQ(3u, order.size());
    EXPECT_EQ(w1, order[0]);
    EXPECT_EQ(a, w1->slot_ls0);
    EXPECT_EQ(second, w1->slot_ls1);
    EXPECT_TRUE(w1->slot_mask & UNIT_LS0);
    EXPECT_EQ(1, a->sched_pos & 3) << "the first of a pair runs at stage 1";
    check_words();
    EXPECT_EQ(before, late_test::all_paths(f));
}

TEST_F(Pairing, RegisterDependenceKeepsALatePairApart)
{
    // The second load's address register is written by the first.
    instruction_word *w0 = word(b, WORD_KIND_LS), *w1 = word(b, WORD_KIND_LS);
    load(w0, 5, 0);
    gpu_instr *second = load(w1, 1, 16);
    second->operands[0].reg = 5;
    store(word(b, WORD_KIND_LS), 1, 32);
    number();
    std::vector<late_test::path_effects> before = late_test::all_paths(f);
    ASSERT_EQ(1, run(cg_pass_reorder_and_pair));
    EXPECT_EQ(3u, count_words(b));
    EXPECT_EQ(nullptr, w1->slot_ls0);
    EXPECT_EQ(before, late_test::all_paths(f));
}

TEST_F(Pairing, ABlockKeepsItsOnlyEmptyLoadStoreWord)
{
    instruction_word *only = word(b, WORD_KIND_LS);
    only->slot_mask = UNIT_LS1;
    number();
    ASSERT_EQ(1, run(cg_pass_reorder_and_pair));
    EXPECT_EQ((std::vector<instruction_word *>{only}), words_of(b));
    EXPECT_EQ(0u, only->slot_mask);
}

TEST_F(Pairing, TheTwoWordTextureOperationIsSplit)
{
    arith(word(b, WORD_KIND_ARITH), UNIT_V0, 16, 2, 3, 3);
    instruction_word *t = word(b, WORD_KIND_TEX);
    gpu_instr *x = put(t, UNIT_TEX, 783);
    dest(x, 6, 0xF);
    src(x, 5, 7, 0x3);
    number();
    ASSERT_EQ(1, run(cg_pass_reorder_and_pair));
    std::vector<instruction_word *> order = words_of(b);
    ASSERT_EQ(3u, order.size());
    EXPECT_EQ(t, order[2]);
    gpu_instr *y = order[1]->slot_tex;
    ASSERT_NE(nullptr, y);
    EXPECT_EQ(522, y->opcode);
    EXPECT_EQ(WORD_KIND_TEX, order[1]->kind);
    EXPECT_EQ(6, y->dest_reg);
    EXPECT_EQ(7, y->operands[0].reg);
    EXPECT_EQ(0, x->operands[5].used);
    EXPECT_EQ(0xCAFE004, x->opcode);
    check_words();
}

TEST_F(Pairing, AFunctionNotToBeRescheduledKeepsItsWords)
{
    ff->reschedule = 0;
    instruction_word *w0 = word(b, WORD_KIND_LS), *w1 = word(b, WORD_KIND_LS);
    gpu_instr *a = load(w0, 0, 0), *second = load(w1, 1, 16);
    a->pair_mark = 1;
    second->pair_mark = 2;
    instruction_word *t = word(b, WORD_KIND_TEX);
    put(t, UNIT_TEX, 783);
    number();
    w0->index = 40;
    ASSERT_EQ(1, run(cg_pass_reorder_and_pair));
    EXPECT_EQ((std::vector<instruction_word *>{w0, w1, t}), words_of(b));
    EXPECT_EQ(783, t->slot_tex->opcode);
    EXPECT_EQ(40u, w0->index);
}


// The candidate index against the plain walk of the list: random blocks,
// random movement, conflict and distance answers (by word and instruction,
// so both runs get the same ones), both ways of using a pair (merged as
// after allocation, moved together as before it). Each call's answer and
// the final word order must agree.
struct RandomAnswers {
    std::map<const void *, uint64_t> id;
    uint32_t down, up, conflict, distance; // percent of yes
    uint64_t ask(const void *x, const void *y, uint64_t salt) const
    {
        return late_test::mix(late_test::mix(salt, id.at(x)), id.at(y)) % 100;
    }
};
const RandomAnswers *answers = nullptr;

int32_t random_down(const instruction_word *w, const gpu_instr *a)
{
    return answers->ask(w, a, 1) < answers->down;
}
int32_t random_up(const instruction_word *w, const gpu_instr *b)
{
    return answers->ask(w, b, 2) < answers->up;
}
int32_t random_conflict(const gpu_instr *a, const gpu_instr *b)
{
    return answers->ask(a, b, 3) >= answers->conflict;
}
int32_t random_distance(const instruction_word *w, const instruction_word *b)
{
    return answers->ask(w, b, 4) < answers->distance;
}

struct PairIndex : LateFixture {
    struct outcome {
        std::vector<uint64_t> calls; // per call: found, insert point, second
        std::vector<uint64_t> order;
    };

    outcome run_once(uint64_t seed, uint32_t words, RandomAnswers ra, bool merge, bool distance, bool indexed)
    {
        TearDown();
        SetUp();
        ir_block *b = single_block();
        std::vector<instruction_word *> ls;
        uint64_t x = seed, next_id = 1;
        for (uint32_t i = 0; i < words; ++i) {
            x = late_test::mix(x, i);
            bool is_ls = x % 100 < 60;
            instruction_word *w = word(b, is_ls ? WORD_KIND_LS : WORD_KIND_ARITH);
            gpu_instr *in = is_ls ? load(w, 30, (int32_t)i) : arith(w, UNIT_V0, 16, 2, 0, 0);
            ra.id[w] = next_id++;
            ra.id[in] = next_id++;
            if (is_ls)
                ls.push_back(w);
        }
        cfg_renumber_words(f->cfg);
        answers = &ra;
        late_scope scope;
        pair_context *pc = pair_context_open(&scope, &ctx, f->cfg);
        EXPECT_TRUE(pc);
        pc->features = 0;
        pc->may_pass_down = random_down;
        pc->may_pass_up = random_up;
        pc->conflict = random_conflict;
        pc->within_distance = distance ? random_distance : nullptr;
        pair_keys_assign(pc, b);
        pair_node *head = nullptr, **tail = &head;
        for (instruction_word *w : ls) {
            pair_node *n = (pair_node *)pool_alloc(&scope.scratch, sizeof(pair_node));
            n->word = w;
            *tail = n;
            tail = &n->next;
        }
        if (indexed)
            pair_index_build(pc, head);
        EXPECT_EQ(indexed, pc->index != nullptr);
        outcome out;
        auto id = [&](const void *p) { return p ? ra.id.at(p) : 0; };
        for (pair_node *n = head; n && n->next; n = n->next) {
            pair_found found = {};
            int32_t got = find_pair(pc, n, &found);
            out.calls.push_back(got);
            if (!got)
                continue;
            out.calls.push_back(id(found.insert_after));
            out.calls.push_back(id(found.second));
            instruction_word *a = n->word, *second = found.second;
            if (merge) {
                block_unlink_word(a, b);
                block_unlink_word(second, b);
                block_insert_word_after(second, found.insert_after, b);
                pair_key_dropped(pc, a);
                pair_key_moved(pc, second);
            } else if (a->next != second) {
                if (found.insert_after) {
                    block_unlink_word(a, b);
                    block_insert_word_after(a, found.insert_after, b);
                    pair_key_moved(pc, a);
                }
                block_unlink_word(second, b);
                block_insert_word_after(second, a, b);
                pair_key_moved(pc, second);
            }
        }
        for (instruction_word *w : words_of(b))
            out.order.push_back(id(w));
        pool_release(&scope.scratch);
        answers = nullptr;
        return out;
    }
};

TEST_F(PairIndex, FindsWhatThePlainWalkFinds)
{
    const RandomAnswers rows[] = {
        {{}, 10, 90, 30, 100}, {{}, 30, 95, 10, 100}, {{}, 5, 60, 50, 100}, {{}, 50, 99, 5, 100},
        {{}, 10, 97, 20, 70},  {{}, 0, 100, 3, 100},  {{}, 20, 80, 80, 100},
    };
    for (uint32_t r = 0; r < sizeof rows / sizeof rows[0]; ++r)
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            uint32_t words = 20 + seed * 37 % 400;
            for (int variant = 0; variant < 3; ++variant) {
                bool merge = variant != 1, distance = variant == 2;
                SCOPED_TRACE(testing::Message() << "row " << r << " seed " << seed << " variant " << variant);
                outcome plain = run_once(seed * 131 + r, words, rows[r], merge, distance, false);
                outcome fast = run_once(seed * 131 + r, words, rows[r], merge, distance, true);
                ASSERT_EQ(plain.calls, fast.calls);
                ASSERT_EQ(plain.order, fast.order);
            }
        }
}

} // namespace
