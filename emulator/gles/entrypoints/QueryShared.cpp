#include "gles/entrypoints/QueryShared.h"

#include "gl_native_proxy/GLApiInterface.h"
#include "gles/ErrorStack.h"
#include "gles/IGlesContext.h"
#include "gles/IQueryObject.h"
#include "gles/LogAndPost.h"

#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

namespace gles {

namespace {

constexpr GLenum ANY_SAMPLES_PASSED_CONSERVATIVE = 0x8D6A;
constexpr GLenum PRIMITIVES_GENERATED = 0x8C87;

#define VORN_QUERY_REFUSE(context, error, id, ...)                  \
    do {                                                            \
        VORN_REPORT(ERROR, context, id, MEDIUM, __VA_ARGS__);       \
        (context).getErrorStack().addCallResult(error, false);      \
    } while (0)

bool targetAccepted(const IGlesContext& context, GLenum target)
{
    switch (target) {
    case GL_ANY_SAMPLES_PASSED:
    case ANY_SAMPLES_PASSED_CONSERVATIVE:
    case GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN:
        return true;
    case PRIMITIVES_GENERATED:
        return int(context.getType()) > 30;
    default:
        return false;
    }
}

// A conservative query runs on the desktop as an exact one.
GLenum desktopTarget(GLenum target) { return target == ANY_SAMPLES_PASSED_CONSERVATIVE ? GL_ANY_SAMPLES_PASSED : target; }

bool desktopAccepted(const IGlesContext& context) { return context.getErrorStack().lastResult() == GL_NO_ERROR; }

} // namespace

bool refuseQueryOnEs2(IGlesContext& context, const char* function, unsigned id, const char* text)
{
    if (context.getType() != CONTEXT_TYPE_GLES20) {
        return false;
    }
    VORN_REPORT(ERROR, context, id, MEDIUM, "GLES: (%s %i) %s", function, __LINE__, text);
    context.getErrorStack().addCallResult(GL_INVALID_OPERATION, true);
    return true;
}

void shared_glGenQueries(IGlesContext& context, GLsizei n, GLuint* ids)
{
    if (n < 0) {
        VORN_QUERY_REFUSE(context, GL_INVALID_VALUE, 9737, "GLES: (%s %i) n is negative [%d]", __func__, __LINE__, n);
        return;
    }
    if (n == 0 || ids == nullptr) {
        return;
    }
    context.glProxy()->glGenQueries(n, ids);
    if (!desktopAccepted(context)) {
        return;
    }
    for (GLsizei i = 0; i < n; ++i) {
        if (context.getQueryObject(ids[i])) {
            VORN_REPORT(ERROR, context, 10035, MEDIUM,
                        "GLES: (%s %i) Query object [%d] is already known! This could indicate some serious GL/GLES "
                        "desync! Overriding",
                        "_on_successful_gl_gen_queries_call", __LINE__, int(ids[i]));
        }
        context.setQueryObject(ids[i], IQueryObject::create());
    }
}

void shared_glDeleteQueries(IGlesContext& context, GLsizei n, const GLuint* ids)
{
    if (ids == nullptr) {
        return;
    }
    if (n < 0) {
        VORN_QUERY_REFUSE(context, GL_INVALID_VALUE, 9731, "GLES: (%s %i) n (%d) is negative", __func__, __LINE__, n);
        return;
    }
    if (n == 0) {
        return;
    }
    context.glProxy()->glDeleteQueries(n, ids);
    if (!desktopAccepted(context)) {
        return;
    }
    // The driver ends a deleted running query; its target is free again.
    const GLenum targets[] = {GL_ANY_SAMPLES_PASSED, ANY_SAMPLES_PASSED_CONSERVATIVE,
                              GL_TRANSFORM_FEEDBACK_PRIMITIVES_WRITTEN, PRIMITIVES_GENERATED};
    for (GLsizei i = 0; i < n; ++i) {
        const auto query = context.getQueryObject(ids[i]);
        for (GLenum target : targets) {
            if (query && query->isActive() && context.getQueryTargetID(target) == ids[i]) {
                context.setQueryTargetID(target, 0);
            }
        }
        context.eraseQueryObject(ids[i]);
    }
}

GLboolean shared_glIsQuery(IGlesContext& context, GLuint id)
{
    if (id == 0) {
        return GL_FALSE;
    }
    const auto query = context.getQueryObject(id);
    return query && query->hasAlreadyBeenUsed() ? GL_TRUE : GL_FALSE;
}

void shared_glBeginQuery(IGlesContext& context, GLenum target, GLuint id)
{
    if (id == 0) {
        VORN_QUERY_REFUSE(context, GL_INVALID_OPERATION, 9497, "GLES: (%s %i) id is zero - this is forbidden", __func__,
                          __LINE__);
        return;
    }
    if (!targetAccepted(context, target)) {
        VORN_QUERY_REFUSE(context, GL_INVALID_ENUM, 10102, "GLES: (%s %i) Requested target [%d] is unsupported",
                          __func__, __LINE__, int(target));
        return;
    }
    const auto query = context.getQueryObject(id);
    if (!query) {
        VORN_QUERY_REFUSE(context, GL_INVALID_OPERATION, 8502, "GLES: (%s %i) Could not find query object with id [%d]",
                          __func__, __LINE__, int(id));
        return;
    }
    const QueryObjectTarget wanted = IQueryObject::convertGLEnumToTargetEnum(target, context);
    if (query->getTarget() != QueryObjectTarget(4) && query->getTarget() != wanted) {
        VORN_QUERY_REFUSE(context, GL_INVALID_OPERATION, 10101,
                          "GLES: (%s %i) Requested target [%d] does not match the one used by the query object [%d]",
                          __func__, __LINE__, int(target),
                          int(IQueryObject::convertTargetEnumToGLEnum(query->getTarget(), context)));
        return;
    }
    const bool anySamples = target == GL_ANY_SAMPLES_PASSED || target == ANY_SAMPLES_PASSED_CONSERVATIVE;
    if (anySamples && (context.getQueryTargetID(GL_ANY_SAMPLES_PASSED) != 0 ||
                       context.getQueryTargetID(ANY_SAMPLES_PASSED_CONSERVATIVE) != 0)) {
        VORN_QUERY_REFUSE(context, GL_INVALID_OPERATION, 8807,
                          "GLES: (%s %i) GL_ANY_SAMPLES_PASSED and GL_ANY_SAMPLES_PASSED_CONSERVATIVES query objects "
                          "cannot be both active at the same time.",
                          __func__, __LINE__);
        return;
    }
    if (query->isActive()) {
        VORN_QUERY_REFUSE(context, GL_INVALID_OPERATION, 10037,
                          "GLES: (%s %i) Query object [%p] is already being used for on-going query operation.",
                          __func__, __LINE__, static_cast<const void*>(query.get()));
        return;
    }
    if (const GLuint active = context.getQueryTargetID(target)) {
        VORN_QUERY_REFUSE(context, GL_INVALID_OPERATION, 10273,
                          "GLES: (%s %i) Target [%d] is already used by a query object [%d]", __func__, __LINE__,
                          int(target), int(active));
        return;
    }
    context.glProxy()->glBeginQuery(desktopTarget(target), id);
    if (!desktopAccepted(context)) {
        return;
    }
    query->setIsActive(true);
    query->setTarget(wanted);
    query->setHasAlreadyBeenUsed(GL_TRUE);
    context.setQueryTargetID(target, id);
}

void shared_glEndQuery(IGlesContext& context, GLenum target)
{
    if (!targetAccepted(context, target)) {
        VORN_QUERY_REFUSE(context, GL_INVALID_ENUM, 10102, "GLES: (%s %i) Requested target [%d] is unsupported",
                          __func__, __LINE__, int(target));
        return;
    }
    const GLuint active = context.getQueryTargetID(target);
    if (active == 0) {
        VORN_QUERY_REFUSE(context, GL_INVALID_OPERATION, 9785,
                          "GLES: (%s %i) No query object is currently bound to target [%d]", __func__, __LINE__,
                          int(target));
        return;
    }
    const auto query = context.getQueryObject(active);
    if (!query) {
        VORN_QUERY_REFUSE(context, GL_INVALID_OPERATION, 8501,
                          "GLES: (%s %i) Could not find query object [%d] that is bound to target [%d]. Major GL/GL "
                          "ES desync!",
                          __func__, __LINE__, int(active), int(target));
        return;
    }
    if (!query->isActive()) {
        VORN_QUERY_REFUSE(context, GL_INVALID_OPERATION, 10036,
                          "GLES: (%s %i) Query object [%d] that is bound to target [%d] is inactive.", __func__,
                          __LINE__, int(active), int(target));
        return;
    }
    context.glProxy()->glEndQuery(desktopTarget(target));
    if (!desktopAccepted(context)) {
        return;
    }
    query->setIsActive(false);
    context.setQueryTargetID(target, 0);
    query->setQueryResult(0);
    query->setHasRetrievedQueryResult(false);
}

void shared_glGetQueryiv(IGlesContext& context, GLenum target, GLenum pname, GLint* params)
{
    if (!targetAccepted(context, target)) {
        VORN_QUERY_REFUSE(context, GL_INVALID_ENUM, 9590, "GLES: (%s %i) Invalid target [%d] requested", __func__,
                          __LINE__, int(target));
        return;
    }
    if (pname != GL_CURRENT_QUERY) {
        VORN_QUERY_REFUSE(context, GL_INVALID_ENUM, 9588, "GLES: (%s %i) Invalid pname [%d] requested", __func__,
                          __LINE__, int(pname));
        return;
    }
    if (params == nullptr) {
        return;
    }
    const GLuint active = context.getQueryTargetID(target);
    if (active == 0) {
        *params = 0;
        return;
    }
    const auto query = context.getQueryObject(active);
    if (!query) {
        VORN_REPORT(ERROR, context, 8499, MEDIUM,
                    "GLES: (%s %i) Could not find QO with id [%d] that is marked as bound to target [%d]! Reporting "
                    "no QO bound.",
                    __func__, __LINE__, int(active), int(target));
        *params = 0;
        return;
    }
    *params = query->isActive() ? GLint(active) : 0;
}

void shared_glGetQueryObjectuiv(IGlesContext& context, GLuint id, GLenum pname, GLuint* params)
{
    if (pname != GL_QUERY_RESULT && pname != GL_QUERY_RESULT_AVAILABLE) {
        VORN_QUERY_REFUSE(context, GL_INVALID_ENUM, 9857, "GLES: (%s %i) pname [%d] is not one of the allowed values",
                          __func__, __LINE__, int(pname));
        return;
    }
    const auto query = context.getQueryObject(id);
    if (!query) {
        VORN_QUERY_REFUSE(context, GL_INVALID_OPERATION, 8500, "GLES: (%s %i) Could not find query object [%d]",
                          __func__, __LINE__, int(id));
        return;
    }
    if (query->isActive()) {
        VORN_QUERY_REFUSE(context, GL_INVALID_OPERATION, 10038, "GLES: (%s %i) Query object [%p] is currently active!",
                          __func__, __LINE__, static_cast<const void*>(query.get()));
        return;
    }
    if (params == nullptr) {
        return;
    }
    auto gl = context.getGLFunctionProxy();
    if (pname == GL_QUERY_RESULT_AVAILABLE) {
        if (query->hasRetrievedQueryResult()) {
            *params = GL_TRUE;
        } else {
            gl->glGetQueryObjectuiv(id, GL_QUERY_RESULT_AVAILABLE, params);
        }
        return;
    }
    if (!query->hasRetrievedQueryResult()) {
        GLuint value = 0;
        gl->glGetQueryObjectuiv(id, GL_QUERY_RESULT, &value);
        query->setQueryResult(value);
        query->setHasRetrievedQueryResult(true);
    }
    *params = query->getQueryResult();
}

} // namespace gles
