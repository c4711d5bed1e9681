#include "gles/IProgramResources.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"

namespace gles {

UniformBlock::UniformBlock(GLint activeUniforms, GLint dataSize, GLint nameLength, GLint referencedByFragment,
                           GLint referencedByVertex, const SafeMemoryBlock& indices)
    : m_indices(indices),
      m_activeUniforms(activeUniforms),
      m_dataSize(dataSize),
      m_nameLength(nameLength),
      m_referencedByFragment(referencedByFragment),
      m_referencedByVertex(referencedByVertex)
{
}

std::shared_ptr<IUniformBlock> IUniformBlock::create(IGlesContext& context, GLuint program, GLuint blockIndex)
{
    GLint activeUniforms = 0;
    GLint dataSize = 0;
    GLint nameLength = 0;
    GLint referencedByFragment = 0;
    GLint referencedByVertex = 0;
    context.getGLFunctionProxy()->glGetActiveUniformBlockiv(program, blockIndex, GL_UNIFORM_BLOCK_ACTIVE_UNIFORMS,
                                                            &activeUniforms);
    context.getGLFunctionProxy()->glGetActiveUniformBlockiv(program, blockIndex, GL_UNIFORM_BLOCK_DATA_SIZE,
                                                            &dataSize);
    context.getGLFunctionProxy()->glGetActiveUniformBlockiv(program, blockIndex, GL_UNIFORM_BLOCK_NAME_LENGTH,
                                                            &nameLength);
    context.getGLFunctionProxy()->glGetActiveUniformBlockiv(
        program, blockIndex, GL_UNIFORM_BLOCK_REFERENCED_BY_FRAGMENT_SHADER, &referencedByFragment);
    context.getGLFunctionProxy()->glGetActiveUniformBlockiv(
        program, blockIndex, GL_UNIFORM_BLOCK_REFERENCED_BY_VERTEX_SHADER, &referencedByVertex);

    // The host writes one index per active uniform; a buffer that could not
    // be allocated whole is never handed to it.
    const uint64_t wanted = activeUniforms > 0 ? static_cast<uint64_t>(activeUniforms) * sizeof(GLint) : 0;
    SafeMemoryBlock indices(wanted);
    if (wanted > 0 && indices.length() == wanted) {
        context.getGLFunctionProxy()->glGetActiveUniformBlockiv(
            program, blockIndex, GL_UNIFORM_BLOCK_ACTIVE_UNIFORM_INDICES, static_cast<GLint*>(static_cast<void*>(indices)));
    }
    return std::make_shared<UniformBlock>(activeUniforms, dataSize, nameLength, referencedByFragment,
                                          referencedByVertex, indices);
}

UniformProperties::UniformProperties(GLuint index, const std::string& name, GLint size, GLenum type,
                                     GLenum samplerTextureType)
    : m_index(index), m_name(name), m_samplerTextureType(samplerTextureType), m_size(size), m_type(type)
{
}

class TransformFeedbackVarying : public virtual ITransformFeedbackVarying {
public:
    GLint getSize() const override { return m_size; }
    GLenum getType() const override { return m_type; }
    void setSize(GLint size) override { m_size = size; }
    void setType(GLenum type) override { m_type = type; }

private:
    GLint m_size = 0;
    GLenum m_type = 0;
};

std::shared_ptr<ITransformFeedbackVarying> ITransformFeedbackVarying::create()
{
    return std::make_shared<TransformFeedbackVarying>();
}

class ProgramObjectVAOBinding : public virtual IProgramObjectVAOBinding {
public:
    explicit ProgramObjectVAOBinding(int attributeCount)
    {
        for (int i = 0; i < attributeCount; ++i) {
            m_disabled[static_cast<GLuint>(i)] = true;
        }
    }

    bool isAttributeDisabled(GLuint index) const override
    {
        auto it = m_disabled.find(index);
        return it != m_disabled.end() && it->second;
    }

    void setAttributeDisabled(GLuint index, bool disabled) override { m_disabled[index] = disabled; }
    void clear() override { m_disabled.clear(); }

private:
    std::map<GLuint, bool> m_disabled;
};

std::shared_ptr<IProgramObjectVAOBinding> IProgramObjectVAOBinding::create(const IGlesContext* context)
{
    const int count = context != nullptr ? context->getImplementationDependentConstants().getMaxVertexAttribs() : 0;
    return std::make_shared<ProgramObjectVAOBinding>(count);
}

} // namespace gles
