// Merging the built-in function tables for one compilation and creating a
// name's overload symbols from its rows.
#include "frontend/builtin_table.h"

#include <string.h>

#include <atomic>

#include "support/hash_table.h"
#include "support/mem_pool.h"
#include "support/message_log.h"
#include "frontend/ast_symbol.h"
#include "frontend/ast_type.h"
#include "frontend/extension.h"

namespace {

enum : uint32_t { NODE_TEXTURE_CALL = 48, DIRECTION_IN = 1, DIRECTION_OUT = 2, DIRECTION_INOUT = 3 };

int fail(builtin_context* c) {
  message_log_set_out_of_memory(c->log);
  return 0;
}

// Index into the row's stage flags, or -1 for the blend stage (every row).
int stage_column(uint32_t stage_kind) {
  switch (stage_kind) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 5: return 3;
    case 6: return 4;
    case 7: return 5;
    default: return -1;
  }
}

void vector_range(const builtin_row& row, uint32_t* low, uint32_t* high) {
  bool one_to_four = false, two_to_four = false;
  for (int32_t t : row.types) {
    if (t == GEN_FLOAT_N || t == GEN_INT_N || t == GEN_UINT_N || t == GEN_BOOL_N) one_to_four = true;
    if (t == GEN_VEC_N || t == GEN_BVEC_N || t == GEN_IVEC_N || t == GEN_SQUARE_MAT_N || t == GEN_UVEC_N)
      two_to_four = true;
  }
  if (two_to_four) {
    *low = 2, *high = 4;
  } else if (one_to_four) {
    *low = 1, *high = 4;
  } else {
    *low = *high = 1;
  }
}

ast_type* matrix(type_store* s, uint32_t columns, uint32_t rows) {
  ast_type* column = type_store_get_highp_raw(s, TYPE_FLOAT, rows);
  return column ? ast_type_new_matrix(s->pool, column, columns) : nullptr;
}

ast_type* generic_type(type_store* s, int32_t code, uint32_t n) {
  switch (code) {
    case GEN_INT_N: case GEN_IVEC_N: return type_store_get_highp_raw(s, TYPE_INT, n);
    case GEN_UINT_N: case GEN_UVEC_N: return type_store_get(s, TYPE_INT, n, PRECISION_HIGHP, 1);
    case GEN_BOOL_N: case GEN_BVEC_N: return type_store_get_highp_raw(s, TYPE_BOOL, n);
    case GEN_VEC2: case GEN_VEC3: case GEN_VEC4:
      return type_store_get_highp_raw(s, TYPE_FLOAT, uint32_t(GEN_VEC2 - code) + 2);
    case GEN_IVEC2: case GEN_IVEC3: case GEN_IVEC4:
      return type_store_get_highp_raw(s, TYPE_INT, uint32_t(GEN_IVEC2 - code) + 2);
    case GEN_UINT: case GEN_UVEC2: case GEN_UVEC3: case GEN_UVEC4:
      return type_store_get(s, TYPE_INT, uint32_t(GEN_UINT - code) + 1, PRECISION_HIGHP, 1);
    case GEN_BVEC2: case GEN_BVEC3: case GEN_BVEC4:
      return type_store_get_highp_raw(s, TYPE_BOOL, uint32_t(GEN_BVEC2 - code) + 2);
    case GEN_SQUARE_MAT_N: return matrix(s, n, n);
    case GEN_IVEC2_ARRAY4: {
      ast_type* e = type_store_get_highp_raw(s, TYPE_INT, 2);
      return e ? ast_type_new_array(s->pool, e, 4) : nullptr;
    }
    default:
      if (code <= GEN_MAT2 && code >= GEN_MAT4) {
        uint32_t i = uint32_t(GEN_MAT2 - code);  // 0..8: columns 2..4, rows 2..4
        return matrix(s, i / 3 + 2, i % 3 + 2);
      }
      return type_store_get_highp_raw(s, TYPE_FLOAT, n);
  }
}

