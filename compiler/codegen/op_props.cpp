#include "codegen/op_props.h"

#include <cstddef>

#include "codegen/cg_instr.h"
#include "codegen/cg_lanes.h"
#include "codegen/emit.h"

namespace {

// Lane-pattern codes standing for values that depend on the size class.
enum : uint8_t {
    LP_SIZE_A = 100,  // 8, 7, 6, 4 by size
    LP_SIZE_B = 101,  // 7, 6, 6, 4 by size
    LP_WIDE = 102,    // 1 for 64-bit, else 0
};

struct format_row {
    int32_t lo, hi;
    uint8_t step;
    uint8_t word_kind;
    uint32_t format;
    uint32_t dest_caps[4];
    uint8_t lane_pattern[6];
    uint8_t slot_units[6];
    uint8_t first_slot;
};

#define CAPS(c) {c, c, c, c}
#define Z6 {0, 0, 0, 0, 0, 0}
#define ALL(v) {v, v, v, v, v, v}

constexpr format_row FORMAT_ROWS[] = {
#define PLAIN_FLOAT(lo, hi) {lo, hi, 1, 1, 2055, CAPS(2055), Z6, Z6, 0}
    PLAIN_FLOAT(-1, 3), PLAIN_FLOAT(5, 5), PLAIN_FLOAT(7, 9), PLAIN_FLOAT(16, 19), PLAIN_FLOAT(32, 32),
    PLAIN_FLOAT(40, 47), PLAIN_FLOAT(52, 55), PLAIN_FLOAT(198, 199),
    {20, 24, 1, 1, 2055, CAPS(2055), ALL(LP_WIDE), Z6, 0},
    {48, 51, 1, 1, 2055, CAPS(2055), Z6, Z6, 1},
    {56, 59, 1, 1, 2055, CAPS(2055), {4, 1, 0, 0, 0, 0}, Z6, 0},
    {252, 252, 1, 1, 2055, CAPS(2055), {4, 1, 0, 0, 0, 0}, Z6, 0},
    {254, 255, 1, 1, 2055, CAPS(2055), {4, 1, 0, 0, 0, 0}, Z6, 0},
    {60, 61, 1, 1, 2055, {2051, 2050, 2051, 2051}, ALL(5), Z6, 0},
    {62, 62, 1, 1, 2055, {2051, 2050, 2051, 2051}, ALL(6), Z6, 0},
    {63, 63, 1, 1, 2055, {2055, 2054, 2055, 2055}, ALL(6), Z6, 0},
    {64, 79, 1, 1, 11, CAPS(11), Z6, Z6, 0},
    {89, 91, 1, 1, 11, CAPS(11), Z6, Z6, 0},
    {96, 105, 1, 1, 11, CAPS(11), Z6, Z6, 0},
    {108, 110, 1, 1, 11, CAPS(11), Z6, Z6, 0},
    {112, 122, 1, 1, 11, CAPS(11), Z6, Z6, 0},
    {124, 125, 1, 1, 11, CAPS(11), Z6, Z6, 0},
    {160, 165, 1, 1, 11, CAPS(11), Z6, Z6, 0},
    {65608, 65615, 1, 1, 11, CAPS(11), Z6, Z6, 0},
    {65636, 65639, 1, 1, 11, CAPS(11), Z6, Z6, 0},
    {65656, 65657, 1, 1, 11, CAPS(11), Z6, Z6, 0},
    {88, 88, 1, 1, 11, CAPS(11), ALL(LP_WIDE), Z6, 0},
    {123, 123, 1, 1, 11, CAPS(11), Z6, Z6, 1},
    {126, 126, 1, 1, 11, CAPS(11), {LP_SIZE_A, 1, 0, 0, 0, 0}, Z6, 0},
    {128, 132, 1, 1, 2055, CAPS(11), Z6, Z6, 0},
    {152, 159, 1, 1, 2055, CAPS(11), Z6, Z6, 0},
    {136, 140, 1, 1, 2055, CAPS(11), ALL(LP_SIZE_B), Z6, 0},
    {144, 148, 1, 1, 2055, CAPS(11), ALL(LP_SIZE_B), Z6, 0},
    {168, 173, 1, 1, 11, CAPS(11), ALL(LP_SIZE_B), Z6, 0},
    {176, 181, 1, 1, 11, CAPS(11), ALL(LP_SIZE_B), Z6, 0},
    {184, 191, 1, 1, 11, CAPS(2055), Z6, Z6, 0},
    {192, 192, 1, 1, 11, CAPS(11), Z6, {0, 0, 8, 0, 0, 0}, 0},
    {193, 193, 1, 1, 11, CAPS(11), {0, 0, 1, 0, 0, 0}, {0, 0, 64, 0, 0, 0}, 0},
    {196, 196, 1, 1, 2055, CAPS(2055), Z6, {0, 0, 8, 0, 0, 0}, 0},
    {197, 197, 1, 1, 2055, CAPS(2055), {0, 0, 1, 0, 0, 0}, {0, 0, 64, 0, 0, 0}, 0},
    {232, 232, 1, 1, 2055, CAPS(2055), {6, 4, 0, 0, 0, 0}, Z6, 0},
    {236, 238, 1, 1, 2055, CAPS(0), ALL(1), Z6, 0},
    {248, 251, 1, 1, 2055, CAPS(0), ALL(1), Z6, 0},
    {253, 253, 1, 1, 2055, CAPS(0), ALL(1), Z6, 0},
    {239, 247, 1, 1, 2055, CAPS(2055), ALL(1), Z6, 0},
    {260, 260, 1, 2, 16385, CAPS(2), {3, 0, 0, 0, 0, 0}, Z6, 0},
    {262, 263, 1, 2, 16385, CAPS(2), {3, 0, 0, 0, 0, 0}, Z6, 0},
    {264, 264, 1, 2, 16385, CAPS(2), {6, 0, 0, 0, 0, 0}, Z6, 0},
    {266, 267, 1, 2, 16385, CAPS(2), {6, 0, 0, 0, 0, 0}, Z6, 0},
    {268, 268, 1, 2, 17, CAPS(8193), {1, 1, 0, 0, 0, 0}, Z6, 0},
    {384, 385, 1, 2, 17, CAPS(8193), {1, 1, 0, 0, 0, 0}, Z6, 0},
    {388, 392, 1, 2, 17, CAPS(8193), {1, 1, 0, 0, 0, 0}, Z6, 0},
    {394, 394, 1, 2, 17, CAPS(8193), {1, 1, 0, 0, 0, 0}, Z6, 0},
    {4480, 4481, 1, 2, 17, CAPS(8193), {1, 1, 0, 0, 0, 0}, Z6, 0},
    {4484, 4488, 1, 2, 17, CAPS(8193), {1, 1, 0, 0, 0, 0}, Z6, 0},
    {269, 269, 1, 2, 1025, CAPS(1025), {1, 4, 6, 0, 0, 0}, Z6, 0},
    {472, 472, 1, 2, 1025, CAPS(1025), {1, 4, 6, 0, 0, 0}, Z6, 0},
    {474, 475, 1, 2, 1025, CAPS(1025), {1, 4, 6, 0, 0, 0}, Z6, 0},
    {4365, 4365, 1, 2, 1025, CAPS(1025), {1, 4, 6, 0, 0, 0}, Z6, 0},
    {4568, 4568, 1, 2, 1025, CAPS(1025), {1, 4, 6, 0, 0, 0}, Z6, 0},
    {4570, 4571, 1, 2, 1025, CAPS(1025), {1, 4, 6, 0, 0, 0}, Z6, 0},
    {270, 270, 1, 2, 1, CAPS(0), ALL(5), Z6, 0},
    {274, 274, 1, 2, 1, CAPS(0), ALL(5), Z6, 0},
    {272, 272, 1, 2, 1, CAPS(2), Z6, Z6, 0},
    {273, 273, 1, 2, 1, CAPS(0), ALL(4), Z6, 0},
    {275, 275, 1, 2, 1, CAPS(0), ALL(6), Z6, 0},
    {320, 354, 2, 2, 17, CAPS(17), {1, 1, 0, 0, 0, 0}, Z6, 0},
    {448, 448, 1, 2, 17, CAPS(17), {1, 1, 0, 0, 0, 0}, Z6, 0},
    {450, 450, 1, 2, 17, CAPS(17), {1, 1, 0, 0, 0, 0}, Z6, 0},
    {4544, 4544, 1, 2, 17, CAPS(17), {1, 1, 0, 0, 0, 0}, Z6, 0},
    {356, 356, 1, 2, 33, CAPS(33), {1, 0, 0, 0, 0, 0}, Z6, 0},
    {358, 358, 1, 2, 33, CAPS(33), {1, 0, 0, 0, 0, 0}, Z6, 0},
#define LS129(lo, hi) {lo, hi, 1, 2, 129, CAPS(8193), {1, 1, 0, 0, 0, 0}, Z6, 0}
    LS129(404, 404), LS129(406, 407), LS129(412, 412), LS129(414, 415), LS129(4500, 4500),
    LS129(4502, 4503), LS129(8596, 8596), LS129(8598, 8599), LS129(12692, 12692), LS129(12694, 12695),
    LS129(16788, 16788), LS129(20884, 20884), LS129(24980, 24980), LS129(29076, 29076),
#define LSVAR(lo, hi) {lo, hi, 1, 2, 131073, CAPS(8193), {1, 1, 0, 0, 0, 0}, Z6, 0}
    LSVAR(408, 408), LSVAR(410, 411), LSVAR(4504, 4504), LSVAR(4506, 4507), LSVAR(16792, 16792),
    LSVAR(20888, 20888),
#define LS513(lo, hi) {lo, hi, 1, 2, 513, CAPS(8193), {1, 1, 0, 0, 0, 0}, Z6, 0}
    LS513(416, 417), LS513(420, 424), LS513(426, 426), LS513(432, 432),
#define LS1025(lo, hi) {lo, hi, 1, 2, 1025, CAPS(8193), {1, 1, 0, 0, 0, 0}, Z6, 0}
    LS1025(436, 436), LS1025(438, 439), LS1025(4532, 4532), LS1025(4534, 4535),
#define LS257(lo, hi) {lo, hi, 1, 2, 257, CAPS(257), {1, 1, 0, 0, 0, 0}, Z6, 0}
    LS257(468, 468), LS257(470, 471), LS257(476, 476), LS257(478, 479), LS257(4564, 4564),
    LS257(4566, 4567), LS257(8660, 8660), LS257(8662, 8663), LS257(12756, 12756), LS257(12758, 12759),
    LS257(16852, 16852), LS257(20948, 20948), LS257(25044, 25044), LS257(29140, 29140),
    {488, 488, 1, 2, 32779, CAPS(1), {1, 1, 1, 1, 0, 0}, Z6, 0},
    {490, 490, 1, 2, 32779, CAPS(1), {1, 1, 1, 1, 0, 0}, Z6, 0},
    {496, 498, 1, 2, 0, CAPS(0), Z6, Z6, 0},
    {522, 522, 1, 4, 1, CAPS(1), Z6, Z6, 0},
    {523, 523, 1, 4, 0, CAPS(0), Z6, Z6, 0},
    {768, 768, 1, 1, 0, CAPS(0), Z6, Z6, 0},
    {770, 776, 1, 1, 0, CAPS(0), ALL(1), Z6, 0},
    {782, 782, 1, 1, 2055, CAPS(2050), ALL(2), Z6, 0},
    {783, 783, 1, 4, 65, CAPS(8257), {1, 1, 6, 1, 5, 6}, Z6, 0},
    {1160, 1164, 1, 1, 2055, CAPS(11), ALL(LP_SIZE_A), Z6, 0},
    {1168, 1172, 1, 1, 2055, CAPS(11), ALL(LP_SIZE_A), Z6, 0},
    {1192, 1197, 1, 1, 11, CAPS(11), ALL(LP_SIZE_A), Z6, 0},
    {1200, 1205, 1, 1, 11, CAPS(11), ALL(LP_SIZE_A), Z6, 0},
    {1256, 1256, 1, 1, 2055, CAPS(2055), {5, 1, 0, 0, 0, 0}, Z6, 0},
    {4280, 4280, 1, 2, 65547, CAPS(8193), {1, 1, 1, 0, 0, 0}, Z6, 0},
    {4282, 4282, 1, 2, 65547, CAPS(8193), {1, 1, 1, 0, 0, 0}, Z6, 0},
    {212852737, 212852737, 1, 4, 1, CAPS(10241), {6, 1, 1, 1, 1, 1}, Z6, 0},
    {212852738, 212852738, 1, 4, 65, CAPS(8257), {1, 1, 6, 1, 1, 1}, Z6, 0},
    {212852739, 212852739, 1, 4, 65, CAPS(8257), {1, 1, 6, 6, 1, 1}, Z6, 0},
    {212852740, 212852742, 1, 4, 65, CAPS(10305), {1, 1, 6, 1, 5, 1}, Z6, 0},
};

bool row_holds(const format_row &row, int32_t opcode)
{
    return opcode >= row.lo && opcode <= row.hi && (opcode - row.lo) % row.step == 0;
}

const format_row *scan_rows(int32_t opcode)
{
    for (const format_row &row : FORMAT_ROWS)
        if (row_holds(row, opcode))
            return &row;
    return nullptr;
}

constexpr uint32_t pattern_value(uint8_t code, uint32_t size)
{
    constexpr uint32_t size_a[4] = {8, 7, 6, 4};
    constexpr uint32_t size_b[4] = {7, 6, 6, 4};
    switch (code) {
    case LP_SIZE_A:
        return size < 4 ? size_a[size] : 6;
    case LP_SIZE_B:
        return size < 4 ? size_b[size] : 4;
    case LP_WIDE:
        return size == 3 ? 1 : 0;
    default:
        return code;
    }
}

// A set of opcodes as ranges with a step; one table per class.
struct op_range {
    int32_t lo, hi;
    uint8_t step;
};

template <size_t N> bool in_ranges(const op_range (&ranges)[N], int32_t opcode)
{
    for (const op_range &r : ranges)
        if (opcode >= r.lo && opcode <= r.hi && (opcode - r.lo) % r.step == 0)
            return true;
    return false;
}

#define R(a, b) {a, b, 1}
#define ONE(a) {a, a, 1}

const op_range UNSIGNED_OPS[] = {
    ONE(73), ONE(75), ONE(77), ONE(79), ONE(97), ONE(99), ONE(101), ONE(103), ONE(105), ONE(109),
    ONE(125), R(162, 163), R(170, 171), R(178, 179), R(188, 191), ONE(65609), ONE(65611), ONE(65613),
    ONE(65615), ONE(65637), ONE(65639),
};

constexpr op_range EFFECT_OPS[] = {
    {320, 358, 2}, R(448, 448), R(450, 450), R(468, 468), R(470, 472), R(474, 476), R(478, 479),
    ONE(488), ONE(490), R(496, 498), ONE(523), ONE(768), R(770, 776), ONE(4488), ONE(4544), ONE(4564),
    R(4566, 4568), R(4570, 4571), ONE(8660), R(8662, 8663), ONE(12756), R(12758, 12759), ONE(16852),
    ONE(20948), ONE(25044), ONE(29140),
};

// Results tied to their lanes: register allocation places them at the
// identity. The power-of-two scaling (63) reads its operand in fixed lanes
// yet writes a vector, so its lanes could not follow another placement.
const op_range EXCLUSIVE_OPS[] = {
    ONE(61), ONE(63), R(236, 238), R(248, 251), ONE(253), ONE(260), R(262, 263), ONE(270), R(272, 275),
    R(1160, 1164), R(1168, 1172), R(1192, 1197), R(1200, 1205),
};

struct unit_row {
    uint32_t scalar;
    uint32_t vector;
    op_range ranges[24];
};

constexpr unit_row UNIT_ROWS[] = {
    {32, 32, {ONE(8), R(72, 79), R(100, 103), R(120, 122), ONE(126), ONE(192), ONE(196)}},
    {96, 32, {R(16, 19), R(52, 55), R(104, 105), R(108, 110), R(124, 125), R(152, 159), R(184, 191),
              R(198, 199), R(65608, 65615), R(65636, 65639), R(65656, 65657)}},
    {152, 136, {R(20, 24)}},
    {8, 8, {ONE(32), R(60, 63), R(89, 91), ONE(782)}},
    {120, 40, {R(40, 47), R(64, 71), R(96, 99), R(112, 119), R(128, 132), R(160, 165), R(777, 779), ONE(781)}},
    {248, 168, {R(48, 51), ONE(123), ONE(780)}},
    {128, 128, {R(56, 59), ONE(232), R(236, 255), ONE(1256)}},
    {24, 8, {ONE(88)}},
    {40, 40, {R(136, 140), R(144, 148), R(168, 173), R(176, 181), R(1160, 1164), R(1168, 1172),
              R(1192, 1197), R(1200, 1205)}},
    {48, 32, {ONE(193)}},
    {1, 1, {R(522, 523), ONE(783), R(212852737, 212852742)}},
    {256, 256, {ONE(768), R(770, 776)}},
};

// The row scans' answers for the common opcodes, worked out at compile
// time: a row's first match is where a scan stops, so rows are laid in from
// the last to the first. Opcodes outside the window take the scans; the
// window takes in the first family of variant accesses (4480-4571), which
// every shader writing an output reaches.
struct opcode_table {
    static constexpr int32_t FIRST = -1, COUNT = 4608;
    enum : uint8_t { EFFECTS = 1 };
    int16_t format_row[COUNT];
    int8_t unit_row[COUNT];
    uint8_t flags[COUNT];
};

template <typename Fill> constexpr void fill_range(int32_t lo, int32_t hi, uint32_t step, Fill fill)
{
    int32_t end = opcode_table::FIRST + opcode_table::COUNT;
    for (int32_t op = lo < opcode_table::FIRST ? opcode_table::FIRST : lo; op <= hi && op < end; ++op)
        if ((op - lo) % (int32_t)step == 0)
            fill(op - opcode_table::FIRST);
}

constexpr opcode_table build_opcode_table()
{
    opcode_table t{};
    for (int32_t i = 0; i < opcode_table::COUNT; ++i) {
        t.format_row[i] = -1;
        t.unit_row[i] = -1;
        t.flags[i] = 0;
    }
    constexpr int32_t formats = (int32_t)(sizeof FORMAT_ROWS / sizeof FORMAT_ROWS[0]);
    for (int32_t r = formats - 1; r >= 0; --r)
        fill_range(FORMAT_ROWS[r].lo, FORMAT_ROWS[r].hi, FORMAT_ROWS[r].step,
                   [&t, r](int32_t i) { t.format_row[i] = (int16_t)r; });
    constexpr int32_t units = (int32_t)(sizeof UNIT_ROWS / sizeof UNIT_ROWS[0]);
    for (int32_t r = units - 1; r >= 0; --r)
        for (const op_range &g : UNIT_ROWS[r].ranges) {
            if (g.step == 0)
                break;
            fill_range(g.lo, g.hi, g.step, [&t, r](int32_t i) { t.unit_row[i] = (int8_t)r; });
        }
    for (const op_range &g : EFFECT_OPS)
        fill_range(g.lo, g.hi, g.step, [&t](int32_t i) { t.flags[i] |= opcode_table::EFFECTS; });
    return t;
}

constexpr opcode_table OPCODE_TABLE = build_opcode_table();

// The table slot of an opcode, or -1 outside the window.
inline int32_t opcode_slot(int32_t opcode)
{
    int32_t i = opcode - opcode_table::FIRST;
    return i >= 0 && i < opcode_table::COUNT ? i : -1;
}

const format_row *find_row(int32_t opcode)
{
    int32_t i = opcode_slot(opcode);
    if (i < 0)
        return scan_rows(opcode);
    int32_t r = OPCODE_TABLE.format_row[i];
    return r < 0 ? nullptr : &FORMAT_ROWS[r];
}

bool unit_row_holds(const unit_row &row, int32_t opcode)
{
    for (const op_range &r : row.ranges) {
        if (r.step == 0)
            break;
        if (opcode >= r.lo && opcode <= r.hi && (opcode - r.lo) % r.step == 0)
            return true;
    }
    return false;
}

bool scalar_capable(const gpu_instr *instr)
{
    if (swizzle_used_count(instr->dest_lanes) > 1)
        return false;
    auto narrowish = [](uint32_t size) { return size == SIZE_16 || size == SIZE_32; };
    if (!narrowish(instr->op_size) || !narrowish(instr->dest_size))
        return false;
    for (const gpu_operand &op : instr->operands)
        if (op.used && !narrowish((uint32_t)op.size))
            return false;
    return true;
}

struct ls_class_row {
    uint32_t cls;
    op_range ranges[28];
};

constexpr ls_class_row LS_CLASS_ROWS[] = {
    {1, {ONE(270), R(273, 275)}},
    {2, {ONE(408), ONE(4504)}},
    {3, {R(410, 411), R(4506, 4507), ONE(16792), ONE(20888)}},
    {4, {{320, 358, 2}}},
    {5, {ONE(412), R(414, 415)}},
    {6, {ONE(448), ONE(450), ONE(468), R(470, 472), R(474, 476), R(478, 479), ONE(488), ONE(490),
         ONE(4544), ONE(4564), R(4566, 4568), R(4570, 4571), ONE(8660), R(8662, 8663), ONE(12756),
         R(12758, 12759), ONE(16852), ONE(20948), ONE(25044), ONE(29140)}},
    {7, {ONE(269), ONE(404), R(406, 407), ONE(436), R(438, 439), ONE(4365), ONE(4500), R(4502, 4503),
         ONE(4532), R(4534, 4535), ONE(8596), R(8598, 8599), ONE(12692), R(12694, 12695), ONE(16788),
         ONE(20884), ONE(24980), ONE(29076)}},
    {8, {R(416, 417), R(420, 424), ONE(426)}},
    {9, {R(384, 385), R(388, 392), ONE(394), R(4480, 4481), R(4484, 4488)}},
};

} // namespace

