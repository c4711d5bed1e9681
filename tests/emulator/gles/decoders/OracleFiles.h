#pragma once
// Files and processes for the tests that compare the decoders with
// independent command-line decoders.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

namespace decoder_test {

// A private temporary directory, removed with its files.
class TempDir {
public:
    TempDir() {
        char pattern[] = "/tmp/vorn-decoders-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() { if (!std::getenv("VORN_KEEP_TEMP")) std::system(("rm -rf '" + path_ + "'").c_str()); }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Runs a command with its output discarded; true when it exits with 0.
inline bool run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

inline std::vector<uint8_t> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void put16(std::vector<uint8_t>& v, unsigned x) {
    v.push_back(static_cast<uint8_t>(x));
    v.push_back(static_cast<uint8_t>(x >> 8));
}

// Uncompressed 32-bit TGA with the top-left origin; rgba rows top to bottom.
inline void writeTga(const std::string& path, unsigned w, unsigned h, const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> v = {0, 0, 2};
    put16(v, 0);
    put16(v, 0);
    v.push_back(0);
    put16(v, 0);
    put16(v, 0);
    put16(v, w);
    put16(v, h);
    v.push_back(32);
    v.push_back(0x28); // 8 alpha bits, top-left origin
    for (size_t i = 0; i < rgba.size(); i += 4)
        v.insert(v.end(), {rgba[i + 2], rgba[i + 1], rgba[i], rgba[i + 3]});
    writeFile(path, v);
}

inline uint32_t le32(const std::vector<uint8_t>& v, size_t at) {
    return v[at] | v[at + 1] << 8 | v[at + 2] << 16 | static_cast<uint32_t>(v[at + 3]) << 24;
}

// The first image of an uncompressed little-endian RGBA8 KTX 1 file.
// RGBA8 texels of a KTX file of 8-bit RGBA or RGB data (the codec writes
// RGB when every alpha is 255; alpha then reads as 255).
inline std::vector<uint8_t> readKtxRgba8(const std::string& path, unsigned* w, unsigned* h) {
    const std::vector<uint8_t> v = readFile(path);
    if (v.size() < 68 || le32(v, 16) != 0x1401 || (le32(v, 24) != 0x1908 && le32(v, 24) != 0x1907))
        throw std::runtime_error("not an RGBA8 or RGB8 KTX file: " + path);
    const unsigned channels = le32(v, 24) == 0x1908 ? 4 : 3;
    *w = le32(v, 36);
    *h = le32(v, 40);
    const size_t at = 64 + le32(v, 60);
    const uint32_t size = le32(v, at);
    const size_t row = (size_t(*w) * channels + 3) & ~size_t(3); // rows are padded to 4 bytes
    if (at + 4 + size > v.size() || size < row * *h)
        throw std::runtime_error("truncated KTX file: " + path);
    std::vector<uint8_t> rgba(size_t(*w) * *h * 4, 255);
    for (size_t y = 0; y < *h; ++y)
        for (size_t x = 0; x < *w; ++x)
            for (unsigned c = 0; c < channels; ++c)
                rgba[4 * (y * *w + x) + c] = v[at + 4 + y * row + channels * x + c];
    return rgba;
}

} // namespace decoder_test
