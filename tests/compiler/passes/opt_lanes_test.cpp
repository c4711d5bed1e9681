// The lane passes: dead code by demanded lanes, narrowing by repeated
// lanes, vector combine splitting, modifier reordering and uniform load
// narrowing, as before/after tables whose functions keep their results
// and memory on random inputs.
#include <gtest/gtest.h>

#include "../ir/support/IrTestContext.h"
#include "OptPassHarness.h"
#include "ir/ir_builder.h"

using namespace vornoc_test;

namespace {

// The macro defines %0 and %1 as two parameters of one type, so the text after it starts at %2. A
// row with a third parameter adds that getparam itself and lists it in the signature.
#define P2(t) "bb0:\n  %0 = getparam " t " 0\n  %1 = getparam " t " 1\n"

// Dead code removal with every visit mark of the nodes held: its walks and
// its record of rebuilt nodes then take tables instead.
int32_t dead_code_without_visit_marks(pass_context *pass)
{
    // The marks belong to the function's node arena, so holding them here takes them away from the
    // pass, which works on the same arena.
    graph_arena *nodes = pass->function->nodes;
    int32_t held[GRAPH_MARK_SLOTS];
    for (int32_t &mark : held)
        mark = graph_mark_begin(nodes);
    // With all slots held a further request must be refused. This proves that the pass below
    // really meets the shortage; if a slot were still free, the variant could quietly test the
    // ordinary path again.
    EXPECT_EQ(graph_mark_begin(nodes), GRAPH_MARK_NONE);
    // The result is kept in a variable because the marks have to be given back before returning,
    // whether or not the pass succeeded.
    int32_t ok = remove_dead_code(pass);
    for (int32_t mark : held)
        graph_mark_end(nodes, mark);
    return ok;
}

// In the IR text a swizzle mask such as 0s12 names, for each result lane, the source lane it
// reads, and ~ leaves a lane undefined. A combine mask such as 0c0122 names, for each lane, the
// operand that supplies it, and the value comes from the same lane position of that operand: lane
// 1 of 0c0122 is lane 1 of the second operand.
TEST(OptLanes, DeadCodeByDemandedLanes)
{
    // Both variants run over the same tables, so the table-based bookkeeping has to give exactly
    // the same text as the one using marks.
    for (pass_fn dce : {remove_dead_code, dead_code_without_visit_marks}) {
        // A narrowed node is put back into its old shape by a swizzle, so its users need no
        // change: the one-lane FADD is widened by 0s0~~~ and the old 0s0 still reads lane 0. When
        // a node goes, nodes ordered after it lose that dependency: the fence no longer names the
        // removed load, while the barrier still names the fence. In the combine row only lane 1 is
        // read, so the parameters feeding the other lanes disappear.
        opt_check_rows("remove_dead_code", dce, {
            {"a vec4 FADD of which only lane 0 is used becomes a one-lane FADD",
             "<1 x f32> @main(<4 x f32>, <4 x f32>)",
             P2("<4 x f32>") "  %2 = fadd <4 x f32> %0, %1\n  %3 = swizzle <1 x f32> 0s0 %2\n  ret %3\n",
             "bb0:\n"
             "  %0 = getparam <4 x f32> 0\n"
             "  %1 = getparam <4 x f32> 1\n"
             "  %2 = swizzle <1 x f32> 0s0 %1\n"
             "  %3 = swizzle <1 x f32> 0s0 %0\n"
             "  %4 = fadd <1 x f32> %3, %2\n"
             "  %5 = swizzle <4 x f32> 0s0~~~ %4\n"
             "  %6 = swizzle <1 x f32> 0s0 %5\n"
             "  ret %6\n"},
            {"a store to a private slot that is never loaded goes", "<1 x i32> @main(<1 x i32>, <1 x i32>)",
             P2("<1 x i32>") "  %2 = alloca p32 addrspace(_thread_local) 8, 4\n"
             "  %3 = store align(4) void %2, %0\n    control_dep %3\n  ret %1\n",
             "bb0:\n"
             "  %0 = getparam <1 x i32> 1\n"
             "  ret %0\n"},
            {"a private slot with a used load keeps its stores", "<1 x i32> @main(<1 x i32>, <1 x i32>)",
             P2("<1 x i32>") "  %2 = alloca p32 addrspace(_thread_local) 8, 4\n"
             "  %3 = store align(4) void %2, %0\n    control_dep %3\n"
             "  %4 = load align(4) <1 x i32> %2\n    control_dep %4: %3\n  ret %4\n",
             "bb0:\n"
             "  %0 = getparam <1 x i32> 0\n"
             "  %1 = alloca p32 addrspace(_thread_local) 8, 4\n"
             "  %2 = store align(4) void %1, %0\n"
             "    control_dep %2\n"
             "  %3 = load align(4) <1 x i32> %1\n"
             "    control_dep %3: %2\n"
             "  ret %3\n"},
            {"an unused ordered load goes; a memory fence and a barrier stay", "<1 x i32> @main(<1 x i32>, <1 x i32>)",
             P2("<1 x i32>") "  %5 = addr_of p32 addrspace(_global) @g\n"
             "  %2 = load align(4) <1 x i32> %5\n    control_dep %2\n"
             "  %3 = memory_fence read_fence write_fence _global \n    control_dep %3: %2\n"
             "  %4 = barrier write_fence _workgroup_local \n    control_dep %4: %3\n  ret %1\n",
             "bb0:\n"
             "  %0 = getparam <1 x i32> 1\n"
             "  %1 = memory_fence read_fence write_fence _global \n"
             "    control_dep %1\n"
             "  %2 = barrier write_fence _workgroup_local \n"
             "    control_dep %2: %1\n"
             "  ret %0\n", "@g = addrspace(_global), size(4), align(4)\n"},
            {"a combine of three operands read only from one becomes a swizzle",
             "<1 x f32> @main(<4 x f32>, <4 x f32>, <4 x f32>)",
             P2("<4 x f32>") "  %2 = getparam <4 x f32> 2\n"
             "  %3 = vector_combine <4 x f32> 0c0122 %0, %1, %2\n  %4 = swizzle <1 x f32> 0s1 %3\n  ret %4\n",
             "bb0:\n"
             "  %0 = getparam <4 x f32> 1\n"
             "  %1 = swizzle <4 x f32> 0s~1~~ %0\n"
             "  %2 = swizzle <1 x f32> 0s1 %1\n"
             "  ret %2\n"},
        });
        // Only lane 2 of the first PHI is read, so both inputs are computed on one lane, the PHI
        // carries one lane, and 0s~~0~ puts it back at position 2 for the old reader. In the
        // second row the vec4 PHI and its FADD use each other, so neither ever runs out of uses;
        // they go because nothing that must stay reaches them, while the counter stays because the
        // branch needs it.
        opt_check_rows("remove_dead_code, PHIs", dce, {
            {"a vec4 PHI of which one lane is used is narrowed with its inputs",
             "<1 x f32> @main(<4 x f32>, <4 x f32>, <1 x i32>)",
             P2("<4 x f32>") "  %2 = getparam <1 x i32> 2\n  %3 = constant <1 x i32> 0x0\n"
             "  %4 = icmp _slt <1 x b32> %2, %3\n  br %4, label %bb1, label %bb2\n"
             "bb1:\n  %5 = fadd <4 x f32> %0, %1\n  br label %bb3\n"
             "bb2:\n  %6 = fmul <4 x f32> %0, %1\n  br label %bb3\n"
             "bb3:\n  %7 = phi <4 x f32> [%5, %bb1], [%6, %bb2]\n  %8 = swizzle <1 x f32> 0s2 %7\n  ret %8\n",
             "bb0:\n"
             "  %0 = getparam <4 x f32> 0\n"
             "  %1 = getparam <4 x f32> 1\n"
             "  %2 = getparam <1 x i32> 2\n"
             "  %3 = constant <1 x i32> 0x0\n"
             "  %4 = icmp _slt <1 x b32> %2, %3\n"
             "  %5 = swizzle <1 x f32> 0s2 %0\n"
             "  %6 = swizzle <1 x f32> 0s2 %1\n"
             "  %7 = swizzle <1 x f32> 0s2 %0\n"
             "  %8 = swizzle <1 x f32> 0s2 %1\n"
             "  br %4, label %bb1, label %bb2\n"
             "\n"
             "bb1:\n"
             "  %9 = fadd <1 x f32> %5, %6\n"
             "  br label %bb3\n"
             "\n"
             "bb2:\n"
             "  %10 = fmul <1 x f32> %7, %8\n"
             "  br label %bb3\n"
             "\n"
             "bb3:\n"
             "  %11 = phi <1 x f32> [%10, %bb2], [%9, %bb1]\n"
             "  %12 = swizzle <4 x f32> 0s~~0~ %11\n"
             "  %13 = swizzle <1 x f32> 0s2 %12\n"
             "  ret %13\n"},
            {"a loop-carried PHI nobody reads goes", "<4 x f32> @main(<4 x f32>, <4 x f32>)",
             P2("<4 x f32>") "  %4 = constant <1 x i32> 0x0\n  %5 = constant <1 x i32> 0x1\n"
             "  %6 = constant <1 x i32> 0x4\n  br label %bb1\n"
             "bb1:\n  %2 = phi <4 x f32> [%0, %bb0], [%3, %bb1]\n  %3 = fadd <4 x f32> %2, %1\n"
             "  %7 = phi <1 x i32> [%4, %bb0], [%8, %bb1]\n  %8 = add <1 x i32> %7, %5\n"
             "  %9 = icmp _slt <1 x b32> %8, %6\n  br %9, label %bb1, label %bb2\n"
             "bb2:\n  ret %1\n",
             "bb0:\n"
             "  %0 = getparam <4 x f32> 1\n"
             "  %1 = constant <1 x i32> 0x0\n"
             "  %2 = constant <1 x i32> 0x1\n"
             "  %3 = constant <1 x i32> 0x4\n"
             "  br label %bb1\n"
             "\n"
             "bb1:\n"
             "  %4 = phi <1 x i32> [%1, %bb0], [%5, %bb1]\n"
             "  %5 = add <1 x i32> %4, %2\n"
             "  %6 = icmp _slt <1 x b32> %5, %3\n"
             "  br %6, label %bb1, label %bb2\n"
             "\n"
             "bb2:\n"
             "  ret %0\n"},
        });
        // A stored address differs from run to run: only the text is compared.
        opt_check_rows("remove_dead_code", dce, {
            {"a private slot whose address is stored keeps its stores", "<1 x i32> @main(<1 x i32>, <1 x i32>)",
             P2("<1 x i32>") "  %2 = alloca p32 addrspace(_thread_local) 8, 4\n"
             "  %3 = store align(4) void %2, %0\n    control_dep %3\n"
             "  %5 = addr_of p32 addrspace(_global) @g\n"
             "  %4 = store align(4) void %5, %2\n    control_dep %4: %3\n  ret %1\n",
             "bb0:\n"
             "  %0 = getparam <1 x i32> 0\n"
             "  %1 = getparam <1 x i32> 1\n"
             "  %2 = alloca p32 addrspace(_thread_local) 8, 4\n"
             "  %3 = addr_of p32 addrspace(_global) @g\n"
             "  %4 = store align(4) void %2, %0\n"
             "    control_dep %4\n"
             "  %5 = store align(4) void %3, %2\n"
             "    control_dep %5: %4\n"
             "  ret %1\n", "@g = addrspace(_global), size(4), align(4)\n"},
        }, false, PASS_KIND_FUNCTION, true, 0);
        // After swizzle legalisation the rounds repeat until nothing changes.
        opt_check_rows("remove_dead_code, legalised", dce, {
            {"a vec4 FADD of which lanes 1 and 2 are used", "<2 x f32> @main(<4 x f32>, <4 x f32>)",
             P2("<4 x f32>") "  %2 = fadd <4 x f32> %0, %1\n  %3 = swizzle <2 x f32> 0s12 %2\n  ret %3\n",
             "bb0:\n"
             "  %0 = getparam <4 x f32> 0\n"
             "  %1 = getparam <4 x f32> 1\n"
             "  %2 = swizzle <2 x f32> 0s12 %1\n"
             "  %3 = swizzle <2 x f32> 0s12 %0\n"
             "  %4 = fadd <2 x f32> %3, %2\n"
             "  ret %4\n"},
        }, true);
    }
}

// The demanded lanes stay on each node as its used-lane marks (flag bits
// 1-16, bit 1 for lane 0), which the code generator reads.
uint32_t lane_marks(const ir_node *n) { return (n->flags >> 1) & 0xffffu; }

// Calls visit once for each node attached to a block of f, PHIs before the other nodes of the
// block. Nodes that the pass has unlinked are not reached, so the checks below see live nodes
// only.
template <typename Visit> void each_node(ir_function *f, Visit visit)
{
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b)) {
        // PHIs are walked through their own list.
        for (ir_node_list *p = b->phis; p; p = p->next)
            visit(p->node);
        // A PHI met on the block's node list is skipped, because the PHI list has already
        // delivered it; otherwise the counts would include it twice.
        for (ir_node *n = b->first; n; n = n->next)
            if (n->opcode != IR_OP_PHI)
                visit(n);
    }
}

