// Register allocation after scheduling: a value-flow check over the final
// words (every operand reads the register lanes its value was last written
// to, the pipeline registers only inside one word), the ladder outcome when the budget is too small, and the pieces of
// simplification.
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

#include "support/compiler_options.h"
#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_prepare.h"
#include "codegen/cg_rmu.h"
#include "codegen/isel.h"
#include "codegen/ra_alloc.h"
#include "codegen/reg_class.h"
#include "codegen/sched.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "support/word_stream.h"
#include "core_fixture.h"
#include "core_list.h"
#include "stream_decoder.h"

namespace {

// Runs instruction selection, register classes, scheduling and allocation on functions built in
// IR, then replays the scheduled words to see whether each operand finds its value in the register
// it names. The accesses have to be recorded between scheduling and allocation, because allocation
// replaces the IR values; the later check joins those records with the registers annotated on the
// nodes. Further down, the driver tests go through the whole pass ladder with some passes stubbed
// out. The simplification tests skip code generation and give hand-made ranges to ra_simplify, in
// the last case next to a plain model of the same algorithm.
struct Alloc : vornoc_test::CoreFixture {

    // What each placed instruction wrote and read, in IR values, before
    // the registers replace them.
    struct access {
        ir_node *value;
        uint32_t size;
        swizzle_mask lanes;     // value components (reads) or value lanes (writes)
        // Points into the live instruction, so after allocation it shows the register the operand
        // was rewritten to. It is null for a definition.
        const gpu_operand *operand;
    };
    struct record {
        access def;
        std::vector<access> uses;
    };
    // Keyed by instruction address and filled before allocation. An instruction that allocation
    // adds later is not in here, and the check passes over it.
    std::map<const gpu_instr *, record> recorded;
    // Set by each_in_order before it calls back, so that a callback can tell when a new word
    // begins.
    const instruction_word *visited_word = nullptr;

    void SetUp() override
    {
        IrFixture::SetUp();
        use_core(0);
    }

    // Returns -1 if anything before allocation fails, otherwise what allocation returns. A test
    // can therefore tell a broken setup from an allocation that reports failure.
    int32_t run_passes(uint32_t work_regs, alloc_result *r)
    {
        // Bits 1 to 16 of flags hold a mask of the lanes in use. Nodes without one are marked as
        // fully used: four lanes give ((1 << 4) - 1) << 1 = 0x1E. A mask that is already there is
        // kept.
        for (ir_block *bl = ir_function_first_block(f); bl; bl = ir_block_next(bl))
            for (ir_node *n = bl->first; n; n = n->next)
                if (!((n->flags >> 1) & 0xFFFF))
                    n->flags |= ((1u << ir_type_lanes(n->type)) - 1) << 1;
        if (!open_codegen())
            return -1;
        ctx.reg_config = {work_regs, 0, 0, 0, 0, 0};
        int32_t changed = 0;
        if (!cg_pass_iselect(&ctx, f, nullptr, &changed) || !cg_pass_resolve_reg_class(&ctx, f, nullptr, &changed) ||
            !cg_pass_scheduler(&ctx, f, nullptr, &changed))
            return -1;
        // This is the last point where the operands still hold IR values while the words and slots
        // are already fixed.
        record_accesses();
        return cg_pass_register_allocation(&ctx, f, r, &changed);
    }

    // Calls fn twice for each instruction, first for its reads and then for its results. The early
    // group finishes both before the late group starts. So V1 sees what S0 wrote in the same word,
    // while V0 and S0 see the state from before the word. Empty slots are skipped.
    template <typename Fn> void each_in_order(Fn fn)
    {
        for (ir_block *bl = ir_function_first_block(f); bl; bl = ir_block_next(bl))
            for (instruction_word *w = cg_block_of(bl)->word_head; w; w = w->next) {
                visited_word = w;
                // Reads of V0, S0 and LS0, their results, then the later
                // units' reads and results.
                gpu_instr *early[] = {w->slot_ls0, w->slot_v0, w->slot_s0};
                gpu_instr *late[] = {w->slot_ls1, w->slot_tex, w->slot_v1, w->slot_s1, w->slot_lut, w->slot_branch};
                for (gpu_instr *i : early)
                    if (i)
                        fn(i, true);
                for (gpu_instr *i : early)
                    if (i)
                        fn(i, false);
                for (gpu_instr *i : late)
                    if (i)
                        fn(i, true);
                for (gpu_instr *i : late)
                    if (i)
                        fn(i, false);
            }
    }

    void record_accesses()
    {
        recorded.clear();
        // The read phase visits each instruction once, which is enough to record its operands and
        // its result together.
        each_in_order([&](gpu_instr *i, bool reads) {
            if (!reads)
                return;
            record &r = recorded[i];
            r.def = {i->node, i->dest_size, i->dest_lanes, nullptr};
            // Operands that name a register before allocation are left out, as there is no value
            // to follow for them.
            for (const gpu_operand &op : i->operands)
                if (op.used && op.value && op.reg == REG_NONE)
                    r.uses.push_back({op.value, (uint32_t)op.size, op.swizzle, &op});
        });
    }

