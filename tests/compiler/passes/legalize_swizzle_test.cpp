// Swizzle legalisation: random byte and half-word lane maps keep their
// values through the pass and come out legal; the rewrites take the shapes
// the hardware wants.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "../ir/support/IrTestContext.h"
#include "ir/ir_pass.h"
#include "ir/ir_text.h"
#include "passes/passes.h"
#include "simplify/swizzle_legal.h"
#include "support/ir_interp.h"
#include "support/ir_verify.h"

using namespace vornoc_test;

namespace {

// Runs legalize_swizzle on functions built around a SWIZZLE or VECTOR_COMBINE and checks the lane
// maps left behind with the legality predicates. The random test and two others also interpret the
// function before and after, since a legal map can still pick the wrong lane; the remaining ones
// look at which opcodes the rewrite produced. A map is 16 bytes, handed to the builders as two
// 64-bit words. The value 255, named U, marks a result lane whose content does not matter, so it
// is left out of value comparisons and the pass may fill it.
const uint8_t U = 255;

struct Legalize : IrFixture {
    mem_pool pool = {};
    pass_context p = {};
    // The fixed seed makes a trial number in a failure message enough to find the same case again.
    // Each test gets its own fixture and so starts the sequence anew.
    std::mt19937 rng{60};

    void SetUp() override
    {
        IrFixture::SetUp();
        ASSERT_TRUE(pool_init(&pool, 0, &c->root));
        p.context = c;
        p.module = c->module;
        p.pool = &pool;
    }

    // The pool goes first, because it was set up on the root of the context that the base fixture
    // then tears down.
    void TearDown() override
    {
        pool_release(&pool);
        IrFixture::TearDown();
    }

    // The sweep is part of the result: an illegal swizzle that was replaced but still sits in its
    // block would otherwise be reported by illegal_lanes.
    int32_t run(ir_function *f)
    {
        p.function = f;
        int32_t ok = legalize_swizzle(&p);
        return ok && ir_function_sweep_dead(f);
    }

    // f(x of `source`) returns SWIZZLE(x) of `result` with `map`.
    ir_function *swizzle_function(ir_type source, ir_type result, const uint8_t map[16], ir_node **out = nullptr)
    {
        ir_function *f = ir_build_function(c, 1, &result, "f", 1, 1, &source);
        ir_block *b = ir_build_block(c, f);
        ir_node *x = ir_build_getparam(c, b, source, 0);
        uint64_t lo, hi;
        // Copying bytes keeps the map in memory order, so entry 0 is the first byte of lo and
        // entry 8 the first byte of hi.
        memcpy(&lo, map, 8);
        memcpy(&hi, map + 8, 8);
        ir_node *s = ir_build_swizzle(c, b, result, lo, hi, x);
        // EXPECT rather than ASSERT, because this function returns a value.
        EXPECT_TRUE(ir_build_return(c, b, 1, &s));
        if (out)
            *out = s;
        return f;
    }

