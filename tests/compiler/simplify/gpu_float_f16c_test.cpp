// Half <-> single conversions against the host's F16C instructions (skipped
// on hosts without them): every half widened, boundary and random singles
// narrowed under each IEEE rounding direction.
#include <gtest/gtest.h>
#include <immintrin.h>

#include "float_test_support.h"
#include "simplify/gpu_float.h"
#include "Skip.h"

using namespace ftest;

namespace {

bool have_f16c() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("f16c");
}

// F16C rounding immediates by library mode 0-3.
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

__attribute__((target("f16c"))) uint32_t host_widen(uint16_t h) {
  return uint32_t(_mm_cvtsi128_si32(_mm_castps_si128(_mm_cvtph_ps(_mm_cvtsi32_si128(h)))));
}

TEST(F16c, EveryHalfWidensLikeTheHost) {
  if (!have_f16c()) VORN_SKIP_OR_FAIL("host lacks F16C");
  for (uint32_t h = 0; h < 0x10000; ++h)
    ASSERT_EQ(f16_to_f32(uint16_t(h)), host_widen(uint16_t(h))) << std::hex << h;
}

TEST(F16c, SinglesNarrowLikeTheHostInEveryDirection) {
  if (!have_f16c()) VORN_SKIP_OR_FAIL("host lacks F16C");
  pattern_gen g(5);
  std::vector<uint64_t> in = boundary_patterns(kSingle);
  // Every single in the binades where half results become subnormal or
  // overflow, sampled densely, and random singles around the half range.
  for (uint32_t e : {101u, 102u, 112u, 113u, 142u, 143u})
    for (uint32_t f = 0; f < (1u << 23); f += 997) {
      in.push_back((e << 23) | f);
      in.push_back(0x80000000u | (e << 23) | f);
    }
  for (int i = 0; i < 100000; ++i) {
    uint64_t x = g.any(kSingle);
    if (i & 1) x = (x & 0x807fffff) | (uint64_t(95 + g.rng()() % 55) << 23);
    in.push_back(x);
  }
  for (unsigned mode = 0; mode <= 3; ++mode)
    for (uint64_t x : in)
      ASSERT_EQ(f32_to_f16(uint32_t(x), mode), host_narrow(uint32_t(x), mode)) << std::hex << x << " mode " << mode;
}

}  // namespace
