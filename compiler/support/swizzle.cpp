/*
 * Builds, combines and queries 16-byte lane masks, where byte i names the component that lane i
 * reads. Builders write the whole mask through an out pointer, so no lane keeps an old value.
 * Queries take the mask by value and mostly skip unused lanes. The count, emptiness and lane-bit
 * queries load the mask as two 64-bit words and test eight lanes at once; the others walk the
 * lanes.
 */
#include "support/swizzle.h"

#include <cstring>

namespace {

bool used(uint8_t lane)
{
    return lane != SWIZZLE_UNUSED;
}

// The lanes eight at a time: bit 7 of each byte set where that lane is
// used (not 255). The sum stays inside each byte, so no lane spills into
// the next; the lane questions below are asked per node by every pass.
uint64_t used_lanes_high_bits(uint64_t lanes)
{
    // Complementing turns 255 into 0 and leaves other values non-zero. Adding 0x7F then carries
    // into bit 7 if a low bit is set, and OR-ing t covers bit 7 itself. Lane 3: 0xFC gives 0x7C +
    // 0x7F = 0xFB, bit set; lane 255: 0 + 0x7F, bit clear.
    const uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    uint64_t t = ~lanes;
    return (((t & low7) + low7) | t) & ~low7;
}

void lane_words(const swizzle_mask &mask, uint64_t *low, uint64_t *high)
{
    // memcpy puts no alignment demand on the byte array.
    memcpy(low, mask.lanes, 8);
    memcpy(high, mask.lanes + 8, 8);
}

// One bit per byte (bit 7 of byte k) gathered into bit k.
uint32_t gather_byte_bits(uint64_t high_bits)
{
    // The multiplier moves bit 8k to bit 56 + k and no two partial products meet, so nothing
    // carries. Bytes 0 and 2 set give 5.
    return (uint32_t)(((high_bits >> 7) * 0x0102040810204080ull) >> 56);
}

// Number of bytes with bit 7 set.
uint32_t count_byte_bits(uint64_t high_bits)
{
    // The product's top byte is the sum of all eight bytes, at most 8, so it cannot overflow.
    return (uint32_t)(((high_bits >> 7) * 0x0101010101010101ull) >> 56);
}

} // namespace

void swizzle_fill_unused(swizzle_mask *out)
{
    memset(out->lanes, SWIZZLE_UNUSED, SWIZZLE_LANES);
}

void swizzle_single(swizzle_mask *out, uint32_t component)
{
    swizzle_fill_unused(out);
    out->lanes[0] = (uint8_t)component;
}

// start 4, n 3 gives 4, 5, 6 and then unused lanes.
void swizzle_sequence(swizzle_mask *out, uint32_t start, uint32_t n)
{
    swizzle_fill_unused(out);
    for (uint32_t i = 0; i < n && i < SWIZZLE_LANES; ++i)
        out->lanes[i] = (uint8_t)(start + i);
}

// n 2, width 4 gives 0, 1, 0, 0 and then unused: the padding lanes read component 0.
void swizzle_identity_padded(swizzle_mask *out, uint32_t n, uint32_t width)
{
    for (uint32_t i = 0; i < SWIZZLE_LANES; ++i)
        out->lanes[i] = i < n ? (uint8_t)i : i < width ? 0 : (uint8_t)SWIZZLE_UNUSED;
}

void swizzle_used_lanes_identity(swizzle_mask *out, swizzle_mask mask)
{
    for (uint32_t i = 0; i < SWIZZLE_LANES; ++i)
        out->lanes[i] = used(mask.lanes[i]) ? (uint8_t)i : (uint8_t)SWIZZLE_UNUSED;
}

// Bits 16 and up are ignored.
void swizzle_from_lane_bits(swizzle_mask *out, uint32_t bits)
{
    for (uint32_t i = 0; i < SWIZZLE_LANES; ++i)
        out->lanes[i] = (bits >> i) & 1 ? (uint8_t)i : (uint8_t)SWIZZLE_UNUSED;
}

void swizzle_lanes_reading(swizzle_mask *out, swizzle_mask mask, uint32_t component)
{
    for (uint32_t i = 0; i < SWIZZLE_LANES; ++i)
        out->lanes[i] = mask.lanes[i] == component ? (uint8_t)i : (uint8_t)SWIZZLE_UNUSED;
}

void swizzle_copy(swizzle_mask *out, swizzle_mask mask)
{
    *out = mask;
}

