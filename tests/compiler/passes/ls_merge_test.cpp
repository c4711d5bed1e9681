// Load and store merging: neighbouring accesses of one base become one
// wide access with lane views, byte layouts cover odd spans, holes keep
// stores apart, accesses are brought together past nodes that cannot
// conflict with them and never past one they depend on, and the
// interpreter sees the same results and memory.
#include "opt_text_support.h"

#include <cstdlib>

#include "passes/ls_merge.h"

using namespace vornoc_test;

namespace {

// Small IR functions go through ls_merge, and the tests count the loads and stores left or compare
// the whole text. The usual path is merged(), which reads a text into f, recomputes the dependency
// edges and runs the pass under same_behaviour; the thread-local and random tests take the same
// steps by hand. Two further tests skip the pass and call its parts directly: ls_merge_decompose,
// which splits an address into base, index and offset, and the reordering checks that work on
// those pieces. The last test feeds in generated blocks and compares totals before and after.
struct LsMerge : TextPassFixture {
    void TearDown() override
    {
        // The environment belongs to the whole process, so a variable set by one test would
        // otherwise reach the tests after it. Clearing it here also covers a test that stopped
        // early on a failed ASSERT.
        unsetenv("SPLIT_UNIFORM_LOADS");
        TextPassFixture::TearDown();
    }

    // The pipeline rebuilds the dependency edges just before merging: the
    // texts chain every ordered node to the one before it.
    std::string merged(const std::string &body)
    {
        // ASSERT cannot be used in a function that returns a string, so a text that does not read
        // ends the helper by hand.
        if (!read(body))
            return "";
        // This has to come before the merge. In a text where %22 names %21 and %21 names %20, the
        // last load would seem to depend on a store to another object, and ls_merge_can_cross
        // refuses nodes that depend on a group member. The recomputed edges keep only real
        // conflicts, as the bare control_dep lines in the expected texts show.
        EXPECT_EQ(run(control_dep_calc), 1);
        return same_behaviour(ls_merge);
    }
};

// Each call uses up two ids: id for the constant and id + 1 for the address. Callers therefore
// pass 10, 12 and 14 and then access memory through %11, %13 and %15.
std::string at(int id, const char *base, uint32_t offset, const char *space = "_global")
{
    char buf[160];
    snprintf(buf, sizeof buf, "  %%%d = constant <1 x i32> 0x%x\n  %%%d = add p32 addrspace(%s) %s, %%%d\n", id, offset,
             id + 1, space, base, id);
    return buf;
}

// @g and @h are separate objects in the same address space, so accesses to one cannot touch the
// other; @u lies in the uniform space.
const char *const kSymbols = "@g = addrspace(_global), size(64), align(16)\n@u = addrspace(_uniform), size(64), align(16)\n"
                             "@h = addrspace(_global), size(64), align(16)\n";

// The loads cover bytes 0 to 15 without a gap. The result is (l0 + l1) * l2 + l3, so lanes handed
// to the wrong user, such as 2 and 3 swapped, change the value that same_behaviour compares.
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
    merged(four_float_loads("_global", "@g"));
    EXPECT_EQ(count_op(f, IR_OP_LOAD), 1u) << text();
    // The function has a single block, so walking the entry block finds the one load that is left.
    for (ir_node *n = f->cfg->entry->first; n; n = n->next)
        if (n->opcode == IR_OP_LOAD)
            EXPECT_EQ(n->type, IR_TYPE_FLOAT32X4);
}

TEST_F(LsMerge, UniformLoadsStayApartWhenAskedTo)
{
    // The variable must be set before merged() runs the pass. The loads are laid out as in the
    // test above, so the four left over come from this setting and the uniform space.
    setenv("SPLIT_UNIFORM_LOADS", "1", 1);
    merged(four_float_loads("_uniform", "@u"));
    EXPECT_EQ(count_op(f, IR_OP_LOAD), 4u);
}

// A four-byte load at 0 and a two-byte load at 4 span six bytes, which three halves cover, so one
// load is left. With a one-byte load at 4 the span is five bytes; dropping that last access leaves
// the first load alone in its group, and both loads stay.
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
        merged(std::string(kSymbols) + "define <1 x i32> @main() entrypoint {\nbb0:\n"
               "  %0 = addr_of p32 addrspace(_global) @g\n" + at(10, "%0", 4) +
               "  %1 = load align(4) <1 x i32> %0\n    control_dep %1\n"
               "  %2 = load align(2) " + row.second_type + " %11\n    control_dep %2: %1\n"
               "  %3 = zext <1 x i32> %2\n  %4 = add <1 x i32> %1, %3\n  ret %4\n}\n");
        EXPECT_EQ(count_op(f, IR_OP_LOAD), row.loads) << text();
    }
}

