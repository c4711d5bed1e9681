#include "frontend/extension.h"

#include <string.h>

#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/lexer.h"
#include "frontend/message_kinds.h"
#include "frontend/preprocessor.h"

namespace {

// One bit per language version, at the position of its LANGUAGE_ value, so a shift can test a row.
// LANGUAGE_ESSL310 is 3, so V310 is 1 << 3 = 8 and VALL is 2 + 4 + 8 = 14. Bit 0 is set in no row,
// which leaves each extension unavailable while the version is unknown.
enum : uint32_t {
  V100 = 1u << LANGUAGE_ESSL100,
  V300 = 1u << LANGUAGE_ESSL300,
  V310 = 1u << LANGUAGE_ESSL310,
  VALL = V100 | V300 | V310
};

// Marks rows that need no hardware feature; it must differ from the real feature numbers in that
// column.
const uint32_t kNoFeature = 24;

struct extension_row {
  const char* name;
  uint32_t versions;
  uint32_t feature;
};

// The row index is the extension number used by the EXT_ constants, kPairs, kKeywords,
// kPackMembers and extension_state::state, so inserting a row in the middle shifts them all.
// GL_ZRV_framebuffer_write has two rows, 6 and 7, whose version masks don't overlap, so at most
// one of them applies in a compile.
const extension_row kExtensions[EXTENSION_COUNT] = {
    {"none", V100, kNoFeature},
    {"debug_preprocessing_directives", V100, kNoFeature},
    {"GL_ANDROID_extension_pack_es31a", V310, 21},
    {"GL_ZRV_color_space_conversion", V100, kNoFeature},
    {"GL_ZRV_explicit_attribute_access", V310, kNoFeature},
    {"GL_ZRV_explicit_opcodes", V100, kNoFeature},
    {"GL_ZRV_framebuffer_write", V100, kNoFeature},
    {"GL_ZRV_framebuffer_write", V300 | V310, kNoFeature},
    {"GL_ZRV_instancing", V100, kNoFeature},
    {"GL_ZRV_interpolation", V100, kNoFeature},
    {"GL_ZRV_shader_framebuffer_fetch", VALL, kNoFeature},
    {"GL_ZRV_shader_framebuffer_fetch_depth_stencil", VALL, kNoFeature},
    {"GL_ZRV_shader_framebuffer_fetch_raw_explicit", VALL, kNoFeature},
    {"GL_EXT_geometry_shader", V310, 21},
    {"GL_EXT_gpu_shader5", V310, kNoFeature},
    {"GL_EXT_primitive_bounding_box", V310, 21},
    {"GL_EXT_shader_io_blocks", V310, kNoFeature},
    {"GL_EXT_shader_pixel_local_storage", V300 | V310, kNoFeature},
    {"GL_EXT_shadow_samplers", V100, kNoFeature},
    {"GL_EXT_tessellation_shader", V310, 21},
    {"GL_EXT_texture_buffer", V310, kNoFeature},
    {"GL_EXT_texture_cube_map_array", V310, kNoFeature},
    {"GL_KHR_blend_equation_advanced", V300 | V310, kNoFeature},
    {"GL_OES_geometry_shader", V310, 21},
    {"GL_OES_gpu_shader5", V310, kNoFeature},
    {"GL_OES_primitive_bounding_box", V310, 21},
    {"GL_OES_sample_variables", V300 | V310, kNoFeature},
    {"GL_OES_shader_image_atomic", V310, kNoFeature},
    {"GL_OES_shader_io_blocks", V310, kNoFeature},
    {"GL_OES_shader_multisample_interpolation", V300 | V310, kNoFeature},
    {"GL_OES_standard_derivatives", V100, kNoFeature},
    {"GL_OES_tessellation_shader", V310, 21},
    {"GL_OES_texture_3D", V100, kNoFeature},
    {"GL_OES_texture_buffer", V310, kNoFeature},
    {"GL_OES_texture_cube_map_array", V310, kNoFeature},
    {"GL_OES_EGL_image_external", VALL, kNoFeature},
    {"GL_OES_texture_storage_multisample_2d_array", V300 | V310, kNoFeature},
    {"GL_OVR_multiview", V300 | V310, kNoFeature},
    {"GL_OVR_multiview2", V300 | V310, kNoFeature},
};

// Two equivalent extensions: first is the EXT number, second the OES number, under which kKeywords
// lists the words they share.
struct extension_pair {
  uint32_t first;
  uint32_t second;
  // Has no outermost quotes, so it fits a message format that already puts the name in single
  // quotes.
  const char* display;
};

const extension_pair kPairs[] = {
    {13, 23, "GL_OES_geometry_shader' or 'GL_EXT_geometry_shader"},
    {14, 24, "GL_OES_gpu_shader5' or 'GL_EXT_gpu_shader5"},
    {16, 28, "GL_OES_shader_io_blocks' or 'GL_EXT_shader_io_blocks"},
    {19, 31, "GL_OES_tessellation_shader' or 'GL_EXT_tessellation_shader"},
    {20, 33, "GL_OES_texture_buffer' or 'GL_EXT_texture_buffer"},
    {21, 34, "GL_OES_texture_cube_map_array' or 'GL_EXT_texture_cube_map_array"},
};

// A word that gets the token kind while its extension is on. Words of a pair have to be listed
// under the pair's second number, because extension_set_state passes only that one on.
struct extension_keyword {
  uint32_t extension;
  const char* word;
  uint32_t kind;
};

const extension_keyword kKeywords[] = {
    {18, "sampler2DShadow", TOK_SAMPLER2DSHADOW},
    {32, "sampler3D", TOK_SAMPLER3D},
    {35, "samplerExternalOES", TOK_SAMPLEROESEXTERNAL},
    {17, "__pixel_localEXT", TOK_PIXEL_LOCAL_EXT},
    {17, "__pixel_local_inEXT", TOK_PIXEL_LOCAL_IN_EXT},
    {17, "__pixel_local_outEXT", TOK_PIXEL_LOCAL_OUT_EXT},
    {36, "sampler2DMSArray", TOK_SAMPLER2DMSARRAY},
    {36, "isampler2DMSArray", TOK_ISAMPLER2DMSARRAY},
    {36, "usampler2DMSArray", TOK_USAMPLER2DMSARRAY},
    {34, "samplerCubeArray", TOK_SAMPLERCUBEARRAY},
    {34, "samplerCubeArrayShadow", TOK_SAMPLERCUBEARRAYSHADOW},
    {34, "isamplerCubeArray", TOK_ISAMPLERCUBEARRAY},
    {34, "usamplerCubeArray", TOK_USAMPLERCUBEARRAY},
    {34, "imageCubeArray", TOK_IMAGECUBEARRAY},
    {34, "iimageCubeArray", TOK_IIMAGECUBEARRAY},
    {34, "uimageCubeArray", TOK_UIMAGECUBEARRAY},
    {24, "precise", TOK_PRECISE},
    {31, "patch", TOK_PATCH},
    {33, "samplerBuffer", TOK_SAMPLERBUFFER},
    {33, "isamplerBuffer", TOK_ISAMPLERBUFFER},
    {33, "usamplerBuffer", TOK_USAMPLERBUFFER},
    {33, "imageBuffer", TOK_IMAGEBUFFER},
    {33, "iimageBuffer", TOK_IIMAGEBUFFER},
    {33, "uimageBuffer", TOK_UIMAGEBUFFER},
    {29, "sample", TOK_SAMPLE},
};

// Extensions that follow the pack in row 2. Their version masks all include ESSL 3.10, and those
// that need a feature need the same one as the pack, so the checks made for the pack in
// extension_directive hold for them too.
const uint32_t kPackMembers[] = {22, 26, 27, 29, 36, 13, 14, 15, 16, 19, 20, 21};

struct version_row {
  const char* text;
  const char* profile;
};

// Indexed by LANGUAGE_ value; row 0 answers for unknown versions.
const version_row kVersions[] = {
    {"unknown version", nullptr}, {"100", nullptr}, {"300", "es"}, {"310", "es"}};

// Either number finds the row, so 13 and 23 give the same pair; null means the extension has no
// partner.
const extension_pair* pair_of(uint32_t number) {
  for (const extension_pair& p : kPairs) {
    if (p.first == number || p.second == number) return &p;
  }
  return nullptr;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f'; }

}  // namespace

extension_state* extension_state_create(mem_pool* pool, message_log* log, ir_target* target,
                                        type_store* types) {
  extension_state* s = static_cast<extension_state*>(pool_alloc(pool, sizeof(extension_state)));
  if (!s) return nullptr;
  s->pool = pool;
  s->log = log;
  s->target = target;
  s->types = types;
  s->version = LANGUAGE_VERSION_UNKNOWN;
  // Number 0 stands for no extension, so a test of it with extension_enabled succeeds.
  s->state[EXT_NONE] = EXTENSION_ENABLED;
  // A default only; frontend_create overwrites it with the id it takes from the target's options.
  s->hw_id = 0x80200;
  if (!dict_init(&s->builtin_extension, pool)) return nullptr;
  return s;
}

// Returns the stored behaviour, so a caller that uses it as a flag also accepts EXTENSION_WARN.
// Numbers past the table read as disabled.
int32_t extension_enabled(const extension_state* s, uint32_t number) {
  return number < EXTENSION_COUNT ? s->state[number] : 0;
}

// The limit of 32 keeps the shift defined. GL_OES_texture_3D has the mask 2: version 1 gives 2 >>
// 1 = 1, available, and version 2 gives 0, not available.
bool extension_in_version(uint32_t number, uint32_t version) {
  return number < EXTENSION_COUNT && version < 32 && (kExtensions[number].versions >> version) & 1;
}

const char* extension_name(uint32_t number) {
  return number < EXTENSION_COUNT ? kExtensions[number].name : "";
}

str_ref extension_display_name(uint32_t number, int pair_text) {
  if (number >= EXTENSION_COUNT) return str_ref_from_cstr("");
  const extension_pair* p = pair_text ? pair_of(number) : nullptr;
  return str_ref_from_cstr(p ? p->display : kExtensions[number].name);
}

// Warns only when the behaviour is exactly EXTENSION_WARN and returns 1 if it did. The format must
// take the extension name first and then as many strings as are passed; a2 is ignored when a1 is
// null.
int extension_warn_use(extension_state* s, const char* format, uint32_t number, const char* a1,
                       const char* a2, int32_t position) {
  if (number >= EXTENSION_COUNT || s->state[number] != EXTENSION_WARN) return 0;
  const char* name = extension_display_name(number, 1).text;
  if (a1 && a2)
    message_log_warning(s->log, MSG_WARNING, position, format, name, a1, a2);
  else if (a1)
    message_log_warning(s->log, MSG_WARNING, position, format, name, a1);
  else
    message_log_warning(s->log, MSG_WARNING, position, format, name);
  return 1;
}

// Switches the words of one extension on or off in the lexer. An extension without words leaves
// the lexer untouched and succeeds; 0 means a failure part way, with earlier words already
// changed.
int extension_update_keywords(preprocessor* pp, uint32_t number, int32_t new_state) {
  lexer* lx = pp->lx;
  for (const extension_keyword& k : kKeywords) {
    if (k.extension != number) continue;
    // Has to come before the row is taken below, since both the token table and the keyword
    // dictionary are about to be written.
    if (!lexer_own_tables(lx)) return 0;
    token_row& row = lx->table[k.kind];
    uint32_t length = uint32_t(strlen(k.word));
    if (new_state) {
      if (!dict_insert(&lx->keywords, k.word, length, reinterpret_cast<void*>(uintptr_t(k.kind)))) {
        message_log_set_out_of_memory(pp->log);
        return 0;
      }
      row.extension = number;
      row.state = TOKEN_STATE_EXTENSION;
    } else {
      // A word with no state to return to leaves the dictionary and lexes as an ordinary name
      // again; otherwise it stays and its row goes back to restore_state.
      if (row.restore_state == TOKEN_STATE_NONE) dict_remove(&lx->keywords, k.word, length);
      row.extension = 0;
      row.state = row.restore_state;
    }
  }
  return 1;
}

// The number must be below EXTENSION_COUNT, as it indexes the state array unchecked. Returns 0
// when a keyword update fails.
int extension_set_state(preprocessor* pp, uint32_t number, int32_t new_state) {
  extension_state* s = pp->extensions;
  const extension_pair* p = pair_of(number);
  // Stored before the pair is compared below, so that the comparison sees the new value.
  s->state[number] = new_state;
  if (p) {
    // Shared words go only when both members are off. With 19 and 31 enabled, disabling 19 leaves
    // states 0 and 2, so patch stays a keyword; disabling 31 as well makes both 0 and removes it.
    if (new_state || s->state[p->first] == s->state[p->second]) {
      if (!extension_update_keywords(pp, p->second, new_state)) return 0;
    }
  } else if (!extension_update_keywords(pp, number, new_state)) {
    return 0;
  }
  if (number == EXT_ANDROID_EXTENSION_PACK_ES31A) {
    // The recursion is one level deep, because the pack isn't in its own member list.
    for (uint32_t member : kPackMembers) {
      if (!extension_set_state(pp, member, new_state)) return 0;
    }
  }
  return 1;
}

// Returns 1 if at least one row took the new state. A result of 0 means either that no row matched
// or that memory ran out, and only the log's out-of-memory flag tells the two apart.
int extension_directive(preprocessor* pp, const char* name, uint32_t length, int32_t new_state) {
  extension_state* s = pp->extensions;
  bool all = length == 3 && memcmp(name, "all", 3) == 0;
  int taken = 0;
  // Row 0 is skipped so that neither a name nor "all" can change the entry for no extension.
  for (uint32_t n = 1; n < EXTENSION_COUNT; ++n) {
    const extension_row& row = kExtensions[n];
    if (!all && !(strlen(row.name) == length && memcmp(row.name, name, length) == 0)) continue;
    if (!extension_in_version(n, s->version)) continue;
    // Without a feature callback, rows that need a feature count as unsupported.
    if (row.feature != kNoFeature && !(s->has_feature && s->has_feature(s->hw_id, row.feature))) continue;
    if (!extension_set_state(pp, n, new_state)) {
      message_log_set_out_of_memory(pp->log);
      return 0;
    }
    taken = 1;
  }
  return taken;
}

// Makes both members of a pair carry the same state, so later code may test either number.
void extension_resolve_states(preprocessor* pp) {
  extension_state* s = pp->extensions;
  for (const extension_pair& p : kPairs) {
    int32_t& a = s->state[p.first];
    int32_t& b = s->state[p.second];
    // Warn wins over enabled, so a pair with states 1 and 2 ends as 1 and 1, while 0 and 2 become
    // 2 and 2.
    if (a == EXTENSION_WARN || b == EXTENSION_WARN)
      a = b = EXTENSION_WARN;
    else if (a == EXTENSION_ENABLED || b == EXTENSION_ENABLED)
      a = b = EXTENSION_ENABLED;
  }
  // Runs after the pairs are levelled, so enabling only the EXT variant of tessellation or
  // geometry also turns on the I/O blocks.
  if (s->state[EXT_OES_TESSELLATION_SHADER] || s->state[EXT_OES_GEOMETRY_SHADER])
    s->state[EXT_OES_SHADER_IO_BLOCKS] = EXTENSION_ENABLED;
  // Only one multiview behaviour may stay active, and the newer extension keeps its own.
  if (s->state[EXT_OVR_MULTIVIEW2] && s->state[EXT_OVR_MULTIVIEW]) {
    message_log_warning(s->log, MSG_WARNING, 0,
                        "Behavior of GL_OVR_multiview ignored, GL_OVR_multiview2 will be used with the specified behavior.\n");
    s->state[EXT_OVR_MULTIVIEW] = EXTENSION_DISABLED;
  }
  if (s->state[15] && s->state[25]) {
    message_log_warning(s->log, MSG_WARNING, 0,
                        "Both GL_EXT_primitive_bounding_box and GL_OES_primitive_bounding_box are enabled, writing to both gl_BoundingBoxEXT and gl_BoundingBoxOES is not supported\n");
  }
  if (s->state[EXT_OES_EGL_IMAGE_EXTERNAL] && s->version > LANGUAGE_ESSL100) {
    message_log_warning(s->log, MSG_WARNING, 0,
                        "GL_OES_EGL_image_external is deprecated in ESSL 3 and later versions\n");
  }
}

// The names' lengths and hashes, which every compile's macro table needs:
// taken once per process and only read afterwards.
struct extension_keys {
  uint32_t length[EXTENSION_COUNT];
  uint64_t hash[EXTENSION_COUNT];
  extension_keys() {
    for (uint32_t n = 0; n < EXTENSION_COUNT; ++n) {
      const char* name = kExtensions[n].name;
      length[n] = name ? uint32_t(strlen(name)) : 0;
      hash[n] = name ? dict_hash(name, int32_t(length[n])) : 0;
    }
  }
};

int extension_define_macros(preprocessor* pp) {
  // Built on the first call; C++ makes the initialisation of a local static thread-safe.
  static const extension_keys keys;
  uint32_t version = pp->extensions->version;
  // Starts at 2 because rows 0 and 1 don't name GL extensions and get no macro.
  for (uint32_t n = 2; n < EXTENSION_COUNT; ++n) {
    if (!extension_in_version(n, version)) continue;
    if (!pp_define_extension_macro_hashed(pp, kExtensions[n].name, keys.length[n], keys.hash[n])) return 0;
  }
  return 1;
}

// Warn counts as active here, since any nonzero state passes.
bool multiview_vertex_active(const extension_state* s) {
  return (s->state[EXT_OVR_MULTIVIEW] || s->state[EXT_OVR_MULTIVIEW2]) && s->stage_kind == STAGE_VERTEX &&
         s->disable_multiview_rules == 0;
}

// "( on )" or "( off )" after a pragma word, with only blanks after it.
static bool pragma_check_on_off(const char* text, uint32_t length, uint32_t i) {
  while (i < length && is_blank(text[i])) ++i;
  if (i >= length || text[i] != '(') return false;
  ++i;
  while (i < length && is_blank(text[i])) ++i;
  // i never exceeds length, so the unsigned subtraction can't wrap. For "debug(off)", length 10, i
  // is 6 here, then 9 at the closing bracket and 10 at the end, which is accepted.
  if (length - i >= 3 && memcmp(text + i, "off", 3) == 0)
    i += 3;
  else if (length - i >= 2 && memcmp(text + i, "on", 2) == 0)
    i += 2;
  else
    return false;
  while (i < length && is_blank(text[i])) ++i;
  if (i >= length || text[i] != ')') return false;
  ++i;
  while (i < length && is_blank(text[i])) ++i;
  return i == length;
}

// Matches blanks, then a word; advances past it.
static bool skip_word(const char* text, uint32_t length, uint32_t* i, const char* word) {
  while (*i < length && is_blank(text[*i])) ++*i;
  size_t n = strlen(word);
  // On failure the position stays after the skipped blanks, not at its old place.
  if (length - *i < n || memcmp(text + *i, word, n) != 0) return false;
  *i += uint32_t(n);
  return true;
}

void pragma_directive(extension_state* s, const char* text, uint32_t length, int32_t position) {
  auto whole = [&](const char* w) { return strlen(w) == length && memcmp(text, w, length) == 0; };
  auto starts = [&](const char* w) { return strlen(w) <= length && memcmp(text, w, strlen(w)) == 0; };
  if (whole("disable_vertex_shader_output_rewrites")) {
    s->disable_vertex_shader_output_rewrites = 1;
    return;
  }
  if (whole("allow_gl_names")) {
    s->allow_gl_names = 1;
    return;
  }
  if (starts("STDGL")) {
    // Continues behind the five letters of STDGL.
    uint32_t i = 5;
    if (!skip_word(text, length, &i, "invariant") || !skip_word(text, length, &i, "(") ||
        !skip_word(text, length, &i, "all") || !skip_word(text, length, &i, ")"))
      return;
    while (i < length && is_blank(text[i])) ++i;
    if (i != length) return;
    if (s->version > LANGUAGE_ESSL100 && s->stage_kind == STAGE_FRAGMENT) {
      message_log_error(s->log, MSG_P0001, position,
                        "'#pragma STDGL invariant (all)' declaration can't be used in fragment shaders\n");
    }
    // Also set after the fragment-shader error above, which doesn't end the function.
    s->invariant_all = 1;
    return;
  }
  const char* word = starts("debug") ? "debug" : starts("optimize") ? "optimize" : nullptr;
  if (!word) return;
  // Only the syntax of debug and optimize is checked; the on or off value isn't stored.
  if (!pragma_check_on_off(text, length, uint32_t(strlen(word)))) {
    message_log_error(s->log, MSG_P0001, position, "'#pragma %s (on/off)' is specified incorrectly\n", word);
  }
}

bool language_version_known(const extension_state* s) { return s->version != LANGUAGE_VERSION_UNKNOWN; }

// The index of the matching row is the LANGUAGE_ value: "300" gives 2 with profile "es". No match
// gives 0 and a null profile.
uint32_t language_version_lookup(const char* text, uint32_t length, const char** out_profile) {
  for (uint32_t v = 0; v < 4; ++v) {
    if (strlen(kVersions[v].text) == length && memcmp(kVersions[v].text, text, length) == 0) {
      if (out_profile) *out_profile = kVersions[v].profile;
      return v;
    }
  }
  if (out_profile) *out_profile = nullptr;
  return 0;
}

// Out-of-range versions fall back to row 0, so the result is never null.
const char* language_version_text(uint32_t version) {
  return kVersions[version < 4 ? version : 0].text;
}

str_ref language_version_text_ref(uint32_t version) {
  return str_ref_from_cstr(language_version_text(version));
}

const char* language_version_profile(uint32_t version) {
  return version < 4 ? kVersions[version].profile : nullptr;
}
