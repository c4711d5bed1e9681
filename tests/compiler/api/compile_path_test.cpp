// The library's compile path end to end: a shader goes through the front
// end, the lowering and both pass pipelines before the code generator sees
// its module; a code generator that gives up never yields a clean compile.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>
#include <string>

#include "PiglitSuite.h"
#include "api/compiler_core.h"
#include "support/message_log.h"
#include "ir/ir.h"
#include "ir/ir_target.h"
#include "Skip.h"

namespace {

void *heap_alloc(uint32_t size) { return std::malloc(size); }
void heap_free(void *p) { std::free(p); }

// What the stand-in code generator saw of the module.
struct seen_module {
    int calls = 0;
    std::string entries;  // entry-point names, in module order, each followed by ' '
    std::string language;
    uint64_t work_group_x = 0;
};
seen_module g_seen;

int32_t record_module(mem_pool *, message_log *, uint64_t, ir_target *, ir_module *module, word_stream *,
                      compiler_options *)
{
    ++g_seen.calls;
    for (ir_function_list *l = module->functions; l; l = l->next)
        if (l->function->entry_point)
            g_seen.entries += std::string(l->function->name) + " ";
    const char *language = ir_meta_get_string(module->meta, "gles.lang_desc");
    g_seen.language = language ? language : "";
    g_seen.work_group_x = ir_meta_get_int(module->meta, "workgroup_size.x");
    return 1;
}

std::string log_of(const compiler_context *c)
{
    std::string text(compiler_message_text_size(c), '\0');
    compiler_copy_message_text(c, &text[0], text.size());
    return text;
}

struct path_case {
    uint32_t stage_index;
    uint32_t hw_id;
    const char *source;
    const char *entries;
    const char *language;
    uint64_t work_group_x;
};

TEST(CompilePath, ShadersReachTheCodeGeneratorThroughLoweringAndBothPipelines)
{
    const path_case cases[] = {
        {0, 0x80200,
         "attribute vec4 p;\nvarying vec4 v;\nvoid main() { v = p * 2.0; gl_Position = p; }\n", "__start ",
         "VERSION_100", 0},
        {1, 0x80200,
         "#version 300 es\nprecision mediump float;\nuniform vec4 u;\nlayout(location = 0) out vec4 c;\n"
         "vec4 twice(vec4 x) { return x + x; }\nvoid main() { c = twice(u); }\n",
         nullptr, "VERSION_300_ES", 0},
        {2, 0x80200,
         "#version 310 es\nlayout(local_size_x = 8) in;\nlayout(std430, binding = 0) buffer B { uint v[]; };\n"
         "void main() {\n  uint s = 0u;\n  for (uint i = 0u; i < 4u; ++i) { if (i == 2u) continue; s += i; }\n"
         "  v[s] = s;\n}\n",
         "__start ", "VERSION_310_ES", 8},
    };
    for (const path_case &k : cases) {
        SCOPED_TRACE(k.source);
        int32_t length = int32_t(std::strlen(k.source));
        compiler_context *c =
            compiler_create(k.stage_index, k.source, &length, 1, k.hw_id, nullptr, 0, heap_alloc, heap_free);
        ASSERT_NE(nullptr, c);
        c->target->codegen = record_module;
        g_seen = seen_module{};
        EXPECT_EQ(COMPILER_OK, compiler_compile(c)) << log_of(c);
        EXPECT_EQ(1, g_seen.calls);
        if (k.entries)
            EXPECT_EQ(k.entries, g_seen.entries);
        else
            EXPECT_NE(std::string::npos, g_seen.entries.find("__start")) << g_seen.entries;
        EXPECT_EQ(k.language, g_seen.language);
        EXPECT_EQ(k.work_group_x, g_seen.work_group_x);
        compiler_destroy(c);
    }
}

// Every suite shader the front end accepts gets through the lowering and
// both pipelines to the code generator, except those whose built-ins the
// lowering does not have yet.
TEST(CompilePath, AcceptedSuiteShadersReachTheCodeGenerator)
{
    std::vector<vorn::test::piglit::shader> shaders = vorn::test::piglit::suite_shaders();
    if (shaders.empty())
        VORN_SKIP_OR_FAIL("the suite is not installed");
    std::set<std::string> waiting = vorn::test::piglit::pending(VORN_LOWER_TEST_DIR);
    int reached = 0;
    for (const auto &sh : shaders) {
        if (waiting.count(sh.name))
            continue;
        uint32_t index = sh.stage == STAGE_KIND_VERTEX ? 0 : sh.stage == STAGE_KIND_FRAGMENT ? 1 : 2;
        int32_t length = int32_t(sh.source.size());
        compiler_context *c =
            compiler_create(index, sh.source.c_str(), &length, 1, 0x80200, nullptr, 0, heap_alloc, heap_free);
        ASSERT_NE(nullptr, c);
        c->target->codegen = record_module;
        g_seen = seen_module{};
        int32_t code = compiler_compile(c);
        std::string log = log_of(c);
        // A shader the front end rejects fails with its own coded errors.
        bool rejected = code != COMPILER_OK && log.find("F0002") == std::string::npos;
        if (!rejected) {
            EXPECT_EQ(COMPILER_OK, code) << sh.name << "\n" << log;
            EXPECT_EQ(1, g_seen.calls) << sh.name;
            reached += g_seen.calls;
        }
        compiler_destroy(c);
    }
    EXPECT_GT(reached, 50);
}

// The entry's "writes memory" flag (bit 4 of its emission flag byte), read
// behind the real code generator: a plain store to a storage buffer or to
// shared memory sets it as an atomic or an image store does; a store to a
// local array, which the code keeps in thread-local memory, does not.
ir_codegen_fn g_real_codegen = nullptr;
int g_memory_write = -1;

int32_t run_and_read_flags(mem_pool *pool, message_log *log, uint64_t options, ir_target *target,
                           ir_module *module, word_stream *stream, compiler_options *more)
{
    int32_t ok = g_real_codegen(pool, log, options, target, module, stream, more);
    for (ir_function_list *l = module->functions; l; l = l->next)
        if (l->function->entry_point)
            g_memory_write = (l->function->flag_byte >> 4) & 1;
    return ok;
}

TEST(CompilePath, EntryFlagsAMemoryWriteOfEveryKind)
{
    const char buffer[] = "layout(std430, binding = 0) buffer B { highp float v[4]; };\n";
    const struct {
        uint32_t stage_index;
        std::string source;
        int memory_write;
    } cases[] = {
        {2, std::string("#version 310 es\nlayout(local_size_x = 1) in;\n") + buffer +
                "uniform highp float u;\nvoid main() { v[1] = u * 2.0; }\n",
         1},
        {1, std::string("#version 310 es\nprecision highp float;\n") + buffer +
                "uniform float u;\nout vec4 c;\nvoid main() { v[2] = u; c = vec4(u); }\n",
         1},
        {2, "#version 310 es\nlayout(local_size_x = 4) in;\nshared highp float s[4];\n"
            "layout(std430, binding = 0) readonly buffer R { highp float r[4]; };\n"
            "void main() { s[gl_LocalInvocationIndex] = 1.0; }\n",
         1},
        {2, "#version 310 es\nlayout(local_size_x = 1) in;\nlayout(std430, binding = 0) buffer N { uint n; };\n"
            "void main() { atomicAdd(n, 1u); }\n",
         1},
        {1, "#version 310 es\nprecision highp float;\nuniform int k;\nuniform vec4 u[4];\nout vec4 c;\n"
            "void main() { vec4 a[4] = u; a[k] = vec4(1.0); c = a[(k + 1) & 3]; }\n",
         0},
        {2, std::string("#version 310 es\nlayout(local_size_x = 1) in;\n") +
                "layout(std430, binding = 0) readonly buffer R { highp float r[4]; };\nuniform int k;\n"
                "void main() { highp float x = r[k]; if (x > 2.0) return; }\n",
         0},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.source);
        int32_t length = int32_t(k.source.size());
        compiler_context *c =
            compiler_create(k.stage_index, k.source.c_str(), &length, 1, 0x80200, nullptr, 0, heap_alloc, heap_free);
        ASSERT_NE(nullptr, c);
        g_real_codegen = c->target->codegen;
        c->target->codegen = run_and_read_flags;
        g_memory_write = -1;
        EXPECT_EQ(COMPILER_OK, compiler_compile(c)) << log_of(c);
        EXPECT_EQ(k.memory_write, g_memory_write);
        compiler_destroy(c);
    }
}

// With the real code generator, whatever it lacks still, a compile either
// hands out a binary or reports an error: never a silent success.
TEST(CompilePath, CodeGeneratorFailureIsReportedNotSuccess)
{
    const char source[] = "#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n";
    int32_t length = int32_t(std::strlen(source));
    compiler_context *c = compiler_create(1, source, &length, 1, 0x80200, nullptr, 0, heap_alloc, heap_free);
    ASSERT_NE(nullptr, c);
    int32_t code = compiler_compile(c);
    if (code == COMPILER_OK) {
        EXPECT_GT(compiler_binary_size(c), 0u);
    } else {
        EXPECT_EQ(COMPILER_FAILED, code);
        EXPECT_GE(compiler_error_count(c), 1) << log_of(c);
        EXPECT_EQ(0u, compiler_binary_size(c));
    }
    compiler_destroy(c);
}

} // namespace
