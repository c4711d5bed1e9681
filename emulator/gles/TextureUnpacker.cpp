#include "gles/TextureUnpacker.h"

#include "gles/IPixelStoreProperties.h"

#include <algorithm>
#include <cstring>

namespace gles {

namespace {

uint64_t unsignedOf(int32_t value) { return value > 0 ? uint64_t(value) : 0; }

// The layout of one upload in the source region; all offsets from 'data'.
struct SourceLayout {
    uint64_t pixelBytes;  // P
    uint64_t rowStride;   // S
    uint64_t imageStride; // I
    uint64_t start;       // skip offsets
    uint64_t rowBytes;    // bytes copied per row

    SourceLayout(unsigned width, unsigned height, const GLESTexFormatTypeBytes& row,
                 const IPixelStoreProperties& unpack, bool threeD)
        : pixelBytes(row.bytesPerPixel), rowStride(unpackRowStride(width, row, unpack)),
          imageStride(rowStride * (unpack.getUnpackImageHeight() > 0 ? unsignedOf(unpack.getUnpackImageHeight())
                                                                     : height)),
          start(unsignedOf(unpack.getUnpackSkipPixels()) * pixelBytes +
                unsignedOf(unpack.getUnpackSkipRows()) * rowStride +
                (threeD ? unsignedOf(unpack.getUnpackSkipImages()) * imageStride : 0)),
          rowBytes(uint64_t(width) * pixelBytes)
    {
    }

    // One past the last byte the copy reads.
    uint64_t extent(unsigned height, unsigned depth) const
    {
        return start + uint64_t(depth - 1) * imageStride + uint64_t(height - 1) * rowStride + rowBytes;
    }
};

void copyRows(const unsigned char* source, const SourceLayout& layout, unsigned height, unsigned depth,
              std::vector<unsigned char>& out)
{
    unsigned char* target = out.data();
    for (uint64_t image = 0; image < depth; ++image) {
        const unsigned char* imageStart = source + layout.start + image * layout.imageStride;
        for (uint64_t row = 0; row < height; ++row) {
            std::memcpy(target, imageStart + row * layout.rowStride, layout.rowBytes);
            target += layout.rowBytes;
        }
    }
}

} // namespace

uint64_t unpackRowStride(unsigned width, const GLESTexFormatTypeBytes& formatTypeBytes,
                         const IPixelStoreProperties& unpack)
{
    const uint64_t pixelBytes = formatTypeBytes.bytesPerPixel;
    const uint64_t rowLength = unpack.getUnpackRowLength() > 0 ? unsignedOf(unpack.getUnpackRowLength()) : width;
    const uint64_t alignment = std::max<uint64_t>(unsignedOf(unpack.getUnpackAlignment()), 1);
    const auto components = numberOfElementsForFormat.find(formatTypeBytes.format);
    // A format without a component count is taken as unpadded.
    if (components == numberOfElementsForFormat.end() || components->second == 0) {
        return pixelBytes * rowLength;
    }
    const uint64_t elementBytes = pixelBytes / components->second;
    const bool padded = (elementBytes == 0 || elementBytes == 1 || elementBytes == 2 || elementBytes == 4 ||
                         elementBytes == 8) &&
                        elementBytes < alignment;
    if (!padded) {
        return pixelBytes * rowLength;
    }
    return (pixelBytes * rowLength + alignment - 1) / alignment * alignment;
}

uint64_t TextureUnpacker2d::getSourceSize(unsigned width, unsigned height, unsigned,
                                          const GLESTexFormatTypeBytes& formatTypeBytes,
                                          const IPixelStoreProperties& unpack) const
{
    if (width == 0 || height == 0) {
        return 0;
    }
    const SourceLayout layout(width, height, formatTypeBytes, unpack, false);
    return std::max(uint64_t(height) * layout.rowStride, layout.extent(height, 1));
}

uint64_t TextureUnpacker3d::getSourceSize(unsigned width, unsigned height, unsigned depth,
                                          const GLESTexFormatTypeBytes& formatTypeBytes,
                                          const IPixelStoreProperties& unpack) const
{
    if (width == 0 || height == 0 || depth == 0) {
        return 0;
    }
    const SourceLayout layout(width, height, formatTypeBytes, unpack, true);
    return std::max(uint64_t(depth) * layout.imageStride, layout.extent(height, depth));
}

void TextureUnpacker2d::copyClientDataIntoContiguousBuffer(const void* data, unsigned width, unsigned height, unsigned,
                                                           const GLESTexFormatTypeBytes& formatTypeBytes,
                                                           const IPixelStoreProperties& unpack,
                                                           std::vector<unsigned char>& out) const
{
    out.resize(std::size_t(uint64_t(width) * height * formatTypeBytes.bytesPerPixel));
    if (out.empty()) {
        return;
    }
    const SourceLayout layout(width, height, formatTypeBytes, unpack, false);
    copyRows(static_cast<const unsigned char*>(data), layout, height, 1, out);
}

void TextureUnpacker3d::copyClientDataIntoContiguousBuffer(const void* data, unsigned width, unsigned height,
                                                           unsigned depth,
                                                           const GLESTexFormatTypeBytes& formatTypeBytes,
                                                           const IPixelStoreProperties& unpack,
                                                           std::vector<unsigned char>& out) const
{
    out.resize(std::size_t(uint64_t(depth) * formatTypeBytes.bytesPerPixel * height * width));
    if (out.empty()) {
        return;
    }
    const SourceLayout layout(width, height, formatTypeBytes, unpack, true);
    copyRows(static_cast<const unsigned char*>(data), layout, height, depth, out);
}

} // namespace gles
