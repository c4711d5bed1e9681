// One compilation's worth of front-end state for tests: a root on malloc,
// compile and scratch pools, the message log, the extension state, the
// lexer and the preprocessor over one source text.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/extension.h"
#include "frontend/lexer.h"
#include "frontend/preprocessor.h"

namespace vorn::test {

inline void* harness_alloc(uint32_t size) { return std::malloc(size); }
inline void harness_free(void* p) { std::free(p); }

class FrontendHarness {
public:
  FrontendHarness() {
    mem_root_init(&root_, harness_alloc, harness_free);
    pool_init(&pool_, 0, &root_);
    pool_init(&scratch_, 0, &root_);
  }
  ~FrontendHarness() {
    pool_release(&scratch_);
    pool_release(&pool_);
  }
  FrontendHarness(const FrontendHarness&) = delete;
  FrontendHarness& operator=(const FrontendHarness&) = delete;

  // Sets up log, extension state and lexer over the source; true on success.
  bool open(const std::string& source, uint32_t stage = STAGE_FRAGMENT) {
    source_ = source;
    length_ = int32_t(source_.size());
    if (!message_log_init(&log_, &pool_, source_.data(), &length_, 1)) return false;
    ext_ = extension_state_create(&pool_, &log_, nullptr, nullptr);
    if (!ext_) return false;
    ext_->stage_kind = stage;
    ext_->has_feature = features_;
    return lexer_init(&lx_, &pool_, &scratch_, &log_, ext_, source_.data(), &length_, 1) != 0;
  }

  // Runs the preprocessor; the result of pp_run (or 0 when pp_init failed).
  int preprocess(const std::string& source, const std::string& prelude = "",
                 uint32_t stage = STAGE_FRAGMENT) {
    if (!open(source, stage)) return 0;
    prelude_ = prelude;
    if (!pp_init(&pp_, &pool_, &scratch_, &log_, &lx_, ext_, prelude_.data(), uint32_t(prelude_.size())))
      return 0;
    return pp_run(&pp_);
  }

  std::string log_text() const {
    std::string out(message_log_text_size(&log_), '\0');
    message_log_copy_text(&log_, out.data(), out.size());
    out.resize(out.size() - 1);
    return out;
  }

  // Output token texts joined by single blanks, without the final end.
  std::string output() const {
    std::string out;
    for (const pp_output_token* t = pp_.out_head; t; t = t->next) {
      if (t->kind == TOK_EOF) break;
      if (!out.empty()) out += ' ';
      out.append(t->text, t->length);
    }
    return out;
  }

  std::vector<uint32_t> output_kinds() const {
    std::vector<uint32_t> kinds;
    for (const pp_output_token* t = pp_.out_head; t; t = t->next) kinds.push_back(t->kind);
    return kinds;
  }

  int errors() const { return message_log_error_count(&log_); }
  int warnings() const { return message_log_warning_count(&log_); }

  mem_root root_;
  mem_pool pool_;
  mem_pool scratch_;
  message_log log_;
  extension_state* ext_ = nullptr;
  lexer lx_;
  preprocessor pp_;
  std::string source_;
  std::string prelude_;
  int32_t length_ = 0;
  hw_feature_fn features_ = nullptr;  // a core without hardware features
};

}  // namespace vorn::test
