// Nodes: program order, operands and users, recycling, the unused list,
// the sweep, side effects, constructors and constants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "support/IrTestContext.h"
#include "support/ir_verify.h"

namespace {

using vornoc_test::IrFixture;

// Checks how nodes keep program order, users and recycled records consistent while a function is
// edited. The first tests make a few nodes, mainly in the fixture's block `b`, and compare the
// list, positions and payloads with hand-written values. The later ones apply seeded random edits:
// either snapshots of a block are compared with a walk over its links, or two functions in one
// context get the same edits and then go through a library operation in one and simpler calls in
// the other. OrderWorld turns nodes into creation indices so that the two functions can be
// compared.
struct IrNodes : vornoc_test::IrBlockFixture {

    // Follows `next` from the block's first node; PHIs are part of this list and stand in front of
    // the ordinary nodes.
    std::vector<ir_node *> order() const
    {
        std::vector<ir_node *> out;
        for (ir_node *n = b->first; n; n = n->next)
            out.push_back(n);
        return out;
    }
};

TEST_F(IrNodes, PhisStandFirstAtPositionZero)
{
    // A new PHI goes to the front, so p2 stands before p1. Both share position 0, which means that
    // positions cannot tell two PHIs apart; ordinary nodes begin at one full step.
    ir_node *p1 = ir_new_phi(c, b, IR_TYPE_INT32);
    ir_node *p2 = ir_new_phi(c, b, IR_TYPE_INT32);
    ir_node *k = i32(b, 7);
    EXPECT_EQ(order(), (std::vector<ir_node *>{p2, p1, k}));
    EXPECT_EQ(p1->position, 0u);
    EXPECT_EQ(p2->position, 0u);
    EXPECT_EQ(k->position, IR_POSITION_STEP);
    // Three inputs are added, yet the operand count stays 0, so code that visits operands alone
    // misses the values a PHI reads.
    ir_phi_add_input(f, k, p1, nullptr);
    ir_phi_add_input(f, k, p1, nullptr);
    ir_phi_add_input(f, k, p1, nullptr);
    EXPECT_EQ(ir_node_operand_count(p1), 0u) << "PHI inputs are not operands";
}

TEST_F(IrNodes, SettingAnOperandMovesTheUserAndItsUsersBehindIt)
{
    // `add` starts without operands and already has a user. Giving it an operand that stands later
    // moves it behind that operand, and `neg` must then move behind `add`, or it would read a
    // value not yet computed.
    ir_node *add = ir_node_alloc(b, IR_OP_ADD, IR_TYPE_INT32);
    ir_node *neg = ir_new_op1(c, b, IR_OP_NEG, IR_TYPE_INT32, add);
    ir_node *late = i32(b, 3);
    ASSERT_TRUE(ir_node_set_operand(add, 0, late));
    ASSERT_TRUE(ir_node_set_operand(add, 1, late));
    EXPECT_EQ(order(), (std::vector<ir_node *>{late, add, neg}));
    EXPECT_LT(late->position, add->position);
    EXPECT_LT(add->position, neg->position);
    EXPECT_EQ(ir_node_operand(add, 1), late);
    // Counts uses, not distinct users: `add` reads `late` twice.
    EXPECT_EQ(ir_node_user_count(late), 2u);
}

TEST_F(IrNodes, ThirtyThreeInsertsIntoOneGapRenumber)
{
    ir_node *anchor = i32(b, 0);
    ir_node *after = i32(b, 1);
    std::vector<ir_node *> inserted;
    // Each round puts the new node directly behind `anchor`, so the newest stands closest to it
    // and the gap there shrinks with each insert. Positions are integers, so the gap runs out and
    // the block has to be numbered afresh.
    for (int i = 0; i < 33; ++i) {
        ir_node *n = i32(b, 100 + i);
        ir_node_move_after(anchor, n);
        inserted.push_back(n);
    }
    std::vector<ir_node *> expect = {anchor};
    expect.insert(expect.end(), inserted.rbegin(), inserted.rend());
    expect.push_back(after);
    EXPECT_EQ(order(), expect);
    uint64_t last = 0;
    bool all_multiples = true;
    for (ir_node *n = b->first; n; n = n->next) {
        EXPECT_GT(n->position, last);
        last = n->position;
        // After fresh numbering the positions are whole steps. The last inserted node is exempt
        // because it may have been placed inside a gap after that.
        all_multiples &= (n->position % IR_POSITION_STEP) == 0 || n == inserted.back();
    }
    EXPECT_TRUE(all_multiples) << "a renumbering happened on the way";
}

TEST_F(IrNodes, DeletedPhiBecomesTrailingUndefStillUsed)
{
    ir_node *phi = ir_new_phi(c, b, IR_TYPE_INT32);
    ir_node *k = i32(b, 1);
    ir_node *add = ir_new_op2(c, b, IR_OP_ADD, IR_TYPE_INT32, phi, k);
    // The PHI still has a user, so deleting it cannot free the record: it turns into an UNDEF,
    // leaves the PHI list and gets an ordinary position. The operand of `add` goes on pointing at
    // the same node.
    ir_node_delete(phi);
    EXPECT_EQ(phi->opcode, (uint32_t)IR_OP_UNDEF);
    EXPECT_EQ(b->phis, nullptr);
    EXPECT_EQ(ir_node_operand(add, 0), phi);
    EXPECT_LT(phi->position, add->position) << "placed before its users";
    EXPECT_NE(phi->position, 0u);
}

TEST_F(IrNodes, FreedRecordIsReusedWithANewId)
{
    ir_node *n = i32(b, 5);
    uint32_t old_id = ir_node_id(n);
    ir_node_free(n);
    // The free list belongs to the module, so a record freed in one function can come back in
    // another. A pointer kept across a free may thus name a new node; the larger id tells the two
    // apart.
    EXPECT_EQ(f->module->free_count, 1u);
    ir_function *g = function("g");
    ir_block *gb = ir_build_block(c, g);
    ir_node *again = ir_node_alloc(gb, IR_OP_UNDEF, IR_TYPE_INT32);
    EXPECT_EQ(again, n);
    EXPECT_GT(ir_node_id(again), old_id);
    EXPECT_EQ(again->block, gb);
    EXPECT_EQ(f->module->free_count, 0u);
}

TEST_F(IrNodes, ReplaceUsesAndSweepOverRounds)
{
    ir_node *a = i32(b, 1);
    ir_node *x = ir_new_op2(c, b, IR_OP_ADD, IR_TYPE_INT32, a, a);
    ir_node *y = ir_new_op1(c, b, IR_OP_NEG, IR_TYPE_INT32, x);
    ir_node *z = ir_new_op1(c, b, IR_OP_NOT, IR_TYPE_INT32, y);
    ir_node *keep = i32(b, 9);
    // Replacing a node by itself must change nothing: z has no users yet and stays on the unused
    // list.
    ir_node_replace_uses(z, z);
    EXPECT_EQ(z->list_state, (uint32_t)IR_LIST_UNUSED);
    ASSERT_TRUE(ir_block_set_return(c, b, 1, &z));
    // The return loses z to `keep`, which leaves z without users again and open to the sweep.
    ir_node_replace_uses(z, keep);
    EXPECT_EQ(ir_node_user_count(z), 0u);
    // Freeing z takes the last user from y, then y from x, then x from a. One sweep must therefore
    // go on until no further node becomes unused.
    ASSERT_TRUE(ir_function_sweep_dead(f));
    ir_node *ret = ir_block_condition(b);
    EXPECT_EQ(ir_node_operand(ret, 0), keep);
    EXPECT_EQ(order(), (std::vector<ir_node *>{keep, ret}));
    EXPECT_EQ(f->unused_head, nullptr);
    EXPECT_EQ(f->module->free_count, 4u) << "the whole chain a, x, y, z went";
}

TEST_F(IrNodes, SideEffectsFollowAddressSpaces)
{
    ir_symbol *special = ir_symbol_create(c, "s97", IR_SPACE_SPECIAL, 4, 4);
    ir_symbol *special96 = ir_symbol_create(c, "s96", IR_SPACE_SPECIAL, 4, 4);
    // The addresses are set by hand after creation. The symbols are otherwise made alike, so the
    // different answers for FLOAD below come from 97 against 96.
    special->address = 97;
    special96->address = 96;
    // The space alone does not decide. A LOAD from space 7 has an effect while FLD_VAR from the
    // same space has none, and FLOAD from space 1 has none while ULOAD_EI does.
    struct Case {
        const char *what;
        uint32_t opcode;
        ir_node *address;
        int effect;
    } cases[] = {
        {"uniform LOAD", IR_OP_LOAD, ir_new_addr_of(c, b, ir_type_make_pointer(2, 9), nullptr), 0},
        {"constant LOAD", IR_OP_LOAD, ir_new_addr_of(c, b, ir_type_make_pointer(2, 8), nullptr), 0},
        {"global LOAD", IR_OP_LOAD, ir_new_addr_of(c, b, ir_type_make_pointer(2, 7), nullptr), 1},
        {"FLOAD special 97", IR_OP_FLOAD, ir_new_addr_of(c, b, ir_type_make_pointer(2, 2), special), 0},
        {"FLOAD special 96", IR_OP_FLOAD, ir_new_addr_of(c, b, ir_type_make_pointer(2, 2), special96), 1},
        {"FLOAD attribute", IR_OP_FLOAD, ir_new_addr_of(c, b, ir_type_make_pointer(2, 1), nullptr), 0},
        {"ULOAD_EI", IR_OP_ULOAD_EI, ir_new_addr_of(c, b, ir_type_make_pointer(2, 1), nullptr), 1},
        {"FLD_VAR", IR_OP_FLD_VAR, ir_new_addr_of(c, b, ir_type_make_pointer(2, 7), nullptr), 0},
        {"STORE", IR_OP_STORE, ir_new_addr_of(c, b, ir_type_make_pointer(2, 5), nullptr), 1},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        ir_node *n = ir_new_mem_op1(c, b, k.opcode, IR_TYPE_FLOAT32, 4, k.address);
        EXPECT_EQ(ir_node_has_side_effects(n), k.effect);
    }
    ir_node *ops[5] = {};
    // The two calls differ in the fourth argument alone; a 1 there makes the fetch count as a side
    // effect.
    EXPECT_FALSE(ir_node_has_side_effects(ir_new_tex_tex(c, b, IR_TYPE_FLOAT32X4, 0, 0, 2, 0, 0, ops)));
    EXPECT_TRUE(ir_node_has_side_effects(ir_new_tex_tex(c, b, IR_TYPE_FLOAT32X4, 1, 0, 2, 0, 0, ops)));
    ir_node *k0 = i32(b, 1);
    // The node is an integer constant and not a symbol's address, and the answer is that the
    // access has an effect. Erring in this direction merely keeps a node that could have gone.
    EXPECT_EQ(ir_special_access_has_effect(k0), 1);
}

TEST_F(IrNodes, RemovabilityOfOrderedNodes)
{
    ir_node *address = ir_new_addr_of(c, b, ir_type_make_pointer(2, 7), nullptr);
    ir_node *load = ir_build_load(c, b, IR_OP_ULOAD, IR_TYPE_INT32, 4, address);
    ir_node *copy = ir_build_memcpy(c, b, 4, address, address, address, address, address);
    EXPECT_TRUE(ir_node_is_ordered(load) && ir_node_is_ordered(copy));
    // Ordered does not mean permanent: a load may go once nobody reads it, while the copy writes
    // memory and has to stay even without users.
    EXPECT_TRUE(ir_node_is_removable(load));
    EXPECT_FALSE(ir_node_is_removable(copy));
    EXPECT_NE(load->list_state, (uint32_t)IR_LIST_UNUSED) << "ordered nodes wait off the unused list";
    // Once its last user goes, the ordered load joins the unused list.
    ir_node *user = ir_new_op1(c, b, IR_OP_NEG, IR_TYPE_INT32, load);
    ir_node_free(user);
    EXPECT_EQ(load->list_state, (uint32_t)IR_LIST_UNUSED);
    ASSERT_TRUE(ir_function_sweep_dead(f));
    // A freed record stays readable and carries this opcode, which is how the test can look at
    // `load` after the sweep.
    EXPECT_EQ(load->opcode, 0xffffffffu) << "the unused ordered load went";
    EXPECT_EQ(copy->opcode, (uint32_t)IR_OP_MEMCPY);
}

TEST_F(IrNodes, ConstructorsAndLaneMaps)
{
    ir_node *v = ir_new_nullary(c, b, IR_OP_UNDEF, IR_TYPE_FLOAT32X4);
    EXPECT_EQ(v->opcode, (uint32_t)IR_OP_UNDEF);
    // While this flag is set, the same call gives a zero constant instead of an UNDEF. It is put
    // back below because the rest of the test uses the same context.
    ir_state_flag_set(c, IR_STATE_AFTER_LATE_EXPAND, 1);
    ir_node *zero = ir_new_nullary(c, b, IR_OP_UNDEF, IR_TYPE_FLOAT32X4);
    EXPECT_EQ(zero->opcode, (uint32_t)IR_OP_CONSTANT);
    EXPECT_TRUE(ir_node_is_zero(c, zero));
    ir_state_flag_set(c, IR_STATE_AFTER_LATE_EXPAND, 0);

    uint8_t map[16];
    // 255 marks an unused lane. Lanes 1 and 2 lie between used ones and come out as 0 in the node,
    // while the lane past the four of the type stays 255.
    memset(map, 255, 16);
    map[0] = 0;
    map[3] = 1;
    uint64_t lo, hi;
    ir_swizzle_pack(map, &lo, &hi);
    ir_node *ops[2] = {v, v};
    ir_node *comb = ir_new_vector_combine(c, b, IR_TYPE_FLOAT32X4, lo, hi, 2, ops);
    EXPECT_EQ(std::vector<uint8_t>(comb->payload.lanes, comb->payload.lanes + 5),
              (std::vector<uint8_t>{0, 0, 0, 1, 255}));

    // Asking for the width a node already has gives back the node itself, so a caller may not
    // assume that it got a new one.
    EXPECT_EQ(ir_new_resize(c, v, 4), v);
    ir_node *two = ir_new_resize(c, v, 2);
    EXPECT_EQ(std::vector<uint8_t>(two->payload.lanes, two->payload.lanes + 3), (std::vector<uint8_t>{0, 1, 255}));

    uint8_t w[16];
    // Widening joins neighbouring pairs: {0, 1, 2, 3} becomes {0, 1}, since lanes 0 and 1 form
    // wide lane 0, and lanes 2 and 3 form wide lane 1.
    ir_swizzle_identity(w, 4);
    ir_swizzle_widen(w);
    EXPECT_EQ(std::vector<uint8_t>(w, w + 3), (std::vector<uint8_t>{0, 1, 255}));
    memset(w, 255, 16);
    w[0] = 1;
    w[1] = 0;
    // Narrowing is the reverse: lane k becomes 2k and 2k + 1, so {1, 0} gives {2, 3, 0, 1}.
    ir_swizzle_narrow(w);
    EXPECT_EQ(std::vector<uint8_t>(w, w + 5), (std::vector<uint8_t>{2, 3, 0, 1, 255}));
    EXPECT_EQ(ir_swizzle_lane_mask_packed(2, w), 0xffffu);
}

TEST(IrLaneMaps, MasksGroupsAndConversions)
{
    // Pads a short list with 255 to the 16 lanes of a full map, so the cases can leave out unused
    // tails.
    auto map_of = [](std::vector<uint8_t> lanes) {
        std::vector<uint8_t> m(16, 255);
        for (size_t i = 0; i < lanes.size(); ++i)
            m[i] = lanes[i];
        return m;
    };
    struct Case {
        uint32_t size_class;
        std::vector<uint8_t> map;
        // Bit n stands for byte n. `read` covers source bytes, `written` destination bytes, and
        // `pairs` the destination rounded out to 2-byte pairs. For size class 0 and {5, 255, 255,
        // 7}, bytes 5 and 7 are read (0x00a0), bytes 0 and 3 are written (0x0009), and the pairs
        // 0-1 and 2-3 around them give 0x000f.
        uint32_t read, written, pairs;
    } cases[] = {
        {2, {0, 1, 2, 3}, 0xffff, 0xffff, 0xffff},
        {2, {3, 255, 255, 255}, 0xf000, 0x000f, 0x000f},
        {1, {1, 255, 0}, 0x000f, 0x0033, 0x0033},
        {0, {5, 255, 255, 7}, 0x00a0, 0x0009, 0x000f},
        {3, {1, 255}, 0xff00, 0x00ff, 0x00ff},
    };
    for (const Case &k : cases) {
        std::vector<uint8_t> m = map_of(k.map);
        EXPECT_EQ(ir_swizzle_lane_mask(k.size_class, m.data(), 0), k.read);
        EXPECT_EQ(ir_swizzle_lane_mask_packed(k.size_class, m.data()), k.written);
        EXPECT_EQ(ir_swizzle_lane_mask_pairs(k.size_class, m.data()), k.pairs);
    }
    // Every size class on random maps against the byte-by-byte definition:
    // lane i used (not 255) writes bytes width*i up to width*(i+1)-1.
    std::mt19937 r(5);
    for (uint32_t round = 0; round < 2000; ++round) {
        std::vector<uint8_t> m(16);
        for (uint8_t &x : m)
            x = r() % 3 ? 255 : (uint8_t)(r() % 256);
        // 254 is the used value nearest to the marker 255, and the mask must still count its lane.
        if (round % 7 == 0)
            m[r() % 16] = 254;
        for (uint32_t size_class = 0; size_class < 5; ++size_class) {
            // Classes 0 to 3 are 1, 2, 4 and 8 bytes wide, and class 4 counts as 8 as well. In
            // class 1 a used lane 2, for example, sets bits 4 and 5.
            uint32_t width = size_class > 2 ? 8 : 1u << size_class, want = 0;
            for (uint32_t i = 0; i < 16 / width; ++i)
                if (m[i] != 255)
                    want |= ((1u << width) - 1u) << (width * i);
            ASSERT_EQ(ir_swizzle_lane_mask_packed(size_class, m.data()), want & 0xffffu)
                << "size class " << size_class << " round " << round;
        }
    }
    // The lanes are taken in twos: {2, 3} and {0, 1} are whole and start on even lanes, and a
    // group that is entirely unused may stand between them.
    EXPECT_TRUE(ir_swizzle_is_aligned_groups(map_of({2, 3, 255, 255, 0, 1}).data(), 1));
    EXPECT_FALSE(ir_swizzle_is_aligned_groups(map_of({1, 2}).data(), 1)) << "a run must start on an even lane";
    EXPECT_FALSE(ir_swizzle_is_aligned_groups(map_of({0, 255}).data(), 1)) << "half-used group";
    uint8_t out[16];
    std::vector<uint8_t> m = map_of({1, 0});
    // From 4-byte to 1-byte lanes: lane 1 becomes bytes 4 to 7, lane 0 becomes bytes 0 to 3, and
    // what follows those eight stays unused.
    ir_swizzle_convert(m.data(), 2, 0, out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + 9), (std::vector<uint8_t>{4, 5, 6, 7, 0, 1, 2, 3, 255}));
    // Bytes 4 to 7 join into one 4-byte lane with index 1. They cannot join further into an 8-byte
    // lane, because they fill just half of it.
    ir_swizzle_widen_to(0, map_of({4, 5, 6, 7}).data(), out);
    EXPECT_EQ(out[0], 1u);
    EXPECT_EQ(out[1], 255u);
}

