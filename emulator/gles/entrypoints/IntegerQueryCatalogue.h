#pragma once
#include "gles/GLESTypes.h"

#include <cstddef>
#include <cstdint>

namespace gles {

// One pname that glGetIntegerv answers itself: the lowest context type that
// may ask for it and, for a gated pname, what a refused context is told.
struct IntegerQueryEntry {
    GLenum pname;
    int firstType;
    uint32_t messageId;
    // printf text with "%s %i" (function, line) and, when takesPname, the
    // pname in decimal.
    const char* refusal;
    bool takesPname;
};

// The catalogue entry of a pname, null when glGetIntegerv does not know it.
const IntegerQueryEntry* findIntegerQuery(GLenum pname);

// The catalogue, for walking it whole.
const IntegerQueryEntry* integerQueryCatalogue(size_t& count);

} // namespace gles
