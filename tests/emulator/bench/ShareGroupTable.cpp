// Iterations a second of threads with a context each, in share groups,
// through the package's client libraries against the system's native ones:
// vorn_threads_share_groups run on each side (LD_LIBRARY_PATH) in short
// rounds, native and package back to back in every round (which goes first
// alternates), so that both sides of a round see the same machine. A
// round's ratio is its package rate over its native rate; the table gives
// the median of each side, the median ratio and the range of the ratios,
// and the same for the worker threads' processor time per iteration (native
// over package, so that above 1 is faster too), which waits for the
// machine's other work move less.
// The rate of the native side alone moves by half between runs on a busy
// machine, which a best-of or a ratio of separate runs cannot tell from a
// change in the package.
// A third side in every round runs the native driver with the program's
// --serialize: the calls that the package makes while holding its share
// group's lock are made under a lock of the group. Its rate over the native
// one is the ceiling that the locking alone leaves the package, with none of
// the package's own work; the last column is the package's rate over it.
// Run by hand; not a test.
//   vorn_bench_share_groups [--package DIR[:DIR]] [--rounds N] [--seconds S]
//                           [--row K] [--profile]
// --profile runs the package side alone on the measuring copy of the library
// (configured with -DVORN_SECTION_PROFILE_LIBRARY=ON) and prints, per row,
// how long each code that takes a critical section waits for it and holds
// it, per iteration of the stress program.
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
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Run {
    double rate = -1;
    long iterations = 0;
    // Worker processor time per iteration, microseconds.
    double cpu = -1;
    std::string library;
    bool passed = false;
    // What a failed run said and how it ended, for the report, with the
    // last lines it wrote to its standard error (an abort in a library
    // leaves its reason there only).
    std::vector<std::string> said;
    std::vector<std::string> complained;
    int status = 0;
};

// The last `keep` lines of a file.
std::vector<std::string> lastLines(const std::string& path, size_t keep)
{
    std::vector<std::string> lines;
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return lines;
    char line[4096];
    while (std::fgets(line, sizeof line, file)) {
        lines.push_back(line);
        if (lines.size() > keep)
            lines.erase(lines.begin());
    }
    std::fclose(file);
    return lines;
}

// One run of the stress program on one side; "" runs it on the system's
// libraries.
Run runSide(const std::string& program, const std::string& libraryPath, const std::string& arguments)
{
    Run run;
    char errorFile[] = "/tmp/vorn_bench_share_groups.XXXXXX";
    const int errorFd = mkstemp(errorFile);
    if (errorFd < 0)
        return run;
    close(errorFd);
    FILE* output = openSide(program, libraryPath, arguments, errorFile);
    if (!output) {
        unlink(errorFile);
        return run;
    }
    char line[4096];
    while (std::fgets(line, sizeof line, output)) {
        double rate = 0;
        char path[PATH_MAX] = "";
        if (std::sscanf(line, "lib %4095s", path) == 1)
            run.library = path;
        else if (std::sscanf(line, "iterations %ld seconds %*lf rate %lf", &run.iterations, &rate) == 2)
            run.rate = rate;
        else if (std::sscanf(line, "worker cpu %*lf per iteration %lf", &rate) == 1)
            run.cpu = rate;
        else if (std::strncmp(line, "GL ", 3) != 0 && run.said.size() < 12)
            run.said.push_back(line); // not the library's banner
    }
    run.status = pclose(output);
    run.passed = run.status == 0;
    if (!run.passed)
        run.complained = lastLines(errorFile, 12);
    unlink(errorFile);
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
    for (const std::string& line : run.complained)
        std::fprintf(stderr, "  stderr: %s", line.c_str());
}

// What the measuring library wrote, by the function that took the section:
// lines of "<library> <offset> <entries> <waits> <waited ns> <held ns>".
struct Taker {
    long long entries = 0, waits = 0, waitedNs = 0, heldNs = 0;
};

// The outermost function of each offset's inlined frames, by addr2line.
std::map<std::string, std::string> functionsAt(const std::string& library, const std::vector<std::string>& offsets)
{
    std::map<std::string, std::string> names;
    std::string command = "addr2line -a -f -C -i -e '" + library + "'";
    for (const std::string& offset : offsets)
        command += " " + offset;
    FILE* out = popen(command.c_str(), "r");
    if (!out)
        return names;
    char line[8192];
    std::string address;
    bool nameLine = true;
    while (std::fgets(line, sizeof line, out)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        if (text.rfind("0x", 0) == 0) {
            address = text;
            nameLine = true;
            continue;
        }
        if (nameLine)
            names[address] = text; // the last one written is the outermost frame
        nameLine = !nameLine;
    }
    pclose(out);
    return names;
}

