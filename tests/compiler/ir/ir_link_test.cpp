// Cross-stage link optimisation on pairs of modules read from text.
#include <gtest/gtest.h>

#include <string>

#include "support/qtk2.h"
#include "ir/ir_link.h"
#include "ir/ir_text.h"
#include "support/IrTestContext.h"
#include "support/ir_verify.h"

namespace {

using vornoc_test::TestHeap;

// The type text given to the uniform @u. The uniform test reads its vector size of 4 back from the
// consumer's copy, to show that the type came across with the symbol.
const char *kGeneric = "qtk2_type(qtk2_tpge(qtk2_scalar_type = qtk2_float, qtk2_vector_size = 4, qtk2_scalar_size = "
                       "qtk2_32, qtk2_precision = qtk2_highp, qtk2_stride = 0, qtk2_aux_qualifier = 0x0))";

// Owns both contexts and the pool and frees them in its destructor, so it must not be copied. As a
// local of a test body it is destroyed before TearDown counts what is still allocated.
struct Stages {
    ir_context *producer = nullptr;
    ir_context *consumer = nullptr;
    mem_root root;
    mem_pool pool;

    Stages(const std::string &p, const std::string &c)
    {
        // Checked with EXPECT because GoogleTest's ASSERT macros cannot be used in a constructor.
        // A text that fails to parse is reported together with the reader's message.
        producer = ir_read_module((const uint8_t *)p.data(), (uint32_t)p.size(), TestHeap::alloc, TestHeap::release,
                                  nullptr);
        EXPECT_NE(producer, nullptr) << ir_read_last_message();
        consumer = ir_read_module((const uint8_t *)c.data(), (uint32_t)c.size(), TestHeap::alloc, TestHeap::release,
                                  nullptr);
        EXPECT_NE(consumer, nullptr) << ir_read_last_message();
        mem_root_init(&root, TestHeap::alloc, TestHeap::release);
        pool_init(&pool, 0, &root);
    }
    ~Stages()
    {
        // The pool draws on root, so both have to be alive when it is released.
        pool_release(&pool);
        ir_context_destroy(producer);
        ir_context_destroy(consumer);
    }

    static int count(ir_context *c, uint32_t opcode)
    {
        // Goes through the blocks of all functions in the module, so a node counts wherever it
        // ends up.
        int n = 0;
        for (ir_function_list *l = c->module->functions; l; l = l->next)
            for (ir_block *b = ir_function_first_block(l->function); b; b = ir_block_next(b))
                for (ir_node *node = b->first; node; node = node->next)
                    n += node->opcode == opcode;
        return n;
    }

