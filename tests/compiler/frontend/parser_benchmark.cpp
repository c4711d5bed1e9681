// Speed of preprocessing plus parsing over the public ES compiler tests'
// sources, beside the reference validator run over the same files in one
// process (its start-up measured apart). Run by hand.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ParserHarness.h"

namespace {

const char kPiglitSpec[] = "/usr/lib/x86_64-linux-gnu/piglit/tests/spec/";

struct source {
  std::string text;
  uint32_t stage;
  std::string suffix;
};

// Collects the paths of all files below dir, depth first. A directory that cannot be opened adds
// nothing, so a missing installation ends as an empty list and not as an error here.
void walk(const std::string& dir, std::vector<std::string>* out) {
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    // Following these two entries would make the recursion go round without end.
    if (name == "." || name == "..") continue;
    std::string path = dir + "/" + name;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode))
      walk(path, out);
    else
      out->push_back(path);
  }
  closedir(d);
}

const std::vector<source>& sources() {
  // Filled once, on first use, and shared by the benchmarks. They call this function before their
  // timed loops, so reading the files is not measured.
  static std::vector<source> all = [] {
    std::vector<source> out;
    const struct {
      const char* suffix;
      uint32_t stage;
    } kinds[] = {{"vert", STAGE_KIND_VERTEX}, {"frag", STAGE_KIND_FRAGMENT}, {"comp", STAGE_KIND_COMPUTE},
                 {"geom", STAGE_KIND_GEOMETRY}, {"tesc", STAGE_KIND_TESS_CONTROL}, {"tese", STAGE_KIND_TESS_EVALUATION}};
    for (const char* root : {"glsl-es-1.00", "glsl-es-3.00", "glsl-es-3.10", "oes_shader_io_blocks"}) {
      std::vector<std::string> paths;
      walk(std::string(kPiglitSpec) + root, &paths);
      for (const std::string& p : paths) {
        // Without a dot rfind gives npos, and adding 1 wraps to 0, so the whole path becomes the
        // suffix and matches no stage.
        std::string suffix = p.substr(p.rfind('.') + 1);
        for (const auto& k : kinds) {
          if (suffix != k.suffix) continue;
          std::ifstream in(p);
          std::stringstream s;
          s << in.rdbuf();
          std::string text = s.str();
          size_t at = text.find("#version");
          // Drops whatever stands before the version line, so that the directive opens the source.
          // A text without one is kept whole.
          if (at != std::string::npos) text = text.substr(at);
          out.push_back({text, k.stage, suffix});
        }
      }
    }
    return out;
  }();
  return all;
}

int64_t total_bytes() {
  int64_t n = 0;
  for (const source& s : sources()) n += int64_t(s.text.size());
  return n;
}

void BM_ParsePiglitSources(benchmark::State& state) {
  if (sources().empty()) {
    state.SkipWithError("piglit is not installed");
    return;
  }
  for (auto _ : state) {
    for (const source& s : sources()) {
      // Built anew for each source, so its set-up is part of the measured time.
      vorn::test::ParserHarness h;
      benchmark::DoNotOptimize(h.parse(s.text, s.stage));
    }
  }
  // Each iteration parses the whole set, so the bytes are the iteration count times the size of
  // the set.
  state.SetBytesProcessed(int64_t(state.iterations()) * total_bytes());
  state.counters["files"] = double(sources().size());
}
BENCHMARK(BM_ParsePiglitSources)->Unit(benchmark::kMillisecond);

// The same sources written out once, for the validator.
const std::string& validator_files() {
  static std::string list = [] {
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/vornoc-parse-bench-XXXXXX";
    if (!mkdtemp(dir)) return std::string();
    std::string files;
    int i = 0;
    for (const source& s : sources()) {
      std::string path = std::string(dir) + "/s" + std::to_string(i++) + "." + s.suffix;
      // The temporary stream is closed at the end of this statement, so the file is complete
      // before the validator reads it. The suffix in the name tells the validator the stage.
      std::ofstream(path) << s.text;
      files += " " + path;
    }
    return files;
  }();
  return list;
}

// The arguments are put straight after the program name, so they have to begin with a blank, as "
// --version" and the file list do.
void run_validator(benchmark::State& state, const std::string& arguments) {
  if (std::system("command -v glslangValidator > /dev/null 2>&1") != 0) {
    state.SkipWithError("glslangValidator is not installed");
    return;
  }
  std::string command = "glslangValidator" + arguments + " > /dev/null 2>&1";
  for (auto _ : state) benchmark::DoNotOptimize(std::system(command.c_str()));
}

void BM_ValidatorPiglitSources(benchmark::State& state) {
  run_validator(state, validator_files());
  state.SetBytesProcessed(int64_t(state.iterations()) * total_bytes());
}
// The work happens in a child process whose time is not in this process's CPU time, so the wall
// clock is used.
BENCHMARK(BM_ValidatorPiglitSources)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ValidatorStartUp(benchmark::State& state) { run_validator(state, " --version"); }
BENCHMARK(BM_ValidatorStartUp)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
