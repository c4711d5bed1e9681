// The library's plain functions: result codes, the prelude, the split of
// the message text, the statistics strings and the release of whatever a
// call handed out. Built with the address sanitizer, so a leak or a double
// free of the outputs fails the run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "api/compiler_core.h"
#include "support/compiler_options.h"
#include "support/message_log.h"
#include "api/vornoc.h"
#include "ir/ir_target.h"

namespace {

const char VALID_SOURCE[] = "void main() {}\n";

// One request and the result code it must give. The options alternate key and value, and the
// vector's size is passed on as the option count, so an odd or empty list can be expressed too.
struct code_case {
    const char *name;
    std::vector<const char *> options;
    const char *core;
    const char *revision;
    const char *source;
    // Tells whether the request was accepted. Errors in the shader itself are reported through the
    // outputs, so FailedCompileHandsOutNoBinary expects 0 before it looks at the error count.
    uint32_t expected;
};

// Half of a core and revision pair is a bad argument, while a complete pair that matches no known
// core, the letter case included, is an unknown core. A repeated shader type is accepted, yet an
// invalid first value refuses the request even when a valid one follows.
std::vector<code_case> code_cases()
{
    const char *base[] = {"compiler_type", "openglessl", "shader_type", "vertex"};
    // Copies the pointers, not the text. They stay valid after this function returns because they
    // point to string literals.
    std::vector<const char *> ok(base, base + 4);
    return {
        {"no options", {}, nullptr, nullptr, VALID_SOURCE, VORNOC_BAD_ARGUMENTS},
        {"one option", {"compiler_type"}, nullptr, nullptr, VALID_SOURCE, VORNOC_BAD_ARGUMENTS},
        {"three options", {"compiler_type", "openglessl", "shader_type"}, nullptr, nullptr, VALID_SOURCE,
         VORNOC_BAD_ARGUMENTS},
        {"compiler type in other case", {"compiler_type", "OpenGLESSL", "shader_type", "vertex"}, nullptr, nullptr,
         VALID_SOURCE, VORNOC_BAD_ARGUMENTS},
        {"no shader type", {"compiler_type", "openglessl", "define", "A"}, nullptr, nullptr, VALID_SOURCE,
         VORNOC_BAD_ARGUMENTS},
        {"no compiler type", {"shader_type", "vertex", "define", "A"}, nullptr, nullptr, VALID_SOURCE,
         VORNOC_BAD_ARGUMENTS},
        {"unknown shader type", {"compiler_type", "openglessl", "shader_type", "Vertex"}, nullptr, nullptr,
         VALID_SOURCE, VORNOC_BAD_ARGUMENTS},
        {"unknown key", {"compiler_type", "openglessl", "shader_type", "vertex", "optimise", "1"}, nullptr, nullptr,
         VALID_SOURCE, VORNOC_BAD_ARGUMENTS},
        {"core without revision", ok, "Vorn-K590", nullptr, VALID_SOURCE, VORNOC_BAD_ARGUMENTS},
        {"revision without core", ok, nullptr, "r2p0", VALID_SOURCE, VORNOC_BAD_ARGUMENTS},
        {"unknown revision", ok, "Vorn-K590", "r9p9", VALID_SOURCE, VORNOC_UNKNOWN_CORE},
        {"core name in other case", ok, "vorn-k590", "r2p0", VALID_SOURCE, VORNOC_UNKNOWN_CORE},
        {"null source", ok, nullptr, nullptr, nullptr, VORNOC_BAD_ARGUMENTS},
        {"default core", ok, nullptr, nullptr, VALID_SOURCE, VORNOC_OK},
        {"named core", ok, "Vorn-K340", "r0p1_50rel0", VALID_SOURCE, VORNOC_OK},
        {"unknown shader type before a valid one",
         {"compiler_type", "openglessl", "shader_type", "bogus_is_refused_first", "shader_type", "vertex"},
         nullptr, nullptr, VALID_SOURCE, VORNOC_BAD_ARGUMENTS},
        {"override of the shader type",
         {"compiler_type", "openglessl", "shader_type", "fragment", "shader_type", "compute"}, nullptr, nullptr,
         VALID_SOURCE, VORNOC_OK},
    };
}

// Compares the raw bytes, so pointers, counts and any padding between them must all be zero.
bool outputs_zero(const vornoc_outputs &out)
{
    vornoc_outputs zero;
    // An initializer need not clear padding bytes, and the comparison below reads them, so the
    // reference record is cleared as raw memory.
    memset(&zero, 0, sizeof zero);
    return memcmp(&zero, &out, sizeof zero) == 0;
}

TEST(VornocCompile, ResultCodesFollowTheArgumentChecks)
{
    for (const code_case &c : code_cases()) {
        SCOPED_TRACE(c.name);
        vornoc_inputs in = {};
        in.source = c.source;
        in.option_count = (uint32_t)c.options.size();
        // The cast drops the const that the loop's reference puts on the vector's elements. An
        // empty list goes in as a null pointer with a count of 0.
        in.options = c.options.empty() ? nullptr : const_cast<const char **>(c.options.data());
        in.core = c.core;
        in.revision = c.revision;
        in.binary_output = 1;
        vornoc_outputs out;
        // Garbage in the record beforehand shows that the call clears it itself: a field left
        // untouched would still hold 0xA5 bytes and fail the zero check.
        memset(&out, 0xA5, sizeof out);
        uint32_t result = vornoc_compile(&in, &out);
        EXPECT_EQ(c.expected, result);
        if (result != VORNOC_OK)
            EXPECT_TRUE(outputs_zero(out)) << "a refused request hands out nothing";
        // Runs for refused requests as well, so releasing an all-zero record must succeed just
        // like releasing a filled one.
        EXPECT_EQ(0u, vornoc_release_outputs(&out));
    }
}

TEST(VornocCompile, NullRecordsAreBadArguments)
{
    vornoc_outputs out = {};
    vornoc_inputs in = {};
    EXPECT_EQ((uint32_t)VORNOC_BAD_ARGUMENTS, vornoc_compile(nullptr, &out));
    EXPECT_EQ((uint32_t)VORNOC_BAD_ARGUMENTS, vornoc_compile(&in, nullptr));
}

// Whatever stage is missing from this build, a compile either produces a
// binary with no errors or errors with no binary and no statistics.
TEST(VornocCompile, FailedCompileHandsOutNoBinary)
{
    const char *options[] = {"compiler_type", "openglessl", "shader_type", "fragment"};
    // The first source is valid, the second uses an undeclared name and lacks a semicolon. The
    // test doesn't fix which of them fails; it checks that the outputs agree with the error count.
    const char *sources[] = {"void main() { gl_FragColor = vec4(1.0); }\n", "#version 300 es\nvoid main() { x }\n"};
    for (uint32_t binary_output : {1u, 2u})
        for (const char *source : sources) {
            vornoc_inputs in = {source, 4, options, nullptr, nullptr, binary_output};
            vornoc_outputs out;
            // Stays 0 for a shader with errors, so a caller has to look at the error count to
            // learn whether there is a binary.
            ASSERT_EQ(0u, vornoc_compile(&in, &out));
            if (out.error_count) {
                EXPECT_EQ(nullptr, out.binary);
                EXPECT_EQ(0u, out.binary_size);
                EXPECT_EQ(0u, out.statistics_count);
                // A slot may be null, when the log counted an error whose text is not there, so
                // each is tested before its prefix is compared.
                for (uint32_t i = 0; i < out.error_count; ++i)
                    if (out.errors[i])
                        EXPECT_EQ(0, strncmp(out.errors[i], "0:", 2)) << out.errors[i];
            } else {
                // With binary output 1 a clean compile must hand out a binary; with 2 the pointer
                // must stay null although nothing failed.
                EXPECT_EQ(binary_output == 1, out.binary != nullptr);
            }
            vornoc_release_outputs(&out);
        }
}

TEST(VornocCapabilities, CoreTableAndStrings)
{
    // Starts from values that differ from the expected 1.0.0, so a field the call leaves unwritten
    // fails the test.
    vornoc_api_version v = {9, 9, 9};
    vornoc_get_api_version(&v);
    EXPECT_EQ(1u, v.major);
    EXPECT_EQ(0u, v.minor);
    EXPECT_EQ(0u, v.patch);

    vornoc_capabilities caps = {};
    ASSERT_EQ(0u, vornoc_get_capabilities(&caps));
    // Pins the table's size and, below, rows at both of its ends. A core added or moved has to be
    // followed here, since the rows are checked by index.
    ASSERT_EQ(27u, caps.core_count);
    EXPECT_STREQ("Vorn-K110", caps.cores[0].core);
    EXPECT_STREQ("r0p0_15dev0", caps.cores[1].revision);
    EXPECT_STREQ("Vorn-K570", caps.cores[26].core);
    EXPECT_STREQ("r2p0", caps.cores[26].revision);
    EXPECT_EQ(1u, caps.binary_output_supported);
    ASSERT_EQ(12u, caps.capability_count);
    EXPECT_STREQ("flexible_version", caps.capabilities[0]);
    EXPECT_STREQ("310", caps.capabilities[9]);
    EXPECT_STREQ("ostrafen", caps.capabilities[11]);
    // Every row names a core revision the hardware tables know.
    for (const vornoc_core_row &row : vornoc_core_table)
        EXPECT_TRUE(hw_id_is_known(row.hw_id)) << row.core << " " << row.revision;
    EXPECT_EQ(0u, vornoc_release_capabilities(&caps));
}

// Returns the prelude as a string and passes its length through. A null result becomes "<null>",
// which keeps "no prelude" apart from an empty one. The list is taken by value because the call
// wants a pointer to non-const elements.
std::string prelude_of(std::vector<const char *> options, uint32_t *length)
{
    // Any value but 0 would do: success has to be written by the call, not left over from here.
    uint32_t status = 99;
    char *p = vornoc_build_prelude((uint32_t)options.size(), options.data(), length, &status);
    EXPECT_EQ(0u, status);
    std::string s = p ? std::string(p) : std::string("<null>");
    // The caller owns the prelude and gives it back with free, which also accepts the null of an
    // empty prelude.
    free(p);
    return s;
}

TEST(VornocPrelude, DefinesAndUndefinesInOptionOrder)
{
    uint32_t length = 0;
    EXPECT_EQ("#define SIZE 4\n", prelude_of({"define", "SIZE=4"}, &length));
    // "#define SIZE 4" has 14 characters; the newline and the NUL make 16.
    EXPECT_EQ(16u, length) << "the terminating NUL is counted";
    EXPECT_EQ("#undef X\n", prelude_of({"undefine", "X"}, &length));
    // The shader type between the definitions leaves no trace, and both equals signs of "C=1=2"
    // turn into spaces. The lines take 10, 9 and 14 characters, which with the NUL gives the 34
    // below.
    EXPECT_EQ("#define A\n#undef B\n#define C 1 2\n",
              prelude_of({"define", "A", "shader_type", "vertex", "undefine", "B", "define", "C=1=2"}, &length));
    EXPECT_EQ(34u, length);
    // Without a define or undefine there is no text at all, and the length is 0 rather than 1 for
    // a lone NUL.
    EXPECT_EQ("<null>", prelude_of({"compiler_type", "openglessl", "shader_type", "vertex"}, &length));
    EXPECT_EQ(0u, length);
}

// Holds copies of the messages, so the checks can run after the outputs are released.
struct split_result {
    std::vector<std::string> errors, warnings;
};

// Splits the text with the error and warning counts a message log would report for it. Null slots
// turn into "<null>", which lets the tests see a slot that exists but has no text.
split_result split(const char *text, uint32_t errors, uint32_t warnings)
{
    vornoc_outputs out = {};
    EXPECT_EQ(0u, vornoc_split_messages(text, errors, warnings, &out));
    split_result r;
    for (uint32_t i = 0; i < out.error_count; ++i)
        r.errors.push_back(out.errors[i] ? out.errors[i] : "<null>");
    for (uint32_t i = 0; i < out.warning_count; ++i)
        r.warnings.push_back(out.warnings[i] ? out.warnings[i] : "<null>");
    vornoc_release_outputs(&out);
    return r;
}

TEST(VornocMessages, LinesSplitIntoErrorsAndWarnings)
{
    // The marker "Warning:" decides the kind, even behind a code such as P0001. The blank line
    // makes no message of its own, and the messages lose their closing newline.
    split_result r = split("0:3: S0001: Type mismatch\n\n0:4: L0002: Undefined identifier 'x'\n"
                           "0:7: P0001: Warning: extension unknown\n",
                           2, 1);
    ASSERT_EQ(2u, r.errors.size());
    EXPECT_EQ("0:3: S0001: Type mismatch", r.errors[0]);
    EXPECT_EQ("0:4: L0002: Undefined identifier 'x'", r.errors[1]);
    ASSERT_EQ(1u, r.warnings.size());
    EXPECT_EQ("0:7: P0001: Warning: extension unknown", r.warnings[0]);
}

TEST(VornocMessages, UnnumberedLinesContinueTheMessageBefore)
{
    // The last two lines don't start with a source and line number, so they are joined to the
    // error before them. Their newline and indentation are kept; just the final newline goes.
    split_result r = split("0:1: W0001: Warning: first\n0:0: F0002: Internal compiler error.\n"
                           "            Please contact someone\n            the problem.\n",
                           1, 1);
    ASSERT_EQ(1u, r.errors.size());
    EXPECT_EQ("0:0: F0002: Internal compiler error.\n            Please contact someone\n            the problem.",
              r.errors[0]);
    ASSERT_EQ(1u, r.warnings.size());
    EXPECT_EQ("0:1: W0001: Warning: first", r.warnings[0]);
}

TEST(VornocMessages, QuotedWarningMarkerStaysWithinTheArrays)
{
    // One error per the log's count, yet its text holds the warning marker.
    split_result r = split("0:2: S0015: name 'x: Warning: y' is reserved\n", 1, 0);
    // The counts passed in are 1 and 0, yet the marker inside the quoted name files the line as a
    // warning. The warnings therefore hold one more than was counted, while the error keeps its
    // slot, with null in it.
    ASSERT_EQ(1u, r.warnings.size());
    EXPECT_EQ("0:2: S0015: name 'x: Warning: y' is reserved", r.warnings[0]);
    ASSERT_EQ(1u, r.errors.size()) << "the error counted by the log stays visible";
    EXPECT_EQ("<null>", r.errors[0]);
    // A message lost to exhaustion leaves its slot empty.
    r = split("0:2: S0001: only one\n", 3, 0);
    // The count decides the array's size, not the lines found: one line with a count of 3 gives
    // three slots.
    ASSERT_EQ(3u, r.errors.size());
    EXPECT_EQ("<null>", r.errors[2]);
}

TEST(VornocStatistics, EntriesOfVariantsWithCycles)
{
    // One element per variant. The nine cycle values form three groups, for arithmetic, load/store
    // and texture, each with the total, the shortest path and the longest path. Index 6 is thus
    // the texture total.
    shader_statistics stats[4] = {};
    stats[0].work_registers = 5;
    stats[0].uniform_registers = 3;
    stats[0].cycles[0] = 0.5f;
    stats[0].cycles[1] = 12.25f;
    stats[0].cycles[2] = 123.0f;
    stats[2].spilling = 1;
    stats[2].cycles[6] = 1.0f;
    stats[3].cycles[1] = 7.0f; // a path without cycles does not make an entry
    vornoc_outputs out = {};
    ASSERT_EQ(0u, vornoc_copy_statistics(stats, &out));
    // Variants 0 and 2 have a nonzero total and make entries. Variant 1 is all zero, and variant 3
    // has a shortest path alone.
    ASSERT_EQ(2u, out.statistics_count);
    const vornoc_statistics_entry &a = out.statistics[0];
    // Fifteen pairs, with the key at the even index and its value right after it.
    ASSERT_EQ(30u, a.string_count);
    const char *expected[30] = {"architecture",
                                "ostrafen",
                                "compiler_type",
                                "openglessl",
                                "render_target",
                                "0",
                                "spilling_used",
                                "false",
                                "work_registers_used",
                                "5",
                                "uniform_registers_used",
                                "3",
                                "arithmetic_cycles",
                                "0.5",
                                "arithmetic_shortest_path",
                                "12",
                                "arithmetic_longest_path",
                                "1.2e+02",
                                "load_store_cycles",
                                "0",
                                "load_store_shortest_path",
                                "0",
                                "load_store_longest_path",
                                "0",
                                "texture_cycles",
                                "0",
                                "texture_shortest_path",
                                "0",
                                "texture_longest_path",
                                "0"};
    for (uint32_t i = 0; i < 30; ++i)
        EXPECT_STREQ(expected[i], a.strings[i]) << i;
    // Entries are packed, so the second one belongs to variant 2; its render target value carries
    // the variant's index.
    EXPECT_STREQ("2", out.statistics[1].strings[5]);
    EXPECT_STREQ("true", out.statistics[1].strings[7]);
    vornoc_release_outputs(&out);
}

// Every number is printed as the C library prints it ("%d" for the
// registers, "%.2g" for the cycles), whole or not, large or negative.
TEST(VornocStatistics, NumbersReadAsTheCLibraryPrintsThem)
{
    // Covers the points where "%.2g" changes form: 99 stays "99", while 101 becomes "1e+02".
    // Signed zero, infinities and NaN are in the list for their spelling.
    const float cycles[] = {0.0f,  -0.0f, 1.0f,   7.0f,    9.0f,   10.0f,     42.0f,    99.0f,
                            99.5f, 100.0f, 101.0f, 1234.0f, 0.5f,   0.25f,     12.25f,   3e-5f,
                            -1.0f, -42.0f, 1e9f,   3e38f,   NAN,    INFINITY,  -INFINITY, 95.75f,
                            1.5f,  4.5f,  9.5f,   5.5f,    9.75f,  10.5f,     0.75f,    1.25f,
                            2.5e-3f};
    const int32_t registers[] = {0, 1, 9, 10, 64, 12345, -1, -10, INT32_MAX, INT32_MIN};
    const uint32_t n = sizeof(cycles) / sizeof(cycles[0]);
    // Nine values fill one variant, so the 33 values take four rounds. The last one starts at 27
    // and wraps around to the front of the list.
    for (uint32_t first = 0; first < n; first += 9) {
        shader_statistics stats[4] = {};
        for (uint32_t k = 0; k < 9; ++k)
            stats[1].cycles[k] = cycles[(first + k) % n];
        stats[1].cycles[0] = 2.0f; // keeps the entry whatever the others are
        const uint32_t r = sizeof(registers) / sizeof(registers[0]);
        for (uint32_t i = 0; i < r; ++i) {
            // Pairs each value with the one three places further on, wrapping at the end, so the
            // two fields differ and a mix-up shows: 0 goes with 10, and INT32_MAX with 1.
            const int32_t work = registers[i], uniform = registers[(i + 3) % r];
            stats[1].work_registers = work;
            stats[1].uniform_registers = uniform;
            vornoc_outputs out = {};
            ASSERT_EQ(0u, vornoc_copy_statistics(stats, &out));
            ASSERT_EQ(1u, out.statistics_count);
            char **strings = out.statistics[0].strings;
            char text[32];
            // The numbers sit in variant 1, so the single entry must name render target 1.
            EXPECT_STREQ("1", strings[5]);
            snprintf(text, sizeof text, "%d", work);
            EXPECT_STREQ(text, strings[9]);
            snprintf(text, sizeof text, "%d", uniform);
            EXPECT_STREQ(text, strings[11]);
            for (uint32_t k = 0; k < 9; ++k) {
                // The expected text comes from the same float through the C library at run time,
                // so the test needs no spelling of its own for NaN or infinity.
                snprintf(text, sizeof text, "%.2g", (double)stats[1].cycles[k]);
                // Values start at index 13 and are two apart because of the keys between them: k =
                // 0 is the arithmetic total, k = 8 the longest texture path at index 29.
                EXPECT_STREQ(text, strings[13 + 2 * k]) << stats[1].cycles[k];
            }
            vornoc_release_outputs(&out);
        }
    }
}

// The compiler takes its allocator as function pointers with a 32-bit size, which malloc's own
// signature does not match. Going through the real heap keeps every block visible to the address
// sanitizer.
void *test_alloc(uint32_t size) { return malloc(size); }
void test_free(void *p) { free(p); }

// A stage that gives up without a word and without exhausting memory is an
// internal error, never a clean compile.
TEST(CompilerCore, SilentFailureIsAnInternalError)
{
    compiler_context *c = compiler_context_create(test_alloc, test_free);
    ASSERT_NE(nullptr, c);
    // The target is built by hand and no source is given to the context, which makes the front end
    // fail without a message. Stage index 9 is out of range on purpose, for the check below.
    c->target = ir_target_create(&c->pool, compiler_stage_kind(9), c->options);
    ASSERT_NE(nullptr, c->target);
    EXPECT_EQ((uint32_t)IR_STAGE_FRAGMENT, c->target->stage) << "unknown stage indices make a fragment target";
    EXPECT_EQ(COMPILER_FAILED, compiler_compile(c));
    // The stage reported nothing, so this one error is the internal error added for it.
    EXPECT_EQ(1, compiler_error_count(c));
    std::string text(compiler_message_text_size(c), '\0');
    compiler_copy_message_text(c, &text[0], text.size());
    // The text names the step that failed, so the message can be traced to a stage even though the
    // stage itself said nothing.
    EXPECT_EQ(0u, text.find("0:1: F0002: Internal compiler error.\nFailing step: front end\n")) << text;
    EXPECT_NE(std::string::npos, text.find("Please contact")) << text;
    EXPECT_EQ(0u, compiler_binary_size(c));
    compiler_destroy(c);
}

TEST(CompilerCore, OptionSlotsAndDefaults)
{
    compiler_context *c = compiler_create_empty(0, test_alloc, test_free);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ((uint32_t)IR_STAGE_VERTEX, c->target->stage);
    EXPECT_EQ(0x80200u, compiler_options_hw_id(c->options)) << "hardware id 0 stands for the default core";
    // Slots 0 and 15 lie just outside the accepted range, and 14 is its upper end. The hardware id
    // is read again after the two refused calls to show that they changed nothing.
    EXPECT_EQ(COMPILER_FAILED, compiler_set_option(c, 0, 7));
    EXPECT_EQ(COMPILER_FAILED, compiler_set_option(c, 15, 7));
    EXPECT_EQ(0x80200u, compiler_options_hw_id(c->options));
    EXPECT_EQ(0, compiler_set_option(c, 14, 7));
    EXPECT_EQ(7u, compiler_options_get(c->options, 14));
    compiler_destroy(c);
}

} // namespace
