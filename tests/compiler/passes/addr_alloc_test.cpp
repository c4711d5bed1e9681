// Address allocation: sizes first and names second, alignments rounded for
// every symbol, the fixed space starts, vertex-input locations and the
// merged workgroup-local area.
#include <gtest/gtest.h>

#include "../ir/support/IrTestContext.h"
#include "support/mem_pool.h"
#include "support/qtk2.h"
#include "ir/ir_pass.h"
#include "passes/passes.h"
#include "support/ir_interp.h"

using namespace vornoc_test;

namespace {

struct AddrAlloc : IrFixture {
    mem_pool pool = {};
    pass_context p = {};
    ir_function *f = nullptr;
    ir_block *b = nullptr;

    void SetUp() override
    {
        IrFixture::SetUp();
        Init();
    }

    void Init()
    {
        ASSERT_TRUE(pool_init(&pool, 0, &c->root));
        p.context = c;
        p.module = c->module;
        p.pool = &pool;
        f = function("main");
        b = ir_build_block(c, f);
    }

    void TearDown() override
    {
        pool_release(&pool);
        IrFixture::TearDown();
    }

    ir_symbol *used(const char *name, uint32_t space, uint64_t size, uint32_t alignment)
    {
        ir_symbol *s = ir_build_symbol(c, name, space, size, alignment);
        ir_build_addr_of(c, b, ir_build_pointer_type(IR_SIZE_32, space), s);
        return s;
    }
};

TEST_F(AddrAlloc, SpacesSizesNamesAndLocalSizes)
{
    ir_symbol *small = used("a_small", IR_SPACE_UNIFORM, 4, 4);
    ir_symbol *large = used("z_large", IR_SPACE_UNIFORM, 16, 16);
    ir_symbol *twin_b = used("twin_b", IR_SPACE_UNIFORM, 8, 4);
    ir_symbol *twin_a = used("twin_a", IR_SPACE_UNIFORM, 8, 4);
    ir_symbol *global = used("g", IR_SPACE_GLOBAL, 4, 4);
    ir_symbol *local = used("t", IR_SPACE_THREAD_LOCAL, 8, 4);
    ir_symbol *unused = ir_build_symbol(c, "unused", IR_SPACE_GLOBAL, 4, 4);
    ir_symbol *cpu = ir_build_symbol(c, "cpu", IR_SPACE_UNIFORM, 4, 4);
    ASSERT_TRUE(ir_meta_set_bool(cpu->meta, "cpu_usage", 1));
    ASSERT_EQ(addr_alloc(&p), 1);
    EXPECT_EQ(large->address, 0);
    EXPECT_EQ(twin_a->address, 16) << "equal sizes by name";
    EXPECT_EQ(twin_b->address, 24);
    EXPECT_EQ(small->address, 32);
    EXPECT_EQ(global->address, 4) << "the global space starts at 1, rounded to 4";
    EXPECT_EQ(local->address, 4);
    EXPECT_EQ(c->module->thread_local_size, 4u + 8u + 15u);
    EXPECT_EQ(c->module->workgroup_local_size, 0u);
    EXPECT_EQ(unused->address, -1);
    EXPECT_EQ(cpu->address, 0x10000) << "after the (absent) uniform blocks";
    EXPECT_TRUE(ir_meta_get_bool(cpu->meta, "cpu_usage_only"));
}

TEST_F(AddrAlloc, UniformBlockArraysTakeOneStridePerElement)
{
    ir_symbol *blocks = ir_build_symbol(c, "blocks", IR_SPACE_UNIFORM, 48, 16);
    ir_symbol *single = ir_build_symbol(c, "single", IR_SPACE_UNIFORM, 16, 16);
    qtk2_tpib ib = {};
    qtk2_tpar ar = {};
    ar.array_size = 3;
    ar.element.tpib = &ib;
    qtk2_type array_type = {}, block_type = {};
    array_type.tpar = &ar;
    block_type.tpib = &ib;
    blocks->type = &array_type;
    single->type = &block_type;
    ir_symbol *cpu = ir_build_symbol(c, "cpu", IR_SPACE_UNIFORM, 4, 4);
    ASSERT_TRUE(ir_meta_set_bool(cpu->meta, "cpu_usage", 1));
    ASSERT_EQ(addr_alloc(&p), 1);
    EXPECT_EQ(blocks->address, 0x10000) << "the larger first";
    EXPECT_EQ(single->address, 0x40000) << "three blocks take 0x30000";
    EXPECT_EQ(cpu->address, 0x40010) << "from the end of the blocks";
    EXPECT_TRUE(ir_meta_get_bool(blocks->meta, "keep_symbol"));
    blocks->type = single->type = nullptr;  // the descriptions live on this stack
}

TEST_F(AddrAlloc, LargeSymbolsAndOddAlignmentsNeverOverlap)
{
    // Five gigabytes of global memory must not wrap onto the next symbol,
    // and an alignment of 12 rounds to a multiple of 12.
    ir_symbol *huge = used("huge", IR_SPACE_GLOBAL, 5ull << 30, 16);
    ir_symbol *odd = used("odd", IR_SPACE_GLOBAL, 4, 12);
    ir_symbol *tiny = used("tiny", IR_SPACE_GLOBAL, 1, 1);
    ASSERT_EQ(addr_alloc(&p), 1);
    EXPECT_EQ(huge->address, 16);
    EXPECT_EQ(odd->address % 12, 0);
    EXPECT_GE(odd->address, (int64_t)(16 + (5ull << 30)));
    EXPECT_GE(tiny->address, odd->address + 4);
}

TEST_F(AddrAlloc, SkippedSymbolsStillRoundTheCursor)
{
    ir_symbol *placed = ir_build_symbol(c, "b_placed", IR_SPACE_GLOBAL, 8, 64);
    placed->address = 640;
    ir_build_addr_of(c, b, ir_build_pointer_type(IR_SIZE_32, IR_SPACE_GLOBAL), placed);
    ir_symbol *later = used("c_later", IR_SPACE_GLOBAL, 4, 4);
    ASSERT_EQ(addr_alloc(&p), 1);
    EXPECT_EQ(placed->address, 640) << "an address already set stays";
    EXPECT_EQ(later->address, 64) << "rounded to the skipped symbol's alignment, not advanced by its size";
}

struct VertexInputs : AddrAlloc {
    void SetUp() override
    {
        TestHeap::reset();
        c = make_ir_context(0);
        ASSERT_NE(c, nullptr);
        Init();
    }

