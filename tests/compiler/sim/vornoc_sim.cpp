// Compiles one shader for a core as the library does and runs the code the
// back end emitted, word by word, on the model of the core in sim_core,
// once per block of VALUES, printing every shader output as vornoc-run
// does. Exit status: 0 ran, 1 rejected, 2 internal error or bad usage, 3 the
// model cannot run the code (the reason on stderr).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "api/compiler_core.h"
#include "codegen/cg_output.h"
#include "ir/ir.h"
#include "ir/ir_meta.h"
#include "ir/ir_target.h"
#include "run_values.h"
#include "sim_core.h"
#include "run_texture.h"
#include "sim_values.h"
#include "stream_decoder.h"
#include "support/qtk2.h"

using namespace vornoc_values;

namespace {

void *tool_alloc(uint32_t size) { return std::malloc(size); }
void tool_free(void *p) { std::free(p); }

struct stage_name {
  const char *name;
  uint32_t index;
};
// The index is what compiler_create receives as the shader stage; STAGE has to match a name
// exactly.
const stage_name kStages[] = {{"vert", 0}, {"frag", 1}, {"comp", 2}, {"tesc", 3}, {"tese", 4}, {"geom", 5}};

// What the hook hands back.
struct sim_job {
  // One element per block of VALUES.
  std::vector<std::vector<setting>> runs;
  bool dump = false;
  // Becomes the exit status when the compile succeeds; stays 0 until the hook meets something the
  // model can't run.
  int status = 0;
  // out keeps the text of the blocks that ran even when a later one fails; why holds the reason.
  std::string out, why;
  // Set once the library's generator has returned 1, so main can tell a compile that never got
  // that far.
  bool ran = false;
  // Borrowed from main; null unless VALUES has textures and the first compile succeeded.
  const sim_samplers *samplers = nullptr;
};
// Global because the hook's fixed signature has no parameter for a caller's own data.
sim_job g_job;
// The generator the hook stands in for. main sets it before each compile, and the hook calls
// through it unchecked.
ir_codegen_fn g_library_codegen = nullptr;

int usage() {
  std::fprintf(stderr,
               "usage: vornoc-sim [--hw-id N] [--dump] STAGE FILE VALUES\n"
               "  runs the code emitted for the core on a model of it; VALUES and the output as vornoc-run\n"
               "  --dump: print the decoded words and the symbols to stderr\n"
               "  exit 3: the model cannot run the code (the reason on stderr)\n");
  return 2;
}

// Returns the first entry that is neither a pilot nor a no-LOD variant, or null when there is
// none.
ir_function *entry_point(ir_module *module) {
  for (ir_function_list *l = module->functions; l; l = l->next)
    if (l->function->entry_point && !ir_meta_get_int(l->function->meta, "gles.is_pilot") &&
        !ir_meta_get_int(l->function->meta, "gles.is_no_lod"))
      return l->function;
  return nullptr;
}

// Called in place of the target's generator: runs the real one, then the model on the words it
// left in the module. Trouble in the model goes into g_job and not into the return value, so the
// compiler sees just what its own generator answered.
int32_t sim_codegen(mem_pool *pool, message_log *log, uint64_t context_word, ir_target *target, ir_module *module,
                    word_stream *output, compiler_options *options) {
  int32_t ok = g_library_codegen(pool, log, context_word, target, module, output, options);
  if (ok != 1) return ok;
  g_job.ran = true;
  if (g_job.dump)
    for (ir_function_list *l = module->functions; l; l = l->next)
      std::fprintf(stderr, "function %s entry %u pilot %d code %llu words\n", l->function->name,
                   l->function->entry_point, (int)ir_meta_get_int(l->function->meta, "gles.is_pilot"),
                   (unsigned long long)(l->function->code ? l->function->code->word_count : 0));
  // The entries to run: one per output when the code generator split the
  // outputs ("__start" and the location), else the first entry point; never
  // the variants the passes make (a pilot, one without level of detail).
  std::vector<ir_function *> entries;
  std::vector<int> locations;
  for (ir_function_list *l = module->functions; l; l = l->next) {
    const char *name = l->function->name;
    // "__start2" gives location 2. A plain "__start" fails the digit test and is left to the
    // fallback below, where the location is -1.
    if (l->function->entry_point && name && std::strncmp(name, "__start", 7) == 0 && name[7] >= '0' &&
        name[7] <= '9' && l->function->code && !ir_meta_get_int(l->function->meta, "gles.is_pilot") &&
        !ir_meta_get_int(l->function->meta, "gles.is_no_lod")) {
      entries.push_back(l->function);
      locations.push_back(std::atoi(name + 7));
    }
  }
  if (entries.empty()) {
    ir_function *entry = entry_point(module);
    if (!entry || !entry->code) {
      g_job.status = 3;
      g_job.why = "no entry point with code";
      return ok;
    }
    entries.push_back(entry);
    locations.push_back(-1);
  }
  std::vector<sim_program> programs(entries.size());
  std::string why;
  for (size_t k = 0; k < entries.size(); ++k) {
    ir_function *entry = entries[k];
    std::vector<uint32_t> words(entry->code->words, entry->code->words + entry->code->word_count);
    programs[k].location = locations[k];
    bool loaded = sim_load_program(module, entry, words, &programs[k], &why);
    // The dump comes before the test of loaded, so a stream that does not decode can still be
    // looked at.
    if (g_job.dump) {
      std::fprintf(stderr, "entry %s\n", entry->name);
      sim_dump(programs[k], stderr);
    }
    if (!loaded) {
      g_job.status = 3;
      g_job.why = why;
      return ok;
    }
  }
  // Every block runs on the same loaded programs. The first failure ends the loop, and the text of
  // the blocks before it stays in out, each closed by its "---" line.
  for (const std::vector<setting> &values : g_job.runs) {
    int status = sim_run_invocation(programs, module, values, &g_job.out, &why, g_job.samplers);
    if (status) {
      g_job.status = status;
      g_job.why = why;
      return ok;
    }
    g_job.out += "---\n";
  }
  return ok;
}

// The samplers of a container: the first shader block's single samplers by
// name, with their unit and the kind of their type description.
void *container_alloc(void *user, uint32_t size) {
  // Asks for at least one byte, since malloc(0) may return null and look like a failure. Each
  // block is recorded so that container_samplers can free them together.
  void *p = std::malloc(size ? size : 1);
  if (p) static_cast<std::vector<void *> *>(user)->push_back(p);
  return p;
}
// Does nothing on purpose: a block freed here would be freed again from the recorded list.
void container_release(void *, void *) {}
// Failures are taken from the result of qtk2_read, so the message is dropped.
void container_error(qtk2_stream *, uint32_t, const char *) {}

bool container_samplers(const std::vector<uint8_t> &binary, sim_samplers *out, std::string *why) {
  std::vector<void *> blocks;
  qtk2_stream s;
  qtk2_stream_init_reader(&s, container_alloc, container_release, container_error, binary.data(),
                          uint32_t(binary.size()));
  // container_alloc casts this pointer to the list of blocks, so it must be set before qtk2_read.
  s.user = &blocks;
  qtk2_block *root = nullptr;
  bool ok = qtk2_read(&s, &root) == QTK2_OK && root;
  const qtk2_ssym *samplers = nullptr;
  // Ends at the first block with a sampler table; a block without one is passed over. No table at
  // all still counts as success, with an empty map.
  for (uint32_t k = 0; ok && k < root->count && !samplers; ++k) {
    const qtk2_fmt0 *f = root->formats[k];
    if (!f) continue;
    samplers = f->cfra   ? f->cfra->samplers
               : f->cver ? f->cver->samplers
               : f->ccom ? f->ccom->samplers
               : f->ctsc ? f->ctsc->samplers
               : f->ctse ? f->ctse->samplers
               : f->cgeo ? f->cgeo->samplers
                         : nullptr;
  }
  for (uint32_t k = 0; ok && samplers && k < samplers->count; ++k) {
    const qtk2_symb *y = samplers->symbols[k];
    if (!y || !y->name.text) continue;
    // Arrays and structs of samplers: one entry per single sampler, by the
    // name VALUES gives it, on consecutive units.
    std::vector<vornoc_values::sampler_leaf> leaves;
    vornoc_values::sampler_leaves(y->type, std::string(y->name.text, y->name.length), y->address, &leaves);
    for (const vornoc_values::sampler_leaf &l : leaves) {
      sim_sampler one;
      // An address of all ones is handed on as it is, in place of the leaf's own unit.
      one.unit = y->address == 0xffffffffu ? 0xffffffffu : l.unit;
      one.kind = l.kind;
      (*out)[l.name] = one;
    }
  }
  // The tree walked above was built in these blocks, so they can go only now; the map holds its
  // own copies of the names.
  for (void *p : blocks) std::free(p);
  if (!ok) *why = "the container does not read back";
  return ok;
}

}  // namespace

