// The system's GL ES 3.1 driver and the test IR interpreter running the
// same compute shader body: the body writes integers into R[16] and floats
// into F[16] (a storage buffer for the driver, private arrays of the same
// layout for the interpreter).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "LowerHarness.h"
#include "support/ir_interp.h"
#include "support/ir_verify.h"

// Last: it brings the X headers, which define words the others use as names.
#include "GlesComputeContext.h"

namespace vorn::test {
namespace {

constexpr int kSlots = 16;

struct Results {
  std::vector<int32_t> ints;
  std::vector<float> floats;
  std::string error;
};

const char* kHeader = "#version 310 es\nlayout(local_size_x = 1) in;\n";

class Driver : public GlesComputeContext {
public:
  Results run(const std::string& body) {
    Results r;
    std::string source = std::string(kHeader) +
                         "layout(std430, binding = 0) buffer Out { int R[16]; float F[16]; };\n" + body;
    std::string log;
    GLuint shader = compileDriverShader(GL_COMPUTE_SHADER, source, &log);
    if (!shader) {
      r.error = "driver compile: " + log;
      return r;
    }
    GLuint program = linkDriverProgram({shader}, &log);
    if (!program) {
      r.error = "driver link failed: " + log;
      return r;
    }
    std::vector<uint8_t> zero(kSlots * 8, 0);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, buffer);
    glBufferData(GL_SHADER_STORAGE_BUFFER, GLsizeiptr(zero.size()), zero.data(), GL_DYNAMIC_READ);
    glBindBufferBase(GL_SHADER_STORAGE_BUFFER, 0, buffer);
    glUseProgram(program);
    glDispatchCompute(1, 1, 1);
    glMemoryBarrier(GL_BUFFER_UPDATE_BARRIER_BIT);
    const void* mapped = glMapBufferRange(GL_SHADER_STORAGE_BUFFER, 0, GLsizeiptr(zero.size()), GL_MAP_READ_BIT);
    if (mapped) {
      r.ints.resize(kSlots);
      r.floats.resize(kSlots);
      std::memcpy(r.ints.data(), mapped, kSlots * 4);
      std::memcpy(r.floats.data(), static_cast<const uint8_t*>(mapped) + kSlots * 4, kSlots * 4);
      glUnmapBuffer(GL_SHADER_STORAGE_BUFFER);
    } else {
      r.error = "buffer not mapped";
    }
    glDeleteBuffers(1, &buffer);
    glDeleteProgram(program);
    return r;
  }
};

// The same body lowered and interpreted; R and F are private arrays.
Results interpret(const std::string& body) {
  Results r;
  LowerHarness h;
  std::string source = std::string(kHeader) + "int R[16];\nfloat F[16];\n" + body;
  if (!h.lower(source)) {
    r.error = std::string("lowering failed at ") + h.stage_ + ": " + h.log_text();
    return r;
  }
  mem_pool scratch;
  pool_init(&scratch, 0, &h.root_);
  for (ir_function_list* l = h.ir_->module->functions; l; l = l->next) {
    ir_function_remove_unreachable_blocks(&scratch, l->function);
    std::string problem = vornoc_test::ir_verify_function(l->function);
    if (!problem.empty()) {
      r.error = std::string(l->function->name) + ": " + problem;
      pool_release(&scratch);
      return r;
    }
  }
  pool_release(&scratch);
  vornoc_test::IrMemory memory;
  for (uint32_t space : {IR_SPACE_THREAD_LOCAL, IR_SPACE_WORKGROUP_LOCAL})
    for (ir_symbol* s = h.ir_->module->symbols[space]; s; s = s->next) memory.objects[s].assign(s->size, 0);
  // Constant tables hold one 32-bit word per initialiser.
  for (ir_symbol* s = h.ir_->module->symbols[ir_symbol_list_index(IR_SPACE_CONSTANT)]; s; s = s->next) {
    std::vector<uint8_t>& bytes = memory.objects[s];
    bytes.assign(s->size, 0);
    for (uint32_t i = 0; s->initialisers && s->initialisers[i] && 4 * (i + 1) <= s->size; ++i) {
      uint32_t word = uint32_t(ir_constant_element(s->initialisers[i], 0));
      std::memcpy(bytes.data() + 4 * i, &word, 4);
    }
  }
  ir_symbol* ints = h.symbol("R", IR_SPACE_THREAD_LOCAL);
  ir_symbol* floats = h.symbol("F", IR_SPACE_THREAD_LOCAL);
  ir_function* main_function = h.function("main");
  if (!ints || !floats || !main_function) {
    r.error = "no result arrays or main";
    return r;
  }
  vornoc_test::IrRun run = vornoc_test::ir_interpret(main_function, {}, &memory, 200000);
  if (!run.error.empty()) {
    r.error = "interpreter: " + run.error;
    return r;
  }
  r.ints.resize(kSlots);
  r.floats.resize(kSlots);
  std::memcpy(r.ints.data(), memory.objects[ints].data(), kSlots * 4);
  std::memcpy(r.floats.data(), memory.objects[floats].data(), kSlots * 4);
  return r;
}

class LowerOracle : public testing::Test {
protected:
  static void SetUpTestSuite() {
    driver_ = new Driver;
    if (!driver_->open(&why_)) {
      delete driver_;
      driver_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete driver_;
    driver_ = nullptr;
  }
  static inline Driver* driver_ = nullptr;
  static inline std::string why_;
};


}  // namespace
}  // namespace vorn::test