TEST_F(IrNodes, ConstantsSplatsAndDeduplication)
{
    // 0.1 is 0x2e66 in half precision and 0x3dcccccd in single precision, so the value is rounded
    // to the width that the size class asks for.
    ir_node *h = ir_new_float_splat(c, b, 1, 1, 0.1);
    ir_node *s = ir_new_float_splat(c, b, 1, 2, 0.1);
    EXPECT_EQ(ir_constant_element(h, 0), 0x2e66u);
    EXPECT_EQ(ir_constant_element(s, 0), 0x3dcccccdu);
    // Size class 0 would be a 1-byte float; the call gives null and no node.
    EXPECT_EQ(ir_new_float_splat(c, b, 1, 0, 1.0), nullptr);
    EXPECT_EQ(ir_new_int_splat(c, b, 1, 1, 4), nullptr);
    EXPECT_EQ(ir_constant_element(ir_new_float_infinity(c, b, 2, 1), 1), 0x7c00u);

    // Whether -0.0 counts as zero hangs on the context's signed_zeros. With 0 the sign is ignored
    // and with 1 it matters, so the same node changes its answer between the two checks.
    ir_node *neg_zero = ir_new_float_splat(c, b, 2, 2, -0.0);
    c->signed_zeros = 0;
    EXPECT_TRUE(ir_node_is_zero(c, neg_zero));
    c->signed_zeros = 1;
    EXPECT_FALSE(ir_node_is_zero(c, neg_zero));

    // `kept` holds the distinct values in order of first appearance, and `map` says which of them
    // each lane reads: {1, 2, 1, 2} keeps {1, 2} with {0, 1, 0, 1}. An empty `kept` stands for a
    // constant without repeats, where the input node itself comes back.
    struct Case {
        std::vector<uint32_t> values;
        std::vector<uint32_t> kept;
        std::vector<uint8_t> map;
    } cases[] = {
        {{7, 7, 7, 7}, {7}, {0, 0, 0, 0}},
        {{1, 2, 1, 2}, {1, 2}, {0, 1, 0, 1}},
        {{1, 2, 3, 4}, {}, {}},
    };
    for (const Case &k : cases) {
        ir_node *constant = ir_new_constant_u32(c, b, IR_TYPE_INT32X4, 4, k.values.data());
        ir_node *out = ir_constant_dedupe_lanes(c, constant);
        if (k.kept.empty()) {
            EXPECT_EQ(out, constant);
            continue;
        }
        ASSERT_EQ(out->opcode, (uint32_t)IR_OP_SWIZZLE);
        EXPECT_EQ(out->type, IR_TYPE_INT32X4);
        EXPECT_EQ(std::vector<uint8_t>(out->payload.lanes, out->payload.lanes + 4), k.map);
        // The swizzle keeps the four-lane type for its users, and its operand is a narrower
        // constant with just the distinct values.
        ir_node *small = ir_node_operand(out, 0);
        ASSERT_EQ(ir_type_lanes(small->type), k.kept.size());
        for (uint32_t i = 0; i < k.kept.size(); ++i)
            EXPECT_EQ(ir_constant_element(small, i), k.kept[i]);
    }
}

