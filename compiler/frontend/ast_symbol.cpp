/*
 * Creates symbols and the scopes that bind names to them, taking the memory from a pool. A scope
 * holds two dictionaries under the same names, one giving the symbol and the other the position at
 * which the name was inserted. Insertion fills both, lookup climbs from a scope through its
 * parents, and iteration walks the symbol dictionary while positions come from the other. An
 * outermost scope is set up by ast_scope_init, and nested ones are then pushed from it. The symbol
 * constructors build on ast_symbol_new and add the fields their kind needs.
 */
#include "frontend/ast_symbol.h"

#include "support/mem_pool.h"

// Works on storage the caller supplies and makes an outermost scope, with no parent. If the first
// dictionary fails, the second is not set up at all, so a scope that returned 0 must not be used.
int ast_scope_init(ast_scope* scope, mem_pool* pool) {
  scope->parent = nullptr;
  scope->pool = pool;
  return dict_init(&scope->symbols, pool) && dict_init(&scope->order, pool);
}

// The new scope draws on its parent's pool, so parent must not be null; an outermost scope comes
// from ast_scope_init instead.
ast_scope* ast_scope_push(ast_scope* parent) {
  ast_scope* scope = static_cast<ast_scope*>(pool_alloc(parent->pool, sizeof(ast_scope)));
  if (!scope || !ast_scope_init(scope, parent->pool)) return nullptr;
  // Has to follow ast_scope_init, which clears the parent link.
  scope->parent = parent;
  return scope;
}

ast_scope* ast_scope_parent(const ast_scope* scope) { return scope ? scope->parent : nullptr; }

// Returns 0 for a null scope or when either dictionary refuses the entry.
int ast_scope_insert(ast_scope* scope, const char* name, uint32_t length, ast_symbol* symbol) {
  if (!scope) return 0;
  // Indexes are stored one up so that the first name is not a null value.
  uintptr_t index = uintptr_t(dict_count(&scope->order)) + 1;
  // Both dictionaries key on the name: it is hashed once.
  uint64_t hash = dict_hash(name, int32_t(length));
  // The order dictionary goes first and acts as the gate: if it turns the name down, the function
  // leaves before symbols is touched, and an earlier binding stays in place.
  if (!dict_insert_absent_hashed(&scope->order, name, int32_t(length), hash, reinterpret_cast<void*>(index)))
    return 0;
  return dict_insert_hashed(&scope->symbols, name, int32_t(length), hash, symbol) != 0;
}

// The innermost binding wins, so a local name hides an outer one. A null scope ends the loop at
// once and gives null.
ast_symbol* ast_scope_lookup(const ast_scope* scope, const char* name, uint32_t length) {
  for (; scope; scope = scope->parent) {
    void* found = dict_find(&scope->symbols, name, int32_t(length));
    if (found) return static_cast<ast_symbol*>(found);
  }
  return nullptr;
}

// Doesn't climb to the parents, which lets a caller tell a redeclaration in this scope from a name
// that merely hides an outer one.
ast_symbol* ast_scope_lookup_local(const ast_scope* scope, const char* name, uint32_t length) {
  if (!scope) return nullptr;
  return static_cast<ast_symbol*>(dict_find(&scope->symbols, name, int32_t(length)));
}

// Call it after ast_scope_iter_next with the symbol that call returned and the scope being walked.
// The iterator's index is then one past the slot just visited.
uint32_t ast_scope_iter_order(const ast_scope* scope, const ast_scope_iter* iter, const ast_symbol* s) {
  // The slot just walked holds the hash of its key, which is the symbol's
  // name unless the symbol was stored under another.
  const int32_t length = int32_t(s->name_length);
  // An index of 0 means no slot has been visited yet; stepping back from it would read before the
  // array.
  const dict_slot* slot = iter->inner.index ? &iter->inner.dict->slots[iter->inner.index - 1] : nullptr;
  // Keys are compared by pointer and length, not by text. A mismatch costs a fresh hash but still
  // gives the right one, since the hash is then computed from the symbol's own name.
  const uint64_t hash = slot && slot->key == s->name && slot->key_length == length ? slot->hash
                                                                                   : dict_hash(s->name, length);
  uintptr_t stored = reinterpret_cast<uintptr_t>(dict_find_hashed(&scope->order, s->name, length, hash));
  // Undoes the one added on insertion: a stored 3 means position 2. The result 0 stands both for
  // the first name and for a name that isn't there.
  return stored ? uint32_t(stored - 1) : 0;
}

// Like ast_scope_iter_order, it gives 0 for the first name as well as for an absent one, and also
// for a null scope. Look the name up first if the difference matters.
uint32_t ast_scope_order_of(const ast_scope* scope, const char* name, uint32_t length) {
  uintptr_t stored = scope ? reinterpret_cast<uintptr_t>(dict_find(&scope->order, name, int32_t(length))) : 0;
  return stored ? uint32_t(stored - 1) : 0;
}

void ast_scope_iter_init(ast_scope_iter* iter, const ast_scope* scope) { dict_iter_init(&iter->inner, &scope->symbols); }

// The end of the walk is recognised by a key without text, not by the value.
ast_symbol* ast_scope_iter_next(ast_scope_iter* iter) {
  void* value = nullptr;
  str_ref key = dict_iter_next(&iter->inner, &value);
  return key.text ? static_cast<ast_symbol*>(value) : nullptr;
}

