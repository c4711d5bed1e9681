// Shader compilation through the package's client libraries against the
// system's native ones, on piglit's ES shaders: every ES shader test with a
// vertex and a fragment stage (glShaderSource + glCompileShader of both, then
// glLinkProgram) and every ES parser test shader (glShaderSource +
// glCompileShader). Each round runs this program again as a worker on each
// side (LD_LIBRARY_PATH), alternating which side goes first; each round
// gives every source a macro definition of its own, so that no cache of
// either side serves a source it saw before (a comment would not do: the
// package's rewriting drops comments, and the desktop driver's shader cache
// then served the package side's compiles and links from the second round
// on). Prints the time of each phase, best round
// of each side, with ratios. Each round also runs the offline compiler
// alone, through the package's compiler manager as glCompileShader calls
// it, on the same sources: its share of each unit is time the package must
// spend besides the desktop driver's compile. Run by hand; not a test.
//   vorn_bench_shader_compile [--package DIR[:DIR]] [--rounds N] [--limit N]
//                             [--piglit DIR]
// With VORN_BENCH_ALL_UNITS set, every unit's ratio is listed.
// Starts a private Xvfb when DISPLAY is unset.
#define _GNU_SOURCE 1
#include "BenchSides.h"
#include "XDisplay.h"
#include "vornoc_interface.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

double nowNs()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e9 + t.tv_nsec;
}

// One unit of the corpus: a vertex and fragment pair to link, or one shader
// to compile.
struct Unit {
    std::string name;
    std::string vertex, fragment; // empty when absent
    bool link = false;
};

std::string readFile(const fs::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string passthrough(bool es3)
{
    return es3 ? "#version 300 es\nin vec4 piglit_vertex;\nvoid main() { gl_Position = piglit_vertex; }\n"
               : "attribute vec4 piglit_vertex;\nvoid main() { gl_Position = piglit_vertex; }\n";
}

// A shader test whose stages are ES 1.00 or 3.00 vertex and fragment
// shaders; false for any other.
bool shaderTestUnit(const std::string& text, Unit& unit)
{
    std::istringstream in(text);
    std::string line, section, require;
    std::string* into = nullptr;
    bool passthroughVertex = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            section = line.substr(0, line.find(']') + 1);
            into = nullptr;
            if (section == "[vertex shader]")
                into = &unit.vertex;
            else if (section == "[fragment shader]")
                into = &unit.fragment;
            else if (section == "[vertex shader passthrough]")
                passthroughVertex = true;
            else if (section != "[require]" && section != "[test]" && section != "[vertex data]" &&
                     section.find("shader") != std::string::npos)
                return false; // geometry, tessellation, compute, binaries
            continue;
        }
        if (section == "[require]")
            require += line + "\n";
        else if (into)
            *into += line + "\n";
    }
    const bool es100 = require.find("GLSL ES >= 1.00") != std::string::npos;
    const bool es300 = require.find("GLSL ES >= 3.00") != std::string::npos;
    if (!es100 && !es300)
        return false;
    if (passthroughVertex && unit.vertex.empty())
        unit.vertex = passthrough(es300);
    unit.link = true;
    return !unit.vertex.empty() && !unit.fragment.empty();
}

// A parser test shader of ES 1.00 or 3.00.
bool parserTestUnit(const fs::path& path, const std::string& text, Unit& unit)
{
    if (text.find("glsl_version: 1.00") == std::string::npos && text.find("glsl_version: 3.00") == std::string::npos)
        return false;
    (path.extension() == ".vert" ? unit.vertex : unit.fragment) = text;
    return true;
}

