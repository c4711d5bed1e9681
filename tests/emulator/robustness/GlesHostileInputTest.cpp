// Hostile input at the OpenGL ES functions that are served now: the
// KHR_debug entry points, the unsupported-extension stubs, the version gate
// and the entry points not yet available. No crash, outputs left alone where
// the call fails, and the GL error the rules give.
//
// The calls go to the entry wrappers that the library's exports jump to.
#include "egl_proxy/egl_proxy.h"
#include "gles3x_proxy/gles3x_proxy.h"

#include <fstream>
#include <sstream>

// The plain EGL and OpenGL ES names, here and in the shared support code,
// name the entry wrappers.
namespace robustness {
using EGL::eglChooseConfig;
using EGL::eglCreateContext;
using EGL::eglCreatePbufferSurface;
using EGL::eglDestroyContext;
using EGL::eglGetDisplay;
using EGL::eglGetError;
using EGL::eglGetProcAddress;
using EGL::eglInitialize;
using EGL::eglMakeCurrent;
using EGL::eglReleaseThread;
using GLES::glBufferData;
using GLES::glClientWaitSyncAPPLE;
using GLES::glCreateShaderProgramvEXT;
using GLES::glDebugMessageCallbackKHR;
using GLES::glDebugMessageControl;
using GLES::glDebugMessageControlKHR;
using GLES::glDebugMessageInsertKHR;
using GLES::glDeleteFencesNV;
using GLES::glDeleteSyncAPPLE;
using GLES::glDeleteTextures;
using GLES::glDispatchCompute;
using GLES::glDrawBuffersNV;
using GLES::glExtGetProgramBinarySourceQCOM;
using GLES::glExtGetTexturesQCOM;
using GLES::glExtIsProgramBinaryQCOM;
using GLES::glFenceSyncAPPLE;
using GLES::glFlushMappedBufferRangeEXT;
using GLES::glGenFencesNV;
using GLES::glGenVertexArrays;
using GLES::glGetDebugMessageLogKHR;
using GLES::glGetDriverControlStringQCOM;
using GLES::glGetError;
using GLES::glGetFenceivNV;
using GLES::glGetGraphicsResetStatusEXT;
using GLES::glGetInteger64vAPPLE;
using GLES::glGetIntegerv;
using GLES::glGetObjectLabelEXT;
using GLES::glGetObjectLabelKHR;
using GLES::glGetObjectPtrLabelKHR;
using GLES::glGetPerfMonitorCounterStringAMD;
using GLES::glGetPerfMonitorGroupsAMD;
using GLES::glGetPointerv;
using GLES::glGetPointervKHR;
using GLES::glGetProgramBinaryOES;
using GLES::glGetProgramPipelineInfoLogEXT;
using GLES::glGetString;
using GLES::glGetSyncivAPPLE;
using GLES::glGetTranslatedShaderSourceANGLE;
using GLES::glGetnUniformfvEXT;
using GLES::glInsertEventMarkerEXT;
using GLES::glIsFenceNV;
using GLES::glIsProgramPipelineEXT;
using GLES::glIsSyncAPPLE;
using GLES::glLabelObjectEXT;
using GLES::glMapBufferRangeEXT;
using GLES::glMultiDrawArraysEXT;
using GLES::glObjectLabel;
using GLES::glObjectLabelKHR;
using GLES::glObjectPtrLabel;
using GLES::glObjectPtrLabelKHR;
using GLES::glPopDebugGroupKHR;
using GLES::glPopGroupMarkerEXT;
using GLES::glProgramBinaryOES;
using GLES::glProgramUniform4fvEXT;
using GLES::glPushDebugGroup;
using GLES::glPushDebugGroupKHR;
using GLES::glPushGroupMarkerEXT;
using GLES::glReadnPixelsEXT;
using GLES::glShaderSource;
using GLES::glTestFenceNV;
using GLES::glTexImage2D;
} // namespace robustness

