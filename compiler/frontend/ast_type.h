// Types of the syntax tree: the fixed type-kind table, type records, the
// per-compilation store of shared basic types, struct and block members,
// and the block layout rules (alignments, sizes, strides and offsets).
#ifndef VORNOC_FRONTEND_AST_TYPE_H
#define VORNOC_FRONTEND_AST_TYPE_H

#include <stdint.h>

#include "frontend/qualifiers.h"

// Describes shader types as linked records: a matrix or array points at its element type, a struct
// or block at a chain of members, and scalars and vectors come from a store that hands out shared
// records. The built-in function tables build their signatures through these calls, getting an
// element from the store first and then wrapping it with a constructor that draws on the store's
// pool. The layout functions take a type together with its variable class, row-major flag and
// rule, because none of those three is kept in the type record.
struct mem_pool;
struct ast_node;
struct ast_symbol;
struct ir_target;

// The numbers are data as well as names: a built-in row stores a kind directly as a nonnegative
// type code, with negative codes for generic types and 0 for an empty slot. Renumbering a kind
// would change what those rows mean.
enum type_kind : uint32_t {
  TYPE_UNKNOWN = 0,
  TYPE_VOID = 1,
  TYPE_FLOAT = 2,
  TYPE_INT = 3,
  TYPE_BOOL = 4,
  TYPE_MATRIX = 5,
  TYPE_SAMPLER2D = 7,
  TYPE_SAMPLERCUBE = 9,
  TYPE_SAMPLEROESEXTERNAL = 21,
  TYPE_STRUCT = 35,
  TYPE_ARRAY = 36,
  TYPE_UNRESOLVED_ARRAY = 37,
  TYPE_INTERFACE_BLOCK = 38,
  TYPE_ATOMIC_UINT = 41,
  TYPE_IMAGE2D = 42,
  // Sizes the kind table, so it covers the unnamed numbers in the gaps too and is not the number
  // of enumerators above.
  TYPE_KIND_COUNT = 62
};

enum : int32_t { PRECISION_NONE = 0, PRECISION_LOWP = 1, PRECISION_MEDIUMP = 2, PRECISION_HIGHP = 3 };

struct type_kind_row {
  const char* name;
  uint32_t image;
  uint32_t sampler;
  uint32_t has_precision;
  uint32_t default_precision_allowed;
};
extern const type_kind_row type_kind_table[TYPE_KIND_COUNT];

struct ast_member;

struct ast_type {
  uint32_t kind;
  // The bits combine: 48 sets both, which the built-in table uses for the image parameter of op
  // 240.
  uint8_t access;          // image access bits: 16 readonly, 32 writeonly
  // Zero can stand for unset because 1 << 0 would ask for no more than one byte; 4 asks for at
  // least 16.
  uint8_t align_exponent;  // base alignment at least 1 << this when nonzero
  ast_type* element;       // array element or matrix column
  union {
    struct {
      // Shares storage with size_expression and struct_name, so check kind before reading any of
      // them; writing one overwrites the others.
      uint32_t count;       // array length or matrix columns
      uint8_t vector_size;  // 1..4 (layouts accept up to 16)
    } dims;
    ast_node* size_expression;  // unresolved array
    const char* struct_name;    // struct
  };
  // Check kind first here too: a struct with a three-letter name holds 3, the same value as
  // PRECISION_HIGHP.
  int32_t precision;  // for a struct: its name length
  int32_t is_unsigned;
  ast_member* members;
  uint32_t packed;
  uint32_t round_up;
  uint64_t identity;
  uint32_t block_kind;  // 0, 1 uniform, 2 storage, 3 input, 4 output
  uint32_t reserved;
  // What the parser records beyond the layout: sized/last-member/block
  // marks, a block's type name and a structure's declaring scope.
  uint32_t parse_flags;
  const char* block_name;
  uint64_t block_name_length;
  struct ast_scope* declared_in;
};

// Also serves as a function parameter. Built-in overloads chain their parameters through next,
// working from the last slot to the first and prepending, so the list ends up in call order.
struct ast_member {
  ast_member* next;
  ast_type* type;
  ast_type* owner;
  qualifier_block qualifiers;
  const char* name;
  uint64_t name_length;
  uint32_t index;
  uint32_t position;
  ast_member* split;
  ast_symbol* symbol;
  uint32_t usage;
  uint32_t semantics;
};

// Equals 2 * 4 * 4, the number of cells in type_store::shared; the two must change together.
enum { TYPE_STORE_SHARED = 32 };

// A record from here may be in use by many nodes, so changing one in place would alter every user.
// Void and samplers are requested through the same getters but have no cell in the array.
struct type_store {
  mem_pool* pool;
  // [precision mediump, highp][vector size 1..4][int, uint, bool, float]
  ast_type* shared[2][4][4];
};

struct counted_name {
  const char* text;
  uint64_t length;
};

ast_type* ast_type_alloc(mem_pool* pool);
ast_type* ast_type_new_basic(mem_pool* pool, uint32_t kind, uint32_t vector_size, int32_t precision,
                             int32_t is_unsigned);
