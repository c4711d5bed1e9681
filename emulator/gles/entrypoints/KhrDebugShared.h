#pragma once
#include "gles/khrdebug/ILabelable.h"

#include <memory>

namespace gles {

class IGlesContext;

// The object that glObjectLabelKHR and glGetObjectLabelKHR name by
// identifier and name. 'known' tells whether the identifier is one of the
// labelled kinds; the result is empty when there is no such object.
std::shared_ptr<khrdebug::ILabelable> findLabelableObject(IGlesContext& context, unsigned int identifier,
                                                          unsigned int name, bool& known);

// Length of a debug text argument: 'length' when not negative, else the
// length of the null-terminated text (0 for a null text).
std::size_t debugTextLength(int length, const char* text);

} // namespace gles
