#pragma once
#include "gles/IBlendingInfo.h"
#include "gles/IContextModifiers.h"
#include "gles/IPixelStoreProperties.h"

#include <cstdint>

namespace gles {

class BlendingInfo : public IBlendingInfo {
public:
    float getBlendingColor(int index) const override { return m_color[index]; }
    unsigned int getBlendEquationAlpha() const override { return m_equationAlpha; }
    unsigned int getBlendEquationRgb() const override { return m_equationRgb; }
    unsigned int getPixelArithmeticForDstAlpha() const override { return m_dstAlpha; }
    unsigned int getPixelArithmeticForDstRgb() const override { return m_dstRgb; }
    unsigned int getPixelArithmeticForSrcAlpha() const override { return m_srcAlpha; }
    unsigned int getPixelArithmeticForSrcRgb() const override { return m_srcRgb; }
    void setBlendingColor(int index, float value) override { m_color[index] = value; }
    void setBlendEquationAlpha(unsigned int equation) override { m_equationAlpha = equation; }
    void setBlendEquationRgb(unsigned int equation) override { m_equationRgb = equation; }
    void setPixelArithmeticForDstAlpha(unsigned int factor) override { m_dstAlpha = factor; }
    void setPixelArithmeticForDstRgb(unsigned int factor) override { m_dstRgb = factor; }
    void setPixelArithmeticForSrcAlpha(unsigned int factor) override { m_srcAlpha = factor; }
    void setPixelArithmeticForSrcRgb(unsigned int factor) override { m_srcRgb = factor; }

private:
    float m_color[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    unsigned int m_equationRgb = 0x8006;   // GL_FUNC_ADD
    unsigned int m_equationAlpha = 0x8006; // GL_FUNC_ADD
    unsigned int m_srcRgb = 1;             // GL_ONE
    unsigned int m_dstRgb = 0;             // GL_ZERO
    unsigned int m_srcAlpha = 1;
    unsigned int m_dstAlpha = 0;
};

class PixelStoreProperties : public virtual IPixelStoreProperties {
public:
    int32_t getPackAlignment() const override { return int32_t(m_packAlignment); }
    int32_t getPackRowLength() const override { return int32_t(m_packRowLength); }
    int32_t getPackSkipPixels() const override { return int32_t(m_packSkipPixels); }
    int32_t getPackSkipRows() const override { return int32_t(m_packSkipRows); }
    int32_t getUnpackAlignment() const override { return int32_t(m_unpackAlignment); }
    int32_t getUnpackImageHeight() const override { return int32_t(m_unpackImageHeight); }
    int32_t getUnpackRowLength() const override { return int32_t(m_unpackRowLength); }
    int32_t getUnpackSkipImages() const override { return int32_t(m_unpackSkipImages); }
    int32_t getUnpackSkipPixels() const override { return int32_t(m_unpackSkipPixels); }
    int32_t getUnpackSkipRows() const override { return int32_t(m_unpackSkipRows); }
    void setPackAlignment(uint32_t value) override { m_packAlignment = value; }
    void setPackRowLength(uint32_t value) override { m_packRowLength = value; }
    void setPackSkipPixels(uint32_t value) override { m_packSkipPixels = value; }
    void setPackSkipRows(uint32_t value) override { m_packSkipRows = value; }
    void setUnpackAlignment(uint32_t value) override { m_unpackAlignment = value; }
    void setUnpackImageHeight(uint32_t value) override { m_unpackImageHeight = value; }
    void setUnpackRowLength(uint32_t value) override { m_unpackRowLength = value; }
    void setUnpackSkipImages(uint32_t value) override { m_unpackSkipImages = value; }
    void setUnpackSkipPixels(uint32_t value) override { m_unpackSkipPixels = value; }
    void setUnpackSkipRows(uint32_t value) override { m_unpackSkipRows = value; }

private:
    uint32_t m_packRowLength = 0;
    uint32_t m_packSkipRows = 0;
    uint32_t m_packSkipPixels = 0;
    uint32_t m_packAlignment = 4;
    uint32_t m_unpackRowLength = 0;
    uint32_t m_unpackSkipRows = 0;
    uint32_t m_unpackSkipPixels = 0;
    uint32_t m_unpackAlignment = 4;
    uint32_t m_unpackImageHeight = 0;
    uint32_t m_unpackSkipImages = 0;
};

class ContextModifiers : public virtual IContextModifiers {
public:
    explicit ContextModifiers(ContextType type) : m_luminanceDepthTextureMode(type > 29) {}

    bool shouldExecuteGlBindFramebufferApiChecks() const override { return m_bindFramebuffer; }
    bool shouldExecuteGlBlitFramebufferApiChecks() const override { return m_blitFramebuffer; }
    bool shouldExecuteGlFramebufferRenderbufferApiChecks() const override { return m_framebufferRenderbuffer; }
    bool shouldExecuteGlFramebufferTexture2DApiChecks() const override { return m_framebufferTexture2D; }
    bool shouldExecuteGlReadBufferApiChecks() const override { return m_readBuffer; }
    bool shouldExecuteGlReadPixelsApiChecks() const override { return m_readPixels; }
    bool shouldExecuteGlRenderbufferStorageApiChecks() const override { return m_renderbufferStorage; }
    bool shouldUseLuminanceDepthTextureMode() const override { return m_luminanceDepthTextureMode; }
    void setExecuteGlBindFramebufferApiChecks(bool on) override { m_bindFramebuffer = on; }
    void setExecuteGlBlitFramebufferApiChecks(bool on) override { m_blitFramebuffer = on; }
    void setExecuteGlFramebufferRenderbufferApiChecks(bool on) override { m_framebufferRenderbuffer = on; }
    void setExecuteGlFramebufferTexture2DApiChecks(bool on) override { m_framebufferTexture2D = on; }
    void setExecuteGlReadBufferApiChecks(bool on) override { m_readBuffer = on; }
    void setExecuteGlReadPixelsApiChecks(bool on) override { m_readPixels = on; }
    void setExecuteGlRenderbufferStorageApiChecks(bool on) override { m_renderbufferStorage = on; }
    void setUseLuminanceDepthTextureMode(bool on) override { m_luminanceDepthTextureMode = on; }

private:
    bool m_bindFramebuffer = true;
    bool m_blitFramebuffer = true;
    bool m_framebufferTexture2D = true;
    bool m_framebufferRenderbuffer = true;
    bool m_readPixels = true;
    bool m_readBuffer = true;
    bool m_renderbufferStorage = true;
    bool m_luminanceDepthTextureMode;
};

} // namespace gles
