// The KHR_debug store of one context: switch, filters, logs per group,
// callback and the conversions to GL enums.
#include "gles/khrdebug/MessageStore.h"

#include <GLES3/gl32.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace khrdebug;

namespace {

// The defaults pass the store's initial filters, so a test spells out just the fields it is about.
Message message(MessageId id, MessageSeverity severity = HIGH, MessageSource source = MessageSource::APPLICATION,
                MessageType type = MessageType::MARKER, const std::string& text = "m")
{
    return Message(id, source, type, severity, text);
}

// Empties the current group's log and returns the ids in the order they came out. The loop relies
// on empty(), because popMessage() on an empty log returns a default message rather than failing.
std::vector<MessageId> drain(IMessageStore& store)
{
    std::vector<MessageId> ids;
    while (!store.empty()) {
        ids.push_back(store.popMessage().id);
    }
    return ids;
}

// Switches the output on before each test, since these tests need messages to be accepted; those
// about the disabled state turn it off themselves.
struct Output : ::testing::Test {
    ContextDebugOutput output;
    void SetUp() override { output.enable(); }
};

struct CallbackRecord {
    std::vector<std::vector<unsigned>> calls;
    std::vector<std::string> texts;
};

void GL_APIENTRY recordCallback(GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length,
                                const GLchar* text, const void* user)
{
    // The user pointer is the CallbackRecord given to setCallback, so that record must live as
    // long as the callback can fire. GL passes it as const, hence the cast.
    auto* record = static_cast<CallbackRecord*>(const_cast<void*>(user));
    record->calls.push_back({source, type, id, severity, unsigned(length)});
    // Copies the text into a string, so the record does not depend on the pointer after the
    // callback returns.
    record->texts.push_back(text);
}

} // namespace

TEST(DebugConversions, EveryEnumeratorRoundTripsThroughItsGlEnum)
{
    const std::vector<std::pair<MessageSource, unsigned>> sources = {
        {MessageSource::API, 0x8246}, {MessageSource::WINDOW_SYSTEM, 0x8247}, {MessageSource::SHADER_COMPILER, 0x8248},
        {MessageSource::THIRD_PARTY, 0x8249}, {MessageSource::APPLICATION, 0x824A}, {MessageSource::OTHER, 0x824B}};
    for (const auto& row : sources) {
        EXPECT_EQ(row.second, toGLenum(row.first));
        EXPECT_EQ(row.first, toSource(row.second));
    }
    // The values are not contiguous: types jump from 0x8251 to 0x8268, and among the severities
    // below NOTIFICATION lies far from HIGH. An offset from the first enumerator would therefore
    // give wrong results.
    const std::vector<std::pair<MessageType, unsigned>> types = {
        {MessageType::ERROR, 0x824C}, {MessageType::DEPRECATED_BEHAVIOR, 0x824D},
        {MessageType::UNDEFINED_BEHAVIOR, 0x824E}, {MessageType::PORTABILITY, 0x824F},
        {MessageType::PERFORMANCE, 0x8250}, {MessageType::OTHER, 0x8251}, {MessageType::MARKER, 0x8268},
        {MessageType::PUSH_GROUP, 0x8269}, {MessageType::POP_GROUP, 0x826A}};
    for (const auto& row : types) {
        EXPECT_EQ(row.second, toGLenum(row.first));
        EXPECT_EQ(row.first, toType(row.second));
    }
    const std::vector<std::pair<MessageSeverity, unsigned>> severities = {
        {HIGH, 0x9146}, {MEDIUM, 0x9147}, {LOW, 0x9148}, {NOTIFICATION, 0x826B}};
    for (const auto& row : severities) {
        EXPECT_EQ(row.second, toGLenum(row.first));
        EXPECT_EQ(row.first, toSeverity(row.second));
    }
}

