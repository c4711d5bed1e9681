/*
 * Checks the conversion of literal texts to numbers against the host's strtod and against fixed
 * bit patterns. Floating point texts go through a shared fixture in two ways, to the bits of a
 * double and to a single that must equal that double rounded once more. Random texts cover the
 * broad range, while chosen ones sit at halfway points, at the limits of the formats, or run to
 * hundreds of thousands of digits. Integer cases compare the result, the stored value and the
 * logged message for each language version.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "FrontendHarness.h"
#include "frontend/literals.h"

using vorn::test::FrontendHarness;

namespace {

// Results are compared as bits because == treats 0.0 and -0.0 as equal and a NaN as unequal to
// itself. The argument type picks the overload, so bits_of(1.0) is the 64-bit pattern and a single
// needs a float argument.
uint64_t bits_of(double d) {
  uint64_t b;
  std::memcpy(&b, &d, 8);
  return b;
}

uint32_t bits_of(float f) {
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

struct literal_fixture {
  FrontendHarness h;
  // Opened on an empty source: the tests need just the pools and the log of the harness, not its
  // text.
  literal_fixture() { EXPECT_TRUE(h.open("")); }

  // Each call works in a scratch pool of its own that is released before returning, so the
  // thousands of texts in one test do not pile up memory. The result is the converter's own
  // success flag, with the value left in bits.
  int to_double(const std::string& text, uint64_t* bits) {
    mem_pool scratch;
    EXPECT_TRUE(pool_init(&scratch, 0, &h.root_));
    int ok = float_literal_to_double(&scratch, text.data(), uint32_t(text.size()), bits);
    pool_release(&scratch);
    return ok;
  }

  // Unlike to_double, this reports failures to the harness log, which the edge case test reads
  // back at its end. It also draws on the harness pool, which lives as long as the fixture.
  int to_float(const std::string& text, float* value) {
    return parse_float_literal(&h.pool_, &h.log_, 12, 0, text.data(), uint32_t(text.size()), value);
  }
};

// Random decimal literal texts in the shapes the lexer produces.
std::string random_literal(std::mt19937_64& rng) {
  // The integer part has 1 to 30 digits, so it can exceed what 64 bits hold. Exponents up to 340
  // reach past both ends of the double range, giving infinities and zeros as well as ordinary
  // values.
  std::uniform_int_distribution<int> digit(0, 9), count(1, 30), shape(0, 3), exp_digits(0, 340);
  std::string s;
  int n = count(rng);
  for (int i = 0; i < n; ++i) s += char('0' + digit(rng));
  if (shape(rng) != 0) {
    s += '.';
    // One less than the count, so the fraction has 0 to 29 digits and texts such as "5." occur
    // too.
    int m = count(rng) - 1;
    for (int i = 0; i < m; ++i) s += char('0' + digit(rng));
  }
  if (shape(rng) != 0) {
    s += 'e';
    int e = exp_digits(rng);
    // Half of the exponents are negative, a quarter carry a plus sign and a quarter have no sign.
    s += (rng() & 1) ? "-" : (rng() & 1) ? "+" : "";
    s += std::to_string(e);
  }
  return s;
}

}  // namespace

TEST(FloatLiterals, MatchCorrectlyRoundedStrtodOnRandomTexts) {
  literal_fixture f;
  std::mt19937_64 rng(0x5eed1234u);
  for (int i = 0; i < 20000; ++i) {
    std::string text = random_literal(rng);
    SCOPED_TRACE(text);
    // strtod follows the current rounding mode, so it gives the nearest double only while the
    // default mode is in force.
    double expected = std::strtod(text.c_str(), nullptr);
    uint64_t bits = 0;
    ASSERT_TRUE(f.to_double(text, &bits));
    ASSERT_EQ(bits, bits_of(expected));
    float single = 0;
    ASSERT_TRUE(f.to_float(text, &single));
    // The single is the double rounded once more, to nearest even.
    ASSERT_EQ(bits_of(single), bits_of(static_cast<float>(expected)));
  }
}

TEST(FloatLiterals, HalfwayAndSubnormalNeighbourhoods) {
  literal_fixture f;
  std::mt19937_64 rng(77);
  // Exact decimal expansions of doubles near halfway points and around the
  // subnormal range, with a digit changed at the end.
  for (int i = 0; i < 3000; ++i) {
    // A 53-bit integer scaled by 2 to a power from -1100 to 959. The top stays below 2^1012 and so
    // is finite, while the lowest powers fall into the subnormal range or to zero, and zeros are
    // skipped.
    double base = std::ldexp(double(rng() >> 11), int(rng() % 2060) - 1100);
    if (!std::isfinite(base) || base == 0) continue;
    // The exact halfway point to the next double (long double holds it),
    // then either exact or with its last printed digit changed.
    long double halfway = (long double)base + ((long double)std::nextafter(base, INFINITY) - base) / 2;
    char buffer[900];
    std::snprintf(buffer, sizeof buffer, "%.790Le", halfway);
    std::string text = buffer;
    size_t e = text.find('e');
    // The text ends in its exponent, so the digit before the 'e' is the last one printed. A
    // non-zero digit there moves the value just above the halfway point, where the far end of the
    // text decides the rounding.
    if (rng() & 1) text[e - 1] = char('0' + rng() % 10);
    SCOPED_TRACE(text);
    uint64_t bits = 0;
    ASSERT_TRUE(f.to_double(text, &bits));
    ASSERT_EQ(bits, bits_of(std::strtod(text.c_str(), nullptr)));
  }
}

TEST(FloatLiterals, IndependentOfHostRoundingMode) {
  literal_fixture f;
  std::mt19937_64 rng(99);
  std::vector<std::string> texts;
  std::vector<uint32_t> expected;
  for (int i = 0; i < 2000; ++i) {
    texts.push_back(random_literal(rng));
    // The expected bits are taken before the mode changes, because both strtod and the narrowing
    // cast depend on it.
    expected.push_back(bits_of(static_cast<float>(std::strtod(texts.back().c_str(), nullptr))));
  }
  for (int mode : {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO}) {
    ASSERT_EQ(std::fesetround(mode), 0);
    for (size_t i = 0; i < texts.size(); ++i) {
      float single = 0;
      ASSERT_TRUE(f.to_float(texts[i], &single));
      if (bits_of(single) != expected[i]) {
        // FAIL returns from the test at once, so the default mode has to be restored first or the
        // tests that follow would run under the changed one.
        std::fesetround(FE_TONEAREST);
        FAIL() << texts[i] << " differs under rounding mode " << mode;
      }
    }
  }
  std::fesetround(FE_TONEAREST);
}

// The literals shaders are made of: few digits and a small exponent, every
// decimal point position, against the host's correctly rounded strtod.
TEST(FloatLiterals, ShortLiteralsMatchStrtod) {
  literal_fixture f;
  std::mt19937_64 rng(2024);
  std::vector<std::string> texts = {"0.1", "0.5", "1.0", "3.14159265", "2.718281828459045", ".25", "2.",
                                    "1e-5", "6.02214076e23", "1.17549435e-38", "3.4028235e38",
                                    "9007199254740993.0", "0.30000000000000004", "123456789012345678.9"};
  for (int i = 0; i < 20000; ++i) {
    std::string digits = std::to_string(rng() % 10000000000000000000ull).substr(0, 1 + rng() % 19);
    // The point may fall at either end: "12345" can become ".12345", "12.345" or "12345.". A third
    // of the texts also get an exponent from -22 to 22.
    size_t point = rng() % (digits.size() + 1);
    std::string text = digits.substr(0, point) + "." + digits.substr(point);
    if (text == ".") text = "0.";
    if (rng() % 3 == 0) text += "e" + std::to_string(int(rng() % 45) - 22);
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    uint64_t bits = 0;
    ASSERT_TRUE(f.to_double(text, &bits));
    ASSERT_EQ(bits, bits_of(std::strtod(text.c_str(), nullptr)));
  }
}

// Too large and too small values succeed, as infinity and zero, and only malformed texts fail.
// Half of the smallest subnormal single is about 0.7006e-45, so "0.7e-45" goes to 0 and "0.71e-45"
// to the bit pattern 1.
TEST(FloatLiterals, EdgeCases) {
  literal_fixture f;
  struct {
    const char* text;
    int ok;
    uint32_t single_bits;
  } cases[] = {
      {"1e39", 1, 0x7f800000u},  {"1e-50", 1, 0u},           {"1e99999", 1, 0x7f800000u},
      {"5.", 1, 0x40a00000u},    {"1.0f", 1, 0x3f800000u},   {".5e", 0, 0},
      {"1e+", 0, 0},             {".", 0, 0},                {"0.0", 1, 0u},
      {"3.4028235e38", 1, 0x7f7fffffu}, {"3.4028236e38", 1, 0x7f800000u}, {"1.4e-45", 1, 1u},
      {"0.7e-45", 1, 0u},        {"0.71e-45", 1, 1u},
      // Just above the single halfway point between 1 and its successor: the
      // nearest double is that halfway point, which then rounds to even.
      {"1.00000005960464477539062500000001", 1, 0x3f800000u},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    float v = 0;
    EXPECT_EQ(f.to_float(c.text, &v), c.ok);
    if (c.ok) EXPECT_EQ(bits_of(v), c.single_bits);
  }
  // Direct conversion would round that last text up; the two-step result
  // is the intended one.
  EXPECT_EQ(bits_of(std::strtof("1.00000005960464477539062500000001", nullptr)), 0x3f800001u);
  uint64_t bits = 0;
  // Half of the smallest subnormal is about 2.47e-324, so this text lies just above it and rounds
  // up instead of to zero.
  ASSERT_TRUE(f.to_double("2.5e-324", &bits));
  EXPECT_EQ(bits, 1u);  // the smallest subnormal double
  ASSERT_TRUE(f.to_double("0.1", &bits));
  EXPECT_EQ(bits, bits_of(0.1));
  // The log holds exactly the three malformed texts in case order, which also shows that overflow
  // and underflow are not reported.
  EXPECT_EQ(f.h.log_text(),
            "0:1: L0001: Error while parsing floating point literal '.5e'\n"
            "0:1: L0001: Error while parsing floating point literal '1e+'\n"
            "0:1: L0001: Error while parsing floating point literal '.'\n");
}

// Literals of hundreds of thousands of digits stay exact and cheap.
TEST(FloatLiterals, HugeDigitStrings) {
  literal_fixture f;
  std::string tiny = "0." + std::string(200000, '0') + "1";
  std::string huge = "1" + std::string(200000, '0');
  std::string exact = "1." + std::string(3000, '0') + "1";
  // This is 1 + 2^-53 followed by a far digit. Without that digit the tie would go to the even
  // neighbour, 1.0; with it the result is one bit pattern higher.
  std::string halfway = "1.00000000000000011102230246251565404236316680908203125" + std::string(5000, '0') + "1";
  uint64_t bits = 0;
  ASSERT_TRUE(f.to_double(tiny, &bits));
  EXPECT_EQ(bits, 0u);
  ASSERT_TRUE(f.to_double(huge, &bits));
  EXPECT_EQ(bits, 0x7ff0000000000000u);
  ASSERT_TRUE(f.to_double(exact, &bits));
  EXPECT_EQ(bits, bits_of(1.0));
  // The halfway point between 1 and the next double, plus a far digit:
  // only the sticky digit decides the rounding.
  ASSERT_TRUE(f.to_double(halfway, &bits));
  EXPECT_EQ(bits, bits_of(std::strtod(halfway.c_str(), nullptr)));
  EXPECT_EQ(bits, bits_of(1.0) + 1);
}

struct int_case {
  const char* text;
  uint32_t version;
  int ok;
  uint32_t value;
  const char* log;
};

// 4294967295 is the largest value that fits. One more fails in versions 2 and 3, while version 1
// accepts it and stores 0xffffffff. A leading zero means octal, so "037" is 31 and "09" fails,
// whereas "12a" stops at the letter and gives 12. "-5" is stored modulo 2^32.
TEST(IntegerLiterals, SizeRulesPerVersion) {
  const int_case cases[] = {
      {"4294967295", 2, 1, 0xffffffffu, ""},
      {"4294967296", 2, 0, 0, "0:1: L0005: Integer literal '4294967296' is too long\n"},
      {"4294967296", 3, 0, 0, "0:1: L0005: Integer literal '4294967296' is too long\n"},
      {"4294967296", 1, 1, 0xffffffffu, ""},
      {"99999999999999999999999", 1, 1, 0xffffffffu, ""},
      {"0x1F", 2, 1, 31, ""},
      {"037", 2, 1, 31, ""},
      {"31u", 2, 1, 31, ""},
      {"0xFFFFFFFFu", 2, 1, 0xffffffffu, ""},
      {"0x100000000", 2, 0, 0, "0:1: L0005: Integer literal '0x100000000' is too long\n"},
      {"0", 1, 1, 0, ""},
      {"-5", 2, 1, uint32_t(-5), ""},
      {"09", 2, 0, 0, "0:1: L0001: Error while parsing integer literal '09'\n"},
      {"0x", 2, 0, 0, "0:1: L0001: Error while parsing integer literal '0x'\n"},
      {"12a", 2, 1, 12, ""},
  };
  for (const int_case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " in version " + std::to_string(c.version));
    FrontendHarness h;
    ASSERT_TRUE(h.open(""));
    // A value that no case expects, so the check below can tell that a failed parse writes 0
    // instead of leaving the variable untouched.
    uint32_t value = 12345;
    EXPECT_EQ(parse_integer_literal(&h.pool_, &h.log_, 12, c.version, 0, &value, c.text, uint32_t(strlen(c.text))),
              c.ok);
    EXPECT_EQ(value, c.ok ? c.value : 0u);
    EXPECT_EQ(h.log_text(), c.log);
  }
}
