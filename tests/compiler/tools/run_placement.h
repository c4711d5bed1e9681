// Where the values of VALUES go in a compiled module: each variable's bytes
// by its type description, uniform block members by the std140 and std430
// rules, inputs of the attribute spaces at 16 bytes per matrix column or
// array element. Shared by vornoc-run and vornoc-sim.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "ir/ir.h"
#include "ir/ir_meta.h"
#include "run_values.h"
#include "support/qtk2.h"

namespace vornoc_values {

// The bits of one scalar value in `bytes` bytes of the given kind.
inline bool scalar_bits(const std::string& word, uint32_t scalar, uint32_t bytes, uint64_t* bits) {
  char* end = nullptr;
  if (scalar == 4) {
    // true is stored as 1, as the API stores it; a number gives the word's
    // bits themselves, so that any nonzero pattern can be tried.
    if (word == "true" || word == "false") {
      *bits = word == "true" ? 1 : 0;
      return true;
    }
    uint64_t v = std::strtoull(word.c_str(), &end, 0);
    if (word.empty() || !end || *end) return false;
    *bits = bytes >= 8 ? v : v & ((uint64_t(1) << (8 * bytes)) - 1);
    return true;
  }
  if (scalar == 1) {
    double v = std::strtod(word.c_str(), &end);
    if (!end || *end) return false;
    *bits = bytes == 2 ? ir_double_to_half_bits(v) : bytes == 4 ? ir_double_to_float_bits(v) : ir_double_bits(v);
    return true;
  }
  long long v = scalar == 3 ? (long long)std::strtoull(word.c_str(), &end, 0) : std::strtoll(word.c_str(), &end, 0);
  if (!end || *end) return false;
  *bits = uint64_t(v);
  return true;
}

inline uint32_t scalar_bytes(uint32_t size_code) { return size_code == 0 ? 1 : size_code == 1 ? 2 : size_code == 3 ? 8 : 4; }

// The byte stride of one array element of a description.
inline uint64_t element_stride(const qtk2_type& t) {
  if (t.tpge) return t.tpge->stride;
  if (t.tpst) return t.tpst->stride;
  if (t.tpib) return t.tpib->stride;
  if (t.tpma) return uint64_t(t.tpma->major_stride) * (t.tpma->is_row_major ? t.tpma->column.vector_size
                                                                              : t.tpma->nof_columns);
  if (t.tpar) return t.tpar->array_size * element_stride(t.tpar->element);
  return 0;
}

inline const qtk2_member* find_member(const qtk2_type& t, const std::string& name) {
  uint32_t count = t.tpst ? t.tpst->nof_members : t.tpib ? t.tpib->nof_members : 0;
  const qtk2_member* members = t.tpst ? t.tpst->members : t.tpib ? t.tpib->members : nullptr;
  for (uint32_t i = 0; i < count; ++i)
    if (members[i].name.length == name.size() && std::memcmp(members[i].name.text, name.data(), name.size()) == 0)
      return &members[i];
  return nullptr;
}

// The draw the driver runner makes: one pixel of a single-sampled target,
// covered, so sample 0 at the pixel's centre. The special words a fragment
// reads of it by number (the coverage mask, the sample number, the coverage
// with helper lanes), and the hidden uniforms the driver fills for it.
const uint64_t kDrawSpecialWords[][2] = {{96, 1}, {97, 0}, {98, 1}};

template <class Objects>
void place_draw_uniforms(ir_module* module, Objects* objects) {
  for (ir_symbol* s = module->symbols[IR_SPACE_UNIFORM]; s; s = s->next) {
    if (!s->name || !s->type) continue;
    const qtk2_type* t = s->type->tpar ? &s->type->tpar->element : s->type;
    auto put_scalar = [&](const qtk2_tpge& g, uint64_t at, const char* word) {
      uint32_t width = scalar_bytes(g.scalar_size);
      uint64_t bits = 0;
      if (!scalar_bits(word, g.scalar_type, width, &bits)) return;
      std::vector<uint8_t>& bytes = (*objects)[s];
      if (bytes.size() < at + width) bytes.resize(at + width, 0);
      for (uint32_t k = 0; k < width; ++k) bytes[at + k] = uint8_t(bits >> (8 * k));
    };
    if (t->tpst && std::strcmp(s->name, "gl_DepthRange") == 0) {
      // The draw's depth range is the default one, 0 to 1.
      static const char* const kRange[][2] = {{"near", "0"}, {"far", "1"}, {"diff", "1"}};
      for (const auto& m : kRange) {
        const qtk2_member* member = find_member(*t, m[0]);
        if (member && member->type.tpge) put_scalar(*member->type.tpge, member->offset, m[1]);
      }
      continue;
    }
    if (!t->tpge) continue;
    uint32_t width = scalar_bytes(t->tpge->scalar_size);
    auto put = [&](uint64_t at, const char* word) { put_scalar(*t->tpge, at, word); };
    if (std::strcmp(s->name, "gl_NumSamples") == 0 || std::strcmp(s->name, "gl_vorn_SampleNumMask") == 0) {
      put(0, "1");
    } else if (std::strcmp(s->name, "gl_vorn_SamplePosition") == 0) {
      put(0, "0.5");
      put(width, "0.5");
    }
  }
}

// An image of VALUES: its format and sizes, its texels row by row at 4
// bytes a channel.
struct image_values {
  const image_format* format = nullptr;
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> texels;
  uint32_t texel_bytes() const { return 4 * format->channels; }
  // The byte of texel (x, y), false outside the image.
  bool at(int64_t x, int64_t y, uint64_t* byte) const {
    if (x < 0 || y < 0 || x >= int64_t(width) || y >= int64_t(height)) return false;
    *byte = (uint64_t(y) * width + uint64_t(x)) * texel_bytes();
    return true;
  }
};

inline bool read_image(const setting& s, image_values* out, std::string* why) {
  out->format = find_image_format(s.words[0]);
  out->width = uint32_t(std::strtoul(s.words[1].c_str(), nullptr, 10));
  out->height = uint32_t(std::strtoul(s.words[2].c_str(), nullptr, 10));
  out->texels.clear();
  for (size_t k = 3; k < s.words.size(); ++k) {
    uint64_t bits = 0;
    if (!scalar_bits(s.words[k], out->format->scalar, 4, &bits)) {
      *why = "line " + std::to_string(s.line) + ": bad value " + s.words[k];
      return false;
    }
    for (uint32_t b = 0; b < 4; ++b) out->texels.push_back(uint8_t(bits >> (8 * b)));
  }
  return true;
}

// The packed coordinates of a texel access: 16-bit lanes, x in the lowest.
inline void unpack_image_coordinates(uint64_t packed, int64_t* x, int64_t* y) {
  *x = int16_t(uint16_t(packed));
  *y = int16_t(uint16_t(packed >> 16));
}

// A texel load of four 32-bit lanes from the texels where the tool holds
// them: a one-channel format gives {r, 0, 0, 1}; outside the image or on
// an unbound unit (image null) {0, 0, 0, 1}, the 1 in the load's kind.
inline void image_load(const image_values* image, const std::vector<uint8_t>* texels, int64_t x, int64_t y,
                       bool is_float, uint32_t out[4]) {
  out[0] = out[1] = out[2] = 0;
  out[3] = is_float ? 0x3f800000u : 1u;
  uint64_t byte = 0;
  if (!image || !texels || !image->at(x, y, &byte) || byte + image->texel_bytes() > texels->size()) return;
  for (uint32_t c = 0; c < image->format->channels; ++c) std::memcpy(&out[c], texels->data() + byte + 4 * c, 4);
}

// A texel store of four 32-bit lanes: a one-channel format keeps lane 0;
// outside the image or on an unbound unit nothing is written.
inline void image_store(const image_values* image, std::vector<uint8_t>* texels, int64_t x, int64_t y,
                        const uint32_t data[4]) {
  uint64_t byte = 0;
  if (!image || !texels || !image->at(x, y, &byte) || byte + image->texel_bytes() > texels->size()) return;
  for (uint32_t c = 0; c < image->format->channels; ++c) std::memcpy(texels->data() + byte + 4 * c, &data[c], 4);
}

// The texels of an image after a run, one output line each, named by the
// unit and the texel's number (row by row).
inline void print_image(uint64_t unit, const image_values& image, const std::vector<uint8_t>& texels, std::string* out) {
  static const char* const kTypes[4][2] = {{"", ""}, {"float", "vec4"}, {"int", "ivec4"}, {"uint", "uvec4"}};
  uint32_t n = image.format->channels, kind = image.format->scalar;
  for (uint64_t t = 0; t < uint64_t(image.width) * image.height; ++t) {
    *out += "output image" + std::to_string(unit) + "[" + std::to_string(t) + "] " + kTypes[kind][n == 4];
    for (uint32_t c = 0; c < n; ++c) {
      uint32_t bits = 0;
      if ((t * n + c) * 4 + 4 <= texels.size()) std::memcpy(&bits, texels.data() + (t * n + c) * 4, 4);
      char text[32];
      if (kind == 1) {
        float f;
        std::memcpy(&f, &bits, 4);
        std::snprintf(text, sizeof text, " %.9g", double(f));
      } else {
        std::snprintf(text, sizeof text, kind == 2 ? " %d" : " %u", kind == 2 ? int(int32_t(bits)) : unsigned(bits));
      }
      *out += text;
    }
    *out += "\n";
  }
}

// The per-unit image records the driver fills (the stage's hidden uniform
// gl_vorn_ImageSizes..., 8 units): the sizes less one and a bound word, and
// in records of 32 bytes the texel (0, 0) address, the slice and the row
// strides.
template <class Objects, class Address>
void place_image_records(ir_module* module, Objects* objects, const std::map<uint64_t, image_values>& images,
                         Address address_of) {
  for (ir_symbol* s = module->symbols[IR_SPACE_UNIFORM]; s; s = s->next) {
    if (!s->name || std::strncmp(s->name, "gl_vorn_ImageSizes", 18) != 0) continue;
    uint64_t record = s->size / 8;
    std::vector<uint8_t>& bytes = (*objects)[s];
    if (bytes.size() < s->size) bytes.resize(s->size, 0);
    auto put = [&](uint64_t at, uint64_t v, uint32_t width) {
      for (uint32_t k = 0; k < width; ++k) bytes[at + k] = uint8_t(v >> (8 * k));
    };
    for (const auto& [unit, image] : images) {
      if (unit >= 8) continue;
      uint64_t at = unit * record, row = uint64_t(image.width) * image.texel_bytes();
      put(at, image.width - 1, 4);
      put(at + 4, image.height - 1, 4);
      put(at + 8, 0, 4);
      put(at + 12, 1, 4);
      if (record >= 32) {
        put(at + 16, address_of(unit), 8);
        put(at + 24, row * image.height, 4);
        put(at + 28, row, 4);
      }
    }
  }
}

inline uint64_t round_up(uint64_t x, uint64_t a) { return a ? (x + a - 1) / a * a : x; }

// Base alignment and size of a description under std140 (`rule` 2) or
// std430 (3), as an application lays out a block's buffer.
struct std_layout {
  uint64_t align = 1, size = 0, stride = 0;  // stride: of a matrix's vectors
};

inline std_layout vector_layout(uint32_t lanes, uint32_t bytes) {
  return {uint64_t(lanes == 1 ? 1 : lanes == 2 ? 2 : 4) * bytes, uint64_t(lanes) * bytes, 0};
}

inline std_layout std_measure(const qtk2_type& t, uint32_t rule) {
  if (t.tpge) return vector_layout(t.tpge->vector_size, scalar_bytes(t.tpge->scalar_size));
  if (t.tpma) {
    // An array of columns, or of rows for a row-major matrix.
    const qtk2_tpma& m = *t.tpma;
    uint32_t lanes = m.is_row_major ? m.nof_columns : m.column.vector_size;
    uint32_t count = m.is_row_major ? m.column.vector_size : m.nof_columns;
    std_layout v = vector_layout(lanes, scalar_bytes(m.column.scalar_size));
    uint64_t a = rule == 2 && v.align < 16 ? 16 : v.align;
    uint64_t stride = round_up(v.size, a);
    return {a, count * stride, stride};
  }
  if (t.tpar) {
    std_layout e = std_measure(t.tpar->element, rule);
    uint64_t a = rule == 2 && e.align < 16 ? 16 : e.align;
    return {a, t.tpar->array_size * round_up(e.size, a), 0};
  }
  uint32_t count = t.tpst ? t.tpst->nof_members : t.tpib ? t.tpib->nof_members : 0;
  const qtk2_member* members = t.tpst ? t.tpst->members : t.tpib ? t.tpib->members : nullptr;
  uint64_t at = 0, a = 1;
  for (uint32_t i = 0; i < count; ++i) {
    std_layout m = std_measure(members[i].type, rule);
    at = round_up(at, m.align) + m.size;
    if (m.align > a) a = m.align;
  }
  if (rule == 2 && a < 16) a = 16;
  return {a, round_up(at, a), 0};
}

inline uint64_t std_member_offset(const qtk2_type& owner, const qtk2_member* member, uint32_t rule) {
  uint32_t count = owner.tpst ? owner.tpst->nof_members : owner.tpib ? owner.tpib->nof_members : 0;
  const qtk2_member* members = owner.tpst ? owner.tpst->members : owner.tpib ? owner.tpib->members : nullptr;
  uint64_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    std_layout m = std_measure(members[i].type, rule);
    at = round_up(at, m.align);
    if (&members[i] == member) break;
    at += m.size;
  }
  return at;
}

