// Fuzz entry of the front end's first stages: the first byte picks the
// stage, the rest is the shader source, which is preprocessed, given its
// built-ins, parsed, and checked as a whole translation unit (walk,
// folding, call binding, precision pass) when the parse succeeded; a
// shader the checker accepts also goes through the whole driver (location
// checks, entry wrappers, call order, global inlining). Any crash,
// sanitizer report or hang is a finding; messages are not.
#include <cstddef>
#include <cstdint>
#include <string>

#include "CheckerHarness.h"
#include "DriverHarness.h"

namespace {

int every_feature(uint32_t, uint32_t) { return 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const uint32_t kStages[] = {STAGE_KIND_VERTEX,       STAGE_KIND_FRAGMENT,        STAGE_KIND_COMPUTE,
                                     STAGE_KIND_TESS_CONTROL, STAGE_KIND_TESS_EVALUATION, STAGE_KIND_GEOMETRY};
  uint32_t stage = kStages[data[0] % 6];
  vorn::test::CheckerHarness h;
  if (data[0] & 0x80) h.features_ = every_feature;
  std::string source(reinterpret_cast<const char*>(data + 1), size - 1);
  h.check(source, stage);
  if (h.accepted()) {
    vorn::test::Driver d;
    d.run(source, stage, (data[0] & 0x40) ? 0x40100 : 0x80200);
  }
  return 0;
}
