// The builder's side-effect chain, functions and their order, symbols,
// meta dictionaries, function copies, the context and the backend driver.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/compiler_options.h"
#include "ir/ir_pass.h"
#include "ir/ir_text.h"
#include "support/IrTestContext.h"
#include "support/ir_interp.h"
#include "support/ir_verify.h"

namespace {

using vornoc_test::IrFixture;
using vornoc_test::TestHeap;

// Builds small IR functions through the builder calls and checks what they leave behind:
// positions, dependency edges, the function list, symbols, dictionaries and interpreter results.
// The fixture tests use the context `c` that the fixture supplies, while the context and backend
// tests create their own on TestHeap. A backend run that succeeds takes the context with it, so
// those tests must not use or destroy it afterwards. fake_codegen takes the place of a target's
// code generator; its result and call counter are globals that a test sets before the run.
struct IrModule : IrFixture {};

std::vector<std::string> names(ir_module *m)
{
    std::vector<std::string> out;
    for (ir_function_list *l = m->functions; l; l = l->next)
        out.push_back(l->function->name);
    return out;
}

TEST_F(IrModule, SideEffectsChainInBuildOrder)
{
    ir_function *f = function();
    ir_block *b = ir_build_block(c, f);
    ir_node *global = ir_build_addr_of(c, b, ir_type_make_pointer(2, IR_SPACE_GLOBAL), nullptr);
    ir_node *v = i32(b, 1);
    ir_node *s1 = ir_build_store(c, b, IR_OP_STORE, IR_TYPE_VOID, 4, global, v);
    ir_node *l = ir_build_load(c, b, IR_OP_LOAD, IR_TYPE_INT32, 4, global);
    ir_node *s2 = ir_build_store(c, b, IR_OP_STORE, IR_TYPE_VOID, 4, global, l);
    ir_node *x = f32(b, 1.0f);
    ir_node *sum = ir_build_op2(c, b, IR_OP_FADD, IR_TYPE_FLOAT32, x, x);
    for (ir_node *n : {s1, l, s2})
        EXPECT_TRUE(ir_node_is_ordered(n));
    EXPECT_LT(s1->position, l->position);
    EXPECT_LT(l->position, s2->position);
    // The chain links neighbours: the load depends on s1, and s2 depends on the load. s1 comes
    // first and has nothing to wait for, so its dependency list is empty.
    EXPECT_EQ(ir_edge_source_node(l->deps), s1);
    EXPECT_EQ(ir_edge_source_node(s2->deps), l);
    EXPECT_EQ(s1->deps, nullptr);
    // Pure arithmetic stays out of the chain, even though it was built after the stores.
    EXPECT_FALSE(ir_node_is_ordered(sum));
    EXPECT_EQ(sum->deps, nullptr);

    ir_node *uniform = ir_build_addr_of(c, b, ir_type_make_pointer(2, IR_SPACE_UNIFORM), nullptr);
    // With the context's starting backend the load keeps the 16 it was given. After the switch to
    // CL the same call stores 1, so the backend must be set before a load is built.
    EXPECT_EQ(ir_build_load(c, b, IR_OP_LOAD, IR_TYPE_INT32, 16, uniform)->payload.u32[0], 16u);
    c->backend = IR_BACKEND_CL;
    EXPECT_EQ(ir_build_load(c, b, IR_OP_LOAD, IR_TYPE_INT32, 16, uniform)->payload.u32[0], 1u);
    ir_node *barrier = ir_build_barrier(c, b, 2, 1u << 6);
    EXPECT_EQ(barrier->payload.u32[1], 3u);

    c->module->side_effects = nullptr;  // past the lowering
    ir_node *late = ir_build_store(c, b, IR_OP_STORE, IR_TYPE_VOID, 4, global, v);
    ASSERT_NE(late, nullptr) << "recording without the map still pins";
    EXPECT_TRUE(ir_node_is_ordered(late));
}

TEST_F(IrModule, FunctionsOrderedCalleesFirst)
{
    ir_function *entry = function("main");
    ir_function *a = ir_build_function(c, 0, nullptr, "A", 0, 0, nullptr);
    ir_function *bfn = ir_build_function(c, 0, nullptr, "B", 0, 0, nullptr);
    // Nothing calls this function, nor the second "A" below, and the ordered list at the end holds
    // neither.
    ir_build_function(c, 0, nullptr, "unused", 0, 0, nullptr);
    // A name may be used twice: a new function is made, and lookup by name still gives the first
    // one.
    ir_function *twin = ir_build_function(c, 0, nullptr, "A", 0, 0, nullptr);
    EXPECT_EQ(ir_module_find_function(c, "A"), a);
    EXPECT_NE(twin, a);
    // ASSERT_ macros return from the function they stand in, which needs a void lambda here. A
    // failure ends this call but not the test around it.
    auto body = [&](ir_function *f, std::vector<ir_function *> callees) {
        ir_block *b = ir_build_block(c, f);
        for (ir_function *callee : callees)
            ASSERT_NE(ir_build_call(c, b, callee, 0, nullptr), nullptr);
        ASSERT_TRUE(ir_build_return(c, b, 0, nullptr));
    };
    // main calls A and B, and A calls B. B must precede A, and A must precede main, which leaves
    // B, A, main as the one valid order.
    body(entry, {a, bfn});
    body(a, {bfn});
    body(bfn, {});
    // Starts at 7 so that the 0 expected below has to be written by the call.
    uint32_t recursion = 7;
    ASSERT_TRUE(ir_module_order_functions(c, &recursion));
    EXPECT_EQ(recursion, 0u);
    EXPECT_EQ(names(c->module), (std::vector<std::string>{"B", "A", "main"}));
    EXPECT_EQ(bfn->call_count, 2u);
}

TEST_F(IrModule, MutualRecursionIsFlaggedAndListed)
{
    ir_function *entry = function("main");
    ir_function *p = ir_build_function(c, 0, nullptr, "p", 0, 0, nullptr);
    ir_function *q = ir_build_function(c, 0, nullptr, "q", 0, 0, nullptr);
    ir_block *e = ir_build_block(c, entry), *pb = ir_build_block(c, p), *qb = ir_build_block(c, q);
    // p and q call each other, so no callees-first order exists for them. The test therefore
    // checks the flag and that the three functions are still listed, not their order.
    ir_build_call(c, e, p, 0, nullptr);
    ir_build_call(c, pb, q, 0, nullptr);
    ir_build_call(c, qb, p, 0, nullptr);
    uint32_t recursion = 0;
    ASSERT_TRUE(ir_module_order_functions(c, &recursion));
    EXPECT_EQ(recursion, 1u);
    EXPECT_EQ(names(c->module).size(), 3u);
}

TEST_F(IrModule, SymbolsBySpace)
{
    // An alignment argument of 0 is stored as 1, and the address starts out as -1.
    ir_symbol *g = ir_symbol_create(c, "buf", IR_SPACE_GLOBAL, 16, 0);
    ir_symbol *ssbo = ir_symbol_create(c, "only", IR_SPACE_SSBO, 16, 4);
    EXPECT_EQ(g->alignment, 1u);
    EXPECT_EQ(g->address, -1);
    EXPECT_EQ(ir_meta_count(g->meta), 0);
    EXPECT_EQ(ir_meta_get_int(g->meta, "gles.location"), 0xffffu);
    // A search in the SSBO space answers with the symbol made in the global space and does not
    // find the one made in the SSBO space itself. A caller has to know this when it picks the
    // space to search.
    EXPECT_EQ(ir_module_find_symbol(c, "buf", IR_SPACE_SSBO), g);
    EXPECT_EQ(ir_module_find_symbol(c, "only", IR_SPACE_SSBO), nullptr);
    EXPECT_NE(ssbo, nullptr);
    EXPECT_EQ(ir_module_find_symbol(c, "buf", 11), nullptr);
    ir_symbol *ub = ir_symbol_create_uniform_buffer(c, "ub", 64, 16, 3);
    EXPECT_EQ(ir_meta_get_int(ub->meta, "d3d.uniform_buffer_id"), 3u);
    ir_module_unlink_symbol(c, g);
    EXPECT_EQ(ir_module_find_symbol(c, "buf", IR_SPACE_GLOBAL), nullptr);
}

TEST_F(IrModule, MetaDictionaries)
{
    ir_meta_dict *d = ir_meta_create(c->pool);
    EXPECT_EQ(ir_meta_get_int(d, "gles.location"), 65535u);
    EXPECT_EQ(ir_meta_get_int(d, "d3d.uniform_buffer_id"), 0u);
    // Writing a key's default to a dictionary without that key reports success but adds no entry.
    ASSERT_TRUE(ir_meta_set_int(d, "gles.binding", 65535));
    EXPECT_EQ(ir_meta_find(d, "gles.binding"), nullptr);
    ASSERT_TRUE(ir_meta_set_int(d, "gles.binding", 3));
    // Now an entry exists, so the default overwrites the 3 and the entry stays. If this write were
    // skipped like the first one, the key would go on reading 3.
    ASSERT_TRUE(ir_meta_set_int(d, "gles.binding", 65535));
    ASSERT_NE(ir_meta_find(d, "gles.binding"), nullptr);
    EXPECT_EQ(ir_meta_get_int(d, "gles.binding"), 65535u);
    ASSERT_TRUE(ir_meta_set_bool(d, "flag", 0));
    EXPECT_EQ(ir_meta_find(d, "flag"), nullptr);
    // A blob is kept as a string: a `$`, then two lowercase hex digits per byte. The bytes 00 ab
    // 1f give `$00ab1f`, whose length as a blob is 3.
    const uint8_t blob[] = {0x00, 0xab, 0x1f};
    ASSERT_TRUE(ir_meta_set_blob(d, "blob", blob, 3));
    EXPECT_STREQ(ir_meta_get_string(d, "blob"), "$00ab1f");
    EXPECT_EQ(ir_meta_blob_length(d, "blob"), 3u);
    // Filled with 9 to show where the read stops: the blob has 3 bytes, the buffer offers 4, and
    // the last one must keep its 9.
    uint8_t back[4] = {9, 9, 9, 9};
    ir_meta_get_blob(d, "blob", back, 4);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 4), (std::vector<uint8_t>{0x00, 0xab, 0x1f, 9}));
    // The clone carries the entries over, but a name set on it afterwards does not appear in `d`.
    ir_meta_dict *copy = ir_meta_clone(c->pool, d);
    ASSERT_TRUE(ir_meta_set_string(copy, "name", "x"));
    EXPECT_EQ(ir_meta_get_string(d, "name"), nullptr);
    EXPECT_EQ(ir_meta_get_int(copy, "gles.binding"), 65535u);
    EXPECT_STREQ(ir_meta_get_string(copy, "blob"), "$00ab1f");
}

