#pragma once
#include "gles/GLESTypes.h"

#include <map>
#include <memory>

namespace gles {

class IGlesContext;
class ITextureObject;

// The share group's textures by name. Application names count up from 1 and
// are never handed out twice; internal helper names count down from
// 0xFFFFFFFF. An entry with an empty pointer is a reserved name.
class TextureObjectContainer {
public:
    using Map = std::map<GLuint, std::shared_ptr<ITextureObject>>;

    TextureObjectContainer();

    Map::iterator begin() { return m_textures.begin(); }
    Map::iterator end() { return m_textures.end(); }
    Map::const_iterator begin() const { return m_textures.begin(); }
    Map::const_iterator end() const { return m_textures.end(); }

    void clear();
    std::shared_ptr<ITextureObject> getTextureObject(GLuint name) const;
    GLuint getFirstUnusedTextureObjectGLESid();
    void removeTextureObject(GLuint name);
    void addEmptyTextureObject(GLuint name);
    GLuint addEmptyHelperTextureObject();
    std::shared_ptr<ITextureObject> addTextureObject(IGlesContext& context, GLuint name, GLenum target);

private:
    GLuint m_lastName;
    GLuint m_nextHelperName;
    Map m_textures;
};

} // namespace gles
