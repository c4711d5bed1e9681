// Before/after runs of one pass over a module in the IR text form: the
// module is read, its entry function run by the test interpreter on random
// arguments and memory, the pass run through the runner (scratch pool,
// dead-node sweep, dominator update), the verifier run, the entry
// function written again with its values renumbered, and the interpreter
// run once more on the same inputs: the results and every byte of memory
// must be the same.
#pragma once

#include <gtest/gtest.h>

#include <pthread.h>

#include <cstring>
#include <map>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "../support/TestHeap.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "ir/ir_text.h"
#include "renumber_text.h"
#include "passes/passes.h"
#include "support/ir_interp.h"
#include "support/ir_verify.h"

namespace vornoc_test {

// The module lines before the symbols: expansion on, optionally with
// swizzles legalised, in a fragment shader.
inline std::string opt_header(bool legalised = false, bool late = false, bool expanded = true)
{
    return std::string("!context{ir_after_expand=") + (expanded ? "true" : "false") +
           ", ir_after_late_expand=" + (late ? "true" : "false") +
           ", ir_after_legalize_swizzle=" + (legalised ? "true" : "false") +
           ", late_expansion=false, finite_math=false, unsafe_math=false, signed_zeros=true, backend=gles}\n"
           "!target{kind=fragment_shader, hw_rev=0x60100}\n";
}

struct OptRun {
    std::string error;  // empty when the pass ran and the behaviour held
    std::string body;   // the entry function's body after the pass, renumbered
    ir_context *context = nullptr;  // kept open when asked for, else destroyed
};

inline IrValue opt_random_value(std::mt19937 &rng, ir_type t)
{
    IrValue v;
    v.type = t;
    uint32_t size = ir_type_size_class(t);
    for (uint32_t i = 0; i < ir_type_lanes(t) && i < 16; ++i) {
        uint64_t bits = ((uint64_t)rng() << 32) | rng();
        switch (ir_type_kind(t)) {
        case IR_KIND_BOOL:
            bits = (bits & 1) ? ~0ull : 0;
            break;
        case IR_KIND_FLOAT: {
            double x = (double)((int32_t)(rng() % 4001) - 2000) / 16.0;
            bits = size == IR_SIZE_16 ? ir_double_to_half_bits(x)
                   : size == IR_SIZE_32 ? ir_double_to_float_bits(x) : ir_double_bits(x);
            break;
        }
        default:
            break;
        }
        uint32_t width = 8u << size;
        v.lanes[i] = width >= 64 ? bits : bits & ((1ull << width) - 1);
    }
    return v;
}

// The bytes of a symbol's initialiser constants, in order.
inline std::vector<uint8_t> opt_initialiser_bytes(const ir_symbol *s)
{
    std::vector<uint8_t> out;
    for (ir_node *const *n = s->initialisers; n && *n; ++n) {
        uint32_t width = ir_size_class_bytes(ir_type_size_class((*n)->type));
        for (uint32_t lane = 0; lane < ir_type_lanes((*n)->type); ++lane) {
            uint64_t bits = ir_constant_element(*n, lane);
            for (uint32_t k = 0; k < width; ++k)
                out.push_back((uint8_t)(bits >> (8 * k)));
        }
    }
    out.resize(s->size);
    return out;
}

inline ir_function *opt_main(ir_context *c)
{
    for (ir_function_list *l = c->module->functions; l; l = l->next)
        if (!strcmp(l->function->name, "main"))
            return l->function;
    return nullptr;
}

// Runs `pass` on the module `text` (header included) and checks the entry
// function's behaviour on `trials` random inputs.
inline OptRun opt_run(const std::string &text, pass_fn pass, uint32_t kind = PASS_KIND_FUNCTION, int trials = 24,
                      bool keep = false, uint32_t seed = 7)
{
    OptRun r;
    ir_context *c = ir_read_module((const uint8_t *)text.data(), (uint32_t)text.size(), TestHeap::alloc,
                                   TestHeap::release, nullptr);
    if (!c) {
        r.error = std::string("read: ") + ir_read_last_message();
        return r;
    }
    ir_function *f = opt_main(c);
    if (!f) {
        r.error = "no @main";
        ir_context_destroy(c);
        return r;
    }
    for (ir_function_list *l = c->module->functions; l; l = l->next)
        ir_function_update_dominators(c->pool, l->function);
    std::mt19937 rng(seed);
    std::vector<std::vector<IrValue>> inputs;
    std::vector<IrMemory> memories, before_memory;
    std::vector<IrRun> before;
    for (int t = 0; t < trials && r.error.empty(); ++t) {
        std::vector<IrValue> args;
        for (uint32_t i = 0; i < f->param_count; ++i)
            args.push_back(opt_random_value(rng, f->param_types[i]));
        IrMemory m;
        for (uint32_t space = 0; space < IR_SYMBOL_LISTS; ++space)
            for (ir_symbol *s = c->module->symbols[space]; s; s = s->next) {
                std::vector<uint8_t> bytes(s->size);
                for (uint8_t &x : bytes)
                    x = (uint8_t)rng();
                if (s->initialisers)
                    bytes = opt_initialiser_bytes(s);
                m.objects[s] = bytes;
            }
        inputs.push_back(args);
        memories.push_back(m);
        before.push_back(ir_interpret(f, args, &m));
        before_memory.push_back(m);
        if (!before.back().error.empty())
            r.error = "before the pass: " + before.back().error;
    }
    if (r.error.empty()) {
        pass_descriptor d = {"under_test", kind, pass};
        pass_context p = {};
        p.context = c;
        p.module = c->module;
        p.counter = 1;
        if (pass_run(&p, &d) != 1)
            r.error = "the pass failed";
    }
    if (r.error.empty())
        r.error = ir_verify_module(c->module);
    if (r.error.empty()) {
        r.body = function_body_text(c, f);
        for (int t = 0; t < trials && r.error.empty(); ++t) {
            IrMemory m = memories[(size_t)t];
            for (uint32_t space = 0; space < IR_SYMBOL_LISTS; ++space)
                for (ir_symbol *s = c->module->symbols[space]; s; s = s->next)
                    if (!m.objects.count(s))
                        m.objects[s] = opt_initialiser_bytes(s);
            IrRun after = ir_interpret(f, inputs[(size_t)t], &m);
            if (!after.error.empty()) {
                r.error = "after the pass: " + after.error;
                break;
            }
            if (after.results.size() != before[(size_t)t].results.size()) {
                r.error = "result count differs";
                break;
            }
            for (size_t k = 0; k < after.results.size(); ++k)
                for (uint32_t lane = 0; lane < ir_type_lanes(after.results[k].type) && lane < 16; ++lane)
                    if (after.results[k].lanes[lane] != before[(size_t)t].results[k].lanes[lane])
                        r.error = "trial " + std::to_string(t) + ": result " + std::to_string(k) + " lane " +
                                  std::to_string(lane) + " differs\n" + r.body;
            // Thread-local memory is private to one invocation: nobody
            // sees it after the function returns.
            for (auto &o : before_memory[(size_t)t].objects)
                if (((const ir_symbol *)o.first)->address_space != IR_SPACE_THREAD_LOCAL &&
                    m.objects[o.first] != o.second)
                    r.error = "trial " + std::to_string(t) + ": memory differs\n" + r.body;
        }
    }
    if (keep && r.error.empty())
        r.context = c;
    else
        ir_context_destroy(c);
    return r;
}

// One row of a before/after table: the module's symbols, @main's
// signature and body, and the body expected after the pass.
struct OptRow {
    const char *what;
    const char *signature;  // "<4 x f32> @main(<4 x f32>)"
    const char *body;       // blocks and nodes, from the first label
    const char *after;      // expected body, renumbered
    const char *symbols = "";
};

inline std::string opt_module(const OptRow &row, bool legalised = false, bool expanded = true)
{
    return opt_header(legalised, false, expanded) + row.symbols + "define " + row.signature + " entrypoint {\n" +
           row.body + "}\n";
}

inline void opt_check_rows(const char *family, pass_fn pass, const std::vector<OptRow> &rows,
                           bool legalised = false, uint32_t kind = PASS_KIND_FUNCTION, bool expanded = true,
                           int trials = 24)
{
    for (const OptRow &row : rows) {
        SCOPED_TRACE(std::string(family) + ": " + row.what);
        OptRun r = opt_run(opt_module(row, legalised, expanded), pass, kind, trials);
        EXPECT_EQ(r.error, "");
        if (row.after)
            EXPECT_EQ(r.body, row.after);
    }
}

// Runs a per-function pass through the runner on a thread whose stack is
// 256 KiB, so that a walk recursing once per node of a long chain would
// overflow it.
inline int32_t opt_run_on_small_stack(ir_context *c, pass_fn pass)
{
    struct job {
        ir_context *c;
        pass_fn pass;
        int32_t result;
    } j = {c, pass, -1};
    auto body = [](void *arg) -> void * {
        job *k = (job *)arg;
        pass_descriptor d = {"under_test", PASS_KIND_FUNCTION, k->pass};
        pass_context p = {};
        p.context = k->c;
        p.module = k->c->module;
        k->result = pass_run(&p, &d);
        return nullptr;
    };
    pthread_attr_t attr;
    pthread_t thread;
    if (pthread_attr_init(&attr) || pthread_attr_setstacksize(&attr, 256 * 1024) ||
        pthread_create(&thread, &attr, body, &j))
        return -2;
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);
    return j.result;
}

} // namespace vornoc_test