TEST_F(IrNodes, CloneCopiesOperandsAndPayload)
{
    ir_node *a = i32(b, 3);
    ir_node *cmp = ir_new_op2_mod(c, b, IR_OP_ICMP, IR_TYPE_BOOL32, IR_COND_SLT, a, a);
    ir_node *copy = ir_node_clone(cmp);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(ir_node_id(copy), ir_node_id(cmp));
    EXPECT_EQ(copy->payload.u32[0], (uint32_t)IR_COND_SLT);
    EXPECT_EQ(ir_node_operand(copy, 1), a);
    ir_node *address = ir_new_addr_of(c, b, ir_type_make_pointer(2, 7), nullptr);
    ir_node *store = ir_build_store(c, b, IR_OP_STORE, IR_TYPE_VOID, 4, address, a);
    ir_node *store_copy = ir_node_clone(store);
    // The copy has no users. If cloning lost the ordering, the sweep below could remove it and a
    // write would vanish.
    EXPECT_TRUE(ir_node_is_ordered(store_copy));
    ASSERT_TRUE(ir_function_sweep_dead(f));
    EXPECT_EQ(store_copy->opcode, (uint32_t)IR_OP_STORE) << "an ordered store copy survives a sweep";
}

} // namespace

namespace {

// Snapshots taken while the block grows and shrinks by random amounts,
// forwards and backwards, against a plain walk of its list.
TEST_F(IrNodes, SnapshotsOfAChangingBlockHoldItsListInOrder)
{
    std::mt19937 r(20261219);
    std::vector<ir_node *> live;
    uint32_t next_value = 1000;
    for (uint32_t round = 0; round < 300; ++round) {
        // 0 removes up to 200 to 599 nodes, 1 adds as many, and the other values change the block
        // by at most 11. Odd values add and even ones remove, except that an empty block gets
        // additions whatever the value.
        uint32_t change = r() % 8;
        // Mostly small changes, now and then a jump past the snapshot's room.
        uint32_t amount = change < 2 ? 200 + r() % 400 : r() % 12;
        if (change % 2 || live.empty()) {
            for (uint32_t i = 0; i < amount; ++i)
                live.push_back(i32(b, next_value++));
        } else {
            // The nodes may run out before `amount` is reached; the second condition stops the
            // loop then and keeps the modulus below from being 0.
            for (uint32_t i = 0; i < amount && !live.empty(); ++i) {
                size_t k = r() % live.size();
                ir_node_free(live[k]);
                // Freed records are reused, so the pointer has to leave `live` too: a later i32
                // may hand out the same address.
                live.erase(live.begin() + (long)k);
            }
        }
        std::vector<ir_node *> expect = order();
        for (int32_t reverse = 0; reverse < 2; ++reverse) {
            ir_node_iter it;
            ASSERT_TRUE(reverse ? ir_node_iter_init_reverse(c->pool, b, &it) : ir_node_iter_init(c->pool, b, &it));
            std::vector<ir_node *> got;
            for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it))
                got.push_back(n);
            std::vector<ir_node *> want = expect;
            if (reverse)
                std::reverse(want.begin(), want.end());
            ASSERT_EQ(want, got) << "round " << round << (reverse ? " reversed" : "");
        }
    }
}

} // namespace