int main(int argc, char **argv) {
  uint32_t hw_id = 0x80200;
  int i = 1;
  while (i < argc && argv[i][0] == '-' && argv[i][1] == '-') {
    // --dump takes no value, so it is handled before the test that demands a following argument.
    if (std::strcmp(argv[i], "--dump") == 0) {
      g_job.dump = true;
      i += 1;
      continue;
    }
    if (i + 1 >= argc || std::strcmp(argv[i], "--hw-id") != 0) return usage();
    char *end = nullptr;
    // Base 0 takes 0x80200 as well as decimal. The range test matters where unsigned long is wider
    // than 32 bits, as the cast would cut the value.
    unsigned long value = std::strtoul(argv[i + 1], &end, 0);
    if (!end || *end || value > 0xffffffffUL) return usage();
    hw_id = uint32_t(value);
    i += 2;
  }
  if (argc - i != 3) return usage();
  const stage_name *stage = nullptr;
  for (const stage_name &s : kStages)
    if (std::strcmp(argv[i], s.name) == 0) stage = &s;
  if (!stage) return usage();
  std::string source, values_text;
  if (!read_text(argv[i + 1], &source) || !read_text(argv[i + 2], &values_text)) {
    // Reads the shader again to find out which of the two files failed.
    std::fprintf(stderr, "vornoc-sim: cannot read %s\n", read_text(argv[i + 1], &source) ? argv[i + 2] : argv[i + 1]);
    return 2;
  }
  std::string error;
  if (!parse_values(values_text, &g_job.runs, &error)) {
    std::fprintf(stderr, "vornoc-sim: %s: %s\n", argv[i + 2], error.c_str());
    return 2;
  }
  // Textures are bound by the samplers of the container the compiler emits:
  // a first compile gives it, the second runs.
  bool textures = false;
  // One texture line in any block is enough to call for the extra compile.
  for (const std::vector<setting> &run : g_job.runs)
    for (const setting &v : run) textures = textures || v.kind == "texture";
  sim_samplers samplers;
  if (textures) {
    int32_t first_length = int32_t(source.size());
    compiler_context *first =
        compiler_create(stage->index, source.data(), &first_length, 1, hw_id, nullptr, 0, tool_alloc, tool_free);
    if (!first) return 2;
    // A target without a generator of its own falls back to codegen_target_entry. The swap has to
    // come after the context exists and before compiler_compile.
    g_library_codegen = first->target->codegen ? first->target->codegen : &codegen_target_entry;
    first->target->codegen = &sim_codegen;
    std::vector<std::vector<setting>> runs;
    // With the runs set aside, the hook generates and loads the code but runs nothing, as the
    // sampler units are not known yet. The dump is switched off so that it is not printed twice.
    runs.swap(g_job.runs);
    bool dump = g_job.dump;
    g_job.dump = false;
    int32_t first_code = compiler_compile(first);
    runs.swap(g_job.runs);
    g_job.dump = dump;
    // Clears what the first pass left. The hook writes status only on failure, so an old 3 would
    // outlast a good second pass, and an old ran would hide one that never reached the generator.
    g_job.ran = false;
    g_job.status = 0;
    g_job.out.clear();
    g_job.why.clear();
    // A failed first compile is not reported here; the second gets the same source and prints its
    // messages.
    if (first_code == COMPILER_OK) {
      std::vector<uint8_t> binary(compiler_binary_size(first));
      compiler_copy_binary(first, binary.data(), uint32_t(binary.size()));
      std::string why;
      if (!container_samplers(binary, &samplers, &why)) {
        std::fprintf(stderr, "vornoc-sim: cannot run: %s\n", why.c_str());
        compiler_destroy(first);
        return 3;
      }
      // The map is a local of main and outlives the second compile, which reads it through this
      // pointer.
      g_job.samplers = &samplers;
    }
    compiler_destroy(first);
  }
  int32_t length = int32_t(source.size());
  compiler_context *c =
      compiler_create(stage->index, source.data(), &length, 1, hw_id, nullptr, 0, tool_alloc, tool_free);
  if (!c) return 2;
  g_library_codegen = c->target->codegen ? c->target->codegen : &codegen_target_entry;
  c->target->codegen = &sim_codegen;
  // The model runs inside this call, through the hook, so g_job is complete when it returns.
  int32_t code = compiler_compile(c);
  std::string messages(compiler_message_text_size(c), '\0');
  compiler_copy_message_text(c, messages.data(), messages.size());
  if (!messages.empty()) messages.resize(messages.size() - 1);
  std::fputs(messages.c_str(), stderr);
  int status = 0;
  if (code != COMPILER_OK) {
    // A rejection needs a counted error and no "Internal" in the messages; any other failed
    // compile is status 2.
    status = compiler_error_count(c) > 0 && messages.find("Internal") == std::string::npos ? 1 : 2;
  } else if (!g_job.ran) {
    std::fprintf(stderr, "vornoc-sim: the code generator was not reached\n");
    status = 2;
  } else {
    // The output is printed even with a nonzero status, so the blocks that ran before the failure
    // still appear.
    status = g_job.status;
    if (status) std::fprintf(stderr, "vornoc-sim: cannot run: %s\n", g_job.why.c_str());
    std::fputs(g_job.out.c_str(), stdout);
  }
  compiler_destroy(c);
  return status;
}
