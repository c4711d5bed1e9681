/*
 * Builds package directories in temporary roots and pins the results the header check gives when a
 * package's EGL and GLES headers differ from a reference include directory. The fixture tests
 * start from copies of the installed headers, so a result can come only from the edit a test
 * makes; the plain tests use an empty root or short headers written by hand. Trees must be
 * complete before run is called, because run creates the check, executes it and hands back its
 * results in one step. Messages are compared as whole strings, so paths, blanks and result order
 * are part of what is fixed here.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CheckerTestSupport.h"
#include "checker/checks/header_check.h"
#include "Skip.h"

namespace {

using check::CheckResults;
using vorn::checker_test::copyTree;
using vorn::checker_test::readFile;
using vorn::checker_test::TempDir;
using vorn::checker_test::writeFile;

const char* const HEADERS[] = {"EGL/egl.h", "GLES2/gl2.h", "GLES3/gl3.h", "GLES3/gl31.h"};

// One absent header is enough to return false, because the fixture tests expect an unedited copy
// to give no result at all.
bool haveSystemHeaders()
{
    for (const char* header : HEADERS)
        if (!vorn::checker_test::fileExists(std::string("/usr/include/") + header))
            return false;
    return true;
}

// A package root whose include directory copies the system's headers.
void copySystemHeaders(const std::string& root)
{
    // KHR is copied too, although haveSystemHeaders does not ask for it. A directory that does not
    // exist is passed over.
    for (const char* dir : {"EGL", "GLES2", "GLES3", "KHR"})
        if (vorn::checker_test::fileExists(std::string("/usr/include/") + dir))
            copyTree(std::string("/usr/include/") + dir, root + "/include/" + dir);
}

// Changes the first occurrence only. If the text is not found, the assertion leaves this helper
// with the file unwritten, but the calling test goes on.
void replaceIn(const std::string& path, const std::string& from, const std::string& to)
{
    std::string text = readFile(path);
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    writeFile(path, text);
}

// Returns the results by value, so they outlive the local check. The name is tested here once for
// all callers.
std::vector<CheckResults::Result> run(const std::string& root, const std::string& systemInclude = "/usr/include")
{
    check::HeaderCheck headerCheck;
    headerCheck.setSystemIncludeDirectory(systemInclude);
    headerCheck.execute(root);
    EXPECT_EQ(headerCheck.getCheckResults()->getName(), "header");
    return headerCheck.getCheckResults()->getResults();
}

class HeaderCheckOnSystemHeaders : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!haveSystemHeaders())
            VORN_SKIP_OR_FAIL("EGL and GLES headers are not installed");
        copySystemHeaders(root.path());
    }
    TempDir root;
};

TEST_F(HeaderCheckOnSystemHeaders, IdenticalCopiesGiveNoResult)
{
    EXPECT_TRUE(run(root.path()).empty());
}

TEST_F(HeaderCheckOnSystemHeaders, ChangedDefinitionGivesOneWarning)
{
    const std::string package = root / "include/GLES2/gl2.h";
    // The searched text must match the installed header blank for blank. The replacement has other
    // spacing, which is harmless because the message shows just the values, 2 and 1.
    replaceIn(package, "#define GL_TRUE                           1", "#define GL_TRUE 2");
    auto results = run(root.path());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].type, CheckResults::WARN);
    EXPECT_EQ(results[0].message,
              "define: GL_TRUE = 2 in " + package + " but = 1 in /usr/include/GLES2/gl2.h");
    EXPECT_EQ(results[0].resolution, "");
}

TEST_F(HeaderCheckOnSystemHeaders, ExtraDeclarationInPackage)
{
    const std::string package = root / "include/GLES3/gl31.h";
    // The leading newline keeps the new declaration off the header's last line, should that line
    // have no end of its own.
    writeFile(package, readFile(package) + "\nGL_APICALL void GL_APIENTRY glVornExtra (GLenum mode);\n");
    auto results = run(root.path());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].type, CheckResults::INFO);
    EXPECT_EQ(results[0].message, "symbol: glVornExtra is in " + package + " but not in /usr/include/GLES3/gl31.h");
}

TEST_F(HeaderCheckOnSystemHeaders, MissingPackageHeaderIsComparedWithItself)
{
    // With the package's copy gone, the system's egl.h stands on both sides, so there is no result
    // for each name the deleted file declared.
    std::remove((root / "include/EGL/egl.h").c_str());
    EXPECT_TRUE(run(root.path()).empty());
}

TEST(HeaderCheck, RootWithoutIncludeDirectoryGivesNoResult)
{
    TempDir root;
    EXPECT_TRUE(run(root.path()).empty());
}

// With a private system directory the messages of every map can be seen.
TEST(HeaderCheck, MessagesAndTheirOrder)
{
    TempDir root, system;
    // The last letter tells the side: P is in the package, S in the system, and TD and sd are in
    // both with different types. SAME is equal on both sides and must give nothing.
    writeFile(root / "include/EGL/egl.h",
              "#define ONLY_P 1\n#define SAME 1\n#define EMPTY_P\n#define DIFF 1\n"
              "typedef int TP;\ntypedef int TD;\n"
              "int sp (void);\nint sd (void);\n");
    writeFile(system / "EGL/egl.h",
              "#define ONLY_S 2\n#define SAME 1\n#define EMPTY_P 1\n#define DIFF 2\n"
              "typedef int TS;\ntypedef long TD;\n"
              "int ss (void);\nlong sd (void);\n");
    // G is equal and H is missing from the package, so this pair adds exactly one result, placed
    // after those of egl.h.
    writeFile(root / "include/GLES2/gl2.h", "#define G 1\n");
    writeFile(system / "GLES2/gl2.h", "#define G 1\n#define H 1\n");
    // Not in the system directory: skipped.
    writeFile(root / "include/GLES3/gl3.h", "#define PACKAGE_ONLY_HEADER 1\n");

    const std::string p = root / "include/EGL/egl.h", s = system / "EGL/egl.h";
    const std::string p2 = root / "include/GLES2/gl2.h", s2 = system / "GLES2/gl2.h";
    // Within a header the order is defines, types, symbols, with names ascending in each kind.
    // Differing values are warnings, while names found on one side are information. The double
    // blank after "EMPTY_P =" comes from the empty value.
    const std::vector<std::pair<CheckResults::Type, std::string>> expected = {
        {CheckResults::WARN, "define: DIFF = 1 in " + p + " but = 2 in " + s},
        {CheckResults::WARN, "define: EMPTY_P =  in " + p + " but = 1 in " + s},
        {CheckResults::INFO, "define: ONLY_P = 1 is in " + p + " but not in " + s},
        {CheckResults::INFO, "define: ONLY_S = 2 is in " + s + " but not in " + p},
        {CheckResults::WARN, "type: TD = int in " + p + " but  = long in " + s},
        {CheckResults::INFO, "type: TP = int is in " + p + " but not in " + s},
        {CheckResults::INFO, "type: TS = int is in " + s + " but not in " + p},
        {CheckResults::WARN, "symbol: sd has type int ( void ) in " + p + " but long ( void ) in " + s},
        {CheckResults::INFO, "symbol: sp is in " + p + " but not in " + s},
        {CheckResults::INFO, "symbol: ss is in " + s + " but not in " + p},
        {CheckResults::INFO, "define: H = 1 is in " + s2 + " but not in " + p2},
    };
    auto results = run(root.path(), system.path());
    // A wrong count must end the test here, since the loop indexes both lists by the same number.
    ASSERT_EQ(results.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results[i].type, expected[i].first);
        EXPECT_EQ(results[i].message, expected[i].second);
        EXPECT_EQ(results[i].resolution, "");
    }
}

} // namespace
