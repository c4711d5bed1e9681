// The cost of ES calls through the package's client libraries against the
// system's native libEGL/libGLESv2: two worker processes (the same program,
// different LD_LIBRARY_PATH), interleaved rounds, best round of each side.
// Prints a table with ratios. Run by hand; not a test.
//   vorn_bench_es_calls [--package DIR[:DIR]] [--rounds N] [--ms MS] [--rows TEXT]
// --package: where the package's libEGL.so.1/libGLESv2.so.2 are (first DIR),
//   e.g. <prefix>/lib/vorn-opengl-es-emulator; default: this build tree.
// --ms: the target length of one round of one row on the slower side.
// --rows: only rows whose name contains TEXT.
// Starts a private Xvfb when DISPLAY is unset. Rows live in EsCallRows.cpp.
#include "XDisplay.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Parent side of the benchmark: it forks two copies of a worker program, one on the system's
// libraries and one on the package's, and talks to each over a pair of pipes, one text line per
// request or reply. Each worker first reports its library paths, renderer and rows; main refuses
// to measure unless those paths match the intended side and both row lists are equal. It then
// sizes each row with a short trial, runs the timed rounds, and prints the best times and ratios.
// Since requests are answered one at a time, the two workers never run timed loops at once.
struct Worker {
    const char* side = "";
    pid_t pid = -1;
    FILE* toWorker = nullptr;
    FILE* fromWorker = nullptr;
    std::string libEGL, libGLESv2, renderer;
    std::vector<std::string> names, notes; // notes: "ok" or why the row cannot run

    // Returns false at end of file, which is how a dead worker shows up. The line ending that
    // fgets keeps is stripped, because callers compare whole strings such as "ready" and "ok".
    bool readLine(std::string& line)
    {
        char buffer[4096];
        if (!fromWorker || !std::fgets(buffer, sizeof buffer, fromWorker))
            return false;
        line = buffer;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        return true;
    }

    // Starts the worker; libraryPath "" runs it on the system's libraries.
    std::string start(const std::string& program, const std::string& libraryPath)
    {
        // `in` carries the worker's stdin and `out` its stdout. Stderr is left alone, so the
        // worker's diagnostics still reach the terminal and can't be mistaken for replies.
        int in[2], out[2];
        if (pipe(in) || pipe(out))
            return "pipe failed";
        pid = fork();
        if (pid == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            // The child drops the parent's ends. If it kept in[1], it would hold its own stdin
            // open for writing and never see end of file there.
            close(in[1]);
            close(out[0]);
            // A value inherited from the caller's shell must not reach the native side, so the
            // variable is removed, not merely left as it was.
            if (libraryPath.empty())
                unsetenv("LD_LIBRARY_PATH");
            else
                setenv("LD_LIBRARY_PATH", libraryPath.c_str(), 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            std::fprintf(stderr, "cannot run %s: %s\n", program.c_str(), std::strerror(errno));
            // _exit skips the stdio buffers and exit handlers copied from the parent, which would
            // otherwise run a second time here. The closed pipe then ends the parent's read loop
            // below.
            _exit(127);
        }
        // Without closing out[1] here the parent would itself be a writer on that pipe, and
        // readLine would block instead of reporting a worker that died.
        close(in[0]);
        close(out[1]);
        toWorker = fdopen(in[1], "w");
        fromWorker = fdopen(out[0], "r");
        std::string line;
        while (readLine(line)) {
            if (line.rfind("lib ", 0) == 0) {
                // "lib /a/E.so\t/a/G.so" has its tab at index 11, so substr(4, 7) gives "/a/E.so"
                // and the rest after the tab is the second path. "row" lines are cut the same way.
                const size_t tab = line.find('\t');
                libEGL = line.substr(4, tab - 4);
                libGLESv2 = tab == std::string::npos ? "" : line.substr(tab + 1);
            } else if (line.rfind("renderer ", 0) == 0) {
                renderer = line.substr(9);
            } else if (line.rfind("row ", 0) == 0) {
                const size_t tab = line.find('\t');
                names.push_back(line.substr(4, tab - 4));
                notes.push_back(tab == std::string::npos ? "?" : line.substr(tab + 1));
            } else if (line == "ready") {
                return "";
            } else if (line.rfind("fail ", 0) == 0) {
                return line.substr(5);
            }
        }
        return "worker ended before it was ready";
    }

    // ns per iteration, or a negative value when the worker failed.
    double run(int row, long iterations, unsigned* error)
    {
        // The stream to a pipe is fully buffered, so the flush is what sends the request; without
        // it both processes would wait for each other. `row` is an index into the worker's own
        // table.
        std::fprintf(toWorker, "run %d %ld\n", row, iterations);
        std::fflush(toWorker);
        std::string line;
        double ns = -1;
        // Both fields must parse. End of file or a "fail" reply gives fewer than two, and so -1.
        // For "ns 12.500 err 500" the result is 12.5 and *error becomes 0x500, since %x reads hex.
        if (!readLine(line) || std::sscanf(line.c_str(), "ns %lf err %x", &ns, error) != 2)
            return -1;
        return ns;
    }

    // Works on a worker that failed partway through start, as each member is tested before use.
    // The quit request comes before waitpid, which blocks until the process has ended.
    void stop()
    {
        if (toWorker) {
            std::fputs("quit\n", toWorker);
            std::fclose(toWorker);
        }
        if (fromWorker)
            std::fclose(fromWorker);
        if (pid > 0)
            waitpid(pid, nullptr, 0);
    }
};

// Resolves symbolic links first, so that two routes to the same library give the same directory
// string. Returns "" when the path can't be resolved.
std::string realDirectory(const std::string& path)
{
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved))
        return "";
    std::string s = resolved;
    const size_t slash = s.rfind('/');
    return slash == std::string::npos ? s : s.substr(0, slash);
}

