// Combining like users: one-operand operations on lanes of one value merge
// into one vector operation, additions of lanes with constants pack into
// vector additions of at most four lanes, and values the rules exclude
// stay; the interpreter sees the same results.
#include "opt_text_support.h"

using namespace vornoc_test;

namespace {

struct SuccNode : TextPassFixture {};

// Lane k of the 4-lane parameter through `op` for k < n, the results
// summed.
std::string lane_users(uint32_t n, const char *type, const char *lane_type, const std::string &op_of_lane)
{
    std::string s = std::string("define ") + lane_type + " @main(" + type + ") entrypoint {\nbb0:\n  %0 = getparam " +
                    type + " 0\n";
    for (uint32_t k = 0; k < n; ++k) {
        s += "  %" + std::to_string(10 + k) + " = swizzle " + lane_type + " 0s" + std::to_string(k % 4) + " %0\n";
        std::string op = op_of_lane;
        size_t at;
        while ((at = op.find("$in")) != std::string::npos)
            op.replace(at, 3, "%" + std::to_string(10 + k));
        while ((at = op.find("$k")) != std::string::npos)
            op.replace(at, 2, std::to_string(k));
        s += "  %" + std::to_string(30 + k) + " = " + op + "\n";
    }
    std::string sum = "%30";
    for (uint32_t k = 1; k < n; ++k) {
        std::string id = "%" + std::to_string(50 + k);
        s += "  " + id + " = fadd " + lane_type + " " + sum + ", %" + std::to_string(30 + k) + "\n";
        sum = id;
    }
    return s + "  ret " + sum + "\n}\n";
}

TEST_F(SuccNode, LikeUsersOfLanesMergeIntoVectorOperations)
{
    struct Row {
        const char *what;
        std::string text;
        uint32_t opcode, count;
    } rows[] = {
        {"three negations of lanes x, y, z", lane_users(3, "<4 x f32>", "<1 x f32>", "fneg <1 x f32> $in"), IR_OP_FNEG,
         1},
        {"one negation alone", lane_users(1, "<4 x f32>", "<1 x f32>", "fneg <1 x f32> $in"), IR_OP_FNEG, 1},
        {"two additions of constants on lanes 0 and 1",
         lane_users(2, "<4 x f32>", "<1 x f32>", "fadd <1 x f32> $in, %2$k"), IR_OP_FADD, 1 + 1},
        {"six additions: packs of four and two",
         lane_users(6, "<4 x f32>", "<1 x f32>", "fadd <1 x f32> $in, %2$k"), IR_OP_FADD, 2 + 5},
        {"half-precision lanes of an 8-lane value stay apart",
         lane_users(3, "<8 x f16>", "<1 x f16>", "fneg <1 x f16> $in"), IR_OP_FNEG, 3},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        std::string t = row.text;
        // Constants %20.. (1.0, 2.0, ...) for the additions, in the entry.
        std::string constants;
        for (uint32_t k = 0; k < 6; ++k) {
            char buf[80];
            float v = 1.0f + k;
            uint32_t bits;
            memcpy(&bits, &v, 4);
            snprintf(buf, sizeof buf, "  %%2%u = constant %s 0x%x\n", k, row.text.find("f16") != std::string::npos ? "<1 x f32>" : "<1 x f32>", bits);
            constants += buf;
        }
        t.insert(t.find("\n", t.find("getparam")) + 1, constants);
        ASSERT_TRUE(read(t));
        same_behaviour(cse_succ_node);
        EXPECT_EQ(count_op(f, row.opcode), row.count) << text();
    }
}

} // namespace
