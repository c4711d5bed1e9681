// Compiles one shader as the library does, up to the end of the IR passes,
// and runs its entry point in the test IR interpreter once per block of
// VALUES, printing every shader output (a fragment that a discard drops
// prints the line "discarded" instead). Uniform block members are placed by
// the std140 and std430 rules worked out here, not by the compiler's type
// descriptions, which are what is checked; other uniforms by their type
// descriptions. Exit status: 0 ran, 1 rejected, 2 internal error or bad
// usage, 3 the interpreter cannot run the shader.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "api/compiler_core.h"
#include "support/compiler_options.h"
#include "support/qtk2.h"
#include "frontend/frontend.h"
#include "ir/ir.h"
#include "ir/ir_meta.h"
#include "ir/ir_pass.h"
#include "ir/ir_text.h"
#include "passes/passes.h"
#include "run_placement.h"
#include "run_texture.h"
#include "run_values.h"
#include "support/ir_interp.h"

struct type_store;
struct ir_workgroup_size;
int32_t lower_translation_unit(mem_pool *pool, message_log *log, type_store *types, ir_target *target,
                               compiler_options *options, translation_unit *unit, ir_context *context);
type_store *frontend_type_store(frontend_context *frontend);
uint32_t frontend_pixel_local_write(const frontend_context *frontend);
const ir_workgroup_size *translation_unit_workgroup_size(const translation_unit *unit);

using namespace vornoc_values;

namespace {

// The compile road reaches its stages through weak references, which pull
// nothing out of the static archive: these strong ones do.
void *const kStages_linked[] = {(void *)&frontend_create, (void *)&frontend_run, (void *)&frontend_release,
                                (void *)&lower_translation_unit, (void *)&frontend_type_store,
                                (void *)&frontend_pixel_local_write, (void *)&translation_unit_workgroup_size};

struct stage_name {
  const char* name;
  uint32_t index;  // the library's API stage index
};

const stage_name kStages[] = {{"vert", 0}, {"frag", 1}, {"comp", 2}, {"tesc", 3}, {"tese", 4}, {"geom", 5}};

void* tool_alloc(uint32_t size) { return std::malloc(size); }
void tool_free(void* p) { std::free(p); }

int usage() {
  std::fprintf(stderr,
               "usage: vornoc-run [--hw-id N] [--stop-after lower|pipeline1|pipeline2] [--print-ir] [--bisect] "
               "STAGE FILE VALUES\n"
               "  --bisect: run after the lowering and after every pass; name the first pass that changes the "
               "outputs\n"
               "  STAGE: vert frag comp geom tesc tese\n"
               "  VALUES: lines 'uniform|input NAME TYPE v...', '---' between invocations; NAME is a variable,\n"
               "    NAME[i], a struct member NAME.MEMBER, or a uniform block member BLOCK.MEMBER or\n"
               "    BLOCK[i].MEMBER by the block's name (a member of a block without instance name by its own);\n"
               "    a bool value is true, false or the stored word's bits as a number; 'texture NAME [2d|3d|\n"
               "    2darray|cube] rgba32f|rgba32i|rgba32ui|depth32f WIDTH HEIGHT [DEPTH] texels...' gives a\n"
               "    sampler (NAME[i], NAME.MEMBER) a texture of one level, row by row, slice by slice (a cube's\n"
               "    faces +x -x +y -y +z -z), read with nearest filtering clamped to the edges, depth compared\n"
               "    with LEQUAL; 'image UNIT FORMAT W H v...'\n"
               "    binds a 2D image (rgba32f, r32f, rgba32i, r32i, rgba32ui, r32ui) to an image unit, texels row\n"
               "    by row; a unit without one is unbound\n"
               "  output: per invocation 'output NAME TYPE v...' for every shader output, then '---'; a\n"
               "    compute shader prints every member of its storage buffers after the run (they start\n"
               "    zeroed) as 'output BLOCK.MEMBER TYPE v...', an array member element by element, then the\n"
               "    texels of its images as 'output imageUNIT[T] TYPE v...'; a fragment shader runs as the\n"
               "    one-pixel single-sampled draw (sample 0 of 1, at the centre, covered); the line 'clamped nan'\n"
               "    ends an invocation in which a clamp to [0, 1], [0, +inf) or [-1, 1] met a NaN, which the IR\n"
               "    keeps\n");
  return 2;
}

class Runner {
public:
  explicit Runner(ir_context* ir) : ir_(ir), module_(ir->module) {}

