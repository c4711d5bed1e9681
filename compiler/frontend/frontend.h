// The front-end driver: one compilation's front-end state, run in a fixed
// order (preprocess, declare the built-ins, parse, check), then the unit
// handed to the lowering with its whole-program checks and entry points.
#ifndef VORNOC_FRONTEND_FRONTEND_H
#define VORNOC_FRONTEND_FRONTEND_H

#include <stdint.h>

#include "support/hash_table.h"
#include "support/mem_pool.h"
#include "frontend/builtin_table.h"
#include "frontend/checker.h"
#include "frontend/lexer.h"
#include "frontend/parser.h"
#include "frontend/preprocessor.h"
#include "frontend/program_checks.h"
#include "frontend/translation_unit.h"

struct ir_target;
struct message_log;

struct frontend_context {
  mem_pool* pool;   // compile pool
  mem_pool scratch;
  lexer lx;
  preprocessor pp;
  parser_state parser;
  checker_context checker;
  shader_info info;
  location_checker locations;
  type_store* types;
  message_log* log;
  ir_target* target;
  extension_state* ext;
  shader_layout_settings settings;
  string_dict members;
  uint32_t stage;
  uint32_t hw_id;
  uint32_t option_inline_globals;  // options slot 4
  uint32_t option_multiview_off;   // options slot 13
  uint32_t entry_point_flag;
  ast_node* root;
};

// The target gives the stage and the options (hardware id in slot 0); a
// null options record means the defaults.
frontend_context* frontend_create(mem_pool* pool, ir_target* target, message_log* log, const char* source,
                                  const int32_t* lengths, uint32_t count, const char* prelude,
                                  uint32_t prelude_length);
translation_unit* frontend_run(frontend_context* fe);
void frontend_release(frontend_context* fe);

// The mark of a global that an entry wrapper initialises.
enum : uint16_t { SYMBOL_ENTRY_COPY = 1u << 15 };

// Hidden declarations and entry wrappers; 0 when out of memory.
int build_entry_points(frontend_context* fe, translation_unit* unit, ast_node* root, ast_symbol* main_function);

// Global-variable inlining.
int inline_global_variables(mem_pool* pool, translation_unit* unit, ptr_set* candidates, message_log* log);

// Closes the multiview vertex wrapper once the view dependence of the
// outputs is known; 0 when out of memory.
int finish_multiview_entry(frontend_context* fe, translation_unit* unit, ast_symbol* wrapper);

// Global-variable inlining: the candidates become locals of the entry
// wrappers and inout parameters of the other functions that use them;
// 1, or 0 when out of memory or without entry points.
int inline_global_variables(mem_pool* pool, translation_unit* unit, ptr_set* candidates, message_log* log);

#endif