// A dictionary that never had an entry answers, copies and writes like one
// emptied by its owner, and takes entries afterwards.
TEST_F(IrModule, MetaDictionariesWithoutEntries)
{
    ir_meta_dict *d = ir_meta_create(c->pool);
    ASSERT_TRUE(ir_meta_set_bool(d, "flag", 0));
    ASSERT_TRUE(ir_meta_set_int(d, "gles.location", 0xffff));
    EXPECT_EQ(ir_meta_count(d), 0);
    EXPECT_EQ(ir_meta_get_string(d, "name"), nullptr);
    EXPECT_EQ(ir_meta_blob_length(d, "blob"), 0u);
    ir_meta_dict *copy = ir_meta_clone(c->pool, d);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ir_meta_count(copy), 0);
    // The two dictionaries now get different keys. Reading both keys from both of them shows that
    // a write to an empty clone does not reach its source, nor the other way round.
    ASSERT_TRUE(ir_meta_set_int(copy, "gles.location", 2));
    ASSERT_TRUE(ir_meta_set_bool(d, "flag", 1));
    EXPECT_EQ(ir_meta_get_int(copy, "gles.location"), 2u);
    EXPECT_EQ(ir_meta_get_bool(copy, "flag"), 0u);
    EXPECT_EQ(ir_meta_get_int(d, "gles.location"), 0xffffu);
    EXPECT_EQ(ir_meta_get_bool(d, "flag"), 1u);
    EXPECT_EQ(ir_meta_count(d), 1);
    ir_meta_dict *second = ir_meta_clone(c->pool, copy);
    EXPECT_EQ(ir_meta_get_int(second, "gles.location"), 2u);
    EXPECT_EQ(ir_meta_count(second), 1);
}