std::vector<Unit> corpus(const std::string& piglit, size_t limit)
{
    std::vector<fs::path> files;
    for (const char* root : {"tests/spec", "generated_tests/spec"}) {
        std::error_code error;
        const fs::path top = fs::path(piglit) / root;
        if (!fs::is_directory(top, error))
            continue;
        for (auto it = fs::recursive_directory_iterator(top, error); it != fs::recursive_directory_iterator();
             it.increment(error)) {
            const fs::path& p = it->path();
            const std::string ext = p.extension().string();
            if (ext == ".shader_test" || ext == ".vert" || ext == ".frag")
                files.push_back(p);
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<Unit> units;
    for (const fs::path& p : files) {
        const std::string text = readFile(p);
        if (text.find("GLSL ES") == std::string::npos && text.find("glsl_version: 1.00") == std::string::npos &&
            text.find("glsl_version: 3.00") == std::string::npos)
            continue;
        Unit unit;
        unit.name = p.lexically_relative(piglit).string();
        if (p.extension() == ".shader_test" ? shaderTestUnit(text, unit) : parserTestUnit(p, text, unit))
            units.push_back(unit);
        if (units.size() >= limit)
            break;
    }
    return units;
}

const char* libraryOf(const void* symbol)
{
    Dl_info info;
    return dladdr(symbol, &info) && info.dli_fname ? info.dli_fname : "?";
}

bool makeContextCurrent()
{
    Display* x = XOpenDisplay(nullptr);
    if (!x)
        return false;
    EGLDisplay display = eglGetDisplay(reinterpret_cast<EGLNativeDisplayType>(x));
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_ES_API))
        return false;
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, 0x40 /* ES3 */,
                                       EGL_RED_SIZE, 8, EGL_NONE};
    EGLConfig config;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1)
        return false;
    const EGLint size[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, size);
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    return surface != EGL_NO_SURFACE && context != EGL_NO_CONTEXT && eglMakeCurrent(display, surface, surface, context);
}

// The phases' times in ns: source, compile, link; and what succeeded.
struct Times {
    double ns[3] = {0, 0, 0};
    long compiled = 0, shaders = 0, linked = 0, programs = 0;
};

GLuint compile(GLenum type, const std::string& text, const std::string& name, Times& times)
{
    const char* source = text.c_str();
    double t = nowNs();
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    times.ns[0] += nowNs() - t;
    t = nowNs();
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    times.ns[1] += nowNs() - t;
    ++times.shaders;
    times.compiled += ok ? 1 : 0;
    if (!ok && std::getenv("VORN_BENCH_SHOW_FAILURES")) {
        char log[512] = "";
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::replace(log, log + std::strlen(log), '\n', ' '); // one line a shader
        std::fprintf(stderr, "not compiled: %s: %.200s\n", name.c_str(), log);
    }
    return shader;
}

int worker(const std::string& piglit, size_t limit, int round, int repeat)
{
    std::printf("lib %s\n", libraryOf(reinterpret_cast<void*>(&glCompileShader)));
    if (!makeContextCurrent()) {
        std::printf("fail no ES 3 context\n");
        return 1;
    }
    const std::vector<Unit> units = corpus(piglit, limit);
    Times times;
    for (size_t i = 0; i < units.size() * size_t(repeat); ++i) {
        const Unit& unit = units[i % units.size()];
        // Not part of any source that a cache may have seen, on either side
        // of the rewriting.
        const std::string tag = "\n#define VORN_BENCH_ROUND_" + std::to_string(round) + "_PASS_" +
                                std::to_string(i / units.size()) + "_OF_" + std::to_string(getpid()) + "\n";
        const double unitStart = nowNs();
        const long failedBefore = (times.shaders - times.compiled) + (times.programs - times.linked);
        GLuint shaders[2] = {0, 0};
        if (!unit.vertex.empty())
            shaders[0] = compile(GL_VERTEX_SHADER, unit.vertex + tag, unit.name, times);
        if (!unit.fragment.empty())
            shaders[1] = compile(GL_FRAGMENT_SHADER, unit.fragment + tag, unit.name, times);
        if (unit.link) {
            const double t = nowNs();
            const GLuint program = glCreateProgram();
            glAttachShader(program, shaders[0]);
            glAttachShader(program, shaders[1]);
            glLinkProgram(program);
            GLint ok = GL_FALSE;
            glGetProgramiv(program, GL_LINK_STATUS, &ok);
            times.ns[2] += nowNs() - t;
            ++times.programs;
            times.linked += ok ? 1 : 0;
            glDeleteProgram(program);
        }
        for (GLuint shader : shaders)
            if (shader)
                glDeleteShader(shader);
        const long failed = (times.shaders - times.compiled) + (times.programs - times.linked);
        std::printf("unit %.0f %d\n", nowNs() - unitStart, failed == failedBefore ? 1 : 0);
    }
    glFinish();
    std::printf("times %.0f %.0f %.0f shaders %ld compiled %ld programs %ld linked %ld\n", times.ns[0], times.ns[1],
                times.ns[2], times.shaders, times.compiled, times.programs, times.linked);
    return 0;
}

