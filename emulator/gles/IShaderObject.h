#pragma once
#include "gles/GLESTypes.h"
#include "gles/ManualRefcountedObject.h"
#include "gles/Variable.h"
#include "gles/khrdebug/ILabelable.h"

#include <memory>
#include <string>

namespace gles {

class IGlesContext;

// The record of one shader; its ES name is its host name.
class IShaderObject : public ManualRefcountedObject, public khrdebug::ILabelable {
public:
    enum VariableKind : int32_t {
        INPUT = 0,
        OUTPUT = 1,
    };

    static std::shared_ptr<IShaderObject> create(GLuint name, GLenum type);
    // Read the host's info log or source; length receives the reported
    // length (terminating zero included) when not null.
    static std::string loadShaderInfoLog(IGlesContext& context, GLuint shader, GLint* length);
    static std::string loadShaderSource(IGlesContext& context, GLuint shader, GLint* length);

    ~IShaderObject() override = default;
    virtual GLuint getGlesId() const = 0;
    virtual GLenum getType() const = 0;
    virtual bool isAcceptedByVornOfflineShaderCompiler() const = 0;
    virtual bool isWasCompiled() const = 0;
    virtual bool isDeleted() const = 0;
    virtual GLboolean isCompileStatus() const = 0;
    virtual GLboolean isDeleteStatus() const = 0;
    virtual const std::string& getShaderInfoLogFromGl() const = 0;
    virtual const std::string& getShaderInfoLogFromVornOsc() const = 0;
    virtual const std::string& getShaderSourceForGl() const = 0;
    virtual const std::string& getShaderSourceFromGles() const = 0;
    virtual void setAcceptedByVornOfflineShaderCompiler(bool accepted) = 0;
    virtual void setCompileStatus(GLboolean status) = 0;
    virtual void setDeleted(bool deleted) = 0;
    virtual void setDeleteStatus(GLboolean status) = 0;
    virtual void setShaderInfoLogFromGl(const std::string& log) = 0;
    virtual void setShaderInfoLogFromVornOsc(const std::string& log) = 0;
    virtual void setShaderSourceForGl(const std::string& source) = 0;
    virtual void setShaderSourceFromGles(const std::string& source) = 0;
    virtual void setWasCompiled(bool compiled) = 0;
    // The precision with which the ES source declares an input or output.
    virtual Variable::Precision findVariablePrecisionQualifier(VariableKind kind,
                                                               const std::string& name) const = 0;
    // Whether the ES source declares an input or output `flat`.
    virtual bool declaresFlat(VariableKind kind, const std::string& name) const = 0;
    // The type word of an input or output block member's declaration (a
    // structure's name for a structure); empty for anything else.
    virtual std::string findBlockMemberType(VariableKind kind, const std::string& name) const = 0;
};

} // namespace gles