namespace {

// One of two copies of the same small function: the same random edits go to
// both, one through the library's replacement of uses and the other through
// a plain one (move the edges, then look at every user).
struct OrderWorld {
    ir_function *f = nullptr;
    ir_block *blocks[2] = {};
    std::vector<ir_node *> nodes;     // by creation, the same index in both copies
    std::vector<uint32_t> leaves;     // indices of constants (no operands, so no cycles)

    void open(ir_context *c, ir_function *function)
    {
        f = function;
        blocks[0] = ir_build_block(c, f);
        blocks[1] = ir_build_block(c, f);
    }

    // Pointers differ between the two copies, indices do not. A node that was not recorded gives
    // UINT32_MAX.
    uint32_t index_of(const ir_node *n) const
    {
        for (uint32_t i = 0; i < nodes.size(); ++i)
            if (nodes[i] == n)
                return i;
        return UINT32_MAX;
    }

    // An entry with UINT32_MAX opens each block, so a node in the wrong block changes the result
    // even when the sequence is right. Positions are included, so the copies must agree on the
    // numbers and not just on the order.
    std::vector<std::pair<uint32_t, uint64_t>> layout() const
    {
        std::vector<std::pair<uint32_t, uint64_t>> out;
        for (ir_block *b : blocks) {
            out.push_back({UINT32_MAX, 0});
            for (ir_node *n = b->first; n; n = n->next)
                out.push_back({index_of(n), n->position});
        }
        return out;
    }
};

void plain_replace_uses(ir_node *old_node, ir_node *new_node)
{
    // The edges go first, since the calls after this one depend on the users as they now are: the
    // old node may have become unused, the new one may have stopped being so, and it must stand
    // before the users it gained.
    graph_move_out_edges(old_node->block->function->nodes, &old_node->vertex, &new_node->vertex, IR_EDGE_OPERAND);
    ir_node_update_unused(old_node);
    ir_node_update_unused(new_node);
    ir_node_order_before_users(new_node);
}

TEST_F(IrFixture, ReplacingUsesPlacesTheValueAsALookAtEveryUserWould)
{
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        OrderWorld worlds[2];
        worlds[0].open(c, function("library"));
        worlds[1].open(c, function("plain"));
        std::mt19937 r(seed);
        auto leaf = [&](OrderWorld &w, uint32_t v, uint32_t block) {
            // The index is taken before the push, so it is the one the new node is about to get.
            w.leaves.push_back((uint32_t)w.nodes.size());
            w.nodes.push_back(i32(w.blocks[block], v));
        };
        for (uint32_t step = 0; step < 400; ++step) {
            // The first 12 steps make constants, so later steps have something to pick from and
            // the modulus in `any` and `some_leaf` is not 0.
            uint32_t kind = step < 12 ? 0 : r() % 10;
            // Drawn once per step, outside the loop over the copies. Drawing inside it would give
            // the second copy other numbers, and the two would drift apart.
            uint32_t pick[4] = {(uint32_t)r(), (uint32_t)r(), (uint32_t)r(), (uint32_t)r()};
            for (OrderWorld &w : worlds) {
                auto any = [&](uint32_t x) { return w.nodes[x % w.nodes.size()]; };
                auto some_leaf = [&](uint32_t x) { return w.nodes[w.leaves[x % w.leaves.size()]]; };
                if (kind == 0) {
                    // The comparison serves as the block index: 1 when pick[1] is a multiple of 4,
                    // otherwise 0.
                    leaf(w, pick[0] % 1000, pick[1] % 4 == 0);
                } else if (kind <= 2) {
                    // Mostly in the first block, so that values gather users there.
                    ir_block *b = w.blocks[pick[2] % 5 == 0];
                    w.nodes.push_back(ir_new_op2(c, b, IR_OP_ADD, IR_TYPE_INT32, any(pick[0]), some_leaf(pick[1])));
                } else if (kind <= 5) {
                    ir_node *old_node = any(pick[0]), *new_node = some_leaf(pick[1]);
                    if (old_node != new_node) {
                        if (&w == &worlds[0])
                            ir_node_replace_uses(old_node, new_node);
                        else
                            plain_replace_uses(old_node, new_node);
                    }
                } else if (kind == 6) {
                    ir_node *user = any(pick[0]);
                    if (user->operands)
                        ir_edge_set_value(user->operands, some_leaf(pick[1]));
                } else if (kind == 7) {
                    ir_node *a = any(pick[0]), *n = any(pick[1]);
                    // These moves place one node next to another, so pairs from different blocks
                    // are left out.
                    if (a != n && a->block == n->block) {
                        if (pick[2] % 2)
                            ir_node_move_after(a, n);
                        else
                            ir_node_move_before(a, n);
                    }
                } else if (kind == 8) {
                    ir_node_move_to_block(any(pick[0]), w.blocks[pick[1] % 2]);
                } else {
                    // A later constant takes every use of an earlier one: the
                    // case where the value must move up.
                    leaf(w, pick[0] % 1000, 0);
                    // The pick may hit the constant just made, hence the check before replacing.
                    ir_node *old_node = some_leaf(pick[1]), *new_node = w.nodes.back();
                    if (old_node != new_node) {
                        if (&w == &worlds[0])
                            ir_node_replace_uses(old_node, new_node);
                        else
                            plain_replace_uses(old_node, new_node);
                    }
                }
            }
            // Compared after each step, so a mismatch names the first edit that caused it.
            ASSERT_EQ(worlds[1].layout(), worlds[0].layout()) << "seed " << seed << " step " << step << " kind " << kind;
        }
    }
}