    // Byte offsets in a register of value lane `lane` under the value's
    // annotated lane map.
    static std::vector<uint32_t> bytes_of(const ir_node *v, uint32_t lane)
    {
        // Turns a value lane into the register bytes it occupies. With 4-byte components and lane
        // 2 mapped to place 1, the result is bytes 4 to 7. The result is empty if the value has no
        // annotation or the lane has no place in the register, and the callers then check or write
        // nothing.
        const node_annot *a = node_annot_of(v);
        uint32_t w = 1u << ir_type_size_class(v->type);
        std::vector<uint32_t> out;
        if (!a || lane >= 16 || a->lane_map[lane] >= 16)
            return out;
        for (uint32_t k = 0; k < w; ++k)
            out.push_back(a->lane_map[lane] * w + k);
        return out;
    }

    // Unpacks the register number from the annotation flags. -1 means no annotation, and callers
    // skip anything outside 0 to 25.
    static int32_t reg_of(const ir_node *v)
    {
        const node_annot *a = node_annot_of(v);
        return a ? (int32_t)((a->flags & ANNOT_REGISTER_MASK) >> ANNOT_REGISTER_SHIFT) : -1;
    }

    // Simulates the words with every register byte holding (value, byte of
    // the value) and checks each read.
    void check_value_flow()
    {
        // A byte that was not written keeps a null value, so reading it fails the comparison
        // instead of passing by chance.
        struct cell {
            const ir_node *value = nullptr;
            uint32_t byte = 0;
        };
        // Keyed by register and byte. The contents carry over from block to block in list order,
        // which matches execution for the straight-line functions tested here.
        std::map<std::pair<int32_t, uint32_t>, cell> regs;
        uint32_t reads_checked = 0;
        const instruction_word *word = nullptr;
        each_in_order([&](gpu_instr *i, bool reads) {
            // The pipeline registers hold nothing past their word.
            if (visited_word != word) {
                word = visited_word;
                // Drops registers 24 and 25 at each new word, so a value read from them in a later
                // word is reported as missing. erase returns the next iterator, since the erased
                // one is no longer valid.
                for (auto c = regs.begin(); c != regs.end();)
                    c = c->first.first >= 24 ? regs.erase(c) : std::next(c);
            }
            auto it = recorded.find(i);
            if (it == recorded.end())
                return;
            const record &r = it->second;
            if (reads) {
                for (const access &u : r.uses) {
                    int32_t reg = reg_of(u.value);
                    if (reg < 0 || reg > 25)
                        continue;
                    // Without this check an operand could name one register while the simulation
                    // looked in another and still found the right bytes.
                    EXPECT_EQ(reg, u.operand->reg) << "operand rewritten to its value's register";
                    uint32_t w = 1u << ir_type_size_class(u.value->type);
                    for (uint32_t l = 0; l < 16; ++l) {
                        uint8_t comp = u.lanes.lanes[l];
                        if (comp >= 16)
                            continue;
                        std::vector<uint32_t> bytes = bytes_of(u.value, comp);
                        for (uint32_t k = 0; k < bytes.size(); ++k) {
                            cell c = regs[{reg, bytes[k]}];
                            EXPECT_EQ(u.value, c.value) << "register " << reg << " byte " << bytes[k];
                            // The position inside the value is checked apart from the place in the
                            // register. For component 2 of a 4-byte type, k = 1 has to be byte 9
                            // of the value, wherever the lane map has put it.
                            EXPECT_EQ(comp * w + k, c.byte);
                            ++reads_checked;
                        }
                    }
                }
                return;
            }
            const access &d = r.def;
            if (!d.value)
                return;
            int32_t reg = reg_of(d.value);
            if (reg < 0 || reg > 25)
                return;
            uint32_t w = 1u << ir_type_size_class(d.value->type);
            // Lanes with a selector of 16 or more are not written and leave the previous owner of
            // those bytes in place. Two values can share a register this way, each in its own
            // bytes.
            for (uint32_t l = 0; l < 16; ++l) {
                if (d.lanes.lanes[l] >= 16)
                    continue;
                std::vector<uint32_t> bytes = bytes_of(d.value, l);
                for (uint32_t k = 0; k < bytes.size(); ++k)
                    regs[{reg, bytes[k]}] = {d.value, l * w + k};
            }
        });
        // Without this, a run that recorded no operands would pass without checking anything.
        EXPECT_GT(reads_checked, 0u);
    }
};

// Calls IrFixture::SetUp itself instead of going through Alloc, whose version would select core 0
// first.
struct AllocOnCore : Alloc, testing::WithParamInterface<uint32_t> {
    void SetUp() override
    {
        IrFixture::SetUp();
        use_core(GetParam());
    }
};

INSTANTIATE_TEST_SUITE_P(Cores, AllocOnCore, testing::ValuesIn(vornoc_test::four_cores()));

TEST_P(AllocOnCore, AStraightLineFunctionFitsAndEveryReadFindsItsValue)
{
    const ir_type vec4 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 4);
    std::vector<ir_node *> leaves;
    // Scalars and full vectors alternate, so the allocator has to fit single lanes next to values
    // that fill a register.
    for (uint32_t i = 0; i < 8; ++i)
        leaves.push_back(load(i % 2 ? vec4 : IR_TYPE_FLOAT32, 16 * i));
    ir_node *acc = leaves[0];
    for (uint32_t i = 1; i < leaves.size(); ++i)
        acc = ir_new_op2(c, b, i % 2 ? IR_OP_FMUL : IR_OP_FADD, vec4, acc, leaves[i]);
    store(acc, 256);
    // A second use after the whole chain keeps this vector live across all the arithmetic that
    // follows its load.
    store(leaves[3], 272);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    alloc_result r = {};
    ASSERT_EQ(1, run_passes(16, &r));
    ASSERT_EQ(1u, r.done);
    EXPECT_GE(r.regs_used, 1u);
    EXPECT_LE(r.regs_used, 16u);
    EXPECT_EQ(0u, r.spilled);
    EXPECT_EQ(r.regs_used, cg_cfg_of(f->cfg)->regs_used);
    check_value_flow();
    // No IR value is left in any instruction.
    for (auto &e : recorded) {
        // The check above works from the copies in recorded, so it does not depend on the
        // instructions still holding their values. Here the same instructions must be stripped of
        // them.
        EXPECT_EQ(nullptr, e.first->node);
        for (const gpu_operand &op : e.first->operands)
            EXPECT_EQ(nullptr, op.value);
    }
}

