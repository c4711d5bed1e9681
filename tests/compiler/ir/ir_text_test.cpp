// The text and binary forms: scanner rules, writer line forms, exact bytes
// of the binary form, round trips and the reader's refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/compiler_options.h"
#include "support/qtk2.h"
#include "ir/ir_text.h"
#include "support/IrTestContext.h"
#include "support/ir_golden.h"
#include "support/ir_verify.h"

namespace {

using vornoc_test::TestHeap;

// Failure comes back as the text "<write failed>", so a test can compare results without handling
// a null pointer. The `binary` flag goes straight to the writer: 0 gives text, 1 the binary form.
std::string write(ir_context *c, uint32_t binary)
{
    uint32_t length = 0;
    uint8_t *bytes = ir_write_program(c, &length, binary, TestHeap::alloc, TestHeap::release);
    if (!bytes)
        return "<write failed>";
    // The length must be passed explicitly because the binary form holds zero bytes, and a
    // constructor that stops at the first one would cut it short.
    std::string out((const char *)bytes, length);
    TestHeap::release(bytes);
    return out;
}

// One entry reads both forms: no flag is passed, so the reader has to tell them apart from the
// bytes. The caller owns the context and must destroy it before TearDown counts live allocations.
// A refused input gives null, with the reason in ir_read_last_message.
ir_context *read(const std::string &bytes)
{
    return ir_read_module((const uint8_t *)bytes.data(), (uint32_t)bytes.size(), TestHeap::alloc, TestHeap::release,
                          nullptr);
}

// The heap counters are shared by the whole test program, so SetUp clears them. After each test
// the live count must be 0, which turns a forgotten ir_context_destroy or release into a failure
// of that very test.
struct IrText : testing::Test {
    void SetUp() override { TestHeap::reset(); }
    void TearDown() override { EXPECT_EQ(TestHeap::get().live, 0); }
};

// The chain is golden text, first text, canonical text, then text and binary from a third context,
// then text again from the binary. Comparisons start at the canonical text, because the golden
// text itself need not come back unchanged.
TEST_F(IrText, GoldenModuleSurvivesTextBinaryText)
{
    ir_context *first = read(vornoc_test::ir_golden_module());
    ASSERT_NE(first, nullptr) << ir_read_last_message();
    EXPECT_EQ(vornoc_test::ir_verify_module(first->module), "");
    std::string first_text = write(first, 0);
    ir_context_destroy(first);
    // Node ids are names the reader replaces in creation order, and ordered
    // nodes move behind the others: once written in that order the text is
    // canonical.
    ir_context *canonical = read(first_text);
    ASSERT_NE(canonical, nullptr) << ir_read_last_message();
    std::string text = write(canonical, 0);
    ir_context_destroy(canonical);

    ir_context *again = read(text);
    ASSERT_NE(again, nullptr) << ir_read_last_message() << "\n" << text;
    EXPECT_EQ(write(again, 0), text) << "text is a fixed point of read and write";
    std::string binary = write(again, 1);
    ir_context_destroy(again);
    // The binary form opens with the four bytes B, I, R and 1. The explicit count of 4 keeps the
    // comparison to exactly this prefix.
    ASSERT_EQ(binary.compare(0, 4, std::string("BIR\x01", 4)), 0);
    EXPECT_LT(binary.size(), text.size());

    ir_context *from_binary = read(binary);
    ASSERT_NE(from_binary, nullptr) << ir_read_last_message();
    EXPECT_EQ(write(from_binary, 0), text);
    // Equal text already covers these values, but reading them from the context shows that the
    // header fields landed in the target and options, not just in something the writer echoes.
    EXPECT_EQ(from_binary->target->stage, (uint32_t)IR_STAGE_FRAGMENT);
    EXPECT_EQ(compiler_options_hw_id(from_binary->target->options), 0x60100u);
    EXPECT_EQ(from_binary->finite_math, 1u);
    ir_context_destroy(from_binary);

    // Every line form of the writer is in the golden text.
    const char *forms[] = {
        "!context{ir_after_expand=false, ", "backend=gles}\n", "!target{kind=fragment_shader, hw_rev=0x60100}\n",
        "attribs = {", "semantics(_position)", "address(40)", "qtk2_tpsa(qtk2_kind = 9)", "qtk2_tpar(",
        "qtk2_tpma(", "qtk2_tpib(", "qtk2_tpac(", "qtk2_tppo(", "qtk2_tpst(", "qtk2_instance_name = @inst",
        "= { <1 x i32> 0x7 } ", "@tab0 + 0x8", "qtk2_type() ", "define {<1 x f32>, <1 x i32>}  @helper(<1 x f32>) noinline",
        "entrypoint {", " = getparam <1 x i32> 0\n", " = fptosi _rtz <1 x i32> %", " = icmp _slt <1 x b32> %",
        " = load align(16) <4 x f32> %", " = constant <4 x b8> (true, false, true, false)\n",
        " = alloca p32 addrspace(_thread_local) 16, 4\n", " = buffer_of p32 addrspace(_uniform) @u\n",
        " = call noinline @helper %", " = getresult <1 x f32> %", " = swizzle <4 x f32> 0s0~10 %",
        " = vector_combine <4 x f32> 0c0101 %", " = memory_fence read_fence write_fence _global _ssbo \n",
        " = tex_tex {_barrier _float _2d _clamp_0_1 _compare } <4 x f32> %", " = tex_delta {_float _cube _dy _fine } ",
        " = tex_grdesc {_signed _3d _nobias } ", " = tex_tex_grd {_unsigned _1d _gather4g _noclamp } ",
        " = phi <4 x f32> [%", "    control_dep %", " = discard %", "  br %", " brd %", " brnd %", " brndout %",
        "  br label %bb", "  ret %", ", label %bb",
    };
    // Each form is looked for on its own, so a failure prints the missing form with the whole
    // text. A new line form in the writer needs an entry here and a line in the golden module.
    for (const char *form : forms)
        EXPECT_NE(text.find(form), std::string::npos) << form << "\n" << text;
}

// The module is kept tiny so that single bytes can be pinned: one symbol with an empty attribute
// string, one constant 0 and one return. The block is bb2 and the node %7 in the input, so the
// text does not start from ids counted up from 0.
TEST_F(IrText, BinaryFormExactBytes)
{
    std::string module = "!context{backend=cl}\n!target{kind=vertex_shader, hw_rev=0x80200}\n"
                         "@s = addrspace(_global), size(0), align(1) attribs = {@e=@} \n"
                         "define <1 x i32> @f() {\nbb2:\n  %7 = constant <1 x i32> 0x0\n  ret %7\n}\n";
    ir_context *c = read(module);
    ASSERT_NE(c, nullptr) << ir_read_last_message();
    EXPECT_EQ(c->backend, (uint32_t)IR_BACKEND_CL);
    std::string b = write(c, 1);
    ir_context_destroy(c);
    // The count is 4 bytes of magic, 1 token byte, 8 for "context" with its zero, and 1 more token
    // byte: 14. The literal is split after \x09 because the c of "context" is a hex digit and
    // would otherwise be swallowed by the escape.
    const std::string header("BIR\x01\x09" "context\0\x15", 14);
    EXPECT_EQ(b.compare(0, header.size(), header), 0);
    EXPECT_NE(b.find(std::string("\x03\x00", 2)), std::string::npos) << "lit_int 0";
    EXPECT_NE(b.find(std::string("\x08\x00", 2)), std::string::npos) << "an empty atstring";
    // The RET opcode token 250 as two varint bytes, then a varref.
    size_t ret = b.rfind(std::string("\xfa\x01\x06", 3));
    // 250 is 1 * 128 + 122, so the low seven bits go first with the continuation bit, 0x7a | 0x80
    // = 0xfa, followed by 0x01. The search runs from the back because the return is the last
    // statement.
    ASSERT_NE(ret, std::string::npos);
    // The opcode takes ret and ret + 1, the varref token ret + 2 and its one-byte id ret + 3,
    // which leaves ret + 4 for the brace that must be the last byte.
    EXPECT_EQ(ret + 4, b.size() - 1) << "ret, varref id, then the closing brace";
    EXPECT_EQ((uint8_t)b.back(), IR_TOK_RBRACE);
}

// Gives the token kinds without their values. The buffer holds 64 tokens and its size is passed
// along as the limit, so a longer case needs a larger array here.
std::vector<uint32_t> scan(const std::string &text, uint32_t binary = 0)
{
    uint32_t tokens[64];
    uint32_t n = ir_read_scan((const uint8_t *)text.data(), (uint32_t)text.size(), binary, tokens, 64);
    return std::vector<uint32_t>(tokens, tokens + n);
}

// A token takes as many characters as still fit a rule, and what is left starts the next one.
// "0sz" is the integer 0 and the identifier sz, "0x" without a digit is 0 and x, while "0s1~" is
// one swizzle. A run of 35 digits comes back as two integers, so a number token is bounded in
// length.
TEST_F(IrText, TokensByLongestMatch)
{
    const uint32_t XOR = IR_TOK_OPCODE_FIRST + IR_OP_XOR, FADD = IR_TOK_OPCODE_FIRST + IR_OP_FADD;
    struct Case {
        const char *text;
        std::vector<uint32_t> tokens;
    } cases[] = {
        {"xor x x1", {XOR, IR_TOK_X, IR_TOK_ID}},
        {"<4 x f32>", {IR_TOK_LESS, IR_TOK_LIT_INT, IR_TOK_X, IR_TOK_F8 + 2, IR_TOK_GREATER}},
        {"0sz 0x 0s1~", {IR_TOK_LIT_INT, IR_TOK_ID, IR_TOK_LIT_INT, IR_TOK_X, IR_TOK_LIT_SWZ}},
        {"%12 %bb12 bb12: bb12", {IR_TOK_VARREF, IR_TOK_LABELREF, IR_TOK_LABELDEF, IR_TOK_ID}},
        {"@gles.location @1abc", {IR_TOK_ATSTRING, IR_TOK_ATSTRING, IR_TOK_LIT_INT, IR_TOK_ID}},
        {"FADD fadd", {IR_TOK_ID, FADD}},
        {"1.5e3 -2. ... .", {IR_TOK_LIT_FLOAT, IR_TOK_LIT_FLOAT, IR_TOK_ELLIPSIS, IR_TOK_LIT_FLOAT}},
        {"a ; b c\nd", {IR_TOK_ID, IR_TOK_ID}},
        {"!context ? {", {IR_TOK_META, IR_TOK_UNKNOWN, IR_TOK_LBRACE}},
        {"12345678901234567890123456789012345", {IR_TOK_LIT_INT, IR_TOK_LIT_INT}},
    };
    for (const Case &k : cases)
        EXPECT_EQ(scan(k.text), k.tokens) << k.text;
    // Decoded by hand: 80 01 is 0 + 1 * 128 = 128, 8b 04 is 11 + 4 * 128 = 523, 03 00 is an
    // integer 0 and 08 00 an empty string. The last 08 promises a string whose length is missing,
    // which gives the unknown token.
    EXPECT_EQ(scan(std::string("\x80\x01\x8b\x04\x03\x00\x08\x00\x08", 9), 1),
              (std::vector<uint32_t>{128, 523, IR_TOK_LIT_INT, IR_TOK_ATSTRING, IR_TOK_UNKNOWN}))
        << "an item cut by the end of the data is no token";
}

// Each text differs from a valid one in a single point, such as a swizzle with three lanes for a
// four-lane type, a body without a terminator, an opcode in capitals, a callee or symbol that is
// not there, or a second target section.
TEST_F(IrText, ScannerRules)
{
    struct Case {
        const char *text;
        bool ok;
    } cases[] = {
        {"define <4 x f32> @f() {\nbb0:\n  %1 = undef <4 x f32> \n  ret %1\n}\n", true},
        {"define <4 x f32> @f() {\nbb0:\n  %1 = undef <4 x f32> ; a comment\n  ret %1\n}\n", true},
        {"define <4 x f32> @f() {\nbb0:\n  %1 = undef <4 x f32> \n  %3 = swizzle <4 x f32> 0s012 %1\n  ret %3\n}\n", false},
        {"define <4 x f32> @f() {\nbb0:\n  %1 = undef <4 x f32> \n}\n", false},
        {"define <4 x f32> @f() {\nbb0:\n  %1 = UNDEF <4 x f32> \n  ret %1\n}\n", false},
        {"define <1 x i32> @f() {\nbb0:\n  ret\n}\n", false},
        {"define  @f() {\nbb0:\n  %1 = call @g \n  ret\n}\n", false},
        {"define  @f() {\nbb0:\n  brd %bb0\n}\n", false},
        {"define  @f() {\nbb0:\n  %1 = addr_of p32 addrspace(_uniform) @nowhere\n  ret\n}\n", false},
        {"!target{kind=unknown_shader}\n", false},
        {"!context{backend=gles4}\n", false},
        {"!target{hw_rev=true}\n", false},
        {"!target{}\n!target{}\n", false},
        {"define <17 x f32> @f() {\nbb0:\n  ret\n}\n", false},
        {"define  @f() {\nbb0:\n  %1 = abort \n  ret\n}\n", true},
        {"define  @f() {\nbb0:\n  %1 = memory_fence _global _ssbo \n  ret\n}\n", true},
        {"define  @f() {\nbb0:\n  %1 = constant <4 x i32> 0x1, 0x2\n  ret\n}\n", false},
    };
    for (const Case &k : cases) {
        ir_context *c = read(k.text);
        EXPECT_EQ(c != nullptr, k.ok) << k.text << ir_read_last_message();
        if (!c)
            EXPECT_STRNE(ir_read_last_message(), "") << "a failure says why: " << k.text;
        if (c && strstr(k.text, "memory_fence")) {
            // The fence is the first node of the first block of the sole function in that text, so
            // the chain of pointers needs no search.
            ir_node *fence = ir_function_first_block(c->module->functions->function)->first;
            // The two words _global and _ssbo set bits 7 and 10, 128 + 1024 = 1152. Neither
            // read_fence nor write_fence was written, so no other bit may be set.
            EXPECT_EQ(fence->payload.u32[0], (1u << 7) | (1u << 10));
        }
        // This is reached with null for the refused texts as well, so the test relies on
        // ir_context_destroy accepting null.
        ir_context_destroy(c);
    }
    // "08" gives 0 and not 8, so a leading zero does not introduce a decimal number.
    EXPECT_EQ(ir_read_number("08"), 0);
    EXPECT_EQ(ir_read_number("0x1f"), 31);
    EXPECT_EQ(ir_read_number("-12"), -12);
    EXPECT_EQ(ir_read_number("18446744073709551615"), -1);
    // This is ten times the largest 64-bit value. Wrapping would leave -10; the expected -1 is all
    // bits set, so a number that is too large saturates.
    EXPECT_EQ(ir_read_number("184467440737095516150"), -1);
}

// Semantics tokens do not follow the codes' order: each code reads and
// writes as its own token.
TEST_F(IrText, SemanticsTokensByCode)
{
    const struct {
        const char *token;
        uint32_t code;
    } cases[] = {{"_vertex_id", 32},         {"_local_thread_id", 37}, {"_is_front_facing", 39},
                 {"_helper_invocation", 52}, {"_tesc_invocation_id", 53}, {"_tess_level_outer", 60},
                 {"_bounding_box", 63},      {"_position", 64},          {"_frag_depth", 68},
                 {"_frag_stencil", 69},      {"_xfb_pointsize", 71},     {"_view_id", 72},
                 {"_vorn_frag_pilot_instance_id", 73}};
    // The loop checks both directions for each pair: the token must read as the code, and writing
    // the symbol again must give the same token. A table with two swapped entries would pass a
    // plain round trip, which is why the code is compared too.
    for (const auto &k : cases) {
        std::string line = std::string("@s = addrspace(_global), size(4), align(4), semantics(") + k.token + ")\n";
        ir_context *c = read(line);
        ASSERT_NE(c, nullptr) << ir_read_last_message();
        ir_symbol *s = ir_module_find_symbol(c, "s", IR_SPACE_GLOBAL);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->semantics, k.code) << k.token;
        EXPECT_NE(write(c, 0).find(std::string("semantics(") + k.token + ")"), std::string::npos) << k.code;
        ir_context_destroy(c);
    }
}

