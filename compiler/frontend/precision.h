// Default precision: after the checker has typed the tree, every
// declaration and expression gets its precision from its qualifiers, the
// stage's defaults and the precision statements in scope; precise marks are
// spread to the variables that feed precise ones, the shared-variable size
// is checked and conversions are inserted where precisions differ.
#ifndef VORNOC_FRONTEND_PRECISION_H
#define VORNOC_FRONTEND_PRECISION_H

#include <stdint.h>

#include "support/hash_table.h"
#include "frontend/ast_type.h"

struct mem_pool;
struct message_log;
struct extension_state;
struct ast_node;

struct precision_scope {
  precision_scope* next;
  int32_t* table;  // TYPE_KIND_COUNT entries
};

struct precision_pass {
  precision_scope* head;
  precision_scope bottom;
  mem_pool* data;
  mem_pool* scratch;
  type_store* types;
  message_log* log;
  extension_state* ext;
  uint32_t force_highp;
  string_dict* block_members;
  ast_type* return_type;
  ptr_set shared;
  // The function whose body the resolution is in.
  const ast_symbol* function;
};

int precision_pass_init(precision_pass* pass, mem_pool* data, mem_pool* scratch, extension_state* ext,
                        type_store* types, message_log* log, string_dict* block_members);
int precision_run(precision_pass* pass, ast_node* root, int mark_precise);
ast_type* precision_for_target(type_store* types, ast_type* type, int32_t requested);

// The requested precision recorded for an expression node (lowp included),
// and whether one was recorded at all.
int32_t precision_recorded(const ast_node* node);
int precision_has_record(const ast_node* node);

// The default-precision scopes as the checker's walk meets them: whether a
// node opens a scope of its own, and a precision statement applied to a
// table of defaults (TYPE_KIND_COUNT entries).
int precision_opens_scope(const ast_node* node);
void precision_apply_statement(int32_t* table, const ast_node* statement);

// The folder puts a copy of a const variable's value wherever the variable
// is read. The value's constants carry the variable's precision (that of
// the member they fill in a structure): the qualifier's, else the default
// in `defaults` where the variable is declared. Bools carry none.
void precision_mark_constant_value(const int32_t* defaults, const ast_type* type, const qualifier_block* qualifiers,
                                   ast_node* value);
// A constant folded from the operands of `node` carries the highest
// precision they carry, as the operation would have; 0 when none does.
int32_t precision_of_operands(const ast_node* node);
void precision_mark(ast_node* node, int32_t precision);
// Built-ins whose result precision the language fixes whatever the
// arguments'.
int precision_builtin_is_fixed(uint32_t op);

#endif
