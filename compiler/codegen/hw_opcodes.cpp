/*
 * Chooses the hardware opcode for an IR operation from its opcode, types, rounding mode, condition
 * and address space. Constant tables hold the choices, and a route table built at compile time
 * leads from an IR opcode straight to its row. Selection tests for plain moves first, then follows
 * the route, and ends in a switch for operations whose choice needs more than a table column. A
 * result of -1 means that no opcode fits. Comparisons may also set the swap flag, which is part of
 * the answer and has to be read with the opcode.
 */
#include "codegen/hw_opcodes.h"

#include <cstddef>

#include "ir/ir_opcode.h"

namespace {

struct op_pair {
    uint32_t ir;
    int32_t hw;
};

// Operations whose opcode alone decides.
constexpr op_pair PLAIN[] = {
    {IR_OP_ADD, 64}, {IR_OP_FADD, 16}, {IR_OP_FMUL, 20}, {IR_OP_FMULN, 24}, {IR_OP_FRCP, 240},
    {IR_OP_MUL, 88}, {IR_OP_SUB, 70},
    {IR_OP_ABORT, 768}, {IR_OP_DISCARD, 772}, {IR_OP_KILL, 772}, {IR_OP_BARRIER, 523},
    {IR_OP_COSPI, 247}, {IR_OP_SINPI, 246}, {IR_OP_CBRT, 239}, {IR_OP_EXP2, 244}, {IR_OP_LOG2, 245},
    {IR_OP_RSQ, 242}, {IR_OP_SQRT_FAST, 243},
    {IR_OP_AND, 112}, {IR_OP_ANDN, 116}, {IR_OP_NAND, 114}, {IR_OP_NOR, 115}, {IR_OP_OR, 113},
    {IR_OP_ORN, 117}, {IR_OP_XNOR, 119}, {IR_OP_XOR, 118},
    {IR_OP_SABSDIFF, 124}, {IR_OP_UABSDIFF, 125}, {IR_OP_SMAX, 98}, {IR_OP_SMIN, 96}, {IR_OP_UMAX, 99},
    {IR_OP_UMIN, 97},
    {IR_OP_FABSMAX, 46}, {IR_OP_FABSMAX_NAN, 47}, {IR_OP_FABSMIN, 42}, {IR_OP_FABSMIN_NAN, 43},
    {IR_OP_FMA, 56}, {IR_OP_FMA_DOWN, 58}, {IR_OP_FMA_TRUNC, 57}, {IR_OP_FMA_UP, 59},
    {IR_OP_FMAX, 44}, {IR_OP_FMAX_NAN, 45}, {IR_OP_FMIN, 40}, {IR_OP_FMIN_NAN, 41},
    {IR_OP_FTO16, 199}, {IR_OP_ASHR, 104}, {IR_OP_CEIL, 55}, {IR_OP_FDECODE, 260}, {IR_OP_FLOOR, 54},
    {IR_OP_INDEX, 126}, {IR_OP_LSHR, 105}, {IR_OP_POPCNT, 122}, {IR_OP_RINT, 52}, {IR_OP_ROUND, 198},
    {IR_OP_SDECODE, 263}, {IR_OP_SHL, 110}, {IR_OP_TRUNC, 53}, {IR_OP_UDECODE, 262},
    {IR_OP_DOT3R, 61}, {IR_OP_DOT3R_2H, 782}, {IR_OP_REDUCE4, 63}, {IR_OP_FWMUL, 32}, {IR_OP_SWMUL, 89},
    {IR_OP_UWMUL, 90},
    {IR_OP_EXPFX, 252}, {IR_OP_FATAN2PI_IT1, 253}, {IR_OP_FATAN2_IT1, 249}, {IR_OP_FCOS_IT2, 255},
    {IR_OP_FDIV_IT1, 248}, {IR_OP_FLUT_IT2, 232}, {IR_OP_FPOWN_IT1, 237}, {IR_OP_FPOWR_IT1, 238},
    {IR_OP_FPOW_IT1, 236}, {IR_OP_FRCP_C, 241}, {IR_OP_FSINCOS_IT1, 250}, {IR_OP_FSIN_IT2, 254},
    {IR_OP_FSQRT_IT1, 251}, {IR_OP_FSQRT_IT2, 1256},
    {IR_OP_FENCODE_I, 264}, {IR_OP_SENCODE_I, 267}, {IR_OP_UENCODE_I, 266},
    {IR_OP_CUBEMAP, 270}, {IR_OP_MOVDY, 273}, {IR_OP_MOVDZ, 274}, {IR_OP_MOVDW, 275},
    {IR_OP_TEX_DELTA, HW_OP_TEX_FIRST}, {IR_OP_TEX_GRDESC, HW_OP_TEX_FIRST + 1},
    {IR_OP_TEX_GRDESC_DER, HW_OP_TEX_FIRST + 2}, {IR_OP_TEX_TEX, HW_OP_TEX_FIRST + 3},
    {IR_OP_TEX_TEX_GRD, HW_OP_TEX_FIRST + 4}, {IR_OP_TEX_TEX_INDEX, HW_OP_TEX_FIRST + 5},
    {IR_OP_TEX_MOV_TEX, 783},
    {IR_OP_OSTRAFEN_GET_LOCAL_ID, 272}, {IR_OP_OSTRAFEN_GET_GROUP_ID, 272}, {IR_OP_OSTRAFEN_GET_GLOBAL_ID, 272},
    {IR_OP_ATOMIC_ADD, 320}, {IR_OP_ATOMIC_AND, 324}, {IR_OP_ATOMIC_CMPXCHG, 356}, {IR_OP_ATOMIC_OR, 328},
    {IR_OP_ATOMIC_SMAX, 344}, {IR_OP_ATOMIC_SMIN, 336}, {IR_OP_ATOMIC_UMAX, 348}, {IR_OP_ATOMIC_UMIN, 340},
    {IR_OP_ATOMIC_XCHG, 352}, {IR_OP_ATOMIC_XOR, 332},
    {IR_OP_LD_UNIFORM, 424}, {IR_OP_LD_TILEBUFFER, 4280}, {IR_OP_LD_TILEBUFFER_RAW, 4282},
    {IR_OP_ST_TILEBUFFER, 488}, {IR_OP_ST_TILEBUFFER_RAW, 490}, {IR_OP_LEA, 268},
    {IR_OP_LOAD8_ZEXT32, 384}, {IR_OP_LOAD8_SEXT32, 385}, {IR_OP_LOAD16_ZEXT32, 388},
    {IR_OP_LOAD16_SEXT32, 389},
};

// Saturating and averaging operations: a scalar 32-bit result takes the
// scalar form, 65536 above the vector one.
constexpr op_pair SCALAR_FORMS[] = {
    {IR_OP_SAVG, 100}, {IR_OP_SAVGR, 102}, {IR_OP_UAVG, 101}, {IR_OP_UAVGR, 103},
    {IR_OP_SSATADD, 72}, {IR_OP_SSATSUB, 78}, {IR_OP_USATADD, 73}, {IR_OP_USATSUB, 79},
};

// Rounding-mode conversions: _rtp, _rtn, _rtz, _rte.
struct rounding_row {
    uint32_t ir;
    // Indexed directly by the rounding value of the facts, so the column order is tied to that
    // numbering: IR_OP_FPTOSI with rounding 2 gives 153.
    int32_t hw[4];
};

constexpr rounding_row ROUNDING[] = {
    {IR_OP_FPTOSI, {155, 154, 153, 152}},
    {IR_OP_FPTOUI, {159, 158, 157, 156}},
    {IR_OP_SITOFP, {187, 186, 185, 184}},
    {IR_OP_UITOFP, {191, 190, 189, 188}},
};

// Memory accesses by the address space of the pointer: 0, 1, 2, others.
struct space_row {
    uint32_t ir;
    // The column is the address space number, with 3 and above sharing the last one; -1 marks a
    // space the operation cannot use.
    int32_t hw[4];
};

// The codes follow a pattern that helps when adding rows: space 1 is space 0 plus 4096, and an _EI
// row is its base row plus 8192. IR_OP_FLOAD has 404 and 4500, IR_OP_FLOAD_EI has 8596 and 12692.
constexpr space_row BY_SPACE[] = {
    {IR_OP_FLOAD, {404, 4500, 412, -1}}, {IR_OP_SLOAD, {407, 4503, 415, -1}},
    {IR_OP_ULOAD, {406, 4502, 414, -1}},
    {IR_OP_FSTORE, {468, 4564, 476, -1}}, {IR_OP_SSTORE, {471, 4567, 479, -1}},
    {IR_OP_USTORE, {470, 4566, 478, -1}},
    {IR_OP_FLOAD_EI, {8596, 12692, -1, -1}}, {IR_OP_SLOAD_EI, {8599, 12695, -1, -1}},
    {IR_OP_ULOAD_EI, {8598, 12694, -1, -1}},
    {IR_OP_FSTORE_EI, {8660, 12756, -1, -1}}, {IR_OP_SSTORE_EI, {8663, 12759, -1, -1}},
    {IR_OP_USTORE_EI, {8662, 12758, -1, -1}},
    {IR_OP_ALD_VAR, {16792, 20888, -1, -1}}, {IR_OP_ALOAD, {16788, 20884, -1, -1}},
    {IR_OP_ALOAD_EI, {24980, 29076, -1, -1}},
    {IR_OP_ASTORE, {16852, 20948, -1, -1}}, {IR_OP_ASTORE_EI, {25044, 29140, -1, -1}},
    {IR_OP_LEA_TEX, {269, 4365, -1, -1}},
    {IR_OP_FLD_VAR, {408, 4504, 4504, 4504}}, {IR_OP_SLD_VAR, {411, 4507, 4507, 4507}},
    {IR_OP_ULD_VAR, {410, 4506, 4506, 4506}},
    {IR_OP_FLD_TEX, {436, 4532, 436, 436}}, {IR_OP_SLD_TEX, {439, 4535, 439, 439}},
    {IR_OP_ULD_TEX, {438, 4534, 438, 438}},
    {IR_OP_FST_TEX, {472, 4568, 472, 472}}, {IR_OP_SST_TEX, {475, 4571, 475, 475}},
    {IR_OP_UST_TEX, {474, 4570, 474, 474}},
};

// Comparisons by condition column: eq, ne, ge, gt, le, lt, uge, ugt, ule,
// ult, ord; a negative entry -(n + 2) means opcode n with the swap flag.
enum { COLUMNS = 11, NONE = -1 };
// The offset of 2 keeps swapped entries apart from NONE, even for opcode 0. SW(165) is -167, and
// from_table turns it back into 165.
#define SW(n) (-(n)-2)

struct compare_row {
    uint32_t ir;
    bool is_float;
    int32_t hw[COLUMNS];
    // Used when compare_column finds no column for the condition. It is NONE in some rows and a
    // real opcode in the _2H rows.
    int32_t others;
};

// Greater-than forms are expressed through less-than ones: a >= b becomes b <= a, so the ge column
// of IR_OP_ICMP holds SW(165) and its le column holds 165.
constexpr compare_row COMPARES[] = {
    {IR_OP_BCMP, false, {160, 161, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE}, NONE},
    {IR_OP_BCMP_ALL, false, {168, 169, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE}, NONE},
    {IR_OP_BCMP_ANY, false, {176, 177, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE, NONE}, NONE},
    {IR_OP_BCMP_ALL_2H, false, {1192, 1193, 1193, 1193, 1193, 1193, 1193, 1193, 1193, 1193, 1193}, 1193},
    {IR_OP_BCMP_ANY_2H, false, {1200, 1201, 1201, 1201, 1201, 1201, 1201, 1201, 1201, 1201, 1201}, 1201},
    {IR_OP_ICMP, false, {160, 161, SW(165), SW(164), 165, 164, SW(163), SW(162), 163, 162, NONE}, NONE},
    {IR_OP_ICMP_ALL, false, {168, 169, SW(173), SW(172), 173, 172, SW(171), SW(170), 171, 170, NONE}, NONE},
    {IR_OP_ICMP_ANY, false, {176, 177, SW(181), SW(180), 181, 180, SW(179), SW(178), 179, 178, NONE}, NONE},
    {IR_OP_ICMP_ALL_2H, false, {1192, 1193, SW(1197), SW(1196), 1197, 1196, SW(1195), SW(1194), 1195, 1194, 1194},
     1194},
    {IR_OP_ICMP_ANY_2H, false, {1200, 1201, SW(1205), SW(1204), 1205, 1204, SW(1203), SW(1202), 1203, 1202, 1202},
     1202},
    {IR_OP_FCMP, true, {128, 129, SW(131), SW(130), 131, 130, NONE, NONE, NONE, NONE, 132}, NONE},
    {IR_OP_FCMP_ALL, true, {136, 137, SW(139), SW(138), 139, 138, NONE, NONE, NONE, NONE, 140}, NONE},
    {IR_OP_FCMP_ANY, true, {144, 145, SW(147), SW(146), 147, 146, NONE, NONE, NONE, NONE, 148}, NONE},
    {IR_OP_FCMP_ALL_2H, true, {1160, 1161, SW(1163), SW(1162), 1163, 1162, 1164, 1164, 1164, 1164, 1164}, 1164},
    {IR_OP_FCMP_ANY_2H, true, {1168, 1169, SW(1171), SW(1170), 1171, 1170, 1172, 1172, 1172, 1172, 1172}, 1172},
};

// The column of a condition, or -1 for the "others" entry. Integer
// comparisons read the signed and unsigned conditions, float comparisons the
// ordered ones; the bool comparisons take either spelling of eq and ne.
int32_t compare_column(const compare_row &row, uint32_t c)
{
    bool is_bool = row.ir == IR_OP_BCMP || row.ir == IR_OP_BCMP_ALL || row.ir == IR_OP_BCMP_ANY ||
                   row.ir == IR_OP_BCMP_ALL_2H || row.ir == IR_OP_BCMP_ANY_2H;
    if (is_bool) {
        if (c == IR_COND_EQ || (c == IR_COND_OEQ && row.ir != IR_OP_BCMP_ALL_2H && row.ir != IR_OP_BCMP_ANY_2H))
            return 0;
        if (c == IR_COND_NE || c == IR_COND_UNE)
            return 1;
        return -1;
    }
    // The ordered conditions from IR_COND_OEQ to IR_COND_OLT have to be numbered in column order,
    // as the difference is used as the index. Float rows therefore read columns 0 to 5 and 10, and
    // the unsigned columns between are never reached.
    if (row.is_float) {
        if (c >= IR_COND_OEQ && c <= IR_COND_OLT)
            return (int32_t)(c - IR_COND_OEQ);
        if (c == IR_COND_ORD)
            return 10;
        return -1;
    }
    // The condition value is itself the column, so the integer conditions must be numbered from 0
    // in the order eq, ne, ge, gt, le, lt, uge, ugt, ule, ult.
    if (c <= IR_COND_ULT)
        return (int32_t)c;
    if (c == IR_COND_ORD)
        return 10;
    return -1;
}

// Decodes an entry written with SW. NONE is -1 and so passes through unchanged as "no opcode";
// swap is written only for swapped entries, so the caller has to clear it first.
int32_t from_table(int32_t entry, int32_t *swap)
{
    if (entry <= -2) {
        *swap = 1;
        return -(entry + 2);
    }
    return entry;
}

bool is_scalar(ir_type t)
{
    return ir_type_lanes(t) == 1;
}

// The three work-item opcodes are listed here although hw_opcode_for_facts gives them 272 instead
// of a move. op_is_move_like still answers true for them.
constexpr uint32_t MOVE_LIKE[] = {
    IR_OP_FNEG, IR_OP_NEG, IR_OP_BITCAST, IR_OP_FPEXT, IR_OP_BEXT, IR_OP_IEXT_LSHIFT, IR_OP_IEXT_REPLICATE,
    IR_OP_SEXT, IR_OP_ZEXT, IR_OP_ADDR_OF, IR_OP_BUFFER_OF, IR_OP_CONSTANT, IR_OP_OFFSET_OF, IR_OP_SWIZZLE,
    IR_OP_FABS, IR_OP_OSTRAFEN_GET_LOCAL_ID, IR_OP_OSTRAFEN_GET_GROUP_ID, IR_OP_OSTRAFEN_GET_GLOBAL_ID,
    IR_OP_OSTRAFEN_LD_PC,
};

constexpr uint32_t FOLDED_MODIFIERS[] = {
    IR_OP_BTRUNC, IR_OP_FPTRUNC, IR_OP_ITRUNC, IR_OP_ITRUNC_KEEPHI, IR_OP_ITRUNC_SSAT, IR_OP_ITRUNC_USAT,
    IR_OP_SWIZZLE, IR_OP_VECTOR_COMBINE, IR_OP_FCLAMP_0_1, IR_OP_FCLAMP_0_INF, IR_OP_FCLAMP_M1_1,
};

// A set's members as one flag per IR opcode, made at compile time: the
// tests run for every node that isel and the move checks look at.
struct opcode_flags {
    bool in[IR_OPCODE_COUNT];
};

template <size_t N> constexpr opcode_flags flags_of(const uint32_t (&set)[N])
{
    opcode_flags t{};
    // An opcode past the table is a write out of bounds: no constant, no build.
    for (uint32_t x : set)
        t.in[x] = true;
    return t;
}

constexpr opcode_flags FOLDED_MODIFIER_FLAGS = flags_of(FOLDED_MODIFIERS);
constexpr opcode_flags MOVE_LIKE_FLAGS = flags_of(MOVE_LIKE);

bool member(const opcode_flags &set, uint32_t v)
{
    // The bound check comes first because callers may pass a number beyond the table, which then
    // simply belongs to no set.
    return v < IR_OPCODE_COUNT && set.in[v];
}

} // namespace

