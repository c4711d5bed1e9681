// Reading the public ES shading-language tests: the installed tree, the
// stage of a file or shader-test section, and sources cut to start at
// their "#version".
#pragma once

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "frontend/parser.h"

namespace vorn::test::piglit {

inline const char kSpec[] = "/usr/lib/x86_64-linux-gnu/piglit/tests/spec/";

// When the file cannot be opened, `out` keeps its old content.
inline bool read_file(const std::string& path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

// Collects the files below `dir` as paths relative to the first directory; `rel` is the prefix
// built up on the way down. A directory that cannot be opened adds nothing, so a missing suite
// gives an empty list.
inline void walk(const std::string& dir, const std::string& rel, std::vector<std::string>* out) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = dir + "/" + name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      walk(path, rel.empty() ? name : rel + "/" + name, out);
    else
      out->push_back(rel.empty() ? name : rel + "/" + name);
  }
  closedir(d);
  // readdir promises no order. Each level sorts the whole shared list, and the outermost call does
  // so last, which settles the final order.
  std::sort(out->begin(), out->end());
}

// Takes either a file suffix or a shader-test section name. 0 means neither, and es_sections
// relies on that to drop a section.
inline uint32_t stage_of(const std::string& suffix) {
  if (suffix == "vert" || suffix == "vertex shader") return STAGE_KIND_VERTEX;
  if (suffix == "frag" || suffix == "fragment shader") return STAGE_KIND_FRAGMENT;
  if (suffix == "comp" || suffix == "compute shader") return STAGE_KIND_COMPUTE;
  if (suffix == "geom" || suffix == "geometry shader") return STAGE_KIND_GEOMETRY;
  if (suffix == "tesc" || suffix == "tessellation control shader") return STAGE_KIND_TESS_CONTROL;
  if (suffix == "tese" || suffix == "tessellation evaluation shader") return STAGE_KIND_TESS_EVALUATION;
  return 0;
}

// Any value not listed, 0 included, gives "tese", so unknown stages must be filtered out before.
inline const char* suffix_of(uint32_t stage) {
  switch (stage) {
    case STAGE_KIND_VERTEX: return "vert";
    case STAGE_KIND_FRAGMENT: return "frag";
    case STAGE_KIND_COMPUTE: return "comp";
    case STAGE_KIND_GEOMETRY: return "geom";
    case STAGE_KIND_TESS_CONTROL: return "tesc";
    default: return "tese";
  }
}

// The suite's files open with a configuration comment; our preprocessor
// wants "#version" first, so the comment is dropped.
inline std::string from_version(const std::string& text) {
  size_t at = text.find("#version");
  if (at == std::string::npos) return text;
  static const std::regex kOnlyComments(R"(^(\s|/\*[\s\S]*?\*/|//[^\n]*)*$)");
  std::string head = text.substr(0, at);
  return std::regex_match(head, kOnlyComments) ? text.substr(at) : text;
}

// The ES sections of a shader test: (stage, source) in file order.
inline std::vector<std::pair<uint32_t, std::string>> es_sections(const std::string& text) {
  // Multiline lets the header match at the start of any line; the recorded position is just after
  // that line.
  static const std::regex kSection(R"(^\[([a-z ]+ shader)\][ \t]*\n)", std::regex::multiline);
  static const std::regex kEsVersion(R"(^\s*#\s*version\s+(100|300\s+es|310\s+es))");
  std::vector<std::pair<uint32_t, size_t>> starts;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kSection); it != std::sregex_iterator(); ++it)
    starts.push_back({stage_of((*it)[1]), size_t(it->position() + it->length())});
  std::vector<std::pair<uint32_t, std::string>> out;
  for (const auto& start : starts) {
    if (!start.first) continue;
    // Any line starting with "[" ends the section, not just another shader header; the newline
    // before it is kept.
    size_t end = text.find("\n[", start.second);
    std::string source =
        text.substr(start.second, end == std::string::npos ? std::string::npos : end + 1 - start.second);
    // Sections of other versions, such as desktop 330, are left out without notice.
    if (std::regex_search(source, kEsVersion)) out.push_back({start.first, source});
  }
  return out;
}

}  // namespace vorn::test::piglit
