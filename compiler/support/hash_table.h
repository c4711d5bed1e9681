// The compiler's open-addressing tables, all drawn from pools and never
// shrinking: string_dict (counted-string keys), keyed_map (caller-defined
// keys), ptr_map (pointer keys, insertion order kept, first entry inline)
// and ptr_set. Removed entries become tombstones whose key is the address
// of HASH_TOMBSTONE.
#pragma once

#include <cstdint>

struct mem_pool;

extern const char HASH_TOMBSTONE[];

// A counted string, not NUL-terminated.
struct str_ref {
    const char *text;
    uint32_t length;
};

str_ref str_ref_from_cstr(const char *text);
int32_t str_compare_counted(const char *a, int32_t a_length, const char *b, int32_t b_length);
int32_t str_compare_prefix(const char *text, int32_t length, const char *literal, uint32_t n);
char *pool_strndup(mem_pool *pool, const char *source, uint32_t n);
str_ref pool_counted_strdup(mem_pool *pool, const char *text);
str_ref pool_counted_strncpy(mem_pool *pool, const char *source, uint32_t n);
int32_t pool_counted_concat(mem_pool *pool, const char *text, uint32_t length, const char *prefix, str_ref *out);

// ---- string_dict ----

struct dict_slot {
    uint64_t hash;
    const char *key;     // null: empty; HASH_TOMBSTONE: removed
    int32_t key_length;
    void *value;
};

struct string_dict {
    int32_t used;        // live entries and tombstones
    int32_t live;
    uint32_t mask;
    dict_slot *slots;
    mem_pool *pool;
};

struct dict_iter {
    const string_dict *dict;
    uint32_t index;
};

uint64_t dict_hash(const char *key, int32_t length);
// The slot array (32 slots) is taken at the first insert; until then slots
// is null and the dictionary is empty.
int32_t dict_init(string_dict *dict, mem_pool *pool);
// A dictionary whose expected size is known: slots (a power of two, else the
// usual start) are taken at once, so filling it regrows nothing.
int32_t dict_init_sized(string_dict *dict, mem_pool *pool, uint32_t slots);
string_dict *dict_new(mem_pool *pool);
void *dict_find(const string_dict *dict, const char *key, int32_t length);
int32_t dict_contains(const string_dict *dict, const char *key, int32_t length);
int32_t dict_insert(string_dict *dict, const char *key, int32_t length, void *value);
// dict_insert for a key that is not there yet; a present key keeps its value
// (1). One probe where a look-up and an insert would take two.
int32_t dict_insert_absent(string_dict *dict, const char *key, int32_t length, void *value);
// dict_insert and dict_insert_absent with the key's dict_hash already known,
// for a name stored in more than one dictionary.
int32_t dict_insert_hashed(string_dict *dict, const char *key, int32_t length, uint64_t hash, void *value);
int32_t dict_insert_absent_hashed(string_dict *dict, const char *key, int32_t length, uint64_t hash, void *value);
int32_t dict_remove(string_dict *dict, const char *key, int32_t length);
void dict_clear(string_dict *dict);
int32_t dict_count(const string_dict *dict);
void dict_iter_init(dict_iter *iter, const string_dict *dict);
str_ref dict_iter_next(dict_iter *iter, void **value);
// dict_find with the key's dict_hash already known.
void *dict_find_hashed(const string_dict *dict, const char *key, int32_t length, uint64_t hash);
dict_slot *dict_probe(const string_dict *dict, const char *key, int32_t length, uint64_t hash);
void dict_put_slot(string_dict *dict, dict_slot *slot, uint64_t hash, const char *key, int32_t length,
                   void *value);

// ---- keyed_map ----

typedef int32_t (*keyed_map_equal_fn)(const void *a, const void *b);
typedef uint64_t (*keyed_map_hash_fn)(const void *key);

struct keyed_map_slot {
    uint64_t hash;
    const void *key;     // null: empty; HASH_TOMBSTONE: removed
    void *value;
};

struct keyed_map {
    int32_t used;
    int32_t live;
    uint32_t mask;
    keyed_map_slot *slots;
    keyed_map_equal_fn equal;
    keyed_map_hash_fn hash;
    mem_pool *pool;
};

// As dict_init: the 32 slots come with the first insert.
int32_t keyed_map_init(keyed_map *map, mem_pool *pool, keyed_map_equal_fn equal, keyed_map_hash_fn hash);
void *keyed_map_find(const keyed_map *map, const void *key);
int32_t keyed_map_insert(keyed_map *map, const void *key, void *value);
int32_t keyed_map_contains(const keyed_map *map, const void *key);
int32_t keyed_map_remove(keyed_map *map, const void *key);
int32_t keyed_map_count(const keyed_map *map);
void keyed_map_clear(keyed_map *map);
keyed_map_slot *keyed_map_probe(const keyed_map *map, const void *key, uint64_t hash);
void keyed_map_put_slot(keyed_map *map, keyed_map_slot *slot, uint64_t hash, const void *key, void *value);

// ---- ptr_map ----

typedef void *(*ptr_map_alloc_fn)(void *user, uint64_t size);
typedef void (*ptr_map_release_fn)(void *table);

