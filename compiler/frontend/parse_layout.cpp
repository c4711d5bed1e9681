// Layout qualifier lists, their value handlers and the standalone layout
// declarations that set shader-level settings and block defaults.
#include <string.h>

#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/extension.h"
#include "frontend/lexer.h"
#include "frontend/literals.h"
#include "frontend/message_kinds.h"
#include "frontend/parser.h"

namespace {

typedef int (*layout_handler)(parser_state*, qualifier_block*, uint32_t);

int set_input_primitive(parser_state* p, qualifier_block* q, uint32_t v);
int set_output_primitive(parser_state* p, qualifier_block* q, uint32_t v);
int set_primitive_mode(parser_state* p, qualifier_block* q, uint32_t v);
int set_vertex_spacing(parser_state* p, qualifier_block* q, uint32_t v);
int set_ordering(parser_state* p, qualifier_block* q, uint32_t v);
int set_vertices(parser_state* p, qualifier_block* q, uint32_t v);
int set_invocations(parser_state* p, qualifier_block* q, uint32_t v);
int set_max_vertices(parser_state* p, qualifier_block* q, uint32_t v);

struct valued_row {
  const char* name;
  uint32_t flag;
  uint32_t minimum;
  uint32_t extension;
  layout_handler handler;
};

const valued_row kValued[] = {
    {"location", LF_LOCATION, 2, 0, layout_set_location},
    {"binding", LF_BINDING, 3, 0, layout_set_binding},
    {"offset", LF_OFFSET, 3, 0, layout_set_offset},
    {"local_size_x", LF_LOCAL_SIZE, 3, 0, layout_set_local_size_x},
    {"local_size_y", LF_LOCAL_SIZE, 3, 0, layout_set_local_size_y},
    {"local_size_z", LF_LOCAL_SIZE, 3, 0, layout_set_local_size_z},
    {"vertices", LF_VERTICES, 3, EXT_OES_TESSELLATION_SHADER, set_vertices},
    {"invocations", LF_INVOCATIONS, 3, EXT_OES_GEOMETRY_SHADER, set_invocations},
    {"max_vertices", LF_MAX_VERTICES, 3, EXT_OES_GEOMETRY_SHADER, set_max_vertices},
    {"num_views", LF_NUM_VIEWS, 2, EXT_OVR_MULTIVIEW, layout_set_num_views},
    {"num_views", LF_NUM_VIEWS, 2, EXT_OVR_MULTIVIEW2, layout_set_num_views},
};

struct named_row {
  const char* name;
  uint32_t value;
  uint32_t flag;
  uint32_t extension;
  layout_handler handler;
};

const named_row kNamed[] = {
    {"point_mode", 1, LF_POINT_MODE, EXT_OES_TESSELLATION_SHADER, layout_set_point_mode},
    {"triangles", 1, LF_PRIMITIVE_MODE, EXT_OES_TESSELLATION_SHADER, set_primitive_mode},
    {"quads", 2, LF_PRIMITIVE_MODE, EXT_OES_TESSELLATION_SHADER, set_primitive_mode},
    {"isolines", 3, LF_PRIMITIVE_MODE, EXT_OES_TESSELLATION_SHADER, set_primitive_mode},
    {"equal_spacing", 1, LF_VERTEX_SPACING, EXT_OES_TESSELLATION_SHADER, set_vertex_spacing},
    {"fractional_even_spacing", 2, LF_VERTEX_SPACING, EXT_OES_TESSELLATION_SHADER, set_vertex_spacing},
    {"fractional_odd_spacing", 3, LF_VERTEX_SPACING, EXT_OES_TESSELLATION_SHADER, set_vertex_spacing},
    {"cw", 1, LF_ORDERING, EXT_OES_TESSELLATION_SHADER, set_ordering},
    {"ccw", 2, LF_ORDERING, EXT_OES_TESSELLATION_SHADER, set_ordering},
    {"points", 1, LF_INPUT_PRIMITIVE, EXT_OES_GEOMETRY_SHADER, set_input_primitive},
    {"lines", 2, LF_INPUT_PRIMITIVE, EXT_OES_GEOMETRY_SHADER, set_input_primitive},
    {"lines_adjacency", 4, LF_INPUT_PRIMITIVE, EXT_OES_GEOMETRY_SHADER, set_input_primitive},
    {"triangles", 3, LF_INPUT_PRIMITIVE, EXT_OES_GEOMETRY_SHADER, set_input_primitive},
    {"triangles_adjacency", 6, LF_INPUT_PRIMITIVE, EXT_OES_GEOMETRY_SHADER, set_input_primitive},
    {"points", 1, LF_OUTPUT_PRIMITIVE, EXT_OES_GEOMETRY_SHADER, set_output_primitive},
    {"line_strip", 2, LF_OUTPUT_PRIMITIVE, EXT_OES_GEOMETRY_SHADER, set_output_primitive},
    {"triangle_strip", 3, LF_OUTPUT_PRIMITIVE, EXT_OES_GEOMETRY_SHADER, set_output_primitive},
};

struct word_row {
  const char* name;
  qual_field field;
  uint32_t value;
  uint32_t flag;
};

const word_row kWords[] = {
    {"shared", QF_PACKING, 0, LF_PACKING},
    {"packed", QF_PACKING, 1, LF_PACKING},
    {"std140", QF_PACKING, 2, LF_PACKING},
    {"row_major", QF_MATRIX_ORDER, 1, LF_MATRIX_ORDER},
    {"column_major", QF_MATRIX_ORDER, 0, LF_MATRIX_ORDER},
    {"r11f_g11f_b10f", QF_PIXEL_FORMAT, 11, LF_PIXEL_FORMAT},
    {"r32f", QF_PIXEL_FORMAT, 10, LF_SHARED_FORMAT},
    {"rg16f", QF_PIXEL_FORMAT, 9, LF_PIXEL_FORMAT},
    {"rgb10_a2", QF_PIXEL_FORMAT, 8, LF_PIXEL_FORMAT},
    {"rgba8", QF_PIXEL_FORMAT, 7, LF_SHARED_FORMAT},
    {"rg16", QF_PIXEL_FORMAT, 6, LF_PIXEL_FORMAT},
    {"rgba8i", QF_PIXEL_FORMAT, 5, LF_SHARED_FORMAT},
    {"rg16i", QF_PIXEL_FORMAT, 4, LF_PIXEL_FORMAT},
    {"rgb10_a2ui", QF_PIXEL_FORMAT, 3, LF_PIXEL_FORMAT},
    {"rgba8ui", QF_PIXEL_FORMAT, 2, LF_SHARED_FORMAT},
    {"rg16ui", QF_PIXEL_FORMAT, 1, LF_PIXEL_FORMAT},
    {"r32ui", QF_PIXEL_FORMAT, 0, LF_SHARED_FORMAT},
};

struct image_row {
  const char* name;
  uint32_t value;
  uint32_t flag;
};

const image_row kImageFormats[] = {
    {"rgba32f", 1, LF_IMAGE_FORMAT},   {"rgba16f", 2, LF_IMAGE_FORMAT},     {"r32f", 3, LF_SHARED_FORMAT},
    {"rgba8", 4, LF_SHARED_FORMAT},    {"rgba8_snorm", 5, LF_IMAGE_FORMAT}, {"rgba32i", 6, LF_IMAGE_FORMAT},
    {"rgba16i", 7, LF_IMAGE_FORMAT},   {"rgba8i", 9, LF_SHARED_FORMAT},     {"r32i", 8, LF_IMAGE_FORMAT},
    {"rgba32ui", 10, LF_IMAGE_FORMAT}, {"rgba16ui", 11, LF_IMAGE_FORMAT},   {"rgba8ui", 13, LF_SHARED_FORMAT},
    {"r32ui", 12, LF_SHARED_FORMAT},
};

const char* const kBlendNames[] = {
    "blend_support_multiply",   "blend_support_screen",      "blend_support_overlay",
    "blend_support_darken",     "blend_support_lighten",     "blend_support_colordodge",
    "blend_support_colorburn",  "blend_support_hardlight",   "blend_support_softlight",
    "blend_support_difference", "blend_support_exclusion",   "blend_support_hsl_hue",
    "blend_support_hsl_saturation", "blend_support_hsl_color", "blend_support_hsl_luminosity",
};

const uint32_t EXT_KHR_BLEND_EQUATION_ADVANCED = 22;

bool same(str_ref a, const char* b) { return strlen(b) == a.length && memcmp(a.text, b, a.length) == 0; }

bool row_enabled(parser_state* p, uint32_t extension) {
  return extension == 0 || extension_enabled(p->ext, extension) != EXTENSION_DISABLED;
}

void warn_extension(parser_state* p, uint32_t extension, str_ref name) {
  if (!extension || extension_enabled(p->ext, extension) != EXTENSION_WARN) return;
  char* word = parser_copy_name(p, name.text, name.length);
  if (word)
    extension_warn_use(p->ext, "Extension '%s' used, qualifier '%s' referred\n", extension, word, nullptr, p->position);
}

int check_redeclaration(parser_state* p, uint32_t unset, uint32_t own, int32_t shader, uint32_t value,
                        const char* display) {
  if ((own == unset || own == value) && (uint32_t(shader) == unset || uint32_t(shader) == value)) return 1;
  if (own != unset && own != value)
    return parser_error(p, MSG_S0060,
                        "Redeclaration of %s layout qualifier with contradictory value in the same layout declaration\n",
                        display);
  return parser_error(p, MSG_S0060,
                      "Redeclaration of %s layout qualifier with contradictory value between layout declarations\n",
                      display);
}

int set_field_checked(parser_state* p, qualifier_block* q, qual_field f, int32_t shader, uint32_t v, const char* name) {
  if (!check_redeclaration(p, 0, qual_get(q, f), shader, v, name)) return 0;
  qual_set(q, f, v);
  return 1;
}

int set_input_primitive(parser_state* p, qualifier_block* q, uint32_t v) {
  return set_field_checked(p, q, QF_INPUT_PRIMITIVE, p->settings->input_primitive, v, "input primitive mode");
}
int set_output_primitive(parser_state* p, qualifier_block* q, uint32_t v) {
  return set_field_checked(p, q, QF_OUTPUT_PRIMITIVE, p->settings->output_primitive, v, "output primitive mode");
}
int set_primitive_mode(parser_state* p, qualifier_block* q, uint32_t v) {
  return set_field_checked(p, q, QF_PRIMITIVE_MODE, p->settings->primitive_mode, v, "primitive mode");
}
int set_vertex_spacing(parser_state* p, qualifier_block* q, uint32_t v) {
  return set_field_checked(p, q, QF_VERTEX_SPACING, p->settings->vertex_spacing, v, "vertex spacing");
}
int set_ordering(parser_state* p, qualifier_block* q, uint32_t v) {
  return set_field_checked(p, q, QF_ORDERING, p->settings->ordering, v, "ordering");
}
int set_vertices(parser_state* p, qualifier_block* q, uint32_t v) {
  if (!check_redeclaration(p, 0, q->vertices, p->settings->vertices, v, "'vertices'")) return 0;
  q->vertices = v;
  return 1;
}
// The 16-bit fields keep values that fit; a larger value is stored as the
// largest one that is not the unset mark, so it cannot read back as unset
// or as a small count.
uint32_t clamp16(uint32_t v) { return v >= 65535 ? 65534 : v; }
int set_invocations(parser_state* p, qualifier_block* q, uint32_t v) {
  v = clamp16(v);
  if (!check_redeclaration(p, 65535, q->invocations, p->settings->invocations, v, "'invocations'")) return 0;
  q->invocations = v;
  return 1;
}
int set_max_vertices(parser_state* p, qualifier_block* q, uint32_t v) {
  v = clamp16(v);
  if (!check_redeclaration(p, 65535, q->max_vertices, p->settings->max_vertices, v, "'max_vertices'")) return 0;
  q->max_vertices = v;
  return 1;
}

// Reads "=" and an integer literal; the value in 32 bits.
int read_layout_value(parser_state* p, uint32_t* out) {
  if (!parser_expect(p, TOK_ASSIGN)) return 0;
  str_ref text;
  uint32_t k = parser_peek(p, &text);
  if (k != TOK_INT_LITERAL && k != TOK_UINT_LITERAL)
    return parser_error(p, MSG_L0001, "Expected token '%s', or '%s' found '%s'\n", token_name(TOK_INT_LITERAL),
                        token_name(TOK_UINT_LITERAL), token_name(k));
  parser_next(p, nullptr);
  return parse_integer_literal(p->scratch, p->log, MSG_L0001, p->version, p->position, out, text.text,
                               uint32_t(text.length));
}

}  // namespace