int32_t op_format_listed(int32_t opcode)
{
    return find_row(opcode) != nullptr;
}

namespace {

constexpr op_format format_of_row(const format_row *row, uint32_t size)
{
    op_format f = {};
    if (!row) {
        f.word_kind = 1;
        f.format = 2055;
        f.dest_caps = 2055;
        return f;
    }
    f.word_kind = row->word_kind;
    f.format = row->format;
    f.dest_caps = row->dest_caps[size < 4 ? size : 3];
    for (uint32_t i = 0; i < 6; ++i) {
        f.lane_pattern[i] = pattern_value(row->lane_pattern[i], size);
        f.slot_units[i] = row->slot_units[i];
    }
    f.first_slot = row->first_slot;
    return f;
}

// Every row's format for each size class, worked out at compile time: a
// size from 4 up reads like 4. The last entry is the default row's.
constexpr uint32_t SIZE_CLASSES = 5;
constexpr uint32_t ROW_COUNT = (uint32_t)(sizeof FORMAT_ROWS / sizeof FORMAT_ROWS[0]);

struct row_formats {
    op_format at[ROW_COUNT + 1][SIZE_CLASSES];
};

constexpr row_formats build_row_formats()
{
    row_formats t{};
    for (uint32_t r = 0; r <= ROW_COUNT; ++r)
        for (uint32_t size = 0; size < SIZE_CLASSES; ++size)
            t.at[r][size] = format_of_row(r < ROW_COUNT ? &FORMAT_ROWS[r] : nullptr, size);
    return t;
}

constexpr row_formats ROW_FORMATS = build_row_formats();

const unit_row *scan_unit_rows(int32_t opcode)
{
    for (const unit_row &row : UNIT_ROWS)
        if (unit_row_holds(row, opcode))
            return &row;
    return nullptr;
}

const unit_row *find_unit_row(int32_t opcode)
{
    int32_t i = opcode_slot(opcode);
    if (i < 0)
        return scan_unit_rows(opcode);
    int32_t r = OPCODE_TABLE.unit_row[i];
    return r < 0 ? nullptr : &UNIT_ROWS[r];
}

uint32_t unit_mask(const gpu_instr *instr, bool by_rows)
{
    int32_t op = instr->opcode;
    if (op == 197) {
        if (!scalar_capable(instr))
            return 32;
        return instr->dest_size == SIZE_32 ? 48 : 32;
    }
    if (const unit_row *row = by_rows ? scan_unit_rows(op) : find_unit_row(op))
        return scalar_capable(instr) ? row->scalar : row->vector;
    const format_row *f = by_rows ? scan_rows(op) : find_row(op);
    if (f && f->word_kind == WORD_KIND_LS)
        return 6;
    return 0;
}

} // namespace