// The offline compiler alone, as the package's glCompileShader calls it:
// the compiler manager of the package's directory (LD_LIBRARY_PATH) over
// the directory that the package would use, each unit's sources compiled
// with the same tags as in a round. Prints one "unit <ns> 1" line per unit,
// the part of the unit's time that the package cannot leave out.
int offlineWorker(const std::string& piglit, size_t limit, int round)
{
    void* manager = dlopen("libvorncm.so", RTLD_NOW | RTLD_LOCAL);
    const char* directory = std::getenv("VORN_EMULATOR_COMPILER_MANAGER_PATH");
    if (!manager || !directory) {
        std::printf("fail no compiler manager (%s)\n", manager ? "no directory" : dlerror());
        return 1;
    }
    std::printf("lib %s\n", libraryOf(dlsym(manager, "vorncm_compile")));
    using Initialise = bool (*)(const char*);
    using Compilers = void (*)(unsigned**, unsigned*, const char*, const char*, const char*, const char*, const char*,
                               unsigned);
    using Compile = bool (*)(vornoc_outputs*, const char*, const char*, const char**, int, bool, bool, char**, int,
                             unsigned);
    using Release = void (*)(vornoc_outputs*);
    const auto initialise = reinterpret_cast<Initialise>(dlsym(manager, "vorncm_initialize_libraries"));
    const auto compilers = reinterpret_cast<Compilers>(dlsym(manager, "vorncm_get_compilers"));
    const auto compile = reinterpret_cast<Compile>(dlsym(manager, "vorncm_compile"));
    const auto release = reinterpret_cast<Release>(dlsym(manager, "vorncm_release_compiler_outputs"));
    if (!initialise || !compilers || !compile || !release) {
        std::printf("fail compiler manager without its functions\n");
        return 1;
    }
    initialise(directory);
    unsigned* ids = nullptr;
    unsigned count = 0;
    compilers(&ids, &count, nullptr, nullptr, nullptr, "openglessl", nullptr, 310);
    if (count == 0) {
        std::printf("fail no compiler in %s\n", directory);
        return 1;
    }
    const std::vector<Unit> units = corpus(piglit, limit);
    for (size_t i = 0; i < units.size(); ++i) {
        const Unit& unit = units[i];
        const std::string tag = "\n#define VORN_BENCH_ROUND_" + std::to_string(round) + "_PASS_0_OF_" +
                                std::to_string(getpid()) + "\n";
        const double start = nowNs();
        for (int stage = 0; stage < 2; ++stage) {
            const std::string& text = stage ? unit.fragment : unit.vertex;
            if (text.empty())
                continue;
            const std::string source = text + tag;
            vornoc_outputs outputs{};
            if (compile(&outputs, source.c_str(), stage ? "fragment" : "vertex", nullptr, 0, false, false, nullptr, 0,
                        ids[0]))
                release(&outputs);
        }
        std::printf("unit %.0f 1\n", nowNs() - start);
    }
    std::printf("times 0 0 0 shaders 0 compiled 0 programs 0 linked 0\n");
    return 0;
}

struct Run {
    std::string library;
    Times times;
    std::vector<double> units; // ns of each unit, in the corpus's order
    std::vector<int> passed;   // whether its shaders compiled and its program linked
    bool ok = false;
};

Run runSide(const std::string& self, const std::string& libraryPath, const std::string& arguments)
{
    Run run;
    FILE* output = openSide(self, libraryPath, arguments);
    if (!output)
        return run;
    char line[4096];
    while (std::fgets(line, sizeof line, output)) {
        char path[PATH_MAX] = "";
        Times& t = run.times;
        double ns = 0;
        int passed = 0;
        if (std::sscanf(line, "lib %4095s", path) == 1)
            run.library = path;
        else if (std::sscanf(line, "unit %lf %d", &ns, &passed) == 2) {
            run.units.push_back(ns);
            run.passed.push_back(passed);
        }
        else if (std::sscanf(line, "times %lf %lf %lf shaders %ld compiled %ld programs %ld linked %ld", &t.ns[0],
                             &t.ns[1], &t.ns[2], &t.shaders, &t.compiled, &t.programs, &t.linked) == 7)
            run.ok = true;
    }
    run.ok = pclose(output) == 0 && run.ok;
    return run;
}

} // namespace

