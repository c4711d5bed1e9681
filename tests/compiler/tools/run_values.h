// The VALUES text of vornoc-run and of the driver runner beside it: one
// line per variable ("uniform|input NAME TYPE values"), "---" between
// invocations, uniforms carried over. A texture for a sampler uniform is a
// line "texture NAME FORMAT WIDTH HEIGHT texels" (2D) or "texture NAME KIND
// FORMAT WIDTH HEIGHT DEPTH texels", carried over as a uniform is: a texture
// of one level, KIND 2d (DEPTH 1), 3d (DEPTH slices), 2darray (DEPTH
// layers) or cube (square, DEPTH 6: the faces +x, -x, +y, -y, +z, -z),
// FORMAT rgba32f, rgba32i or rgba32ui (four components a texel) or depth32f
// (one, read through shadow samplers, compared with LEQUAL), texels row by
// row from the first (t = 0), slice by slice; sampled with nearest
// filtering and clamped to its edges. NAME is a sampler, an element NAME[i]
// or a struct member NAME.MEMBER.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vornoc_values {

// An ESSL type name: scalar kind (1 float, 2 int, 3 uint, 4 bool) and shape.
struct shape {
  uint32_t scalar = 0, columns = 1, rows = 1;
};

inline bool parse_type(const std::string& name, shape* out) {
  static const struct {
    const char* prefix;
    uint32_t scalar;
  } kVectors[] = {{"vec", 1}, {"ivec", 2}, {"uvec", 3}, {"bvec", 4}};
  static const char* const kScalars[] = {"", "float", "int", "uint", "bool"};
  for (uint32_t s = 1; s <= 4; ++s)
    if (name == kScalars[s]) {
      *out = {s, 1, 1};
      return true;
    }
  for (const auto& v : kVectors) {
    size_t n = std::strlen(v.prefix);
    if (name.size() == n + 1 && name.compare(0, n, v.prefix) == 0 && name[n] >= '2' && name[n] <= '4') {
      *out = {v.scalar, 1, uint32_t(name[n] - '0')};
      return true;
    }
  }
  if (name.size() == 4 && name.compare(0, 3, "mat") == 0 && name[3] >= '2' && name[3] <= '4') {
    *out = {1, uint32_t(name[3] - '0'), uint32_t(name[3] - '0')};
    return true;
  }
  if (name.size() == 6 && name.compare(0, 3, "mat") == 0 && name[4] == 'x' && name[3] >= '2' && name[3] <= '4' &&
      name[5] >= '2' && name[5] <= '4') {
    *out = {1, uint32_t(name[3] - '0'), uint32_t(name[5] - '0')};
    return true;
  }
  return false;
}

inline std::string type_name(const shape& s) {
  static const char* const kScalars[] = {"", "float", "int", "uint", "bool"};
  static const char* const kPrefix[] = {"", "vec", "ivec", "uvec", "bvec"};
  if (s.columns > 1)
    return s.columns == s.rows ? "mat" + std::to_string(s.columns)
                               : "mat" + std::to_string(s.columns) + "x" + std::to_string(s.rows);
  if (s.rows == 1) return kScalars[s.scalar];
  return kPrefix[s.scalar] + std::to_string(s.rows);
}

// One line of VALUES.
struct setting {
  std::string kind, name;
  shape type;
  std::vector<std::string> words;
  int line = 0;
  uint32_t width = 0, height = 0;  // a texture's; its format is `type`, four lanes
  uint32_t depth = 1;              // slices, layers or faces
  uint32_t texture_kind = 0;       // 0 2D, 1 3D, 2 2D array, 3 cube
  bool depth_format = false;       // depth32f: one component a texel
};

inline const char* const kTextureKinds[] = {"2d", "3d", "2darray", "cube"};

