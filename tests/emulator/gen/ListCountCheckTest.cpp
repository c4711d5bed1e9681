// The generator refuses a desktop GL list that no longer reproduces the
// stated shape of the interface, which fails the build.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Exit code of the generator with its stdout and stderr merged; status is -1 if the temporary
// directory or the pipe could not be made.
struct GeneratorRun {
    int status;
    std::string output;
};

GeneratorRun generate(const std::string& family, const std::string& listText)
{
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/vorn-gen-XXXXXX";
    if (!mkdtemp(dir))
        return {-1, "mkdtemp failed"};
    const std::string d(dir);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // list before the generator reads it.
    std::ofstream(d + "/gl_desktop.list") << listText;
    const std::string cmd = std::string(VORN_PYTHON) + " " + VORN_GEN_SCRIPT + " --family " + family + " --lists " + d +
                            " --outdir " + d + "/out 2>&1";
    GeneratorRun run{0, ""};
    FILE* p = popen(cmd.c_str(), "r");
    char buf[512];
    while (p && fgets(buf, sizeof buf, p))
        run.output += buf;
    // Output is read to its end before pclose waits for the child, so the generator cannot block
    // on a full pipe.
    run.status = p ? WEXITSTATUS(pclose(p)) : -1;
    std::system(("rm -rf " + d).c_str());
    return run;
}

// The newlines on both sides of the key make it match whole rows only: "glScissor 1.0" does not
// match a row that goes on after the version. The row therefore needs a line before it and a
// newline after it. If it is missing, the returned text is no list at all, so a stale row is not
// mistaken for an accepted one.
std::string replaceLine(std::string text, const std::string& from, const std::string& to)
{
    const std::string key = "\n" + from + "\n";
    const auto at = text.find(key);
    if (at == std::string::npos)
        return "row not found: " + from;
    // Skips the leading newline and replaces the row together with its trailing one. For "glEnd
    // 1.0", 9 characters, 10 are replaced. An empty replacement thus removes the line and leaves
    // no blank one.
    return text.replace(at + 1, from.size() + 1, to.empty() ? "" : to + "\n");
}

struct Case {
    const char* name;
    const char* family;
    const char* row;         // a row of the list as checked in
    const char* replacement; // empty: row removed
    const char* complaint;   // expected in the generator's message; null: accepted
};

class ListCountCheck : public ::testing::TestWithParam<Case> {};

TEST_P(ListCountCheck, AcceptsOnlyAListWithTheStatedShape)
{
    const Case& c = GetParam();
    std::string list = readFile(std::string(VORN_GEN_LISTS) + "/gl_desktop.list");
    ASSERT_FALSE(list.empty());
    // A null row leaves the list as checked in.
    if (c.row)
        list = replaceLine(list, c.row, c.replacement);
    const GeneratorRun run = generate(c.family, list);
    if (!c.complaint) {
        EXPECT_EQ(0, run.status) << run.output;
    } else {
        EXPECT_NE(0, run.status);
        // A nonzero status alone could come from an unrelated failure, so the message must name
        // the expected reason.
        EXPECT_NE(std::string::npos, run.output.find(c.complaint)) << run.output;
    }
}

// Only RowRemoved changes the number of rows, leaving 1166. The other altered cases swap one row
// for another, so the total still fits and a different check has to catch them: moving glScissor
// from 1.0 to 1.1, for example, shifts one function between two versions.
INSTANTIATE_TEST_SUITE_P(
    Lists, ListCountCheck,
    ::testing::Values(
        Case{"NativeAsCheckedIn", "gl_native_proxy", nullptr, nullptr, nullptr},
        Case{"ErrorAsCheckedIn", "gl_error_proxy", nullptr, nullptr, nullptr},
        Case{"RowRemoved", "gl_native_proxy", "glDepthRangef 4.1 GL_ARB_ES2_compatibility", "",
             "the list has 1166 functions"},
        Case{"VersionChanged", "gl_native_proxy", "glScissor 1.0", "glScissor 1.1", "per-version"},
        Case{"ExtensionDropped", "gl_native_proxy", "glTexStorage2D 4.2 GL_ARB_texture_storage", "glTexStorage2D 4.2",
             "requirement kind"},
        Case{"FunctionSwappedForOtherTypes", "gl_error_proxy", "glVertex2s 1.0", "glVertex2bOES 1.0",
             "parameter type"},
        Case{"ReturnTypeDrift", "gl_error_proxy", "glIsBuffer 1.5", "glBindVertexArrayAPPLE 1.5", "return type"},
        Case{"Duplicate", "gl_native_proxy", "glIsBuffer 1.5", "glBindBuffer 1.5", "listed twice"},
        Case{"UnknownFunction", "gl_error_proxy", "glEnd 1.0", "glEndNotAFunction 1.0", "not in the GL registry"},
        Case{"UnknownExtension", "gl_native_proxy", "glBlendBarrierNV GL_NV_blend_equation_advanced",
             "glBlendBarrierNV GL_NV_other", "not a known extension"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
