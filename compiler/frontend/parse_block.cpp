// Interface blocks: uniform, buffer, in/out and pixel-local blocks, and the
// redeclaration of the built-in per-vertex blocks.
#include <string.h>

#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/extension.h"
#include "frontend/message_kinds.h"
#include "frontend/parser.h"

namespace {

// The length is compared first, which keeps memcmp within both texts, as a str_ref carries a
// length and is not assumed to end in a zero byte.
bool same(str_ref a, const char* b) { return strlen(b) == a.length && memcmp(a.text, b, a.length) == 0; }

// Copies the name so that it can be printed with %s, and returns 0 on each path so that callers
// can return its result directly. A caller that wants to go on after the message must check
// `out_of_memory` itself.
int error_named(parser_state* p, int32_t kind, int32_t position, const char* format, const char* name, uint64_t length) {
  char* copy = parser_copy_name(p, name, length);
  if (!copy) return 0;
  message_log_error(p->log, kind, position, format, copy);
  return 0;
}

int append_declaration(parser_state* p, ast_node* list, ast_symbol* s) {
  ast_node* node = ast_new_variable_declaration(p->scratch, s, nullptr);
  if (!node) return parser_out_of_memory(p);
  node->position = s->position;
  if (!ast_node_append_child(p->log, list, node, p->scratch)) return parser_out_of_memory(p);
  return 1;
}

// Makes the block variable of a block without an instance name and one
// global per member, recorded in the driver's member dictionary.
int declare_nameless_block(parser_state* p, ast_type* block, str_ref name, int32_t position, ast_node* list,
                           const qualifier_block* q, bool redeclared) {
  ast_symbol* var = parser_new_variable(p, name, block, DECL_DECLARED, 0, q, 0, position);
  if (!var) return 0;
  // redeclare_per_vertex tests this flag to refuse a second redeclaration of the same block.
  if (redeclared) var->flags = uint16_t(var->flags | SYMBOL_REDECLARED);
  if (!ast_scope_insert(p->scope, name.text, uint32_t(name.length), var)) return parser_out_of_memory(p);
  if (!append_declaration(p, list, var)) return 0;
  for (ast_member* m = block->members; m; m = m->next) {
    // A clash is reported and the member is skipped, but the remaining members are still declared;
    // just a lack of memory ends the loop.
    if (ast_scope_lookup_local(p->scope, m->name, uint32_t(m->name_length))) {
      error_named(p, MSG_S0024, int32_t(m->position), "Symbol '%s' redeclared\n", m->name, m->name_length);
      if (p->log->out_of_memory) return 0;
      continue;
    }
    ast_symbol* s = parser_new_variable(p, str_ref{m->name, uint32_t(m->name_length)}, m->type, DECL_DECLARED, 0,
                                        &m->qualifiers, 0, int32_t(m->position));
    if (!s) return 0;
    // The global stands for one member of the block, and `op` keeps that member's index. For a
    // redeclared block this is the index in the original block, which redeclare_per_vertex copies
    // over before calling here.
    s->op = m->index;
    m->symbol = s;
    if (!ast_scope_insert(p->scope, m->name, uint32_t(m->name_length), s)) return parser_out_of_memory(p);
    if (!append_declaration(p, list, s)) return 0;
    if (p->settings->block_members &&
        !dict_insert(p->settings->block_members, m->name, int32_t(m->name_length), var))
      return parser_out_of_memory(p);
  }
  return 1;
}

// Tells whether the stage has a per-vertex block of this direction to redeclare; block kind 3 is
// `in` and 4 is `out`. `instance` says whether the redeclaration must use the arrayed instance
// name: in a geometry stage `in` needs it and `out` does not. The default case leaves it
// untouched, so the caller must initialize it.
bool per_vertex_redeclaration(parser_state* p, uint32_t block_kind, bool* instance) {
  bool in = block_kind == 3, out = block_kind == 4;
  switch (p->stage) {
    case STAGE_KIND_VERTEX:
      *instance = false;
      return out;
    case STAGE_KIND_TESS_CONTROL:
      *instance = true;
      return in || out;
    case STAGE_KIND_TESS_EVALUATION:
    case STAGE_KIND_GEOMETRY:
      *instance = in;
      return in || out;
    default:
      return false;
  }
}

const ast_member* find_member(const ast_type* block, const char* name, uint64_t length) {
  for (const ast_member* m = block ? block->members : nullptr; m; m = m->next)
    if (m->name_length == length && memcmp(m->name, name, length) == 0) return m;
  return nullptr;
}

// Compares the packed qualifier words on local copies with the precision field cleared, so a
// difference in precision alone is accepted. Interpolation is cleared as well when the caller asks
// for it.
bool qualifiers_match(const qualifier_block* a, const qualifier_block* b, bool ignore_interpolation) {
  qualifier_block x = *a, y = *b;
  qual_set(&x, QF_PRECISION, 0);
  qual_set(&y, QF_PRECISION, 0);
  if (ignore_interpolation) {
    qual_set(&x, QF_INTERPOLATION, 0);
    qual_set(&y, QF_INTERPOLATION, 0);
  }
  return x.word == y.word && x.word2 == y.word2 && x.location == y.location && x.binding == y.binding &&
         x.offset == y.offset;
}

// Returns 1 when the block was redeclared, 0 after an error, and -1 when there is no built-in
// block to replace. By the time -1 is returned the braces and members have been consumed and
// stored in `block`, so the caller must not read them again.
int redeclare_per_vertex(parser_state* p, ast_type* block, ast_node* list, qualifier_block* q, bool instance,
                         str_ref name, int32_t name_position) {
  if (!parser_expect(p, TOK_LEFT_BRACE)) return 0;
  // The name has to be set before the members are read, because parse_member_list looks at it to
  // skip the identifier check for gl_PerVertex members.
  block->block_name = name.text;
  block->block_name_length = name.length;
  ast_member* members = nullptr;
  if (!parse_member_list(p, MODE_BLOCK_MEMBER, block, &members, q)) return 0;
  if (!parser_expect(p, TOK_RIGHT_BRACE)) return 0;
  block->members = members;
  ast_symbol* builtin = nullptr;
  const ast_type* old_block = nullptr;
  str_ref instance_name = {nullptr, 0};
  if (instance) {
    uint32_t k = parser_peek(p, &instance_name);
    bool right = k == TOK_IDENTIFIER &&
                 ((block->block_kind == 3 && same(instance_name, "gl_in")) ||
                  (block->block_kind == 4 && same(instance_name, "gl_out")));
    if (!right)
      return error_named(p, MSG_L0001, p->position, "interface block '%s' must be redeclared using its instance name\n",
                         name.text, name.length);
    parser_next(p, nullptr);
    builtin = ast_scope_lookup(p->scope, instance_name.text, uint32_t(instance_name.length));
    if (builtin && builtin->type) old_block = ast_type_element(builtin->type);
  } else {
    if (parser_peek(p, nullptr) != TOK_SEMICOLON)
      return error_named(p, MSG_L0001, p->position, "Interface block '%s' cannot be a named block\n", name.text,
                         name.length);
    builtin = ast_scope_lookup(p->scope, name.text, uint32_t(name.length));
    if (builtin) old_block = builtin->type;
  }
  if (!builtin || !old_block) {
    // Nothing built in to replace in this stage: an ordinary block.
    return -1;
  }
  if (builtin->flags & SYMBOL_REDECLARED)
    return error_named(p, MSG_S0022, p->position, "Symbol '%s' redeclared more than once\n", builtin->name,
                       builtin->name_length);
  if (old_block->block_kind != block->block_kind)
    return error_named(p, MSG_L0006, p->position, "Illegal interface block type for redeclaration of '%s'\n",
                       builtin->name, builtin->name_length);
  for (ast_member* m = block->members; m; m = m->next) {
    const ast_member* old = instance ? old_block->members : find_member(old_block, m->name, m->name_length);
    if (old && instance && !(old->name_length == m->name_length && memcmp(old->name, m->name, m->name_length) == 0))
      old = nullptr;
    if (!old)
      return error_named(p, MSG_L0006, int32_t(m->position), "Member not part of the original block '%s'\n",
                         builtin->name, builtin->name_length);
    // Code already parsed refers to the old member symbol, so replacing it now would leave two
    // symbols for one member.
    if (old->symbol && (old->symbol->descriptor & SYMBOL_USED))
      return error_named(p, MSG_S0022, int32_t(m->position),
                         "Symbol '%s' is already referred to and cannot be redeclared\n", builtin->name,
                         builtin->name_length);
    if (!ast_type_equal(old->type, m->type, TYPE_EQUAL_SIGNEDNESS))
      return error_named(p, MSG_L0006, int32_t(m->position),
                         "Member of the original block '%s' declared with different type\n", builtin->name,
                         builtin->name_length);
    qualifier_block mine = m->qualifiers;
    if (!qualifiers_match(&old->qualifiers, &mine, instance))
      return error_named(p, MSG_L0006, int32_t(m->position),
                         "Member of the original block '%s' declared with different qualifiers\n", builtin->name,
                         builtin->name_length);
    // Keeps the original position when just some members are listed. If the built-in block has a
    // member at index 1 and the shader redeclares that one alone, it stays 1 although
    // parse_member_list numbered it 0.
    m->index = old->index;
  }
  if (!instance) {
    // The old names are dropped before the new ones are declared; otherwise declare_nameless_block
    // would find them in the scope and report each as redeclared. Members that the shader left out
    // are removed too, so they no longer resolve through the global table.
    string_dict* members_dict = p->settings->block_members;
    for (const ast_member* old = old_block->members; old; old = old->next) {
      if (members_dict) dict_remove(members_dict, old->name, int32_t(old->name_length));
      dict_remove(&p->global_scope->symbols, old->name, int32_t(old->name_length));
    }
    dict_remove(&p->global_scope->symbols, name.text, int32_t(name.length));
    return declare_nameless_block(p, block, name, name_position, list, q, true);
  }
  dict_remove(&p->global_scope->symbols, instance_name.text, int32_t(instance_name.length));
  ast_type* array = nullptr;
  if (parser_peek(p, nullptr) == TOK_LEFT_BRACKET) array = parse_array_suffixes(p, block);
  // The instance name must be followed by brackets, and the element of the resulting array must be
  // this very block. A failed suffix parse also ends here, where a lack of memory returns without
  // a further message.
  if (!array || ast_type_element(array) != block) {
    if (p->log->out_of_memory) return 0;
    return error_named(p, MSG_L0001, p->position, "interface block '%s' redeclared with invalid type\n", name.text,
                       name.length);
  }
  block->parse_flags |= TYPE_FLAG_ARRAY_OF_BLOCK;
  ast_symbol* var = parser_new_variable(p, instance_name, array, DECL_CLASSIFIED,
                                        block->block_kind == 3 ? CLASS_PER_VERTEX_IN : CLASS_PER_VERTEX_OUT, q, 0,
                                        p->position);
  if (!var) return 0;
  var->flags = uint16_t(var->flags | SYMBOL_REDECLARED);
  // The variable goes into the global scope, the same table that the old instance name was just
  // removed from.
  if (!ast_scope_insert(p->global_scope, instance_name.text, uint32_t(instance_name.length), var))
    return parser_out_of_memory(p);
  return append_declaration(p, list, var);
}

}  // namespace

