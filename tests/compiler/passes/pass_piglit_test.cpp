// Every shader of the public ES test suite that the front end accepts and
// the lowering takes runs through both pass pipelines on four hardware
// revisions, with the IR verifier after every pass, legal lane maps once
// swizzles are legalised, no division, square root or UNDEF while late
// expansion holds, every symbol addressed at the end, and the same IR text
// from two runs of one shader; and the execution tests that draw one colour
// give their probe colours when their IR is interpreted with their uniforms.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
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
#include "support/ir_interp.h"
#include "support/ir_verify.h"
#include "Skip.h"

namespace vorn::test {
namespace {

// Collects shaders from the test suite's directories and lowers each through a LowerHarness, which
// holds the IR while passes and checks work on it. One test runs both pipelines pass by pass and
// stops at the first problem. The other turns probe lines into cases, fills uniform memory from
// them, interprets the vertex stage and then the fragment stage, and compares the colour, first
// without passes and then with the first pipeline. Helpers report by string, where empty means no
// problem, and a separate flag says whether the shader was usable at all.
const char* const kRoots[] = {"glsl-es-1.00", "glsl-es-3.00", "glsl-es-3.10"};
// The first revision has an extra role: on it a shader is counted and run a second time to compare
// the texts.
const uint32_t kHardware[] = {0x60100, 0x70000, 0x80200, 0xa0100};

// The name is the key looked up in the pending lists, so it has to match their spelling. It is a
// path relative to the suite, with ":" and the stage added for a section of a .shader_test file.
struct shader {
  std::string name;
  uint32_t stage;
  std::string source;
};

// Gathers from two sources: single-stage files under kRoots that are marked as expected to pass,
// and the shader sections of .shader_test files anywhere in the suite.
std::vector<shader> suite_shaders() {
  const std::string spec = piglit::kSpec;
  std::vector<shader> out;
  for (const char* root : kRoots) {
    std::vector<std::string> paths;
    piglit::walk(spec + root, root, &paths);
    for (const std::string& rel : paths) {
      // Without a dot rfind() gives npos, and adding 1 wraps to 0; the suffix is then the whole
      // path and is turned down below.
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
  // The version must be the first thing in a section apart from white space; sections for desktop
  // versions do not match and are dropped.
  static const std::regex kEsVersion(R"(^\s*#\s*version\s+(100|300\s+es|310\s+es))");
  for (const std::string& rel : paths) {
    // 12 is the length of ".shader_test". The size is tested first because size() - 12 would wrap
    // around on a shorter path.
    if (rel.size() < 12 || rel.compare(rel.size() - 12, 12, ".shader_test") != 0) continue;
    std::string text;
    if (!piglit::read_file(spec + rel, &text)) continue;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kSection); it != std::sregex_iterator(); ++it) {
      std::string kind = (*it)[1];
      size_t begin = size_t(it->position() + it->length());
      size_t end = text.find("\n[", begin);
      // The cut includes the newline before the next bracket: with begin 20 and end 50 it takes 31
      // characters, 20 to 50. The last section runs to the end of the file.
      std::string source = text.substr(begin, end == std::string::npos ? std::string::npos : end + 1 - begin);
      if (!std::regex_search(source, kEsVersion)) continue;
      out.push_back({rel + ":" + kind, piglit::stage_of(kind + " shader"), source});
    }
  }
  return out;
}

// One shader name per line, with "#" lines and blank lines ignored. If the file can't be opened,
// the first getline() fails and the set is empty.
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
  // The name ends at the first space and the reason follows it; a line without a space is taken
  // whole. A name that contains a space can't be listed.
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') out.insert(line.substr(0, line.find(' ')));
  return out;
}

// Returns the first node whose lanes are not legal, or "" when there is none. It only makes sense
// once the swizzle state is set, which the caller checks.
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
        // A void UNDEF stays: it stands for an absent depth or stencil of a
        // write-out.
        if (n->opcode == IR_OP_FDIV || n->opcode == IR_OP_SQRT ||
            (n->opcode == IR_OP_UNDEF && n->type != IR_TYPE_VOID))
          return std::string(l->function->name) + ": " + ir_opcode_name(n->opcode) + " %" +
                 std::to_string(ir_node_id(n));
  return "";
}

