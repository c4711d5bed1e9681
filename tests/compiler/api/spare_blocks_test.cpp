// The shared library as a process loads it: each thread keeps the pool
// blocks of its compiles for its next ones.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "api/vornoc.h"

namespace {

struct loaded {
    void *handle = dlopen(VORNOC_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
    uint32_t (*compile)(const vornoc_inputs *, vornoc_outputs *) =
        handle ? (uint32_t(*)(const vornoc_inputs *, vornoc_outputs *))dlsym(handle, "vornoc_compile") : nullptr;
    uint32_t (*release)(vornoc_outputs *) =
        handle ? (uint32_t(*)(vornoc_outputs *))dlsym(handle, "vornoc_release_outputs") : nullptr;
};

// What `work` gives in a child process that does nothing else.
std::string alone(const std::function<std::string()> &work)
{
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0)
        return "no pipe";
    pid_t child = fork();
    if (child == 0) {
        close(pipe_ends[0]);
        const std::string r = work();
        for (size_t at = 0; at < r.size();) {
            ssize_t n = write(pipe_ends[1], r.data() + at, r.size() - at);
            if (n <= 0)
                _exit(1);
            at += size_t(n);
        }
        _exit(0);
    }
    close(pipe_ends[1]);
    std::string r;
    char buffer[4096];
    for (ssize_t n; (n = read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
        r.append(buffer, size_t(n));
    close(pipe_ends[0]);
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "child failed";
    return r;
}

// One compile as text: the result code, the binary, then each error and
// warning on a line of its own.
std::string compiled(const loaded &library, const char *stage, const char *source, const char *core,
                     const char *revision)
{
    const char *options[] = {"compiler_type", "openglessl", "shader_type", stage};
    vornoc_inputs in = {source, 4, options, core, revision, 1};
    vornoc_outputs out;
    std::string r = std::to_string(library.compile(&in, &out)) + ":";
    r.append(reinterpret_cast<const char *>(out.binary), out.binary_size);
    for (uint32_t i = 0; i < out.error_count; ++i)
        r += std::string("\nE ") + (out.errors[i] ? out.errors[i] : "");
    for (uint32_t i = 0; i < out.warning_count; ++i)
        r += std::string("\nW ") + (out.warnings[i] ? out.warnings[i] : "");
    library.release(&out);
    return r;
}

// A compile on blocks that other compiles used, on several threads at once,
// hands out what the same compile does on a thread that has none.
TEST(VornocCompile, ReusedPoolBlocksChangeNoResult)
{
    struct shader {
        const char *stage;
        const char *source;
    };
    const shader shaders[] = {
        {"fragment", "precision mediump float;\nuniform vec4 u[4];\nvarying vec2 t;\nuniform sampler2D s;\n"
                     "void main() { vec4 c = texture2D(s, t); for (int i = 0; i < 4; ++i) c = c * u[i] + c.wzyx;\n"
                     "gl_FragColor = c; }\n"},
        {"vertex", "#version 300 es\nin vec4 p; out vec3 n; uniform mat4 m;\n"
                   "void main() { gl_Position = m * p; n = normalize(p.xyz); }\n"},
        {"fragment", "#version 300 es\nvoid main() { undeclared = 1; }\n"},
    };
    struct result {
        uint32_t code = 0;
        std::vector<uint8_t> binary;
        std::vector<std::string> messages;
        bool operator==(const result &o) const
        {
            return code == o.code && binary == o.binary && messages == o.messages;
        }
    };
    const loaded library;
    ASSERT_TRUE(library.compile && library.release) << dlerror();
    auto compile = [&library](const shader &s) {
        const char *options[] = {"compiler_type", "openglessl", "shader_type", s.stage};
        vornoc_inputs in = {s.source, 4, options, "Vorn-K590", "r2p0", 1};
        vornoc_outputs out;
        result r;
        r.code = library.compile(&in, &out);
        r.binary.assign(out.binary, out.binary + out.binary_size);
        for (uint32_t i = 0; i < out.error_count; ++i)
            r.messages.push_back(std::string("E ") + (out.errors[i] ? out.errors[i] : ""));
        for (uint32_t i = 0; i < out.warning_count; ++i)
            r.messages.push_back(std::string("W ") + (out.warnings[i] ? out.warnings[i] : ""));
        library.release(&out);
        return r;
    };
    // Each shader alone on a fresh thread: no block of it was used before.
    std::vector<result> first(3);
    for (size_t i = 0; i < 3; ++i)
        std::thread([&, i] { first[i] = compile(shaders[i]); }).join();
    ASSERT_FALSE(first[0].binary.empty());
    ASSERT_FALSE(first[1].binary.empty());
    ASSERT_FALSE(first[2].messages.empty());

    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 6; ++round)
                for (size_t i = 0; i < 3; ++i) {
                    const size_t k = (i + size_t(t) + size_t(round)) % 3;
                    mismatches[size_t(t)] += !(compile(shaders[k]) == first[k]);
                }
        });
    for (std::thread &t : threads)
        t.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(0, mismatches[size_t(t)]) << "thread " << t;
}

