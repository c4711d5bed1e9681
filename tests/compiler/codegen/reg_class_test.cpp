// Register classes on selected IR: which values get per-block copies for
// load/store and texture readers, and which readers are moved onto them.
#include <vector>

#include "support/compiler_options.h"
#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_prepare.h"
#include "codegen/cg_rmu.h"
#include "codegen/isel.h"
#include "codegen/reg_class.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "core_fixture.h"

namespace {

// Small functions are built in IR, selected into instructions and run through the register class
// pass; the checks then read the class fields, the SPLIT copies and the operands that readers
// ended up with. A test builds its nodes, closes the blocks, calls select() and then resolve(),
// and makes any change to word kinds, split origins or instruction records between those two
// calls. The lookup helpers all go through the node-to-instruction map of f's cfg, so they mean
// something only once select() has filled it.
struct RegClass : vornoc_test::CoreFixture {
    void SetUp() override
    {
        IrFixture::SetUp();
        use_core(0, IR_STAGE_VERTEX, 256);
    }

    // The address is built in the same block as the load, so a remote load does not lean on an
    // address computed in b. Without `at`, both go into b.
    ir_node *load(ir_type t, uint32_t offset, ir_block *at = nullptr)
    {
        at = at ? at : b;
        return ir_build_load(c, at, IR_OP_LOAD, t, 0, address(at, offset));
    }

    ir_node *store(ir_node *value, uint32_t offset, ir_block *at = nullptr)
    {
        at = at ? at : b;
        return ir_build_store(c, at, IR_OP_STORE, IR_TYPE_VOID, 0, address(at, offset), value);
    }

    // The two loads come from different offsets, so the addition has two distinct operands, and
    // even a four-float vector at 0 ends before 32.
    ir_node *sum(ir_block *at = nullptr, ir_type t = IR_TYPE_FLOAT32)
    {
        at = at ? at : b;
        return ir_new_op2(c, at, IR_OP_FADD, t, load(t, 0, at), load(t, 32, at));
    }

    // Selects the function; the class pass is run by resolve().
    void select()
    {
        // A failed ASSERT leaves only this helper, not the test that called it, which is why
        // callers check HasFailure() straight after.
        ASSERT_TRUE(open_codegen());
        int32_t result = 0;
        ASSERT_EQ(1, cg_pass_iselect(&ctx, f, nullptr, &result));
    }

    int32_t resolve()
    {
        // Starts at 0, so a pass that returns success without setting result to 1 still makes
        // resolve() return 0.
        int32_t result = 0;
        int32_t ok = cg_pass_resolve_reg_class(&ctx, f, nullptr, &result);
        return ok && result == 1 ? 1 : 0;
    }

    // Null when the node has no record in the map.
    node_instr_entry *entry(ir_node *n)
    {
        void *e = nullptr;
        return ptr_map_find(cg_cfg_of(f->cfg)->node_instr_map, n, &e) ? (node_instr_entry *)e : nullptr;
    }

    // Takes the head of the node's instruction list; null when there is no record or the list is
    // empty.
    gpu_instr *newest(ir_node *n)
    {
        node_instr_entry *e = entry(n);
        return e && e->instrs ? e->instrs->instr : nullptr;
    }

    // The values an instruction reads, its sub-instructions' included.
    static void reads(const gpu_instr *i, std::vector<ir_node *> &out)
    {
        // Values come out in operand order, a sub-instruction's at the place of the operand that
        // holds it, and repeats are kept: t * t gives t twice. Constant operands add nothing.
        for (const gpu_operand &o : i->operands) {
            if (!o.used)
                continue;
            if (o.value)
                out.push_back(o.value);
            else if (o.sub_instr)
                reads(o.sub_instr, out);
        }
    }

    std::vector<ir_node *> reads(ir_node *n)
    {
        std::vector<ir_node *> out;
        if (gpu_instr *i = newest(n))
            reads(i, out);
        return out;
    }

