/*
 * Abstract store for pixel transfer layout: the pack values describe how rows are written when
 * pixels are read back, the unpack values how rows are read on upload. Each value has its own
 * getter and setter, and the setters return nothing, so a caller cannot learn from them that a
 * value was refused.
 */
#pragma once
#include <cstdint>
#include <memory>

namespace gles {

// The pack and unpack values of glPixelStorei for one context.
class IPixelStoreProperties {
public:
    static std::unique_ptr<IPixelStoreProperties> create();

    virtual ~IPixelStoreProperties() = default;
    // Alignment pads the start of each row: with 4, a row of 5 RGB byte pixels takes 15 bytes and
    // the next row starts at byte 16.
    virtual int32_t getPackAlignment() const = 0;
    virtual int32_t getPackRowLength() const = 0;
    virtual int32_t getPackSkipPixels() const = 0;
    virtual int32_t getPackSkipRows() const = 0;
    virtual int32_t getUnpackAlignment() const = 0;
    virtual int32_t getUnpackImageHeight() const = 0;
    virtual int32_t getUnpackRowLength() const = 0;
    virtual int32_t getUnpackSkipImages() const = 0;
    virtual int32_t getUnpackSkipPixels() const = 0;
    virtual int32_t getUnpackSkipRows() const = 0;
    // Unsigned in, signed out: a GLint of -1 would arrive here as 4294967295, so negative values
    // have to be rejected before the call.
    virtual void setPackAlignment(uint32_t value) = 0;
    virtual void setPackRowLength(uint32_t value) = 0;
    virtual void setPackSkipPixels(uint32_t value) = 0;
    virtual void setPackSkipRows(uint32_t value) = 0;
    virtual void setUnpackAlignment(uint32_t value) = 0;
    virtual void setUnpackImageHeight(uint32_t value) = 0;
    virtual void setUnpackRowLength(uint32_t value) = 0;
    virtual void setUnpackSkipImages(uint32_t value) = 0;
    virtual void setUnpackSkipPixels(uint32_t value) = 0;
    virtual void setUnpackSkipRows(uint32_t value) = 0;
};

} // namespace gles