TEST_F(LsMerge, ThreadLocalAccessesStayApartOnCoresWithTheIssue)
{
    // Two stores and two loads touch bytes 0-3 and 4-7 of one alloca. Merged, they become one
    // store and one load, 2 accesses; kept apart they remain 4.
    const std::string body = "define <1 x i32> @main() entrypoint {\nbb0:\n"
                             "  %0 = alloca p32 addrspace(_thread_local) 16, 4\n  %1 = constant <1 x i32> 0x1\n"
                             "  %2 = store align(4) void %0, %1\n    control_dep %2\n" + at(10, "%0", 4, "_thread_local") +
                             "  %3 = store align(4) void %11, %1\n    control_dep %3: %2\n"
                             "  %4 = load align(4) <1 x i32> %0\n    control_dep %4: %3\n"
                             "  %5 = load align(4) <1 x i32> %11\n    control_dep %5: %4\n"
                             "  %6 = add <1 x i32> %4, %5\n  ret %6\n}\n";
    struct Row {
        const char *hw;
        uint32_t accesses;
    } rows[] = {{"0x60100", 2}, {"0x20000", 4}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.hw);
        // The context of the row before, which f points into, has to go before c is overwritten.
        if (c)
            ir_context_destroy(c);
        // The text brings its own context and target lines so that hw_rev can differ from row to
        // row, which is why the reader is called directly and not through read().
        std::string module = std::string("!context{ir_after_expand=true, ir_after_late_expand=false, "
                                        "ir_after_legalize_swizzle=false, late_expansion=false, finite_math=false, "
                                        "unsafe_math=false, signed_zeros=true, backend=gles}\n!target{kind=fragment_shader, "
                                        "hw_rev=") + row.hw + "}\n" + body;
        c = ir_read_module((const uint8_t *)module.data(), (uint32_t)module.size(), TestHeap::alloc, TestHeap::release,
                           nullptr);
        ASSERT_NE(c, nullptr) << ir_read_last_message();
        f = c->module->functions->function;
        // With the module read by hand, dominators and dependency edges are prepared here too, in
        // this order, before the pass runs.
        ASSERT_TRUE(ir_function_update_dominators(c->pool, f));
        ASSERT_EQ(run(control_dep_calc), 1);
        same_behaviour(ls_merge);
        EXPECT_EQ(count_op(f, IR_OP_LOAD) + count_op(f, IR_OP_STORE), row.accesses) << text();
    }
}

// Accesses of @g (%2) at offsets 0, 4, 8 and 12 (%11, %13, %15), of @h
// (%3) at offset 0, and through %4, which may point into either.
std::string memory_function(const std::string &body)
{
    // Ids up to %5 and %10 to %15 are taken here, so a row's own nodes start at %20. The mux picks
    // %2 or %3 by comparing the parameters, so its object is not known until the function runs. A
    // row must end with its own ret, since only the closing brace is added.
    return std::string(kSymbols) + "define <1 x i32> @main(<1 x i32>, <1 x i32>) entrypoint {\nbb0:\n"
           "  %0 = getparam <1 x i32> 0\n  %1 = getparam <1 x i32> 1\n"
           "  %2 = addr_of p32 addrspace(_global) @g\n  %3 = addr_of p32 addrspace(_global) @h\n"
           "  %5 = icmp _slt <1 x b32> %0, %1\n  %4 = mux p32 addrspace(_global) %2, %3, %5\n" +
           at(10, "%2", 4) + at(12, "%2", 8) + at(14, "%2", 12) + body + "}\n";
}