// Lane i of the result is first[second[i]]: first 3, 1 and second 1, 0 give 1, 3. A pick of 16 or
// more becomes unused instead of indexing past the array.
swizzle_mask swizzle_compose(swizzle_mask first, swizzle_mask second)
{
    swizzle_mask result;
    for (uint32_t i = 0; i < SWIZZLE_LANES; ++i) {
        uint8_t pick = second.lanes[i];
        result.lanes[i] = used(pick) && pick < SWIZZLE_LANES ? first.lanes[pick] : (uint8_t)SWIZZLE_UNUSED;
    }
    return result;
}

// If lane 0 reads 2, lane 2 of the result reads 0. When several lanes read one component, the
// highest lane wins.
void swizzle_invert(swizzle_mask *mask)
{
    swizzle_mask inverted;
    swizzle_fill_unused(&inverted);
    for (uint32_t i = 0; i < SWIZZLE_LANES; ++i) {
        uint8_t c = mask->lanes[i];
        if (used(c) && c < SWIZZLE_LANES)
            inverted.lanes[c] = (uint8_t)i;
    }
    *mask = inverted;
}

// Returns the component read by the first used lane in [from, to), not the lane's index, or -1.
int32_t swizzle_next_used(swizzle_mask mask, int32_t from, int32_t to)
{
    if (from < 0)
        from = 0;
    for (int32_t i = from; i < to && i < SWIZZLE_LANES; ++i)
        if (used(mask.lanes[i]))
            return mask.lanes[i];
    return -1;
}

int32_t swizzle_max_component(swizzle_mask mask)
{
    int32_t best = -1;
    for (uint32_t i = 0; i < SWIZZLE_LANES; ++i) {
        // As a signed byte 255 is -1, so unused lanes never beat the start value and an empty mask
        // gives -1.
        int32_t v = (int8_t)mask.lanes[i];
        if (v > best)
            best = v;
    }
    return best;
}

uint32_t swizzle_used_count(swizzle_mask mask)
{
    uint64_t low, high;
    lane_words(mask, &low, &high);
    return count_byte_bits(used_lanes_high_bits(low)) + count_byte_bits(used_lanes_high_bits(high));
}

int32_t swizzle_is_empty(swizzle_mask mask)
{
    uint64_t low, high;
    lane_words(mask, &low, &high);
    return (used_lanes_high_bits(low) | used_lanes_high_bits(high)) == 0;
}

uint32_t swizzle_lane_bits(swizzle_mask mask)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // Lane k is byte k of its word.
    uint64_t low, high;
    lane_words(mask, &low, &high);
    return gather_byte_bits(used_lanes_high_bits(low)) | gather_byte_bits(used_lanes_high_bits(high)) << 8;
#else
    uint32_t bits = 0;
    for (uint32_t i = 0; i < SWIZZLE_LANES; ++i)
        if (used(mask.lanes[i]))
            bits |= 1u << i;
    return bits;
#endif
}

uint32_t swizzle_component_bits(swizzle_mask mask)
{
    // An unused lane (255) is past 31 too: one test covers both.
    uint32_t bits = 0;
    for (uint32_t i = 0; i < SWIZZLE_LANES; ++i) {
        uint32_t c = mask.lanes[i];
        bits |= (uint32_t)(c < 32) << (c & 31);
    }
    return bits;
}

// Unused lanes are accepted, so an empty mask counts as identity.
int32_t swizzle_is_identity(swizzle_mask mask)
{
    for (uint32_t i = 0; i < SWIZZLE_LANES; ++i)
        if (used(mask.lanes[i]) && mask.lanes[i] != i)
            return 0;
    return 1;
}

int32_t swizzle_is_identity_upto(swizzle_mask mask, uint32_t n)
{
    for (uint32_t i = 0; i < n && i < SWIZZLE_LANES; ++i)
        if (used(mask.lanes[i]) && mask.lanes[i] != i)
            return 0;
    return 1;
}

// Unused lanes among the first n fail here, because 255 never equals a lane index.
int32_t swizzle_is_exact_identity_upto(swizzle_mask mask, uint32_t n)
{
    for (uint32_t i = 0; i < n && i < SWIZZLE_LANES; ++i)
        if (mask.lanes[i] != i)
            return 0;
    return 1;
}

int32_t swizzle_equal(swizzle_mask a, swizzle_mask b)
{
    return memcmp(a.lanes, b.lanes, SWIZZLE_LANES) == 0;
}
