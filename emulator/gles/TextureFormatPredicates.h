#pragma once
#include "gles/ContextType.h"
#include "gles/GLESTypes.h"

// Format predicates that live with the texture entry points and pixel-format
// tables; the object model only asks them.
namespace gles {

// A row of the sized colour format table (the depth formats are no rows).
bool isSizedTextureInternalFormat(GLenum internalFormat);
// The texture-filterable flag of a row; throws std::logic_error for a format
// that is no row.
bool isSizedTextureInternalFormatTextureFilterable(GLenum internalFormat);

} // namespace gles

bool _shared_is_texture_internalformat_color_renderable(GLenum internalformat, GLenum type, gles::ContextType context);
bool _shared_is_texture_internalformat_depth_renderable(GLenum internalformat, gles::ContextType context);
bool _shared_is_texture_internalformat_stencil_renderable(GLenum internalformat, gles::ContextType context);
bool _shared_is_astc_srgb_internalformat(GLenum internalformat);
