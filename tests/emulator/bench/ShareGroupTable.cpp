// Iterations a second of threads with a context each, in share groups,
// through the package's client libraries against the system's native ones:
// vorn_threads_share_groups run in turn on each side (LD_LIBRARY_PATH),
// several rounds, best round of each side. Prints a table with ratios.
// Run by hand; not a test.
//   vorn_bench_share_groups [--package DIR[:DIR]] [--rounds N] [--seconds S]
// Starts a private Xvfb when DISPLAY is unset.
#include "BenchSides.h"
#include "XDisplay.h"

#include <X11/Xlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Run {
    double rate = -1;
    std::string library;
    bool passed = false;
    // What a failed run said and how it ended, for the report.
    std::vector<std::string> said;
    int status = 0;
};

// One run of the stress program on one side; "" runs it on the system's
// libraries.
Run runSide(const std::string& program, const std::string& libraryPath, const std::string& arguments)
{
    Run run;
    FILE* output = openSide(program, libraryPath, arguments);
    if (!output)
        return run;
    char line[4096];
    while (std::fgets(line, sizeof line, output)) {
        double rate = 0;
        char path[PATH_MAX] = "";
        if (std::sscanf(line, "lib %4095s", path) == 1)
            run.library = path;
        else if (std::sscanf(line, "iterations %*ld seconds %*lf rate %lf", &rate) == 1)
            run.rate = rate;
        else if (std::strncmp(line, "GL ", 3) != 0 && run.said.size() < 12)
            run.said.push_back(line); // not the library's banner
    }
    run.status = pclose(output);
    run.passed = run.status == 0;
    return run;
}

void reportFailure(const Run& run)
{
    // A run that passed on the wrong libraries has nothing more to say.
    if (run.passed)
        return;
    if (run.status == -1)
        std::fprintf(stderr, "  could not be waited for\n");
    else if (WIFSIGNALED(run.status))
        std::fprintf(stderr, "  ended by signal %d\n", WTERMSIG(run.status));
    else if (WEXITSTATUS(run.status) > 128) // the shell's report of a signal
        std::fprintf(stderr, "  ended by signal %d\n", WEXITSTATUS(run.status) - 128);
    else
        std::fprintf(stderr, "  exit status %d\n", WEXITSTATUS(run.status));
    for (const std::string& line : run.said)
        std::fprintf(stderr, "  %s", line.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    std::string package = VORN_BENCH_PACKAGE_PATH;
    std::string program = VORN_BENCH_STRESS;
    int rounds = 3;
    double seconds = 3;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--package" && hasValue)
            package = argv[++i];
        else if (arg == "--rounds" && hasValue)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--seconds" && hasValue)
            seconds = std::max(0.1, std::atof(argv[++i]));
        else {
            std::fprintf(stderr, "usage: %s [--package DIR[:DIR]] [--rounds N] [--seconds S]\n", argv[0]);
            return 2;
        }
    }
    if (vorn::test::ensureXDisplay().empty()) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    // Held for the whole table: a server started without -noreset resets
    // when its last client leaves, and the next run's connection would race
    // that reset.
    Display* keptOpen = XOpenDisplay(nullptr);
    struct Row {
        const char* name;
        const char* arguments;
    };
    const Row rows[] = {
        {"8 contexts, 1 share group, ES 3.0", "--threads 8 --groups 1 --es 3"},
        {"8 contexts, 4 share groups of 2, ES 3.0", "--threads 8 --groups 4 --es 3"},
        {"8 contexts, 1 share group, ES 2.0", "--threads 8 --groups 1 --es 2"},
        {"8 contexts, 4 share groups of 2, ES 2.0 and 3.0", "--threads 8 --groups 4 --es mix"},
    };
    const std::string packageDir = directoryOf(package.substr(0, package.find(':')) + "/libEGL.so.1");
    char secondsText[32];
    std::snprintf(secondsText, sizeof secondsText, " --seconds %g", seconds);
    std::printf("| row | native ES (it/s) | through the package (it/s) | ratio |\n|---|---|---|---|\n");
    for (const Row& row : rows) {
        double best[2] = {0, 0};
        bool right = true;
        for (int round = 0; round < rounds; ++round) {
            for (int k = 0; k < 2; ++k) {
                const int side = (round + k) % 2; // alternate which side goes first
                const Run run = runSide(program, side ? package : "", std::string(row.arguments) + secondsText);
                const bool inPackage = directoryOf(run.library) == packageDir;
                if (!run.passed || run.rate < 0 || inPackage != (side == 1)) {
                    std::fprintf(stderr, "%s: %s side failed or loaded %s\n", row.name, side ? "package" : "native",
                                 run.library.c_str());
                    reportFailure(run);
                    right = false;
                }
                best[side] = std::max(best[side], run.rate);
            }
        }
        std::printf("| %s | %.1f | %.1f | %.2f×%s |\n", row.name, best[0], best[1],
                    best[0] > 0 ? best[1] / best[0] : 0.0, right ? "" : " (failures)");
    }
    std::printf("\nbest of %d rounds of %g s per side\n", rounds, seconds);
    if (keptOpen)
        XCloseDisplay(keptOpen);
    return 0;
}
