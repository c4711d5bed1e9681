/*
 * Exercises the checks directly in the test process, from the run object that builds the XML
 * documents down to the helpers for paths, ELF headers and safe XML text. Checker is created with
 * a set of checks, must be executed, and can then make its overview, results and features. Each
 * single check holds its results and features in shared objects that can outlive it. Tests that
 * redirect the standard streams, or that run the GLES and EGL check, do so in a child process and
 * judge its collected output. The environment tests change variables of this process and put them
 * back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "CheckerTestSupport.h"
#include "checker/checks/checker.h"
#include "checker/checks/environment_check.h"
#include "checker/checks/gl_check.h"
#include "checker/checks/ostream_holder.h"
#include "checker/checks/tinyxml2_utils.h"
#include "checker/checks/utils.h"
#include "platform/Shared.h"

namespace {

using check::Checker;
using check::CheckResults;
using vorn::checker_test::TempDir;

// The printer owns the buffer behind CStr(); returning a std::string copies the text before the
// printer is destroyed.
std::string print(const tinyxml2::XMLDocument& document)
{
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    return printer.CStr();
}

// Visits elements and skips text and comments. Repeated names stay, so the result shows both order
// and number of the children.
std::vector<std::string> childNames(const tinyxml2::XMLElement* element)
{
    std::vector<std::string> names;
    for (auto* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
        names.push_back(child->Name());
    return names;
}

// Keeps document order, which the tests compare as run order. The document must have a root, and
// each check a name with text.
std::vector<std::string> checkNames(const tinyxml2::XMLDocument& results)
{
    std::vector<std::string> names;
    for (auto* c = results.RootElement()->FirstChildElement("check"); c; c = c->NextSiblingElement("check"))
        names.push_back(c->FirstChildElement("name")->GetText());
    return names;
}

TEST(Checker, DocumentsNeedAnExecutedRun)
{
    Checker checker({Checker::Check::ENVIRONMENT});
    const std::string text = "This operation is invalid becasue Check::execute has not been run.";
    // The three makers have the same signature, so one loop can call them through a member
    // pointer. Each must throw by itself; the result of one does not stand for the others.
    for (auto maker : {&Checker::makeOverview, &Checker::makeResults, &Checker::makeFeatures}) {
        try {
            (checker.*maker)();
            ADD_FAILURE() << "no exception";
        } catch (const Checker::ExecutionException& e) {
            EXPECT_EQ(e.what(), text);
        }
    }
}

TEST(Checker, EmptyRunGivesBareDocuments)
{
    Checker checker({});
    // With no check selected, a root that does not exist must not make the run fail.
    checker.execute("/nonexistent");
    auto results = checker.makeResults();
    auto features = checker.makeFeatures();
    ASSERT_NE(results->RootElement(), nullptr);
    EXPECT_STREQ(results->RootElement()->Name(), "vorn_checker");
    // FirstChild also sees text and comments, so null means the root is completely empty and not
    // just without elements.
    EXPECT_EQ(results->RootElement()->FirstChild(), nullptr);
    EXPECT_EQ(features->RootElement()->FirstChild(), nullptr);
    EXPECT_NE(results->FirstChild()->ToDeclaration(), nullptr);

    auto overview = checker.makeOverview();
    const auto* root = overview->RootElement();
    EXPECT_EQ(childNames(root),
              (std::vector<std::string>{"title", "date-time", "os", "checker-version", "checker-bitness"}));
    EXPECT_STREQ(root->FirstChildElement("title")->GetText(), "Vorn Emulator Requirements Check");
    EXPECT_STREQ(root->FirstChildElement("checker-version")->GetText(), "3.0.4-2-d8a905");
    EXPECT_STREQ(root->FirstChildElement("checker-bitness")->GetText(), "64-bit");
    const std::string time = root->FirstChildElement("date-time")->GetText();
    // A time such as 2000-01-02T03:04:05Z has 10 characters of date, T at index 10, 8 characters
    // of time and Z at index 19, 20 in all. The size is asserted first because the indexes below
    // depend on it.
    ASSERT_EQ(time.size(), 20u);
    EXPECT_EQ(time[10], 'T');
    EXPECT_EQ(time[19], 'Z');
    const char* os = root->FirstChildElement("os")->GetText();
    ASSERT_NE(os, nullptr);
    EXPECT_EQ(std::string(os).back(), '\n') << "the command's line break stays";
}

TEST(Checker, RunsInIdOrderWhateverTheSet)
{
    TempDir root;
    // The set names ENVIRONMENT first, but header is expected first in the results, so the order
    // written here has no effect.
    Checker checker({Checker::Check::ENVIRONMENT, Checker::Check::HEADER});
    checker.execute(root.path());
    auto results = checker.makeResults();
    EXPECT_EQ(checkNames(*results), (std::vector<std::string>{"header", "environment"}));

    const auto* header = results->RootElement()->FirstChildElement("check");
    // A check with nothing to report still gets its element, which then holds the name alone.
    EXPECT_EQ(childNames(header), std::vector<std::string>{"name"});
    const auto* environment = header->NextSiblingElement("check");
    // One info for each of the four variables the environment check reports.
    EXPECT_EQ(childNames(environment), (std::vector<std::string>{"name", "info", "info", "info", "info"}));
    const auto* info = environment->FirstChildElement("info");
    EXPECT_EQ(childNames(info), (std::vector<std::string>{"message", "resolution"}));
    // Searches the printed text, since the parsed tree does not show how an empty element is
    // written. The self-closing form would not match.
    EXPECT_NE(print(*results).find("<resolution></resolution>"), std::string::npos)
        << "an empty resolution keeps its element";
}

TEST(Checker, SetOfLastAndFirstRunsFirstFirst)
{
    TempDir root;
    std::string out;
    int status = vorn::checker_test::runChild(
        [&] {
            Checker checker({Checker::Check::GLES_AND_EGL, Checker::Check::QOV});
            checker.execute(root.path());
            for (const auto& name : checkNames(*checker.makeResults()))
                std::printf("CHECK %s\n", name.c_str());
            return 0;
        },
        &out);
    ASSERT_EQ(status, 0) << out;
    // If qov were missing, find would give npos, the largest value, and this comparison would
    // fail. If gles-and-egl were missing, the comparison would pass, which is why the next line
    // asks for it separately.
    EXPECT_LT(out.find("CHECK qov"), out.find("CHECK gles-and-egl")) << out;
    EXPECT_NE(out.find("CHECK gles-and-egl"), std::string::npos) << out;
}

TEST(GlCheckObject, SharesItsResultsAndFeaturesBeyondItsLife)
{
    std::shared_ptr<CheckResults> results;
    std::shared_ptr<check::Features> features;
    {
        // The inner block ends the life of the check, while the two shared pointers declared
        // outside it stay.
        std::unique_ptr<check::ISingleCheck> gl = std::make_unique<check::GlCheck>(true);
        EXPECT_EQ(gl->getOverviewItems(), nullptr);
        results = gl->getCheckResults();
        features = gl->getFeatures();
        ASSERT_TRUE(results && features);
        EXPECT_EQ(gl->getCheckResults(), results);
        EXPECT_EQ(gl->getFeatures(), features);
        EXPECT_EQ(results->getName(), "gl");
        EXPECT_TRUE(results->getResults().empty());
        EXPECT_TRUE(features->empty());
        // Written through the test's own pointer and then seen through the check, which shows that
        // the getter hands out the shared object and not a copy.
        results->addResult(CheckResults::INFO, "kept", "");
        (*features)["GL_KHR_debug"] = {};
        EXPECT_EQ(gl->getCheckResults()->getResults().size(), 1u);
    }
    // A count of 1 means that the destroyed check gave up its share and the test is the sole
    // owner. What was added before must still be there.
    EXPECT_EQ(results.use_count(), 1);
    EXPECT_EQ(features.use_count(), 1);
    EXPECT_EQ(results->getResults().at(0).message, "kept");
    EXPECT_EQ(features->count("GL_KHR_debug"), 1u);
}

TEST(CheckUtils, ErrorTextBecomesOneResult)
{
    auto results = std::make_shared<CheckResults>("x");
    // Empty error text means no error: the function returns false and adds nothing. Other text
    // returns true and adds one ERROR entry with the given resolution.
    EXPECT_FALSE(check::getErrorAndWriteToResults(results, "", "fix"));
    EXPECT_TRUE(results->getResults().empty());
    EXPECT_TRUE(check::getErrorAndWriteToResults(results, "broken", "fix"));
    ASSERT_EQ(results->getResults().size(), 1u);
    EXPECT_EQ(results->getResults()[0].type, CheckResults::ERROR);
    EXPECT_EQ(results->getResults()[0].message, "broken");
    EXPECT_EQ(results->getResults()[0].resolution, "fix");

    // The root is joined as it stands, so a root that ends in a slash gives two slashes in the
    // message.
    EXPECT_EQ(check::setLibraryPathMessage("/opt/pkg/"),
              "Consider setting LD_LIBRARY_PATH to contain /opt/pkg//lib/vorn-opengl-es-emulator");
}

TEST(CheckUtils, PackageRootFromLibraryPath)
{
    // The path is cut at its last separator, slash or backslash, and "/../.." is appended. For
    // "/d.so" nothing is left before the separator, which gives "/../..". Without a separator the
    // whole name is kept, and an empty path gives "/".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/a/b/c/d.so", "/a/b/c/../.."},
        {"/d.so", "/../.."},
        {"C:\\pkg\\lib\\d.so", "C:\\pkg\\lib/../.."},
        {"/a\\b/c\\d.so", "/a\\b/c/../.."},
        {"d.so", "d.so/../.."},
        {"", "/"},
    };
    for (const auto& [path, root] : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(check::packageRootFromLibraryPath(path), root);
    }
}

TEST(CheckUtils, SampleProgramArchitecture)
{
    TempDir root;
    // The directory has no sample program yet, so the message must name the full path that was
    // tried.
    try {
        check::getEmulatorArchitectureName(root.path());
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Could not open " + root.path() + "/bin/vorn-cube");
    }
    // Machine numbers 62 and 3 have names; another number comes back as decimal text, as 183 does.
    const std::vector<std::pair<unsigned, std::string>> machines = {{62, "amd64"}, {3, "i386"}, {183, "183"}};
    for (const auto& [machine, name] : machines) {
        vorn::checker_test::makeSampleProgram(root.path(), machine);
        EXPECT_EQ(check::getEmulatorArchitectureName(root.path()), name);
    }
    // In big-endian order 20 is stored as the bytes 00 14. Read in the wrong order they would give
    // 0x1400, which is 5120, so "20" shows that the header's byte order is followed.
    vorn::checker_test::writeFile(root / "bin/vorn-cube", vorn::checker_test::elfHeader(20, false));
    EXPECT_EQ(check::getEmulatorArchitectureName(root.path()), "20") << "big-endian machine field";
    // Not ELF: a script, and ELF magic in a file that ends before e_machine.
    for (const std::string& content : {std::string("#!/bin/sh\necho not an ELF file\n"),
                                       vorn::checker_test::elfHeader(62).substr(0, 19)}) {
        // The field e_machine takes bytes 18 and 19 of the header, so a header cut to 19 bytes
        // lacks the second half. It must be refused with the same exception as the script.
        vorn::checker_test::writeFile(root / "bin/vorn-cube", content);
        EXPECT_THROW(check::getEmulatorArchitectureName(root.path()), shared::BadFileType);
    }
}

TEST(OstreamHolder, CapturesUntilReleasedOrDestroyed)
{
    std::string out;
    // Run in a child so that the redirected streams are not those of the test program. The output
    // collected in out includes cerr, as visible-3 is expected there.
    int status = vorn::checker_test::runChild(
        [] {
            {
                check::OstreamHolder holder(&std::cout);
                std::cout << "captured-1" << std::endl;
                holder.release();
                std::cout << "visible-1" << std::endl;
                // A second release must change nothing, and neither may the destructor that
                // follows it at the end of the block.
                holder.release();
            }
            try {
                check::OstreamHolder out(&std::cout);
                check::OstreamHolder err(&std::cerr);
                std::cout << "captured-2" << std::endl;
                std::cerr << "captured-3" << std::endl;
                // Leaves the block by exception, so the destructors alone have to give both
                // streams back; visible-2 and visible-3 show that they did.
                throw std::runtime_error("leave");
            } catch (const std::runtime_error&) {
            }
            std::cout << "visible-2" << std::endl;
            std::cerr << "visible-3" << std::endl;
            return 0;
        },
        &out);
    EXPECT_EQ(status, 0);
    for (const char* text : {"visible-1", "visible-2", "visible-3"})
        EXPECT_NE(out.find(text), std::string::npos) << text;
    // The three captured texts share this beginning, so one search covers them all.
    EXPECT_EQ(out.find("captured"), std::string::npos) << out;
}

// Saves the four variables before each test and restores them after it, so that a test may set or
// unset them freely. The order of the names is also the order in which the check reports them.
class EnvironmentCheckTest : public ::testing::Test {
protected:
    const std::vector<std::string> names = {"PATH", "VORN_EMULATOR_COMPILER_MANAGER_PATH", "LD_LIBRARY_PATH",
                                            "LD_PRELOAD"};
    void SetUp() override
    {
        for (const auto& name : names) {
            const char* value = std::getenv(name.c_str());
            // Copied into a string, because the pointer from getenv may become invalid once the
            // variable is changed. nullopt records that the variable was unset, which differs from
            // empty.
            saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
        }
    }
    void TearDown() override
    {
        // A variable that was unset has to be removed again; setting it to an empty text would
        // leave it defined.
        for (const auto& [name, value] : saved)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }
    // Runs a fresh check and returns its messages, one per variable. Also expects that each entry
    // is an INFO without a resolution.
    std::vector<std::string> messages()
    {
        check::EnvironmentCheck environment;
        environment.execute("/unused");
        std::vector<std::string> out;
        for (const auto& r : environment.getCheckResults()->getResults()) {
            EXPECT_EQ(r.type, CheckResults::INFO);
            EXPECT_EQ(r.resolution, "");
            out.push_back(r.message);
        }
        return out;
    }
    std::map<std::string, std::optional<std::string>> saved;
};

TEST_F(EnvironmentCheckTest, AllUnset)
{
    for (const auto& name : names)
        unsetenv(name.c_str());
    // An unset variable is shown like an empty one, with nothing after the equals sign.
    EXPECT_EQ(messages(), (std::vector<std::string>{"PATH=", "VORN_EMULATOR_COMPILER_MANAGER_PATH=",
                                                    "LD_LIBRARY_PATH=", "LD_PRELOAD="}));
}

TEST_F(EnvironmentCheckTest, PathListsAreShownWithBlanks)
{
    // A blank follows each colon that is shown. An empty item at the start or in the middle stays
    // visible, so "/a::/b" becomes "/a: : /b", but a colon at the very end is dropped: "/a:" gives
    // "/a" and ":" gives nothing.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/usr/bin:/bin", "/usr/bin: /bin"}, {"/a:", "/a"}, {":/a", ": /a"}, {"/a", "/a"},
        {"/a::/b", "/a: : /b"},             {"", ""},      {":", ""},     {"a b:c", "a b: c"},
    };
    for (const auto& [value, shown] : cases) {
        SCOPED_TRACE("\"" + value + "\"");
        setenv("VORN_EMULATOR_COMPILER_MANAGER_PATH", value.c_str(), 1);
        auto all = messages();
        ASSERT_EQ(all.size(), 4u);
        // Index 1 is the variable set above, second in the reported order.
        EXPECT_EQ(all[1], "VORN_EMULATOR_COMPILER_MANAGER_PATH=" + shown);
    }
}

TEST(Tinyxml2Utils, OnlyChildAndElementById)
{
    tinyxml2::XMLDocument document;
    // The title stands twice, for the error case. Id x is on both a and d, so the lookup must
    // return the first in document order, and id deep lies two levels below a.
    ASSERT_EQ(document.Parse("<r><title/><title/><a id='x'><b><c id='deep'/></b></a><d id='x'/><e/></r>"),
              tinyxml2::XML_SUCCESS);
    const auto* root = document.RootElement();
    const std::vector<std::pair<const char*, std::string>> errors = {
        {"title", "More than one \"title\" found."}, {"missing", "\"missing\" not found."}};
    for (const auto& [name, text] : errors) {
        try {
            tinyxml2_utils::getOnlyChild(root, name);
            ADD_FAILURE() << name;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), text);
        }
    }
    EXPECT_STREQ(tinyxml2_utils::getOnlyChild(root, "e")->Name(), "e");
    EXPECT_STREQ(tinyxml2_utils::getElementById(&document, "deep")->Name(), "c");
    EXPECT_STREQ(tinyxml2_utils::getElementById(&document, "x")->Name(), "a");
    // An unknown id gives null, whereas getOnlyChild throws for an unknown name.
    EXPECT_EQ(tinyxml2_utils::getElementById(&document, "none"), nullptr);
}

TEST(Tinyxml2Utils, UnsafeTextStillGivesWellFormedXml)
{
    // The replacement character U+FFFD in UTF-8.
    const std::string bad = "\xEF\xBF\xBD";
    // Each byte that cannot be kept becomes one replacement character, so the four bytes of a code
    // point above U+10FFFF give four. U+FFFE is well-formed UTF-8 but not allowed in XML, and its
    // three bytes give three. The explicit length 9 keeps the zero byte inside the string: 3 + 1 +
    // 4 + 1.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain <&> \"text\"", "plain <&> \"text\""},
        {"tab\tline\ncr\r", "tab\tline\ncr\r"},
        {std::string("nul\0bell\a", 9), "nul" + bad + "bell" + bad},
        {"\x1b[31mred", bad + "[31mred"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"cut \xC3", "cut " + bad},
        {"stray \x80\xBF!", "stray " + bad + bad + "!"},
        {"overlong \xC0\xAF", "overlong " + bad + bad},
        {"surrogate \xED\xA0\x80", "surrogate " + bad + bad + bad},
        {"nonchar \xEF\xBF\xBE", "nonchar " + bad + bad + bad},
        {"too big \xF4\x90\x80\x80", "too big " + bad + bad + bad + bad},
    };
    for (const auto& [input, expected] : cases) {
        SCOPED_TRACE(input);
        EXPECT_EQ(tinyxml2_utils::xmlSafeText(input), expected);
        tinyxml2::XMLDocument document;
        // The element text is passed as a C string and so ends at a zero byte, while the attribute
        // below receives the whole string.
        auto* element = tinyxml2_utils::newEndChildElement(&document, "v", input.c_str());
        tinyxml2_utils::setSafeAttribute(element, "a", input);
        tinyxml2::XMLDocument reparsed;
        // Printing and parsing again tests the written form; the tree in memory would hold bad
        // characters without complaint.
        EXPECT_EQ(reparsed.Parse(print(document).c_str()), tinyxml2::XML_SUCCESS);
    }
}

} // namespace
