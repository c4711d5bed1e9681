// A compute shader body lowered and run by the test IR interpreter: the body
// writes integers into R[16] and floats into F[16], private arrays here (a
// storage buffer of the same layout for the driver, LowerOracle.h).
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "LowerHarness.h"
#include "support/ir_interp.h"
#include "support/ir_verify.h"

namespace vorn::test {
namespace {

constexpr int kSlots = 16;

struct Results {
  std::vector<int32_t> ints;
  std::vector<float> floats;
  std::string error;
};

const char* kHeader = "#version 310 es\nlayout(local_size_x = 1) in;\n";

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

}  // namespace
}  // namespace vorn::test