uint8_t image_access(uint32_t op) {
  switch (op) {
    case 240: return 48;
    case 241: return 16;
    case 242: return 32;
    default: return 0;
  }
}

ast_type* row_type(type_store* s, const builtin_row& row, uint32_t position, uint32_t n) {
  int32_t code = row.types[position];
  if (code < 0) return generic_type(s, code, n);
  if (type_kind_is_image(uint32_t(code)))
    return ast_type_new_opaque(s, uint32_t(code), position == 1 ? image_access(row.op) : 0);
  return type_store_get_highp_raw(s, uint32_t(code), 1);
}

uint32_t direction(uint32_t op, uint32_t position) {
  switch (op) {
    case 169: case 221: return position == 2 ? DIRECTION_OUT : DIRECTION_IN;
    case 223: case 224: return position == 3 ? DIRECTION_OUT : DIRECTION_IN;
    case 225: case 226: return position >= 3 ? DIRECTION_OUT : DIRECTION_IN;
    default:
      if (op >= 229 && op <= 236 && position == 1) return DIRECTION_INOUT;
      return DIRECTION_IN;
  }
}

// The family symbols and both dictionaries of an empty receiving scope, as
// a load of the same rows left them. Rows depend only on the version and on
// which extension rows pass their gate, so a later load with both the same
// copies these instead of creating and inserting name by name. Images are
// made once, never changed, and kept for the life of the process.
struct dict_image {
  int32_t used, live;
  uint32_t mask;
  dict_slot* slots;  // mask + 1; in the names dictionary a value is an index
};

struct family_image {
  uint32_t version;
  uint32_t row_count;
  uint32_t family_count;
  uint32_t gate_words;
  uint64_t* gates;  // one bit per extension row: taken
  builtin_row* rows;
  ast_symbol* symbols;
  dict_image names, order;
  uint32_t* named_slots;  // the live slots of names, family_count of them
};

enum { IMAGE_ROOM = 16, NO_SYMBOL = ~uint32_t(0) };
std::atomic<const family_image*> images[IMAGE_ROOM];

bool same_rows(const family_image* im, uint32_t version, const uint64_t* gates, uint32_t gate_words) {
  return im->version == version && im->gate_words == gate_words &&
         memcmp(im->gates, gates, gate_words * sizeof(uint64_t)) == 0;
}

const family_image* find_image(uint32_t version, const uint64_t* gates, uint32_t gate_words) {
  for (std::atomic<const family_image*>& slot : images) {
    const family_image* im = slot.load(std::memory_order_acquire);
    if (!im) return nullptr;
    if (same_rows(im, version, gates, gate_words)) return im;
  }
  return nullptr;
}

bool copy_dict(mem_pool* pool, string_dict* to, const dict_image& from) {
  dict_slot* slots = static_cast<dict_slot*>(pool_alloc_uninit(pool, uint64_t(from.mask + 1) * sizeof(dict_slot)));
  if (!slots) return false;
  memcpy(slots, from.slots, size_t(from.mask + 1) * sizeof(dict_slot));
  to->used = from.used;
  to->live = from.live;
  to->mask = from.mask;
  to->slots = slots;
  to->pool = pool;
  return true;
}

int load_from_image(builtin_context* c, const family_image* im) {
  ast_symbol* symbols = nullptr;
  if (im->family_count) {
    symbols = static_cast<ast_symbol*>(pool_alloc_uninit(c->pool, uint64_t(im->family_count) * sizeof(ast_symbol)));
    if (!symbols) return fail(c);
    memcpy(symbols, im->symbols, size_t(im->family_count) * sizeof(ast_symbol));
  }
  if (!copy_dict(c->pool, &c->scope->symbols, im->names) || !copy_dict(c->pool, &c->scope->order, im->order))
    return fail(c);
  dict_slot* slots = c->scope->symbols.slots;
  for (uint32_t k = 0; k < im->family_count; ++k) {
    dict_slot& slot = slots[im->named_slots[k]];
    slot.value = &symbols[reinterpret_cast<uintptr_t>(slot.value)];
  }
  // The image's rows are never written: every load of these rows shares them.
  c->rows = im->rows;
  c->row_count = im->row_count;
  c->family_count = im->family_count;
  return 1;
}

