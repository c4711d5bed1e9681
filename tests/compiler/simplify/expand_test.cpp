// Expansion's memory pieces and the simplifier's behaviour when memory
// runs out inside the expansion and late expansion rules.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "fold_test_support.h"
#include "simplify/simplify.h"
#include "support/ir_verify.h"

using namespace vornoc_test;

namespace {

// Builds one-block functions by hand, passes nodes to simplify_node and inspects what is left: the
// pieces, their addresses or masks, their ordering edges and their users. The three suites are
// aliases of this one fixture, so they share the context c, the function f and the block b. Each
// test loops over its cases with a new context per round, and must call make before it adds nodes,
// because until then f and b belong to the previous round. The last suite ignores the shape of the
// result and makes the heap fail partway through a run of simplifications.
struct ExpandFixture : IrFixture {
    ir_function *f = nullptr;
    ir_block *b = nullptr;

    // Needs a valid c, and replaces both f and b, so nodes from an earlier call must not be mixed
    // with later ones.
    void make(std::vector<ir_type> params)
    {
        f = ir_build_function(c, 0, nullptr, "f", 1, (uint32_t)params.size(), params.data());
        ASSERT_NE(f, nullptr);
        b = ir_build_block(c, f);
    }

    // An edge is linked through next_in on one list and through next_out on another. This walk
    // follows next_in, so it takes a node's deps. A null list gives an empty set, and two edges
    // from the same node count once.
    static std::set<ir_node *> sources(ir_edge *list)
    {
        std::set<ir_node *> out;
        for (ir_edge *e = list; e; e = e->next_in)
            out.insert(ir_edge_source_node(e));
        return out;
    }

    // The counterpart for a node's dependents. It has to follow next_out, since next_in would
    // wander off into the incoming edges of another node.
    static std::set<ir_node *> targets(ir_edge *list)
    {
        std::set<ir_node *> out;
        for (ir_edge *e = list; e; e = e->next_out)
            out.insert(ir_edge_target_node(e));
        return out;
    }