  // 0 ran, 3 with `why` when the interpreter cannot run the shader.
  int run(const std::vector<setting>& values, std::string* out, std::string* why) {
    std::vector<ir_function*> entries = entry_points();
    if (entries.empty()) {
      *why = "no entry point";
      return 3;
    }
    // A fragment shader split into one entry per output location runs each
    // entry from fresh memory; their write-outs together are the fragment's.
    vornoc_test::IrRun all;
    vornoc_test::IrMemory memory;
    uint32_t clamped_nans = 0;
    for (ir_function* entry : entries) {
      memory = vornoc_test::IrMemory();
      memory.varyings = true;
      prepare_memory(&memory);
      prepare_block_arrays(&memory);
      prepare_storage_buffers(&memory);
      prepare_counter_buffers(&memory);
      place_draw_uniforms(module_, &memory.objects);
      if (module_->target->stage == IR_STAGE_FRAGMENT)
        for (const auto& word : kDrawSpecialWords) memory.special_words[word[0]] = word[1];
      if (!prepare_images(values, &memory, why)) return 3;
      std::map<std::string, texture_image> textures = texture_lines(values);
      std::map<uint64_t, const texture_image*> units;
      if (!prepare_textures(textures, &memory, &units, why)) return 3;
      // The hook has no way to stop the run: the first refusal is kept and
      // reported when the run ends.
      std::string texture_why;
      memory.texture = [&](const ir_node* n, const std::vector<vornoc_test::IrValue>& in) {
        vornoc_test::IrValue out;
        if (texture_why.empty()) sample(n, in, units, &out, &texture_why);
        return out;
      };
      for (const setting& s : values)
        if (s.kind != "texture" && s.kind != "image" && !apply(s, &memory, why)) return 3;
      vornoc_test::IrRun run = vornoc_test::ir_interpret(entry, {}, &memory, 5000000);
      memory.texture = nullptr;
      if (!run.error.empty() || !texture_why.empty()) {
        *why = run.error.empty() ? texture_why : run.error;
        return 3;
      }
      all.effects.insert(all.effects.end(), run.effects.begin(), run.effects.end());
      clamped_nans += memory.clamped_nans;
    }
    if (!print_outputs(all, memory, out, why)) return 3;
    if (clamped_nans) *out += "clamped nan\n";
    return 0;
  }

private:
  // The entries "__start0" to "__start3" of a fragment shader split by
  // output location ("__startD" only repeats the depth), else the first
  // entry point; never the variants the passes make.
  std::vector<ir_function*> entry_points() const {
    std::vector<ir_function*> split, first;
    for (ir_function_list* l = module_->functions; l; l = l->next) {
      ir_function* f = l->function;
      if (!f->entry_point || ir_meta_get_int(f->meta, "gles.is_pilot") || ir_meta_get_int(f->meta, "gles.is_no_lod"))
        continue;
      if (first.empty()) first.push_back(f);
      if (module_->target->stage == IR_STAGE_FRAGMENT && ir_meta_get_int(f->meta, "mrtt") == 1 &&
          ir_meta_get_int(f->meta, "mrt_index") <= 3)
        split.push_back(f);
    }
    return split.empty() ? first : split;
  }

  void prepare_memory(vornoc_test::IrMemory* memory) const {
    for (uint32_t space = 0; space < IR_SYMBOL_LISTS; ++space)
      for (ir_symbol* s = module_->symbols[space]; s; s = s->next) {
        std::vector<uint8_t>& bytes = memory->objects[s];
        // Whole 16-byte rows: the passes may widen a load of a vec3 at the
        // end of a symbol to the row that holds it. Inputs and outputs are
        // sized in 16-byte slots.
        bytes.assign(is_slotted(s) ? s->size * 16 + 16 : (s->size + 15) / 16 * 16 + 16, 0);
        // Constant tables: the initialisers' lanes one after the other.
        uint64_t at = 0;
        for (uint32_t i = 0; s->initialisers && s->initialisers[i]; ++i) {
          const ir_node* k = s->initialisers[i];
          uint32_t width = ir_size_class_bytes(ir_type_size_class(k->type));
          for (uint32_t lane = 0; lane < ir_type_lanes(k->type) && at + width <= bytes.size(); ++lane, at += width) {
            uint64_t element = ir_constant_element(k, lane);
            std::memcpy(bytes.data() + at, &element, width);
          }
        }
      }
  }

  // Arrays of uniform blocks: a zeroed buffer per element.
  void prepare_block_arrays(vornoc_test::IrMemory* memory) const {
    for (uint32_t space = 0; space < IR_SYMBOL_LISTS; ++space)
      for (ir_symbol* s = module_->symbols[space]; s; s = s->next) {
        if (s->address_space != IR_SPACE_UNIFORM || !s->type || !s->type->tpar || !s->type->tpar->element.tpib)
          continue;
        const qtk2_type& block = s->type->tpar->element;
        uint64_t size = std::max<uint64_t>(std_measure(block, block_rule(block) ? block_rule(block) : 2).size,
                                           block.tpib->stride);
        for (uint32_t k = 0; k < s->type->tpar->array_size; ++k)
          memory->uniform_buffers[{s, k}].assign(round_up(size, 16) + 16, 0);
      }
  }

  // Inputs and outputs of a stage: addressed in 16-byte slots, one per
  // matrix column or array element, integers below highp held 32 bits wide.
  static bool is_storage_block(const ir_symbol* s) { return s->type && s->type->tpib && s->type->tpib->kind == 1; }

  // Storage buffers: each block's memory is its symbol's, found through the
  // stage's descriptor table at 16 bytes per binding; a binding the passes
  // have not yet assigned is given here.
  void prepare_storage_buffers(vornoc_test::IrMemory* memory) const {
    ir_symbol* table = nullptr;
    std::vector<ir_symbol*> blocks;
    int64_t next = 0;
    for (uint32_t space = 0; space < IR_SYMBOL_LISTS; ++space)
      for (ir_symbol* s = module_->symbols[space]; s; s = s->next) {
        if (s->address_space == IR_SPACE_UNIFORM && s->name && std::strncmp(s->name, "gl_vorn_SSBO", 12) == 0)
          table = s;
        if (is_storage_block(s)) {
          blocks.push_back(s);
          next = std::max(next, s->address + 1);
        }
      }
    if (!table) return;
    std::vector<uint8_t>& descriptors = memory->objects[table];
    for (ir_symbol* s : blocks) {
      uint64_t binding = uint64_t(s->address >= 0 ? s->address : next++);
      memory->addresses[s] = binding;
      if (descriptors.size() < 16 * (binding + 1)) descriptors.resize(16 * (binding + 1), 0);
      uint64_t pointer = vornoc_test::ir_interp_pointer(s, 0);
      std::memcpy(descriptors.data() + 16 * binding, &pointer, 8);
    }
  }