// A body to run dead code removal on, with the marks its nodes must carry afterwards. An entry is
// matched by opcode and lane count together, which tells the two swizzles of the second row apart:
// one lane wide and four lanes wide.
struct MarkRow {
    const char *what;
    const char *signature;
    const char *body;
    bool legalised;
    struct expect {
        uint32_t opcode, lanes, marks;
    };
    std::vector<expect> marks;  // every live node of that opcode and lane count
};

// The tables above compare text, which does not show the marks, so this test reads the flags of
// the nodes directly, after a first run and again after a second run on the same function.
TEST(OptLanes, DeadCodeLeavesTheDemandedLanesAsMarks)
{
    // Bit n of an expected mark stands for lane n of the node as it is after the pass. Lanes 1 and
    // 2 of a vec4 parameter give 2 + 4 = 0x6, while the FADD narrowed to those two lanes uses both
    // of its own, 0x3. In the vec3 row lanes 0 and 2 give 1 + 4 = 0x5 on the parameters and 0x3 on
    // the narrowed PHI. The swizzle that widens back to four lanes is read in lane 0 only, so it
    // has 0x1.
    const MarkRow rows[] = {
        {"lanes 1 and 2 of a vec4 FADD, legalised", "<2 x f32> @main(<4 x f32>, <4 x f32>)",
         P2("<4 x f32>") "  %2 = fadd <4 x f32> %0, %1\n  %3 = swizzle <2 x f32> 0s12 %2\n  ret %3\n", true,
         {{IR_OP_GETPARAM, 4, 0x6}, {IR_OP_SWIZZLE, 2, 0x3}, {IR_OP_FADD, 2, 0x3}}},
        {"lane 0 of a vec4 FADD: the narrowed node and the swizzles around it", "<1 x f32> @main(<4 x f32>, <4 x f32>)",
         P2("<4 x f32>") "  %2 = fadd <4 x f32> %0, %1\n  %3 = swizzle <1 x f32> 0s0 %2\n  ret %3\n", false,
         {{IR_OP_GETPARAM, 4, 0x1}, {IR_OP_FADD, 1, 0x1}, {IR_OP_SWIZZLE, 1, 0x1}, {IR_OP_SWIZZLE, 4, 0x1}}},
        {"a vec3 PHI of which lanes 0 and 2 are used", "<2 x f32> @main(<3 x f32>, <3 x f32>, <1 x i32>)",
         P2("<3 x f32>") "  %2 = getparam <1 x i32> 2\n  %3 = constant <1 x i32> 0x0\n"
         "  %4 = icmp _slt <1 x b32> %2, %3\n  br %4, label %bb1, label %bb2\n"
         "bb1:\n  %5 = fadd <3 x f32> %0, %1\n  br label %bb3\n"
         "bb2:\n  %6 = fmul <3 x f32> %0, %1\n  br label %bb3\n"
         "bb3:\n  %7 = phi <3 x f32> [%5, %bb1], [%6, %bb2]\n  %8 = swizzle <2 x f32> 0s02 %7\n  ret %8\n",
         false,
         {{IR_OP_GETPARAM, 3, 0x5}, {IR_OP_GETPARAM, 1, 0x1}, {IR_OP_ICMP, 1, 0x1}, {IR_OP_PHI, 2, 0x3},
          {IR_OP_FADD, 2, 0x3}, {IR_OP_FMUL, 2, 0x3}}},
    };
    for (const MarkRow &row : rows) {
        SCOPED_TRACE(row.what);
        // The expected text is null, since opt_module needs only the input and the outcome is
        // judged by the marks.
        OptRow text = {row.what, row.signature, row.body, nullptr};
        // The finished context is taken from the result, because the nodes have to be inspected
        // after the run. From here on this test uses it and destroys it.
        OptRun r = opt_run(opt_module(text, row.legalised), remove_dead_code, PASS_KIND_FUNCTION, 24, true);
        ASSERT_EQ(r.error, "");
        ir_context *c = r.context;
        ir_function *f = opt_main(c);
        // Shared by both runs, so the second is held to exactly the same marks as the first. The
        // trace names the run in a failure message.
        auto check = [&](const char *when) {
            SCOPED_TRACE(when);
            for (const MarkRow::expect &e : row.marks) {
                // Counts the matching nodes. Without it, an entry whose opcode or width no longer
                // occurs would pass with nothing checked.
                uint32_t seen = 0;
                each_node(f, [&](ir_node *n) {
                    // Lane count matters as much as opcode: a node that the pass failed to narrow
                    // does not match, and then the count below stays at 0.
                    if (n->opcode != e.opcode || ir_type_lanes(n->type) != e.lanes)
                        return;
                    ++seen;
                    EXPECT_EQ(lane_marks(n), e.marks) << "opcode " << e.opcode << " of " << e.lanes << " lanes";
                });
                EXPECT_NE(0u, seen) << "no opcode " << e.opcode << " of " << e.lanes << " lanes";
            }
        };
        check("first run");
        // Marks left from an earlier run are recomputed, not added to.
        each_node(f, [](ir_node *n) { n->flags |= 0x1fffeu; });
        // The second run goes through pass_run on the existing function, as parsing the text again
        // would give new nodes without the stale marks. All 16 lane bits were just set (0x1fffe is
        // bits 1 to 16), so a pass that only added bits would leave 0xffff where, for example, 0x6
        // is expected.
        pass_descriptor d = {"under_test", PASS_KIND_FUNCTION, remove_dead_code};
        pass_context p = {};
        p.context = c;
        p.module = c->module;
        p.counter = 1;
        ASSERT_EQ(1, pass_run(&p, &d));
        check("second run over stale marks");
        // Each row has its own context, so it is released before the next row is parsed.
        ir_context_destroy(c);
    }
}

