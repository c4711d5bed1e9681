// Code-generation idioms: scalar address lanes keep the addresses they
// compute, uniform loads name their buffer and offset, extending loads fuse
// only where they may, texture clamps fold, bitcast chains collapse and
// half-precision dot products pair up.
#include <gtest/gtest.h>

#include <random>

#include "../ir/support/IrTestContext.h"
#include "ir/ir_pass.h"
#include "passes/passes.h"
#include "support/ir_interp.h"
#include "support/ir_verify.h"

using namespace vornoc_test;

namespace {

// Builds small functions node by node, runs codegen_idioms on them and checks the shape of the
// graph that remains. SetUp fills the pass context and its memory pool, and run() points that
// context at one function, applies the pass and then sweeps dead nodes. The tests keep pointers to
// nodes they built and follow operands from the return node or from such a pointer, so they rely
// on the pass rewriting operands around those nodes. The address test also interprets the function
// before and after the pass on the same inputs and memories.
struct Idioms : IrFixture {
    mem_pool pool = {};
    pass_context p = {};

    void SetUp() override
    {
        // The base fixture goes first because the pool is initialised on c->root and the context
        // copies c->module.
        IrFixture::SetUp();
        ASSERT_TRUE(pool_init(&pool, 0, &c->root));
        p.context = c;
        p.module = c->module;
        p.pool = &pool;
    }

    void TearDown() override
    {
        // Reverse order of SetUp: the pool was initialised on c->root, so it is released before
        // the base fixture is torn down.
        pool_release(&pool);
        IrFixture::TearDown();
    }

    int32_t run(ir_function *f)
    {
        p.function = f;
        // The && skips the sweep when the pass returns 0, and turns the result into 0 or 1, which
        // is why callers compare with 1. Without the sweep, nodes the rewrite left unused would
        // still sit in their blocks and be counted by count_opcode.
        return codegen_idioms(&p) && ir_function_sweep_dead(f);
    }

    ir_node *vector(ir_block *b, std::initializer_list<uint32_t> values)
    {
        // The values are copied because the builder takes a pointer to contiguous elements. The
        // length of the list also sets the lane count of the constant's type, so {1, 2, 3, 4}
        // gives a four-lane constant.
        std::vector<uint32_t> v(values);
        return ir_new_constant_u32(c, b, ir_type_make(IR_KIND_INT, IR_SIZE_32, (uint32_t)v.size()),
                                   (uint32_t)v.size(), v.data());
    }