  // Every sampler's unit is its address, or one given here before the
  // passes assign it; the texture of a line is bound on the unit of the
  // sampler it names, whose record in the stage's hidden texture-size
  // uniform gives its size less one (three 16-bit words: width, height,
  // depth or layers) and the level-of-detail range of its one level (two
  // floats, both 0).
  bool prepare_textures(const std::map<std::string, texture_image>& textures, vornoc_test::IrMemory* memory,
                        std::map<uint64_t, const texture_image*>* units, std::string* why) const {
    int64_t next = 0;
    for (ir_symbol* s = module_->symbols[IR_SPACE_SAMPLER]; s; s = s->next)
      if (s->address >= 0) next = std::max<int64_t>(next, s->address + int64_t(std::max<uint64_t>(s->size, 1)));
    std::map<std::string, sampler_leaf> by_name;
    for (ir_symbol* s = module_->symbols[IR_SPACE_SAMPLER]; s; s = s->next) {
      uint64_t unit = uint64_t(s->address >= 0 ? s->address : next);
      if (s->address < 0) next += int64_t(std::max<uint64_t>(s->size, 1));
      memory->addresses[s] = unit;
      std::vector<sampler_leaf> leaves;
      if (s->name && s->type) sampler_leaves(*s->type, s->name, uint32_t(unit), &leaves);
      for (const sampler_leaf& l : leaves) by_name[l.name] = l;
    }
    ir_symbol* sizes = nullptr;
    for (ir_symbol* s = module_->symbols[IR_SPACE_UNIFORM]; s; s = s->next)
      if (s->name && std::strncmp(s->name, "gl_vorn_TextureSizes", 20) == 0) sizes = s;
    for (const auto& t : textures) {
      auto leaf = by_name.find(t.first);
      if (leaf == by_name.end()) {
        std::fprintf(stderr, "vornoc-run: note: no sampler %s in the compiled code\n", t.first.c_str());
        continue;
      }
      std::string mismatch = texture_mismatch(t.second, leaf->second.kind);
      if (!mismatch.empty()) {
        *why = "texture " + t.first + ": " + mismatch;
        return false;
      }
      (*units)[leaf->second.unit] = &t.second;
      if (!sizes) continue;
      std::vector<uint8_t>& bytes = memory->objects[sizes];
      uint64_t at = 16 * uint64_t(leaf->second.unit);
      if (bytes.size() < at + 16) bytes.resize(at + 16, 0);
      const texture_image& image = t.second;
      uint16_t less_one[3] = {uint16_t(image.width - 1), uint16_t(image.height - 1),
                              uint16_t(image.kind == 1 || image.kind == 2 ? image.depth - 1 : 0)};
      std::memcpy(bytes.data() + at, less_one, 6);
      std::memset(bytes.data() + at + 8, 0, 8);
    }
    return true;
  }

  // The texel index nearest filtering picks on an axis of `side` texels at
  // the normalised coordinate u moved by `offset` texels, clamped to the
  // edges.
  static uint32_t nearest_index(double u, uint32_t side, int64_t offset) {
    double at = std::floor(u * side) + double(offset);
    return at < 0 ? 0 : at >= double(side) ? side - 1 : uint32_t(at);
  }

