/*
 * Checks the choice of hardware opcode for an IR operation, and that each choice can then be
 * carried through to an encoded word. Small builders fill a facts record, hw_opcode_for_facts
 * turns it into an opcode and a swap flag, and a table pins the expected pairs, with -1 where no
 * opcode exists. The last test sweeps the same function over many fact combinations, collects the
 * distinct opcodes, and pushes each one through the format row, the unit mask and the word
 * encoder.
 */
#include <set>

#include "codegen/hw_opcodes.h"
#include "codegen/op_props.h"
#include "emit_fixture.h"
#include "ir/ir_opcode.h"

using namespace cg_test;

namespace {

// Fields not set here stay zero, so a case that leaves condition, rounding, fence bits or uniform
// register alone tests the zero value. Both operand types start equal to the result type; the
// builders below replace only what their case depends on.
hw_select_facts facts(uint32_t opcode, ir_type type)
{
    hw_select_facts f = {};
    f.opcode = opcode;
    f.type = type;
    f.operand0_type = type;
    f.operand2_type = type;
    return f;
}

const ir_type F32 = IR_TYPE_FLOAT32;
const ir_type F32X4 = IR_TYPE_FLOAT32X4;
const ir_type I32 = IR_TYPE_INT32;
const ir_type I32X4 = IR_TYPE_INT32X4;

// An expected opcode of -1 means the facts have no hardware opcode. The swap flag is checked on
// those rows too and must be 0.
struct select_case {
    const char *what;
    hw_select_facts f;
    int32_t opcode;
    int32_t swap;
};

// The result and both operand types are all BOOL32, so between rows of the same IR opcode only the
// condition can change the answer.
hw_select_facts compare(uint32_t opcode, uint32_t condition)
{
    hw_select_facts f = facts(opcode, IR_TYPE_BOOL32);
    f.condition = condition;
    return f;
}

// The type stays that of the value loaded or stored; the address space travels only in the pointer
// type of operand 0.
hw_select_facts memory(uint32_t opcode, ir_type type, uint32_t space)
{
    hw_select_facts f = facts(opcode, type);
    f.operand0_type = ir_type_make_pointer(IR_SIZE_32, space);
    return f;
}

// Takes and returns the record by value, so builders can be nested in a table row without one row
// altering another.
hw_select_facts with_operand2(hw_select_facts f, ir_type t)
{
    f.operand2_type = t;
    return f;
}

hw_select_facts with_rounding(hw_select_facts f, uint32_t r)
{
    f.rounding = r;
    return f;
}

hw_select_facts with_fence(uint32_t bits)
{
    hw_select_facts f = facts(IR_OP_MEMORY_FENCE, IR_TYPE_VOID);
    f.fence_bits = bits;
    return f;
}

// The opcode classes isel folds into a reader or treats as a plain move,
// including opcodes past the numbering, which belong to neither.
TEST(HwOpcodes, FoldedModifierAndMoveLikeClasses)
{
    // The two classes are independent: a swizzle is in both, FPTRUNC only folded, FNEG only
    // move-like, FCMP in neither. The results are compared as integers, so the predicates must
    // return exactly 1, not just any nonzero value.
    struct class_case {
        uint32_t opcode;
        int32_t folded, move_like;
    };
    const class_case cases[] = {
        {IR_OP_SWIZZLE, 1, 1},        {IR_OP_FPTRUNC, 1, 0},       {IR_OP_FCLAMP_M1_1, 1, 0},
        {IR_OP_VECTOR_COMBINE, 1, 0}, {IR_OP_ITRUNC_USAT, 1, 0},   {IR_OP_FNEG, 0, 1},
        {IR_OP_CONSTANT, 0, 1},       {IR_OP_OSTRAFEN_LD_PC, 0, 1}, {IR_OP_ZEXT, 0, 1},
        {IR_OP_FCMP, 0, 0},           {IR_OP_MEMORY_FENCE, 0, 0},  {IR_OP_LD_UNIFORM, 0, 0},
        {IR_OPCODE_COUNT, 0, 0},      {0xFFFFFFFFu, 0, 0},
    };
    for (const class_case &c : cases) {
        EXPECT_EQ(c.folded, ir_op_is_folded_modifier(c.opcode)) << "opcode " << c.opcode;
        EXPECT_EQ(c.move_like, op_is_move_like(c.opcode)) << "opcode " << c.opcode;
    }
}

TEST(HwOpcodes, MappingCases)
{
    const ir_type F16 = ir_type_make(IR_KIND_FLOAT, IR_SIZE_16, 1);
    // Rows come in near-identical pairs that differ in the one fact that decides. FCMP ogt and olt
    // both give 130, but ogt sets swap, since a > b is b < a. SAVG gives 65636 for I32 and 100 for
    // I32X4, and LOAD gives 388 from space 7 but -1 from space 9.
    const select_case cases[] = {
        {"FADD", facts(IR_OP_FADD, F32X4), 16, 0},
        {"FCMP ogt swaps", compare(IR_OP_FCMP, IR_COND_OGT), 130, 1},
        {"FCMP olt", compare(IR_OP_FCMP, IR_COND_OLT), 130, 0},
        {"FCMP ord", compare(IR_OP_FCMP, IR_COND_ORD), 132, 0},
        {"FCMP integer condition", compare(IR_OP_FCMP, IR_COND_SGT), -1, 0},
        {"ICMP sge swaps", compare(IR_OP_ICMP, IR_COND_SGE), 165, 1},
        {"ICMP ult", compare(IR_OP_ICMP, IR_COND_ULT), 162, 0},
        {"ICMP ord", compare(IR_OP_ICMP, IR_COND_ORD), -1, 0},
        {"ICMP_ALL_2H ugt swaps", compare(IR_OP_ICMP_ALL_2H, IR_COND_UGT), 1194, 1},
        {"ICMP_ALL_2H ult", compare(IR_OP_ICMP_ALL_2H, IR_COND_ULT), 1194, 0},
        {"ICMP_ALL_2H ord", compare(IR_OP_ICMP_ALL_2H, IR_COND_ORD), 1194, 0},
        {"ICMP_ANY_2H oeq", compare(IR_OP_ICMP_ANY_2H, IR_COND_OEQ), 1202, 0},
        {"FCMP_ALL_2H uge", compare(IR_OP_FCMP_ALL_2H, IR_COND_UGE), 1164, 0},
        {"FCMP_ANY_2H ole", compare(IR_OP_FCMP_ANY_2H, IR_COND_OLE), 1171, 0},
        {"BCMP_ALL_2H eq", compare(IR_OP_BCMP_ALL_2H, IR_COND_EQ), 1192, 0},
        {"BCMP_ANY_2H slt", compare(IR_OP_BCMP_ANY_2H, IR_COND_SLT), 1201, 0},
        {"BCMP ne", compare(IR_OP_BCMP, IR_COND_NE), 161, 0},
        {"LOAD 16-bit global", memory(IR_OP_LOAD, ir_type_make(IR_KIND_INT, IR_SIZE_16, 1), 7), 388, 0},
        {"LOAD 8-bit ssbo", memory(IR_OP_LOAD, ir_type_make(IR_KIND_INT, IR_SIZE_8, 1), 10), 384, 0},
        {"LOAD vec4 thread-local", memory(IR_OP_LOAD, F32X4, 5), 392, 0},
        {"LOAD uniform", memory(IR_OP_LOAD, ir_type_make(IR_KIND_INT, IR_SIZE_16, 1), 9), -1, 0},
        {"VOLATILE_LOAD constant", memory(IR_OP_VOLATILE_LOAD, F32, 8), 4488, 0},
        {"VOLATILE_LOAD ssbo", memory(IR_OP_VOLATILE_LOAD, F32, 10), -1, 0},
        {"STORE workgroup", memory(IR_OP_STORE, F32, 6), 448, 0},
        {"STORE constant", memory(IR_OP_STORE, F32, 8), -1, 0},
        {"VOLATILE_STORE global", memory(IR_OP_VOLATILE_STORE, F32, 7), 4544, 0},
        {"FLOAD special", memory(IR_OP_FLOAD, F32, 2), 412, 0},
        {"SLOAD other", memory(IR_OP_SLOAD, F32, 7), -1, 0},
        {"FLD_VAR other as space 1", memory(IR_OP_FLD_VAR, F32, 9), 4504, 0},
        {"UST_TEX other as space 0", memory(IR_OP_UST_TEX, F32, 3), 474, 0},
        {"ALOAD_EI space 1", memory(IR_OP_ALOAD_EI, F32, 1), 29076, 0},
        {"SAVG scalar 32-bit", facts(IR_OP_SAVG, I32), 65636, 0},
        {"SAVG vector", facts(IR_OP_SAVG, I32X4), 100, 0},
        {"USATSUB scalar 16-bit", facts(IR_OP_USATSUB, ir_type_make(IR_KIND_INT, IR_SIZE_16, 1)), 79, 0},
        {"CLZ scalar", facts(IR_OP_CLZ, I32), 65656, 0},
        {"CLS vector", facts(IR_OP_CLS, I32X4), 121, 0},
        {"MUX float scalar selector", with_operand2(facts(IR_OP_MUX, F32), IR_TYPE_BOOL32), 197, 0},
        {"MUX float vector selector", with_operand2(facts(IR_OP_MUX, F32), IR_TYPE_INT32X4), 196, 0},
        {"MUX int 64-bit", with_operand2(facts(IR_OP_MUX, ir_type_make(IR_KIND_INT, IR_SIZE_64, 1)), I32), 192, 0},
        {"MUX void", facts(IR_OP_MUX, IR_TYPE_VOID), -1, 0},
        {"DOT of vec3", with_operand2(memory(IR_OP_DOT, F32, 0), F32), 62, 0},
        {"FNEG float", facts(IR_OP_FNEG, F32), 48, 0},
        {"SWIZZLE int", facts(IR_OP_SWIZZLE, I32X4), 123, 0},
        {"BITCAST float", facts(IR_OP_BITCAST, F16), 48, 0},
        {"FCLAMP_0_1 int", facts(IR_OP_FCLAMP_0_1, I32), 123, 0},
        {"SPILL float", facts(IR_OP_SPILL, F32X4), 48, 0},
        {"work-item id", facts(IR_OP_OSTRAFEN_GET_LOCAL_ID, I32X4), 272, 0},
        {"LD_UNIFORM", facts(IR_OP_LD_UNIFORM, F32), 424, 0},
        {"FPTOUI rtz", with_rounding(facts(IR_OP_FPTOUI, I32), IR_ROUND_RTZ), 157, 0},
        {"UITOFP rte", with_rounding(facts(IR_OP_UITOFP, F32), IR_ROUND_RTE), 188, 0},
        {"fence both", with_fence(3), 496, 0},
        {"fence 2", with_fence(2), 498, 0},
        {"fence none", with_fence(0), -1, 0},
        {"TEX_TEX_INDEX", facts(IR_OP_TEX_TEX_INDEX, F32X4), 0x0CAFE006, 0},
        {"FDIV", facts(IR_OP_FDIV, F32), -1, 0},
        {"FSUB", facts(IR_OP_FSUB, F32), -1, 0},
    };
    for (const select_case &c : cases) {
        // Starts at a value no row expects, so a call that leaves swap unwritten fails, including
        // on the -1 rows.
        int32_t swap = 7;
        EXPECT_EQ(c.opcode, hw_opcode_for_facts(&c.f, &swap)) << c.what;
        EXPECT_EQ(c.swap, swap) << c.what;
    }
    // Operand 0 decides the DOT opcode: three lanes give 60 here, while the table row, whose
    // operand 0 is a pointer, gives 62.
    hw_select_facts dot3 = facts(IR_OP_DOT, F32);
    dot3.operand0_type = ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, 3);
    int32_t swap;
    EXPECT_EQ(60, hw_opcode_for_facts(&dot3, &swap));
    hw_select_facts uniform = facts(IR_OP_LD_UNIFORM, F32);
    // With this flag set LD_UNIFORM becomes 48, the opcode the float FNEG row gets, instead of the
    // 424 in the table.
    uniform.uniform_register = 1;
    EXPECT_EQ(48, hw_opcode_for_facts(&uniform, &swap));
}

