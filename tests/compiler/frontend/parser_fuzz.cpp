// Fuzz entry of the front end's first stages: the first byte picks the
// stage, the rest is the shader source, which is preprocessed, given its
// built-ins, parsed, and walked by the type checker with constant folding
// when the parse succeeded. Any crash, sanitizer report or hang is a finding;
// messages are not.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ParserHarness.h"
#include "frontend/checker.h"

namespace {

int every_feature(uint32_t, uint32_t) { return 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const uint32_t kStages[] = {STAGE_KIND_VERTEX,       STAGE_KIND_FRAGMENT,        STAGE_KIND_COMPUTE,
                                     STAGE_KIND_TESS_CONTROL, STAGE_KIND_TESS_EVALUATION, STAGE_KIND_GEOMETRY};
  uint32_t stage = kStages[data[0] % 6];
  vorn::test::ParserHarness h;
  if (data[0] & 0x80) h.features_ = every_feature;
  if (!h.parse(std::string(reinterpret_cast<const char*>(data + 1), size - 1), stage)) return 0;
  if (message_log_error_count(&h.log_) > 0) return 0;
  fold_context fold;
  fold_context_init(&fold, &h.pool_, nullptr, h.ext_, &h.log_);
  checker_context c{&h.pool_, &h.scratch_, &h.log_, &h.types_, stage, h.ext_, nullptr, &fold, 0};
  check_tree(&c, h.root_node_, nullptr);
  return 0;
}
