// The shared library as a process loads it: each thread keeps the pool
// blocks of its compiles for its next ones.
#include <gtest/gtest.h>

#include <dlfcn.h>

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

} // namespace