    ir_node *lane(ir_block *b, ir_node *x, uint8_t k)
    {
        // The lane selector is a string of bytes, with k in the lowest one and 0xff in the other
        // fifteen. For k = 2, lo is 0xffffffffffffff02. The result type has one lane, so byte 0 is
        // the one that picks its source.
        uint64_t lo = 0xffffffffffffff00ull | k, hi = ~0ull;
        return ir_build_swizzle(c, b, ir_type_with_lanes(x->type, 1), lo, hi, x);
    }
};

ir_node *returned(ir_function *f)
{
    // Operand 0 of the exit block's holder is the return node, and the return node's operands are
    // the returned values in order. This gives the first value; tests with several results read
    // the others from the return node themselves.
    ir_node *ret = ir_node_operand(f->cfg->exit->holder, 0);
    return ir_node_operand(ret, 0);
}

uint32_t count_opcode(ir_function *f, uint32_t op)
{
    uint32_t n = 0;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        for (ir_node *node = b->first; node; node = node->next)
            n += node->opcode == op;
    return n;
}

TEST_F(Idioms, AddressLanesAreComputedOnScalarsAndKeepTheirAddresses)
{
    // load(g + lane 2 of (v * K1 + K2)), the second ADD deeper being
    // extracted rather than scalarised.
    ir_function *f = function("f", 1, IR_TYPE_INT32X4, 1, IR_TYPE_INT32);
    ir_block *b = ir_build_block(c, f);
    ir_symbol *g = ir_build_symbol(c, "g", IR_SPACE_GLOBAL, 256, 4);
    ir_node *v = ir_build_getparam(c, b, IR_TYPE_INT32X4, 0);
    ir_node *deeper = ir_build_op2(c, b, IR_OP_ADD, IR_TYPE_INT32X4, v, vector(b, {1, 2, 3, 4}));
    ir_node *scaled = ir_build_op2(c, b, IR_OP_MUL, IR_TYPE_INT32X4, deeper, vector(b, {4, 8, 4, 8}));
    // Lane 2 of this sum is (x2 + 1 * 3) * 4 + 8, where x2 is lane 2 of the parameter. With x2 = 7
    // the offset is 48.
    ir_node *sum = ir_build_op2(c, b, IR_OP_ADD, IR_TYPE_INT32X4, scaled, vector(b, {0, 4, 8, 12}));
    ir_node *base = ir_build_addr_of(c, b, ir_build_pointer_type(IR_SIZE_32, IR_SPACE_GLOBAL), g);
    ir_node *at = ir_build_op2(c, b, IR_OP_ADD, base->type, base, lane(b, sum, 2));
    ir_node *value = ir_build_load(c, b, IR_OP_LOAD, IR_TYPE_INT32, 4, at);
    ASSERT_TRUE(ir_build_return(c, b, 1, &value));

    // The fixed seed makes the parameters and memory contents the same on each run of the test.
    std::mt19937 rng(65);
    std::vector<std::vector<IrValue>> inputs;
    std::vector<IrMemory> memories;
    std::vector<uint64_t> expected;
    for (int i = 0; i < 20; ++i) {
        // Lanes stay in 0 to 7, so the lane 2 offset lies between 20 and 48 and the 4-byte load
        // stays inside the 256-byte symbol.
        IrValue x = {IR_TYPE_INT32X4, {rng() % 8, rng() % 8, rng() % 8, rng() % 8}};
        inputs.push_back({x});
        IrMemory m;
        m.objects[g].resize(256);
        for (uint8_t &byte : m.objects[g])
            byte = (uint8_t)rng();
        // The memory is saved before the interpreter gets a pointer to it, so the run after the
        // pass can start from the same bytes.
        memories.push_back(m);
        IrRun r = ir_interpret(f, inputs.back(), &m);
        ASSERT_EQ(r.error, "");
        expected.push_back(r.results.at(0).lanes[0]);
    }
    ASSERT_EQ(run(f), 1);
    ASSERT_EQ(ir_verify_function(f), "");
    // `at` is still the address node of the load, but its operand 1, built as a swizzle of the
    // vector sum, must now be a scalar ADD.
    ir_node *offset = ir_node_operand(at, 1);
    ASSERT_EQ(offset->opcode, (uint32_t)IR_OP_ADD);
    EXPECT_EQ(ir_type_lanes(offset->type), 1u);
    // K2 is {0, 4, 8, 12} and K1, checked below, is {4, 8, 4, 8}. The extracted lane is 2, so the
    // scalar constants must be 8 and 4.
    EXPECT_EQ(ir_constant_element(ir_node_operand(offset, 1), 0), 8u) << "K2[2]";
    ir_node *mul = ir_node_operand(offset, 0);
    ASSERT_EQ(mul->opcode, (uint32_t)IR_OP_MUL);
    EXPECT_EQ(ir_constant_element(ir_node_operand(mul, 1), 0), 4u) << "K1[2]";
    ir_node *extracted = ir_node_operand(mul, 0);
    ASSERT_EQ(extracted->opcode, (uint32_t)IR_OP_SWIZZLE) << "the deeper ADD is not scalarised";
    EXPECT_EQ(ir_node_operand(extracted, 0), deeper);
    EXPECT_EQ(extracted->payload.lanes[0], 2u);
    for (size_t i = 0; i < inputs.size(); ++i) {
        IrMemory m = memories[i];
        IrRun r = ir_interpret(f, inputs[i], &m);
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.results.at(0).lanes[0], expected[i]);
    }
}

