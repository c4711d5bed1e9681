#include "gles3x_proxy/GLES32Api.h"

#include "gles/EntrypointsShared.h"
#include "gles/GLESTypes.h"

#include <string>

namespace gles {

// An entry point whose implementation has not landed: the application gets
// GL_INVALID_OPERATION through the usual error path, as for any call the
// context cannot carry out.
void reportEntryPointNotAvailable(IGlesContext& context, const char* function)
{
    const std::string message = std::string("Function [") + function + "] is not available yet";
    glErrorAndLog(context, GL_INVALID_OPERATION, message.c_str(), function, __LINE__);
}

} // namespace gles
