/*
 * State interface for a query object: its target, whether it is active, and its result once read.
 * The target is kept as a small dense enum, and two static functions translate between it and the
 * GL enums at the API boundary.
 */
#pragma once
#include "gles/GLESTypes.h"
#include "gles/khrdebug/ILabelable.h"

#include <memory>

namespace gles {

class IGlesContext;

// Valid targets run from 0 to 3 without a gap, so they can index an array of QUERY_INVALID (4)
// entries; QUERY_INVALID itself would be out of range.
enum QueryObjectTarget : int32_t {
    QUERY_ANY_SAMPLES_PASSED = 0,
    QUERY_ANY_SAMPLES_PASSED_CONSERVATIVE = 1,
    QUERY_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN = 2,
    QUERY_PRIMITIVES_GENERATED = 3,
    QUERY_INVALID = 4,
};

// The state of one occlusion, transform-feedback or primitive query.
class IQueryObject : public khrdebug::ILabelable {
public:
    static std::shared_ptr<IQueryObject> create();
    static QueryObjectTarget convertGLEnumToTargetEnum(GLenum value, IGlesContext& context);
    static GLenum convertTargetEnumToGLEnum(QueryObjectTarget value, IGlesContext& context);

    ~IQueryObject() override = default;
    virtual bool hasRetrievedQueryResult() const = 0;
    virtual bool isActive() const = 0;
    virtual GLboolean hasAlreadyBeenUsed() const = 0;
    // 0 is a legitimate result, so this value alone cannot show whether one was read;
    // hasRetrievedQueryResult tells the two apart.
    virtual GLuint getQueryResult() const = 0;
    virtual QueryObjectTarget getTarget() const = 0;
    virtual void setHasAlreadyBeenUsed(GLboolean used) = 0;
    virtual void setHasRetrievedQueryResult(bool retrieved) = 0;
    virtual void setIsActive(bool active) = 0;
    virtual void setQueryResult(GLuint result) = 0;
    virtual void setTarget(QueryObjectTarget target) = 0;
};

} // namespace gles
