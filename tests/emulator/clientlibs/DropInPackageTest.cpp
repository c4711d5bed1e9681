// The package installed into a fresh prefix and used as a user would: only
// LD_LIBRARY_PATH names it, and the compiler-manager variable is unset, set
// to a directory without compilers, or set to one of its own.
#include "XDisplay.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// The status is the exit code, or -1 if the command did not start or was ended by a signal.
struct Outcome {
    int status = -1;
    std::string output;
};

// The redirection is appended to the text, so in a chain joined by && it applies to the last
// command only. In runInstalled that is the installed program.
Outcome shell(const std::string& command)
{
    Outcome run;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    std::array<char, 512> chunk{};
    while (pipe && fgets(chunk.data(), int(chunk.size()), pipe)) {
        run.output += chunk.data();
    }
    const int status = pipe ? pclose(pipe) : -1;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// True for a file of any kind, directories included; a dangling symbolic link counts as absent.
bool exists(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0;
}

// Installs the package once for the whole suite. The tests share that prefix, while the working
// directory below it is recreated for each program run.
class DropInPackage : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The process id keeps test processes running at the same time out of each other's prefix.
        prefix = ::testing::TempDir() + "vorn-drop-in-" + std::to_string(getpid());
        std::string failures;
        // The install scripts of the emulator, the sample and the checker.
        std::istringstream scripts(VORN_INSTALL_SCRIPTS);
        // The scripts come as one string split at whitespace, so their paths must contain none. A
        // failing script does not stop the others.
        for (std::string script; scripts >> script;) {
            const Outcome run = shell("cmake -DCMAKE_INSTALL_PREFIX=" + prefix + " -P " + script);
            if (run.status != 0) {
                failures += run.output;
            }
        }
        // Only recorded here; SetUp asserts on it, so each test fails with the installers' output.
        installError = failures;
    }
    static void TearDownTestSuite() { shell("rm -rf " + prefix); }

    void SetUp() override
    {
        ASSERT_TRUE(installError.empty()) << installError;
        ASSERT_FALSE(vorn::test::ensureXDisplay().empty());
    }

    // Runs an installed program from an empty working directory with the
    // package's library directory as LD_LIBRARY_PATH and the compiler-manager
    // variable as given (unset when empty).
    Outcome runInstalled(const std::string& arguments, const std::string& compilerManagerPath)
    {
        const std::string work = prefix + "/work";
        // Removes what an earlier run left. Without this, the cube.png of one case would still be
        // found in the next.
        shell("rm -rf " + work + " && mkdir -p " + work);
        // The variable is first removed from the inherited environment, so a setting on the
        // developer's machine cannot change the result.
        std::string environment = "env -u VORN_EMULATOR_COMPILER_MANAGER_PATH LD_LIBRARY_PATH=" + libDir();
        if (!compilerManagerPath.empty()) {
            environment += " VORN_EMULATOR_COMPILER_MANAGER_PATH=" + compilerManagerPath;
        }
        // The arguments start with the program's name, which is appended to the bin directory.
        // Relative output files land in the working directory.
        return shell("cd " + work + " && " + environment + " " + prefix + "/bin/" + arguments);
    }

    static std::string libDir() { return prefix + "/lib/vorn-opengl-es-emulator"; }

    // Static because GoogleTest creates a new fixture object for each test, while the installation
    // outlives them.
    static std::string prefix;
    static std::string installError;
};

std::string DropInPackage::prefix;
std::string DropInPackage::installError;

TEST_F(DropInPackage, CompilerLibraryLiesBesideTheEmulatorLibrary)
{
    EXPECT_TRUE(exists(libDir() + "/libVornEmulator.so"));
    EXPECT_TRUE(exists(libDir() + "/openglessl/" VORN_COMPILER_LIBRARY_NAME));
}

TEST_F(DropInPackage, CubeDrawsWithTheCompilerItFinds)
{
    // Has the openglessl directory but no library in it. This is what separates the third case
    // from the second, whose directory lacks openglessl and falls back to the package's compiler.
    const std::string empty = prefix + "/empty-compiler-manager";
    shell("mkdir -p " + empty + "/openglessl");
    const struct {
        const char* what;
        std::string variable;
        bool draws;
    } cases[] = {
        {"variable unset: the package's own compiler", "", true},
        {"variable naming a directory without openglessl: the package's own", prefix + "/work", true},
        {"variable naming a compiler-manager directory without compilers: that one", empty, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome run = runInstalled("vorn-cube --png cube.png", c.variable);
        // Exit code, message and picture must all agree with the expected outcome, so the failing
        // case must also name its reason and leave no picture.
        EXPECT_EQ(run.status == 0, c.draws) << run.output;
        EXPECT_EQ(run.output.find("no shader compiler is available") == std::string::npos, c.draws) << run.output;
        EXPECT_EQ(exists(prefix + "/work/cube.png"), c.draws);
    }
}

TEST_F(DropInPackage, CheckerReportsTheCompilerWithoutSettings)
{
    // The empty second argument leaves the compiler-manager variable unset.
    const Outcome run = runInstalled("vorn-checker -m -n --output=report.xhtml", "");
    ASSERT_EQ(run.status, 0) << run.output;
    std::ifstream report(prefix + "/work/report.xhtml");
    std::stringstream text;
    text << report.rdbuf();
    // If the report was not written the text is empty and this check fails, whereas the one below
    // would pass on empty text.
    EXPECT_NE(text.str().find("Shader compiler found: Vorn Compiler Manager v"), std::string::npos) << text.str();
    EXPECT_EQ(text.str().find("No Vorn shader compiler found"), std::string::npos);
}

} // namespace