// Keys made once answer as the same names looked up each time would: set
// values, defaults of absent keys, keys whose hashes collide ("keyaF",
// "keybA" and the absent "keyc<") and a dictionary grown well past its
// first size.
TEST_F(IrModule, PreparedMetaKeys)
{
    struct row {
        const char *key;
        uint64_t value; // set first; 0 for a bool left unset
        uint64_t absent; // what an absent key reads as an integer
    };
    // gles.binding is given its own default, 0xffff, so it stays absent; the other rows store an
    // entry.
    static const row kRows[] = {
        {"gles.location", 7, 0xffff}, {"gles.binding", 0xffff, 0xffff}, {"keyaF", 1, 0},
        {"keybA", 2, 0},              {"gles.is_used", 1, 0},          {"mrtt", 3, 0},
        {"buffer_usage.local_storage_write", 1, 0},
    };
    ir_meta_dict *empty = ir_meta_create(c->pool);
    ir_meta_dict *d = ir_meta_create(c->pool);
    for (const row &r : kRows)
        ASSERT_TRUE(ir_meta_set_int(d, r.key, r.value));
    // The fillers go in after the rows, so the rows must still be found after the growth. Filler i
    // holds 100 + i, hence 139 for filler.39 below.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(ir_meta_set_int(d, ("filler." + std::to_string(i)).c_str(), 100 + i));
    for (const row &r : kRows) {
        ir_meta_key key = ir_meta_key_of(r.key);
        // For gles.location the integer and the boolean read both give 7: the boolean getter does
        // not reduce a value to 1.
        EXPECT_EQ(ir_meta_get_int_key(d, key), r.value) << r.key;
        // A default value is never stored: its key stays absent.
        EXPECT_EQ(ir_meta_get_bool_key(d, key), r.value == r.absent ? 0u : uint32_t(r.value)) << r.key;
        EXPECT_EQ(ir_meta_find_key(d, key), ir_meta_find(d, r.key)) << r.key;
        EXPECT_EQ(ir_meta_get_int_key(empty, key), r.absent) << r.key;
        // A null dictionary is accepted here and reads like one without the key.
        EXPECT_EQ(ir_meta_get_int_key(nullptr, key), r.absent) << r.key;
        EXPECT_EQ(ir_meta_get_bool_key(empty, key), 0u) << r.key;
    }
    // Its hash equals that of stored keys, so a lookup has to compare the names as well; going by
    // the hash would return a wrong entry.
    EXPECT_EQ(ir_meta_find_key(d, ir_meta_key_of("keyc<")), nullptr);
    EXPECT_EQ(ir_meta_get_int_key(d, ir_meta_key_of("filler.39")), 139u);
}