TEST_F(Alloc, TooManyLiveValuesReportWhatIsMissing)
{
    // Sixteen full registers live at once cannot fit four.
    const ir_type vec4 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 4);
    std::vector<ir_node *> vals;
    for (uint32_t i = 0; i < 16; ++i)
        vals.push_back(load(vec4, 16 * i));
    ir_node *acc = vals[0];
    for (uint32_t i = 1; i < vals.size(); ++i)
        acc = ir_new_op2(c, b, IR_OP_FADD, vec4, acc, vals[i]);
    // Storing each loaded value again after the chain keeps all sixteen live until the sum is
    // complete; otherwise each could end at its addition. The stores cover offsets 512 to 767,
    // clear of the loads below 256 and of the sum at 900.
    for (uint32_t i = 0; i < vals.size(); ++i)
        store(vals[i], 512 + 16 * i);
    store(acc, 900);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    alloc_result r = {};
    // Not fitting is a normal result: the pass still returns 1, and done = 0 together with the
    // counts tells the caller that the budget was too small.
    ASSERT_EQ(1, run_passes(4, &r));
    EXPECT_EQ(0u, r.done);
    EXPECT_GT(r.excess_values, 0u);
    EXPECT_GE(r.total_values, r.excess_values);
    EXPECT_EQ(0u, r.spilled);
}

TEST(RaShapes, ShapeClassesOfCommonMasks)
{
    live_range r = {};
    r.size_classes = 1u << 2;   // 32-bit
    r.ever_live = 0xFFFF;
    r.written = 0xFFFF;
    // Masks have one bit per register byte, and bit n of classes stands for components of 1 << n
    // bytes. The widest class decides how a mask is rounded up. Mask 0x0003 is shape 1 for
    // halfwords alone but 3 once a 4-byte class joins in. Likewise 0x0F0F is shape 4 for 4-byte
    // components, but touches both 8-byte halves under classes 12 and becomes 7.
    struct row {
        uint8_t classes;
        uint16_t mask;
        uint32_t shape;
    } rows[] = {
        {4, 0x000F, 3}, {4, 0x00FF, 4}, {4, 0x0F0F, 4}, {4, 0x0FFF, 6}, {4, 0xFFFF, 7},
        {2, 0x0003, 1}, {2, 0x000F, 2}, {2, 0x0033, 5}, {2, 0x0303, 7}, {6, 0x0003, 3},
        {8, 0x00FF, 5}, {8, 0xFFFF, 7}, {12, 0x0F0F, 7},
    };
    for (const row &x : rows) {
        r.size_classes = x.classes;
        EXPECT_EQ(x.shape, ra_shape_class(&r, x.mask)) << (int)x.classes << " " << x.mask;
    }
}

} // namespace

