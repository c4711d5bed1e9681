// The parser: turns the preprocessed token list into the syntax tree of the
// translation unit, resolving names into symbols as it reads. Declarations
// are parsed by recursive descent, statements by a state machine over a
// stack of open statements and expressions by an operator-precedence pass,
// so only structure definitions recurse, and that with a bound.
#ifndef VORNOC_FRONTEND_PARSER_H
#define VORNOC_FRONTEND_PARSER_H

#include <stdint.h>

#include "support/hash_table.h"
#include "frontend/ast_node.h"
#include "frontend/ast_symbol.h"
#include "frontend/ast_type.h"
#include "frontend/const_fold.h"
#include "frontend/qualifiers.h"
#include "frontend/token.h"

struct mem_pool;
struct message_log;
struct preprocessor;
struct pp_output_token;
struct extension_state;
struct ir_target;
struct lexer;

// Stage kinds of the target.
enum : uint32_t {
  STAGE_KIND_VERTEX = 1,
  STAGE_KIND_FRAGMENT = 2,
  STAGE_KIND_BLEND = 3,
  STAGE_KIND_COMPUTE = 4,
  STAGE_KIND_TESS_CONTROL = 5,
  STAGE_KIND_TESS_EVALUATION = 6,
  STAGE_KIND_GEOMETRY = 7
};

// Bounds on how deeply the source may nest. The parser itself does not
// recurse on expressions or statements, but every later walk of the tree
// does; these keep those walks within the stack.
enum : uint32_t {
  PARSER_MAX_EXPRESSION_DEPTH = 512,
  PARSER_MAX_STATEMENT_DEPTH = 512,
  PARSER_MAX_STRUCT_DEPTH = 16
};

// Storage bits of a declaration's qualifiers.
enum : uint32_t {
  STORAGE_CONST = 1,
  STORAGE_ATTRIBUTE = 2,
  STORAGE_VARYING = 4,
  STORAGE_UNIFORM = 8,
  STORAGE_IN = 16,
  STORAGE_OUT = 32,
  STORAGE_INOUT = 64,
  STORAGE_SHARED = 128,
  STORAGE_PIXEL_LOCAL_MARK = 256,
  STORAGE_PIXEL_LOCAL = 512,
  STORAGE_PIXEL_LOCAL_IN = 1024,
  STORAGE_PIXEL_LOCAL_OUT = 2048,
  STORAGE_BUFFER = 4096
};

// Storage classes of global variables.
enum : uint32_t {
  CLASS_NONE = 0,
  CLASS_SHARED = 2,
  CLASS_UNIFORM = 4,
  CLASS_PER_VERTEX_IN = 5,
  CLASS_PER_VERTEX_OUT = 6,
  CLASS_PATCH_IN = 7,
  CLASS_PATCH_OUT = 8,
  CLASS_VERTEX_IN = 16,
  CLASS_VERTEX_OUT = 17,
  CLASS_FRAGMENT_IN = 18,
  CLASS_FRAGMENT_OUT = 20,
  CLASS_SYSTEM_IN = 25,
  CLASS_BUFFER = 26
};

// Declaration states of a symbol.
enum : uint32_t { DECL_DECLARED = 1, DECL_PARAMETER = 2, DECL_CLASSIFIED = 4 };

// Symbol marks beyond those of ast_symbol.h: the pixel-local mark in the
// descriptor, the others in the flag word above the built-in id.
enum : uint16_t { SYMBOL_PIXEL_LOCAL = 1 << 13 };
enum : uint16_t { SYMBOL_REDECLARED = 1 << 11, SYMBOL_BUILTIN = 1 << 12, SYMBOL_PRECISE_DERIVED = 1 << 13 };

// Type flags (ast_type::parse_flags).
enum : uint32_t {
  TYPE_FLAG_SIZED = 1,          // unresolved array with a size expression
  TYPE_FLAG_LAST_MEMBER = 2,    // last member of a buffer block
  TYPE_FLAG_ARRAY_OF_BLOCK = 4,
  TYPE_FLAG_INSTANCE_NAME = 8   // a block followed by an instance name
};

