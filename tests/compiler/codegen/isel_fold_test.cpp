// Values that instruction selection folds: a move-like node selected as a
// move of its own reads its source through itself, the clones that folding
// makes leave the saved reader counts alone, so that a retry selects the
// same values again, and lane maps folded into a source (swizzles, uniform
// registers, constants) give each lane the source lane they name together.
#include <cstring>
#include <map>
#include <vector>

#include "support/compiler_options.h"
#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_prepare.h"
#include "codegen/cg_rmu.h"
#include "codegen/const_pack.h"
#include "codegen/isel.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "isel_fixture.h"
#include "lane_helpers.h"

namespace {

struct IselFold : vornoc_test::IselFixture {
    void bind_output(ir_node *n)
    {
        ir_output_binding *o = ir_output_binding_create(c->pool, n, 0, nullptr, nullptr);
        o->next = b->outputs;
        b->outputs = o;
    }

    // Every selected instruction with the node it was selected for.
    template <typename Fn> void each_instr(Fn fn)
    {
        ptr_map_iter it;
        ptr_map_iter_init(&it, cg_cfg_of(f->cfg)->node_instr_map);
        void *e = nullptr;
        for (const void *k = ptr_map_iter_next(&it, &e); k; k = ptr_map_iter_next(&it, &e))
            for (gpu_instr_list *l = ((node_instr_entry *)e)->instrs; l; l = l->next)
                fn((ir_node *)k, l->instr);
    }

    // Every register read of every selected instruction: (reader's node,
    // value read).
    std::vector<std::pair<ir_node *, ir_node *>> reads()
    {
        std::vector<std::pair<ir_node *, ir_node *>> out;
        each_instr([&](ir_node *k, gpu_instr *i) {
            for (const gpu_operand &o : i->operands)
                if (o.used && o.value)
                    out.push_back({k, o.value});
        });
        return out;
    }
};

const gpu_operand *source_of(const gpu_instr *move)
{
    for (const gpu_operand &o : move->operands)
        if (o.used)
            return &o;
    return nullptr;
}

TEST_F(IselFold, AMoveLikeValueSelectedAsAMoveReadsItsSource)
{
    const ir_type half4 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_16, 4);
    const ir_type float4 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 4);
    const ir_type short1 = ir_type_make(IR_KIND_INT, IR_SIZE_16, 1);
    struct row {
        const char *what;
        uint32_t opcode;
        ir_type from, to;
        int32_t move;
        uint32_t modifier;
        uint32_t slot_size;
    } rows[] = {
        {"mediump widened", IR_OP_FPEXT, half4, float4, 48, 0, IR_SIZE_16},
        {"sign-extended", IR_OP_SEXT, short1, IR_TYPE_INT32, 123, 12, IR_SIZE_16},
        {"zero-extended", IR_OP_ZEXT, short1, IR_TYPE_INT32, 123, 13, IR_SIZE_16},
        {"int bits as float", IR_OP_BITCAST, IR_TYPE_INT32, IR_TYPE_FLOAT32, 48, 0, IR_SIZE_32},
    };
    std::vector<std::pair<ir_node *, ir_node *>> made;
    uint32_t offset = 0;
    for (const row &r : rows) {
        ir_node *x = load(r.from, offset);
        offset += 16;
        ir_node *n = ir_new_op1(c, b, r.opcode, r.to, x);
        bind_output(n);
        made.push_back({x, n});
    }
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    ASSERT_EQ(1, select());
    for (size_t i = 0; i < made.size(); ++i) {
        SCOPED_TRACE(rows[i].what);
        std::vector<gpu_instr *> v = instrs(made[i].second);
        ASSERT_EQ(1u, v.size());
        EXPECT_EQ(rows[i].move, v[0]->opcode);
        const gpu_operand *o = source_of(v[0]);
        ASSERT_NE(nullptr, o);
        EXPECT_EQ(made[i].first, o->value) << "the move reads the converted value, not itself";
        EXPECT_EQ(rows[i].modifier, o->modifier);
        EXPECT_EQ(rows[i].slot_size, (uint32_t)o->size);
    }
    for (const auto &r : reads())
        EXPECT_NE(r.first, r.second) << ir_opcode_name(r.first->opcode) << " reads itself";
}

