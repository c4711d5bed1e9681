// Load and store merging: neighbouring accesses of one base become one
// wide access with lane views, byte layouts cover odd spans, holes and
// intervening accesses keep stores apart, and the interpreter sees the
// same results and memory.
#include "opt_text_support.h"

#include <cstdlib>

using namespace vornoc_test;

namespace {

struct LsMerge : TextPassFixture {
    void TearDown() override
    {
        unsetenv("SPLIT_UNIFORM_LOADS");
        TextPassFixture::TearDown();
    }
};

std::string at(int id, const char *base, uint32_t offset, const char *space = "_global")
{
    char buf[160];
    snprintf(buf, sizeof buf, "  %%%d = constant <1 x i32> 0x%x\n  %%%d = add p32 addrspace(%s) %s, %%%d\n", id, offset,
             id + 1, space, base, id);
    return buf;
}

const char *const kSymbols = "@g = addrspace(_global), size(64), align(16)\n@u = addrspace(_uniform), size(64), align(16)\n";

std::string four_float_loads(const char *space, const char *symbol)
{
    std::string s = std::string(kSymbols) + "define <1 x f32> @main() entrypoint {\nbb0:\n  %0 = addr_of p32 addrspace(" +
                    space + ") " + symbol + "\n";
    s += at(10, "%0", 4, space) + at(12, "%0", 8, space) + at(14, "%0", 12, space);
    s += "  %1 = load align(4) <1 x f32> %0\n    control_dep %1\n"
         "  %2 = load align(4) <1 x f32> %11\n    control_dep %2: %1\n"
         "  %3 = load align(4) <1 x f32> %13\n    control_dep %3: %2\n"
         "  %4 = load align(4) <1 x f32> %15\n    control_dep %4: %3\n"
         "  %5 = fadd <1 x f32> %1, %2\n  %6 = fmul <1 x f32> %5, %3\n  %7 = fadd <1 x f32> %6, %4\n  ret %7\n}\n";
    return s;
}

TEST_F(LsMerge, FourFloatLoadsBecomeOneVectorLoad)
{
    ASSERT_TRUE(read(four_float_loads("_global", "@g")));
    same_behaviour(ls_merge);
    EXPECT_EQ(count_op(f, IR_OP_LOAD), 1u) << text();
    for (ir_node *n = f->cfg->entry->first; n; n = n->next)
        if (n->opcode == IR_OP_LOAD)
            EXPECT_EQ(n->type, IR_TYPE_FLOAT32X4);
}

TEST_F(LsMerge, UniformLoadsStayApartWhenAskedTo)
{
    setenv("SPLIT_UNIFORM_LOADS", "1", 1);
    ASSERT_TRUE(read(four_float_loads("_uniform", "@u")));
    same_behaviour(ls_merge);
    EXPECT_EQ(count_op(f, IR_OP_LOAD), 4u);
}

TEST_F(LsMerge, SpansOfSixBytesUseAByteLayoutAndOddSpansShrink)
{
    struct Row {
        const char *what;
        const char *second_type;
        uint32_t loads;
    } rows[] = {
        {"bytes 0-3 and 4-5: three halves viewed as bytes", "<1 x i16>", 1},
        {"bytes 0-3 and 4: a span of 5 loses its last access", "<1 x i8>", 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        std::string s = std::string(kSymbols) + "define <1 x i32> @main() entrypoint {\nbb0:\n"
                        "  %0 = addr_of p32 addrspace(_global) @g\n" + at(10, "%0", 4) +
                        "  %1 = load align(4) <1 x i32> %0\n    control_dep %1\n"
                        "  %2 = load align(2) " + row.second_type + " %11\n    control_dep %2: %1\n"
                        "  %3 = zext <1 x i32> %2\n  %4 = add <1 x i32> %1, %3\n  ret %4\n}\n";
        ASSERT_TRUE(read(s));
        same_behaviour(ls_merge);
        EXPECT_EQ(count_op(f, IR_OP_LOAD), row.loads) << text();
    }
}

TEST_F(LsMerge, StoresMergeOnlyWithoutHolesOrAccessesBetween)
{
    struct Row {
        const char *what;
        uint32_t second_offset;
        bool load_between;
        uint32_t stores;
    } rows[] = {
        {"bytes 0-3 and 4-7", 4, false, 1},
        {"bytes 0-3 and 8-11: a hole", 8, false, 2},
        {"a load of the first between them", 4, true, 2},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        std::string s = std::string(kSymbols) + "define <1 x i32> @main(<1 x i32>, <1 x i32>) entrypoint {\nbb0:\n"
                        "  %0 = getparam <1 x i32> 0\n  %1 = getparam <1 x i32> 1\n"
                        "  %2 = addr_of p32 addrspace(_global) @g\n" + at(10, "%2", row.second_offset) +
                        "  %3 = store align(4) void %2, %0\n    control_dep %3\n";
        if (row.load_between)
            s += "  %4 = load align(4) <1 x i32> %2\n    control_dep %4: %3\n"
                 "  %5 = store align(4) void %11, %1\n    control_dep %5: %4\n  ret %4\n}\n";
        else
            s += "  %5 = store align(4) void %11, %1\n    control_dep %5: %3\n  ret %0\n}\n";
        ASSERT_TRUE(read(s));
        same_behaviour(ls_merge);
        EXPECT_EQ(count_op(f, IR_OP_STORE), row.stores) << text();
    }
}

} // namespace
