// glslangValidator as an independent accept/reject oracle: one run over
// many shaders of any stage and version (it builds its built-in tables once
// per process and version, which dominates a run), with the verdict and the
// error lines of each shader. It stops a shader at its first error.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace vorn::test {

inline const char kGlslang[] = "/usr/bin/glslangValidator";

inline bool glslang_installed() {
  struct stat st;
  return stat(kGlslang, &st) == 0;
}

struct glslang_job {
  std::string source;
  const char* stage;  // file suffix: vert, frag, comp, geom, tesc, tese
};

struct glslang_verdict {
  bool ran = false;
  bool failed = false;
  std::set<int> error_lines;
};

// `arguments` go before the shader paths (a limits file, for instance).
inline std::vector<glslang_verdict> glslang_run(const std::vector<glslang_job>& jobs,
                                                const std::string& arguments = "") {
  std::vector<glslang_verdict> out(jobs.size());
  char dir[] = "/tmp/vorn_glslang_XXXXXX";
  if (jobs.empty() || !mkdtemp(dir)) return out;
  std::map<std::string, size_t> index;
  std::string command = std::string(kGlslang) + " " + arguments;
  for (size_t i = 0; i < jobs.size(); ++i) {
    std::string path = std::string(dir) + "/s" + std::to_string(i) + "." + jobs[i].stage;
    std::ofstream(path) << jobs[i].source;
    index[path] = i;
    command += " " + path;
  }
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  char buffer[4096];
  size_t current = 0;
  while (p && fgets(buffer, sizeof(buffer), p)) {
    std::string text(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    auto it = index.find(text);
    if (it != index.end()) {
      current = it->second;
      out[current].ran = true;
      continue;
    }
    if (text.compare(0, 6, "ERROR:") != 0) continue;
    out[current].failed = true;
    int line = 0;
    if (std::sscanf(text.c_str(), "ERROR: 0:%d:", &line) == 1) out[current].error_lines.insert(line);
  }
  if (p) pclose(p);
  for (const auto& e : index) unlink(e.first.c_str());
  rmdir(dir);
  return out;
}

}  // namespace vorn::test
