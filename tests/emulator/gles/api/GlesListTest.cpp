// The list of OpenGL ES entry points and the frame generated from it: the
// generator refuses lists that drifted from the registry or from their
// stated shape.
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

struct ListCase {
    const char* name;
    const char* file;        // list file changed
    const char* row;         // a row as checked in; null: nothing changed
    const char* replacement; // empty: the row removed
    const char* complaint;   // expected in the generator's message; null: accepted
    friend void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }
};

std::string replaceRow(std::string text, const std::string& from, const std::string& to)
{
    const std::string key = "\n" + from + "\n";
    const auto at = text.find(key);
    if (at == std::string::npos)
        return "row not found: " + from;
    return text.replace(at + 1, from.size() + 1, to.empty() ? "" : to + "\n");
}

class GlesListCheck : public ::testing::TestWithParam<ListCase> {};

TEST_P(GlesListCheck, AcceptsOnlyTheStatedShape)
{
    const ListCase& c = GetParam();
    char dir[] = "/tmp/vorn-gles-gen-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    const std::string d(dir);
    for (const char* f : {"gles.list", "gles_declarations.list", "gles_handwritten.list", "egl.list"}) {
        std::string text = readFile(std::string(VORN_GEN_LISTS) + "/" + f);
        ASSERT_FALSE(text.empty()) << f;
        if (c.row && std::string(f) == c.file)
            text = replaceRow(text, c.row, c.replacement);
        std::ofstream(d + "/" + f) << text;
    }
    for (const char* family : {"gles3x_proxy", "clientlib_glesv2"}) {
        SCOPED_TRACE(family);
        const std::string cmd = std::string(VORN_PYTHON) + " " + VORN_GEN_SCRIPT + " --family " + family +
                                " --lists " + d + " --outdir " + d + "/out 2>&1";
        std::string output;
        FILE* p = popen(cmd.c_str(), "r");
        char buf[512];
        while (p && fgets(buf, sizeof buf, p))
            output += buf;
        const int status = p ? WEXITSTATUS(pclose(p)) : -1;
        if (!c.complaint) {
            EXPECT_EQ(0, status) << output;
        } else {
            EXPECT_NE(0, status);
            EXPECT_NE(std::string::npos, output.find(c.complaint)) << output;
        }
    }
    std::system(("rm -rf " + d).c_str());
}

const ListCase LIST_CASES[] = {
    {"AsCheckedIn", "gles.list", nullptr, nullptr, nullptr},
    {"RowRemoved", "gles.list", "glClear 20 0", "", "554 entry points"},
    {"VersionAgainstRegistry", "gles.list", "glClear 20 0", "glClear 30 0", "the registry puts glClear in ES 20"},
    {"SuffixedFunctionGated", "gles.list", "glMapBufferOES ext 0 alias=glMapBuffer",
     "glMapBufferOES 20 0 alias=glMapBuffer", "a vendor suffix and 'ext' go together"},
    {"Duplicate", "gles.list", "glClear 20 0", "glDrawArrays 20 0", "listed twice"},
    {"FailureValueOfVoid", "gles.list", "glClear 20 0", "glClear 20 -1", "a void function has no failure value"},
    {"UnknownFailureValue", "gles.list", "glUnmapBuffer 30 GL_TRUE", "glUnmapBuffer 30 7", "unknown failure value"},
    {"ForwardToNothing", "gles.list", "glBlendBarrier 32 0 forward=glBlendBarrierKHR",
     "glBlendBarrier 32 0 forward=glBlendBarrierNV", "no plain entry point"},
    {"StubDropped", "gles.list", "glGenFencesNV ext 0 stub=GL_NV_fence", "glGenFencesNV ext 0", "123 stubs"},
    {"UnknownTag", "gles.list", "glClear 20 0", "glClear 20 0 fast", "unknown tag"},
    {"DeclarationMissing", "gles_declarations.list",
     "glMultiDrawElementsBaseVertexOES | void | GLenum mode | const GLsizei* count | GLenum type | const void* const* "
     "indices | GLsizei primcount | const GLint* basevertex",
     "", "glMultiDrawElementsBaseVertexOES has no declaration"},
};

INSTANTIATE_TEST_SUITE_P(Lists, GlesListCheck, ::testing::ValuesIn(LIST_CASES),
                         [](const ::testing::TestParamInfo<ListCase>& info) { return std::string(info.param.name); });

// The hand-written list only names plain entry points of gles.list.
TEST(GlesHandwrittenList, RefusesUnknownNamesAndForwarders)
{
    const struct {
        const char* row;
        const char* complaint;
    } cases[] = {{"glDrawArraysFast", "is no entry point"}, {"glBlendBarrier", "is a generated forwarder"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        char dir[] = "/tmp/vorn-gles-gen-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(dir));
        const std::string d(dir);
        for (const char* f : {"gles.list", "gles_declarations.list", "gles_handwritten.list", "egl.list"}) {
            std::string text = readFile(std::string(VORN_GEN_LISTS) + "/" + f);
            if (std::string(f) == "gles_handwritten.list")
                text += std::string(c.row) + "\n";
            std::ofstream(d + "/" + f) << text;
        }
        const std::string cmd = std::string(VORN_PYTHON) + " " + VORN_GEN_SCRIPT +
                                " --family gles3x_proxy --lists " + d + " --outdir " + d + "/out 2>&1";
        std::string output;
        FILE* p = popen(cmd.c_str(), "r");
        char buf[512];
        while (p && fgets(buf, sizeof buf, p))
            output += buf;
        EXPECT_NE(0, p ? WEXITSTATUS(pclose(p)) : -1);
        EXPECT_NE(std::string::npos, output.find(c.complaint)) << output;
        std::system(("rm -rf " + d).c_str());
    }
}

} // namespace
