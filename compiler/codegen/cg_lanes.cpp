/*
 * Turns lane maps, 16 entries naming the source lane of each position, into byte masks, rewritten
 * maps and the small codes an instruction can hold. The mask and widening functions delegate to
 * the IR's arithmetic; the packed forms are computed here and return 0 when a map does not fit
 * them. The last group works on plain masks, rescaling or folding them without needing a map.
 */
#include "codegen/cg_lanes.h"

#include "ir/ir.h"
#include "ir/ir_type.h"

// The IR owns the lane-map arithmetic; these adapt it to swizzle_mask.
uint32_t lanes_byte_mask_packed(uint32_t size, swizzle_mask map)
{
    return ir_swizzle_lane_mask_packed(size, map.lanes);
}

uint32_t lanes_byte_mask_read(uint32_t size, swizzle_mask map)
{
    return ir_swizzle_lane_mask(size, map.lanes, 0);
}

uint32_t lanes_byte_mask_pairs(uint32_t size, swizzle_mask map)
{
    return ir_swizzle_lane_mask_pairs(size, map.lanes);
}

// The map arrives by value, so the rewrite in place leaves the caller's map alone.
swizzle_mask lanes_widen(swizzle_mask map)
{
    ir_swizzle_widen(map.lanes);
    return map;
}

swizzle_mask lanes_narrow(swizzle_mask map)
{
    ir_swizzle_narrow(map.lanes);
    return map;
}

swizzle_mask lanes_widen_to(uint32_t size, swizzle_mask map)
{
    swizzle_mask out;
    ir_swizzle_widen_to(size, map.lanes, out.lanes);
    return out;
}

// Returns the lane stored in the map, while lanes_highest_used returns a position: for {unused, 5,
// 6, unused...} this gives 5 and the other gives 2.
int32_t lanes_first_used(swizzle_mask map)
{
    for (uint32_t i = 0; i < 16; ++i)
        if (lane_used(map.lanes[i]))
            return map.lanes[i];
    return -1;
}

int32_t lanes_highest_used(swizzle_mask map)
{
    for (int32_t i = 15; i >= 0; --i)
        if (lane_used(map.lanes[i]))
            return i;
    return -1;
}

uint32_t lane_mask4(uint32_t size, swizzle_mask lanes)
{
    uint32_t packed = lanes_byte_mask_packed(size, lanes);
    uint32_t out = 0;
    for (uint32_t i = 0; i < 4; ++i)
        if (packed & (7u << (4 * i)))
            out |= 1u << i;
    return out;
}

// One bit per halfword of the register: 32-bit lanes 0 and 2 pack to byte mask 0x0F0F, which
// becomes 0x33.
uint32_t lane_mask8(uint32_t size, swizzle_mask lanes)
{
    uint32_t packed = lanes_byte_mask_packed(size, lanes);
    uint32_t out = 0;
    for (uint32_t i = 0; i < 8; ++i)
        if (packed & (3u << (2 * i)))
            out |= 1u << i;
    return out;
}

// Packs the first four lanes at two bits each, filling unused ones with the first used lane:
// {unused, 2, 3, unused} is read as 2, 2, 3, 2 and gives 0xBA. A map with none used gives 0, the
// same as all lanes reading 0.
uint32_t swizzle8(swizzle_mask lanes)
{
    int32_t first = -1;
    for (uint32_t i = 0; i < 4 && first < 0; ++i)
        if (lane_used(lanes.lanes[i]))
            first = lanes.lanes[i];
    if (first < 0)
        return 0;
    uint32_t out = 0;
    for (uint32_t i = 0; i < 4; ++i) {
        uint32_t source = lane_used(lanes.lanes[i]) ? lanes.lanes[i] : (uint32_t)first;
        out |= (source & 3u) << (2 * i);
    }
    return out;
}

