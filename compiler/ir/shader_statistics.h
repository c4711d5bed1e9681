// Per-entry statistics that the code generator fills and the backend
// result carries, one record per render-target index.
#pragma once

#include <cstdint>

struct shader_statistics {
    int32_t work_registers;
    int32_t uniform_registers;
    int32_t spilling;
    // cycles, shortest path and longest path of the arithmetic, load/store
    // and texture pipes
    float cycles[9];
};
