// Every vertex, fragment, compute and geometry shader of the public compiler
// test suite that the front end accepts lowers into IR that passes the verifier,
// on each of the hardware revisions below; the shaders that still need the
// built-in lowering of textures, images, atomics and maths are listed in
// lower_piglit_pending.txt until it lands.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "PiglitSuite.h"
#include "UnitLowerHarness.h"
#include "support/ir_verify.h"
#include "Skip.h"

namespace vorn::test {
namespace {

constexpr const char* kPiglitSpec = piglit::kSpec;
const uint32_t kHardware[] = {0x20000, 0x60100, 0x70000, 0x80200, 0xa0100};

using piglit::pending;
using piglit::shader;
using piglit::suite_shaders;

// "" when the shader was rejected by the front end or lowered cleanly;
// otherwise what went wrong.
std::string lower_one(const std::string& source, uint32_t stage, uint32_t hw, bool* accepted) {
  UnitLowerHarness h;
  bool ok = h.lower(source, stage, hw);
  *accepted = h.accepted_;
  if (!*accepted) return "";
  if (!ok) return std::string("lowering failed: ") + h.log();
  mem_pool scratch;
  pool_init(&scratch, 0, &h.root_);
  std::string problem;
  for (ir_function_list* l = h.ir_->module->functions; l && problem.empty(); l = l->next) {
    ir_function_remove_unreachable_blocks(&scratch, l->function);
    problem = vornoc_test::ir_verify_function(l->function);
    if (!problem.empty()) problem = std::string(l->function->name) + ": " + problem;
  }
  pool_release(&scratch);
  return problem;
}

TEST(LowerPiglit, AcceptedShadersLowerVerifierClean) {
  struct stat st;
  if (stat((std::string(kPiglitSpec) + "glsl-es-3.00").c_str(), &st) != 0) VORN_SKIP_OR_FAIL("piglit is not installed");
  std::set<std::string> waiting = pending(VORN_LOWER_TEST_DIR);
  std::set<std::string> seen;
  int lowered = 0;
  int later = 0;
  for (const shader& sh : suite_shaders(true)) {
    for (uint32_t hw : kHardware) {
      bool accepted = false;
      std::string problem = lower_one(sh.source, sh.stage, hw, &accepted);
      // The later stages need a hardware feature that not every revision has.
      if (!accepted && sh.stage >= STAGE_KIND_TESS_CONTROL) continue;
      if (!accepted) break;
      if (waiting.count(sh.name)) {
        seen.insert(sh.name);
        EXPECT_NE("", problem) << sh.name << " lowers now: take it off the list";
        break;
      }
      EXPECT_EQ("", problem) << sh.name << " on 0x" << std::hex << hw;
      if (hw == kHardware[0]) ++lowered;
      if (sh.stage >= STAGE_KIND_TESS_CONTROL && problem.empty()) ++later;
    }
  }
  EXPECT_GT(lowered, 50);
  // Geometry shaders are accepted on the revisions with the later stages.
  EXPECT_GT(later, 0);
  for (const std::string& name : waiting) EXPECT_TRUE(seen.count(name)) << "listed but not found: " << name;
}

}  // namespace
}  // namespace vorn::test