TEST_F(IrText, SymbolLinesTypesAndAttribs)
{
    ir_context *c = read("attribs = {@a=true @b=0x10,} \n"
                         "@s = addrspace(_uniform), size(16), align(16), semantics(_view_id), address(3)\n"
                         "@t = addrspace(_global), size(4), align(0), semantics(_eq), qtk2_type() attribs = {} \n"
                         "define <3 x i16> @f(i16, p32 addrspace(_constant), <2 x b64>) {\nbb0:\n"
                         "  %1 = undef <3 x i16> \n  ret %1\n}\n");
    ASSERT_NE(c, nullptr) << ir_read_last_message();
    // The attribute list has no comma between its two entries and one before the closing brace,
    // and both are accepted.
    EXPECT_EQ(ir_meta_count(c->module->meta), 2);
    EXPECT_EQ(ir_meta_get_bool(c->module->meta, "a"), 1u);
    EXPECT_EQ(ir_meta_get_int(c->module->meta, "b"), 0x10u);
    ir_symbol *s = ir_module_find_symbol(c, "s", IR_SPACE_UNIFORM);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->semantics, 72u);
    EXPECT_EQ(s->address, 3);
    ir_symbol *t = ir_module_find_symbol(c, "t", IR_SPACE_GLOBAL);
    ASSERT_NE(t, nullptr);
    // The word _eq stands in the semantics place of @t; the line is still read and the symbol
    // keeps code 0.
    EXPECT_EQ(t->semantics, 0u);
    // The line says align(0), and the symbol holds 1 instead, so a stored alignment is not zero
    // here.
    EXPECT_EQ(t->alignment, 1u);
    // An empty qtk2_type() still creates a type object; it is the description inside that stays
    // null. Code that looks at a symbol's type has to test both levels.
    ASSERT_NE(t->type, nullptr);
    EXPECT_EQ(t->type->tpge, nullptr) << "an empty description";
    ir_function *f = c->module->functions->function;
    // The arguments of ir_type_make are kind, size class and lanes. Size class 1 is 16 bits and 3
    // is 64 bits, so <3 x i16> is (INT, 1, 3) and <2 x b64> is (BOOL, 3, 2).
    EXPECT_EQ(f->result_types[0], ir_type_make(IR_KIND_INT, 1, 3));
    EXPECT_EQ(f->param_types[0], ir_type_make(IR_KIND_INT, 1, 1));
    EXPECT_EQ(f->param_types[1], ir_type_make_pointer(2, IR_SPACE_CONSTANT));
    EXPECT_EQ(f->param_types[2], ir_type_make(IR_KIND_BOOL, 3, 2));
    ir_context_destroy(c);

    // The refused lines are an empty initialiser, a vector initialiser without parentheses, an
    // address of a symbol declared further down, a member count of four billion with no members,
    // an attribute without a value and an attribute list without its closing brace.
    const char *refused[] = {
        "@k = addrspace(_constant), size(16), align(4) = { }\n",
        "@k = addrspace(_constant), size(16), align(4) = { <4 x i32> 0x1, 0x2, 0x3, 0x4 }\n",
        "define  @f() {\nbb0:\n  %1 = addr_of p32 addrspace(_global) @later\n  ret\n}\n"
        "@later = addrspace(_global), size(4), align(4)\n",
        "@d = addrspace(_global), size(4), align(4), qtk2_type(qtk2_tpst(qtk2_stride = 0, qtk2_nof_members = 4000000000, ))\n",
        "attribs = {@a=}\n",
        "attribs = {@a=true\n",
    };
    for (const char *text : refused) {
        ir_context *bad = read(text);
        EXPECT_EQ(bad, nullptr) << text;
        EXPECT_STRNE(ir_read_last_message(), "") << text;
        ir_context_destroy(bad);
    }
    // Each of the 100 levels opens two parentheses, one for the type and one for the array, so
    // each needs two closing ones. The text is well formed, which leaves the depth as the reason
    // for refusing it.
    std::string deep = "@d = addrspace(_global), size(4), align(4), ";
    for (int i = 0; i < 100; ++i)
        deep += "qtk2_type(qtk2_tpar(qtk2_array_size = 1, ";
    deep += "qtk2_type()";
    for (int i = 0; i < 100; ++i)
        deep += "))";
    deep += "\n";
    EXPECT_EQ(read(deep), nullptr) << "nesting is bounded";
}

