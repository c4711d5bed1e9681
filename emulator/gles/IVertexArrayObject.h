#pragma once
#include "gles/GLESTypes.h"
#include "gles/khrdebug/ILabelable.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace gles {

class IBufferObject;

// One vertex buffer binding point (glBindVertexBuffer, glVertexBindingDivisor).
struct VertexArrayBindingPoint {
    std::shared_ptr<IBufferObject> buffer;
    GLintptr offset = 0;
    GLsizei stride = 0;
    GLuint divisor = 0;
};

// One attribute array description.
class IVertexAttributeData {
public:
    static std::shared_ptr<IVertexAttributeData> create();

    virtual ~IVertexAttributeData() = default;
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual std::shared_ptr<IBufferObject> getArrayBufferObjectDescriptor() const = 0;
    virtual void setArrayBufferObjectDescriptor(const std::shared_ptr<IBufferObject>& buffer) = 0;
    // The same buffer without taking a reference, for the draw path; the
    // record holds it while the caller holds the group's lock.
    virtual IBufferObject* findArrayBufferObject() const { return getArrayBufferObjectDescriptor().get(); }
    virtual GLuint getDivisor() const = 0;
    virtual void setDivisor(GLuint divisor) = 0;
    virtual bool isInteger() const = 0;
    virtual void setInteger(bool integer) = 0;
    virtual bool isNormalized() const = 0;
    virtual void setNormalized(bool normalized) = 0;
    virtual int32_t getNumberOfComponents() const = 0;
    virtual void setNumberOfComponents(int32_t components) = 0;
    // Base offset plus relative offset.
    virtual const void* getOffset() const = 0;
    // Stores the pointer's address as the base offset.
    virtual void setOffset(const void* pointer) = 0;
    virtual int32_t getStride() const = 0;
    virtual void setStride(int32_t stride) = 0;
    virtual GLenum getType() const = 0;
    virtual void setType(GLenum type) = 0;
    virtual int64_t getRelativeOffset() const = 0;
    virtual void setRelativeOffset(int64_t offset) = 0;
    virtual int64_t getBaseOffset() const = 0;
    virtual void setBaseOffset(int64_t offset) = 0;
    virtual GLuint getIndexBindingPoint() const = 0;
    virtual void setIndexBindingPoint(GLuint index) = 0;
};

// The current generic value of one attribute: four untyped 32-bit words.
class IGenericVertexAttributeData {
public:
    static std::unique_ptr<IGenericVertexAttributeData> create();

    virtual ~IGenericVertexAttributeData() = default;
    virtual float getFloat(unsigned component) const = 0;
    virtual int32_t getInt(unsigned component) const = 0;
    virtual uint32_t getUInt(unsigned component) const = 0;
    virtual void setFloat(unsigned component, float value) = 0;
    virtual void setInt(unsigned component, int32_t value) = 0;
    virtual void setUInt(unsigned component, uint32_t value) = 0;
};

class IVertexArrayObject : public khrdebug::ILabelable {
public:
    static std::shared_ptr<IVertexArrayObject> create(GLuint maxAttributes, GLuint maxBindingPoints);

    ~IVertexArrayObject() override = default;
    virtual bool isBound() const = 0;
    virtual void setBound(bool bound) = 0;
    virtual std::shared_ptr<IBufferObject> getElementArrayBuffer() const = 0;
    virtual void setElementArrayBuffer(const std::shared_ptr<IBufferObject>& buffer) = 0;
    // The same buffer without taking a reference, for the draw path.
    virtual IBufferObject* findElementArrayBuffer() const { return getElementArrayBuffer().get(); }
    virtual std::shared_ptr<IVertexAttributeData> getVertexAttributeData(GLuint index) const = 0;
    // The same record without taking a reference; the object owns it.
    virtual IVertexAttributeData* findVertexAttributeData(GLuint index) const
    {
        return getVertexAttributeData(index).get();
    }
    virtual void setVertexAttributeData(GLuint index, const std::shared_ptr<IVertexAttributeData>& data) = 0;
    virtual void forEachVertexAttributeData(
        const std::function<bool(GLuint, const std::shared_ptr<IVertexAttributeData>&)>& fn) = 0;
    // What every draw asks of all records: whether one has type GL_FIXED,
    // and whether an enabled one reads a buffer that is mapped. The object
    // answers it without a std::function or a reference per record, and
    // keeps the answer while the draw-input count (DrawInputs.h) holds.
    struct RecordSummary {
        bool fixedType = false;
        bool enabledArrayMapped = false;
    };
    virtual RecordSummary summariseVertexAttributeData();
    // Throws std::runtime_error for an index beyond the binding points.
    virtual VertexArrayBindingPoint& getIndexedBindingPoint(GLuint index) = 0;
};

} // namespace gles