op_format op_format_of(int32_t opcode, uint32_t size)
{
    const format_row *row = find_row(opcode);
    uint32_t r = row ? (uint32_t)(row - FORMAT_ROWS) : ROW_COUNT;
    return ROW_FORMATS.at[r][size < SIZE_CLASSES ? size : SIZE_CLASSES - 1];
}

op_format op_format_of_by_rows(int32_t opcode, uint32_t size)
{
    return format_of_row(scan_rows(opcode), size);
}

uint32_t instr_unit_mask(const gpu_instr *instr)
{
    return unit_mask(instr, false);
}

uint32_t instr_unit_mask_by_rows(const gpu_instr *instr)
{
    return unit_mask(instr, true);
}

uint32_t instr_unit_mask_special(const gpu_instr *instr)
{
    int32_t as;
    switch (instr->opcode) {
    case 777:
    case 779:
        as = 110;
        break;
    case 778:
        as = 88;
        break;
    case 780:
        as = 20;
        break;
    case 781:
        as = 16;
        break;
    default:
        return 0;
    }
    gpu_instr copy = *instr;
    copy.opcode = as;
    return instr_unit_mask(&copy);
}

uint32_t ls_op_class_by_rows(int32_t opcode)
{
    for (const ls_class_row &row : LS_CLASS_ROWS)
        for (const op_range &r : row.ranges) {
            if (r.step == 0)
                break;
            if (opcode >= r.lo && opcode <= r.hi && (opcode - r.lo) % r.step == 0)
                return row.cls;
        }
    return 0;
}

