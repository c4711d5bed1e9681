// Type words, opcode tables, options and the hardware tables.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/compiler_options.h"
#include "support/mem_pool.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "ir/ir_type.h"
#include "../support/TestHeap.h"

namespace {

using vornoc_test::TestRoot;

// One expectation row: a type word already built by the call under test, and the four fields it
// must unpack to. The what text serves only as the trace label when a check fails.
struct TypeCase {
    const char *what;
    ir_type got;
    uint32_t kind, size, lanes, space;
};

TEST(IrTypeWords, ConstructorsFollowTheByteRules)
{
    // The argument order is kind, size class, lanes for ir_type_make, and size class, address
    // space for ir_type_make_pointer. Kinds 3 and 5 passed to ir_type_make come out as kind 0, so
    // a pointer has to be built with ir_type_make_pointer. Lanes are cut to a byte: 0x104 leaves
    // 4. Changing the lanes of a pointer also loses its kind, which is why that row expects kind 0
    // and space 0.
    const TypeCase cases[] = {
        {"pointer kind through make is dropped", ir_type_make(3, 2, 1), 0, 2, 1, 0},
        {"size class above 3 becomes 0", ir_type_make(4, 7, 4), 4, 0, 4, 0},
        {"pointer with bad size class", ir_type_make_pointer(0, 9), 3, 0, 1, 9},
        {"pointer 64-bit", ir_type_make_pointer(3, 2), 3, 3, 1, 2},
        {"varargs kind through make", ir_type_make(5, 1, 2), 0, 1, 2, 0},
        {"lanes keep low 8 bits", ir_type_make(2, 2, 0x104), 2, 2, 4, 0},
        {"with_lanes drops the address space", ir_type_with_lanes(ir_type_make_pointer(2, 7), 4), 0, 2, 4, 0},
        {"with_size", ir_type_with_size(IR_TYPE_FLOAT32X4, 1), 4, 1, 4, 0},
        {"with_kind", ir_type_with_kind(IR_TYPE_FLOAT32X4, IR_KIND_INT), 2, 2, 4, 0},
    };
    for (const TypeCase &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ir_type_kind(c.got), c.kind);
        EXPECT_EQ(ir_type_size_class(c.got), c.size);
        EXPECT_EQ(ir_type_lanes(c.got), c.lanes);
        EXPECT_EQ(ir_type_address_space(c.got), c.space);
    }
}

TEST(IrTypeWords, SizesWidthAndElements)
{
    // Byte size is the element size times the lanes with no rounding up to four lanes: size class
    // 3 is 8 bytes, so three lanes give 24, and size class 1 with three lanes gives 6.
    EXPECT_EQ(ir_type_byte_size(ir_type_make(IR_KIND_FLOAT, 3, 3)), 24u);
    EXPECT_EQ(ir_type_byte_size(IR_TYPE_VOID), 0u);
    EXPECT_EQ(ir_type_byte_size(IR_TYPE_VARARGS), 0u);
    EXPECT_EQ(ir_type_byte_size(ir_type_make(IR_KIND_INT, 1, 3)), 6u);
    // An out-of-range class still yields 8 bytes here, whereas ir_type_make turns class 7 into
    // class 0. The two rules differ, so one can't stand in for the other.
    EXPECT_EQ(ir_size_class_bytes(7), 8u);
    // These four cases pin the limit at 16 bytes, which itself is not wide: 16 lanes of 1 byte and
    // 2 lanes of 8 bytes stay narrow, while 5 lanes of 4 bytes (20) and 3 lanes of 8 bytes (24)
    // are wide.
    EXPECT_FALSE(ir_type_is_wide(ir_type_make(IR_KIND_INT, 0, 16)));
    EXPECT_TRUE(ir_type_is_wide(ir_type_make(IR_KIND_INT, 2, 5)));
    EXPECT_TRUE(ir_type_is_wide(ir_type_make(IR_KIND_FLOAT, 3, 3)));
    EXPECT_FALSE(ir_type_is_wide(ir_type_make(IR_KIND_FLOAT, 3, 2)));
    EXPECT_TRUE(ir_type_same_element(IR_TYPE_FLOAT32X4, IR_TYPE_FLOAT32));
    EXPECT_FALSE(ir_type_same_element(IR_TYPE_FLOAT32, IR_TYPE_INT32));
    EXPECT_EQ(ir_size_class_max_lanes(9), 1u);
    EXPECT_EQ(ir_size_class_rank(0), 1u);
    EXPECT_EQ(ir_size_class_rank(1), 2u);
    EXPECT_EQ(ir_size_class_rank(6), 3u);
}