// The first compiles of a language version and set of extensions, racing
// on several threads, and every compile after them hand out what a process
// that never compiled anything else hands out for each.
TEST(VornocCompile, FirstCompilesOfAKindRacingChangeNoResult)
{
    // Kinds no other test of this program compiles: ESSL 3.10, and ESSL 1.00
    // and 3.10 with extensions that bring built-in functions.
    const char *const sources[][2] = {
        {"compute", "#version 310 es\nlayout(local_size_x = 4) in;\nlayout(std430, binding = 0) buffer B { uint v[]; };\n"
                    "void main() { v[gl_LocalInvocationIndex] = bitfieldReverse(v[gl_LocalInvocationIndex]); }\n"},
        {"fragment", "#extension GL_OES_texture_3D : enable\nprecision mediump float;\nuniform mediump sampler3D s;\n"
                     "varying vec3 t;\nvoid main() { gl_FragColor = texture3D(s, t); }\n"},
        {"fragment", "#version 310 es\n#extension GL_OES_shader_image_atomic : enable\nprecision highp float;\n"
                     "layout(r32ui, binding = 0) coherent uniform highp uimage2D im;\nout vec4 o;\n"
                     "void main() { o = vec4(float(imageAtomicAdd(im, ivec2(gl_FragCoord.xy), 1u))); }\n"},
        {"fragment", "#version 310 es\nprecision highp float;\n"
                     "layout(r32ui, binding = 0) coherent uniform highp uimage2D im;\nout vec4 o;\n"
                     "void main() { o = vec4(float(imageAtomicAdd(im, ivec2(0), 1u))); }\n"},
    };
    const size_t count = sizeof(sources) / sizeof(sources[0]);
    const loaded library;
    ASSERT_TRUE(library.compile && library.release) << dlerror();
    auto compile = [&library](const char *const *s) { return compiled(library, s[0], s[1], "Vorn-K590", "r2p0"); };
    // The expected results from a child that compiles each kind once, alone.
    std::vector<std::string> expected(count);
    for (size_t i = 0; i < count; ++i) {
        expected[i] = alone([&] { return compile(sources[i]); });
        ASSERT_NE("child failed", expected[i]) << "shader " << i;
    }
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(std::string::npos, expected[i].find("\nE ")) << "shader " << i << " compiles";
    EXPECT_NE(std::string::npos, expected[3].find("\nE ")) << "without the extension the call is refused";
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 4; ++round)
                for (size_t i = 0; i < count; ++i) {
                    const size_t k = (i + size_t(t) * size_t(round)) % count;
                    mismatches[size_t(t)] += compile(sources[k]) != expected[k];
                }
        });
    for (std::thread &t : threads)
        t.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(0, mismatches[size_t(t)]) << "thread " << t;
}

