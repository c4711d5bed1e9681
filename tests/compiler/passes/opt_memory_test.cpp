// The memory passes: thread-local slots, store-to-load forwarding and
// constant stack arrays, each as before/after tables whose functions keep
// their results and memory on random inputs.
#include <gtest/gtest.h>

#include "OptPassHarness.h"

using namespace vornoc_test;

namespace {

// Declares the module-level variable @t that the rows below take the address of. The size is
// spliced in by literal concatenation, so it must be a quoted string such as "16", not a number.
// The alignment is fixed at 4, and it reappears as the second operand of the alloca expected in
// the first row.
#define TLS(size) "@t = addrspace(_thread_local), size(" size "), align(4)\n"

// Each row gives a label, the function signature, the body before the pass, the body expected
// after it, and the declaration of @t. The first two rows share one input body and differ only in
// the size of @t, 16 against 2048 bytes, so size alone decides whether the variable moves.
TEST(OptMemory, ThreadLocalVariables)
{
    // In the first row only the addr_of line changes: the alloca yields the same pointer type, so
    // the store, the load and their control_dep lines stay valid as written. In the third row one
    // alloca could not stand in for both a p32 and a p64 address. Expected bodies number values in
    // order of appearance, and there the second addr_of comes before the store, so %4 of the input
    // is %2 in the result.
    opt_check_rows("tls2alloca", tls2alloca, {
        {"a small variable becomes a stack slot", "<1 x i32> @main(<1 x i32>)",
         "bb0:\n  %0 = getparam <1 x i32> 0\n  %1 = addr_of p32 addrspace(_thread_local) @t\n"
         "  %2 = store align(4) void %1, %0\n    control_dep %2\n"
         "  %3 = load align(4) <1 x i32> %1\n    control_dep %3: %2\n  ret %3\n",
         "bb0:\n  %0 = getparam <1 x i32> 0\n  %1 = alloca p32 addrspace(_thread_local) 16, 4\n"
         "  %2 = store align(4) void %1, %0\n    control_dep %2\n"
         "  %3 = load align(4) <1 x i32> %1\n    control_dep %3: %2\n  ret %3\n",
         TLS("16")},
        {"an array of 2048 bytes stays", "<1 x i32> @main(<1 x i32>)",
         "bb0:\n  %0 = getparam <1 x i32> 0\n  %1 = addr_of p32 addrspace(_thread_local) @t\n"
         "  %2 = store align(4) void %1, %0\n    control_dep %2\n"
         "  %3 = load align(4) <1 x i32> %1\n    control_dep %3: %2\n  ret %3\n",
         "bb0:\n  %0 = getparam <1 x i32> 0\n  %1 = addr_of p32 addrspace(_thread_local) @t\n"
         "  %2 = store align(4) void %1, %0\n    control_dep %2\n"
         "  %3 = load align(4) <1 x i32> %1\n    control_dep %3: %2\n  ret %3\n",
         TLS("2048")},
        {"32- and 64-bit pointers to one variable: it stays", "<1 x i32> @main(<1 x i32>)",
         "bb0:\n  %0 = getparam <1 x i32> 0\n  %1 = addr_of p32 addrspace(_thread_local) @t\n"
         "  %2 = store align(4) void %1, %0\n    control_dep %2\n"
         "  %4 = addr_of p64 addrspace(_thread_local) @t\n"
         "  %3 = load align(4) <1 x i32> %4\n    control_dep %3: %2\n  ret %3\n",
         "bb0:\n  %0 = getparam <1 x i32> 0\n  %1 = addr_of p32 addrspace(_thread_local) @t\n"
         "  %2 = addr_of p64 addrspace(_thread_local) @t\n"
         "  %3 = store align(4) void %1, %0\n    control_dep %3\n"
         "  %4 = load align(4) <1 x i32> %2\n    control_dep %4: %3\n  ret %4\n",
         TLS("16")},
    });
}

// Sixteen bytes hold exactly the <4 x f32> stored in the first row. The macro claims the name %1,
// so a row that uses it must give its other values different names.
#define SLOT "  %1 = alloca p32 addrspace(_thread_local) 16, 4\n"

TEST(OptMemory, StoreToLoadForwarding)
{
    // Forwarding replaces the load with the stored value, or with a swizzle of its low lanes, and
    // drops the load's control_dep; the last store remains even when nothing reads it. In the
    // second row the unused first parameter disappears too, so parameter 1 becomes %0. The refused
    // rows each break one condition: a second dependency (%5), an address 4 bytes past the stored
    // one, or a load of 8 bytes where the store wrote only 4.
    opt_check_rows("store_load_forwarding", store_load_forwarding, {
        {"a vec2 load after a vec4 store takes the first two lanes", "<2 x f32> @main(<4 x f32>)",
         "bb0:\n  %0 = getparam <4 x f32> 0\n" SLOT
         "  %2 = store align(4) void %1, %0\n    control_dep %2\n"
         "  %3 = load align(4) <2 x f32> %1\n    control_dep %3: %2\n  ret %3\n",
         "bb0:\n  %0 = getparam <4 x f32> 0\n" SLOT
         "  %2 = store align(4) void %1, %0\n    control_dep %2\n"
         "  %3 = swizzle <2 x f32> 0s01 %0\n  ret %3\n"},
        {"a store overwritten whole by the next one goes", "<1 x i32> @main(<1 x i32>, <1 x i32>)",
         "bb0:\n  %0 = getparam <1 x i32> 0\n  %9 = getparam <1 x i32> 1\n" SLOT
         "  %2 = store align(4) void %1, %0\n    control_dep %2\n"
         "  %3 = store align(4) void %1, %9\n    control_dep %3: %2\n"
         "  %4 = load align(4) <1 x i32> %1\n    control_dep %4: %3\n  ret %4\n",
         "bb0:\n  %0 = getparam <1 x i32> 1\n" SLOT
         "  %2 = store align(4) void %1, %0\n    control_dep %2\n  ret %0\n"},
        {"a load that also waits for a barrier is not forwarded", "<1 x i32> @main(<1 x i32>)",
         "bb0:\n  %0 = getparam <1 x i32> 0\n" SLOT
         "  %2 = store align(4) void %1, %0\n    control_dep %2\n"
         "  %5 = barrier write_fence _workgroup_local \n    control_dep %5\n"
         "  %3 = load align(4) <1 x i32> %1\n    control_dep %3: %2, %5\n  ret %3\n",
         "bb0:\n  %0 = getparam <1 x i32> 0\n" SLOT
         "  %2 = store align(4) void %1, %0\n    control_dep %2\n"
         "  %3 = barrier write_fence _workgroup_local \n    control_dep %3\n"
         "  %4 = load align(4) <1 x i32> %1\n    control_dep %4: %2, %3\n  ret %4\n"},
        {"a load of another address is not forwarded", "<1 x i32> @main(<1 x i32>)",
         "bb0:\n  %0 = getparam <1 x i32> 0\n" SLOT "  %6 = constant <1 x i32> 0x4\n"
         "  %7 = add p32 addrspace(_thread_local) %1, %6\n"
         "  %2 = store align(4) void %1, %0\n    control_dep %2\n"
         "  %3 = load align(4) <1 x i32> %7\n    control_dep %3: %2\n  ret %3\n",
         nullptr},
        {"a wider load than the store is not forwarded", "<2 x i32> @main(<1 x i32>)",
         "bb0:\n  %0 = getparam <1 x i32> 0\n" SLOT
         "  %2 = store align(4) void %1, %0\n    control_dep %2\n"
         "  %3 = load align(4) <2 x i32> %1\n    control_dep %3: %2\n  ret %3\n",
         "bb0:\n  %0 = getparam <1 x i32> 0\n" SLOT
         "  %2 = store align(4) void %1, %0\n    control_dep %2\n"
         "  %3 = load align(4) <2 x i32> %1\n    control_dep %3: %2\n  ret %3\n"},
    });
}

} // namespace