// A lane is repeated when every operand reads the same source there as in an earlier lane. The
// operation then runs once for each distinct lane and a final swizzle copies the results to the
// places where they are needed.
TEST(OptLanes, NarrowingByRepeatedLanes)
{
    // In the first row lanes 0 and 1 both add x.x and y.z, lanes 2 and 3 both add x.y and y.w: two
    // distinct sums, spread out by 0s0011. With x.xyzw all four lanes differ, so the splat alone
    // saves nothing. For swizzles the masks compose: 0s10 of 0s3210 reads inner lanes 1 and 0,
    // which are source lanes 2 and 3, hence 0s23. In the bitcast row each i32 covers two i16
    // lanes, so it is the pair 2,3 that repeats, not a single lane.
    opt_check_rows("shrink_nodes", shrink_nodes, {
        {"FADD(x.xxyy, y.zzww) is done on two lanes", "<4 x f32> @main(<4 x f32>, <4 x f32>)",
         P2("<4 x f32>") "  %2 = swizzle <4 x f32> 0s0011 %0\n  %3 = swizzle <4 x f32> 0s2233 %1\n"
         "  %4 = fadd <4 x f32> %2, %3\n  ret %4\n",
         "bb0:\n"
         "  %0 = getparam <4 x f32> 0\n"
         "  %1 = getparam <4 x f32> 1\n"
         "  %2 = swizzle <2 x f32> 0s23 %1\n"
         "  %3 = swizzle <2 x f32> 0s01 %0\n"
         "  %4 = fadd <2 x f32> %3, %2\n"
         "  %5 = swizzle <4 x f32> 0s0011 %4\n"
         "  ret %5\n"},
        {"FMUL(x.xyzw, splat 2.0) is left", "<4 x f32> @main(<4 x f32>, <4 x f32>)",
         P2("<4 x f32>") "  %2 = swizzle <4 x f32> 0s0123 %0\n"
         "  %3 = constant <4 x f32> (0x40000000, 0x40000000, 0x40000000, 0x40000000)\n"
         "  %4 = fmul <4 x f32> %2, %3\n  ret %4\n",
         "bb0:\n"
         "  %0 = getparam <4 x f32> 0\n"
         "  %1 = swizzle <4 x f32> 0s0123 %0\n"
         "  %2 = constant <4 x f32> (0x40000000, 0x40000000, 0x40000000, 0x40000000)\n"
         "  %3 = fmul <4 x f32> %1, %2\n"
         "  ret %3\n"},
        {"FMUL(x.xxxx, splat 2.0) is done on one lane", "<4 x f32> @main(<4 x f32>, <4 x f32>)",
         P2("<4 x f32>") "  %2 = swizzle <4 x f32> 0s0000 %0\n"
         "  %3 = constant <4 x f32> (0x40000000, 0x40000000, 0x40000000, 0x40000000)\n"
         "  %4 = fmul <4 x f32> %2, %3\n  ret %4\n",
         "bb0:\n"
         "  %0 = getparam <4 x f32> 0\n"
         "  %1 = constant <4 x f32> (0x40000000, 0x40000000, 0x40000000, 0x40000000)\n"
         "  %2 = swizzle <1 x f32> 0s0 %1\n"
         "  %3 = swizzle <1 x f32> 0s0 %0\n"
         "  %4 = fmul <1 x f32> %3, %2\n"
         "  %5 = swizzle <4 x f32> 0s0000 %4\n"
         "  ret %5\n"},
        {"a swizzle of a swizzle is one swizzle", "<2 x f32> @main(<4 x f32>, <4 x f32>)",
         P2("<4 x f32>") "  %2 = swizzle <4 x f32> 0s3210 %0\n  %3 = swizzle <2 x f32> 0s10 %2\n  ret %3\n",
         "bb0:\n"
         "  %0 = getparam <4 x f32> 0\n"
         "  %1 = swizzle <2 x f32> 0s23 %0\n"
         "  ret %1\n"},
        {"a comparison keeps its condition", "<4 x b32> @main(<4 x i32>, <4 x i32>)",
         P2("<4 x i32>") "  %2 = swizzle <4 x i32> 0s1111 %0\n  %3 = swizzle <4 x i32> 0s0000 %1\n"
         "  %4 = icmp _slt <4 x b32> %2, %3\n  ret %4\n",
         "bb0:\n"
         "  %0 = getparam <4 x i32> 0\n"
         "  %1 = getparam <4 x i32> 1\n"
         "  %2 = swizzle <1 x i32> 0s0 %1\n"
         "  %3 = swizzle <1 x i32> 0s1 %0\n"
         "  %4 = icmp _slt <1 x b32> %3, %2\n"
         "  %5 = swizzle <4 x b32> 0s0000 %4\n"
         "  ret %5\n"},
        {"a bitcast to wider elements of paired lanes", "<2 x i32> @main(<4 x i16>, <4 x i16>)",
         P2("<4 x i16>") "  %2 = swizzle <4 x i16> 0s2323 %0\n  %3 = bitcast <2 x i32> %2\n  ret %3\n",
         "bb0:\n"
         "  %0 = getparam <4 x i16> 0\n"
         "  %1 = swizzle <2 x i16> 0s23 %0\n"
         "  %2 = bitcast <1 x i32> %1\n"
         "  %3 = swizzle <2 x i32> 0s00 %2\n"
         "  ret %3\n"},
    }, false, PASS_KIND_FUNCTION, false);
}

