// Opt-in exhaustive checks (minutes of run time): every single narrowed to
// half under each IEEE direction against F16C, and the special-function
// unit's two-step square root of every single against the host's.
#include <gtest/gtest.h>
#include <immintrin.h>

#include <atomic>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "simplify/gpu_float.h"
#include "simplify/sfu.h"
#include "Skip.h"

namespace {

// The rounding argument of the conversion must be a compile-time constant, hence one call per
// direction. The target attribute enables F16C for this function alone, so callers must check the
// CPU before calling it.
__attribute__((target("f16c"))) uint16_t host_narrow(uint32_t s, unsigned mode) {
  __m128 v = _mm_castsi128_ps(_mm_cvtsi32_si128(int(s)));
  __m128i r;
  switch (mode) {
    case 0: r = _mm_cvtps_ph(v, _MM_FROUND_TO_POS_INF); break;
    case 1: r = _mm_cvtps_ph(v, _MM_FROUND_TO_NEG_INF); break;
    case 2: r = _mm_cvtps_ph(v, _MM_FROUND_TO_ZERO); break;
    default: r = _mm_cvtps_ph(v, _MM_FROUND_TO_NEAREST_INT); break;
  }
  return uint16_t(_mm_cvtsi128_si32(r));
}

class Exhaustive : public testing::TestWithParam<unsigned> {};

TEST_P(Exhaustive, EverySingleNarrowsToHalfLikeF16c) {
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("f16c")) VORN_SKIP_OR_FAIL("host lacks F16C");
  unsigned mode = GetParam();
  uint64_t bad = 0;
  uint32_t first = 0;
  // The counter has 64 bits because a 32-bit one would wrap after 0xffffffff and the loop would
  // never end.
  for (uint64_t x = 0; x <= 0xffffffffu; ++x) {
    if (f32_to_f16(uint32_t(x), mode) != host_narrow(uint32_t(x), mode)) {
      if (!bad++) first = uint32_t(x);
    }
  }
  EXPECT_EQ(bad, 0u) << "first mismatch " << std::hex << first;
}

TEST_P(Exhaustive, EverySquareRootIsCorrectlyRounded) {
  static const int kHostMode[4] = {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO, FE_TONEAREST};
  unsigned mode = GetParam();
  std::atomic<uint64_t> bad{0};
  std::atomic<uint32_t> first{0};
  const unsigned kThreads = 3;
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      fesetround(kHostMode[mode]);  // per thread
      const uint32_t zero[4] = {0, 0, 0, 0};
      // The threads interleave by stride: thread 0 takes 0, 3, 6, thread 1 takes 1, 4, 7, so no
      // pattern is tested twice or missed.
      for (uint64_t x = t; x <= 0xffffffffu; x += kThreads) {
        uint32_t a[4] = {uint32_t(x), 0, 0, 0}, r1[4], r2[4];
        vlut_eval(VLUT_FSQRT_IT1, a, zero, r1, mode);
        vlut_eval(VLUT_FLUT_IT2, r1, zero, r2, mode);
        float in, out;
        uint32_t xi = uint32_t(x), want;
        memcpy(&in, &xi, 4);
        // The volatile copies keep the root from being computed ahead of the fesetround call.
        volatile float vin = in;
        volatile float vout = std::sqrt(vin);
        out = vout;
        memcpy(&want, &out, 4);
        // NaNs need only be NaNs; other results, signed zeros included, must match bit for bit.
        bool ok = std::isnan(out) ? ((r2[0] & 0x7fffffff) > 0x7f800000) : r2[0] == want;
        // The atomic increment lets exactly one thread see zero, so first is the earliest mismatch
        // found, not necessarily the lowest pattern.
        if (!ok && bad++ == 0) first = xi;
      }
    });
  }
  for (std::thread& w : workers) w.join();
  EXPECT_EQ(bad.load(), 0u) << "first mismatch " << std::hex << first.load();
}

INSTANTIATE_TEST_SUITE_P(Modes, Exhaustive, testing::Values(0u, 1u, 2u, 3u));

}  // namespace
