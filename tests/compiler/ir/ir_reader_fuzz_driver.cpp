// The IR reader under the address and undefined-behaviour sanitizers: every
// truncation of the canonical golden module in both forms, then seeded bit
// flips and byte changes for a bounded time. A read must either give a
// module or fail with a message; it must never read past its input, crash
// or hang. Modules that do come back are written out again.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "ir/ir.h"
#include "ir/ir_text.h"
#include "support/ir_golden.h"

namespace {

void *heap_alloc(uint32_t size) { return malloc(size); }
void heap_free(void *p) { free(p); }

// Each input in a block of its own size, so that an over-read trips the
// sanitizer instead of landing in the caller's string.
int read_once(const std::string &bytes, std::string *rewritten, int *refused_silently)
{
    uint8_t *copy = (uint8_t *)malloc(bytes.size() ? bytes.size() : 1);
    memcpy(copy, bytes.data(), bytes.size());
    ir_context *c = ir_read_module(copy, (uint32_t)bytes.size(), heap_alloc, heap_free, nullptr);
    free(copy);
    if (!c) {
        if (bytes.size() > 3 && !ir_read_last_message()[0])
            ++*refused_silently;
        return 0;
    }
    uint32_t length = 0;
    uint8_t *out = ir_write_program(c, &length, bytes.size() > 4 && !memcmp(bytes.data(), "BIR\x01", 4), heap_alloc,
                                    heap_free);
    if (out && rewritten)
        rewritten->assign((const char *)out, length);
    free(out);
    ir_context_destroy(c);
    return 1;
}

std::string canonical(const std::string &text, uint32_t binary)
{
    ir_context *c = ir_read_module((const uint8_t *)text.data(), (uint32_t)text.size(), heap_alloc, heap_free, nullptr);
    if (!c)
        return "";
    uint32_t length = 0;
    uint8_t *out = ir_write_program(c, &length, binary, heap_alloc, heap_free);
    std::string result = out ? std::string((const char *)out, length) : "";
    free(out);
    ir_context_destroy(c);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    double budget = argc > 1 ? atof(argv[1]) : 4.0;
    std::string text = canonical(canonical(vornoc_test::ir_golden_module(), 0), 0);
    std::string binary = canonical(text, 1);
    if (text.empty() || binary.empty()) {
        fprintf(stderr, "the golden module does not read back: %s\n", ir_read_last_message());
        return 1;
    }
    int silent = 0, runs = 0, failed = 0;
    for (const std::string *input : {&text, &binary}) {
        std::string again;
        if (!read_once(*input, &again, &silent) || again != *input) {
            fprintf(stderr, "the %s form does not read back unchanged\n", input == &text ? "text" : "binary");
            ++failed;
        }
        for (size_t n = 0; n <= input->size(); ++n, ++runs)
            read_once(input->substr(0, n), nullptr, &silent);
    }
    std::mt19937 rng(20261213);
    auto start = std::chrono::steady_clock::now();
    while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < budget && runs < 200000) {
        std::string damaged = (rng() & 1) ? text : binary;
        uint32_t changes = 1 + rng() % 4;
        for (uint32_t i = 0; i < changes; ++i) {
            size_t at = rng() % damaged.size();
            if (rng() % 3)
                damaged[at] = (char)(damaged[at] ^ (1u << (rng() % 8)));
            else
                damaged[at] = (char)(rng() & 0xff);
        }
        if (rng() % 4 == 0)
            damaged.resize(rng() % damaged.size());
        read_once(damaged, nullptr, &silent);
        ++runs;
    }
    if (silent) {
        fprintf(stderr, "%d refusals without a message\n", silent);
        ++failed;
    }
    printf("%d passed, %d failed\n", runs, failed);
    return failed ? 1 : 0;
}
