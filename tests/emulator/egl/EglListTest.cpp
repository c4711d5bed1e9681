// The EGL function list and the entry frame generated from it: the
// generator refuses a list that drifted, and the wrappers keep their layout.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

// Runs the real generator script on whole or altered copies of the function list and judges its
// exit status, messages and generated source. Each run works in a temporary directory of its own,
// so the list in the source tree is only read. One suite changes a single row and expects a given
// complaint; the last test follows the unchanged list row by row and checks where the log
// statements land in the output.
std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A status of -1 means that the generator couldn't be started; otherwise it is the script's exit
// code. The output holds both normal and error text.
struct GeneratorRun {
    int status;
    std::string output;
    std::string source; // egl_proxy.cpp when generated
};

GeneratorRun generate(const std::string& listText)
{
    // A writable array, not a pointer to a literal, because mkdtemp writes the chosen name over
    // the X characters.
    char dir[] = "/tmp/vorn-egl-gen-XXXXXX";
    if (!mkdtemp(dir))
        return {-1, "mkdtemp failed", ""};
    const std::string d(dir);
    // The stream is a temporary that is closed at the end of this statement, so the text is on
    // disk before the generator starts.
    std::ofstream(d + "/egl.list") << listText;
    const std::string cmd = std::string(VORN_PYTHON) + " " + VORN_GEN_SCRIPT + " --family egl_proxy --lists " + d +
                            " --outdir " + d + "/out 2>&1";
    GeneratorRun run{0, "", ""};
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512];
    // Reads until the generator closes its output, and only then calls pclose. Stopping earlier
    // could leave the script failing on a broken pipe.
    while (p && fgets(buf, sizeof buf, p))
        run.output += buf;
    run.status = p ? WEXITSTATUS(pclose(p)) : -1;
    // Has to come before the directory is removed. If nothing was generated, readFile returns an
    // empty string.
    run.source = readFile(d + "/out/egl_proxy.cpp");
    std::system(("rm -rf " + d).c_str());
    return run;
}

std::string replaceLine(std::string text, const std::string& from, const std::string& to)
{
    // The newlines on both sides force a match of a whole row and not of part of a longer one. A
    // row on the very first line can't be found, as no newline precedes it.
    const std::string key = "\n" + from + "\n";
    const auto at = text.find(key);
    if (at == std::string::npos)
        return "row not found: " + from;
    // Keeps the newline before the row and replaces the row with its own newline. Removing "b"
    // from "a\nb\nc\n" finds the key at 1 and erases 2 characters from 2, which leaves "a\nc\n"
    // with no blank line.
    return text.replace(at + 1, from.size() + 1, to.empty() ? "" : to + "\n");
}

struct ListCase {
    const char* name;
    const char* row;         // a row as checked in; null: the list unchanged
    const char* replacement; // empty: the row removed
    const char* complaint;   // expected in the generator's message; null: accepted
    friend void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }
};

class EglListCheck : public ::testing::TestWithParam<ListCase> {};

TEST_P(EglListCheck, AcceptsOnlyTheStatedShape)
{
    const ListCase& c = GetParam();
    std::string list = readFile(VORN_EGL_LIST);
    ASSERT_FALSE(list.empty());
    if (c.row)
        list = replaceLine(list, c.row, c.replacement);
    const GeneratorRun run = generate(list);
    if (!c.complaint) {
        EXPECT_EQ(0, run.status) << run.output;
    } else {
        // Failing isn't enough: the message must also name the expected cause, so that a run that
        // breaks for some other reason doesn't pass.
        EXPECT_NE(0, run.status);
        EXPECT_NE(std::string::npos, run.output.find(c.complaint)) << run.output;
    }
}

// The full list has 44 guarded functions, so removing one or turning it into an image row both
// give the count 43. The duplicate row replaces another one and keeps the count at 44, so only the
// check for repeated names can catch it.
const ListCase LIST_CASES[] = {
    {"AsCheckedIn", nullptr, nullptr, nullptr},
    {"RowRemoved", "eglWaitNative guarded", "", "43 guarded functions"},
    {"UnknownFunction", "eglWaitGL guarded", "eglWaitForever guarded", "no prototype"},
    {"Duplicate", "eglWaitGL guarded", "eglWaitClient guarded", "listed twice"},
    {"UnknownKind", "eglWaitGL guarded", "eglWaitGL proxied", "guarded|image"},
    {"ImageAmongGuarded", "eglQuerySurface guarded", "eglQuerySurface image", "43 guarded functions"},
};

INSTANTIATE_TEST_SUITE_P(Lists, EglListCheck, ::testing::ValuesIn(LIST_CASES),
                         [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// The wrapper at position n logs its two records on lines 27 + 17n and
// 30 + 17n of "build/emulator/gen/generated/egl_proxy".
TEST(EglEntryFrameLayout, LogStatementsSitOnTheirLines)
{
    const GeneratorRun run = generate(readFile(VORN_EGL_LIST));
    ASSERT_EQ(0, run.status) << run.output;
    std::vector<std::string> lines;
    std::istringstream in(run.source);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ("#line 1 \"build/emulator/gen/generated/egl_proxy\"", lines[0]);
    // Physical line k + 1 of the file is line k after the directive.
    auto logical = [&](size_t n) { return n < lines.size() ? lines[n] : std::string(); };
    std::istringstream list(readFile(VORN_EGL_LIST));
    // Counts guarded rows only, from 0, because image rows don't take part in the spacing of 17
    // lines.
    size_t n = 0;
    for (std::string row; std::getline(list, row);) {
        // Cuts off a trailing comment. Without a '#' find gives npos, and substr then keeps the
        // whole row. Blank rows fail the extraction below and are skipped.
        std::istringstream fields(row.substr(0, row.find('#')));
        std::string name, kind;
        if (!(fields >> name >> kind) || kind != "guarded")
            continue;
        SCOPED_TRACE(name);
        EXPECT_NE(std::string::npos,
                  logical(27 + 17 * n).find("\"Exception thrown in egl::IApi::" + name + " -> %s\""));
        EXPECT_NE(std::string::npos,
                  logical(30 + 17 * n).find("\"Exception of unexpected type thrown in egl::IApi::" + name));
        ++n;
    }
    // Makes sure the loop really saw every guarded function; with an unreadable list it would
    // check nothing and still pass.
    EXPECT_EQ(44u, n);
}

} // namespace