// A texture's format name and the scalar kind of its components.
inline bool parse_texture_format(const std::string& name, uint32_t* scalar) {
  static const struct {
    const char* name;
    uint32_t scalar;
  } kFormats[] = {{"rgba32f", 1}, {"rgba32i", 2}, {"rgba32ui", 3}, {"depth32f", 1}};
  for (const auto& f : kFormats)
    if (name == f.name) {
      *scalar = f.scalar;
      return true;
    }
  return false;
}

inline const char* texture_format_name(uint32_t scalar) {
  return scalar == 1 ? "rgba32f" : scalar == 2 ? "rgba32i" : "rgba32ui";
}

// The 32-bit word of one texel component of a scalar kind; false for a
// value that is not one of the kind.
inline bool texel_word(const std::string& w, uint32_t scalar, uint32_t* bits) {
  char* end = nullptr;
  if (scalar == 1) {
    float f = std::strtof(w.c_str(), &end);
    std::memcpy(bits, &f, 4);
  } else if (scalar == 2) {
    long long v = std::strtoll(w.c_str(), &end, 0);
    if (v < INT32_MIN || v > INT32_MAX) return false;
    *bits = uint32_t(int32_t(v));
  } else {
    if (!w.empty() && w[0] == '-') return false;
    unsigned long long v = std::strtoull(w.c_str(), &end, 0);
    if (v > UINT32_MAX) return false;
    *bits = uint32_t(v);
  }
  return !w.empty() && end && !*end;
}

// The largest width and height a texture line takes.
const uint32_t kMaxTextureSide = 64;

inline bool read_text(const char* path, std::string* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  *out = text.str();
  return true;
}

// The formats an "image" line may give, each with its channels and its
// scalar kind (1 float, 2 int, 3 uint), at 32 bits a channel.
struct image_format {
  const char* name;
  uint32_t code, channels, scalar;  // code: the layout qualifier's format number
};
const image_format kImageFormats[] = {{"rgba32f", 1, 4, 1}, {"r32f", 3, 1, 1},  {"rgba32i", 6, 4, 2},
                                      {"r32i", 8, 1, 2},    {"rgba32ui", 10, 4, 3}, {"r32ui", 12, 1, 3}};

inline const image_format* find_image_format(const std::string& name) {
  for (const image_format& f : kImageFormats)
    if (name == f.name) return &f;
  return nullptr;
}

// "image UNIT FORMAT WIDTH HEIGHT v...": the 2D image bound to an image
// unit for one invocation, its texels row by row, channel by channel. The
// setting's name is the unit, its words the format, the sizes and the
// values.
inline bool parse_image_line(std::istringstream& words, setting* s, std::string* error) {
  std::string unit, format, width, height;
  const std::string where = "line " + std::to_string(s->line) + ": ";
  if (!(words >> unit >> format >> width >> height)) {
    *error = where + "expected 'image UNIT FORMAT WIDTH HEIGHT values'";
    return false;
  }
  const image_format* f = find_image_format(format);
  char* end = nullptr;
  unsigned long w = std::strtoul(width.c_str(), &end, 10), h = 0;
  bool ok = f && end && !*end && w > 0 && w <= 64;
  h = std::strtoul(height.c_str(), &end, 10);
  ok = ok && end && !*end && h > 0 && h <= 64;
  std::strtoul(unit.c_str(), &end, 10);
  ok = ok && end && !*end && !unit.empty() && unit.size() < 3;
  if (!ok) {
    *error = where + "an image takes a unit, a format (rgba32f, r32f, rgba32i, r32i, rgba32ui, r32ui) and sizes "
                     "of 1 to 64";
    return false;
  }
  s->name = unit;
  s->words = {format, width, height};
  for (std::string v; words >> v;) s->words.push_back(v);
  if (s->words.size() != 3 + w * h * f->channels) {
    *error = where + "the image takes " + std::to_string(w * h * f->channels) + " values";
    return false;
  }
  return true;
}