// Setting through a prepared key stores what setting by name stores: a
// false boolean or a default integer adds no entry, anything else one.
TEST_F(IrModule, SettingThroughPreparedKeys)
{
    struct row {
        const char *key;
        int is_int;
        uint64_t value;
        int32_t entries_after; // hand-counted running total
        uint64_t read_back;
    };
    // The rows run in order on one dictionary, so each count builds on the rows before it. For
    // gles.is_used, false at first leaves 0 entries, true makes it the second entry, and false
    // again keeps 2 entries but reads 0.
    static const row kRows[] = {
        {"gles.is_used", 0, 0, 0, 0},      {"gles.location", 1, 0xffff, 0, 0xffff}, {"gles.binding", 1, 2, 1, 2},
        {"gles.is_used", 0, 1, 2, 1},      {"gles.is_used", 0, 0, 2, 0},            {"gles.location", 1, 5, 3, 5},
        {"gles.location", 1, 0xffff, 3, 0xffff}, {"keyaF", 1, 0, 3, 0},            {"keybA", 1, 9, 4, 9},
    };
    ir_meta_dict *d = ir_meta_create(c->pool);
    for (const row &r : kRows) {
        ir_meta_key key = ir_meta_key_of(r.key);
        ASSERT_TRUE(r.is_int ? ir_meta_set_int_key(d, key, r.value) : ir_meta_set_bool_key(d, key, uint32_t(r.value)));
        EXPECT_EQ(ir_meta_count(d), r.entries_after) << r.key;
        EXPECT_EQ(ir_meta_get_int(d, r.key), r.read_back) << r.key;
    }
    // keybA, whose hash collides with this key's, has been stored by now; its 9 must not show up
    // here.
    EXPECT_EQ(ir_meta_get_int(d, "keyaF"), 0u);
}