TEST(IrTypeWords, ConstantTableHoldsEveryValueTypeOnce)
{
    // The set collapses duplicates, so its size equals the constant count only if no type word is
    // repeated in the table.
    std::set<ir_type> seen(ir_type_constants, ir_type_constants + IR_TYPE_CONSTANT_COUNT);
    EXPECT_EQ(seen.size(), (size_t)IR_TYPE_CONSTANT_COUNT);
    // The order of the tail is fixed as well: VARARGS second to last, VOID last.
    EXPECT_EQ(ir_type_constants[IR_TYPE_CONSTANT_COUNT - 1], IR_TYPE_VOID);
    EXPECT_EQ(ir_type_constants[IR_TYPE_CONSTANT_COUNT - 2], IR_TYPE_VARARGS);
    EXPECT_TRUE(seen.count(IR_TYPE_BOOL32) && seen.count(IR_TYPE_INT32X4));
    EXPECT_FALSE(seen.count(ir_type_make(IR_KIND_FLOAT, 0, 1))) << "no 8-bit floats";
}

TEST(IrOpcodes, NamesAreUniqueAndAnchoredAtKnownNumbers)
{
    std::set<std::string> names;
    // Each name goes into a std::string, which must not be built from a null pointer, so every
    // number below IR_OPCODE_COUNT needs a name. Number 314 has none, so the count can't go beyond
    // 314 without breaking this loop.
    for (uint32_t op = 0; op < IR_OPCODE_COUNT; ++op)
        names.insert(ir_opcode_name(op));
    EXPECT_EQ(names.size(), (size_t)IR_OPCODE_COUNT);
    EXPECT_STREQ(ir_opcode_name(IR_OP_ADD), "ADD");
    // Literal numbers are used on purpose here: an opcode inserted in the middle would keep all
    // names unique, yet shift these entries and fail.
    EXPECT_STREQ(ir_opcode_name(71), "PHI");
    EXPECT_STREQ(ir_opcode_name(250), "LOAD");
    EXPECT_STREQ(ir_opcode_name(313), "GRAPH_BOUNDARY");
    EXPECT_EQ(ir_opcode_name(314), nullptr);
    EXPECT_EQ(IR_OP_MEMCPY, 251u);
}