namespace {

// Stands in for a pass that finds nothing to do: it returns success, so the driver goes on, and
// reports no change where the caller asks for it.
int32_t no_change(codegen_context *, ir_function *, void *, int32_t *changed)
{
    if (changed)
        *changed = 0;
    return 1;
}

int32_t no_module_change(codegen_context *, ir_function *, void *, const codegen_pass_descriptor *)
{
    return 1;
}

// The passes between scheduling and emission that move words are not part
// of these runs; the driver's ladder, allocation, finishing and emission are.
struct AllocDriver : Alloc {
    // A private copy of the registry, so that replacing entries for these tests leaves the shared
    // table as it is.
    codegen_pass_descriptor passes[CG_PASS_COUNT];

    void SetUp() override
    {
        Alloc::SetUp();
        for (uint32_t i = 0; i < CG_PASS_COUNT; ++i)
            passes[i] = codegen_pass_registry[i];
        for (uint32_t which : {CG_PASS_REORDER, CG_PASS_REORDER_AND_PAIR, CG_PASS_FINAL, CG_PASS_WARPING,
                               CG_PASS_RESCHEDULER})
            passes[which].per_function_entry = no_change;
        // This pass is entered once per module through a different pointer, so it needs a stub
        // with the other signature.
        passes[CG_PASS_REALLOC_UNIFORM].module_entry = no_module_change;
    }

    // Does for the driver tests what run_passes does for the others, since they do not go through
    // it. It has to be called once the function is complete, because nodes created later would get
    // no lane mask.
    void mark_lanes()
    {
        for (ir_block *bl = ir_function_first_block(f); bl; bl = ir_block_next(bl))
            for (ir_node *n = bl->first; n; n = n->next)
                n->flags |= ((1u << ir_type_lanes(n->type)) - 1) << 1;
    }
};

TEST_F(AllocDriver, ALargerBudgetIsTriedWhenTheSmallOneDoesNotFit)
{
    const ir_type vec4 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 4);
    std::vector<ir_node *> vals;
    for (uint32_t i = 0; i < 10; ++i)
        vals.push_back(load(vec4, 16 * i));
    ir_node *acc = vals[0];
    for (uint32_t i = 1; i < vals.size(); ++i)
        acc = ir_new_op2(c, b, IR_OP_FADD, vec4, acc, vals[i]);
    for (uint32_t i = 0; i < vals.size(); ++i)
        store(vals[i], 512 + 16 * i);
    store(acc, 900);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    mark_lanes();
    ASSERT_EQ(1, codegen_run_with_passes(c->pool, nullptr, target, c->module, options, passes));
    // No budget is passed in; the driver picks its own steps. The count is therefore read from the
    // function afterwards, and a value above 4 shows that it went past a budget that small.
    uint32_t used = ((cg_function_fields *)f->codegen)->work_regs_used;
    EXPECT_GT(used, 4u) << "ten full registers live together";
    EXPECT_LE(used, 16u);
}

TEST_F(AllocDriver, TheDriverRunsSelectionToEmission)
{
    const ir_type vec4 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 4);
    ir_node *x = load(vec4, 0), *y = load(vec4, 16);
    store(ir_new_op2(c, b, IR_OP_FMUL, vec4, ir_new_op2(c, b, IR_OP_FADD, vec4, x, y), y), 32);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    mark_lanes();
    ASSERT_EQ(1, codegen_run_with_passes(c->pool, nullptr, target, c->module, options, passes));
    uint32_t words = 0;
    for (instruction_word *w = cg_block_of(b)->word_head; w; w = w->next)
        ++words;
    EXPECT_GT(words, 0u);
    EXPECT_GE(cg_cfg_of(f->cfg)->regs_used, 1u);
    // The entry's stream decodes: one 128-bit word per instruction word.
    ASSERT_NE(nullptr, f->code);
    // Each instruction word takes four 32-bit units. The stream may be longer than that, so just
    // the first 4 * words units are decoded and their number compared.
    ASSERT_GE(f->code->word_count, 4u * words);
    std::vector<uint32_t> code(f->code->words, f->code->words + 4 * words);
    std::vector<decoded_word> decoded;
    std::string error;
    EXPECT_TRUE(decode_stream(code, &decoded, &error)) << error;
    EXPECT_EQ(words, decoded.size());
}

} // namespace

namespace {

// Ranges made by hand, all live together from their definitions down to
// one shared read.
struct Simplify : vornoc_test::IrFixture {
    range_table table = {};
    // Keeps the order of creation. The table's list runs the other way until ra_simplify relinks
    // it, because add puts each range at the front.
    std::vector<live_range *> ranges;