// Lowers and runs both pipelines entry by entry; "" when all went well,
// else the first thing wrong. `text` receives the IR after the last pass.
std::string run_pipelines(const shader& sh, uint32_t hw, bool* lowered, std::string* text) {
  // The harness lives as long as this call, so the IR text is copied out before returning.
  LowerHarness h;
  *lowered = h.lower(sh.source, sh.stage, hw);
  // The empty string here does not mean success; callers look at the flag before the message.
  if (!*lowered) return "";
  ir_context* c = h.ir_;
  pass_context p = {};
  p.log = c->log;
  p.context = c;
  p.module = c->module;
  p.counter = 1;
  // The same pass context goes through both pipelines, and the second is recognised by its
  // address.
  for (const pass_pipeline_entry* pipeline : {pass_pipeline_1, pass_pipeline_2}) {
    if (pipeline == pass_pipeline_2) {
      // The second pipeline starts with fresh dominators for each function, and with the counter
      // set to its own first number.
      for (ir_function_list* l = c->module->functions; l; l = l->next)
        if (!ir_function_update_dominators(c->pool, l->function)) return "dominators between the pipelines";
      p.counter = PASS_PIPELINE_2_FIRST;
    }
    // An entry without a pass ends the table.
    for (const pass_pipeline_entry* e = pipeline; e->pass; ++e) {
      // The condition is asked when the entry's turn comes, since earlier passes may have changed
      // the state it looks at. A skipped entry still uses up its number, which keeps later numbers
      // tied to their places in the table.
      if (e->condition && !e->condition(&p)) {
        p.counter += 1;
        continue;
      }
      // Taken before pass_run(), so the message names the pass that just ran even when the counter
      // has moved on.
      uint32_t number = p.counter;

      std::string where = std::string(" after ") + e->pass->name + ", pass " + std::to_string(number);
      if (pass_run(&p, e->pass) != 1) return "failed" + where;
      // The verifier goes first; the lane and expansion checks run only on IR it accepted, and
      // only while the matching state holds.
      std::string problem = vornoc_test::ir_verify_module(c->module);
      if (problem.empty() && ir_state_has(c, IR_STATE_AFTER_LEGALIZE_SWIZZLE)) problem = lanes_problem(c->module);
      if (problem.empty() && ir_state_has(c, IR_STATE_AFTER_LATE_EXPAND)) problem = expanded_problem(c->module);
      if (!problem.empty()) return problem + where;
    }
  }
  // Catches a pipeline that gained or lost an entry, or a pass that did not count itself.
  if (p.counter != 70) return "the pipelines ended at pass " + std::to_string(p.counter);
  std::string problem = vornoc_test::ir_verify_symbols_addressed(c->module);
  if (!problem.empty()) return problem;
  uint32_t length = 0;
  uint8_t* bytes = ir_write_program(c, &length, 0, c->alloc, c->free);
  if (!bytes) return "the IR could not be written";
  // The copy takes the given length, and the buffer then goes back through the context's own free
  // function.
  text->assign((const char*)bytes, length);
  c->free(bytes);
  return "";
}

TEST(PassPiglit, AcceptedShadersRunThroughBothPipelines) {
  struct stat st;
  // One directory stands for the whole suite: if it is absent, there is nothing to run.
  if (stat((std::string(piglit::kSpec) + "glsl-es-3.00").c_str(), &st) != 0) VORN_SKIP_OR_FAIL("piglit is not installed");
  std::set<std::string> waiting = lowering_pending(), stopping = pipeline_pending(), seen;
  int ran = 0;
  for (const shader& sh : suite_shaders()) {
    if (waiting.count(sh.name)) continue;
    if (stopping.count(sh.name)) {
      // Remembered so that the end of the test can tell which entries of the list still match a
      // shader.
      seen.insert(sh.name);
      continue;
    }
    for (uint32_t hw : kHardware) {
      bool lowered = false;
      std::string text;
      std::string problem = run_pipelines(sh, hw, &lowered, &text);
      // A shader refused by the lowering is left out without an error, and its remaining revisions
      // are not tried.
      if (!lowered) break;
      ASSERT_EQ("", problem) << sh.name << " on 0x" << std::hex << hw;
      if (hw != kHardware[0]) continue;
      ++ran;
      // The second run starts again from the source with a new harness, so an order that depends
      // on addresses can show up as a different text.
      std::string again;
      ASSERT_EQ("", run_pipelines(sh, hw, &lowered, &again)) << sh.name;
      EXPECT_EQ(text, again) << sh.name << ": two runs differ";
    }
  }
  // Guards against passing with almost nothing run, for example when the lowering refuses most
  // shaders.
  EXPECT_GT(ran, 50);
  // An entry that matches no shader fails the test. So does a name that is in both lists, because
  // the lowering list is looked at first and the name never gets into seen.
  for (const std::string& name : stopping) EXPECT_TRUE(seen.count(name)) << "listed but not found: " << name;
}

