// The rewriting passes checked against the test interpreter: each function
// is run on random inputs before and after the pass, and must give the same
// results and leave memory byte for byte the same.
#include <gtest/gtest.h>

#include <cstring>

#include <random>

#include "../ir/support/IrTestContext.h"
#include "support/mem_pool.h"
#include "ir/ir_pass.h"
#include "passes/passes.h"
#include "support/ir_interp.h"
#include "support/ir_verify.h"

using namespace vornoc_test;

namespace {

// The address space sits in the type word from bit 24 upwards, on top of the kind, size and lane
// count. This one points to global memory.
const ir_type kPtr = IR_TYPE_WORD(IR_KIND_POINTER, IR_SIZE_32, 1) | ((uint32_t)IR_SPACE_GLOBAL << 24);
// Serves as the parameter list of functions with one or two integers, and &kTypes[0] serves as a
// one-entry result list.
const ir_type kTypes[2] = {IR_TYPE_INT32, IR_TYPE_INT32};
// Pointer to thread-local memory, the type given to the private slots that the tests build with
// ALLOCA.
const ir_type kPrivate = IR_TYPE_WORD(IR_KIND_POINTER, IR_SIZE_32, 1) | ((uint32_t)IR_SPACE_THREAD_LOCAL << 24);

// Calls passes directly and not through the runner, so it has to provide what the runner would:
// the scratch pool, the current function and the sweep afterwards.
struct Transform : IrFixture {
    mem_pool pool = {};
    pass_context p = {};
    // The fixed seed gives the same inputs on each run, so a failing trial number can be
    // reproduced.
    std::mt19937 rng{2026};

    void SetUp() override
    {
        IrFixture::SetUp();
        // The pool draws on the context's root, so it can only be set up once the base fixture has
        // made the context.
        ASSERT_TRUE(pool_init(&pool, 0, &c->root));
        p.context = c;
        p.module = c->module;
        p.pool = &pool;
        p.counter = 1;
    }

    void TearDown() override
    {
        // Released before the base fixture is torn down, since the pool was set up on that
        // fixture's context.
        pool_release(&pool);
        IrFixture::TearDown();
    }

    // For passes that work on one function. Module passes such as inline_functions are called
    // directly with p.function null. The result is 1 only if the pass, the sweep and the dominator
    // update all succeed.
    int32_t run_pass(pass_fn pass, ir_function *f)
    {
        p.function = f;
        int32_t ok = pass(&p);
        p.function = nullptr;
        // The && order matters: a failed pass is not swept, and dominators are computed on the
        // swept function. The opcode counts in the tests rely on the sweep, because a node that
        // the pass merely left unused would still be counted.
        return ok && ir_function_sweep_dead(f) && ir_function_update_dominators(c->pool, f);
    }

    // Counts in bytes and not in elements, so a[1] of an integer array is offset(b, a, 4). The
    // result keeps the pointer type of the address, and with it the address space.
    ir_node *offset(ir_block *b, ir_node *address, uint32_t bytes)
    {
        return ir_build_op2(c, b, IR_OP_ADD, address->type, address, i32(b, bytes));
    }

    // The condition code travels as the node's modifier, and the result is a BOOL32 that can feed
    // a branch or BTOI.
    ir_node *test(ir_block *b, uint32_t cond, ir_node *x, ir_node *y)
    {
        return ir_build_op2_mod(c, b, IR_OP_ICMP, IR_TYPE_BOOL32, cond, x, y);
    }

    std::vector<IrValue> random_args(uint32_t n)
    {
        std::vector<IrValue> args;
        // Values run from -100 to 99, so branches on a sign or on x < y are taken both ways over a
        // test's trials. The cast comes before the subtraction to keep the arithmetic signed.
        for (uint32_t i = 0; i < n; ++i)
            args.push_back(ir_value_i32((int32_t)(rng() % 200) - 100));
        return args;
    }