// Merging the stores of bytes 0-3 and 8-11 would also write bytes 4-7, which the program never
// stored, so both stay. In the row with a two-lane load between the stores neither store can move:
// the second moved up would change lane 1 of the load, and the first moved down would change lane
// 0.
TEST_F(LsMerge, AccessesMoveTogetherPastNodesThatCannotConflict)
{
    // Loads at 4 and 8, then a store and a load at 0: the last load depends on the store and
    // cannot join the others, so those two merge and it stays, 2 loads. In the row with a later
    // window the load at 8 depends on the store at 8; loads 0 and 4 form one pair, 8 and 12
    // another, again 2.
    struct Row {
        const char *what;
        const char *body;
        // The eight-lane store covers bytes 0 to 31 and its neighbour starts at 0x20, byte 32.
        // They touch without a gap, yet 2 stores are expected because the first is already too
        // wide.
        uint32_t loads, stores;
        // Null in rows that leave it out. The texts are renumbered from %0 and no longer hold the
        // unused addresses. In the store row the wide store must follow the load of @h, because
        // the loaded value is its second lane; two swizzles and a vector_combine put the lanes
        // together.
        const char *after;  // the whole function after, where it shows the move
    } rows[] = {
        {"stores of bytes 0-3 and 4-7", "  %20 = store align(4) void %2, %0\n    control_dep %20\n"
         "  %21 = store align(4) void %11, %1\n    control_dep %21: %20\n  ret %0\n", 0, 1},
        {"stores of bytes 0-3 and 8-11: a hole", "  %20 = store align(4) void %2, %0\n    control_dep %20\n"
         "  %21 = store align(4) void %13, %1\n    control_dep %21: %20\n  ret %0\n", 0, 2},
        {"a load moves up past a store to another object",
         "  %20 = load align(4) <1 x i32> %2\n    control_dep %20\n"
         "  %21 = store align(4) void %3, %0\n    control_dep %21: %20\n"
         "  %22 = load align(4) <1 x i32> %11\n    control_dep %22: %21\n"
         "  %23 = add <1 x i32> %20, %22\n  ret %23\n", 1, 1,
         "bb0:\n  %0 = getparam <1 x i32> 0\n  %1 = addr_of p32 addrspace(_global) @g\n"
         "  %2 = addr_of p32 addrspace(_global) @h\n  %3 = store align(4) void %2, %0\n    control_dep %3\n"
         "  %4 = load align(4) <2 x i32> %1\n    control_dep %4\n  %5 = swizzle <1 x i32> 0s0 %4\n"
         "  %6 = swizzle <1 x i32> 0s1 %4\n  %7 = add <1 x i32> %5, %6\n  ret %7\n"},
        {"a store group moves down past a load of another object",
         "  %20 = store align(4) void %2, %0\n    control_dep %20\n"
         "  %21 = load align(4) <1 x i32> %3\n    control_dep %21: %20\n"
         "  %22 = store align(4) void %11, %21\n    control_dep %22: %21\n  ret %21\n", 1, 1,
         "bb0:\n  %0 = getparam <1 x i32> 0\n  %1 = addr_of p32 addrspace(_global) @g\n"
         "  %2 = addr_of p32 addrspace(_global) @h\n  %3 = load align(4) <1 x i32> %2\n    control_dep %3\n"
         "  %4 = swizzle <2 x i32> 0s0~ %0\n  %5 = swizzle <2 x i32> 0s~0 %3\n"
         "  %6 = vector_combine <2 x i32> 0c01 %4, %5\n  %7 = store align(4) void %1, %6\n    control_dep %7\n"
         "  ret %3\n"},
        {"a store between that the second load depends on",
         "  %20 = load align(4) <1 x i32> %2\n    control_dep %20\n"
         "  %21 = store align(4) void %11, %0\n    control_dep %21: %20\n"
         "  %22 = load align(4) <1 x i32> %11\n    control_dep %22: %21\n"
         "  %23 = add <1 x i32> %20, %22\n  ret %23\n", 2, 1},
        {"a store through a pointer into either object between the loads",
         "  %20 = load align(4) <1 x i32> %2\n    control_dep %20\n"
         "  %21 = store align(4) void %4, %0\n    control_dep %21: %20\n"
         "  %22 = load align(4) <1 x i32> %11\n    control_dep %22: %21\n"
         "  %23 = add <1 x i32> %20, %22\n  ret %23\n", 2, 1},
        {"a load through a pointer into either object between the stores",
         "  %20 = store align(4) void %2, %0\n    control_dep %20\n"
         "  %21 = load align(4) <1 x i32> %4\n    control_dep %21: %20\n"
         "  %22 = store align(4) void %11, %1\n    control_dep %22: %21\n  ret %21\n", 1, 2},
        {"a load of both that depends on the first store and that the second depends on",
         "  %20 = store align(4) void %2, %0\n    control_dep %20\n"
         "  %21 = load align(4) <2 x i32> %2\n    control_dep %21: %20\n"
         "  %22 = store align(4) void %11, %1\n    control_dep %22: %21\n"
         "  %23 = swizzle <1 x i32> 0s1 %21\n  ret %23\n", 1, 2},
        {"the gathering without the head's offset is set aside and its loads merge later",
         "  %20 = load align(4) <1 x i32> %11\n    control_dep %20\n"
         "  %21 = load align(4) <1 x i32> %13\n    control_dep %21: %20\n"
         "  %22 = store align(4) void %2, %0\n    control_dep %22: %21\n"
         "  %23 = load align(4) <1 x i32> %2\n    control_dep %23: %22\n"
         "  %24 = add <1 x i32> %20, %21\n  %25 = add <1 x i32> %24, %23\n  ret %25\n", 2, 1},
        {"a load left out waits for a later window",
         "  %20 = load align(4) <1 x i32> %2\n    control_dep %20\n"
         "  %21 = store align(4) void %13, %0\n    control_dep %21: %20\n"
         "  %22 = load align(4) <1 x i32> %11\n    control_dep %22: %21\n"
         "  %23 = load align(4) <1 x i32> %13\n    control_dep %23: %22\n"
         "  %24 = load align(4) <1 x i32> %15\n    control_dep %24: %23\n"
         "  %25 = add <1 x i32> %20, %22\n  %26 = add <1 x i32> %23, %24\n  %27 = add <1 x i32> %25, %26\n"
         "  ret %27\n", 2, 1},
        {"a store wider than a register stays alone",
         "  %40 = constant <8 x i32> (0x1, 0x2, 0x3, 0x4, 0x5, 0x6, 0x7, 0x8)\n  %41 = constant <1 x i32> 0x20\n"
         "  %42 = add p32 addrspace(_global) %2, %41\n"
         "  %20 = store align(4) void %2, %40\n    control_dep %20\n"
         "  %21 = store align(4) void %42, %0\n    control_dep %21: %20\n  ret %0\n", 0, 2},
        {"offsets from lanes of a constant",
         "  %40 = constant <4 x i32> (0x0, 0x4, 0x8, 0xc)\n  %41 = swizzle <1 x i32> 0s2 %40\n"
         "  %42 = swizzle <1 x i32> 0s3 %40\n  %43 = add p32 addrspace(_global) %2, %41\n"
         "  %44 = add p32 addrspace(_global) %2, %42\n"
         "  %20 = load align(4) <1 x i32> %43\n    control_dep %20\n"
         "  %21 = load align(4) <1 x i32> %44\n    control_dep %21: %20\n"
         "  %22 = add <1 x i32> %20, %21\n  ret %22\n", 1, 0},
        {"one index spread over lanes plus constant offsets",
         "  %40 = constant <4 x i32> (0x0, 0x4, 0x8, 0xc)\n  %45 = constant <1 x i32> 0x1c\n"
         "  %46 = and <1 x i32> %0, %45\n  %47 = swizzle <4 x i32> 0s0000 %46\n  %48 = add <4 x i32> %47, %40\n"
         "  %41 = swizzle <1 x i32> 0s1 %48\n  %42 = swizzle <1 x i32> 0s2 %48\n"
         "  %43 = add p32 addrspace(_global) %2, %41\n  %44 = add p32 addrspace(_global) %2, %42\n"
         "  %20 = load align(4) <1 x i32> %43\n    control_dep %20\n"
         "  %21 = load align(4) <1 x i32> %44\n    control_dep %21: %20\n"
         "  %22 = add <1 x i32> %20, %21\n  ret %22\n", 1, 0},
    };
    // In the last row %0 is masked with 0x1c, so the index is a multiple of 4 up to 28. Lanes 1
    // and 2 add 4 and 8, which makes the accesses neighbours, and the last byte used is below 28 +
    // 8 + 4 = 40, inside the 64 bytes of @g.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        std::string after = merged(memory_function(row.body));
        if (row.after)
            EXPECT_EQ(after, row.after);
        // The counts are checked in each row, also where the text is compared, and they show what
        // was merged even when the text differs only in order.
        EXPECT_EQ(count_op(f, IR_OP_LOAD), row.loads) << text();
        EXPECT_EQ(count_op(f, IR_OP_STORE), row.stores) << text();
    }
}

