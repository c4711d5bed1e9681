#pragma once
#include "gles/gl33backend/IAPIBackend.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class GLApiInterface;

namespace gles {

class ISharedContext;
class ITextureObject;
class ITextureParameters;

// The desktop texture that stands for one ES texture object.
struct TextureRef {
    GLuint glName;
    std::weak_ptr<const ITextureObject> texture;
    GLuint uniqueId;
};

class CoarseModificationViewer {
public:
    virtual ~CoarseModificationViewer() = default;
};

// The sampling values of a parameter block, in the order they are sent.
struct TextureParameterValues {
    static constexpr std::size_t INTEGERS = 14;
    GLint integers[INTEGERS];
    float maxLod;
    float minLod;
    float border[4];
};

// One share group's desktop textures, by the unique id of their ES object.
// A record counts the mirror slots (of all the group's contexts) that hold
// it; those that none holds are listed apart, and only they are looked at
// for expired objects, so that a sweep does not walk every record.
class GL33SharedBackend {
public:
    // What a record's desktop texture holds. Known from its creation (the
    // desktop defaults) and after each send; unknown once its desktop name
    // has been handed out, since others may set its parameters directly.
    struct DesktopParameters {
        TextureParameterValues values;
        bool known;
    };

    // The record of a texture that a mirror slot starts holding, found or
    // made with one lookup.
    const TextureRef& holdTextureRecord(GLApiInterface& gl, const IGlesContext& ctx,
                                        const std::shared_ptr<const ITextureObject>& texture);
    // The record of a texture whose desktop name is handed out: its
    // parameters are unknown from then on.
    const TextureRef& handOutTextureRecord(GLApiInterface& gl, const IGlesContext& ctx,
                                           const std::shared_ptr<const ITextureObject>& texture);
    // Null when the unique id has no record.
    DesktopParameters* findDesktopParameters(GLuint uniqueId);
    // A mirror slot stops holding the record of a unique id.
    void releaseRecord(GLuint uniqueId);
    void deleteExpiredTextures(GLApiInterface& gl, const IGlesContext& ctx);
    std::size_t size() const { return m_records.size(); }
    std::size_t looseCount() const { return m_loose.size(); }

private:
    // The record lives in its map node, which std::map never moves: the
    // references handed out stay valid while the record does.
    struct Entry {
        TextureRef ref;
        uint32_t slots = 0;
        bool loose = false;
        DesktopParameters parameters;
    };
    using Records = std::map<GLuint, Entry>;
    // Finds the texture's record or makes it, with a new desktop name.
    Records::iterator onTextureBind(GLApiInterface& gl, const IGlesContext& ctx,
                                    const std::shared_ptr<const ITextureObject>& texture);
    void markLoose(Records::iterator it);

    Records m_records;
    // Records that no slot holds; std::map keeps its nodes in place.
    std::vector<Records::iterator> m_loose;
};

// One context's mirror of its desktop texture units. Rows exist only for
// units whose bindings changed or that were active at a commit: a unit
// never touched still holds its default textures, which nothing can have
// specified, so the desktop unit's own (empty) default stands in for them.
class GL33ContextBackend : public CoarseModificationViewer {
public:
    static constexpr std::size_t TARGET_COUNT = 8;
    static const GLenum TARGETS[TARGET_COUNT];

    explicit GL33ContextBackend(uint32_t unitCount);

    void synchroniseTextureUnitState(const IGlesContext& ctx, GL33SharedBackend& shared);
    void noteUnitChanged(unsigned unit);
    // Gives back the records its slots hold, before the context goes.
    void releaseSlots(GL33SharedBackend& shared);
    std::size_t rowCount() const { return m_rows.size(); }

private:
    // A slot remembers what it bound by value: the record itself belongs to
    // the share group.
    struct Slot {
        bool set = false;
        GLuint uniqueId = 0;
    };
    struct Row {
        uint32_t unit;
        Slot slots[TARGET_COUNT];
    };
    static constexpr uint32_t NO_ROW = 0xFFFFFFFFu;

    void addRow(uint32_t unit);
    void synchroniseRow(GLApiInterface& gl, const IGlesContext& ctx, GL33SharedBackend& shared, Row& row);
    // Binds a unit's new texture on the desktop and records it with the group.
    void bindSlot(GLApiInterface& gl, const IGlesContext& ctx, GL33SharedBackend& shared, uint32_t unit, Slot& slot,
                  GLenum target, const std::shared_ptr<const ITextureObject>& texture);
    void setGLActiveTextureIfNotAlreadySet(GLApiInterface& gl, const IGlesContext& ctx, uint32_t unit);
    // Sends what differs from what the desktop texture is known to hold.
    void updateTextureParametersIfDirty(GLApiInterface& gl, const IGlesContext& ctx, GL33SharedBackend& shared,
                                        const ITextureObject& texture, GLenum target, uint32_t unit);