int32_t ir_op_is_folded_modifier(uint32_t opcode)
{
    return member(FOLDED_MODIFIER_FLAGS, opcode);
}

int32_t op_is_move_like(uint32_t opcode)
{
    return member(MOVE_LIKE_FLAGS, opcode);
}

int32_t facts_are_move_like(const hw_select_facts *f)
{
    // A uniform load counts as a move only when the uniform is in a register. Otherwise it goes on
    // to the tables and becomes 424.
    return (f->opcode == IR_OP_LD_UNIFORM && f->uniform_register) || op_is_move_like(f->opcode);
}

// Splits on the kind alone: float types give 48 and every other kind gives 123, with no regard to
// lanes or size.
int32_t isel_move_opcode_for_type(ir_type type)
{
    return ir_type_kind(type) == IR_KIND_FLOAT ? 48 : 123;
}

namespace {

// Which list holds an IR opcode's row, and where: the lists are read in
// order and each from its start, so rows are laid in from the last list's
// last row to the first list's first, leaving each opcode its first match.
enum : uint8_t { IN_NONE, IN_PLAIN, IN_SCALAR_FORMS, IN_ROUNDING, IN_BY_SPACE, IN_COMPARES };

// IN_NONE has the value 0, so entries that no list fills are left by zero initialization as "not
// listed".
struct opcode_route {
    uint8_t list;
    uint8_t index;
};

struct route_table {
    opcode_route at[IR_OPCODE_COUNT];
};

template <typename Row, size_t N> constexpr void lay_in(route_table &t, const Row (&rows)[N], uint8_t list)
{
    // Without this limit the cast to uint8_t would wrap, and row 256 would be routed to row 0.
    static_assert(N <= 256, "a row index is one byte");
    for (size_t i = N; i-- > 0;)
        t.at[rows[i].ir] = {list, (uint8_t)i};
}

constexpr route_table build_routes()
{
    route_table t{};
    lay_in(t, COMPARES, IN_COMPARES);
    lay_in(t, BY_SPACE, IN_BY_SPACE);
    lay_in(t, ROUNDING, IN_ROUNDING);
    lay_in(t, SCALAR_FORMS, IN_SCALAR_FORMS);
    // Laid in last, so PLAIN wins if an opcode is also present in another list.
    lay_in(t, PLAIN, IN_PLAIN);
    return t;
}

constexpr route_table ROUTES = build_routes();

} // namespace

