#include "gles/ITextureParameters.h"

#include <algorithm>

namespace gles {

class TextureParameters : public virtual ITextureParameters {
public:
    GLuint getTextureBaseLevel() const override
    {
        if (m_immutableLevels == 0) {
            return m_baseLevel;
        }
        return std::min(m_baseLevel, m_immutableLevels - 1);
    }

    GLuint getTextureMaxLevel() const override
    {
        if (m_immutableLevels == 0) {
            return m_maxLevel;
        }
        return std::max(getTextureBaseLevel(), std::min(m_maxLevel, m_immutableLevels - 1));
    }

    GLenum getTextureCompareFunc() const override { return m_compareFunc; }
    GLenum getTextureCompareMode() const override { return m_compareMode; }
    GLenum getTextureMagFilter() const override { return m_magFilter; }
    float getTextureMaxLod() const override { return m_maxLod; }
    GLenum getTextureMinFilter() const override { return m_minFilter; }
    float getTextureMinLod() const override { return m_minLod; }
    GLenum getTextureSwizzleA() const override { return m_swizzleA; }
    GLenum getTextureSwizzleB() const override { return m_swizzleB; }
    GLenum getTextureSwizzleG() const override { return m_swizzleG; }
    GLenum getTextureSwizzleR() const override { return m_swizzleR; }
    GLenum getTextureWrapR() const override { return m_wrapR; }
    GLenum getTextureWrapS() const override { return m_wrapS; }
    GLenum getTextureWrapT() const override { return m_wrapT; }
    bool isImmutableFormat() const override { return m_immutableLevels != 0; }
    GLuint getImmutableLevels() const override { return m_immutableLevels; }
    GLenum getDepthStencilTextureMode() const override { return m_depthStencilMode; }

    void setTextureBaseLevel(GLuint value) override { store(m_baseLevel, value); }
    void setTextureCompareFunc(GLenum value) override { store(m_compareFunc, value); }
    void setTextureCompareMode(GLenum value) override { store(m_compareMode, value); }
    void setTextureMagFilter(GLenum value) override { store(m_magFilter, value); }
    void setTextureMaxLevel(GLuint value) override { store(m_maxLevel, value); }
    void setTextureMaxLod(float value) override { store(m_maxLod, value); }
    void setTextureMinFilter(GLenum value) override { store(m_minFilter, value); }
    void setTextureMinLod(float value) override { store(m_minLod, value); }
    void setTextureSwizzleA(GLenum value) override { store(m_swizzleA, value); }
    void setTextureSwizzleB(GLenum value) override { store(m_swizzleB, value); }
    void setTextureSwizzleG(GLenum value) override { store(m_swizzleG, value); }
    void setTextureSwizzleR(GLenum value) override { store(m_swizzleR, value); }
    void setTextureWrapR(GLenum value) override { store(m_wrapR, value); }
    void setTextureWrapS(GLenum value) override { store(m_wrapS, value); }
    void setTextureWrapT(GLenum value) override { store(m_wrapT, value); }
    void setImmutableLevels(GLuint levels) override { store(m_immutableLevels, levels); }
    void setDepthStencilTextureMode(GLenum value) override { store(m_depthStencilMode, value); }

    void setImageFormatCompatibilityType(GLenum value) override { m_imageFormatCompatibility = value; }
    GLenum getImageFormatCompatibilityType() const override { return m_imageFormatCompatibility; }
    void setBorderColorEXT(const float* color) override
    {
        std::copy(color, color + 4, m_borderColor);
        markModified();
    }
    void getBorderColorEXT(float (&color)[4]) const override { std::copy(m_borderColor, m_borderColor + 4, color); }

private:
    template <typename T>
    void store(T& field, T value)
    {
        field = value;
        markModified();
    }

    GLenum m_compareFunc = GL_LEQUAL;
    GLenum m_compareMode = GL_NONE;
    GLenum m_magFilter = GL_LINEAR;
    GLenum m_minFilter = GL_NEAREST_MIPMAP_LINEAR;
    GLenum m_swizzleA = GL_ALPHA;
    GLenum m_swizzleB = GL_BLUE;
    GLenum m_swizzleG = GL_GREEN;
    GLenum m_swizzleR = GL_RED;
    GLenum m_wrapR = GL_REPEAT;
    GLenum m_wrapS = GL_REPEAT;
    GLenum m_wrapT = GL_REPEAT;
    float m_maxLod = 1000.0f;
    float m_minLod = -1000.0f;
    GLuint m_baseLevel = 0;
    GLuint m_maxLevel = 1000;
    GLuint m_immutableLevels = 0;
    GLenum m_depthStencilMode = GL_DEPTH_COMPONENT;
    GLenum m_imageFormatCompatibility = GL_IMAGE_FORMAT_COMPATIBILITY_BY_SIZE;
    float m_borderColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

std::unique_ptr<ITextureParameters> ITextureParameters::create()
{
    return std::unique_ptr<ITextureParameters>(new TextureParameters());
}

} // namespace gles