// ---- probe colours of the ES execution tests ----

struct uniform_value {
  std::string type;
  std::vector<double> values;
};

// Each probe gets a full copy of the case, so uniform lines that come later in the file do not
// alter it.
struct probe_case {
  std::string name, vertex, fragment;
  std::map<std::string, uniform_value> uniforms;  // as set when the probe is taken
  std::vector<double> rgba;
};

// The header must follow a newline, so a section on the very first line is not found. A missing
// section gives "", the same as an empty one.
std::string section(const std::string& text, const std::string& header) {
  size_t at = text.find("\n[" + header + "]");
  if (at == std::string::npos) return "";
  size_t begin = text.find('\n', at + 1) + 1, end = text.find("\n[", begin);
  return text.substr(begin, end == std::string::npos ? std::string::npos : end + 1 - begin);
}

std::vector<probe_case> probe_cases() {
  static const std::regex kEsVersion(R"(^\s*#\s*version\s+(100|300\s+es|310\s+es))");
  const std::string spec = piglit::kSpec;
  std::vector<std::string> paths;
  piglit::walk(spec, "", &paths);
  std::vector<probe_case> out;
  for (const std::string& rel : paths) {
    if (rel.find("/execution/") == std::string::npos || rel.size() < 12 ||
        rel.compare(rel.size() - 12, 12, ".shader_test") != 0)
      continue;
    std::string text;
    if (!piglit::read_file(spec + rel, &text)) continue;
    probe_case base;
    // The runner gives a section without a version the one the test requires.
    std::string version = text.find("GLSL ES >= 3.10") != std::string::npos   ? "#version 310 es\n"
                          : text.find("GLSL ES >= 3.00") != std::string::npos ? "#version 300 es\n"
                                                                              : "";
    base.fragment = section(text, "fragment shader");
    base.vertex = section(text, "vertex shader");
    // An empty source stays empty, so a missing stage is still recognised as missing later.
    for (std::string* source : {&base.fragment, &base.vertex})
      if (!source->empty() && source->find("#version") == std::string::npos) *source = version + *source;
    // A case is kept if its fragment source starts with an ES version or the file mentions "GL ES"
    // somewhere.
    if (!std::regex_search(base.fragment, kEsVersion) && text.find("GL ES") == std::string::npos) continue;
    if (base.fragment.empty()) continue;
    std::istringstream lines(section(text, "test"));
    std::string line;
    int probes = 0;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      std::string word, type, name;
      words >> word;
      if (word == "uniform") {
        uniform_value u;
        words >> u.type >> name;
        // Reads numbers until the line ends or a word is not a number, so the count follows from
        // the line and not from the type.
        for (double v; words >> v;) u.values.push_back(v);
        // Setting a uniform again replaces its value for the probes that follow.
        base.uniforms[name] = u;
      } else if (word == "probe") {
        std::string where, format;
        words >> where >> format;
        // Only probes of the whole picture are used, since the interpreter gives a single colour.
        // Other probe lines are passed over and do not count in the case's number.
        if (where != "all" || (format != "rgba" && format != "rgb")) continue;
        probe_case k = base;
        for (double v; words >> v;) k.rgba.push_back(v);
        k.name = rel + " probe " + std::to_string(++probes);
        out.push_back(k);
      }
    }
  }
  return out;
}

// Follows the first operand of nested additions down to the address they start from; an address
// built in another way gives null. The symbol pointer is stored in the node's first payload word.
ir_symbol* addressed(const ir_node* n) {
  while (n && n->opcode == IR_OP_ADD) n = ir_node_operand(n, 0);
  return n && n->opcode == IR_OP_ADDR_OF ? (ir_symbol*)(uintptr_t)n->payload.words[0] : nullptr;
}

// The element type a function reads from or writes to a symbol, or void.
ir_type access_type(ir_module* m, const ir_symbol* sym, bool store) {
  for (ir_function_list* l = m->functions; l; l = l->next)
    for (ir_block* b = ir_function_first_block(l->function); b; b = ir_block_next(b))
      for (ir_node* n = b->first; n; n = n->next) {
        // The address is operand 0 of both kinds of access, and a store's value is operand 1. The
        // first matching access decides the type, whatever later ones use.
        bool is_store = ir_op_is_store(n), is_load = ir_op_is_plain_load(n);
        if ((store ? is_store : is_load) && ir_node_operand_count(n) > 0 && addressed(ir_node_operand(n, 0)) == sym)
          return store ? ir_node_operand(n, 1)->type : n->type;
      }
  return IR_TYPE_VOID;
}

