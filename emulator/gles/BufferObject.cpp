/*
 * Keeps a buffer's contents in host memory next to its two names, its usage, the target it was
 * last bound to and at most one mapping. A mapping is a window into the store rather than a copy,
 * so writeRange refuses to touch the mapped bytes and reset ends the mapping before it swaps the
 * store. Region records, kept in lists per key, describe parts of the contents and are dropped
 * together with them. Starting or ending a mapping calls noteDrawInputChange. Nothing here locks
 * or calls the host GL.
 */
#include "gles/IBufferObject.h"

#include "gles/DrawInputs.h"
#include "gles/SafeMemoryBlock.h"

#include <cstring>
#include <map>
#include <vector>

namespace gles {


// A plain record of one region; m_offset has a pointer type but is only stored and handed back
// here, never dereferenced.
class BufferObjectFixedTypeRegion : public virtual IBufferObjectFixedTypeRegion {
public:
    BufferObjectFixedTypeRegion(const void* offset, int components, int stride, GLenum type)
        : m_dataType(type), m_offset(offset), m_components(components), m_stride(stride)
    {
    }

    bool isConvertedToGlFloat() const override { return m_converted; }
    GLenum getDataType() const override { return m_dataType; }
    int32_t getDeterminedSize() const override { return m_determinedSize; }
    int32_t getNumberOfComponents() const override { return m_components; }
    const void* getOffset() const override { return m_offset; }
    int32_t getStride() const override { return m_stride; }
    void setConvertedToGlFloat(bool converted) override { m_converted = converted; }
    void setDataType(GLenum type) override { m_dataType = type; }
    void setDeterminedSize(int32_t size) override { m_determinedSize = size; }
    void setNumberOfComponents(int32_t components) override { m_components = components; }
    void setOffset(const void* offset) override { m_offset = offset; }
    void setStride(int32_t stride) override { m_stride = stride; }

private:
    GLenum m_dataType;
    int32_t m_determinedSize = 0;
    bool m_converted = false;
    const void* m_offset;
    int32_t m_components;
    int32_t m_stride;
};

// Final and the only implementation: calls on the write path that the
// compiler resolves to it need no adjustment through a virtual base.
class BufferObject final : public IBufferObject {
public:
    struct Mapping {
        GLbitfield access;
        int64_t offset;
        int64_t length;
    };

    BufferObject(GLuint glesName, GLuint glName, size_t size, GLenum usage, const void* data)
        : m_glesName(glesName), m_glName(glName), m_usage(usage), m_store(makeStore(size, data))
    {
    }

    bool isBound() const override { return m_boundTarget != 0; }

    void setData(const char* source, size_t length) override { setData(source, 0, length); }

    void setData(const char* source, size_t offset, size_t length) override
    {
        // A zero length touches neither pointer. The caller keeps offset + length within
        // getSize(), as the range is not compared with the store here; writeRange does that
        // comparison.
        if (length > 0) {
            std::memcpy(static_cast<char*>(m_store.getPointer(static_cast<int64_t>(offset))), source, length);
        }
    }

    // The checks run in a fixed order: beyond the end, then mapped, then missing source, and
    // nothing is written unless all pass. With a 64-byte store and bytes 16 to 31 mapped, offset 8
    // with size 8 is written, since 16 < 16 is false; size 9 reaches byte 16 and gives Mapped.
    RangeWrite writeRange(int64_t offset, int64_t size, const void* data) override
    {
        // Both are non-negative, so the unsigned sum cannot wrap.
        if (uint64_t(offset) + uint64_t(size) > uint64_t(m_store.length())) {
            return RangeWrite::BeyondEnd;
        }
        if (m_mapping && size > 0 && m_mapping->length > 0 && offset < m_mapping->offset + m_mapping->length &&
            m_mapping->offset < offset + size) {
            return RangeWrite::Mapped;
        }
        if (size > 0) {
            // A null source matters only for a nonzero size; an empty write inside the store
            // reports Written without looking at the pointer or the mapping.
            if (data == nullptr) {
                return RangeWrite::NoSource;
            }
            std::memcpy(static_cast<char*>(m_store.getPointer(offset)), data, size_t(size));
        }
        return RangeWrite::Written;
    }

    char* getData() override { return static_cast<char*>(static_cast<void*>(m_store)); }
    GLuint getGlesId() const override { return m_glesName; }
    GLuint getGlId() const override { return m_glName; }
    // This and the other mapping getters for length, offset and pointer dereference m_mapping, so
    // they may be called only while isMappingActive() is true.
    GLbitfield getMappingAccessFlags() const override { return m_mapping->access; }
    // The target comes from the last bind, not from the mapping, so rebinding the buffer while it
    // is mapped changes this answer.
    GLenum getMappingTarget() const override { return m_boundTarget; }
    bool isMappingActive() const override { return m_mapping != nullptr; }
    int64_t getMappingLength() const override { return m_mapping->length; }
    int64_t getMappingOffset() const override { return m_mapping->offset; }
    char* getMappingPointer() const override
    {
        return static_cast<char*>(static_cast<void*>(m_store)) + m_mapping->offset;
    }
    size_t getSize() const override { return static_cast<size_t>(m_store.length()); }
    // A store of zero bytes counts as uninitialized, even if it was set that way explicitly.
    bool isStoreInitialized() const override { return m_store.length() != 0; }
    GLenum getUsage() const override { return m_usage; }
    void bind(GLenum target) override { m_boundTarget = target; }
    bool mayHoldShaderWrites() const override { return m_shaderWritable; }
    // Nothing in this class lowers the flag again; it survives reset as well.
    void noteShaderWritable() override { m_shaderWritable = true; }