// Users are grouped by the lanes of the combine they read, and users with a lane in common fall
// into one group. Two or more separate groups let each have a smaller source of its own; a single
// group leaves the combine as it is.
TEST(OptLanes, VectorCombineSplitting)
{
    // v = vec4(a.xy, b.xy)
    const char *v =
        P2("<4 x f32>") "  %2 = swizzle <4 x f32> 0s~~01 %1\n  %3 = vector_combine <4 x f32> 0c0011 %0, %2\n";
    // The users read lanes {0,1} and {2,3}, which share nothing, so there are two groups. The rows
    // take c_str() of these strings, which are named variables so that the text lives until the
    // table has run.
    std::string xy_zw = std::string(v) + "  %4 = swizzle <2 x f32> 0s01 %3\n  %5 = swizzle <2 x f32> 0s23 %3\n"
                                         "  %6 = fadd <2 x f32> %4, %5\n  ret %6\n";
    // The added user reads lanes {1,2}. It shares lane 1 with the first user and lane 2 with the
    // second, which joins all three into one group.
    std::string with_yz = std::string(v) + "  %4 = swizzle <2 x f32> 0s01 %3\n  %5 = swizzle <2 x f32> 0s23 %3\n"
                                           "  %7 = swizzle <2 x f32> 0s12 %3\n  %8 = fadd <2 x f32> %4, %5\n"
                                           "  %6 = fadd <2 x f32> %8, %7\n  ret %6\n";
    // The FADD reads the combine directly on all four lanes, so there is no narrower group to
    // split off.
    std::string fadd = std::string(v) + "  %4 = fadd <4 x f32> %3, %3\n  ret %4\n";
    // Here lanes 2 and 3 are read behind an extension to f64. The lanes have to be followed
    // through the conversion, which keeps lane positions, to see that this user and the one
    // reading lanes 0 and 1 are separate.
    std::string converted = std::string(v) + "  %4 = fpext <4 x f64> %3\n  %5 = swizzle <2 x f64> 0s23 %4\n"
                                             "  %6 = swizzle <2 x f32> 0s01 %3\n  %7 = fpext <2 x f64> %6\n"
                                             "  %8 = fadd <2 x f64> %5, %7\n  ret %8\n";
    // After a split, each group is cut out of the operand that supplied it and put back at its old
    // lane positions, such as 0s01~~, so the users keep their masks. In the conversion row the
    // four-lane extension stays, but it is now fed by %1 alone, and the vector_combine is gone.
    opt_check_rows("split_vector_combine", split_vector_combine, {
        {"v.xy and v.zw: the combine splits in two", "<2 x f32> @main(<4 x f32>, <4 x f32>)", xy_zw.c_str(),
         "bb0:\n"
         "  %0 = getparam <4 x f32> 0\n"
         "  %1 = getparam <4 x f32> 1\n"
         "  %2 = swizzle <2 x f32> 0s01 %1\n"
         "  %3 = swizzle <4 x f32> 0s~~01 %2\n"
         "  %4 = swizzle <2 x f32> 0s23 %3\n"
         "  %5 = swizzle <2 x f32> 0s01 %0\n"
         "  %6 = swizzle <4 x f32> 0s01~~ %5\n"
         "  %7 = swizzle <2 x f32> 0s01 %6\n"
         "  %8 = fadd <2 x f32> %7, %4\n"
         "  ret %8\n"},
        {"v.xy, v.zw and v.yz: one group, v stays", "<2 x f32> @main(<4 x f32>, <4 x f32>)", with_yz.c_str(),
         "bb0:\n"
         "  %0 = getparam <4 x f32> 0\n"
         "  %1 = getparam <4 x f32> 1\n"
         "  %2 = swizzle <4 x f32> 0s~~01 %1\n"
         "  %3 = vector_combine <4 x f32> 0c0011 %0, %2\n"
         "  %4 = swizzle <2 x f32> 0s01 %3\n"
         "  %5 = swizzle <2 x f32> 0s23 %3\n"
         "  %6 = swizzle <2 x f32> 0s12 %3\n"
         "  %7 = fadd <2 x f32> %4, %5\n"
         "  %8 = fadd <2 x f32> %7, %6\n"
         "  ret %8\n"},
        {"a combine used by an FADD stays", "<4 x f32> @main(<4 x f32>, <4 x f32>)", fadd.c_str(), "bb0:\n"
         "  %0 = getparam <4 x f32> 0\n"
         "  %1 = getparam <4 x f32> 1\n"
         "  %2 = swizzle <4 x f32> 0s~~01 %1\n"
         "  %3 = vector_combine <4 x f32> 0c0011 %0, %2\n"
         "  %4 = fadd <4 x f32> %3, %3\n"
         "  ret %4\n"},
        {"a user through a conversion", "<2 x f64> @main(<4 x f32>, <4 x f32>)", converted.c_str(), "bb0:\n"
         "  %0 = getparam <4 x f32> 0\n"
         "  %1 = getparam <4 x f32> 1\n"
         "  %2 = swizzle <2 x f32> 0s01 %0\n"
         "  %3 = swizzle <4 x f32> 0s01~~ %2\n"
         "  %4 = swizzle <2 x f32> 0s01 %3\n"
         "  %5 = fpext <2 x f64> %4\n"
         "  %6 = swizzle <2 x f32> 0s01 %1\n"
         "  %7 = swizzle <4 x f32> 0s~~01 %6\n"
         "  %8 = fpext <4 x f64> %7\n"
         "  %9 = swizzle <2 x f64> 0s23 %8\n"
         "  %10 = fadd <2 x f64> %9, %5\n"
         "  ret %10\n"},
    }, false, PASS_KIND_FUNCTION, false);
}

