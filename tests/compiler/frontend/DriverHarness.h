// Runs the whole front end over one shader for tests: the driver with its
// own pool, a target of the given stage and hardware id, and the log.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/compiler_options.h"
#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/ast_symbol.h"
#include "frontend/frontend.h"
#include "frontend/translation_unit.h"
#include "ir/ir_target.h"

namespace vorn::test {

inline void* driver_alloc(uint32_t size) { return std::malloc(size); }
inline void driver_free(void* p) { std::free(p); }

// Owns everything one front-end run needs. It cannot be copied, because the pool and the front end
// hold addresses of its members.
class Driver {
public:
  Driver() {
    mem_root_init(&root_, driver_alloc, driver_free);
    pool_init(&pool_, 0, &root_);
  }
  // The front end goes first, while the pool it was created from still exists.
  ~Driver() {
    if (fe_) frontend_release(fe_);
    pool_release(&pool_);
  }
  Driver(const Driver&) = delete;
  Driver& operator=(const Driver&) = delete;

  // Call it once per object: the destructor releases the one front end in fe_. Null means that the
  // options or the front end could not be created, or that frontend_run returned null.
  translation_unit* run(const std::string& source, uint32_t stage, uint32_t hw_id = 0x80200) {
    // Kept in a member because frontend_create gets the address of the text, and a caller's
    // temporary would be gone after this call.
    source_ = source;
    length_ = int32_t(source_.size());
    compiler_options* options = compiler_options_create(&pool_);
    if (!options) return nullptr;
    compiler_options_set_hw_id(options, hw_id);
    compiler_options_set(options, 4, inline_globals_);
    target_ = ir_target{};
    target_.stage = stage;
    target_.options = options;
    target_.flags = 1;
    fe_ = frontend_create(&pool_, &target_, &log_, source_.data(), &length_, 1, "", 0);
    unit_ = fe_ ? frontend_run(fe_) : nullptr;
    return unit_;
  }

  std::string log() const {
    std::string out(message_log_text_size(&log_), '\0');
    message_log_copy_text(&log_, out.data(), out.size());
    // The reported size includes a closing character, dropped here; a size of zero would wrap
    // around.
    out.resize(out.size() - 1);
    return out;
  }

  // Needs a successful run, as unit_ is dereferenced unchecked.
  ast_symbol* global(const char* name) const {
    return ast_scope_lookup(unit_->root->scope, name, uint32_t(std::strlen(name)));
  }

  std::vector<std::string> names(const list_node* list) const {
    std::vector<std::string> out;
    for (; list; list = list->next) out.emplace_back(tu_symbol(list)->name, tu_symbol(list)->name_length);
    return out;
  }

  std::string entry(uint32_t slot) const {
    const ast_symbol* s = unit_->entries[slot];
    return s ? std::string(s->name, s->name_length) : "";
  }

  mem_root root_;
  mem_pool pool_;
  message_log log_;
  ir_target target_;
  // Must be set before run, which hands it to the options.
  uint32_t inline_globals_ = 1;  // options slot 4
  frontend_context* fe_ = nullptr;
  translation_unit* unit_ = nullptr;
  std::string source_;
  int32_t length_ = 0;
};

}  // namespace vorn::test
