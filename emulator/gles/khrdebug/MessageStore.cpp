/*
 * Translates between the debug enums and their GL values, and keeps the message log and filters of
 * each debug group. A message posted through MessagesBlock meets the enabled switch first, then
 * the filters of the actual group, and then reaches the store, which either hands it to the
 * callback or logs it. The store's own pushMessage checks neither switch nor filters. Since log
 * and filters both belong to the group at the back of the stack, pushing or popping a group
 * switches both at once.
 */
#include "gles/khrdebug/MessageStore.h"

#include <GLES3/gl32.h>

#include <algorithm>
#include <map>

namespace khrdebug {

namespace {

// Both directions are built from one list of rows, so they cannot drift apart. Should a value
// appear twice, emplace keeps its first row.
template <typename E>
struct Conversion {
    std::map<E, unsigned int> toGl;
    std::map<unsigned int, E> fromGl;

    explicit Conversion(std::initializer_list<std::pair<E, unsigned int>> rows)
    {
        for (const auto& row : rows) {
            toGl.emplace(row.first, row.second);
            fromGl.emplace(row.second, row.first);
        }
    }
};

const Conversion<MessageSource>& sources()
{
    // Built on first use and constant afterwards, so a call during static initialisation of
    // another source file also finds it filled.
    static const Conversion<MessageSource> table{
        {MessageSource::API, GL_DEBUG_SOURCE_API},
        {MessageSource::WINDOW_SYSTEM, GL_DEBUG_SOURCE_WINDOW_SYSTEM},
        {MessageSource::SHADER_COMPILER, GL_DEBUG_SOURCE_SHADER_COMPILER},
        {MessageSource::THIRD_PARTY, GL_DEBUG_SOURCE_THIRD_PARTY},
        {MessageSource::APPLICATION, GL_DEBUG_SOURCE_APPLICATION},
        {MessageSource::OTHER, GL_DEBUG_SOURCE_OTHER},
    };
    return table;
}

const Conversion<MessageType>& types()
{
    static const Conversion<MessageType> table{
        {MessageType::ERROR, GL_DEBUG_TYPE_ERROR},
        {MessageType::DEPRECATED_BEHAVIOR, GL_DEBUG_TYPE_DEPRECATED_BEHAVIOR},
        {MessageType::UNDEFINED_BEHAVIOR, GL_DEBUG_TYPE_UNDEFINED_BEHAVIOR},
        {MessageType::PORTABILITY, GL_DEBUG_TYPE_PORTABILITY},
        {MessageType::PERFORMANCE, GL_DEBUG_TYPE_PERFORMANCE},
        {MessageType::OTHER, GL_DEBUG_TYPE_OTHER},
        {MessageType::MARKER, GL_DEBUG_TYPE_MARKER},
        {MessageType::PUSH_GROUP, GL_DEBUG_TYPE_PUSH_GROUP},
        {MessageType::POP_GROUP, GL_DEBUG_TYPE_POP_GROUP},
    };
    return table;
}

const Conversion<MessageSeverity>& severities()
{
    static const Conversion<MessageSeverity> table{
        {HIGH, GL_DEBUG_SEVERITY_HIGH},
        {MEDIUM, GL_DEBUG_SEVERITY_MEDIUM},
        {LOW, GL_DEBUG_SEVERITY_LOW},
        {NOTIFICATION, GL_DEBUG_SEVERITY_NOTIFICATION},
    };
    return table;
}

// A key missing from a filter map counts as disabled and is recorded so.
template <typename K>
bool passes(std::map<K, bool>& filter, K key)
{
    // emplace leaves an existing entry alone and returns it, so only a missing key gets the false.
    return filter.emplace(key, false).first->second;
}

} // namespace

unsigned int toGLenum(MessageType type) { return types().toGl.at(type); }
unsigned int toGLenum(MessageSource source) { return sources().toGl.at(source); }
unsigned int toGLenum(MessageSeverity severity) { return severities().toGl.at(severity); }
MessageType toType(unsigned int glEnum) { return types().fromGl.at(glEnum); }
MessageSource toSource(unsigned int glEnum) { return sources().fromGl.at(glEnum); }
MessageSeverity toSeverity(unsigned int glEnum) { return severities().fromGl.at(glEnum); }

FilterSettings::FilterSettings()
{
    // The qualification is needed: inside the constructor, plain types and sources name the member
    // maps, which hide the functions.
    for (const auto& row : khrdebug::types().toGl) {
        types[row.first] = true;
    }
    for (const auto& row : khrdebug::sources().toGl) {
        sources[row.first] = true;
    }
    // LOW is the one severity that starts disabled; it has to be switched on through
    // setSeverityFiltering.
    severities = {{HIGH, true}, {MEDIUM, true}, {LOW, false}, {NOTIFICATION, true}};
}

// The base group must exist from the start, because the other methods use groups.back() without
// checking for an empty stack.
MessageStore::MessageStore() { groups.emplace_back(); }

Message MessageStore::popMessage()
{
    auto& log = actualGroup().messages;
    if (log.empty()) {
        return Message();
    }
    // Moved out first, since pop_back destroys the element.
    Message oldest = std::move(log.back());
    log.pop_back();
    return oldest;
}

bool MessageStore::empty() const { return groups.back().messages.empty(); }

std::size_t MessageStore::numMessages() const { return groups.back().messages.size(); }

std::size_t MessageStore::topmostMessageLength() const
{
    const auto& log = groups.back().messages;
    return log.empty() ? 0 : log.back().text.size();
}

void MessageStore::pushMessage(const Message& message)
{
    // With a callback set the log stays untouched, but messages logged earlier can still be
    // popped. The text pointer belongs to the message, so the callback must copy what it wants to
    // keep.
    if (callback) {
        callback(toGLenum(message.source), toGLenum(message.type), message.id, toGLenum(message.severity),
                 GLsizei(message.text.size()), message.text.c_str(), userParam);
        return;
    }
    auto& log = actualGroup().messages;
    // A full log drops the incoming message and keeps the older ones. The limit holds for each
    // group: 2048 messages in one leave the next group's log unaffected.
    if (log.size() >= MAX_DEBUG_LOGGED_MESSAGES) {
        return;
    }
    log.push_front(message);
}

// Setting a null callback makes pushMessage log again.
void MessageStore::setCallback(DebugProc newCallback, const void* newUserParam)
{
    callback = newCallback;
    userParam = newUserParam;
}

void MessageStore::pushMessageGroup() { groups.emplace_back(); }

// Discards the group's unread messages along with its filters. Popping the base group would leave
// no group for groups.back() to return.
void MessageStore::popMessageGroup() { groups.pop_back(); }

void MessagesBlock::pushMessage(const Message& message)
{
    if (!enabled) {
        return;
    }
    auto& filters = store.actualGroup().filters;
    if (!passes(filters.sources, message.source) || !passes(filters.types, message.type) ||
        !passes(filters.severities, message.severity)) {
        return;
    }
    // An id is disabled whatever the source, type or severity of the message carrying it.
    const auto& ids = filters.disabledIds;
    if (std::find(ids.begin(), ids.end(), message.id) != ids.end()) {
        return;
    }
    store.pushMessage(message);
}

void MessagesBlock::setSourceFiltering(MessageSource source, bool value)
{
    store.actualGroup().filters.sources[source] = value;
}

void MessagesBlock::setTypeFiltering(MessageType type, bool value) { store.actualGroup().filters.types[type] = value; }

void MessagesBlock::setSeverityFiltering(MessageSeverity severity, bool value)
{
    store.actualGroup().filters.severities[severity] = value;
}

// Disabling 7 and 9 when the list holds 7 appends only 9, giving 7, 9; enabling 7 then leaves 9.
// Enabling an id that is not listed changes nothing.
void MessagesBlock::setIdsFiltering(std::vector<MessageId> ids, bool value)
{
    auto& disabled = store.actualGroup().filters.disabledIds;
    for (MessageId id : ids) {
        auto found = std::find(disabled.begin(), disabled.end(), id);
        if (value) {
            disabled.erase(std::remove(disabled.begin(), disabled.end(), id), disabled.end());
        } else if (found == disabled.end()) {
            disabled.push_back(id);
        }
    }
}

} // namespace khrdebug
