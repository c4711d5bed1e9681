// Opt-in exhaustive checks (minutes of run time): every single narrowed to
// half under each IEEE direction against F16C.
#include <gtest/gtest.h>
#include <immintrin.h>

#include "simplify/gpu_float.h"

namespace {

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
  if (!__builtin_cpu_supports("f16c")) GTEST_SKIP() << "host lacks F16C";
  unsigned mode = GetParam();
  uint64_t bad = 0;
  uint32_t first = 0;
  for (uint64_t x = 0; x <= 0xffffffffu; ++x) {
    if (f32_to_f16(uint32_t(x), mode) != host_narrow(uint32_t(x), mode)) {
      if (!bad++) first = uint32_t(x);
    }
  }
  EXPECT_EQ(bad, 0u) << "first mismatch " << std::hex << first;
}

INSTANTIATE_TEST_SUITE_P(Modes, Exhaustive, testing::Values(0u, 1u, 2u, 3u));

}  // namespace
