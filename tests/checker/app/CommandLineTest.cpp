// vorn-checker as a user runs it: a child process per run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "CheckerTestSupport.h"
#include "checker/app/settings.h"
#include "checker/checks/tinyxml2_utils.h"

namespace {

using vorn::checker_test::ProcessResult;
using vorn::checker_test::readFile;
using vorn::checker_test::TempDir;
using vorn::checker_test::writeFile;
using Env = std::map<std::string, std::optional<std::string>>;

const std::string CHECKER = VORN_CHECKER_BIN;

class VornChecker : public ::testing::Test {
protected:
    // Fills in the fixture's defaults and starts the checker in the cwd directory. Callers pass
    // only the options, because the program path is put in front of them here.
    ProcessResult run(std::vector<std::string> args, Env env = {})
    {
        args.insert(args.begin(), CHECKER);
        // emplace leaves a key alone when it is already in the map, so a value given by a test
        // wins over these defaults. That holds for a std::nullopt entry too, which PackageRoot
        // uses to keep the default root out.
        env.emplace("VORN_CHECKER_EMULATOR_ROOT", root.path());
        env.emplace("LD_LIBRARY_PATH", std::nullopt);
        return vorn::checker_test::runProgram(args, env, cwd.path());
    }

    // The examination names of a written report, top to bottom.
    static std::vector<std::string> examinations(const std::string& path)
    {
        // The load is checked with EXPECT, since ASSERT macros need a function returning void. A
        // report without the table gives an empty list, which then fails the caller's comparison
        // with the expected names.
        tinyxml2::XMLDocument report;
        EXPECT_EQ(report.LoadFile(path.c_str()), tinyxml2::XML_SUCCESS) << path;
        std::vector<std::string> names;
        const auto* table = tinyxml2_utils::getElementById(&report, "results_table");
        if (!table)
            return names;
        // Each child div of the table is one examination. Its first inner div holds the name, and
        // any results follow as siblings of that div.
        for (auto* block = table->FirstChildElement("div"); block; block = block->NextSiblingElement("div"))
            names.push_back(block->FirstChildElement("div")->GetText());
        return names;
    }

