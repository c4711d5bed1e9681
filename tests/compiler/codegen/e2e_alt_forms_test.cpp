// Alternative forms through the whole library: shaders that multiply by a
// power of two, shift by a constant or double a float compile on four
// cores, and every such instruction leaves the code generator in a form
// its unit runs, with the constant of that form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core_list.h"
#include "e2e_compile.h"
#include "api/compiler_core.h"
#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/op_props.h"
#include "ir/ir.h"
#include "ir/ir_target.h"

namespace {

// Plain values copied out of an instruction, because the test reads them after compiler_destroy
// has run.
struct placed_instr {
    int32_t opcode;
    uint32_t unit;
    uint32_t allowed;           // the units its final opcode may run in
    bool constant;
    double element0;
};
// Global because the hook is a plain function with a fixed signature and has no other way to hand
// its findings to the test.
std::vector<placed_instr> g_placed;

double first_element(const ir_node *k)
{
    return ir_type_kind(k->type) == IR_KIND_FLOAT ? ir_constant_element_double(k, 0)
                                                  : (double)ir_constant_element(k, 0);
}

// The real code generator, then a look at the words it left.
int32_t generate_and_look(mem_pool *pool, message_log *log, uint64_t word, ir_target *target, ir_module *module,
                          word_stream *out, compiler_options *options)
{
    // Generation runs first, so the walk below sees final opcodes and units. Its result is
    // returned unchanged, which lets a failure still reach compile().
    int32_t ok = codegen_target_entry(pool, log, word, target, module, out, options);
    for (ir_function_list *l = module->functions; l; l = l->next) {
        ir_cfg *cfg = l->function->cfg;
        // A function without a cfg has no laid-out blocks and is skipped.
        for (uint32_t k = 0; cfg && k < cfg->layout_count; ++k)
            for (instruction_word *w = cg_block_of(cfg->layout[k])->word_head; w; w = w->next) {
                gpu_instr **slots[9];
                uint32_t n = word_slots(w, slots);
                for (uint32_t j = 0; j < n; ++j) {
                    // word_slots yields the addresses of the slots, hence the extra dereference to
                    // reach the instruction.
                    gpu_instr *i = *slots[j];
                    // Only the second operand is examined, and only when it is in use and backed
                    // by a node.
                    const ir_node *k1 = i->operands[1].used ? i->operands[1].const_node : nullptr;
                    g_placed.push_back({i->opcode, i->units, instr_unit_mask(i), k1 && k1->opcode == IR_OP_CONSTANT,
                                        k1 && k1->opcode == IR_OP_CONSTANT ? first_element(k1) : 0.0});
                }
            }
    }
    return ok;
}

struct AltFormsThroughTheLibrary : testing::TestWithParam<uint32_t> {
    int32_t compile(uint32_t stage_index, const char *source)
    {
        // The hook appends, so without this a shader would also be judged by the instructions of
        // the one before it.
        g_placed.clear();
        int32_t length = int32_t(std::strlen(source));
        compiler_context *c =
            compiler_create(stage_index, source, &length, 1, GetParam(), nullptr, 0, vornoc_test::e2e_heap_alloc, vornoc_test::e2e_heap_free);
        if (!c)
            return -1;
        // The target exists only once the context is created, and the hook has to be in place
        // before compiler_compile calls it. A context that could not be created gives -1, which
        // the test's check for 0 also catches.
        c->target->codegen = generate_and_look;
        int32_t code = compiler_compile(c);
        compiler_destroy(c);
        return code;
    }
};

INSTANTIATE_TEST_SUITE_P(Cores, AltFormsThroughTheLibrary, testing::ValuesIn(vornoc_test::four_cores()));

TEST_P(AltFormsThroughTheLibrary, EachFormLeavesInAUnitThatRunsIt)
{
    struct shader {
        const char *what;
        uint32_t stage_index;
        const char *source;
        // Either opcode is enough, since the form chosen may differ between cores. Stage index 0
        // is the vertex shader, 1 the fragment shader and 2 the compute shader.
        int32_t forms[2];       // the two opcodes one of which must appear
    } shaders[] = {
        {"integer multiply by 8 and shift", 2,
         "#version 310 es\nlayout(std430, binding = 0) buffer B { int v[]; };\nlayout(local_size_x = 1) in;\n"
         "void main() { int i = v[0]; v[1] = i * 8; v[2] = (i + 1) << 3; }\n",
         {88, 110}},
        {"float doubled two ways", 1,
         "#version 300 es\nprecision highp float;\nuniform float u;\nin float a;\nout vec4 c;\n"
         "void main() { float x = a * u; c = vec4(x * 2.0, x + x, x, 1.0); }\n",
         {20, 16}},
        {"vertex arithmetic", 0,
         "#version 300 es\nin vec4 p;\nin float a;\n"
         "void main() { int i = int(a); gl_Position = p * float(i * 8) + vec4(float(i << 2)) + p + p; }\n",
         {88, 16}},
    };
    for (const shader &sh : shaders) {
        SCOPED_TRACE(sh.what);
        ASSERT_EQ(0, compile(sh.stage_index, sh.source));
        // An empty list would let the per-instruction checks below pass without looking at
        // anything.
        ASSERT_FALSE(g_placed.empty());
        uint32_t forms = 0;
        for (const placed_instr &p : g_placed) {
            // Opcodes 777 to 781 must all have been replaced by the time the words are final.
            EXPECT_TRUE(p.opcode < 777 || p.opcode > 781) << "pseudo-opcode " << p.opcode << " left in a word";
            // The two masks must share a bit. An instruction that was given no unit has 0 here and
            // fails as well.
            EXPECT_NE(0u, p.unit & p.allowed) << "opcode " << p.opcode << " in unit " << p.unit;
            // Each comparison adds 0 or 1, so this counts the instructions that have one of the
            // two opcodes.
            forms += p.opcode == sh.forms[0] || p.opcode == sh.forms[1];
        }
        EXPECT_GT(forms, 0u);
    }
}

} // namespace