// Type qualifier bits (ast_type::access): const, then the memory bits.
enum : uint8_t { TYPE_ACCESS_CONST = 1 };

// Fields of layout_qualifiers beyond those of qualifiers.h, packed in the
// second and third words.
enum qual_field : uint32_t {
  QF_STORAGE,
  QF_INTERPOLATION,
  QF_AUXILIARY,
  QF_PRECISION,
  QF_MEMORY,
  QF_PACKING,
  QF_MATRIX_ORDER,
  QF_PIXEL_FORMAT,
  QF_IMAGE_FORMAT,
  QF_EARLY_FRAGMENT_TESTS,
  QF_PRIMITIVE_MODE,
  QF_VERTEX_SPACING,
  QF_ORDERING,
  QF_POINT_MODE,
  QF_INPUT_PRIMITIVE,
  QF_OUTPUT_PRIMITIVE,
  QF_BLEND
};
uint32_t qual_get(const qualifier_block* q, qual_field f);
void qual_set(qualifier_block* q, qual_field f, uint32_t value);
inline bool qual_invariant(const qualifier_block* q) { return (q->word & QUAL_INVARIANT) != 0; }
inline bool qual_precise(const qualifier_block* q) { return (q->word & QUAL_PRECISE) != 0; }
void layout_qualifiers_reset(qualifier_block* q);

// Which layout qualifiers one list named.
enum : uint32_t {
  LF_LOCATION = 1u << 0,
  LF_MATRIX_ORDER = 1u << 1,
  LF_PACKING = 1u << 2,
  LF_PIXEL_FORMAT = 1u << 3,
  LF_BINDING = 1u << 4,
  LF_OFFSET = 1u << 5,
  LF_LOCAL_SIZE = 1u << 6,
  LF_EARLY_FRAGMENT_TESTS = 1u << 7,
  LF_IMAGE_FORMAT = 1u << 8,
  LF_SHARED_FORMAT = 1u << 9,
  LF_BLEND = 1u << 10,
  LF_PRIMITIVE_MODE = 1u << 11,
  LF_VERTEX_SPACING = 1u << 12,
  LF_ORDERING = 1u << 13,
  LF_POINT_MODE = 1u << 14,
  LF_VERTICES = 1u << 15,
  LF_INPUT_PRIMITIVE = 1u << 16,
  LF_OUTPUT_PRIMITIVE = 1u << 17,
  LF_INVOCATIONS = 1u << 18,
  LF_MAX_VERTICES = 1u << 19,
  LF_NUM_VIEWS = 1u << 20
};

// Shader-level layout words the parser fills for the driver.
struct shader_layout_settings {
  string_dict* block_members;  // member name -> block variable
  ast_node* work_group;        // the "in" declaration carrying the local size
  int32_t early_fragment_tests;
  int32_t blend_support;
  int32_t primitive_mode;
  int32_t vertex_spacing;
  int32_t ordering;
  int32_t point_mode;
  int32_t vertices;
  int32_t input_primitive;
  int32_t output_primitive;
  int32_t invocations;
  int32_t max_vertices;
  int32_t num_views;
  int32_t reserved;
  int32_t pixel_local_write;
};

struct parser_slot {
  uint32_t kind;
  str_ref text;
};

// Token-properties columns.
struct token_props {
  int32_t qualifier_class;
  int32_t expression_class;
  int32_t value;
  int32_t type_kind;
  int32_t is_unsigned;
  int32_t vector_size;
  int32_t columns;
};

enum : int32_t {
  QC_NONE = 0,
  QC_INVARIANT = 1,
  QC_PRECISE = 2,
  QC_INTERPOLATION = 3,
  QC_LAYOUT = 4,
  QC_AUXILIARY = 5,
  QC_STORAGE = 6,
  QC_PRECISION = 7,
  QC_MEMORY = 8,
  QC_TYPE = 9,
  QC_OPERATOR = 10
};

