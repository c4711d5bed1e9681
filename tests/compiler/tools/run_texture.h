// The textures of VALUES as the runners sample them: 2D, one level,
// nearest filtering, clamped to the edges. Shared by vornoc-run and
// vornoc-sim; what a shader does with the texels is each tool's own.
#pragma once

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "run_values.h"

namespace vornoc_values {

struct texture_image {
  std::string name;
  uint32_t scalar = 0;  // 1 float, 2 int, 3 uint
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> texels;  // four words per texel, row by row

  explicit texture_image(const setting& s) : name(s.name), scalar(s.type.scalar), width(s.width), height(s.height) {
    texels.resize(s.words.size());
    for (size_t k = 0; k < s.words.size(); ++k) texel_word(s.words[k], scalar, &texels[k]);
  }

  const uint32_t* texel(uint32_t i, uint32_t j) const { return &texels[4 * (size_t(j) * width + i)]; }

  // The texel nearest filtering picks at normalised (s, t), clamped to the
  // edges; false for a coordinate that is not a finite number.
  bool nearest(double s, double t, uint32_t* i, uint32_t* j) const {
    if (!std::isfinite(s) || !std::isfinite(t)) return false;
    *i = clamp_index(std::floor(s * width), width);
    *j = clamp_index(std::floor(t * height), height);
    return true;
  }

private:
  static uint32_t clamp_index(double u, uint32_t side) {
    return u < 0 ? 0 : u >= double(side) ? side - 1 : uint32_t(u);
  }
};

// The texture lines of one invocation by sampler name.
inline std::map<std::string, texture_image> texture_lines(const std::vector<setting>& values) {
  std::map<std::string, texture_image> out;
  for (const setting& s : values)
    if (s.kind == "texture") out.emplace(s.name, texture_image(s));
  return out;
}

// The result kind of a texture node (0 float, 1 signed, 2 unsigned) that
// reads a texture of `scalar` kind without conversion.
inline uint32_t texture_result_kind(uint32_t scalar) { return scalar == 1 ? 0 : scalar == 2 ? 1 : 2; }

}  // namespace vornoc_values
