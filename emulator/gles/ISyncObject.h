#pragma once
#include "gles/GLESTypes.h"
#include "gles/ManualRefcountedObject.h"

#include <memory>

namespace gles {

// The record of one fence, keyed in the share group by its host handle.
class ISyncObject : public ManualRefcountedObject {
public:
    static std::shared_ptr<ISyncObject> create(GLsync sync, GLenum condition, GLbitfield flags);

    ~ISyncObject() override = default;
    virtual GLsync getId() const = 0;
    virtual GLenum getCondition() const = 0;
    virtual GLbitfield getFlags() const = 0;
    virtual void setCondition(GLenum condition) = 0;
    virtual void setFlags(GLbitfield flags) = 0;
};

} // namespace gles
