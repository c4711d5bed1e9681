// The type checker: the state it keeps over one compilation and the
// expression rules that give nodes their types.
#ifndef VORNOC_FRONTEND_CHECKER_H
#define VORNOC_FRONTEND_CHECKER_H

#include <stdint.h>

#include "support/hash_table.h"
#include "frontend/builtin_table.h"
#include "frontend/parser.h"
#include "frontend/precision.h"

struct mem_pool;
struct message_log;
struct type_store;
struct extension_state;
struct ast_node;
struct ast_type;

// One per switch statement being checked, innermost first (the parser has
// a record of its own under the plain name).
struct checker_switch_record {
  checker_switch_record* next;
  ast_node* condition;
  ptr_map labels;  // nonzero label value -> case node
  ast_node* zero_label;
};

// What the parser and the checker share about the shader as a whole.
struct shader_info {
  string_dict* block_members;  // member name of an instance-less block -> the block's symbol
  uint32_t tess_output_vertices;
  uint32_t geometry_input_vertices;
  uint32_t sample_shading;                // set by the checker
  uint32_t invariant_or_precise_written;  // set by the checker, read by the precision pass
};

// Nodes in the order they were met; grows in the scratch pool, so its
// length is bounded by memory only.
struct checker_node_list {
  ast_node** items;
  uint32_t count;
  uint32_t capacity;
};

struct checker_atomic_binding {
  int32_t last_offset;  // byte offset of the last counter placed, -1 for none
  uint32_t occupied;    // one bit per 4-byte slot of the 32-byte binding
};

struct checker_context {
  mem_pool* pool;
  mem_pool* scratch;
  message_log* log;
  type_store* types;
  uint32_t stage;  // 1 vertex, 2 fragment, 4 compute, 5-6 tessellation, 7 geometry
  extension_state* extensions;
  checker_switch_record* switches;
  struct fold_context* fold;  // folding after each checked node; may be null
  uint32_t return_seen;
  uint32_t version;  // 1 ESSL 1.00, 2 3.00, 3 3.10
  shader_info* info;
  ast_scope* global_scope;
  checker_node_list calls;          // calls that resolved to user functions
  ptr_map definitions;              // prototype symbol -> definition symbol
  checker_node_list blocks;         // block declarations
  checker_node_list inputs;         // input declarations
  checker_node_list outputs;        // output declarations
  checker_atomic_binding atomic[8];
  uint64_t uniform_total;
  uint64_t varying_total;
  uint64_t vertex_input_total;
  uint32_t local_storage_size;
  uint32_t vertices_declared;
  uint32_t input_primitive_declared;
  builtin_context builtins;  // merged built-in rows; overload chains made on first call
  string_dict overloads;     // built-in name -> its overload chain
  ast_scope builtin_families;
  fold_context fold_state;
  precision_pass precision;
  // The default precisions in force where the walk is (the pass's own
  // start is never written): a const variable's value takes them.
  int32_t* precision_defaults;
  // The lexer's keyword rows, indexed by token kind; when set, uses of
  // extension-gated types warn under an extension's warn behaviour.
  const struct token_row* keywords;
};

// Prepares the checker for one compilation: stage and language version
// come from the extension state; the folding state and the merged built-in
// function tables are made here. 1, or 0 when out of memory.
int checker_init(checker_context* c, mem_pool* pool, mem_pool* scratch, message_log* log, type_store* types,
                 extension_state* ext, shader_info* info);
// Checks a parsed translation unit: the walk, the binding of calls to
// definitions, the interface-block rules, the precision pass and the
// whole-program rules that only log. The checked root, or NULL; any logged
// error also fails the compilation.
ast_node* check_translation_unit(checker_context* c, ast_node* root);

// The text that messages quote for a type; pool-allocated, NULL when the
// pool cannot supply it.
const char* ast_type_to_string(mem_pool* pool, const ast_type* type);