    // The return node is held as the condition of the exit block, and its operand 0 is the
    // returned value. The consumer returns what it loaded, so after linking this shows what took
    // the place of the load. Null means there is no return node.
    ir_node *returned() const
    {
        ir_function *f = consumer->module->functions->function;
        ir_node *ret = ir_block_condition(f->cfg->exit);
        return ret ? ir_node_operand(ret, 0) : nullptr;
    }
};

std::string producer_text(const std::string &symbols, const std::string &body)
{
    // The return is appended here, so body must not hold one. Its lines end in a newline and
    // number their values from %1.
    return "!target{kind=vertex_shader, hw_rev=0x80200}\n" + symbols + "define  @main() entrypoint {\nbb0:\n" + body +
           "  ret\n}\n";
}

std::string consumer_text(const std::string &symbols, const char *load, const char *type)
{
    // The symbols passed in must declare @v. Returning %3 keeps the load in use, so it can only
    // vanish by being replaced.
    return std::string("!target{kind=fragment_shader, hw_rev=0x80200}\n") + symbols +
           "define " + type + " @main() entrypoint {\nbb0:\n"
           "  %1 = addr_of p32 addrspace(_attribute_secondary) @v\n"
           "  %2 = constant <1 x i32> 0x0\n"
           "  %3 = " + load + " " + type + " %1, %2\n  ret %3\n}\n";
}

// Three kinds of output: @v is read by the consumer, @w is not declared there, and @gl_Position
// has a semantic of its own.
const std::string kOutputs = "@v = addrspace(_attribute_secondary), size(16), align(16)\n"
                             "@w = addrspace(_attribute_secondary), size(16), align(16)\n"
                             "@gl_Position = addrspace(_attribute_secondary), size(16), align(16), semantics(_position)\n";
// All three stores write the same constant, and the control_dep lines chain them in order, from %3
// to %5 to %7.
const std::string kStores = "  %1 = addr_of p32 addrspace(_attribute_secondary) @v\n"
                            "  %2 = constant <1 x f32> 0x3f800000\n"
                            "  %3 = fstore void %1, %2\n    control_dep %3\n"
                            "  %4 = addr_of p32 addrspace(_attribute_secondary) @w\n"
                            "  %5 = fstore void %4, %2\n    control_dep %5: %3\n"
                            "  %6 = addr_of p32 addrspace(_attribute_secondary) @gl_Position\n"
                            "  %7 = fstore void %6, %2\n    control_dep %7: %5\n";
const std::string kInput = "@v = addrspace(_attribute_secondary), size(16), align(16)\n";

// The contexts and the pool allocate through TestHeap, so a live count other than 0 at the end
// means something was not released.
struct IrLink : testing::Test {
    void SetUp() override { TestHeap::reset(); }
    void TearDown() override { EXPECT_EQ(TestHeap::get().live, 0); }
};

TEST_F(IrLink, UnreadOutputsGoAndConstantsAreForwarded)
{
    for (uint32_t keep : {0u, 1u}) {
        SCOPED_TRACE(keep);
        // The producer stores an f32 but the consumer loads an f16, so the forwarded constant
        // needs a conversion.
        Stages s(producer_text(kOutputs, kStores), consumer_text(kInput, "fld_var", "<1 x f16>"));
        ASSERT_TRUE(link_optimise_stages(s.producer, s.consumer, keep, &s.pool));
        ir_symbol *w = ir_module_find_symbol(s.producer, "w", IR_SPACE_ATTRIBUTE_SECONDARY);
        ASSERT_NE(w, nullptr) << "the symbol itself stays";
        // The metadata is put on the unread @w only when outputs may be dropped.
        EXPECT_EQ(ir_meta_find(w->meta, "gles.is_used") != nullptr, keep == 0);
        // v: forwarded, so its store goes too unless kept; gl_Position always stays.
        EXPECT_EQ(Stages::count(s.producer, IR_OP_FSTORE), keep ? 3 : 1);
        EXPECT_EQ(Stages::count(s.consumer, IR_OP_FLD_VAR), 0);
        ir_node *value = s.returned();
        ASSERT_NE(value, nullptr);
        ASSERT_EQ(value->opcode, (uint32_t)IR_OP_FPTRUNC);
        // The constant arrives with its f32 bits unchanged, and the narrowing is left to the
        // FPTRUNC around it.
        ir_node *constant = ir_node_operand(value, 0);
        EXPECT_EQ(ir_constant_element(constant, 0), 0x3f800000u);
        EXPECT_EQ(vornoc_test::ir_verify_module(s.consumer->module), "");
        EXPECT_EQ(vornoc_test::ir_verify_module(s.producer->module), "");
    }
}

TEST_F(IrLink, ConflictsAndLocationsKeepTheVarying)
{
    // what labels the case in a failure trace, and stores_left is the number of producer stores
    // that must remain. In the first two cases the stores to @v do not agree on one constant, so
    // nothing can be forwarded and both stay. In the third the location stops the two @v from
    // matching, so the producer's one counts as unread and loses its store.
    struct Case {
        const char *what;
        std::string producer_symbols, body, consumer_symbols;
        int stores_left;
    } cases[] = {
        {"two different constants",
         "@v = addrspace(_attribute_secondary), size(16), align(16)\n",
         "  %1 = addr_of p32 addrspace(_attribute_secondary) @v\n  %2 = constant <1 x f32> 0x3f800000\n"
         "  %3 = fstore void %1, %2\n    control_dep %3\n  %4 = constant <1 x f32> 0x40000000\n"
         "  %5 = fstore void %1, %4\n    control_dep %5: %3\n",
         kInput, 2},
        {"a computed value on one path",
         "@v = addrspace(_attribute_secondary), size(16), align(16)\n",
         "  %1 = addr_of p32 addrspace(_attribute_secondary) @v\n  %2 = constant <1 x f32> 0x3f800000\n"
         "  %3 = fstore void %1, %2\n    control_dep %3\n  %4 = fadd <1 x f32> %2, %2\n"
         "  %5 = fstore void %1, %4\n    control_dep %5: %3\n",
         kInput, 2},
        {"a location on one side only",
         "@v = addrspace(_attribute_secondary), size(16), align(16) attribs = {@gles.location=0x3} \n",
         "  %1 = addr_of p32 addrspace(_attribute_secondary) @v\n  %2 = constant <1 x f32> 0x3f800000\n"
         "  %3 = fstore void %1, %2\n    control_dep %3\n",
         kInput, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        Stages s(producer_text(k.producer_symbols, k.body), consumer_text(k.consumer_symbols, "fld_var", "<1 x f32>"));
        ASSERT_TRUE(link_optimise_stages(s.producer, s.consumer, 0, &s.pool));
        EXPECT_EQ(Stages::count(s.consumer, IR_OP_FLD_VAR), 1) << "the consumer keeps its load";
        EXPECT_EQ(Stages::count(s.producer, IR_OP_FSTORE), k.stores_left);
    }
}

TEST_F(IrLink, UniformsAreForwardedAndIntegersConverted)
{
    std::string uniform = std::string("@u = addrspace(_uniform), size(16), align(16), ") + kGeneric + " \n";
    Stages s(producer_text(kInput + uniform,
                           "  %1 = addr_of p32 addrspace(_attribute_secondary) @v\n"
                           "  %2 = addr_of p32 addrspace(_uniform) @u\n"
                           "  %3 = load align(16) <4 x f32> %2\n"
                           "  %4 = fstore void %1, %3\n    control_dep %4\n"),
             consumer_text(kInput, "fld_var", "<4 x f32>"));
    ASSERT_TRUE(link_optimise_stages(s.producer, s.consumer, 0, &s.pool));
    // The consumer text never declares @u, so the symbol can only have come from the producer.
    ir_symbol *u = ir_module_find_symbol(s.consumer, "u", IR_SPACE_UNIFORM);
    ASSERT_NE(u, nullptr) << "the consumer gained the uniform";
    ASSERT_NE(u->type, nullptr);
    EXPECT_EQ(u->type->tpge->vector_size, 4u);
    ir_node *value = s.returned();
    ASSERT_EQ(value->opcode, (uint32_t)IR_OP_LOAD);
    // The 16 is the align(16) of the producer's load, which the new load has to keep.
    EXPECT_EQ(value->payload.u32[0], 16u);

    // The value is stored as an integer and read as a float. Read as signed, 0xfffffffe is -2,
    // while an unsigned conversion would give 4294967294, so the kind of conversion matters.
    Stages ints(producer_text(kInput, "  %1 = addr_of p32 addrspace(_attribute_secondary) @v\n"
                                      "  %2 = constant <1 x i32> 0xfffffffe\n"
                                      "  %3 = sstore void %1, %2\n    control_dep %3\n"),
                consumer_text(kInput, "fld_var", "<1 x f32>"));
    ASSERT_TRUE(link_optimise_stages(ints.producer, ints.consumer, 0, &ints.pool));
    EXPECT_EQ(ints.returned()->opcode, (uint32_t)IR_OP_SITOFP);
}

TEST_F(IrLink, NoLinkWhenEitherSideSaysSo)
{
    std::string producer = producer_text(kOutputs, kStores);
    // The first "@v" in the text is its declaration, so the attribute lands between the target
    // line and the symbols and applies to the module.
    producer.insert(producer.find("@v"), "attribs = {@gles.no_lto=true} \n");
    Stages s(producer, consumer_text(kInput, "fld_var", "<1 x f32>"));
    // Declining to link is a success, not an error: the call returns true and leaves all three
    // stores and the load as they were.
    ASSERT_TRUE(link_optimise_stages(s.producer, s.consumer, 0, &s.pool));
    EXPECT_EQ(Stages::count(s.producer, IR_OP_FSTORE), 3);
    EXPECT_EQ(Stages::count(s.consumer, IR_OP_FLD_VAR), 1);
}

} // namespace