  // One texture node on a texture of one level at nearest filtering (plain
  // reads, texel fetches and depth comparisons); false with the reason for
  // a node the textures of VALUES give no defined value for. A gradient
  // descriptor is opaque: on one level filtered nearest both ways no level
  // of detail changes the texel.
  static bool sample(const ir_node* n, const std::vector<vornoc_test::IrValue>& in,
                     const std::map<uint64_t, const texture_image*>& units, vornoc_test::IrValue* out,
                     std::string* why) {
    uint32_t op = n->opcode;
    const char* name = ir_opcode_name(op);
    out->type = n->type;
    if (op == IR_OP_TEX_GRDESC_DER) return true;
    if (op != IR_OP_TEX_TEX && op != IR_OP_TEX_TEX_INDEX && op != IR_OP_TEX_TEX_GRD) {
      *why = std::string(name) + ": only sampling and texel fetches are run, not derivatives";
      return false;
    }
    const uint32_t* p = n->payload.u32;
    uint32_t dimension = p[IR_TEX_DIMENSION], mode = p[IR_TEX_WORD4];
    // Modes: 0 plain, 2 compared, 3 a compared gather, 4-7 the gathers of
    // one component.
    bool gather = mode >= 3 && mode <= 7, compared = mode == 2 || mode == 3;
    if (in.size() < 5 || mode == 1 || mode > 7 || dimension == 1) {
      *why = std::string(name) + ": only plain, compared and gathered reads of 2D, 3D, array and cube textures are "
                                 "run (not mode " + std::to_string(mode) + ", dimension " + std::to_string(dimension) + ")";
      return false;
    }
    uint64_t unit = in[0].lanes[0] & 0xffff;
    auto bound = units.find(unit);
    if ((in[1].lanes[0] & 0xffff) != unit || bound == units.end()) {
      *why = std::string(name) + ": no texture line for sampler unit " + std::to_string(unit);
      return false;
    }
    const texture_image& image = *bound->second;
    static const uint32_t kDimensions[4] = {2, 3, 2, 0};  // by the texture's kind
    if (dimension != kDimensions[image.kind] || compared != image.depth_format ||
        p[IR_TEX_FORMAT] != texture_result_kind(image.scalar)) {
      *why = std::string(name) + ": dimension " + std::to_string(dimension) + ", mode " + std::to_string(mode) +
             ", result kind " + std::to_string(p[IR_TEX_FORMAT]) + " read texture " + image.name + " of another kind";
      return false;
    }
    auto lane_bits = [](const vornoc_test::IrValue& v, uint32_t i) {
      return v.lanes[ir_type_lanes(v.type) == 1 ? 0 : i];
    };
    auto real = [&](const vornoc_test::IrValue& v, uint32_t i) {
      uint32_t size = ir_type_size_class(v.type);
      uint64_t b = lane_bits(v, i);
      return size == IR_SIZE_16 ? ir_half_bits_to_double(uint16_t(b))
                                : size == IR_SIZE_32 ? ir_float_bits_to_double(uint32_t(b)) : ir_bits_to_double(b);
    };
    auto integer = [&](const vornoc_test::IrValue& v, uint32_t i) {
      uint64_t b = lane_bits(v, i);
      uint32_t size = ir_type_size_class(v.type);
      return size == IR_SIZE_16 ? int64_t(int16_t(b)) : size == IR_SIZE_32 ? int64_t(int32_t(b)) : int64_t(b);
    };
    // Offsets: three 16-bit lanes; a 2D (or 2D array) read takes two.
    int64_t offset[3] = {};
    for (uint32_t i = 0; i < 3 && i < (image.kind == 1 ? 3u : 2u); ++i) offset[i] = integer(in[4], i);
    if (image.kind == 3 && (offset[0] || offset[1] || integer(in[4], 2))) {
      *why = std::string(name) + ": a texel offset on a cube texture";
      return false;
    }
    // A gather reads the 2 x 2 texels around the sample, in an order of the
    // core's: only where they are all one texel (one texel a slice, clamped
    // to the edges) is the result defined here. A cube's footprint crosses
    // faces.
    if (gather && (image.kind == 3 || image.width != 1 || image.height != 1)) {
      *why = std::string(name) + ": a gather on a cube or on a texture of more than one texel a slice, whose "
                                 "texels' order is the core's";
      return false;
    }
    uint32_t i = 0, j = 0, k = 0;
    double reference = 0;
    if (op == IR_OP_TEX_TEX_INDEX) {
      // Integer texel coordinates at a level that must be the only one;
      // the layer of an array in lane 3.
      int64_t x = integer(in[2], 0) + offset[0], y = integer(in[2], 1) + offset[1];
      int64_t z = image.kind == 1 ? integer(in[2], 2) + offset[2] : image.kind == 2 ? integer(in[2], 3) : 0;
      int64_t level = integer(in[3], 0);
      if (image.kind == 3 || image.depth_format || level != 0 || x < 0 || y < 0 || z < 0 ||
          x >= int64_t(image.width) || y >= int64_t(image.height) || z >= int64_t(image.depth)) {
        *why = std::string(name) + ": texel (" + std::to_string(x) + ", " + std::to_string(y) + ", " +
               std::to_string(z) + ") of level " + std::to_string(level) + " is outside texture " + image.name;
        return false;
      }
      i = uint32_t(x), j = uint32_t(y), k = uint32_t(z);
    } else {
      // One level filtered nearest both ways: neither the bias nor the
      // level of detail picks anything.
      double s = 0, t = 0;
      if (image.kind == 3) {
        // Face coordinates fixed at 27 fraction bits: one that is not
        // exactly on a texel edge yet within its rounding of one has no
        // defined texel.
        uint32_t w0 = uint32_t(lane_bits(in[2], 0)), w1 = uint32_t(lane_bits(in[2], 1));
        uint32_t face = (w1 >> 29) - 1;
        uint32_t fixed[2] = {w0 & 0x0fffffffu, w1 & 0x0fffffffu};
        if (face > 5 || fixed[0] > 0x8000000u || fixed[1] > 0x8000000u) {
          *why = std::string(name) + ": cube coordinates that name no face";
          return false;
        }
        for (uint32_t c = 0; c < 2; ++c) {
          uint64_t scaled = uint64_t(fixed[c]) * image.width, rest = scaled & 0x7ffffffu;
          if (rest != 0 && (rest <= image.width || rest >= 0x8000000u - image.width)) {
            *why = std::string(name) + ": a cube face coordinate within its rounding of a texel edge";
            return false;
          }
        }
        s = fixed[0] / 134217728.0, t = fixed[1] / 134217728.0;
        k = face;
      } else {
        s = real(in[2], 0), t = real(in[2], 1);
      }
      double r = image.kind == 1 ? real(in[2], 2) : image.kind == 2 ? real(in[2], 3) : 0;
      reference = real(in[2], 2);
      if (!std::isfinite(s) || !std::isfinite(t) || !std::isfinite(r) || (compared && std::isnan(reference))) {
        *why = std::string(name) + ": a coordinate that is not a finite number";
        return false;
      }
      i = nearest_index(s, image.width, offset[0]);
      j = nearest_index(t, image.height, offset[1]);
      if (image.kind == 1) k = nearest_index(r, image.depth, offset[2]);
      if (image.kind == 2) {
        // The layer: the nearest integer, clamped. Halfway between two
        // layers the rounding is the implementation's.
        double layer = std::floor(r + 0.5);
        if (layer - r == 0.5 && layer > 0 && layer < image.depth) {
          *why = std::string(name) + ": a layer coordinate halfway between two layers";
          return false;
        }
        k = layer < 0 ? 0 : layer >= image.depth ? image.depth - 1 : uint32_t(layer);
      }
    }
    const uint32_t* texel = image.texel(i, j, k);
    uint32_t size = ir_type_size_class(n->type), clamp = p[IR_TEX_CLAMP];
    if (compared) {
      // Compared with LEQUAL: 1.0 when the reference is at most the texel.
      double passes = reference <= ir_float_bits_to_double(texel[0]) ? 1.0 : 0.0;
      for (uint32_t c = 0; c < ir_type_lanes(n->type) && c < 4; ++c)
        out->lanes[c] = size == IR_SIZE_16 ? ir_double_to_half_bits(passes) : ir_double_to_float_bits(passes);
      return true;
    }
    for (uint32_t c = 0; c < ir_type_lanes(n->type) && c < 4; ++c) {
      uint32_t component = gather ? mode - 4 : c;
      if (image.scalar != 1) {
        int64_t v = image.scalar == 2 ? int64_t(int32_t(texel[component])) : int64_t(texel[component]);
        bool fits = size != IR_SIZE_16 || (image.scalar == 2 ? v >= -32768 && v <= 32767 : v <= 65535);
        if (clamp || !fits) {
          *why = std::string(name) + ": an integer texel " + (clamp ? "with an output clamp" : "past 16 bits");
          return false;
        }
        out->lanes[c] = uint64_t(v) & (size == IR_SIZE_16 ? 0xffffu : 0xffffffffu);
        continue;
      }
      double v = ir_float_bits_to_double(texel[component]);
      if (clamp && std::isnan(v)) {
        *why = std::string(name) + ": a NaN texel with an output clamp";
        return false;
      }
      if (clamp == 1) v = std::fmax(v, 0.0);
      if (clamp == 2) v = std::fmin(std::fmax(v, -1.0), 1.0);
      if (clamp == 3) v = std::fmin(std::fmax(v, 0.0), 1.0);
      if (clamp > 3) {
        *why = std::string(name) + ": output clamp " + std::to_string(clamp);
        return false;
      }
      if (size == IR_SIZE_16) {
        uint16_t h = ir_double_to_half_bits(v);
        if (!std::isnan(v) && ir_half_bits_to_double(h) != v) {
          *why = std::string(name) + ": a float texel not exact at 16 bits";
          return false;
        }
        out->lanes[c] = h;
      } else {
        out->lanes[c] = ir_double_to_float_bits(v);
      }
    }
    return true;
  }

