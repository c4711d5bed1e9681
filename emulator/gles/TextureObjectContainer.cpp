#include "gles/TextureObjectContainer.h"

#include "gles/ITextureObject.h"
#include "gles/ITextureParameters.h"
#include "gles/MapLookup.h"

namespace gles {

TextureObjectContainer::TextureObjectContainer() : m_lastName(0), m_nextHelperName(0xFFFFFFFFu) {}

void TextureObjectContainer::clear()
{
    // Texture destructors may look at the container: let them see it empty.
    Map doomed;
    doomed.swap(m_textures);
    doomed.clear();
}

std::shared_ptr<ITextureObject> TextureObjectContainer::getTextureObject(GLuint name) const
{
    return findOrEmpty(m_textures, name);
}

GLuint TextureObjectContainer::getFirstUnusedTextureObjectGLESid()
{
    GLuint name = m_lastName + 1;
    while (m_textures.count(name) != 0) {
        ++name;
    }
    m_lastName = name;
    return name;
}

void TextureObjectContainer::removeTextureObject(GLuint name)
{
    m_textures.erase(name);
}

void TextureObjectContainer::addEmptyTextureObject(GLuint name)
{
    m_textures.emplace(name, nullptr);
}

GLuint TextureObjectContainer::addEmptyHelperTextureObject()
{
    const GLuint name = m_nextHelperName--;
    m_textures.emplace(name, nullptr);
    return name;
}

std::shared_ptr<ITextureObject> TextureObjectContainer::addTextureObject(IGlesContext& context, GLuint name,
                                                                         GLenum target)
{
    m_textures.erase(name);
    auto texture = ITextureObject::create(context, name, target);
    // A helper name stands for an EGL image's texture, which contexts of
    // other groups sample through their external textures.
    if (name > m_nextHelperName) {
        texture->getParameters().setGeneration(nullptr);
    }
    m_textures[name] = texture;
    return texture;
}

} // namespace gles
