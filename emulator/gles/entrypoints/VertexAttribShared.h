#pragma once
#include "gles/GLESTypes.h"

#include <memory>

namespace gles {

class IBufferObject;
class IGlesContext;

// What glVertexAttribPointer and glVertexAttribIPointer record after the
// desktop driver took the array.
void _on_successful_vertex_attrib_pointer_call(IGlesContext& context, GLboolean normalized, bool integer,
                                               const GLvoid* pointer, GLint size, GLsizei stride, GLenum type,
                                               GLuint index, const std::shared_ptr<IBufferObject>& buffer);

// The index check of the attribute setters: GL_INVALID_VALUE with the index
// message under the function's name when the index is out of range.
bool checkAttributeIndex(IGlesContext& context, GLuint index, const char* function);

enum class GenericView { FLOAT, INT, UINT };

// Stores a generic value the desktop driver accepted; `components` values
// are read from `values`, the rest are (0, 0, 1).
void storeGenericAttribute(IGlesContext& context, GLuint index, GenericView view, int components, const void* values,
                           const char* bookkeeping);

} // namespace gles
