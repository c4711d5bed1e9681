/*
 * Gives the object tests a context that needs no graphics driver: host calls go to a
 * RecordingGLApi, limits come from a table, and debug messages are kept for inspection. The
 * context passes itself to its RecordingDebugOutput, which appends each message with the poster's
 * address to postedMessages(). That list is shared by all contexts and outlives them, so a test
 * clears it before the part it checks.
 */
#pragma once
#include "FakeGlesContext.h"

#include "gles/khrdebug/DebugOutput.h"

#include <string>
#include <vector>

namespace gles {
namespace test {

// The KHR_debug messages posted while a test runs, from every context.
struct PostedMessage {
    // Good for telling contexts apart only; the list outlives them, so the pointer must not be
    // followed later.
    const IGlesContext* context;
    khrdebug::MessageId id;
    khrdebug::MessageSeverity severity;
    std::string text;
};

std::vector<PostedMessage>& postedMessages();

// Ids of the posted messages, in order.
std::vector<khrdebug::MessageId> postedIds();

// Debug output that is always on and records into postedMessages().
class RecordingDebugOutput : public khrdebug::MessageStore, public khrdebug::IFilterControl {
public:
    explicit RecordingDebugOutput(const IGlesContext& owner) : m_owner(owner) {}

    void enable() override {}
    void disable() override {}
    bool isEnabled() const override { return true; }
    void setSourceFiltering(khrdebug::MessageSource, bool) override {}
    void setTypeFiltering(khrdebug::MessageType, bool) override {}
    void setSeverityFiltering(khrdebug::MessageSeverity, bool) override {}
    void setIdsFiltering(std::vector<khrdebug::MessageId>, bool) override {}
    void pushMessage(const khrdebug::Message& message) override
    {
        postedMessages().push_back({&m_owner, message.id, message.severity, message.text});
    }

private:
    const IGlesContext& m_owner;
};

// A context of a share group with a recording desktop interface, limits a
// test can change, its own framebuffers and system framebuffer.
class ObjectTestContext : public FakeGlesContextBase {
public:
    // Contexts given the same group share objects. The default argument is evaluated anew at each
    // call.
    explicit ObjectTestContext(std::shared_ptr<ISharedContext> group = ISharedContext::create(),
                               ContextType contextType = CONTEXT_TYPE_GLES30)
        : gl(std::make_shared<RecordingGLApi>()), shared(std::move(group)), type(contextType)
    {
        // Keyed by getter name. The 4 colour attachments are why a new framebuffer has 6 points
        // and refuses colour index 4.
        limits.values = {
            {"getMaxTextureSize", 2048},
            {"getMax3dTextureSize", 256},
            {"getMaxCubeMapTextureSize", 2048},
            {"getMaxColorAttachments", 4},
            {"getMaxDrawBuffers", 4},
            {"getMaxVertexAttribs", 16},
            {"getMaxTransformFeedbackSeparateAttribs", 4},
            {"getMaxAtomicCounterBufferBindings", 1},
            {"getMaxShaderStorageBufferBindings", 4},
        };
    }

    // Runs while all members are still alive, because clear() works through this context and may
    // need gl and shared.
    ~ObjectTestContext() override { framebuffers.clear(*this); }

    std::shared_ptr<RecordingGLApi> gl;
    FakeLimits limits;
    std::shared_ptr<ISharedContext> shared;
    ContextType type;
    bool eglEnabled = false;
    // Null until a test sets it, which has to happen before the default framebuffer is added.
    std::unique_ptr<ISystemFBO> systemFbo;
    FramebufferObjectContainer framebuffers;
    // Takes *this during construction, which works because RecordingDebugOutput stores just the
    // reference.
    RecordingDebugOutput debugOutput{*this};

    khrdebug::IFilterControl& filterControl() override { return debugOutput; }
    khrdebug::IMessageStore& messageStore() override { return debugOutput; }
    ContextType getType() const override { return type; }
    std::shared_ptr<GLApiInterface> getGLFunctionProxy() const override { return gl; }
    const IImplementationDependentValues& getImplementationDependentConstants() const override { return limits; }
    IImplementationDependentValues& getImplementationDependentConstants() override { return limits; }
    std::shared_ptr<ISharedContext>& getSharedContext() override { return shared; }
    const ISharedContext& getSharedContext() const override { return *shared; }
    bool isEGLEnabled() const override { return eglEnabled; }
    const ISystemFBO* getSystemFBO() const override { return systemFbo.get(); }
    ISystemFBO* getSystemFBO() override { return systemFbo.get(); }
    IFramebufferObject* getFramebufferObject(unsigned int name) override
    {
        return framebuffers.getFramebufferObject(name);
    }
    const IFramebufferObject* getFramebufferObject(unsigned int name) const override
    {
        return framebuffers.getFramebufferObject(name);
    }
    IFramebufferObject* addFramebufferObject(unsigned int glesName, unsigned int glName) override
    {
        return framebuffers.addFramebufferObject(*this, glesName, glName);
    }
};

// The names that glDelete<kind>(n, names) calls passed, read while the
// call is made (the array is usually gone afterwards).
inline std::shared_ptr<std::vector<GLuint>> recordDeletedNames(RecordingGLApi& gl, const std::string& function)
{
    // Shared between the handler and the caller, so the names stay readable whichever lives
    // longer.
    auto names = std::make_shared<std::vector<GLuint>>();
    gl.setHandler(function, [names](const RecordedGLCall& call) {
        const GLuint* array = call.asPointer<const GLuint>(1);
        // Argument 0 is the count and argument 1 the array: a call with 2 and {12, 13} appends 12
        // and 13, one with 0 appends nothing.
        names->insert(names->end(), array, array + call.asInt(0));
    });
    return names;
}



} // namespace test
} // namespace gles
