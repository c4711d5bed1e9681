/*
 * Holds vertex array state for drawing: the per-attribute records, the indexed binding points and
 * the element array buffer, and separately the generic attribute values. A vertex array owns its
 * records through shared pointers and keeps a parallel list of raw pointers for a quick walk.
 * Setters of state that the draw summary reads raise a common change count, and
 * summariseVertexAttributeData returns its kept result as long as that count stands still. A new
 * setter for anything the summary reads must therefore note its change too.
 */
#include "gles/IVertexArrayObject.h"

#include "gles/DrawInputs.h"
#include "gles/IBufferObject.h"

#include <cstring>
#include <stdexcept>
#include <vector>

namespace gles {

// The enabled flag, the buffer and the type are what the summary reads, so their setters note a
// change, and only when the value really differs: setting the same state again leaves kept
// summaries valid. The other setters store without noting, as the summary does not look at their
// fields.
class VertexAttributeData final : public virtual IVertexAttributeData {
public:
    bool isEnabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override
    {
        if (m_enabled != enabled) {
            m_enabled = enabled;
            noteDrawInputChange();
        }
    }
    std::shared_ptr<IBufferObject> getArrayBufferObjectDescriptor() const override { return m_buffer; }
    void setArrayBufferObjectDescriptor(const std::shared_ptr<IBufferObject>& buffer) override
    {
        if (m_buffer != buffer) {
            m_buffer = buffer;
            noteDrawInputChange();
        }
    }
    // Gives the buffer without touching its reference count; the pointer is good only while
    // something, such as this record, still holds the buffer.
    IBufferObject* findArrayBufferObject() const override { return m_buffer.get(); }
    GLuint getDivisor() const override { return m_divisor; }
    void setDivisor(GLuint divisor) override { m_divisor = divisor; }
    bool isInteger() const override { return m_integer; }
    void setInteger(bool integer) override { m_integer = integer; }
    bool isNormalized() const override { return m_normalized; }
    void setNormalized(bool normalized) override { m_normalized = normalized; }
    int32_t getNumberOfComponents() const override { return m_components; }
    void setNumberOfComponents(int32_t components) override { m_components = components; }
    // Adds both parts, whereas setOffset replaces just the base: with base 64 and relative offset
    // 12 this gives 76, and after setOffset(100) it gives 112.
    const void* getOffset() const override
    {
        return reinterpret_cast<const void*>(static_cast<intptr_t>(m_baseOffset + m_relativeOffset));
    }
    void setOffset(const void* pointer) override { setBaseOffset(reinterpret_cast<intptr_t>(pointer)); }
    int32_t getStride() const override { return m_stride; }
    void setStride(int32_t stride) override { m_stride = stride; }
    GLenum getType() const override { return m_type; }
    void setType(GLenum type) override
    {
        if (m_type != type) {
            m_type = type;
            noteDrawInputChange();
        }
    }
    int64_t getRelativeOffset() const override { return m_relativeOffset; }
    void setRelativeOffset(int64_t offset) override { m_relativeOffset = offset; }
    int64_t getBaseOffset() const override { return m_baseOffset; }
    void setBaseOffset(int64_t offset) override { m_baseOffset = offset; }
    GLuint getIndexBindingPoint() const override { return m_bindingPoint; }
    void setIndexBindingPoint(GLuint index) override { m_bindingPoint = index; }

private:
    int32_t m_components = 4;
    bool m_normalized = false;
    int32_t m_stride = 0;
    GLenum m_type = GL_FLOAT;
    GLuint m_divisor = 0;
    bool m_enabled = false;
    bool m_integer = false;
    std::shared_ptr<IBufferObject> m_buffer;
    int64_t m_relativeOffset = 0;
    int64_t m_baseOffset = 0;
    // Stays 0 in a record made by create(); the vertex array constructor gives record i the
    // binding point i.
    GLuint m_bindingPoint = 0;
};

std::shared_ptr<IVertexAttributeData> IVertexAttributeData::create()
{
    return std::make_shared<VertexAttributeData>();
}

// One generic attribute value kept as four raw 32-bit words, starting as the floats (0, 0, 0, 1).
// Reading a component as another type than it was written in reinterprets its bits without
// converting them: after setFloat(3, 1.0f), getUInt(3) gives 0x3F800000. The component must be 0
// to 3.
class GenericVertexAttributeData : public virtual IGenericVertexAttributeData {
public:
    GenericVertexAttributeData()
    {
        setFloat(0, 0.0f);
        setFloat(1, 0.0f);
        setFloat(2, 0.0f);
        setFloat(3, 1.0f);
    }