enum : int32_t {
  EC_NONE = -7,
  EC_IDENTIFIER = -6,
  EC_LEFT_PAREN = -5,
  EC_RIGHT_PAREN = -4,
  EC_LEFT_BRACKET = -3,
  EC_RIGHT_BRACKET = -2,
  EC_LITERAL = -1,
  EC_CALL = 17,
  EC_INDEX = 18,
  EC_LENGTH = 19,
  EC_CONSTRUCTOR = 20,
  EC_UNSIZED_ARRAY_CONSTRUCTOR = 21,
  EC_SIZED_ARRAY_CONSTRUCTOR = 22
};

struct expr_item;
struct expr_operator;
struct expr_counter;
struct expr_conditional;
struct stmt_context;
struct switch_record;

struct parser_state {
  mem_pool* pool;     // compile pool: symbols, array-constructor nodes
  mem_pool* scratch;  // nodes, scopes, most types
  mem_pool* short_pool;  // statement contexts, reset per external declaration
  mem_pool* expr_pool;   // one expression's items
  preprocessor* pp;
  pp_output_token* next_token;
  lexer* lx;
  message_log* log;
  type_store* types;
  extension_state* ext;
  uint32_t stage;
  uint32_t version;
  parser_slot slot_a;
  parser_slot slot_b;
  const token_props* props;
  string_dict block_names[5];
  ast_symbol** builtin_functions;  // the built-in function table, when declared
  uint32_t builtin_function_count;
  ast_scope* builtin_scope;
  ast_scope* global_scope;
  ast_scope* scope;
  ast_node* current_function;
  int32_t loop_depth;
  expr_item* queue_head;
  expr_item* queue_tail;
  expr_operator* operators;
  expr_counter* counters;
  expr_conditional* conditionals;
  stmt_context* contexts;
  switch_record* switches;
  uint32_t statement_depth;
  int32_t position;
  int32_t duplicate_image_format;
  int32_t atomic_offsets[8];
  int32_t uniform_packing;
  int32_t uniform_matrix_order;
  int32_t buffer_packing;
  int32_t buffer_matrix_order;
  int32_t pixel_local_format[3];
  int32_t return_in_main;
  int32_t in_struct_definition;
  uint32_t struct_depth;
  uint32_t layout_flags;  // of the last layout list
  shader_layout_settings* settings;
};

int parser_init(parser_state* p, mem_pool* pool, mem_pool* scratch, preprocessor* pp, message_log* log,
                type_store* types, extension_state* ext, shader_layout_settings* settings);
ast_node* parse_translation_unit(parser_state* p);

// Token access.
uint32_t parser_read_token(parser_state* p, str_ref* text);
uint32_t parser_peek(parser_state* p, str_ref* text);
uint32_t parser_peek2(parser_state* p, str_ref* text);
uint32_t parser_next(parser_state* p, str_ref* text);
void parser_skip_statement(parser_state* p);
// Kind of the n-th coming token (0 = the one parser_peek gives), without
// consuming anything.
uint32_t parser_scan_ahead(parser_state* p, uint32_t n);

void parser_check_version(parser_state* p, uint32_t minimum, const char* qualifier);
int is_legal_identifier(parser_state* p, const char* name, uint32_t length);
int parser_reserved_check(parser_state* p, uint32_t kind);
int parser_expect(parser_state* p, uint32_t kind);
int parser_error(parser_state* p, int32_t kind, const char* format, ...) __attribute__((format(printf, 3, 4)));
int parser_warning(parser_state* p, int32_t kind, const char* format, ...) __attribute__((format(printf, 3, 4)));
char* parser_copy_name(parser_state* p, const char* text, uint64_t length);
int parser_out_of_memory(parser_state* p);

// Declarations.
ast_node* parse_external_declaration(parser_state* p, ast_node* list);
ast_type* parse_qualified_type(parser_state* p, uint32_t mode, qualifier_block* q);
int parse_precision_qualifier(parser_state* p, uint32_t* out);
int parse_type_keyword(parser_state* p, ast_type* type);
int parse_struct_type_name(parser_state* p, ast_type* type);
ast_type* parse_array_suffixes(parser_state* p, ast_type* element);
int parse_member_list(parser_state* p, uint32_t mode, ast_type* owner, ast_member** out, const qualifier_block* block);
ast_node* parse_init_declarators(parser_state* p, ast_type* type, str_ref name, int32_t name_position,
                                 ast_node* list, const qualifier_block* q);
