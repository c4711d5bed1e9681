#pragma once
#include "gles/GLESTypes.h"
#include "gles/ManualRefcountedObject.h"
#include "gles/Variable.h"
#include "gles/khrdebug/ILabelable.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gles {

class IGlesContext;
class IShaderObject;
class IUniformBlock;
class IUniformProperties;
class ITransformFeedbackVarying;
class IProgramObjectVAOBinding;
class IVertexArrayObject;

// The record of one program; its ES name is its host name.
class IProgramObject : public ManualRefcountedObject, public khrdebug::ILabelable {
public:
    using ShaderPtr = std::shared_ptr<IShaderObject>;

    // Uniform locations of sampler uniforms, one per array element.
    class TextureSamplerLocation {
    public:
        virtual ~TextureSamplerLocation() = default;
        virtual void add(GLint location) = 0;
        virtual void clear() = 0;
        virtual size_t count() const = 0;
        virtual void forEach(const std::function<bool(GLint)>& fn) const = 0;
    };

    // Properties of one program interface (GL_UNIFORM, GL_PROGRAM_INPUT, ...).
    class ProgramInterface {
    public:
        virtual ~ProgramInterface() = default;
        virtual GLint getProperty(GLenum pname) const = 0;
        virtual void setProperty(GLenum pname, GLint value) = 0;
    };

    static std::shared_ptr<IProgramObject> create(GLuint name);
    static std::string loadProgramInfoLog(IGlesContext& context, GLuint program, GLint* length);

    ~IProgramObject() override = default;

