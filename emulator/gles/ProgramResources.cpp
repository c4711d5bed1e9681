/*
 * Builds the small objects that describe a linked program's resources, and the attribute flags
 * kept per vertex array object. Uniform blocks and uniforms are read from the host once, when they
 * are created, and serve as snapshots afterwards. For a uniform, the type the host reports is then
 * corrected from the ES shader source, since that is where external samplers can be recognised.
 * Varyings and attribute flags make no host calls and hold what callers store in them.
 */
#include "gles/IProgramResources.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/IGlesContext.h"
#include "gles/IImplementationDependentValues.h"
#include "gles/IProgramObject.h"
#include "gles/IShaderObject.h"
#include "gles/ShaderSourceProcessor.h"

#include <algorithm>
#include <cstring>
#include <vector>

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
    // GL leaves the output untouched when a query fails, so these zeros are what a failed query
    // yields.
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
    // Three active uniforms need 12 bytes. A zero or negative count asks for an empty block, and
    // the index query below is skipped.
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

namespace {

// Gives the texture target that a sampler type reads from. Shadow samplers share the target of
// their plain form; a type not listed, such as GL_FLOAT, gives 0.
GLenum samplerTextureTypeOf(GLenum type)
{
    switch (type) {
    case GL_SAMPLER_2D:
    case GL_SAMPLER_2D_SHADOW:
        return GL_TEXTURE_2D;
    case GL_SAMPLER_3D:
        return GL_TEXTURE_3D;
    case GL_SAMPLER_CUBE:
    case GL_SAMPLER_CUBE_SHADOW:
        return GL_TEXTURE_CUBE_MAP;
    case GL_SAMPLER_2D_ARRAY:
    case GL_SAMPLER_2D_ARRAY_SHADOW:
        return GL_TEXTURE_2D_ARRAY;
    default:
        return 0;
    }
}

// An absent shader declares nothing, so a program without one of the stages can be asked as well.
bool declaresExternalSampler(const IProgramObject::ShaderPtr& shader, const std::string& name)
{
    return shader && IUniformProperties::findSamplerExternalOES(name, shader->getShaderSourceFromGles());
}

} // namespace

// Reads one active uniform by index and also writes its location through the pointer, which must
// not be null. The program's shaders must still be attached, because their source decides between
// a 2D and an external sampler.
std::shared_ptr<IUniformProperties> IUniformProperties::create(IGlesContext& context, const IProgramObject& program,
                                                               GLuint index, GLint* location, int nameBufferSize)
{
    // A size of zero or less gives an empty buffer. The host is then passed length 0 and a null
    // pointer, and the name stays empty.
    std::vector<char> nameBuffer(nameBufferSize > 0 ? static_cast<size_t>(nameBufferSize) : 0, '\0');
    GLint size = 0;
    GLenum type = 0;
    context.getGLFunctionProxy()->glGetActiveUniform(program.getGlesId(), index,
                                                     static_cast<GLsizei>(nameBuffer.size()), nullptr, &size, &type,
                                                     nameBuffer.empty() ? nullptr : nameBuffer.data());
    std::string name;
    if (!nameBuffer.empty() && nameBuffer[0] != '\0') {
        // The host may fill the whole buffer without a terminating zero.
        name.assign(nameBuffer.data(), strnlen(nameBuffer.data(), nameBuffer.size()));
    }
    *location = context.getGLFunctionProxy()->glGetUniformLocation(program.getGlesId(), name.c_str());

    // Taken from the host's type before the change below. An external sampler therefore keeps
    // GL_TEXTURE_2D as its texture type; looked up afterwards, GL_SAMPLER_EXTERNAL_OES would give
    // 0.
    const GLenum samplerTextureType = samplerTextureTypeOf(type);
    // The host knows external samplers only as 2D ones; the ES source tells
    // them apart, the fragment shader first.
    if (type == GL_SAMPLER_2D
        && (declaresExternalSampler(program.getFragmentShader(), name)
            || declaresExternalSampler(program.getVertexShader(), name))) {
        type = GL_SAMPLER_EXTERNAL_OES;
    }
    return std::make_shared<UniformProperties>(index, name, size, type, samplerTextureType);
}

