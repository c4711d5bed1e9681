#pragma once
#include <memory>

namespace gles {

// Blend colour, equations and factors of one context, as glBlendColor,
// glBlendEquation(Separate) and glBlendFunc(Separate) leave them.
class IBlendingInfo {
public:
    static std::unique_ptr<IBlendingInfo> create();

    virtual ~IBlendingInfo() = default;
    virtual float getBlendingColor(int index) const = 0;
    virtual unsigned int getBlendEquationAlpha() const = 0;
    virtual unsigned int getBlendEquationRgb() const = 0;
    virtual unsigned int getPixelArithmeticForDstAlpha() const = 0;
    virtual unsigned int getPixelArithmeticForDstRgb() const = 0;
    virtual unsigned int getPixelArithmeticForSrcAlpha() const = 0;
    virtual unsigned int getPixelArithmeticForSrcRgb() const = 0;
    virtual void setBlendingColor(int index, float value) = 0;
    virtual void setBlendEquationAlpha(unsigned int equation) = 0;
    virtual void setBlendEquationRgb(unsigned int equation) = 0;
    virtual void setPixelArithmeticForDstAlpha(unsigned int factor) = 0;
    virtual void setPixelArithmeticForDstRgb(unsigned int factor) = 0;
    virtual void setPixelArithmeticForSrcAlpha(unsigned int factor) = 0;
    virtual void setPixelArithmeticForSrcRgb(unsigned int factor) = 0;
};

} // namespace gles
