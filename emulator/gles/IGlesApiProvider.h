#pragma once

class GLES32ApiInterface;

namespace gles {

// Hands out the OpenGL ES API object that serves one context.
class IGlesApiProvider {
public:
    virtual ~IGlesApiProvider() = default;
    virtual GLES32ApiInterface& getGlesApi() = 0;
};

} // namespace gles