namespace {

constexpr int32_t ls_class_end()
{
    int32_t end = 0;
    for (const ls_class_row &row : LS_CLASS_ROWS)
        for (const op_range &r : row.ranges)
            if (r.step && r.hi + 1 > end)
                end = r.hi + 1;
    return end;
}

// The pairing passes ask the class of every pair of load/store words they
// try, so the rows are flattened into a table by opcode once, by the
// compiler. The first row holding an opcode gives its class, as in a scan.
struct ls_class_table {
    uint8_t cls[ls_class_end()];
    constexpr ls_class_table() : cls{}
    {
        for (int32_t i = (int32_t)(sizeof LS_CLASS_ROWS / sizeof LS_CLASS_ROWS[0]); i-- > 0;)
            for (const op_range &r : LS_CLASS_ROWS[i].ranges) {
                if (r.step == 0)
                    break;
                for (int32_t op = r.lo; op <= r.hi; op += r.step)
                    cls[op] = (uint8_t)LS_CLASS_ROWS[i].cls;
            }
    }
};

constexpr ls_class_table LS_CLASSES{};

} // namespace

uint32_t ls_op_class(const gpu_instr *instr)
{
    int32_t op = instr->opcode;
    return op >= 0 && op < (int32_t)sizeof LS_CLASSES.cls ? LS_CLASSES.cls[op] : 0;
}

