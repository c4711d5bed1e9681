// The checker's state over one compilation, its whole-program order of
// steps, and the rules of variable references.
#include <string.h>

#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/ast_node.h"
#include "frontend/ast_symbol.h"
#include "frontend/ast_type.h"
#include "frontend/checker.h"
#include "frontend/extension.h"
#include "frontend/message_kinds.h"
#include "frontend/token.h"

namespace {

enum : int32_t { S0027 = 44 };

// A reference node keeps its symbol pointer as an integer in payload slot 0. A zero slot comes
// back as null, which check_variable_ref tests before it uses the symbol.
ast_symbol* held_symbol(const ast_node* n) { return reinterpret_cast<ast_symbol*>(uintptr_t(n->payload[0])); }

// Symbol names carry a length, so the lengths must agree before the bytes are compared; a name
// that merely starts with the text does not match.
bool named(const ast_symbol* s, const char* text) {
  size_t n = strlen(text);
  return s->name_length == n && memcmp(s->name, text, n) == 0;
}

// Returning null lets a caller flag the failure and leave in one statement; functions that return
// int write "return oom(c), 0".
ast_node* oom(checker_context* c) {
  message_log_set_out_of_memory(c->log);
  return nullptr;
}

// An instance-less block member read by name becomes a member selection
// on the block variable, so that later stages see one block access path.
ast_node* block_member_access(checker_context* c, ast_node* node, ast_symbol* s, ast_symbol* block) {
  // In an array of blocks the members hang on the innermost element type, so the array layers are
  // peeled off before the search by name.
  const ast_type* bt = block->type;
  while (bt && (bt->kind == TYPE_ARRAY || bt->kind == TYPE_UNRESOLVED_ARRAY)) bt = bt->element;
  ast_member* m = bt ? bt->members : nullptr;
  while (m && (m->name_length != s->name_length || memcmp(m->name, s->name, s->name_length) != 0)) m = m->next;
  if (!m) return nullptr;  // the parser always records the member; nothing to rewrite otherwise
  ast_node* ref = ast_new_variable_ref(c->pool, block);
  if (!ref || !ast_node_set_child_count(node, 1, c->pool)) return oom(c);
  ref->position = node->position;
  ref->type = block->type;
  // The read mark is copied to the new child, so that the reference to the block still counts as a
  // read.
  ref->kind = uint16_t(ref->kind | (node->kind & AST_READ_MARK));
  block->descriptor = uint16_t(block->descriptor | SYMBOL_USED);
  ast_node_set_kind(node, AST_UNARY);
  node->op = OP_MEMBER;
  node->children[0] = ref;
  // Slot 0 held the symbol until here and holds the member from now on, so held_symbol must not be
  // used on this node once its kind is AST_UNARY.
  node->payload[0] = uintptr_t(m);
  node->payload[1] = 0;
  // ast_type_used_component_count adds up only members with this mark, so the uniform block limit
  // depends on it being set during the tree walk.
  m->usage = 1;
  ast_type* t = ast_type_unqualified(c->pool, m->type);
  if (!t) return oom(c);
  node->type = t;
  return node;
}

}  // namespace

// Stays silent unless the type's keyword exists, is in the extension state and names an extension.
// Without a variable name, the type name moves into the first text argument, as the default
// precision warning needs.
void warn_extension_type_use(const token_row* keywords, extension_state* ext, uint32_t position, uint32_t kind,
                             const char* format, const char* name) {
  if (!keywords || !ext) return;
  uint32_t token = opaque_type_keyword(kind);
  if (!token || keywords[token].state != TOKEN_STATE_EXTENSION || !keywords[token].extension) return;
  if (name)
    extension_warn_use(ext, format, keywords[token].extension, name, type_kind_name(kind), int32_t(position));
  else
    extension_warn_use(ext, format, keywords[token].extension, type_kind_name(kind), nullptr, int32_t(position));
}