#include "RobustnessSupport.h"

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace robustness {
namespace {

// Written to output variables before a call that must not touch them, so a stray write shows up as
// a changed value. It also serves as an object name that was never generated.
const GLuint SENTINEL = 0xA5A5A5A5u;

// Reading the error also clears it, so a second call in a row returns GL_NO_ERROR unless something
// else went wrong in between.
GLenum pendingGlError() { return glGetError(); }

// Compares and uses up the pending error. It has to follow the call under test directly: an error
// left unread by an earlier call would be blamed on this one. Passing GL_NO_ERROR checks for
// success.
void expectGlError(Checks& checks, const std::string& what, GLenum expected)
{
    const GLenum error = pendingGlError();
    char text[64];
    // The longest result is 43 characters, with eight hex digits for both values, so 64 bytes are
    // enough.
    std::snprintf(text, sizeof text, " (GL error 0x%x, expected 0x%x)", error, expected);
    checks.expect(error == expected, what + text);
    // Errors do not pile up: one read clears the slot.
    checks.expect(pendingGlError() == GL_NO_ERROR, what + ": a second error was left pending");
}

// One debug message copied out of the log. The text is stored without its terminator.
struct Logged {
    GLenum source, type, severity;
    GLuint id;
    std::string text;
};

// Takes every message out of the log, oldest first.
std::vector<Logged> drainLog()
{
    std::vector<Logged> out;
    for (;;) {
        GLenum source = 0, type = 0, severity = 0;
        GLuint id = 0;
        GLsizei length = 0;
        // Half of this would do, because inserts stop at 511 characters. The room matters: a
        // message too long for the buffer stays in the log and returns 0, which would end the loop
        // as if the log were empty.
        std::vector<GLchar> text(1024, 'X');
        // Asks for one message at a time, so the answer is 1 or 0, and 0 ends the loop.
        if (glGetDebugMessageLogKHR(1, GLsizei(text.size()), &source, &type, &id, &severity, &length, text.data()) != 1)
            return out;
        // The reported length includes the terminator. "abcd" comes back as 5, so one is taken
        // off, and a length of 0 gives an empty string.
        out.push_back({source, type, severity, id, std::string(text.data(), length > 0 ? length - 1 : 0)});
    }
}

// Lists the messages for a failure text, so that an unexpected one can be identified from the test
// output.
std::string describe(const std::vector<Logged>& log)
{
    std::string out;
    for (const Logged& m : log)
        out += "\n  [" + std::to_string(m.id) + " type " + std::to_string(m.type) + "] " + m.text;
    return out;
}

// The setup's context is replaced by a debug context (its KHR_debug output
// on from the start) of the given version, made current on the pbuffer.
EGLContext makeDebugCurrent(Env& env, Checks& checks, EGLint major, EGLint minor)
{
    // The debug flag matters: messages posted into the context are logged without a separate
    // glEnable of GL_DEBUG_OUTPUT.
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, major, EGL_CONTEXT_MINOR_VERSION_KHR, minor,
                                 EGL_CONTEXT_OPENGL_DEBUG, EGL_TRUE, EGL_NONE};
    EGLContext context = eglCreateContext(env.dpy, env.config, EGL_NO_CONTEXT, attributes);
    // A failure is recorded but does not end the case. The caller then gets EGL_NO_CONTEXT back,
    // or a context that is not current.
    checks.accepted("debug context current",
                    context != EGL_NO_CONTEXT && eglMakeCurrent(env.dpy, env.pbuffer, env.pbuffer, context));
    // The first make-current reports on the desktop driver; start empty.
    drainLog();
    return context;
}

void insert(GLuint id, const char* text)
{
    // A length of -1 tells GL that the text is null-terminated. Source, type and severity are
    // fixed, so cases can tell these messages apart by id and text.
    glDebugMessageInsertKHR(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, id, GL_DEBUG_SEVERITY_HIGH, -1, text);
}

// ---- message insertion

void messageInsertion(Env& env, Checks& checks)
{
    makeDebugCurrent(env, checks, 2, 0);
    const std::string shortText = "abc";
    // The length is checked before a character of the text is read.
    glDebugMessageInsertKHR(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 1, GL_DEBUG_SEVERITY_HIGH, INT_MAX,
                            shortText.c_str());
    expectGlError(checks, "insert with a huge length", GL_INVALID_VALUE);
    // Longer than both lengths tried with it, 512 and 511, so neither call could read past the end
    // of the string. The two results place the limit: 511 characters pass and 512 do not.
    const std::string longText(600, 'q');
    glDebugMessageInsertKHR(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 2, GL_DEBUG_SEVERITY_HIGH, 512,
                            longText.c_str());
    expectGlError(checks, "insert of 512 characters", GL_INVALID_VALUE);
    // Drained before the valid inserts, so that a message posted by a refused call cannot be
    // mistaken for one of theirs.
    std::vector<Logged> refused = drainLog();
    checks.expect(refused.empty(), "refused inserts posted nothing:" + describe(refused));

    // A text that is not terminated, read only as far as the length says.
    const char unterminated[5] = {'h', 'e', 'l', 'l', 'o'};
    // The array has no terminator. A read beyond the given 5 bytes would add characters, and the
    // comparison with "hello" below would fail.
    glDebugMessageInsertKHR(GL_DEBUG_SOURCE_THIRD_PARTY, GL_DEBUG_TYPE_OTHER, 3, GL_DEBUG_SEVERITY_MEDIUM, 5,
                            unterminated);
    expectGlError(checks, "insert of an unterminated text with its length", GL_NO_ERROR);
    // With an explicit length of 0 there is nothing to read, so the null pointer is valid and an
    // empty message is posted.
    glDebugMessageInsertKHR(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 4, GL_DEBUG_SEVERITY_HIGH, 0, nullptr);
    expectGlError(checks, "insert of a null text of length 0", GL_NO_ERROR);
    glDebugMessageInsertKHR(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 5, GL_DEBUG_SEVERITY_HIGH, 511,
                            longText.c_str());
    expectGlError(checks, "insert of 511 characters", GL_NO_ERROR);
    std::vector<Logged> log = drainLog();
    checks.expect(log.size() == 3, "three messages posted, got " + std::to_string(log.size()));
    // Guards the indexing below when fewer messages came back. The ids 3, 4 and 5 also confirm
    // that the log returns the oldest first.
    if (log.size() == 3) {
        checks.expect(log[0].id == 3 && log[0].text == "hello", "unterminated text cut at its length: " + log[0].text);
        checks.expect(log[1].id == 4 && log[1].text.empty(), "empty text");
        checks.expect(log[2].id == 5 && log[2].text == longText.substr(0, 511), "511 characters kept");
    }

    // Enums outside the debug tables: the library's own sources are refused,
    // unknown values post nothing and leave no error.
    glDebugMessageInsertKHR(GL_DEBUG_SOURCE_API, GL_DEBUG_TYPE_MARKER, 6, GL_DEBUG_SEVERITY_HIGH, -1, "x");
    expectGlError(checks, "insert with the API source", GL_INVALID_ENUM);
    // The bad value takes the place of source, type and severity in turn, with the other two
    // valid, so each argument is tested alone. GL_DONT_CARE is a filter for message control and no
    // property a message can have.
    const GLenum garbage[] = {0, GL_DONT_CARE, 0xFFFFFFFFu, 0x12345678u};
    for (GLenum g : garbage) {
        const std::string v = std::to_string(g);
        glDebugMessageInsertKHR(g, GL_DEBUG_TYPE_MARKER, 7, GL_DEBUG_SEVERITY_HIGH, -1, "x");
        expectGlError(checks, "insert with source " + v, GL_NO_ERROR);
        glDebugMessageInsertKHR(GL_DEBUG_SOURCE_APPLICATION, g, 7, GL_DEBUG_SEVERITY_HIGH, -1, "x");
        expectGlError(checks, "insert with type " + v, GL_NO_ERROR);
        glDebugMessageInsertKHR(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 7, g, -1, "x");
        expectGlError(checks, "insert with severity " + v, GL_NO_ERROR);
    }
    // One drain covers all twelve calls of the loop, since a message from any of them would still
    // be in the log.
    checks.expect(drainLog().empty(), "inserts with unknown enums posted nothing");
    // A null text without a length: nothing to post, and no crash.
    glDebugMessageInsertKHR(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 8, GL_DEBUG_SEVERITY_HIGH, -1, nullptr);
    // Whether this call leaves an error is not judged. Error and log are both emptied so that the
    // final insert starts from a known state.
    pendingGlError();
    drainLog();
    // An ordinary message at the end proves that none of the refused calls damaged the message
    // store.
    insert(9, "after");
    log = drainLog();
    checks.expect(log.size() == 1 && log[0].text == "after", "the store works after the hostile calls");
}

// ---- message control

void messageControl(Env& env, Checks& checks)
{
    makeDebugCurrent(env, checks, 2, 0);
    // A negative count is an error of its own, tested with the smallest step below zero and with
    // the most negative value.
    for (GLsizei count : {-1, INT_MIN}) {
        glDebugMessageControlKHR(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, count, nullptr, GL_TRUE);
        expectGlError(checks, "control with count " + std::to_string(count), GL_INVALID_VALUE);
    }
    // Refused before the ids are read, so a null array with a huge count is harmless.
    glDebugMessageControlKHR(GL_DONT_CARE, GL_DEBUG_TYPE_MARKER, GL_DONT_CARE, INT_MAX, nullptr, GL_FALSE);
    // An id list needs a definite source and a definite type, and GL_DONT_CARE as severity. This
    // call and the two after it each break one of these conditions.
    expectGlError(checks, "ids with any source", GL_INVALID_OPERATION);
    glDebugMessageControlKHR(GL_DEBUG_SOURCE_APPLICATION, GL_DONT_CARE, GL_DONT_CARE, INT_MAX, nullptr, GL_FALSE);
    expectGlError(checks, "ids with any type", GL_INVALID_OPERATION);
    glDebugMessageControlKHR(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, GL_DEBUG_SEVERITY_HIGH, INT_MAX,
                             nullptr, GL_FALSE);
    expectGlError(checks, "ids with one severity", GL_INVALID_OPERATION);
    // With a count of 0 the call addresses whole categories and the array pointer has no meaning,
    // so null is valid.
    glDebugMessageControlKHR(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
    expectGlError(checks, "no ids, null array", GL_NO_ERROR);
    // Unlike message insertion, which passes over unknown values in silence, control reports them
    // as GL_INVALID_ENUM in each of the three positions.
    const GLenum garbage[] = {0, 0xFFFFFFFFu, GL_DEBUG_SOURCE_API + 0x100};
    for (GLenum g : garbage) {
        const std::string v = std::to_string(g);
        glDebugMessageControlKHR(g, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GL_TRUE);
        expectGlError(checks, "control source " + v, GL_INVALID_ENUM);
        glDebugMessageControlKHR(GL_DONT_CARE, g, GL_DONT_CARE, 0, nullptr, GL_TRUE);
        expectGlError(checks, "control type " + v, GL_INVALID_ENUM);
        glDebugMessageControlKHR(GL_DONT_CARE, GL_DONT_CARE, g, 0, nullptr, GL_TRUE);
        expectGlError(checks, "control severity " + v, GL_INVALID_ENUM);
    }
    // Nonzero 'enabled' values other than GL_TRUE count as true.
    glDebugMessageControlKHR(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, 0, nullptr, GLboolean(0x80));
    expectGlError(checks, "enabled 0x80", GL_NO_ERROR);
    // Holds the same id twice and the largest possible id. Neither is an error, as ids are free
    // numbers chosen by the application.
    const GLuint ids[3] = {1, 0xFFFFFFFFu, 1};
    glDebugMessageControlKHR(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, GL_DONT_CARE, 3, ids, GL_FALSE);
    expectGlError(checks, "repeated and huge ids", GL_NO_ERROR);
    insert(1, "dropped");
    insert(2, "dropped as well: the whole source went off with the ids");
    checks.expect(drainLog().empty(), "messages of a disabled id dropped");
}

// ---- reading the log

void logRetrieval(Env& env, Checks& checks)
{
    makeDebugCurrent(env, checks, 2, 0);
    // The three messages take 5, 11 and 2 bytes with their terminators. The reads below remove
    // them step by step, so the order of the calls is part of the test.
    insert(1, "abcd");
    insert(2, "0123456789");
    insert(3, "z");
    GLchar buffer[32];
    // Fills the buffer with a marker that appears in none of the messages.
    auto fresh = [&] { std::memset(buffer, '#', sizeof buffer); };
    // Tells whether everything from the given index to the end still holds the marker. Index 0
    // means that nothing was written at all.
    auto untouched = [&](size_t from) {
        for (size_t i = from; i < sizeof buffer; ++i)
            if (buffer[i] != '#')
                return false;
        return true;
    };
    fresh();
    // The refused read must also leave the messages in the log, because the later checks still
    // count on all three.
    checks.expect(glGetDebugMessageLogKHR(10, -1, nullptr, nullptr, nullptr, nullptr, nullptr, buffer) == 0 &&
                      untouched(0),
                  "negative size with a text buffer returns nothing");
    expectGlError(checks, "negative size with a text buffer", GL_INVALID_VALUE);
    fresh();
    // A size of 0 is valid, but no message fits into it, not even a terminator. The call returns
    // nothing and raises no error.
    checks.expect(glGetDebugMessageLogKHR(10, 0, nullptr, nullptr, nullptr, nullptr, nullptr, buffer) == 0 &&
                      untouched(0),
                  "size 0 with a text buffer writes nothing");
    checks.expect(glGetDebugMessageLogKHR(0, 32, nullptr, nullptr, nullptr, nullptr, nullptr, buffer) == 0,
                  "count 0 returns nothing");
    // "abcd" needs 5 bytes with its terminator. It is neither cut to fit 4 nor skipped in favour
    // of a shorter message behind it.
    checks.expect(glGetDebugMessageLogKHR(10, 4, nullptr, nullptr, nullptr, nullptr, nullptr, buffer) == 0 &&
                      untouched(0),
                  "a message one byte too long for the buffer stays");
    // Starts from values no message can produce, so the second slot shows whether more than one
    // entry was written.
    GLsizei lengths[4] = {-1, -1, -1, -1};
    GLuint ids[4] = {SENTINEL, SENTINEL, SENTINEL, SENTINEL};
    // The 5 bytes are the space for all texts together. "abcd" uses them up, the 11 bytes of the
    // next message no longer fit, and the call stops at one although ten were asked for.
    checks.expect(glGetDebugMessageLogKHR(10, 5, nullptr, nullptr, ids, nullptr, lengths, buffer) == 1 &&
                      std::memcmp(buffer, "abcd", 5) == 0 && untouched(5) && ids[0] == 1 && lengths[0] == 5 &&
                      ids[1] == SENTINEL && lengths[1] == -1,
                  "an exactly fitting buffer takes one message and nothing more");
    // A negative size without a text buffer bounds nothing.
    checks.expect(glGetDebugMessageLogKHR(1, INT_MIN, nullptr, nullptr, ids, nullptr, lengths, nullptr) == 1 &&
                      ids[0] == 2 && lengths[0] == 11,
                  "most negative size without a text buffer");
    // Only "z" is left by now, so the result is 1 whatever the count allows. Without a text buffer
    // the size of 0 sets no limit.
    checks.expect(glGetDebugMessageLogKHR(UINT_MAX, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) == 1,
                  "huge count with no arrays drains what is left");
    checks.expect(glGetDebugMessageLogKHR(UINT_MAX, INT_MAX, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr) == 0,
                  "an empty log returns nothing");
    // An error stays pending until it is read, so this single check covers every read since the
    // negative size above.
    expectGlError(checks, "log reads", GL_NO_ERROR);
}

// ---- pointers and debug groups

void pointersAndGroups(Env& env, Checks& checks)
{
    makeDebugCurrent(env, checks, 2, 0);
    glGetPointervKHR(GL_DEBUG_CALLBACK_FUNCTION, nullptr);
    expectGlError(checks, "pointer query into null", GL_INVALID_VALUE);
    // The variable holds its own address, a value no query would return by chance, so a write to
    // it cannot go unnoticed.
    void* pointer = &pointer;
    // GL_DEBUG_OUTPUT is a genuine debug enum, but a switch and not a pointer, so it must be
    // refused like the made-up values.
    for (GLenum pname : {GLenum(0), GLenum(0xFFFFFFFFu), GLenum(GL_DEBUG_OUTPUT)}) {
        glGetPointervKHR(pname, &pointer);
        expectGlError(checks, "pointer query " + std::to_string(pname), GL_INVALID_ENUM);
        checks.expect(pointer == &pointer, "pointer left alone");
    }

    const char text[] = "group";
    // The length is checked before the text is read.
    glPushDebugGroupKHR(GL_DEBUG_SOURCE_APPLICATION, 1, INT_MAX, text);
    expectGlError(checks, "push with a huge length", GL_INVALID_VALUE);
    // Longer than the length passed with it, so the call below is refused for the limit alone.
    // Group texts have the same limit as inserted messages.
    const std::string longText(600, 'g');
    glPushDebugGroupKHR(GL_DEBUG_SOURCE_APPLICATION, 1, 512, longText.c_str());
    expectGlError(checks, "push of 512 characters", GL_INVALID_VALUE);
    glPushDebugGroupKHR(GL_DEBUG_SOURCE_API, 1, -1, text);
    expectGlError(checks, "push with the API source", GL_INVALID_ENUM);
    // As with message insertion, an unknown source is dropped without an error. The pop below
    // confirms that no group came of it.
    glPushDebugGroupKHR(0xFFFFFFFFu, 1, -1, text);
    expectGlError(checks, "push with an unknown source", GL_NO_ERROR);
    // Only the base group should exist after the four refused pushes. Had any of them opened a
    // group, this pop would succeed instead of underflowing.
    glPopDebugGroupKHR();
    expectGlError(checks, "refused pushes made no group", GL_STACK_UNDERFLOW);
    checks.expect(drainLog().empty(), "refused pushes posted nothing");

    // Has no terminator, so a push that ignored its length of 3 would carry more than "abc" into
    // the notification.
    const char unterminated[3] = {'a', 'b', 'c'};
    glPushDebugGroupKHR(GL_DEBUG_SOURCE_THIRD_PARTY, 7, 3, unterminated);
    expectGlError(checks, "push of an unterminated text with its length", GL_NO_ERROR);
    // A push posts a message of its own, which is why groups show up in the log without any
    // insert.
    std::vector<Logged> log = drainLog();
    checks.expect(log.size() == 1 && log[0].text == "abc" && log[0].type == GL_DEBUG_TYPE_PUSH_GROUP,
                  "push notification carries the text up to its length");
    glPopDebugGroupKHR();
    // The pop is given no text, so the stack must have kept the one from the push.
    log = drainLog();
    checks.expect(log.size() == 1 && log[0].text == "abc" && log[0].type == GL_DEBUG_TYPE_POP_GROUP,
                  "pop notification carries the same text");
    // As with inserts, a length of 0 makes the null pointer harmless. The group is opened with an
    // empty text.
    glPushDebugGroupKHR(GL_DEBUG_SOURCE_APPLICATION, 8, 0, nullptr);
    expectGlError(checks, "push of a null text of length 0", GL_NO_ERROR);
    glPopDebugGroupKHR();
    expectGlError(checks, "pop", GL_NO_ERROR);

    // The stack holds 64 groups, the base group included.
    for (int i = 0; i < 63; ++i)
        glPushDebugGroupKHR(GL_DEBUG_SOURCE_APPLICATION, GLuint(i), -1, text);
    // The base group and 63 pushes make 64, the full depth, so these all pass and the next push is
    // the first that must fail.
    expectGlError(checks, "63 pushes", GL_NO_ERROR);
    // Repeated to show that a refused push does not change the depth. If it did, the 63 pops below
    // would no longer end exactly at the base group.
    for (int i = 0; i < 3; ++i) {
        glPushDebugGroupKHR(GL_DEBUG_SOURCE_APPLICATION, 99, -1, text);
        expectGlError(checks, "push beyond the stack", GL_STACK_OVERFLOW);
    }
    for (int i = 0; i < 63; ++i)
        glPopDebugGroupKHR();
    // Checked once for the whole loop, since an underflow in any of the pops would still be
    // pending.
    expectGlError(checks, "63 pops", GL_NO_ERROR);
    for (int i = 0; i < 3; ++i) {
        glPopDebugGroupKHR();
        expectGlError(checks, "pop of the base group", GL_STACK_UNDERFLOW);
    }
}

// ---- labels

void labels(Env& env, Checks& checks)
{
    // An ES 3.2 context is used because the table below includes object types that ES 2.0 lacks,
    // such as program pipelines and transform feedbacks.
    makeDebugCurrent(env, checks, 3, 2);
    const GLenum identifiers[] = {GL_BUFFER,  GL_SHADER,       GL_PROGRAM,      GL_QUERY,        GL_PROGRAM_PIPELINE,
                                  GL_SAMPLER, GL_TEXTURE,      GL_VERTEX_ARRAY, GL_RENDERBUFFER, GL_TRANSFORM_FEEDBACK};
    for (GLenum identifier : identifiers) {
        const std::string id = std::to_string(identifier);
        // The case creates no objects, so a small, a medium and the largest name are all equally
        // missing.
        for (GLuint name : {1u, 12345u, 0xFFFFFFFFu}) {
            glObjectLabelKHR(identifier, name, -1, "label");
            expectGlError(checks, "label of missing object " + id, GL_INVALID_VALUE);
            // A null label means removal, whatever length comes with it. There is still no object
            // to remove it from, so the error is the same.
            glObjectLabelKHR(identifier, name, 10, nullptr);
            expectGlError(checks, "null label with a length, missing object " + id, GL_INVALID_VALUE);
            // Values that no successful read produces. A missing object is expected to set the
            // length to 0 but leave the characters alone.
            GLsizei length = -5;
            char label[8] = "#######";
            glGetObjectLabelKHR(identifier, name, sizeof label, &length, label);
            expectGlError(checks, "label read of missing object " + id, GL_INVALID_VALUE);
            checks.expect(length == 0 && std::strcmp(label, "#######") == 0, "missing object: length 0, buffer alone");
            // Both output pointers are null and the size is negative, yet the missing object
            // remains the only error.
            glGetObjectLabelKHR(identifier, name, -1, nullptr, nullptr);
            expectGlError(checks, "label read into nothing " + id, GL_INVALID_VALUE);
        }
    }
    // The length is checked before the label is read or an object looked up.
    glObjectLabelKHR(GL_BUFFER, 1, INT_MAX, "x");
    expectGlError(checks, "label with a huge length", GL_INVALID_VALUE);
    // Labels have a lower limit than messages: 256 characters are refused here and 255 are
    // accepted further down.
    const std::string longLabel(300, 'l');
    glObjectLabelKHR(GL_BUFFER, 1, 256, longLabel.c_str());
    expectGlError(checks, "label of 256 characters", GL_INVALID_VALUE);
    // With a length of -1 the terminator decides. The string is measured as 300 characters, which
    // is over the limit.
    glObjectLabelKHR(GL_BUFFER, 1, -1, longLabel.c_str());
    expectGlError(checks, "terminated label of 300 characters", GL_INVALID_VALUE);
    // An unknown identifier leaves GL_INVALID_ENUM pending ahead of the missing object.
    for (GLenum identifier : {GLenum(0), GLenum(0x1234), GLenum(0xFFFFFFFFu)}) {
        glObjectLabelKHR(identifier, 1, -1, "label");
        expectGlError(checks, "label with identifier " + std::to_string(identifier), GL_INVALID_ENUM);
        GLsizei length = -5;
        // The length pointer is given without a buffer, so the expected 0 shows that it is written
        // even when the identifier is unknown.
        glGetObjectLabelKHR(identifier, 1, 0, &length, nullptr);
        expectGlError(checks, "label read with identifier " + std::to_string(identifier), GL_INVALID_ENUM);
        checks.expect(length == 0, "unknown identifier: length 0");
    }
    // The default framebuffer exists in every current context: labels of
    // odd lengths, read back into buffers that are too small or absent.
    const char unterminated[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    // Only three of the six characters belong to the label. The reads below must therefore report
    // "abc" with a length of 3.
    glObjectLabelKHR(GL_FRAMEBUFFER, 0, 3, unterminated);
    expectGlError(checks, "label of the default framebuffer", GL_NO_ERROR);
    GLchar read[8];
    GLsizei length = -5;
    // With no room to write, the call reports the whole length of the stored label. Negative sizes
    // are treated like 0 and are not an error.
    for (GLsizei bufSize : {0, -1, INT_MIN}) {
        std::memset(read, '#', sizeof read);
        length = -5;
        glGetObjectLabelKHR(GL_FRAMEBUFFER, 0, bufSize, &length, read);
        expectGlError(checks, "label read with size " + std::to_string(bufSize), GL_NO_ERROR);
        checks.expect(length == 3 && read[0] == '#', "size " + std::to_string(bufSize) + ": whole length, no write");
    }
    std::memset(read, '#', sizeof read);
    // Two bytes hold one character and the terminator. The length now reports what was written, 1,
    // and not the 3 characters of the stored label.
    glGetObjectLabelKHR(GL_FRAMEBUFFER, 0, 2, &length, read);
    checks.expect(length == 1 && read[0] == 'a' && read[1] == '\0' && read[2] == '#', "size 2: one character");
    std::memset(read, '#', sizeof read);
    glGetObjectLabelKHR(GL_FRAMEBUFFER, 0, sizeof read, nullptr, read);
    // "abc" and its terminator fill the indexes 0 to 3, so index 4 must still hold the marker.
    checks.expect(std::strcmp(read, "abc") == 0 && read[4] == '#', "label read without a length pointer");
    // The longest label that is accepted, one character below the refused 256.
    const std::string longest(255, 'm');
    glObjectLabelKHR(GL_FRAMEBUFFER, 0, -1, longest.c_str());
    std::vector<GLchar> big(300, '#');
    glGetObjectLabelKHR(GL_FRAMEBUFFER, 0, GLsizei(big.size()), &length, big.data());
    // The characters fill the indexes 0 to 254 and the terminator goes to 255. Index 256 is
    // therefore the first byte that must be untouched.
    checks.expect(length == 255 && std::string(big.data()) == longest && big[256] == '#', "255-character label");
    // Null removes the label even though a length of 10 is given. The following read returns
    // length 0 and an empty, terminated string.
    glObjectLabelKHR(GL_FRAMEBUFFER, 0, 10, nullptr);
    glGetObjectLabelKHR(GL_FRAMEBUFFER, 0, sizeof read, &length, read);
    checks.expect(length == 0 && read[0] == '\0', "a null label removes the label");
    // Covers the valid label calls above that were not checked one by one, as any error of theirs
    // would still be pending.
    expectGlError(checks, "label round trips", GL_NO_ERROR);

    // Sync objects carry no labels; pointers are never looked at.
    int local = 0;
    // Null, a valid address and an address that is most likely unmapped. Following the last one
    // would crash the case.
    void* pointers[] = {nullptr, &local, reinterpret_cast<void*>(uintptr_t(0xdeadbeef))};
    for (void* p : pointers) {
        glObjectPtrLabelKHR(p, INT_MAX, nullptr);
        expectGlError(checks, "pointer label", GL_INVALID_OPERATION);
        GLsizei length = -5;
        char label[4] = "###";
        glGetObjectPtrLabelKHR(p, INT_MAX, &length, label);
        expectGlError(checks, "pointer label read", GL_NO_ERROR);
        // Differs from the read of a missing named object, which sets the length to 0: here even
        // the length keeps its old value.
        checks.expect(length == -5 && std::strcmp(label, "###") == 0, "pointer label read writes nothing");
    }
    // The 3.2 core names forward to the same entry points.
    glObjectLabel(GL_BUFFER, 1, INT_MAX, "x");
    // The limit applies to the core name as well. In this 3.2 context the call gets past the
    // version gate and fails on its argument.
    expectGlError(checks, "core label with a huge length", GL_INVALID_VALUE);
    glObjectPtrLabel(&local, -1, "x");
    expectGlError(checks, "core pointer label", GL_INVALID_OPERATION);
}

// ---- callback

struct Received {
    // Filled by the callback and read by the case. It is reached only through the user parameter,
    // so no global variable is needed.
    int calls = 0;
    GLuint id = 0;
    std::string text;
    // The user parameter as queried from within the callback. It equals the address of this object
    // if that nested GL call worked.
    void* seenFromInside = nullptr;
};

void GL_APIENTRY callback(GLenum, GLenum, GLuint id, GLenum, GLsizei length, const GLchar* message, const void* user)
{
    // GL passes the user parameter as const, but the object behind it was declared without const,
    // so casting it away is allowed.
    Received& r = *static_cast<Received*>(const_cast<void*>(user));
    ++r.calls;
    r.id = id;
    // Here the length does not include the terminator, unlike in the log: "ok" has to arrive as 2
    // characters to compare equal. A length of 0 or less falls back to the terminator.
    r.text.assign(message, length > 0 ? size_t(length) : std::strlen(message));
    // Calls GL while GL is still inside the call that triggered the message. A library that held a
    // plain lock during the callback would hang here.
    glGetPointervKHR(GL_DEBUG_CALLBACK_USER_PARAM, &r.seenFromInside);
}

void debugCallback(Env& env, Checks& checks)
{
    makeDebugCurrent(env, checks, 3, 0);
    // Lives on this function's stack, so the callback must be taken away before the function
    // returns. The null callback below does that.
    Received received;
    glDebugMessageCallbackKHR(callback, &received);
    void* pointer = nullptr;
    glGetPointervKHR(GL_DEBUG_CALLBACK_USER_PARAM, &pointer);
    checks.expect(pointer == &received, "user parameter read back");
    const char unterminated[2] = {'o', 'k'};
    glDebugMessageInsertKHR(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 42, GL_DEBUG_SEVERITY_HIGH, 2,
                            unterminated);
    // Read directly after the insert without enabling synchronous output, so the callback must
    // have run before the insert returned.
    checks.expect(received.calls == 1 && received.id == 42 && received.text == "ok" && received.seenFromInside == &received,
                  "callback called once with the message, and may call GL");
    // A message goes either to the callback or to the log, never to both.
    checks.expect(drainLog().empty(), "a message handed to the callback is not logged");
    // A garbage user parameter is handed back untouched, never read.
    glDebugMessageCallbackKHR(nullptr, reinterpret_cast<void*>(uintptr_t(0xdeadbeef)));
    glGetPointervKHR(GL_DEBUG_CALLBACK_USER_PARAM, &pointer);
    checks.expect(pointer == reinterpret_cast<void*>(uintptr_t(0xdeadbeef)), "garbage user parameter kept");
    insert(43, "logged again");
    std::vector<Logged> log = drainLog();
    // The count staying at 1 shows that the old callback is no longer used, and the log entry
    // shows where the message went instead.
    checks.expect(received.calls == 1 && log.size() == 1 && log[0].id == 43, "a null callback logs again");
    expectGlError(checks, "callback calls", GL_NO_ERROR);
}

// ---- unsupported-extension stubs: GL_INVALID_OPERATION, zero results,
// arguments never read or written.

void extensionStubs(Env& env, Checks& checks)
{
    // Shared by all rows of the table and never reset, because no stub may write to them. After a
    // failure the later rows would report a write as well.
    GLuint names[2] = {SENTINEL, SENTINEL};
    GLint ints[2] = {-7, -7};
    GLsizei sizes[2] = {-7, -7};
    GLchar text[4] = "###";
    // Compares the outputs with their starting values and is run after each stub.
    auto alone = [&] {
        return names[0] == SENTINEL && names[1] == SENTINEL && ints[0] == -7 && sizes[0] == -7 &&
               std::strcmp(text, "###") == 0;
    };
    // An invalid handle that a stub can only survive by not following it.
    GLsync garbageSync = reinterpret_cast<GLsync>(uintptr_t(0xdeadbeef));
    // Gives functions of different shapes one common signature. The lambdas capture nothing, so
    // that they convert to plain function pointers, and therefore get the outputs as arguments.
    // They return whether the result was zero, or simply true where there is none.
    struct Stub {
        const char* name;
        bool (*call)(GLuint*, GLint*, GLsizei*, GLchar*, GLsync);
    };
    // The arguments pair huge or negative counts with null pointers or two-element arrays. A stub
    // that acted on them would crash or overwrite its neighbours.
    const Stub stubs[] = {
        {"glGenFencesNV", [](GLuint* n, GLint*, GLsizei*, GLchar*, GLsync) { glGenFencesNV(INT_MAX, n); return true; }},
        {"glDeleteFencesNV",
         [](GLuint*, GLint*, GLsizei*, GLchar*, GLsync) { glDeleteFencesNV(-1, nullptr); return true; }},
        {"glTestFenceNV", [](GLuint*, GLint*, GLsizei*, GLchar*, GLsync) { return glTestFenceNV(SENTINEL) == GL_FALSE; }},
        {"glIsFenceNV", [](GLuint*, GLint*, GLsizei*, GLchar*, GLsync) { return glIsFenceNV(0) == GL_FALSE; }},
        {"glGetFenceivNV",
         [](GLuint*, GLint* i, GLsizei*, GLchar*, GLsync) { glGetFenceivNV(SENTINEL, 0xFFFF, i); return true; }},
        {"glMapBufferRangeEXT",
         [](GLuint*, GLint*, GLsizei*, GLchar*, GLsync) {
             return glMapBufferRangeEXT(0xFFFF, -1, INTPTR_MAX, 0xFFFFFFFFu) == nullptr;
         }},
        {"glFlushMappedBufferRangeEXT",
         [](GLuint*, GLint*, GLsizei*, GLchar*, GLsync) { glFlushMappedBufferRangeEXT(0, -1, -1); return true; }},
        {"glFenceSyncAPPLE",
         [](GLuint*, GLint*, GLsizei*, GLchar*, GLsync) { return glFenceSyncAPPLE(0xFFFF, 0xFFFF) == nullptr; }},
        {"glIsSyncAPPLE", [](GLuint*, GLint*, GLsizei*, GLchar*, GLsync s) { return glIsSyncAPPLE(s) == GL_FALSE; }},
        {"glClientWaitSyncAPPLE",
         [](GLuint*, GLint*, GLsizei*, GLchar*, GLsync s) { return glClientWaitSyncAPPLE(s, ~0u, ~0ull) == 0; }},
        {"glDeleteSyncAPPLE", [](GLuint*, GLint*, GLsizei*, GLchar*, GLsync s) { glDeleteSyncAPPLE(s); return true; }},
        {"glGetSyncivAPPLE",
         [](GLuint*, GLint* i, GLsizei* z, GLchar*, GLsync s) { glGetSyncivAPPLE(s, 0, INT_MAX, z, i); return true; }},
        {"glGetInteger64vAPPLE",
         [](GLuint*, GLint*, GLsizei*, GLchar*, GLsync) { glGetInteger64vAPPLE(0, nullptr); return true; }},
        {"glReadnPixelsEXT",
         [](GLuint* n, GLint*, GLsizei*, GLchar*, GLsync) {
             // The claimed size is INT_MAX while the destination holds two integers, so a single
             // pixel written beyond them would already corrupt memory.
             glReadnPixelsEXT(0, 0, INT_MAX, INT_MAX, GL_RGBA, GL_UNSIGNED_BYTE, INT_MAX, n);
             return true;
         }},
        {"glGetnUniformfvEXT",
         [](GLuint*, GLint*, GLsizei*, GLchar*, GLsync) { glGetnUniformfvEXT(0, -1, INT_MAX, nullptr); return true; }},
        {"glGetGraphicsResetStatusEXT",
         [](GLuint*, GLint*, GLsizei*, GLchar*, GLsync) { return glGetGraphicsResetStatusEXT() == GL_NO_ERROR; }},
        {"glCreateShaderProgramvEXT",
         [](GLuint*, GLint*, GLsizei*, GLchar*, GLsync) { return glCreateShaderProgramvEXT(0, INT_MAX, nullptr) == 0; }},
        {"glIsProgramPipelineEXT",
         [](GLuint*, GLint*, GLsizei*, GLchar*, GLsync) { return glIsProgramPipelineEXT(SENTINEL) == GL_FALSE; }},
        {"glGetProgramPipelineInfoLogEXT",
         [](GLuint*, GLint*, GLsizei* z, GLchar* t, GLsync) {
             glGetProgramPipelineInfoLogEXT(0, INT_MAX, z, t);
             return true;
         }},
        {"glProgramUniform4fvEXT",
         [](GLuint*, GLint*, GLsizei*, GLchar*, GLsync) { glProgramUniform4fvEXT(0, 0, INT_MAX, nullptr); return true; }},
        {"glExtGetTexturesQCOM",
         [](GLuint* n, GLint* i, GLsizei*, GLchar*, GLsync) { glExtGetTexturesQCOM(n, INT_MAX, i); return true; }},
        {"glExtIsProgramBinaryQCOM",
         [](GLuint*, GLint*, GLsizei*, GLchar*, GLsync) { return glExtIsProgramBinaryQCOM(SENTINEL) == GL_FALSE; }},
        {"glExtGetProgramBinarySourceQCOM",
         [](GLuint*, GLint* i, GLsizei*, GLchar* t, GLsync) {
             glExtGetProgramBinarySourceQCOM(0, 0, t, i);
             return true;
         }},
        {"glGetPerfMonitorGroupsAMD",
         [](GLuint* n, GLint* i, GLsizei*, GLchar*, GLsync) { glGetPerfMonitorGroupsAMD(i, INT_MAX, n); return true; }},
        {"glGetPerfMonitorCounterStringAMD",
         [](GLuint*, GLint*, GLsizei* z, GLchar* t, GLsync) {
             glGetPerfMonitorCounterStringAMD(0, 0, INT_MAX, z, t);
             return true;
         }},
        {"glGetTranslatedShaderSourceANGLE",
         [](GLuint*, GLint*, GLsizei* z, GLchar* t, GLsync) {
             glGetTranslatedShaderSourceANGLE(0, INT_MAX, z, t);
             return true;
         }},
        {"glGetProgramBinaryOES",
         [](GLuint* n, GLint*, GLsizei* z, GLchar* t, GLsync) {
             // Hands over three outputs at once: the length, the format and the text array as the
             // binary itself.
             glGetProgramBinaryOES(0, INT_MAX, z, n, t);
             return true;
         }},
        {"glProgramBinaryOES",
         [](GLuint*, GLint*, GLsizei*, GLchar*, GLsync) { glProgramBinaryOES(0, 0, nullptr, INT_MAX); return true; }},
        {"glMultiDrawArraysEXT",
         [](GLuint*, GLint*, GLsizei*, GLchar*, GLsync) { glMultiDrawArraysEXT(0, nullptr, nullptr, INT_MAX); return true; }},
        {"glDrawBuffersNV",
         [](GLuint*, GLint*, GLsizei*, GLchar*, GLsync) { glDrawBuffersNV(INT_MAX, nullptr); return true; }},
        {"glLabelObjectEXT",
         [](GLuint*, GLint*, GLsizei*, GLchar*, GLsync) { glLabelObjectEXT(0, 0, INT_MAX, nullptr); return true; }},
        {"glGetObjectLabelEXT",
         [](GLuint*, GLint*, GLsizei* z, GLchar* t, GLsync) { glGetObjectLabelEXT(0, 0, INT_MAX, z, t); return true; }},
        {"glInsertEventMarkerEXT",
         [](GLuint*, GLint*, GLsizei*, GLchar*, GLsync) { glInsertEventMarkerEXT(INT_MAX, nullptr); return true; }},
        {"glPushGroupMarkerEXT",
         [](GLuint*, GLint*, GLsizei*, GLchar*, GLsync) { glPushGroupMarkerEXT(-1, nullptr); return true; }},
        {"glPopGroupMarkerEXT", [](GLuint*, GLint*, GLsizei*, GLchar*, GLsync) { glPopGroupMarkerEXT(); return true; }},
        {"glGetDriverControlStringQCOM",
         [](GLuint*, GLint*, GLsizei* z, GLchar* t, GLsync) {
             glGetDriverControlStringQCOM(0, INT_MAX, z, t);
             return true;
         }},
    };
    // Runs the whole table in a 2.0 and in a 3.2 context, because a stub's answer must not depend
    // on the version.
    for (EGLint version : {2, 3}) {
        Env fresh = env;
        makeDebugCurrent(fresh, checks, version, version == 3 ? 2 : 0);
        for (const Stub& stub : stubs) {
            const std::string what = std::string(stub.name) + " in ES " + std::to_string(version);
            // The call has to come first, as the two lines after it look at what it left behind.
            // The error is read for each stub, so one row cannot hide the result of the next.
            checks.expect(stub.call(names, ints, sizes, text, garbageSync), what + ": result not zero");
            checks.expect(alone(), what + ": an output was written");
            expectGlError(checks, what, GL_INVALID_OPERATION);
        }
        checks.expect(drainLog().empty(), "stubs post no debug message");
        // A stub leaves an earlier pending error in place.
        glPopDebugGroupKHR();
        // The pop before it left GL_STACK_UNDERFLOW pending. GL keeps the first error, so the
        // stub's own GL_INVALID_OPERATION must be lost, and the second read in expectGlError
        // confirms that it was not queued.
        glGenFencesNV(1, names);
        expectGlError(checks, "stub after a pending error", GL_STACK_UNDERFLOW);
    }
}

// ---- the version gate and the entry points not yet available

void versionGateAndPendingEntryPoints(Env& env, Checks& checks)
{
    makeDebugCurrent(env, checks, 2, 0);
    GLuint names[2] = {SENTINEL, SENTINEL};
    // Functions of later versions are refused in a 2.0 context before
    // their arguments are looked at.
    glGenVertexArrays(INT_MAX, names);
    // Had the gate let the call through, INT_MAX names would have been written into an array of
    // two.
    expectGlError(checks, "3.0 function in a 2.0 context", GL_INVALID_OPERATION);
    glDispatchCompute(0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu);
    expectGlError(checks, "3.1 function in a 2.0 context", GL_INVALID_OPERATION);
    glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 1, INT_MAX, "x");
    // The huge length would give GL_INVALID_VALUE if it were looked at. GL_INVALID_OPERATION shows
    // that the version is checked first.
    expectGlError(checks, "3.2 core debug function in a 2.0 context", GL_INVALID_OPERATION);
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, -1, nullptr, GL_TRUE);
    expectGlError(checks, "3.2 core control in a 2.0 context", GL_INVALID_OPERATION);
    checks.expect(names[0] == SENTINEL && names[1] == SENTINEL, "refused call wrote nothing");
    // The KHR names answer in every version.
    glPushDebugGroupKHR(GL_DEBUG_SOURCE_APPLICATION, 1, INT_MAX, "x");
    // The same arguments as for the core name above, but now the length is what fails, so the KHR
    // name is not subject to the gate.
    expectGlError(checks, "KHR push in a 2.0 context", GL_INVALID_VALUE);

    // Entry points without an implementation yet only record an error,
    // whatever their arguments.
    glBufferData(GL_ARRAY_BUFFER, -1, nullptr, 0xFFFF);
    // Asks only for some error and not for a particular one, and so do the four checks after it.
    // Reading it also clears the slot for the next call.
    checks.expect(pendingGlError() != GL_NO_ERROR, "glBufferData with a negative size records an error");
    glTexImage2D(0xFFFF, -1, 0, INT_MAX, INT_MAX, 1, 0, 0, nullptr);
    checks.expect(pendingGlError() != GL_NO_ERROR, "glTexImage2D with garbage records an error");
    glShaderSource(0xFFFFFFFFu, INT_MAX, nullptr, nullptr);
    checks.expect(pendingGlError() != GL_NO_ERROR, "glShaderSource with garbage records an error");
    glDeleteTextures(-1, nullptr);
    checks.expect(pendingGlError() != GL_NO_ERROR, "glDeleteTextures with a negative count records an error");
    GLint value = -7;
    glGetIntegerv(0xFFFFFFFFu, &value);
    checks.expect(pendingGlError() != GL_NO_ERROR, "glGetIntegerv of an unknown name records an error");

    // Replaces the 2.0 context as the current one. The core calls below repeat earlier arguments
    // and now get past the gate, so their argument errors show.
    EGLContext es32 = makeDebugCurrent(env, checks, 3, 2);
    checks.expect(es32 != EGL_NO_CONTEXT, "3.2 context");
    glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 1, INT_MAX, "x");
    expectGlError(checks, "3.2 core push with a huge length", GL_INVALID_VALUE);
    glDebugMessageControl(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, -1, nullptr, GL_TRUE);
    expectGlError(checks, "3.2 core control with a negative count", GL_INVALID_VALUE);
    glGetPointerv(GL_DEBUG_CALLBACK_FUNCTION, nullptr);
    expectGlError(checks, "3.2 core pointer query into null", GL_INVALID_VALUE);
}