int32_t op_is_unsigned_opcode(int32_t opcode)
{
    return in_ranges(UNSIGNED_OPS, opcode);
}

int32_t op_is_unsigned(const gpu_instr *instr)
{
    return op_is_unsigned_opcode(instr->opcode);
}

int32_t op_has_effects(int32_t opcode)
{
    int32_t slot = opcode_slot(opcode);
    if (slot >= 0)
        return (OPCODE_TABLE.flags[slot] & opcode_table::EFFECTS) != 0;
    return in_ranges(EFFECT_OPS, opcode);
}

int32_t op_has_effects_by_rows(int32_t opcode)
{
    return in_ranges(EFFECT_OPS, opcode);
}

int32_t instr_is_dual_unit(const gpu_instr *instr)
{
    int32_t op = instr->opcode;
    return op == 192 || op == 193 || op == 196 || op == 197;
}

int32_t instr_is_move(const gpu_instr *instr)
{
    return instr->opcode == 123 || (instr->opcode >= 48 && instr->opcode <= 51);
}

int32_t instr_writes_exclusive(const gpu_instr *instr)
{
    int32_t op = instr->opcode;
    if (in_ranges(EXCLUSIVE_OPS, op))
        return 1;
    if (op != 264 && op != 266 && op != 267)
        return 0;
    // The first 32 bits alone: one 32-bit lane 0, or 16-bit lanes 0 and 1.
    const swizzle_mask &d = instr->dest_lanes;
    uint32_t bits = swizzle_lane_bits(d);
    bool first_word = (instr->dest_size == SIZE_32 && bits == 1) || (instr->dest_size == SIZE_16 && bits == 3);
    return !first_word;
}