    // Fills each lane with random bits cut to the lane width, so the lanes hold no stray high
    // bits.
    IrValue random_value(ir_type t)
    {
        IrValue v;
        v.type = t;
        for (uint32_t i = 0; i < ir_type_lanes(t); ++i) {
            uint64_t bits = ((uint64_t)rng() << 32) | rng();
            // A boolean lane is all ones or all zeros, never a mixture. After the cut a true byte
            // lane reads 0xff.
            if (ir_type_kind(t) == IR_KIND_BOOL)
                bits = (bits & 1) ? ~0ull : 0;
            uint32_t width = 8u << ir_type_size_class(t);
            // Width 64 is treated apart because shifting a 64-bit one by 64 is undefined.
            v.lanes[i] = width == 64 ? bits : bits & ((1ull << width) - 1);
        }
        return v;
    }
};

uint32_t count_opcode(ir_function *f, uint32_t op)
{
    uint32_t n = 0;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        for (ir_node *node = b->first; node; node = node->next)
            n += node->opcode == op;
    return n;
}

// Goes from the exit block's holder to the return node, then to the first value it returns. It
// suits functions with a single return, as built here.
ir_node *returned(ir_function *f)
{
    ir_node *ret = ir_node_operand(f->cfg->exit->holder, 0);
    return ir_node_operand(ret, 0);
}

// Used in failure messages. The bytes are copied into the string before the buffer is released.
std::string text_of(ir_context *c, ir_function *f)
{
    uint32_t length = 0;
    uint8_t *bytes = ir_write_one_function(c, f, &length, 0, nullptr, TestHeap::alloc, TestHeap::release);
    std::string out = bytes ? std::string((const char *)bytes, length) : "(unwritable)";
    TestHeap::release(bytes);
    return out;
}

// Names the first illegal node it meets, or returns an empty string when all swizzles and combines
// are legal. Both predicates are the pass's own target, so this checks the form and not the
// values.
std::string illegal_lanes(ir_function *f)
{
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        for (ir_node *n = b->first; n; n = n->next) {
            if (n->opcode == IR_OP_SWIZZLE && !swizzle_node_is_legal(n))
                return "illegal swizzle %" + std::to_string(ir_node_id(n));
            if (n->opcode == IR_OP_VECTOR_COMBINE && !vector_combine_node_is_legal(n))
                return "illegal vector combine %" + std::to_string(ir_node_id(n));
        }
    return "";
}

// Each trial builds one function, interprets it on four inputs, legalises it and interprets it
// again on the same inputs.
TEST_F(Legalize, RandomByteAndHalfLaneMapsKeepTheirValues)
{
    for (int trial = 0; trial < 300; ++trial) {
        // Size 0 means byte lanes and 1 half-words. The limits of 16 and 8 lanes both come to 16
        // bytes.
        uint32_t size = rng() % 2, max = size ? 8 : 16;
        // Float is chosen for half-words alone, in about a third of them. The rest are boolean or
        // integer.
        uint32_t kind = size && rng() % 3 == 0 ? IR_KIND_FLOAT : (rng() % 4 == 0 ? IR_KIND_BOOL : IR_KIND_INT);
        uint32_t sl = 1 + rng() % max, l = 1 + rng() % max;
        bool combine = size == 0 && rng() % 3 == 0;
        ir_type result = ir_type_make(kind, size, l);
        // A combine takes lane i of the result from lane i of the chosen operand, so its operands
        // have as many lanes as the result. A swizzle can read a source of another length.
        ir_type source = ir_type_make(kind, size, combine ? l : sl);
        uint8_t map[16];
        // Lanes past the result's length keep the value 255. Within it, a swizzle leaves about one
        // lane in four open, while a combine names an operand for every lane.
        memset(map, U, 16);
        uint32_t operands = combine ? 2 + rng() % 2 : 1;
        for (uint32_t i = 0; i < l; ++i)
            map[i] = combine ? (uint8_t)(rng() % operands) : rng() % 4 == 0 ? U : (uint8_t)(rng() % sl);
        ir_function *f;
        if (combine) {
            ir_type params[3] = {source, source, source};
            f = ir_build_function(c, 1, &result, "f", 1, operands, params);
            ir_block *b = ir_build_block(c, f);
            ir_node *ops[3];
            for (uint32_t o = 0; o < operands; ++o)
                ops[o] = ir_build_getparam(c, b, source, o);
            uint64_t lo, hi;
            memcpy(&lo, map, 8);
            memcpy(&hi, map + 8, 8);
            ir_node *v = ir_build_vector_combine(c, b, result, lo, hi, operands, ops);
            ASSERT_TRUE(ir_build_return(c, b, 1, &v));
        } else {
            f = swizzle_function(source, result, map);
        }
        // The description is put together before the pass runs, so a failure at any later step can
        // print the original map.
        std::string what = "trial " + std::to_string(trial) + (combine ? " combine" : " swizzle") + " class " +
                           std::to_string(size) + " kind " + std::to_string(kind) + " lanes " + std::to_string(l) +
                           " from " + std::to_string(sl) + ":";
        for (uint32_t i = 0; i < l; ++i)
            what += " " + std::to_string(map[i]);
        // The pass rewrites f in place, so the reference results must be taken now, and the inputs
        // kept to be used again.
        std::vector<std::vector<IrValue>> inputs;
        std::vector<IrRun> before;
        for (int k = 0; k < 4; ++k) {
            inputs.emplace_back();
            for (uint32_t o = 0; o < operands; ++o)
                inputs.back().push_back(random_value(source));
            before.push_back(ir_interpret(f, inputs.back()));
            ASSERT_EQ(before.back().error, "") << what;
        }
        ASSERT_EQ(run(f), 1) << what;
        ASSERT_EQ(ir_verify_function(f), "") << what;
        ASSERT_EQ(illegal_lanes(f), "") << what << "\n" << text_of(c, f);
        for (int k = 0; k < 4; ++k) {
            IrRun after = ir_interpret(f, inputs[k]);
            ASSERT_EQ(after.error, "") << what;
            // Only the bits of the lane itself are compared: 16 for half-words, 8 for bytes.
            uint64_t mask = size ? 0xffff : 0xff;
            for (uint32_t i = 0; i < l; ++i)
                if (map[i] != U)
                    ASSERT_EQ(after.results.at(0).lanes[i] & mask, before[k].results.at(0).lanes[i] & mask)
                        << what << ", lane " << i;
        }
        // The pool's blocks are counted on the context's root: release
        // them before the root goes.
        pool_release(&pool);
        // Every trial gets a fresh context, so nothing from one function carries over to the next.
        // p still points at the same pool object, but its context and module have to be set again.
        ir_context_destroy(c);
        c = make_ir_context();
        ASSERT_NE(c, nullptr);
        ASSERT_TRUE(pool_init(&pool, 0, &c->root));
        p.context = c;
        p.module = c->module;
    }
}

// Both parts use one map, with lane 2 wanted in result lane 0 and the other three open, and show
// how the pass fills the open lanes.
TEST_F(Legalize, LegalSwizzlesAreFilledAndShortSourcesWidened)
{
    // A 32-bit lane read into lane 0 is read into every lane.
    uint8_t map[16];
    memset(map, U, 16);
    map[0] = 2;
    ir_node *s;
    ir_function *f = swizzle_function(IR_TYPE_INT32X4, IR_TYPE_INT32X4, map, &s);
    ASSERT_EQ(run(f), 1);
    // Read through s, which shows that the pass changed the map of the existing node rather than
    // putting a new swizzle in its place.
    EXPECT_EQ(std::vector<uint8_t>(s->payload.lanes, s->payload.lanes + 4), std::vector<uint8_t>({2, 2, 2, 2}));
    EXPECT_TRUE(ir_state_has(c, IR_STATE_AFTER_LEGALIZE_SWIZZLE));

    // A byte swizzle of a 3-lane source reading lane 2 needs lane 3: the
    // source is widened to 4 lanes and lanes 1 to 3 read 3, 2, 3.
    f = swizzle_function(ir_type_make(IR_KIND_INT, 0, 3), ir_type_make(IR_KIND_INT, 0, 4), map, &s);
    ASSERT_EQ(run(f), 1);
    ASSERT_EQ(ir_verify_function(f), "");
    // Bytes 2 and 3 form one half-word, but the source ends at byte 2. Widening it to 4 lanes
    // makes the whole pair readable.
    EXPECT_EQ(ir_type_lanes(ir_node_operand(s, 0)->type), 4u);
    EXPECT_EQ(ir_node_operand(s, 0)->opcode, (uint32_t)IR_OP_ITRUNC);
    // The pair 2, 3 is moved as a unit and repeated, which fills both halves of the result.
    EXPECT_EQ(std::vector<uint8_t>(s->payload.lanes, s->payload.lanes + 4), std::vector<uint8_t>({2, 3, 2, 3}));
}

// Each map calls for a different rewrite, and the opcodes tell which one was taken.
TEST_F(Legalize, IllegalMapsTakeTheirRewrites)
{
    struct Case {
        const char *what;
        uint32_t kind, size, source_lanes, lanes;
        std::vector<uint8_t> map;
        // The present opcode marks the expected rewrite, and the absent one rules out another
        // route. Bytes 1, 2, 3 lie in one word, so a right shift by 8 bits brings them to lanes 0
        // to 2, and no SEXT may appear.
        uint32_t opcode_present, opcode_absent;
    } cases[] = {
        {"a byte run 1-3 inside one word shifts that word", IR_KIND_INT, 0, 16, 4, {1, 2, 3, U}, IR_OP_LSHR,
         IR_OP_SEXT},
        {"a byte run 3-5 over two words shifts the word pair", IR_KIND_INT, 0, 16, 4, {3, 4, 5, U}, IR_OP_LSHR,
         IR_OP_SEXT},
        {"half-words 3, 4 shift a word pair", IR_KIND_INT, 1, 8, 2, {3, 4}, IR_OP_LSHR, IR_OP_VECTOR_COMBINE},
        {"byte pairs 5 5 2 2 replicate", IR_KIND_INT, 0, 8, 4, {5, 5, 2, 2}, IR_OP_IEXT_REPLICATE, IR_OP_LSHR},
        {"half-words 0, 4 take two partial swizzles", IR_KIND_INT, 1, 8, 2, {0, 4}, IR_OP_VECTOR_COMBINE,
         IR_OP_LSHR},
        {"bytes 1 0 move through half-words", IR_KIND_INT, 0, 4, 2, {1, 0}, IR_OP_ITRUNC, IR_OP_LSHR},
    };
    for (const Case &k : cases) {
        uint8_t map[16];
        memset(map, U, 16);
        // Entries beyond the listed ones keep 255 from the memset, so a short map leaves the rest
        // of the lanes open.
        memcpy(map, k.map.data(), k.map.size());
        ir_type result = ir_type_make(k.kind, k.size, k.lanes);
        ir_function *f = swizzle_function(ir_type_make(k.kind, k.size, k.source_lanes), result, map);
        ASSERT_EQ(run(f), 1) << k.what;
        EXPECT_EQ(ir_verify_function(f), "") << k.what;
        EXPECT_EQ(illegal_lanes(f), "") << k.what;
        EXPECT_GT(count_opcode(f, k.opcode_present), 0u) << k.what;
        EXPECT_EQ(count_opcode(f, k.opcode_absent), 0u) << k.what;
        // For half-words 0 and 4 the combine must be the returned value itself and have exactly
        // two operands, one for each partial swizzle.
        if (k.opcode_present == IR_OP_VECTOR_COMBINE) {
            ir_node *v = returned(f);
            ASSERT_EQ(v->opcode, (uint32_t)IR_OP_VECTOR_COMBINE) << k.what;
            EXPECT_EQ(ir_node_operand_count(v), 2u) << k.what;
        }
    }
}

// With 16 byte lanes taken in turn from two values, the choice can be written as a single constant
// mask.
TEST_F(Legalize, ASixteenLaneByteCombineOfTwoValuesIsOneSelection)
{
    ir_type t = ir_type_make(IR_KIND_INT, 0, 16);
    ir_type params[2] = {t, t};
    ir_function *f = ir_build_function(c, 1, &t, "f", 1, 2, params);
    ir_block *b = ir_build_block(c, f);
    ir_node *ops[2] = {ir_build_getparam(c, b, t, 0), ir_build_getparam(c, b, t, 1)};
    uint8_t map[16];
    // Even lanes come from operand 0 and odd lanes from operand 1.
    for (uint32_t i = 0; i < 16; ++i)
        map[i] = i & 1;
    uint64_t lo, hi;
    memcpy(&lo, map, 8);
    memcpy(&hi, map + 8, 8);
    ir_node *v = ir_build_vector_combine(c, b, t, lo, hi, 2, ops);
    ASSERT_TRUE(ir_build_return(c, b, 1, &v));
    ASSERT_EQ(run(f), 1);
    ir_node *mux = returned(f);
    ASSERT_EQ(mux->opcode, (uint32_t)IR_OP_MUX);
    // Operand 2 of the MUX is the mask. It must hold 0xff in the even lanes, which the map takes
    // from the first value, and 0 in the odd ones.
    ir_node *select = ir_node_operand(mux, 2);
    ASSERT_EQ(select->opcode, (uint32_t)IR_OP_CONSTANT);
    for (uint32_t i = 0; i < 16; ++i)
        EXPECT_EQ(ir_constant_element(select, i) & 0xff, i & 1 ? 0u : 255u) << i;
    EXPECT_EQ(count_opcode(f, IR_OP_VECTOR_COMBINE), 0u);
}

TEST_F(Legalize, CombinesOfCombinesReachTheirSourcesInPlace)
{
    // f(x, y) returns V = combine(A, combine(B, y)) over byte pairs, A and
    // B swizzles of x: V is rebuilt over A, B and y as they are, never over
    // x under a composed lane map.
    struct Case {
        // Traced through, the first case returns bytes x0 x1 x8 x9. In the second, inner is x2 x3
        // y2 y3 and outer takes its first three lanes and then lane 3 of A, which gives x2 x3 y2
        // x5.
        const char *what;
        std::vector<uint8_t> a, b, inner, outer;
    } cases[] = {
        // Composed over x the map would be 0 1 8 9: one result half
        // reading both source halves.
        {"pairs from both halves of x", {0, 1, U, U}, {U, U, 8, 9}, {0, 0, 0, 0}, {0, 0, 1, 1}},
        // x itself in place of B would read lanes 0 and 1, not 2 and 3.
        {"a moved pair beside other values", {6, 7, 4, 5}, {2, 3, 2, 3}, {0, 0, 1, 1}, {1, 1, 1, 0}},
    };
    ir_type t = ir_type_make(IR_KIND_INT, 0, 4), x16 = ir_type_make(IR_KIND_INT, 0, 16);
    for (const Case &k : cases) {
        ir_type params[2] = {x16, t};
        ir_function *f = ir_build_function(c, 1, &t, "f", 1, 2, params);
        ir_block *b = ir_build_block(c, f);
        ir_node *x = ir_build_getparam(c, b, x16, 0), *y = ir_build_getparam(c, b, t, 1);
        // Pads a short map with 255 to 16 entries and splits it into the two words the builders
        // take.
        auto map_of = [](const std::vector<uint8_t> &v, uint64_t *lo, uint64_t *hi) {
            uint8_t m[16];
            memset(m, U, 16);
            memcpy(m, v.data(), v.size());
            memcpy(lo, m, 8);
            memcpy(hi, m + 8, 8);
        };
        uint64_t lo, hi;
        map_of(k.a, &lo, &hi);
        ir_node *sa = ir_build_swizzle(c, b, t, lo, hi, x);
        map_of(k.b, &lo, &hi);
        ir_node *sb = ir_build_swizzle(c, b, t, lo, hi, x);
        ir_node *inner_ops[2] = {sb, y};
        map_of(k.inner, &lo, &hi);
        ir_node *inner = ir_build_vector_combine(c, b, t, lo, hi, 2, inner_ops);
        ir_node *outer_ops[2] = {sa, inner};
        map_of(k.outer, &lo, &hi);
        ir_node *v = ir_build_vector_combine(c, b, t, lo, hi, 2, outer_ops);
        ASSERT_TRUE(ir_build_return(c, b, 1, &v));
        // Both inner swizzles must be legal to begin with. Otherwise the pass would have to
        // rewrite them for their own sake and the case would test something else.
        ASSERT_TRUE(swizzle_node_is_legal(sa) && swizzle_node_is_legal(sb)) << k.what;
        std::vector<IrValue> in = {random_value(x16), random_value(t)};
        IrRun before = ir_interpret(f, in);
        ASSERT_EQ(before.error, "") << k.what;
        ASSERT_EQ(run(f), 1) << k.what;
        EXPECT_EQ(ir_verify_function(f), "") << k.what;
        // After the pass the combines must be legal, and the loop that follows also requires that
        // no combine feeds another one.
        EXPECT_EQ(illegal_lanes(f), "") << k.what << "\n" << text_of(c, f);
        for (ir_node *n = b->first; n; n = n->next)
            for (uint32_t o = 0; n->opcode == IR_OP_VECTOR_COMBINE && o < ir_node_operand_count(n); ++o)
                EXPECT_NE(ir_node_operand(n, o)->opcode, (uint32_t)IR_OP_VECTOR_COMBINE) << k.what << text_of(c, f);
        IrRun after = ir_interpret(f, in);
        // All four result lanes have a defined source in both cases, so each is compared, on its
        // low 8 bits.
        ASSERT_EQ(after.error, "") << k.what;
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(after.results.at(0).lanes[i] & 0xff, before.results.at(0).lanes[i] & 0xff) << k.what << i;
    }
}

// Dropping the program's own truncate and extend pair would bring back the high bytes of x, so the
// pass may cancel only width changes it added itself.
TEST_F(Legalize, OnlyTheWidthChangesOfThePassCancel)
{
    // SEXT(ITRUNC(x)) that the program built is not a pass round trip.
    ir_type t16 = ir_type_make(IR_KIND_INT, 1, 4), t8 = ir_type_make(IR_KIND_INT, 0, 4);
    ir_function *f = ir_build_function(c, 1, &t16, "f", 1, 1, &t16);
    ir_block *b = ir_build_block(c, f);
    ir_node *x = ir_build_getparam(c, b, t16, 0);
    ir_node *narrow = ir_build_op1(c, b, IR_OP_ITRUNC, t8, x);
    // An illegal byte swizzle of the truncation goes through half-words.
    uint8_t map[16];
    memset(map, U, 16);
    // Neighbouring bytes change places: 1 0 3 2.
    map[0] = 1;
    map[1] = 0;
    map[2] = 3;
    map[3] = 2;
    uint64_t lo, hi;
    memcpy(&lo, map, 8);
    memcpy(&hi, map + 8, 8);
    ir_node *s = ir_build_swizzle(c, b, t8, lo, hi, narrow);
    ir_node *wide = ir_build_op1(c, b, IR_OP_SEXT, t16, s);
    ASSERT_TRUE(ir_build_return(c, b, 1, &wide));
    // The low bytes are 81 02 03 84. Swapped and sign-extended they give 0x0002, 0xff81, 0xff84,
    // 0x0003. Had the truncation been cancelled, lane 0 would read 0x7f02 and lane 1 0x1281.
    IrValue in = {t16, {0x1281, 0x7f02, 0x0303, 0xff84}};
    IrRun before = ir_interpret(f, {in});
    ASSERT_EQ(run(f), 1);
    ASSERT_EQ(ir_verify_function(f), "");
    IrRun after = ir_interpret(f, {in});
    ASSERT_EQ(after.error, "");
    // All 16 bits are compared, since the error looked for would appear in the high byte.
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(after.results.at(0).lanes[i] & 0xffff, before.results.at(0).lanes[i] & 0xffff) << i;
    // The program's own SEXT stays; the pass's extension of the program's
    // truncation and its own truncation back are both gone.
    ir_node *r = returned(f);
    EXPECT_EQ(r->opcode, (uint32_t)IR_OP_SEXT);
    // The one ITRUNC left is the program's own, built above as narrow.
    EXPECT_EQ(count_opcode(f, IR_OP_ITRUNC), 1u);
}

} // namespace