// The byte stride of an array's elements: by the std140 or std430 rules
// with `rule` 2 or 3, else as the description gives it.
inline uint64_t array_stride(const qtk2_type& element, uint32_t rule) {
  if (!rule) return element_stride(element);
  std_layout e = std_measure(element, rule);
  return round_up(e.size, rule == 2 && e.align < 16 ? 16 : e.align);
}

// The layout rule of a block's description: 2 std140, 3 std430, 0 when
// the block's layout is the implementation's own (shared, packed).
inline uint32_t block_rule(const qtk2_type& t) {
  uint32_t rule = t.tpib ? t.tpib->layout & 3 : 0;
  return rule >= 2 ? rule : 0;
}

// A NAME of VALUES cut into its identifier, index and member steps.
struct step {
  std::string member;  // empty for an index
  uint64_t index = 0;
};

inline bool split_name(const std::string& name, std::string* head, std::vector<step>* steps) {
  size_t i = 0;
  while (i < name.size() && name[i] != '[' && name[i] != '.') ++i;
  *head = name.substr(0, i);
  if (head->empty()) return false;
  while (i < name.size()) {
    step s;
    if (name[i] == '[') {
      size_t close = name.find(']', i);
      if (close == std::string::npos) return false;
      char* end = nullptr;
      s.index = std::strtoull(name.c_str() + i + 1, &end, 10);
      if (end != name.c_str() + close) return false;
      i = close + 1;
    } else if (name[i] == '.') {
      size_t j = ++i;
      while (j < name.size() && name[j] != '[' && name[j] != '.') ++j;
      s.member = name.substr(i, j - i);
      if (s.member.empty()) return false;
      i = j;
    } else {
      return false;
    }
    steps->push_back(s);
  }
  return true;
}