// ---- calls without a usable context

void withoutACurrentContext(Env& env, Checks& checks)
{
    EGLContext context = makeDebugCurrent(env, checks, 2, 0);
    // A context destroyed while current keeps serving its thread.
    checks.accepted("destroyed while current", eglDestroyContext(env.dpy, context));
    // The handle is dead but the binding is not, so the message store must still accept and return
    // messages.
    insert(1, "still here");
    std::vector<Logged> log = drainLog();
    checks.expect(log.size() == 1 && log[0].text == "still here", "destroyed context still serves");
    // Lets go of the destroyed context. From here on GL calls have no context to work on or to
    // record an error in.
    checks.accepted("released", eglReleaseThread());

    // Nothing current: every call is a no-op that reports nothing.
    GLuint names[2] = {SENTINEL, SENTINEL};
    GLchar buffer[4] = "###";
    // The calls from here on repeat arguments that raise errors or could overrun memory when a
    // context is current. Without one they must return before looking at them.
    insert(2, "nowhere");
    glDebugMessageInsertKHR(GL_DEBUG_SOURCE_APPLICATION, GL_DEBUG_TYPE_MARKER, 3, GL_DEBUG_SEVERITY_HIGH, INT_MAX,
                            nullptr);
    glPushDebugGroupKHR(GL_DEBUG_SOURCE_APPLICATION, 1, INT_MAX, nullptr);
    glPopDebugGroupKHR();
    glDebugMessageControlKHR(GL_DONT_CARE, GL_DONT_CARE, GL_DONT_CARE, INT_MAX, nullptr, GL_TRUE);
    glObjectLabelKHR(GL_BUFFER, 1, INT_MAX, nullptr);
    glGetPointervKHR(GL_DEBUG_CALLBACK_FUNCTION, nullptr);
    glGenFencesNV(INT_MAX, names);
    glGenVertexArrays(INT_MAX, names);
    // This read would normally hand out ids and text. It has to return 0 and leave both arrays as
    // they are.
    checks.expect(glGetDebugMessageLogKHR(UINT_MAX, INT_MAX, nullptr, nullptr, names, nullptr, nullptr, buffer) == 0,
                  "no log without a context");
    checks.expect(glMapBufferRangeEXT(0, 0, 0, 0) == nullptr && glGetString(GL_VENDOR) == nullptr,
                  "pointer results are null without a context");
    // Checked after the whole series, so an error recorded by any of the calls above would show
    // here.
    checks.expect(glGetError() == GL_NO_ERROR, "no error without a context");
    checks.expect(names[0] == SENTINEL && std::strcmp(buffer, "###") == 0, "outputs left alone without a context");
    checks.accepted("EGL error untouched by GL calls", true);
}