    // Copies made of `value`: SPLIT nodes whose move reads it.
    std::vector<ir_node *> copies_of(ir_node *value)
    {
        // Only direct copies are found; a copy of a copy has to be looked up from the middle one.
        // The order is that of the map, so tests expecting several copies match them by block, not
        // by index.
        std::vector<ir_node *> out;
        ptr_map_iter it;
        ptr_map_iter_init(&it, cg_cfg_of(f->cfg)->node_instr_map);
        void *e = nullptr;
        for (const void *k = ptr_map_iter_next(&it, &e); k; k = ptr_map_iter_next(&it, &e)) {
            ir_node *n = (ir_node *)k;
            if (n->opcode == IR_OP_SPLIT && ir_node_operand(n, 0) == value)
                out.push_back(n);
        }
        return out;
    }

    // The value's own instructions all of one word kind, as a texture
    // result or a load/store result would be.
    void set_kind(ir_node *n, uint32_t kind)
    {
        // Needs the record made by selection, and has to run before resolve() so that the pass
        // sees the changed kind.
        for (gpu_instr_list *l = entry(n)->instrs; l; l = l->next)
            l->instr->word_kind = kind;
    }

    static bool contains(const std::vector<ir_node *> &v, const ir_node *n)
    {
        for (ir_node *x : v)
            if (x == n)
                return true;
        return false;
    }
};

TEST_F(RegClass, ArithmeticValuesKeepTheirReaders)
{
    ir_node *s = sum();
    ir_node *p = ir_new_op2(c, b, IR_OP_FMUL, IR_TYPE_FLOAT32, s, s);
    ir_node *st = store(p, 64);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    select();
    ASSERT_FALSE(HasFailure());
    ASSERT_NE(nullptr, entry(s));
    ASSERT_EQ(1, resolve());

    // In these tests 1 is the arithmetic class, 2 load/store and 4 texture. The first field goes
    // with the instruction that makes the value, the second with those that read it: s is made by
    // an addition and read by a multiply, so both are 1.
    EXPECT_EQ(1u, entry(s)->reg_class);
    EXPECT_EQ(1u, entry(s)->reg_class2);
    EXPECT_TRUE(copies_of(s).empty());
    // Read by a store of its own block only: load/store class, no copy.
    EXPECT_EQ(1u, entry(p)->reg_class);
    EXPECT_EQ(2u, entry(p)->reg_class2);
    EXPECT_TRUE(copies_of(p).empty());
    EXPECT_TRUE(contains(reads(st), p));
}

TEST_F(RegClass, MixedReadersInOneBlockGetOneLoadStoreCopy)
{
    ir_node *s = sum();
    ir_node *p = ir_new_op2(c, b, IR_OP_FMUL, IR_TYPE_FLOAT32, s, s);
    store(p, 64);
    // s now has readers of two classes in one block, the multiply and this store, which is what
    // calls for a copy.
    ir_node *st = store(s, 80);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    select();
    ASSERT_FALSE(HasFailure());
    // Taken before the pass, because the pass moves the store from s to the copy.
    int32_t users_before = entry(s)->pending_users;
    ASSERT_EQ(1, resolve());

    std::vector<ir_node *> copies = copies_of(s);
    ASSERT_EQ(1u, copies.size());
    ir_node *copy = copies[0];
    EXPECT_EQ(b, copy->block);
    EXPECT_EQ(1u, entry(copy)->reg_class);
    EXPECT_EQ(2u, entry(copy)->reg_class2);
    gpu_instr *move = newest(copy);
    ASSERT_NE(nullptr, move);
    EXPECT_EQ(48, move->opcode) << "a float move";
    // The move's source sits in operand 1, not operand 0.
    EXPECT_EQ(s, move->operands[1].value);
    // A scalar copy writes lane 0 alone; 255 marks an entry with no lane.
    EXPECT_EQ(0u, move->dest_lanes.lanes[0]);
    EXPECT_EQ(255u, move->dest_lanes.lanes[1]);

    EXPECT_TRUE(contains(reads(st), copy));
    EXPECT_FALSE(contains(reads(st), s));
    EXPECT_TRUE(contains(reads(p), s)) << "the arithmetic reader keeps the value";
    EXPECT_EQ(1u, entry(s)->reg_class2);
    // One user more for the copy's move, one less for the store.
    EXPECT_EQ(users_before, entry(s)->pending_users);
    EXPECT_EQ(1, entry(copy)->pending_users);
}

struct RegClassBlocks : RegClass {
    ir_block *left = nullptr, *right = nullptr, *join = nullptr;