TEST(IrOpcodes, ClassesMatchTheirLists)
{
    // A predicate paired with the full list of opcodes it must accept. Anything left out of the
    // list is expected to be rejected.
    struct Case {
        const char *what;
        int32_t (*test)(uint32_t);
        std::vector<uint32_t> members;
    };
    const Case cases[] = {
        {"comparison", ir_op_is_comparison,
         {IR_OP_BCMP, IR_OP_BCMP_ALL, IR_OP_BCMP_ALL_2H, IR_OP_BCMP_ANY, IR_OP_BCMP_ANY_2H, IR_OP_FCMP,
          IR_OP_FCMP_ALL, IR_OP_FCMP_ALL_2H, IR_OP_FCMP_ANY, IR_OP_FCMP_ANY_2H, IR_OP_ICMP, IR_OP_ICMP_ALL,
          IR_OP_ICMP_ALL_2H, IR_OP_ICMP_ANY, IR_OP_ICMP_ANY_2H}},
        {"float conversion", ir_op_is_float_conversion,
         {IR_OP_BTOFP, IR_OP_FPTOB, IR_OP_FPTOSI, IR_OP_FPTOUI, IR_OP_FPTRUNC, IR_OP_SITOFP, IR_OP_UITOFP}},
        {"texture", ir_op_is_texture,
         {IR_OP_TEX_DELTA, IR_OP_TEX_GRDESC, IR_OP_TEX_GRDESC_DER, IR_OP_TEX_TEX, IR_OP_TEX_TEX_GRD,
          IR_OP_TEX_TEX_INDEX, IR_OP_TEX_MOV_TEX}},
        {"load", ir_op_is_load,
         {IR_OP_FLOAD, IR_OP_FLOAD_EI, IR_OP_LOAD, IR_OP_SLOAD, IR_OP_SLOAD_EI, IR_OP_ULOAD, IR_OP_ULOAD_EI,
          IR_OP_ALOAD, IR_OP_ALOAD_EI, IR_OP_VOLATILE_LOAD}},
        {"store any", ir_op_is_store_any, {IR_OP_STORE, IR_OP_VOLATILE_STORE}},
        {"tilebuffer store", ir_op_is_tilebuffer_store, {IR_OP_ST_TILEBUFFER, IR_OP_ST_TILEBUFFER_RAW}},
        {"atomic", ir_op_is_atomic,
         {IR_OP_ATOMIC_ADD, IR_OP_ATOMIC_AND, IR_OP_ATOMIC_CMPXCHG, IR_OP_ATOMIC_DEC, IR_OP_ATOMIC_INC,
          IR_OP_ATOMIC_OR, IR_OP_ATOMIC_SMAX, IR_OP_ATOMIC_SMIN, IR_OP_ATOMIC_SUB, IR_OP_ATOMIC_UMAX,
          IR_OP_ATOMIC_UMIN, IR_OP_ATOMIC_XCHG, IR_OP_ATOMIC_XOR}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::set<uint32_t> members(c.members.begin(), c.members.end());
        // Walking the whole opcode range checks both directions, a listed opcode that is refused
        // and an unlisted one that is accepted. Both sides are reduced to a bool, so a predicate
        // may return any non-zero value here.
        for (uint32_t op = 0; op < IR_OPCODE_COUNT; ++op)
            EXPECT_EQ(c.test(op) != 0, members.count(op) != 0) << ir_opcode_name(op);
    }
}

TEST(IrOpcodes, RangesAndExceptions)
{
    int arith = 0, conversions = 0, memory = 0, pinned = 0;
    for (uint32_t op = 0; op < IR_OPCODE_COUNT; ++op) {
        // The results are added up as they are, so the totals below hold only if these predicates
        // return exactly 1 for a match. The pinned count uses a negation and doesn't depend on
        // that.
        arith += ir_op_is_basic_arith(op);
        conversions += ir_op_is_conversion(op);
        memory += ir_op_is_memory_access(op);
        pinned += !ir_op_is_movable(op);
    }
    EXPECT_EQ(arith, 14);
    EXPECT_EQ(conversions, 20);
    EXPECT_EQ(memory, 52 - 3);
    EXPECT_EQ(pinned, 10);
    // Totals alone would miss one opcode swapped for another, so the cases at the edges are named.
    // FPEXT is a conversion but not a float conversion, and LEA counts as reading memory although
    // it is not a memory access.
    EXPECT_FALSE(ir_op_is_comparison(IR_OP_CL_ALL));
    EXPECT_TRUE(ir_op_is_conversion(IR_OP_FPEXT));
    EXPECT_FALSE(ir_op_is_float_conversion(IR_OP_FPEXT));
    EXPECT_FALSE(ir_op_is_conversion(IR_OP_BITCAST));
    EXPECT_TRUE(ir_op_is_memory_access(IR_OP_MEMCPY));
    EXPECT_FALSE(ir_op_is_memory_access(IR_OP_LEA));
    EXPECT_TRUE(ir_op_reads_memory(IR_OP_LEA));
    EXPECT_TRUE(ir_op_writes_memory(IR_OP_ATOMIC_XCHG) && ir_op_reads_memory(IR_OP_ATOMIC_XCHG));
    EXPECT_FALSE(ir_op_is_movable(IR_OP_CALL));
    EXPECT_TRUE(ir_op_is_movable(IR_OP_STORE));
}

TEST(CompilerOptions, DefaultsSlotsAndHardwareId)
{
    // The options and the target are both created from this pool, so neither may be used after the
    // pool_release at the end.
    TestRoot r;
    mem_pool pool;
    ASSERT_TRUE(pool_init(&pool, 0, &r.root));
    compiler_options *o = compiler_options_create(&pool);
    ASSERT_NE(o, nullptr);
    const uint32_t defaults[] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 0, 0, 0, 0};
    for (uint32_t slot = 0; slot < 15; ++slot)
        EXPECT_EQ(compiler_options_get(o, slot), defaults[slot]) << slot;
    // Slot 0 and the first slot past the end, 15, are refused with 0, and the value in slot 0
    // stays as it was. Slot 14 is the last one that can be set.
    EXPECT_EQ(compiler_options_set(o, 0, 5), 0);
    EXPECT_EQ(compiler_options_set(o, 15, 5), 0);
    EXPECT_EQ(compiler_options_get(o, 0), 0u);
    EXPECT_EQ(compiler_options_set(o, 14, 7), 1);
    EXPECT_EQ(compiler_options_get(o, 14), 7u);
    // An id of 0 reads back as 0x80200. A non-zero id is returned through slot 0, so that slot
    // changes through this call even though compiler_options_set refuses it.
    compiler_options_set_hw_id(o, 0);
    EXPECT_EQ(compiler_options_hw_id(o), 0x80200u);
    compiler_options_set_hw_id(o, 0x60100);
    EXPECT_EQ(compiler_options_get(o, 0), 0x60100u);

    // The id must be set on the options before this point, since the target is expected to report
    // 0x60100 from them.
    ir_target *t = ir_target_create(&pool, IR_STAGE_GEOMETRY, o);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->stage, 7u);
    EXPECT_EQ(t->flags, 1u);
    // Joining the three words with OR gives 0 only when each of them is 0.
    EXPECT_EQ(t->switch_words[0] | t->switch_words[1] | t->mrt_flag, 0u);
    EXPECT_EQ(ir_target_hw_id(t), 0x60100u);
    pool_release(&pool);
}