ast_node* parse_condition(parser_state* p);
int starts_type(parser_state* p);
int starts_declaration(parser_state* p);
int resolve_symbol(parser_state* p, ast_symbol** out, ast_symbol* found);
int symbol_name_is_internal(const ast_symbol* s);
ast_symbol* parser_new_variable(parser_state* p, str_ref name, ast_type* type, uint32_t state, uint32_t klass,
                                const qualifier_block* q, uint32_t builtin_id, int32_t position);

enum : uint32_t { MODE_PARAMETER = 1, MODE_DECLARATION = 2, MODE_STRUCT_MEMBER = 3, MODE_BLOCK_MEMBER = 4 };

// Layout qualifiers.
int parse_layout_qualifiers(parser_state* p, qualifier_block* q, uint32_t* flags);
ast_node* parse_standalone_layout(parser_state* p, ast_node* list);
int layout_set_location(parser_state* p, qualifier_block* q, uint32_t value);
int layout_set_binding(parser_state* p, qualifier_block* q, uint32_t value);
int layout_set_offset(parser_state* p, qualifier_block* q, uint32_t value);
int layout_set_local_size_x(parser_state* p, qualifier_block* q, uint32_t value);
int layout_set_local_size_y(parser_state* p, qualifier_block* q, uint32_t value);
int layout_set_local_size_z(parser_state* p, qualifier_block* q, uint32_t value);
int layout_set_num_views(parser_state* p, qualifier_block* q, uint32_t value);
int layout_set_point_mode(parser_state* p, qualifier_block* q, uint32_t value);

// Interface blocks.
int parse_interface_block(parser_state* p, ast_type* block, ast_node* list, qualifier_block* q);

// Statements: parses one function body after its "{"; the body list, or
// null when the parse must end.
ast_node* parse_function_body(parser_state* p, ast_scope* body_scope);
// Whether the statement being parsed lies inside a loop, selection or
// switch.
int parser_in_control_flow(parser_state* p);

// Expressions.
enum : uint32_t { EXPR_MODE_PLAIN = 0, EXPR_MODE_DECLARATION = 1 };
ast_node* parse_expression(parser_state* p, uint32_t mode, uint32_t stop);

// Built-in variables and constants.
int builtins_declare(extension_state* ext, string_dict* block_members);
// Names of the built-in functions, bound on first use to placeholder
// symbols in a scope above the global scope until the built-in function
// tables exist.
int builtin_function_names_declare(parser_state* p);
// Looks a name up through the scopes from `scope` outwards, then among the
// built-in function names.
ast_symbol* parser_lookup_function(parser_state* p, ast_scope* scope, const char* name, uint32_t length);

// The keyword that spells a sampler, image or atomic_uint type kind; 0 for
// other kinds.
uint32_t opaque_type_keyword(uint32_t kind);

// Two-operand constant folding.
typedef uint64_t (*fold_component_fn)(void* context, const ast_type* result, uint32_t op, uint64_t a, uint64_t b,
                                      uint64_t c, const ast_type* operand);
typedef int (*fold_matrix_fn)(void* context, const ast_type* result, uint32_t op, uint64_t* out, uint32_t count,
                              const uint64_t* a, const uint64_t* b, const ast_type* ta, const ast_type* tb);
struct fold_context {
  mem_pool* pool;
  message_log* log;
  fold_component_fn component;
  fold_matrix_fn matrix_product;
  void* user;
  // Set by fold_context_init for the whole-tree folder.
  const ir_target* target;
  extension_state* ext;
  const_eval eval;
};
ast_node* fold_constant_operands(fold_context* f, ast_node* node);
// Binds the GPU evaluation (const_fold.h) to the callbacks above.
void fold_context_init(fold_context* f, mem_pool* pool, const ir_target* target, extension_state* ext,
                       message_log* log);
// Replaces a checked expression node whose operands are constants by a
// constant node; the node itself, its replacement, or null (out of memory,
// a failed evaluation, or a texture argument that must be constant).
ast_node* ast_fold_constants(fold_context* f, ast_node* node, ast_node* parent);

#endif
