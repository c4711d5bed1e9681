#pragma once
#include "gles/GLESTypes.h"

#include <cstdint>
#include <memory>

namespace gles {

enum SuccessFail : int32_t {
    FAIL = 0,
    SUCCESS = 1,
};

// Hands out unique 32-bit names of a share group, from 1 upwards, never
// reused. All targets draw from one counter so that transform feedback names
// and texture ids never coincide.
class NamePool {
public:
    enum PoolTarget : int32_t {
        TRANSFORM_FEEDBACK = 0,
        TEXTURE_UNIQUE_ID = 1,
    };

    NamePool();
    ~NamePool();
    NamePool(const NamePool&) = delete;
    NamePool& operator=(const NamePool&) = delete;

    SuccessFail get(PoolTarget target, uint32_t count, GLuint* output);

private:
    class Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace gles