  // Atomic counter buffers: a zeroed buffer per binding, through the
  // stage's table of 8-byte addresses, long enough for every counter the
  // shader places in it.
  void prepare_counter_buffers(vornoc_test::IrMemory* memory) const {
    static const char kKeys[8] = {};
    ir_symbol* table = nullptr;
    uint64_t ends[8] = {};
    for (ir_symbol* s = module_->symbols[IR_SPACE_UNIFORM]; s; s = s->next) {
      if (s->name && std::strcmp(s->name, "gl_vorn_AtomicCounters") == 0) table = s;
      const qtk2_type* t = s->type;
      while (t && t->tpar) t = &t->tpar->element;
      if (!t || !t->tpac) continue;
      uint64_t binding = uint64_t(ir_meta_get_int(s->meta, "gles.binding"));
      if (binding < 8) ends[binding] = std::max<uint64_t>(ends[binding], t->tpac->offset + s->size);
    }
    if (!table) return;
    std::vector<uint8_t>& entries = memory->objects[table];
    if (entries.size() < 64) entries.resize(64, 0);
    for (uint32_t b = 0; b < 8; ++b) {
      memory->objects[&kKeys[b]].assign(round_up(ends[b], 16) + 16, 0);
      uint64_t pointer = vornoc_test::ir_interp_pointer(&kKeys[b], 0);
      std::memcpy(entries.data() + 8 * b, &pointer, 8);
    }
  }

  // The images of VALUES, by unit: each one's texels are the memory object
  // keyed by its entry here, which image atomics and the records' texel
  // addresses point into.
  bool prepare_images(const std::vector<setting>& values, vornoc_test::IrMemory* memory, std::string* why) {
    images_.clear();
    for (const setting& s : values) {
      if (s.kind != "image") continue;
      image_values& image = images_[std::strtoull(s.name.c_str(), nullptr, 10)];
      if (!read_image(s, &image, why)) return false;
      memory->objects[&image] = image.texels;
    }
    place_image_records(module_, &memory->objects, images_,
                        [&](uint64_t unit) { return vornoc_test::ir_interp_pointer(&images_.at(unit), 0); });
    memory->image = [this, memory](const ir_node* n, const std::vector<vornoc_test::IrValue>& in,
                                   vornoc_test::IrValue* out, std::string* error) {
      return image_access(n, in, memory, out, error);
    };
    return true;
  }

  bool image_access(const ir_node* n, const std::vector<vornoc_test::IrValue>& in, vornoc_test::IrMemory* memory,
                    vornoc_test::IrValue* out, std::string* why) {
    if (in.size() < 2) {
      *why = "a texel access without its coordinates";
      return false;
    }
    auto found = images_.find(in[0].lanes[0] & 0xffff);
    const image_values* image = found == images_.end() ? nullptr : &found->second;
    std::vector<uint8_t>* texels = image ? &memory->objects[image] : nullptr;
    int64_t x = 0, y = 0;
    unpack_image_coordinates(in[1].lanes[0], &x, &y);
    uint32_t words[4] = {};
    switch (n->opcode) {
      case IR_OP_LEA_TEX: {
        uint64_t byte = 0;
        if (!image || !image->at(x, y, &byte)) {
          *why = "an image atomic outside the image or on an unbound unit, which has no defined result";
          return false;
        }
        out->lanes[0] = vornoc_test::ir_interp_pointer(image, byte);
        return true;
      }
      case IR_OP_FLD_TEX: case IR_OP_SLD_TEX: case IR_OP_ULD_TEX:
        if (ir_type_size_class(n->type) != IR_SIZE_32) {
          *why = "a texel load of other than 32-bit lanes";
          return false;
        }
        image_load(image, texels, x, y, n->opcode == IR_OP_FLD_TEX, words);
        for (uint32_t i = 0; i < ir_type_lanes(n->type) && i < 4; ++i) out->lanes[i] = words[i];
        return true;
      default: {
        // A store: float data of 16 bits widened to 32.
        if (in.size() < 3) {
          *why = "a texel store without its data";
          return false;
        }
        const vornoc_test::IrValue& data = in[2];
        bool half = ir_type_kind(data.type) == IR_KIND_FLOAT && ir_type_size_class(data.type) == IR_SIZE_16;
        if (!half && ir_type_size_class(data.type) != IR_SIZE_32) {
          *why = "a texel store of other than 16-bit floats or 32-bit lanes";
          return false;
        }
        for (uint32_t i = 0; i < ir_type_lanes(data.type) && i < 4; ++i)
          words[i] = half ? ir_double_to_float_bits(ir_half_bits_to_double(uint16_t(data.lanes[i])))
                          : uint32_t(data.lanes[i]);
        image_store(image, texels, x, y, words);
        return true;
      }
    }
  }

  ir_symbol* find(const std::string& name, bool uniform) const {
    for (uint32_t space = 0; space < IR_SYMBOL_LISTS; ++space)
      for (ir_symbol* s = module_->symbols[space]; s; s = s->next)
        if (s->name && name == s->name && (s->address_space == IR_SPACE_UNIFORM) == uniform) return s;
    return nullptr;
  }