// Every opcode the selection can produce has a format row, a unit mask and
// an encoding.
class Completeness : public EmitFixture {
protected:
    // Tries 3 kinds, 4 sizes, 3 lane counts, 11 spaces and 17 variants, or 6732 records per IR
    // opcode. The set absorbs the many repeats and returns the opcodes in ascending order.
    std::set<int32_t> produced()
    {
        std::set<int32_t> out;
        const uint32_t kinds[] = {IR_KIND_BOOL, IR_KIND_INT, IR_KIND_FLOAT};
        for (uint32_t op = 0; op < IR_OPCODE_COUNT; ++op)
            for (uint32_t kind : kinds)
                for (uint32_t size = 0; size < 4; ++size)
                    for (uint32_t lanes : {1u, 3u, 4u})
                        for (uint32_t space = 0; space <= 10; ++space)
                            for (uint32_t variant = 0; variant < 17; ++variant) {
                                hw_select_facts f = {};
                                f.opcode = op;
                                f.type = ir_type_make(kind, size, lanes);
                                // Three-lane records carry a vector in operand 0, as DOT needs to
                                // reach 60; the others carry a pointer, so the space loop matters
                                // only for 1 and 4 lanes.
                                f.operand0_type = lanes == 3 ? f.type : ir_type_make_pointer(IR_SIZE_32, space);
                                // One counter drives four fields together, so not every mix is
                                // tried. Variant 7, for example, gives a one-lane operand 2,
                                // condition 7, rounding 3 and fence bits 3.
                                f.operand2_type = ir_type_make(kind, size, variant & 1 ? 1 : 4);
                                f.condition = variant;
                                f.rounding = variant & 3;
                                f.fence_bits = variant & 3;
                                int32_t swap;
                                int32_t hw = hw_opcode_for_facts(&f, &swap);
                                if (hw >= 0)
                                    out.insert(hw);
                            }
        return out;
    }
};

