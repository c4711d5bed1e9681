#include "gles/entrypoints/KhrDebugShared.h"

#include "gles/IBufferObject.h"
#include "gles/IFramebufferObject.h"
#include "gles/IGlesContext.h"
#include "gles/IIndexedBindings.h"
#include "gles/IProgramObject.h"
#include "gles/IProgramPipelineObject.h"
#include "gles/IQueryObject.h"
#include "gles/IRenderbufferObject.h"
#include "gles/ISamplerObject.h"
#include "gles/IShaderObject.h"
#include "gles/ISharedContext.h"
#include "gles/ITextureObject.h"
#include "gles/IVertexArrayObject.h"

#include <GLES3/gl32.h>

#include <cstring>

namespace gles {

namespace {

using Labelable = std::shared_ptr<khrdebug::ILabelable>;

struct LabelKind {
    unsigned int identifier;
    Labelable (*find)(IGlesContext& context, unsigned int name);
};

ISharedContext& group(IGlesContext& context) { return *context.getSharedContext(); }

// The objects a label can name, by identifier; shared objects come from the
// share group, the others from the context itself.
const LabelKind LABEL_KINDS[] = {
    {GL_BUFFER, [](IGlesContext& c, unsigned n) -> Labelable { return group(c).getBufferObject(n); }},
    {GL_SHADER, [](IGlesContext& c, unsigned n) -> Labelable { return group(c).getShaderObject(n); }},
    {GL_PROGRAM, [](IGlesContext& c, unsigned n) -> Labelable { return group(c).getProgramObject(n); }},
    {GL_QUERY, [](IGlesContext& c, unsigned n) -> Labelable { return c.getQueryObject(n); }},
    {GL_PROGRAM_PIPELINE, [](IGlesContext& c, unsigned n) -> Labelable { return group(c).getProgramPipelineObject(n); }},
    {GL_SAMPLER, [](IGlesContext& c, unsigned n) -> Labelable { return group(c).getSamplerObject(n); }},
    {GL_TEXTURE, [](IGlesContext& c, unsigned n) -> Labelable { return group(c).getTextureObject(n); }},
    {GL_VERTEX_ARRAY, [](IGlesContext& c, unsigned n) -> Labelable { return c.getVertexArrayObject(n); }},
    {GL_FRAMEBUFFER,
     [](IGlesContext& c, unsigned n) -> Labelable {
         // The context owns its framebuffers; the pointer lives for this call.
         return Labelable(Labelable(), c.getFramebufferObject(n));
     }},
    {GL_RENDERBUFFER, [](IGlesContext& c, unsigned n) -> Labelable { return group(c).getRenderbufferObject(n); }},
    {GL_TRANSFORM_FEEDBACK, [](IGlesContext& c, unsigned n) -> Labelable { return c.getTransformFeedbackObject(n); }},
};

} // namespace

std::shared_ptr<khrdebug::ILabelable> findLabelableObject(IGlesContext& context, unsigned int identifier,
                                                          unsigned int name, bool& known)
{
    for (const LabelKind& kind : LABEL_KINDS) {
        if (kind.identifier == identifier) {
            known = true;
            return kind.find(context, name);
        }
    }
    known = false;
    return nullptr;
}

std::size_t debugTextLength(int length, const char* text)
{
    if (length >= 0) {
        return std::size_t(length);
    }
    return text ? std::strlen(text) : 0;
}

} // namespace gles