// Runs after parse_external_declaration has consumed the storage keyword. On success the next
// token is either the semicolon, with the declarations already in `list`, or the start of an
// instance name that the caller hands to the ordinary declarator code.
int parse_interface_block(parser_state* p, ast_type* block, ast_node* list, qualifier_block* q) {
  str_ref name;
  uint32_t k = parser_peek(p, &name);
  if (k != TOK_IDENTIFIER)
    return parser_error(p, MSG_L0001, "Expected token '%s', found '%s'\n", token_name(TOK_IDENTIFIER), token_name(k));
  parser_next(p, nullptr);
  int32_t name_position = p->position;
  // The misplaced block is reported, yet parsing goes on so that its body is consumed.
  if (p->scope != p->global_scope) {
    char* copy = parser_copy_name(p, name.text, name.length);
    if (!copy) return 0;
    parser_error(p, MSG_L0001,
                 "Error declaring interface block '%s', interface blocks can be declared only at global scope", copy);
  }
  bool instance = false;
  if (same(name, "gl_PerVertex") && per_vertex_redeclaration(p, block->block_kind, &instance)) {
    int r = redeclare_per_vertex(p, block, list, q, instance, name, name_position);
    if (r >= 0) return r;
    // No built-in block to replace: go on as an ordinary block whose
    // members are already read.
    block->block_name = name.text;
    block->block_name_length = name.length;
  } else {
    is_legal_identifier(p, name.text, uint32_t(name.length));
    if (p->log->out_of_memory) return 0;
    if (!parser_expect(p, TOK_LEFT_BRACE)) return 0;
    block->block_name = name.text;
    block->block_name_length = name.length;
    ast_member* members = nullptr;
    if (!parse_member_list(p, MODE_BLOCK_MEMBER, block, &members, q)) return 0;
    if (!parser_expect(p, TOK_RIGHT_BRACE)) return 0;
    block->members = members;
    if (!members) {
      error_named(p, MSG_L0001, p->position, "Interface block '%s' has no members\n", name.text, name.length);
      if (p->log->out_of_memory) return 0;
    }
  }
  // The address of the type object serves as its identity, so two blocks with the same text still
  // get different values.
  block->identity = uint64_t(uintptr_t(block));
  bool has_instance = parser_peek(p, nullptr) != TOK_SEMICOLON;
  if (has_instance) block->parse_flags |= TYPE_FLAG_INSTANCE_NAME;
  // Names are kept apart by block kind, so an `in` block and an `out` block can share a name
  // without a clash, while two uniform blocks cannot. A kind of 5 or more would fall back to slot
  // 0.
  string_dict* names = &p->block_names[block->block_kind < 5 ? block->block_kind : 0];
  if (dict_find(names, name.text, int32_t(name.length))) {
    error_named(p, MSG_S0024, name_position, "Symbol '%s' redeclared\n", name.text, name.length);
    if (p->log->out_of_memory) return 0;
  }
  ast_symbol* type_name = ast_symbol_new_type_name(p->pool, name.text, name.length, block, uint32_t(name_position));
  if (!type_name || !dict_insert(names, name.text, int32_t(name.length), type_name) ||
      !ast_scope_insert(p->scope, name.text, uint32_t(name.length), type_name))
    return parser_out_of_memory(p);
  if (has_instance) return 1;
  return declare_nameless_block(p, block, name, name_position, list, q, same(name, "gl_PerVertex"));
}
