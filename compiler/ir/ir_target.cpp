/*
 * Answers which known core revision has which issue or feature, and builds the target descriptor
 * that carries stage, options and callback. The per-core questions all go through find_row, which
 * tries the row remembered in g_last_row and falls back to a binary search over kRowsById. That
 * index is computed at compile time from hw_known_cores, so the table can stay in any order. An id
 * without a row gives 0 from every question here.
 */
#include "ir/ir_target.h"

#include <atomic>

#include "support/compiler_options.h"
#include "support/mem_pool.h"

namespace {

constexpr uint32_t bits() { return 0; }
// Sets one bit per argument by recursion down to the empty overload: bits(14, 17) is 0x4000 |
// 0x20000 = 0x24000. Each argument must be below 32.
template <typename... Rest> constexpr uint32_t bits(uint32_t first, Rest... rest)
{
    return (1u << first) | bits(rest...);
}

constexpr uint32_t bit_range(uint32_t from, uint32_t to)
{
    // Both ends are included: bit_range(0, 16) is 0x1ffff. The test for 31 avoids a shift by 32,
    // which is undefined for a 32-bit word.
    return (to >= 31 ? ~0u : ((1u << (to + 1)) - 1)) & ~((1u << from) - 1);
}

// Issues and features per known id.
constexpr uint32_t kIssuesK340Later = bits(14, 16, 17);
constexpr uint32_t kIssuesLate = bits(14, 17);
constexpr uint32_t kIssuesK130 = bits(1, 11, 14, 16, 17);
constexpr uint32_t kFeaturesK130 = bits(5, 9, 12, 13, 23);
constexpr uint32_t kFeaturesK340 = bits(0, 1, 2, 4, 5, 7, 8, 9, 10, 12, 13, 16, 17, 21, 23);
constexpr uint32_t kFeaturesK310 = bits(3, 7, 9, 11, 14, 20, 23);
constexpr uint32_t kFeaturesK590 = bits(0, 1, 2, 4, 6, 7, 8, 9, 10, 12, 13, 16, 17, 18, 19, 21, 22, 23);
constexpr uint32_t kFeaturesK510 = bits(0, 1, 2, 3, 4, 7, 8, 9, 11, 12, 13, 14, 16, 17, 18, 19, 20, 21, 22, 23);

} // namespace

// Rows need not be in id order (0x2ffff stands before 0x20001), but the ids must be unique and the
// row count must match HW_KNOWN_ID_COUNT.
constexpr hw_core_info hw_known_cores[HW_KNOWN_ID_COUNT] = {
    {0x20000, "Vorn-K110", "r0p0", bits(1, 7, 9, 11, 12, 13, 14, 16), bits(5, 12, 13)},
    {0x2ffff, "Vorn-K110", "r0p0_15dev0", bit_range(0, 16), bits(12, 13)},
    {0x20001, "Vorn-K110", "r0p1", bits(1, 7, 11, 12, 13, 14, 16, 17), bits(5, 12, 13, 23)},
    {0x40001, "Vorn-K130", "r0p1", bits(1, 11, 12, 13, 14, 16, 17), kFeaturesK130},
    {0x40100, "Vorn-K130", "r1p0", kIssuesK130, kFeaturesK130},
    {0x40101, "Vorn-K130", "r1p1", kIssuesK130, kFeaturesK130},
    {0x60000, "Vorn-K340", "r0p0", kIssuesK340Later, kFeaturesK340},
    {0x60001, "Vorn-K340", "r0p1", kIssuesK340Later, kFeaturesK340},
    {0x6fffe, "Vorn-K340", "r0p1_50rel0", kIssuesK340Later, kFeaturesK340},
    {0x60002, "Vorn-K340", "r0p2", kIssuesK340Later, kFeaturesK340},
    {0x60003, "Vorn-K340", "r0p3", kIssuesK340Later, kFeaturesK340},
    {0x60100, "Vorn-K340", "r1p0", kIssuesK340Later, kFeaturesK340 | bits(6)},
    {0x70000, "Vorn-K310", "r0p0", kIssuesK130, kFeaturesK310},
    {0x70100, "Vorn-K310", "r1p0", kIssuesK130, kFeaturesK310},
    {0x70101, "Vorn-K310", "r1p1", kIssuesK130, kFeaturesK310},
    {0x80001, "Vorn-K590", "r0p1", kIssuesK340Later, kFeaturesK590},
    {0x80002, "Vorn-K590", "r0p2", kIssuesK340Later, kFeaturesK590},
    {0x80100, "Vorn-K590", "r1p0", kIssuesLate, kFeaturesK590},
    {0x80200, "Vorn-K590", "r2p0", kIssuesLate, kFeaturesK590},
    {0x90002, "Vorn-K570", "r0p2", kIssuesK340Later, kFeaturesK590},
    {0x90100, "Vorn-K570", "r1p0", kIssuesLate, kFeaturesK590},
    {0x90200, "Vorn-K570", "r2p0", kIssuesLate, kFeaturesK590},
    {0xa0000, "Vorn-K510", "r0p0", kIssuesK340Later, kFeaturesK510},
    {0xa0001, "Vorn-K510", "r0p1", kIssuesK340Later, kFeaturesK510},
    {0xa0100, "Vorn-K510", "r1p0", kIssuesK340Later, kFeaturesK510},
    {0xb0001, "Vorn-K540", "r0p1", kIssuesK340Later, kFeaturesK510},
    {0xb0100, "Vorn-K540", "r1p0", kIssuesK340Later, kFeaturesK510},
};