// Memory for every symbol of a module: uniforms filled from the test's
// values in the element format the shader reads them in. False when a
// uniform the shader reads has no value the test gives.
bool fill_memory(ir_module* m, const probe_case& k, vornoc_test::IrMemory* memory) {
  for (uint32_t space = 0; space < IR_SYMBOL_LISTS; ++space)
    for (ir_symbol* s = m->symbols[space]; s; s = s->next) {
      std::vector<uint8_t>& bytes = memory->objects[s];
      // Gives room for sixteen times the symbol's size and at least 64 bytes, zeroed: size 4 gets
      // 64, size 12 gets 192. Memory that is already there is kept.
      if (bytes.empty()) bytes.assign(std::max<uint64_t>(s->size * 16, 64), 0);
      if (s->address_space != IR_SPACE_UNIFORM) continue;
      ir_type t = access_type(m, s, false);
      // A uniform the shader never loads needs no value, so it must not lead to the refusal below.
      if (t == IR_TYPE_VOID) continue;
      auto u = k.uniforms.find(s->name);
      // Matrices are refused as well as missing values, because the loop below writes numbers one
      // after another without any column layout.
      if (u == k.uniforms.end() || u->second.type.find("mat") != std::string::npos) return false;
      uint32_t size = ir_type_size_class(t), width = ir_size_class_bytes(size);
      // Values are packed without gaps and stop at the end of the buffer: with a width of 2, value
      // 3 lands at byte 6.
      for (size_t i = 0; i < u->second.values.size() && (i + 1) * width <= bytes.size(); ++i) {
        double v = u->second.values[i];
        uint64_t bits;
        if (ir_type_kind(t) != IR_KIND_FLOAT)
          bits = (uint64_t)(int64_t)v;
        else
          bits = size == IR_SIZE_16 ? ir_double_to_half_bits(v) : size == IR_SIZE_32 ? ir_double_to_float_bits(v)
                                                                                        : ir_double_bits(v);
        // Copies the low bytes of the 64-bit pattern, which come first in memory on a
        // little-endian host.
        memcpy(bytes.data() + i * width, &bits, width);
      }
    }
  return true;
}

// Runs the entry point; the colour stored to the one output, or an error.
std::string run_colour(ir_module* m, vornoc_test::IrMemory* memory, std::vector<double>* colour) {
  ir_function* entry = nullptr;
  for (ir_function_list* l = m->functions; l; l = l->next)
    if (l->function->entry_point) entry = l->function;
  if (!entry) return "no entry point";
  vornoc_test::IrRun run = vornoc_test::ir_interpret(entry, {}, memory, 2000000);
  if (!run.error.empty()) return run.error;
  // The vertex stage passes null: only the memory it leaves behind matters.
  if (!colour) return "";
  for (uint32_t space = 0; space < IR_SYMBOL_LISTS; ++space)
    for (ir_symbol* s = m->symbols[space]; s; s = s->next) {
      // Outputs are recognised by being stored to with a float type, not by name; uniforms are
      // left out.
      ir_type t = space == IR_SPACE_UNIFORM ? IR_TYPE_VOID : access_type(m, s, true);
      if (t == IR_TYPE_VOID || ir_type_kind(t) != IR_KIND_FLOAT) continue;
      const std::vector<uint8_t>& bytes = memory->objects[s];
      uint32_t width = ir_size_class_bytes(ir_type_size_class(t));
      // Cleared for each symbol that qualifies, so with several of them the last one in list order
      // remains.
      colour->clear();
      for (uint32_t i = 0; i < ir_type_lanes(t); ++i) {
        uint64_t bits = 0;
        memcpy(&bits, bytes.data() + i * width, width);
        double v = width == 2 ? ir_half_bits_to_double((uint16_t)bits)
                              : width == 4 ? ir_float_bits_to_double((uint32_t)bits) : ir_bits_to_double(bits);
        // Clamped to 0..1, as a normalised colour buffer would hold it: 1.5 becomes 1 and -0.25
        // becomes 0. A NaN becomes 0, because std::max keeps its first argument when the
        // comparison is false.
        colour->push_back(std::min(1.0, std::max(0.0, v)));
      }
    }
  return colour->empty() ? "no colour written" : "";
}