// Never returns null, so the result can go straight into a message. On failure the text is empty
// and only the log's flag tells the caller.
const char* checker_type_text(checker_context* c, const ast_type* type) {
  const char* s = ast_type_to_string(c->pool, type);
  if (!s) {
    message_log_set_out_of_memory(c->log);
    return "";
  }
  return s;
}

// A zeroed list is a valid empty one. Capacity grows 16, 32, 64 and so on, each time into a new
// scratch array, so a pointer to the old items goes stale after an add.
int checker_list_add(checker_context* c, checker_node_list* list, ast_node* node) {
  if (list->count == list->capacity) {
    uint32_t capacity = list->capacity ? list->capacity * 2 : 16;
    // Doubling 0x80000000 wraps to 0, which is below the old capacity and is treated as running
    // out of memory.
    if (capacity < list->capacity) return oom(c), 0;
    ast_node** grown = static_cast<ast_node**>(pool_alloc(c->scratch, uint64_t(capacity) * sizeof(ast_node*)));
    if (!grown) return oom(c), 0;
    if (list->count) memcpy(grown, list->items, list->count * sizeof(ast_node*));
    list->items = grown;
    list->capacity = capacity;
  }
  list->items[list->count++] = node;
  return 1;
}

int checker_init(checker_context* c, mem_pool* pool, mem_pool* scratch, message_log* log, type_store* types,
                 extension_state* ext, shader_info* info) {
  memset(c, 0, sizeof(*c));
  c->pool = pool;
  c->scratch = scratch;
  c->log = log;
  c->types = types;
  c->extensions = ext;
  c->stage = ext->stage_kind;
  c->version = ext->version;
  c->info = info;
  // Zero is a real counter offset, so the cleared memory cannot stand for "none yet"; -1 makes the
  // first counter without an offset start at 0.
  for (checker_atomic_binding& b : c->atomic) b.last_offset = -1;
  ptr_map_init(&c->definitions, scratch, ptr_map_pool_alloc, nullptr);
  fold_context_init(&c->fold_state, pool, ext->target, ext, log);
  // The context now points into itself, here and again through builtins.scope, so it must not be
  // copied or moved after this call.
  c->fold = &c->fold_state;
  if (!dict_init(&c->overloads, scratch) || !ast_scope_init(&c->builtin_families, scratch)) return oom(c), 0;
  c->builtins.pool = pool;
  c->builtins.log = log;
  c->builtins.types = types;
  c->builtins.ext = ext;
  c->builtins.scope = &c->builtin_families;
  c->builtins.stage_kind = ext->stage_kind;
  // Calls are resolved through the parser's names; the checker needs only
  // the rows to make overloads from.
  c->builtins.rows_only = true;
  if (!builtin_table_load(&c->builtins)) return 0;
  if (!precision_pass_init(&c->precision, pool, scratch, ext, types, log, info ? info->block_members : nullptr))
    return oom(c), 0;
  c->precision_defaults = c->precision.bottom.table;
  return 1;
}

// A tree that is returned may still have errors in the log, because the later whole-program checks
// return nothing and only report.
ast_node* check_translation_unit(checker_context* c, ast_node* root) {
  if (!root) return nullptr;
  // Set before any other step: block member lookup, per-vertex sizes and the work group size all
  // do nothing without a global scope.
  if (ast_node_kind_of(root) == AST_SCOPE) c->global_scope = root->scope;
  if (c->stage == STAGE_KIND_COMPUTE && c->version < LANGUAGE_ESSL310) {
    message_log_error_at(c->log, MSG_L0001, root, "Compute shaders are supported starting from language version '%s %s'.\n",
                         "310", "es");
    return nullptr;
  }
  if ((c->stage == STAGE_KIND_TESS_CONTROL || c->stage == STAGE_KIND_TESS_EVALUATION ||
       c->stage == STAGE_KIND_GEOMETRY) &&
      !resolve_per_vertex_sizes(c))
    return nullptr;
  // Per-vertex arrays have their lengths by now, so each reference met in this walk copies a sized
  // type from its symbol.
  ast_node* checked = check_tree(c, root, nullptr);
  if (!checked) return nullptr;
  if (c->stage == STAGE_KIND_COMPUTE && extension_enabled(c->extensions, 4)) {
    check_compute_in_out(c, checked);
    if (c->log->out_of_memory) return nullptr;
  }
  if (ast_node_kind_of(checked) == AST_SCOPE && !bind_calls_to_definitions(c)) return nullptr;
  // Must follow the walk, which fills the block list and marks the members in use.
  check_interface_blocks(c);
  if (c->log->out_of_memory) return nullptr;
  if (!precision_run(&c->precision, checked, c->info ? int(c->info->invariant_or_precise_written) : 0)) return nullptr;
  check_builtin_precisions(c);
  check_return_precisions(c);
  check_resource_totals(c, checked);
  if (c->log->out_of_memory) return nullptr;
  return checked;
}