namespace {

// float a[5] = {1, 2, 3, 4, 5} filled in the entry block, read at a[x & 3]
// (and a[4], whose bytes lie in the second constant).
#define TABLE_HEAD "bb0:\n  %0 = getparam <1 x i32> 0\n  %1 = alloca p32 addrspace(_thread_local) 20, 4\n"
// Builds four values from one digit: offset, address, constant and store. With id 4 they are %40,
// %41, %42 and %43. The control_dep line is left to the user of the macro, since it names the
// preceding store. The digit 7 is taken by the values of the read sequence below.
#define STORE_AT(id, off, bits)                                                                          \
    "  %" #id "0 = constant <1 x i32> " off "\n  %" #id "1 = add p32 addrspace(_thread_local) %1, %" #id \
    "0\n  %" #id "2 = constant <1 x f32> " bits "\n  %" #id "3 = store align(4) void %" #id "1, %" #id "2\n"
// Writes 1.0, 2.0, 3.0 and 5.0 at byte offsets 0, 4, 8 and 16; offset 12 gets no store. The stores
// form one dependency chain, %3, %43, %53, %63, so a load that waits for %63 comes after all of
// them.
#define TABLE_STORES                                                                                     \
    "  %2 = constant <1 x f32> 0x3f800000\n  %3 = store align(4) void %1, %2\n    control_dep %3\n"       \
    STORE_AT(4, "0x4", "0x40000000") "    control_dep %43: %3\n" STORE_AT(5, "0x8", "0x40400000")       \
    "    control_dep %53: %43\n" STORE_AT(6, "0x10", "0x40a00000") "    control_dep %63: %53\n"
#define TABLE_READ                                                                                       \
    "  %70 = constant <1 x i32> 0x3\n  %71 = and <1 x i32> %0, %70\n  %72 = constant <1 x i32> 0x4\n"    \
    "  %73 = mul <1 x i32> %71, %72\n  %74 = add p32 addrspace(_thread_local) %1, %73\n"                  \
    "  %75 = load align(4) <1 x f32> %74\n    control_dep %75: %63\n"                                    \
    "  %76 = load align(4) <1 x f32> %61\n    control_dep %76: %63\n  %77 = fadd <1 x f32> %75, %76\n"

TEST(OptMemory, ConstantStackArrays)
{
    std::string module = opt_header() + "define <1 x f32> @main(<1 x i32>) entrypoint {\n" TABLE_HEAD TABLE_STORES
                         TABLE_READ "  ret %77\n}\n";
    // This run's context is needed after the call: the checks below inspect the constant symbol in
    // its module as well as the printed body.
    OptRun r = opt_run(module, alloca2const, PASS_KIND_FUNCTION, 24, true);
    ASSERT_EQ(r.error, "");
    // The stores go; the dynamic read goes through a 64-bit constant pointer
    // with its index widened, and the read at a constant offset folds.
    EXPECT_EQ(r.body, "bb0:\n  %0 = getparam <1 x i32> 0\n  %1 = addr_of p64 addrspace(_constant) @cnst_alloca_2\n"
                      "  %2 = constant <1 x i32> 0x3\n  %3 = and <1 x i32> %0, %2\n  %4 = constant <1 x i32> 0x4\n"
                      "  %5 = mul <1 x i32> %3, %4\n  %6 = zext <1 x i64> %5\n"
                      "  %7 = add p64 addrspace(_constant) %1, %6\n  %8 = constant <1 x f32> 0x40a00000\n"
                      "  %9 = load align(4) <1 x f32> %7\n  %10 = fadd <1 x f32> %9, %8\n  ret %10\n");
    ASSERT_NE(r.context, nullptr);
    ir_symbol *s = r.context->module->symbols[ir_symbol_list_index(IR_SPACE_CONSTANT)];
    ASSERT_NE(s, nullptr);
    // rfind with position 0 can match only at the start of the string, which makes this a prefix
    // test.
    EXPECT_EQ(std::string(s->name).rfind("cnst_alloca_", 0), 0u) << s->name;
    EXPECT_EQ(s->size, 20u);
    // The initialisers are a null-terminated list, so each entry is asserted before the next one
    // is read. Here the 20 bytes split into one constant of 16 lanes and one of 4, with the
    // terminator at index 2.
    ASSERT_NE(s->initialisers, nullptr);
    ASSERT_NE(s->initialisers[0], nullptr);
    ASSERT_NE(s->initialisers[1], nullptr);
    EXPECT_EQ(s->initialisers[2], nullptr);
    EXPECT_EQ(ir_type_lanes(s->initialisers[0]->type), 16u);
    EXPECT_EQ(ir_type_lanes(s->initialisers[1]->type), 4u);
    // Bytes 12 to 15 (a[3]) were never written: zero.
    std::vector<uint8_t> bytes = opt_initialiser_bytes(s);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 12, bytes.begin() + 16), std::vector<uint8_t>(4, 0));
    // The last four bytes are a[4]: 0x40a00000, or 5.0, in little-endian order.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 16, bytes.end()), std::vector<uint8_t>({0, 0, 0xa0, 0x40}));
    // The symbol belongs to this context, so every check that reads it has to come before this
    // call.
    ir_context_destroy(r.context);
}