// The hardware tables as a list of rows of ids with their issue and
// feature numbers.
struct HwRow {
    // All ids in a row share the same issues and features. The numbers in both lists are also used
    // as bit positions in a 32-bit mask, so they must stay below 32.
    std::vector<uint32_t> ids;
    std::vector<uint32_t> issues;
    std::vector<uint32_t> features;
};

const std::vector<HwRow> &hw_rows()
{
    // Built on the first call and shared by later ones. An id belongs in one row only, because the
    // test below counts distinct ids.
    static const std::vector<HwRow> rows = {
        {{0x20000}, {1, 7, 9, 11, 12, 13, 14, 16}, {5, 12, 13}},
        {{0x20001}, {1, 7, 11, 12, 13, 14, 16, 17}, {5, 12, 13, 23}},
        {{0x2ffff}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, {12, 13}},
        {{0x40001}, {1, 11, 12, 13, 14, 16, 17}, {5, 9, 12, 13, 23}},
        {{0x40100, 0x40101}, {1, 11, 14, 16, 17}, {5, 9, 12, 13, 23}},
        {{0x70000, 0x70100, 0x70101}, {1, 11, 14, 16, 17}, {3, 7, 9, 11, 14, 20, 23}},
        {{0x60000, 0x60001, 0x60002, 0x60003, 0x6fffe},
         {14, 16, 17},
         {0, 1, 2, 4, 5, 7, 8, 9, 10, 12, 13, 16, 17, 21, 23}},
        {{0x60100}, {14, 16, 17}, {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 12, 13, 16, 17, 21, 23}},
        {{0x80001, 0x80002, 0x90002},
         {14, 16, 17},
         {0, 1, 2, 4, 6, 7, 8, 9, 10, 12, 13, 16, 17, 18, 19, 21, 22, 23}},
        {{0x80100, 0x80200, 0x90100, 0x90200},
         {14, 17},
         {0, 1, 2, 4, 6, 7, 8, 9, 10, 12, 13, 16, 17, 18, 19, 21, 22, 23}},
        {{0xa0000, 0xa0001, 0xa0100, 0xb0001, 0xb0100},
         {14, 16, 17},
         {0, 1, 2, 3, 4, 7, 8, 9, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23}},
    };
    return rows;
}

