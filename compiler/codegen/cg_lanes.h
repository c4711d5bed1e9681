// Lane-map arithmetic of the back end: byte-lane masks of registers,
// rewriting lane maps between element sizes, and the packed lane forms the
// encoder writes.
#pragma once

#include <cstdint>

#include "support/swizzle.h"

inline bool lane_used(uint8_t lane)
{
    return lane < 128;
}

// Bytes of the result register written (lane i at byte offset bytes x i).
uint32_t lanes_byte_mask_packed(uint32_t size, swizzle_mask map);
// Bytes of the operand register read (lane i reads byte offset bytes x map[i]).
uint32_t lanes_byte_mask_read(uint32_t size, swizzle_mask map);
// As the packed mask, 8-bit lanes taken in pairs.
uint32_t lanes_byte_mask_pairs(uint32_t size, swizzle_mask map);

swizzle_mask lanes_widen(swizzle_mask map);
swizzle_mask lanes_narrow(swizzle_mask map);
// The map rewritten over 32-bit elements.
swizzle_mask lanes_widen_to(uint32_t size, swizzle_mask map);
int32_t lanes_first_used(swizzle_mask map);
int32_t lanes_highest_used(swizzle_mask map);

uint32_t lane_mask4(uint32_t size, swizzle_mask lanes);
uint32_t lane_mask8(uint32_t size, swizzle_mask lanes);
uint32_t swizzle8(swizzle_mask lanes);
int32_t half_split(swizzle_mask lanes, uint32_t first_group, uint32_t *out_pair, swizzle_mask *out_lanes);
int32_t narrow_half(swizzle_mask lanes, uint32_t operand_size, uint32_t *out_code);

uint32_t lane_mask_resize(uint32_t mask, uint32_t from_size, uint32_t to_size);
// fold_groups(mask, 2) without its loop, in the header: the register picker
// asks it of every segment of every range it places.
inline uint32_t lane_mask_16_to_8(uint32_t mask)
{
    uint32_t m = (mask | (mask >> 1)) & 0x5555u;
    m = (m | (m >> 1)) & 0x3333u;
    m = (m | (m >> 2)) & 0x0F0Fu;
    return (m | (m >> 4)) & 0x00FFu;
}
uint32_t lane_mask_16_to_4(uint32_t mask);
uint32_t lane_mask_16_to_2(uint32_t mask);
// In the header so that the counts of the scheduler's and allocator's
// inner loops are not calls, and the allocator's tables are built by the
// compiler.
constexpr uint32_t bit_count(uint32_t mask)
{
    // Without a population-count instruction in the target baseline the
    // builtin is a library call, and the scheduler and allocator count bits
    // of every candidate at every step.
    mask = mask - ((mask >> 1) & 0x55555555u);
    mask = (mask & 0x33333333u) + ((mask >> 2) & 0x33333333u);
    return (((mask + (mask >> 4)) & 0x0F0F0F0Fu) * 0x01010101u) >> 24;
}
