// Preprocesses, declares the built-ins and parses one shader, keeping the
// whole state for inspection; used by the parser tests and the checking
// tool.
#pragma once

#include <cstring>
#include <string>

#include "FrontendHarness.h"
#include "frontend/ast_type.h"
#include "frontend/parser.h"

namespace vorn::test {

class ParserHarness : public FrontendHarness {
public:
  // Runs everything up to the end of the parse. False when a step could not
  // run at all (out of memory); source errors only show in the log.
  bool parse(const std::string& source, uint32_t stage = STAGE_KIND_FRAGMENT, uint32_t hw_id = 0x80200) {
    root_node_ = nullptr;
    if (!open(source, stage)) return false;
    ext_->hw_id = hw_id;
    if (!type_store_init(&types_, &pool_)) return false;
    ext_->types = &types_;
    if (!pp_init(&pp_, &pool_, &scratch_, &log_, &lx_, ext_, "", 0)) return false;
    pp_run(&pp_);
    if (log_.out_of_memory) return false;
    if (message_log_error_count(&log_) > 0) return true;
    if (!dict_init(&members_, &scratch_)) return false;
    settings_.block_members = &members_;
    if (!parser_init(&parser_, &pool_, &scratch_, &pp_, &log_, &types_, ext_, &settings_)) return false;
    if (!builtins_declare(ext_, &members_)) return false;
    if (!builtin_function_names_declare(&parser_)) return false;
    root_node_ = parse_translation_unit(&parser_);
    return root_node_ != nullptr;
  }

  ast_symbol* global(const char* name) const {
    return ast_scope_lookup(parser_.global_scope, name, uint32_t(std::strlen(name)));
  }

  type_store types_;
  string_dict members_;
  shader_layout_settings settings_{};
  parser_state parser_;
  ast_node* root_node_ = nullptr;
};

}  // namespace vorn::test
