// libvorn-checker as a host sees it: a small C program loads it with dlopen
// and prints what the four functions give; one process per scenario.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "CheckerTestSupport.h"
#include "Skip.h"

namespace {

using vorn::checker_test::TempDir;

const std::string HOST = VORN_CHECKER_HOST;
const std::string LIBRARY = VORN_CHECKER_LIBRARY;
const std::string STUBS = STUB_DIR;

// One run of the host program. A section name can occur more than once, for example once per
// "get", so the sections stay a list of pairs; a map would merge them.
struct HostRun {
    int status = -1;
    std::string out, err;
    // Every printed section, in order: name -> texts (null as nullopt).
    std::vector<std::pair<std::string, std::optional<std::string>>> sections;

    // Texts of one section in print order, so index 0 belongs to the first "get". A printed NULL
    // stays in the list as nullopt, which keeps the size equal to the number of times the section
    // was printed.
    std::vector<std::optional<std::string>> all(const std::string& name) const
    {
        std::vector<std::optional<std::string>> texts;
        for (const auto& [n, text] : sections)
            if (n == name)
                texts.push_back(text);
        return texts;
    }
    // Looks for the text directly followed by a line break, so "STABLE yes" does not match a line
    // that goes on after it.
    bool has(const std::string& line) const { return out.find(line + "\n") != std::string::npos; }
};

HostRun host(std::vector<std::string> commands)
{
    // Both inserts go to the front, so the later one ends up first: host program, library, then
    // the commands, which host.c reads as argv[0], argv[1] and argv[2] onwards.
    commands.insert(commands.begin(), LIBRARY);
    commands.insert(commands.begin(), HOST);
    auto r = vorn::checker_test::runProgram(commands, {{"LD_LIBRARY_PATH", std::nullopt}});
    HostRun run{r.status, r.out, r.err, {}};
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        size_t blank = line.find(' ');
        // Lines without a blank, and lines whose rest is neither NULL nor the opening mark, are
        // skipped here. Status lines such as "RAN 16" or "REPEAT equal" are therefore found
        // through has().
        if (blank == std::string::npos)
            continue;
        std::string name = line.substr(0, blank), rest = line.substr(blank + 1);
        if (rest == "NULL") {
            run.sections.push_back({name, std::nullopt});
        } else if (rest == "<<<") {
            // host.c prints the closing mark straight after the text, so it stands on a line of
            // its own when the document ends with a line break. Each line gets back the break that
            // getline removed.
            std::string text, next;
            while (std::getline(lines, next) && next != ">>>")
                text += next + "\n";
            run.sections.push_back({name, text});
        }
    }
    return run;
}

// A whole, single document: one declaration and one root.
std::unique_ptr<tinyxml2::XMLDocument> document(const std::optional<std::string>& text)
{
    // EXPECT instead of ASSERT, because ASSERT needs a function that returns void. A null text
    // gives back an empty document, so callers must test RootElement() before using it.
    EXPECT_TRUE(text.has_value());
    auto parsed = std::make_unique<tinyxml2::XMLDocument>();
    if (!text)
        return parsed;
    EXPECT_EQ(parsed->Parse(text->c_str()), tinyxml2::XML_SUCCESS) << *text;
    size_t declarations = 0;
    // Counted in the raw text, so a second document appended to the first would show up as a count
    // of 2.
    for (size_t at = text->find("<?xml"); at != std::string::npos; at = text->find("<?xml", at + 1))
        ++declarations;
    EXPECT_EQ(declarations, 1u) << *text;
    size_t roots = 0;
    for (auto* e = parsed->FirstChildElement(); e; e = e->NextSiblingElement())
        ++roots;
    EXPECT_EQ(roots, 1u);
    return parsed;
}

// Names in document order, which the tests compare as the order of the checks. Relies on each
// check element having a name child with text.
std::vector<std::string> checkNames(const std::optional<std::string>& results)
{
    auto parsed = document(results);
    std::vector<std::string> names;
    if (!parsed->RootElement())
        return names;
    for (auto* c = parsed->RootElement()->FirstChildElement("check"); c; c = c->NextSiblingElement("check"))
        names.push_back(c->FirstChildElement("name")->GetText());
    return names;
}

TEST(CheckerLibrary, ExportsExactlyFourFunctions)
{
    if (!vorn::checker_test::fileExists("/usr/bin/nm"))
        VORN_SKIP_OR_FAIL("nm is not installed");
    // With these options nm lists the dynamic symbols the library defines, one per line as
    // address, kind and name, which is what the loop below reads. Comparing whole sets makes an
    // extra export fail just as a lost one does.
    auto nm = vorn::checker_test::runProgram({"/usr/bin/nm", "-D", "--defined-only", LIBRARY});
    ASSERT_EQ(nm.status, 0) << nm.err;
    std::set<std::string> symbols;
    std::istringstream lines(nm.out);
    std::string address, kind, name;
    while (lines >> address >> kind >> name)
        symbols.insert(name);
    EXPECT_EQ(symbols, (std::set<std::string>{"vorn_checker__performChecks", "vorn_checker__getOverview",
                                              "vorn_checker__getResults", "vorn_checker__getFeatures"}));
}