TEST_F(Completeness, EverySelectedOpcodeHasFormatUnitsAndEncoding)
{
    // Fences are dropped from the word lists before encoding.
    const std::set<int32_t> never_encoded = {496, 497, 498};
    // Stores to the special space and the texture move have a format row
    // but no encoding: selecting them fails the compilation as an internal
    // error rather than writing a word of the wrong shape.
    const std::set<int32_t> without_encoding = {476, 478, 479, 783};
    std::set<int32_t> ops = produced();
    // Without this floor, a selection that returned -1 for everything would leave the loop below
    // nothing to check and the test would pass.
    EXPECT_GT(ops.size(), 200u);
    fake_node tex = {};
    for (int32_t op : ops) {
        SCOPED_TRACE(op);
        EXPECT_TRUE(op_format_listed(op));
        op_format f = op_format_of(op, SIZE_32);
        gpu_instr *in = instr(op);
        in->dest_reg = f.word_kind == WORD_KIND_TEX ? 32 : 1;
        lanes(&in->dest_lanes, {0});
        // Fills every operand, whether or not the opcode reads it, so one setup serves all
        // opcodes.
        for (gpu_operand &o : in->operands)
            use(o, f.word_kind == WORD_KIND_ARITH ? 2 : 32, SIZE_32, {0});
        in->aux = as_node(&tex);
        uint32_t units = instr_unit_mask(in);
        EXPECT_NE(0u, units);
        // The format and unit checks above have already run for fences; only the encoding is
        // skipped.
        if (never_encoded.count(op))
            continue;
        instruction_word *w = word(f.word_kind);
        // The word kind settles load/store and texture slots. Other words go by unit mask, with
        // branch tested first, then the vector and LUT units, and slot_s0 taking the rest.
        if (f.word_kind == WORD_KIND_LS)
            w->slot_ls0 = in;
        else if (f.word_kind == WORD_KIND_TEX)
            w->slot_tex = in;
        else if (units & UNIT_BRANCH)
            w->slot_branch = in;
        else if (units & (UNIT_V0 | UNIT_V1 | UNIT_LUT))
            w->slot_v0 = in;
        else
            w->slot_s0 = in;
        // The log is shared by all iterations and its count carries over, so each opcode is judged
        // by the change. If 476 leaves the count at 1, 478 must leave it at 2.
        int32_t errors = message_log_error_count(&log);
        if (without_encoding.count(op)) {
            EXPECT_EQ(0, encode_word(&st, w));
            EXPECT_EQ(errors + 1, message_log_error_count(&log));
            continue;
        }
        // Success also requires an unchanged error count, so an encoder that returns 1 but logs an
        // error still fails.
        EXPECT_EQ(1, encode_word(&st, w)) << log_text();
        EXPECT_EQ(errors, message_log_error_count(&log));
    }
}

} // namespace