    // Keeps block order, which the KILL test relies on to tell the first half of a split from the
    // second.
    std::vector<ir_node *> in_block(uint32_t opcode)
    {
        std::vector<ir_node *> out;
        for (ir_node *n = b->first; n; n = n->next)
            if (n->opcode == opcode)
                out.push_back(n);
        return out;
    }
};

using WideMemory = ExpandFixture;

// Every piece of a split access keeps the ordering edges of the access it
// replaces, not only the first.
TEST_F(WideMemory, EveryPieceKeepsTheOrderingEdges)
{
    for (bool store : {false, true}) {
        SCOPED_TRACE(store ? "store" : "load");
        // gtest has already run SetUp before the body starts, so each round first undoes the
        // previous setup. The store round therefore sees nothing of the load round.
        TearDown();
        SetUp();
        // Size class 2 means 32-bit lanes, so eight of them make 256 bits: two 128-bit pieces, at
        // byte offsets 0 and 16.
        ir_type f8 = flt_ty(2, 8);
        make({f8});
        ir_node *value = ir_build_getparam(c, b, f8, 0);
        ir_symbol *sym = ir_symbol_create(c, "buf", IR_SPACE_GLOBAL, 64, 16);
        ir_node *p = ir_new_addr_of(c, b, ir_type_make_pointer(IR_SIZE_32, IR_SPACE_GLOBAL), sym);
        ir_node *one = ir_new_float_splat(c, b, 4, IR_SIZE_32, 1.0);
        ir_node *before = ir_new_mem_op2(c, b, IR_OP_STORE, IR_TYPE_FLOAT32X4, 0, p, one);
        ir_node_pin(before, b);
        ir_node *access = store ? ir_new_mem_op2(c, b, IR_OP_STORE, f8, 0, p, value)
                                : ir_new_mem_op1(c, b, IR_OP_LOAD, f8, 0, p);
        ir_node_pin(access, b);
        ir_node *after = ir_new_mem_op2(c, b, IR_OP_STORE, IR_TYPE_FLOAT32X4, 0, p, one);
        ir_node_pin(after, b);
        // The chain is before, access, after. The two neighbours give the access one incoming and
        // one outgoing edge, which every piece must inherit.
        ASSERT_TRUE(ir_node_add_dependency(f, before, access) && ir_node_add_dependency(f, access, after));
        // A load needs a reader so that the test can see its result being replaced. A store
        // produces no value, so it gets none.
        ir_node *user = store ? nullptr : ir_new_op1(c, b, IR_OP_FNEG, f8, access);
        ASSERT_TRUE(ir_build_return(c, b, 0, nullptr));

        ir_node *r = simplify_node(c, access);
        ASSERT_NE(r, nullptr);
        std::vector<ir_node *> pieces;
        // In the store round the two neighbours have the same opcode as the pieces, so they have
        // to be left out by identity.
        for (ir_node *n : in_block(store ? IR_OP_STORE : IR_OP_LOAD))
            if (n != before && n != after)
                pieces.push_back(n);
        ASSERT_EQ(pieces.size(), 2u) << "one access per 128-bit piece, the wide one gone";
        std::set<uint64_t> offsets;
        for (ir_node *piece : pieces) {
            EXPECT_TRUE(ir_node_is_ordered(piece));
            // Comparing the whole set also rules out an edge from one piece to the other: the
            // pieces are ordered against the neighbours, not among themselves.
            EXPECT_EQ(sources(piece->deps), std::set<ir_node *>{before});
            EXPECT_EQ(targets(piece->dependents), std::set<ir_node *>{after});
            ir_node *a = ir_node_operand(piece, 0);
            if (a == p) {
                offsets.insert(0);  // p + 0 is p itself
            } else {
                // A piece that does not start at p must be addressed by a single ADD on p, with
                // the byte offset as a constant second operand.
                ASSERT_EQ(a->opcode, (uint32_t)IR_OP_ADD);
                EXPECT_EQ(ir_node_operand(a, 0), p);
                offsets.insert(ir_constant_element(ir_node_operand(a, 1), 0));
            }
            // The piece width of a store is read from the stored value, operand 1, and that of a
            // load from the node's own type.
            EXPECT_EQ(store ? ir_node_operand(piece, 1)->type : piece->type, IR_TYPE_FLOAT32X4);
        }
        // The order of the pieces is left open, but two pieces at the same offset would collapse
        // to one element and fail here.
        EXPECT_EQ(offsets, (std::set<uint64_t>{0, 16}));
        if (!store) {
            EXPECT_EQ(r->opcode, (uint32_t)IR_OP_VECTOR_COMBINE);
            EXPECT_EQ(ir_node_operand(user, 0), r);
        }
        EXPECT_EQ(ir_verify_function(f), "");
    }
}

using DiscardMasks = ExpandFixture;

// A KILL whose masks the hardware takes only one at a time becomes two
// KILLs in mask order, each with the ordering edges of the one it
// replaces; masks the target cannot express fail the simplification and
// leave the node as it was.
TEST_F(DiscardMasks, SplitInOrderWithTheEdgesOrRefused)
{
    // hw configures the context, while a and b become operands 1 and 2 of the KILL. When split and
    // refused are both false, the node must come back unchanged. The verdict depends on the target
    // as well as the mask: 0x12341234 alone is accepted with hw 0x60100, but the same mask is
    // refused with 0x20000.
    struct Case {
        uint32_t hw, a, b;
        bool split, refused;
    } cases[] = {
        {0x60100, 0x12341234, 0x55555555, true, false},
        {0x60100, 0xffffffff, 0x56565656, false, false},
        {0x60100, 0x12341234, 0, false, false},
        {0x20000, 0x12341234, 0x55555555, false, true},
        {0x20000, 0x55555555, 0x0, false, false},
        {0x60100, 0x12345678, 0, false, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "hw " << k.hw << " masks " << k.a << ", " << k.b);
        TearDown();
        // These two steps replace SetUp, because the context has to be created with the hw value
        // of the row.
        TestHeap::reset();
        c = make_ir_context(1, k.hw);
        ASSERT_NE(c, nullptr);
        make({IR_TYPE_INT32});
        ir_node *x = ir_build_getparam(c, b, IR_TYPE_INT32, 0);
        ir_symbol *sym = ir_symbol_create(c, "buf", IR_SPACE_GLOBAL, 64, 16);
        ir_node *p = ir_new_addr_of(c, b, ir_type_make_pointer(IR_SIZE_32, IR_SPACE_GLOBAL), sym);
        ir_node *one = ir_new_float_splat(c, b, 4, IR_SIZE_32, 1.0);
        ir_node *before = ir_new_mem_op2(c, b, IR_OP_STORE, IR_TYPE_FLOAT32X4, 0, p, one);
        ir_node_pin(before, b);
        ir_node *kill = ir_node_alloc(b, IR_OP_KILL, IR_TYPE_VOID);
        ASSERT_TRUE(kill && ir_node_set_operand(kill, 0, x) &&
                    ir_node_set_operand(kill, 1, ir_new_int_splat(c, b, k.a, 1, IR_SIZE_32)) &&
                    ir_node_set_operand(kill, 2, ir_new_int_splat(c, b, k.b, 1, IR_SIZE_32)));
        ir_node_pin(kill, b);
        ir_node *after = ir_new_mem_op2(c, b, IR_OP_STORE, IR_TYPE_FLOAT32X4, 0, p, one);
        ir_node_pin(after, b);
        ASSERT_TRUE(ir_node_add_dependency(f, before, kill) && ir_node_add_dependency(f, kill, after));
        ASSERT_TRUE(ir_build_return(c, b, 0, nullptr));
        c->late_expansion = 1;

        ir_node *r = simplify_node(c, kill);
        std::vector<ir_node *> kills = in_block(IR_OP_KILL);
        // A refusal must have no side effects: the original KILL is still the one KILL in the
        // block and still waits for the store before it.
        if (k.refused) {
            EXPECT_EQ(r, nullptr);
            EXPECT_EQ(kills, std::vector<ir_node *>{kill});
            EXPECT_EQ(sources(kill->deps), std::set<ir_node *>{before});
            continue;
        }
        ASSERT_NE(r, nullptr);
        // Masks accepted together need no rewrite, so the very same node is returned and there are
        // no halves to inspect.
        if (!k.split) {
            EXPECT_EQ(r, kill);
            continue;
        }
        ASSERT_EQ(kills.size(), 2u);
        // The second half stands for the whole KILL in the returned value.
        EXPECT_EQ(kills[1], r);
        // Each half carries one real mask and a neutral value for the other, all ones for the
        // first mask and zero for the second. The first row thus gives (0x12341234, 0) and then
        // (0xffffffff, 0x55555555).
        uint64_t want[2][2] = {{k.a, 0}, {0xffffffff, k.b}};
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(ir_node_operand(kills[i], 0), x);
            EXPECT_EQ(ir_constant_element(ir_node_operand(kills[i], 1), 0), want[i][0]) << "kill " << i;
            EXPECT_EQ(ir_constant_element(ir_node_operand(kills[i], 2), 0), want[i][1]) << "kill " << i;
            EXPECT_TRUE(ir_node_is_ordered(kills[i]));
            EXPECT_EQ(sources(kills[i]->deps), std::set<ir_node *>{before});
            EXPECT_EQ(targets(kills[i]->dependents), std::set<ir_node *>{after});
            // The edges alone do not fix a place in the block, so the positions are checked too:
            // both halves must lie strictly between the stores.
            EXPECT_GT(kills[i]->position, before->position);
            EXPECT_LT(kills[i]->position, after->position);
        }
        EXPECT_EQ(ir_verify_function(f), "");
    }
}

