// Common subexpression elimination: equal nodes of one block merge onto
// the right representative, the per-class cap holds, PHIs with equal
// inputs merge, and after late expansion varying loads and id reads gather
// in the entry block.
#include "opt_text_support.h"

using namespace vornoc_test;

namespace {

// Feeds IR written as text through cse_nodes and checks what is left of it. Most rows go through
// same_behaviour, whose returned text is compared whole. The tests that care about placement
// instead read the function f afterwards, looking at opcode counts, block membership and node
// positions. Each test needs a successful read first, because that is what fills f. The inputs
// hold pairs that must merge next to pairs that must not, so a pass that merges too much fails as
// surely as one that merges too little.
struct Cse : TextPassFixture {};

// The wrapper has already taken %0 and %1, so a body numbers its nodes from %2. The closing brace
// is appended directly, so the body must bring its own ret and end in a newline.
std::string two_params(const std::string &body)
{
    return "define <1 x i32> @main(<1 x i32>, <1 x i32>) entrypoint {\nbb0:\n"
           "  %0 = getparam <1 x i32> 0\n  %1 = getparam <1 x i32> 1\n" + body + "}\n";
}

TEST_F(Cse, EqualNodesOfOneBlockMergeOntoTheirRepresentative)
{
    // Each row gives a whole function as input and only its blocks as output.
    struct Row {
        const char *what;
        // The expected text has no define line or closing brace, and its ids are renumbered
        // without gaps. In the first row the second add %3 goes away, so the product that was %4
        // is expected as %3 and reads %2 twice.
        std::string before, after;
    } rows[] = {
        {"two equal adds",
         two_params("  %2 = add <1 x i32> %0, %1\n  %3 = add <1 x i32> %0, %1\n  %4 = mul <1 x i32> %2, %3\n  ret %4\n"),
         "bb0:\n  %0 = getparam <1 x i32> 0\n  %1 = getparam <1 x i32> 1\n  %2 = add <1 x i32> %0, %1\n"
         "  %3 = mul <1 x i32> %2, %2\n  ret %3\n"},
        {"three equal: both later ones map to the first",
         two_params("  %2 = xor <1 x i32> %0, %1\n  %3 = sub <1 x i32> %0, %1\n  %4 = xor <1 x i32> %0, %1\n"
                    "  %5 = xor <1 x i32> %0, %1\n  %6 = mul <1 x i32> %4, %3\n  %7 = mul <1 x i32> %6, %5\n"
                    "  %8 = mul <1 x i32> %7, %2\n  ret %8\n"),
         "bb0:\n  %0 = getparam <1 x i32> 0\n  %1 = getparam <1 x i32> 1\n  %2 = xor <1 x i32> %0, %1\n"
         "  %3 = sub <1 x i32> %0, %1\n  %4 = mul <1 x i32> %2, %3\n  %5 = mul <1 x i32> %4, %2\n"
         "  %6 = mul <1 x i32> %5, %2\n  ret %6\n"},
        {"head unequal: of two equal later ones the newer stays",
         two_params("  %2 = or <1 x i32> %0, %1\n  %3 = xor <1 x i32> %0, %1\n  %4 = sub <1 x i32> %0, %1\n"
                    "  %5 = xor <1 x i32> %0, %1\n  %6 = mul <1 x i32> %3, %4\n  %7 = mul <1 x i32> %6, %5\n"
                    "  %8 = mul <1 x i32> %7, %2\n  ret %8\n"),
         "bb0:\n  %0 = getparam <1 x i32> 0\n  %1 = getparam <1 x i32> 1\n  %2 = or <1 x i32> %0, %1\n"
         "  %3 = sub <1 x i32> %0, %1\n  %4 = xor <1 x i32> %0, %1\n  %5 = mul <1 x i32> %4, %3\n"
         "  %6 = mul <1 x i32> %5, %4\n  %7 = mul <1 x i32> %6, %2\n  ret %7\n"},
        {"equal adds in a block and its dominator stay apart",
         "define <1 x i32> @main(<1 x i32>, <1 x i32>) entrypoint {\nbb0:\n"
         "  %0 = getparam <1 x i32> 0\n  %1 = getparam <1 x i32> 1\n  %2 = add <1 x i32> %0, %1\n"
         "  br label %bb1\nbb1:\n  %3 = add <1 x i32> %0, %1\n  %4 = mul <1 x i32> %2, %3\n  ret %4\n}\n",
         "bb0:\n  %0 = getparam <1 x i32> 0\n  %1 = getparam <1 x i32> 1\n  %2 = add <1 x i32> %0, %1\n"
         "  br label %bb1\n\nbb1:\n  %3 = add <1 x i32> %0, %1\n  %4 = mul <1 x i32> %2, %3\n  ret %4\n"},
        {"PHIs with equal inputs: uses end on the first",
         "define <1 x i32> @main(<1 x i32>, <1 x i32>) entrypoint {\nbb0:\n"
         "  %0 = getparam <1 x i32> 0\n  %1 = getparam <1 x i32> 1\n  %2 = icmp _slt <1 x b32> %0, %1\n"
         "  br %2, label %bb1, label %bb2\nbb1:\n  br label %bb2\n"
         "bb2:\n  %3 = phi <1 x i32> [%0, %bb0], [%1, %bb1]\n  %4 = phi <1 x i32> [%0, %bb0], [%1, %bb1]\n"
         "  %5 = mul <1 x i32> %4, %3\n  ret %5\n}\n",
         "bb0:\n  %0 = getparam <1 x i32> 0\n  %1 = getparam <1 x i32> 1\n  %2 = icmp _slt <1 x b32> %0, %1\n"
         "  br %2, label %bb1, label %bb2\n\nbb1:\n  br label %bb2\n\n"
         "bb2:\n  %3 = phi <1 x i32> [%0, %bb0], [%1, %bb1]\n  %4 = mul <1 x i32> %3, %3\n  ret %4\n"},
        {"swizzles merge only when every lane agrees",
         "define <2 x i32> @main(<4 x i32>) entrypoint {\nbb0:\n"
         "  %0 = getparam <4 x i32> 0\n  %1 = swizzle <2 x i32> 0s01 %0\n  %2 = swizzle <2 x i32> 0s11 %0\n"
         "  %3 = swizzle <2 x i32> 0s02 %0\n  %4 = swizzle <2 x i32> 0s01 %0\n  %5 = add <2 x i32> %1, %2\n"
         "  %6 = add <2 x i32> %3, %4\n  %7 = mul <2 x i32> %5, %6\n  ret %7\n}\n",
         "bb0:\n  %0 = getparam <4 x i32> 0\n  %1 = swizzle <2 x i32> 0s01 %0\n  %2 = swizzle <2 x i32> 0s11 %0\n"
         "  %3 = swizzle <2 x i32> 0s02 %0\n  %4 = add <2 x i32> %1, %2\n  %5 = add <2 x i32> %3, %1\n"
         "  %6 = mul <2 x i32> %4, %5\n  ret %6\n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // A failed ASSERT returns from the whole test, so the rows after an unreadable one are not
        // run.
        ASSERT_TRUE(read(row.before));
        // Comparing the full text also pins which duplicate stays. In the row with the unequal
        // head the surviving xor must stand after the sub, where the newer one was.
        EXPECT_EQ(same_behaviour(cse_nodes), row.after);
    }
}

// The pair of equal xors sits behind a run of distinct ones. With 99 in front, the pair is number
// 100 and 101 of its class and must merge. With 101 in front, it is number 102 and 103 and must
// stay two nodes.
TEST_F(Cse, OnlyTheFirst101NodesOfAClassAreCompared)
{
    for (uint32_t before : {99u, 101u}) {
        SCOPED_TRACE(before);
        std::string body;
        // Ids start after the two parameters, and each round uses two. After 99 rounds id is 2 +
        // 198 = 200, so the pair becomes %200 and %201 and the product %202.
        uint32_t id = 2;
        // Distinct xors of the first parameter with growing constants.
        for (uint32_t i = 0; i < before; ++i) {
            // A different constant each round keeps the filler xors unequal, so none of them can
            // shrink the class by merging.
            body += "  %" + std::to_string(id) + " = constant <1 x i32> " + std::to_string(i + 1) + "\n";
            body += "  %" + std::to_string(id + 1) + " = xor <1 x i32> %0, %" + std::to_string(id) + "\n";
            id += 2;
        }
        // Both names are fixed before the product is written, since it has to read both halves of
        // the pair and so keeps each one in use.
        uint32_t a = id, b = id + 1;
        body += "  %" + std::to_string(a) + " = xor <1 x i32> %0, %1\n";
        body += "  %" + std::to_string(b) + " = xor <1 x i32> %0, %1\n";
        body += "  %" + std::to_string(b + 1) + " = mul <1 x i32> %" + std::to_string(a) + ", %" +
                std::to_string(b) + "\n  ret %" + std::to_string(b + 1) + "\n";
        ASSERT_TRUE(read(two_params(body)));
        same_behaviour(cse_nodes, 3);
        // The filler xors feed nothing and are expected to be gone by now. What remains is the
        // pair itself: one node when it merged, two when the cap kept the halves apart.
        EXPECT_EQ(count_op(f, IR_OP_XOR), before == 99 ? 1u : 2u) << "only the pair has users";
    }
}

// The products %4 and %7 become equal only once the sample %6 has merged onto %3. The store %5
// uses %4 and stands before %7, so replacing %4 with %7 would make the store read a value defined
// after it.
TEST_F(Cse, ANewerRepresentativeOrderedAfterTheDuplicatesUserKeepsTheDuplicate)
{
    // The later sample equals the first (ordering edges are not compared)
    // but stands after the store of %4; %4 maps to the newer %7, whose
    // operand tree then runs through that store back to %4's user.
    const char *text_in =
        "@t = addrspace(_thread_local), size(16), align(16)\n"
        "define <4 x f32> @main(<4 x f32>) entrypoint {\nbb0:\n"
        "  %0 = getparam <4 x f32> 0\n  %1 = addr_of p32 addrspace(_thread_local) @t\n"
        "  %2 = fmul <4 x f32> %0, %0\n"
        "  %3 = tex_tex {_float _2d } <4 x f32> %0, %0, %0, %0, %0\n    control_dep %3\n"
        "  %4 = fmul <4 x f32> %3, %0\n"
        "  %5 = store align(16) void %1, %4\n    control_dep %5: %3\n"
        "  %6 = tex_tex {_float _2d } <4 x f32> %0, %0, %0, %0, %0\n    control_dep %6: %5\n"
        "  %7 = fmul <4 x f32> %6, %0\n  %8 = fadd <4 x f32> %7, %2\n  ret %8\n}\n";
    ASSERT_TRUE(read(text_in));
    ASSERT_EQ(run(cse_nodes), 1);
    EXPECT_EQ(ir_verify_function(f), "");
    // This shows that the samples did merge, which is what makes the two products equal and brings
    // up the case under test.
    EXPECT_EQ(count_op(f, IR_OP_TEX_TEX), 1u) << text();
    // Both products now read the one sample; the stored one stays before the store.
    ir_node *store = nullptr;
    // The pass may have moved nodes, so the store is looked up again by opcode. The input has a
    // single store, so the last match is the one.
    for (ir_node *n = f->cfg->entry->first; n; n = n->next)
        if (n->opcode == IR_OP_STORE)
            store = n;
    ASSERT_NE(store, nullptr);
    // Operand 0 of a store is the address and operand 1 the value, as in the input line that
    // stores %4 through %1.
    ir_node *stored = ir_node_operand(store, 1);
    ASSERT_EQ(stored->opcode, IR_OP_FMUL) << text();
    // Positions order nodes within one block. A value placed after its store would show here as a
    // larger position.
    EXPECT_LT(stored->position, store->position) << text();
    EXPECT_EQ(ir_node_operand(stored, 0)->opcode, IR_OP_TEX_TEX) << text();
}

// The two arms load the same varying at different widths, two half lanes in bb1 and four float
// lanes in bb2, and each reads the global id. One load and one id read in the entry block, which
// dominates both arms, can serve them all.
TEST_F(Cse, LateVaryingLoadsAndIdReadsGatherInTheEntryBlock)
{
    const char *text_in =
        "@v = addrspace(_attribute_secondary), size(16), align(16)\n"
        "define <4 x f32> @main(<1 x i32>) entrypoint {\nbb0:\n"
        "  %0 = getparam <1 x i32> 0\n  %1 = addr_of p32 addrspace(_attribute_secondary) @v\n"
        "  %2 = constant <1 x i32> 0x10\n  %3 = constant <1 x i32> 0x0\n  %4 = icmp _slt <1 x b32> %0, %3\n"
        "  br %4, label %bb1, label %bb2\n"
        "bb1:\n  %5 = fld_var <2 x f16> %1, %2\n  %6 = fpext <2 x f32> %5\n  %7 = ostrafen_get_global_id <1 x i32>\n"
        "  br label %bb3\n"
        "bb2:\n  %8 = fld_var <4 x f32> %1, %2\n  %9 = swizzle <2 x f32> 0s01 %8\n  %10 = ostrafen_get_global_id <1 x i32>\n"
        "  br label %bb3\n"
        "bb3:\n  %11 = phi <2 x f32> [%6, %bb1], [%9, %bb2]\n  %12 = phi <1 x i32> [%7, %bb1], [%10, %bb2]\n"
        "  %13 = sitofp _rte <1 x f32> %12\n  %14 = swizzle <4 x f32> 0s0011 %11\n"
        "  %15 = vector_combine <4 x f32> 0c0001 %14, %13\n  ret %15\n}\n";
    ASSERT_TRUE(read(text_in, true));
    ASSERT_EQ(run(cse_nodes), 1);
    EXPECT_EQ(ir_verify_function(f), "");
    ir_block *entry = f->cfg->entry;
    // Counting over every block catches a copy left behind in an arm as well as one duplicated in
    // the entry.
    uint32_t loads = 0, ids = 0;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        for (ir_node *n = b->first; n; n = n->next) {
            if (n->opcode == IR_OP_FLD_VAR) {
                ++loads;
                EXPECT_EQ(b, entry);
                // The shared load must have the wider shape. Two half lanes can be derived from
                // four float lanes, but not the other way round.
                EXPECT_EQ(n->type, IR_TYPE_FLOAT32X4);
            }
            if (n->opcode == IR_OP_OSTRAFEN_GET_GLOBAL_ID) {
                ++ids;
                EXPECT_EQ(b, entry);
            }
        }
    EXPECT_EQ(loads, 1u) << text();
    EXPECT_EQ(ids, 1u) << text();
    // The input has no FPTRUNC, so this one comes from the pass. It rounds the shared float lanes
    // to half for bb1, so that the FPEXT there still sees a half-precision value.
    EXPECT_EQ(count_op(f, IR_OP_FPTRUNC), 1u) << "the half load reads a rounded copy:\n" << text();
}

} // namespace