// No stored hash: a key's slot hash follows from the key and the table size,
// and a pointer compare settles equality, so 32 bytes instead of 40 (less to
// zero when a table grows).
struct ptr_map_entry {
    const void *key;     // null: empty; HASH_TOMBSTONE: removed
    void *value;
    int32_t newer;
    int32_t older;
};

struct ptr_map {
    void *user;
    // 32 bits: one function of a long straight-line shader memoises more
    // than 65,535 nodes.
    uint32_t live;
    uint8_t inline_mode;
    ptr_map_alloc_fn alloc;
    ptr_map_release_fn release;
    // inline mode
    const void *inline_key;
    void *inline_value;
    // table mode
    uint32_t used;
    uint32_t mask;
    uint32_t log2_size;
    ptr_map_entry *table;
    int32_t oldest;
    int32_t newest;
};

struct ptr_map_iter {
    const ptr_map *map;
    int32_t next;        // table index, or 0 for a pending inline entry; -1 at the end
};

// Allocation callback for maps drawing on a pool's table category.
void *ptr_map_pool_alloc(void *pool, uint64_t size);

void ptr_map_init(ptr_map *map, void *user, ptr_map_alloc_fn alloc, ptr_map_release_fn release);
// A key's home slot hash for the map's current size.
inline uint64_t ptr_map_hash(const ptr_map *map, const void *key)
{
    uint64_t product = (uint64_t)(uintptr_t)key * 0x9e406cb5ull;
    return product >> (32 - map->log2_size);
}
// The full probe behind ptr_map_find, for a key not settled by its first slot.
int32_t ptr_map_find_probe(const ptr_map *map, const void *key, void **value);
// Inline: walks that memoise per node ask a map for every node, and most
// answers come from the inline entry or the key's first slot.
inline int32_t ptr_map_find(const ptr_map *map, const void *key, void **value)
{
    if (map->inline_mode) {
        bool present = map->live && map->inline_key == key;
        if (value)
            *value = present ? map->inline_value : nullptr;
        return present;
    }
    const ptr_map_entry *slot = &map->table[ptr_map_hash(map, key) & map->mask];
    if (slot->key == key) {
        if (value)
            *value = slot->value;
        return 1;
    }
    if (!slot->key) {
        if (value)
            *value = nullptr;
        return 0;
    }
    return ptr_map_find_probe(map, key, value);
}
inline int32_t ptr_map_contains(const ptr_map *map, const void *key)
{
    return ptr_map_find(map, key, nullptr);
}
int32_t ptr_map_insert(ptr_map *map, const void *key, void *value);
int32_t ptr_map_remove(ptr_map *map, const void *key);
void ptr_map_clear(ptr_map *map);
void ptr_map_release_table(ptr_map *map);
void ptr_map_iter_init(ptr_map_iter *iter, const ptr_map *map);
// Inline, with ptr_set_iter_next: the scheduler walks its ready set several
// times a step. Towards newer entries when forward, else towards older ones.
inline const void *ptr_map_iter_step(ptr_map_iter *iter, void **value, bool forward)
{
    const ptr_map *map = iter->map;
    const void *key = nullptr;
    void *found = nullptr;
    if (iter->next >= 0) {
        if (map->inline_mode) {
            if (map->live) {
                key = map->inline_key;
                found = map->inline_value;
            }
            iter->next = -1;
        } else {
            const ptr_map_entry *entry = &map->table[iter->next];
            key = entry->key;
            found = entry->value;
            iter->next = forward ? entry->newer : entry->older;
        }
    }
    if (value)
        *value = found;
    return key;
}
inline const void *ptr_map_iter_next(ptr_map_iter *iter, void **value)
{
    return ptr_map_iter_step(iter, value, true);
}
void ptr_map_iter_init_reverse(ptr_map_iter *iter, const ptr_map *map);
const void *ptr_map_iter_prev(ptr_map_iter *iter, void **value);
ptr_map_entry *ptr_map_probe(const ptr_map *map, const void *key, uint64_t hash);
void ptr_map_put_slot(ptr_map *map, ptr_map_entry *slot, uint64_t hash, const void *key, void *value);

// ---- ptr_set ----

struct ptr_set {
    ptr_map map;
};

struct ptr_set_iter {
    ptr_map_iter inner;
};

void ptr_set_init(ptr_set *set, mem_pool *pool);
ptr_set *ptr_set_new(mem_pool *pool);
inline int32_t ptr_set_contains(const ptr_set *set, const void *item)
{
    return ptr_map_contains(&set->map, item);
}
int32_t ptr_set_insert(ptr_set *set, const void *item);
int32_t ptr_set_remove(ptr_set *set, const void *item);
void ptr_set_clear(ptr_set *set);
uint32_t ptr_set_size(const ptr_set *set);
void ptr_set_iter_init(ptr_set_iter *iter, const ptr_set *set);
inline const void *ptr_set_iter_next(ptr_set_iter *iter)
{
    return ptr_map_iter_next(&iter->inner, nullptr);
}
void ptr_set_iter_init_reverse(ptr_set_iter *iter, const ptr_set *set);
const void *ptr_set_iter_prev(ptr_set_iter *iter);
int32_t ptr_set_insert_all(ptr_set *set, const ptr_set *other);
void ptr_set_remove_all(ptr_set *set, const ptr_set *other);
int32_t ptr_set_is_subset(const ptr_set *a, const ptr_set *b);
int32_t ptr_set_equal(const ptr_set *a, const ptr_set *b);