int report_arithmetic_mismatch(checker_context* c, message_log* log, const ast_node* at, const ast_type* left,
                               const ast_type* right);
// Types a binary operator node (or a compound assignment, with the
// operator it stands for); the node, or NULL after a reported error.
ast_node* check_binary_operator(checker_context* c, ast_node* node, uint32_t op);

// Unary operators: field selection (swizzles and members), .length(), !,
// -, +, ~ and the increments; select; the l-value walk.
ast_node* check_unary_operator(checker_context* c, ast_node* node);
ast_node* check_select(checker_context* c, ast_node* node);
int check_lvalue(checker_context* c, ast_node* expression);
ast_node* check_assignment(checker_context* c, ast_node* node);
int ast_type_contains_sampler(const ast_type* type);
int ast_type_contains_image(const ast_type* type);
int ast_type_contains_kind(const ast_type* type, uint32_t kind);

// Statement rules, applied after the statement's children are checked;
// the switch records frame the case labels of each switch.
int checker_push_switch(checker_context* c);
void checker_pop_switch(checker_context* c);
ast_node* check_statement(checker_context* c, ast_node* node);

// The post-order walk over a tree: children first (with their read marks),
// then the node's own rule and the constant folder. The walk keeps its own
// stack, so nesting depth costs no host stack. Returns the checked node
// (possibly a replacement) or NULL after the first error. Nodes whose rules
// are not part of this walk yet, and expressions whose operands have no
// type, pass through unchanged.
ast_node* check_tree(checker_context* c, ast_node* node, ast_node* parent);
ast_node* check_node(checker_context* c, ast_node* node);

// Variable references, calls, constructors, function definitions and
// return statements.
ast_node* check_variable_ref(checker_context* c, ast_node* node);
ast_node* check_call(checker_context* c, ast_node* node);
ast_node* check_constructor(checker_context* c, ast_node* node);
ast_node* check_struct_constructor(checker_context* c, ast_node* node);
ast_node* check_function_definition(checker_context* c, ast_node* node);
ast_node* check_return(checker_context* c, ast_node* node);
int param_lists_match(const ast_member* a, const ast_member* b);
// After the walk: every call names its function's definition.
int bind_calls_to_definitions(checker_context* c);
void check_return_precisions(checker_context* c);

// Declarations, array sizes and the whole-program declaration rules.
ast_node* check_declaration(checker_context* c, ast_node* node);
ast_node* check_layout_declaration(checker_context* c, ast_node* node);
// `size_chain` is the type of one element: its array levels size the
// unsized levels below the outermost.
int resolve_array_sizes(checker_context* c, ast_type** slot, int64_t size, const ast_type* size_chain,
                        uint32_t position);
int input_type_allowed(uint32_t stage, const ast_type* type, int inside_array, int inside_struct);
int output_type_allowed(uint32_t stage, const ast_type* type, int inside_array, int inside_struct);
int check_constant_initializer(const ast_node* expression);
int is_per_vertex_array(uint32_t stage, const ast_symbol* symbol);
int resolve_per_vertex_sizes(checker_context* c);
void check_interface_blocks(checker_context* c);
void check_compute_in_out(checker_context* c, ast_node* root);
void check_resource_totals(checker_context* c, const ast_node* root);
void check_builtin_precisions(checker_context* c);
uint64_t ast_type_used_component_count(const ast_type* type);
uint32_t bit_floor_log2(uint32_t value);
// Warns, for an extension in warn behaviour, that a type spelled by one of
// its keywords is used; a null keyword table warns nothing.
void warn_extension_type_use(const token_row* keywords, extension_state* ext, uint32_t position, uint32_t kind,
                             const char* format, const char* name);
int checker_per_vertex_reference(checker_context* c, const ast_node* expression);
int checker_list_add(checker_context* c, checker_node_list* list, ast_node* node);
const char* checker_type_text(checker_context* c, const ast_type* type);

#endif