std::string realPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? resolved : "";
}

// One decimal below 10 ns, none from there on: 3.27 prints as "3.3 ns" and 41.8 as "42 ns".
std::string formatNs(double ns)
{
    char text[32];
    std::snprintf(text, sizeof text, ns < 10 ? "%.1f ns" : "%.0f ns", ns);
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    std::string package = VORN_BENCH_PACKAGE_PATH;
    std::string worker = VORN_BENCH_WORKER;
    // An empty filter selects every row, because find("") succeeds at position 0.
    std::string only;
    int rounds = 7;
    double roundMs = 20;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Null for the last argument, so an option given without its value falls through to the
        // usage message.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--package" && value)
            package = argv[++i];
        else if (arg == "--worker" && value)
            worker = argv[++i];
        else if (arg == "--rounds" && value)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--ms" && value)
            roundMs = std::max(0.01, std::atof(argv[++i]));
        else if (arg == "--rows" && value)
            only = argv[++i];
        else {
            std::fprintf(stderr, "usage: %s [--package DIR[:DIR]] [--rounds N] [--ms MS] [--rows TEXT]\n",
                         argv[0]);
            return 2;
        }
    }
    // Must come before the workers start: they open the display with XOpenDisplay(nullptr), which
    // goes by the DISPLAY they inherit.
    if (vorn::test::ensureXDisplay().empty()) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }

    Worker native, emulated;
    native.side = "native";
    emulated.side = "package";
    // Both sides are started before either result is checked, so one run reports both failures.
    const std::string nativeFailure = native.start(worker, "");
    const std::string packageFailure = emulated.start(worker, package);
    if (!nativeFailure.empty() || !packageFailure.empty()) {
        std::fprintf(stderr, "native: %s\npackage: %s\n", nativeFailure.empty() ? "ready" : nativeFailure.c_str(),
                     packageFailure.empty() ? "ready" : packageFailure.c_str());
        native.stop();
        emulated.stop();
        return 1;
    }

    // A table is worth nothing if either side ran on the other's libraries.
    const std::string packageDir = realPath(package.substr(0, package.find(':')));
    // An empty packageDir has to fail here, since realDirectory also returns "" for a path it
    // can't resolve and the two would compare equal.
    bool librariesRight = !packageDir.empty();
    for (const Worker* w : {&native, &emulated}) {
        std::printf("# %-7s %s | %s | %s\n", w->side, w->libEGL.c_str(), w->libGLESv2.c_str(), w->renderer.c_str());
        for (const std::string& lib : {w->libEGL, w->libGLESv2}) {
            const bool inPackage = realDirectory(lib) == packageDir;
            // Each library must be in the package directory exactly when the worker is the package
            // side, so a mix-up in either direction is caught.
            if (inPackage != (w == &emulated)) {
                std::fprintf(stderr, "%s side loaded %s\n", w->side, lib.c_str());
                librariesRight = false;
            }
        }
    }
    // Rows are requested by index, so the name lists must agree, or the ratio would compare
    // different calls.
    if (!librariesRight || native.names != emulated.names) {
        std::fprintf(stderr, "the two sides did not load the libraries they should (package: %s)\n",
                     packageDir.c_str());
        native.stop();
        emulated.stop();
        return 1;
    }

    struct Result {
        // Larger than any real time, so the first round replaces it; `rounds` is at least 1.
        double best[2] = {1e300, 1e300};
        unsigned error[2] = {0, 0};
        long iterations = 0;
        bool runs = false;
    };
    const size_t count = native.names.size();
    std::vector<Result> results(count);
    Worker* sides[2] = {&native, &emulated};
    for (size_t row = 0; row < count; ++row) {
        Result& r = results[row];
        r.runs = native.names[row].find(only) != std::string::npos && native.notes[row] == "ok" &&
                 emulated.notes[row] == "ok";
        if (!r.runs)
            continue;
        // A trial of 1000 iterations on each side gives the slower cost, and both sides then run
        // the same count. At 50 ns and 20 ms that is 20e6 / 50 = 400000 iterations. The 0.1 floor
        // avoids dividing by zero, and very slow rows still get 1000.
        double slowest = 0;
        for (Worker* w : sides) {
            unsigned error = 0;
            slowest = std::max(slowest, w->run(static_cast<int>(row), 1000, &error));
        }
        r.iterations = std::max(1000L, static_cast<long>(roundMs * 1e6 / std::max(slowest, 0.1)));
    }
    for (int round = 0; round < rounds; ++round) {
        for (size_t row = 0; row < count; ++row) {
            Result& r = results[row];
            if (!r.runs)
                continue;
            for (int k = 0; k < 2; ++k) {
                // Round 0 runs native then package, round 1 package then native, so neither side
                // always gets the position right after the other.
                const int side = (round + k) % 2; // alternate which side goes first
                unsigned error = 0;
                const double ns = sides[side]->run(static_cast<int>(row), r.iterations, &error);
                if (ns < 0) {
                    std::fprintf(stderr, "%s worker stopped\n", sides[side]->side);
                    native.stop();
                    emulated.stop();
                    return 1;
                }
                // The minimum is kept because interference from the rest of the system adds time
                // to a round.
                r.best[side] = std::min(r.best[side], ns);
                // A later round without an error doesn't clear one already seen.
                if (error)
                    r.error[side] = error;
            }
        }
    }
    native.stop();
    emulated.stop();

    std::printf("\n| call | native ES | through the package | ratio |\n|---|---|---|---|\n");
    for (size_t row = 0; row < count; ++row) {
        const Result& r = results[row];
        if (native.names[row].find(only) == std::string::npos)
            continue;
        std::string cells[2];
        for (int side = 0; side < 2; ++side) {
            const std::string& note = sides[side]->notes[row];
            if (note != "ok") {
                cells[side] = "n/a (" + note + ")";
                continue;
            }
            // This side is fine but the other can't run the row, so the cell and the ratio stay
            // empty.
            if (!r.runs)
                continue;
            cells[side] = formatNs(r.best[side]);
            if (r.error[side]) {
                char text[32];
                std::snprintf(text, sizeof text, " (error 0x%x)", r.error[side]);
                cells[side] += text;
            }
        }
        // Package time over native time: 30 ns against 12 ns prints 2.5×, and above 1 the package
        // is slower.
        char ratio[32] = "";
        if (r.runs)
            std::snprintf(ratio, sizeof ratio, "%.1f×", r.best[1] / r.best[0]);
        std::printf("| %s | %s | %s | %s |\n", native.names[row].c_str(), cells[0].c_str(), cells[1].c_str(), ratio);
    }
    std::printf("\nbest of %d rounds; one iteration is the row's calls\n", rounds);
    return 0;
}
