/*
 * Keeps the state of indexed buffer binding points for transform feedback, atomic counter and
 * shader storage objects. A BindingSet holds one binding object per index; BindingSetOwner puts
 * the set and two flags behind an owner's interface, and the concrete owners add the accessors
 * whose names differ. The create functions read the size from the context's limits once, so a set
 * never grows or shrinks. Callers fetch a binding by index and change it in place. Releasing a
 * buffer goes through the share group's context, which is why those methods need an IGlesContext.
 */
#include "gles/IIndexedBindings.h"

#include "gles/IBufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/ISharedContext.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace gles {

// A plain record: the setters store what they are given without checking it, and none of them
// takes or releases a usage of the buffer.
class IndexedBufferObjectBinding : public virtual IIndexedBufferObjectBinding {
public:
    std::shared_ptr<IBufferObject> getBindingPointBufferObjectDescriptor() const override { return m_buffer; }
    int64_t getBufferBindingRangeSize() const override { return m_rangeSize; }
    int64_t getBufferBindingStartOffset() const override { return m_startOffset; }
    int64_t getNumberOfBytesAppended() const override { return m_bytesAppended; }
    bool isSetByGlBindBufferBaseCall() const override { return m_setByBase; }
    int32_t getStride() const override { return m_stride; }
    int64_t getOffset() const override { return m_offset; }
    uint32_t getDivisor() const override { return m_divisor; }
    void setBindingPointBufferObjectDescriptor(const std::shared_ptr<IBufferObject>& buffer) override
    {
        m_buffer = buffer;
    }
    void setBufferBindingRangeSize(int64_t size) override { m_rangeSize = size; }
    void setBufferBindingStartOffset(int64_t offset) override { m_startOffset = offset; }
    void setNumberOfBytesAppended(int64_t bytes) override { m_bytesAppended = bytes; }
    void setSetByGlBindBufferBaseCall(bool set) override { m_setByBase = set; }
    void setOffset(int64_t offset) override { m_offset = offset; }
    void setStride(int32_t stride) override { m_stride = stride; }
    void setDivisor(uint32_t divisor) override { m_divisor = divisor; }

    // Does nothing on an empty binding point. The descriptor stays in m_buffer afterwards, so
    // another call before a new buffer is set would release the same buffer again.
    void releaseBindingPointBufferObject(IGlesContext& context) override
    {
        if (m_buffer) {
            context.getSharedContext()->releaseBufferObject(context, m_buffer);
        }
    }

private:
    int64_t m_rangeSize = 0;
    int64_t m_startOffset = 0;
    std::shared_ptr<IBufferObject> m_buffer;
    bool m_setByBase = false;
    int64_t m_bytesAppended = 0;
    int32_t m_stride = 0;
    int64_t m_offset = 0;
    uint32_t m_divisor = 0;
};

std::shared_ptr<IIndexedBufferObjectBinding> IIndexedBufferObjectBinding::create()
{
    return std::make_shared<IndexedBufferObjectBinding>();
}

namespace {

// The binding set shared by the three owners of indexed binding points. It
// has one entry more than the limit; indices at the limit are rejected by
// the entry points, so that entry is never bound.
class BindingSet {
public:
    // A limit of 4 gives five bindings, indices 0 to 4; a limit of 0 or below gives one.
    explicit BindingSet(GLint limit)
    {
        // The clamp comes before the cast, because a negative limit turned into size_t would
        // become a huge count.
        const size_t count = static_cast<size_t>(std::max(limit, 0)) + 1;
        m_bindings.reserve(count);
        for (size_t i = 0; i < count; ++i) {
            m_bindings.push_back(IIndexedBufferObjectBinding::create());
        }
    }

    // Hands out the stored object itself, so changes made through it show up in the set. With a
    // limit of 4, index 4 yields the spare entry and index 5 throws std::out_of_range.
    IndexedBindingPtr get(GLuint index) { return m_bindings.at(index); }

    // True for a count of 0. With a limit of 4, a count of 5 reaches the spare entry, finds no
    // buffer there and gives false.
    bool haveBuffers(GLuint count)
    {
        for (GLuint i = 0; i < count; ++i) {
            if (!m_bindings.at(i)->getBindingPointBufferObjectDescriptor()) {
                return false;
            }
        }
        return true;
    }