    // The caller names the symbols that the function touches and gives the size of each in bytes.
    IrMemory random_memory(std::initializer_list<std::pair<ir_symbol *, uint32_t>> objects)
    {
        IrMemory m;
        for (auto &o : objects) {
            std::vector<uint8_t> bytes(o.second);
            for (uint8_t &x : bytes)
                x = (uint8_t)rng();
            m.objects[o.first] = bytes;
        }
        return m;
    }
};

uint32_t count_opcode(ir_function *f, uint32_t op)
{
    uint32_t n = 0;
    // Walks the blocks of the function and does not enter callees, so a CALL counts as one node
    // whatever it calls.
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        for (ir_node *node = b->first; node; node = node->next)
            n += node->opcode == op;
    return n;
}

// Runs the function on `trials` random inputs, applies the pass, and runs
// it again on the same inputs and memory.
template <typename Memory>
void expect_same_behaviour(Transform &t, ir_function *f, pass_fn pass, uint32_t params, Memory make_memory,
                           int trials = 40)
{
    // Inputs and starting memories are kept so that the second round can repeat the first exactly.
    // before_memory holds what the first round left behind, which is the state to match.
    std::vector<std::vector<IrValue>> inputs;
    std::vector<IrMemory> memories, before_memory;
    std::vector<IrRun> before;
    for (int i = 0; i < trials; ++i) {
        inputs.push_back(t.random_args(params));
        memories.push_back(make_memory());
        // The interpreter works on a copy, as the function may store to it. memories[i] must stay
        // as generated, since the run after the pass starts from it again.
        IrMemory m = memories.back();
        before.push_back(ir_interpret(f, inputs.back(), &m));
        // A failed ASSERT leaves this helper and not the test that called it, so the caller's own
        // checks still run. An error here points at the function the test built, not at the pass.
        ASSERT_EQ(before.back().error, "") << "before the pass";
        before_memory.push_back(m);
    }
    // The pass rewrites f in place, so the runs before it must all be finished by now.
    ASSERT_EQ(t.run_pass(pass, f), 1);
    ASSERT_EQ(ir_verify_function(f), "");
    for (int i = 0; i < trials; ++i) {
        IrMemory m = memories[i];
        IrRun after = ir_interpret(f, inputs[i], &m);
        ASSERT_EQ(after.error, "") << "after the pass";
        ASSERT_EQ(after.results.size(), before[i].results.size());
        for (size_t k = 0; k < after.results.size(); ++k)
            for (uint32_t lane = 0; lane < ir_type_lanes(after.results[k].type); ++lane)
                EXPECT_EQ(after.results[k].lanes[lane], before[i].results[k].lanes[lane]) << "trial " << i;
        // For a function that returns nothing, such as the one in the load and store test, this
        // comparison is what carries the check.
        for (auto &o : m.objects)
            EXPECT_EQ(o.second, before_memory[i].objects[o.first]) << "memory differs, trial " << i;
    }
}

// For functions that touch no symbol and work on private slots alone.
IrMemory no_memory() { return IrMemory(); }

TEST_F(Transform, Mem2regTurnsPrivateSlotsIntoValues)
{
    // int a[2]; a[0] = x; if (x < y) a[0] = y; a[1] = x + y; (a[1] read
    // before any store on one path) return a[0] * 3 + a[1] + b[0];
    ir_function *f = function("main", 2, IR_TYPE_INT32, 1, IR_TYPE_INT32);
    ir_block *entry = ir_build_block(c, f), *then = ir_build_block(c, f), *join = ir_build_block(c, f);
    ir_node *x = ir_build_getparam(c, entry, IR_TYPE_INT32, 0), *y = ir_build_getparam(c, entry, IR_TYPE_INT32, 1);
    // Eight bytes make two slots, at offsets 0 and 4. The pass has to treat them separately, as
    // they are stored on different paths.
    ir_node *a = ir_build_alloca(c, entry, kPrivate, 8, 4);
    ir_node *bslot = ir_build_alloca(c, entry, kPrivate, 4, 4);
    ir_build_store(c, entry, IR_OP_STORE, IR_TYPE_INT32, 4, a, x);
    ir_build_store(c, entry, IR_OP_STORE, IR_TYPE_INT32, 4, bslot, i32(entry, 11));
    ASSERT_TRUE(ir_build_terminator(c, entry, IR_OP_BR, test(entry, IR_COND_SLT, x, y), then, join));
    ir_build_store(c, then, IR_OP_STORE, IR_TYPE_INT32, 4, a, y);
    ir_node *sum = ir_build_op2(c, then, IR_OP_ADD, IR_TYPE_INT32, x, y);
    // The store to a[1] happens on this path alone, while a[0] is stored in the entry block too.
    ir_build_store(c, then, IR_OP_STORE, IR_TYPE_INT32, 4, offset(then, a, 4), sum);
    ASSERT_TRUE(ir_build_terminator(c, then, IR_OP_BR, nullptr, join, nullptr));
    // With x = 5 and y = 2 the branch is not taken: a[0] is 5, the masked a[1] adds 0, and the
    // result is 5 * 3 + 11 = 26. With x = 2 and y = 5 the join sees a[0] = 5 and a[1] = 7.
    ir_node *first = ir_build_load(c, join, IR_OP_LOAD, IR_TYPE_INT32, 4, a);
    ir_node *second = ir_build_load(c, join, IR_OP_LOAD, IR_TYPE_INT32, 4, offset(join, a, 4));
    ir_node *third = ir_build_load(c, join, IR_OP_LOAD, IR_TYPE_INT32, 4, bslot);
    ir_node *r = ir_build_op2(c, join, IR_OP_MUL, IR_TYPE_INT32, first, i32(join, 3));
    r = ir_build_op2(c, join, IR_OP_ADD, IR_TYPE_INT32, r, third);
    // The second slot is undefined on the else path: keep it out of the
    // compared result there by masking with the branch outcome.
    ir_node *taken = ir_build_op1(c, join, IR_OP_BTOI, IR_TYPE_INT32, test(join, IR_COND_SLT, x, y));
    ir_node *masked = ir_build_op2(c, join, IR_OP_MUL, IR_TYPE_INT32, second, taken);
    r = ir_build_op2(c, join, IR_OP_ADD, IR_TYPE_INT32, r, masked);
    ASSERT_TRUE(ir_build_return(c, join, 1, &r));
    expect_same_behaviour(*this, f, mem2reg, 2, no_memory);
    EXPECT_EQ(count_opcode(f, IR_OP_LOAD), 0u);
    EXPECT_EQ(count_opcode(f, IR_OP_STORE), 0u);
    EXPECT_EQ(count_opcode(f, IR_OP_ALLOCA), 0u) << "swept once unused";
    // At the join a[0] is x or y and a[1] is undefined or x + y, so both need a PHI. The slot
    // holding 11 has one value on both paths and needs none. A lower bound leaves room for further
    // PHIs.
    EXPECT_GE(count_opcode(f, IR_OP_PHI), 2u) << "one PHI per slot stored on one side";
}

TEST_F(Transform, Mem2regLeavesEscapingAndOverlappingMemory)
{
    struct Case {
        const char *what;
        // Byte offset of the second four-byte access; the first is at 0. With 2 the accesses cover
        // bytes 0-3 and 2-5 and share two bytes, while with 4 they cover 0-3 and 4-7 and are
        // disjoint.
        uint32_t second_offset;
        bool store_address;
        // 0 means that both loads became values, 2 means that the slot stayed in memory.
        uint32_t promoted;  // loads left
    } cases[] = {
        {"overlapping accesses", 2, false, 2},
        {"neighbouring accesses", 4, false, 0},
        {"address stored to memory", 4, true, 2},
    };
    for (const Case &k : cases) {
        ir_function *f = function("f", 1, IR_TYPE_INT32, 1, IR_TYPE_INT32);
        ir_block *b = ir_build_block(c, f);
        ir_node *x = ir_build_getparam(c, b, IR_TYPE_INT32, 0);
        ir_node *a = ir_build_alloca(c, b, kPrivate, 8, 4);
        ir_build_store(c, b, IR_OP_STORE, IR_TYPE_INT32, 4, a, x);
        ir_build_store(c, b, IR_OP_STORE, IR_TYPE_INT32, 4, offset(b, a, k.second_offset), x);
        if (k.store_address) {
            ir_symbol *g = ir_build_symbol(c, "g", IR_SPACE_GLOBAL, 8, 8);
            // Here a is the value being stored, not the address. Once the pointer is in global
            // memory, the slot may be reached in ways the pass cannot follow, so it must stay even
            // though its accesses are disjoint.
            ir_build_store(c, b, IR_OP_STORE, kPrivate, 4, ir_build_addr_of(c, b, kPtr, g), a);
        }
        ir_node *l0 = ir_build_load(c, b, IR_OP_LOAD, IR_TYPE_INT32, 4, a);
        ir_node *l1 = ir_build_load(c, b, IR_OP_LOAD, IR_TYPE_INT32, 4, offset(b, a, k.second_offset));
        ir_node *r = ir_build_op2(c, b, IR_OP_ADD, IR_TYPE_INT32, l0, l1);
        ASSERT_TRUE(ir_build_return(c, b, 1, &r));
        // Leaving a slot in memory is not a failure: the pass returns 1 in all three cases.
        ASSERT_EQ(run_pass(mem2reg, f), 1);
        EXPECT_EQ(count_opcode(f, IR_OP_LOAD), k.promoted) << k.what;
        EXPECT_EQ(ir_verify_function(f), "") << k.what;
    }
}

// Store and load agree in size but not in type, so the stored value cannot replace the load
// directly.
TEST_F(Transform, Mem2regBitcastsABooleanLoadOfAnIntegerSlot)
{
    ir_function *f = function("f", 1, IR_TYPE_INT32, 1, IR_TYPE_BOOL32);
    ir_block *b = ir_build_block(c, f);
    ir_node *x = ir_build_getparam(c, b, IR_TYPE_INT32, 0);
    ir_node *a = ir_build_alloca(c, b, kPrivate, 4, 4);
    ir_build_store(c, b, IR_OP_STORE, IR_TYPE_INT32, 4, a, x);
    ir_node *flag = ir_build_load(c, b, IR_OP_LOAD, IR_TYPE_BOOL32, 4, a);
    ASSERT_TRUE(ir_build_return(c, b, 1, &flag));
    ASSERT_EQ(run_pass(mem2reg, f), 1);
    EXPECT_EQ(count_opcode(f, IR_OP_LOAD), 0u);
    // One load of another type gives one BITCAST.
    EXPECT_EQ(count_opcode(f, IR_OP_BITCAST), 1u);
    IrRun run = ir_interpret(f, {ir_value_i32(-1)});
    EXPECT_EQ(run.error, "");
    // -1 has all 32 bits set and must come out with the same bits. A conversion to a truth value
    // of 0 or 1 would not give 0xffffffff.
    EXPECT_EQ(run.results.at(0).lanes[0], 0xffffffffu);
}

// Checks that a copy is replaced by the values its source held at that moment, and that a copy
// from global memory turns into loads from there.
TEST_F(Transform, Mem2regCutsCopiesBetweenPrivateSlotsAndFromMemory)
{
    // f(x, y, n): a = {x, y}; b = a; b[1] = n; a = b; g's bytes 0-7 copied
    // into c[8..15]; returns a[0] + a[1] + b[0] + c[2] + c[3].
    ir_function *f = function("f", 3, IR_TYPE_INT32, 1, IR_TYPE_INT32);
    ir_block *b = ir_build_block(c, f);
    ir_node *x = ir_build_getparam(c, b, IR_TYPE_INT32, 0), *y = ir_build_getparam(c, b, IR_TYPE_INT32, 1),
            *n = ir_build_getparam(c, b, IR_TYPE_INT32, 2);
    ir_symbol *g = ir_build_symbol(c, "g", IR_SPACE_GLOBAL, 16, 4);
    ir_node *pa = ir_build_alloca(c, b, kPrivate, 8, 4), *pb = ir_build_alloca(c, b, kPrivate, 8, 4),
            *pc = ir_build_alloca(c, b, kPrivate, 16, 4);
    ir_build_store(c, b, IR_OP_STORE, IR_TYPE_INT32, 4, pa, x);
    ir_build_store(c, b, IR_OP_STORE, IR_TYPE_INT32, 4, offset(b, pa, 4), y);
    // The operands after the size are the volatile flags, first for the destination and then for
    // the source. Both are 0 here, so the copy may be cut up.
    ir_build_memcpy(c, b, 4, pb, pa, i32(b, 8), i32(b, 0), i32(b, 0));
    // Comes after b was copied from a, so it must not change a until the next copy. With x = 1, y
    // = 2 and n = 3, b becomes {1, 3}, and the copy back makes a {1, 3} as well.
    ir_build_store(c, b, IR_OP_STORE, IR_TYPE_INT32, 4, offset(b, pb, 4), n);
    ir_build_memcpy(c, b, 4, pa, pb, i32(b, 8), i32(b, 0), i32(b, 0));
    // Only the upper half of c is filled and read; its bytes 0-7 stay unused.
    ir_build_memcpy(c, b, 4, offset(b, pc, 8), ir_build_addr_of(c, b, kPtr, g), i32(b, 8), i32(b, 0), i32(b, 0));
    // Traced through the copies, a[0] + a[1] + b[0] is x + n + x, or 1 + 3 + 1 = 5 for the values
    // above. y was overwritten and must not show in the result. The two words of g are added to
    // that.
    ir_node *sum = ir_build_load(c, b, IR_OP_LOAD, IR_TYPE_INT32, 4, pa);
    ir_node *reads[4] = {offset(b, pa, 4), pb, offset(b, pc, 8), offset(b, pc, 12)};
    for (ir_node *at : reads)
        sum = ir_build_op2(c, b, IR_OP_ADD, IR_TYPE_INT32, sum, ir_build_load(c, b, IR_OP_LOAD, IR_TYPE_INT32, 4, at));
    ASSERT_TRUE(ir_build_return(c, b, 1, &sum));
    expect_same_behaviour(*this, f, mem2reg, 3, [&] { return random_memory({{g, 16}}); });
    EXPECT_EQ(count_opcode(f, IR_OP_MEMCPY), 0u);
    EXPECT_EQ(count_opcode(f, IR_OP_STORE), 0u);
    uint32_t loads = 0;
    for (ir_node *node = b->first; node; node = node->next)
        if (node->opcode == IR_OP_LOAD) {
            ++loads;
            // Operand 0 of a load is its address. A thread-local address here would mean that a
            // private slot had survived.
            EXPECT_EQ(ir_type_address_space(ir_node_operand(node, 0)->type), (uint32_t)IR_SPACE_GLOBAL);
        }
    // The copy moved eight bytes, which the two reads of c take as two words.
    EXPECT_EQ(loads, 2u) << "g + 0 and g + 4";
}

TEST_F(Transform, Mem2regKeepsCopiesItCannotCut)
{
    struct Case {
        const char *what;
        // The store to a covers bytes 4-7. A window starting at 4 matches it exactly, while one
        // starting at 6 takes bytes 6-9 and cuts through the stored word.
        uint32_t window;  // first byte of a's copied window
        bool variable_size, volatile_source;
    } cases[] = {
        {"a slot of 4-7 against a window of 6-9", 6, false, false},
        {"a size known only at run time", 4, true, false},
        {"a volatile source", 4, false, true},
    };
    for (const Case &k : cases) {
        // f(x, m): a[4..7] = x; b = a[window..window+3]; c = b; returns c[0].
        ir_function *f = function("f", 2, IR_TYPE_INT32, 1, IR_TYPE_INT32);
        ir_block *b = ir_build_block(c, f);
        ir_node *x = ir_build_getparam(c, b, IR_TYPE_INT32, 0), *m = ir_build_getparam(c, b, IR_TYPE_INT32, 1);
        ir_node *pa = ir_build_alloca(c, b, kPrivate, 16, 4), *pb = ir_build_alloca(c, b, kPrivate, 4, 4),
                *pc = ir_build_alloca(c, b, kPrivate, 4, 4);
        // Gives b a value before the copy, for the case where the copy moves fewer than four
        // bytes. b and a[4..7] then both hold x, so b stays x however many bytes are copied.
        ir_build_store(c, b, IR_OP_STORE, IR_TYPE_INT32, 4, pb, x);
        ir_build_store(c, b, IR_OP_STORE, IR_TYPE_INT32, 4, offset(b, pa, 4), x);
        // UMIN compares unsigned: m = 2 copies two bytes, while a negative m counts as a large
        // number and gives 4. The size therefore stays within b's four bytes.
        ir_node *size = k.variable_size ? ir_build_op2(c, b, IR_OP_UMIN, IR_TYPE_INT32, m, i32(b, 4)) : i32(b, 4);
        // The alignment is 1 because a window at offset 6 does not start on a word boundary.
        ir_build_memcpy(c, b, 1, pb, offset(b, pa, k.window), size, i32(b, 0), i32(b, k.volatile_source));
        // A plain four-byte copy with nothing against it on its own. It stays because it shares b
        // with the copy above, which needs b in memory.
        ir_build_memcpy(c, b, 4, pc, pb, i32(b, 4), i32(b, 0), i32(b, 0));
        ir_node *r = ir_build_load(c, b, IR_OP_LOAD, IR_TYPE_INT32, 4, pc);
        ASSERT_TRUE(ir_build_return(c, b, 1, &r));
        expect_same_behaviour(*this, f, mem2reg, 2, no_memory);
        EXPECT_EQ(count_opcode(f, IR_OP_MEMCPY), 2u) << k.what << ": every ALLOCA of the component stays";
        // Empties the module's function list, so the next case starts without this f.
        c->module->functions = nullptr;
    }
}

// Inlining is a module pass that changes several functions at once, so this test keeps its own
// inputs and results and does not use expect_same_behaviour.
TEST_F(Transform, InliningFlattensCallChainsAndDropsFreedCallees)
{
    // b(v, k): two return paths; a(v) = b(v, 3) + b(-v, 5); main(x) = a(x).
    ir_function *fb = ir_build_function(c, 1, &kTypes[0], "b", 0, 2, kTypes);
    ir_block *b0 = ir_build_block(c, fb), *neg = ir_build_block(c, fb), *pos = ir_build_block(c, fb),
             *bx = ir_build_block(c, fb);
    ir_node *v = ir_build_getparam(c, b0, IR_TYPE_INT32, 0), *k = ir_build_getparam(c, b0, IR_TYPE_INT32, 1);
    // b(v, k) is v * k for a negative v and v + k otherwise. Both sides meet in bx, where the PHI
    // picks the value, so the inlined body brings control flow into a caller that had a single
    // block.
    ASSERT_TRUE(ir_build_terminator(c, b0, IR_OP_BR, test(b0, IR_COND_SLT, v, i32(b0, 0)), neg, pos));
    ir_node *vn = ir_build_op2(c, neg, IR_OP_MUL, IR_TYPE_INT32, v, k);
    ASSERT_TRUE(ir_build_terminator(c, neg, IR_OP_BR, nullptr, bx, nullptr));
    ir_node *vp = ir_build_op2(c, pos, IR_OP_ADD, IR_TYPE_INT32, v, k);
    ASSERT_TRUE(ir_build_terminator(c, pos, IR_OP_BR, nullptr, bx, nullptr));
    ir_node *phi = ir_build_phi(c, bx, IR_TYPE_INT32);
    ASSERT_TRUE(ir_build_phi_input(c, bx, phi, vn, neg));
    ASSERT_TRUE(ir_build_phi_input(c, bx, phi, vp, pos));
    ASSERT_TRUE(ir_build_return(c, bx, 1, &phi));

    ir_function *fa = ir_build_function(c, 1, &kTypes[0], "a", 0, 1, kTypes);
    ir_block *a0 = ir_build_block(c, fa);
    ir_node *av = ir_build_getparam(c, a0, IR_TYPE_INT32, 0);
    ir_node *args1[] = {av, i32(a0, 3)};
    ir_node *call1 = ir_build_call(c, a0, fb, 2, args1);
    ir_node *r1 = ir_build_getresult(c, a0, IR_TYPE_INT32, call1, 0);
    // Negating the argument sends the two calls down opposite sides of b unless v is 0. For v = 4
    // they give 4 + 3 = 7 and -4 * 5 = -20, so a(4) is -13.
    ir_node *args2[] = {ir_build_op1(c, a0, IR_OP_NEG, IR_TYPE_INT32, av), i32(a0, 5)};
    ir_node *call2 = ir_build_call(c, a0, fb, 2, args2);
    ir_node *r2 = ir_build_getresult(c, a0, IR_TYPE_INT32, call2, 0);
    ir_node *ra = ir_build_op2(c, a0, IR_OP_ADD, IR_TYPE_INT32, r1, r2);
    ASSERT_TRUE(ir_build_return(c, a0, 1, &ra));

    ir_function *keep = ir_build_function(c, 1, &kTypes[0], "keep", 0, 1, kTypes);
    // The inliner must leave calls of this function alone; the call count below depends on it.
    keep->noinline = 1;
    ir_block *k0 = ir_build_block(c, keep);
    ir_node *kv = ir_build_getparam(c, k0, IR_TYPE_INT32, 0);
    ASSERT_TRUE(ir_build_return(c, k0, 1, &kv));

    ir_function *main_fn = function("main", 1, IR_TYPE_INT32, 1, IR_TYPE_INT32);
    ir_block *m0 = ir_build_block(c, main_fn);
    ir_node *x = ir_build_getparam(c, m0, IR_TYPE_INT32, 0);
    ir_node *ca = ir_build_call(c, m0, fa, 1, &x);
    ir_node *ra_main = ir_build_getresult(c, m0, IR_TYPE_INT32, ca, 0);
    // keep returns its argument, so main's result is that of a. Its call has to take the value
    // that inlining a produces.
    ir_node *ck = ir_build_call(c, m0, keep, 1, &ra_main);
    ir_node *rk = ir_build_getresult(c, m0, IR_TYPE_INT32, ck, 0);
    ASSERT_TRUE(ir_build_return(c, m0, 1, &rk));

    std::vector<std::vector<IrValue>> inputs;
    std::vector<uint64_t> expected;
    // Recorded before the pass, because inlining rewrites main_fn in place.
    for (int i = 0; i < 40; ++i) {
        inputs.push_back(random_args(1));
        IrRun r = ir_interpret(main_fn, inputs.back());
        ASSERT_EQ(r.error, "");
        expected.push_back(r.results.at(0).lanes[0]);
    }
    // A module pass has no current function.
    p.function = nullptr;
    ASSERT_EQ(inline_functions(&p), 1);
    for (ir_function_list *l = c->module->functions; l; l = l->next) {
        EXPECT_NE(l->function, fa) << "a has no call left and leaves the list";
        EXPECT_NE(l->function, fb);
        // The pass is called without run_pass, so its dead nodes are swept here, before opcodes
        // are counted.
        ASSERT_TRUE(ir_function_sweep_dead(l->function));
    }
    EXPECT_EQ(count_opcode(main_fn, IR_OP_CALL), 1u) << "only the noinline call stays";
    // The count is a field of the function, which the test can still read although b has left the
    // module's list. Both of a's calls and their inlined copies must be gone from it.
    EXPECT_EQ(fb->call_count, 0u);
    EXPECT_EQ(keep->call_count, 1u);
    EXPECT_EQ(ir_verify_function(main_fn), "");
    for (size_t i = 0; i < inputs.size(); ++i) {
        IrRun r = ir_interpret(main_fn, inputs[i]);
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.results.at(0).lanes[0], expected[i]);
    }
}

