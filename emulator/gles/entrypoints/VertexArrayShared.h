#pragma once
#include "gles/GLESTypes.h"

#include <memory>
#include <vector>

namespace gles {

class IGlesContext;
class IVertexArrayObject;

// The vertex-array objects a deletion drops, kept by the caller until it has
// left the share group's section: they belong to one context, and freeing
// them (and a buffer whose last holder they were, already out of the group)
// needs no section.
class DroppedVertexArrays {
public:
    void keep(std::shared_ptr<IVertexArrayObject> object)
    {
        if (!m_first) {
            m_first = std::move(object);
        } else {
            m_more.push_back(std::move(object));
        }
    }

private:
    // One name per call is the common case: no list for it.
    std::shared_ptr<IVertexArrayObject> m_first;
    std::vector<std::shared_ptr<IVertexArrayObject>> m_more;
};

// The bodies shared by the core vertex-array entry points and their
// OES_vertex_array_object twins.
void shared_glGenVertexArrays(IGlesContext& context, GLsizei n, GLuint* arrays);
void shared_glBindVertexArray(IGlesContext& context, GLuint array);
// The dropped objects go to `dropped`, to be freed after the caller's
// section; without it they are freed after the body's own.
void shared_glDeleteVertexArrays(IGlesContext& context, GLsizei n, const GLuint* arrays,
                                 DroppedVertexArrays* dropped = nullptr);
GLboolean shared_glIsVertexArray(IGlesContext& context, GLuint array);

} // namespace gles