TEST(DebugConversions, UnknownGlEnumsThrowOutOfRange)
{
    // GL_DONT_CARE is a wildcard in GL filter calls, not a value of any enumerator, so a caller
    // has to deal with it before converting. 0x8245 lies just below the first source, 0x8246.
    for (unsigned value : {unsigned(GL_DONT_CARE), 0u, 0x8245u}) {
        SCOPED_TRACE(value);
        try {
            toSource(value);
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            // This is the wording of libstdc++ for a failed std::map::at; another standard library
            // may word it differently.
            EXPECT_STREQ("map::at", e.what());
        }
        EXPECT_THROW(toType(value), std::out_of_range);
        EXPECT_THROW(toSeverity(value), std::out_of_range);
    }
}

TEST(DebugMessage, DefaultsAndTextLimit)
{
    const Message none;
    EXPECT_EQ(0u, none.id);
    EXPECT_EQ(MessageSource::OTHER, none.source);
    EXPECT_EQ(MessageType::OTHER, none.type);
    EXPECT_EQ(HIGH, none.severity);
    EXPECT_TRUE(none.text.empty());

    const std::string text(600, 'x');
    // 600 characters go in and 512 are kept: an overlong text is cut, not rejected.
    EXPECT_EQ(512u, message(1, HIGH, MessageSource::API, MessageType::ERROR, text).text.size());
    EXPECT_EQ(message(1), message(1));
    EXPECT_NE(message(1), message(1, MEDIUM));
}

TEST_F(Output, DefaultFiltersDropOnlyLowSeverity)
{
    for (MessageSeverity s : {HIGH, MEDIUM, LOW, NOTIFICATION}) {
        // The ids follow the enumerator values, HIGH 0 to NOTIFICATION 3, plus 10. LOW is
        // therefore 12, the one id missing from the expected list.
        output.pushMessage(message(MessageId(s) + 10, s));
    }
    EXPECT_EQ((std::vector<MessageId>{10, 11, 13}), drain(output));

    // A filter acts when a message is pushed, so the dropped message does not come back and 12 has
    // to be sent again.
    output.setSeverityFiltering(LOW, true);
    output.pushMessage(message(12, LOW));
    EXPECT_EQ((std::vector<MessageId>{12}), drain(output));
}

TEST_F(Output, DisabledOutputNeitherStoresNorCalls)
{
    CallbackRecord record;
    output.disable();
    output.pushMessage(message(1));
    EXPECT_TRUE(output.empty());
    // Repeats the check with a callback set, as messages then take the other way out of the store.
    output.setCallback(recordCallback, &record);
    output.pushMessage(message(2));
    EXPECT_TRUE(record.calls.empty());
}

TEST_F(Output, MessagesAlreadyLoggedStayReadableAfterDisable)
{
    output.pushMessage(message(1, HIGH, MessageSource::API, MessageType::ERROR, "hello"));
    // Disabling stops new messages but keeps the log. The length 5 for "hello" leaves out the
    // terminator, and an empty log answers with length 0 and a default message.
    output.disable();
    EXPECT_EQ(5u, output.topmostMessageLength());
    EXPECT_EQ(1u, output.popMessage().id);
    EXPECT_EQ(0u, output.topmostMessageLength());
    EXPECT_EQ(Message(), output.popMessage());
}

TEST_F(Output, SourceTypeAndIdFiltersEachDrop)
{
    output.setSourceFiltering(MessageSource::THIRD_PARTY, false);
    output.setTypeFiltering(MessageType::PORTABILITY, false);
    output.setIdsFiltering({7}, false);
    output.pushMessage(message(1, HIGH, MessageSource::THIRD_PARTY));
    output.pushMessage(message(2, HIGH, MessageSource::APPLICATION, MessageType::PORTABILITY));
    // Its source and type are both allowed, so the id filter alone can drop it. The two messages
    // before it likewise fail just one filter each.
    output.pushMessage(message(7, HIGH, MessageSource::API, MessageType::ERROR));
    output.pushMessage(message(3));
    EXPECT_EQ((std::vector<MessageId>{3}), drain(output));
}