// Runs the same four functions under both backends. The noinline flag on an entry point matters to
// the CL backend, where it keeps the calls that main makes.
TEST_F(Transform, TheClBackendKeepsCallsOfNoinlineEntryPointsAndFunctions)
{
    // main (noinline entry) calls a; a calls keep (noinline); keep calls b.
    for (uint32_t backend : {IR_BACKEND_GLES, IR_BACKEND_CL}) {
        c->backend = backend;
        // Each round builds functions of the same names again, so the list must not hold those of
        // the round before.
        c->module->functions = nullptr;
        ir_function *fns[3];
        const char *names[3] = {"b", "keep", "a"};
        for (int i = 0; i < 3; ++i) {
            fns[i] = ir_build_function(c, 1, &kTypes[0], names[i], 0, 1, kTypes);
            ir_block *blk = ir_build_block(c, fns[i]);
            ir_node *v = ir_build_getparam(c, blk, IR_TYPE_INT32, 0);
            // Each function after the first calls the one built just before it, so the array order
            // b, keep, a makes the chain. b itself returns its argument.
            if (i > 0)
                v = ir_build_getresult(c, blk, IR_TYPE_INT32, ir_build_call(c, blk, fns[i - 1], 1, &v), 0);
            ASSERT_TRUE(ir_build_return(c, blk, 1, &v));
        }
        fns[1]->noinline = 1;
        ir_function *main_fn = function("main", 1, IR_TYPE_INT32, 1, IR_TYPE_INT32);
        // main is the caller here, not a callee: under CL the flag stops the inliner from
        // expanding calls inside it, under GLES it does not.
        main_fn->noinline = 1;
        ir_block *m0 = ir_build_block(c, main_fn);
        ir_node *x = ir_build_getparam(c, m0, IR_TYPE_INT32, 0);
        ir_node *r = ir_build_getresult(c, m0, IR_TYPE_INT32, ir_build_call(c, m0, fns[2], 1, &x), 0);
        ASSERT_TRUE(ir_build_return(c, m0, 1, &r));
        // The call of b inside keep is looked up before the pass runs, so that its flags can be
        // read afterwards through the pointer, whatever becomes of keep's block.
        ir_node *inner = nullptr;
        for (ir_node *n = ir_function_first_block(fns[1])->first; n; n = n->next)
            if (n->opcode == IR_OP_CALL)
                inner = n;
        ASSERT_NE(inner, nullptr);
        ASSERT_EQ(inline_functions(&p), 1);
        ASSERT_TRUE(ir_function_sweep_dead(main_fn));
        bool cl = backend == IR_BACKEND_CL;
        std::vector<std::string> callees;
        for (ir_block *q = ir_function_first_block(main_fn); q; q = ir_block_next(q))
            for (ir_node *n = q->first; n; n = n->next)
                if (n->opcode == IR_OP_CALL) {
                    // A CALL holds the pointer to its callee in the first word of its payload.
                    callees.push_back(((ir_function *)(uintptr_t)n->payload.words[0])->name);
                    EXPECT_EQ((n->flags & PASS_NODE_KEEP_CALL) != 0, cl);
                }
        // Under GLES a is inlined into main, which brings a's call of the noinline keep with it.
        // Under CL main keeps its own call of a and nothing is expanded.
        EXPECT_EQ(callees, std::vector<std::string>({cl ? "a" : "keep"})) << "backend " << backend;
        EXPECT_EQ((inner->flags & PASS_NODE_KEEP_CALL) != 0, cl) << "keep calls b";
    }
}