    float getFloat(unsigned component) const override { return as<float>(component); }
    int32_t getInt(unsigned component) const override { return as<int32_t>(component); }
    uint32_t getUInt(unsigned component) const override { return m_words[component]; }
    void setFloat(unsigned component, float value) override { store(component, value); }
    void setInt(unsigned component, int32_t value) override { store(component, value); }
    void setUInt(unsigned component, uint32_t value) override { m_words[component] = value; }

private:
    template <typename T>
    T as(unsigned component) const
    {
        T value;
        // Copying the bytes is the defined way to view the word as T; reading through a cast
        // pointer would break the aliasing rules.
        std::memcpy(&value, &m_words[component], sizeof(value));
        return value;
    }

    template <typename T>
    void store(unsigned component, T value)
    {
        std::memcpy(&m_words[component], &value, sizeof(value));
    }

    uint32_t m_words[4] = {0, 0, 0, 0};
};

std::unique_ptr<IGenericVertexAttributeData> IGenericVertexAttributeData::create()
{
    return std::unique_ptr<IGenericVertexAttributeData>(new GenericVertexAttributeData());
}

class VertexArrayObject : public virtual IVertexArrayObject {
public:
    // The first records live in one block: an application that makes and
    // drops vertex arrays often pays one allocation for them, not one each.
    VertexArrayObject(GLuint maxAttributes, GLuint maxBindingPoints)
        : m_attributes(maxAttributes), m_bindingPoints(maxBindingPoints)
    {
        auto block = std::make_shared<std::vector<VertexAttributeData>>(maxAttributes);
        m_records.reserve(maxAttributes);
        for (GLuint i = 0; i < maxAttributes; ++i) {
            VertexAttributeData& record = (*block)[i];
            record.setIndexBindingPoint(i);
            // Shares ownership of the whole block while pointing at one record, so a record held
            // elsewhere keeps all of them alive, even past this object. The block must never be
            // resized, since these pointers lead into it.
            m_attributes[i] = {true, std::shared_ptr<IVertexAttributeData>(block, &record)};
            m_records.push_back(&record);
        }
    }

    void setLabel(const std::string& label) override { m_label = khrdebug::truncateLabel(label); }
    const std::string& getLabel() const override { return m_label; }
    bool isBound() const override { return m_bound; }
    void setBound(bool bound) override { m_bound = bound; }
    std::shared_ptr<IBufferObject> getElementArrayBuffer() const override { return m_elementArrayBuffer; }
    void setElementArrayBuffer(const std::shared_ptr<IBufferObject>& buffer) override
    {
        if (m_elementArrayBuffer != buffer) {
            m_elementArrayBuffer = buffer;
            noteDrawInputChange();
        }
    }
    IBufferObject* findElementArrayBuffer() const override { return m_elementArrayBuffer.get(); }

    std::shared_ptr<IVertexAttributeData> getVertexAttributeData(GLuint index) const override
    {
        return index < m_attributes.size() ? m_attributes[index].record : nullptr;
    }
    IVertexAttributeData* findVertexAttributeData(GLuint index) const override
    {
        return index < m_attributes.size() ? m_attributes[index].record.get() : nullptr;
    }

    void setVertexAttributeData(GLuint index, const std::shared_ptr<IVertexAttributeData>& data) override
    {
        // Grows the map as needed: setting index 20 when there are 16 entries makes 21, and 16 to
        // 19 stay not present.
        if (index >= m_attributes.size()) {
            m_attributes.resize(size_t(index) + 1);
        }
        m_attributes[index] = {true, data};
        // Must follow the store: the replaced record may just have been destroyed, and the raw
        // list would still point at it.
        listRecords();
        noteDrawInputChange();
    }

