// The late calling convention: stack slots, parameter blocks of callees,
// the bindings of entry points and the lowering of fragment writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../ir/support/IrTestContext.h"
#include "support/mem_pool.h"
#include "ir/ir_pass.h"
#include "passes/passes.h"
#include "support/ir_interp.h"
#include "support/ir_verify.h"

using namespace vornoc_test;

namespace {

// Builds small functions node by node, runs late_calling_convention on them and inspects the
// blocks, output bindings, symbols and metadata it leaves. Lcc owns the memory pool and the pass
// context, and its run helper adds the dead sweep and the dominator update that the later checks
// rely on. Writeouts and OrderedWriteouts replace the context c with other kinds and then share
// Init, so c must exist before Init is called. The constant below is the type of a stack slot
// address: one 32-bit pointer lane with the thread-local space stored from bit 24 up.
const ir_type kPrivate = IR_TYPE_WORD(IR_KIND_POINTER, IR_SIZE_32, 1) | ((uint32_t)IR_SPACE_THREAD_LOCAL << 24);

struct Lcc : IrFixture {
    mem_pool pool = {};
    pass_context p = {};

    // The base fixture makes the context first, because Init reads c->root and c->module.
    void SetUp() override
    {
        IrFixture::SetUp();
        Init();
    }

    // Kept apart from SetUp so that derived fixtures can call it after making a context of their
    // own. It returns void because ASSERT_TRUE needs that.
    void Init()
    {
        ASSERT_TRUE(pool_init(&pool, 0, &c->root));
        p.context = c;
        p.module = c->module;
        p.pool = &pool;
    }

    // The pool was set up on the context's root, so it is released before the base fixture tears
    // down.
    void TearDown() override
    {
        pool_release(&pool);
        IrFixture::TearDown();
    }