namespace {

// The rows' positions in the order of their ids, made when the library is
// built: the issue and feature questions come many times per compile.
struct row_index {
    // The two arrays run in parallel: row[i] is the table position of hw_id[i]. A byte is enough
    // for 27 rows.
    uint32_t hw_id[HW_KNOWN_ID_COUNT];
    uint8_t row[HW_KNOWN_ID_COUNT];
};

// Insertion sort, since it has to run in a constant expression. When row 2 (0x20001) comes in,
// 0x2ffff moves up one slot and the rows then read 0, 2, 1.
constexpr row_index sorted_rows()
{
    row_index index{};
    for (uint32_t i = 0; i < HW_KNOWN_ID_COUNT; ++i) {
        uint32_t at = i;
        while (at > 0 && index.hw_id[at - 1] > hw_known_cores[i].hw_id) {
            index.hw_id[at] = index.hw_id[at - 1];
            index.row[at] = index.row[at - 1];
            --at;
        }
        index.hw_id[at] = hw_known_cores[i].hw_id;
        index.row[at] = uint8_t(i);
    }
    return index;
}

constexpr row_index kRowsById = sorted_rows();

// The last core found, as its id above its row number plus one: a process
// compiles for one core or few, and a compile asks for its core's sets many
// times. One word, so a thread reads either a whole old answer or a whole
// new one.
std::atomic<uint64_t> g_last_row{0};

// Lower bound search: low ends at the first id not below hw_id, or at the count when all are
// smaller, so the bound is tested before the entry is read.
const hw_core_info *search_row(uint32_t hw_id)
{
    uint32_t low = 0, high = HW_KNOWN_ID_COUNT;
    while (low < high) {
        uint32_t middle = (low + high) / 2;
        if (kRowsById.hw_id[middle] < hw_id)
            low = middle + 1;
        else
            high = middle;
    }
    return low < HW_KNOWN_ID_COUNT && kRowsById.hw_id[low] == hw_id ? &hw_known_cores[kRowsById.row[low]] : nullptr;
}

const hw_core_info *find_row(uint32_t hw_id)
{
    uint64_t last = g_last_row.load(std::memory_order_relaxed);
    // The low half is the row plus one, so the initial zero cannot pass for a hit on id 0.
    if (last >> 32 == hw_id && (last & 0xffffffffu) != 0)
        return &hw_known_cores[(last & 0xffffffffu) - 1];
    const hw_core_info *row = search_row(hw_id);
    // Id 0x60100 in row 11 is stored as 0x000601000000000c. Unknown ids are not remembered and
    // search again each time. Relaxed order is enough because the word points only into constant
    // data.
    if (row)
        g_last_row.store(uint64_t(hw_id) << 32 | uint64_t(row - hw_known_cores + 1), std::memory_order_relaxed);
    return row;
}

} // namespace

ir_target *ir_target_create(mem_pool *pool, uint32_t stage, compiler_options *options)
{
    ir_target *target = (ir_target *)pool_alloc(pool, sizeof(ir_target));
    if (!target)
        return nullptr;
    target->stage = stage;
    target->options = options;
    target->flags = 1;
    target->switch_words[0] = 0;
    target->switch_words[1] = 0;
    target->mrt_flag = 0;
    // The entry is a weak symbol, so its address may be null here.
    target->codegen = codegen_target_entry;
    return target;
}

uint32_t ir_target_hw_id(const ir_target *target)
{
    return compiler_options_hw_id(target->options);
}

int32_t hw_has_issue(uint32_t hw_id, uint32_t issue)
{
    const hw_core_info *row = find_row(hw_id);
    // The range test comes before the shift, because shifting by 32 or more is undefined.
    return row && issue < HW_ISSUE_COUNT && ((row->issues >> issue) & 1u);
}

int32_t hw_has_feature(uint32_t hw_id, uint32_t feature)
{
    const hw_core_info *row = find_row(hw_id);
    return row && feature < HW_FEATURE_COUNT && ((row->features >> feature) & 1u);
}

static_assert(HW_ISSUE_COUNT <= 32 && HW_FEATURE_COUNT <= 32, "a set is one word");

uint32_t hw_issue_bits(uint32_t hw_id)
{
    const hw_core_info *row = find_row(hw_id);
    // The mask keeps the low 18 bits (0x3ffff), in step with the range test in hw_has_issue. The
    // 64-bit shift stays defined even for a count of 32.
    return row ? row->issues & (uint32_t)((1ull << HW_ISSUE_COUNT) - 1) : 0;
}

uint32_t hw_feature_bits(uint32_t hw_id)
{
    const hw_core_info *row = find_row(hw_id);
    return row ? row->features & (uint32_t)((1ull << HW_FEATURE_COUNT) - 1) : 0;
}

int32_t hw_id_is_known(uint32_t hw_id)
{
    return find_row(hw_id) != nullptr;
}