int layout_set_location(parser_state*, qualifier_block* q, uint32_t v) {
  q->location = v;
  return 1;
}
int layout_set_binding(parser_state*, qualifier_block* q, uint32_t v) {
  q->binding = v;
  return 1;
}
int layout_set_offset(parser_state*, qualifier_block* q, uint32_t v) {
  q->offset = v;
  return 1;
}
int layout_set_local_size_x(parser_state*, qualifier_block* q, uint32_t v) {
  q->local_size_x = int64_t(v);
  return 1;
}
int layout_set_local_size_y(parser_state*, qualifier_block* q, uint32_t v) {
  q->local_size_y = int64_t(v);
  return 1;
}
int layout_set_local_size_z(parser_state*, qualifier_block* q, uint32_t v) {
  q->local_size_z = int64_t(v);
  return 1;
}
int layout_set_num_views(parser_state*, qualifier_block* q, uint32_t v) {
  q->num_views = v;
  return 1;
}
int layout_set_point_mode(parser_state*, qualifier_block* q, uint32_t v) {
  qual_set(q, QF_POINT_MODE, v & 1);
  return 1;
}

int parse_layout_qualifiers(parser_state* p, qualifier_block* q, uint32_t* flags) {
  bool points_held = false;
  for (;;) {
    str_ref name;
    uint32_t k = parser_peek(p, &name);
    if (k != TOK_IDENTIFIER && k != TOK_SHARED) {
      parser_error(p, MSG_L0001, "Expected token '%s', found '%s'\n", token_name(TOK_IDENTIFIER), token_name(k));
      if (k == TOK_RIGHT_PAREN || k == TOK_EOF || k == TOK_SEMICOLON) return 1;
    }
    bool matched = false;
    for (const valued_row& r : kValued) {
      if (!same(name, r.name) || !row_enabled(p, r.extension)) continue;
      parser_check_version(p, r.minimum, r.name);
      warn_extension(p, r.extension, name);
      parser_next(p, nullptr);
      uint32_t value = 0;
      if (!read_layout_value(p, &value)) return 0;
      if (r.flag == LF_LOCATION && value > 65534)
        parser_error(p, MSG_S0059, "Value for '%s' qualifier should be smaller than %u\n", r.name, 65535u);
      if (r.flag == LF_VERTICES && (value < 1 || value > 32))
        parser_error(p, MSG_S0059, "Value for '%s' qualifier should be in the range 1 to %u\n", r.name, 32u);
      if (r.flag == LF_NUM_VIEWS && (value < 1 || value > 4))
        parser_error(p, MSG_S0059, "Value for '%s' qualifier should be in the range 1 to %u\n", r.name, 4u);
      *flags |= r.flag;
      if (!r.handler(p, q, value)) return 0;
      matched = true;
      break;
    }
    if (!matched) {
      for (const named_row& r : kNamed) {
        if (!same(name, r.name) || !row_enabled(p, r.extension)) continue;
        if (p->stage == STAGE_KIND_GEOMETRY && r.flag == LF_PRIMITIVE_MODE) continue;
        parser_check_version(p, 3, r.name);
        warn_extension(p, r.extension, name);
        parser_next(p, nullptr);
        matched = true;
        if (same(name, "points")) {
          points_held = true;
          break;
        }
        *flags |= r.flag;
        if (!r.handler(p, q, r.value)) return 0;
        break;
      }
    }
    if (!matched) {
      parser_next(p, nullptr);
      for (const word_row& r : kWords) {
        if (!same(name, r.name)) continue;
        qual_set(q, r.field, r.value);
        *flags |= r.flag;
        if (r.flag == LF_SHARED_FORMAT && p->version >= LANGUAGE_ESSL310) {
          // A shared format also names an image format.
          for (const image_row& i : kImageFormats)
            if (same(name, i.name)) {
              if (qual_get(q, QF_IMAGE_FORMAT)) p->duplicate_image_format = 1;
              qual_set(q, QF_IMAGE_FORMAT, i.value);
            }
        }
        matched = true;
        break;
      }
      if (!matched && p->version >= LANGUAGE_ESSL310) {
        if (same(name, "early_fragment_tests")) {
          qual_set(q, QF_EARLY_FRAGMENT_TESTS, 1);
          *flags |= LF_EARLY_FRAGMENT_TESTS;
          matched = true;
        }
        for (const image_row& i : kImageFormats) {
          if (matched || !same(name, i.name)) continue;
          if (qual_get(q, QF_IMAGE_FORMAT)) p->duplicate_image_format = 1;
          qual_set(q, QF_IMAGE_FORMAT, i.value);
          *flags |= i.flag;
          matched = true;
        }
        if (!matched && same(name, "std430")) {
          qual_set(q, QF_PACKING, 3);
          *flags |= LF_PACKING;
          matched = true;
        }
      }
      if (!matched && extension_enabled(p->ext, EXT_KHR_BLEND_EQUATION_ADVANCED) != EXTENSION_DISABLED) {
        uint32_t bits = same(name, "blend_support_all_equations") ? 32767u : 0u;
        for (uint32_t i = 0; i < 15 && !bits; ++i)
          if (same(name, kBlendNames[i])) bits = 1u << i;
        if (bits) {
          qual_set(q, QF_BLEND, qual_get(q, QF_BLEND) | bits);
          *flags |= LF_BLEND;
          matched = true;
        }
      }
      if (!matched) {
        char* text = parser_copy_name(p, name.text, name.length);
        if (!text) return 0;
        parser_error(p, MSG_S0059, "Expected layout qualifier identifier, got '%s'\n", text);
      }
    }
    if (parser_peek(p, nullptr) != TOK_COMMA) break;
    parser_next(p, nullptr);
  }
  if (points_held) {
    bool input = parser_peek2(p, nullptr) == TOK_IN;
    uint32_t flag = input ? LF_INPUT_PRIMITIVE : LF_OUTPUT_PRIMITIVE;
    *flags |= flag;
    if (!(input ? set_input_primitive(p, q, 1) : set_output_primitive(p, q, 1))) return 0;
  }
  return 1;
}