// Looks at the entry block only and keeps program order, so callers can pick a node by its
// position in the text.
std::vector<ir_node *> nodes_of(ir_function *f, uint32_t opcode)
{
    std::vector<ir_node *> found;
    for (ir_node *n = f->cfg->entry->first; n; n = n->next)
        if (n->opcode == opcode)
            found.push_back(n);
    return found;
}

// An offset can be split from a lane only if the remaining index is known. With %0 spread by
// 0s0000 each lane is %0 plus a constant, so lane 3 gives index %0 and offset 12. With the pair %3
// the lanes differ: lane 1 of %3 + (0, 4) stays whole as the index, a swizzle, and its 4 is not
// taken out, offset 0.
TEST_F(LsMerge, AddressesSplitIntoBaseIndexAndOffset)
{
    struct Row {
        const char *what;
        const char *address;  // defines %20 from @g's address %2, the index %0 and the pair %3
        uint32_t base_op;
        // Only the opcode of the index is compared. GETPARAM means the search went through the
        // adds and swizzles down to %0, SWIZZLE that it stopped at the lane.
        uint32_t index_op;  // 0: no index
        uint64_t offset;
    } rows[] = {
        {"a zero offset", "  %20 = add p32 addrspace(_global) %2, %9\n", IR_OP_ADDR_OF, 0, 0},
        {"a constant offset", "  %10 = constant <1 x i32> 0x8\n  %20 = add p32 addrspace(_global) %2, %10\n",
         IR_OP_ADDR_OF, 0, 8},
        {"a widened constant", "  %10 = constant <1 x i16> 0x6\n  %11 = zext <1 x i32> %10\n"
         "  %20 = add p32 addrspace(_global) %2, %11\n", IR_OP_ADDR_OF, 0, 6},
        {"an index plus a constant", "  %10 = constant <1 x i32> 0xc\n  %11 = add <1 x i32> %0, %10\n"
         "  %20 = add p32 addrspace(_global) %2, %11\n", IR_OP_ADDR_OF, IR_OP_GETPARAM, 12},
        {"an index alone", "  %20 = add p32 addrspace(_global) %2, %0\n", IR_OP_ADDR_OF, IR_OP_GETPARAM, 0},
        {"a lane of a constant", "  %10 = constant <4 x i32> (0x0, 0x4, 0x8, 0xc)\n  %11 = swizzle <1 x i32> 0s2 %10\n"
         "  %20 = add p32 addrspace(_global) %2, %11\n", IR_OP_ADDR_OF, 0, 8},
        {"a lane of a one-lane index spread and offset", "  %10 = constant <4 x i32> (0x0, 0x4, 0x8, 0xc)\n"
         "  %11 = swizzle <4 x i32> 0s0000 %0\n  %12 = add <4 x i32> %11, %10\n  %13 = swizzle <1 x i32> 0s3 %12\n"
         "  %20 = add p32 addrspace(_global) %2, %13\n", IR_OP_ADDR_OF, IR_OP_GETPARAM, 12},
        {"a lane of a two-lane value is the index", "  %11 = swizzle <1 x i32> 0s1 %3\n"
         "  %20 = add p32 addrspace(_global) %2, %11\n", IR_OP_ADDR_OF, IR_OP_SWIZZLE, 0},
        {"a lane of a two-lane index plus offset is the index", "  %10 = constant <2 x i32> (0x0, 0x4)\n"
         "  %11 = add <2 x i32> %3, %10\n  %12 = swizzle <1 x i32> 0s1 %11\n"
         "  %20 = add p32 addrspace(_global) %2, %12\n", IR_OP_ADDR_OF, IR_OP_SWIZZLE, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Each row's address ends in %20, which the load %21 reads through. %9 is the zero that
        // the first row adds.
        std::string body = std::string(kSymbols) + "define <1 x i32> @main(<1 x i32>, <2 x i32>) entrypoint {\nbb0:\n"
                           "  %0 = getparam <1 x i32> 0\n  %3 = getparam <2 x i32> 1\n"
                           "  %2 = addr_of p32 addrspace(_global) @g\n  %9 = constant <1 x i32> 0x0\n" +
                           row.address + "  %21 = load align(4) <1 x i32> %20\n    control_dep %21\n  ret %21\n}\n";
        ASSERT_TRUE(read(body));
        ir_node *load = nodes_of(f, IR_OP_LOAD).at(0), *base, *index;
        // No row expects 99, so an offset that the call leaves unwritten fails the comparison
        // below.
        uint64_t offset = 99;
        // Base and index start out uninitialised, so the row stops here if the call does not
        // succeed.
        ASSERT_EQ(ls_merge_decompose(load, &base, &index, &offset), 1);
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(base->opcode, row.base_op);
        EXPECT_EQ(index ? index->opcode : 0u, row.index_op);
        EXPECT_EQ(offset, row.offset);
    }
    // A uniform load at an offset that is not a constant has no place in a list.
    ASSERT_TRUE(read(std::string(kSymbols) + "define <1 x i32> @main(<1 x i32>) entrypoint {\nbb0:\n"
                     "  %0 = getparam <1 x i32> 0\n  %1 = buffer_of p32 addrspace(_uniform) @u\n"
                     "  %2 = ld_uniform <1 x i32> %1, %0\n    control_dep %2\n  ret %2\n}\n"));
    ir_node *base, *index;
    uint64_t offset;
    // The offset is the parameter %0, and a return of 0 is how the refusal shows. The three
    // outputs are not read afterwards.
    EXPECT_EQ(ls_merge_decompose(nodes_of(f, IR_OP_LD_UNIFORM).at(0), &base, &index, &offset), 0);
}

TEST_F(LsMerge, ReorderingFollowsWhatEachSideDoesToMemory)
{
    // Loads: %20 of @g, %21 of @h + 8, %22 through either, %23 and %24 of
    // @g plus the index %0 (offsets 4 and 8); stores: %25 to @g, %26 to @h;
    // %27 an ordinary node; %28 a load of @g that depends on %25.
    ASSERT_TRUE(read(memory_function(
        "  %30 = add <1 x i32> %0, %10\n  %31 = add p32 addrspace(_global) %2, %30\n"
        "  %32 = add <1 x i32> %0, %12\n  %33 = add p32 addrspace(_global) %2, %32\n"
        "  %20 = load align(4) <1 x i32> %2\n    control_dep %20\n"
        "  %21 = load align(4) <1 x i32> %13\n    control_dep %21\n"
        "  %22 = load align(4) <1 x i32> %4\n    control_dep %22\n"
        "  %23 = load align(4) <1 x i32> %31\n    control_dep %23\n"
        "  %24 = load align(4) <1 x i32> %33\n    control_dep %24\n"
        "  %25 = store align(4) void %2, %0\n    control_dep %25\n"
        "  %26 = store align(4) void %3, %0\n    control_dep %26\n"
        "  %27 = add <1 x i32> %0, %1\n"
        "  %28 = load align(4) <1 x i32> %11\n    control_dep %28: %25\n  ret %27\n")));
    // Both lists follow the text, so loads[0] to loads[5] are %20 to %24 and then %28. A load
    // added in between would shift the names given below.
    std::vector<ir_node *> loads = nodes_of(f, IR_OP_LOAD), stores = nodes_of(f, IR_OP_STORE);
    ASSERT_EQ(loads.size(), 6u);
    ASSERT_EQ(stores.size(), 2u);
    ir_node *arith = nullptr;
    // The address adds are pointers, and %30 and %32 have a constant as second operand. That
    // leaves %27, whose second operand is the parameter %1.
    for (ir_node *n = f->cfg->entry->first; n; n = n->next)
        if (n->opcode == IR_OP_ADD && ir_type_kind(n->type) != IR_KIND_POINTER && ir_node_operand(n, 1) &&
            ir_node_operand(n, 1)->opcode == IR_OP_GETPARAM)
            arith = n;
    ASSERT_NE(arith, nullptr);
    ir_node *g = loads[0], *h8 = loads[1], *either = loads[2], *gi4 = loads[3], *gi8 = loads[4], *after = loads[5];
    ir_node *to_g = stores[0], *to_h = stores[1];
    ls_access records[8] = {};
    // Fills slot k and returns its address, so a later call with the same k overwrites what an
    // earlier pointer refers to. The table below reuses slots 0 and 1, while the group takes 2, 3
    // and 4. Decomposing is expected to succeed for the ordinary add too, not just for memory
    // accesses.
    auto record = [&](int k, ir_node *n) {
        records[k].node = n;
        EXPECT_EQ(ls_merge_decompose(n, &records[k].base, &records[k].index, &records[k].offset), 1);
        return &records[k];
    };
    struct Row {
        const char *what;
        // The question has a direction: x is the node that moves and y the one it passes. A store
        // may pass a load here while a load may not pass a store, so swapping the two can change
        // the answer.
        ir_node *x, *y;
        // With reads_pass set, a load or an ordinary node may pass any load, whatever its base; it
        // does not let a load pass a store. Without it, two loads need different known objects or
        // the same base and index, as gi4 and gi8 have.
        int32_t reads_pass, allowed;
    } rows[] = {
        {"a load past a load of another object", g, h8, 0, 1},
        {"a load past a load through an unknown pointer", g, either, 0, 0},
        {"... allowed when any load may pass readers", g, either, 1, 1},
        {"a load past an indexed load", g, gi4, 0, 0},
        {"an indexed load past one of its base and index", gi4, gi8, 0, 1},
        {"a store past anything", to_g, either, 0, 1},
        {"a store past a store", to_g, to_h, 0, 1},
        {"a load past a store", g, to_h, 0, 0},
        {"... also when loads may pass readers", g, to_h, 1, 0},
        {"an ordinary node past a load", arith, g, 0, 0},
        {"... allowed when any load may pass readers", arith, g, 1, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        ls_access *x = record(0, row.x), *y = record(1, row.y);
        EXPECT_EQ(ls_merge_may_reorder(x->node, x->base, x->index, y->node, y->base, y->index, row.reads_pass),
                  row.allowed);
    }
    // Crossing asks every record and refuses a node that depends on one.
    ls_access *group[3] = {record(2, g), record(3, h8), record(4, to_g)};
    // Both members must agree. @g and @h are different objects, and h8 against itself shares base
    // and index, so the answer is 1. The pointer into either object fails against g below, until
    // reads_pass is set.
    EXPECT_EQ(ls_merge_can_cross(group, 2, h8, 0), 1);
    EXPECT_EQ(ls_merge_can_cross(group, 2, either, 0), 0);
    EXPECT_EQ(ls_merge_can_cross(group, 2, either, 1), 1);
    EXPECT_EQ(ls_merge_can_cross(group + 2, 1, to_h, 1), 1);
    // ls_merge_may_reorder lets a store pass anything, so the refusal comes from the edge from %28
    // to %25. That edge is the one written in the text, as control_dep_calc is not run in this
    // test.
    EXPECT_EQ(ls_merge_can_cross(group + 2, 1, after, 1), 0);
}

// Random blocks of loads, stores and atomic additions on two objects and a
// pointer into either, with the loaded values stored out at the end: the dependency
// edges are what the pipeline builds, and whatever merges must keep every
// result and every byte of memory.
TEST_F(LsMerge, RandomBlocksKeepTheirResultsAndMemory)
{
    // The param of each shape is a function parameter of the same type, which a store can use when
    // no loaded value is chosen.
    struct Shape {
        const char *type;
        uint32_t bytes, align;
        const char *param;
    } shapes[] = {{"<1 x i32>", 4, 4, "%0"}, {"<2 x i32>", 8, 4, "%3"}, {"<1 x i16>", 2, 2, "%2"}};
    // @a is listed twice and so gets half of the accesses, which gives neighbours more often; %6
    // points into either object.
    const char *bases[] = {"%4", "%4", "%5", "%6"};
    // The fixed seed and plain remainders give the same programs on every run and with every
    // standard library, so a failure can be repeated.
    std::mt19937 gen(28);
    uint32_t loads_before = 0, loads_after = 0, stores_before = 0, stores_after = 0;
    for (int program = 0; program < 150; ++program) {
        // %9000 is the second parameter masked with 4, so it is 0 or 4 when the function runs. Its
        // number stays well clear of the running ids, which start at 10.
        std::string body = "@a = addrspace(_global), size(32), align(16)\n@b = addrspace(_global), size(32), align(16)\n"
                           "@o = addrspace(_global), size(256), align(16)\n"
                           "define <1 x i32> @main(<1 x i32>, <1 x i32>, <1 x i16>, <2 x i32>) entrypoint {\nbb0:\n"
                           "  %0 = getparam <1 x i32> 0\n  %1 = getparam <1 x i32> 1\n  %2 = getparam <1 x i16> 2\n"
                           "  %3 = getparam <2 x i32> 3\n  %4 = addr_of p32 addrspace(_global) @a\n"
                           "  %5 = addr_of p32 addrspace(_global) @b\n  %7 = addr_of p32 addrspace(_global) @o\n"
                           "  %8 = icmp _slt <1 x b32> %0, %1\n  %6 = mux p32 addrspace(_global) %4, %5, %8\n"
                           "  %9 = constant <1 x i32> 0x4\n  %9000 = and <1 x i32> %1, %9\n";
        std::vector<std::pair<int, int>> loaded;  // value id, shape
        int id = 10, previous = -1;
        // Appends the nodes that form the address to the body and returns the name of the last
        // one. It must therefore run before the access that uses it is printed. The variable form
        // takes three ids, the constant form two, and offset 0 hands back the base itself.
        auto address = [&](const char *base, uint32_t offset) {
            char buf[200];
            if (gen() % 4 == 0) {
                // A variable part of 0 or 4 bytes besides the base.
                snprintf(buf, sizeof buf, "  %%%d = constant <1 x i32> 0x%x\n  %%%d = add <1 x i32> %%9000, %%%d\n"
                         "  %%%d = add p32 addrspace(_global) %s, %%%d\n", id, offset, id + 1, id, id + 2, base, id + 1);
                body += buf;
                id += 3;
                return "%" + std::to_string(id - 1);
            }
            if (offset == 0)
                return std::string(base);
            snprintf(buf, sizeof buf, "  %%%d = constant <1 x i32> 0x%x\n  %%%d = add p32 addrspace(_global) %s, %%%d\n",
                     id, offset, id + 1, base, id);
            body += buf;
            id += 2;
            return "%" + std::to_string(id - 1);
        };
        // Three kinds come from two arguments: a load with an empty value is a plain load, a load
        // with a value is an atomic addition, and the rest are stores. The atomic result is listed
        // like a loaded value; it is always <1 x i32>, so it is only asked for with shape 0.
        auto access = [&](bool load, int shape, const std::string &where, const std::string &value) {
            const Shape &sh = shapes[shape];
            std::string line = "  %" + std::to_string(id) + (load ? " = load align(" : " = store align(") +
                               std::to_string(sh.align) + ") " + (load ? sh.type : "void") + " " + where +
                               (load ? "" : ", " + value) + "\n    control_dep %" + std::to_string(id);
            if (load && !value.empty())  // an atomic addition: reads and writes
                line = "  %" + std::to_string(id) + " = atomic_add <1 x i32> " + where + ", " + value +
                       "\n    control_dep %" + std::to_string(id);
            // Links every access to the one before, the strictest order; control_dep_calc replaces
            // the chain before the merge.
            if (previous >= 0)
                line += ": %" + std::to_string(previous);
            body += line + "\n";
            // previous takes the id just printed before id moves on, so it is also the name of the
            // value recorded below.
            previous = id++;
            if (load)
                loaded.push_back({previous, shape});
        };
        int accesses = 4 + (int)(gen() % 9);
        for (int k = 0; k < accesses; ++k) {
            int shape = (int)(gen() % 3);
            const Shape &sh = shapes[shape];
            // The bound leaves room for the variable part: an access ends at byte 28 at most, and
            // 4 more reach 32, the object's size. For <2 x i32> there are (28 - 8) / 4 + 1 = 6
            // places, 0 to 20, and for <1 x i16> 14 places, 0 to 26.
            uint32_t offset = (uint32_t)(gen() % ((28 - sh.bytes) / sh.align + 1)) * sh.align;
            std::string where = address(bases[gen() % 4], offset);
            if (shape == 0 && gen() % 6 == 0) {
                access(true, 0, where, "%1");
                continue;
            }
            if (gen() % 2) {
                access(true, shape, where, "");
                continue;
            }
            std::string value = sh.param;
            // Only values of the same shape fit the store's type. Each one replaces the choice
            // with a chance of one half, so the last one picked wins and the parameter remains if
            // none is.
            for (const auto &l : loaded)
                if (l.second == shape && gen() % 2)
                    value = "%" + std::to_string(l.first);
            access(false, shape, where, value);
        }
        uint32_t out = 0;
        // Storing every loaded value makes a wrong lane show up in memory, as the function returns
        // only %1. These calls are stores and add nothing to loaded, so the loop's iterators stay
        // valid.
        for (const auto &l : loaded) {
            const Shape &sh = shapes[l.second];
            // Rounds up to the shape's alignment: after an i16 at 0, out is 2, and an i32 next
            // goes to (2 + 3) / 4 * 4 = 4. At most 12 values of 8 bytes take 96 bytes, so even
            // with 4 added they fit in @o.
            out = (out + sh.align - 1) / sh.align * sh.align;
            access(false, l.second, address("%7", out), "%" + std::to_string(l.first));
            out += sh.bytes;
        }
        body += "  ret %1\n}\n";
        // Prints the whole generated program with any failure inside this round.
        SCOPED_TRACE(body);
        ASSERT_TRUE(read(body));
        ASSERT_EQ(run(control_dep_calc), 1);
        loads_before += count_op(f, IR_OP_LOAD);
        stores_before += count_op(f, IR_OP_STORE);
        same_behaviour(ls_merge, 8);
        loads_after += count_op(f, IR_OP_LOAD);
        stores_after += count_op(f, IR_OP_STORE);
        // One failing program is enough to study, so the remaining rounds are skipped.
        if (HasFailure())
            break;
    }
    // The blocks give the pass work to do.
    EXPECT_LT(loads_after, loads_before);
    // The totals over all programs are compared, since a single random block may hold nothing that
    // can merge. Without this check a pass that does nothing would satisfy the comparisons of
    // behaviour.
    EXPECT_LT(stores_after, stores_before);
}

} // namespace
