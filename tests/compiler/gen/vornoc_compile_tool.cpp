// Compiles shader files through vornoc_compile on a set of cores and says
// which core failed and how. The stage comes from the file's extension
// (.vert .frag .comp .geom .tesc .tese).
//   vornoc-compile [--cores all|sweep|list|CORE:REV[,CORE:REV...]] [-v] [--opcodes] [--out DIR] FILE...
// "all" is every core the library lists; "sweep" keeps one core of every
// family and every core whose issue and feature sets differ from those
// already kept (the back end's choices follow those sets, not the name).
// Geometry and tessellation shaders, and shaders naming their extensions,
// skip the cores without those stages.
// --opcodes compiles each shader that produced a binary once more through
// the library's inner entry and prints, after the last file, the opcodes of
// every instruction in the final words of that code (one sorted line,
// "opcodes: N a b ..."): the set instruction selection emitted.
// --out DIR writes each binary to DIR/<file's base name>.<core>_<rev>.bin, to
// compare two builds' output byte for byte.
// Exit status: 0 every compile produced a binary, 1 some did not, 2 bad
// usage or an unreadable file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "api/compiler_core.h"
#include "api/vornoc.h"
#include "codegen/cg_instr.h"
#include "codegen/cg_ir.h"
#include "ir/ir.h"
#include "ir/ir_target.h"

