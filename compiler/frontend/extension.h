// Per-compilation language state: the shading-language version, the
// behaviour of every known extension, the pragma flags, and the table of
// language versions.
#ifndef VORNOC_FRONTEND_EXTENSION_H
#define VORNOC_FRONTEND_EXTENSION_H

#include <stdint.h>

#include "support/hash_table.h"

struct mem_pool;
struct message_log;
struct ir_target;
struct type_store;
struct ast_scope;
struct preprocessor;

enum { EXTENSION_COUNT = 39 };

enum : uint32_t {
  LANGUAGE_VERSION_UNKNOWN = 0,
  LANGUAGE_ESSL100 = 1,
  LANGUAGE_ESSL300 = 2,
  LANGUAGE_ESSL310 = 3
};

enum : int32_t { EXTENSION_DISABLED = 0, EXTENSION_WARN = 1, EXTENSION_ENABLED = 2 };

// Extension numbers that other code names.
enum : uint32_t {
  EXT_NONE = 0,
  EXT_ANDROID_EXTENSION_PACK_ES31A = 2,
  EXT_OES_GEOMETRY_SHADER = 23,
  EXT_OES_SHADER_IO_BLOCKS = 28,
  EXT_OES_TESSELLATION_SHADER = 31,
  EXT_OES_EGL_IMAGE_EXTERNAL = 35,
  EXT_OVR_MULTIVIEW = 37,
  EXT_OVR_MULTIVIEW2 = 38
};

// Stage kinds of the target, as the IR numbers them.
enum : uint32_t { STAGE_VERTEX = 1, STAGE_FRAGMENT = 2 };

// The hardware-feature test lives with the target's hardware tables; the
// state reaches it through this callback so that the front end does not
// carry a second copy of those tables. Null means a core without features.
typedef int (*hw_feature_fn)(uint32_t hw_id, uint32_t feature);

struct extension_state {
  mem_pool* pool;
  message_log* log;
  uint32_t version;
  int32_t state[EXTENSION_COUNT];
  ir_target* target;
  type_store* types;
  ast_scope* global_scope;
  string_dict builtin_extension;
  uint32_t disable_vertex_shader_output_rewrites;
  uint32_t allow_gl_names;
  uint32_t invariant_all;
  // What the state needs of the target: its stage, its hardware id (the
  // first options slot), options slot 13 and the feature test.
  uint32_t stage_kind;
  uint32_t hw_id;
  uint32_t disable_multiview_rules;
  hw_feature_fn has_feature;
};



extension_state* extension_state_create(mem_pool* pool, message_log* log, ir_target* target,
                                        type_store* types);
int32_t extension_enabled(const extension_state* s, uint32_t number);
bool extension_in_version(uint32_t number, uint32_t version);
// The name the type checker and the lowering use for the same test.
inline bool extension_defined_for_version(uint32_t number, uint32_t version) {
  return extension_in_version(number, version);
}
const char* extension_name(uint32_t number);
// Name for messages; with pair_text the text naming both members of an
// equivalent pair.
str_ref extension_display_name(uint32_t number, int pair_text);
int extension_warn_use(extension_state* s, const char* format, uint32_t number, const char* a1,
                       const char* a2, int32_t position);
int extension_directive(preprocessor* pp, const char* name, uint32_t length, int32_t new_state);
int extension_set_state(preprocessor* pp, uint32_t number, int32_t new_state);
int extension_update_keywords(preprocessor* pp, uint32_t number, int32_t new_state);
void extension_resolve_states(preprocessor* pp);
int extension_define_macros(preprocessor* pp);
bool multiview_vertex_active(const extension_state* s);
void pragma_directive(extension_state* s, const char* text, uint32_t length, int32_t position);

bool language_version_known(const extension_state* s);
uint32_t language_version_lookup(const char* text, uint32_t length, const char** out_profile);
const char* language_version_text(uint32_t version);
str_ref language_version_text_ref(uint32_t version);
const char* language_version_profile(uint32_t version);

#endif