// Splits eight lanes into two groups of four, each of which must read a single half (lanes 0-3, or
// 4 and up). Lanes 0 to 7 in order give the pair 0, 1 and the positions 0, 1, 2, 3 in both groups;
// a group starting 0, 5 is refused. The outputs are written only on success, and a group with no
// used lane reports 2.
int32_t half_split(swizzle_mask lanes, uint32_t first_group, uint32_t *out_pair, swizzle_mask *out_lanes)
{
    swizzle_mask positions;
    swizzle_fill_unused(&positions);
    // The group flag picks lanes 0-7 or lanes 8-15.
    uint32_t base = first_group ? 8 : 0;
    uint32_t halves[2] = {2, 2};
    for (uint32_t g = 0; g < 2; ++g) {
        for (uint32_t i = 0; i < 4; ++i) {
            uint8_t v = lanes.lanes[base + 4 * g + i];
            if (!lane_used(v))
                continue;
            uint32_t half = v < 4 ? 0 : 1;
            if (halves[g] == 2)
                halves[g] = half;
            else if (halves[g] != half)
                return 0;
        }
    }
    for (uint32_t i = 0; i < 4; ++i) {
        uint8_t a = lanes.lanes[base + i];
        uint8_t b = lanes.lanes[base + 4 + i];
        // Both groups share one set of positions, so where both use a lane they must agree within
        // their halves.
        if (lane_used(a) && lane_used(b) && (a & 3) != (b & 3))
            return 0;
        uint8_t p = lane_used(a) ? (uint8_t)(a & 3) : lane_used(b) ? (uint8_t)(b & 3) : (uint8_t)SWIZZLE_UNUSED;
        positions.lanes[i] = p;
        positions.lanes[4 + i] = p;
    }
    out_pair[0] = halves[0];
    out_pair[1] = halves[1];
    *out_lanes = positions;
    return 1;
}

// Code 4 means that the used lanes all lie below the limit, 5 that they all lie at or above it. A
// map with no used lane gets 4; a mix fails and leaves `out_code` unwritten.
int32_t narrow_half(swizzle_mask lanes, uint32_t operand_size, uint32_t *out_code)
{
    uint32_t limit = ir_size_class_max_lanes(operand_size + 1);
    uint32_t low = 0, high = 0;
    for (uint32_t i = 0; i < 16; ++i) {
        if (!lane_used(lanes.lanes[i]))
            continue;
        if (lanes.lanes[i] < limit)
            low = 1;
        else
            high = 1;
    }
    if (low && high)
        return 0;
    *out_code = high ? 5 : 4;
    return 1;
}

uint32_t lane_mask_resize(uint32_t mask, uint32_t from_size, uint32_t to_size)
{
    // Each step up keeps a bit for every pair of bits that has one set, each
    // step down doubles every bit of the low byte: shifts and masks instead of
    // a walk of the lanes.
    while (from_size < to_size) {
        // Each pair's OR lands on its even bit, and the following shifts close the gaps: 0x0F
        // becomes 0x05, then 0x03.
        uint32_t x = (mask | mask >> 1) & 0x55555555u;
        x = (x | x >> 1) & 0x33333333u;
        x = (x | x >> 2) & 0x0F0F0F0Fu;
        x = (x | x >> 4) & 0x00FF00FFu;
        mask = (x | x >> 8) & 0x0000FFFFu;
        ++from_size;
    }
    while (from_size > to_size) {
        // Spreads the eight bits to the even positions, then copies each one up: 0x03 becomes
        // 0x05, then 0x0F. Stepping up and back down can therefore widen a mask, as 0x01 returns
        // as 0x03.
        uint32_t x = mask & 0xFFu;
        x = (x | x << 4) & 0x0F0Fu;
        x = (x | x << 2) & 0x3333u;
        x = (x | x << 1) & 0x5555u;
        mask = x | x << 1;
        --from_size;
    }
    return mask;
}

namespace {

// `group` must divide 16; bits from 16 up are ignored. Mask 0x0130 folds to 0x6 in groups of 4 and
// to 0x3 in groups of 8.
uint32_t fold_groups(uint32_t mask, uint32_t group)
{
    uint32_t out = 0;
    uint32_t ones = (1u << group) - 1u;
    for (uint32_t i = 0; i < 16 / group; ++i)
        if (mask & (ones << (group * i)))
            out |= 1u << i;
    return out;
}

} // namespace

uint32_t lane_mask_16_to_4(uint32_t mask)
{
    return fold_groups(mask, 4);
}

uint32_t lane_mask_16_to_2(uint32_t mask)
{
    return fold_groups(mask, 8);
}