ast_type* ast_type_new_opaque(type_store* store, uint32_t kind, uint8_t access);
// The column's vector size is the row count: 2 columns of 3 rows needs a float vector of size 3
// and columns = 2. Callers test the column for null before passing it.
ast_type* ast_type_new_matrix(mem_pool* pool, ast_type* column, uint32_t columns);
ast_type* ast_type_new_array(mem_pool* pool, ast_type* element, uint32_t length);
ast_type* ast_type_new_unresolved_array(mem_pool* pool, ast_type* element, ast_node* size_expression);
ast_type* ast_type_copy(mem_pool* pool, const ast_type* type);
// Built-in parameters pass null for both name and owner, and a zero-based position: type slot 1 of
// a row becomes position 0, since slot 0 is the result.
ast_member* ast_member_new(mem_pool* pool, ast_type* type, const counted_name* name, ast_type* owner,
                           uint32_t position, const qualifier_block* qualifiers);

int type_store_init(type_store* store, mem_pool* pool);
ast_type* type_store_get(type_store* store, uint32_t kind, uint32_t vector_size, int32_t precision,
                         int32_t is_unsigned);
ast_type* type_store_get_signed(type_store* store, uint32_t kind, uint32_t vector_size, int32_t precision);
// Has no signedness argument, so unsigned built-in types go through type_store_get with
// is_unsigned set to 1.
ast_type* type_store_get_highp_raw(type_store* store, uint32_t kind, uint32_t vector_size);
ast_type* type_store_get_highp(type_store* store, uint32_t kind, uint32_t vector_size, const ir_target* target);
int32_t effective_precision(const ir_target* target, const ast_type* type, int32_t requested);

ast_type* ast_type_with_precision(type_store* store, ast_type* type, int32_t precision);
ast_type* ast_type_resize_vector(type_store* store, ast_type* type, uint32_t vector_size);
ast_type* ast_type_unqualified(mem_pool* pool, ast_type* type);

ast_type* ast_type_element(const ast_type* type);
uint32_t ast_type_vector_size(const ast_type* type);
uint32_t ast_type_columns(const ast_type* type);
uint32_t ast_type_rows(const ast_type* type);
const ast_type* ast_type_innermost(const ast_type* type);
uint32_t ast_type_base_kind(const ast_type* type);
int32_t ast_type_base_precision(const ast_type* type);
int ast_type_is_basic(const ast_type* type);
int ast_type_is_sampler(const ast_type* type);
int ast_type_is_image(const ast_type* type);
int type_kind_is_sampler(uint32_t kind);
// Takes a bare kind so that a table code can be tested before any type record exists.
int type_kind_is_image(uint32_t kind);
const char* type_kind_name(uint32_t kind);
int ast_type_has_precision(const ast_type* type);
int type_kind_allows_default_precision(uint32_t kind);
uint64_t ast_type_count_values(const ast_type* type, int scalars);
uint64_t ast_type_vector_count(const ast_type* type);
uint64_t ast_type_component_count(const ast_type* type);
uint32_t ast_type_member_count(const ast_type* type);
uint64_t ast_type_sampler_count(const ast_type* type, uint32_t kind_filter);
uint64_t ast_type_image_count(const ast_type* type);
int ast_type_is_aggregate(const ast_type* type);
uint32_t precision_scalar_bytes(int32_t precision);
int ast_op_is_comparison(const ast_node* node);
uint32_t ast_equality_operator_for_type(const ast_type* type);
uint32_t ast_inequality_operator_for_type(const ast_type* type);
int texture_builtin_uses_implicit_lod(uint32_t op);

// Separate bits, so 3 requests both comparisons.
enum { TYPE_EQUAL_SIGNEDNESS = 1, TYPE_EQUAL_PRECISION = 2 };
int ast_type_equal(const ast_type* a, const ast_type* b, uint32_t flags);

// Block layouts. C is the variable class (the location classes measure in
// locations), M the row-major flag, R the layout rule.
enum layout_rule : uint32_t { LAYOUT_SHARED = 0, LAYOUT_PACKED = 1, LAYOUT_STD140 = 2, LAYOUT_STD430 = 3 };
enum layout_mode : uint32_t { LAYOUT_TIGHT = 0, LAYOUT_PADDED = 1, LAYOUT_LAST = 2 };

int variable_class_is_location(uint32_t variable_class);
// The rule matters for arrays: std140 rounds a float array's alignment up to 16 bytes, while
// std430 leaves it at 4. A float[4] therefore takes 64 bytes under the first and 16 under the
// second.
uint64_t ast_type_alignment(const ast_type* type, uint32_t variable_class, uint32_t row_major, uint32_t rule);
uint64_t ast_type_layout_size(const ast_type* type, uint32_t variable_class, uint32_t row_major, uint32_t rule,
                              uint32_t mode);
uint64_t ast_type_size(const ast_type* type, uint32_t variable_class, uint32_t row_major, uint32_t rule);
uint64_t ast_type_padded_size(const ast_type* type, uint32_t variable_class, uint32_t row_major, uint32_t rule);
// Offsets are not a plain sum of sizes: in std140 a vec3 after a leading float starts at 16, not
// 4, yet a float after a leading vec3 fits at 12.
int64_t ast_member_offset(const ast_member* member, uint32_t variable_class, uint32_t row_major, uint32_t rule);

#endif
