#pragma once
// Helpers that build compressed blocks bit by bit for the decoder tests.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace decoder_test {

// A 64-bit block word, bit 63 being the top bit of byte 0.
struct Word64 {
    uint64_t value = 0;
    Word64& set(unsigned high, unsigned count, uint64_t field) {
        const unsigned low = high + 1 - count;
        const uint64_t mask = ((count == 64) ? ~uint64_t(0) : ((uint64_t(1) << count) - 1)) << low;
        value = (value & ~mask) | ((field << low) & mask);
        return *this;
    }
    void appendTo(std::vector<uint8_t>& bytes) const {
        for (int i = 7; i >= 0; --i)
            bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
};

// A 128-bit ASTC block, bit n being bit n of the little-endian number.
struct Block128 {
    uint8_t bytes[16] = {};
    Block128& set(unsigned low, unsigned count, uint64_t field) {
        for (unsigned i = 0; i < count; ++i) {
            const unsigned p = low + i;
            const uint8_t m = static_cast<uint8_t>(1u << (p & 7));
            if ((field >> i) & 1)
                bytes[p >> 3] |= m;
            else
                bytes[p >> 3] &= static_cast<uint8_t>(~m);
        }
        return *this;
    }
    void appendTo(std::vector<uint8_t>& out) const { out.insert(out.end(), bytes, bytes + 16); }
};

// Deterministic generator for random blocks.
struct Lcg {
    uint64_t state;
    explicit Lcg(uint64_t seed) : state(seed) {}
    uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(state >> 33);
    }
    std::vector<uint8_t> bytes(size_t n) {
        std::vector<uint8_t> out(n);
        for (auto& b : out)
            b = static_cast<uint8_t>(next());
        return out;
    }
};

} // namespace decoder_test
