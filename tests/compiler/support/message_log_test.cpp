/*
 * Checks that a message log turns source offsets into positions, builds message text, counts what
 * it reports and keeps its stored text intact when memory runs out. A test calls open, which joins
 * the given strings into one source and starts the log on the fixture's pool; it then adds
 * messages or line directives and reads the outcome through text and where. Two parameterized
 * suites reuse the fixture for tables of positions and of prefixes. The failure tests compare the
 * log's used length before and after a refused message. The table of code texts and format_int
 * need no log and are tested on their own.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TestHeap.h"
#include "support/message_log.h"

using vornoc_test::TestHeap;
using vornoc_test::TestRoot;

namespace {

// A log over source strings held by the fixture.
class MessageLog : public ::testing::Test, protected TestRoot {
protected:
    mem_pool pool;
    message_log log;
    std::string source;
    std::vector<int32_t> lengths;

    void SetUp() override { ASSERT_EQ(1, pool_init(&pool, 0, &root)); }
    void TearDown() override { pool_release(&pool); }

    // A pool of small blocks makes every growth of the text a heap call.
    void useSmallBlocks()
    {
        // The log takes its memory from this pool, so this has to run before open: releasing the
        // pool afterwards would leave the log pointing into freed blocks.
        pool_release(&pool);
        ASSERT_EQ(1, pool_init(&pool, 160, &root));
    }

    void open(const std::vector<std::string> &strings)
    {
        // The strings are joined with nothing between them, so the lengths alone mark the borders:
        // {"ab", "", "cd"} becomes "abcd" with lengths 2, 0 and 2. Both containers are fixture
        // members, which keeps the pointers given to the log valid for the whole test.
        source.clear();
        lengths.clear();
        for (const std::string &s : strings) {
            source += s;
            lengths.push_back((int32_t)s.size());
        }
        ASSERT_EQ(1, message_log_init(&log, &pool, source.data(), lengths.data(), (uint32_t)lengths.size()));
    }

    std::string text()
    {
        // The text size includes the terminating null. Building the result from c_str() drops it
        // again, so tests can compare plain text.
        std::string out(message_log_text_size(&log), '\0');
        message_log_copy_text(&log, &out[0], out.size());
        return std::string(out.c_str());
    }

    std::pair<int32_t, int32_t> where(int32_t offset)
    {
        // No case expects -7, so an output that message_log_locate leaves unwritten fails the
        // comparison.
        int32_t s = -7, l = -7;
        message_log_locate(&log, offset, &s, &l);
        return {s, l};
    }
};

struct LocateCase {
    const char *name;
    std::vector<std::string> strings;
    int32_t offset;
    int32_t string;
    int32_t line;
};

void PrintTo(const LocateCase &c, std::ostream *os) { *os << c.name; }

class MessageLogLocate : public MessageLog, public ::testing::WithParamInterface<LocateCase> {};

TEST_P(MessageLogLocate, MapsOffsetToStringAndLine)
{
    const LocateCase &c = GetParam();
    open(c.strings);
    EXPECT_EQ(std::make_pair(c.string, c.line), where(c.offset));
    // The same position appears in the message prefix.
    ASSERT_EQ(1, message_log_error(&log, 18, c.offset, "x\n"));
    EXPECT_EQ(std::to_string(c.string) + ":" + std::to_string(c.line) + ": S0001: x\n", text());
}

const std::string TEN = "0123456789";

INSTANTIATE_TEST_SUITE_P(
    Cases, MessageLogLocate,
    ::testing::Values(LocateCase{"offset_zero", {"abc\ndef"}, 0, 0, 1},
                      LocateCase{"negative_offset", {"abc\ndef"}, -5, 0, 1},
                      LocateCase{"before_crlf", {"a\r\nb"}, 1, 0, 1},
                      LocateCase{"crlf_byte_after", {"a\r\nb"}, 3, 0, 1},
                      LocateCase{"crlf_next_line", {"a\r\nb"}, 4, 0, 2},
                      LocateCase{"lfcr_one_line_end", {"a\n\rb"}, 4, 0, 2},
                      LocateCase{"lflf_two_line_ends", {"a\n\nb"}, 4, 0, 3},
                      LocateCase{"crcr_two_line_ends", {"a\r\rb"}, 4, 0, 3},
                      LocateCase{"cr_alone", {"a\rbc"}, 3, 0, 2},
                      LocateCase{"second_string", {TEN, TEN}, 12, 1, 1},
                      LocateCase{"start_of_second_string", {TEN, TEN}, 10, 0, 1},
                      LocateCase{"line_restarts_per_string", {"a\nb\nc", "x\nyz"}, 8, 1, 2},
                      LocateCase{"empty_string_skipped", {"ab", "", "cd"}, 3, 2, 1},
                      LocateCase{"beyond_the_end", {"a\nb"}, 50, 0, 2}),
    [](const ::testing::TestParamInfo<LocateCase> &info) { return info.param.name; });

struct PrefixCase {
    const char *name;
    bool warning;
    int32_t kind;
    const char *expected;
};

void PrintTo(const PrefixCase &c, std::ostream *os) { *os << c.name; }

class MessageLogPrefix : public MessageLog, public ::testing::WithParamInterface<PrefixCase> {};

TEST_P(MessageLogPrefix, WritesCodeAndWarningPrefix)
{
    const PrefixCase &c = GetParam();
    open({"line one\nline two\n"});
    int32_t ok = c.warning ? message_log_warning(&log, c.kind, 12, "text %d\n", 7)
                           : message_log_error(&log, c.kind, 12, "text %d\n", 7);
    EXPECT_EQ(1, ok);
    EXPECT_EQ(std::string(c.expected), text());
    EXPECT_EQ(c.warning ? 1 : 0, message_log_warning_count(&log));
    EXPECT_EQ(c.warning ? 0 : 1, message_log_error_count(&log));
}

// Kind 1 prints the bare word with no code before it, while kind 3 prints its code first. An empty
// code text still gets its colon, hence "0:2: : ", and a kind past the table prints a placeholder
// instead of failing.
INSTANTIATE_TEST_SUITE_P(
    Cases, MessageLogPrefix,
    ::testing::Values(PrefixCase{"plain_warning", true, 1, "0:2: Warning: text 7\n"},
                      PrefixCase{"coded_warning", true, 3, "0:2: P0001: Warning: text 7\n"},
                      PrefixCase{"error", false, 53, "0:2: S0037: text 7\n"},
                      PrefixCase{"empty_code", false, 2, "0:2: : text 7\n"},
                      PrefixCase{"unknown_kind", false, 150, "0:2: <unknown>: text 7\n"}),
    [](const ::testing::TestParamInfo<PrefixCase> &info) { return info.param.name; });

TEST(MessageLogCodes, KindTableGivesCodeTexts)
{
    // Most rows sit at the ends of runs, where a shifted entry shows up: 18 to 52 run from S0001
    // to S0035, and 53 goes on with S0037. Codes are not unique, as 18, 93 and 105 all give S0001,
    // so a code cannot be turned back into a kind.
    const std::pair<int32_t, const char *> rows[] = {
        {0, "????"},   {1, "Warning"}, {2, ""},       {3, "P0001"},  {11, "P0009"},  {12, "L0001"},
        {17, "L0006"}, {18, "S0001"},  {19, "S0002"}, {52, "S0035"}, {53, "S0037"},  {76, "S0060"},
        {77, "L0001"}, {82, "L0006"},  {83, "L0003"}, {84, "L0004"}, {85, "L0006"},  {86, "L0007"},
        {88, "L0009"}, {89, "F0001"},  {90, "F0002"}, {91, "F0003"}, {92, "F0004"},  {93, "S0001"},
        {105, "S0001"}, {106, "L0099"}, {107, "L0099"}, {108, "M0001"}, {109, "<unknown>"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.first);
        EXPECT_STREQ(row.second, message_log_code_text(row.first));
    }
    // The skipped number must not turn up anywhere in the table, whose last kind is 108.
    for (int32_t kind = 0; kind <= 108; ++kind)
        EXPECT_STRNE("S0036", message_log_code_text(kind)) << kind;
}

TEST_F(MessageLog, LineDirectiveOverridesFollowingLines)
{
    // 20 bytes, then the overridden line from offset 20 on.
    open({"abcdefghi\nabcdefghi\nxxxxxxxx\nyyyy\n"});
    // The override counts on from its own offset: one line end lies between 20 and 31, so offset
    // 31 reports 101.
    int32_t line = 100;
    ASSERT_EQ(1, message_log_add_line_directive(&log, 20, nullptr, &line));
    EXPECT_EQ(std::make_pair(0, 2), where(19));
    EXPECT_EQ(std::make_pair(0, 100), where(25));
    EXPECT_EQ(std::make_pair(0, 101), where(31));

    // Offset 30 is inside the last line, which starts at 29. The new numbers hold for the rest of
    // that line, without waiting for a line end.
    int32_t number = 4;
    line = 7;
    ASSERT_EQ(1, message_log_add_line_directive(&log, 30, &number, &line));
    EXPECT_EQ(std::make_pair(4, 7), where(32));
    // A null string number keeps what the offset already reports.
    ASSERT_EQ(1, message_log_add_line_directive(&log, 33, nullptr, nullptr));
    // A directive with two null arguments still adds an entry, and that entry holds the resolved
    // values 4 and 7, not a mark for "unchanged".
    EXPECT_EQ(3u, list_length(log.line_overrides));
    const message_log_line_override *last =
        (const message_log_line_override *)log.line_overrides->next->next;
    EXPECT_EQ(4, last->string_number);
    EXPECT_EQ(7, last->line);

    // A negative string number from a directive is reported as 0.
    number = -3;
    line = 50;
    // This is the second entry at offset 33; the one added later decides.
    ASSERT_EQ(1, message_log_add_line_directive(&log, 33, &number, &line));
    EXPECT_EQ(std::make_pair(0, 50), where(34));
}

TEST_F(MessageLog, InternalErrorCarriesContactNote)
{
    open({"x"});
    ASSERT_EQ(1, message_log_error(&log, MSG_KIND_INTERNAL_ERROR, 0, "Internal compiler error.\n"));
    std::string t = text();
    // The test pins the wording on both sides of the contact but leaves the contact itself open,
    // so it can change without breaking this.
    ASSERT_EQ(0u, t.find("0:1: F0002: Internal compiler error.\n            Please contact "));
    EXPECT_NE(std::string::npos, t.find(" with the shader causing\n"
                                        "            the problem, along with this error message.\n"));
    // Internal errors have a counter of their own, and message_log_error_count adds it to the
    // ordinary errors.
    EXPECT_EQ(1, log.internal_errors);
    EXPECT_EQ(0, log.errors);
    EXPECT_EQ(1, message_log_error_count(&log));
}

TEST_F(MessageLog, GrowsPastInitialCapacity)
{
    open({"x"});
    std::string expected;
    // Messages are 47 or 48 bytes long, 1910 in all, so the text has to grow several times and
    // earlier messages must survive each move.
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(1, message_log_error(&log, 18, 0, "message number %d with some padding\n", i));
        expected += "0:1: S0001: message number " + std::to_string(i) + " with some padding\n";
    }
    EXPECT_GT(log.capacity, 128u);
    EXPECT_EQ(expected, text());
    EXPECT_EQ(40, message_log_error_count(&log));
}

TEST_F(MessageLog, OutOfMemoryMarkStopsTextAndAddsFixedLine)
{
    open({"x\ny\n"});
    ASSERT_EQ(1, message_log_warning(&log, 1, 2, "first\n"));
    uint64_t used = log.used;
    // The mark leaves the stored text as it is. Its fixed line is added when the text is measured
    // or copied, which is why used stays the same.
    message_log_set_out_of_memory(&log);
    EXPECT_EQ(0, message_log_error(&log, 20, 2, "dropped\n"));
    EXPECT_EQ(0, message_log_warning(&log, 1, 2, "dropped\n"));
    EXPECT_EQ(used, log.used);
    EXPECT_EQ(2, message_log_warning_count(&log)) << "counters still count";
    EXPECT_EQ(2, message_log_error_count(&log)) << "one error plus the mark";
    // The fixed line "0:1: F0001: Out of memory.\n" has 27 bytes, and the terminator makes 28.
    EXPECT_EQ(used + 28, message_log_text_size(&log));
    // Filling with a non-zero byte proves that the copy writes the terminator itself. The returned
    // count covers the stored text alone, without the fixed line.
    std::string out(message_log_text_size(&log), '\xff');
    EXPECT_EQ(used, message_log_copy_text(&log, &out[0], out.size()));
    EXPECT_EQ(std::string("0:1: Warning: first\n0:1: F0001: Out of memory.\n") + '\0', out);
}

TEST_F(MessageLog, CopyIsCutToTheDestination)
{
    open({"x"});
    ASSERT_EQ(1, message_log_error(&log, 18, 0, "abc\n"));
    char small[8];
    memset(small, 'Z', sizeof small);
    EXPECT_EQ(7u, message_log_copy_text(&log, small, sizeof small));
    EXPECT_STREQ("0:1: S0", small);
    message_log_set_out_of_memory(&log);
    char tiny[20];
    // The stored message has 16 bytes. Of the 20 available, one goes to the terminator, which
    // leaves 3 for the start of the fixed line.
    EXPECT_EQ(16u, message_log_copy_text(&log, tiny, sizeof tiny));
    EXPECT_STREQ("0:1: S0001: abc\n0:1", tiny);
    // No room even for the terminator: nothing is written.
    small[0] = 'Z';
    EXPECT_EQ(0u, message_log_copy_text(&log, small, 0));
    EXPECT_EQ('Z', small[0]);
}

TEST_F(MessageLog, ExhaustionWhileWritingDropsPartialMessage)
{
    useSmallBlocks();
    open({"x"});
    ASSERT_EQ(1, message_log_error(&log, 18, 0, "kept\n"));
    uint64_t used = log.used;
    // The long text cannot fit without growing, and growing now fails. Whatever was written of the
    // message before that point must be taken back.
    TestHeap::failNow();
    std::string longText(600, 'q');
    EXPECT_EQ(0, message_log_error(&log, 18, 0, "%s\n", longText.c_str()));
    EXPECT_EQ(used, log.used);
    EXPECT_EQ(1, log.out_of_memory);
    EXPECT_EQ(3, message_log_error_count(&log)) << "both messages and the mark";
    EXPECT_EQ("0:1: S0001: kept\n0:1: F0001: Out of memory.\n", text());
}

TEST_F(MessageLog, ContactNoteFailureRollsBackWholeMessage)
{
    useSmallBlocks();
    open({"x"});
    // Fill the text so that the message fits but its note does not.
    std::string filler(60, 'f');
    // This message takes 73 bytes and the next one 37, together 110. The first words of the
    // contact note would pass 128, so the failure comes after the message itself is complete.
    ASSERT_EQ(1, message_log_error(&log, 18, 0, "%s\n", filler.c_str()));
    uint64_t used = log.used;
    TestHeap::failNow();
    EXPECT_EQ(0, message_log_error(&log, MSG_KIND_INTERNAL_ERROR, 0, "Internal compiler error.\n"));
    EXPECT_EQ(used, log.used);
    EXPECT_EQ(1, log.out_of_memory);
    // The count stays although the text is gone, so the compilation still shows as failed.
    EXPECT_EQ(1, log.internal_errors);
}

} // namespace

TEST(FormatInt, PrintsWhatPercentDPrints)
{
    // INT32_MIN is listed because its negation does not fit in an int32_t, so a plain sign flip
    // would overflow.
    for (int32_t value : {0, 7, -1, 10, 99, -100, 123456789, INT32_MAX, INT32_MIN}) {
        char expected[16];
        snprintf(expected, sizeof(expected), "%d", value);
        // The longest value, -2147483648, needs 11 characters and a terminator. The returned
        // length leaves the terminator out.
        char out[16];
        uint32_t length = format_int(value, out);
        EXPECT_STREQ(expected, out) << value;
        EXPECT_EQ(strlen(expected), length) << value;
    }
}
