// One long straight-line function, the shape of an upscaling filter (lines
// of `acc += mat4(16 weights) * v;`), lowered and run by the test IR
// interpreter: the lowering memoises every node of a function, and this one
// has more nodes than a 16-bit count holds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "LowerHarness.h"
#include "support/ir_interp.h"
#include "support/ir_verify.h"

namespace vorn::test {
namespace {

// Small integer weights keep every float sum exact.
int weight(int line, int k) { return (line * 5 + k * 3) % 7 - 3; }

std::string filter_shader(int lines) {
  std::string s =
      "#version 310 es\n"
      "layout(local_size_x = 1) in;\n"
      "float F[8];\n"
      "void main() {\n"
      "  vec4 v = vec4(F[0], F[1], F[2], F[3]);\n"
      "  vec4 acc = vec4(0.0);\n";
  char buffer[32];
  for (int line = 0; line < lines; ++line) {
    s += "  acc += mat4(";
    for (int k = 0; k < 16; ++k) {
      std::snprintf(buffer, sizeof buffer, k ? ", %d.0" : "%d.0", weight(line, k));
      s += buffer;
    }
    s += ") * v;\n";
  }
  s += "  F[4] = acc.x; F[5] = acc.y; F[6] = acc.z; F[7] = acc.w;\n}\n";
  return s;
}

TEST(LowerLongFunction, FilterShapePastSixteenBitsOfNodesLowersAndComputes) {
  constexpr int kLines = 2500;  // the memo passes 65,535 nodes near 1,950 lines
  const float v[4] = {1.0f, -2.0f, 3.0f, 5.0f};
  // The column-major product summed over the lines, by hand: argument k of
  // the constructor is column k / 4, row k % 4.
  float expected[4] = {};
  for (int line = 0; line < kLines; ++line)
    for (int k = 0; k < 16; ++k) expected[k % 4] += float(weight(line, k)) * v[k / 4];

  LowerHarness h;
  ASSERT_TRUE(h.lower(filter_shader(kLines))) << h.stage_ << ": " << h.log_text();
  ir_function* main_function = h.function("main");
  ASSERT_NE(nullptr, main_function);
  ASSERT_EQ("", vornoc_test::ir_verify_function(main_function));
  ir_symbol* floats = h.symbol("F", IR_SPACE_THREAD_LOCAL);
  ASSERT_NE(nullptr, floats);
  vornoc_test::IrMemory memory;
  for (ir_symbol* s = h.ir_->module->symbols[IR_SPACE_THREAD_LOCAL]; s; s = s->next)
    memory.objects[s].assign(s->size, 0);
  std::memcpy(memory.objects[floats].data(), v, sizeof v);
  vornoc_test::IrRun run = vornoc_test::ir_interpret(main_function, {}, &memory, 10000000);
  ASSERT_EQ("", run.error);
  for (int i = 0; i < 4; ++i) {
    float got;
    std::memcpy(&got, memory.objects[floats].data() + 4 * (4 + i), 4);
    EXPECT_EQ(expected[i], got) << "component " << i;
  }
}

}  // namespace
}  // namespace vorn::test