// A swizzle of a negation that another output also reads: the swizzle is a
// move whose source walk composes its lanes and folds a clone of the
// negation, down to the loaded value.
TEST_F(IselFold, ASwizzleOfASharedNegationReadsTheNegatedValue)
{
    const ir_type float4 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 4);
    ir_node *x = load(float4, 0);
    ir_node *neg = ir_new_op1(c, b, IR_OP_FNEG, float4, x);
    ir_node *turned = ir_new_swizzle(c, b, float4, 0xFFFFFFFF00010203ull, ~0ull, neg);
    bind_output(turned);
    bind_output(neg);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    ASSERT_EQ(1, select());
    std::vector<gpu_instr *> v = instrs(turned);
    ASSERT_EQ(1u, v.size());
    const gpu_operand *o = source_of(v[0]);
    ASSERT_NE(nullptr, o);
    EXPECT_EQ(x, o->value);
    EXPECT_EQ(2u, o->modifier & 3) << "negated";
    EXPECT_EQ((std::vector<int>{3, 2, 1, 0}), (std::vector<int>{o->swizzle.lanes[0], o->swizzle.lanes[1],
                                                               o->swizzle.lanes[2], o->swizzle.lanes[3]}));
    for (const auto &r : reads())
        EXPECT_NE(r.first, r.second) << ir_opcode_name(r.first->opcode) << " reads itself";
}

// A negation folded into two adds is cloned for the first; after the
// driver's retry reset every count is what preparation left, and the second
// selection gives the loaded value its instruction again.
TEST_F(IselFold, ARetrySelectsFromTheCountsPreparationLeft)
{
    const ir_type float4 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 4);
    ir_node *x = load(float4, 0), *y = load(float4, 16), *z = load(float4, 32);
    ir_node *neg = ir_new_op1(c, b, IR_OP_FNEG, float4, x);
    store(ir_new_op2(c, b, IR_OP_FADD, float4, y, neg), 64);
    store(ir_new_op2(c, b, IR_OP_FADD, float4, z, neg), 80);
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    ASSERT_TRUE(codegen_prepare_functions(c->pool, target, c->module));
    std::map<ir_node *, std::pair<uint32_t, uint32_t>> prepared;
    for (ir_node *n = b->first; n; n = n->next)
        if (const node_annot *a = node_annot_of(n))
            prepared[n] = {a->users_left, a->users_total};
    ASSERT_FALSE(prepared.empty());

    for (uint32_t attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        if (attempt)
            ASSERT_TRUE(codegen_retry_reset(f, CG_LADDER_FIRST));
        for (const auto &p : prepared) {
            const node_annot *a = node_annot_of(p.first);
            EXPECT_EQ(p.second.second, a->users_total) << ir_opcode_name(p.first->opcode);
            EXPECT_EQ(p.second.first, a->users_left) << ir_opcode_name(p.first->opcode);
        }
        ASSERT_EQ(1, select());
        EXPECT_FALSE(instrs(x).empty()) << "the negated value is loaded";
        for (const auto &r : reads())
            if (r.second->opcode != IR_OP_SCHEDULER_SPLIT)
                EXPECT_FALSE(instrs(r.second).empty()) << ir_opcode_name(r.second->opcode) << " read but not selected";
    }
}

// Lane k of a result, written by instruction i, is computed in lane
// dest_lanes[k] from source lane swizzle[dest_lanes[k]] of the operand that
// reads `value` (or register `reg` when no value is read).
std::vector<int> lanes_read(const gpu_instr *i, const ir_node *value, int32_t reg, uint32_t n)
{
    std::vector<int> out(n, -2);
    for (const gpu_operand &o : i->operands) {
        if (!o.used || (value ? o.value != value : o.value || o.reg != reg))
            continue;
        for (uint32_t k = 0; k < n; ++k) {
            uint8_t lane = i->dest_lanes.lanes[k];
            out[k] = lane < 16 && o.swizzle.lanes[lane] < 16 ? o.swizzle.lanes[lane] : -1;
        }
    }
    return out;
}

uint64_t lane_bytes(const std::vector<int> &v)
{
    uint64_t bits = ~0ull;
    for (size_t k = 0; k < v.size(); ++k)
        bits = (bits & ~(0xFFull << (8 * k))) | ((uint64_t)v[k] << (8 * k));
    return bits;
}

