/*
 * Takes a shader's source from the application, has IShaderSource turn it into the text the
 * desktop will get, and sends that on as one string. The shader object then keeps the original
 * text, the processed text and the desktop's info log. Bad arguments are refused before anything
 * is processed or sent. The shared context's lock is held from the argument checks to the last
 * report.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/IShaderSource.h"
#include "gles/khrdebug/MessageStore.h"
#include "gles/entrypoints/ProgramsShared.h"

#include <map>

namespace gles {

// Only reports, in five records, and changes no shader state. It reads the info log from the
// shader object, so the caller has to store the fresh log there first. returned may be empty when
// no one would see it.
static void _after_gl_shader_source_call(IGlesContext& context, GLuint, const std::shared_ptr<IShaderObject>& shader,
                                         const std::unique_ptr<IShaderSource>& source, const std::string& returned)
{
    VORN_REPORT(INFO, context, 9829, NOTIFICATION, "GLES: (%s %i) ORIGINAL SOURCE: \n=====\n%s\n====\n", __func__,
                __LINE__, source->getOriginalSource().c_str());
    VORN_REPORT(INFO, context, 9878, NOTIFICATION, "GLES: (%s %i) PROCESSED SOURCE: \n=====\n%s\n====\n", __func__,
                __LINE__, source->getProcessedSource().c_str());
    VORN_REPORT(INFO, context, 8784, NOTIFICATION, "GLES: (%s %i) GL RETURNED SOURCE: \n=====\n%s\n====\n", __func__,
                __LINE__, returned.c_str());
    VORN_REPORT(INFO, context, 8739, NOTIFICATION, "GLES: (%s %i) ERROR LOG VORN: \n=====\n%s\n====\n", __func__,
                __LINE__, shader->getShaderInfoLogFromVornOsc().c_str());
    VORN_REPORT(INFO, context, 8738, NOTIFICATION, "GLES: (%s %i) ERROR LOG GL: \n=====\n%s\n====\n", __func__,
                __LINE__, shader->getShaderInfoLogFromGl().c_str());
}

void GLES32Api::glShaderSource(GLuint shader, GLsizei count, const GLchar* const* string, const GLint* length)
{
    // Built once, on the first call. A shader type without an entry here would make the at()
    // lookup below throw std::out_of_range.
    static const std::map<GLenum, IShaderSource::ShaderType> shaderTypeMapping = {
        {GL_VERTEX_SHADER, IShaderSource::VERTEX_SHADER},
        {GL_FRAGMENT_SHADER, IShaderSource::FRAGMENT_SHADER},
        {GL_COMPUTE_SHADER, IShaderSource::COMPUTE_SHADER},
        {GL_GEOMETRY_SHADER, IShaderSource::GEOMETRY_SHADER},
        {GL_TESS_CONTROL_SHADER, IShaderSource::TESS_CONTROL_SHADER},
        {GL_TESS_EVALUATION_SHADER, IShaderSource::TESS_EVALUATION_SHADER},
    };
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glShaderSource(shader=[%d] count=[%d] string=[%p] length=[%p])", __func__,
               __LINE__, int(shader), int(count), static_cast<const void*>(string), static_cast<const void*>(length));
    hostBackendCommitChanges(m_context);
    // Covers the lookup, the desktop call and the updates of the shader object, so that another
    // holder of this lock cannot see new desktop source beside old recorded text.
    platform::CriticalSection::Lock lock(m_context.getSharedContext()->getCriticalSection());
    if (count < 0) {
        VORN_REPORT(ERROR, m_context, 8579, MEDIUM, "GLES: (%s %i) Count < 0", __func__, __LINE__);
        recordError(m_context, GL_INVALID_VALUE);
        return;
    }
    auto object = m_context.getSharedContext()->getShaderObject(shader);
    if (!object) {
        // An id that names some other kind of object, such as a program, gives
        // GL_INVALID_OPERATION; an id that is not known at all gives GL_INVALID_VALUE.
        if (shaderNameError(m_context, shader) == GL_INVALID_OPERATION) {
            VORN_REPORT(FATAL, m_context, 10243, HIGH,
                        "GLES: (%s %i) Shader argument is a recognized GL object id but it is not associated with any "
                        "shader object.",
                        __func__, __LINE__);
            recordError(m_context, GL_INVALID_OPERATION);
        } else {
            VORN_REPORT(ERROR, m_context, 10244, MEDIUM, "GLES: (%s %i) Shader argument is not a recognized GL object id.",
                        __func__, __LINE__);
            recordError(m_context, GL_INVALID_VALUE);
        }
        return;
    }
    // A null string cannot be joined; the application gets the error of a
    // bad argument rather than a crash.
    for (GLsizei i = 0; i < count; ++i) {
        // The array pointer is tested before its element is read. A count of 0 never enters the
        // loop, so string may be null in that case.
        if (!string || !string[i]) {
            recordError(m_context, GL_INVALID_VALUE);
            return;
        }
    }
    std::unique_ptr<IShaderSource> source =
        IShaderSource::create(m_context, count, shaderTypeMapping.at(object->getType()), string, length);
    const char* processed = source->getProcessedSource().c_str();
    // The pieces are already joined, so the count is 1, and the null length makes the desktop read
    // up to the terminating zero; the application's own count and lengths were used up in creating
    // source.
    m_context.glProxy()->glShaderSource(shader, 1, &processed, nullptr);
    if (hostSucceeded(m_context)) {
        object->setWasCompiled(true);
    }
    object->setShaderInfoLogFromGl(IShaderObject::loadShaderInfoLog(m_context, shader, nullptr));
    // The desktop holds only the processed text, so the application's own wording would be lost if
    // it were not kept here.
    object->setShaderSourceFromGles(source->getOriginalSource());
    object->setShaderSourceForGl(source->getProcessedSource());
    // The text read back is shown only in the INFO record and the debug
    // message below: unread, it is not asked for (unless the native calls
    // themselves are traced).
    const bool shown = LoggingManager::enabled(LOG_GLES, log4cplus::INFO_LOG_LEVEL) ||
                       m_context.filterControl().isEnabled() ||
                       LoggingManager::enabled(LOG_GL_PROXY, log4cplus::TRACE_LOG_LEVEL);
    const std::string returned = shown ? IShaderObject::loadShaderSource(m_context, shader, nullptr) : std::string();
    _after_gl_shader_source_call(m_context, shader, object, source, returned);
}

} // namespace gles