// The invocations of VALUES, each the settings in force for it.
inline bool parse_values(const std::string& text, std::vector<std::vector<setting>>* runs, std::string* error) {
  std::istringstream lines(text);
  std::string line;
  std::map<std::string, setting> uniforms;
  std::vector<setting> current;
  std::vector<std::string> order;
  int number = 0;
  auto finish = [&]() {
    std::vector<setting> all;
    for (const std::string& name : order) all.push_back(uniforms[name]);
    all.insert(all.end(), current.begin(), current.end());
    runs->push_back(all);
    current.clear();
  };
  bool pending = true;
  while (std::getline(lines, line)) {
    ++number;
    std::istringstream words(line);
    std::string word;
    if (!(words >> word) || word[0] == '#') continue;
    if (word == "---") {
      finish();
      pending = false;
      continue;
    }
    pending = true;
    setting s;
    s.kind = word;
    s.line = number;
    if (word == "image") {
      if (!parse_image_line(words, &s, error)) return false;
      current.push_back(s);
      continue;
    }
    std::string type;
    if (word == "texture") {
      long long w = 0, h = 0, d = 1;
      std::string format;
      bool ok = bool(words >> s.name >> format);
      for (uint32_t k = 0; ok && k < 4; ++k)
        if (format == kTextureKinds[k]) {
          s.texture_kind = k;
          ok = bool(words >> format);
          d = -1;
        }
      ok = ok && parse_texture_format(format, &s.type.scalar) && (words >> w >> h) && (d == 1 || (words >> d));
      s.depth_format = format == "depth32f";
      if (!ok || w < 1 || h < 1 || d < 1 || w > kMaxTextureSide || h > kMaxTextureSide || d > kMaxTextureSide ||
          (s.texture_kind == 0 && d != 1) || (s.texture_kind == 3 && (w != h || d != 6)) ||
          (s.depth_format && s.texture_kind == 1)) {
        *error = "line " + std::to_string(number) +
                 ": expected 'texture NAME [2d|3d|2darray|cube] rgba32f|rgba32i|rgba32ui|depth32f WIDTH HEIGHT "
                 "[DEPTH] texels', sides 1 to " + std::to_string(kMaxTextureSide) +
                 ", a 2d texture of depth 1, a cube square of depth 6, no 3d depth texture";
        return false;
      }
      s.type.rows = 4;
      s.width = uint32_t(w);
      s.height = uint32_t(h);
      s.depth = uint32_t(d);
      for (std::string v; words >> v;) {
        uint32_t bits = 0;
        if (!texel_word(v, s.type.scalar, &bits)) {
          *error = "line " + std::to_string(number) + ": bad texel value " + v;
          return false;
        }
        s.words.push_back(v);
      }
      size_t lanes = s.depth_format ? 1 : 4;
      if (s.words.size() != size_t(lanes * w * h * d)) {
        *error = "line " + std::to_string(number) + ": a " + std::to_string(w) + " x " + std::to_string(h) + " x " +
                 std::to_string(d) + " texture takes " + std::to_string(lanes * w * h * d) + " values";
        return false;
      }
      if (!uniforms.count("texture " + s.name)) order.push_back("texture " + s.name);
      uniforms["texture " + s.name] = s;
      continue;
    }
    if ((word != "uniform" && word != "input") || !(words >> s.name >> type) || !parse_type(type, &s.type)) {
      *error = "line " + std::to_string(number) + ": expected 'uniform|input NAME TYPE values'";
      return false;
    }
    for (std::string v; words >> v;) s.words.push_back(v);
    if (s.words.size() != size_t(s.type.columns * s.type.rows)) {
      *error = "line " + std::to_string(number) + ": " + type + " takes " +
               std::to_string(s.type.columns * s.type.rows) + " values";
      return false;
    }
    if (word == "uniform") {
      if (!uniforms.count(s.name)) order.push_back(s.name);
      uniforms[s.name] = s;
    } else {
      current.push_back(s);
    }
  }
  if (pending || runs->empty()) finish();
  return true;
}


}  // namespace vornoc_values