TEST_F(Transform, LoadStoreSplittingKeepsMemoryBytes)
{
    ir_symbol *g = ir_build_symbol(c, "g", IR_SPACE_GLOBAL, 48, 16);
    ir_function *f = function("f", 0, IR_TYPE_INT32, 0);
    ir_block *b = ir_build_block(c, f);
    ir_node *base = ir_build_addr_of(c, b, kPtr, g);
    // Three lanes make 12 bytes for v3 and 6 bytes for h3. Neither is a power of two, so these
    // accesses have to be split, while the 16 bytes of v4 are legal as they are.
    ir_type v3 = ir_type_make(IR_KIND_INT, IR_SIZE_32, 3), h3 = ir_type_make(IR_KIND_INT, IR_SIZE_16, 3);
    ir_type v4 = IR_TYPE_INT32X4;
    ir_node *wide = ir_build_load(c, b, IR_OP_LOAD, v3, 16, base);
    ir_node *halves = ir_build_load(c, b, IR_OP_LOAD, h3, 2, offset(b, base, 12));
    ir_node *legal = ir_build_load(c, b, IR_OP_LOAD, v4, 16, offset(b, base, 32));
    ir_build_store(c, b, IR_OP_STORE, v3, 4, offset(b, base, 20), wide);
    ir_build_store(c, b, IR_OP_STORE, h3, 2, offset(b, base, 40), halves);
    // The stores overwrite bytes that the loads have read: this one covers 0-15, where wide and
    // part of halves came from. If a split moved a load below a store, the final memory would
    // differ.
    ir_build_store(c, b, IR_OP_STORE, v4, 16, base, legal);
    ASSERT_TRUE(ir_build_return(c, b, 0, nullptr));
    expect_same_behaviour(*this, f, illegal_load_store_split, 0, [&] { return random_memory({{g, 48}}); });
    std::vector<uint32_t> load_sizes, load_words;
    for (ir_node *n = b->first; n; n = n->next)
        if (n->opcode == IR_OP_LOAD) {
            load_sizes.push_back(ir_type_byte_size(n->type));
            // The payload's first word is the alignment of the access.
            load_words.push_back(n->payload.u32[0]);
        }
    // 12 bytes become 8 + 4 and 6 bytes become 4 + 2, while the 16-byte load is left whole.
    EXPECT_EQ(load_sizes, (std::vector<uint32_t>{8, 4, 4, 2, 16}));
    // The second part's alignment follows from its offset. 8 bytes into a 16-aligned load leaves
    // 8, while 4 bytes into a 2-aligned load still leaves 2.
    EXPECT_EQ(load_words, (std::vector<uint32_t>{16, 8, 2, 2, 16}));
    // Two for v3, two for h3 and one for v4.
    EXPECT_EQ(count_opcode(f, IR_OP_STORE), 5u);
}