// ---- every entry point, called with all-zero arguments

struct ListedEntryPoint {
    std::string name;
    int introduced; // 20, 30, 31, 32; 0 for extension functions
    // True if the row carries a tag that starts with "stub=". Such functions must answer
    // GL_INVALID_OPERATION in every version.
    bool stub;
};

// The OpenGL ES functions with an entry wrapper, from the list the entry
// frame is generated from. Alias exports are left out: eglGetProcAddress
// knows each wrapper by its own name only.
std::vector<ListedEntryPoint> listedEntryPoints()
{
    std::vector<ListedEntryPoint> out;
    // The path is a macro supplied from outside this code. If the file cannot be opened, the first
    // getline fails and the result is empty, which the caller detects by the number of rows.
    std::ifstream file(VORN_GLES_LIST);
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream row(line);
        std::string name, introduced, failure, tag;
        // The third word is read only to step over it to the tags. A row "name 31 word stub=x"
        // gives version 31 and stub true.
        row >> name >> introduced >> failure;
        bool stub = false, wrapper = true;
        while (row >> tag) {
            // Compares only the first five characters, so the text after the equals sign does not
            // matter. A shorter tag simply compares unequal.
            stub = stub || tag.compare(0, 5, "stub=") == 0;
            wrapper = wrapper && tag != "nowrapper";
        }
        if (!wrapper)
            continue;
        // Extension functions become 0, which is lower than any context version, so the gate check
        // in the sweep never applies to them.
        const int version = introduced == "ext" ? 0 : std::atoi(introduced.c_str());
        out.push_back({name, version, stub});
    }
    return out;
}

