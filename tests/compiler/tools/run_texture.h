// The textures of VALUES as the runners hold them, and the sampler units
// their names bind: one level of texels by integer position. How a shader's
// coordinates pick a texel is each tool's own (vornoc-run and vornoc-sim
// sample apart).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "run_values.h"
#include "support/qtk2.h"

namespace vornoc_values {

struct texture_image {
  std::string name;
  uint32_t scalar = 0;  // 1 float, 2 int, 3 uint
  uint32_t kind = 0;    // 0 2D, 1 3D, 2 2D array, 3 cube
  bool depth_format = false;
  uint32_t width = 0, height = 0, depth = 1;
  std::vector<uint32_t> texels;  // four words per texel, row by row, slice by slice

  explicit texture_image(const setting& s)
      : name(s.name), scalar(s.type.scalar), kind(s.texture_kind), depth_format(s.depth_format), width(s.width),
        height(s.height), depth(s.depth) {
    size_t count = size_t(width) * height * depth;
    texels.assign(4 * count, 0);
    for (size_t k = 0; k < count; ++k) {
      if (!depth_format) {
        for (uint32_t c = 0; c < 4; ++c) texel_word(s.words[4 * k + c], scalar, &texels[4 * k + c]);
        continue;
      }
      // A depth texel reads as (d, 0, 0, 1) where nothing compares it.
      texel_word(s.words[k], 1, &texels[4 * k]);
      texels[4 * k + 3] = 0x3f800000u;
    }
  }

  // Slice, layer or face k.
  const uint32_t* texel(uint32_t i, uint32_t j, uint32_t k = 0) const {
    return &texels[4 * ((size_t(k) * height + j) * width + i)];
  }
};

// The texture lines of one invocation by sampler name.
inline std::map<std::string, texture_image> texture_lines(const std::vector<setting>& values) {
  std::map<std::string, texture_image> out;
  for (const setting& s : values)
    if (s.kind == "texture") out.emplace(s.name, texture_image(s));
  return out;
}

// What a sampler of a type description's kind code reads: the texture kind
// (as texture_image::kind), the texel scalar kind and whether it compares.
struct sampler_kind {
  uint32_t code, texture_kind, scalar;
  bool shadow;
};
const sampler_kind kSamplerKinds[] = {
    {5, 0, 1, false},  {35, 0, 2, false}, {36, 0, 3, false}, {8, 0, 1, true},   // 2D
    {6, 1, 1, false},  {39, 1, 2, false}, {42, 1, 3, false},                    // 3D
    {29, 2, 1, false}, {41, 2, 2, false}, {44, 2, 3, false}, {33, 2, 1, true},  // 2D array
    {7, 3, 1, false},  {40, 3, 2, false}, {43, 3, 3, false}, {38, 3, 1, true},  // cube
};

inline const sampler_kind* find_sampler_kind(uint32_t code) {
  for (const sampler_kind& k : kSamplerKinds)
    if (k.code == code) return &k;
  return nullptr;
}

// Why a texture line cannot be bound to a sampler of kind `code`, "" when
// it can: the kinds must match, and a depth texture goes to a shadow
// sampler only.
inline std::string texture_mismatch(const texture_image& t, uint32_t code) {
  const sampler_kind* k = find_sampler_kind(code);
  if (!k) return "the sampler's kind (code " + std::to_string(code) + ") takes no texture line";
  if (k->texture_kind != t.kind) return std::string("a ") + kTextureKinds[t.kind] + " texture for another kind of sampler";
  if (k->shadow != t.depth_format) return k->shadow ? "a shadow sampler reads depth32f textures only"
                                                    : "a depth32f texture is read through shadow samplers only";
  if (k->scalar != t.scalar) return "a texture format of another scalar kind than the sampler's";
  return "";
}

// The single samplers of a sampler uniform by the names VALUES gives them
// (NAME, NAME[i], NAME.MEMBER and their nestings), each with its unit:
// consecutive units in declaration order from the uniform's own.
struct sampler_leaf {
  std::string name;
  uint32_t unit, kind;
};

inline uint32_t sampler_count(const qtk2_type& t) {
  if (t.tpsa) return 1;
  if (t.tpar) return t.tpar->array_size * sampler_count(t.tpar->element);
  uint32_t n = 0;
  if (t.tpst)
    for (uint32_t i = 0; i < t.tpst->nof_members; ++i) n += sampler_count(t.tpst->members[i].type);
  return n;
}

inline void sampler_leaves(const qtk2_type& t, const std::string& name, uint32_t unit,
                           std::vector<sampler_leaf>* out) {
  if (t.tpsa) {
    out->push_back({name, unit, t.tpsa->kind});
  } else if (t.tpar) {
    uint32_t stride = sampler_count(t.tpar->element);
    for (uint32_t k = 0; k < t.tpar->array_size; ++k)
      sampler_leaves(t.tpar->element, name + "[" + std::to_string(k) + "]", unit + k * stride, out);
  } else if (t.tpst) {
    for (uint32_t i = 0; i < t.tpst->nof_members; ++i) {
      const qtk2_member& m = t.tpst->members[i];
      sampler_leaves(m.type, name + "." + std::string(m.name.text, m.name.length), unit, out);
      unit += sampler_count(m.type);
    }
  }
}

// The result kind of a texture node (0 float, 1 signed, 2 unsigned) that
// reads a texture of `scalar` kind without conversion.
inline uint32_t texture_result_kind(uint32_t scalar) { return scalar == 1 ? 0 : scalar == 2 ? 1 : 2; }

}  // namespace vornoc_values