TEST(HardwareTables, EveryKnownIdAnswersItsRow)
{
    std::set<uint32_t> ids;
    for (const HwRow &row : hw_rows()) {
        std::set<uint32_t> issues(row.issues.begin(), row.issues.end());
        std::set<uint32_t> features(row.features.begin(), row.features.end());
        for (uint32_t id : row.ids) {
            SCOPED_TRACE(testing::Message() << std::hex << "hw id 0x" << id);
            ids.insert(id);
            EXPECT_TRUE(hw_id_is_known(id));
            // Running to 40 goes past the mask width on purpose. Numbers 32 to 39 must answer 0
            // and not wrap round: for id 0x20000, issue 33 must not be answered as issue 1.
            for (uint32_t n = 0; n < 40; ++n) {
                // A set count is 0 or 1, so the lookups must return exactly 1 for a hit, not just
                // any non-zero value.
                EXPECT_EQ(hw_has_issue(id, n), (int32_t)issues.count(n)) << "issue " << std::dec << n;
                EXPECT_EQ(hw_has_feature(id, n), (int32_t)features.count(n)) << "feature " << std::dec << n;
            }
            // The masks are rebuilt from the lists and compared whole, so a stray bit fails too.
            // Issues 14, 16 and 17 give 0x4000 + 0x10000 + 0x20000 = 0x34000.
            uint32_t issue_bits = 0, feature_bits = 0;
            for (uint32_t n : issues)
                issue_bits |= 1u << n;
            for (uint32_t n : features)
                feature_bits |= 1u << n;
            EXPECT_EQ(issue_bits, hw_issue_bits(id));
            EXPECT_EQ(feature_bits, hw_feature_bits(id));
        }
    }
    // The rows hold 27 ids, so an id repeated in two rows would make the set smaller and fail
    // here.
    EXPECT_EQ(ids.size(), 27u);
    // This is the reverse direction: a core added to hw_known_cores without a row in hw_rows
    // fails.
    for (const hw_core_info &core : hw_known_cores)
        EXPECT_TRUE(ids.count(core.hw_id)) << std::hex << core.hw_id;
}

TEST(HardwareTables, UnknownIdsHaveNothing)
{
    // Several of these are near misses: 0x80201 follows a known id, 0x2fffe precedes one, and
    // 0x1080200 is 0x80200 with a higher bit set, which catches a lookup that ignores the top
    // bits. Zero is unknown here, although the options turn it into 0x80200.
    const uint32_t unknown[] = {0, 0x80201, 0x80300, 0x2fffe, 0x30000, 0xc0000, 0xffffffff, 0x1080200};
    for (uint32_t id : unknown) {
        EXPECT_FALSE(hw_id_is_known(id)) << std::hex << id;
        for (uint32_t n = 0; n < 32; ++n) {
            EXPECT_EQ(hw_has_issue(id, n), 0);
            EXPECT_EQ(hw_has_feature(id, n), 0);
        }
        EXPECT_EQ(0u, hw_issue_bits(id)) << std::hex << id;
        EXPECT_EQ(0u, hw_feature_bits(id)) << std::hex << id;
    }
}

TEST(HardwareTables, CoreNamesAndRevisions)
{
    // Name and revision are joined before counting, so one core in two revisions counts twice,
    // while a repeated pair would bring the total below 27.
    std::set<std::string> seen;
    for (const hw_core_info &core : hw_known_cores)
        seen.insert(std::string(core.core) + " " + core.revision);
    EXPECT_EQ(seen.size(), 27u);
    EXPECT_TRUE(seen.count("Vorn-K110 r0p0_15dev0"));
    EXPECT_TRUE(seen.count("Vorn-K340 r0p1_50rel0"));
    EXPECT_TRUE(seen.count("Vorn-K590 r2p0"));
    EXPECT_TRUE(seen.count("Vorn-K540 r1p0"));
}

} // namespace