TEST_F(IrText, WriterRefusesWhatTheReaderCannotTake)
{
    ir_context *c = vornoc_test::make_ir_context();
    ir_function *f = ir_build_function(c, 0, nullptr, "f", 1, 0, nullptr);
    ir_block *a = ir_build_block(c, f), *b = ir_build_block(c, f);
    // Both edges of the branch lead to the same block, so the program stays small but still has a
    // conditional terminator.
    ir_block_set_terminator(c, a, IR_OP_BRD, ir_new_bool_splat(c, a, 1, 1, 2), b, b);
    ir_block_set_return(c, b, 0, nullptr);
    // Writing succeeds before the condition is removed, which ties the later failure to that one
    // change.
    EXPECT_NE(write(c, 0), "<write failed>");
    ir_block_set_condition(a, nullptr);
    EXPECT_EQ(write(c, 0), "<write failed>") << "a conditional branch without its condition";
    EXPECT_EQ(write(c, 1), "<write failed>");
    ir_context_destroy(c);
}

TEST_F(IrText, WriterChunksAndAllocationFailures)
{
    ir_context *c = vornoc_test::make_ir_context();
    // Each symbol line is 51 bytes, so 40 of them give 2040 bytes, just above the bound tested
    // below. With fewer symbols the writer would fit in fewer chunks.
    for (int i = 0; i < 40; ++i) {
        char name[32];
        snprintf(name, sizeof(name), "symbol_%02d", i);
        ir_symbol_create(c, name, IR_SPACE_GLOBAL, 4, 4);
    }
    std::string text = write(c, 0);
    ASSERT_GT(text.size(), 2024u) << "spans at least three chunks";
    EXPECT_NE(text.find("@symbol_00 = addrspace(_global), size(4), align(4)\n"), std::string::npos);
    ir_symbol *kept = ir_module_find_symbol(c, "symbol_07", IR_SPACE_GLOBAL);
    // "keep" is the attribute name later given to ir_write_one_function as its filter: a symbol
    // that carries it is written and the others are left out.
    ASSERT_TRUE(ir_meta_set_bool(kept->meta, "keep", 1));
    ir_function *f = ir_build_function(c, 0, nullptr, "only", 1, 0, nullptr);
    ir_block_set_return(c, ir_build_block(c, f), 0, nullptr);
    ir_build_function(c, 0, nullptr, "other", 1, 0, nullptr);
    uint32_t one_length = 0;
    uint8_t *one = ir_write_one_function(c, f, &one_length, 0, "keep", TestHeap::alloc, TestHeap::release);
    ASSERT_NE(one, nullptr);
    std::string one_text((const char *)one, one_length);
    TestHeap::release(one);
    EXPECT_NE(one_text.find("@symbol_07 = "), std::string::npos);
    EXPECT_EQ(one_text.find("@symbol_06 = "), std::string::npos) << "filtered out";
    EXPECT_NE(one_text.find("@only("), std::string::npos);
    EXPECT_EQ(one_text.find("@other("), std::string::npos);
    EXPECT_STREQ(ir_block_term_kind_name(f->cfg->entry), "VURAVI_TERM_KIND_EXIT");
    // A kind outside the table must give null instead of reading past the last name.
    EXPECT_EQ(ir_term_kind_name(8), nullptr);
    // The index of the failing request is the number made so far plus `fail`, so the rounds fail
    // the first, second and up to the sixth allocation of a write. The writer must make at least
    // six for this program, or the last rounds would succeed.
    for (int64_t fail = 0; fail < 6; ++fail) {
        int64_t live_before = TestHeap::get().live;
        TestHeap::get().failFromCall = (int64_t)TestHeap::get().requests.size() + fail;
        uint32_t length = 0;
        uint8_t *bytes = ir_write_program(c, &length, 0, TestHeap::alloc, TestHeap::release);
        // Failure injection is switched off before the expectations and the next round, so that
        // nothing but the writer runs under it.
        TestHeap::get().failFromCall = -1;
        EXPECT_EQ(bytes, nullptr) << fail;
        EXPECT_EQ(TestHeap::get().live, live_before) << "chunks and record given back";
    }
    ir_context_destroy(c);
}

} // namespace