// Walks the members of a storage buffer below `t` at byte `at`, named as the
// driver names them (a struct member with ".", array elements one by one),
// giving each vector and matrix to `leaf(name, type, at)`.
template <typename Leaf>
bool walk_buffer(const std::string& name, const qtk2_type& t, uint64_t at, uint32_t rule, const Leaf& leaf,
                 std::string* why) {
  if (t.tpge || t.tpma) return leaf(name, t, at);
  if (t.tpar) {
    uint64_t stride = array_stride(t.tpar->element, rule);
    for (uint32_t k = 0; k < t.tpar->array_size; ++k)
      if (!walk_buffer(name + "[" + std::to_string(k) + "]", t.tpar->element, at + k * stride, rule, leaf, why))
        return false;
    return true;
  }
  uint32_t count = t.tpst ? t.tpst->nof_members : t.tpib ? t.tpib->nof_members : 0;
  const qtk2_member* members = t.tpst ? t.tpst->members : t.tpib ? t.tpib->members : nullptr;
  if (!members) {
    *why = name + ": a storage buffer member of a kind not printed";
    return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    std::string member(members[i].name.text, members[i].name.length);
    uint64_t offset = rule ? std_member_offset(t, &members[i], rule) : members[i].offset;
    if (!walk_buffer(name.empty() ? member : name + "." + member, members[i].type, at + offset, rule, leaf, why))
      return false;
  }
  return true;
}