  bool apply(const setting& s, vornoc_test::IrMemory* memory, std::string* why) {
    return placer<vornoc_test::IrMemory>(module_, "vornoc-run").apply(s, memory, why);
  }

  // One lane of `v` as text, with its leading blank.
  static std::string lane_text(uint32_t scalar_type, const vornoc_test::IrValue& v, uint32_t i) {
    uint32_t size = ir_type_size_class(v.type);
    uint64_t bits = v.lanes[i];
    char text[64];
    if (ir_type_kind(v.type) == IR_KIND_FLOAT) {
      double d = size == 1 ? ir_half_bits_to_double(uint16_t(bits))
                           : size == 2 ? ir_float_bits_to_double(uint32_t(bits)) : ir_bits_to_double(bits);
      std::snprintf(text, sizeof text, " %.9g", d);
    } else if (scalar_type == 4) {
      std::snprintf(text, sizeof text, " %s", bits ? "true" : "false");
    } else if (scalar_type == 3) {
      std::snprintf(text, sizeof text, " %u", uint32_t(bits));
    } else {
      std::snprintf(text, sizeof text, " %d", int32_t(uint32_t(bits)));
    }
    return text;
  }

  // One output line: the lanes of `v` as the output's declared type.
  static void print_value(const std::string& name, const qtk2_tpge& g, const vornoc_test::IrValue& v,
                          std::string* out) {
    shape s{g.scalar_type, 1, g.vector_size};
    *out += "output " + name + " " + type_name(s);
    for (uint32_t i = 0; i < g.vector_size; ++i) *out += lane_text(g.scalar_type, v, i);
    *out += "\n";
  }

  // The value of a description's type stored at byte `at`.
  static vornoc_test::IrValue value_at(const qtk2_tpge& g, const std::vector<uint8_t>& bytes, uint64_t at) {
    vornoc_test::IrValue v;
    uint32_t width = scalar_bytes(g.scalar_size);
    v.type = ir_type_make(g.scalar_type == 1 ? IR_KIND_FLOAT : IR_KIND_INT,
                          width == 2 ? IR_SIZE_16 : width == 8 ? IR_SIZE_64 : IR_SIZE_32, g.vector_size);
    for (uint32_t i = 0; i < g.vector_size && at + (i + 1) * width <= bytes.size(); ++i)
      std::memcpy(&v.lanes[i], bytes.data() + at + i * width, width);
    return v;
  }

  // Vertex outputs: the user's outputs as stored into their symbols, in
  // declaration order (the module lists the latest first), a matrix on one
  // line, arrays element by element and structs member by member as the
  // driver names them. gl_Position is left out: what the code stores is
  // already divided by w and mapped to the viewport.
  // Floats are read at the width last stored there: an input passed through
  // is stored at the input's own precision, not at the output's.
  static void print_slotted(const std::string& name, const qtk2_type& t, uint64_t slot,
                            const vornoc_test::IrMemory& memory, const ir_symbol* s, std::string* out) {
    const std::vector<uint8_t>& bytes = memory.objects.at(s);
    if (t.tpge) {
      qtk2_tpge g = *t.tpge;
      auto stored = memory.float_stores.find({s, slot * 16});
      if (g.scalar_type != 1) g.scalar_size = 2;  // integers are held 32 bits wide
      else if (stored != memory.float_stores.end()) g.scalar_size = stored->second == 2 ? 1 : 2;
      print_value(name, g, value_at(g, bytes, slot * 16), out);
    } else if (t.tpma) {
      qtk2_tpge one = t.tpma->column;
      if (one.scalar_type != 1) one.scalar_size = 2;
      uint32_t width = scalar_bytes(one.scalar_size), rows = one.vector_size;
      one.vector_size = 1;
      std::string line = "output " + name + " " + type_name(shape{1, t.tpma->nof_columns, rows});
      for (uint32_t c = 0; c < t.tpma->nof_columns; ++c)
        for (uint32_t r = 0; r < rows; ++r)
          line += lane_text(one.scalar_type, value_at(one, bytes, (slot + c * t.tpma->major_stride) * 16 + r * width), 0);
      *out += line + "\n";
    } else if (t.tpar) {
      uint64_t stride = element_stride(t.tpar->element);
      for (uint32_t k = 0; k < t.tpar->array_size; ++k)
        print_slotted(name + "[" + std::to_string(k) + "]", t.tpar->element, slot + k * stride, memory, s, out);
    } else if (t.tpst || t.tpib) {
      uint32_t count = t.tpst ? t.tpst->nof_members : t.tpib->nof_members;
      const qtk2_member* members = t.tpst ? t.tpst->members : t.tpib->members;
      uint64_t at = slot;
      for (uint32_t i = 0; i < count; ++i) {
        std::string member(members[i].name.text, members[i].name.length);
        uint64_t offset = members[i].offset != 0xffffffffu ? members[i].offset : at - slot;
        print_slotted(name.empty() ? member : name + "." + member, members[i].type, slot + offset, memory, s, out);
        at = slot + offset + std::max<uint64_t>(element_stride(members[i].type), 1);
      }
    }
  }

  void print_vertex_outputs(const vornoc_test::IrMemory& memory, std::string* out) const {
    std::vector<ir_symbol*> outputs;
    for (ir_symbol* s = module_->symbols[IR_SPACE_ATTRIBUTE_SECONDARY]; s; s = s->next)
      if (s->name && std::strncmp(s->name, "gl_", 3) != 0 && s->type) outputs.insert(outputs.begin(), s);
    for (ir_symbol* s : outputs) {
      const char* block = ir_meta_get_string(s->meta, "gles.is_named_name");
      print_slotted(block ? block : s->name, *s->type, 0, memory, s, out);
    }
  }

