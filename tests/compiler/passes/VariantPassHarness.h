// Reads a module from the IR text form, runs one registered pass on it the
// way the runner does, and writes a function back with its value numbers
// renumbered in order of appearance, for before/after tables.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "../ir/support/IrTestContext.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "ir/ir_text.h"
#include "renumber_text.h"
#include "passes/passes.h"
#include "support/ir_verify.h"

namespace vornoc_test {

struct PassModule {
    ir_context *c = nullptr;

    // `body` holds symbol lines and function definitions.
    bool read(const std::string &body, const char *kind = "fragment_shader", const char *hw = "0x60100",
              bool expanded = true)
    {
        std::string text = std::string("!context{ir_after_expand=") + (expanded ? "true" : "false") +
                           ", ir_after_late_expand=false, ir_after_legalize_swizzle=false, late_expansion=false, "
                           "finite_math=false, unsafe_math=false, signed_zeros=true, backend=gles}\n"
                           "!target{kind=" + kind + ", hw_rev=" + hw + "}\n" + body;
        c = ir_read_module((const uint8_t *)text.data(), (uint32_t)text.size(), TestHeap::alloc, TestHeap::release,
                           nullptr);
        EXPECT_NE(c, nullptr) << ir_read_last_message();
        return c != nullptr;
    }

    ~PassModule()
    {
        if (c)
            ir_context_destroy(c);
    }

    // Runs the pass through the runner; "" when it succeeded and every
    // function verifies afterwards.
    std::string run(pass_fn fn, uint32_t kind)
    {
        pass_descriptor d = {"under_test", kind, fn};
        pass_context p = {};
        p.log = c->log;
        p.context = c;
        p.module = c->module;
        p.counter = 1;
        if (pass_run(&p, &d) != 1)
            return "the pass failed";
        return ir_verify_module(c->module);
    }

    ir_function *find(const char *name) { return ir_module_find_function(c, name); }

    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (ir_function_list *l = c->module->functions; l; l = l->next)
            out.push_back(l->function->name);
        return out;
    }

    // The function's blocks as text, value numbers renumbered.
    std::string body(const char *name)
    {
        ir_function *f = find(name);
        if (!f)
            return "(no function " + std::string(name) + ")";
        return function_body_text(c, f);
    }
};

} // namespace vornoc_test
