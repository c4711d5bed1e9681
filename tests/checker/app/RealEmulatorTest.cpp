// vorn-checker's OpenGL check against the emulator library built in this
// tree, on an X display (a private Xvfb when none is set). Skipped while the
// library or its checker exports are not built yet.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <optional>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "CheckerTestSupport.h"
#include "XDisplay.h"
#include "checker/checks/tinyxml2_utils.h"
#include "Skip.h"

namespace {

using vorn::checker_test::TempDir;

const std::string CHECKER = VORN_CHECKER_BIN;
const std::string EMULATOR_DIR = VORN_EMULATOR_DIR;

// Tells whether the tests can run: the library file has to exist, load, and export
// vorn_emulator__test_gl. An empty directory name counts as not built.
bool emulatorHasCheckerExports()
{
    if (EMULATOR_DIR.empty() || !vorn::checker_test::fileExists(EMULATOR_DIR + "/libVornEmulator.so"))
        return false;
    std::string out;
    // The load is tried through runChild so that the library does not stay mapped in the test
    // process. The lambda gives 0 only when both dlopen and dlsym succeed.
    int status = vorn::checker_test::runChild(
        [] {
            // RTLD_NOW resolves the library's undefined functions during the load, so an
            // unresolved one makes dlopen fail here.
            void* library = dlopen((EMULATOR_DIR + "/libVornEmulator.so").c_str(), RTLD_NOW | RTLD_LOCAL);
            return library && dlsym(library, "vorn_emulator__test_gl") ? 0 : 1;
        },
        &out);
    return status == 0;
}

// The messages of the "gl" examination of a report.
std::vector<std::string> glMessages(const std::string& path)
{
    tinyxml2::XMLDocument report;
    EXPECT_EQ(report.LoadFile(path.c_str()), tinyxml2::XML_SUCCESS);
    std::vector<std::string> messages;
    const auto* table = tinyxml2_utils::getElementById(&report, "results_table");
    // A report without a results table yields no messages, which the callers assert against.
    for (auto* block = table ? table->FirstChildElement("div") : nullptr; block; block = block->NextSiblingElement("div")) {
        const auto* name = block->FirstChildElement("div");
        // GetText() returns null for an element without text, and a std::string must not be built
        // from null.
        if (!name || std::string(name->GetText() ? name->GetText() : "") != "gl")
            continue;
        for (auto* result = name->NextSiblingElement("div"); result; result = result->NextSiblingElement("div")) {
            const auto* message = result->FirstChildElement("div");
            // Joins class and message, as in "info: OpenGL Vendor: ...", so that the tests can
            // check kind and text with one prefix.
            messages.push_back(std::string(result->Attribute("class")) + ": " +
                               (message && message->GetText() ? message->GetText() : ""));
        }
    }
    return messages;
}

class RealEmulator : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running.
        if (!emulatorHasCheckerExports())
            VORN_SKIP_OR_FAIL("libVornEmulator with its checker exports is not built");
        // A copy of /bin/true takes the place of vorn-cube under the root that check() passes to
        // the checker.
        vorn::checker_test::writeFile(root / "bin/vorn-cube", vorn::checker_test::readFile("/bin/true"));
    }
    // Runs only the OpenGL check, with the loader pointed at the built library. The tests pass
    // std::nullopt for a run without a display.
    vorn::checker_test::ProcessResult check(std::optional<std::string> display)
    {
        return vorn::checker_test::runProgram({CHECKER, "-g", "-n", "--output=" + (root / "r.xhtml")},
                                              {{"LD_LIBRARY_PATH", EMULATOR_DIR},
                                               {"VORN_CHECKER_EMULATOR_ROOT", root.path()},
                                               {"DISPLAY", display}});
    }
    TempDir root;
};

TEST_F(RealEmulator, ReportsTheDriver)
{
    // An empty string means that no display could be had.
    const std::string display = vorn::test::ensureXDisplay();
    if (display.empty())
        VORN_SKIP_OR_FAIL("no X display");
    auto r = check(display);
    ASSERT_EQ(r.status, 0) << r.err;
    auto messages = glMessages(root / "r.xhtml");
    ASSERT_FALSE(messages.empty());
    // With a display the desktop driver answers: its vendor line is required,
    // a failed check is a fault here.
    bool vendorSeen = false;
    for (const auto& m : messages) {
        EXPECT_EQ(m.find("This probably means"), std::string::npos) << m;
        EXPECT_EQ(m.find("cannot open shared object"), std::string::npos) << m;
        // rfind with position 0 matches only at the start of the string, and |= keeps an earlier
        // hit.
        vendorSeen |= m.rfind("info: OpenGL Vendor: ", 0) == 0;
    }
    ASSERT_TRUE(vendorSeen) << ::testing::PrintToString(messages);

    // The driver that answered gets its OpenGL ES versions and extensions listed.
    tinyxml2::XMLDocument report;
    // glMessages() returns only strings, so the report is loaded again to reach its features
    // table.
    ASSERT_EQ(report.LoadFile((root / "r.xhtml").c_str()), tinyxml2::XML_SUCCESS);
    const auto* table = tinyxml2_utils::getElementById(&report, "features_table");
    ASSERT_NE(table, nullptr);
    size_t rows = 0;
    for (auto* row = table->FirstChildElement("div"); row; row = row->NextSiblingElement("div"))
        ++rows;
    // The first row is the header, so more than 5 rows means at least five listed features.
    EXPECT_GT(rows, 5u);
}

TEST_F(RealEmulator, NoDisplayGivesAReportEntry)
{
    auto r = check(std::nullopt);
    // A failed check is recorded in the report and does not change the exit status, so 0 is
    // expected here too.
    ASSERT_EQ(r.status, 0) << r.err;
    auto messages = glMessages(root / "r.xhtml");
    ASSERT_FALSE(messages.empty());
    bool reported = false;
    for (const auto& m : messages)
        reported |= m.rfind("error: ", 0) == 0;
    EXPECT_TRUE(reported) << ::testing::PrintToString(messages);
}

} // namespace