uint32_t instr_port_class(const gpu_instr *instr)
{
    int32_t op = instr->opcode;
    if (instr->op_size == SIZE_64 && (op == 20 || op == 24 || op == 88))
        return 0;
    if ((op >= 56 && op <= 59) || op == 232 || (op >= 236 && op <= 238) || (op >= 245 && op <= 251) ||
        (op >= 253 && op <= 255) || op == 1256)
        return 0;
    uint32_t base = ((op >= 239 && op <= 244) || op == 252) ? 1 : 2;
    uint32_t m = lanes_byte_mask_packed(instr->op_size, instr->dest_lanes);
    bool half_only = (m & 0xFF00) == 0 || (m & 0x00FF) == 0;
    static const op_range SPLIT_OPS[] = {R(60, 62), R(136, 140), R(144, 148), R(168, 173), R(176, 181),
                                         R(1160, 1164), R(1168, 1172), R(1192, 1197), R(1200, 1205)};
    if (in_ranges(SPLIT_OPS, op)) {
        if (instr->op_size >= SIZE_32)
            return 0;
        return half_only ? 1 : 0;
    }
    if ((m & 0xFFF) == 0 || (m & 0xF0FF) == 0 || (m & 0xFF0F) == 0 || (m & 0xFFF0) == 0)
        return base;
    return half_only ? 1 : 0;
}