    // Goes through the whole set without stopping at the first match: a buffer bound at three
    // indices is released three times, once per binding point.
    void resetByBuffer(IGlesContext& context, GLuint bufferName)
    {
        for (IndexedBindingPtr& binding : m_bindings) {
            // This copy keeps the descriptor alive through the release and the replacement of the
            // binding.
            auto buffer = binding->getBindingPointBufferObjectDescriptor();
            if (buffer && buffer->getGlesId() == bufferName) {
                context.getSharedContext()->releaseBufferObject(context, buffer);
                // A new object brings range, offset, stride and divisor back to zero along with
                // the buffer. A pointer fetched earlier through get still refers to the old
                // binding.
                binding = IIndexedBufferObjectBinding::create();
            }
        }
    }

    bool alreadyBound = false;
    bool releasedWhenUnbound = false;

private:
    std::vector<IndexedBindingPtr> m_bindings;
};

// The flags and binding set of one owner, behind the owner's interface.
// The accessors the three owners share by name live here; each owner adds
// the ones it names differently.
template <class Interface>
class BindingSetOwner : public virtual Interface {
public:
    explicit BindingSetOwner(GLint limit) : m_set(limit) {}

    bool hasAlreadyBeenBound() const override { return m_set.alreadyBound; }
    bool isToBeReleasedWhenUnbound() const override { return m_set.releasedWhenUnbound; }
    void setHasAlreadyBeenBound(bool bound) override { m_set.alreadyBound = bound; }
    void setToBeReleasedWhenUnbound(bool release) override { m_set.releasedWhenUnbound = release; }
    bool checkRangeOfBindingsHaveBindingPoint(GLuint count) override { return m_set.haveBuffers(count); }

protected:
    // Protected so that the derived owners can reach the bindings for the accessors they name
    // themselves.
    BindingSet m_set;
};

class TransformFeedbackObject : public BindingSetOwner<ITransformFeedbackObject> {
public:
    explicit TransformFeedbackObject(IGlesContext& context)
        : BindingSetOwner(context.getImplementationDependentConstants().getMaxTransformFeedbackSeparateAttribs())
    {
    }

    // The stored label may be shorter than the one passed in, and getLabel returns the stored one.
    void setLabel(const std::string& label) override { m_label = khrdebug::truncateLabel(label); }
    const std::string& getLabel() const override { return m_label; }
    IndexedBindingPtr getAttribBinding(GLuint index) override { return m_set.get(index); }
    void resetAttribBindingsByBindingPointGlesID(IGlesContext& context, GLuint bufferName) override
    {
        m_set.resetByBuffer(context, bufferName);
    }
    // Overwrites an operation that has not been taken yet; there is room for one.
    void setAsideOperation(const SetAsideFeedbackOperation& operation) override { m_setAside = operation; }
    SetAsideFeedbackOperation takeSetAsideOperation() override
    {
        // Copied before the reset, so the operation is handed out once and the next call gets a
        // default one.
        const SetAsideFeedbackOperation taken = m_setAside;
        m_setAside = SetAsideFeedbackOperation();
        return taken;
    }

private:
    std::string m_label;
    SetAsideFeedbackOperation m_setAside;
};

// The atomic-counter and shader-storage binding objects differ only in the
// limit that sizes their set.
template <class Interface>
class BufferBindingObject : public BindingSetOwner<Interface> {
public:
    using BindingSetOwner<Interface>::BindingSetOwner;

    // The base class depends on the template parameter, so m_set is found only when written with
    // this->.
    IndexedBindingPtr getBinding(GLuint index) override { return this->m_set.get(index); }
    void resetBindingsByBindingPointGlesID(IGlesContext& context, GLuint bufferName) override
    {
        this->m_set.resetByBuffer(context, bufferName);
    }
};

} // namespace

std::shared_ptr<ITransformFeedbackObject> ITransformFeedbackObject::create(IGlesContext& context)
{
    return std::make_shared<TransformFeedbackObject>(context);
}

std::shared_ptr<IAtomicCounterObject> IAtomicCounterObject::create(IGlesContext& context, unsigned)
{
    return std::make_shared<BufferBindingObject<IAtomicCounterObject>>(
        context.getImplementationDependentConstants().getMaxAtomicCounterBufferBindings());
}

std::shared_ptr<IShaderStorageObject> IShaderStorageObject::create(IGlesContext& context)
{
    return std::make_shared<BufferBindingObject<IShaderStorageObject>>(
        context.getImplementationDependentConstants().getMaxShaderStorageBufferBindings());
}

} // namespace gles