// Compiles for different cores, interleaved on several threads, hand out
// what a process compiling for one core alone hands out: the library keeps
// the last core it looked up for all threads.
TEST(VornocCompile, InterleavedCoresOnThreadsChangeNoResult)
{
    // Cores whose feature and issue sets differ.
    const char *const cores[][2] = {{"Vorn-K110", "r0p1"}, {"Vorn-K590", "r1p0"}, {"Vorn-K340", "r0p0"},
                                    {"Vorn-K510", "r0p0"}};
    const size_t count = sizeof(cores) / sizeof(cores[0]);
    const loaded library;
    ASSERT_TRUE(library.compile && library.release) << dlerror();
    auto compile = [&library](const char *const *core) {
        return compiled(library, "fragment",
                        "#version 300 es\nprecision highp float;\nuniform sampler2D s;\nin vec2 t;\n"
                        "out vec4 o;\nvoid main() { vec4 c = texture(s, t); o = c * c.wzyx + dFdx(c); }\n",
                        core[0], core[1]);
    };
    std::vector<std::string> expected(count);
    for (size_t i = 0; i < count; ++i) {
        expected[i] = alone([&] { return compile(cores[i]); });
        EXPECT_EQ(0u, expected[i].find("0:")) << cores[i][0] << " compiles";
    }
    for (size_t i = 1; i < count; ++i)
        EXPECT_NE(expected[0], expected[i]) << cores[i][0] << " differs from the first core";
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 8; ++round) {
                const size_t k = (size_t(t) + size_t(round)) % count;
                mismatches[size_t(t)] += compile(cores[k]) != expected[k];
            }
        });
    for (std::thread &t : threads)
        t.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(0, mismatches[size_t(t)]) << "thread " << t;
}

// The very first compiles of a process, racing on four threads, hand out
// what a process compiling each shader alone hands out: whatever a compile
// keeps for the process is made while the others are already running. The
// test runs itself again as a new process, so that nothing was compiled
// before the race.
TEST(VornocCompile, FirstCompilesOfAProcessRacingChangeNoResult)
{
    const char *const mode = getenv("VORN_FIRST_COMPILE_RACE");
    if (!mode) {
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            setenv("VORN_FIRST_COMPILE_RACE", "1", 1);
            execl("/proc/self/exe", "/proc/self/exe",
                  "--gtest_filter=VornocCompile.FirstCompilesOfAProcessRacingChangeNoResult", (char *)nullptr);
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        return;
    }
    const char *const sources[][2] = {
        {"fragment", "precision mediump float;\nuniform vec4 u;\ninvariant varying vec2 t;\n"
                     "void main() { gl_FragData[0] = vec4(t, u.x, 1.0); }\n"},
        {"vertex", "attribute vec4 p;\nvarying vec2 t;\nvoid main() { t = p.xy; gl_Position = p; }\n"},
        {"fragment", "#version 300 es\nprecision highp float;\nlayout(location = 1) out vec4 o;\n"
                     "uniform B { vec4 c; };\nvoid main() { o = c; }\n"},
    };
    const size_t count = sizeof(sources) / sizeof(sources[0]);
    auto compile = [](const loaded &library, const char *const *s) {
        return compiled(library, s[0], s[1], "Vorn-K590", "r1p0");
    };
    // Nothing has been compiled here yet: each child compiles one shader alone.
    std::vector<std::string> expected(count);
    for (size_t i = 0; i < count; ++i) {
        expected[i] = alone([&]() -> std::string {
            const loaded library;
            if (!library.compile || !library.release)
                return "no library";
            return compile(library, sources[i]);
        });
        ASSERT_NE("child failed", expected[i]) << "shader " << i;
        EXPECT_EQ(std::string::npos, expected[i].find("\nE ")) << "shader " << i << " compiles";
    }
    const loaded library;
    ASSERT_TRUE(library.compile && library.release) << dlerror();
    std::vector<std::thread> threads;
    std::vector<int> mismatches(4, 0);
    std::atomic<int> ready{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < 4) {
            }
            for (size_t i = 0; i < count; ++i) {
                const size_t k = (i + size_t(t)) % count;
                mismatches[size_t(t)] += compile(library, sources[k]) != expected[k];
            }
        });
    for (std::thread &t : threads)
        t.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(0, mismatches[size_t(t)]) << "thread " << t;
}

} // namespace