uint32_t word_port_class(const instruction_word *word)
{
    if (word->kind != WORD_KIND_ARITH)
        return 0;
    const gpu_instr *b = word->slot_branch;
    if (b && !(b->opcode == 770 && b->branch_truth == 0xFFFF))
        return 0;
    uint32_t c = 2;
    const gpu_instr *vector_slots[3] = {word->slot_v0, word->slot_v1, word->slot_lut};
    for (const gpu_instr *i : vector_slots)
        if (i) {
            uint32_t k = instr_port_class(i);
            if (k < c)
                c = k;
        }
    uint32_t bank_a = 0, bank_b = 0;
    const gpu_instr *dests[5] = {word->slot_v0, word->slot_s0, word->slot_v1, word->slot_s1, word->slot_lut};
    for (const gpu_instr *i : dests) {
        if (!i)
            continue;
        if (i->dest_reg == 32 || i->dest_reg == 34)
            ++bank_a;
        if (i->dest_reg == 33 || i->dest_reg == 35)
            ++bank_b;
    }
    if (bank_a >= 2 || bank_b >= 2)
        return 0;
    if (bank_a == 1 || bank_b == 1)
        return c != 0 ? 1 : 0;
    return c;
}

int32_t ls_is_pairable(const emit_ir_access *ir, const gpu_instr *in)
{
    if (in->opcode != 408 && in->opcode != 4504)
        return 0;
    if (in->op_size != SIZE_16 && in->op_size != SIZE_32)
        return 0;
    uint32_t low = (uint32_t)in->operands[1].const_offset & 7;
    if (low & 4)
        return 0;
    if (in->op_size == SIZE_32) {
        int32_t signed3 = (int32_t)(low << 29) >> 29;
        if (signed3 > 1)
            return 0;
    }
    if (((uint32_t)(lanes_highest_used(in->dest_lanes) + 1) << in->op_size) > 8)
        return 0;
    swizzle_mask wide = in->dest_lanes;
    for (uint32_t i = in->dest_size; i > 0; --i)
        wide = lanes_narrow(wide);
    for (uint8_t l : wide.lanes)
        if (lane_used(l) && l > 7)
            return 0;
    const ir_symbol *base = in->operands[0].base_symbol;
    return base && ir->symbol_semantics(base) == 0;
}