TEST_F(Idioms, UniformLoadsNameTheirBufferAndOffset)
{
    ir_function *f = function("f", 0, IR_TYPE_INT32, 2, IR_TYPE_FLOAT32);
    ir_block *b = ir_build_block(c, f);
    ir_symbol *u = ir_build_symbol(c, "u", IR_SPACE_UNIFORM, 64, 16);
    ir_node *base = ir_build_addr_of(c, b, ir_build_pointer_type(IR_SIZE_32, IR_SPACE_UNIFORM), u);
    ir_node *at = ir_build_op2(c, b, IR_OP_ADD, base->type, base, i32(b, 32));
    // The first load goes through base + 32 and the second through the bare base, which covers an
    // address with an added offset and one without.
    ir_node *values[2] = {ir_build_load(c, b, IR_OP_LOAD, IR_TYPE_FLOAT32, 4, at),
                          ir_build_load(c, b, IR_OP_LOAD, IR_TYPE_FLOAT32, 4, base)};
    ASSERT_TRUE(ir_build_return(c, b, 2, values));
    ASSERT_EQ(run(f), 1);
    ASSERT_EQ(ir_verify_function(f), "");
    ir_node *ret = ir_node_operand(f->cfg->exit->holder, 0);
    for (uint32_t k = 0; k < 2; ++k) {
        ir_node *load = ir_node_operand(ret, k);
        ASSERT_EQ(load->opcode, (uint32_t)IR_OP_LD_UNIFORM) << k;
        ir_node *buffer = ir_node_operand(load, 0), *offset = ir_node_operand(load, 1);
        EXPECT_EQ(buffer->opcode, (uint32_t)IR_OP_BUFFER_OF);
        EXPECT_EQ(buffer->payload.words[0], (uint64_t)(uintptr_t)u);
        // The load from the bare base has OFFSET_OF itself as its offset; the other one must add
        // the constant 32 to it.
        if (k == 1) {
            EXPECT_EQ(offset->opcode, (uint32_t)IR_OP_OFFSET_OF);
            continue;
        }
        ASSERT_EQ(offset->opcode, (uint32_t)IR_OP_ADD);
        EXPECT_EQ(ir_node_operand(offset, 0)->opcode, (uint32_t)IR_OP_OFFSET_OF);
        EXPECT_EQ(ir_constant_element(ir_node_operand(offset, 1), 0), 32u);
    }
    EXPECT_NE(u->flag_byte & 4u, 0u) << "the addressed symbol is marked referenced";
}

TEST_F(Idioms, ExtendingLoadsFuseOnlyForPrivateSingleUseLoads)
{
    // Where `expected` equals `op`, the extension must survive unfused. `second_user` also returns
    // the narrow load, which gives it a user besides the extension.
    struct Case {
        const char *what;
        uint32_t space, size, op;
        bool second_user;
        uint32_t expected;
    } cases[] = {
        {"a 16-bit load zero-extended", IR_SPACE_GLOBAL, IR_SIZE_16, IR_OP_ZEXT, false, IR_OP_LOAD16_ZEXT32},
        {"a 16-bit load sign-extended", IR_SPACE_GLOBAL, IR_SIZE_16, IR_OP_SEXT, false, IR_OP_LOAD16_SEXT32},
        {"a byte load zero-extended", IR_SPACE_GLOBAL, IR_SIZE_8, IR_OP_ZEXT, false, IR_OP_LOAD8_ZEXT32},
        {"a uniform load", IR_SPACE_UNIFORM, IR_SIZE_16, IR_OP_ZEXT, false, IR_OP_ZEXT},
        {"a load with a second user", IR_SPACE_GLOBAL, IR_SIZE_16, IR_OP_ZEXT, true, IR_OP_ZEXT},
    };
    for (const Case &k : cases) {
        // Each case builds another function called "f", so the list is emptied first and the
        // module no longer leads to the earlier ones.
        c->module->functions = nullptr;
        ir_type narrow = ir_type_make(IR_KIND_INT, k.size, 1);
        ir_type results[2] = {IR_TYPE_INT32, narrow};
        ir_function *f = ir_build_function(c, k.second_user ? 2 : 1, results, "f", 1, 0, nullptr);
        ir_block *b = ir_build_block(c, f);
        ir_symbol *s = ir_build_symbol(c, "s", k.space, 4, 4);
        ir_node *at = ir_build_addr_of(c, b, ir_build_pointer_type(IR_SIZE_32, k.space), s);
        ir_node *load = ir_build_load(c, b, IR_OP_LOAD, narrow, 2, at);
        ir_node *values[2] = {ir_build_op1(c, b, k.op, IR_TYPE_INT32, load), load};
        ASSERT_TRUE(ir_build_return(c, b, k.second_user ? 2 : 1, values));
        ASSERT_EQ(run(f), 1) << k.what;
        EXPECT_EQ(ir_verify_function(f), "") << k.what;
        ir_node *r = returned(f);
        EXPECT_EQ(r->opcode, k.expected) << k.what;
        // A fused load takes the address directly. An extension that stayed still has the load as
        // its operand, so the address check does not apply to it.
        if (r->opcode != k.op)
            EXPECT_EQ(ir_node_operand(r, 0), at) << k.what;
    }
}