TEST_F(Transform, MemoryCopiesExpandToLoopsAndSingleBytes)
{
    struct Case {
        uint32_t bytes;  // 0xffffffff: the count is the parameter
        uint32_t volatile_destination;
        // Difference in the number of blocks before and after the pass. A constant size of 0
        // leaves the block structure as it was.
        uint32_t blocks_added;
    } cases[] = {{0, 0, 0}, {5, 0, 2}, {40, 0, 3}, {16, 1, 2}, {0xffffffffu, 0, 2}};
    for (const Case &k : cases) {
        ir_symbol *src = ir_build_symbol(c, "src", IR_SPACE_GLOBAL, 64, 16);
        ir_symbol *dst = ir_build_symbol(c, "dst", IR_SPACE_GLOBAL, 64, 16);
        ir_function *f = function("f", 1, IR_TYPE_INT32, 1, IR_TYPE_INT32);
        ir_block *b = ir_build_block(c, f);
        ir_node *x = ir_build_getparam(c, b, IR_TYPE_INT32, 0);
        // The mask keeps the run-time count between 0 and 31, also for a negative x: -1 gives 31.
        // Copies of no bytes can therefore occur at run time too.
        ir_node *count = k.bytes == 0xffffffffu
                             ? ir_build_op2(c, b, IR_OP_AND, IR_TYPE_INT32, x, i32(b, 31))
                             : i32(b, k.bytes);
        ir_node *to = ir_build_addr_of(c, b, kPtr, dst), *from = ir_build_addr_of(c, b, kPtr, src);
        // The largest copy writes bytes 8-47 of dst and reads bytes 3-42 of src, well within the
        // 64 bytes of each. The bytes around the target must keep their random contents, so a copy
        // that starts early or runs too far fails the memory comparison.
        ir_build_memcpy(c, b, 8, offset(b, to, 8), offset(b, from, 3), count, i32(b, k.volatile_destination),
                        i32(b, 0));
        // Follows the copy in the same block, so the pass must carry it and the return over to
        // where control goes on after the expansion.
        ir_node *after = ir_build_op2(c, b, IR_OP_ADD, IR_TYPE_INT32, x, i32(b, 1));
        ASSERT_TRUE(ir_build_return(c, b, 1, &after));
        // Counted before the pass runs inside expect_same_behaviour, which adds its blocks to f
        // itself.
        uint32_t blocks_before = 0, blocks_after = 0;
        for (ir_block *q = ir_function_first_block(f); q; q = ir_block_next(q))
            ++blocks_before;
        expect_same_behaviour(*this, f, expand_memcpy, 1,
                              [&] { return random_memory({{src, 64}, {dst, 64}}); }, 12);
        for (ir_block *q = ir_function_first_block(f); q; q = ir_block_next(q))
            ++blocks_after;
        EXPECT_EQ(blocks_after - blocks_before, k.blocks_added) << k.bytes;
        EXPECT_EQ(count_opcode(f, IR_OP_MEMCPY), 0u);
        // A volatile destination must be written with volatile stores, and an ordinary one must
        // not be.
        EXPECT_EQ(count_opcode(f, IR_OP_VOLATILE_STORE) != 0, k.volatile_destination != 0);
    }
}

