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
    // An input or output that the desktop interface names as a block
    // member or a structure field: `shape` holds what that name leaves out
    // (the block with its array size, the structures' names, each member's
    // position), next to the field's precision and interpolation.
    struct MemberDeclaration {
        Variable::Precision precision = Variable::NO_PRECISION;
        bool flat = false;
        std::string shape;
    };
    // False for a plain variable, which the two scans above describe.
    virtual bool describeMember(VariableKind kind, const std::string& name, MemberDeclaration& found) const = 0;
};

} // namespace gles