void printProfile(const char* path, long iterations)
{
    FILE* in = std::fopen(path, "r");
    if (!in || iterations <= 0) {
        std::printf("(no profile written)\n");
        if (in)
            std::fclose(in);
        return;
    }
    struct Line {
        std::string library, offset;
        Taker counts;
    };
    std::vector<Line> lines;
    char library[PATH_MAX];
    char offset[64];
    Taker t;
    while (std::fscanf(in, "%4095s %63s %lld %lld %lld %lld", library, offset, &t.entries, &t.waits, &t.waitedNs,
                       &t.heldNs) == 6)
        lines.push_back({library, offset, t});
    std::fclose(in);
    std::map<std::string, std::vector<std::string>> offsetsOf;
    for (const Line& line : lines)
        offsetsOf[line.library].push_back(line.offset);
    std::map<std::string, std::map<std::string, std::string>> names;
    for (const auto& entry : offsetsOf)
        names[entry.first] = functionsAt(entry.first, entry.second);
    std::map<std::string, Taker> byFunction;
    for (const Line& line : lines) {
        // addr2line writes addresses zero-padded to 16 digits.
        char padded[64];
        std::snprintf(padded, sizeof padded, "0x%016llx", std::strtoull(line.offset.c_str(), nullptr, 16));
        const auto found = names[line.library].find(padded);
        const std::string name = found == names[line.library].end() ? line.offset : found->second;
        Taker& sum = byFunction[name];
        sum.entries += line.counts.entries;
        sum.waits += line.counts.waits;
        sum.waitedNs += line.counts.waitedNs;
        sum.heldNs += line.counts.heldNs;
    }
    std::vector<std::pair<std::string, Taker>> sorted(byFunction.begin(), byFunction.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const auto& a, const auto& b) { return a.second.heldNs + a.second.waitedNs >
                                                        b.second.heldNs + b.second.waitedNs; });
    Taker total;
    for (const auto& entry : sorted) {
        total.entries += entry.second.entries;
        total.waits += entry.second.waits;
        total.waitedNs += entry.second.waitedNs;
        total.heldNs += entry.second.heldNs;
    }
    std::printf("| taken by | entries/it | waits/it | waited µs/it | held µs/it | held µs/entry |\n"
                "|---|---|---|---|---|---|\n");
    const double n = double(iterations);
    auto row = [n](const std::string& name, const Taker& c) {
        std::printf("| %s | %.2f | %.3f | %.2f | %.2f | %.3f |\n", name.c_str(), c.entries / n, c.waits / n,
                    c.waitedNs / n / 1000.0, c.heldNs / n / 1000.0,
                    c.entries ? c.heldNs / double(c.entries) / 1000.0 : 0.0);
    };
    int shown = 0;
    for (const auto& entry : sorted) {
        if (shown++ == 25)
            break;
        row(entry.first.substr(0, 110), entry.second);
    }
    row("all", total);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string package = VORN_BENCH_PACKAGE_PATH;
    std::string program = VORN_BENCH_STRESS;
    int rounds = 15;
    double seconds = 0.75;
    int onlyRow = -1;
    bool profile = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--package" && hasValue)
            package = argv[++i];
        else if (arg == "--rounds" && hasValue)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--seconds" && hasValue)
            seconds = std::max(0.1, std::atof(argv[++i]));
        else if (arg == "--row" && hasValue)
            onlyRow = std::atoi(argv[++i]);
        else if (arg == "--profile")
            profile = true;
        else {
            std::fprintf(stderr, "usage: %s [--package DIR[:DIR]] [--rounds N] [--seconds S] [--row K] [--profile]\n",
                         argv[0]);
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
    if (profile) {
#ifdef VORN_BENCH_PROFILE_PATH
        package = VORN_BENCH_PROFILE_PATH;
#else
        std::fprintf(stderr, "no measuring library: configure with -DVORN_SECTION_PROFILE_LIBRARY=ON\n");
        return 2;
#endif
    }
    const std::string packageDir = directoryOf(package.substr(0, package.find(':')) + "/libEGL.so.1");
    char secondsText[32];
    std::snprintf(secondsText, sizeof secondsText, " --seconds %g", seconds);
    if (!profile)
        std::printf("| row | native ES (it/s) | through the package (it/s) | ratio, median | ratio, range |"
                    " worker µs/it, native / package | worker time ratio, median | native, serialized (it/s) |"
                    " ceiling: serialized / native | package / ceiling |\n|---|---|---|---|---|---|---|---|---|---|\n");
    int rowIndex = -1;
    for (const Row& row : rows) {
        if (++rowIndex != onlyRow && onlyRow >= 0)
            continue;
        if (profile) {
            char path[] = "/tmp/vorn-section-profile-XXXXXX";
            const int fd = mkstemp(path);
            if (fd < 0)
                return 1;
            close(fd);
            setenv("VORN_SECTION_PROFILE_FILE", path, 1);
            long iterations = 0;
            for (int round = 0; round < rounds; ++round) {
                const Run run = runSide(program, package, std::string(row.arguments) + secondsText);
                if (!run.passed || directoryOf(run.library) != packageDir) {
                    std::fprintf(stderr, "%s: failed or loaded %s\n", row.name, run.library.c_str());
                    reportFailure(run);
                }
                iterations += run.iterations;
            }
            unsetenv("VORN_SECTION_PROFILE_FILE");
            std::printf("\n%s: %ld iterations in %d rounds of %g s\n\n", row.name, iterations, rounds, seconds);
            printProfile(path, iterations);
            unlink(path);
            continue;
        }
        // Sides: 0 native, 1 the package, 2 native with the package's
        // locking (--serialize), the package's ceiling.
        std::vector<double> rates[3], cpus[3], ratios, cpuRatios, ceilings, ofCeiling;
        bool right = true;
        for (int round = 0; round < rounds; ++round) {
            double rate[3] = {0, 0, 0}, cpu[3] = {0, 0, 0};
            for (int k = 0; k < 3; ++k) {
                const int side = (round + k) % 3; // rotate which side goes first
                const std::string arguments = std::string(row.arguments) + secondsText + (side == 2 ? " --serialize" : "");
                const Run run = runSide(program, side == 1 ? package : "", arguments);
                const bool inPackage = directoryOf(run.library) == packageDir;
                if (!run.passed || run.rate <= 0 || inPackage != (side == 1)) {
                    static const char* const names[] = {"native", "package", "serialized native"};
                    std::fprintf(stderr, "%s: %s side failed or loaded %s\n", row.name, names[side],
                                 run.library.c_str());
                    reportFailure(run);
                    right = false;
                }
                rate[side] = run.rate;
                cpu[side] = run.cpu;
                rates[side].push_back(run.rate);
                cpus[side].push_back(run.cpu);
            }
            if (rate[0] > 0 && rate[1] > 0)
                ratios.push_back(rate[1] / rate[0]);
            if (cpu[0] > 0 && cpu[1] > 0)
                cpuRatios.push_back(cpu[0] / cpu[1]);
            if (rate[0] > 0 && rate[2] > 0)
                ceilings.push_back(rate[2] / rate[0]);
            if (rate[1] > 0 && rate[2] > 0)
                ofCeiling.push_back(rate[1] / rate[2]);
        }
        const double low = ratios.empty() ? 0 : *std::min_element(ratios.begin(), ratios.end());
        const double high = ratios.empty() ? 0 : *std::max_element(ratios.begin(), ratios.end());
        std::printf("| %s | %.1f | %.1f | %.3f×%s | %.3f–%.3f | %.0f / %.0f | %.3f× | %.1f | %.3f× | %.3f× |\n",
                    row.name, median(rates[0]), median(rates[1]), median(ratios), right ? "" : " (failures)", low,
                    high, median(cpus[0]), median(cpus[1]), median(cpuRatios), median(rates[2]), median(ceilings),
                    median(ofCeiling));
    }
    if (!profile)
        std::printf("\nmedians of %d rounds of %g s per side, the three sides back to back in each round; serialized:"
                    " the native driver with the calls that the package makes under its share group's lock made"
                    " under a lock of the group\n",
                    rounds, seconds);
    if (keptOpen)
        XCloseDisplay(keptOpen);
    return 0;
}
