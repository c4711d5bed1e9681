#pragma once
#include <cstdint>

namespace gles {

// Usage count of the objects whose host object outlives their name while
// something still binds or attaches them: one for the name, one per binding
// or attachment. The count is guarded by the share group's lock.
class ManualRefcountedObject {
public:
    ManualRefcountedObject() : m_usageCount(1) {}
    virtual ~ManualRefcountedObject() = default;

    virtual void incUsageCount() { ++m_usageCount; }
    // Never goes below 0; returns the new count.
    virtual uint32_t decUsageCount()
    {
        if (m_usageCount > 0) {
            --m_usageCount;
        }
        return m_usageCount;
    }
    virtual bool nolongerInUse() const { return m_usageCount == 0; }

    uint32_t getUsageCount() const { return m_usageCount; }

private:
    uint32_t m_usageCount;
};

} // namespace gles