// A join's list moved into its head: the leading unordered nodes go over in
// order, a value goes before a user that already stands in the head, and the
// first ordered node is handed back where it stands.
TEST_F(IrNodes, LeadingUnorderedNodesMoveAsSingleMovesWould)
{
    ir_block *join = ir_build_block(c, f);
    ir_node *head_k = i32(b, 1);
    ir_node *k = i32(join, 2);
    ir_node *user = ir_new_op2(c, b, IR_OP_ADD, IR_TYPE_INT32, head_k, head_k);
    ir_node *sum = ir_new_op2(c, join, IR_OP_ADD, IR_TYPE_INT32, k, head_k);
    ir_node *stop = i32(join, 3);
    // Pinning makes this constant ordered, so the bulk move has to stop in front of it.
    ir_node_pin(stop, join);
    ir_node *rest = i32(join, 4);
    ASSERT_TRUE(ir_node_set_operand(user, 1, sum));
    // An operand that lives in another block does not move the user.
    ASSERT_EQ(order(), (std::vector<ir_node *>{head_k, user}));
    // k lands behind `user` (3 steps), sum behind it goes halfway between
    // head_k and user, and pulls k halfway again in front of itself.
    EXPECT_EQ(ir_block_move_leading_unordered(join, b), stop);
    EXPECT_EQ(order(), (std::vector<ir_node *>{head_k, k, sum, user}));
    const uint64_t S = IR_POSITION_STEP;
    // sum goes between head_k at S and user at 2 S, which is S + S/2. k then goes between S and S
    // + S/2, which is S + S/4.
    EXPECT_EQ(k->position, S + S / 4);
    EXPECT_EQ(sum->position, S + S / 2);
    EXPECT_EQ(user->position, 2 * S);
    EXPECT_EQ(k->block, b);
    EXPECT_EQ(stop->block, join);
    EXPECT_EQ(join->first, stop);
    // `rest` is unordered too but stands behind `stop`, so it is not part of the leading run and
    // stays.
    EXPECT_EQ(join->last, rest);
    EXPECT_EQ(ir_block_move_leading_unordered(join, join), stop) << "a block into itself moves nothing";
    // With `stop` gone, `rest` leads the list. The next call moves it and returns null, because no
    // ordered node is left in `join`.
    ir_node_pin(stop, b);
    EXPECT_EQ(ir_block_move_leading_unordered(join, b), nullptr);
    EXPECT_EQ(join->first, nullptr);
    EXPECT_EQ(join->last, nullptr);
    EXPECT_EQ(order(), (std::vector<ir_node *>{head_k, k, sum, user, stop, rest}));
    // Both nodes were appended, one full step behind the last node in each case.
    EXPECT_EQ(stop->position, 3 * S);
    EXPECT_EQ(rest->position, 4 * S);
}

