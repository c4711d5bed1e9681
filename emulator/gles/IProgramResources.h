/*
 * Holds what a program's link produced, so that later queries can be answered from memory: uniform
 * blocks, uniforms, captured varyings and the disabled attributes per vertex array. The static
 * create functions build the records, and IProgramObject stores them by index, location or vertex
 * array. In the two concrete classes the reflected values have no setter; only the block's binding
 * point and the sampler's texture unit change afterwards. Those setters touch the record alone and
 * make no GL call.
 */
#pragma once
#include "gles/GLESTypes.h"
#include "gles/SafeMemoryBlock.h"

#include <map>
#include <memory>
#include <string>

namespace gles {

class IGlesContext;
class IProgramObject;

// One active uniform block as the host reported it after link.
class IUniformBlock {
public:
    static std::shared_ptr<IUniformBlock> create(IGlesContext& context, GLuint program, GLuint blockIndex);

    virtual ~IUniformBlock() = default;
    virtual GLint getBindingPoint() const = 0;
    // A reference into the record, valid only while the block lives; a relink that drops the
    // program's blocks can end that unless the caller holds the shared_ptr.
    virtual const SafeMemoryBlock& getBlockActiveUniformIndices() const = 0;
    virtual GLint getBlockNameLength() const = 0;
    virtual GLint getDataSize() const = 0;
    virtual GLint getNumberOfBlockActiveUniforms() const = 0;
    // Only the fragment and vertex stages have a flag, so a block used by a compute shader alone
    // cannot be recognised from these two.
    virtual GLint getReferencedByFragmentShader() const = 0;
    virtual GLint getReferencedByVertexShader() const = 0;
    virtual bool isSetByGlBindBufferBaseCall() const = 0;
    virtual void setBindingPoint(GLint binding) = 0;
};

// The inheritance is virtual, so a pointer to the interface cannot be turned back into this class
// with static_cast; that takes dynamic_cast.
class UniformBlock : public virtual IUniformBlock {
public:
    // Four of the five leading arguments after the first are of the same GLint type as it, so a
    // swapped pair compiles without a warning; keep calls in this exact order.
    UniformBlock(GLint activeUniforms, GLint dataSize, GLint nameLength, GLint referencedByFragment,
                 GLint referencedByVertex, const SafeMemoryBlock& indices);

    GLint getBindingPoint() const override { return m_bindingPoint; }
    const SafeMemoryBlock& getBlockActiveUniformIndices() const override { return m_indices; }
    GLint getBlockNameLength() const override { return m_nameLength; }
    GLint getDataSize() const override { return m_dataSize; }
    GLint getNumberOfBlockActiveUniforms() const override { return m_activeUniforms; }
    GLint getReferencedByFragmentShader() const override { return m_referencedByFragment; }
    GLint getReferencedByVertexShader() const override { return m_referencedByVertex; }
    bool isSetByGlBindBufferBaseCall() const override { return m_setByBindBufferBase; }
    void setBindingPoint(GLint binding) override { m_bindingPoint = binding; }

private:
    SafeMemoryBlock m_indices;
    GLint m_activeUniforms;
    GLint m_dataSize;
    GLint m_nameLength;
    GLint m_referencedByFragment;
    GLint m_referencedByVertex;
    bool m_setByBindBufferBase = false;
    // 0 is also the binding GL gives a block whose shader names none. A host call that changes the
    // binding must be matched by setBindingPoint, or the record falls behind.
    GLint m_bindingPoint = 0;
};

// One active uniform as the host reported it after link.
class IUniformProperties {
public:
    // The location comes back through the pointer because the record has no field for it; the
    // program files the record by index and by location separately.
    static std::shared_ptr<IUniformProperties> create(IGlesContext& context, const IProgramObject& program,
                                                      GLuint index, GLint* location, int nameBufferSize);
    // Whether the source declares `name` as a samplerExternalOES.
    static bool findSamplerExternalOES(const std::string& name, const std::string& source);

    virtual ~IUniformProperties() = default;
    virtual GLuint getIndex() const = 0;
    virtual const std::string& getName() const = 0;
    virtual GLint getSamplerAssignedTextureUnit() const = 0;
    virtual GLenum getSamplerTextureType() const = 0;
    // Counts array elements, not bytes: `uniform vec4 c[8]` has type GL_FLOAT_VEC4 and size 8, a
    // plain uniform size 1.
    virtual GLint getSize() const = 0;
    virtual GLenum getType() const = 0;
    virtual void setSamplerAssignedTextureUnit(GLint unit) = 0;
};

class UniformProperties : public virtual IUniformProperties {
public:
    UniformProperties(GLuint index, const std::string& name, GLint size, GLenum type, GLenum samplerTextureType);

    GLuint getIndex() const override { return m_index; }
    const std::string& getName() const override { return m_name; }
    GLint getSamplerAssignedTextureUnit() const override { return m_assignedUnit; }
    GLenum getSamplerTextureType() const override { return m_samplerTextureType; }
    GLint getSize() const override { return m_size; }
    GLenum getType() const override { return m_type; }
    void setSamplerAssignedTextureUnit(GLint unit) override { m_assignedUnit = unit; }

private:
    GLuint m_index;
    std::string m_name;
    // One unit per record: elements of a sampler array can differ in unit only if they have
    // separate records. 0 is GL's initial value for a sampler uniform.
    GLint m_assignedUnit = 0;
    GLenum m_samplerTextureType;
    // Size and type must stay fixed after construction: the program's LowLocationUniform table
    // holds copies of both, which would go stale.
    GLint m_size;
    GLenum m_type;
};

// The size and type of one varying captured by transform feedback. create takes no values, so a
// new record has to be filled through both setters before its getters describe anything.
class ITransformFeedbackVarying {
public:
    static std::shared_ptr<ITransformFeedbackVarying> create();

    virtual ~ITransformFeedbackVarying() = default;
    virtual GLint getSize() const = 0;
    virtual GLenum getType() const = 0;
    virtual void setSize(GLint size) = 0;
    virtual void setType(GLenum type) = 0;
};

// Which generic attributes are disabled, for one program and one vertex array.
class IProgramObjectVAOBinding {
public:
    // With a context every attribute below its GL_MAX_VERTEX_ATTRIBS starts
    // disabled; without one nothing is recorded.
    static std::shared_ptr<IProgramObjectVAOBinding> create(const IGlesContext* context);

    virtual ~IProgramObjectVAOBinding() = default;
    virtual bool isAttributeDisabled(GLuint index) const = 0;
    // The flag is the reverse of GL's enable calls: glEnableVertexAttribArray(2) corresponds to
    // setAttributeDisabled(2, false).
    virtual void setAttributeDisabled(GLuint index, bool disabled) = 0;
    virtual void clear() = 0;
};

} // namespace gles
