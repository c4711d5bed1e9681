#pragma once
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace vorn { namespace test {

// A page whose next page is inaccessible: a read past `size` bytes placed
// at its end faults.
class GuardedBytes {
public:
    explicit GuardedBytes(const char* bytes, std::size_t size)
    {
        m_page = sysconf(_SC_PAGESIZE);
        m_base = static_cast<char*>(mmap(nullptr, 2 * m_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        mprotect(m_base + m_page, m_page, PROT_NONE);
        m_data = m_base + m_page - size;
        std::memcpy(m_data, bytes, size);
    }
    ~GuardedBytes() { munmap(m_base, 2 * m_page); }
    char* data() { return m_data; }

private:
    long m_page;
    char* m_base;
    char* m_data;
};

}} // namespace vorn::test