// A symbol made from a counted name keeps its first bytes, up to a nul.
TEST_F(IrModule, SymbolsFromCountedNames)
{
    struct row {
        const char *text;
        uint32_t length;
        const char *name;
    };
    // Copying ends at the length or at a nul, whichever comes first: 12 bytes of `gl_FragColorXYZ`
    // give `gl_FragColor`. A length of 0 and a null text both give an empty name, not a failure.
    static const row kRows[] = {
        {"gl_FragColorXYZ", 12, "gl_FragColor"}, {"ab\0cd", 5, "ab"}, {"x", 0, ""}, {nullptr, 3, ""},
        {"whole", 5, "whole"},
    };
    for (const row &r : kRows) {
        ir_symbol *s = ir_symbol_create_counted(c, r.text, r.length, IR_SPACE_GLOBAL, 4, 4);
        ASSERT_NE(s, nullptr);
        EXPECT_STREQ(s->name, r.name);
        EXPECT_EQ(ir_meta_count(s->meta), 0);
        EXPECT_EQ(ir_meta_get_int(s->meta, "gles.location"), 0xffffu);
    }
}

// sum = 0; for (i = 0; i < n; ++i) sum += i; return sum
ir_function *build_loop(ir_context *c, const char *name)
{
    ir_function *f = ir_build_function(c, 1, (const ir_type[]){IR_TYPE_INT32}, name, 1, 1,
                                       (const ir_type[]){IR_TYPE_INT32});
    // entry goes to head, head to body or done, and body back to head. The test stands in head, so
    // the body may run zero times.
    ir_block *entry = ir_build_block(c, f), *head = ir_build_block(c, f), *body = ir_build_block(c, f),
             *done = ir_build_block(c, f);
    uint32_t zero = 0, one = 1;
    ir_node *n = ir_build_getparam(c, entry, IR_TYPE_INT32, 0);
    ir_node *k0 = ir_new_constant_u32(c, entry, IR_TYPE_INT32, 1, &zero);
    ir_build_terminator(c, entry, IR_OP_BR, nullptr, head, nullptr);
    // The PHIs are made before their inputs, because next_i and next_sum are computed from them.
    // The inputs are added further down, once those nodes exist.
    ir_node *i = ir_build_phi(c, head, IR_TYPE_INT32);
    ir_node *sum = ir_build_phi(c, head, IR_TYPE_INT32);
    // A signed less-than, so a negative n leaves at once, as 0 does, and the result is 0.
    ir_node *more = ir_new_op2_mod(c, head, IR_OP_ICMP, IR_TYPE_BOOL32, IR_COND_SLT, i, n);
    ir_build_terminator(c, head, IR_OP_BR, more, body, done);
    ir_node *k1 = ir_new_constant_u32(c, body, IR_TYPE_INT32, 1, &one);
    // Adds i before it is raised. For n = 5 the sum takes 0, 1, 2, 3 and 4 and gives 10.
    ir_node *next_sum = ir_build_op2(c, body, IR_OP_ADD, IR_TYPE_INT32, sum, i);
    ir_node *next_i = ir_build_op2(c, body, IR_OP_ADD, IR_TYPE_INT32, i, k1);
    ir_build_terminator(c, body, IR_OP_BR, nullptr, head, nullptr);
    ir_build_phi_input(c, head, i, k0, entry);
    ir_build_phi_input(c, head, i, next_i, body);
    ir_build_phi_input(c, head, sum, k0, entry);
    ir_build_phi_input(c, head, sum, next_sum, body);
    // Returns the PHI of head and not next_sum, which has no value when the body did not run.
    ir_build_return(c, done, 1, &sum);
    return f;
}