// A swizzle folded into a source that is itself read through a lane map
// (the destination a swizzle above pushed down, a narrower or scalar read,
// a uniform register with its lane map, the program counter): each lane
// reads the source lane that both maps name, the outer one looked up
// through the inner (hand-derived per row: inner A, outer B, lane k reads
// A[B[k]]).
TEST_F(IselFold, AFoldedSwizzleReadsTheLaneBothLaneMapsName)
{
    const ir_type f4 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 4);
    const ir_type f2 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 2);
    const ir_type i4 = ir_type_make(IR_KIND_INT, IR_SIZE_32, 4);
    const ir_type i2 = ir_type_make(IR_KIND_INT, IR_SIZE_32, 2);
    const std::vector<int> A = {1, 2, 3, 0}, B = {1, 0, 3, 2}, AB = {2, 1, 0, 3};
    enum { UNIFORM_REG = 20 };
    struct row {
        const char *what;
        ir_node *result;         // whose instruction is inspected
        const ir_node *source;   // the value read through both maps (null: a register)
        int32_t reg;
        std::vector<int> want;   // per result lane, the source lane read
    };
    std::vector<row> rows;
    uint32_t offset = 0;
    auto fresh = [&](ir_type t) { return load(t, (offset += 16) - 16); };
    // The outer swizzle B bound as an output pushes its lanes into the
    // instruction below it.
    auto spread = [&](ir_node *n) {
        ir_node *s = ir_new_swizzle(c, b, n->type, lane_bytes(B), ~0ull, n);
        bind_output(s);
        return s;
    };
    {
        ir_node *x = fresh(f4);
        ir_node *r = spread(ir_new_op2(c, b, IR_OP_FADD, f4, ir_new_swizzle(c, b, f4, lane_bytes(A), ~0ull, x),
                                       fresh(f4)));
        rows.push_back({"float source under a pushed swizzle", r, x, REG_NONE, AB});
    }
    {
        ir_node *x = fresh(f4);
        ir_node *r = ir_new_op2(c, b, IR_OP_FADD, f2, ir_new_swizzle(c, b, f2, lane_bytes({3, 2}), ~0ull, x),
                                fresh(f2));
        bind_output(r);
        rows.push_back({"float source narrowed by the swizzle", r, x, REG_NONE, {3, 2}});
    }
    {
        ir_node *x = fresh(f4);
        ir_node *r = ir_new_op2(c, b, IR_OP_FADD, IR_TYPE_FLOAT32,
                                ir_new_swizzle(c, b, IR_TYPE_FLOAT32, lane_bytes({1}), ~0ull, x),
                                fresh(IR_TYPE_FLOAT32));
        bind_output(r);
        rows.push_back({"float source reading one lane", r, x, REG_NONE, {1}});
    }
    for (uint32_t slot = 0; slot < 2; ++slot) {
        ir_node *x = fresh(i4), *y = fresh(i4);
        ir_node *s = ir_new_swizzle(c, b, i4, lane_bytes(A), ~0ull, x);
        ir_node *r = spread(ir_new_op2(c, b, IR_OP_ADD, i4, slot ? y : s, slot ? s : y));
        rows.push_back({slot ? "integer source, second operand" : "integer source, first operand", r, x, REG_NONE,
                        AB});
    }
    {
        ir_node *x = fresh(i4);
        ir_node *cast = ir_new_op1(c, b, IR_OP_BITCAST, f4, ir_new_swizzle(c, b, i4, lane_bytes(A), ~0ull, x));
        ir_node *r = spread(ir_new_op2(c, b, IR_OP_FADD, f4, cast, fresh(f4)));
        rows.push_back({"integer bits of a swizzle read as floats", r, x, REG_NONE, AB});
    }
    {
        // Halves .zwxy read as two floats, the floats swapped: lane k reads
        // float B[k] = halves 2B[k], 2B[k] + 1 = source halves 2 - 2B[k], ...
        const ir_type h4 = ir_type_make(IR_KIND_INT, IR_SIZE_16, 4);
        ir_node *x = fresh(h4);
        ir_node *cast = ir_new_op1(c, b, IR_OP_BITCAST, f2,
                                   ir_new_swizzle(c, b, h4, lane_bytes({2, 3, 0, 1}), ~0ull, x));
        ir_node *r = ir_new_swizzle(c, b, f2, lane_bytes({1, 0}), ~0ull, ir_new_op2(c, b, IR_OP_FADD, f2, cast, fresh(f2)));
        bind_output(r);
        rows.push_back({"16-bit halves of a swizzle read as floats", r, x, REG_NONE, {0, 1}});
    }
    ir_node *uniform = ir_new_op2(c, b, IR_OP_LD_UNIFORM, f2, ir_new_int_splat(c, b, 0, 1, IR_SIZE_64),
                                  ir_new_int_splat(c, b, 32, 1, IR_SIZE_32));
    {
        // The vector lives in components 2 and 3 of its register.
        ir_node *r = ir_new_op2(c, b, IR_OP_FADD, f2,
                                ir_new_swizzle(c, b, f2, lane_bytes({1, 0}), ~0ull, uniform), fresh(f2));
        bind_output(r);
        rows.push_back({"uniform register read through a swizzle", r, nullptr, UNIFORM_REG, {3, 2}});
    }
    {
        ir_node *pc = ir_new_nullary(c, b, IR_OP_OSTRAFEN_LD_PC, IR_TYPE_INT32);
        ir_node *r = ir_new_op2(c, b, IR_OP_ADD, i2, ir_new_swizzle(c, b, i2, lane_bytes({0, 0}), ~0ull, pc),
                                fresh(i2));
        bind_output(r);
        rows.push_back({"program counter spread to two lanes", r, nullptr, REG_CALL_SOURCE, {0, 0}});
    }
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    ASSERT_TRUE(open_codegen());
    node_annot *a = node_annot_of(uniform);
    ASSERT_NE(nullptr, a);
    a->flags = (uint16_t)((a->flags & ~ANNOT_REGISTER_MASK) | ANNOT_UNIFORM_REGISTER |
                          (UNIFORM_REG << ANNOT_REGISTER_SHIFT));
    memset(a->lane_map, SWIZZLE_UNUSED, 16);
    a->lane_map[0] = 2;
    a->lane_map[1] = 3;
    ASSERT_EQ(1, select());
    for (const row &r : rows) {
        SCOPED_TRACE(r.what);
        std::vector<gpu_instr *> v = instrs(r.result);
        ASSERT_EQ(1u, v.size());
        EXPECT_EQ(r.want, lanes_read(v[0], r.source, r.reg, (uint32_t)r.want.size()));
    }
}