// The common base of the symbol constructors. The fields it doesn't write, such as type, flags and
// next, are taken to be zero already, so it depends on the pool handing out zeroed memory.
ast_symbol* ast_symbol_new(mem_pool* pool, const char* name, uint64_t length, uint32_t kind, uint32_t position) {
  ast_symbol* s = static_cast<ast_symbol*>(pool_alloc(pool, sizeof(ast_symbol)));
  if (!s) return nullptr;
  s->descriptor = uint16_t(kind & SYMBOL_KIND_MASK);
  s->counter = 1;
  // The pointer is stored, not the text, so the characters must live as long as the symbol.
  s->name = name;
  s->name_length = length;
  qualifier_block_reset(&s->qualifiers);
  s->position = position;
  s->reserved_minus_one = -1;
  return s;
}

static ast_symbol* builtin_function(mem_pool* pool, const char* name, uint64_t length, uint32_t kind,
                                    ast_type* return_type, uint32_t padded_count, uint32_t position) {
  ast_symbol* s = ast_symbol_new(pool, name, length, kind, position);
  if (!s) return nullptr;
  s->type = return_type;
  s->padded_count = padded_count;
  return s;
}

ast_symbol* ast_symbol_new_builtin_function(mem_pool* pool, const char* name, uint64_t length, ast_type* return_type,
                                            uint32_t padded_count, uint32_t position) {
  return builtin_function(pool, name, length, SYMBOL_BUILTIN_FUNCTION, return_type, padded_count, position);
}

ast_symbol* ast_symbol_new_builtin_texture_function(mem_pool* pool, const char* name, uint64_t length,
                                                    ast_type* return_type, uint32_t padded_count, uint32_t position) {
  return builtin_function(pool, name, length, SYMBOL_BUILTIN_TEXTURE_FUNCTION, return_type, padded_count, position);
}

static ast_symbol* family(mem_pool* pool, const char* name, uint64_t length, uint32_t kind, uint32_t row) {
  ast_symbol* s = ast_symbol_new(pool, name, length, kind, 0);
  // A family has no variable class, so its row number is kept in that field. Check the kind before
  // reading it.
  if (s) s->variable_class = row;
  return s;
}

ast_symbol* ast_symbol_new_builtin_family(mem_pool* pool, const char* name, uint64_t length, uint32_t row) {
  return family(pool, name, length, SYMBOL_BUILTIN_FAMILY, row);
}

ast_symbol* ast_symbol_new_builtin_texture_family(mem_pool* pool, const char* name, uint64_t length, uint32_t row) {
  return family(pool, name, length, SYMBOL_BUILTIN_TEXTURE_FAMILY, row);
}

// The type field holds the return type here. Null qualifiers leave the block as ast_symbol_new
// reset it.
ast_symbol* ast_symbol_new_function(mem_pool* pool, const char* name, uint64_t length, ast_type* return_type,
                                    uint32_t position, const qualifier_block* qualifiers) {
  ast_symbol* s = ast_symbol_new(pool, name, length, SYMBOL_FUNCTION, position);
  if (!s) return nullptr;
  s->type = return_type;
  if (qualifiers) s->qualifiers = *qualifiers;
  return s;
}

ast_symbol* ast_symbol_new_variable(mem_pool* pool, const char* name, uint64_t length, ast_type* type,
                                    uint32_t level, uint32_t variable_class, uint32_t builtin_id, uint32_t position) {
  ast_symbol* s = ast_symbol_new(pool, name, length, SYMBOL_VARIABLE, position);
  if (!s) return nullptr;
  // Packs the level above the kind: a global variable gets 1 | (4 << 4) = 0x41. The mask cuts the
  // level to five bits, so 32 would be stored as 0.
  s->descriptor = uint16_t(s->descriptor | ((level & 0x1f) << SYMBOL_LEVEL_SHIFT));
  // The id takes bits 3 to 10, so id 5 adds 0x28. Bits already in flags are kept.
  s->flags = uint16_t(s->flags | ((builtin_id & 0xff) << SYMBOL_BUILTIN_ID_SHIFT));
  s->variable_class = variable_class;
  s->type = type;
  return s;
}

ast_symbol* ast_symbol_new_qualified_variable(mem_pool* pool, const char* name, uint64_t length, ast_type* type,
                                              uint32_t level, uint32_t variable_class,
                                              const qualifier_block* qualifiers, uint32_t builtin_id,
                                              uint32_t position) {
  // BUILTIN_ID_KEEP is a request, not an id to store. It is replaced by 0 and turned into the
  // SYMBOL_KEEP bit, so ast_symbol_builtin_id reports 0 for such a variable. Passing 96 straight
  // to ast_symbol_new_variable would store it as an ordinary id and leave the bit clear.
  bool keep = builtin_id == BUILTIN_ID_KEEP;
  ast_symbol* s =
      ast_symbol_new_variable(pool, name, length, type, level, variable_class, keep ? 0 : builtin_id, position);
  if (!s) return nullptr;
  if (qualifiers) s->qualifiers = *qualifiers;
  if (keep) s->descriptor = uint16_t(s->descriptor | SYMBOL_KEEP);
  return s;
}

ast_symbol* ast_symbol_new_type_name(mem_pool* pool, const char* name, uint64_t length, ast_type* type,
                                     uint32_t position) {
  ast_symbol* s = ast_symbol_new(pool, name, length, SYMBOL_TYPE_NAME, position);
  if (s) s->type = type;
  return s;
}
