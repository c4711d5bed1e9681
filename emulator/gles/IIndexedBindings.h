#pragma once
#include "gles/GLESTypes.h"
#include "gles/khrdebug/ILabelable.h"

#include <cstdint>
#include <memory>

namespace gles {

class IBufferObject;
class IGlesContext;

// One indexed buffer binding point (glBindBufferBase / glBindBufferRange).
class IIndexedBufferObjectBinding {
public:
    static std::shared_ptr<IIndexedBufferObjectBinding> create();

    virtual ~IIndexedBufferObjectBinding() = default;
    virtual std::shared_ptr<IBufferObject> getBindingPointBufferObjectDescriptor() const = 0;
    virtual int64_t getBufferBindingRangeSize() const = 0;
    virtual int64_t getBufferBindingStartOffset() const = 0;
    virtual int64_t getNumberOfBytesAppended() const = 0;
    virtual bool isSetByGlBindBufferBaseCall() const = 0;
    virtual int32_t getStride() const = 0;
    virtual int64_t getOffset() const = 0;
    virtual uint32_t getDivisor() const = 0;
    // Does not touch the buffer's usage count.
    virtual void setBindingPointBufferObjectDescriptor(const std::shared_ptr<IBufferObject>& buffer) = 0;
    virtual void setBufferBindingRangeSize(int64_t size) = 0;
    virtual void setBufferBindingStartOffset(int64_t offset) = 0;
    virtual void setNumberOfBytesAppended(int64_t bytes) = 0;
    virtual void setSetByGlBindBufferBaseCall(bool set) = 0;
    virtual void setOffset(int64_t offset) = 0;
    virtual void setStride(int32_t stride) = 0;
    virtual void setDivisor(uint32_t divisor) = 0;
    // Gives the binding's usage of its buffer back to the share group; the
    // pointer stays for the caller to replace.
    virtual void releaseBindingPointBufferObject(IGlesContext& context) = 0;
};

using IndexedBindingPtr = std::shared_ptr<IIndexedBufferObjectBinding>;

// A begun transform-feedback operation of an object that is not bound: the
// context's status, owner program and primitive mode while it was bound.
struct SetAsideFeedbackOperation {
    int32_t status = 0; // an IGlesContext::TransformFeedbackStatus; 0 is none
    unsigned int ownerProgram = 0;
    unsigned int primitiveMode = 0;
};

class ITransformFeedbackObject : public khrdebug::ILabelable {
public:
    static std::shared_ptr<ITransformFeedbackObject> create(IGlesContext& context);

    ~ITransformFeedbackObject() override = default;
    virtual bool hasAlreadyBeenBound() const = 0;
    virtual bool isToBeReleasedWhenUnbound() const = 0;
    virtual void setHasAlreadyBeenBound(bool bound) = 0;
    virtual void setToBeReleasedWhenUnbound(bool release) = 0;
    // Throws std::out_of_range beyond the binding vector.
    virtual IndexedBindingPtr getAttribBinding(GLuint index) = 0;
    virtual bool checkRangeOfBindingsHaveBindingPoint(GLuint count) = 0;
    virtual void resetAttribBindingsByBindingPointGlesID(IGlesContext& context, GLuint bufferName) = 0;
    // The operation is the object's own: binding another object sets a
    // paused one aside here, and binding this object again takes it back.
    virtual void setAsideOperation(const SetAsideFeedbackOperation& operation) = 0;
    // Returns the set-aside operation and forgets it (status 0 when none).
    virtual SetAsideFeedbackOperation takeSetAsideOperation() = 0;
};

class IAtomicCounterObject {
public:
    static std::shared_ptr<IAtomicCounterObject> create(IGlesContext& context, unsigned unused);

    virtual ~IAtomicCounterObject() = default;
    virtual bool hasAlreadyBeenBound() const = 0;
    virtual bool isToBeReleasedWhenUnbound() const = 0;
    virtual void setHasAlreadyBeenBound(bool bound) = 0;
    virtual void setToBeReleasedWhenUnbound(bool release) = 0;
    virtual IndexedBindingPtr getBinding(GLuint index) = 0;
    virtual bool checkRangeOfBindingsHaveBindingPoint(GLuint count) = 0;
    virtual void resetBindingsByBindingPointGlesID(IGlesContext& context, GLuint bufferName) = 0;
};

class IShaderStorageObject {
public:
    static std::shared_ptr<IShaderStorageObject> create(IGlesContext& context);

    virtual ~IShaderStorageObject() = default;
    virtual bool hasAlreadyBeenBound() const = 0;
    virtual bool isToBeReleasedWhenUnbound() const = 0;
    virtual void setHasAlreadyBeenBound(bool bound) = 0;
    virtual void setToBeReleasedWhenUnbound(bool release) = 0;
    virtual IndexedBindingPtr getBinding(GLuint index) = 0;
    virtual bool checkRangeOfBindingsHaveBindingPoint(GLuint count) = 0;
    virtual void resetBindingsByBindingPointGlesID(IGlesContext& context, GLuint bufferName) = 0;
};

} // namespace gles
