// Every vertex, fragment and compute shader of the public compiler test
// suite that the front end accepts lowers into IR that passes the verifier,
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

#include "PiglitFiles.h"
#include "UnitLowerHarness.h"
#include "support/ir_verify.h"

namespace vorn::test {
namespace {

constexpr const char* kPiglitSpec = piglit::kSpec;
const char* const kRoots[] = {"glsl-es-1.00", "glsl-es-3.00", "glsl-es-3.10"};
const uint32_t kHardware[] = {0x20000, 0x60100, 0x70000, 0x80200, 0xa0100};

using piglit::read_file;
using piglit::from_version;
using piglit::walk;

uint32_t stage_of(const std::string& suffix) {
  if (suffix == "vert") return STAGE_KIND_VERTEX;
  if (suffix == "frag") return STAGE_KIND_FRAGMENT;
  if (suffix == "comp") return STAGE_KIND_COMPUTE;
  return 0;
}

std::set<std::string> pending() {
  std::set<std::string> out;
  std::ifstream in(std::string(VORN_LOWER_TEST_DIR) + "/lower_piglit_pending.txt");
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') out.insert(line);
  return out;
}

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

// The shaders of the suite: its compiler files that expect to compile, and
// the ES shader sections of its execution tests, as (name, stage, source).
struct shader {
  std::string name;
  uint32_t stage;
  std::string source;
};

std::vector<shader> suite_shaders() {
  std::vector<shader> out;
  for (const char* root : kRoots) {
    std::vector<std::string> paths;
    walk(std::string(kPiglitSpec) + root, root, &paths);
    for (const std::string& rel : paths) {
      uint32_t stage = stage_of(rel.substr(rel.rfind('.') + 1));
      std::string text;
      if (!stage || !read_file(std::string(kPiglitSpec) + rel, &text)) continue;
      if (text.find("expect_result: pass") != std::string::npos) out.push_back({rel, stage, from_version(text)});
    }
  }
  std::vector<std::string> paths;
  walk(std::string(kPiglitSpec), "", &paths);
  static const std::regex kSection(R"(^\[(vertex|fragment|compute) shader\][ \t]*\n)", std::regex::multiline);
  static const std::regex kEsVersion(R"(^\s*#\s*version\s+(100|300\s+es|310\s+es))");
  for (const std::string& rel : paths) {
    if (rel.size() < 12 || rel.compare(rel.size() - 12, 12, ".shader_test") != 0) continue;
    std::string text;
    if (!read_file(std::string(kPiglitSpec) + rel, &text)) continue;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kSection); it != std::sregex_iterator(); ++it) {
      std::string kind = (*it)[1];
      uint32_t stage = kind == "vertex" ? STAGE_KIND_VERTEX : kind == "fragment" ? STAGE_KIND_FRAGMENT
                                                                                : STAGE_KIND_COMPUTE;
      size_t begin = size_t(it->position() + it->length());
      size_t end = text.find("\n[", begin);
      std::string source = text.substr(begin, end == std::string::npos ? std::string::npos : end + 1 - begin);
      if (!std::regex_search(source, kEsVersion)) continue;
      out.push_back({rel + ":" + kind, stage, source});
    }
  }
  return out;
}

TEST(LowerPiglit, AcceptedShadersLowerVerifierClean) {
  struct stat st;
  if (stat((std::string(kPiglitSpec) + "glsl-es-3.00").c_str(), &st) != 0) GTEST_SKIP() << "piglit is not installed";
  std::set<std::string> waiting = pending();
  std::set<std::string> seen;
  int lowered = 0;
  for (const shader& sh : suite_shaders()) {
    for (uint32_t hw : kHardware) {
      bool accepted = false;
      std::string problem = lower_one(sh.source, sh.stage, hw, &accepted);
      if (!accepted) break;
      if (waiting.count(sh.name)) {
        seen.insert(sh.name);
        break;
      }
      EXPECT_EQ("", problem) << sh.name << " on 0x" << std::hex << hw;
      if (hw == kHardware[0]) ++lowered;
    }
  }
  EXPECT_GT(lowered, 50);
  for (const std::string& name : waiting) EXPECT_TRUE(seen.count(name)) << "listed but not found: " << name;
}

}  // namespace
}  // namespace vorn::test