    // Makes a range with one definition and one use. The definitions sit at 200, 190, 180 and so
    // on, and all uses at 12; positions fall as the program goes on, so all ranges overlap from
    // the last definition to the shared use. Up to 19 ranges fit before a definition would drop
    // below 12.
    live_range *add(uint16_t lanes, uint8_t classes, float cost)
    {
        auto *def = (live_event *)pool_alloc(c->pool, sizeof(live_event));
        auto *use = (live_event *)pool_alloc(c->pool, sizeof(live_event));
        auto *r = (live_range *)pool_alloc(c->pool, sizeof(live_range));
        memset(def, 0, sizeof *def);
        memset(use, 0, sizeof *use);
        memset(r, 0, sizeof *r);
        def->kind = LIVE_DEF;
        def->position = 200 - 10 * (int32_t)ranges.size();
        def->mask = lanes;
        def->next = use;
        use->kind = LIVE_USE;
        use->position = 12;
        use->mask = lanes;
        // The live mask of an event describes the stretch leading up to it. It is set on the use
        // and left zero on the definition, before which nothing is live.
        use->live = lanes;
        r->events = def;
        r->ever_live = r->written = lanes;
        r->size_classes = classes;
        r->spill_cost = cost;
        r->next = table.ranges;
        table.ranges = r;
        ranges.push_back(r);
        return r;
    }
};

TEST_F(Simplify, NarrowScalarsShareOneRegister)
{
    live_range *a = add(0x000F, 4, 1), *b = add(0x000F, 4, 1);
    int32_t reordered = -1;
    // Budget 1 gives each scalar a room of -4, as four 4-byte components fit one register. The
    // other one adds 1, and -3 is below zero, so both are removed freely.
    ASSERT_EQ(1, ra_simplify(c->pool, c->pool, &table, 1, &reordered, 0));
    EXPECT_EQ(1, reordered);
    EXPECT_FALSE(a->marks & RANGE_OPTIMISTIC);
    EXPECT_FALSE(b->marks & RANGE_OPTIMISTIC);
    ASSERT_NE(nullptr, a->vertex);
    EXPECT_NE(0u, ((ra_vertex *)a->vertex)->adjacency) << "the two interfere";
}

TEST_F(Simplify, FullRegistersOverTheBudgetGiveAnOptimisticCandidate)
{
    // Three full registers live together with a budget of two: the cheapest
    // per lane and neighbour goes first, marked optimistic.
    live_range *x = add(0xFFFF, 4, 50), *cheap = add(0xFFFF, 4, 5), *y = add(0xFFFF, 4, 70);
    int32_t reordered = -1;
    // Each range starts at -2 and gets 1 from each of its two neighbours, which makes 0, so none
    // can go freely. The costs per lane and neighbour are 50/32, 5/32 and 70/32, so the middle
    // range is taken out. The other two then stand at -1 and go without a mark.
    ASSERT_EQ(1, ra_simplify(c->pool, c->pool, &table, 2, &reordered, 0));
    EXPECT_EQ(1, reordered);
    EXPECT_TRUE(cheap->marks & RANGE_OPTIMISTIC);
    EXPECT_FALSE(x->marks & RANGE_OPTIMISTIC);
    EXPECT_FALSE(y->marks & RANGE_OPTIMISTIC);
    // Removed first, so coloured last.
    live_range *last = table.ranges;
    while (last->next)
        last = last->next;
    EXPECT_EQ(cheap, last);
}

TEST_F(Simplify, ASmallestClassPairOfHalfwordPairsCountsEachLikeNeighbourTwice)
{
    // Four values of two halfword pairs each, live together, budget one:
    // room -4 each. Each neighbour counts 1 against the others' room, but 2
    // against the smallest-class one's: 3 - 4 < 0 lets the three go at once,
    // 6 - 4 >= 0 keeps it until two of them are gone, so it goes last.
    live_range *smallest = add(0x000F, 1, 1);
    live_range *n1 = add(0x000F, 2, 1), *n2 = add(0x000F, 2, 1), *n3 = add(0x000F, 2, 1);
    // Confirms the premise: all four have the same shape, so the smallest-class bit is the one
    // thing that sets the first apart.
    for (live_range *r : ranges)
        ASSERT_EQ(2u, ra_shape_class(r, r->ever_live));
    int32_t reordered = -1;
    ASSERT_EQ(1, ra_simplify(c->pool, c->pool, &table, 1, &reordered, 0));
    EXPECT_EQ(1, reordered);
    // Coloured first what was removed last.
    std::vector<live_range *> order;
    for (live_range *r = table.ranges; r; r = r->next)
        order.push_back(r);
    // In the first round the smallest-class range is looked at first, at 6 - 4 = 2, and stays. n1,
    // n2 and n3 then go in turn, and it follows in the next round. The list is the removal order
    // reversed.
    EXPECT_EQ((std::vector<live_range *>{smallest, n3, n2, n1}), order);
    for (live_range *r : ranges)
        EXPECT_FALSE(r->marks & RANGE_OPTIMISTIC);
}

TEST_F(Simplify, FixedRangesAloneAreRemovedInListOrder)
{
    live_range *a = add(0xFFFF, 4, 1), *b = add(0xFFFF, 4, 1);
    // Two full ranges face a budget of one, yet neither may become a candidate. In the model below
    // a fixed range starts at -1 and gets 0 from another fixed one, so it stays below zero
    // whatever the budget.
    a->marks |= RANGE_FIXED_REGISTER;
    b->marks |= RANGE_FIXED_REGISTER;
    live_range *done = add(0x000F, 4, 1);
    done->marks |= RANGE_ASSIGNED;
    int32_t reordered = -1;
    ASSERT_EQ(1, ra_simplify(c->pool, c->pool, &table, 1, &reordered, 0));
    EXPECT_EQ(done, table.ranges) << "ranges that took no part stay in front";
    ASSERT_NE(nullptr, table.ranges->next);
    EXPECT_FALSE(a->marks & RANGE_OPTIMISTIC);
    EXPECT_FALSE(b->marks & RANGE_OPTIMISTIC);
}

} // namespace