// Against single moves (ir_node_move_to_block, ir_node_pin) on random lists
// whose values are read across the two blocks.
TEST_F(IrFixture, LeadingUnorderedMovesMatchSingleMovesOnRandomLists)
{
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        OrderWorld worlds[2];
        worlds[0].open(c, function("bulk"));
        worlds[1].open(c, function("single"));
        std::mt19937 r(seed);
        for (uint32_t step = 0; step < 60; ++step) {
            uint32_t kind = step < 6 ? 0 : r() % 6;
            uint32_t pick[3] = {(uint32_t)r(), (uint32_t)r(), (uint32_t)r()};
            for (OrderWorld &w : worlds) {
                auto any = [&](uint32_t x) { return w.nodes[x % w.nodes.size()]; };
                // About two in three nodes go to blocks[1], the join whose list is moved later.
                ir_block *to = w.blocks[pick[2] % 3 == 0 ? 0 : 1];
                if (kind == 0) {
                    w.nodes.push_back(i32(to, pick[0] % 100));
                } else if (kind <= 3) {
                    w.nodes.push_back(ir_new_op2(c, to, IR_OP_ADD, IR_TYPE_INT32, any(pick[0]), any(pick[1])));
                } else if (kind == 4) {
                    w.nodes.push_back(i32(to, pick[0] % 100));
                    // The bulk move stops at these ordered constants, which cuts the join's list
                    // into several runs.
                    ir_node_pin(w.nodes.back(), to);
                } else {
                    // A head node reading a join value: the value must go
                    // before it. Only older values, so that no cycle forms.
                    uint32_t u = pick[0] % (uint32_t)w.nodes.size();
                    ir_node *user = w.nodes[u];
                    // Node 0 has no older node to take a value from, and u = 0 would make the
                    // modulus below a division by zero.
                    if (u && user->operands && user->block == w.blocks[0])
                        ir_edge_set_value(user->operands, w.nodes[pick[1] % u]);
                }
            }
            // The layouts are equal before the moves under test, so a difference found afterwards
            // comes from those moves.
            ASSERT_EQ(worlds[1].layout(), worlds[0].layout()) << "seed " << seed << " step " << step;
        }
        OrderWorld &bulk = worlds[0], &single = worlds[1];
        // The bulk call moves one run and returns the ordered node that ended it. Pinning that
        // node in the head takes it off the join, so the next call starts behind it; null ends the
        // loop with the join empty.
        for (ir_node *n = ir_block_move_leading_unordered(bulk.blocks[1], bulk.blocks[0]); n;
             n = ir_block_move_leading_unordered(bulk.blocks[1], bulk.blocks[0]))
            ir_node_pin(n, bulk.blocks[0]);
        for (ir_node *n = single.blocks[1]->first, *next; n; n = next) {
            // Read before the move, which links n into another list.
            next = n->next;
            if (ir_node_is_ordered(n))
                ir_node_pin(n, single.blocks[0]);
            else
                ir_node_move_to_block(n, single.blocks[0]);
        }
        EXPECT_EQ(bulk.blocks[1]->first, nullptr);
        ASSERT_EQ(single.layout(), bulk.layout()) << "seed " << seed;
        // The layouts follow the links alone, so a node that was relinked but kept its old block
        // pointer would show up only here.
        for (ir_node *n = bulk.blocks[0]->first; n; n = n->next)
            ASSERT_EQ(n->block, bulk.blocks[0]);
    }
}