int main(int argc, char** argv)
{
    std::string package = VORN_BENCH_PACKAGE_PATH;
    std::string piglit = "/usr/lib/x86_64-linux-gnu/piglit";
    int rounds = 3;
    long limit = 1000;
    int workerRound = -1;
    int repeat = 1; // worker only: passes over the corpus, for a profiler
    int offlineRound = -1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--package" && hasValue)
            package = argv[++i];
        else if (arg == "--rounds" && hasValue)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--limit" && hasValue)
            limit = std::max(1L, std::atol(argv[++i]));
        else if (arg == "--piglit" && hasValue)
            piglit = argv[++i];
        else if (arg == "--worker-round" && hasValue)
            workerRound = std::atoi(argv[++i]);
        else if (arg == "--offline-round" && hasValue)
            offlineRound = std::atoi(argv[++i]);
        else if (arg == "--repeat" && hasValue)
            repeat = std::max(1, std::atoi(argv[++i]));
        else {
            std::fprintf(stderr, "usage: %s [--package DIR[:DIR]] [--rounds N] [--limit N] [--piglit DIR]\n"
                         "  VORN_BENCH_ALL_UNITS=1 in the environment lists every unit's ratio\n",
                         argv[0]);
            return 2;
        }
    }
    if (workerRound >= 0)
        return worker(piglit, size_t(limit), workerRound, repeat);
    if (offlineRound >= 0)
        return offlineWorker(piglit, size_t(limit), offlineRound);
#ifdef VORN_BENCH_COMPILER_MANAGER_DIR
    // The package side compiles with the package's own compiler library,
    // unless one is configured.
    setenv("VORN_EMULATOR_COMPILER_MANAGER_PATH", VORN_BENCH_COMPILER_MANAGER_DIR, 0);