// A move is allowed only where both orders give the same result. Negating after a sign extension
// is not the same as before it: -32768 becomes 32768 in 32 bits but wraps back to -32768 in 16.
// Clamping to 0..1 after a negation turns -0.5 into 0.5, while clamping first would give zero. The
// clamp to -1..1 is symmetric, so 3 gives -1 in either order and may move.
TEST(OptLanes, ModifierReordering)
{
    // The rewrites here put the work on the narrower type: negations, combines and swizzles move
    // ahead of an extension, and a truncation moves ahead of a negation. The 64-bit row stops
    // halfway, at 32 bits, and truncates to 16 after the negation. That keeps the result, because
    // the low bits of a negation depend only on the low bits of its input: 70000 gives -4464 in 16
    // bits either way. The second row is already in the wanted order and must not be turned back.
    opt_check_rows("reorder_modifiers", reorder_modifiers, {
        {"FNEG(FPEXT(x)) becomes FPEXT(FNEG(x))", "<4 x f32> @main(<4 x f16>, <4 x f16>)",
         P2("<4 x f16>") "  %2 = fpext <4 x f32> %0\n  %3 = fneg <4 x f32> %2\n  ret %3\n", "bb0:\n"
         "  %0 = getparam <4 x f16> 0\n"
         "  %1 = fneg <4 x f16> %0\n"
         "  %2 = fpext <4 x f32> %1\n"
         "  ret %2\n"},
        {"FPEXT(FNEG(x)) stays", "<4 x f32> @main(<4 x f16>, <4 x f16>)",
         P2("<4 x f16>") "  %2 = fneg <4 x f16> %0\n  %3 = fpext <4 x f32> %2\n  ret %3\n", "bb0:\n"
         "  %0 = getparam <4 x f16> 0\n"
         "  %1 = fneg <4 x f16> %0\n"
         "  %2 = fpext <4 x f32> %1\n"
         "  ret %2\n"},
        {"a combine of two extended halves is one extension", "<4 x f32> @main(<4 x f16>, <4 x f16>)",
         P2("<4 x f16>") "  %2 = fpext <4 x f32> %0\n  %3 = fpext <4 x f32> %1\n"
         "  %4 = vector_combine <4 x f32> 0c0011 %2, %3\n  ret %4\n", "bb0:\n"
         "  %0 = getparam <4 x f16> 0\n"
         "  %1 = getparam <4 x f16> 1\n"
         "  %2 = vector_combine <4 x f16> 0c0011 %0, %1\n"
         "  %3 = fpext <4 x f32> %2\n"
         "  ret %3\n"},
        {"a 64- to 16-bit truncation is split before it moves", "<2 x i16> @main(<2 x i64>, <2 x i64>)",
         P2("<2 x i64>") "  %2 = neg <2 x i64> %0\n  %3 = itrunc <2 x i16> %2\n  ret %3\n", "bb0:\n"
         "  %0 = getparam <2 x i64> 0\n"
         "  %1 = itrunc <2 x i32> %0\n"
         "  %2 = neg <2 x i32> %1\n"
         "  %3 = itrunc <2 x i16> %2\n"
         "  ret %3\n"},
        {"a swizzle moves below an extension", "<2 x f32> @main(<4 x f16>, <4 x f16>)",
         P2("<4 x f16>") "  %2 = fpext <4 x f32> %0\n  %3 = swizzle <2 x f32> 0s31 %2\n  ret %3\n", "bb0:\n"
         "  %0 = getparam <4 x f16> 0\n"
         "  %1 = swizzle <2 x f16> 0s31 %0\n"
         "  %2 = fpext <2 x f32> %1\n"
         "  ret %2\n"},
    }, false, PASS_KIND_FUNCTION, false);
    // The interpreter has neither one-sided clamps nor saturating
    // truncations: only the text is compared.
    opt_check_rows("reorder_modifiers", reorder_modifiers, {
        // Saturating to 8 bits after a negation differs from negating the
        // saturated value: -(200) saturates to -128, -(127) is -127.
        {"a saturating truncation stays above an integer negation", "<2 x i8> @main(<2 x i32>, <2 x i32>)",
         P2("<2 x i32>") "  %2 = neg <2 x i32> %0\n  %3 = itrunc_ssat <2 x i8> %2\n  ret %3\n", "bb0:\n"
         "  %0 = getparam <2 x i32> 0\n"
         "  %1 = neg <2 x i32> %0\n"
         "  %2 = itrunc_ssat <2 x i8> %1\n"
         "  ret %2\n"},
        {"an integer negation stays above a sign extension", "<2 x i32> @main(<2 x i16>, <2 x i16>)",
         P2("<2 x i16>") "  %2 = sext <2 x i32> %0\n  %3 = neg <2 x i32> %2\n  ret %3\n", "bb0:\n"
         "  %0 = getparam <2 x i16> 0\n"
         "  %1 = sext <2 x i32> %0\n"
         "  %2 = neg <2 x i32> %1\n"
         "  ret %2\n"},
        {"a clamp never sinks below a negation", "<4 x f32> @main(<4 x f32>, <4 x f32>)",
         P2("<4 x f32>") "  %2 = fneg <4 x f32> %0\n  %3 = fclamp_0_1 <4 x f32> %2\n  ret %3\n", "bb0:\n"
         "  %0 = getparam <4 x f32> 0\n"
         "  %1 = fneg <4 x f32> %0\n"
         "  %2 = fclamp_0_1 <4 x f32> %1\n"
         "  ret %2\n"},
        {"a symmetric clamp does", "<4 x f32> @main(<4 x f32>, <4 x f32>)",
         P2("<4 x f32>") "  %2 = fneg <4 x f32> %0\n  %3 = fclamp_m1_1 <4 x f32> %2\n  ret %3\n", "bb0:\n"
         "  %0 = getparam <4 x f32> 0\n"
         "  %1 = fclamp_m1_1 <4 x f32> %0\n"
         "  %2 = fneg <4 x f32> %1\n"
         "  ret %2\n"},
    }, false, PASS_KIND_FUNCTION, false, 0);
}

