// Speed of the first front-end stages: raw scanning, preprocessing with
// macros, and exact literal conversion. Run by hand.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "FrontendHarness.h"
#include "frontend/literals.h"

using vorn::test::FrontendHarness;

namespace {

// Each function uses macros with arguments, a comment, a conditional block and decimal, exponent,
// hex and octal literals, so a larger count adds more of the same mix.
std::string synthetic_shader(int functions) {
  std::string s = "#version 310 es\nprecision highp float;\n#define MIX(a, b, t) ((a) * (1.0 - (t)) + (b) * (t))\n"
                  "#define SQ(x) ((x) * (x))\n#define K 0.318309886\n";
  for (int i = 0; i < functions; ++i) {
    std::string n = std::to_string(i);
    s += "/* function " + n + " */\nvec4 f" + n + "(vec4 a, vec4 b, float t) {\n"
         "  vec4 r = MIX(a, b, t) * K + SQ(a.x) * 1.5e-3;\n"
         "#if defined(GL_ES) && __VERSION__ >= 300\n  r += vec4(0x1Fu, 017, 3.25, 4.0);\n#endif\n"
         "  return r; // done\n}\n";
  }
  return s;
}

void BM_ScanTokens(benchmark::State& state) {
  std::string source = synthetic_shader(int(state.range(0)));
  uint64_t tokens = 0;
  for (auto _ : state) {
    // Built inside the timed loop, so the cost of setting up and tearing down a harness is part of
    // the result.
    FrontendHarness h;
    h.open(source);
    while (lexer_next(&h.lx_, nullptr) != TOK_EOF) ++tokens;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
  // The count adds up over all iterations, without end tokens, and kIsRate divides it by the
  // elapsed time.
  state.counters["tokens"] = benchmark::Counter(double(tokens), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ScanTokens)->Arg(100)->Arg(1000);

void BM_Preprocess(benchmark::State& state) {
  std::string source = synthetic_shader(int(state.range(0)));
  for (auto _ : state) {
    FrontendHarness h;
    benchmark::DoNotOptimize(h.preprocess(source));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(source.size()));
}
BENCHMARK(BM_Preprocess)->Arg(100)->Arg(1000);

void BM_FloatLiteral(benchmark::State& state) {
  // These include hard rounding cases: the long literal lies just above the midpoint between 1.0
  // and the next float, and 7e-46 lies just under half the smallest subnormal.
  const char* texts[] = {"1.5e-3", "0.318309886", "3.4028235e38", "1.00000005960464477539062500000001", "7e-46"};
  FrontendHarness h;
  h.open("");
  for (auto _ : state) {
    for (const char* t : texts) {
      float v;
      benchmark::DoNotOptimize(parse_float_literal(&h.pool_, &h.log_, 12, 0, t, uint32_t(strlen(t)), &v));
    }
  }
  // The 5 is the number of entries in texts and must change with it.
  state.SetItemsProcessed(int64_t(state.iterations()) * 5);
}
BENCHMARK(BM_FloatLiteral);

}  // namespace

BENCHMARK_MAIN();
