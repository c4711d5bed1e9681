#pragma once
// Copies client pixel data laid out by the unpack state (row length,
// alignment, image height, skips) into a tightly packed buffer, for uploads
// that are converted on the CPU. Stateless: one instance serves every thread.
#include "gles/PixelFormatTables.h"

#include <cstdint>
#include <vector>

namespace gles {

class IPixelStoreProperties;

class TextureUnpacker {
public:
    virtual ~TextureUnpacker() = default;
    // Fills 'out' with width x height (x depth) pixels, rows and images
    // back to back.
    virtual void copyClientDataIntoContiguousBuffer(const void* data, unsigned width, unsigned height, unsigned depth,
                                                    const GLESTexFormatTypeBytes& formatTypeBytes,
                                                    const IPixelStoreProperties& unpack,
                                                    std::vector<unsigned char>& out) const = 0;
    // Bytes from 'data' that the copy may read: the padded rows and images
    // of the image, extended by the skip offsets and by a last row that
    // reaches past its stride. A caller that makes this many bytes readable
    // lets the copy read nothing beyond them.
    virtual uint64_t getSourceSize(unsigned width, unsigned height, unsigned depth,
                                   const GLESTexFormatTypeBytes& formatTypeBytes,
                                   const IPixelStoreProperties& unpack) const = 0;
};

class TextureUnpacker2d : public TextureUnpacker {
public:
    void copyClientDataIntoContiguousBuffer(const void* data, unsigned width, unsigned height, unsigned depth,
                                            const GLESTexFormatTypeBytes& formatTypeBytes,
                                            const IPixelStoreProperties& unpack,
                                            std::vector<unsigned char>& out) const override;
    uint64_t getSourceSize(unsigned width, unsigned height, unsigned depth,
                           const GLESTexFormatTypeBytes& formatTypeBytes,
                           const IPixelStoreProperties& unpack) const override;
};

class TextureUnpacker3d : public TextureUnpacker {
public:
    void copyClientDataIntoContiguousBuffer(const void* data, unsigned width, unsigned height, unsigned depth,
                                            const GLESTexFormatTypeBytes& formatTypeBytes,
                                            const IPixelStoreProperties& unpack,
                                            std::vector<unsigned char>& out) const override;
    uint64_t getSourceSize(unsigned width, unsigned height, unsigned depth,
                           const GLESTexFormatTypeBytes& formatTypeBytes,
                           const IPixelStoreProperties& unpack) const override;
};

// Distance in bytes between the starts of two source rows.
uint64_t unpackRowStride(unsigned width, const GLESTexFormatTypeBytes& formatTypeBytes,
                         const IPixelStoreProperties& unpack);

} // namespace gles
