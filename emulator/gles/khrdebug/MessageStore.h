#pragma once
#include "gles/khrdebug/KhrDebugLog.h"

#include <cstddef>
#include <deque>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace khrdebug {

// The application's callback; the same type as DebugProc, spelled out so
// that this header does not depend on which GL header came first.
using DebugProc = void (*)(unsigned int source, unsigned int type, unsigned int id, unsigned int severity,
                           int length, const char* message, const void* userParam);

// The filters of one debug group.
struct FilterSettings {
    std::map<MessageType, bool> types;
    std::map<MessageSource, bool> sources;
    std::map<MessageSeverity, bool> severities;
    std::vector<MessageId> disabledIds; // insertion order, no duplicates

    FilterSettings();
};

// One entry of the debug group stack, with its own message log.
struct MessageGroup {
    std::string message;
    uint32_t source = 0; // the GL enum exactly as the application passed it
    uint32_t id = 0;
    FilterSettings filters;
    std::list<Message> messages; // newest first
};

class IMessageStore {
public:
    virtual ~IMessageStore() = default;
    // Oldest message of the actual group; a default message when there is none.
    virtual Message popMessage() = 0;
    virtual bool empty() const = 0;
    virtual void pushMessage(const Message& message) = 0;
    virtual std::size_t numMessages() const = 0;
    // Text length of the message popMessage would return; 0 when empty.
    virtual std::size_t topmostMessageLength() const = 0;

    virtual void setCallback(DebugProc callback, const void* userParam) = 0;
    virtual DebugProc getCallbackFunc() const = 0;
    virtual const void* getCallbackParam() const = 0;

    // Callers check canPushGroup / canPopGroup first.
    virtual void pushMessageGroup() = 0;
    virtual void popMessageGroup() = 0;
    virtual bool canPopGroup() const = 0;
    virtual bool canPushGroup() const = 0;
    virtual std::size_t groupStackDepth() const = 0;
    virtual MessageGroup& actualGroup() = 0;
};

class IFilterControl {
public:
    virtual ~IFilterControl() = default;
    virtual void enable() = 0;
    virtual void disable() = 0;
    virtual bool isEnabled() const = 0;
    virtual void setSourceFiltering(MessageSource source, bool enabled) = 0;
    virtual void setTypeFiltering(MessageType type, bool enabled) = 0;
    virtual void setSeverityFiltering(MessageSeverity severity, bool enabled) = 0;
    virtual void setIdsFiltering(std::vector<MessageId> ids, bool enabled) = 0;
};

// The group stack, the logs and the callback of one context.
class MessageStore : public IMessageStore {
public:
    MessageStore();

    Message popMessage() override;
    bool empty() const override;
    void pushMessage(const Message& message) override;
    std::size_t numMessages() const override;
    std::size_t topmostMessageLength() const override;
    void setCallback(DebugProc callback, const void* userParam) override;
    DebugProc getCallbackFunc() const override { return callback; }
    const void* getCallbackParam() const override { return userParam; }
    void pushMessageGroup() override;
    void popMessageGroup() override;
    bool canPopGroup() const override { return groups.size() > 1; }
    bool canPushGroup() const override { return groups.size() < MAX_DEBUG_GROUP_STACK_DEPTH; }
    std::size_t groupStackDepth() const override { return groups.size(); }
    MessageGroup& actualGroup() override { return groups.back(); }

private:
    std::deque<MessageGroup> groups; // front: base group, back: actual group
    DebugProc callback = nullptr;
    const void* userParam = nullptr;
};

// The GL_DEBUG_OUTPUT switch and the filters in front of a store: every
// message posted in a context passes through here.
class MessagesBlock : public IMessageStore, public IFilterControl {
public:
    explicit MessagesBlock(IMessageStore& decorated) : store(decorated) {}

    Message popMessage() override { return store.popMessage(); }
    bool empty() const override { return store.empty(); }
    void pushMessage(const Message& message) override;
    std::size_t numMessages() const override { return store.numMessages(); }
    std::size_t topmostMessageLength() const override { return store.topmostMessageLength(); }
    void setCallback(DebugProc callback, const void* userParam) override { store.setCallback(callback, userParam); }
    DebugProc getCallbackFunc() const override { return store.getCallbackFunc(); }
    const void* getCallbackParam() const override { return store.getCallbackParam(); }
    void pushMessageGroup() override { store.pushMessageGroup(); }
    void popMessageGroup() override { store.popMessageGroup(); }
    bool canPopGroup() const override { return store.canPopGroup(); }
    bool canPushGroup() const override { return store.canPushGroup(); }
    std::size_t groupStackDepth() const override { return store.groupStackDepth(); }
    MessageGroup& actualGroup() override { return store.actualGroup(); }

    void enable() override { enabled = true; }
    void disable() override { enabled = false; }
    bool isEnabled() const override { return enabled; }
    void setSourceFiltering(MessageSource source, bool value) override;
    void setTypeFiltering(MessageType type, bool value) override;
    void setSeverityFiltering(MessageSeverity severity, bool value) override;
    void setIdsFiltering(std::vector<MessageId> ids, bool value) override;

private:
    bool enabled = false;
    IMessageStore& store;
};

namespace detail {
struct StoreHolder {
    MessageStore heldStore;
};
} // namespace detail

// What a context owns: its store and the block in front of it, created in
// that order (the holder base is built before the block).
class ContextDebugOutput : private detail::StoreHolder, public MessagesBlock {
public:
    ContextDebugOutput() : MessagesBlock(heldStore) {}
    ContextDebugOutput(const ContextDebugOutput&) = delete;
    ContextDebugOutput& operator=(const ContextDebugOutput&) = delete;
};

} // namespace khrdebug