#endif
    if (vorn::test::ensureXDisplay().empty()) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    Display* keptOpen = XOpenDisplay(nullptr); // no server reset between runs
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return 1;
    self[length] = '\0';
    const std::string packageDir = directoryOf(package.substr(0, package.find(':')) + "/libGLESv2.so.2");
    // Whether a library was loaded from one of the package's directories.
    auto inPackage = [&package](const std::string& library) {
        size_t from = 0;
        while (from <= package.size()) {
            const size_t to = std::min(package.find(':', from), package.size());
            char resolved[PATH_MAX];
            if (realpath(package.substr(from, to - from).c_str(), resolved) && resolved == directoryOf(library))
                return true;
            from = to + 1;
        }
        return false;
    };
    Run best[2];
    double bestTotal[2] = {1e300, 1e300};
    std::vector<double> bestUnit[2]; // each unit's best time on each side
    std::vector<int> passedBoth;
    // Each unit's best time of the offline compiler alone, called as the
    // package calls it: what the package must spend besides the desktop
    // driver's compile.
    std::vector<double> offlineUnit;
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < 2; ++k) {
            const int side = (round + k) % 2;
            const std::string arguments = "--piglit '" + piglit + "' --limit " + std::to_string(limit) +
                                          " --worker-round " + std::to_string(round * 2 + k);
            const Run run = runSide(self, side ? package : "", arguments);
            if (!run.ok || (directoryOf(run.library) == packageDir) != (side == 1)) {
                std::fprintf(stderr, "%s side failed or loaded %s\n", side ? "package" : "native",
                             run.library.c_str());
                return 1;
            }
            std::vector<double>& units = bestUnit[side];
            if (units.empty())
                units.assign(run.units.size(), 1e300);
            for (size_t u = 0; u < units.size() && u < run.units.size(); ++u)
                units[u] = std::min(units[u], run.units[u]);
            if (passedBoth.empty())
                passedBoth.assign(run.passed.size(), 1);
            for (size_t u = 0; u < passedBoth.size() && u < run.passed.size(); ++u)
                passedBoth[u] &= run.passed[u];
            const double total = run.times.ns[0] + run.times.ns[1] + run.times.ns[2];
            if (total < bestTotal[side]) {
                bestTotal[side] = total;
                best[side] = run;
            }
        }
        const Run offline =
            runSide(self, package, "--piglit '" + piglit + "' --limit " + std::to_string(limit) + " --offline-round " +
                                       std::to_string(rounds * 2 + round));
        if (!offline.ok || !inPackage(offline.library)) {
            std::fprintf(stderr, "offline compiler alone failed or loaded %s\n", offline.library.c_str());
            return 1;
        }
        if (offlineUnit.empty())
            offlineUnit.assign(offline.units.size(), 1e300);
        for (size_t u = 0; u < offlineUnit.size() && u < offline.units.size(); ++u)
            offlineUnit[u] = std::min(offlineUnit[u], offline.units[u]);
    }
    const Times& n = best[0].times;
    const Times& p = best[1].times;
    std::printf("%ld shaders (compiled: native %ld, package %ld), %ld programs (linked: native %ld, package %ld)\n\n",
                n.shaders, n.compiled, p.compiled, n.programs, n.linked, p.linked);
    std::printf("| phase | native ES | through the package | ratio |\n|---|---|---|---|\n");
    const char* names[3] = {"glCreateShader + glShaderSource", "glCompileShader", "glLinkProgram"};
    for (int phase = 0; phase < 3; ++phase)
        std::printf("| %s | %.1f ms | %.1f ms | %.2f× |\n", names[phase], n.ns[phase] / 1e6, p.ns[phase] / 1e6,
                    n.ns[phase] > 0 ? p.ns[phase] / n.ns[phase] : 0.0);
    std::printf("| all | %.1f ms | %.1f ms | %.2f× |\n", bestTotal[0] / 1e6, bestTotal[1] / 1e6,
                bestTotal[1] / bestTotal[0]);
    // Each unit's ratio of best times, over the units that both sides
    // compiled and linked: the spread, and the slowest units.
    const std::vector<Unit> units = corpus(piglit, size_t(limit));
    std::vector<std::pair<double, size_t>> ratios;
    double sums[3] = {0, 0, 0};
    size_t boundAbove3 = 0;
    auto offlineOf = [&offlineUnit](size_t u) { return u < offlineUnit.size() ? offlineUnit[u] : 0.0; };
    for (size_t u = 0; u < units.size() && u < bestUnit[0].size() && u < bestUnit[1].size(); ++u) {
        if (u >= passedBoth.size() || !passedBoth[u])
            continue;
        ratios.push_back({bestUnit[1][u] / bestUnit[0][u], u});
        sums[0] += bestUnit[0][u];
        sums[1] += bestUnit[1][u];
        sums[2] += offlineOf(u);
        // The offline compile and a desktop compile as quick as the native
        // one: the least the package can take for this unit.
        if ((offlineOf(u) + bestUnit[0][u]) / bestUnit[0][u] > 3)
            ++boundAbove3;
    }
    std::sort(ratios.begin(), ratios.end());
    if (!ratios.empty()) {
        const size_t above3 = size_t(std::count_if(ratios.begin(), ratios.end(),
                                                   [](const std::pair<double, size_t>& r) { return r.first > 3; }));
        std::printf("\n%zu units that both sides compiled and linked: native %.1f ms, package %.1f ms (%.2f×)\n",
                    ratios.size(), sums[0] / 1e6, sums[1] / 1e6, sums[1] / sums[0]);
        std::printf("per unit (a shader, or a vertex and fragment shader and their link): median %.2f×, 90th "
                    "percentile %.2f×, slowest %.2f×; %zu of %zu above 3×\n",
                    ratios[ratios.size() / 2].first, ratios[ratios.size() * 9 / 10].first, ratios.back().first,
                    above3, ratios.size());
        std::printf("the offline compiler alone: %.1f ms of the package's %.1f ms (%.0f%%); the rest, the desktop "
                    "driver's compile of the rewritten text and the emulator's own work, %.2f× native; with that rest "
                    "as quick as the native compile, %zu of %zu units would still be above 3×\n",
                    sums[2] / 1e6, sums[1] / 1e6, sums[1] > 0 ? 100 * sums[2] / sums[1] : 0.0,
                    sums[0] > 0 ? (sums[1] - sums[2]) / sums[0] : 0.0, boundAbove3, ratios.size());
        // VORN_BENCH_ALL_UNITS lists every unit, not only the five slowest.
        const bool all = std::getenv("VORN_BENCH_ALL_UNITS") != nullptr;
        for (size_t i = ratios.size(); i-- > 0 && (all || i + 5 >= ratios.size());)
            std::printf("  %.2f× %s (native %.2f ms, package %.2f ms, of it the offline compiler %.2f ms)\n",
                        ratios[i].first, units[ratios[i].second].name.c_str(), bestUnit[0][ratios[i].second] / 1e6,
                        bestUnit[1][ratios[i].second] / 1e6, offlineOf(ratios[i].second) / 1e6);
    }
    std::printf("\nbest of %d rounds per side (by the sum of the phases)\n", rounds);
    if (keptOpen)
        XCloseDisplay(keptOpen);
    return 0;
}
