#pragma once
#include <cstddef>
#include <cstdint>

// An owned malloc'ed buffer: either empty (length 0, data null) or owning
// exactly length bytes. Allocation failure gives an empty block, never an
// exception.
class SafeMemoryBlock {
public:
    SafeMemoryBlock();
    explicit SafeMemoryBlock(uint64_t size);
    SafeMemoryBlock(uint64_t size, const void* source);
    SafeMemoryBlock(const SafeMemoryBlock& other);
    SafeMemoryBlock(SafeMemoryBlock&& other) noexcept;
    SafeMemoryBlock& operator=(const SafeMemoryBlock& other);
    SafeMemoryBlock& operator=(SafeMemoryBlock&& other) noexcept;
    ~SafeMemoryBlock();

    static void swap(SafeMemoryBlock& a, SafeMemoryBlock& b) noexcept;

    explicit operator bool() const { return m_data != nullptr; }
    operator void*() const { return m_data; }
    void* getPointer(int64_t offset) const { return static_cast<char*>(m_data) + offset; }
    uint64_t length() const { return m_length; }
    void release();
    void* unlock();
    void fill(unsigned char value);

private:
    uint64_t m_length;
    void* m_data;
};
