#include "support/hash_table.h"

#include <cstring>

#include "support/mem_pool.h"

const char HASH_TOMBSTONE[] = "<dummy>";

namespace {

const uint32_t INITIAL_SLOTS = 32;
const int32_t TOMBSTONE_LENGTH = 7;
const char NULL_TEXT[] = "<null>";

bool is_tombstone(const void *key)
{
    return key == (const void *)HASH_TOMBSTONE;
}

// Load limit of string_dict and keyed_map: 62.5 %, tombstones counted.
bool over_load(int32_t used, uint32_t mask)
{
    return (uint64_t)used * 8 >= ((uint64_t)mask + 1) * 5;
}

// string_dict and keyed_map share one scheme and differ only in their slot
// records, their key comparison and the pool category a grown table comes
// from; the steps below serve both.

template <typename Slot>
bool holds_entry(const Slot *slot)
{
    return slot && slot->key && !is_tombstone(slot->key);
}

// Linear probe from the hash: an empty slot ends the walk, and the first
// tombstone passed is handed back in its place so that it is reused. A live
// slot is compared only when its stored hash matches.
template <typename Slot, typename SameKey>
Slot *probe_linear(Slot *slots, uint32_t mask, uint64_t hash, SameKey same_key)
{
    Slot *tombstone = nullptr;
    for (uint64_t i = hash & mask, n = 0; n <= mask; i = (i + 1) & mask, ++n) {
        Slot *slot = &slots[i];
        if (!slot->key)
            return tombstone ? tombstone : slot;
        if (is_tombstone(slot->key)) {
            if (!tombstone)
                tombstone = slot;
            continue;
        }
        if (slot->hash == hash && same_key(slot))
            return slot;
    }
    return tombstone;
}

// Bookkeeping of a store into a slot: an empty slot becomes used, an empty
// or removed one becomes live.
template <typename Table>
void count_store(Table *table, const void *slot_key)
{
    if (!slot_key)
        table->used += 1;
    if (!slot_key || is_tombstone(slot_key))
        table->live += 1;
}

// Past the load limit the table doubles; the live entries move over through
// move_entry and the tombstones are dropped. On allocation failure the old
// table stays, entry included, and 0 comes back.
template <typename Table, typename MoveEntry>
int32_t grow_if_loaded(Table *table, void *(*alloc)(mem_pool *, uint64_t), MoveEntry move_entry)
{
    if (!over_load(table->used, table->mask))
        return 1;
    uint32_t old_size = table->mask + 1;
    uint32_t size = old_size * 2;
    auto *slots = (decltype(table->slots))alloc(table->pool, (uint64_t)size * sizeof(*table->slots));
    if (!slots)
        return 0;
    auto *old = table->slots;
    table->slots = slots;
    table->mask = size - 1;
    table->used = 0;
    table->live = 0;
    for (uint32_t i = 0; i < old_size; ++i) {
        if (holds_entry(&old[i]))
            move_entry(&old[i]);
    }
    return 1;
}

template <typename Slot>
void make_tombstone(Slot *slot)
{
    slot->key = HASH_TOMBSTONE;
    slot->hash = 0;
    slot->value = nullptr;
}

template <typename Table>
void clear_slots(Table *table)
{
    if (table->slots)
        memset(table->slots, 0, ((uint64_t)table->mask + 1) * sizeof(*table->slots));
    table->used = 0;
    table->live = 0;
}

// A dictionary or keyed map takes its slot array at its first store: most
// tables of a compile (the scope of a block without declarations, the
// checker's and the preprocessor's side tables) never get an entry, and an
// empty table answers every question from its counts alone.
template <typename Table>
bool ensure_slots(Table *table)
{
    if (table->slots)
        return true;
    table->slots = (decltype(table->slots))pool_alloc_table(
        table->pool, ((uint64_t)table->mask + 1) * sizeof(*table->slots));
    return table->slots != nullptr;
}

} // namespace

// ---- counted strings ----

str_ref str_ref_from_cstr(const char *text)
{
    return str_ref{text, (uint32_t)strlen(text)};
}

