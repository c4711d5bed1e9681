// The built-in functions of the shading language as constant rows: one row
// per overload pattern, merged per compilation by language version and
// enabled extensions, and turned into overload symbols on demand.
#ifndef VORNOC_FRONTEND_BUILTIN_TABLE_H
#define VORNOC_FRONTEND_BUILTIN_TABLE_H

#include <stdint.h>

struct mem_pool;
struct message_log;
struct type_store;
struct extension_state;
struct ast_scope;
struct ast_symbol;

// Generic parameter codes; n is the vector size of the overload made.
enum generic_type_code : int32_t {
  GEN_FLOAT_N = -1,  // n 1..4
  GEN_INT_N = -2,
  GEN_UINT_N = -3,
  GEN_BOOL_N = -4,
  GEN_VEC_N = -5,  // n 2..4
  GEN_VEC2 = -6,
  GEN_VEC3 = -7,
  GEN_VEC4 = -8,
  GEN_BVEC_N = -9,
  GEN_IVEC_N = -10,
  GEN_SQUARE_MAT_N = -11,
  GEN_IVEC2 = -12,
  GEN_IVEC3 = -13,
  GEN_IVEC4 = -14,
  GEN_UVEC_N = -15,
  GEN_UINT = -16,
  GEN_UVEC2 = -17,
  GEN_UVEC3 = -18,
  GEN_UVEC4 = -19,
  GEN_BVEC2 = -20,
  GEN_BVEC3 = -21,
  GEN_BVEC4 = -22,
  GEN_MAT2 = -23,
  GEN_MAT2X3 = -24,
  GEN_MAT2X4 = -25,
  GEN_MAT3X2 = -26,
  GEN_MAT3 = -27,
  GEN_MAT3X4 = -28,
  GEN_MAT4X2 = -29,
  GEN_MAT4X3 = -30,
  GEN_MAT4 = -31,
  GEN_IVEC2_ARRAY4 = -32
};

struct builtin_row {
  uint32_t node_kind;  // 41 built-in call, 48 texture call
  uint32_t op;
  const char* name;
  uint32_t padded_count;
  int32_t types[6];   // return type, then parameters 1..5; 0 = void / none
  int32_t stages[6];  // vertex, fragment, compute, tess control, tess evaluation, geometry
  uint32_t extension;
};

// What the loader and the instantiation need of the front end.
struct builtin_context {
  mem_pool* pool;
  message_log* log;
  type_store* types;
  extension_state* ext;
  ast_scope* scope;    // receives the family symbols
  uint32_t stage_kind;  // 1 vertex, 2 fragment, 3 blend, 4 compute, 5-6 tessellation, 7 geometry
  // Set when only the merged rows are wanted: the family symbols are then
  // made only where no earlier load left them to be copied.
  bool rows_only;
  const builtin_row* rows;  // merged rows, written by builtin_table_load
  uint32_t row_count;
  uint32_t family_count;
};

struct builtin_table_ref {
  const builtin_row* rows;
  uint32_t count;
};
// The five constant tables: 0 common, 1 extensions, 2 ESSL 3.10 only,
// 3 ESSL 3.00 and 3.10, 4 ESSL 1.00 only.
builtin_table_ref builtin_table(uint32_t which);

int builtin_table_load(builtin_context* c);
uint32_t builtin_rows_append(const extension_state* ext, builtin_row* merged, const builtin_row* source,
                             uint32_t next, uint32_t count, int gated);
int builtin_instantiate(builtin_context* c, const char* name, uint32_t length, ast_symbol** out_head,
                        ast_symbol* tail);

#endif
