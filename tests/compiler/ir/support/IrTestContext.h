// A fresh IR context on the counting test heap, with a few shortcuts for
// building small functions in tests.
#pragma once

#include <gtest/gtest.h>

#include "../../support/TestHeap.h"
#include "ir/ir.h"
#include "ir/ir_builder.h"

namespace vornoc_test {

inline ir_context *make_ir_context(uint32_t stage_index = 1, uint32_t hw_id = 0)
{
    ir_context_request request = {};
    request.alloc = TestHeap::alloc;
    request.free = TestHeap::release;
    request.hw_id = hw_id;
    request.stage_index = stage_index;
    return ir_context_create(&request);
}

struct IrFixture : testing::Test {
    ir_context *c = nullptr;

    void SetUp() override
    {
        TestHeap::reset();
        c = make_ir_context();
        ASSERT_NE(c, nullptr);
    }

    void TearDown() override
    {
        ir_context_destroy(c);
        EXPECT_EQ(TestHeap::get().live, 0) << "every allocation of the context went back";
    }

    ir_function *function(const char *name = "f", uint32_t params = 0, ir_type param = IR_TYPE_INT32,
                          uint32_t results = 0, ir_type result = IR_TYPE_INT32)
    {
        ir_type ps[8] = {param, param, param, param, param, param, param, param};
        ir_type rs[2] = {result, result};
        return ir_build_function(c, results, rs, name, 1, params, ps);
    }

    ir_node *i32(ir_block *b, uint32_t v)
    {
        return ir_new_constant_u32(c, b, IR_TYPE_INT32, 1, &v);
    }

    ir_node *f32(ir_block *b, float v)
    {
        return ir_new_float_splat(c, b, 1, IR_SIZE_32, v);
    }
};

// A context with one function and one block to build nodes in.
struct IrBlockFixture : IrFixture {
    ir_function *f = nullptr;
    ir_block *b = nullptr;

    void SetUp() override
    {
        IrFixture::SetUp();
        f = function();
        b = ir_build_block(c, f);
    }
};

} // namespace vornoc_test
