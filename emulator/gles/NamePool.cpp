/*
 * Draws runs of consecutive names from one locked counter, whatever the target; the target appears
 * in the error log alone.
 */
#include "gles/NamePool.h"

#include "gles/LoggingManager.h"
#include "platform/CriticalSection.h"

namespace gles {

class NamePool::Impl {
public:
    platform::CriticalSection lock;
    GLuint nextName = 1;
};

NamePool::NamePool() : m_impl(new Impl()) {}

NamePool::~NamePool() = default;

SuccessFail NamePool::get(PoolTarget target, uint32_t count, GLuint* output)
{
    // Checked before the lock, so a rejected call uses up no names.
    if (count == 0 || output == nullptr) {
        VORN_ERROR(LOG_GLES, "GLES: (%s %i) Invalid input arguments! [target=%d, output=%p amount=%d]", __FUNCTION__,
                   __LINE__, static_cast<int>(target), static_cast<void*>(output), static_cast<int>(count));
        return FAIL;
    }
    // glGenTransformFeedbacks draws without the share group's lock, so the
    // pool guards its counter itself.
    platform::CriticalSection::Lock lock(m_impl->lock);
    // On a fresh pool a count of 3 writes 1, 2, 3.
    for (uint32_t i = 0; i < count; ++i) {
        output[i] = m_impl->nextName++;
    }
    return SUCCESS;
}

} // namespace gles
