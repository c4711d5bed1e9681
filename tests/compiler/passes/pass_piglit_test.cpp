// Every shader of the public ES test suite that the front end accepts and
// the lowering takes runs through both pass pipelines on four hardware
// revisions, with the IR verifier after every pass, legal lane maps once
// swizzles are legalised, no division, square root or UNDEF while late
// expansion holds, every symbol addressed at the end, and the same IR text
// from two runs of one shader.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "LowerHarness.h"
#include "PiglitFiles.h"
#include "ir/ir_pass.h"
#include "ir/ir_text.h"
#include "passes/passes.h"
#include "simplify/swizzle_legal.h"
#include "support/ir_verify.h"

namespace vorn::test {
namespace {

const char* const kRoots[] = {"glsl-es-1.00", "glsl-es-3.00", "glsl-es-3.10"};
const uint32_t kHardware[] = {0x60100, 0x70000, 0x80200, 0xa0100};

struct shader {
  std::string name;
  uint32_t stage;
  std::string source;
};

std::vector<shader> suite_shaders() {
  const std::string spec = piglit::kSpec;
  std::vector<shader> out;
  for (const char* root : kRoots) {
    std::vector<std::string> paths;
    piglit::walk(spec + root, root, &paths);
    for (const std::string& rel : paths) {
      std::string suffix = rel.substr(rel.rfind('.') + 1);
      uint32_t stage = piglit::stage_of(suffix);
      std::string text;
      if (suffix != "vert" && suffix != "frag" && suffix != "comp") continue;
      if (!stage || !piglit::read_file(spec + rel, &text)) continue;
      if (text.find("expect_result: pass") != std::string::npos) out.push_back({rel, stage, piglit::from_version(text)});
    }
  }
  std::vector<std::string> paths;
  piglit::walk(spec, "", &paths);
  static const std::regex kSection(R"(^\[(vertex|fragment|compute) shader\][ \t]*\n)", std::regex::multiline);
  static const std::regex kEsVersion(R"(^\s*#\s*version\s+(100|300\s+es|310\s+es))");
  for (const std::string& rel : paths) {
    if (rel.size() < 12 || rel.compare(rel.size() - 12, 12, ".shader_test") != 0) continue;
    std::string text;
    if (!piglit::read_file(spec + rel, &text)) continue;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kSection); it != std::sregex_iterator(); ++it) {
      std::string kind = (*it)[1];
      size_t begin = size_t(it->position() + it->length());
      size_t end = text.find("\n[", begin);
      std::string source = text.substr(begin, end == std::string::npos ? std::string::npos : end + 1 - begin);
      if (!std::regex_search(source, kEsVersion)) continue;
      out.push_back({rel + ":" + kind, piglit::stage_of(kind + " shader"), source});
    }
  }
  return out;
}

std::set<std::string> lowering_pending() {
  std::set<std::string> out;
  std::ifstream in(std::string(VORN_LOWER_TEST_DIR) + "/lower_piglit_pending.txt");
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') out.insert(line);
  return out;
}

// Shaders that stop in a pass of another subsystem, each with the reason.
std::set<std::string> pipeline_pending() {
  std::set<std::string> out;
  std::ifstream in(std::string(VORN_PASS_TEST_DIR) + "/pass_piglit_pending.txt");
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') out.insert(line.substr(0, line.find(' ')));
  return out;
}

std::string lanes_problem(ir_module* m) {
  for (ir_function_list* l = m->functions; l; l = l->next)
    for (ir_block* b = ir_function_first_block(l->function); b; b = ir_block_next(b))
      for (ir_node* n = b->first; n; n = n->next) {
        if (n->opcode == IR_OP_SWIZZLE && !swizzle_node_is_legal(n))
          return std::string(l->function->name) + ": illegal swizzle %" + std::to_string(ir_node_id(n));
        if (n->opcode == IR_OP_VECTOR_COMBINE && !vector_combine_node_is_legal(n))
          return std::string(l->function->name) + ": illegal vector combine %" + std::to_string(ir_node_id(n));
      }
  return "";
}