// disabledIds is a list of exceptions: disabling 7 again adds no second entry, so enabling it once
// is enough to leave just 8.
TEST_F(Output, IdListKeepsEachIdOnceAndEnablingRemovesIt)
{
    output.setIdsFiltering({7, 8}, false);
    output.setIdsFiltering({7}, false);
    EXPECT_EQ((std::vector<MessageId>{7, 8}), output.actualGroup().filters.disabledIds);
    output.setIdsFiltering({7}, true);
    EXPECT_EQ((std::vector<MessageId>{8}), output.actualGroup().filters.disabledIds);
}

TEST_F(Output, GroupLogHoldsAtMost2048MessagesOldestFirst)
{
    // Pushes ids 0 to 2048, one more than fits. The full log refuses the newest message instead of
    // evicting the oldest, so 0 to 2047 remain.
    for (MessageId id = 0; id < 2049; ++id) {
        output.pushMessage(message(id));
    }
    EXPECT_EQ(2048u, output.numMessages());
    const auto ids = drain(output);
    ASSERT_EQ(2048u, ids.size());
    for (MessageId id = 0; id < 2048; ++id) {
        ASSERT_EQ(id, ids[id]);
    }
}

TEST_F(Output, CallbackTakesMessagesInsteadOfTheLog)
{
    CallbackRecord record;
    output.setCallback(recordCallback, &record);
    EXPECT_EQ(&record, output.getCallbackParam());
    output.pushMessage(message(9, MEDIUM, MessageSource::THIRD_PARTY, MessageType::PERFORMANCE, "slow"));
    output.pushMessage(message(10, LOW)); // filtered: no call
    EXPECT_EQ(0u, output.numMessages());
    ASSERT_EQ(1u, record.calls.size());
    // The callback gets GL enums, not the internal ones: third party, performance, id 9, medium,
    // and the length of "slow" without its terminator.
    EXPECT_EQ((std::vector<unsigned>{0x8249, 0x8250, 9, 0x9147, 4}), record.calls[0]);
    EXPECT_EQ("slow", record.texts[0]);

    // Clearing the callback sends later messages to the log again.
    output.setCallback(nullptr, nullptr);
    output.pushMessage(message(11));
    EXPECT_EQ(1u, record.calls.size());
    EXPECT_EQ((std::vector<MessageId>{11}), drain(output));
}

// A pushed group starts with an empty log. Its source filter drops 3, while 4 passes as an API
// message and is discarded with the group. After the pop the outer filters apply again, so 5 joins
// 1 and 2, and the store adds no messages of its own for the push or pop.
TEST_F(Output, GroupsIsolateTheirLogsAndFilters)
{
    output.pushMessage(message(1));
    output.pushMessage(message(2));
    output.pushMessageGroup();
    EXPECT_TRUE(output.empty());
    EXPECT_EQ(2u, output.groupStackDepth());
    output.setSourceFiltering(MessageSource::APPLICATION, false);
    output.pushMessage(message(3));
    output.pushMessage(message(4, HIGH, MessageSource::API));
    EXPECT_EQ(1u, output.numMessages());
    output.popMessageGroup();
    output.pushMessage(message(5));
    EXPECT_EQ((std::vector<MessageId>{1, 2, 5}), drain(output));
}

TEST_F(Output, DepthRunsFromOneToSixtyFour)
{
    EXPECT_FALSE(output.canPopGroup());
    // The base group counts as depth 1 and cannot be popped, so 63 pushes reach the limit of 64.
    for (std::size_t depth = 1; depth < 64; ++depth) {
        ASSERT_TRUE(output.canPushGroup()) << depth;
        output.pushMessageGroup();
        EXPECT_TRUE(output.canPopGroup());
    }
    EXPECT_EQ(64u, output.groupStackDepth());
    EXPECT_FALSE(output.canPushGroup());
}