// Returns the opcode or -1, and always writes swap: it is cleared on entry and set to 1 only by a
// swapped comparison entry.
int32_t hw_opcode_for_facts(const hw_select_facts *f, int32_t *swap)
{
    *swap = 0;
    uint32_t op = f->opcode;
    // These opcodes are also in the move-like set. Without the exception they would be taken as
    // moves below and never reach their 272 rows in PLAIN.
    bool work_item = op == IR_OP_OSTRAFEN_GET_LOCAL_ID || op == IR_OP_OSTRAFEN_GET_GROUP_ID ||
                     op == IR_OP_OSTRAFEN_GET_GLOBAL_ID;
    // This test must precede the tables: IR_OP_LD_UNIFORM also has a PLAIN row, which would
    // otherwise win over the register case.
    if (!work_item && (facts_are_move_like(f) || ir_op_is_folded_modifier(op) || op == IR_OP_IDENTITY ||
                       op == IR_OP_SPILL))
        return isel_move_opcode_for_type(f->type);
    // Every listed opcode is below the count: the table would not build.
    opcode_route route = op < IR_OPCODE_COUNT ? ROUTES.at[op] : opcode_route{IN_NONE, 0};
    switch (route.list) {
    case IN_PLAIN:
        return PLAIN[route.index].hw;
    case IN_SCALAR_FORMS: {
        int32_t hw = SCALAR_FORMS[route.index].hw;
        // Both conditions are needed for the scalar form. For IR_OP_SAVG a single 32-bit lane
        // gives 65636, while a vector or another size gives 100.
        return is_scalar(f->type) && ir_type_size_class(f->type) == IR_SIZE_32 ? 65536 + hw : hw;
    }
    case IN_ROUNDING:
        return f->rounding < 4 ? ROUNDING[route.index].hw[f->rounding] : -1;
    default:
        break;
    }
    // The space comes from the type of operand 0, not from the result type, both for the table and
    // for the generic loads and stores below.
    uint32_t space = ir_type_address_space(f->operand0_type);
    if (route.list == IN_BY_SPACE)
        return BY_SPACE[route.index].hw[space < 3 ? space : 3];
    if (route.list == IN_COMPARES) {
        const compare_row &r = COMPARES[route.index];
        int32_t column = compare_column(r, f->condition);
        return from_table(column < 0 ? r.others : r.hw[column], swap);
    }
    uint32_t bytes = ir_type_byte_size(f->type);
    switch (op) {
    case IR_OP_CLZ:
    case IR_OP_CLS: {
        // The lane count is taken from the operand but the size from the result. A scalar
        // IR_OP_CLZ with a 32-bit result gives 65656.
        bool scalar_form = is_scalar(f->operand0_type) && ir_type_size_class(f->type) == IR_SIZE_32;
        return (op == IR_OP_CLZ ? 120 : 121) + (scalar_form ? 65536 : 0);
    }
    case IR_OP_DOT:
        return ir_type_lanes(f->operand0_type) == 3 ? 60 : 62;
    case IR_OP_MUX: {
        uint32_t kind = ir_type_kind(f->type);
        int32_t base;
        if (kind == IR_KIND_BOOL || kind == IR_KIND_INT || kind == IR_KIND_POINTER)
            base = 192;
        else if (kind == IR_KIND_FLOAT)
            base = 196;
        else
            return -1;
        uint32_t size = ir_type_size_class(f->type);
        // The scalar form is the next opcode up: a 32-bit float select with a scalar operand 2
        // gives 197, and one with a vector operand 2 gives 196. Sizes other than 16 and 32 bits
        // stay at the base.
        if (is_scalar(f->operand2_type) && (size == IR_SIZE_16 || size == IR_SIZE_32))
            ++base;
        return base;
    }
    case IR_OP_MEMORY_FENCE:
        // Only the low two bits count. Both set gives 496, one alone gives 497 or 498, and neither
        // gives -1.
        switch (f->fence_bits & 3) {
        case 3:
            return 496;
        case 1:
            return 497;
        case 2:
            return 498;
        default:
            return -1;
        }
    case IR_OP_LOAD:
        // Spaces 5 to 8 and 10 are accepted. The width follows the result type: 1 byte gives 384,
        // 2 bytes 388, and any other size 392.
        if (space >= 5 && space <= 10 && space != 9)
            return bytes == 1 ? 384 : bytes == 2 ? 388 : 392;
        return -1;
    case IR_OP_VOLATILE_LOAD:
        // The volatile codes are the plain ones plus 4096, but space 10 is not accepted here.
        if (space >= 5 && space <= 8)
            return bytes == 1 ? 4480 : bytes == 2 ? 4484 : 4488;
        return -1;
    case IR_OP_STORE:
        // Stores take spaces 5 to 7, a narrower range than loads, and one opcode serves every
        // size.
        return space >= 5 && space <= 7 ? 448 : -1;
    case IR_OP_VOLATILE_STORE:
        return space >= 5 && space <= 7 ? 4544 : -1;
    default:
        return -1;
    }
}
