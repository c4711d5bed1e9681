// Small builders of lane maps and float bit patterns for the tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "support/swizzle.h"

namespace cg_test {

// Lane i reads v[i]; a negative entry leaves the lane unused.
inline swizzle_mask make_lanes(const std::vector<int> &v)
{
    swizzle_mask m;
    swizzle_fill_unused(&m);
    for (size_t i = 0; i < v.size() && i < SWIZZLE_LANES; ++i)
        m.lanes[i] = v[i] < 0 ? SWIZZLE_UNUSED : (uint8_t)v[i];
    return m;
}

inline uint32_t float_bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

inline uint64_t double_bits(double d)
{
    uint64_t u;
    std::memcpy(&u, &d, 8);
    return u;
}

} // namespace cg_test
