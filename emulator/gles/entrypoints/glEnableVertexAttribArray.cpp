/*
 * Passes the index to the attribute-array switch shared through AttribArraySwitch.h, with true as
 * the template argument for enabling.
 */
#include "gles3x_proxy/GLES32Api.h"

#include "gles/entrypoints/AttribArraySwitch.h"

namespace gles {

void GLES32Api::glEnableVertexAttribArray(GLuint index)
{
    VORN_TRACE(LOG_GLES, "GLES: (%s %i) glEnableVertexAttribArray(index=[%d])", __func__, __LINE__, index);
    attrib_array::switchVertexAttribArray<true>(m_context, m_impl, index);
}

} // namespace gles