TEST_F(IrModule, CloneOfALoopComputesTheSame)
{
    ir_function *f = build_loop(c, "sum");
    ASSERT_EQ(vornoc_test::ir_verify_function(f), "");
    vornoc_test::IrRun run = vornoc_test::ir_interpret(f, {vornoc_test::ir_value_i32(5)});
    ASSERT_EQ(run.error, "");
    EXPECT_EQ(run.results.at(0).lanes[0], 10u);

    ir_function *copy = ir_function_clone(c, "sum2", f);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(vornoc_test::ir_verify_function(copy), "");
    // Original and clone live in one context, so their ids must not overlap; this compares each
    // node of one with each node of the other.
    for (ir_block *b = ir_function_first_block(copy); b; b = ir_block_next(b))
        for (ir_node *n = b->first; n; n = n->next)
            for (ir_block *ob = ir_function_first_block(f); ob; ob = ir_block_next(ob))
                for (ir_node *o = ob->first; o; o = o->next)
                    ASSERT_NE(ir_node_id(n), ir_node_id(o));
    // 0 skips the body, 1 runs it once and still sums to 0, and 7 gives 21.
    for (int32_t n : {0, 1, 7}) {
        vornoc_test::IrRun a = vornoc_test::ir_interpret(f, {vornoc_test::ir_value_i32(n)});
        vornoc_test::IrRun b = vornoc_test::ir_interpret(copy, {vornoc_test::ir_value_i32(n)});
        ASSERT_EQ(b.error, "");
        EXPECT_EQ(a.results.at(0).lanes[0], b.results.at(0).lanes[0]) << n;
    }
}

TEST_F(IrModule, InterpreterStopsOnInfiniteLoops)
{
    ir_function *f = function("spin");
    ir_block *b = ir_build_block(c, f);
    ir_build_terminator(c, b, IR_OP_BR, nullptr, b, nullptr);
    vornoc_test::IrRun run = vornoc_test::ir_interpret(f, {}, nullptr, 1000);
    EXPECT_EQ(run.error, "step limit");
}

