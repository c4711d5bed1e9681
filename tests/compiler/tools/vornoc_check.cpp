// Runs the compiler front end over one shader file for one stage and
// hardware id and prints its messages. Exit status: 0 accepted, 1
// rejected, 2 internal error or bad usage.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "support/compiler_options.h"
#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/frontend.h"
#include "ir/ir_target.h"

namespace {

// Pairs a stage's command-line spelling with the kind value passed on in the target.
struct stage_name {
  const char* name;
  uint32_t kind;
};

const stage_name kStages[] = {{"vert", STAGE_KIND_VERTEX},         {"frag", STAGE_KIND_FRAGMENT},
                              {"comp", STAGE_KIND_COMPUTE},        {"geom", STAGE_KIND_GEOMETRY},
                              {"tesc", STAGE_KIND_TESS_CONTROL},   {"tese", STAGE_KIND_TESS_EVALUATION}};

// Adapts malloc, which takes a size_t, to the 32-bit size of the allocator callback given to the
// memory root.
void* tool_alloc(uint32_t size) { return std::malloc(size); }
void tool_free(void* p) { std::free(p); }

int usage() {
  std::fprintf(stderr, "usage: vornoc-check [--hw-id N] STAGE FILE\n  STAGE: vert frag comp geom tesc tese\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t hw_id = 0x80200;
  int i = 1;
  // The option is recognised only ahead of STAGE; placed after FILE it leaves four arguments and
  // ends in the usage message.
  if (i < argc && std::strcmp(argv[i], "--hw-id") == 0) {
    if (i + 1 >= argc) return usage();
    char* end = nullptr;
    // Base 0 takes decimal, 0x hexadecimal and leading-zero octal, so 0x80200 and 524800 name the
    // same id.
    unsigned long value = std::strtoul(argv[i + 1], &end, 0);
    // Trailing characters are refused, and the range is checked before the cast, which would
    // otherwise drop high bits where long has 64.
    if (!end || *end || value > 0xffffffffUL) return usage();
    hw_id = uint32_t(value);
    i += 2;
  }
  if (argc - i != 2) return usage();
  uint32_t stage = 0;
  for (const stage_name& s : kStages)
    if (std::strcmp(argv[i], s.name) == 0) stage = s.kind;
  // Zero means that no name matched, so every kind in the table has to be non-zero.
  if (!stage) return usage();
  std::ifstream in(argv[i + 1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "vornoc-check: cannot read %s\n", argv[i + 1]);
    return 2;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::string source = text.str();
  int32_t length = int32_t(source.size());
  mem_root root;
  mem_root_init(&root, tool_alloc, tool_free);
  mem_pool pool;
  pool_init(&pool, 0, &root);
  compiler_options* options = compiler_options_create(&pool);
  if (!options) return 2;
  compiler_options_set_hw_id(options, hw_id);
  ir_target target{};
  target.stage = stage;
  target.options = options;
  target.flags = 1;
  message_log log;
  frontend_context* fe = frontend_create(&pool, &target, &log, source.data(), &length, 1, "", 0);
  translation_unit* unit = fe ? frontend_run(fe) : nullptr;
  // Stays 2 when no front end could be created.
  int status = 2;
  if (fe) {
    std::string messages(message_log_text_size(&log), '\0');
    message_log_copy_text(&log, messages.data(), messages.size());
    messages.resize(messages.size() - 1);
    std::fputs(messages.c_str(), stdout);
    // An internal error or exhausted memory outranks ordinary errors and keeps status 2. Otherwise
    // a unit with no errors gives 0, three errors give 1, and a missing unit with no error counted
    // gives 2.
    if (log.internal_errors == 0 && !log.out_of_memory)
      status = unit && message_log_error_count(&log) == 0 ? 0 : message_log_error_count(&log) > 0 ? 1 : 2;
    frontend_release(fe);
  }
  // Comes after the front end's release, since that was created from this pool.
  pool_release(&pool);
  return status;
}