int32_t str_compare_counted(const char *a, int32_t a_length, const char *b, int32_t b_length)
{
    if (a_length == b_length && a == b)
        return 0;
    int32_t al = a_length > 0 ? a_length : 0;
    int32_t bl = b_length > 0 ? b_length : 0;
    int32_t common = al < bl ? al : bl;
    for (int32_t i = 0; i < common; ++i) {
        signed char ca = (signed char)a[i];
        signed char cb = (signed char)b[i];
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (al == bl)
        return 0;
    return al < bl ? -1 : 1;
}

int32_t str_compare_prefix(const char *text, int32_t length, const char *literal, uint32_t n)
{
    if (length < 0 || (uint32_t)length < n)
        return -1;
    return memcmp(text, literal, n);
}

char *pool_strndup(mem_pool *pool, const char *source, uint32_t n)
{
    if (!source)
        return (char *)NULL_TEXT;
    char *copy = (char *)pool_alloc(pool, (uint64_t)n + 1);
    if (!copy)
        return nullptr;
    uint32_t i = 0;
    for (; i < n && source[i]; ++i)
        copy[i] = source[i];
    copy[n] = 0;
    return copy;
}

str_ref pool_counted_strdup(mem_pool *pool, const char *text)
{
    uint32_t n = (uint32_t)strlen(text);
    char *copy = (char *)pool_alloc(pool, n);
    if (!copy)
        return str_ref{nullptr, 0};
    memcpy(copy, text, n);
    return str_ref{copy, n};
}

str_ref pool_counted_strncpy(mem_pool *pool, const char *source, uint32_t n)
{
    char *copy = (char *)pool_alloc(pool, n);
    if (!copy)
        return str_ref{nullptr, 0};
    for (uint32_t i = 0; i < n && source[i]; ++i)
        copy[i] = source[i];
    return str_ref{copy, n};
}

int32_t pool_counted_concat(mem_pool *pool, const char *text, uint32_t length, const char *prefix, str_ref *out)
{
    uint64_t prefix_length = strlen(prefix);
    char *joined = (char *)pool_alloc(pool, prefix_length + length + 1);
    if (!joined)
        return 0;
    memcpy(joined, prefix, prefix_length);
    memcpy(joined + prefix_length, text, length);
    joined[prefix_length + length] = 0;
    out->text = joined;
    out->length = (uint32_t)(prefix_length + length);
    return 1;
}

// ---- string_dict ----

uint64_t dict_hash(const char *key, int32_t length)
{
    // h = h * 5 + c per character, taken four at a time (5^4 = 625): the
    // same value in fewer dependent steps. Every name of a compile is hashed.
    auto c = [key](int32_t i) { return (uint64_t)(uint32_t)(int32_t)(signed char)key[i]; };
    uint64_t h = 1337;
    int32_t i = 0;
    for (; i + 4 <= length; i += 4)
        h = h * 625 + c(i) * 125 + c(i + 1) * 25 + c(i + 2) * 5 + c(i + 3);
    for (; i < length; ++i)
        h = h * 5 + c(i);
    return h;
}

int32_t dict_init(string_dict *dict, mem_pool *pool)
{
    dict->used = 0;
    dict->live = 0;
    dict->mask = INITIAL_SLOTS - 1;
    dict->pool = pool;
    dict->slots = nullptr;
    return 1;
}

int32_t dict_init_sized(string_dict *dict, mem_pool *pool, uint32_t slots)
{
    if (slots < INITIAL_SLOTS || (slots & (slots - 1)))
        slots = INITIAL_SLOTS;
    dict->used = 0;
    dict->live = 0;
    dict->mask = slots - 1;
    dict->pool = pool;
    dict->slots = (dict_slot *)pool_alloc_table(pool, (uint64_t)slots * sizeof(dict_slot));
    return dict->slots != nullptr;
}

string_dict *dict_new(mem_pool *pool)
{
    string_dict *dict = (string_dict *)pool_alloc_table(pool, sizeof(string_dict));
    if (!dict || !dict_init(dict, pool))
        return nullptr;
    return dict;
}

dict_slot *dict_probe(const string_dict *dict, const char *key, int32_t length, uint64_t hash)
{
    if (!dict->slots)
        return nullptr;
    return probe_linear(dict->slots, dict->mask, hash, [key, length](const dict_slot *slot) {
        // Equal counted strings: the same length and the same bytes.
        return slot->key == key || (slot->key_length >= 0 && slot->key_length == length &&
                                    memcmp(slot->key, key, (size_t)length) == 0);
    });
}

void dict_put_slot(string_dict *dict, dict_slot *slot, uint64_t hash, const char *key, int32_t length, void *value)
{
    count_store(dict, slot->key);
    slot->hash = hash;
    slot->key = key;
    slot->key_length = length;
    slot->value = value;
}

// Most dictionaries asked are empty (a symbol's metadata mostly is): no key
// is hashed for them.
void *dict_find(const string_dict *dict, const char *key, int32_t length)
{
    if (dict->live == 0)
        return nullptr;
    dict_slot *slot = dict_probe(dict, key, length, dict_hash(key, length));
    return holds_entry(slot) ? slot->value : nullptr;
}

void *dict_find_hashed(const string_dict *dict, const char *key, int32_t length, uint64_t hash)
{
    if (dict->live == 0)
        return nullptr;
    dict_slot *slot = dict_probe(dict, key, length, hash);
    return holds_entry(slot) ? slot->value : nullptr;
}

int32_t dict_contains(const string_dict *dict, const char *key, int32_t length)
{
    if (dict->live == 0)
        return 0;
    return holds_entry(dict_probe(dict, key, length, dict_hash(key, length)));
}

namespace {

int32_t dict_store(string_dict *dict, dict_slot *slot, uint64_t hash, const char *key, int32_t length, void *value)
{
    dict_put_slot(dict, slot, hash, key, length, value);
    return grow_if_loaded(dict, pool_alloc_table, [dict](const dict_slot *entry) {
        dict_put_slot(dict, dict_probe(dict, entry->key, entry->key_length, entry->hash), entry->hash, entry->key,
                      entry->key_length, entry->value);
    });
}

} // namespace

int32_t dict_insert_hashed(string_dict *dict, const char *key, int32_t length, uint64_t hash, void *value)
{
    if (!ensure_slots(dict))
        return 0;
    dict_slot *slot = dict_probe(dict, key, length, hash);
    if (!slot)
        return 0; // full after failed growth: nothing can be stored
    return dict_store(dict, slot, hash, key, length, value);
}

int32_t dict_insert(string_dict *dict, const char *key, int32_t length, void *value)
{
    return dict_insert_hashed(dict, key, length, dict_hash(key, length), value);
}

int32_t dict_insert_absent_hashed(string_dict *dict, const char *key, int32_t length, uint64_t hash, void *value)
{
    if (!ensure_slots(dict))
        return 0;
    dict_slot *slot = dict_probe(dict, key, length, hash);
    if (!slot)
        return 0;
    if (holds_entry(slot))
        return 1;
    return dict_store(dict, slot, hash, key, length, value);
}

int32_t dict_insert_absent(string_dict *dict, const char *key, int32_t length, void *value)
{
    return dict_insert_absent_hashed(dict, key, length, dict_hash(key, length), value);
}

int32_t dict_remove(string_dict *dict, const char *key, int32_t length)
{
    if (dict->live == 0)
        return 0;
    dict_slot *slot = dict_probe(dict, key, length, dict_hash(key, length));
    if (!holds_entry(slot))
        return 0;
    make_tombstone(slot);
    slot->key_length = TOMBSTONE_LENGTH;
    dict->live -= 1;
    return 1;
}

void dict_clear(string_dict *dict)
{
    clear_slots(dict);
}

int32_t dict_count(const string_dict *dict)
{
    return dict->live;
}

void dict_iter_init(dict_iter *iter, const string_dict *dict)
{
    iter->dict = dict;
    iter->index = 0;
}

str_ref dict_iter_next(dict_iter *iter, void **value)
{
    const string_dict *dict = iter->dict;
    while (dict->slots && iter->index <= dict->mask) {
        const dict_slot *slot = &dict->slots[iter->index++];
        if (holds_entry(slot)) {
            if (value)
                *value = slot->value;
            return str_ref{slot->key, (uint32_t)slot->key_length};
        }
    }
    if (value)
        *value = nullptr;
    return str_ref{nullptr, 0};
}

// ---- keyed_map ----

int32_t keyed_map_init(keyed_map *map, mem_pool *pool, keyed_map_equal_fn equal, keyed_map_hash_fn hash)
{
    map->used = 0;
    map->live = 0;
    map->mask = INITIAL_SLOTS - 1;
    map->equal = equal;
    map->hash = hash;
    map->pool = pool;
    map->slots = nullptr;
    return 1;
}

keyed_map_slot *keyed_map_probe(const keyed_map *map, const void *key, uint64_t hash)
{
    if (!map->slots)
        return nullptr;
    return probe_linear(map->slots, map->mask, hash,
                        [map, key](const keyed_map_slot *slot) { return map->equal(slot->key, key); });
}

void keyed_map_put_slot(keyed_map *map, keyed_map_slot *slot, uint64_t hash, const void *key, void *value)
{
    count_store(map, slot->key);
    slot->hash = hash;
    slot->key = key;
    slot->value = value;
}

void *keyed_map_find(const keyed_map *map, const void *key)
{
    if (map->live == 0)
        return nullptr;
    keyed_map_slot *slot = keyed_map_probe(map, key, map->hash(key));
    return holds_entry(slot) ? slot->value : nullptr;
}

int32_t keyed_map_contains(const keyed_map *map, const void *key)
{
    if (map->live == 0)
        return 0;
    return holds_entry(keyed_map_probe(map, key, map->hash(key)));
}

int32_t keyed_map_insert(keyed_map *map, const void *key, void *value)
{
    if (!ensure_slots(map))
        return 0;
    uint64_t hash = map->hash(key);
    keyed_map_slot *slot = keyed_map_probe(map, key, hash);
    if (!slot)
        return 0; // full after failed growth: nothing can be stored
    keyed_map_put_slot(map, slot, hash, key, value);
    return grow_if_loaded(map, pool_alloc, [map](const keyed_map_slot *entry) {
        keyed_map_put_slot(map, keyed_map_probe(map, entry->key, entry->hash), entry->hash, entry->key,
                           entry->value);
    });
}

int32_t keyed_map_remove(keyed_map *map, const void *key)
{
    if (map->live == 0)
        return 0;
    keyed_map_slot *slot = keyed_map_probe(map, key, map->hash(key));
    if (!holds_entry(slot))
        return 0;
    make_tombstone(slot);
    map->live -= 1;
    return 1;
}

int32_t keyed_map_count(const keyed_map *map)
{
    return map->live;
}

void keyed_map_clear(keyed_map *map)
{
    clear_slots(map);
}

// ---- ptr_map ----

void *ptr_map_pool_alloc(void *pool, uint64_t size)
{
    return pool_alloc_table((mem_pool *)pool, size);
}

void ptr_map_init(ptr_map *map, void *user, ptr_map_alloc_fn alloc, ptr_map_release_fn release)
{
    memset(map, 0, sizeof(*map));
    map->user = user;
    map->alloc = alloc;
    map->release = release;
    map->inline_mode = 1;
    map->oldest = -1;
    map->newest = -1;
}

namespace {

// Inline forms of the probe and the store: insert and find run them for
// every node of every walk that memoises, and the calls were a visible share.
inline ptr_map_entry *map_probe(const ptr_map *map, const void *key, uint64_t hash)
{
    uint32_t mask = map->mask;
    uint32_t start = (uint32_t)(hash & mask);
    ptr_map_entry *slot = &map->table[start];
    if (!slot->key || slot->key == key)
        return slot;
    uint32_t step = (uint32_t)(((uintptr_t)key >> 6) & mask);
    if ((step & 1) == 0)
        step = (step + 1) & mask;
    ptr_map_entry *tombstone = is_tombstone(slot->key) ? slot : nullptr;
    uint32_t i = start;
    for (uint32_t n = 0; n < mask; ++n) {
        i = (i + step) & mask;
        slot = &map->table[i];
        if (!slot->key)
            return tombstone ? tombstone : slot;
        if (slot->key == key)
            return slot;
        if (!tombstone && is_tombstone(slot->key))
            tombstone = slot;
    }
    return tombstone;
}

inline void map_put_slot(ptr_map *map, ptr_map_entry *slot, const void *key, void *value)
{
    if (!slot->key || is_tombstone(slot->key)) {
        if (!slot->key)
            map->used += 1;
        map->live += 1;
        int32_t index = (int32_t)(slot - map->table);
        slot->newer = -1;
        slot->older = map->newest;
        if (map->newest >= 0)
            map->table[map->newest].newer = index;
        map->newest = index;
        if (map->oldest < 0)
            map->oldest = index;
    }
    slot->key = key;
    slot->value = value;
}

} // namespace

ptr_map_entry *ptr_map_probe(const ptr_map *map, const void *key, uint64_t hash)
{
    return map_probe(map, key, hash);
}

void ptr_map_put_slot(ptr_map *map, ptr_map_entry *slot, uint64_t, const void *key, void *value)
{
    map_put_slot(map, slot, key, value);
}

namespace {

// A zeroed table of 2^log2 entries, or null.
ptr_map_entry *ptr_map_new_table(ptr_map *map, uint32_t log2)
{
    uint64_t bytes = ((uint64_t)1 << log2) * sizeof(ptr_map_entry);
    ptr_map_entry *table = (ptr_map_entry *)map->alloc(map->user, bytes);
    // The pool hands out zeroed memory already; every table in the compiler
    // comes from it, and clearing it twice was a visible share of a tiny compile.
    if (table && map->alloc != ptr_map_pool_alloc)
        memset(table, 0, bytes);
    return table;
}

void ptr_map_use_table(ptr_map *map, ptr_map_entry *table, uint32_t log2)
{
    map->table = table;
    map->log2_size = log2;
    map->mask = (1u << log2) - 1;
    map->used = 0;
    map->live = 0;
    map->oldest = -1;
    map->newest = -1;
}

inline void ptr_map_store(ptr_map *map, const void *key, void *value)
{
    map_put_slot(map, map_probe(map, key, ptr_map_hash(map, key)), key, value);
}

} // namespace

int32_t ptr_map_find_probe(const ptr_map *map, const void *key, void **value)
{
    void *found = nullptr;
    int32_t present = 0;
    if (map->inline_mode) {
        if (map->live && map->inline_key == key) {
            found = map->inline_value;
            present = 1;
        }
    } else {
        ptr_map_entry *slot = map_probe(map, key, ptr_map_hash(map, key));
        if (slot && slot->key == key) {
            found = slot->value;
            present = 1;
        }
    }
    if (value)
        *value = found;
    return present;
}

namespace {

// The inline entry moves into a first table of 32 slots, then the new key
// follows it.
__attribute__((noinline)) int32_t ptr_map_leave_inline(ptr_map *map, const void *key, void *value)
{
    ptr_map_entry *table = ptr_map_new_table(map, 5);
    if (!table)
        return 0;
    map->inline_mode = 0;
    ptr_map_use_table(map, table, 5);
    ptr_map_store(map, map->inline_key, map->inline_value);
    map->inline_key = nullptr;
    map->inline_value = nullptr;
    ptr_map_store(map, key, value);
    return 1;
}

// Doubles the table. Out of line, so that the common insert keeps few
// registers to save.
__attribute__((noinline)) int32_t ptr_map_grow(ptr_map *map)
{
    uint32_t log2 = map->log2_size + 1;
    // The order links are 32-bit signed slot indices.
    if (log2 > 31)
        return 0;
    ptr_map_entry *table = ptr_map_new_table(map, log2);
    if (!table)
        return 0;
    ptr_map_entry *old = map->table;
    int32_t index = map->oldest;
    ptr_map_use_table(map, table, log2);
    // Old entries go in from the oldest to the newest: the order survives
    // and the tombstones vanish.
    while (index >= 0) {
        ptr_map_store(map, old[index].key, old[index].value);
        index = old[index].newer;
    }
    if (map->release)
        map->release(old);
    return 1;
}

} // namespace

int32_t ptr_map_insert(ptr_map *map, const void *key, void *value)
{
    if (map->inline_mode) {
        if (map->live == 0) {
            map->inline_key = key;
            map->inline_value = value;
            map->live = 1;
            return 1;
        }
        if (map->inline_key == key) {
            map->inline_value = value;
            return 1;
        }
        return ptr_map_leave_inline(map, key, value);
    }
    if ((uint64_t)map->used * 2 >= (uint64_t)map->mask + 1 && !ptr_map_grow(map))
        return 0;
    ptr_map_store(map, key, value);
    return 1;
}

int32_t ptr_map_remove(ptr_map *map, const void *key)
{
    if (map->inline_mode) {
        if (map->live && map->inline_key == key) {
            map->live = 0;
            return 1;
        }
        return 0;
    }
    ptr_map_entry *slot = map_probe(map, key, ptr_map_hash(map, key));
    if (!slot || slot->key != key)
        return 0;
    if (slot->newer >= 0)
        map->table[slot->newer].older = slot->older;
    else
        map->newest = slot->older;
    if (slot->older >= 0)
        map->table[slot->older].newer = slot->newer;
    else
        map->oldest = slot->newer;
    slot->key = HASH_TOMBSTONE;
    slot->value = nullptr;
    slot->newer = -1;
    slot->older = -1;
    map->live -= 1;
    return 1;
}

void ptr_map_clear(ptr_map *map)
{
    if (!map->inline_mode) {
        uint64_t size = (uint64_t)map->mask + 1;
        // A map cleared again and again keeps the table of its biggest fill:
        // without tombstones the live entries are all there is to zero.
        if (map->used == map->live && (uint64_t)map->live * 16 < size) {
            for (int32_t i = map->oldest; i >= 0;) {
                int32_t next = map->table[i].newer;
                memset(&map->table[i], 0, sizeof(ptr_map_entry));
                i = next;
            }
        } else {
            memset(map->table, 0, size * sizeof(ptr_map_entry));
        }
        map->used = 0;
        map->oldest = -1;
        map->newest = -1;
    }
    map->live = 0;
}

void ptr_map_release_table(ptr_map *map)
{
    if (map->inline_mode || !map->release)
        return;
    map->release(map->table);
    // Back to an empty inline map, so the map never points at a freed table.
    ptr_map_init(map, map->user, map->alloc, map->release);
}

namespace {

// An inline map has its one entry, if any, at 0; a table starts at either
// end of the insertion order.
void ptr_map_iter_start(ptr_map_iter *iter, const ptr_map *map, int32_t first_in_table)
{
    iter->map = map;
    if (map->inline_mode)
        iter->next = map->live ? 0 : -1;
    else
        iter->next = first_in_table;
}

} // namespace

void ptr_map_iter_init(ptr_map_iter *iter, const ptr_map *map)
{
    ptr_map_iter_start(iter, map, map->oldest);
}

void ptr_map_iter_init_reverse(ptr_map_iter *iter, const ptr_map *map)
{
    ptr_map_iter_start(iter, map, map->newest);
}

const void *ptr_map_iter_prev(ptr_map_iter *iter, void **value)
{
    return ptr_map_iter_step(iter, value, false);
}

// ---- ptr_set ----

void ptr_set_init(ptr_set *set, mem_pool *pool)
{
    ptr_map_init(&set->map, pool, ptr_map_pool_alloc, nullptr);
}

ptr_set *ptr_set_new(mem_pool *pool)
{
    ptr_set *set = (ptr_set *)pool_alloc_table(pool, sizeof(ptr_set));
    if (set)
        ptr_set_init(set, pool);
    return set;
}

int32_t ptr_set_insert(ptr_set *set, const void *item)
{
    return ptr_map_insert(&set->map, item, (void *)item);
}

int32_t ptr_set_remove(ptr_set *set, const void *item)
{
    return ptr_map_remove(&set->map, item);
}

void ptr_set_clear(ptr_set *set)
{
    ptr_map_clear(&set->map);
}

uint32_t ptr_set_size(const ptr_set *set)
{
    return set->map.live;
}

void ptr_set_iter_init(ptr_set_iter *iter, const ptr_set *set)
{
    ptr_map_iter_init(&iter->inner, &set->map);
}

void ptr_set_iter_init_reverse(ptr_set_iter *iter, const ptr_set *set)
{
    ptr_map_iter_init_reverse(&iter->inner, &set->map);
}

const void *ptr_set_iter_prev(ptr_set_iter *iter)
{
    return ptr_map_iter_prev(&iter->inner, nullptr);
}

int32_t ptr_set_insert_all(ptr_set *set, const ptr_set *other)
{
    ptr_set_iter iter;
    ptr_set_iter_init(&iter, other);
    while (const void *item = ptr_set_iter_next(&iter))
        if (!ptr_set_insert(set, item))
            return 0;
    return 1;
}

void ptr_set_remove_all(ptr_set *set, const ptr_set *other)
{
    ptr_set_iter iter;
    ptr_set_iter_init(&iter, other);
    while (const void *item = ptr_set_iter_next(&iter))
        ptr_set_remove(set, item);
}

int32_t ptr_set_is_subset(const ptr_set *a, const ptr_set *b)
{
    ptr_set_iter iter;
    ptr_set_iter_init(&iter, a);
    while (const void *item = ptr_set_iter_next(&iter))
        if (!ptr_set_contains(b, item))
            return 0;
    return 1;
}

int32_t ptr_set_equal(const ptr_set *a, const ptr_set *b)
{
    return ptr_set_is_subset(a, b) && ptr_set_is_subset(b, a);
}
