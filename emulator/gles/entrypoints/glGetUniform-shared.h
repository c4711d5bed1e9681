#pragma once
#include <functional>

namespace gles {

class IGlesContext;

// The checks of the uniform value queries; query asks the desktop driver.
void getUniform(IGlesContext& context, std::function<void(unsigned int, int)> query, unsigned int program,
                int location);

} // namespace gles
