// Row-major matrices of storage blocks written whole, by column and by
// element, lowered and run by the test IR interpreter: the buffer's words
// must hold each row at the row stride of the block's packing. Fragment
// shaders guard their buffer writes with the helper-invocation test on the
// default hardware, so they go through that rewrite too (the shader reads
// gl_HelperInvocation so that the unit lists it, as the hidden declarations
// of the whole compiler do).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LowerHarness.h"
#include "ir/ir_builder.h"
#include "ir/ir_meta.h"
#include "support/qtk2.h"
#include "support/ir_interp.h"
#include "support/ir_verify.h"

namespace vorn::test {
namespace {

const char kBlocks[] =
    "layout(std430, binding = 0) buffer P { layout(row_major) mat4x3 a; layout(row_major) mat3x4 b;\n"
    "  layout(row_major) mat2x3 c; };\n"
    "layout(std140, binding = 1) buffer Q { layout(row_major) mat2x3 e; layout(row_major) mat2x4 g; };\n";

const char kBody[] =
    "void main() {\n"
    "  a = mat4x3(1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0, 12.0);\n"
    "  a[1][2] = 55.0;\n"
    "  a[3] = vec3(70.0, 71.0, 72.0);\n"
    "  b = mat3x4(1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0, 9.0, 10.0, 11.0, 12.0);\n"
    "  c = mat2x3(1.0, 2.0, 3.0, 4.0, 5.0, 6.0);\n"
    "  e = mat2x3(1.0, 2.0, 3.0, 4.0, 5.0, 6.0);\n"
    "  g = mat2x4(1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0);\n";

// std430 block P, one float a word. a (mat4x3, 3 rows of 4): row r holds
// column c's component r at word 4r + c, then a[1][2] and column 3 replaced.
// b (mat3x4, 4 rows of 3) at byte 48: a row is a vec3 at a 16-byte stride,
// its fourth word padding. c (mat2x3, 3 rows of 2) at byte 112: a vec2 row
// at an 8-byte stride.
const float kP[34] = {1, 4, 7, 70, 2, 5, 8, 71, 3, 55, 9, 72,  // a
                      1, 5, 9, 0,  2, 6, 10, 0, 3, 7, 11, 0, 4, 8, 12, 0,  // b
                      1, 4, 2, 5, 3, 6};  // c
// std140 block Q: e's vec2 rows rounded up to a 16-byte stride, and so
// g's four rows from byte 48.
const float kQ[28] = {1, 4, 0, 0, 2, 5, 0, 0, 3, 6, 0, 0,  // e
                      1, 5, 0, 0, 2, 6, 0, 0, 3, 7, 0, 0, 4, 8, 0, 0};  // g

bool declare_tables(ir_context* c) {
  return ir_build_symbol(c, "gl_vorn_SSBOFragment", IR_SPACE_UNIFORM, 16 * 8, 16) &&
         ir_build_symbol(c, "gl_vorn_SSBOCompute", IR_SPACE_UNIFORM, 16 * 8, 16);
}

struct Buffers {
  std::vector<float> p, q;
  std::string error;
};

// Lowers and runs the shader; each block's memory is found through the
// stage's descriptor table at 16 bytes per binding. A fragment is a helper
// invocation when its coverage word (at one of two special addresses by the
// hardware) is zero.
Buffers run(uint32_t stage, bool helper = false) {
  Buffers r;
  std::string source = std::string("#version 310 es\nprecision highp float;\n") +
                       (stage == STAGE_KIND_COMPUTE ? "layout(local_size_x = 1) in;\n" : "out vec4 o;\n") + kBlocks +
                       kBody + (stage == STAGE_KIND_COMPUTE ? "}\n" : "  o = vec4(gl_HelperInvocation ? 0.0 : 1.0);\n}\n");
  LowerHarness h;
  h.ir_prepare_ = declare_tables;
  if (!h.lower(source, stage)) {
    r.error = std::string("lowering failed at ") + h.stage_ + ": " + h.log_text();
    return r;
  }
  ir_function* main_function = h.function("main");
  if (!main_function) {
    r.error = "no main";
    return r;
  }
  mem_pool scratch;
  pool_init(&scratch, 0, &h.root_);
  ir_function_remove_unreachable_blocks(&scratch, main_function);
  pool_release(&scratch);
  r.error = vornoc_test::ir_verify_function(main_function);
  if (!r.error.empty()) return r;
  vornoc_test::IrMemory memory;
  memory.varyings = true;
  for (uint64_t address : {96, 98}) memory.special_words[address] = helper ? 0 : 1;
  std::vector<ir_symbol*> blocks;
  for (uint32_t space = 0; space < IR_SYMBOL_LISTS; ++space)
    for (ir_symbol* s = h.ir_->module->symbols[space]; s; s = s->next) {
      bool storage_block = s->type && s->type->tpib && s->type->tpib->kind == 1;
      // A buffer is whatever the application binds: room for every member
      // whatever size the symbol records.
      memory.objects[s].assign(storage_block ? 256 : (s->size + 15) / 16 * 16 + 16, 0);
      if (storage_block) blocks.push_back(s);
    }
  ir_symbol* table = h.symbol(stage == STAGE_KIND_COMPUTE ? "gl_vorn_SSBOCompute" : "gl_vorn_SSBOFragment",
                              IR_SPACE_UNIFORM);
  if (!table || blocks.size() != 2) {
    r.error = "no descriptor table or blocks";
    return r;
  }
  ir_symbol* p = nullptr;
  ir_symbol* q = nullptr;
  for (ir_symbol* s : blocks) {
    int64_t binding = ir_meta_get_int(s->meta, "gles.binding");
    (binding == 0 ? p : q) = s;
    memory.addresses[s] = uint64_t(binding);
    uint64_t pointer = vornoc_test::ir_interp_pointer(s, 0);
    std::memcpy(memory.objects[table].data() + 16 * binding, &pointer, 8);
  }
  if (!p || !q) {
    r.error = "no blocks at bindings 0 and 1";
    return r;
  }
  vornoc_test::IrRun run = vornoc_test::ir_interpret(main_function, {}, &memory, 100000);
  if (!run.error.empty()) {
    r.error = "interpreter: " + run.error;
    return r;
  }
  r.p.resize(34);
  r.q.resize(28);
  std::memcpy(r.p.data(), memory.objects[p].data(), sizeof kP);
  std::memcpy(r.q.data(), memory.objects[q].data(), sizeof kQ);
  return r;
}

TEST(LowerBufferMatrix, RowMajorMembersAreStoredRowByRow) {
  for (uint32_t stage : {STAGE_KIND_FRAGMENT, STAGE_KIND_COMPUTE}) {
    SCOPED_TRACE(stage == STAGE_KIND_FRAGMENT ? "fragment" : "compute");
    Buffers b = run(stage);
    ASSERT_EQ("", b.error);
    for (int i = 0; i < 34; ++i) EXPECT_EQ(kP[i], b.p[i]) << "std430 word " << i;
    for (int i = 0; i < 28; ++i) EXPECT_EQ(kQ[i], b.q[i]) << "std140 word " << i;
  }
}

TEST(LowerBufferMatrix, HelperInvocationsWriteNothing) {
  Buffers b = run(STAGE_KIND_FRAGMENT, true);
  ASSERT_EQ("", b.error);
  for (int i = 0; i < 34; ++i) EXPECT_EQ(0.0f, b.p[i]) << "std430 word " << i;
  for (int i = 0; i < 28; ++i) EXPECT_EQ(0.0f, b.q[i]) << "std140 word " << i;
}

}  // namespace
}  // namespace vorn::test