    ir_symbol *input(const char *name, uint64_t slots, uint32_t location, bool is_used)
    {
        ir_symbol *s = used(name, IR_SPACE_ATTRIBUTE_PRIMARY, slots, 1);
        if (location != 0xffff)
            EXPECT_TRUE(ir_meta_set_int(s->meta, "gles.location", location));
        EXPECT_TRUE(ir_meta_set_bool(s->meta, "gles.is_used", is_used));
        return s;
    }
};

TEST_F(VertexInputs, SixteenSlotsAssignedInOrderOfReference)
{
    ir_symbol *fixed = input("fixed", 2, 3, true);
    ir_symbol *one = input("one", 1, 0xffff, true);
    ir_symbol *three = input("three", 3, 0xffff, true);
    ir_symbol *last = input("last", 1, 0xffff, true);
    ir_symbol *far = input("far", 1, 20, true);
    ir_symbol *idle = input("idle", 1, 0xffff, false);
    ASSERT_EQ(gles_addr_alloc(&p), 1);
    EXPECT_EQ(fixed->address, 3);
    EXPECT_EQ(one->address, 0);
    EXPECT_EQ(three->address, 5);
    EXPECT_EQ(last->address, 8);
    EXPECT_EQ(far->address, 16) << "no location could be given";
    EXPECT_EQ(idle->address, -1);
    EXPECT_EQ(fixed->flag_byte & 1u, 0u) << "the collection mark is given back";
}

struct ComputeShader : AddrAlloc {
    void SetUp() override
    {
        TestHeap::reset();
        c = make_ir_context(3);
        ASSERT_NE(c, nullptr);
        Init();
    }
};

TEST_F(ComputeShader, WorkgroupLocalSymbolsMergeIntoOneArea)
{
    ir_type ptr = ir_build_pointer_type(IR_SIZE_32, IR_SPACE_WORKGROUP_LOCAL);
    ir_symbol *x = ir_build_symbol(c, "x", IR_SPACE_WORKGROUP_LOCAL, 16, 16);
    ir_symbol *y = ir_build_symbol(c, "y", IR_SPACE_WORKGROUP_LOCAL, 64, 16);
    ir_node *ax = ir_build_addr_of(c, b, ptr, x), *ay = ir_build_addr_of(c, b, ptr, y);
    ir_node *v = i32(b, 1);
    ir_build_store(c, b, IR_OP_STORE, IR_TYPE_INT32, 4, ax, v);
    ir_build_store(c, b, IR_OP_STORE, IR_TYPE_INT32, 4, ay, v);
    ASSERT_TRUE(ir_build_return(c, b, 0, nullptr));
    ASSERT_EQ(gles_merge_wls(&p), 1);
    ir_symbol *area = ir_module_find_symbol(c, "__wa_start", IR_SPACE_WORKGROUP_LOCAL);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->size, 80u);
    EXPECT_EQ(y->address, 0);
    EXPECT_EQ(x->address, 64);
    for (ir_node *n = b->first; n; n = n->next)
        if (n->opcode == IR_OP_STORE) {
            ir_node *address = ir_node_operand(n, 0);
            ASSERT_EQ(address->opcode, (uint32_t)IR_OP_ADD);
            EXPECT_EQ(ir_node_operand(address, 0)->payload.words[0], (uint64_t)(uintptr_t)area);
        }
    ASSERT_TRUE(ir_function_sweep_dead(f));
    ASSERT_EQ(addr_alloc(&p), 1);
    EXPECT_EQ(area->address, 16) << "placed from 1, rounded to 16";
    EXPECT_EQ(c->module->workgroup_local_size, 16u + 80u + 15u);
}


