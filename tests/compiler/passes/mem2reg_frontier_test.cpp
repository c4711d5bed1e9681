// PHI placement over many frontier blocks: a slot stored on one side of
// each of many branches needs a PHI at every join, however the blocks'
// addresses hash.
#include "opt_text_support.h"

using namespace vornoc_test;

namespace {

struct Mem2regFrontier : TextPassFixture {};

TEST_F(Mem2regFrontier, EveryJoinOfAStoredSlotGetsItsPhi)
{
    // if (x > k) slot = k; for k = 0..47, then return slot.
    const int kBranches = 48;
    std::string s = "define <1 x i32> @main(<1 x i32>) entrypoint {\nbb0:\n  %0 = getparam <1 x i32> 0\n"
                    "  %1 = alloca p32 addrspace(_thread_local) 4, 4\n  %2 = constant <1 x i32> 0x64\n"
                    "  %3 = store align(4) void %1, %2\n    control_dep %3\n  br label %bb1\n";
    int id = 10;
    for (int k = 0; k < kBranches; ++k) {
        int test = 1 + 2 * k, side = test + 1, next = test + 2;
        s += "bb" + std::to_string(test) + ":\n  %" + std::to_string(id) + " = constant <1 x i32> " +
             std::to_string(k) + "\n  %" + std::to_string(id + 1) + " = icmp _sgt <1 x b32> %0, %" +
             std::to_string(id) + "\n  br %" + std::to_string(id + 1) + ", label %bb" + std::to_string(side) +
             ", label %bb" + std::to_string(next) + "\n";
        s += "bb" + std::to_string(side) + ":\n  %" + std::to_string(id + 2) + " = store align(4) void %1, %" +
             std::to_string(id) + "\n    control_dep %" + std::to_string(id + 2) + "\n  br label %bb" +
             std::to_string(next) + "\n";
        id += 3;
    }
    s += "bb" + std::to_string(1 + 2 * kBranches) + ":\n  %" + std::to_string(id) +
         " = load align(4) <1 x i32> %1\n    control_dep %" + std::to_string(id) + "\n  ret %" + std::to_string(id) +
         "\n}\n";
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(read(s));
        same_behaviour(mem2reg, 12);
        EXPECT_EQ(count_op(f, IR_OP_LOAD), 0u);
        EXPECT_EQ(count_op(f, IR_OP_PHI), (uint32_t)kBranches) << "one PHI per join";
    }
}

} // namespace