// Searches for the type word, white space, the name and a semicolon, in that order. In "uniform
// samplerExternalOES uTex;" the name uTex is found. Any mismatch resumes the search further on,
// until no type word is left.
bool IUniformProperties::findSamplerExternalOES(const std::string& name, const std::string& source)
{
    static const std::string TYPE_WORD = "samplerExternalOES";
    // Removing comments first keeps a declaration that is commented out from matching.
    const std::string text = ShaderSourceProcessor::removeCommentsAndExcessWhiteSpace(source);
    auto whiteAt = [&](size_t position) {
        return position >= text.size() || ShaderSourceProcessor::isWhiteSpace(text[position]);
    };
    size_t from = 0;
    while (true) {
        const size_t found = text.find(TYPE_WORD, from);
        if (found == std::string::npos) {
            return false;
        }
        size_t position = found + TYPE_WORD.size();
        // Moving the start past this occurrence guarantees progress, as the continue below would
        // otherwise find the same word again.
        from = position;
        // The type must stand as a whole word. In "precision mediump samplerExternalOES;" the
        // semicolon follows at once, so that statement is passed over.
        if (!(found == 0 || ShaderSourceProcessor::isWhiteSpace(text[found - 1])) || !whiteAt(position)) {
            continue;
        }
        while (position < text.size() && ShaderSourceProcessor::isWhiteSpace(text[position])) {
            ++position;
        }
        // The position is at most the text's length, so compare cannot throw; a text that ends too
        // early simply compares unequal.
        if (text.compare(position, name.size(), name) != 0) {
            from = position;
            continue;
        }
        position += name.size();
        while (position < text.size() && ShaderSourceProcessor::isWhiteSpace(text[position])) {
            ++position;
        }
        // Rejects names that only begin alike: looking for uTex in "samplerExternalOES uTexture;"
        // matches four letters, but then a t follows instead of the semicolon.
        if (position < text.size() && text[position] == ';') {
            return true;
        }
        from = position;
    }
}

// Size and type read 0 until a caller stores them.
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

// Remembers which vertex attributes were disabled. Built with a count of 16, it starts with
// indices 0 to 15 disabled and reads 16 and above as not disabled; built with 0, it reads all as
// not disabled.
class ProgramObjectVAOBinding : public virtual IProgramObjectVAOBinding {
public:
    // An index never set reads as not disabled, like one set to false, so
    // one flag per index is enough; callers keep indices below the
    // attribute limit.
    explicit ProgramObjectVAOBinding(int attributeCount) : m_disabled(size_t(std::max(attributeCount, 0)), true) {}

    bool isAttributeDisabled(GLuint index) const override { return index < m_disabled.size() && m_disabled[index]; }

    void setAttributeDisabled(GLuint index, bool disabled) override
    {
        // Enabling an index past the end changes nothing, since it already reads as not disabled.
        // Disabling one grows the list: index 5 on an empty list gives six flags, of which only
        // the last is true.
        if (index >= m_disabled.size()) {
            if (!disabled) {
                return;
            }
            m_disabled.resize(size_t(index) + 1, false);
        }
        m_disabled[index] = disabled;
    }
    // Afterwards every index reads as not disabled, which differs from the state of a new binding
    // made with a count.
    void clear() override { m_disabled.clear(); }

private:
    std::vector<bool> m_disabled;
};

std::shared_ptr<IProgramObjectVAOBinding> IProgramObjectVAOBinding::create(const IGlesContext* context)
{
    // Without a context the attribute limit is unknown, so the binding starts empty and grows on
    // demand.
    const int count = context != nullptr ? context->getImplementationDependentConstants().getMaxVertexAttribs() : 0;
    return std::make_shared<ProgramObjectVAOBinding>(count);
}

} // namespace gles