    // A false result from fn ends the walk. An entry set to no record is passed on as null, so fn
    // has to test for that. It must not grow the map either, as it is given a reference into it.
    void forEachVertexAttributeData(
        const std::function<bool(GLuint, const std::shared_ptr<IVertexAttributeData>&)>& fn) override
    {
        for (size_t i = 0; i < m_attributes.size(); ++i) {
            if (m_attributes[i].present && !fn(GLuint(i), m_attributes[i].record)) {
                return;
            }
        }
    }

    RecordSummary summariseVertexAttributeData() override
    {
        // With a foreign record in the map the raw list holds null entries, so the walk below must
        // not run; the general version takes over and its result is not kept.
        if (!m_ownRecords) {
            return IVertexArrayObject::summariseVertexAttributeData();
        }
        // Read before the walk: a change made after it raises the count
        // past the one kept with the result.
        const uint64_t inputs = drawInputCount();
        if (inputs == m_summaryInputs) {
            return m_summary;
        }
        RecordSummary summary;
        for (const VertexAttributeData* record : m_records) {
            summary.fixedType = summary.fixedType || record->getType() == GL_FIXED;
            // A fixed-point type counts even for a disabled attribute, a mapped buffer only for an
            // enabled one. The mapping state is read from the buffer, so the kept result also
            // relies on mapping changes raising the count.
            if (record->isEnabled()) {
                const IBufferObject* buffer = record->findArrayBufferObject();
                summary.enabledArrayMapped = summary.enabledArrayMapped || (buffer && buffer->isMappingActive());
            }
        }
        m_summary = summary;
        m_summaryInputs = inputs;
        return summary;
    }

    // Unlike the attribute map, the binding points do not grow: an index past the number given at
    // construction throws. Writing through the returned reference does not by itself raise the
    // change count.
    VertexArrayBindingPoint& getIndexedBindingPoint(GLuint index) override
    {
        if (index >= m_bindingPoints.size()) {
            throw std::runtime_error("Invalid binding point index used.");
        }
        return m_bindingPoints[index];
    }

private:
    // The map's non-empty records, for the draw's summary: read without
    // virtual calls when all of them are this file's own records.
    void listRecords()
    {
        m_records.clear();
        // Starts over from true, so that replacing the last foreign record brings the quick walk
        // back.
        m_ownRecords = true;
        for (const Entry& entry : m_attributes) {
            if (!entry.record) {
                continue;
            }
            // A static_cast cannot go down from a virtual base, hence the dynamic_cast; it gives
            // null for a record of another implementation.
            auto* own = dynamic_cast<const VertexAttributeData*>(entry.record.get());
            m_ownRecords = m_ownRecords && own != nullptr;
            m_records.push_back(own);
        }
    }

    // By attribute index; an entry that was never set is not present (as
    // opposed to one set to no record).
    struct Entry {
        bool present = false;
        std::shared_ptr<IVertexAttributeData> record;
    };

    bool m_bound = false;
    std::vector<Entry> m_attributes;
    std::vector<const VertexAttributeData*> m_records;
    bool m_ownRecords = true;
    // The last summary of the own records and the change count it was made
    // at (0: none yet).
    RecordSummary m_summary;
    uint64_t m_summaryInputs = 0;
    std::shared_ptr<IBufferObject> m_elementArrayBuffer;
    std::vector<VertexArrayBindingPoint> m_bindingPoints;
    std::string m_label;
};

// Works through the virtual interface alone and keeps nothing. The override above falls back to
// it, so both must apply the same rules to types and mapped buffers.
IVertexArrayObject::RecordSummary IVertexArrayObject::summariseVertexAttributeData()
{
    RecordSummary summary;
    forEachVertexAttributeData([&summary](GLuint, const std::shared_ptr<IVertexAttributeData>& record) {
        if (record) {
            summary.fixedType = summary.fixedType || record->getType() == GL_FIXED;
            const IBufferObject* buffer = record->isEnabled() ? record->findArrayBufferObject() : nullptr;
            summary.enabledArrayMapped = summary.enabledArrayMapped || (buffer && buffer->isMappingActive());
        }
        return true;
    });
    return summary;
}

std::shared_ptr<IVertexArrayObject> IVertexArrayObject::create(GLuint maxAttributes, GLuint maxBindingPoints)
{
    return std::make_shared<VertexArrayObject>(maxAttributes, maxBindingPoints);
}

} // namespace gles
