// Pass tests on functions written in the IR text form: read a module, run
// one pass on its first function, check it with the verifier, give back
// the function's text with values and blocks numbered in order of
// appearance, and compare runs of the test interpreter before and after on
// random arguments and memory.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "../support/TestHeap.h"
#include "support/mem_pool.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "ir/ir_text.h"
#include "renumber_text.h"
#include "passes/passes.h"
#include "support/ir_interp.h"
#include "support/ir_verify.h"

namespace vornoc_test {

// Holds one context at a time in c and its first function in f; read() fills both and has to
// succeed before the other members are used. run() gives a pass its own scratch pool, then sweeps
// dead nodes and refreshes the dominators. same_behaviour() ties these together: it interprets f
// on random inputs, runs the pass once, verifies f, and interprets it again on the same inputs.
// The generator has a fixed seed, so a failing trial comes back on the next run.
struct TextPassFixture : testing::Test {
    ir_context *c = nullptr;
    ir_function *f = nullptr;
    std::mt19937 rng{2026};

    void SetUp() override { TestHeap::reset(); }

    void TearDown() override
    {
        if (c)
            ir_context_destroy(c);
        EXPECT_EQ(TestHeap::get().live, 0) << "every allocation of the context went back";
    }

    // `body` is the whole text after the two header lines: symbols and
    // function definitions; the first function is the one under test.
    bool read(const std::string &body, bool late = false, const char *stage = "fragment_shader")
    {
        // A test may read several texts in turn; the earlier context goes first, and with it
        // whatever f pointed to.
        if (c)
            ir_context_destroy(c);
        // The late flag sets two header fields together, ir_after_late_expand and late_expansion,
        // so a test can't have one without the other.
        std::string text = std::string("!context{ir_after_expand=true, ir_after_late_expand=") +
                           (late ? "true" : "false") + ", ir_after_legalize_swizzle=false, late_expansion=" +
                           (late ? "true" : "false") +
                           ", finite_math=false, unsafe_math=false, signed_zeros=true, backend=gles}\n"
                           "!target{kind=" + stage + ", hw_rev=0x60100}\n" + body;
        c = ir_read_module((const uint8_t *)text.data(), (uint32_t)text.size(), TestHeap::alloc,
                           TestHeap::release, nullptr);
        EXPECT_NE(c, nullptr) << ir_read_last_message();
        if (!c)
            return false;
        f = c->module->functions->function;
        EXPECT_TRUE(ir_function_update_dominators(c->pool, f));
        return true;
    }

    int32_t run(pass_fn pass, ir_function *function = nullptr)
    {
        // Null stands for the function under test, so only tests with several functions need to
        // name one.
        ir_function *target = function ? function : f;
        mem_pool pool = {};
        if (!pool_init(&pool, 0, &c->root))
            return 0;
        pass_context p = {};
        p.context = c;
        p.module = c->module;
        p.pool = &pool;
        p.counter = 1;
        p.function = target;
        // The result is kept in a variable because the scratch pool must be released whether the
        // pass succeeded or not. The sweep and the dominator update then run only after a success,
        // and the && chain turns any nonzero result into exactly 1, which same_behaviour()
        // compares with.
        int32_t ok = pass(&p);
        pool_release(&pool);
        return ok && ir_function_sweep_dead(target) && ir_function_update_dominators(c->pool, target);
    }

    // The function body: from the first block label to the closing brace.
    std::string text(ir_function *function = nullptr)
    {
        return function_body_text(c, function ? function : f);
    }