int32_t ls_can_pair(const emit_ir_access *ir, const gpu_instr *a, const gpu_instr *b)
{
    return ls_is_pairable(ir, a) && ls_is_pairable(ir, b) && !a->operands[1].used && !b->operands[1].used &&
           (a->operands[1].const_offset >> 3) == (b->operands[1].const_offset >> 3);
}

int32_t ls_pair_allowed(const emit_ir_access *ir, uint32_t features, const gpu_instr *in)
{
    if (features & ((1u << 10) | (1u << 11)))
        return ls_is_pairable(ir, in);
    return 1;
}

namespace {

bool registers_collide(const gpu_instr *a, const gpu_instr *b)
{
    return a->dest_reg != b->dest_reg && ((a->dest_reg ^ b->dest_reg) & 3) == 0 && a->dest_reg <= 23 &&
           b->dest_reg <= 23;
}

} // namespace

int32_t ls_can_share_word(const emit_ir_access *ir, uint32_t features, const gpu_instr *a, const gpu_instr *b,
                          ls_conflict_fn conflict)
{
    if (features & ((1u << 10) | (1u << 11))) {
        if (!ls_can_pair(ir, a, b))
            return 0;
        return a->dest_reg == b->dest_reg || ((a->dest_reg ^ b->dest_reg) & 3) != 0 || a->dest_reg > 23 ||
               b->dest_reg > 23;
    }
    uint32_t ca = ls_op_class(a), cb = ls_op_class(b);
    uint32_t lo = ca < cb ? ca : cb, hi = ca < cb ? cb : ca;
    if ((lo == 1 || lo == 3) && (hi == 1 || hi == 2 || hi == 3))
        return 0;
    if (lo == 2 && (hi == 1 || hi == 3))
        return 0;
    if (hi == 2 && !ls_can_pair(ir, a, b))
        return 0;
    if ((lo == 4 && hi == 4) || (lo == 5 && hi == 5))
        return 0;
    if (registers_collide(a, b))
        return 0;
    return !(conflict && conflict(a, b));
}

void ls_set_special_base(gpu_operand *op, uint32_t base_kind, int32_t flag)
{
    int32_t reg;
    if (base_kind == 6)
        reg = 51;
    else if (base_kind == 5)
        reg = 50;
    else if (base_kind == 8 && flag)
        reg = 48;
    else {
        op->used = 0;
        op->reg = REG_NONE;
        return;
    }
    op->reg = reg;
    op->size = SIZE_64;
    op->used = 1;
    if (base_kind == 6)
        swizzle_single(&op->swizzle, 1);
}