// Two one-lane operations feeding a combine through swizzles.
#define TWO_LANES(op)                                                                                    \
    P2("<4 x f32>") "  %2 = swizzle <1 x f32> 0s0 %0\n  %3 = swizzle <1 x f32> 0s0 %1\n"               \
    "  %4 = " op " <1 x f32> %2, %3\n  %5 = swizzle <1 x f32> 0s1 %0\n  %6 = swizzle <1 x f32> 0s1 %1\n" \
    "  %7 = " op " <1 x f32> %5, %6\n  %8 = swizzle <2 x f32> 0s0~ %4\n  %9 = swizzle <2 x f32> 0s~0 %7\n"

// TWO_LANES computes the same operation on lane 0 and on lane 1 of the parameters, in %4 and %7,
// then places the results in separate lanes through %8 and %9. It uses the ids up to %9, so the
// rows go on from %10.
TEST(OptLanes, VectorCombineTransformation)
{
    // Row one swaps two scalar additions for one on two lanes, with one combine for each operand.
    // In row two only lanes 0 and 1 are negated, so the negation becomes a product with (-1, -1,
    // 1), where the last factor leaves the lane from %1 alone. In row three the third lane is a
    // constant and not a product like the other two, and the expected text is the input with new
    // numbers. The rows with placing swizzles also show them merged into those reading the
    // parameters.
    opt_check_rows("transform_vector_combine", transform_vector_combine, {
        {"a combine of two one-lane additions is one addition of combines", "<2 x f32> @main(<4 x f32>, <4 x f32>)",
         TWO_LANES("fadd") "  %10 = vector_combine <2 x f32> 0c01 %8, %9\n  ret %10\n", "bb0:\n"
         "  %0 = getparam <4 x f32> 0\n"
         "  %1 = getparam <4 x f32> 1\n"
         "  %2 = swizzle <2 x f32> 0s~1 %1\n"
         "  %3 = swizzle <2 x f32> 0s0~ %1\n"
         "  %4 = vector_combine <2 x f32> 0c01 %3, %2\n"
         "  %5 = swizzle <2 x f32> 0s~1 %0\n"
         "  %6 = swizzle <2 x f32> 0s0~ %0\n"
         "  %7 = vector_combine <2 x f32> 0c01 %6, %5\n"
         "  %8 = fadd <2 x f32> %7, %4\n"
         "  ret %8\n"},
        {"negations beside another value: a product with signs", "<3 x f32> @main(<4 x f32>, <4 x f32>)",
         P2("<4 x f32>") "  %2 = swizzle <1 x f32> 0s0 %0\n  %3 = fneg <1 x f32> %2\n"
         "  %4 = swizzle <1 x f32> 0s1 %0\n  %5 = fneg <1 x f32> %4\n  %6 = swizzle <3 x f32> 0s0~~ %3\n"
         "  %7 = swizzle <3 x f32> 0s~0~ %5\n  %8 = swizzle <3 x f32> 0s~~2 %1\n"
         "  %9 = vector_combine <3 x f32> 0c012 %6, %7, %8\n  ret %9\n", "bb0:\n"
         "  %0 = getparam <4 x f32> 0\n"
         "  %1 = getparam <4 x f32> 1\n"
         "  %2 = swizzle <3 x f32> 0s~~2 %1\n"
         "  %3 = constant <3 x f32> (0xbf800000, 0xbf800000, 0x3f800000)\n"
         "  %4 = swizzle <3 x f32> 0s~1~ %0\n"
         "  %5 = swizzle <3 x f32> 0s0~~ %0\n"
         "  %6 = vector_combine <3 x f32> 0c012 %5, %4, %2\n"
         "  %7 = fmul <3 x f32> %6, %3\n"
         "  ret %7\n"},
        {"a lane from a constant keeps the combine", "<3 x f32> @main(<4 x f32>, <4 x f32>)",
         TWO_LANES("fmul") "  %11 = constant <3 x f32> (0x3f800000, 0x3f800000, 0x40000000)\n"
         "  %12 = swizzle <3 x f32> 0s0~~ %4\n  %13 = swizzle <3 x f32> 0s~0~ %7\n"
         "  %10 = vector_combine <3 x f32> 0c012 %12, %13, %11\n  ret %10\n", "bb0:\n"
         "  %0 = getparam <4 x f32> 0\n"
         "  %1 = getparam <4 x f32> 1\n"
         "  %2 = swizzle <1 x f32> 0s0 %0\n"
         "  %3 = swizzle <1 x f32> 0s0 %1\n"
         "  %4 = fmul <1 x f32> %2, %3\n"
         "  %5 = swizzle <1 x f32> 0s1 %0\n"
         "  %6 = swizzle <1 x f32> 0s1 %1\n"
         "  %7 = fmul <1 x f32> %5, %6\n"
         "  %8 = constant <3 x f32> (0x3f800000, 0x3f800000, 0x40000000)\n"
         "  %9 = swizzle <3 x f32> 0s0~~ %4\n"
         "  %10 = swizzle <3 x f32> 0s~0~ %7\n"
         "  %11 = vector_combine <3 x f32> 0c012 %9, %10, %8\n"
         "  ret %11\n"},
    }, false, PASS_KIND_FUNCTION, false);
}