    IrValue random_value(ir_type t)
    {
        IrValue v;
        v.type = t;
        for (uint32_t i = 0; i < ir_type_lanes(t) && i < 16; ++i) {
            switch (ir_type_kind(t)) {
            case IR_KIND_FLOAT: {
                // Eighths from -25.0 to 24.875 are exact in a float: a remainder of 213 gives 13 /
                // 8 = 1.625. The lane holds the bit pattern, not the number.
                float x = (float)((int)(rng() % 400) - 200) / 8.0f;
                uint32_t bits;
                memcpy(&bits, &x, 4);
                v.lanes[i] = bits;
                break;
            }
            case IR_KIND_BOOL:
                // True is a mask of ones over the whole lane, not the number 1.
                v.lanes[i] = (rng() & 1) ? ~0ull : 0;
                break;
            default:
                // Integers run from -20 to 19 and are sign-extended to 64 bits, so -3 fills the
                // lane as 0xFFFFFFFFFFFFFFFD.
                v.lanes[i] = (uint64_t)(int64_t)((int)(rng() % 40) - 20);
                break;
            }
        }
        return v;
    }

    IrMemory random_memory()
    {
        IrMemory m;
        for (uint32_t space = 0; space < IR_SYMBOL_LISTS; ++space)
            for (ir_symbol *s = c->module->symbols[space]; s; s = s->next) {
                // A symbol of size zero still gets 16 bytes to read and write.
                std::vector<uint8_t> bytes(s->size ? s->size : 16);
                // Bytes stay between 0 and 7, so an integer loaded from them never has its sign
                // bit set.
                for (uint8_t &x : bytes)
                    x = (uint8_t)(rng() % 8);
                m.objects[s] = bytes;
            }
        return m;
    }

    // Runs the pass between interpreter runs on `trials` random inputs and
    // expects the same results and memory. Returns the text after.
    std::string same_behaviour(pass_fn pass, int trials = 30)
    {
        std::vector<std::vector<IrValue>> inputs;
        std::vector<IrMemory> memories, after_before;
        std::vector<IrRun> before;
        for (int i = 0; i < trials; ++i) {
            std::vector<IrValue> args;
            for (uint32_t k = 0; k < f->param_count; ++k)
                args.push_back(random_value(f->param_types[k]));
            inputs.push_back(args);
            memories.push_back(random_memory());
            // The interpreter writes into a copy; memories keeps the starting image, which the run
            // after the pass needs again.
            IrMemory m = memories.back();
            before.push_back(ir_interpret(f, args, &m));
            EXPECT_EQ(before.back().error, "") << "before the pass";
            after_before.push_back(m);
        }
        EXPECT_EQ(run(pass), 1);
        EXPECT_EQ(ir_verify_function(f), "");
        for (int i = 0; i < trials; ++i) {
            IrMemory m = memories[i];
            IrRun after = ir_interpret(f, inputs[i], &m);
            EXPECT_EQ(after.error, "") << "after the pass, trial " << i;
            // The loop below indexes the earlier results by the later count, so a different count
            // has to stop the comparison here.
            if (after.results.size() != before[i].results.size()) {
                ADD_FAILURE() << "result count differs";
                break;
            }
            // Lanes are compared as bits: 0.0 and -0.0 count as different, and equal NaN patterns
            // count as equal.
            for (size_t k = 0; k < after.results.size(); ++k)
                for (uint32_t lane = 0; lane < ir_type_lanes(after.results[k].type) && lane < 16; ++lane)
                    EXPECT_EQ(after.results[k].lanes[lane], before[i].results[k].lanes[lane])
                        << "trial " << i << " result " << k << " lane " << lane;
            // Objects are matched by symbol pointer, not by name.
            for (auto &o : m.objects)
                EXPECT_EQ(o.second, after_before[i].objects[o.first]) << "memory differs, trial " << i;
        }
        return text();
    }
};

inline uint32_t count_op(ir_function *f, uint32_t op)
{
    uint32_t n = 0;
    // The comparison yields 0 or 1, so n grows by one for each node with this opcode.
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        for (ir_node *node = b->first; node; node = node->next)
            n += node->opcode == op;
    return n;
}

inline uint32_t count_blocks(ir_function *f)
{
    uint32_t n = 0;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        ++n;
    return n;
}

} // namespace vornoc_test