using OutOfMemory = ExpandFixture;

// Allocation fails from the k-th call on, for a range of k, while copies of
// a node are simplified one after the other: the one that meets the
// failure comes back as null with its user still reading it.
TEST_F(OutOfMemory, InsideExpansionRulesTheUsersStay)
{
    // param is the type of both function parameters, and late is copied to late_expansion. node
    // allocates just the bare node, because the loop below attaches the operands.
    struct Case {
        const char *what;
        ir_type param;
        bool late;
        std::function<ir_node *(ExpandFixture &, ir_node *)> node;
    };
    const Case cases[] = {
        {"FDIV of four lanes", flt_ty(2, 4), true,
         [](ExpandFixture &s, ir_node *x) { return ir_node_alloc(s.b, IR_OP_FDIV, x->type); }},
        {"UDIV of one 32-bit lane", int_ty(2, 1), true,
         [](ExpandFixture &s, ir_node *x) { return ir_node_alloc(s.b, IR_OP_UDIV, x->type); }},
        {"SDIV of four 16-bit lanes", int_ty(1, 4), true,
         [](ExpandFixture &s, ir_node *x) { return ir_node_alloc(s.b, IR_OP_SDIV, x->type); }},
        {"COS of four lanes", flt_ty(2, 4), false,
         [](ExpandFixture &s, ir_node *x) { return ir_node_alloc(s.b, IR_OP_COS, x->type); }},
        {"wide SEXT", int_ty(0, 16), false,
         [](ExpandFixture &s, ir_node *) { return ir_node_alloc(s.b, IR_OP_SEXT, int_ty(2, 16)); }},
        {"POPCNT of four 32-bit lanes", int_ty(2, 4), false,
         [](ExpandFixture &s, ir_node *x) { return ir_node_alloc(s.b, IR_OP_POPCNT, x->type); }},
        {"SHUFFLE of four lanes", int_ty(2, 4), false,
         [](ExpandFixture &s, ir_node *x) { return ir_node_alloc(s.b, IR_OP_SHUFFLE, x->type); }},
        {"NORMALIZE of two lanes", flt_ty(2, 2), false,
         [](ExpandFixture &s, ir_node *x) { return ir_node_alloc(s.b, IR_OP_NORMALIZE, x->type); }},
    };
    for (const Case &k : cases) {
        // Moving the first failing call one step at a time lets the failure land at different
        // points inside a rule.
        for (int64_t skip = 0; skip < 12; ++skip) {
            SCOPED_TRACE(testing::Message() << k.what << ", failing after " << skip << " more allocations");
            TearDown();
            SetUp();
            make({k.param, k.param});
            ir_node *x = ir_build_getparam(c, b, k.param, 0), *y = ir_build_getparam(c, b, k.param, 1);
            std::vector<std::pair<ir_node *, ir_node *>> pairs;
            // One simplification may not reach the heap at all, so many copies are prepared while
            // allocation still works. Together they have to need more than the largest skip, 11
            // heap calls.
            for (int i = 0; i < 400; ++i) {
                ir_node *n = k.node(*this, x);
                ASSERT_TRUE(n && ir_node_set_operand(n, 0, x));
                // These four opcodes take one operand and the others also take y, which serves as
                // the mask for SHUFFLE. A new case with a one-operand opcode has to be added to
                // this condition.
                if (n->opcode != IR_OP_SEXT && n->opcode != IR_OP_COS && n->opcode != IR_OP_POPCNT &&
                    n->opcode != IR_OP_NORMALIZE)
                    ASSERT_TRUE(ir_node_set_operand(n, 1, y));
                // A same-typed BITCAST gives each copy its own reader, through which both outcomes
                // can be observed.
                ir_node *user = ir_node_alloc(b, IR_OP_BITCAST, n->type);
                ASSERT_TRUE(user && ir_node_set_operand(user, 0, n));
                pairs.push_back({n, user});
            }
            c->late_expansion = k.late;
            // failFromCall is an absolute call number, so the calls made so far are added. With
            // skip 0 the very next allocation fails.
            TestHeap::get().failFromCall = (int64_t)TestHeap::get().requests.size() + skip;
            bool failed = false;
            for (auto &pr : pairs) {
                // Saved before the call so that a node changed in place ahead of the failure would
                // be noticed.
                uint32_t opcode = pr.first->opcode;
                ir_node *r = simplify_node(c, pr.first);
                if (r) {
                    // Every case must really expand, so getting the same node back would mean that
                    // its rule was not exercised.
                    EXPECT_NE(r, pr.first);
                    EXPECT_EQ(ir_node_operand(pr.second, 0), r);
                    continue;
                }
                EXPECT_EQ(ir_node_operand(pr.second, 0), pr.first) << "the user still reads the node";
                EXPECT_EQ(pr.first->opcode, opcode);
                failed = true;
                break;
            }
            // Without this check, a round in which no allocation failed would pass without having
            // tested anything.
            EXPECT_TRUE(failed);
            // Switches failure off again before the next round has to build a new context. The
            // checks since it was switched on are EXPECTs, which do not leave the test, so this
            // line is reached after a mismatch too.
            TestHeap::get().failFromCall = -1;
        }
    }
}

} // namespace