    // Gives 1 only if the pass, the sweep and the dominator update all succeed, and stops at the
    // first that fails. The function is set on each call, so one context can serve a callee and
    // then its caller.
    int32_t run(ir_function *f)
    {
        p.function = f;
        // The sweep removes nodes that lost their users, and dominators are computed afresh
        // because the pass can split blocks at calls and writeouts.
        return late_calling_convention(&p) && ir_function_sweep_dead(f) &&
               ir_function_update_dominators(c->pool, f);
    }
};

// Searches one block and keeps block order, which the parameter test uses to check the order of
// the stores.
std::vector<ir_node *> nodes_of(ir_block *b, uint32_t op)
{
    std::vector<ir_node *> out;
    for (ir_node *n = b->first; n; n = n->next)
        if (n->opcode == op)
            out.push_back(n);
    return out;
}

// Counts outputs that still hold a real value. A binding whose node is null or UNDEF adds nothing,
// so the result drops if a sweep took a value away.
size_t o_count(ir_block *b)
{
    size_t n = 0;
    for (ir_output_binding *o = b->outputs; o; o = o->next)
        n += o->node && o->node->opcode != IR_OP_UNDEF;
    return n;
}

// Takes a plain base address as offset 0. Otherwise the address must be an ADD whose second
// operand is a constant: base + 16 gives 16.
uint64_t offset_of(ir_node *address)
{
    if (address->opcode != IR_OP_ADD)
        return 0;
    return ir_constant_element(ir_node_operand(address, 1), 0);
}

// Two slots of different size and alignment are used, so that mixing up their symbols would show.
TEST_F(Lcc, StackSlotsBecomeNamedThreadLocalSymbols)
{
    ir_function *f = function("main", 1, IR_TYPE_INT32, 1, IR_TYPE_INT32);
    ir_block *b = ir_build_block(c, f);
    ir_node *x = ir_build_getparam(c, b, IR_TYPE_INT32, 0);
    ir_node *a = ir_build_alloca(c, b, kPrivate, 12, 4);
    ir_node *d = ir_build_alloca(c, b, kPrivate, 32, 16);
    ir_build_store(c, b, IR_OP_STORE, IR_TYPE_INT32, 4, a, x);
    ir_build_store(c, b, IR_OP_STORE, IR_TYPE_INT32, 4, d, x);
    ir_node *v = ir_build_load(c, b, IR_OP_LOAD, IR_TYPE_INT32, 4, a);
    ASSERT_TRUE(ir_build_return(c, b, 1, &v));
    // The names contain node ids, so they are built while both allocas still exist. The pass
    // empties f->allocas, and the sweep may remove the nodes.
    std::string name_a = "main_alloca_" + std::to_string(ir_node_id(a));
    std::string name_d = "main_alloca_" + std::to_string(ir_node_id(d));
    ASSERT_EQ(run(f), 1);
    ir_symbol *sa = ir_module_find_symbol(c, name_a.c_str(), IR_SPACE_THREAD_LOCAL);
    ir_symbol *sd = ir_module_find_symbol(c, name_d.c_str(), IR_SPACE_THREAD_LOCAL);
    ASSERT_NE(sa, nullptr);
    ASSERT_NE(sd, nullptr);
    EXPECT_EQ(sa->size, 12u);
    EXPECT_EQ(sd->alignment, 16u);
    EXPECT_EQ(ptr_set_size(f->allocas), 0);
    EXPECT_TRUE(ir_state_has(c, IR_STATE_AFTER_CALLING_CONVENTION));
    EXPECT_EQ(ir_verify_function(f), "");
}

// The symbol name is the 300-character function name, the eight characters of "_alloca_" and at
// least one digit, so 309 or more. Looking it up by the complete string fails if any part was cut
// off.
TEST_F(Lcc, LongFunctionNamesAreFormattedWithoutOverrun)
{
    std::string long_name(300, 'q');
    ir_function *f = function(long_name.c_str(), 0);
    ir_block *b = ir_build_block(c, f);
    ir_node *a = ir_build_alloca(c, b, kPrivate, 4, 4);
    ir_build_store(c, b, IR_OP_STORE, IR_TYPE_INT32, 4, a, i32(b, 1));
    ASSERT_TRUE(ir_build_return(c, b, 0, nullptr));
    std::string expected = long_name + "_alloca_" + std::to_string(ir_node_id(a));
    ASSERT_EQ(run(f), 1);
    EXPECT_NE(ir_module_find_symbol(c, expected.c_str(), IR_SPACE_THREAD_LOCAL), nullptr);
}

// Parameters and results share one block of 16-byte slots. Result 0 goes to offset 0 and result 1
// to offset 16, where a and b came in, so g must have loaded its parameters before it stores any
// result.
TEST_F(Lcc, CallsPassValuesThroughTheCalleesParameterBlock)
{
    // g(a, b, c) -> (a + b, c): one block, so its loads and stores meet a fence.
    const ir_type three[3] = {IR_TYPE_INT32, IR_TYPE_INT32, IR_TYPE_INT32};
    // The result count is 2, so the results use the first two types of the array and the
    // parameters all three.
    ir_function *g = ir_build_function(c, 2, three, "g", 0, 3, three);
    ir_block *g0 = ir_build_block(c, g);
    ir_node *ga = ir_build_getparam(c, g0, IR_TYPE_INT32, 0), *gb = ir_build_getparam(c, g0, IR_TYPE_INT32, 1),
            *gc = ir_build_getparam(c, g0, IR_TYPE_INT32, 2);
    // The second result is parameter c handed straight through: it arrives at offset 32 and leaves
    // at offset 16.
    ir_node *results[2] = {ir_build_op2(c, g0, IR_OP_ADD, IR_TYPE_INT32, ga, gb), gc};
    ASSERT_TRUE(ir_build_return(c, g0, 2, results));

    ir_function *f = function("main", 1, IR_TYPE_INT32, 1, IR_TYPE_INT32);
    ir_block *b = ir_build_block(c, f);
    ir_node *x = ir_build_getparam(c, b, IR_TYPE_INT32, 0);
    ir_node *args[3] = {x, i32(b, 2), i32(b, 3)};
    ir_node *call = ir_build_call(c, b, g, 3, args);
    ir_node *r0 = ir_build_getresult(c, b, IR_TYPE_INT32, call, 0);
    ir_node *r1 = ir_build_getresult(c, b, IR_TYPE_INT32, call, 1);
    ir_node *sum = ir_build_op2(c, b, IR_OP_MUL, IR_TYPE_INT32, r0, r1);
    ASSERT_TRUE(ir_build_return(c, b, 1, &sum));

    ASSERT_EQ(run(g), 1);
    // The block is a thread-local symbol that carries the callee's own name.
    ir_symbol *block = ir_module_find_symbol(c, "g", IR_SPACE_THREAD_LOCAL);
    ASSERT_NE(block, nullptr);
    // Three parameters at 16 bytes each make 48. The two results reuse the first 32 bytes and add
    // nothing.
    EXPECT_EQ(block->size, 48u);
    EXPECT_EQ(block->alignment, 16u);
    EXPECT_EQ(g0->kind, (uint32_t)IR_TERM_RETURN);
    std::vector<ir_node *> fences = nodes_of(g0, IR_OP_MEMORY_FENCE);
    ASSERT_EQ(fences.size(), 1u);
    // Loads must come before the single fence and stores after it. Otherwise a result written to
    // slot 0 or 16 could replace a parameter not yet read.
    for (ir_node *n = g0->first; n; n = n->next) {
        if (n->opcode == IR_OP_LOAD)
            EXPECT_LT(n->position, fences[0]->position) << "parameter loads first";
        if (n->opcode == IR_OP_STORE)
            EXPECT_GT(n->position, fences[0]->position) << "result stores after the fence";
    }

    ASSERT_EQ(run(f), 1);
    // The call now ends its block, so the code that reads the results has moved to the successor
    // block.
    EXPECT_EQ(b->kind, (uint32_t)IR_TERM_CALL);
    EXPECT_EQ(b->call_target, g);
    // The stores are compared in block order. The loads are sorted first, so their order is left
    // open.
    std::vector<uint64_t> stored, loaded;
    for (ir_node *n : nodes_of(b, IR_OP_STORE))
        stored.push_back(offset_of(ir_node_operand(n, 0)));
    ir_block *after = ir_edge_target_block(b->succs);
    for (ir_node *n : nodes_of(after, IR_OP_LOAD))
        loaded.push_back(offset_of(ir_node_operand(n, 0)));
    std::sort(loaded.begin(), loaded.end());
    EXPECT_EQ(stored, (std::vector<uint64_t>{0, 16, 32}));
    EXPECT_EQ(loaded, (std::vector<uint64_t>{0, 16}));
    EXPECT_EQ(ir_verify_function(f), "");
}

// Results fill a location until at least four lanes are taken, then move to the next. Lanes 2, 2,
// 4 give lanes 0-1 and 2-3 of location 0, then location 1 from lane 0. With 3 and 2, location 0
// still has fewer than four lanes taken, so the second result stays there and is expected at lanes
// 3 and 4.
TEST_F(Lcc, EntryPointResultsFillLocationsFourLanesAtATime)
{
    struct Case {
        std::vector<uint32_t> lanes;
        std::vector<uint32_t> locations;
        std::vector<uint32_t> first_lane;
    } cases[] = {
        {{2, 2, 4}, {0, 0, 1}, {0, 2, 0}},
        {{3, 2}, {0, 0}, {0, 3}},
    };
    for (const Case &k : cases) {
        std::vector<ir_type> types;
        for (uint32_t n : k.lanes)
            types.push_back(ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, n));
        ir_function *f = ir_build_function(c, (uint32_t)types.size(), types.data(), "main", 1, 1, types.data());
        ir_block *b = ir_build_block(c, f);
        ir_node *param = ir_build_getparam(c, b, types[0], 0);
        std::vector<ir_node *> values;
        for (ir_type t : types)
            values.push_back(ir_new_float_splat(c, b, ir_type_lanes(t), IR_SIZE_32, 1.5));
        // Reading the parameter in the first result gives it a user, so the sweep cannot drop it
        // before its binding is checked.
        ir_node *use = ir_build_op2(c, b, IR_OP_FADD, types[0], param, values[0]);
        values[0] = use;
        ASSERT_TRUE(ir_build_return(c, b, (uint32_t)values.size(), values.data()));
        ASSERT_EQ(run(f), 1);
        ASSERT_NE(b->preallocated, nullptr);
        EXPECT_EQ(b->preallocated->node->opcode, (uint32_t)IR_OP_PREALLOCATED_DEF);
        // The use must now read the preallocated definition directly in place of the GETPARAM.
        EXPECT_EQ(ir_node_operand(use, 0), b->preallocated->node);
        size_t i = 0;
        for (ir_output_binding *o = b->outputs; o; o = o->next, ++i) {
            // Stops before the expected vectors would be read past their end if there are too many
            // bindings.
            ASSERT_LT(i, k.locations.size());
            EXPECT_EQ(o->location, k.locations[i]);
            EXPECT_EQ(o->lanes[0], k.first_lane[i]);
            // Together with the first lane this checks both ends of the range: two lanes starting
            // at 2 must end at 3.
            EXPECT_EQ(o->lanes[k.lanes[i] - 1], k.first_lane[i] + k.lanes[i] - 1);
        }
        EXPECT_EQ(i, k.lanes.size());
        // run has swept once already. Sweeping again shows that an output binding alone keeps its
        // value alive.
        EXPECT_TRUE(ir_function_sweep_dead(f));
        EXPECT_EQ(o_count(b), k.lanes.size()) << "bound values survive the sweep";
        ir_module *m = c->module;
        m->functions = nullptr;  // one entry point per case
    }
}