// A split's move of every node it does not keep, against single moves
// (ir_node_move_to_block, ir_node_pin after dropping the dependencies on
// kept nodes), on random lists whose values and dependencies cross the
// kept and the moved nodes and the two blocks.
TEST_F(IrFixture, MovingUnmarkedNodesMatchesSingleMovesOnRandomLists)
{
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        OrderWorld worlds[2];
        worlds[0].open(c, function("bulk"));
        worlds[1].open(c, function("single"));
        std::mt19937 r(seed);
        // One entry per created node, parallel to `nodes` in both copies.
        std::vector<bool> kept;
        for (uint32_t step = 0; step < 80; ++step) {
            uint32_t kind = step < 6 ? 0 : r() % 7;
            uint32_t pick[3] = {(uint32_t)r(), (uint32_t)r(), (uint32_t)r()};
            for (OrderWorld &w : worlds) {
                auto any = [&](uint32_t x) { return w.nodes[x % w.nodes.size()]; };
                ir_block *to = w.blocks[pick[2] % 3 == 0 ? 1 : 0];
                if (kind == 0) {
                    w.nodes.push_back(i32(to, pick[0] % 100));
                } else if (kind <= 3) {
                    w.nodes.push_back(ir_new_op2(c, to, IR_OP_ADD, IR_TYPE_INT32, any(pick[0]), any(pick[1])));
                } else if (kind == 4) {
                    w.nodes.push_back(ir_new_op2(c, to, IR_OP_ADD, IR_TYPE_INT32, any(pick[0]), any(pick[1])));
                    ir_node_pin(w.nodes.back(), to);
                } else if (kind == 5) {
                    // Older to newer only, so that no cycle forms.
                    uint32_t later = pick[0] % (uint32_t)w.nodes.size();
                    // A dependency is added to an ordered node only, and `later` must be above 0
                    // for the modulus that picks an older node.
                    if (later && ir_node_is_ordered(w.nodes[later]))
                        ASSERT_NE(ir_node_add_dependency(w.f, w.nodes[pick[1] % later], w.nodes[later]), nullptr);
                } else {
                    uint32_t u = pick[0] % (uint32_t)w.nodes.size();
                    ir_node *user = w.nodes[u];
                    if (u && user->operands)
                        ir_edge_set_value(user->operands, w.nodes[pick[1] % u]);
                }
            }
            // Kinds 5 and 6 make no node, so an entry for them would shift the flags against
            // `nodes`. About one node in four is kept.
            if (kind != 5 && kind != 6)
                kept.push_back(pick[1] % 4 == 0);
            ASSERT_EQ(worlds[1].layout(), worlds[0].layout()) << "seed " << seed << " step " << step;
        }
        int32_t marks[2];
        for (uint32_t k = 0; k < 2; ++k) {
            // Each function has its own graph, so each gets its own mark. The marks guide the
            // moves below and are ended after the comparisons.
            marks[k] = graph_mark_begin(worlds[k].f->nodes);
            ASSERT_NE(marks[k], GRAPH_MARK_NONE);
            for (uint32_t i = 0; i < kept.size(); ++i)
                if (kept[i])
                    graph_set_mark(&worlds[k].nodes[i]->vertex, marks[k]);
        }
        OrderWorld &bulk = worlds[0], &single = worlds[1];
        // Where each node must end: the moved ones in the target, the rest where they were.
        std::vector<ir_block *> want;
        // Taken before the move: a kept node must stay in the block it is in now, and an unmarked
        // one already in blocks[1] ends there as well.
        for (uint32_t i = 0; i < kept.size(); ++i)
            want.push_back(kept[i] ? bulk.nodes[i]->block : bulk.blocks[1]);
        ir_block_move_unmarked(bulk.blocks[0], bulk.blocks[1], marks[0]);
        for (ir_node *n = single.blocks[0]->first, *next; n; n = next) {
            next = n->next;
            if (graph_is_marked(&n->vertex, marks[1]))
                continue;
            if (!ir_node_is_ordered(n)) {
                ir_node_move_to_block(n, single.blocks[1]);
                continue;
            }
            // Dependencies on kept nodes go before the pin, while those on moved nodes stay.
            // `later` is read first because deleting the edge may invalidate its link.
            for (ir_edge *e = n->deps, *later; e; e = later) {
                later = e->next_in;
                if (graph_is_marked(e->source, marks[1]))
                    graph_edge_delete(e);
            }
            ir_node_pin(n, single.blocks[1]);
        }
        ASSERT_EQ(single.layout(), bulk.layout()) << "seed " << seed;
        // The bulk move must raise this counter by as much as the single moves do together.
        EXPECT_EQ(single.f->order_edits, bulk.f->order_edits) << "seed " << seed;
        for (uint32_t i = 0; i < kept.size(); ++i) {
            const ir_node *x = bulk.nodes[i], *y = single.nodes[i];
            // The copies have different blocks, so the test compares whether each node is in its
            // own copy's target.
            ASSERT_EQ(x->block == bulk.blocks[1], y->block == single.blocks[1]) << "seed " << seed << " node " << i;
            EXPECT_EQ(x->block, want[i]) << "seed " << seed << " node " << i;
            EXPECT_EQ(x->users_after, y->users_after) << "seed " << seed << " node " << i;
            EXPECT_EQ(x->list_state, y->list_state) << "seed " << seed << " node " << i;
            // Counts incoming dependencies, to show that the bulk move dropped as many as the loop
            // above did.
            uint32_t deps[2] = {};
            for (const ir_edge *e = x->deps; e; e = e->next_in)
                ++deps[0];
            for (const ir_edge *e = y->deps; e; e = e->next_in)
                ++deps[1];
            EXPECT_EQ(deps[0], deps[1]) << "seed " << seed << " node " << i;
        }
        for (uint32_t k = 0; k < 2; ++k)
            graph_mark_end(worlds[k].f->nodes, marks[k]);
    }
}