TEST_F(Idioms, BitcastChainsCollapseAndTextureClampsFold)
{
    ir_function *f = function("f", 1, IR_TYPE_INT32X4, 2, IR_TYPE_FLOAT32X4);
    ir_block *b = ir_build_block(c, f);
    ir_node *x = ir_build_getparam(c, b, IR_TYPE_INT32X4, 0);
    // The three casts go through 8 x 16, 2 x 64 and 4 x 32 bits. Each type is 128 bits wide, as x
    // is, so one cast from x to the last type can replace the chain.
    ir_node *chain = ir_build_op1(c, b, IR_OP_BITCAST, ir_type_make(IR_KIND_INT, IR_SIZE_16, 8), x);
    chain = ir_build_op1(c, b, IR_OP_BITCAST, ir_type_make(IR_KIND_INT, IR_SIZE_64, 2), chain);
    chain = ir_build_op1(c, b, IR_OP_BITCAST, IR_TYPE_FLOAT32X4, chain);
    ir_node *coords = ir_new_float_splat(c, b, 2, IR_SIZE_32, 0.5);
    ir_node *ops[5] = {coords, x, x, x, x};
    ir_node *tex = ir_build_tex_tex(c, b, IR_TYPE_FLOAT32X4, 0, 0, 2, 0, ops);
    ASSERT_NE(tex, nullptr);
    ir_node *clamped = ir_build_op1(c, b, IR_OP_FCLAMP_0_1, IR_TYPE_FLOAT32X4, tex);
    ir_node *values[2] = {chain, clamped};
    ASSERT_TRUE(ir_build_return(c, b, 2, values));
    ASSERT_EQ(run(f), 1);
    ir_node *ret = ir_node_operand(f->cfg->exit->holder, 0);
    ir_node *cast = ir_node_operand(ret, 0);
    ASSERT_EQ(cast->opcode, (uint32_t)IR_OP_BITCAST);
    EXPECT_EQ(ir_node_operand(cast, 0), x);
    EXPECT_EQ(count_opcode(f, IR_OP_BITCAST), 1u);
    // The return takes the texture node itself, and the clamp is now recorded in that node's
    // payload instead of in a node of its own.
    EXPECT_EQ(ir_node_operand(ret, 1), tex);
    EXPECT_EQ(tex->payload.u32[IR_TEX_CLAMP], 3u);
    EXPECT_EQ(count_opcode(f, IR_OP_FCLAMP_0_1), 0u);
}

TEST_F(Idioms, TwoOfThreeHalfDotProductsPair)
{
    ir_type h4 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_16, 4);
    ir_type results[3] = {h4, h4, h4};
    ir_function *f = ir_build_function(c, 3, results, "f", 1, 0, nullptr);
    ir_block *b = ir_build_block(c, f);
    ir_symbol *var = ir_build_symbol(c, "v", IR_SPACE_ATTRIBUTE_SECONDARY, 16, 16);
    ir_node *dots[3];
    // Each dot product gets its own address and variable read, so the three share no operand nodes
    // although they read the same symbol.
    for (int i = 0; i < 3; ++i) {
        ir_node *at = ir_build_addr_of(c, b, ir_build_pointer_type(IR_SIZE_32, IR_SPACE_ATTRIBUTE_SECONDARY), var);
        ir_node *v = ir_build_op1(c, b, IR_OP_FLD_VAR, h4, at);
        dots[i] = ir_build_op2(c, b, IR_OP_DOT3R, h4, v, v);
    }
    ASSERT_TRUE(ir_build_return(c, b, 3, dots));
    ASSERT_EQ(run(f), 1);
    EXPECT_EQ(count_opcode(f, IR_OP_DOT3R_2H), 1u);
    EXPECT_EQ(count_opcode(f, IR_OP_DOT3R), 1u) << "the third stays";
    ir_node *ret = ir_node_operand(f->cfg->exit->holder, 0);
    for (uint32_t k = 0; k < 2; ++k) {
        ir_node *part = ir_node_operand(ret, k);
        ASSERT_EQ(part->opcode, (uint32_t)IR_OP_SWIZZLE);
        EXPECT_EQ(ir_node_operand(part, 0)->opcode, (uint32_t)IR_OP_DOT3R_2H);
        // Both results are swizzles of the one paired node. The first starts at lane 0 and the
        // second at lane 4, since each half is four lanes wide.
        EXPECT_EQ(part->payload.lanes[0], k * 4);
    }
    EXPECT_EQ(ir_node_operand(ret, 2), dots[2]);
}

} // namespace