// Runs the same pass on a fragment context. The base SetUp is not called, since it would make its
// own context, so the heap reset is done here.
struct Writeouts : Lcc {
    void SetUp() override
    {
        TestHeap::reset();
        c = make_ir_context(1);  // fragment
        ASSERT_NE(c, nullptr);
        Init();
    }

    // Builds a WRITEOUT with a constant condition. A null depth turns into UNDEF, which stands for
    // no depth write. The last two operands are the byte and then the target, the reverse of the
    // parameter order.
    ir_node *writeout(ir_block *b, ir_node *colour, ir_node *depth, uint16_t target, uint16_t byte)
    {
        const ir_type h16 = ir_type_make(IR_KIND_INT, IR_SIZE_16, 1);
        ir_node *ops[6] = {ir_new_bool_splat(c, b, 1, 1, IR_SIZE_32),
                           colour,
                           depth ? depth : ir_build_nullary(c, b, IR_OP_UNDEF, IR_TYPE_FLOAT32),
                           ir_build_nullary(c, b, IR_OP_UNDEF, IR_TYPE_INT32),
                           ir_build_constant_u16(c, b, h16, 1, &byte),
                           ir_build_constant_u16(c, b, h16, 1, &target)};
        return ir_build_opn(c, b, IR_OP_WRITEOUT, IR_TYPE_VOID, 6, ops);
    }
};

