// Parses one shader and runs the whole type checker over it, as the
// front-end driver does.
#pragma once

#include <string>

#include "ParserHarness.h"
#include "frontend/checker.h"

namespace vorn::test {

class CheckerHarness : public ParserHarness {
public:
  // False when the parse failed or the checker could not be set up; the
  // checker's verdict is `checked_` (null after an error) and the log.
  bool check(const std::string& source, uint32_t stage = STAGE_KIND_FRAGMENT) {
    checked_ = nullptr;
    if (!parse(source, stage) || message_log_error_count(&log_) > 0) return false;
    info_.block_members = &members_;
    info_.tess_output_vertices = settings_.vertices > 0 ? uint32_t(settings_.vertices) : 0;
    // Input primitive ids are their vertex counts (points 1 ... triangles_adjacency 6).
    info_.geometry_input_vertices = settings_.input_primitive > 0 ? uint32_t(settings_.input_primitive) : 0;
    if (!checker_init(&checker_, &pool_, &scratch_, &log_, &types_, ext_, &info_)) return false;
    checker_.keywords = lx_.table;
    checked_ = check_translation_unit(&checker_, root_node_);
    return true;
  }

  bool accepted() const { return checked_ && message_log_error_count(&log_) == 0; }

  shader_info info_{};
  checker_context checker_;
  ast_node* checked_ = nullptr;
};

}  // namespace vorn::test
