// Arrays of uniform blocks, lowered and run by the test IR interpreter with
// each block element holding its own values: a member read through b[i]
// must come from element i, by a constant index and, with the extension
// that allows it, by a uniform one.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LowerHarness.h"
#include "support/ir_interp.h"
#include "support/ir_verify.h"

namespace vorn::test {
namespace {

const char kShader[] =
    "#version 310 es\n"
    "#extension GL_EXT_gpu_shader5 : enable\n"
    "layout(local_size_x = 1) in;\n"
    "layout(std140) uniform B { vec4 x; int k; } b[3];\n"
    "uniform int u;\n"
    "int R[4];\n"
    "float F[12];\n"
    "void main() {\n"
    "  vec4 one = b[1].x, zero = b[0].x, chosen = b[u].x;\n"
    "  for (int i = 0; i < 4; ++i) { F[i] = one[i]; F[4 + i] = zero[i]; F[8 + i] = chosen[i]; }\n"
    "  R[0] = b[1].k; R[1] = b[0].k; R[2] = b[2].k; R[3] = b[u].k;\n"
    "}\n";

// Element e of the block array: x = (10e + 1, .. 10e + 4), k = 100 + e.
std::vector<uint8_t> block_bytes(int e) {
  std::vector<uint8_t> bytes(32, 0);
  for (int i = 0; i < 4; ++i) {
    float f = float(10 * e + i + 1);
    std::memcpy(bytes.data() + 4 * i, &f, 4);
  }
  int32_t k = 100 + e;
  std::memcpy(bytes.data() + 16, &k, 4);
  return bytes;
}

class LowerUniformBlockArray : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(h_.lower(kShader)) << h_.stage_ << ": " << h_.log_text();
    main_ = h_.function("main");
    ASSERT_NE(nullptr, main_);
    mem_pool scratch;
    ASSERT_TRUE(pool_init(&scratch, 0, &h_.root_));
    ir_function_remove_unreachable_blocks(&scratch, main_);
    pool_release(&scratch);
    ASSERT_EQ("", vornoc_test::ir_verify_function(main_));
    ASSERT_NE(nullptr, ints_ = h_.symbol("R", IR_SPACE_THREAD_LOCAL));
    ASSERT_NE(nullptr, floats_ = h_.symbol("F", IR_SPACE_THREAD_LOCAL));
    ASSERT_NE(nullptr, u_ = h_.symbol("u", IR_SPACE_UNIFORM));
    // The block's buffer is the symbol its loads name.
    for (ir_block* b = ir_function_first_block(main_); b && !block_; b = ir_block_next(b))
      for (ir_node* n = b->first; n && !block_; n = n->next)
        if (n->opcode == IR_OP_BUFFER_OF) block_ = reinterpret_cast<const void*>(uintptr_t(n->payload.words[0]));
    ASSERT_NE(nullptr, block_);
  }

  // Runs main with u = `index`; false with the interpreter's error.
  bool run(int32_t index, std::string* error) {
    memory_ = {};
    for (ir_symbol* s = h_.ir_->module->symbols[IR_SPACE_THREAD_LOCAL]; s; s = s->next)
      memory_.objects[s].assign(s->size, 0);
    memory_.objects[u_].assign(4, 0);
    std::memcpy(memory_.objects[u_].data(), &index, 4);
    for (int e = 0; e < 3; ++e) memory_.uniform_buffers[{block_, uint64_t(e)}] = block_bytes(e);
    vornoc_test::IrRun r = vornoc_test::ir_interpret(main_, {}, &memory_, 100000);
    *error = r.error;
    return r.error.empty();
  }

  float f(int i) {
    float v;
    std::memcpy(&v, memory_.objects[floats_].data() + 4 * i, 4);
    return v;
  }
  int32_t r(int i) {
    int32_t v;
    std::memcpy(&v, memory_.objects[ints_].data() + 4 * i, 4);
    return v;
  }

  LowerHarness h_;
  ir_function* main_ = nullptr;
  ir_symbol *ints_ = nullptr, *floats_ = nullptr, *u_ = nullptr;
  const void* block_ = nullptr;
  vornoc_test::IrMemory memory_;
};

TEST_F(LowerUniformBlockArray, EachElementIsReadFromItsOwnBlock) {
  for (int32_t index : {0, 1, 2}) {
    std::string error;
    ASSERT_TRUE(run(index, &error)) << error;
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(float(10 + i + 1), f(i)) << "b[1].x[" << i << "]";
      EXPECT_EQ(float(i + 1), f(4 + i)) << "b[0].x[" << i << "]";
      EXPECT_EQ(float(10 * index + i + 1), f(8 + i)) << "b[u].x[" << i << "] with u = " << index;
    }
    EXPECT_EQ(101, r(0));
    EXPECT_EQ(100, r(1));
    EXPECT_EQ(102, r(2));
    EXPECT_EQ(100 + index, r(3)) << "b[u].k with u = " << index;
  }
}

}  // namespace
}  // namespace vorn::test
