// A module set up for one core: its entry function "main" with a first
// block, and a global buffer "g" that loads and stores address. Also the
// hand-laid words of the tests that build word lists directly.
#pragma once

#include "support/compiler_options.h"
#include "support/mem_pool.h"
#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_prepare.h"
#include "codegen/cg_rmu.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "support/IrTestContext.h"

namespace vornoc_test {

// A new word at the end of the block's list.
inline instruction_word *append_word(mem_pool *pool, ir_block *b, uint32_t kind, uint32_t index = 0)
{
    cg_block_fields *bf = cg_block_of(b);
    instruction_word *w = instruction_word_create(pool, kind, index, nullptr);
    w->prev = bf->word_tail;
    if (bf->word_tail)
        bf->word_tail->next = w;
    else
        bf->word_head = w;
    bf->word_tail = w;
    return w;
}

struct CoreFixture : IrFixture {
    ir_target *target = nullptr;
    compiler_options *options = nullptr;
    ir_function *f = nullptr;
    ir_block *b = nullptr;
    ir_symbol *global = nullptr;
    codegen_context ctx = {};

    // hw_id 0 keeps the default core.
    void use_core(uint32_t hw_id, uint32_t stage = IR_STAGE_VERTEX, uint32_t global_size = 1024)
    {
        options = compiler_options_create(c->pool);
        if (hw_id)
            compiler_options_set_hw_id(options, hw_id);
        target = ir_target_create(c->pool, stage, options);
        c->target = target;
        c->module->target = target;
        c->module->codegen = pool_alloc(c->pool, sizeof(cg_module_fields));
        global = ir_symbol_create(c, "g", IR_SPACE_GLOBAL, global_size, 16);
        f = function("main");
        f->entry_point = 1;
        b = ir_build_block(c, f);
    }

    // Readies the module's functions for the passes and points the pass
    // context at them, with a fresh register-budget state; false when the
    // preparation refuses the module.
    bool open_codegen()
    {
        if (!codegen_prepare_functions(c->pool, target, c->module))
            return false;
        ctx.pool = c->pool;
        ctx.module = c->module;
        ctx.options = options;
        ctx.rmu = rmu_state_create(c->pool, c->module, 0);
        return true;
    }

    ir_node *address(ir_block *at, uint32_t offset)
    {
        ir_type p = ir_type_make_pointer(IR_SIZE_64, IR_SPACE_GLOBAL);
        ir_node *base = ir_new_addr_of(c, at, p, global);
        return offset ? ir_new_op2(c, at, IR_OP_ADD, p, base, ir_new_int_splat(c, at, offset, 1, IR_SIZE_64)) : base;
    }

    ir_node *load(ir_block *at, ir_type t, uint32_t offset)
    {
        return ir_build_load(c, at, IR_OP_LOAD, t, 0, address(at, offset));
    }

    void store(ir_block *at, ir_node *value, uint32_t offset)
    {
        ir_build_store(c, at, IR_OP_STORE, IR_TYPE_VOID, 0, address(at, offset), value);
    }

    // The same in the first block.
    ir_node *address(uint32_t offset) { return address(b, offset); }
    ir_node *load(ir_type t, uint32_t offset) { return load(b, t, offset); }
    void store(ir_node *value, uint32_t offset) { store(b, value, offset); }
};

// One laid-out function of one block, whose words a test lays down by hand.
struct OneBlockFixture : IrFixture {
    ir_function *f = nullptr;
    ir_block *b = nullptr;

    void SetUp() override
    {
        IrFixture::SetUp();
        c->module->codegen = pool_alloc(c->pool, sizeof(cg_module_fields));
        f = function("main");
        b = ir_build_block(c, f);
        ASSERT_TRUE(cg_order_blocks(c->pool, f));
        b->codegen = pool_alloc(c->pool, sizeof(cg_block_fields));
    }

    // The block's only word.
    instruction_word *sole_word(uint32_t kind)
    {
        instruction_word *w = instruction_word_create(c->pool, kind, 1, nullptr);
        cg_block_of(b)->word_head = cg_block_of(b)->word_tail = w;
        return w;
    }
};

} // namespace vornoc_test