TEST_F(AddrAlloc, ResourcesAreNumberedExternalSamplersFirst)
{
    ir_symbol *image = ir_build_symbol(c, "image", IR_SPACE_IMAGE, 1, 1);
    ir_symbol *sampler = ir_build_symbol(c, "sampler", IR_SPACE_SAMPLER, 1, 1);
    ir_symbol *external = ir_build_symbol(c, "external", IR_SPACE_SAMPLER, 1, 1);
    qtk2_tpsa kind9 = {9};
    qtk2_type external_type = {};
    external_type.tpsa = &kind9;
    external->type = &external_type;
    ir_symbol *buffers = ir_build_symbol(c, "buffers", IR_SPACE_SSBO, 48, 16);
    ir_symbol *single = ir_build_symbol(c, "single", IR_SPACE_SSBO, 16, 16);
    qtk2_tpar three = {};
    three.array_size = 3;
    qtk2_type buffers_type = {};
    buffers_type.tpar = &three;
    buffers->type = &buffers_type;
    qtk2_tpar descriptor_array = {};
    qtk2_type descriptor_type = {};
    descriptor_type.tpar = &descriptor_array;
    ir_symbol *descriptor = ir_build_symbol(c, "gl_vorn_SSBOFragment", IR_SPACE_UNIFORM, 16, 16);
    descriptor->type = &descriptor_type;
    ir_node *uses[5];
    ir_symbol *order[5] = {image, sampler, external, buffers, single};
    for (int i = 0; i < 5; ++i)
        uses[i] = ir_build_addr_of(c, b, ir_build_pointer_type(IR_SIZE_32, order[i]->address_space), order[i]);
    ir_node *sum = ir_build_op2(c, b, IR_OP_ADD, IR_TYPE_INT32, i32(b, 0), i32(b, 1));
    for (int i = 0; i < 5; ++i)
        ir_build_op2(c, b, IR_OP_ADD, ir_build_pointer_type(IR_SIZE_32, order[i]->address_space), uses[i], sum);
    ASSERT_EQ(gles_rewrite_addr(&p), 1);
    EXPECT_EQ(external->address, 0);
    EXPECT_EQ(image->address, 1);
    EXPECT_EQ(sampler->address, 2);
    EXPECT_EQ(buffers->address, 0);
    EXPECT_EQ(single->address, 3);
    EXPECT_EQ(descriptor_array.array_size, 4u);
    EXPECT_EQ(descriptor->size, 64u);
    EXPECT_NE(image->flag_byte & 4u, 0u) << "marked as referenced";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ir_node_user_count(uses[i]), 0u) << "address nodes replaced by their index";
    external->type = buffers->type = descriptor->type = nullptr;
}

TEST_F(AddrAlloc, AMissingStorageDescriptorIsNoFailure)
{
    ir_symbol *single = used("single", IR_SPACE_SSBO, 16, 16);
    ASSERT_EQ(gles_rewrite_addr(&p), 1);
    EXPECT_EQ(single->address, 0);
}

TEST_F(ComputeShader, ArgumentsOfUnaddressedSymbolsBecomeInactive)
{
    used("seen", IR_SPACE_UNIFORM, 4, 4);
    used("image", IR_SPACE_IMAGE, 1, 1);
    ir_build_symbol(c, "unseen", IR_SPACE_UNIFORM, 4, 4);
    ir_build_symbol(c, "idle", IR_SPACE_WORKGROUP_LOCAL, 16, 16);
    ASSERT_TRUE(ir_build_return(c, b, 0, nullptr));
    ir_compute_argument args[] = {{"seen", 7}, {"unseen", 7}, {"image", 0}, {"idle", 7}, {"absent", 0}};
    ir_compute_entry entry = {"main", 5, args, nullptr};
    c->module->compute_entry = &entry;
    ASSERT_EQ(addr_alloc(&p), 1);
    c->module->compute_entry = nullptr;
    uint32_t expected[] = {1, 0, 1, 0, 1};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(args[i].active, expected[i]) << args[i].name;
}

} // namespace