    // The row of each unit, NO_ROW for units never touched.
    std::vector<uint32_t> m_rowOfUnit;
    std::vector<Row> m_rows;
    uint32_t m_activeUnit = 0xFFFFFFFFu;
    // Commits since the expired textures were last looked for.
    uint32_t m_commitsSinceSweep = 0;
    bool m_sweepDue = true;
};

class GL33Backend : public IAPIBackend {
public:
    ~GL33Backend() override;
    void onContextCreated(const IGlesContext& ctx) override;
    void onContextDeleted(const IGlesContext& ctx) override;
    void commitChanges(const IGlesContext& ctx) override;
    GLenum onGLESTexImage2D(const IGlesContext& ctx, GLenum target, GLint level, GLint internalformat, GLsizei width,
                            GLsizei height, GLint border, GLenum format, GLenum type, const void* pixels) override;
    GLenum onGLESTexSubImage2D(const IGlesContext& ctx, GLenum target, GLint level, GLint xoffset, GLint yoffset,
                               GLsizei width, GLsizei height, GLenum internalformat, GLenum format, GLenum type,
                               const void* pixels) override;
    GLenum onGLESTexImage3D(const IGlesContext& ctx, GLenum target, GLint level, GLint internalformat, GLsizei width,
                            GLsizei height, GLsizei depth, GLint border, GLenum format, GLenum type,
                            const void* pixels) override;
    GLenum onGLESTexSubImage3D(const IGlesContext& ctx, GLenum target, GLint level, GLint xoffset, GLint yoffset,
                               GLint zoffset, GLsizei width, GLsizei height, GLsizei depth, GLenum internalformat,
                               GLenum format, GLenum type, const void* pixels) override;
    GLenum onGLESTexStorage2D(const IGlesContext& ctx, GLenum target, GLsizei levels, GLenum internalformat,
                              GLsizei width, GLsizei height) override;
    GLenum onGLESTexStorage3D(const IGlesContext& ctx, GLenum target, GLsizei levels, GLenum internalformat,
                              GLsizei width, GLsizei height, GLsizei depth) override;
    GLenum onGLESCompressedTexImage2D(const IGlesContext& ctx, GLenum target, GLint level, GLenum internalformat,
                                      GLsizei width, GLsizei height, GLint border, GLsizei imageSize,
                                      const void* data) override;
    GLenum onGLESCompressedTexImage3D(const IGlesContext& ctx, GLenum target, GLint level, GLenum internalformat,
                                      GLsizei width, GLsizei height, GLsizei depth, GLint border, GLsizei imageSize,
                                      const void* data) override;
    GLenum onGLESGenerateMipmap(const IGlesContext& ctx, GLenum target) override;
    GLuint getTextureGLidTEMPORARY(const IGlesContext& ctx,
                                   const std::shared_ptr<const ITextureObject>& texture) override;
    void onTextureBindingChanged(const IGlesContext& ctx, unsigned unit) override;

    // For tests: whether the backend knows the context and its share group.
    bool knows(const IGlesContext& ctx) const;
    std::size_t recordCount(const IGlesContext& ctx) const;
    std::size_t looseRecordCount(const IGlesContext& ctx) const;
    std::size_t mirroredUnitCount(const IGlesContext& ctx) const;

private:
    struct Frame;
    Frame lookUp(const IGlesContext& ctx);
    // The context's and its share group's entries; false when either is
    // missing.
    bool findEntries(const IGlesContext& ctx, GL33ContextBackend*& context, GL33SharedBackend*& shared);
    GLenum storage(const IGlesContext& ctx, GLenum target, GLenum internalformat, GLsizei width, GLsizei height,
                   GLsizei depth, bool is3D);

    // Guards the two maps: contexts are created and released on other
    // threads than those that commit. Entries are never moved by std::map,
    // so a looked-up entry stays valid after the lock is let go while its
    // context and share group are alive.
    mutable std::mutex m_mapsMutex;
    std::map<const IGlesContext*, GL33ContextBackend> m_contexts;
    std::map<const ISharedContext*, GL33SharedBackend> m_sharedContexts;
};

} // namespace gles