// The symbol is 16 bytes, exactly one vec4 of f32, aligned to 16. Rows pass this text as their
// last field, so that @u is declared for the body.
#define UNIFORM "@u = addrspace(_uniform), size(16), align(16)\n"
// Loads the whole symbol into %1; the text after it starts at %2 and decides which lanes are read.
#define U_LOAD "bb0:\n  %0 = addr_of p32 addrspace(_uniform) @u\n  %1 = load align(16) <4 x f32> %0\n"

// A load shrinks only if all its users are swizzles, since these show which lanes are needed.
// Unlike the other passes in these tables, this one is run as a module pass.
TEST(OptLanes, UniformLoadNarrowing)
{
    // Lanes are 4 bytes wide, so .yz starts at byte 4. The base is 16-aligned, but 4 bytes further
    // on only an alignment of 4 is certain, and the mask 0s12 becomes 0s01 because lane 1 is now
    // the first one loaded. In the row with two users .zw starts at byte 8 with alignment 8, .x
    // stays at the base with alignment 16, and lane 1 is not loaded at all. In the FADD row the
    // unused swizzle disappears, but the load keeps its full width.
    opt_check_rows("simplify_uniform_loads", simplify_uniform_loads, {
        {"only .yz read: a two-lane load at byte 4", "<2 x f32> @main()",
         U_LOAD "  %2 = swizzle <2 x f32> 0s12 %1\n  ret %2\n", "bb0:\n"
         "  %0 = addr_of p32 addrspace(_uniform) @u\n"
         "  %1 = constant <1 x i32> 0x4\n"
         "  %2 = add p32 addrspace(_uniform) %0, %1\n"
         "  %3 = load align(4) <2 x f32> %2\n"
         "  %4 = swizzle <2 x f32> 0s01 %3\n"
         "  ret %4\n", UNIFORM},
        {"a user that is not a swizzle: nothing changes", "<4 x f32> @main()",
         U_LOAD "  %2 = swizzle <2 x f32> 0s12 %1\n  %3 = fadd <4 x f32> %1, %1\n  ret %3\n", "bb0:\n"
         "  %0 = addr_of p32 addrspace(_uniform) @u\n"
         "  %1 = load align(16) <4 x f32> %0\n"
         "  %2 = fadd <4 x f32> %1, %1\n"
         "  ret %2\n", UNIFORM},
        {".x and .zw read by two users: two loads", "<2 x f32> @main()",
         U_LOAD "  %2 = swizzle <2 x f32> 0s00 %1\n  %3 = swizzle <2 x f32> 0s23 %1\n"
         "  %4 = fadd <2 x f32> %2, %3\n  ret %4\n", "bb0:\n"
         "  %0 = addr_of p32 addrspace(_uniform) @u\n"
         "  %1 = constant <1 x i32> 0x8\n"
         "  %2 = add p32 addrspace(_uniform) %0, %1\n"
         "  %3 = load align(8) <2 x f32> %2\n"
         "  %4 = swizzle <2 x f32> 0s01 %3\n"
         "  %5 = load align(16) <1 x f32> %0\n"
         "  %6 = swizzle <2 x f32> 0s00 %5\n"
         "  %7 = fadd <2 x f32> %6, %4\n"
         "  ret %7\n", UNIFORM},
        {"a symbol that disallows it is not touched", "<2 x f32> @main()",
         U_LOAD "  %2 = swizzle <2 x f32> 0s12 %1\n  ret %2\n", "bb0:\n"
         "  %0 = addr_of p32 addrspace(_uniform) @u\n"
         "  %1 = load align(16) <4 x f32> %0\n"
         "  %2 = swizzle <2 x f32> 0s12 %1\n"
         "  ret %2\n",
         "@u = addrspace(_uniform), size(16), align(16) attribs = {@disallow_rmu=true} \n"},
    }, false, PASS_KIND_MODULE, false);
}

} // namespace