// Checks the alignment written on each store, which the comparison of results and memory above
// does not look at.
TEST_F(Transform, AFortyByteCopyUsesTheAlignmentOfEachOffset)
{
    ir_symbol *src = ir_build_symbol(c, "src", IR_SPACE_GLOBAL, 64, 16);
    ir_symbol *dst = ir_build_symbol(c, "dst", IR_SPACE_GLOBAL, 64, 16);
    ir_function *f = function("f", 0);
    ir_block *b = ir_build_block(c, f);
    ir_build_memcpy(c, b, 8, ir_build_addr_of(c, b, kPtr, dst), ir_build_addr_of(c, b, kPtr, src), i32(b, 40),
                    i32(b, 0), i32(b, 0));
    ASSERT_TRUE(ir_build_return(c, b, 0, nullptr));
    ASSERT_EQ(run_pass(expand_memcpy, f), 1);
    std::vector<uint32_t> words, loop_words;
    for (ir_block *q = ir_function_first_block(f); q; q = ir_block_next(q))
        for (ir_node *n = q->first; n; n = n->next)
            if (n->opcode == IR_OP_STORE)
                (ir_type_lanes(n->type) == 16 ? loop_words : words).push_back(n->payload.u32[0]);
    // One store node that runs for offsets 0 and 16. The symbols are aligned to 16, but the copy
    // promises 8, and the store claims no more than that.
    EXPECT_EQ(loop_words, (std::vector<uint32_t>{8}));
    // 40 = 2 * 16 + 8, so the tail covers offsets 32 to 39. Each alignment is the largest power of
    // two that divides the offset, capped at the copy's 8: 32 gives 8, 33 gives 1, 34 gives 2, 36
    // gives 4 and 38 gives 2.
    EXPECT_EQ(words, (std::vector<uint32_t>{8, 1, 2, 1, 4, 1, 2, 1}));
}