// Images live in static storage rather than on the heap: a compile leaves
// nothing allocated behind it. Room taken by an image that is not kept (a
// race lost to another thread making the same one) is not reused.
alignas(16) unsigned char image_arena[1u << 20];
std::atomic<size_t> image_arena_used{0};

void* arena_take(size_t size) {
  size = (size + 15) & ~size_t(15);
  size_t at = image_arena_used.fetch_add(size, std::memory_order_relaxed);
  if (at > sizeof(image_arena) || size > sizeof(image_arena) - at) return nullptr;
  return image_arena + at;
}

bool image_dict(dict_image* to, const string_dict& from) {
  to->used = from.used;
  to->live = from.live;
  to->mask = from.mask;
  to->slots = static_cast<dict_slot*>(arena_take(size_t(from.mask + 1) * sizeof(dict_slot)));
  if (!to->slots) return false;
  memcpy(to->slots, from.slots, size_t(from.mask + 1) * sizeof(dict_slot));
  return true;
}

// Keeps what a load by creation made, for the loads after it. Nothing here
// can fail the compile: without room no image is kept.
void keep_image(const builtin_context* c, uint32_t version, const uint64_t* gates, uint32_t gate_words,
                ast_symbol* const* created) {
  family_image* im = static_cast<family_image*>(arena_take(sizeof(family_image)));
  if (!im) return;
  im->version = version;
  im->row_count = c->row_count;
  im->family_count = c->family_count;
  im->gate_words = gate_words;
  im->gates = static_cast<uint64_t*>(arena_take(gate_words * sizeof(uint64_t) + 1));
  im->rows = static_cast<builtin_row*>(arena_take(size_t(c->row_count) * sizeof(builtin_row) + 1));
  im->symbols = static_cast<ast_symbol*>(arena_take(size_t(c->family_count) * sizeof(ast_symbol) + 1));
  im->named_slots = static_cast<uint32_t*>(arena_take(size_t(c->family_count) * sizeof(uint32_t) + 1));
  if (!im->gates || !im->rows || !im->symbols || !im->named_slots || !image_dict(&im->names, c->scope->symbols) ||
      !image_dict(&im->order, c->scope->order))
    return;
  memcpy(im->gates, gates, gate_words * sizeof(uint64_t));
  memcpy(im->rows, c->rows, size_t(c->row_count) * sizeof(builtin_row));
  for (uint32_t i = 0; i < c->family_count; ++i) im->symbols[i] = *created[i];
  uint32_t named = 0;
  for (uint32_t i = 0; i <= im->names.mask; ++i) {
    dict_slot& slot = im->names.slots[i];
    if (!slot.key || slot.key == HASH_TOMBSTONE) continue;
    uint32_t index = NO_SYMBOL;
    for (uint32_t k = 0; k < c->family_count && index == NO_SYMBOL; ++k)
      if (created[k] == slot.value) index = k;
    if (index == NO_SYMBOL || named == c->family_count) return;
    slot.value = reinterpret_cast<void*>(uintptr_t(index));
    im->named_slots[named++] = i;
  }
  if (named != c->family_count) return;
  for (std::atomic<const family_image*>& slot : images) {
    const family_image* expected = nullptr;
    if (slot.compare_exchange_strong(expected, im, std::memory_order_acq_rel, std::memory_order_acquire)) return;
    if (same_rows(expected, version, gates, gate_words)) return;
  }
}

// The extensions named by rows of the extension table, as bits.
struct gating_set {
  uint64_t mask = 0;
  bool usable = true;
  gating_set() {
    builtin_table_ref t = builtin_table(1);
    for (uint32_t i = 0; i < t.count; ++i) {
      uint32_t n = t.rows[i].extension;
      if (n >= 64)
        usable = false;
      else if (n)
        mask |= uint64_t(1) << n;
    }
  }
};

