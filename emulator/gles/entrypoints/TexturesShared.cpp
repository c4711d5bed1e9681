#include "gles/entrypoints/TexturesShared.h"

#include <algorithm>
#include <cmath>

namespace gles {

float borderColourComponent(GLint value, BorderColourInts ints)
{
    switch (ints) {
    case BorderColourInts::Normalised:
        return static_cast<float>(std::max(static_cast<double>(value) / 2147483647.0, -1.0));
    case BorderColourInts::Signed:
        return static_cast<float>(value);
    case BorderColourInts::Unsigned:
    default:
        return static_cast<float>(static_cast<GLuint>(value));
    }
}

GLint borderColourInteger(float value, BorderColourInts ints)
{
    const double v = std::isnan(value) ? 0.0 : static_cast<double>(value);
    switch (ints) {
    case BorderColourInts::Normalised:
        return static_cast<GLint>(std::round(std::max(-1.0, std::min(1.0, v)) * 2147483647.0));
    case BorderColourInts::Signed:
        return static_cast<GLint>(std::max(-2147483648.0, std::min(2147483647.0, std::trunc(v))));
    case BorderColourInts::Unsigned:
    default:
        return static_cast<GLint>(static_cast<GLuint>(std::max(0.0, std::min(4294967295.0, std::trunc(v)))));
    }
}

} // namespace gles
