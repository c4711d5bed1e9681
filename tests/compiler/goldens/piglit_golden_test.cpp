// The suite's accepted ES shaders through the library's compile call, on
// five cores, against recorded results: per shader the call's status, the
// container's size and a hash of its bytes, the statistics strings and
// every error and warning. A shader that does not compile yet is recorded
// with its messages, so the test fails when any output changes and when a
// shader starts or stops compiling. Each container must also read back and
// its code decode.
//
// The records are regenerated deliberately, never by the test itself:
//   tests/compiler/goldens/regenerate.sh <build directory>
// runs the generation twice, requires both runs to be byte-identical and
// then replaces the files here. Setting VORN_REGENERATE_GOLDENS=<directory>
// makes the test write its records there instead of comparing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PiglitSuite.h"
#include "Qtk2Support.h"
#include "api/compiler_core.h"
#include "support/qtk2.h"
#include "api/vornoc.h"
#include "core_list.h"
#include "stream_decoder.h"
#include "Skip.h"

namespace {

const char *shader_type(uint32_t stage)
{
    return stage == STAGE_KIND_VERTEX ? "vertex" : stage == STAGE_KIND_FRAGMENT ? "fragment" : "compute";
}

const vornoc_core_row *core_row(uint32_t hw_id)
{
    for (const vornoc_core_row &row : vornoc_core_table)
        if (row.hw_id == hw_id)
            return &row;
    return nullptr;
}

uint64_t fnv1a(const uint8_t *bytes, uint32_t size)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint32_t i = 0; i < size; ++i)
        h = (h ^ bytes[i]) * 0x100000001b3ull;
    return h;
}

// One message on one line of plain text (messages quote the source's bytes).
std::string escaped(const char *text)
{
    std::string out;
    for (const unsigned char *p = (const unsigned char *)text; p && *p; ++p) {
        if (*p == '\n') {
            out += "\\n";
        } else if (*p == '\\') {
            out += "\\\\";
        } else if (*p < 0x20 || *p > 0x7e) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", *p);
            out += hex;
        } else {
            out += (char)*p;
        }
    }
    return out;
}

// The code of an entry point runs from the start of its object code up to
// the word whose next tag closes the function; constant data follows it.
bool decode_entry_code(const qtk2_bytes &objc, std::string *error)
{
    std::vector<uint32_t> words(objc.length / 4);
    if (!words.empty())
        std::memcpy(words.data(), objc.data, words.size() * 4);
    size_t end = 0;
    while (end < words.size()) {
        uint32_t tag = words[end] & 15, next = (words[end] >> 4) & 15;
        end += 4 * (tag >= 8 ? (tag & 3) + 1 : 1);
        if (next == 0)
            break;
    }
    if (end > words.size()) {
        *error = "the code runs past its object";
        return false;
    }
    words.resize(end);
    std::vector<decoded_word> decoded;
    if (!decode_stream(words, &decoded, error))
        return false;
    std::vector<bool> ends_block;
    for (const decoded_word &w : decoded)
        ends_block.push_back(w.next_tag == 1);
    *error = check_stream_invariants(decoded, ends_block);
    return error->empty();
}

// Reads the container back and decodes the code of every entry point.
std::string check_container(const uint8_t *bytes, uint32_t size)
{
    vornoc_test::Qtk2Harness reader;
    qtk2_stream s;
    std::vector<uint8_t> copy(bytes, bytes + size);
    reader.initReader(&s, copy);
    qtk2_block *root = nullptr;
    if (qtk2_read(&s, &root) != QTK2_OK || !root)
        return "the container does not read back: " + reader.lastError();
    uint32_t objects = 0;
    for (uint32_t f = 0; f < root->count; ++f) {
        const qtk2_fmt0 *fmt = root->formats[f];
        uint32_t count = 0;
        qtk2_ebin **ebins = nullptr;
        if (fmt->cver) {
            count = fmt->cver->ebin_count;
            ebins = fmt->cver->ebins;
        } else if (fmt->cfra) {
            count = fmt->cfra->ebin_count;
            ebins = fmt->cfra->ebins;
        } else if (fmt->ccom) {
            count = fmt->ccom->ebin_count;
            ebins = fmt->ccom->ebins;
        }
        for (uint32_t e = 0; e < count; ++e) {
            std::string error;
            if (!decode_entry_code(ebins[e]->objc, &error))
                return "entry " + std::to_string(e) + " does not decode: " + error;
            ++objects;
        }
    }
    return objects ? "" : "the container holds no code";
}

struct shader_record {
    std::string text;
    bool compiled;
    std::string fault;          // what the container check found
};