// Lowers both stages, hands the vertex stage's outputs to the fragment
// stage's inputs of the same names, and reads the colour; with `passes`
// the first pipeline runs on both modules before.
std::string probe_colour(const probe_case& k, bool passes, std::vector<double>* colour, bool* skipped) {
  LowerHarness vs, fs;
  *skipped = true;
  if (!fs.lower(k.fragment, STAGE_KIND_FRAGMENT, 0x80200)) return "";
  // A vertex source that does not lower is treated like a missing one; the case can still run if
  // the fragment stage reads no inputs.
  bool with_vertex = !k.vertex.empty() && vs.lower(k.vertex, STAGE_KIND_VERTEX, 0x80200);
  for (LowerHarness* h : {&vs, &fs}) {
    // Skips a harness that holds no usable module, which is the vertex one when there is no vertex
    // stage.
    if (!passes || !h->ir_ || (h == &vs && !with_vertex)) continue;
    pass_context p = {};
    p.log = h->ir_->log;
    p.context = h->ir_;
    p.module = h->ir_->module;
    p.counter = 1;
    if (!pass_pipeline_run(&p, pass_pipeline_1)) return "the first pipeline failed";
  }
  vornoc_test::IrMemory vertex_memory, fragment_memory;
  std::map<std::string, std::vector<uint8_t>> varyings;
  if (with_vertex) {
    if (!fill_memory(vs.ir_->module, k, &vertex_memory)) return "";
    // A vertex stage the interpreter can't finish makes the case unusable rather than failed.
    if (!run_colour(vs.ir_->module, &vertex_memory, nullptr).empty()) return "";
    // Bytes are kept by name because the two modules have separate symbols for the same variable.
    for (uint32_t space = 0; space < IR_SYMBOL_LISTS; ++space)
      for (ir_symbol* s = vs.ir_->module->symbols[space]; s; s = s->next)
        if (space != IR_SPACE_UNIFORM) varyings[s->name] = vertex_memory.objects[s];
  }
  if (!fill_memory(fs.ir_->module, k, &fragment_memory)) return "";
  for (uint32_t space = 0; space < IR_SYMBOL_LISTS; ++space)
    for (ir_symbol* s = fs.ir_->module->symbols[space]; s; s = s->next) {
      // Symbols the fragment stage never loads need no data from the vertex stage.
      if (space == IR_SPACE_UNIFORM || access_type(fs.ir_->module, s, false) == IR_TYPE_VOID) continue;
      if (!varyings.count(s->name)) return "";  // an input no stage here gives
      // Replaces the zeroed buffer as a whole, so its length is now that of the vertex stage's
      // object.
      fragment_memory.objects[s] = varyings[s->name];
    }
  std::string error = run_colour(fs.ir_->module, &fragment_memory, colour);
  // Without passes, an error means the interpreter can't handle this shader, and the case is
  // skipped. With passes the same error is reported, because the plain run has already succeeded
  // by then.
  if (!passes && !error.empty()) return "";
  *skipped = false;
  return error;
}

TEST(PassPiglit, ExecutionTestsGiveTheirProbeColours) {
  struct stat st;
  if (stat((std::string(piglit::kSpec) + "glsl-es-3.00").c_str(), &st) != 0) VORN_SKIP_OR_FAIL("piglit is not installed");
  int checked = 0;
  for (const probe_case& k : probe_cases()) {
    // The order matters: the run without passes decides whether the case is usable, and a skip
    // there also leaves out the run with passes.
    for (bool passes : {false, true}) {
      std::vector<double> colour;
      bool skipped = false;
      std::string error = probe_colour(k, passes, &colour, &skipped);
      if (skipped) break;
      ASSERT_EQ(error, "") << k.name << (passes ? " after the first pipeline" : "");
      // An "rgb" probe gives three numbers while the output may have four lanes, so only the
      // probe's channels are compared. A shorter colour has to stop here, before it is indexed.
      ASSERT_GE(colour.size(), k.rgba.size()) << k.name;
      for (size_t i = 0; i < k.rgba.size(); ++i)
        EXPECT_NEAR(colour[i], k.rgba[i], 0.01) << k.name << (passes ? " after the first pipeline" : "") << ", channel " << i;
      // Adds 1 only for the run with passes, so a case counts once, after both runs.
      checked += passes;
    }
  }
  EXPECT_GE(checked, 3);
}

}  // namespace
}  // namespace vorn::test