TEST(OptMemory, StackArraysThatDoNotFitStay)
{
    // The body continues after the shared head, so %0 and %1 are already defined, and it must end
    // with its own ret; the loop adds the closing brace.
    struct Case {
        const char *what;
        std::string body;
        int trials;
    };
    const std::string head = opt_header() + "define <1 x f32> @main(<1 x i32>) entrypoint {\n" TABLE_HEAD;
    // Each body defeats conversion in one way. In the second, the two loads must see 1.0 and then
    // 2.0, which no single constant content can give. In the third, a negative x goes through bb1
    // and reads 2.0 while other inputs read 1.0. In the fourth, %1 is itself written to another
    // slot. In the last, the store starts at 0x12 = 18 and covers bytes 18 to 21 of a 20-byte
    // array.
    std::vector<Case> cases = {
        {"a stored value that is not a constant",
         "  %2 = sitofp _rte <1 x f32> %0\n  %3 = store align(4) void %1, %2\n    control_dep %3\n"
         "  %63 = load align(4) <1 x f32> %1\n    control_dep %63: %3\n  ret %63\n", 24},
        {"a store after a load in the same block",
         "  %2 = constant <1 x f32> 0x3f800000\n  %3 = store align(4) void %1, %2\n    control_dep %3\n"
         "  %63 = load align(4) <1 x f32> %1\n    control_dep %63: %3\n"
         "  %64 = constant <1 x f32> 0x40000000\n  %65 = store align(4) void %1, %64\n    control_dep %65: %63\n"
         "  %66 = load align(4) <1 x f32> %1\n    control_dep %66: %65\n  %67 = fadd <1 x f32> %63, %66\n"
         "  ret %67\n", 24},
        {"a store in a block that does not dominate the load",
         "  %2 = constant <1 x f32> 0x3f800000\n  %3 = store align(4) void %1, %2\n    control_dep %3\n"
         "  %4 = constant <1 x i32> 0x0\n  %5 = icmp _slt <1 x b32> %0, %4\n  br %5, label %bb1, label %bb2\n"
         "bb1:\n  %6 = constant <1 x f32> 0x40000000\n  %7 = store align(4) void %1, %6\n    control_dep %7\n"
         "  br label %bb2\nbb2:\n  %63 = load align(4) <1 x f32> %1\n    control_dep %63\n  ret %63\n", 24},
        {"the address stored as a value",
         "  %2 = constant <1 x f32> 0x3f800000\n  %3 = store align(4) void %1, %2\n    control_dep %3\n"
         "  %4 = alloca p32 addrspace(_thread_local) 4, 4\n  %5 = store align(4) void %4, %1\n"
         "    control_dep %5: %3\n  %63 = load align(4) <1 x f32> %1\n    control_dep %63: %5\n  ret %63\n", 0},
        // Bytes past the array have no place in its constant data.
        {"a store past the end of the array",
         "  %2 = constant <1 x f32> 0x3f800000\n  %3 = store align(4) void %1, %2\n    control_dep %3\n"
         "  %4 = constant <1 x i32> 0x12\n  %5 = add p32 addrspace(_thread_local) %1, %4\n"
         "  %6 = store align(4) void %5, %2\n    control_dep %6: %3\n"
         "  %63 = load align(4) <1 x f32> %1\n    control_dep %63: %6\n  ret %63\n", 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        OptRun r = opt_run(head + k.body + "}\n", alloca2const, PASS_KIND_FUNCTION, k.trials);
        // These checks are EXPECT rather than ASSERT, so a failing case does not keep the later
        // ones from running.
        EXPECT_EQ(r.error, "");
        EXPECT_NE(r.body.find("alloca p32"), std::string::npos) << r.body;
        // The stored-address case contains two allocas, and the search above would be satisfied by
        // either; the absence of this name shows that neither was turned into constant data.
        EXPECT_EQ(r.body.find("cnst_alloca"), std::string::npos) << r.body;
        EXPECT_NE(r.body.find("store"), std::string::npos) << r.body;
    }
}

} // namespace