std::string expanded_problem(ir_module* m) {
  for (ir_function_list* l = m->functions; l; l = l->next)
    for (ir_block* b = ir_function_first_block(l->function); b; b = ir_block_next(b))
      for (ir_node* n = b->first; n; n = n->next)
        if (n->opcode == IR_OP_FDIV || n->opcode == IR_OP_SQRT || n->opcode == IR_OP_UNDEF)
          return std::string(l->function->name) + ": " + ir_opcode_name(n->opcode) + " %" +
                 std::to_string(ir_node_id(n));
  return "";
}

// Lowers and runs both pipelines entry by entry; "" when all went well,
// else the first thing wrong. `text` receives the IR after the last pass.
std::string run_pipelines(const shader& sh, uint32_t hw, bool* lowered, std::string* text) {
  LowerHarness h;
  *lowered = h.lower(sh.source, sh.stage, hw);
  if (!*lowered) return "";
  ir_context* c = h.ir_;
  pass_context p = {};
  p.log = c->log;
  p.context = c;
  p.module = c->module;
  p.counter = 1;
  for (const pass_pipeline_entry* pipeline : {pass_pipeline_1, pass_pipeline_2}) {
    if (pipeline == pass_pipeline_2) {
      for (ir_function_list* l = c->module->functions; l; l = l->next)
        if (!ir_function_update_dominators(c->pool, l->function)) return "dominators between the pipelines";
      p.counter = PASS_PIPELINE_2_FIRST;
    }
    for (const pass_pipeline_entry* e = pipeline; e->pass; ++e) {
      if (e->condition && !e->condition(&p)) {
        p.counter += 1;
        continue;
      }
      uint32_t number = p.counter;

      std::string where = std::string(" after ") + e->pass->name + ", pass " + std::to_string(number);
      if (pass_run(&p, e->pass) != 1) return "failed" + where;
      std::string problem = vornoc_test::ir_verify_module(c->module);
      if (problem.empty() && ir_state_has(c, IR_STATE_AFTER_LEGALIZE_SWIZZLE)) problem = lanes_problem(c->module);
      if (problem.empty() && ir_state_has(c, IR_STATE_AFTER_LATE_EXPAND)) problem = expanded_problem(c->module);
      if (!problem.empty()) return problem + where;
    }
  }
  if (p.counter != 70) return "the pipelines ended at pass " + std::to_string(p.counter);
  std::string problem = vornoc_test::ir_verify_symbols_addressed(c->module);
  if (!problem.empty()) return problem;
  uint32_t length = 0;
  uint8_t* bytes = ir_write_program(c, &length, 0, c->alloc, c->free);
  if (!bytes) return "the IR could not be written";
  text->assign((const char*)bytes, length);
  c->free(bytes);
  return "";
}

TEST(PassPiglit, AcceptedShadersRunThroughBothPipelines) {
  struct stat st;
  if (stat((std::string(piglit::kSpec) + "glsl-es-3.00").c_str(), &st) != 0) GTEST_SKIP() << "piglit is not installed";
  std::set<std::string> waiting = lowering_pending(), stopping = pipeline_pending(), seen;
  int ran = 0;
  for (const shader& sh : suite_shaders()) {
    if (waiting.count(sh.name)) continue;
    if (stopping.count(sh.name)) {
      seen.insert(sh.name);
      continue;
    }
    for (uint32_t hw : kHardware) {
      bool lowered = false;
      std::string text;
      std::string problem = run_pipelines(sh, hw, &lowered, &text);
      if (!lowered) break;
      ASSERT_EQ("", problem) << sh.name << " on 0x" << std::hex << hw;
      if (hw != kHardware[0]) continue;
      ++ran;
      std::string again;
      ASSERT_EQ("", run_pipelines(sh, hw, &lowered, &again)) << sh.name;
      EXPECT_EQ(text, again) << sh.name << ": two runs differ";
    }
  }
  EXPECT_GT(ran, 50);
  for (const std::string& name : stopping) EXPECT_TRUE(seen.count(name)) << "listed but not found: " << name;
}

}  // namespace
}  // namespace vorn::test