    // Gives back the attached shaders through the share group.
    virtual void doReleaseChildren(IGlesContext& context) = 0;
    virtual GLint getActiveAttributeMaxLength() const = 0;
    virtual GLint getActiveUniformBlockMaxNameLength() const = 0;
    virtual GLint getActiveUniformMaxLength() const = 0;
    virtual bool isDeleteProgramCalled() const = 0;
    virtual const ShaderPtr& getComputeShader() const = 0;
    virtual GLuint getComputeShaderId() const = 0;
    virtual const ShaderPtr& getFragmentShader() const = 0;
    virtual GLuint getFragmentShaderId() const = 0;
    virtual GLuint getGlesId() const = 0;
    virtual bool glLinkWasCalled() const = 0;
    virtual GLint getLinkStatus() const = 0;
    virtual GLint getNumberOfActiveAttributes() const = 0;
    virtual GLint getNumberOfActiveUniformBlocks() const = 0;
    virtual GLint getNumberOfActiveUniforms() const = 0;
    virtual GLuint getNumberOfTransformFeedbackVaryings() const = 0;
    virtual const std::string& getProgramInfoLogFromGl() const = 0;
    virtual bool isRemoveWhenUnbound() const = 0;
    virtual GLint getTransformFeedbackVaryingsMaxLength() const = 0;
    virtual GLint getValidateStatus() const = 0;
    virtual const ShaderPtr& getVertexShader() const = 0;
    virtual GLuint getVertexShaderId() const = 0;
    virtual const GLint* getComputeWorkGroupSize() const = 0;
    virtual bool isProgramSeparable() const = 0;
    virtual GLint getNumberOfActiveAtomicCounterBuffers() const = 0;
    virtual std::shared_ptr<ProgramInterface> getProgramInterface(GLenum programInterface) const = 0;
    virtual void setActiveAttributeMaxLength(GLint value) = 0;
    virtual void setActiveUniformBlockMaxNameLength(GLint value) = 0;
    virtual void setActiveUniformMaxLength(GLint value) = 0;
    virtual void setDeleteProgramCalled(bool called) = 0;
    virtual void setComputeShader(const ShaderPtr& shader) = 0;
    virtual void setComputeShaderId(GLuint name) = 0;
    virtual void setFragmentShader(const ShaderPtr& shader) = 0;
    virtual void setFragmentShaderId(GLuint name) = 0;
    virtual void setGlLinkWasCalled() = 0;
    virtual void setLinkStatus(GLint status) = 0;
    virtual void setNumberOfActiveAttributes(GLint value) = 0;
    virtual void setNumberOfActiveUniformBlocks(GLint value) = 0;
    virtual void setNumberOfActiveUniforms(GLint value) = 0;
    virtual void setNumberOfTransformFeedbackVaryings(GLuint value) = 0;
    virtual void setProgramInfoLogFromGl(const std::string& log) = 0;
    virtual void setRemoveWhenUnbound(bool remove) = 0;
    virtual void setTransformFeedbackVaryingsMaxLength(GLint value) = 0;
    virtual void setValidateStatus(GLint status) = 0;
    virtual void setVertexShader(const ShaderPtr& shader) = 0;
    virtual void setVertexShaderId(GLuint name) = 0;
    virtual void setComputeWorkGroupSize(const GLint* size) = 0;
    virtual void setProgramSeparable(bool separable) = 0;
    virtual void setNumberOfActiveAtomicCounterBuffers(GLint value) = 0;
    virtual std::shared_ptr<TextureSamplerLocation> externalTextureSamplerLocations() const = 0;
    virtual std::shared_ptr<TextureSamplerLocation> textureSamplerLocations() const = 0;
    virtual std::shared_ptr<TextureSamplerLocation> textureSamplerLocations2d() const = 0;
    // The same lists without taking a reference, for the draw path; the
    // program owns them for as long as it lives.
    virtual const TextureSamplerLocation* findTextureSamplerLocations() const
    {
        return textureSamplerLocations().get();
    }
    virtual const TextureSamplerLocation* findExternalTextureSamplerLocations() const
    {
        return externalTextureSamplerLocations().get();
    }
    // The records are kept by vertex-array object, not by name: a name
    // belongs to one context, and the program to the share group.
    virtual std::shared_ptr<IProgramObjectVAOBinding> getProgramObjectVAOBinding(const IVertexArrayObject* vao) const = 0;
    virtual std::shared_ptr<IProgramObjectVAOBinding>
    getOrAllocateProgramObjectVAOBinding(const std::shared_ptr<IVertexArrayObject>& vao) = 0;
    // The same record without taking a reference, for the walks over every
    // program; the program owns it for as long as it lives.
    virtual IProgramObjectVAOBinding* findProgramObjectVAOBinding(const IVertexArrayObject* vao) const
    {
        return getProgramObjectVAOBinding(vao).get();
    }
    virtual std::shared_ptr<ITransformFeedbackVarying> getOrAllocateTransformFeedbackVaryings(GLuint index) = 0;
    virtual std::shared_ptr<IUniformBlock> getUniformBlock(GLuint index) const = 0;
    virtual std::shared_ptr<IUniformProperties> getUniformPropertiesIndex(GLint index) const = 0;
    virtual std::shared_ptr<IUniformProperties> getUniformPropertiesLocation(GLint location) const = 0;
    // The same description without taking a reference; valid while the
    // group's lock is held.
    virtual IUniformProperties* findUniformPropertiesLocation(GLint location) const
    {
        return getUniformPropertiesLocation(location).get();
    }
    virtual GLenum getActiveAttributeType(GLuint index) const = 0;
    virtual void clearTransformFeedbackVaryings() = 0;
    virtual void clearUniformBlocks() = 0;
    virtual void clearUniformProperties() = 0;
    virtual void addUniformProperties(const std::shared_ptr<IUniformProperties>& properties) = 0;
    virtual void setActiveAttributeType(GLuint index, GLenum type) = 0;
    virtual void setProgramObjectVAOBinding(const std::shared_ptr<IVertexArrayObject>& vao,
                                            const std::shared_ptr<IProgramObjectVAOBinding>& binding) = 0;
    virtual void setUniformBlock(GLuint index, const std::shared_ptr<IUniformBlock>& block) = 0;
    virtual void setUniformPropertiesIndex(GLint index, const std::shared_ptr<IUniformProperties>& properties) = 0;
    virtual void setUniformPropertiesLocation(GLint location,
                                              const std::shared_ptr<IUniformProperties>& properties) = 0;
    virtual void removeProgramObjectVAOBinding(const IVertexArrayObject* vao) = 0;
    virtual std::vector<Variable>& inputVariables() = 0;
    virtual std::vector<Variable>& outputVariables() = 0;
    virtual void setGeometryShader(ShaderPtr shader) = 0;
    virtual ShaderPtr getGeometryShader() const = 0;
    virtual GLuint getGeometryShaderId() const = 0;
    virtual void setTessControlShader(ShaderPtr shader) = 0;
    virtual ShaderPtr getTessControlShader() const = 0;
    virtual GLuint getTessControlShaderId() const = 0;
    virtual void setTessEvaluationShader(ShaderPtr shader) = 0;
    virtual ShaderPtr getTessEvaluationShader() const = 0;
    virtual GLuint getTessEvaluationShaderId() const = 0;
    // The primitives that the linked program's geometry or tessellation
    // evaluation stage emits, as transform feedback captures them
    // (GL_POINTS, GL_LINES or GL_TRIANGLES); NO_FEEDBACK_PRIMITIVE_MODE
    // without either stage.
    static constexpr GLenum NO_FEEDBACK_PRIMITIVE_MODE = 0xFFFFFFFFu;
    virtual GLenum getFeedbackPrimitiveMode() const = 0;
    virtual void setFeedbackPrimitiveMode(GLenum mode) = 0;

    // The description at a low location with the type and size that the
    // setters check, read without a virtual call: the setters' common path
    // makes no call before the desktop one. A description's type and size
    // never change. Null where the implementation keeps no such table or
    // nothing is at the location; findUniformPropertiesLocation answers for
    // every location.
    struct LowLocationUniform {
        IUniformProperties* uniform;
        GLenum type;
        GLint size;
    };
    const LowLocationUniform* findLowLocationUniform(GLint location) const
    {
        return static_cast<GLuint>(location) < m_lowLocationCount ? &m_lowLocations[static_cast<GLuint>(location)]
                                                                  : nullptr;
    }

    // True when the program is known to have been linked with success, read
    // without a virtual call for glGetUniformLocation's common path; false
    // also where the implementation does not say, and the virtual getters
    // decide.
    bool isKnownLinked() const { return m_knownLinked; }

protected:
    // Kept by the implementation beside its own lookup and state; changed,
    // like them, under the share group's lock.
    const LowLocationUniform* m_lowLocations = nullptr;
    GLuint m_lowLocationCount = 0;
    bool m_knownLinked = false;
};

} // namespace gles