namespace {

// The removal order against a plain model of the graph: every pair's lanes
// from one sweep over all events, the weights summed from tables, and the
// rounds walking the whole vertex list. Random ranges with distinct event
// positions, some of whose lanes fall and rise again (edges that widen after
// they were made), sharing few costs (ties in the spill choice), and dense
// enough that vertices have more neighbours than one block of the list holds.
struct SimplifyModel : vornoc_test::IrFixture {
    struct spec {
        std::vector<int32_t> positions;  // decreasing
        std::vector<uint16_t> live;      // live mask of each event
        uint8_t classes;
        uint8_t marks;
        float cost;
    };

    // How many ranges of a shape fit in one register: four of shape 3, one of shape 7. Times the
    // budget, this gives a vertex its room.
    static int32_t capacity(uint32_t s)
    {
        static const int32_t table[8] = {0, 8, 4, 4, 2, 2, 2, 1};
        return table[s];
    }

    // Ranges in list order after the model's simplify, with their optimistic marks.
    static std::vector<std::pair<size_t, bool>> model(const std::vector<spec> &specs,
                                                      const std::vector<live_range *> &ranges, int32_t k)
    {
        // Indexed by the receiver's shape first and the neighbour's second, in units of the
        // receiver's places. A full register costs a shape 1 vertex 8 places, W[1][7], while a
        // single shape 1 neighbour already costs a full vertex its one place, W[7][1].
        static const int32_t W[8][8] = {
            {0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 2, 2, 4, 4, 6, 8}, {0, 1, 1, 1, 2, 2, 3, 4},
            {0, 1, 2, 1, 2, 2, 3, 4}, {0, 1, 1, 1, 1, 1, 2, 2}, {0, 1, 1, 1, 2, 1, 2, 2},
            {0, 1, 2, 1, 2, 2, 2, 2}, {0, 1, 1, 1, 1, 1, 1, 1},
        };
        // The extra weight for a second limit that applies to receivers of shape 4.
        static const int32_t SEC[8] = {0, 0, 1, 0, 1, 1, 1, 1};
        size_t n = specs.size();
        // Sweep: all events by position, highest first.
        std::vector<std::pair<int32_t, std::pair<size_t, size_t>>> events;
        for (size_t r = 0; r < n; ++r)
            if (!(specs[r].marks & RANGE_ASSIGNED))
                for (size_t e = 0; e < specs[r].positions.size(); ++e)
                    events.push_back({specs[r].positions[e], {r, e}});
        // Compares positions alone. They are distinct, so the order of the sweep is fully
        // determined.
        std::sort(events.begin(), events.end(), [](auto &a, auto &b) { return a.first > b.first; });
        std::vector<int> order;                 // vertex list: ranges by first event
        std::vector<uint16_t> current(n, 0);
        std::vector<bool> seen(n, false);
        std::map<std::pair<size_t, size_t>, uint16_t> own; // (a, b): a's lanes live with b
        for (auto &ev : events) {
            size_t r = ev.second.first, e = ev.second.second;
            if (!seen[r]) {
                seen[r] = true;
                order.push_back((int)r);
            }
            if (e + 1 == specs[r].positions.size()) {
                current[r] = 0;
                continue;
            }
            uint16_t now = specs[r].live[e + 1];
            // An edge is made or widened when lanes come to life, not when they fall away. Both
            // halves are updated together: each side collects its own lanes that were live while
            // the other was, and these can grow over several events.
            if (now & ~current[r])
                for (size_t u = 0; u < n; ++u)
                    if (u != r && current[u]) {
                        own[{u, r}] |= current[u];
                        own[{r, u}] |= now;
                    }
            current[r] = now;
        }
        std::vector<int32_t> primary(n, 0), secondary(n, 0), degree(n, 0);
        for (int r : order) {
            // Sets the starting room, with a vertex removable while its sum is below zero. A
            // budget of 2 and shape 3 give -8. An exclusive range starts at -k, as each neighbour
            // counts for a whole register, and a fixed one at -1.
            const live_range *lr = ranges[r];
            if (lr->marks & RANGE_FIXED_REGISTER) {
                primary[r] = -1;
            } else if (lr->marks & RANGE_EXCLUSIVE) {
                primary[r] = -k;
            } else {
                uint32_t s = ra_shape_class(lr, lr->ever_live);
                primary[r] = s ? -k * capacity(s) : -1;
                // Shape 4 has a second way to pass. With k = 1 and two shape 3 neighbours the
                // first sum is -2 + 2 = 0, which fails, but together with the secondary it is -3 +
                // 2 = -1, which is enough.
                secondary[r] = s == 4 ? -k : 0;
            }
        }
        // weight[(v, u)]: what v's half gives u.
        std::map<std::pair<size_t, size_t>, std::pair<int32_t, int32_t>> weight;
        for (auto &kv : own) {
            size_t v = kv.first.first, u = kv.first.second;
            const live_range *vr = ranges[v], *ur = ranges[u];
            // A neighbour weighs by the lanes it has live while the two overlap, whereas the
            // receiver counts with its shape over its whole life. The two directions of an edge
            // can therefore differ.
            uint16_t mine = kv.second, theirs = own[{u, v}];
            int32_t w, sec = 0;
            if (ur->marks & RANGE_FIXED_REGISTER) {
                w = (vr->marks & RANGE_FIXED_REGISTER) ? 0 : 1;
            } else if (ur->marks & RANGE_EXCLUSIVE) {
                w = !(vr->marks & RANGE_EXCLUSIVE) || (mine & theirs) ? 1 : 0;
            } else {
                uint32_t p = ra_shape_class(vr, mine), e = ra_shape_class(ur, ur->ever_live);
                // Between two ranges of shape 2 the table's 1 holds unless the receiver has the
                // smallest size class, which makes the weight 2.
                w = p == 2 && e == 2 ? ((ur->size_classes & 1) ? 2 : W[2][2]) : W[e][p];
                sec = e == 4 ? SEC[p] : 0;
            }
            weight[{v, u}] = {w, sec};
            primary[u] += w;
            secondary[u] += sec;
            degree[v] += 1;
        }
        std::vector<bool> removed(n, false), optimistic(n, false);
        std::vector<int> stack;
        // Gives the weights back to the neighbours still in the graph. It scans the whole edge
        // map, which is slow but leaves no adjacency list to get wrong.
        auto remove = [&](int v) {
            removed[v] = true;
            stack.push_back(v);
            for (auto &kv : weight)
                if ((int)kv.first.first == v && !removed[kv.first.second]) {
                    size_t u = kv.first.second;
                    degree[u] -= 1;
                    primary[u] -= kv.second.first;
                    secondary[u] -= kv.second.second;
                }
        };
        for (;;) {
            // The list is taken at the start of a round, but the weights change during it. A
            // vertex that becomes removable can still go in the same round if it comes later in
            // the list; an earlier one has to wait for the next.
            std::vector<int> left;
            for (int v : order)
                if (!removed[v])
                    left.push_back(v);
            if (left.empty())
                break;
            if (std::all_of(left.begin(), left.end(),
                            [&](int v) { return ranges[v]->marks & RANGE_FIXED_REGISTER; })) {
                for (int v : left)
                    remove(v);
                break;
            }
            bool any = false;
            for (int v : left)
                if (std::min(primary[v], primary[v] + secondary[v]) < 0) {
                    remove(v);
                    any = true;
                }
            // A spill candidate is chosen after a full round without a removal, not as soon as one
            // vertex is stuck.
            if (any)
                continue;
            int best = -1;
            float best_q = 1e30f;
            for (int v : left) {
                float q = specs[v].cost / (float)((uint32_t)__builtin_popcount(ranges[v]->ever_live) * (uint32_t)std::max(degree[v], 1));
                // Cost per lane and remaining neighbour, with the degree taken as at least 1 to
                // avoid dividing by zero. The strict comparison keeps the first of equal vertices
                // in list order, which matters because the test uses just three different costs.
                if (q < best_q) {
                    best_q = q;
                    best = v;
                }
            }
            if (best < 0)
                return {};
            optimistic[best] = true;
            remove(best);
        }
        std::vector<std::pair<size_t, bool>> out;
        // Ranges already assigned took no part and stay in front in list order. The others follow
        // with the last removed first.
        for (size_t r = 0; r < n; ++r)
            if (specs[r].marks & RANGE_ASSIGNED)
                out.push_back({r, false});
        for (size_t i = stack.size(); i-- > 0;)
            out.push_back({(size_t)stack[i], optimistic[stack[i]]});
        return out;
    }
};

TEST_F(SimplifyModel, RemovalOrderAndCandidatesMatchAPlainRebuildOfTheGraph)
{
    static const uint8_t CLASSES[] = {4, 4, 4, 1, 2, 2 | 4, 8, 4 | 8, 1 | 4};
    static const uint16_t WHOLE[] = {0xFFFF, 0x00FF, 0x000F, 0x0F0F, 0x0003, 0xFF00, 0x3333};
    uint32_t state = 12345;
    // A fixed seed makes all rounds repeatable. The low bits of such a generator have short
    // periods, so the result is taken from bit 8 upwards.
    auto next = [&](uint32_t bound) {
        state = state * 1103515245u + 12345u;
        return (state >> 8) % bound;
    };
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        // The first 40 rounds use 4 to 43 ranges, the remaining 20 up to 163, which is where long
        // neighbour lists come from.
        size_t n = 4 + next(round < 40 ? 40 : 160);
        int32_t k = 1 + (int32_t)next(4);
        // Distinct positions over the whole table, so that program order
        // alone orders the sweep.
        std::vector<int32_t> slots;
        // A range takes 2 to 5 positions, so 6 * n slots are enough for all of them. Shuffling
        // them spreads each range over the whole program and makes many overlap.
        for (int32_t p = 0; p < (int32_t)(6 * n); ++p)
            slots.push_back(20 + 3 * p);
        for (size_t i = slots.size(); i > 1; --i)
            std::swap(slots[i - 1], slots[next((uint32_t)i)]);
        std::vector<spec> specs(n);
        std::vector<live_range *> ranges(n);
        range_table table = {};
        size_t taken = 0;
        for (size_t r = 0; r < n; ++r) {
            spec &sp = specs[r];
            size_t count = 2 + next(4);
            sp.positions.assign(slots.begin() + (long)taken, slots.begin() + (long)(taken + count));
            taken += count;
            // Sorting through reverse iterators leaves the positions falling, the order in which a
            // range's events have to be linked.
            std::sort(sp.positions.rbegin(), sp.positions.rend());
            uint16_t whole = WHOLE[next(sizeof WHOLE / sizeof WHOLE[0])];
            bool regrow = next(4) == 0;
            uint16_t ever = 0;
            for (size_t e = 0; e < count; ++e) {
                uint16_t m = whole;
                // About one range in four loses lanes, or all of them, at its inner events and can
                // regain them later. That is what widens an edge after it was made.
                if (regrow && e > 0 && e + 1 < count)
                    m = next(2) ? 0 : (uint16_t)(whole & (0x0F0F << next(5)));
                if (regrow && e == 1)
                    m = (uint16_t)(whole & 0x00F3);
                sp.live.push_back(m);
                ever |= m;
            }
            if (!ever)
                ever = sp.live.back() = whole;
            sp.classes = CLASSES[next(sizeof CLASSES)];
            uint32_t kind = next(16);
            sp.marks = kind == 0 ? RANGE_FIXED_REGISTER : kind == 1 ? RANGE_EXCLUSIVE : kind == 2 ? RANGE_ASSIGNED : 0;
            sp.cost = (float)(1 + next(3));
            auto *lr = (live_range *)pool_alloc(c->pool, sizeof(live_range));
            ASSERT_NE(nullptr, lr);
            memset(lr, 0, sizeof *lr);
            live_event **link = &lr->events;
            for (size_t e = 0; e < count; ++e) {
                auto *ev = (live_event *)pool_alloc(c->pool, sizeof(live_event));
                ASSERT_NE(nullptr, ev);
                memset(ev, 0, sizeof *ev);
                ev->kind = e ? LIVE_USE : LIVE_DEF;
                ev->position = sp.positions[e];
                ev->mask = sp.live[e];
                ev->live = sp.live[e];
                *link = ev;
                link = &ev->next;
            }
            lr->ever_live = ever;
            lr->written = next(3) ? ever : (uint16_t)(ever & 0x0F0F);
            lr->size_classes = sp.classes;
            lr->marks = sp.marks;
            lr->spill_cost = sp.cost;
            ranges[r] = lr;
        }
        // Adding to the front from the last index down leaves the list in index order, which the
        // model assumes when it puts the assigned ranges first.
        for (size_t r = n; r-- > 0;) {
            ranges[r]->next = table.ranges;
            table.ranges = ranges[r];
        }
        // The model has to run first: it reads the marks on the ranges, and ra_simplify changes
        // both marks and links.
        auto expected = model(specs, ranges, k);
        int32_t reordered = -1;
        ASSERT_EQ(1, ra_simplify(c->pool, c->pool, &table, (uint32_t)k, &reordered, 0));
        // An empty result means that the model found no candidate it could pick. The allocator
        // then has to report that it did not reorder, and there is no order to compare.
        if (expected.empty()) {
            EXPECT_EQ(0, reordered);
            continue;
        }
        EXPECT_EQ(1, reordered);
        std::vector<std::pair<size_t, bool>> got;
        for (live_range *r = table.ranges; r; r = r->next) {
            // Turns each pointer back into its index, so one comparison covers both the order and
            // the optimistic marks.
            size_t i = (size_t)(std::find(ranges.begin(), ranges.end(), r) - ranges.begin());
            got.push_back({i, (r->marks & RANGE_OPTIMISTIC) != 0});
        }
        EXPECT_EQ(expected, got);
    }
}

} // namespace