shader_record compile_one(const vorn::test::piglit::shader &sh, const vornoc_core_row &core)
{
    const char *options[] = {"compiler_type", "openglessl", "shader_type", shader_type(sh.stage)};
    vornoc_inputs in = {};
    in.source = sh.source.c_str();
    in.option_count = 4;
    in.options = options;
    in.core = core.core;
    in.revision = core.revision;
    in.binary_output = 1;
    vornoc_outputs out = {};
    uint32_t status = vornoc_compile(&in, &out);

    std::ostringstream text;
    text << "shader " << sh.name << " " << shader_type(sh.stage) << "\n";
    text << "  status " << status << "\n";
    shader_record record;
    record.compiled = status == VORNOC_OK && out.binary_size > 0 && out.error_count == 0;
    if (out.binary_size > 0) {
        char hash[17];
        std::snprintf(hash, sizeof hash, "%016llx", (unsigned long long)fnv1a(out.binary, out.binary_size));
        text << "  binary " << out.binary_size << " " << hash << "\n";
        record.fault = check_container(out.binary, out.binary_size);
    }
    for (uint32_t i = 0; i < out.statistics_count; ++i) {
        text << "  statistics";
        for (uint32_t k = 0; k < out.statistics[i].string_count; ++k)
            text << (k ? " | " : " ") << escaped(out.statistics[i].strings[k]);
        text << "\n";
    }
    for (uint32_t i = 0; i < out.error_count; ++i)
        text << "  error " << escaped(out.errors[i]) << "\n";
    for (uint32_t i = 0; i < out.warning_count; ++i)
        text << "  warning " << escaped(out.warnings[i]) << "\n";
    vornoc_release_outputs(&out);
    record.text = text.str();
    return record;
}

std::string golden_name(uint32_t hw_id)
{
    char name[64];
    std::snprintf(name, sizeof name, "piglit_e2e_%05x.txt", hw_id);
    return name;
}

// The records of one shader each, keyed by their first line.
std::vector<std::string> split_records(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("shader ", 0) == 0 || line.rfind("total ", 0) == 0 || out.empty())
            out.emplace_back();
        out.back() += line + "\n";
    }
    return out;
}

// The four cores of the other end-to-end tests, and the library's default
// core, which also hides texture latency (none of the four does).
std::vector<uint32_t> golden_cores()
{
    std::vector<uint32_t> out = vornoc_test::four_cores();
    if (std::find(out.begin(), out.end(), compiler_default_hw_id()) == out.end())
        out.push_back(compiler_default_hw_id());
    return out;
}

struct PiglitGolden : testing::TestWithParam<uint32_t> {};

INSTANTIATE_TEST_SUITE_P(Cores, PiglitGolden, testing::ValuesIn(golden_cores()),
                         [](const testing::TestParamInfo<uint32_t> &info) {
                             char name[16];
                             std::snprintf(name, sizeof name, "0x%05x", info.param);
                             return std::string(name);
                         });

TEST_P(PiglitGolden, EveryShaderGivesItsRecordedResult)
{
    std::vector<vorn::test::piglit::shader> shaders = vorn::test::piglit::suite_shaders();
    if (shaders.empty())
        VORN_SKIP_OR_FAIL("the suite is not installed");
    const vornoc_core_row *core = core_row(GetParam());
    ASSERT_NE(nullptr, core);

    std::ostringstream actual;
    actual << "# " << core->core << " " << core->revision << ": the suite's accepted ES shaders through "
           << "vornoc_compile; regenerate with regenerate.sh, never by hand\n";
    uint32_t compiled = 0;
    for (const auto &sh : shaders) {
        shader_record r = compile_one(sh, *core);
        actual << r.text;
        compiled += r.compiled;
        EXPECT_TRUE(r.fault.empty()) << sh.name << ": " << r.fault;
    }
    actual << "total " << shaders.size() << " shaders, " << compiled << " compiled\n";

    const std::string name = golden_name(GetParam());
    if (const char *dir = std::getenv("VORN_REGENERATE_GOLDENS")) {
        std::ofstream out(std::string(dir) + "/" + name, std::ios::binary);
        out << actual.str();
        ASSERT_TRUE(out.good()) << "cannot write " << dir << "/" << name;
        return;
    }
    std::string expected;
    ASSERT_TRUE(vorn::test::piglit::read_file(std::string(VORN_GOLDEN_DIR) + "/" + name, &expected))
        << "no recorded results in " << VORN_GOLDEN_DIR << "/" << name;
    if (expected == actual.str())
        return;
    // Name the shaders whose records differ, a few in full.
    std::vector<std::string> want = split_records(expected), got = split_records(actual.str());
    uint32_t shown = 0, differing = 0;
    for (size_t i = 0; i < std::max(want.size(), got.size()); ++i) {
        const std::string w = i < want.size() ? want[i] : "(none)\n", g = i < got.size() ? got[i] : "(none)\n";
        if (w == g)
            continue;
        ++differing;
        if (shown++ < 8)
            ADD_FAILURE() << "recorded:\n" << w << "now:\n" << g;
    }
    ADD_FAILURE() << differing << " records differ from " << name
                  << "; if the change is meant, regenerate with tests/compiler/goldens/regenerate.sh";
}

} // namespace
