#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace gles {
class IGlesContext;
}

namespace khrdebug {

using MessageId = uint32_t;

enum class MessageSource : int32_t {
    API = 0,
    WINDOW_SYSTEM = 1,
    SHADER_COMPILER = 2,
    THIRD_PARTY = 3,
    APPLICATION = 4,
    OTHER = 5,
};

enum class MessageType : int32_t {
    ERROR = 0,
    DEPRECATED_BEHAVIOR = 1,
    UNDEFINED_BEHAVIOR = 2,
    PORTABILITY = 3,
    PERFORMANCE = 4,
    OTHER = 5,
    MARKER = 6,
    PUSH_GROUP = 7,
    POP_GROUP = 8,
};

// Unscoped so that report sites can write khrdebug::MEDIUM as well as
// khrdebug::MessageSeverity::MEDIUM.
enum MessageSeverity : int32_t {
    HIGH = 0,
    MEDIUM = 1,
    LOW = 2,
    NOTIFICATION = 3,
};

// Longest text a message keeps, and the limits the application sees.
constexpr std::size_t MAX_MESSAGE_TEXT = 512;
constexpr std::size_t MAX_DEBUG_MESSAGE_LENGTH = 512;
constexpr std::size_t MAX_DEBUG_LOGGED_MESSAGES = 2048;
constexpr std::size_t MAX_DEBUG_GROUP_STACK_DEPTH = 64;

// One debug message.
struct Message {
    MessageId id = 0;
    MessageSource source = MessageSource::OTHER;
    MessageType type = MessageType::OTHER;
    MessageSeverity severity = HIGH;
    std::string text;

    Message() = default;
    Message(MessageId messageId, MessageSource messageSource, MessageType messageType,
            MessageSeverity messageSeverity, const std::string& messageText)
        : id(messageId), source(messageSource), type(messageType), severity(messageSeverity),
          text(messageText.substr(0, MAX_MESSAGE_TEXT))
    {
    }

    bool operator==(const Message& other) const
    {
        return id == other.id && text == other.text && severity == other.severity && source == other.source &&
               type == other.type;
    }
    bool operator!=(const Message& other) const { return !(*this == other); }
};

// Conversions to and from the GL enums; an unknown value throws
// std::out_of_range.
unsigned int toGLenum(MessageType type);
unsigned int toGLenum(MessageSource source);
unsigned int toGLenum(MessageSeverity severity);
MessageType toType(unsigned int glEnum);
MessageSource toSource(unsigned int glEnum);
MessageSeverity toSeverity(unsigned int glEnum);

} // namespace khrdebug

// Posts a message of type ERROR and source API to the context's KHR_debug
// output when that output is enabled. The text is cut to 511 characters.
void logMessageKhr(const gles::IGlesContext& context, const khrdebug::MessageId& id,
                   const khrdebug::MessageSeverity& severity, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