TEST(IrContext, CreationFailuresLeaveNothingBehind)
{
    TestHeap::reset();
    EXPECT_EQ(vornoc_test::make_ir_context(7), nullptr);
    EXPECT_EQ(TestHeap::get().live, 0);
    // Moves the first failing allocation from call 0 up to call 5, so creation breaks off at
    // different stages. If creation succeeds all the same, the context has to be destroyed before
    // the live count is read.
    for (int64_t fail_at = 0; fail_at < 6; ++fail_at) {
        TestHeap::reset();
        TestHeap::get().failFromCall = fail_at;
        ir_context *c = vornoc_test::make_ir_context();
        if (c)
            ir_context_destroy(c);
        EXPECT_EQ(TestHeap::get().live, 0) << fail_at;
    }
    TestHeap::reset();
    // A hardware id of 0 is replaced: the options read 0x80200.
    ir_context *c = vornoc_test::make_ir_context(0, 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(compiler_options_hw_id(c->target->options), 0x80200u);
    EXPECT_EQ(c->target->stage, (uint32_t)IR_STAGE_VERTEX);
    EXPECT_EQ(c->backend, (uint32_t)IR_BACKEND_GLES);
    EXPECT_NE(c->init_block, nullptr);
    ir_context_destroy(c);
    EXPECT_EQ(TestHeap::get().live, 0);
}

int32_t fake_codegen_result = 1;
int32_t fake_codegen_calls = 0;
int32_t fake_codegen(mem_pool *, message_log *, uint64_t, ir_target *, ir_module *, word_stream *,
                     compiler_options *)
{
    ++fake_codegen_calls;
    return fake_codegen_result;
}

TEST(IrBackend, ModesStatusesAndContextOwnership)
{
    // `codegen` is what the fake returns. Modes 0 and 2 call the code generator, mode 1 succeeds
    // without it and delivers a buffer, and mode 3 reports that nothing ran. The context is gone
    // after a success and stays with the caller in the failed and the not-run case.
    struct Case {
        uint32_t mode;
        int32_t codegen;
        uint32_t status;
        int calls;
        bool context_gone;
    } cases[] = {
        {0, 1, IR_RESULT_SUCCESS, 1, true},
        {0, 0, IR_RESULT_FAILED, 1, false},
        {2, 1, IR_RESULT_SUCCESS, 1, true},
        {3, 1, IR_RESULT_NOT_RUN, 0, false},
        {1, 1, IR_RESULT_SUCCESS, 0, true},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.mode);
        TestHeap::reset();
        ir_context *c = vornoc_test::make_ir_context(3);  // compute
        ASSERT_NE(c, nullptr);
        c->target->codegen = fake_codegen;
        fake_codegen_result = k.codegen;
        fake_codegen_calls = 0;
        ir_function *f = ir_build_function(c, 0, nullptr, "main", 1, 0, nullptr);
        ir_build_return(c, ir_build_block(c, f), 0, nullptr);
        ir_backend_request q = {};
        q.mode = k.mode;
        q.option_switches[0] = 5;
        // From here on `c` may be dangling; the checks below use it only when the case says that
        // it survives.
        ir_backend_result *r = ir_backend_run(c, &q);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->status, k.status);
        EXPECT_EQ(fake_codegen_calls, k.calls);
        if (k.mode == 1) {
            ASSERT_NE(r->buffer, nullptr);
            EXPECT_EQ(std::string((const char *)r->buffer, 4), std::string("BIR\x01", 4));
        }
        if (!k.context_gone) {
            EXPECT_EQ(c->target->options->slots[6], k.mode == 3 ? 1u : 1u);
            ASSERT_NE(c->module->compute_entry, nullptr);
            EXPECT_STREQ(c->module->compute_entry->name, "main");
            EXPECT_EQ(c->module->compute_entry->sizes[0], nullptr);
            ir_context_destroy(c);
        }
        // The result does not belong to the context: it outlives it in the success cases and needs
        // its own free before the live count can reach 0.
        ir_backend_result_free(r);
        EXPECT_EQ(TestHeap::get().live, 0);
    }
}