ast_node* check_variable_ref(checker_context* c, ast_node* node) {
  ast_symbol* s = held_symbol(node);
  if (!s || !s->type) return node;
  if ((node->kind & AST_READ_MARK) && (s->qualifiers.word & QUAL_WRITEONLY)) {
    message_log_error_at(c->log, S0027, node, "Cannot read from a writeonly variable\n");
    return nullptr;
  }
  if (c->info && c->info->block_members && c->global_scope) {
    ast_symbol* block =
        static_cast<ast_symbol*>(dict_find(c->info->block_members, s->name, int32_t(s->name_length)));
    // A local variable or parameter may share a block member's name. Only when the global scope's
    // own entry is this very symbol does the name mean the member.
    if (block && block != s && ast_scope_lookup_local(c->global_scope, s->name, uint32_t(s->name_length)) == s) {
      ast_node* rewritten = block_member_access(c, node, s, block);
      // Null without the memory flag means that the block has no such member, and the node goes on
      // as an ordinary reference.
      if (rewritten || c->log->out_of_memory) return rewritten;
    }
  }
  if (c->stage == STAGE_KIND_COMPUTE &&
      (named(s, "gl_GlobalInvocationID") || named(s, "gl_LocalInvocationIndex") || named(s, "gl_WorkGroupSize")) &&
      c->global_scope) {
    ast_symbol* size = ast_scope_lookup(c->global_scope, "gl_WorkGroupSize", 16);
    // The body is filled in when check_layout_declaration meets the compute input layout, so a use
    // that comes earlier in the source still finds it null.
    if (size && !size->body) {
      message_log_error_at(c->log, MSG_L0001, node,
                           "Variable '%.*s' is used before fixed local workgroup size is declared.\n",
                           int(s->name_length), s->name);
      return nullptr;
    }
  }
  if (c->stage == STAGE_KIND_FRAGMENT && c->info &&
      (named(s, "gl_SampleID") || named(s, "gl_SamplePosition") || qual_get(&s->qualifiers, QF_AUXILIARY) == 3))
    c->info->sample_shading = 1;
  if (c->keywords) {
    char* name = pool_strndup(c->pool, s->name, uint32_t(s->name_length));
    if (!name) return oom(c);
    warn_extension_type_use(c->keywords, c->extensions, node->position, ast_type_base_kind(s->type),
                            "Extension '%s' used, variable '%s' with type '%s' referred\n", name);
  }
  if (s->name_length && s->name_length < 0x7fffffff) {
    void* number = dict_find(&c->extensions->builtin_extension, s->name, int32_t(s->name_length));
    if (number) {
      char* name = pool_strndup(c->pool, s->name, uint32_t(s->name_length));
      if (!name) return oom(c);
      // The dictionary stores the extension number itself in the pointer, so number 0 would look
      // like a missing entry.
      extension_warn_use(c->extensions, "Extension '%s' used, variable '%s' referred\n", uint32_t(uintptr_t(number)),
                         name, nullptr, int32_t(node->position));
    }
  }
  ast_type* t = ast_type_unqualified(c->pool, s->type);
  if (!t) return oom(c);
  node->type = t;
  return node;
}