    // b branches to right or left and both go on to join. The new join has no terminator, so each
    // test has to give it a return before selecting.
    void diamond(ir_node *condition)
    {
        left = ir_build_block(c, f);
        right = ir_build_block(c, f);
        join = ir_build_block(c, f);
        ASSERT_TRUE(ir_block_set_terminator(c, b, IR_OP_BR, condition, right, left));
        ASSERT_TRUE(ir_block_set_terminator(c, left, IR_OP_BR, nullptr, join, nullptr));
        ASSERT_TRUE(ir_block_set_terminator(c, right, IR_OP_BR, nullptr, join, nullptr));
    }

    // The compared loads at 128 and 132 lie just past the highest store of these tests, a
    // four-float vector at 112.
    ir_node *condition()
    {
        return ir_new_op2_mod(c, b, IR_OP_FCMP, IR_TYPE_BOOL32, IR_COND_OLT, load(IR_TYPE_FLOAT32, 128),
                              load(IR_TYPE_FLOAT32, 132));
    }
};

TEST_F(RegClassBlocks, LoadStoreReadersInOtherBlocksGetACopyEach)
{
    ir_node *v = sum(b, IR_TYPE_FLOAT32X4);
    // Alone, a store in the value's own block needs no copy, as p shows in
    // ArithmeticValuesKeepTheirReaders. The stores in left and right are what bring one here too.
    ir_node *own = store(v, 64);
    diamond(condition());
    ir_node *sl = store(v, 96, left);
    ir_node *sr = store(v, 112, right);
    ASSERT_TRUE(ir_block_set_return(c, join, 0, nullptr));
    select();
    ASSERT_FALSE(HasFailure());
    ASSERT_EQ(1, resolve());

    std::vector<ir_node *> copies = copies_of(v);
    ASSERT_EQ(3u, copies.size()) << "its own block too";
    std::vector<ir_block *> blocks;
    for (ir_node *n : copies) {
        blocks.push_back(n->block);
        EXPECT_EQ(2u, entry(n)->reg_class2);
        gpu_instr *move = newest(n);
        ASSERT_NE(nullptr, move);
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(i, move->dest_lanes.lanes[i]) << "all four lanes are stored";
        EXPECT_EQ(255u, move->dest_lanes.lanes[4]);
    }
    // Three copies serve three stores, so each store must have left v and must read the copy made
    // in its own block.
    for (ir_node *st : {own, sl, sr}) {
        std::vector<ir_node *> r = reads(st);
        EXPECT_FALSE(contains(r, v));
        bool reads_own_copy = false;
        for (ir_node *n : copies)
            reads_own_copy |= contains(r, n) && n->block == st->block;
        EXPECT_TRUE(reads_own_copy);
    }
    // What still reads v is the three moves, hence the arithmetic class.
    EXPECT_EQ(1u, entry(v)->reg_class2);
}

TEST_F(RegClassBlocks, TextureResultReadElsewhereGetsAnArithmeticCopy)
{
    ir_node *t = sum();
    diamond(condition());
    ir_node *far = ir_new_op2(c, left, IR_OP_FMUL, IR_TYPE_FLOAT32, t, t);
    store(far, 96, left);
    ir_node *near = ir_new_op2(c, b, IR_OP_FMUL, IR_TYPE_FLOAT32, t, t);
    store(near, 64);
    ASSERT_TRUE(ir_block_set_return(c, join, 0, nullptr));
    select();
    ASSERT_FALSE(HasFailure());
    // Selection made t an ordinary addition; changing its kind now makes the pass treat it as a
    // texture result.
    set_kind(t, WORD_KIND_TEX);
    ASSERT_EQ(1, resolve());

    EXPECT_EQ(4u, entry(t)->reg_class);
    std::vector<ir_node *> copies = copies_of(t);
    ASSERT_EQ(1u, copies.size());
    ir_node *copy = copies[0];
    // Unlike a load/store copy, which goes in the reader's block, the arithmetic copy stays beside
    // t although its reader is in left.
    EXPECT_EQ(b, copy->block) << "made in the value's own block";
    EXPECT_EQ(1u, entry(copy)->reg_class2);
    EXPECT_TRUE(contains(reads(far), copy));
    EXPECT_FALSE(contains(reads(far), t));
    EXPECT_TRUE(contains(reads(near), t));
}

TEST_F(RegClassBlocks, TextureReadersGetCopiesUnlessOfASplitBlock)
{
    for (bool split : {false, true}) {
        // The framework has already set the fixture up once, so it is torn down and rebuilt to
        // give each case a new function and an empty map.
        TearDown();
        SetUp();
        ir_node *t = sum();
        diamond(condition());
        // Texture readers of t: one in its own block, one in `left`.
        ir_node *here = ir_new_op2(c, b, IR_OP_FMUL, IR_TYPE_FLOAT32, t, t);
        store(here, 64);
        ir_node *there = ir_new_op2(c, left, IR_OP_FMUL, IR_TYPE_FLOAT32, t, t);
        store(there, 96, left);
        ASSERT_TRUE(ir_block_set_return(c, join, 0, nullptr));
        select();
        ASSERT_FALSE(HasFailure());
        set_kind(t, WORD_KIND_TEX);
        set_kind(here, WORD_KIND_TEX);
        set_kind(there, WORD_KIND_TEX);
        // Marks left as split off from b, so that its read of t counts as a local one.
        if (split)
            left->split_origin = b;
        ASSERT_EQ(1, resolve());

        // A remote texture read also makes an arithmetic copy at home; a
        // read from a split-off block does not count as remote.
        std::vector<ir_node *> copies = copies_of(t);
        // Only direct copies of t are counted here. Unsplit, that is the one arithmetic copy;
        // split, it is two texture copies, one for each reader's block.
        size_t tex_copies = 0, arith_copies = 0;
        for (ir_node *n : copies)
            (entry(n)->reg_class2 == 4 ? tex_copies : arith_copies) += 1;
        EXPECT_EQ(split ? 0u : 1u, arith_copies) << "split " << split;
        EXPECT_EQ(split ? 2u : 0u, tex_copies) << "split " << split;
        if (!split) {
            // Class copies are then made from the arithmetic copy.
            ASSERT_EQ(1u, arith_copies);
            ir_node *home = copies[0];
            // One texture copy for b and one for left, both moved from the home copy instead of
            // from t.
            EXPECT_EQ(2u, copies_of(home).size());
        }
        for (ir_node *reader : {here, there}) {
            EXPECT_FALSE(contains(reads(reader), t));
            // An empty list would pass the check above and leave no element 0 to look at.
            ASSERT_FALSE(reads(reader).empty());
            // Both operands of t * t are the same value, so the first one stands for the pair.
            ir_node *r = reads(reader)[0];
            EXPECT_EQ(reader->block, r->block);
            EXPECT_EQ(4u, entry(r)->reg_class2);
        }
        // The mask keeps the three class bits 1, 2 and 4 and ignores anything set above them.
        EXPECT_EQ(1u, entry(t)->reg_class2 & 7);
    }
}

TEST_F(RegClass, ValueWithoutInstructionRecordFailsThePass)
{
    ir_node *s = sum();
    store(s, 64);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    select();
    ASSERT_FALSE(HasFailure());
    // The store still reads s, but the pass can no longer find an instruction record for it.
    ASSERT_EQ(1, ptr_map_remove(cg_cfg_of(f->cfg)->node_instr_map, s));
    EXPECT_EQ(0, resolve());
}

} // namespace
