// Runs the front-end driver over one shader and lowers the translation unit
// it hands over, as the compile path does, into a fresh IR context kept for
// inspection.
#pragma once

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "DriverHarness.h"
#include "ir/ir.h"
#include "lower/lower.h"
#include "support/ir_verify.h"

namespace vorn::test {

class UnitLowerHarness : public Driver {
public:
  ~UnitLowerHarness() {
    if (ir_) ir_context_destroy(ir_);
  }

  // True when the front end accepted the shader and the lowering succeeded;
  // `accepted_` tells the two apart.
  bool lower(const std::string& source, uint32_t stage, uint32_t hw_id = 0x80200) {
    accepted_ = false;
    if (!run(source, stage, hw_id) || message_log_error_count(&log_) > 0) return false;
    accepted_ = true;
    ir_context_request request = {};
    request.alloc = driver_alloc;
    request.free = driver_free;
    request.hw_id = hw_id;
    request.stage_index = stage - 1;
    request.log = &log_;
    ir_ = ir_context_create(&request);
    if (!ir_) return false;
    ir_->target = &target_;
    ir_->module->target = &target_;
    return lower_translation_unit(&pool_, &log_, fe_->types, &target_, target_.options, unit_, ir_) != 0;
  }

  ir_function* function(const char* name) const {
    for (ir_function_list* l = ir_->module->functions; l; l = l->next)
      if (!std::strcmp(l->function->name, name)) return l->function;
    return nullptr;
  }

  // A symbol of the lowered module by name, in any space.
  ir_symbol* symbol_named(const char* name) const {
    for (ir_symbol* list : ir_->module->symbols)
      for (ir_symbol* y = list; y; y = y->next)
        if (y->name && !std::strcmp(y->name, name)) return y;
    return nullptr;
  }

  bool accepted_ = false;
  ir_context* ir_ = nullptr;
};

// Every function of the lowered module, unreachable blocks dropped, passes
// the IR verifier.
inline void expect_verifier_clean(UnitLowerHarness& h) {
  mem_pool scratch;
  pool_init(&scratch, 0, &h.root_);
  for (ir_function_list* l = h.ir_->module->functions; l; l = l->next) {
    ir_function_remove_unreachable_blocks(&scratch, l->function);
    EXPECT_EQ("", vornoc_test::ir_verify_function(l->function)) << l->function->name;
  }
  pool_release(&scratch);
}

}  // namespace vorn::test
