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

#include "LowerInterpret.h"

// Last: it brings the X headers, which define words the others use as names.
#include "GlesComputeContext.h"

namespace vorn::test {
namespace {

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