// A constant read through a swizzle under a pushed one: once its word packs
// it, each lane finds in the word's constant block the element both lane
// maps name (A = .yzwx inside, B = .yxwz outside: lane k reads A[B[k]]).
TEST_F(IselFold, AConstantReadThroughTwoLaneMapsPacksTheElementEachLaneNames)
{
    const ir_type f4 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 4);
    const uint32_t values[4] = {cg_test::float_bits(3.0f), cg_test::float_bits(5.0f),
                                cg_test::float_bits(7.0f), cg_test::float_bits(11.0f)};
    const std::vector<int> A = {1, 2, 3, 0}, B = {1, 0, 3, 2}, AB = {2, 1, 0, 3};
    ir_node *k = ir_new_constant_u32(c, b, f4, 4, values);
    ir_node *sum = ir_new_op2(c, b, IR_OP_FADD, f4, load(f4, 0), ir_new_swizzle(c, b, f4, lane_bytes(A), ~0ull, k));
    bind_output(ir_new_swizzle(c, b, f4, lane_bytes(B), ~0ull, sum));
    ASSERT_TRUE(ir_block_set_return(c, b, 0, nullptr));
    ASSERT_EQ(1, select());
    gpu_instr *add = nullptr;
    each_instr([&](ir_node *, gpu_instr *i) {
        for (const gpu_operand &o : i->operands)
            if (o.const_node == k)
                add = i;
    });
    ASSERT_NE(nullptr, add) << "the constant is read from the word's constants";
    const_block block = {};
    ASSERT_EQ(1, pack_instr_constants(&block, add, 1, cg_read_constant));
    const gpu_operand *o = nullptr;
    for (const gpu_operand &x : add->operands)
        if (x.const_node == k)
            o = &x;
    ASSERT_EQ(REG_CONST_BLOCK, o->reg);
    for (uint32_t lane = 0; lane < 4; ++lane) {
        uint8_t at = add->dest_lanes.lanes[lane];
        ASSERT_LT(at, 16);
        uint8_t pair = o->swizzle.lanes[at];
        ASSERT_LT(pair, 4) << "lane " << lane;
        uint32_t held = block.halves[2 * pair] | (uint32_t)block.halves[2 * pair + 1] << 16;
        EXPECT_EQ(values[AB[lane]], held) << "lane " << lane;
    }
}

} // namespace