TEST_F(Transform, PlacementHoistsLoopInvariantsAndKeepsSharedValuesAtTheBranch)
{
    // acc = 0; for (i = 0; i < 10; ++i) acc += x * 3 + 5; then a value used
    // on both sides of a branch after the loop.
    ir_function *f = function("main", 1, IR_TYPE_INT32, 1, IR_TYPE_INT32);
    ir_block *entry = ir_build_block(c, f), *h = ir_build_block(c, f), *body = ir_build_block(c, f),
             *split = ir_build_block(c, f), *left = ir_build_block(c, f), *right = ir_build_block(c, f),
             *out = ir_build_block(c, f);
    ir_node *x = ir_build_getparam(c, entry, IR_TYPE_INT32, 0);
    ASSERT_TRUE(ir_build_terminator(c, entry, IR_OP_BR, nullptr, h, nullptr));
    // The PHIs are made without inputs, because the values coming from the body do not exist yet.
    // The inputs are added once the body is built.
    ir_node *i = ir_build_phi(c, h, IR_TYPE_INT32), *acc = ir_build_phi(c, h, IR_TYPE_INT32);
    ASSERT_TRUE(ir_build_terminator(c, h, IR_OP_BR, test(h, IR_COND_SLT, i, i32(h, 10)), body, split));
    // Depends on x and a constant alone, so it has the same value in each turn. The ADD below
    // becomes movable only because this node is.
    ir_node *inv = ir_build_op2(c, body, IR_OP_MUL, IR_TYPE_INT32, x, i32(body, 3));
    ir_node *inv2 = ir_build_op2(c, body, IR_OP_ADD, IR_TYPE_INT32, inv, i32(body, 5));
    ir_node *sum = ir_build_op2(c, body, IR_OP_ADD, IR_TYPE_INT32, acc, inv2);
    ir_node *next = ir_build_op2(c, body, IR_OP_ADD, IR_TYPE_INT32, i, i32(body, 1));
    ASSERT_TRUE(ir_build_terminator(c, body, IR_OP_BR, nullptr, h, nullptr));
    ASSERT_TRUE(ir_build_phi_input(c, h, i, i32(entry, 0), entry));
    ASSERT_TRUE(ir_build_phi_input(c, h, i, next, body));
    ASSERT_TRUE(ir_build_phi_input(c, h, acc, i32(entry, 0), entry));
    ASSERT_TRUE(ir_build_phi_input(c, h, acc, sum, body));
    // The header runs 11 times, but only the last value of this node is used, after the loop. For
    // x = 1, acc ends at 10 * 8 = 80, shared is 79 and the right side gives 86.
    ir_node *shared = ir_build_op2(c, h, IR_OP_SUB, IR_TYPE_INT32, acc, x);  // built inside the loop
    ASSERT_TRUE(ir_build_terminator(c, split, IR_OP_BR, test(split, IR_COND_SLT, x, i32(split, 0)), left, right));
    ir_node *l = ir_build_op2(c, left, IR_OP_MUL, IR_TYPE_INT32, shared, i32(left, 2));
    ASSERT_TRUE(ir_build_terminator(c, left, IR_OP_BR, nullptr, out, nullptr));
    ir_node *r = ir_build_op2(c, right, IR_OP_ADD, IR_TYPE_INT32, shared, i32(right, 7));
    ASSERT_TRUE(ir_build_terminator(c, right, IR_OP_BR, nullptr, out, nullptr));
    ir_node *merged = ir_build_phi(c, out, IR_TYPE_INT32);
    ASSERT_TRUE(ir_build_phi_input(c, out, merged, l, left));
    ASSERT_TRUE(ir_build_phi_input(c, out, merged, r, right));
    ASSERT_TRUE(ir_build_return(c, out, 1, &merged));
    // Verified before the pass, so that a mistake in this long construction is not blamed on
    // find_best_block.
    ASSERT_EQ(ir_verify_function(f), "") << "the fixture itself";
    expect_same_behaviour(*this, f, find_best_block, 1, no_memory, 20);
    // The pass moves the existing nodes and does not copy them, so the pointers from the
    // construction still tell where each value ended up.
    EXPECT_EQ(inv->block, entry) << "out of the loop";
    EXPECT_EQ(inv2->block, entry);
    EXPECT_EQ(sum->block, body) << "depends on the loop's PHI";
    // Moving it into left or right would leave the other side without a value, and leaving it in h
    // would compute it on each turn.
    EXPECT_EQ(shared->block, split) << "the common dominator of both uses";
    EXPECT_EQ(l->block, left);
    EXPECT_EQ(h->placeholders[0], nullptr) << "markers are cleared after the pass";
}


// Exercises inlining, private memory, MEMCPY and joins together. The result is the square of the
// smaller argument minus y: x = 3 and y = 5 give 9 - 5 = 4, while x = 5 and y = 3 give 9 - 3 = 6.
TEST_F(Transform, BothPipelinesKeepWhatAFunctionComputes)
{
    // sq(v) = v * v through private memory; main(x, y) calls it on each
    // side of a branch and copies a private pair with MEMCPY.
    ir_function *sq = ir_build_function(c, 1, &kTypes[0], "sq", 0, 1, kTypes);
    ir_block *s0 = ir_build_block(c, sq);
    ir_node *v = ir_build_getparam(c, s0, IR_TYPE_INT32, 0);
    ir_node *slot = ir_build_alloca(c, s0, kPrivate, 4, 4);
    ir_build_store(c, s0, IR_OP_STORE, IR_TYPE_INT32, 4, slot, ir_build_op2(c, s0, IR_OP_MUL, IR_TYPE_INT32, v, v));
    ir_node *back = ir_build_load(c, s0, IR_OP_LOAD, IR_TYPE_INT32, 4, slot);
    ASSERT_TRUE(ir_build_return(c, s0, 1, &back));

    ir_function *f = function("main", 2, IR_TYPE_INT32, 1, IR_TYPE_INT32);
    ir_block *entry = ir_build_block(c, f), *a = ir_build_block(c, f), *b = ir_build_block(c, f),
             *join = ir_build_block(c, f);
    ir_node *x = ir_build_getparam(c, entry, IR_TYPE_INT32, 0), *y = ir_build_getparam(c, entry, IR_TYPE_INT32, 1);
    ir_node *pair = ir_build_alloca(c, entry, kPrivate, 8, 4), *copy = ir_build_alloca(c, entry, kPrivate, 8, 4);
    ir_build_store(c, entry, IR_OP_STORE, IR_TYPE_INT32, 4, pair, x);
    ir_build_store(c, entry, IR_OP_STORE, IR_TYPE_INT32, 4, offset(entry, pair, 4), y);
    ir_build_memcpy(c, entry, 4, copy, pair, i32(entry, 8), i32(entry, 0), i32(entry, 0));
    ASSERT_TRUE(ir_build_terminator(c, entry, IR_OP_BR, test(entry, IR_COND_SLT, x, y), a, b));
    ir_node *ca = ir_build_call(c, a, sq, 1, &x);
    ir_node *ra = ir_build_getresult(c, a, IR_TYPE_INT32, ca, 0);
    ASSERT_TRUE(ir_build_terminator(c, a, IR_OP_BR, nullptr, join, nullptr));
    ir_node *cb = ir_build_call(c, b, sq, 1, &y);
    ir_node *rb = ir_build_getresult(c, b, IR_TYPE_INT32, cb, 0);
    ASSERT_TRUE(ir_build_terminator(c, b, IR_OP_BR, nullptr, join, nullptr));
    ir_node *phi = ir_build_phi(c, join, IR_TYPE_INT32);
    ASSERT_TRUE(ir_build_phi_input(c, join, phi, ra, a));
    ASSERT_TRUE(ir_build_phi_input(c, join, phi, rb, b));
    // Reads the copy and not the original pair, so the value y is right only if the MEMCPY was
    // honoured.
    ir_node *second = ir_build_load(c, join, IR_OP_LOAD, IR_TYPE_INT32, 4, offset(join, copy, 4));
    ir_node *r = ir_build_op2(c, join, IR_OP_SUB, IR_TYPE_INT32, phi, second);
    ASSERT_TRUE(ir_build_return(c, join, 1, &r));

    std::vector<std::vector<IrValue>> inputs;
    std::vector<uint64_t> expected;
    // These runs need no memory argument: the private slots are still ALLOCA nodes. After the
    // pipelines that is no longer so, and the later runs pass a stack.
    for (int i = 0; i < 30; ++i) {
        inputs.push_back(random_args(2));
        IrRun run = ir_interpret(f, inputs.back());
        ASSERT_EQ(run.error, "");
        expected.push_back(run.results.at(0).lanes[0]);
    }
    // pass_run provides a scratch pool of its own. The fixture's pool stays valid and is released
    // in TearDown through the member, not through p.
    p.pool = nullptr;
    // Entry by entry, as the runner takes them, with the verifier after
    // every pass.
    for (const pass_pipeline_entry *pipeline : {pass_pipeline_1, pass_pipeline_2})
        for (const pass_pipeline_entry *e = pipeline; e->pass; ++e) {
            // A skipped entry still takes a number, as in pass_pipeline_run. Without this step the
            // later passes would run under the wrong numbers.
            if (e->condition && !e->condition(&p)) {
                p.counter += 1;
                continue;
            }
            ASSERT_EQ(pass_run(&p, e->pass), 1) << e->pass->name;
            // pass_run has already advanced the counter, so the pass that just ran has the number
            // before it.
            ASSERT_EQ(ir_verify_module(c->module), "") << "after " << e->pass->name << ", pass " << p.counter - 1;
        }
    // 1 + 32 + 37 entries = 70, whether an entry ran or was skipped.
    EXPECT_EQ(p.counter, 70u);
    EXPECT_EQ(ir_verify_symbols_addressed(c->module), "");
    // Only entry points remain: main, and the copy the no-blend-shader
    // variant makes of it on cores with blend shaders.
    for (ir_function_list *l = c->module->functions; l; l = l->next)
        EXPECT_TRUE(ir_function_is_entry_point(l->function) && strcmp(l->function->name, "sq") != 0)
            << "the inlined callee left the module: " << l->function->name;
    EXPECT_EQ(count_opcode(f, IR_OP_CALL), 0u);
    EXPECT_EQ(count_opcode(f, IR_OP_MEMCPY), 0u);
    // Stack slots that stayed in memory are thread-local symbols now.
    IrMemory stack;
    for (ir_symbol *s = c->module->symbols[IR_SPACE_THREAD_LOCAL]; s; s = s->next) {
        // -1 marks a symbol that has not been given an address.
        EXPECT_NE(s->address, -1) << s->name << " has its address";
        // Each symbol gets zeroed bytes of its own size, as the interpreter needs something behind
        // the address.
        stack.objects[s].assign(s->size, 0);
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
        // A fresh copy for each input, so that no trial reads what the one before left on the
        // stack.
        IrMemory m = stack;
        IrRun run = ir_interpret(f, inputs[i], &m);
        ASSERT_EQ(run.error, "");
        EXPECT_EQ(run.results.at(0).lanes[0], expected[i]);
    }
}