const gating_set& gating_extensions() {
  static const gating_set set;
  return set;
}

}  // namespace

uint32_t builtin_rows_append(const extension_state* ext, builtin_row* merged, const builtin_row* source,
                             uint32_t next, uint32_t count, int gated) {
  for (uint32_t i = 0; i < count; ++i) {
    const builtin_row& row = source[i];
    if (gated && row.extension &&
        (!extension_defined_for_version(row.extension, ext->version) || !extension_enabled(ext, row.extension)))
      continue;
    merged[next++] = row;
  }
  return next;
}

int builtin_table_load(builtin_context* c) {
  uint32_t version = c->ext->version;
  // Which extension rows the version and the enabled extensions let in:
  // with the version, all that decides the merged rows. A row is let in by
  // its extension's answer, so the answers of the extensions that gate rows
  // say the same as one bit per row.
  const gating_set& gating = gating_extensions();
  uint64_t taken = 0;
  for (uint32_t n = 1; n < 64; ++n)
    if ((gating.mask >> n) & 1 && extension_defined_for_version(n, version) && extension_enabled(c->ext, n))
      taken |= uint64_t(1) << n;
  const uint64_t* gates = &taken;
  const uint32_t gate_words = 1;
  if (c->rows_only && gating.usable) {
    if (const family_image* im = find_image(version, gates, gate_words)) {
      c->rows = im->rows;
      c->row_count = im->row_count;
      c->family_count = im->family_count;
      return 1;
    }
  }
  if (version == LANGUAGE_ESSL100) {
    ast_scope* scope = static_cast<ast_scope*>(pool_alloc(c->pool, sizeof(ast_scope)));
    if (!scope || !ast_scope_init(scope, c->pool)) return fail(c);
    scope->parent = c->scope->parent;
    c->scope->parent = scope;
    c->scope = scope;
  }
  builtin_table_ref t;
  // The receiving scope starts empty, and then holds exactly the names seen
  // so far: it answers for the set of names without a second dictionary.
  string_dict seen;
  const bool scope_is_set = dict_count(&c->scope->symbols) == 0;
  if (scope_is_set && gating.usable) {
    if (const family_image* im = find_image(version, gates, gate_words)) return load_from_image(c, im);
  }
  // Room for every row that the version can take.
  uint32_t capacity = builtin_table(0).count + builtin_table(1).count;
  if (version == LANGUAGE_ESSL310) capacity += builtin_table(2).count;
  if (version >= LANGUAGE_ESSL300) capacity += builtin_table(3).count;
  if (version == LANGUAGE_ESSL100) capacity += builtin_table(4).count;
  // Only the appended rows are ever read, and each is written in full.
  builtin_row* rows = static_cast<builtin_row*>(pool_alloc_uninit(c->pool, capacity * uint32_t(sizeof(builtin_row))));
  if (!rows) return fail(c);
  c->rows = rows;
  uint32_t n = 0;
  t = builtin_table(0);
  n = builtin_rows_append(c->ext, rows, t.rows, n, t.count, 0);
  t = builtin_table(1);
  n = builtin_rows_append(c->ext, rows, t.rows, n, t.count, 1);
  if (version == LANGUAGE_ESSL310) {
    t = builtin_table(2);
    n = builtin_rows_append(c->ext, rows, t.rows, n, t.count, 0);
  }
  if (version >= LANGUAGE_ESSL300) {
    t = builtin_table(3);
    n = builtin_rows_append(c->ext, rows, t.rows, n, t.count, 0);
  }
  if (version == LANGUAGE_ESSL100) {
    t = builtin_table(4);
    n = builtin_rows_append(c->ext, rows, t.rows, n, t.count, 0);
  }
  c->row_count = n;
  if (!scope_is_set && !dict_init(&seen, c->pool)) return fail(c);
  // An empty scope starts at the size that the families without extensions
  // need (51 in ESSL 1.00, 89 and 128 in 3.00 and 3.10) instead of growing
  // three times on the way; it is looked up, never walked, so its size shows
  // nowhere.
  if (scope_is_set) {
    const uint32_t slots = version == LANGUAGE_ESSL100 ? 128 : 256;
    if (!dict_init_sized(&c->scope->symbols, c->pool, slots) || !dict_init_sized(&c->scope->order, c->pool, slots))
      return fail(c);
  }
  // The symbols in the order made, for the image of this load.
  ast_symbol** created =
      scope_is_set ? static_cast<ast_symbol**>(pool_alloc_uninit(c->pool, uint64_t(n + 1) * sizeof(ast_symbol*)))
                   : nullptr;
  if (scope_is_set && !created) return fail(c);
  string_dict* names = scope_is_set ? &c->scope->symbols : &seen;
  c->family_count = 0;
  const char* previous = nullptr;
  int32_t previous_length = -1;
  for (uint32_t i = 0; i < n; ++i) {
    const builtin_row& row = c->rows[i];
    int32_t length = int32_t(strlen(row.name));
    // A name's overloads mostly sit in a run of rows: the row before has
    // already put the name in.
    const bool repeat = length == previous_length && memcmp(row.name, previous, size_t(length)) == 0;
    previous = row.name;
    previous_length = length;
    if (repeat || dict_contains(names, row.name, length)) continue;
    ast_symbol* s = row.node_kind == NODE_TEXTURE_CALL
                        ? ast_symbol_new_builtin_texture_family(c->pool, row.name, uint64_t(length), i)
                        : ast_symbol_new_builtin_family(c->pool, row.name, uint64_t(length), i);
    if (!s || !ast_scope_insert(c->scope, row.name, uint32_t(length), s) ||
        (!scope_is_set && !dict_insert(&seen, row.name, length, s)))
      return fail(c);
    if (created) created[c->family_count] = s;
    ++c->family_count;
  }
  if (created && gating.usable) keep_image(c, version, gates, gate_words, created);
  return 1;
}

