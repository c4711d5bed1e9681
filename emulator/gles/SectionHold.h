#pragma once

#include "platform/CriticalSection.h"

namespace gles {

// Holds a critical section without the heap: for paths that run at the
// start of most entry points or once per upload, every frame.
class SectionHold {
public:
    explicit SectionHold(platform::CriticalSection& section) : m_section(section) { m_section.enter(); }
    ~SectionHold() { m_section.leave(); }
    SectionHold(const SectionHold&) = delete;
    SectionHold& operator=(const SectionHold&) = delete;

private:
    platform::CriticalSection& m_section;
};

} // namespace gles
