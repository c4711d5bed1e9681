/*
 * Holds the state of GLES sampler, query and sync objects and creates them behind their
 * interfaces. The three classes are stores of values: setters neither validate nor call GL, so
 * callers check arguments beforehand. Queries also have a table that converts between GL target
 * enums and the emulator's own target values in both directions. A value missing from that table
 * is reported through the context and answered with a fallback instead of an exception.
 */
#include "gles/IQueryObject.h"
#include "gles/ISamplerObject.h"
#include "gles/ISyncObject.h"

#include "gles/LogAndPost.h"

#include <algorithm>

namespace gles {

class SamplerObject : public virtual ISamplerObject {
public:
    explicit SamplerObject(GLuint name) : m_name(name) {}

    // The label is cut by truncateLabel before it is kept, so getLabel can return less than was
    // passed in.
    void setLabel(const std::string& label) override { m_label = khrdebug::truncateLabel(label); }
    const std::string& getLabel() const override { return m_label; }
    GLenum getTextureCompareFunc() const override { return m_compareFunc; }
    GLenum getTextureCompareMode() const override { return m_compareMode; }
    GLenum getTextureMagFilter() const override { return m_magFilter; }
    GLenum getTextureMinFilter() const override { return m_minFilter; }
    GLenum getTextureWrapR() const override { return m_wrapR; }
    GLenum getTextureWrapS() const override { return m_wrapS; }
    GLenum getTextureWrapT() const override { return m_wrapT; }
    float getTextureMaxLod() const override { return m_maxLod; }
    float getTextureMinLod() const override { return m_minLod; }
    GLuint getId() const override { return m_name; }
    void setTextureCompareFunc(GLenum value) override { m_compareFunc = value; }
    void setTextureCompareMode(GLenum value) override { m_compareMode = value; }
    void setTextureMagFilter(GLenum value) override { m_magFilter = value; }
    void setTextureMaxLod(float value) override { m_maxLod = value; }
    void setTextureMinFilter(GLenum value) override { m_minFilter = value; }
    void setTextureMinLod(float value) override { m_minLod = value; }
    void setTextureWrapR(GLenum value) override { m_wrapR = value; }
    void setTextureWrapS(GLenum value) override { m_wrapS = value; }
    void setTextureWrapT(GLenum value) override { m_wrapT = value; }
    // Reads four floats from color, which must therefore point to at least four; the values are
    // copied, so the caller's array may go away afterwards.
    void setBorderColorEXT(const float* color) override { std::copy(color, color + 4, m_borderColor); }
    void getBorderColorEXT(float (&color)[4]) const override { std::copy(m_borderColor, m_borderColor + 4, color); }

private:
    GLuint m_name;
    // The defaults from here to the border colour are the initial sampler state of OpenGL ES, so a
    // new object answers queries correctly before any parameter has been set.
    GLenum m_minFilter = GL_NEAREST_MIPMAP_LINEAR;
    GLenum m_magFilter = GL_LINEAR;
    GLenum m_wrapS = GL_REPEAT;
    GLenum m_wrapR = GL_REPEAT;
    GLenum m_wrapT = GL_REPEAT;
    float m_minLod = -1000.0f;
    float m_maxLod = 1000.0f;
    GLenum m_compareMode = GL_NONE;
    GLenum m_compareFunc = GL_LEQUAL;
    // Transparent black, in red, green, blue, alpha order.
    float m_borderColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    std::string m_label;
};

std::shared_ptr<ISamplerObject> ISamplerObject::create(GLuint name)
{
    return std::make_shared<SamplerObject>(name);
}

// Tracks a query's life through independent flags. Setting one leaves the others alone: ending a
// query with setIsActive(false), for example, does not touch the result or the retrieved flag, so
// the caller has to update those itself.
class QueryObject : public virtual IQueryObject {
public:
    void setLabel(const std::string& label) override { m_label = khrdebug::truncateLabel(label); }
    const std::string& getLabel() const override { return m_label; }
    bool hasRetrievedQueryResult() const override { return m_resultRetrieved; }
    bool isActive() const override { return m_active; }
    GLboolean hasAlreadyBeenUsed() const override { return m_alreadyUsed; }
    GLuint getQueryResult() const override { return m_result; }
    QueryObjectTarget getTarget() const override { return m_target; }
    void setHasAlreadyBeenUsed(GLboolean used) override { m_alreadyUsed = used; }
    void setHasRetrievedQueryResult(bool retrieved) override { m_resultRetrieved = retrieved; }
    void setIsActive(bool active) override { m_active = active; }
    void setQueryResult(GLuint result) override { m_result = result; }
    void setTarget(QueryObjectTarget target) override { m_target = target; }

private:
    GLboolean m_alreadyUsed = GL_FALSE;
    // Stays QUERY_INVALID until setTarget is called, so a query that was created but not yet begun
    // has no usable target.
    QueryObjectTarget m_target = QUERY_INVALID;
    bool m_active = false;
    GLuint m_result = 0;
    bool m_resultRetrieved = false;
    std::string m_label;
};

namespace {

struct QueryTargetRow {
    QueryObjectTarget target;
    GLenum glEnum;
};

// Both conversions search this table, so a new target needs one row here and works in both
// directions. Each enum and each target appears once, which keeps the conversions inverse to each
// other.
constexpr QueryTargetRow QUERY_TARGETS[] = {
    {QUERY_ANY_SAMPLES_PASSED, GL_ANY_SAMPLES_PASSED},
    {QUERY_ANY_SAMPLES_PASSED_CONSERVATIVE, GL_ANY_SAMPLES_PASSED_CONSERVATIVE},
    {QUERY_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN},
    {QUERY_PRIMITIVES_GENERATED, GL_PRIMITIVES_GENERATED},
};

} // namespace

std::shared_ptr<IQueryObject> IQueryObject::create()
{
    return std::make_shared<QueryObject>();
}

QueryObjectTarget IQueryObject::convertGLEnumToTargetEnum(GLenum value, IGlesContext& context)
{
    for (const auto& row : QUERY_TARGETS) {
        if (row.glEnum == value) {
            return row.target;
        }
    }
    // Reached when no row matched. The caller gets QUERY_INVALID and must be ready for it, since
    // the report does not stop execution.
    static const char* const message = "GLES: (%s %i) Unrecognized input [%d] to be converted to a _query_object_type!";
    VORN_REPORT(ERROR, context, 0x3035, MEDIUM, message, __FUNCTION__, __LINE__, static_cast<int>(value));
    return QUERY_INVALID;
}

GLenum IQueryObject::convertTargetEnumToGLEnum(QueryObjectTarget value, IGlesContext& context)
{
    for (const auto& row : QUERY_TARGETS) {
        if (row.target == value) {
            return row.glEnum;
        }
    }
    static const char* const message = "GLES: (%s %i) Unrecognized input [%d] - reporting GL_ZERO";
    VORN_REPORT(ERROR, context, 0x3034, MEDIUM, message, __FUNCTION__, __LINE__, static_cast<int>(value));
    // Zero is what the message above announces as GL_ZERO. QUERY_INVALID has no row in the table,
    // so converting it also ends here.
    return 0;
}

class SyncObject : public virtual ISyncObject {
public:
    SyncObject(GLsync sync, GLenum condition, GLbitfield flags) : m_id(sync), m_condition(condition), m_flags(flags) {}

    GLsync getId() const override { return m_id; }
    GLenum getCondition() const override { return m_condition; }
    GLbitfield getFlags() const override { return m_flags; }
    void setCondition(GLenum condition) override { m_condition = condition; }
    void setFlags(GLbitfield flags) override { m_flags = flags; }

private:
    // The handle is only stored; destroying this object does not delete the GL sync.
    GLsync m_id;
    GLenum m_condition;
    GLbitfield m_flags;
};

std::shared_ptr<ISyncObject> ISyncObject::create(GLsync sync, GLenum condition, GLbitfield flags)
{
    return std::make_shared<SyncObject>(sync, condition, flags);
}

} // namespace gles