    // The order of directory_iterator is unspecified, so callers first assert that there is
    // exactly one file before they use files[0].
    std::vector<std::string> filesInCwd() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(cwd.path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    // The two directories are separate so that cwd holds nothing but what the checker wrote.
    // Googletest builds a new fixture object for each test, so no files carry over from one test
    // to the next.
    TempDir root, cwd;
};

TEST_F(VornChecker, BadCommandLines)
{
    // Each entry breaks one rule: a value given as a separate word instead of after "=", a missing
    // value, an empty value, an unknown option, a repeated flag, and a positional argument.
    const std::vector<std::vector<std::string>> cases = {
        {"-o", "report.xhtml"}, {"--output"}, {"--output="}, {"--bogus"}, {"-g", "-g"}, {"stray"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        auto r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("PARSE ERROR:"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("Report written"), std::string::npos);
        // The cases share one cwd, so a file left by one of them also fails the cases after it.
        EXPECT_TRUE(filesInCwd().empty());
    }
}

TEST_F(VornChecker, HelpListsTheOptionTable)
{
    const std::vector<std::pair<std::string, std::string>> options = {
        {"-o=<file>,  --output=<file>", "Write report to <file>. Default"},
        {"-n,  --no-open", "Do not open then report afterwards."},
        {"-m,  --qov", "Check if the Vorn Offline Compiler is available."},
        {"-H,  --header", "Check if the default headers are compatible with ours."},
        {"-g,  --gl", "Check if libGL is loaded and is suitable."},
        {"-E,  --environment", "Check the enviroment variables."},
        {"-e,  --gles-and-egl", "Check if libGLESv2 and libEGL are loaded and correct versions."},
        {"-a,  --all", "Perform all checks. Default if no individual checks are specified."},
    };
    auto help = run({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const auto& [flags, text] : options) {
        SCOPED_TRACE(flags);
        // The leading spaces and the newline anchor the match to the end of the line, so extra
        // text after the flags makes the search fail.
        size_t at = help.out.find("   " + flags + "\n");
        ASSERT_NE(at, std::string::npos) << help.out;
        // The description starts on the line after the flags: +1 steps over the newline and +5
        // over the indentation. Only text.size() characters are compared, so "Default" for
        // --output matches whatever follows it.
        EXPECT_EQ(help.out.compare(help.out.find('\n', at) + 1 + 5, text.size(), text), 0) << help.out;
    }
    EXPECT_NE(help.out.find("vorn-checker runs various checks to verify if all the requirements are"),
              std::string::npos);
    // The rest of the default name comes from the clock, so only its fixed prefix can be matched.
    EXPECT_NE(help.out.find("'vorn-checker_"), std::string::npos) << "the default report name";

    auto version = run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_NE(version.out.find("3.0.4-2-d8a905"), std::string::npos) << version.out;
    EXPECT_TRUE(filesInCwd().empty());
}

TEST_F(VornChecker, DefaultReportName)
{
    auto r = run({"-n", "-E"});
    ASSERT_EQ(r.status, 0) << r.err;
    auto files = filesInCwd();
    ASSERT_EQ(files.size(), 1u);
    // regex_match must cover the whole name, so extra characters before or after the timestamp
    // fail.
    EXPECT_TRUE(std::regex_match(files[0], std::regex(R"(vorn-checker_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.xhtml)")))
        << files[0];
    EXPECT_EQ(r.out, "Report written to " + files[0] + "\n");
    // The conversion is also checked on a fixed time: "T" becomes "_", the colons become "-" and
    // the final "Z" is dropped, which leaves a name without colons.
    EXPECT_EQ(vorn_checker::Settings::defaultReportName("2015-06-01T12:34:56Z"),
              "vorn-checker_2015-06-01_12-34-56.xhtml");
}

TEST_F(VornChecker, ChecksRunInIdOrder)
{
    const std::vector<std::string> all = {"qov", "header", "gl", "environment", "gles-and-egl"};
    // Each pair is the arguments and the names expected in the report. The order on the command
    // line has no effect, so "--gl --header" still gives header first. "-a" together with "-g"
    // runs the full set with gl listed once, and no check option at all means the full set.
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases = {
        {{"--gl", "--header"}, {"header", "gl"}},
        {{"-e", "-m"}, {"qov", "gles-and-egl"}},
        {{"-E"}, {"environment"}},
        {{"-a", "-g"}, all},
        {{}, all},
    };
    // The cases write to the same path, so each run has to replace the report of the run before
    // it.
    const std::string report = cwd / "r.xhtml";
    for (const auto& [args, expected] : cases) {
        SCOPED_TRACE(::testing::PrintToString(args));
        std::vector<std::string> full = args;
        full.push_back("-n");
        // Cases with a single argument use the short spelling and the others the long one, so both
        // forms of the option are exercised.
        full.push_back((args.size() == 1 ? "-o=" : "--output=") + report);
        auto r = run(full);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "Report written to " + report + "\n") << "checks' output stays off the terminal";
        EXPECT_EQ(examinations(report), expected);
    }
}

TEST_F(VornChecker, PackageRoot)
{
    const std::string report = cwd / "r.xhtml";
    // This entry takes precedence over the root that run() would add, so the report must name the
    // library directory under /opt/pkg.
    auto withRoot = run({"-g", "-n", "--output=" + report}, {{"VORN_CHECKER_EMULATOR_ROOT", "/opt/pkg"}});
    ASSERT_EQ(withRoot.status, 0);
    EXPECT_NE(readFile(report).find("contain /opt/pkg/lib/vorn-opengl-es-emulator"), std::string::npos);

    // With no root given, the checker has to work it out from the location of its own binary.
    auto fromProgram = run({"-g", "-n", "--output=" + report}, {{"VORN_CHECKER_EMULATOR_ROOT", std::nullopt}});
    ASSERT_EQ(fromProgram.status, 0);
    const std::string binDir = std::filesystem::path(CHECKER).parent_path().string();
    // The derived root is the program's directory with "/.." appended, and it is not normalised:
    // /opt/pkg/bin/vorn-checker gives /opt/pkg/bin/.. and not /opt/pkg.
    EXPECT_NE(readFile(report).find("contain " + binDir + "/../lib/vorn-opengl-es-emulator"), std::string::npos);
    EXPECT_EQ(vorn_checker::Settings::rootFromProgramPath("/opt/pkg/bin/vorn-checker"), "/opt/pkg/bin/..");
}

// A fake xdg-open that records its arguments and exits as told.
class Opening : public VornChecker {
protected:
    void SetUp() override
    {
        // The script writes one argument per line, so an argument that was split shows up as extra
        // lines. The log path and the exit status reach it through the environment of the checker.
        writeFile(bin / "xdg-open",
                  "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$FAKE_XDG_LOG\"\n"
                  "exit \"$FAKE_XDG_STATUS\"\n");
        // The script can only be started through PATH when its execute bit is set.
        chmod((bin / "xdg-open").c_str(), 0755);
    }
    // Leaves out -n so that the viewer is started. The path parameter decides which xdg-open, if
    // any, is found.
    ProcessResult open(const std::string& report, const std::string& status, const std::string& path)
    {
        return run({"-E", "--output=" + report},
                   {{"PATH", path}, {"FAKE_XDG_LOG", log()}, {"FAKE_XDG_STATUS", status}});
    }
    // The log lies in bin and not in cwd, so filesInCwd() does not count it.
    std::string log() const { return bin / "log"; }
    TempDir bin;
};

TEST_F(Opening, PassesThePathAsOneArgumentWithoutAShell)
{
    // A shell would split this name at the space and run the two touch commands, which would leave
    // pwned and pwned2 in cwd.
    const std::string report = cwd / "a \"b$(touch pwned)`touch pwned2`';x.xhtml";
    // bin comes first in PATH so that the fake is found before an installed xdg-open.
    auto r = open(report, "0", bin.path() + ":/usr/bin:/bin");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile(log()), report + "\n");
    EXPECT_TRUE(vorn::checker_test::fileExists(report));
    EXPECT_FALSE(vorn::checker_test::fileExists(cwd / "pwned"));
    EXPECT_FALSE(vorn::checker_test::fileExists(cwd / "pwned2"));
}

TEST_F(Opening, NoArgumentsRunAllChecksAndOpenTheDefaultReport)
{
    // open() does not fit here, because it adds -E and --output.
    auto r = run({}, {{"PATH", bin.path() + ":/usr/bin:/bin"}, {"FAKE_XDG_LOG", log()}, {"FAKE_XDG_STATUS", "0"}});
    ASSERT_EQ(r.status, 0) << r.err;
    auto files = filesInCwd();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(r.out, "Report written to " + files[0] + "\n");
    EXPECT_EQ(readFile(log()), files[0] + "\n") << "the viewer gets the path as announced";
    // The announced name is relative to the child's working directory, so it has to be joined with
    // cwd before this process can read it.
    EXPECT_EQ(examinations(cwd / files[0]),
              (std::vector<std::string>{"qov", "header", "gl", "environment", "gles-and-egl"}));
}

TEST_F(Opening, FailureOfTheViewerIsTheExitStatus)
{
    // The viewer's status is passed through unchanged, so "3" makes the checker exit with 3. The
    // report is announced in each case, also when the viewer fails.
    for (const char* status : {"0", "1", "3", "4"}) {
        SCOPED_TRACE(status);
        auto r = open(cwd / "r.xhtml", status, bin.path() + ":/usr/bin:/bin");
        EXPECT_EQ(r.status, std::stoi(status));
        EXPECT_NE(r.out.find("Report written to"), std::string::npos);
    }
}

TEST_F(Opening, MissingViewer)
{
    // PATH names only an empty directory, so no xdg-open can be found.
    TempDir empty;
    auto r = open(cwd / "r.xhtml", "0", empty.path());
    EXPECT_EQ(r.status, 127);
    EXPECT_NE(r.err.find("Could not start xdg-open"), std::string::npos) << r.err;
}

TEST_F(VornChecker, UnwritableReport)
{
    // Nothing creates missing-dir, so the report cannot be opened for writing. With -n no viewer
    // runs, so the nonzero status can only come from the checker itself.
    auto r = run({"-E", "-n", "--output=" + (cwd / "missing-dir/r.xhtml")});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.err.find("Could not write the report to " + (cwd / "missing-dir/r.xhtml")), std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("Report written"), std::string::npos);
}

TEST_F(VornChecker, UnsafeEnvironmentValuesGiveAWellFormedReport)
{
    const std::string report = cwd / "r.xhtml";
    // Mixes control characters, bytes that are not valid UTF-8, markup, an entity, the end marker
    // of a CDATA section, and a UTF-8 lead byte whose continuation byte is missing because ":"
    // follows.
    const std::string value = std::string("\x01\x1b[1mbold\xff\xfe<b>&amp;</b>]]>\xC3") + ":/ok";
    auto r = run({"-E", "-n", "--output=" + report}, {{"VORN_EMULATOR_COMPILER_MANAGER_PATH", value}});
    ASSERT_EQ(r.status, 0) << r.err;
    tinyxml2::XMLDocument parsed;
    EXPECT_EQ(parsed.LoadFile(report.c_str()), tinyxml2::XML_SUCCESS);
    // tinyxml2 is not a validating parser, so xmllint gives the stricter verdict where it is
    // installed. --nonet forbids fetching the DTD, which therefore has to come from the local
    // catalog.
    if (vorn::checker_test::fileExists("/usr/bin/xmllint")) {
        auto lint = vorn::checker_test::runProgram({"/usr/bin/xmllint", "--noout", "--nonet", "--valid", report},
                                                   {{"XML_CATALOG_FILES", "/etc/xml/catalog"}});
        EXPECT_EQ(lint.status, 0) << lint.err;
    }
    // The value must read back literally, so its "&amp;" appears in the file as "&amp;amp;".
    EXPECT_NE(readFile(report).find("&lt;b&gt;&amp;amp;&lt;/b&gt;"), std::string::npos);
}

} // namespace