namespace {

struct core_choice {
    const char *core;
    const char *revision;
    uint32_t hw_id;
};

// Geometry and tessellation shaders need their extensions, which cores
// without feature 21 refuse.
const uint32_t kFeatureGeometryTessellation = 21;

const char *stage_of(const std::string &path)
{
    static const char *const kStages[][2] = {{".vert", "vertex"},
                                            {".frag", "fragment"},
                                            {".comp", "compute"},
                                            {".geom", "geometry"},
                                            {".tesc", "tessellation_control"},
                                            {".tese", "tessellation_evaluation"}};
    size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return nullptr;
    std::string ext = path.substr(dot);
    for (const auto &row : kStages)
        if (ext == row[0])
            return row[1];
    return nullptr;
}

const hw_core_info *known(const vornoc_core_row &row)
{
    for (const hw_core_info &info : hw_known_cores)
        if (info.hw_id == row.hw_id)
            return &info;
    return nullptr;
}

std::vector<core_choice> sweep_cores()
{
    std::vector<core_choice> out;
    std::vector<const hw_core_info *> kept;
    for (const vornoc_core_row &row : vornoc_core_table) {
        const hw_core_info *info = known(row);
        bool new_family = true, new_sets = true;
        for (const hw_core_info *k : kept) {
            if (std::strcmp(k->core, row.core) == 0)
                new_family = false;
            if (info && k->issues == info->issues && k->features == info->features)
                new_sets = false;
        }
        if (new_family || new_sets) {
            out.push_back({row.core, row.revision, row.hw_id});
            if (info)
                kept.push_back(info);
        }
    }
    return out;
}

bool parse_cores(const char *arg, std::vector<core_choice> *cores)
{
    if (std::strcmp(arg, "all") == 0) {
        for (const vornoc_core_row &row : vornoc_core_table)
            cores->push_back({row.core, row.revision, row.hw_id});
        return true;
    }
    if (std::strcmp(arg, "sweep") == 0) {
        *cores = sweep_cores();
        return true;
    }
    std::string list = arg;
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        size_t colon = item.find(':');
        if (colon == std::string::npos)
            return false;
        bool found = false;
        for (const vornoc_core_row &row : vornoc_core_table)
            if (item.compare(0, colon, row.core) == 0 && std::strlen(row.core) == colon &&
                item.substr(colon + 1) == row.revision) {
                cores->push_back({row.core, row.revision, row.hw_id});
                found = true;
            }
        if (!found)
            return false;
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return true;
}

std::set<int32_t> g_opcodes;
ir_codegen_fn g_library_codegen = nullptr;

// Runs the library's code generator, then reads the opcodes of the words it
// left on every function's blocks.
int32_t opcode_codegen(mem_pool *pool, message_log *log, uint64_t context_word, ir_target *target, ir_module *module,
                       word_stream *output, compiler_options *options)
{
    int32_t ok = g_library_codegen(pool, log, context_word, target, module, output, options);
    if (ok != 1)
        return ok;
    for (ir_function_list *l = module->functions; l; l = l->next)
        for (ir_block *b = ir_function_first_block(l->function); b; b = ir_block_next(b)) {
            cg_block_fields *fields = cg_block_of(b);
            for (instruction_word *w = fields ? fields->word_head : nullptr; w; w = w->next) {
                gpu_instr **slots[9];
                uint32_t n = word_slots(w, slots);
                for (uint32_t k = 0; k < n; ++k)
                    g_opcodes.insert((*slots[k])->opcode);
            }
        }
    return ok;
}

void *tool_alloc(uint32_t size) { return std::malloc(size); }
void tool_free(void *p) { std::free(p); }

void record_opcodes(const std::string &source, uint32_t option_count, const char *const *options, uint32_t stage_index,
                    uint32_t hw_id)
{
    uint32_t prelude_length = 0, status = 0;
    char *prelude = vornoc_build_prelude(option_count, options, &prelude_length, &status);
    int32_t length = int32_t(source.size());
    compiler_context *c =
        compiler_create(stage_index, source.data(), &length, 1, hw_id, prelude, prelude_length, tool_alloc, tool_free);
    if (c) {
        g_library_codegen = c->target->codegen ? c->target->codegen : &codegen_target_entry;
        c->target->codegen = &opcode_codegen;
        compiler_compile(c);
        compiler_destroy(c);
    }
    std::free(prelude);
}

uint32_t stage_index_of(const char *stage)
{
    static const char *const kOrder[] = {"vertex", "fragment", "compute", "tessellation_control",
                                         "tessellation_evaluation", "geometry"};
    for (uint32_t k = 0; k < 6; ++k)
        if (std::strcmp(stage, kOrder[k]) == 0)
            return k;
    return 0;
}

int usage()
{
    std::fprintf(stderr, "usage: vornoc-compile [--cores all|sweep|list|CORE:REV,...] [-v] [--opcodes] [--out DIR] FILE...\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<core_choice> cores;
    bool verbose = false, list = false, opcodes = false;
    const char *out_dir = nullptr;
    int i = 1;
    for (; i < argc && argv[i][0] == '-'; ++i) {
        if (std::strcmp(argv[i], "--cores") == 0 && i + 1 < argc) {
            if (std::strcmp(argv[i + 1], "list") == 0)
                list = true;
            else if (!parse_cores(argv[i + 1], &cores))
                return usage();
            ++i;
        } else if (std::strcmp(argv[i], "-v") == 0) {
            verbose = true;
        } else if (std::strcmp(argv[i], "--opcodes") == 0) {
            opcodes = true;
        } else if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc) {
            out_dir = argv[++i];
        } else {
            return usage();
        }
    }
    if (list) {
        for (const core_choice &c : sweep_cores())
            std::printf("%s:%s\n", c.core, c.revision);
        return 0;
    }
    if (cores.empty())
        cores = sweep_cores();
    if (i == argc)
        return usage();
    int status = 0;
    for (; i < argc; ++i) {
        const char *stage = stage_of(argv[i]);
        std::ifstream in(argv[i], std::ios::binary);
        if (!stage || !in) {
            std::fprintf(stderr, "vornoc-compile: cannot read %s\n", argv[i]);
            return 2;
        }
        std::ostringstream text;
        text << in.rdbuf();
        std::string source = text.str();
        const char *options[] = {"compiler_type", "openglessl", "shader_type", stage};
        bool needs_extension = std::strncmp(stage, "tess", 4) == 0 || std::strcmp(stage, "geometry") == 0;
        // Other stages reach the same feature through these extensions
        // (gl_PrimitiveID and gl_Layer in fragment shaders, bounding boxes).
        for (const char *name : {"_geometry_shader", "_tessellation_shader", "_primitive_bounding_box", "_extension_pack_es31a"})
            needs_extension = needs_extension || source.find(name) != std::string::npos;
        for (const core_choice &c : cores) {
            if (needs_extension && !hw_has_feature(c.hw_id, kFeatureGeometryTessellation)) {
                if (verbose)
                    std::printf("%s %s:%s: skipped, no geometry or tessellation stages\n", argv[i], c.core, c.revision);
                continue;
            }
            vornoc_inputs inputs{};
            inputs.source = source.c_str();
            inputs.option_count = 4;
            inputs.options = options;
            inputs.core = c.core;
            inputs.revision = c.revision;
            inputs.binary_output = 1;
            vornoc_outputs outputs{};
            uint32_t result = vornoc_compile(&inputs, &outputs);
            bool ok = result == VORNOC_OK && outputs.error_count == 0 && outputs.binary_size > 0;
            if (!ok) {
                status = 1;
                std::string first = outputs.error_count ? outputs.errors[0] : "no binary";
                // The message and its failing step; the contact lines add nothing.
                size_t step = first.find("\nFailing step: ");
                size_t end = step == std::string::npos ? std::string::npos : first.find('\n', step + 1);
                first = first.substr(0, first.find('\n')) +
                        (step == std::string::npos ? "" : " " + first.substr(step + 1, end - step - 1));
                std::printf("%s %s:%s: FAIL (%u) %s\n", argv[i], c.core, c.revision, result, first.c_str());
            } else {
                if (verbose)
                    std::printf("%s %s:%s: ok %u bytes\n", argv[i], c.core, c.revision, outputs.binary_size);
                if (opcodes)
                    record_opcodes(source, 4, options, stage_index_of(stage), c.hw_id);
                if (out_dir) {
                    std::string base = argv[i];
                    base = base.substr(base.rfind('/') + 1);
                    std::string name = std::string(out_dir) + "/" + base + "." + c.core + "_" + c.revision + ".bin";
                    std::ofstream bin(name, std::ios::binary);
                    bin.write(reinterpret_cast<const char *>(outputs.binary), outputs.binary_size);
                    if (!bin) {
                        std::fprintf(stderr, "vornoc-compile: cannot write %s\n", name.c_str());
                        status = 1;
                    }
                }
            }
            std::fflush(stdout);
            vornoc_release_outputs(&outputs);
        }
    }
    if (opcodes) {
        std::printf("opcodes: %zu", g_opcodes.size());
        for (int32_t op : g_opcodes)
            std::printf(" %d", op);
        std::printf("\n");
    }
    return status;
}
