// Four hardware ids for tests that run on several cores: one with the
// special-register feature, one dual-issue, one with neither, and the
// first known core.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "ir/ir_target.h"

namespace vornoc_test {

inline std::vector<uint32_t> four_cores()
{
    std::vector<uint32_t> out;
    auto take = [&](bool (*want)(uint32_t)) {
        for (const hw_core_info &row : hw_known_cores)
            if (want(row.hw_id) && std::find(out.begin(), out.end(), row.hw_id) == out.end()) {
                out.push_back(row.hw_id);
                return;
            }
    };
    take([](uint32_t hw) { return hw_has_feature(hw, 3) != 0; });
    take([](uint32_t hw) { return hw_has_feature(hw, 20) != 0; });
    take([](uint32_t hw) { return !hw_has_feature(hw, 3) && !hw_has_feature(hw, 20); });
    take([](uint32_t) { return true; });
    return out;
}

} // namespace vornoc_test