TEST(CheckerLibrary, GettersAreNullBeforeTheFirstRun)
{
    // Asking twice shows that the first call does not create a document that the second would then
    // return.
    auto r = host({"get", "get"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (const char* name : {"OVERVIEW", "RESULTS", "FEATURES"}) {
        auto texts = r.all(name);
        ASSERT_EQ(texts.size(), 2u) << name;
        EXPECT_FALSE(texts[0].has_value());
        EXPECT_FALSE(texts[1].has_value());
    }
}

TEST(CheckerLibrary, MaskSelectsChecksThatRunInIdOrder)
{
    TempDir root;
    // Bit 1 selects gles-and-egl, yet 17 = 16 + 1 lists it after environment, so the order does
    // not follow the bit values. 32 and 64 select nothing, and -1 has all bits set and selects all
    // five checks.
    const std::vector<std::pair<int, std::vector<std::string>>> cases = {
        {0, {}},
        {32 | 64, {}},
        {16, {"environment"}},
        {17, {"environment", "gles-and-egl"}},
        {4 | 8, {"qov", "header"}},
        {-1, {"qov", "header", "gl", "environment", "gles-and-egl"}},
    };
    for (const auto& [mask, names] : cases) {
        SCOPED_TRACE(mask);
        auto r = host({"run:" + std::to_string(mask) + ":" + root.path(), "get"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(checkNames(r.all("RESULTS").at(0)), names);
        auto overview = document(r.all("OVERVIEW").at(0));
        ASSERT_NE(overview->RootElement(), nullptr);
        EXPECT_NE(overview->RootElement()->FirstChildElement("date-time"), nullptr);
        auto features = document(r.all("FEATURES").at(0));
        ASSERT_NE(features->RootElement(), nullptr);
        EXPECT_STREQ(features->RootElement()->Name(), "vorn_checker");
    }
}

TEST(CheckerLibrary, LaterRunReplacesTheEarlierOne)
{
    TempDir root;
    // Masks 16 and 8 pick different checks, so results that were added up instead of replaced
    // would show both names in the second text.
    auto r = host({"run:16:" + root.path(), "get", "run:8:" + root.path(), "get"});
    ASSERT_EQ(r.status, 0);
    auto results = r.all("RESULTS");
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(checkNames(results[0]), std::vector<std::string>{"environment"});
    EXPECT_EQ(checkNames(results[1]), std::vector<std::string>{"header"});
}

TEST(CheckerLibrary, PackageRootGivenOrDerived)
{
    const std::string libraryDir = std::filesystem::path(LIBRARY).parent_path().string();
    // An empty root is a given root and differs from a null one. The word "contain" in the second
    // case shows that nothing precedes /lib; "-" makes host.c pass NULL, and the root then comes
    // from the library's own directory.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/opt/pkg", "/opt/pkg/lib/vorn-opengl-es-emulator"},
        {"", "contain /lib/vorn-opengl-es-emulator"},
        {"-", libraryDir + "/../../lib/vorn-opengl-es-emulator"},
    };
    for (const auto& [root, expected] : cases) {
        SCOPED_TRACE(root);
        auto r = host({"run:2:" + root, "get"});
        ASSERT_EQ(r.status, 0);
        auto results = r.all("RESULTS").at(0);
        ASSERT_TRUE(results);
        EXPECT_NE(results->find(expected), std::string::npos) << *results;
    }
}

TEST(CheckerLibrary, TextsStayValidAndHoldOneDocument)
{
    TempDir root;
    // The run has to come first: "stable" copies the overview with strdup, and before a run the
    // getters return null. "repeat" prints the RESULTS section that is read below, as no "get" is
    // given.
    auto r = host({"run:16:" + root.path(), "stable:" + root.path(), "repeat", "thread"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(r.has("STABLE yes"));
    EXPECT_TRUE(r.has("REPEAT equal"));
    EXPECT_TRUE(r.has("THREAD kept"));
    EXPECT_EQ(checkNames(r.all("RESULTS").at(0)), std::vector<std::string>{"environment"});
}

TEST(CheckerLibrary, ThrowingCheckIsReportedNotThrown)
{
    TempDir root;
    // The preload has to precede the run that is to meet the stub. Mask 18 is 2 + 16, gl and
    // environment; finding environment after gl shows that the run goes on past the failing check.
    auto r = host({"preload:" + STUBS + "/emulator_throws/libVornEmulator.so", "run:18:" + root.path(), "get"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    auto results = r.all("RESULTS").at(0);
    EXPECT_EQ(checkNames(results), (std::vector<std::string>{"gl", "environment"}));
    EXPECT_NE(results->find("no X display"), std::string::npos) << *results;
}

} // namespace
