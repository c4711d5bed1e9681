// Where the values of VALUES go: vornoc-run's placement, into the model's
// memory.
#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "ir/ir.h"
#include "run_placement.h"

namespace vornoc_sim_values {

using namespace vornoc_values;

struct sim_memory {
  std::map<const ir_symbol*, std::vector<uint8_t>> objects;
  std::map<std::pair<const ir_symbol*, uint64_t>, std::vector<uint8_t>> uniform_buffers;
};

using sim_placer = placer<sim_memory>;

}  // namespace vornoc_sim_values
