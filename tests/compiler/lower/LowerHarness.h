// Parses, checks and lowers one shader into a fresh IR context, keeping the
// front end's state and the module for inspection.
#pragma once

#include <cstring>
#include <string>

#include "CheckerHarness.h"
#include "support/compiler_options.h"
#include "frontend/checker.h"
#include "ir/ir.h"
#include "lower/lower.h"

namespace vorn::test {

class LowerHarness : public CheckerHarness {
public:
  ~LowerHarness() {
    if (ir_) ir_context_destroy(ir_);
  }

  // True when the shader parsed, checked and lowered; `stage_` tells what
  // failed otherwise.
  bool lower(const std::string& source, uint32_t stage = STAGE_KIND_COMPUTE, uint32_t hw_id = 0x80200,
             const char* entry = "main", bool rotate_loops = true) {
    stage_ = "parse";
    if (!parse(source, stage, hw_id) || errors()) return false;
    stage_ = "check";
    if (!check_parsed() || !checked_ || errors()) return false;
    ast_node* root = checked_;
    stage_ = "unit";
    uint32_t version = source.find("#version 310") != std::string::npos   ? 3
                       : source.find("#version 300") != std::string::npos ? 2
                                                                          : 1;
    if (!lower_unit_from_tree(&pool_, root, stage, version, entry, &unit_)) return false;
    if (settings_.work_group) {
      for (int i = 0; i < 3; ++i) {
        int64_t n = int64_t(settings_.work_group->payload[i]);
        work_group_[i] = n == -1 ? 1 : n;
      }
      unit_.work_group = work_group_;
    }
    if (prepare_) prepare_(&unit_);
    options_ = compiler_options_create(&pool_);
    if (!options_) return false;
    compiler_options_set_hw_id(options_, hw_id);
    compiler_options_set(options_, 5, rotate_loops ? 1 : 0);
    ir_context_request request = {};
    request.alloc = harness_alloc;
    request.free = harness_free;
    request.hw_id = hw_id;
    request.stage_index = stage - 1;
    request.log = &log_;
    ir_ = ir_context_create(&request);
    if (!ir_) return false;
    if (ir_prepare_ && !ir_prepare_(ir_)) return false;
    stage_ = "lower";
    return lower_translation_unit(&pool_, &log_, &types_, ir_->target, options_, &unit_, ir_) != 0;
  }

  // The whole checker over the parsed tree, as the front-end driver runs it.
  bool check_parsed() {
    info_.block_members = &members_;
    if (!checker_init(&checker_, &pool_, &scratch_, &log_, &types_, ext_, &info_)) return false;
    checker_.keywords = lx_.table;
    checked_ = check_translation_unit(&checker_, root_node_);
    return true;
  }

  ir_function* function(const char* name) const {
    for (ir_function_list* l = ir_->module->functions; l; l = l->next)
      if (!std::strcmp(l->function->name, name)) return l->function;
    return nullptr;
  }

  ir_symbol* symbol(const char* name, uint32_t space) const { return ir_module_find_symbol(ir_, name, space); }

  lower_unit unit_{};
  int64_t work_group_[3] = {};
  void (*prepare_)(lower_unit*) = nullptr;  // fills what the front end does not record yet
  bool (*ir_prepare_)(ir_context*) = nullptr;  // declares what the hidden declarations would
  compiler_options* options_ = nullptr;
  ir_context* ir_ = nullptr;
  const char* stage_ = "";
};

}  // namespace vorn::test