  // The members of a storage buffer below `t` at byte `at`; a matrix on one
  // line, column by column, as VALUES gives it.
  static bool print_buffer(const std::string& name, const qtk2_type& t, uint64_t at, uint32_t rule,
                           const std::vector<uint8_t>& bytes, std::string* out, std::string* why) {
    auto leaf = [&](const std::string& leaf_name, const qtk2_type& leaf_type, uint64_t leaf_at) {
      if (leaf_type.tpge) {
        print_value(leaf_name, *leaf_type.tpge, value_at(*leaf_type.tpge, bytes, leaf_at), out);
        return true;
      }
      const qtk2_tpma& m = *leaf_type.tpma;
      uint32_t width = scalar_bytes(m.column.scalar_size), rows = m.column.vector_size;
      uint64_t major = rule ? std_measure(leaf_type, rule).stride : m.major_stride;
      std::string line;
      for (uint32_t c = 0; c < m.nof_columns; ++c) {
        qtk2_tpge one = m.column;
        one.vector_size = 1;
        for (uint32_t r = 0; r < rows; ++r) {
          uint64_t where =
              leaf_at + (m.is_row_major ? uint64_t(r) * major + c * width : uint64_t(c) * major + r * width);
          line += lane_text(one.scalar_type, value_at(one, bytes, where), 0);
        }
      }
      *out += "output " + leaf_name + " " + type_name(shape{1, m.nof_columns, rows}) + line + "\n";
      return true;
    };
    return walk_buffer(name, t, at, rule, leaf, why);
  }

  bool print_storage_buffers(const vornoc_test::IrMemory& memory, std::string* out, std::string* why) const {
    std::vector<ir_symbol*> blocks;
    for (uint32_t space = 0; space < IR_SYMBOL_LISTS; ++space)
      for (ir_symbol* s = module_->symbols[space]; s; s = s->next)
        if (is_storage_block(s)) blocks.push_back(s);
    // By the shader's bindings: the passes assign addresses only later, and
    // the order must not change with the stop.
    std::sort(blocks.begin(), blocks.end(), [](const ir_symbol* a, const ir_symbol* b) {
      int64_t ka = ir_meta_get_int(a->meta, "gles.binding"), kb = ir_meta_get_int(b->meta, "gles.binding");
      return ka != kb ? ka < kb : a->address < b->address;
    });
    for (ir_symbol* s : blocks) {
      const char* block = ir_meta_get_string(s->meta, "gles.is_named_name");
      if (!print_buffer(block ? block : "", *s->type, 0, block_rule(*s->type), memory.objects.at(s), out, why))
        return false;
    }
    return true;
  }

  bool print_outputs(const vornoc_test::IrRun& run, const vornoc_test::IrMemory& memory, std::string* out,
                     std::string* why) const {
    if (module_->target->stage == IR_STAGE_VERTEX) {
      print_vertex_outputs(memory, out);
      return true;
    }
    if (module_->target->stage == IR_STAGE_COMPUTE) {
      if (!print_storage_buffers(memory, out, why)) return false;
      for (const auto& [unit, image] : images_) print_image(unit, image, memory.objects.at(&image), out);
      return true;
    }
    // A discard (a kill with the constants 0, 0) whose condition held drops
    // the fragment: it has no outputs, which one line says. The kill of a
    // sample mask write (first constant -1) keeps the samples whose lanes
    // are true: the draw covers sample 0 only, so lane 0 decides.
    for (const vornoc_test::IrEffect& e : run.effects) {
      if (e.opcode != IR_OP_KILL && e.opcode != IR_OP_DISCARD) continue;
      if (e.operands.size() > 1 && int32_t(uint32_t(e.operands[1].lanes[0])) == -1) {
        if (!e.operands[0].lanes[0]) {
          *out += "discarded\n";
          return true;
        }
        continue;
      }
      if (!e.operands.empty() && e.operands[0].lanes[0]) {
        *out += "discarded\n";
        return true;
      }
    }
    const char* names = ir_meta_get_string(module_->meta, "entry_point_output_syms");
    std::vector<std::string> slots;
    for (std::string rest = names ? names : ""; !rest.empty();) {
      size_t cut = rest.find('$');
      slots.push_back(rest.substr(0, cut));
      rest = cut == std::string::npos ? "" : rest.substr(cut + 1);
    }
    std::map<uint32_t, vornoc_test::IrValue> colours;
    const vornoc_test::IrValue* depth = nullptr;
    for (const vornoc_test::IrEffect& e : run.effects) {
      if (e.opcode != IR_OP_WRITEOUT || e.operands.size() < 6) continue;
      if (ir_type_lanes(e.operands[2].type) != 0) depth = &e.operands[2];
      if (ir_type_lanes(e.operands[1].type) == 0 || e.operands[4].lanes[0] == 255) continue;
      colours[uint32_t(e.operands[5].lanes[0])] = e.operands[1];
    }
    for (uint32_t slot = 0; slot < slots.size(); ++slot) {
      if (slots[slot] == "." || slots[slot].empty()) continue;
      ir_symbol* sym = find(slots[slot], false);
      auto colour = colours.find(slot);
      if (!sym || !sym->type || !sym->type->tpge || colour == colours.end()) {
        *why = "output " + slots[slot] + " not written or without a type";
        return false;
      }
      print_value(slots[slot], *sym->type->tpge, colour->second, out);
    }
    // Every writeout carries the same depth; it is a float whatever its width.
    if (depth) *out += "output gl_FragDepth float" + lane_text(1, *depth, 0) + "\n";
    return true;
  }

