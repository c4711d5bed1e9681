#include "simplify/swizzle_legal.h"

#include <cstring>

#include "ir/ir.h"

namespace {

inline bool used(uint8_t lane) { return lane != SWIZZLE_UNUSED; }

uint32_t lane_count(ir_type t)
{
    uint32_t n = ir_type_lanes(t);
    return n > SWIZZLE_LANES ? SWIZZLE_LANES : n;
}

swizzle_mask mask_of(const ir_node *node)
{
    swizzle_mask m;
    memcpy(m.lanes, node->payload.lanes, SWIZZLE_LANES);
    return m;
}

// Rule 2: each result half reads one source half, and lanes i and i+H read
// the same position within their halves.
bool halves_legal(const uint8_t *m, uint32_t half)
{
    int low_side = -1, high_side = -1;
    for (uint32_t i = 0; i < half; ++i) {
        uint8_t g = m[i], h = m[i + half];
        if (used(g) && used(h) && (g & ~half) != (h & ~half))
            return false;
        if (used(g)) {
            int side = (g & half) != 0;
            if (low_side >= 0 && low_side != side)
                return false;
            low_side = side;
        }
        if (used(h)) {
            int side = (h & half) != 0;
            if (high_side >= 0 && high_side != side)
                return false;
            high_side = side;
        }
    }
    return true;
}

// Rule 3: 8-bit lanes move as aligned 16-bit units with one unit pattern
// for both halves.
bool units_legal(const uint8_t *m)
{
    for (uint32_t k = 0; k < 4; ++k) {
        uint8_t a = m[2 * k], b = m[2 * k + 1], c = m[8 + 2 * k], d = m[9 + 2 * k];
        if ((used(a) && (a & 1)) || (used(c) && (c & 1)) || (used(b) && !(b & 1)) || (used(d) && !(d & 1)))
            return false;
        if ((used(a) && used(b) && b != a + 1) || (used(c) && used(d) && d != c + 1))
            return false;
        if ((used(a) && used(d) && (a | 9) != (d | 9)) || (used(b) && used(c) && (b | 9) != (c | 9)))
            return false;
    }
    return true;
}

} // namespace

void swizzle_fill_unused_lanes(swizzle_mask *mask, uint32_t size_class, uint32_t lanes)
{
    uint8_t *m = mask->lanes;
    uint32_t n = lanes > SWIZZLE_LANES ? SWIZZLE_LANES : lanes;
    int32_t c = swizzle_next_used(*mask, 0, (int32_t)n);
    if (c < 0) {
        for (uint32_t i = 0; i < n; ++i)
            m[i] = size_class == 0 ? (uint8_t)(i & 1) : 0;
        return;
    }
    uint32_t d = 8u >> (size_class > 3 ? 3 : size_class);
    int32_t e = -1;
    uint32_t f = 0;
    if (size_class <= 1) {
        e = swizzle_next_used(*mask, (int32_t)d, (int32_t)n);
        if (e >= 0 && ((uint32_t)(e ^ c) & d))
            f = d;
    }
    for (uint32_t i = 0; i < n; ++i) {
        if (used(m[i]))
            continue;
        if (size_class == 0) {
            if (used(m[i ^ 1]))
                m[i] = m[i ^ 1] ^ 1;
            else if (used(m[i ^ 8]))
                m[i] = (uint8_t)(m[i ^ 8] ^ f);
            else if (used(m[i ^ 9]))
                m[i] = (uint8_t)(m[i ^ 9] ^ f ^ 1);
            else
                m[i] = (uint8_t)(c & ~1);
        } else if (size_class == 1) {
            if (used(m[i ^ 4]))
                m[i] = (uint8_t)(m[i ^ 4] ^ f);
            else
                m[i] = (uint8_t)(i < 4 || e < 0 ? c : e);
        } else {
            m[i] = (uint8_t)c;
        }
    }
}

int32_t swizzle_check_legal(swizzle_mask mask, ir_type result, uint32_t source_lanes, int32_t fill,
                            uint32_t *lanes_needed)
{
    if (lanes_needed)
        *lanes_needed = 0;
    uint32_t size = ir_type_size_class(result);
    if (size >= 2)
        return 1;
    uint32_t half = size == 0 ? 8 : 4;
    if (!halves_legal(mask.lanes, half))
        return 0;
    if (size == 0 && !units_legal(mask.lanes))
        return 0;
    if (!fill)
        return 1;
    swizzle_mask filled = mask;
    uint32_t n = lane_count(result);
    swizzle_fill_unused_lanes(&filled, size, n);
    uint32_t needed = 0;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t v = filled.lanes[i];
        if (v < source_lanes)
            continue;
        if (size == 1)
            return 0;
        if (v + 1 > needed)
            needed = v + 1;
    }
    if (needed == 0)
        return 1;
    if (!lanes_needed)
        return 0;
    *lanes_needed = needed;
    return 1;
}

int32_t swizzle_node_mask_is_legal(swizzle_mask mask, const ir_node *node, int32_t fill)
{
    return swizzle_check_legal(mask, node->type, ir_type_lanes(ir_node_operand(node, 0)->type), fill, nullptr);
}

int32_t swizzle_mask_is_legal(swizzle_mask mask, ir_type result, uint32_t source_lanes)
{
    return swizzle_check_legal(mask, result, source_lanes, 1, nullptr);
}

int32_t swizzle_node_is_legal(const ir_node *node)
{
    return swizzle_node_mask_is_legal(mask_of(node), node, 1);
}

int32_t vector_combine_mask_is_legal(swizzle_mask mask, const ir_node *node)
{
    uint32_t n = lane_count(node->type);
    if (ir_type_size_class(node->type) != 0 || n == 1)
        return 1;
    for (uint32_t k = 0; 2 * k + 1 < n; ++k)
        if (mask.lanes[2 * k] != mask.lanes[2 * k + 1])
            return 0;
    return 1;
}

int32_t vector_combine_node_is_legal(const ir_node *node)
{
    return vector_combine_mask_is_legal(mask_of(node), node);
}