// An attribute-space symbol holds each matrix column and array element in a
// 16-byte slot.
inline bool is_slotted(const ir_symbol* s) {
  return s->address_space == IR_SPACE_ATTRIBUTE_PRIMARY || s->address_space == IR_SPACE_ATTRIBUTE_SECONDARY;
}

// Placement of VALUES lines into a module's symbols; `Memory` has the maps
// `objects` (by symbol) and `uniform_buffers` (by symbol and element). A
// stage input is stored as the code fetches it: a float at the width of its
// type description (16 bits for mediump and lowp), an integer of every
// precision 32 bits wide, as the lowering loads it before narrowing.
template <typename Memory>
class placer {
public:
  placer(ir_module* module, const char* tool) : module_(module), tool_(tool) {}

  ir_symbol* find(const std::string& name, bool uniform) const {
    for (uint32_t space = 0; space < IR_SYMBOL_LISTS; ++space)
      for (ir_symbol* s = module_->symbols[space]; s; s = s->next)
        if (s->name && name == s->name && (s->address_space == IR_SPACE_UNIFORM) == uniform) return s;
    return nullptr;
  }

  // The uniform block symbol whose block is named `name`.
  ir_symbol* find_block(const std::string& name) const {
    for (ir_symbol* s = module_->symbols[IR_SPACE_UNIFORM]; s; s = s->next) {
      const char* block = ir_meta_get_string(s->meta, "gles.is_named_name");
      if (block && name == block) return s;
    }
    return nullptr;
  }