// Snapshots against a plain walk while nodes are moved within the block,
// between blocks, created and freed, and while nothing changes at all.
TEST_F(IrNodes, SnapshotsFollowEveryKindOfListChange)
{
    ir_block *other = ir_build_block(c, f);
    std::mt19937 r(77);
    std::vector<ir_node *> live;
    for (uint32_t i = 0; i < 64; ++i)
        live.push_back(i32(b, i));
    for (uint32_t round = 0; round < 600; ++round) {
        // Kinds 5 and 6 match no branch, and a kind whose condition fails does nothing either.
        // Such rounds take snapshots of unchanged lists.
        uint32_t kind = r() % 7;
        ir_node *x = live[r() % live.size()], *y = live[r() % live.size()];
        if (kind == 0) {
            live.push_back(i32(r() % 2 ? b : other, round));
        } else if (kind == 1 && x != y && x->block == y->block) {
            ir_node_move_after(x, y);
        } else if (kind == 2 && x != y && x->block == y->block) {
            ir_node_move_before(x, y);
        } else if (kind == 3) {
            ir_node_move_to_block(x, x->block == b ? other : b);
        } else if (kind == 4 && live.size() > 8) {
            // Keeps at least 8 nodes, so the picks by modulus above have a list to work on.
            ir_node_free(x);
            live.erase(std::find(live.begin(), live.end(), x));
        }
        // Both blocks are read after each round, since a move between them changes two lists and a
        // snapshot of either could be out of date.
        for (ir_block *block : {b, other})
            for (int32_t reverse = 0; reverse < 2; ++reverse) {
                std::vector<ir_node *> want;
                for (ir_node *n = block->first; n; n = n->next)
                    want.push_back(n);
                if (reverse)
                    std::reverse(want.begin(), want.end());
                ir_node_iter it;
                ASSERT_TRUE(reverse ? ir_node_iter_init_reverse(c->pool, block, &it)
                                    : ir_node_iter_init(c->pool, block, &it));
                std::vector<ir_node *> got;
                for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it))
                    got.push_back(n);
                ASSERT_EQ(want, got) << "round " << round << " kind " << kind;
            }
    }
}

} // namespace