// Splitting changes the signatures of functions, so arguments and results differ in number before
// and after. The test therefore maps the halves itself and does not use expect_same_behaviour.
TEST_F(Transform, WideValuesAreSplitAtFunctionBoundariesAndJoins)
{
    // twice(v) = v + v over <8 x f32>; main(a, k) calls it, and a wide PHI
    // picks the call's result or a on the branch.
    const ir_type wide = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 8);
    // The narrow parameter comes after the wide one on purpose: splitting the first moves it from
    // index 1 to index 2.
    const ir_type ws[2] = {wide, IR_TYPE_INT32};
    ir_function *twice = ir_build_function(c, 1, &wide, "twice", 0, 1, &wide);
    ir_block *t0 = ir_build_block(c, twice);
    ir_node *v = ir_build_getparam(c, t0, wide, 0);
    ir_node *doubled = ir_build_op2(c, t0, IR_OP_FADD, wide, v, v);
    ASSERT_TRUE(ir_build_return(c, t0, 1, &doubled));

    ir_function *f = ir_build_function(c, 1, &wide, "main", 1, 2, ws);
    ir_block *entry = ir_build_block(c, f), *call_block = ir_build_block(c, f), *join = ir_build_block(c, f);
    ir_node *a = ir_build_getparam(c, entry, wide, 0), *k = ir_build_getparam(c, entry, IR_TYPE_INT32, 1);
    ASSERT_TRUE(ir_build_terminator(c, entry, IR_OP_BR, test(entry, IR_COND_SLT, k, i32(entry, 0)), call_block, join));
    ir_node *call = ir_build_call(c, call_block, twice, 1, &a);
    ir_node *r = ir_build_getresult(c, call_block, wide, call, 0);
    ASSERT_TRUE(ir_build_terminator(c, call_block, IR_OP_BR, nullptr, join, nullptr));
    ir_node *phi = ir_build_phi(c, join, wide);
    // One input is a parameter and the other a call result, so the split PHI has to collect halves
    // from both kinds of source.
    ASSERT_TRUE(ir_build_phi_input(c, join, phi, a, entry));
    ASSERT_TRUE(ir_build_phi_input(c, join, phi, r, call_block));
    ASSERT_TRUE(ir_build_return(c, join, 1, &phi));

    std::vector<std::vector<IrValue>> inputs;
    std::vector<IrRun> before;
    for (int i = 0; i < 20; ++i) {
        IrValue vec;
        vec.type = wide;
        // Multiples of 0.25 from 0 to 24.75 are exact in a float, and so are their doubles, so the
        // lanes can be compared for equality.
        for (int l = 0; l < 8; ++l)
            vec.lanes[l] = ir_value_f32((float)(int)(rng() % 100) / 4.0f).lanes[0];
        // k runs from -10 to 9, so both the call and the direct edge to the join are taken over
        // the trials.
        inputs.push_back({vec, ir_value_i32((int32_t)(rng() % 20) - 10)});
        before.push_back(ir_interpret(f, inputs.back()));
        ASSERT_EQ(before.back().error, "");
    }
    p.function = nullptr;
    // Works on the whole module, since a callee's signature and the calls of it have to change
    // together.
    ASSERT_EQ(wide_vectors(&p), 1);
    EXPECT_EQ(twice->param_count, 2u);
    EXPECT_EQ(twice->result_count, 2u);
    // Two halves of a plus k make three.
    EXPECT_EQ(f->param_count, 3u) << "the narrow parameter is renumbered too";
    EXPECT_EQ(f->result_count, 2u);
    EXPECT_EQ(ir_type_lanes(twice->param_types[1]), 4u);
    for (ir_node_list *q = join->phis; q; q = q->next)
        EXPECT_FALSE(ir_type_is_wide(q->node->type)) << "the wide PHI was split";
    // The pass was called directly, so the sweep and the verifier are run here for both functions
    // before the results are compared.
    for (ir_function *g : {twice, f}) {
        ASSERT_TRUE(ir_function_sweep_dead(g));
        ASSERT_EQ(ir_verify_function(g), "") << g->name;
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
        // The caller's arguments are now the wide vector's two halves.
        IrValue lo, hi;
        // Half of the eight lanes each. The low half is passed first, then the high half, then k.
        lo.type = hi.type = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 4);
        for (int l = 0; l < 4; ++l) {
            lo.lanes[l] = inputs[i][0].lanes[l];
            hi.lanes[l] = inputs[i][0].lanes[4 + l];
        }
        IrRun after = ir_interpret(f, {lo, hi, inputs[i][1]});
        ASSERT_EQ(after.error, "");
        ASSERT_EQ(after.results.size(), 2u);
        // Lane l of the old result is lane l % 4 of result l / 4: lane 5 is now lane 1 of the
        // second result.
        for (int l = 0; l < 8; ++l)
            EXPECT_EQ(after.results[l / 4].lanes[l % 4], before[i].results[0].lanes[l]);
    }
}

} // namespace
