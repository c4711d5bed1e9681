/*
 * Answers questions about the size and shape of GL types. Vertex component types go through a
 * switch, shading-language variable types through one table that three functions share, so a row
 * added there serves all three. A type that is not found is reported on the context, and the
 * caller gets a fallback value instead of an error.
 */
#include "gles/SharedTypes.h"

#include "gles/IGlesContext.h"
#include "gles/LogAndPost.h"
#include "gles/LoggingManager.h"

namespace {

// One row per variable type: size is the bytes of the whole variable, tightly packed, and
// components counts a single vector or matrix column.
struct VariableType {
    GLenum type;
    GLint size;
    GLenum base;
    GLint components;
};

// Matrices are named columns by rows: GL_FLOAT_MAT2x3 is 2 columns of 3 floats, so 2 * 3 * 4 = 24
// bytes with 3 components. Booleans and samplers have no row and end in the fallbacks.
const VariableType VARIABLE_TYPES[] = {
    {GL_FLOAT, 4, GL_FLOAT, 1},
    {GL_FLOAT_VEC2, 8, GL_FLOAT, 2},
    {GL_FLOAT_VEC3, 12, GL_FLOAT, 3},
    {GL_FLOAT_VEC4, 16, GL_FLOAT, 4},
    {GL_INT, 4, GL_INT, 1},
    {GL_INT_VEC2, 8, GL_INT, 2},
    {GL_INT_VEC3, 12, GL_INT, 3},
    {GL_INT_VEC4, 16, GL_INT, 4},
    {GL_UNSIGNED_INT, 4, GL_UNSIGNED_INT, 1},
    {GL_UNSIGNED_INT_VEC2, 8, GL_UNSIGNED_INT, 2},
    {GL_UNSIGNED_INT_VEC3, 12, GL_UNSIGNED_INT, 3},
    {GL_UNSIGNED_INT_VEC4, 16, GL_UNSIGNED_INT, 4},
    {GL_FLOAT_MAT2, 16, GL_FLOAT, 2},
    {GL_FLOAT_MAT3, 36, GL_FLOAT, 3},
    {GL_FLOAT_MAT4, 64, GL_FLOAT, 4},
    {GL_FLOAT_MAT2x3, 24, GL_FLOAT, 3},
    {GL_FLOAT_MAT2x4, 32, GL_FLOAT, 4},
    {GL_FLOAT_MAT3x2, 24, GL_FLOAT, 2},
    {GL_FLOAT_MAT3x4, 48, GL_FLOAT, 4},
    {GL_FLOAT_MAT4x2, 32, GL_FLOAT, 2},
    {GL_FLOAT_MAT4x3, 48, GL_FLOAT, 3},
};

// Returns null when no row matches; the result points into the static table and stays valid.
const VariableType* findVariableType(GLenum type)
{
    for (const VariableType& row : VARIABLE_TYPES) {
        if (row.type == type) {
            return &row;
        }
    }
    return nullptr;
}

void reportUnknownType(gles::IGlesContext& context, const char* function, GLenum type)
{
    VORN_REPORT(ERROR, context, 12322, MEDIUM, "GLES: (%s %i) Unknown type [%#x]", function, __LINE__, type);
}

} // namespace

GLint _shared_get_gles_type_size(GLenum type, gles::IGlesContext& context)
{
    switch (type) {
    case GL_BYTE: case GL_UNSIGNED_BYTE:
        return 1;
    case GL_SHORT: case GL_UNSIGNED_SHORT: case GL_HALF_FLOAT:
        return 2;
    // The packed 2_10_10_10 types hold all four components in one 4-byte word, so 4 is the size of
    // the whole attribute and must not be multiplied by its component count.
    case GL_INT: case GL_UNSIGNED_INT: case GL_FLOAT: case GL_FIXED: case GL_UNSIGNED_INT_2_10_10_10_REV:
    case GL_INT_2_10_10_10_REV:
        return 4;
    default:
        VORN_REPORT(FATAL, context, 12601, HIGH, "GLES: (%s %i) Unsupported type [%d] requested",
                    "_shared_get_gles_type_size", __LINE__, type);
        return 0;
    }
}

GLint _shared_get_size_of_type(GLenum type, gles::IGlesContext& context)
{
    if (const VariableType* row = findVariableType(type)) {
        return row->size;
    }
    VORN_REPORT(ERROR, context, 10357, MEDIUM, "GLES: (%s %i) Type [%#x] has unknown size", "_shared_get_size_of_type",
                __LINE__, type);
    // The fallback is 1 and not 0, unlike in the other lookups, so a caller cannot recognise an
    // unknown type by testing for zero.
    return 1;
}

GLenum _shared_get_base_type_for_type(GLenum type, gles::IGlesContext& context)
{
    if (const VariableType* row = findVariableType(type)) {
        return row->base;
    }
    reportUnknownType(context, "_shared_get_base_type_for_type", type);
    return 0;
}

GLint _shared_get_components_count_for_type(GLenum type, gles::IGlesContext& context)
{
    if (const VariableType* row = findVariableType(type)) {
        return row->components;
    }
    reportUnknownType(context, "_shared_get_components_count_for_type", type);
    return 0;
}