ast_node* parse_standalone_layout(parser_state* p, ast_node* list) {
  parser_next(p, nullptr);  // "layout"
  if (!parser_expect(p, TOK_LEFT_PAREN)) return nullptr;
  qualifier_block q;
  memset(&q, 0, sizeof(q));
  layout_qualifiers_reset(&q);
  uint32_t flags = 0;
  if (!parse_layout_qualifiers(p, &q, &flags)) return nullptr;
  if (!parser_expect(p, TOK_RIGHT_PAREN)) return nullptr;
  str_ref text;
  uint32_t k = parser_next(p, &text);
  shader_layout_settings* s = p->settings;
  ast_node* node = nullptr;
  uint32_t packing = qual_get(&q, QF_PACKING);
  if (packing == 3 && k != TOK_BUFFER)
    parser_error(p, MSG_L0001, "std430 layout qualifier can only be used in storage buffer layout declaration\n");
  if (k == TOK_UNIFORM && parser_peek(p, nullptr) == TOK_ATOMIC_UINT) {
    if (flags & ~(LF_BINDING | LF_OFFSET)) {
      parser_error(p, MSG_L0001, "Unexpected layout qualifier(s) found for uniform atomic_uint layout declaration\n");
      return nullptr;
    }
    if (!(flags & LF_BINDING)) {
      parser_error(p, MSG_L0001,
                   "binding layout qualifier has to be specifed for uniform atomic_uint layout declaration\n");
      return nullptr;
    }
    if (q.binding > 7) {
      parser_error(p, MSG_S0059,
                   "Binding point in layout declaration (binding = %lld) exceeds the number of atomic counter bindings "
                   "(maximum allowed is %d)\n",
                   (long long)q.binding, 7);
      return nullptr;
    }
    p->atomic_offsets[q.binding] = (flags & LF_OFFSET) ? int32_t(q.offset) : 0;
    if (!parser_expect(p, TOK_ATOMIC_UINT)) return nullptr;
    return list;
  }
  if (k == TOK_UNIFORM || k == TOK_BUFFER) {
    if (flags & ~(LF_PACKING | LF_MATRIX_ORDER))
      parser_error(p, MSG_L0001, "Unexpected layout qualifier(s) found for uniform block layout declaration\n");
    uint32_t order = qual_get(&q, QF_MATRIX_ORDER);
    int32_t* pack_word = k == TOK_UNIFORM ? &p->uniform_packing : &p->buffer_packing;
    int32_t* order_word = k == TOK_UNIFORM ? &p->uniform_matrix_order : &p->buffer_matrix_order;
    if (flags & LF_PACKING) *pack_word = int32_t(packing);
    if (flags & LF_MATRIX_ORDER) *order_word = int32_t(order);
    node = k == TOK_UNIFORM ? ast_new_uniform_default_layout(p->scratch, packing, order)
                            : ast_new_buffer_default_layout(p->scratch, packing, order);
  } else if (k == TOK_IN) {
    const uint32_t allowed = LF_LOCAL_SIZE | LF_EARLY_FRAGMENT_TESTS | LF_PRIMITIVE_MODE | LF_VERTEX_SPACING |
                             LF_ORDERING | LF_POINT_MODE | LF_INPUT_PRIMITIVE | LF_INVOCATIONS | LF_NUM_VIEWS;
    if (flags & ~allowed) {
      parser_error(p, MSG_L0001, "Unexpected layout qualifier(s) found for 'in' interface\n");
    } else {
      struct {
        uint32_t flag;
        bool ok;
        const char* text;
      } const kStageRules[] = {
          {LF_LOCAL_SIZE, p->stage == STAGE_KIND_COMPUTE, "Work-group size qualifiers are allowed only in compute shaders\n"},
          {LF_EARLY_FRAGMENT_TESTS, p->stage == STAGE_KIND_FRAGMENT,
           "'early_fragment_tests' layout qualifier is allowed only in fragment shaders\n"},
          {LF_PRIMITIVE_MODE, p->stage == STAGE_KIND_TESS_EVALUATION,
           "Primitive mode layout qualifiers are allowed only in tessellation evaluation shaders\n"},
          {LF_VERTEX_SPACING, p->stage == STAGE_KIND_TESS_EVALUATION,
           "Vertex spacing layout qualifiers are allowed only in tessellation evaluation shaders\n"},
          {LF_ORDERING, p->stage == STAGE_KIND_TESS_EVALUATION,
           "Ordering layout qualifiers are allowed only in tessellation evaluation shaders\n"},
          {LF_POINT_MODE, p->stage == STAGE_KIND_TESS_EVALUATION,
           "'point_mode' layout qualifier is allowed only in tessellation evaluation shaders\n"},
          {LF_INPUT_PRIMITIVE, p->stage == STAGE_KIND_GEOMETRY,
           "Primitive mode layout qualifiers are allowed only in geometry shaders\n"},
          {LF_INVOCATIONS, p->stage == STAGE_KIND_GEOMETRY,
           "'invocations' layout qualifiers are allowed only in geometry shaders\n"},
          {LF_NUM_VIEWS, p->stage == STAGE_KIND_VERTEX, "'num_views' layout qualifiers are allowed only in vertex shaders\n"},
      };
      for (const auto& r : kStageRules) {
        if ((flags & r.flag) && !r.ok) {
          parser_error(p, MSG_L0001, "%s", r.text);
          break;
        }
      }
    }
    if ((flags & LF_LOCAL_SIZE) && s->work_group) {
      const ast_node* w = s->work_group;
      const int64_t given[3] = {q.local_size_x, q.local_size_y, q.local_size_z};
      const char* const names[3] = {"local_size_x", "local_size_y", "local_size_z"};
      for (int i = 0; i < 3; ++i) {
        if (int64_t(w->payload[i]) != given[i]) {
          parser_error(p, MSG_L0001, "%s qualifier was not set in the first declaraton or had a different value\n",
                       names[i]);
          return nullptr;
        }
      }
    }
    node = ast_new_input_layout(p->scratch, q.invocations, qual_get(&q, QF_INPUT_PRIMITIVE), uint64_t(q.local_size_x),
                                uint64_t(q.local_size_y), uint64_t(q.local_size_z));
    if (node && (flags & LF_LOCAL_SIZE)) s->work_group = node;
    s->early_fragment_tests |= int32_t(qual_get(&q, QF_EARLY_FRAGMENT_TESTS));
    s->primitive_mode |= int32_t(qual_get(&q, QF_PRIMITIVE_MODE));
    s->vertex_spacing |= int32_t(qual_get(&q, QF_VERTEX_SPACING));
    s->ordering |= int32_t(qual_get(&q, QF_ORDERING));
    s->point_mode |= int32_t(qual_get(&q, QF_POINT_MODE));
    s->input_primitive |= int32_t(qual_get(&q, QF_INPUT_PRIMITIVE));
    if (q.invocations != 65535) s->invocations = int32_t(q.invocations);
    if (q.num_views != 0) s->num_views = int32_t(q.num_views);
  } else if (k == TOK_OUT) {
    const uint32_t allowed = LF_BLEND | LF_VERTICES | LF_OUTPUT_PRIMITIVE | LF_MAX_VERTICES;
    if (flags & ~allowed) {
      parser_error(p, MSG_L0001, "Unexpected layout qualifier(s) found for 'out' interface\n");
    } else if ((flags & LF_BLEND) && p->stage != STAGE_KIND_FRAGMENT) {
      parser_error(p, MSG_L0001, "Blend support layout qualifier is allowed only in fragment shaders\n");
    } else if ((flags & LF_VERTICES) && p->stage != STAGE_KIND_TESS_CONTROL) {
      parser_error(p, MSG_L0001, "'vertices' layout qualifier is allowed only in tessellation control shaders\n");
    } else if ((flags & LF_MAX_VERTICES) && p->stage != STAGE_KIND_GEOMETRY) {
      parser_error(p, MSG_L0001, "'max_vertices' layout qualifier is allowed only in geometry shaders\n");
    } else if ((flags & LF_MAX_VERTICES) && q.max_vertices > 256) {
      parser_error(p, MSG_L0001,
                   "Value of 'max_vertices' layout qualifier not allowed to exceed gl_MaxGeometryOutputVertices\n");
    } else if ((flags & LF_OUTPUT_PRIMITIVE) && p->stage != STAGE_KIND_GEOMETRY) {
      parser_error(p, MSG_L0001, "Output primitive mode layout qualifiers are allowed only in geometry shaders\n");
    }
    uint32_t blend = qual_get(&q, QF_BLEND);
    node = ast_new_output_layout(p->scratch, blend, q.vertices);
    s->blend_support |= int32_t(blend);
    s->output_primitive |= int32_t(qual_get(&q, QF_OUTPUT_PRIMITIVE));
    if (q.vertices != 0) s->vertices = int32_t(q.vertices);
    if (q.max_vertices != 65535) s->max_vertices = int32_t(q.max_vertices);
  } else if (k == TOK_PIXEL_LOCAL_EXT || k == TOK_PIXEL_LOCAL_IN_EXT || k == TOK_PIXEL_LOCAL_OUT_EXT) {
    if (flags & ~(LF_PIXEL_FORMAT | LF_SHARED_FORMAT))
      parser_error(p, MSG_S0060, "Unexpected layout qualifiers(s) found for local storage block layout declaration\n");
    uint32_t format = qual_get(&q, QF_PIXEL_FORMAT);
    if (flags & (LF_PIXEL_FORMAT | LF_SHARED_FORMAT)) p->pixel_local_format[k - TOK_PIXEL_LOCAL_EXT] = int32_t(format);
    node = ast_new_pixel_local_layout(p->scratch, format);
  } else {
    char* word = parser_copy_name(p, text.text, text.length);
    if (!word) return nullptr;
    parser_error(p, MSG_L0001, "Interface qualifier expected, got '%s'\n", word);
    return list;
  }
  if (!node) {
    parser_out_of_memory(p);
    return nullptr;
  }
  node->position = uint32_t(p->position);
  if (!ast_node_append_child(p->log, list, node, p->scratch)) {
    parser_out_of_memory(p);
    return nullptr;
  }
  return list;
}
