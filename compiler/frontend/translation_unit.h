// What the front end hands to the lowering: the checked tree, the global
// declarations sorted by storage class, the ordered functions and the entry
// points, and the shader-level words read as module meta.
#ifndef VORNOC_FRONTEND_TRANSLATION_UNIT_H
#define VORNOC_FRONTEND_TRANSLATION_UNIT_H

#include <stdint.h>

#include "support/list.h"

struct ast_node;
struct ast_symbol;
struct extension_state;

// One entry of a declaration list or of the function list.
struct tu_symbol_node {
  list_node link;
  ast_symbol* symbol;
};

// The fifteen declaration lists, in the unit's order.
enum tu_list : uint32_t {
  TU_UNIFORMS = 0,
  TU_VERTEX_IN,        // class 16
  TU_VERTEX_OUT,       // 17
  TU_FRAGMENT_IN,      // 18
  TU_FRAGMENT_OUT,     // 20
  TU_PER_VERTEX_IN,    // 5
  TU_PER_VERTEX_OUT,   // 6
  TU_PATCH_IN,         // 7
  TU_PATCH_OUT,        // 8
  TU_GLOBALS,          // other class-0 variables
  TU_CLASS21,
  TU_CLASS22,
  TU_SHARED,           // class 2
  TU_OTHER,
  TU_BUFFERS,          // class 26
  TU_LIST_COUNT
};

enum : uint32_t { TU_ENTRY_SLOTS = 6, TU_DEPTH_SLOT = 5, TU_WRAPPER_SLOTS = 8 };

// What the lowering reads of an entry wrapper beyond its function symbol.
struct entry_wrapper {
  uint32_t type;   // 0 single, 1 per render target, 2 MRT, 3 SPMRT, 4 block output
  uint32_t index;
  ast_node* outputs[TU_WRAPPER_SLOTS];  // 0-3 colour values, 5 depth-only value, 6 depth, 7 stencil
  uint32_t output_count;                // of the parameters the wrapper gained (depth, stencil)
};

struct translation_unit {
  list_node* lists[TU_LIST_COUNT];
  list_node* functions;
  ast_symbol* entries[TU_ENTRY_SLOTS];
  entry_wrapper wrappers[TU_ENTRY_SLOTS];
  uint32_t stage;
  uint32_t language;  // 1 ESSL 1.00, 2 ESSL 3.00, 3 ESSL 3.10
  uint32_t hw_id;
  ast_node* root;
  extension_state* ext;
  uint32_t tcs_output_vertices;
  uint32_t num_views;
  uint32_t depth_written;
  uint32_t stencil_written;
  uint32_t sample_mask_written;
  uint32_t block_output;
  int32_t usage[8];  // colour read/write, depth read/write, stencil read/write, local storage read/write
  int32_t local_storage_size;
  int32_t largest_local_storage_block;
  uint64_t* work_group;  // x, y, z or null
  int32_t layout[13];
  int32_t coverage_modified;
};

// Adds a symbol at the front of one of the unit's lists; 0 when out of memory.
struct mem_pool;
int tu_list_push(mem_pool* pool, list_node** head, ast_symbol* symbol);
inline ast_symbol* tu_symbol(const list_node* n) { return reinterpret_cast<const tu_symbol_node*>(n)->symbol; }

#endif