  // The block without instance name that holds a member `name`.
  ir_symbol* find_nameless_member(const std::string& name) const {
    for (ir_symbol* s = module_->symbols[IR_SPACE_UNIFORM]; s; s = s->next) {
      const qtk2_type* t = s->type;
      if (!t || ir_meta_get_string(s->meta, "gles.is_named_name")) continue;
      if (t->tpar) t = &t->tpar->element;
      if (t->tpib && find_member(*t, name)) return s;
    }
    return nullptr;
  }

  bool apply(const setting& s, Memory* memory, std::string* why) {
    std::string head;
    std::vector<step> steps;
    if (!split_name(s.name, &head, &steps)) {
      *why = "line " + std::to_string(s.line) + ": bad name " + s.name;
      return false;
    }
    bool uniform = s.kind == "uniform";
    ir_symbol* sym = uniform ? find_block(head) : nullptr;
    if (!sym) sym = find(head, uniform);
    if (!sym && uniform && (sym = find_nameless_member(head)) != nullptr) {
      step member;
      member.member = head;
      steps.insert(steps.begin(), member);
    }
    if (!sym) {
      // A variable the compiler removed as unused, or a name not declared.
      std::fprintf(stderr, "%s: note: line %d: no variable %s in the compiled code\n", tool_, s.line, head.c_str());
      return true;
    }
    if (!sym->type) {
      *why = s.name + ": the symbol has no type description";
      return false;
    }
    const qtk2_type* t = sym->type;
    uint64_t offset = 0;
    std::vector<uint8_t>* target = &memory->objects[sym];
    size_t first = 0;
    if (t->tpar && t->tpar->element.tpib) {
      // An array of blocks: one buffer per element.
      if (steps.empty() || !steps[0].member.empty() || steps[0].index >= t->tpar->array_size) {
        *why = s.name + ": no element of the array of blocks named";
        return false;
      }
      target = &memory->uniform_buffers[{sym, steps[0].index}];
      t = &t->tpar->element;
      first = 1;
    }
    uint32_t rule = block_rule(*t);
    uint64_t unit = is_slotted(sym) ? 16 : 1;
    for (size_t k = first; k < steps.size(); ++k) {
      const step& st = steps[k];
      if (st.member.empty()) {
        if (!t->tpar || st.index >= t->tpar->array_size) {
          *why = s.name + ": index out of range or not an array";
          return false;
        }
        offset += st.index * array_stride(t->tpar->element, rule) * unit;
        t = &t->tpar->element;
      } else {
        const qtk2_member* m = find_member(*t, st.member);
        if (!m) {
          *why = s.name + ": no member " + st.member;
          return false;
        }
        uint64_t at = m->offset;
        if (rule) {
          at = std_member_offset(*t, m, rule);
          if (m->offset != at)
            std::fprintf(stderr, "%s: note: line %d: the type description puts %s at %u, its layout at %llu\n", tool_,
                         s.line, st.member.c_str(), m->offset, (unsigned long long)at);
        } else if (m->offset == 0xffffffffu) {
          *why = s.name + ": the type description gives no offset for " + st.member;
          return false;
        }
        offset += at;
        t = &m->type;
      }
    }
    const qtk2_tpge* column = t->tpge ? t->tpge : t->tpma ? &t->tpma->column : nullptr;
    uint32_t columns = t->tpma ? t->tpma->nof_columns : 1;
    uint32_t rows = t->tpma ? (t->tpma->is_row_major ? column->vector_size : column->vector_size)
                            : column ? column->vector_size : 0;
    if (!column || columns != s.type.columns || rows != s.type.rows) {
      *why = s.name + ": declared type differs from " + type_name(s.type);
      return false;
    }
    uint32_t width = unit > 1 && column->scalar_type != 1 ? 4 : scalar_bytes(column->scalar_size);
    std::vector<uint8_t>& bytes = *target;
    uint64_t major = t->tpma ? (rule ? std_measure(*t, rule).stride : t->tpma->major_stride * unit) : 0;
    for (uint32_t c = 0; c < columns; ++c)
      for (uint32_t r = 0; r < rows; ++r) {
        uint64_t at = offset + (t->tpma && t->tpma->is_row_major ? uint64_t(r) * major + c * width
                                                                  : uint64_t(c) * major + r * width);
        uint64_t bits = 0;
        if (!scalar_bits(s.words[c * rows + r], s.type.scalar, width, &bits)) {
          *why = "line " + std::to_string(s.line) + ": bad value " + s.words[c * rows + r];
          return false;
        }
        if (at + width > bytes.size()) bytes.resize(at + width, 0);
        std::memcpy(bytes.data() + at, &bits, width);
      }
    return true;
  }

private:
  ir_module* module_;
  const char* tool_;
};

}  // namespace vornoc_values