  ir_context* ir_;
  ir_module* module_;
  std::map<uint64_t, image_values> images_;
};

// Every invocation's outputs as one text, or the reason it cannot run.
std::string run_all(ir_context* ir, const std::vector<std::vector<setting>>& runs) {
  Runner runner(ir);
  std::string out;
  for (const std::vector<setting>& values : runs) {
    std::string why;
    if (runner.run(values, &out, &why)) return "cannot run: " + why + "\n";
    out += "---\n";
  }
  return out;
}

// The passes one by one up to the end of pipeline `last`, the outputs
// compared after each with those of the lowered code.
std::string ir_text(ir_context* ir) {
  uint32_t length = 0;
  uint8_t* text = ir_write_program(ir, &length, 0, tool_alloc, tool_free);
  std::string out(text ? (const char*)text : "", text ? length : 0);
  tool_free(text);
  return out;
}

// With `print_ir`, the IR before and after the pass that changes the
// outputs goes to stderr.
int run_bisect(ir_context* ir, const std::vector<std::vector<setting>>& runs, uint32_t last, bool print_ir) {
  std::string before = run_all(ir, runs), text = print_ir ? ir_text(ir) : "";
  std::printf("lower:\n%s", before.c_str());
  pass_context p = {};
  p.log = ir->log;
  p.context = ir;
  p.module = ir->module;
  p.counter = 1;
  for (const pass_pipeline_entry* pipeline : {pass_pipeline_1, pass_pipeline_2}) {
    if (pipeline == pass_pipeline_2) {
      if (last < 2) break;
      for (ir_function_list* l = ir->module->functions; l; l = l->next)
        if (!ir_function_update_dominators(ir->pool, l->function)) return 2;
      p.counter = PASS_PIPELINE_2_FIRST;
    }
    for (const pass_pipeline_entry* e = pipeline; e->pass; ++e) {
      uint32_t number = p.counter;
      if (e->condition && !e->condition(&p)) {
        p.counter += 1;
        continue;
      }
      if (pass_run(&p, e->pass) != 1) {
        std::printf("pass %u %s failed\n", number, e->pass->name);
        return 2;
      }
      std::string after = run_all(ir, runs);
      // An opcode only lowered by a later pass stops the run: start
      // comparing from the first pass after which the IR runs.
      if (before.rfind("cannot run", 0) == 0 && after.rfind("cannot run", 0) != 0) {
        std::printf("runs after pass %u %s:\n%s", number, e->pass->name, after.c_str());
        before = after;
        if (print_ir) text = ir_text(ir);
        continue;
      }
      if (after != before) {
        std::printf("after pass %u %s:\n%s", number, e->pass->name, after.c_str());
        if (print_ir) std::fprintf(stderr, "before:\n%s\nafter:\n%s", text.c_str(), ir_text(ir).c_str());
        return 0;
      }
      if (print_ir) text = ir_text(ir);
    }
  }
  std::printf("no pass changes the outputs\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (void* stage : kStages_linked)
    if (!stage) return 2;
  uint32_t hw_id = 0x80200, last = 2;
  bool print_ir = false, bisect = false;
  int i = 1;
  while (i < argc && argv[i][0] == '-' && argv[i][1] == '-') {
    if (std::strcmp(argv[i], "--print-ir") == 0 || std::strcmp(argv[i], "--bisect") == 0) {
      (argv[i][2] == 'p' ? print_ir : bisect) = true;
      i += 1;
      continue;
    }
    if (i + 1 >= argc) return usage();
    if (std::strcmp(argv[i], "--hw-id") == 0) {
      char* end = nullptr;
      unsigned long value = std::strtoul(argv[i + 1], &end, 0);
      if (!end || *end || value > 0xffffffffUL) return usage();
      hw_id = uint32_t(value);
    } else if (std::strcmp(argv[i], "--stop-after") == 0) {
      std::string where = argv[i + 1];
      if (where == "lower")
        last = 0;
      else if (where == "pipeline1")
        last = 1;
      else if (where == "pipeline2")
        last = 2;
      else
        return usage();
    } else {
      return usage();
    }
    i += 2;
  }
  if (argc - i != 3) return usage();
  const stage_name* stage = nullptr;
  for (const stage_name& s : kStages)
    if (std::strcmp(argv[i], s.name) == 0) stage = &s;
  if (!stage) return usage();
  std::string source, values_text;
  if (!read_text(argv[i + 1], &source) || !read_text(argv[i + 2], &values_text)) {
    std::fprintf(stderr, "vornoc-run: cannot read %s\n", read_text(argv[i + 1], &source) ? argv[i + 2] : argv[i + 1]);
    return 2;
  }
  std::vector<std::vector<setting>> runs;
  std::string error;
  if (!parse_values(values_text, &runs, &error)) {
    std::fprintf(stderr, "vornoc-run: %s: %s\n", argv[i + 2], error.c_str());
    return 2;
  }
  int32_t length = int32_t(source.size());
  compiler_context* c =
      compiler_create(stage->index, source.data(), &length, 1, hw_id, nullptr, 0, tool_alloc, tool_free);
  if (!c) return 2;
  int32_t code = 0;
  ir_context* ir = compiler_compile_passes(c, bisect ? 0 : last, &code);
  std::string messages(compiler_message_text_size(c), '\0');
  compiler_copy_message_text(c, messages.data(), messages.size());
  if (!messages.empty()) messages.resize(messages.size() - 1);
  std::fputs(messages.c_str(), stderr);
  if (!ir) {
    int status = compiler_error_count(c) > 0 && messages.find("Internal") == std::string::npos ? 1 : 2;
    compiler_destroy(c);
    return status;
  }
  if (print_ir && !bisect) {
    uint32_t text_length = 0;
    uint8_t* text = ir_write_program(ir, &text_length, 0, tool_alloc, tool_free);
    if (text) std::fwrite(text, 1, text_length, stderr);
    tool_free(text);
  }
  if (bisect && ir) {
    int status = run_bisect(ir, runs, last, print_ir);
    ir_context_destroy(ir);
    compiler_destroy(c);
    return status;
  }
  int status = 0;
  std::string out;
  Runner runner(ir);
  for (const std::vector<setting>& values : runs) {
    std::string why;
    status = runner.run(values, &out, &why);
    if (status) {
      std::fprintf(stderr, "vornoc-run: cannot run: %s\n", why.c_str());
      break;
    }
    out += "---\n";
  }
  std::fputs(out.c_str(), stdout);
  ir_context_destroy(ir);
  compiler_destroy(c);
  return status;
}
