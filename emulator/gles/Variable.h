#pragma once
#include "gles/GLESTypes.h"

#include <cstdint>
#include <string>

namespace gles {

// One program input or output; the link code fills it and pipeline
// validation compares it.
struct Variable {
    enum Precision : int32_t {
        LOWP = 0,
        MEDIUMP = 1,
        HIGHP = 2,
        NO_PRECISION = 3,
    };

    std::string name;
    GLenum type = 0;
    GLint location = -1;
    GLint arraySize = 0;
    Precision precision = NO_PRECISION;
    bool flat = false; // declared flat, not interpolated

    // Called on a fragment-stage input with a vertex-stage output: equal
    // precisions and interpolation, then equal locations, or equal names
    // where this has none.
    bool matchesInProgramPipeline(const Variable& other) const
    {
        if (precision != other.precision || flat != other.flat) {
            return false;
        }
        if (location != -1 && location == other.location) {
            return true;
        }
        return name == other.name;
    }
};

} // namespace gles
