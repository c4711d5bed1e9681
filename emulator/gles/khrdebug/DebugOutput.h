#pragma once
#include "gles/khrdebug/KhrDebugLog.h"

#include <cstddef>
#include <deque>
#include <string>

namespace khrdebug {

// One posted KHR_debug message.
struct Message {
    MessageId id = 0;
    unsigned int source = 0;
    unsigned int type = 0;
    MessageSeverity severity = NOTIFICATION;
    std::string text;
};

// Switches a context's debug output on; messages posted while it is off
// are dropped.
class IFilterControl {
public:
    virtual ~IFilterControl() = default;
    virtual void enable() = 0;
    virtual bool isEnabled() const = 0;
};

// Where a context's debug messages land.
class IMessageStore {
public:
    virtual ~IMessageStore() = default;
    virtual void insert(const Message& message) = 0;
    virtual std::size_t size() const = 0;
    // Removes and returns the oldest message; false when there is none.
    virtual bool pop(Message& message) = 0;
};

// The per-context debug output until the full message store with its
// filters takes its place: keeps the newest messages up to a fixed count.
class ContextDebugOutput : public IFilterControl, public IMessageStore {
public:
    static constexpr std::size_t MAX_MESSAGES = 64;

    void enable() override { m_enabled = true; }
    bool isEnabled() const override { return m_enabled; }
    void insert(const Message& message) override;
    std::size_t size() const override { return m_messages.size(); }
    bool pop(Message& message) override;

private:
    bool m_enabled = false;
    std::deque<Message> m_messages;
};

} // namespace khrdebug
