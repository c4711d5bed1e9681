#include "PngWriter.h"

#include <cstdint>
#include <fstream>

namespace vorn {

namespace {

uint32_t crc32(const unsigned char* data, size_t size, uint32_t crc = 0)
{
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) {
            crc = (crc & 1) ? (crc >> 1) ^ 0xedb88320u : crc >> 1;
        }
    }
    return ~crc;
}

void put32(std::vector<unsigned char>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<unsigned char>(value >> shift));
    }
}

void chunk(std::vector<unsigned char>& file, const char* type, const std::vector<unsigned char>& data)
{
    put32(file, uint32_t(data.size()));
    std::vector<unsigned char> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    file.insert(file.end(), body.begin(), body.end());
    put32(file, crc32(body.data(), body.size()));
}

} // namespace

bool writePng(const std::string& path, int width, int height, const std::vector<unsigned char>& rgba, bool bottomUp)
{
    if (width <= 0 || height <= 0 || rgba.size() < size_t(width) * size_t(height) * 4) {
        return false;
    }
    std::vector<unsigned char> raw;
    const size_t row = size_t(width) * 4;
    for (int y = 0; y < height; ++y) {
        const int source = bottomUp ? height - 1 - y : y;
        raw.push_back(0); // no filter
        raw.insert(raw.end(), rgba.begin() + long(size_t(source) * row), rgba.begin() + long(size_t(source + 1) * row));
    }
    std::vector<unsigned char> zlib = {0x78, 0x01};
    uint32_t a = 1, b = 0;
    for (unsigned char byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    for (size_t offset = 0; offset < raw.size() || offset == 0; offset += 65535) {
        const size_t n = std::min<size_t>(65535, raw.size() - offset);
        zlib.push_back(offset + n >= raw.size() ? 1 : 0);
        zlib.push_back(static_cast<unsigned char>(n & 0xff));
        zlib.push_back(static_cast<unsigned char>(n >> 8));
        zlib.push_back(static_cast<unsigned char>(~n & 0xff));
        zlib.push_back(static_cast<unsigned char>((~n >> 8) & 0xff));
        zlib.insert(zlib.end(), raw.begin() + long(offset), raw.begin() + long(offset + n));
        if (n == 0) {
            break;
        }
    }
    put32(zlib, (b << 16) | a);

    std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<unsigned char> header;
    put32(header, uint32_t(width));
    put32(header, uint32_t(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});
    chunk(file, "IHDR", header);
    chunk(file, "IDAT", zlib);
    chunk(file, "IEND", {});
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    return bool(out);
}

} // namespace vorn
