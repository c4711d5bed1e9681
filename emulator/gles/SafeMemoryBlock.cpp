/*
 * Implements the owned buffer on top of malloc and free; the other constructors and both
 * assignments build on the sized constructor and swap, so length and pointer change together.
 */
#include "gles/SafeMemoryBlock.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

SafeMemoryBlock::SafeMemoryBlock() : m_length(0), m_data(nullptr) {}

SafeMemoryBlock::SafeMemoryBlock(uint64_t size) : m_length(0), m_data(nullptr)
{
    // No allocator can satisfy more than PTRDIFF_MAX; asking would only fail
    // (or, under a sanitizer, abort).
    if (size == 0 || size > static_cast<uint64_t>(PTRDIFF_MAX))
        return;
    m_data = std::malloc(static_cast<size_t>(size));
    if (m_data)
        m_length = size;
}

// The source must hold at least size bytes. With a null source the bytes stay uninitialised.
SafeMemoryBlock::SafeMemoryBlock(uint64_t size, const void* source) : SafeMemoryBlock(size)
{
    if (m_data && source)
        std::memcpy(m_data, source, static_cast<size_t>(size));
}

SafeMemoryBlock::SafeMemoryBlock(const SafeMemoryBlock& other) : SafeMemoryBlock(other.m_length, other.m_data) {}

SafeMemoryBlock::SafeMemoryBlock(SafeMemoryBlock&& other) noexcept : m_length(other.m_length), m_data(other.m_data)
{
    other.m_length = 0;
    other.m_data = nullptr;
}

SafeMemoryBlock& SafeMemoryBlock::operator=(const SafeMemoryBlock& other)
{
    // The copy is made first, so self-assignment works; a failed allocation leaves this block
    // empty. The old buffer is freed with the local.
    SafeMemoryBlock copy(other);
    swap(*this, copy);
    return *this;
}

SafeMemoryBlock& SafeMemoryBlock::operator=(SafeMemoryBlock&& other) noexcept
{
    // The old buffer moves into other and lives until other is destroyed or reassigned.
    swap(*this, other);
    return *this;
}

SafeMemoryBlock::~SafeMemoryBlock()
{
    std::free(m_data);
}

void SafeMemoryBlock::swap(SafeMemoryBlock& a, SafeMemoryBlock& b) noexcept
{
    std::swap(a.m_length, b.m_length);
    std::swap(a.m_data, b.m_data);
}

void SafeMemoryBlock::release()
{
    std::free(m_data);
    m_data = nullptr;
    m_length = 0;
}

// Ownership passes to the caller, who must release the pointer with std::free.
void* SafeMemoryBlock::unlock()
{
    void* p = m_data;
    m_data = nullptr;
    m_length = 0;
    return p;
}

void SafeMemoryBlock::fill(unsigned char value)
{
    if (m_data)
        std::memset(m_data, value, static_cast<size_t>(m_length));
}