namespace {

// A random chain of vec4 arithmetic, negations, swizzles, combines and
// extensions from half precision, of which the result reads a random set
// of lanes; every lane of every swizzle is used, so that each result lane
// is defined.
std::string random_graph(std::mt19937 &rng, uint32_t *result_lanes)
{
    // The parameters match the signature that the caller writes around the body: two vec4 of f32
    // and one of f16.
    std::string body = "bb0:\n  %0 = getparam <4 x f32> 0\n  %1 = getparam <4 x f32> 1\n"
                       "  %2 = getparam <4 x f16> 2\n";
    // Holds the ids that may serve as operands, and only vec4 f32 values are put in, so whatever
    // is picked has the right type. %2 is left out because it is half precision; only the last
    // case of the switch reads it.
    std::vector<std::string> values = {"%0", "%1"};
    uint32_t next = 3;
    // Picks among values already defined, so no operand is used before its definition. The same
    // value may be picked twice, or never, which leaves dead nodes for the passes to meet.
    auto pick = [&]() { return values[rng() % values.size()]; };
    auto fresh = [&]() { return "%" + std::to_string(next++); };
    // Returns n digits below range, used both as source lanes of a swizzle and as operand numbers
    // of a combine. The range never exceeds 4, so one character per lane is enough, and ~ is never
    // produced.
    auto lanes = [&](uint32_t n, uint32_t range) {
        std::string m;
        for (uint32_t i = 0; i < n; ++i)
            m += (char)('0' + rng() % range);
        return m;
    };
    // Between 3 and 10 steps, each adding one value to the pool.
    uint32_t steps = 3 + rng() % 8;
    for (uint32_t s = 0; s < steps; ++s) {
        std::string v = fresh();
        switch (rng() % 6) {
        case 0:
            body += "  " + v + " = fadd <4 x f32> " + pick() + ", " + pick() + "\n";
            break;
        case 1:
            body += "  " + v + " = fmul <4 x f32> " + pick() + ", " + pick() + "\n";
            break;
        case 2:
            body += "  " + v + " = fneg <4 x f32> " + pick() + "\n";
            break;
        case 3:
            body += "  " + v + " = swizzle <4 x f32> 0s" + lanes(4, 4) + " " + pick() + "\n";
            break;
        case 4: {
            // A combine gets two or three operands. The mask is drawn below k, so it cannot name a
            // missing operand, but an operand may end up supplying no lane.
            uint32_t k = 2 + rng() % 2;
            std::string ops = pick();
            for (uint32_t i = 1; i < k; ++i)
                ops += ", " + pick();
            body += "  " + v + " = vector_combine <4 x f32> 0c" + lanes(4, k) + " " + ops + "\n";
            break;
        }
        default: {
            // This case makes up to three nodes of use, a half-precision swizzle, its negation and
            // an extension, and so takes two more ids than the others.
            std::string h = v, n = fresh(), e = fresh();
            body += "  " + h + " = swizzle <4 x f16> 0s" + lanes(4, 4) + " %2\n";
            body += "  " + n + " = fneg <4 x f16> " + h + "\n";
            // Extends either the negation or the swizzle itself; in the second case the negation
            // is left without a user.
            body += "  " + e + " = fpext <4 x f32> " + (rng() % 2 ? n : h) + "\n";
            // The step's value becomes the extension, as h and n are f16 and would break the type
            // rule of the pool.
            v = e;
            break;
        }
        }
        values.push_back(v);
    }
    *result_lanes = 1 + rng() % 4;
    std::string r = fresh();
    // The result reads the last value made, so the final step is live in at least one lane, while
    // earlier steps live only if a chain of operands leads to them.
    body += "  " + r + " = swizzle <" + std::to_string(*result_lanes) + " x f32> 0s" + lanes(*result_lanes, 4) +
            " " + values.back() + "\n  ret " + r + "\n";
    return body;
}

// There is no expected text for random bodies, so the test relies on the error that opt_run
// reports. It covers shapes that the hand-written rows do not list.
TEST(OptLanes, RandomGraphsKeepTheirValues)
{
    struct Pass {
        const char *name;
        pass_fn fn;
        bool legalised;
    };
    // Dead code removal is listed twice, as it is also tested on a module marked as legalised,
    // where the tables above expect fewer swizzles to remain.
    const Pass passes[] = {
        {"remove_dead_code", remove_dead_code, false}, {"remove_dead_code, legalised", remove_dead_code, true},
        {"shrink_nodes", shrink_nodes, false},         {"split_vector_combine", split_vector_combine, false},
        {"reorder_modifiers", reorder_modifiers, false},
    };
    // The seed is fixed, so a failing trial comes back when the same test program is run again.
    std::mt19937 rng(2812);
    for (int trial = 0; trial < 150; ++trial) {
        uint32_t lanes = 0;
        // One body serves all the passes of a trial. With five entries, each run with and without
        // the expanded header, that is 10 runs per trial and 1500 in all.
        std::string body = random_graph(rng, &lanes);
        // The result width is drawn together with the body, so the signature has to be built from
        // it or the return would not match.
        std::string signature = "<" + std::to_string(lanes) + " x f32> @main(<4 x f32>, <4 x f32>, <4 x f16>)";
        for (const Pass &p : passes)
            for (bool expanded : {false, true}) {
                std::string module = opt_header(p.legalised, false, expanded) + "define " + signature +
                                     " entrypoint {\n" + body + "}\n";
                OptRun r = opt_run(module, p.fn, PASS_KIND_FUNCTION, 6, false, (uint32_t)trial);
                // The message carries pass, header form, trial and the whole body, enough to turn
                // a failure into a row of its own.
                ASSERT_EQ(r.error, "") << p.name << (expanded ? ", expanded" : "") << ", trial " << trial << "\n"
                                       << body;
            }
    }
}

} // namespace

namespace {

// A chain of 10000 partly demanded vector additions is rebuilt on a thread
// with a 256 KiB stack: the rebuilding keeps its own stack.
TEST(OptLanes, LongChainsRebuildOnASmallStack)
{
    TestHeap::reset();
    ir_context *c = make_ir_context();
    ASSERT_NE(c, nullptr);
    ir_type v4 = IR_TYPE_FLOAT32X4, one = IR_TYPE_FLOAT32;
    // One f32 is returned and one vec4 is taken, so three of the four lanes are not needed by
    // anyone.
    ir_function *f = ir_build_function(c, 1, &one, "main", 1, 1, &v4);
    ir_block *b = ir_build_block(c, f);
    // The parameter starts the chain and is also the second operand of each addition.
    ir_node *x = ir_build_getparam(c, b, v4, 0), *v = x;
    // Each sum uses the one before it, so the demand for one lane has to travel back through 10000
    // nodes. On 262144 bytes of stack a recursive rebuild would have about 26 bytes for each
    // level.
    for (int i = 0; i < 10000; ++i)
        ASSERT_NE(v = ir_build_op2(c, b, IR_OP_FADD, v4, v, x), nullptr);
    // One source lane per result lane. The result has a single lane, so only entry 0 names a
    // source, lane 2; the other entries hold 255.
    uint8_t map[16];
    memset(map, 255, 16);
    map[0] = 2;
    uint64_t lo, hi;
    // The swizzle builder takes the 16 byte entries as two 64-bit words, so the map is packed
    // first.
    pass_pack_lane_map(one, map, &lo, &hi);
    ir_node *r = ir_build_swizzle(c, b, one, lo, hi, v);
    ASSERT_TRUE(ir_build_return(c, b, 1, &r));
    ASSERT_TRUE(ir_function_update_dominators(c->pool, f));
    EXPECT_EQ(opt_run_on_small_stack(c, remove_dead_code), 1);
    // The returned value is looked up again from the exit block, because the pass may have
    // replaced nodes and the pointers r and v may no longer belong to the function.
    ir_node *ret = ir_node_operand(ir_block_condition(f->cfg->exit), 0);
    ASSERT_EQ(ret->opcode, IR_OP_SWIZZLE);
    ir_node *narrowed = ir_node_operand(ret, 0);
    // The narrowed addition is widened again by a swizzle, as in the first table, and the returned
    // swizzle reads from that. The loop steps over however many swizzles lie in between.
    while (narrowed->opcode == IR_OP_SWIZZLE)
        narrowed = ir_node_operand(narrowed, 0);
    EXPECT_EQ(narrowed->opcode, (uint32_t)IR_OP_FADD);
    EXPECT_EQ(ir_type_lanes(narrowed->type), 1u) << "the last addition was narrowed to its one demanded lane";
    ir_context_destroy(c);
}

} // namespace
