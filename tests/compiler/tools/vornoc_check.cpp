// Runs the compiler front end over one shader file for one stage and
// hardware id and prints its messages. Exit status: 0 accepted, 1
// rejected, 2 internal error or bad usage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "ParserHarness.h"

namespace {

struct stage_name {
  const char* name;
  uint32_t kind;
};

const stage_name kStages[] = {{"vert", STAGE_KIND_VERTEX},         {"frag", STAGE_KIND_FRAGMENT},
                              {"comp", STAGE_KIND_COMPUTE},        {"geom", STAGE_KIND_GEOMETRY},
                              {"tesc", STAGE_KIND_TESS_CONTROL},   {"tese", STAGE_KIND_TESS_EVALUATION}};

int usage() {
  std::fprintf(stderr, "usage: vornoc-check [--hw-id N] STAGE FILE\n  STAGE: vert frag comp geom tesc tese\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t hw_id = 0x80200;
  int i = 1;
  if (i < argc && std::strcmp(argv[i], "--hw-id") == 0) {
    if (i + 1 >= argc) return usage();
    char* end = nullptr;
    unsigned long value = std::strtoul(argv[i + 1], &end, 0);
    if (!end || *end || value > 0xffffffffUL) return usage();
    hw_id = uint32_t(value);
    i += 2;
  }
  if (argc - i != 2) return usage();
  uint32_t stage = 0;
  for (const stage_name& s : kStages)
    if (std::strcmp(argv[i], s.name) == 0) stage = s.kind;
  if (!stage) return usage();
  std::ifstream in(argv[i + 1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "vornoc-check: cannot read %s\n", argv[i + 1]);
    return 2;
  }
  std::ostringstream text;
  text << in.rdbuf();
  vorn::test::ParserHarness h;
  bool ran = h.parse(text.str(), stage, hw_id);
  std::string log = h.log_text();
  std::fputs(log.c_str(), stdout);
  if (h.log_.internal_errors > 0 || h.log_.out_of_memory || !ran) return 2;
  return h.errors() > 0 ? 1 : 0;
}