    void setMapping(GLbitfield access, int64_t length, int64_t offset) override
    {
        // The parameters come as access, length, offset, while Mapping is declared access, offset,
        // length; the brace list reorders them, and swapping two would still compile.
        m_mapping = std::make_shared<Mapping>(Mapping{access, offset, length});
        noteDrawInputChange();
    }

    void clearMapping() override
    {
        // Without a mapping there is no change to announce, so a repeated call leaves the draw
        // inputs alone.
        if (m_mapping) {
            m_mapping.reset();
            noteDrawInputChange();
        }
    }

    RegionPtr getFixedTypeRegion(const RegionKey& key, size_t index) override
    {
        auto it = m_regions.find(key);
        // An unknown key and an index past the end of its list both give null, so callers can
        // count up from 0 until they meet it.
        if (it == m_regions.end() || index >= it->second.size()) {
            return nullptr;
        }
        return it->second[index];
    }

    void appendRegionDescriptor(const RegionKey& key, const RegionPtr& region) override
    {
        m_regions[key].push_back(region);
    }

    void forEachFixedTypeRegion(const std::function<bool(const RegionKey&, size_t, const RegionPtr&)>& fn) override
    {
        for (const auto& entry : m_regions) {
            for (size_t i = 0; i < entry.second.size(); ++i) {
                // False ends only the current key's list, and the walk goes on with the next key.
                // The overload for one key and find() stop altogether.
                if (!fn(entry.first, i, entry.second[i])) {
                    break;
                }
            }
        }
    }

    void forEachFixedTypeRegion(const RegionKey& key, const std::function<bool(size_t, const RegionPtr&)>& fn) override
    {
        auto it = m_regions.find(key);
        if (it == m_regions.end()) {
            return;
        }
        for (size_t i = 0; i < it->second.size(); ++i) {
            if (!fn(i, it->second[i])) {
                return;
            }
        }
    }

    RegionPtr find(const std::function<bool(const RegionKey&, size_t, RegionPtr)>& fn) override
    {
        for (const auto& entry : m_regions) {
            for (size_t i = 0; i < entry.second.size(); ++i) {
                if (fn(entry.first, i, entry.second[i])) {
                    return entry.second[i];
                }
            }
        }
        return nullptr;
    }

    void reset(GLuint glesName, GLuint glName, size_t size, GLenum usage, const void* data, bool keep) override
    {
        // The new block is built before any member changes, so if building it throws, the object
        // keeps its old names, store and mapping.
        SafeMemoryBlock store = makeStore(size, data);
        // Keeping preserves the names and the bound target. Usage, store, mapping and regions are
        // replaced either way, while the label and the shader-write flag stay in both cases.
        if (!keep) {
            m_glesName = glesName;
            m_glName = glName;
            m_boundTarget = 0;
        }
        // A mapping points into the store that is being replaced, so it ends
        // with it whatever is kept (new data unmaps a mapped buffer).
        clearMapping();
        m_usage = usage;
        m_store = std::move(store);
        m_regions.clear();
    }

    void convertFromGlFixedToGlFloat(int32_t, int32_t, int32_t, int32_t) override {}

    void setLabel(const std::string& label) override { m_label = khrdebug::truncateLabel(label); }
    const std::string& getLabel() const override { return m_label; }

private:
    static SafeMemoryBlock makeStore(size_t size, const void* data)
    {
        // Null data selects the constructor that takes a size alone, so a store can be sized
        // without any source.
        return data != nullptr ? SafeMemoryBlock(size, data) : SafeMemoryBlock(size);
    }

    std::shared_ptr<Mapping> m_mapping;
    GLuint m_glesName;
    GLuint m_glName;
    GLenum m_usage;
    SafeMemoryBlock m_store;
    GLenum m_boundTarget = 0;
    bool m_shaderWritable = false;
    std::map<RegionKey, std::vector<RegionPtr>> m_regions;
    std::string m_label;
};

std::shared_ptr<IBufferObjectFixedTypeRegion> IBufferObjectFixedTypeRegion::create(const void* offset,
                                                                                   int numberOfComponents,
                                                                                   int stride, GLenum dataType)
{
    return std::make_shared<BufferObjectFixedTypeRegion>(offset, numberOfComponents, stride, dataType);
}

std::shared_ptr<IBufferObject> IBufferObject::create(GLuint glesName, GLuint glName, size_t size, GLenum usage,
                                                     const void* data)
{
    return std::make_shared<BufferObject>(glesName, glName, size, usage, data);
}

} // namespace gles