TEST(IrBackend, SplitRunResumesFromTheBinaryForm)
{
    TestHeap::reset();
    ir_context *c = vornoc_test::make_ir_context(1, 0x60100);
    ir_function *f = build_loop(c, "main");
    ASSERT_NE(f, nullptr);
    ir_backend_request q = {};
    q.mode = 1;
    ir_backend_result *first = ir_backend_run(c, &q);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->status, (uint32_t)IR_RESULT_SUCCESS);
    ir_context *resumed = ir_read_module(first->buffer, first->length, TestHeap::alloc, TestHeap::release, nullptr);
    // The bytes are freed before the new context is used, so that context must not point into
    // them.
    ir_backend_result_free(first);
    ASSERT_NE(resumed, nullptr) << ir_read_last_message();
    EXPECT_EQ(resumed->target->stage, (uint32_t)IR_STAGE_FRAGMENT);
    EXPECT_EQ(compiler_options_hw_id(resumed->target->options), 0x60100u);
    ir_function *main_again = ir_module_find_function(resumed, "main");
    ASSERT_NE(main_again, nullptr);
    vornoc_test::IrRun run = vornoc_test::ir_interpret(main_again, {vornoc_test::ir_value_i32(4)});
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.results.at(0).lanes[0], 6u);
    // The context that was read back has a target of its own, so the generator has to be set on
    // it.
    resumed->target->codegen = fake_codegen;
    fake_codegen_result = 1;
    q.mode = 2;
    ir_backend_result *second = ir_backend_run(resumed, &q);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->status, (uint32_t)IR_RESULT_SUCCESS);
    ir_backend_result_free(second);
    EXPECT_EQ(TestHeap::get().live, 0);
}

TEST(IrBackend, PassConditionsReadTheTarget)
{
    struct Case {
        // Rows with a hardware id of 0 run on the default, 0x80200.
        uint32_t stage_index, hw_id;
        pass_condition_fn condition;
        int32_t expected;
    } cases[] = {
        {1, 0, pass_if_fragment, 1},
        {0, 0, pass_if_fragment, 0},
        {0, 0, pass_if_vertex, 1},
        {6, 0, pass_if_geometry, 1},
        {4, 0, pass_if_compute_or_tess_control, 1},
        {3, 0, pass_if_compute_or_tess_control, 1},
        {5, 0, pass_if_compute_or_tess_control, 0},
        {0, 0, pass_if_option_slot3, 1},
        {0, 0, pass_if_option_slot9, 0},
        {0, 0, pass_if_vertex_and_option_slot8, 1},
        {1, 0x80200, pass_if_fragment_and_hw_feature2, 1},
        {1, 0x70000, pass_if_fragment_and_hw_feature2, 0},
        {0, 0x80200, pass_if_hw_issue16, 0},
        {0, 0x80002, pass_if_hw_issue16, 1},
        {0, 0x2ffff, pass_if_hw_issue5, 1},
        {0, 0x80200, pass_if_hw_issue5, 0},
    };
    for (const Case &k : cases) {
        TestHeap::reset();
        ir_context *c = vornoc_test::make_ir_context(k.stage_index, k.hw_id);
        ASSERT_NE(c, nullptr);
        pass_context p = {};
        p.context = c;
        p.module = c->module;
        // Both sides are turned into truth values, so a condition may return a number other than
        // 1.
        EXPECT_EQ(k.condition(&p) != 0, k.expected != 0) << k.stage_index << " " << std::hex << k.hw_id;
        ir_context_destroy(c);
    }
    // Room for the 3 entries asked for and one more, because a null pass closes the list.
    pass_pipeline_entry list[4];
    EXPECT_EQ(pass_list_build(list, 3), 3u);
    EXPECT_STREQ(list[0].pass->name, "legalize_cfg");
    EXPECT_STREQ(list[2].pass->name, "tls2alloca");
    EXPECT_EQ(list[3].pass, nullptr);
    // With a limit of 0 just the closing entry is written, over the first pass of the earlier
    // list.
    EXPECT_EQ(pass_list_build(list, 0), 0u);
    EXPECT_EQ(list[0].pass, nullptr);
}

} // namespace
