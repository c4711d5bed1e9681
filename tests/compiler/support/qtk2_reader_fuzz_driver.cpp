// A bounded, deterministic stand-in for a coverage-guided fuzzer: feeds the
// reader's fuzz entry with generated containers, every truncation of them,
// corrupted size and count words and random byte flips. Built with the
// address and undefined-behaviour sanitizers; with --write-seeds DIR it
// only writes the generated containers as a seed corpus.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "Qtk2Support.h"
#include "TestHeap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

std::vector<uint8_t> generated(uint32_t seed)
{
    vornoc_test::TestRoot r;
    mem_pool pool;
    if (!pool_init(&pool, 0, &r.root))
        abort();
    vornoc_test::Qtk2Random gen(&pool, seed);
    vornoc_test::Qtk2Harness h;
    qtk2_stream s;
    if (h.initWriter(&s) || qtk2_write(&s, gen.root()))
        abort();
    std::vector<uint8_t> bytes = vornoc_test::streamBytes(s);
    pool_release(&pool);
    return bytes;
}

void feed(const std::vector<uint8_t> &bytes, size_t length)
{
    // A copy of exactly `length` bytes, so reads past the end are caught.
    uint8_t *copy = (uint8_t *)malloc(length ? length : 1);
    memcpy(copy, bytes.data(), length);
    LLVMFuzzerTestOneInput(copy, length);
    free(copy);
}

} // namespace

int main(int argc, char **argv)
{
    uint32_t seeds = 16;
    if (argc == 3 && strcmp(argv[1], "--write-seeds") == 0) {
        mkdir(argv[2], 0755);
        for (uint32_t seed = 1; seed <= seeds; ++seed) {
            std::vector<uint8_t> bytes = generated(seed);
            std::string path = std::string(argv[2]) + "/seed-" + std::to_string(seed);
            FILE *f = fopen(path.c_str(), "wb");
            if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
                return 1;
            fclose(f);
        }
        return 0;
    }

    std::mt19937 rng(20261213);
    const uint32_t corrupt[] = {0, 1, 3, 4, 0x7FFFFFFF, 0x80000000, 0xFFFFFFF0, 0xFFFFFFFF};
    unsigned long inputs = 0;
    for (uint32_t seed = 1; seed <= seeds; ++seed) {
        std::vector<uint8_t> bytes = generated(seed);
        for (size_t n = 0; n <= bytes.size(); ++n, ++inputs)
            feed(bytes, n);
        // Every aligned word replaced by sizes and counts that lie.
        for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
            std::vector<uint8_t> m = bytes;
            uint32_t original;
            memcpy(&original, &m[at], 4);
            for (uint32_t v : corrupt) {
                memcpy(&m[at], &v, 4);
                feed(m, m.size());
                ++inputs;
            }
            for (int delta : {-8, -4, 4, 8}) {
                uint32_t v = original + (uint32_t)delta;
                memcpy(&m[at], &v, 4);
                feed(m, m.size());
                ++inputs;
            }
        }
        for (int round = 0; round < 150; ++round, ++inputs) {
            std::vector<uint8_t> m = bytes;
            for (int flips = 1 + rng() % 4; flips > 0 && !m.empty(); --flips)
                m[rng() % m.size()] ^= (uint8_t)(1u << (rng() % 8));
            feed(m, rng() % 2 ? m.size() : rng() % (m.size() + 1));
        }
    }
    printf("%lu inputs read or refused cleanly\n", inputs);
    return 0;
}