// Null pointers, zero sizes, counts, names and enums: every entry point must
// survive them. On x86-64 a call with more integer arguments than the
// function takes passes its own in the same registers and stack slots.
using AnyEntryPoint = intptr_t (*)(intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t, intptr_t,
                                   intptr_t, intptr_t, intptr_t, intptr_t);

// Passes twelve zeros whatever the function really takes, and ignores the result. Under the System
// V convention six go in registers and six on the stack. Floating-point parameters travel in other
// registers that this call does not set, so they are not necessarily zero.
void callWithZeros(__eglMustCastToProperFunctionPointerType address)
{
    reinterpret_cast<AnyEntryPoint>(address)(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

void everyEntryPointWithZeroArguments(Env& env, Checks& checks)
{
    const std::vector<ListedEntryPoint> entryPoints = listedEntryPoints();
    // Guards against an empty or shortened list, with which the loops below would pass without
    // testing much.
    checks.expect(entryPoints.size() > 500, "the list read: " + std::to_string(entryPoints.size()) + " rows");
    // The type is ten times the major version plus the minor one, the same scale as in the list,
    // so the two can be compared directly.
    const struct {
        EGLint major, minor;
        int type;
    } versions[] = {{2, 0, 20}, {3, 0, 30}, {3, 2, 32}};
    for (const auto& version : versions) {
        makeDebugCurrent(env, checks, version.major, version.minor);
        const std::string in = " in a " + std::to_string(version.type) + " context";
        for (const ListedEntryPoint& e : entryPoints) {
            auto address = eglGetProcAddress(e.name.c_str());
            checks.expect(address != nullptr, e.name + " has an address");
            // A missing address has just been recorded as a failure. Calling it would end the
            // child and lose the results of all later entries.
            if (address == nullptr)
                continue;
            callWithZeros(address);
            // Read after every call so that no error is carried over to the next function. A row
            // of version 31 must give GL_INVALID_OPERATION in the 20 and 30 contexts. In the 32
            // context its error is read but not judged.
            const GLenum error = pendingGlError();
            // Refused by the version gate, or an extension that is not offered.
            if (e.introduced > version.type || e.stub)
                checks.expect(error == GL_INVALID_OPERATION, e.name + in + ": error " + std::to_string(error));
        }
        insert(1, "alive");
        std::vector<Logged> log = drainLog();
        // Looks only at the newest message, as the calls of the sweep may have logged some of
        // their own before it.
        checks.expect(!log.empty() && log.back().text == "alive", "the context serves after the sweep" + in);
    }
    // Unbinds the last context so that the second sweep runs with nothing current.
    checks.accepted("released", eglReleaseThread());
    // No GL error is checked here, since there is no context to hold one. The functions only have
    // to return.
    for (const ListedEntryPoint& e : entryPoints)
        if (auto address = eglGetProcAddress(e.name.c_str()))
            callWithZeros(address);
    checks.accepted("no EGL error from OpenGL ES calls without a context", true);
}

// No row names a context version, because every case makes its own debug context in the version it
// needs. The strings become part of the test names and must stay distinct.
const Case CASES[] = {
    {"MessageInsertion", messageInsertion},
    {"MessageControl", messageControl},
    {"LogRetrieval", logRetrieval},
    {"PointersAndGroups", pointersAndGroups},
    {"Labels", labels},
    {"DebugCallback", debugCallback},
    {"ExtensionStubs", extensionStubs},
    {"VersionGateAndPendingEntryPoints", versionGateAndPendingEntryPoints},
    {"WithoutACurrentContext", withoutACurrentContext},
    {"EveryEntryPointWithZeroArguments", everyEntryPointWithZeroArguments},
};

// Carries no state. It exists to give the parameterised tests a suite name and the row type.
class GlesHostileInput : public ::testing::TestWithParam<Case> {};

TEST_P(GlesHostileInput, AnsweredWithTheRightErrorWithoutCrashing)
{
    expectCleanChild(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Gles, GlesHostileInput, ::testing::ValuesIn(CASES), caseName);

} // namespace
} // namespace robustness
