// The ES shaders of the public compiler test suite, for the lowering and
// compile-path tests: its compiler files that expect to compile and the ES
// shader sections of its execution tests; and the list of those whose
// lowering waits for built-ins not lowered yet.
#pragma once

#include <cstdint>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "PiglitFiles.h"
#include "frontend/parser.h"

namespace vorn::test::piglit {

// Only the stages whose lowering is complete enough to be checked whole.
inline uint32_t lowered_stage_of(const std::string& suffix) {
  if (suffix == "vert") return STAGE_KIND_VERTEX;
  if (suffix == "frag") return STAGE_KIND_FRAGMENT;
  if (suffix == "comp") return STAGE_KIND_COMPUTE;
  return 0;
}

// The names listed in lower_piglit_pending.txt of the given directory.
inline std::set<std::string> pending(const std::string& directory) {
  std::set<std::string> out;
  std::ifstream in(directory + "/lower_piglit_pending.txt");
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '#') out.insert(line);
  return out;
}

// The shaders of the suite: its compiler files that expect to compile, and
// the ES shader sections of its execution tests, as (name, stage, source).
struct shader {
  std::string name;
  uint32_t stage;
  std::string source;
};

// With `later_stages` also the geometry and tessellation sections of the
// execution tests.
inline std::vector<shader> suite_shaders(bool later_stages = false) {
  const char* const kRoots[] = {"glsl-es-1.00", "glsl-es-3.00", "glsl-es-3.10"};
  std::vector<shader> out;
  for (const char* root : kRoots) {
    std::vector<std::string> paths;
    walk(std::string(kSpec) + root, root, &paths);
    for (const std::string& rel : paths) {
      uint32_t stage = lowered_stage_of(rel.substr(rel.rfind('.') + 1));
      std::string text;
      if (!stage || !read_file(std::string(kSpec) + rel, &text)) continue;
      if (text.find("expect_result: pass") != std::string::npos) out.push_back({rel, stage, from_version(text)});
    }
  }
  std::vector<std::string> paths;
  walk(std::string(kSpec), "", &paths);
  static const std::regex kSection(R"(^\[(vertex|fragment|compute) shader\][ \t]*\n)", std::regex::multiline);
  static const std::regex kAnySection(
      R"(^\[(vertex|fragment|compute|geometry|tessellation control|tessellation evaluation) shader\][ \t]*\n)",
      std::regex::multiline);
  static const std::regex kEsVersion(R"(^\s*#\s*version\s+(100|300\s+es|310\s+es))");
  for (const std::string& rel : paths) {
    if (rel.size() < 12 || rel.compare(rel.size() - 12, 12, ".shader_test") != 0) continue;
    std::string text;
    if (!read_file(std::string(kSpec) + rel, &text)) continue;
    const std::regex& sections = later_stages ? kAnySection : kSection;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), sections); it != std::sregex_iterator(); ++it) {
      std::string kind = (*it)[1];
      uint32_t stage = kind == "vertex"                    ? STAGE_KIND_VERTEX
                       : kind == "fragment"                ? STAGE_KIND_FRAGMENT
                       : kind == "compute"                 ? STAGE_KIND_COMPUTE
                       : kind == "geometry"                ? STAGE_KIND_GEOMETRY
                       : kind == "tessellation control"    ? STAGE_KIND_TESS_CONTROL
                                                           : STAGE_KIND_TESS_EVALUATION;
      size_t begin = size_t(it->position() + it->length());
      size_t end = text.find("\n[", begin);
      std::string source = text.substr(begin, end == std::string::npos ? std::string::npos : end + 1 - begin);
      if (!std::regex_search(source, kEsVersion)) continue;
      out.push_back({rel + ":" + kind, stage, source});
    }
  }
  return out;
}

}  // namespace vorn::test::piglit