int builtin_instantiate(builtin_context* c, const char* name, uint32_t length, ast_symbol** out_head,
                        ast_symbol* tail) {
  int column = stage_column(c->stage_kind);
  ast_symbol* head = nullptr;
  ast_symbol** link = &head;
  for (uint32_t r = 0; r < c->row_count; ++r) {
    const builtin_row& row = c->rows[r];
    if (strlen(row.name) != length || memcmp(row.name, name, length) != 0) continue;
    if (column >= 0 && !row.stages[column]) continue;
    uint32_t low, high;
    vector_range(row, &low, &high);
    for (uint32_t n = low; n <= high; ++n) {
      ast_member* parameters = nullptr;
      for (uint32_t p = 5; p >= 1; --p) {
        if (!row.types[p]) continue;
        ast_type* type = row_type(c->types, row, p, n);
        if (!type) return fail(c);
        qualifier_block q{};
        qualifier_block_reset(&q);
        q.direction = direction(row.op, p);
        ast_member* m = ast_member_new(c->pool, type, nullptr, nullptr, p - 1, &q);
        if (!m) return fail(c);
        m->next = parameters;
        parameters = m;
      }
      ast_type* result = nullptr;
      if (row.types[0]) {
        result = row_type(c->types, row, 0, n);
        if (!result) return fail(c);
      } else {
        result = type_store_get_highp_raw(c->types, TYPE_VOID, 1);
        if (!result) return fail(c);
      }
      ast_symbol* s = row.node_kind == NODE_TEXTURE_CALL
                          ? ast_symbol_new_builtin_texture_function(c->pool, row.name, length, result,
                                                                    row.padded_count, 0)
                          : ast_symbol_new_builtin_function(c->pool, row.name, length, result, row.padded_count, 0);
      if (!s) return fail(c);
      s->parameters = parameters;
      s->op = row.op;
      *link = s;
      link = &s->next;
    }
  }
  *link = tail;
  *out_head = head;
  return 1;
}
