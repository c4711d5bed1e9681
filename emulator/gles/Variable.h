#pragma once
#include "gles/GLESTypes.h"

#include <cstdint>
#include <string>
#include <vector>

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
    std::string shape; // a block member's or structure field's place (block, structures, positions), else empty

    // Called on a fragment-stage input with a vertex-stage output: equal
    // precisions, interpolation, types, array sizes and shapes, then equal
    // locations where either has one, else equal names.
    bool matchesInProgramPipeline(const Variable& other) const
    {
        if (precision != other.precision || flat != other.flat || type != other.type ||
            arraySize != other.arraySize || shape != other.shape) {
            return false;
        }
        if (location != -1 || other.location != -1) {
            return location == other.location;
        }
        return name == other.name;
    }

    // Built-in inputs (gl_FragCoord, gl_FrontFacing, ...) and outputs
    // (gl_Position, ...) belong to no user interface.
    bool isBuiltIn() const { return name.compare(0, 3, "gl_") == 0; }
};

// Whether every user input of the later stage has an output of the earlier
// one that it matches and, when the two stages meet directly, every user
// output an input that matches it: ES runs nothing else between separate
// programs. Allocates nothing, so the draw path may ask it.
inline bool interfacesMatch(const std::vector<Variable>& inputs, const std::vector<Variable>& outputs,
                            bool adjacent)
{
    for (const Variable& input : inputs) {
        if (input.isBuiltIn()) {
            continue;
        }
        bool found = false;
        for (const Variable& output : outputs) {
            found = found || input.matchesInProgramPipeline(output);
        }
        if (!found) {
            return false;
        }
    }
    for (const Variable& output : outputs) {
        if (!adjacent || output.isBuiltIn()) {
            continue;
        }
        bool found = false;
        for (const Variable& input : inputs) {
            found = found || input.matchesInProgramPipeline(output);
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

} // namespace gles
