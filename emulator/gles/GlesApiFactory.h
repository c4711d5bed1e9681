#pragma once
#include <memory>

class GLES32ApiInterface;

namespace gles {

class IGlesContext;

// Makes the OpenGL ES API object of one context. The API core registers its
// maker here so that the context, which creates the object on first use,
// does not depend on the entry points.
using GlesApiFactory = std::shared_ptr<GLES32ApiInterface> (*)(IGlesContext& context);

void setGlesApiFactory(GlesApiFactory factory);
GlesApiFactory getGlesApiFactory();

} // namespace gles
