#pragma once
#include "gles/GLESTypes.h"
#include "gles/ManualRefcountedObject.h"
#include "gles/khrdebug/ILabelable.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

namespace gles {

// One GL_FIXED vertex region inside a buffer, converted to float on draw.
class IBufferObjectFixedTypeRegion {
public:
    static std::shared_ptr<IBufferObjectFixedTypeRegion> create(const void* offset, int numberOfComponents,
                                                                int stride, GLenum dataType);

    virtual ~IBufferObjectFixedTypeRegion() = default;
    virtual bool isConvertedToGlFloat() const = 0;
    virtual GLenum getDataType() const = 0;
    virtual int32_t getDeterminedSize() const = 0;
    virtual int32_t getNumberOfComponents() const = 0;
    virtual const void* getOffset() const = 0;
    virtual int32_t getStride() const = 0;
    virtual void setConvertedToGlFloat(bool converted) = 0;
    virtual void setDataType(GLenum type) = 0;
    virtual void setDeterminedSize(int32_t size) = 0;
    virtual void setNumberOfComponents(int32_t components) = 0;
    virtual void setOffset(const void* offset) = 0;
    virtual void setStride(int32_t stride) = 0;
};

// A buffer object: the host buffer's names plus a full CPU copy of its data.
class IBufferObject : public ManualRefcountedObject, public khrdebug::ILabelable {
public:
    // (vertex array object name, vertex attribute index)
    using RegionKey = std::pair<GLuint, GLuint>;
    using RegionPtr = std::shared_ptr<IBufferObjectFixedTypeRegion>;

    static std::shared_ptr<IBufferObject> create(GLuint glesName, GLuint glName, size_t size, GLenum usage,
                                                 const void* data);

    ~IBufferObject() override = default;

    virtual bool isBound() const = 0;
    virtual void setData(const char* source, size_t length) = 0;
    virtual void setData(const char* source, size_t offset, size_t length) = 0;
    // What a write of a sub-range came to; the range checks in this order.
    enum class RangeWrite { Written, NoSource, BeyondEnd, Mapped };
    // Checks a range of non-negative offset and size against the store and
    // the mapping and, when both let it, copies the bytes from data into the
    // CPU copy: one call where the write path would otherwise ask several.
    // A null data with a nonzero size copies nothing (NoSource).
    virtual RangeWrite writeRange(int64_t offset, int64_t size, const void* data) = 0;
    virtual char* getData() = 0;
    virtual GLuint getGlesId() const = 0;
    virtual GLuint getGlId() const = 0;
    virtual GLbitfield getMappingAccessFlags() const = 0;
    virtual GLenum getMappingTarget() const = 0;
    virtual bool isMappingActive() const = 0;
    virtual int64_t getMappingLength() const = 0;
    virtual int64_t getMappingOffset() const = 0;
    virtual char* getMappingPointer() const = 0;
    virtual size_t getSize() const = 0;
    virtual bool isStoreInitialized() const = 0;
    virtual GLenum getUsage() const = 0;
    virtual void bind(GLenum target) = 0;
    // Shaders may write the host store (the buffer was bound for shader
    // storage, atomic counters or a buffer texture): the CPU copy is refilled
    // from it before the application or a copy reads it.
    virtual bool mayHoldShaderWrites() const = 0;
    virtual void noteShaderWritable() = 0;
    // Note the order: length before offset.
    virtual void setMapping(GLbitfield access, int64_t length, int64_t offset) = 0;
    virtual void clearMapping() = 0;
    virtual RegionPtr getFixedTypeRegion(const RegionKey& key, size_t index) = 0;
    virtual void appendRegionDescriptor(const RegionKey& key, const RegionPtr& region) = 0;
    virtual void forEachFixedTypeRegion(
        const std::function<bool(const RegionKey&, size_t, const RegionPtr&)>& fn) = 0;
    virtual void forEachFixedTypeRegion(const RegionKey& key,
                                        const std::function<bool(size_t, const RegionPtr&)>& fn) = 0;
    virtual RegionPtr find(const std::function<bool(const RegionKey&, size_t, RegionPtr)>& fn) = 0;
    // Replaces the data store; keep leaves names and bound target as they were.
    virtual void reset(GLuint glesName, GLuint glName, size_t size, GLenum usage, const void* data, bool keep) = 0;
    virtual void convertFromGlFixedToGlFloat(int32_t a, int32_t b, int32_t c, int32_t d) = 0;
};

} // namespace gles