// The first write carries depth to target 0, the second has none and goes to target 2, so each
// effect can be traced to one of them.
TEST_F(Writeouts, WritesBecomeOutputTerminatorsAndRecordTheirTargets)
{
    ir_function *f = function("main", 1, IR_TYPE_FLOAT32, 0);
    ASSERT_TRUE(ir_meta_set_int(f->meta, "mrtt", 2));
    ir_block *b = ir_build_block(c, f);
    ir_node *x = ir_build_getparam(c, b, IR_TYPE_FLOAT32, 0);
    ir_node *colour = ir_new_float_splat(c, b, 4, IR_SIZE_32, 0.25);
    ir_node *first = writeout(b, colour, x, 0, 0);
    ir_node *second = writeout(b, colour, nullptr, 2, 0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(ir_build_return(c, b, 0, nullptr));
    ASSERT_EQ(run(f), 1);
    // Targets 0 and 2 set bits 0 and 2: 1 + 4 = 5.
    EXPECT_EQ(ir_meta_get_int(c->module->meta, "mrt_mask"), 5u);
    EXPECT_TRUE(ir_meta_get_bool(c->module->meta, "buffer_usage.depth_write"));
    EXPECT_FALSE(ir_meta_get_bool(c->module->meta, "buffer_usage.stencil_write"));
    uint32_t writes = 0;
    bool saw_depth = false, saw_word_512 = false;
    for (ir_block *q = ir_function_first_block(f); q; q = ir_block_next(q)) {
        for (ir_node *n = q->first; n; n = n->next)
            EXPECT_NE(n->opcode, (uint32_t)IR_OP_WRITEOUT);
        // Of all blocks, only those that end in an output terminator and have bindings stand for a
        // write.
        if (q->kind != IR_TERM_BRNDOUT || !q->outputs)
            continue;
        ++writes;
        EXPECT_EQ(q->outputs->location, 0u) << "the colour first";
        for (ir_output_binding *o = q->outputs; o; o = o->next) {
            // Location 1 holds the extra values: depth in lane 0 and the target word in lane 2.
            // The flags accumulate because just one of the two writes has each value.
            if (o->location == 1 && o->lanes[0] == 0)
                saw_depth |= o->node == b->preallocated->node;  // the parameter, bound by now
            // Target 2 with byte 0 gives 2 * 256 + 0 = 512. The word of target 0 would be 0.
            if (o->location == 1 && o->lanes[0] == 2)
                saw_word_512 |= o->node->opcode == IR_OP_CONSTANT && ir_constant_element(o->node, 0) == 512;
        }
        // The flagged edge of a writing block leads to its write block, which must have an edge
        // back to itself.
        ir_block *ring = nullptr;
        for (ir_edge *e = q->succs; e; e = e->next_out)
            if (e->flag)
                ring = ir_edge_target_block(e);
        ASSERT_NE(ring, nullptr);
        EXPECT_NE(ir_block_find_succ_edge(ring, ring), nullptr) << "one write block that loops on itself";
    }
    EXPECT_EQ(writes, 2u);
    EXPECT_TRUE(saw_depth);
    EXPECT_TRUE(saw_word_512) << "render target 2, byte 0";
    EXPECT_EQ(ir_verify_function(f), "");
}

// Writing to target 1 would set the mask to 2 if it were recorded. With mrtt at 3 it has to stay
// 0.
TEST_F(Writeouts, MappingModesWithoutMasksLeaveTheMaskAlone)
{
    ir_function *f = function("main", 0);
    ASSERT_TRUE(ir_meta_set_int(f->meta, "mrtt", 3));
    ir_block *b = ir_build_block(c, f);
    writeout(b, ir_new_float_splat(c, b, 4, IR_SIZE_32, 1.0), nullptr, 1, 0);
    ASSERT_TRUE(ir_build_return(c, b, 0, nullptr));
    ASSERT_EQ(run(f), 1);
    EXPECT_EQ(ir_meta_get_int(c->module->meta, "mrt_mask"), 0u);
}

// Uses another fragment context, on which the place of a global store relative to a writeout
// decides whether blocks are flagged.
struct OrderedWriteouts : Writeouts {
    void SetUp() override
    {
        TestHeap::reset();
        c = make_ir_context(1, 0x80200);  // a fragment shader on hardware that reorders writes
        ASSERT_NE(c, nullptr);
        Init();
    }

    // Blocks carrying the writeout-ordered flag after a store to global
    // memory and a writeout, in the given order.
    uint32_t ordered_blocks(bool store_first)
    {
        ir_function *f = function("main", 0);
        ir_block *b = ir_build_block(c, f);
        ir_symbol *g = ir_build_symbol(c, "buffer", IR_SPACE_GLOBAL, 4, 4);
        ir_node *at = ir_build_addr_of(c, b, ir_build_pointer_type(IR_SIZE_32, IR_SPACE_GLOBAL), g);
        ir_node *colour = ir_new_float_splat(c, b, 4, IR_SIZE_32, 1.0);
        if (store_first)
            ir_build_store(c, b, IR_OP_STORE, IR_TYPE_INT32, 4, at, i32(b, 7));
        writeout(b, colour, nullptr, 0, 0);
        if (!store_first)
            ir_build_store(c, b, IR_OP_STORE, IR_TYPE_INT32, 4, at, i32(b, 7));
        EXPECT_TRUE(ir_build_return(c, b, 0, nullptr));
        // EXPECT is used here because ASSERT returns without a value and so cannot stand in a
        // function that returns a count.
        EXPECT_EQ(run(f), 1);
        EXPECT_EQ(ir_verify_function(f), "");
        uint32_t n = 0;
        for (ir_block *q = ir_function_first_block(f); q; q = ir_block_next(q))
            n += (q->flag_byte & 2) != 0;
        // Emptying the list lets the next call in the same test build its own main.
        c->module->functions = nullptr;
        return n;
    }
};

// A store ahead of the writeout marks two blocks. With the store behind it, none is marked.
TEST_F(OrderedWriteouts, AWriteoutFollowedByAMemoryWriteIsMarkedAndLeftUnordered)
{
    EXPECT_EQ(ordered_blocks(true), 2u) << "the writing block and its write loop";
    EXPECT_EQ(ordered_blocks(false), 0u);
}

} // namespace
