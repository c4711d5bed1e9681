// Where the lowering meets the front end: what it reads of the translation
// unit, and the compile path's call into the lowering driver.
#include <string.h>

#include "support/compiler_options.h"
#include "support/list.h"
#include "support/mem_pool.h"
#include "frontend/ast_node.h"
#include "frontend/ast_symbol.h"
#include "frontend/ast_type.h"
#include "frontend/extension.h"
#include "frontend/program_checks.h"
#include "frontend/translation_unit.h"
#include "lower/lower.h"

namespace {

enum : uint32_t { EXTENSION_SHADER_IO_BLOCKS = 28, EXTENSION_MULTISAMPLE_INTERPOLATION = 29 };

// The front end's name of a global's copy made by global inlining:
// the prefix, a counter, '_' and the global's name.
constexpr char kInlinedPrefix[] = "?inlined_global_var_";
constexpr uint64_t kInlinedPrefixLength = sizeof kInlinedPrefix - 1;

// The list's symbols appended to a pool array; null only when out of memory.
ast_symbol** list_to_array(mem_pool* pool, list_node* const* lists, uint32_t list_count, uint32_t* count) {
  uint64_t n = 0;
  for (uint32_t i = 0; i < list_count; ++i) n += list_length(lists[i]);
  ast_symbol** out = static_cast<ast_symbol**>(pool_alloc(pool, (n ? n : 1) * sizeof(ast_symbol*)));
  if (!out) return nullptr;
  uint32_t at = 0;
  for (uint32_t i = 0; i < list_count; ++i)
    for (list_node* l = lists[i]; l; l = l->next) out[at++] = tu_symbol(l);
  *count = at;
  return out;
}

// The variable an output value reads, through the precision conversion the
// entry wrappers put around it and any element or member selection.
const ast_symbol* output_symbol(const ast_node* n) {
  while (n) {
    uint32_t k = ast_node_kind_of(n);
    if (k == AST_VARIABLE_REF) return reinterpret_cast<const ast_symbol*>(uintptr_t(n->payload[0]));
    if (n->child_count == 0) return nullptr;
    n = n->children[0];
  }
  return nullptr;
}

// 1 with *name null for an unbound render target; 0 when out of memory.
int render_target_name(mem_pool* pool, const translation_unit* tu, uint32_t slot, const char** name) {
  *name = nullptr;
  for (uint32_t e = 0; e < TU_ENTRY_SLOTS; ++e) {
    if (!tu->entries[e] || !tu->wrappers[e].outputs[slot]) continue;
    const ast_symbol* d = output_symbol(tu->wrappers[e].outputs[slot]);
    if (!d) continue;
    const char* text = d->name;
    uint64_t length = d->name_length;
    // An output that global inlining made a local of the wrapper is named
    // by the output it copies.
    if (length > kInlinedPrefixLength && !memcmp(text, kInlinedPrefix, kInlinedPrefixLength)) {
      uint64_t at = kInlinedPrefixLength;
      while (at < length && text[at] >= '0' && text[at] <= '9') ++at;
      if (at < length && text[at] == '_') {
        text += at + 1;
        length -= at + 1;
      }
    }
    *name = pool_strndup(pool, text, uint32_t(length));
    return *name != nullptr;
  }
  return 1;
}

bool named(const ast_symbol* s, const char* name) {
  size_t n = strlen(name);
  return s->name_length == n && !memcmp(s->name, name, n);
}

}  // namespace

int32_t lower_entry_slot(const lower_unit* unit, const ast_symbol* f) {
  if (!unit->source) return f && f == unit->entry ? 0 : -1;
  for (uint32_t i = 0; i < TU_ENTRY_SLOTS; ++i)
    if (unit->source->entries[i] == f) return int32_t(i);
  return -1;
}

int lower_unit_from_translation_unit(mem_pool* pool, translation_unit* tu, lower_unit* out) {
  memset(out, 0, sizeof *out);
  out->source = tu;
  out->root = tu->root;
  out->stage = tu->stage;
  out->language_version = tu->language;
  out->default_int_precision = PRECISION_HIGHP;
  out->functions = list_to_array(pool, &tu->functions, 1, &out->function_count);
  out->globals = list_to_array(pool, tu->lists, TU_LIST_COUNT, &out->global_count);
  if (!out->functions || !out->globals) return 0;
  for (uint32_t i = 0; i < TU_ENTRY_SLOTS && !out->entry; ++i) out->entry = tu->entries[i];
  out->work_group = reinterpret_cast<const int64_t*>(tu->work_group);
  for (uint32_t i = 0; i < 8; ++i) out->usage[i] = tu->usage[i] ? 1 : 0;
  // The wrappers record what they write as flags of the unit.
  out->usage[1] = 1;
  if (tu->depth_written) out->usage[3] = 1;
  if (tu->stencil_written) out->usage[5] = 1;
  if (tu->block_output) out->usage[7] = 1;
  memcpy(out->layout, tu->layout, sizeof out->layout);
  out->coverage_modified = (tu->coverage_modified || tu->sample_mask_written) ? 1 : 0;
  out->local_storage_size = tu->local_storage_size > 0 ? uint32_t(tu->local_storage_size) : 0;
  out->io_blocks_enabled = tu->ext && extension_enabled(tu->ext, EXTENSION_SHADER_IO_BLOCKS) ? 1 : 0;
  out->sample_interpolation_enabled =
      tu->ext && extension_enabled(tu->ext, EXTENSION_MULTISAMPLE_INTERPOLATION) ? 1 : 0;
  for (uint32_t i = 0; i < 4; ++i)
    if (!render_target_name(pool, tu, i, &out->render_targets[i])) return 0;
  if (tu->ext && multiview_vertex_active(tu->ext))
    for (list_node* l = tu->lists[TU_VERTEX_OUT]; l && !out->view_dependent_output; l = l->next)
      if (tu_symbol(l)->flags & SYMBOL_VIEW_DEPENDENT) out->view_dependent_output = 1;
  for (uint32_t i = 0; i < TU_LIST_COUNT && !out->layer_written; ++i)
    for (list_node* l = tu->lists[i]; l; l = l->next) {
      const ast_symbol* s = tu_symbol(l);
      if (named(s, "gl_Layer") && (s->flags & SYMBOL_FLAG_WRITTEN)) {
        out->layer_written = 1;
        break;
      }
    }
  return 1;
}

int32_t lower_translation_unit(mem_pool* pool, message_log* log, type_store* types, ir_target* target,
                               compiler_options* options, translation_unit* tu, ir_context* ir) {
  if (!tu || !ir) return 0;
  // Call-graph order again from the entry slots; the bookkeeping of the
  // front end's own ordering would otherwise be counted twice.
  if ((!options || compiler_options_get(options, 5)) && (tu->entries[0] || tu->entries[5])) {
    for (list_node* l = tu->functions; l; l = l->next) {
      ast_symbol* f = tu_symbol(l);
      f->callers = nullptr;
      f->callees = nullptr;
      f->call_count = 0;
    }
    uint32_t recursion = 0;
    if (!call_graph_order_functions(pool, tu, &recursion)) return 0;
  }
  lower_unit* unit = static_cast<lower_unit*>(pool_alloc(pool, sizeof(lower_unit)));
  if (!unit || !lower_unit_from_translation_unit(pool, tu, unit)) return 0;
  return lower_translation_unit(pool, log, types, target, static_cast<const compiler_options*>(options), unit, ir);
}
