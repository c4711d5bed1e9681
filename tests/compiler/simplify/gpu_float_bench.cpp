// Throughput of the most used GPU arithmetic routines and of the
// special-function unit's kernels, over a fixed set of mixed operands.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "simplify/gpu_float.h"
#include "simplify/sfu.h"

namespace {

const std::vector<uint32_t>& singles() {
  static std::vector<uint32_t> v = [] {
    std::mt19937 rng(1);
    std::vector<uint32_t> out(4096);
    for (uint32_t& x : out) x = (rng() & 0x807fffff) | ((96 + rng() % 64) << 23);
    return out;
  }();
  return v;
}

const std::vector<uint64_t>& doubles() {
  static std::vector<uint64_t> v = [] {
    std::mt19937_64 rng(2);
    std::vector<uint64_t> out(4096);
    for (uint64_t& x : out) x = (rng() & 0x800fffffffffffffull) | (uint64_t(900 + rng() % 250) << 52);
    return out;
  }();
  return v;
}

template <class Fn>
void run(benchmark::State& state, Fn fn) {
  const std::vector<uint32_t>& v = singles();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(fn(v[i & 4095], v[(i + 1) & 4095], v[(i + 2) & 4095]));
    ++i;
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_f32_add(benchmark::State& s) { run(s, [](uint32_t a, uint32_t b, uint32_t) { return f32_add(a, b, 3, 0); }); }
void BM_f32_mul(benchmark::State& s) { run(s, [](uint32_t a, uint32_t b, uint32_t) { return f32_mul(a, b, 3, 0); }); }
void BM_f32_fma(benchmark::State& s) {
  run(s, [](uint32_t a, uint32_t b, uint32_t c) { return f32_fma(a, b, c, 3, 0, 0); });
}
void BM_f32_to_f16(benchmark::State& s) { run(s, [](uint32_t a, uint32_t, uint32_t) { return f32_to_f16(a, 3); }); }
void BM_f32_to_i32(benchmark::State& s) { run(s, [](uint32_t a, uint32_t, uint32_t) { return f32_to_i32(a, 2); }); }
void BM_sfu_divide(benchmark::State& s) { run(s, [](uint32_t a, uint32_t b, uint32_t) { return sfu_divide(a, b); }); }
void BM_sfu_log2(benchmark::State& s) {
  run(s, [](uint32_t a, uint32_t, uint32_t) { return sfu_eval_unary(VLUT_LOG2, a & 0x7fffffff); });
}
void BM_sfu_exp2(benchmark::State& s) { run(s, [](uint32_t a, uint32_t, uint32_t) { return sfu_eval_unary(VLUT_EXP2, a); }); }

void BM_f64_fma(benchmark::State& state) {
  const std::vector<uint64_t>& v = doubles();
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(f64_fma(v[i & 4095], v[(i + 1) & 4095], v[(i + 2) & 4095], 3, 0, 0));
    ++i;
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}

BENCHMARK(BM_f32_add);
BENCHMARK(BM_f32_mul);
BENCHMARK(BM_f32_fma);
BENCHMARK(BM_f64_fma);
BENCHMARK(BM_f32_to_f16);
BENCHMARK(BM_f32_to_i32);
BENCHMARK(BM_sfu_divide);
BENCHMARK(BM_sfu_log2);
BENCHMARK(BM_sfu_exp2);

}  // namespace

BENCHMARK_MAIN();
