/*
 * Keeps string-keyed settings in a hash table backed by a memory pool. Reading an absent key gives
 * a default: 0 for booleans, default_of for integers, null for strings. The boolean and integer
 * setters store nothing when the key is absent and the value is its default; other writes go
 * through ir_meta_insert, whose new entry the setter then fills in. The variants taking an
 * ir_meta_key do the same with length, hash and default worked out beforehand. Byte blobs are kept
 * as strings of hex digits.
 */
#include "ir/ir_meta.h"

#include <cstring>

#include "support/mem_pool.h"

namespace {

struct meta_default {
    const char *key;
    uint64_t value;
};

const meta_default kNonZeroDefaults[] = {
    {"gles.location", 0xffff},
    {"gles.binding", 0xffff},
};

// Keys outside the table default to 0. The matching in ir_link.cpp depends on 0xffff standing for
// a missing "gles.location".
uint64_t default_of(const char *key)
{
    for (const meta_default &row : kNonZeroDefaults)
        if (strcmp(row.key, key) == 0)
            return row.value;
    return 0;
}

} // namespace

char *ir_strdup(mem_pool *pool, const char *text)
{
    size_t n = strlen(text);
    char *copy = (char *)pool_alloc(pool, n + 1);
    if (copy)
        memcpy(copy, text, n + 1);
    return copy;
}

ir_meta_dict *ir_meta_create(mem_pool *pool)
{
    ir_meta_dict *dict = (ir_meta_dict *)pool_alloc(pool, sizeof(ir_meta_dict));
    if (!dict)
        return nullptr;
    dict->pool = pool;
    // Most symbols never get an entry: the table comes with the first.
    dict->dict = string_dict{};
    // The slots pointer of the empty table stays null, which tells ir_meta_insert that dict_init
    // is still to be called.
    dict->dict.pool = pool;
    return dict;
}

ir_meta_dict *ir_meta_clone(mem_pool *pool, const ir_meta_dict *source)
{
    ir_meta_dict *dict = ir_meta_create(pool);
    // A null or empty source still gives a usable empty dictionary; null is returned only on
    // failure.
    if (!dict || !source || !dict_count(&source->dict))
        return dict;
    if (!dict_init(&dict->dict, pool))
        return nullptr;
    dict_iter it;
    dict_iter_init(&it, &source->dict);
    void *value;
    for (str_ref key = dict_iter_next(&it, &value); key.text; key = dict_iter_next(&it, &value)) {
        const ir_meta_entry *old = (const ir_meta_entry *)value;
        ir_meta_entry *entry = (ir_meta_entry *)pool_alloc(pool, sizeof(ir_meta_entry));
        if (!entry)
            return nullptr;
        *entry = *old;
        // The entry is a shallow copy: its key and any string value still point at the source's
        // text, which has to live as long as the clone.
        if (!dict_insert(&dict->dict, entry->key, (int32_t)strlen(entry->key), entry))
            return nullptr;
    }
    return dict;
}

// Returns an entry whose kind and value are not set, so the caller must fill in both. The key is
// copied, so the caller's text may be temporary.
ir_meta_entry *ir_meta_insert(ir_meta_dict *dict, const char *key)
{
    if (!dict->dict.slots && !dict_init(&dict->dict, dict->pool))
        return nullptr;
    ir_meta_entry *entry = (ir_meta_entry *)pool_alloc(dict->pool, sizeof(ir_meta_entry));
    if (!entry)
        return nullptr;
    char *copy = ir_strdup(dict->pool, key);
    if (!copy)
        return nullptr;
    entry->key = copy;
    if (!dict_insert(&dict->dict, copy, (int32_t)strlen(copy), entry))
        return nullptr;
    return entry;
}

ir_meta_entry *ir_meta_find(const ir_meta_dict *dict, const char *key)
{
    // Most symbols carry no metadata: no key is measured for them.
    if (!dict || dict->dict.live == 0)
        return nullptr;
    return (ir_meta_entry *)dict_find(&dict->dict, key, (int32_t)strlen(key));
}

// The text is borrowed, not copied, and must outlive the key.
ir_meta_key ir_meta_key_of(const char *text)
{
    ir_meta_key key;
    key.text = text;
    key.length = (int32_t)strlen(text);
    key.hash = dict_hash(text, key.length);
    key.fallback = default_of(text);
    return key;
}

ir_meta_entry *ir_meta_find_key(const ir_meta_dict *dict, const ir_meta_key &key)
{
    if (!dict || dict->dict.live == 0)
        return nullptr;
    dict_slot *slot = dict_probe(&dict->dict, key.text, key.length, key.hash);
    // The probe can end on an empty slot or on a tombstone, and neither holds a value.
    return slot && slot->key && slot->key != HASH_TOMBSTONE ? (ir_meta_entry *)slot->value : nullptr;
}

uint32_t ir_meta_get_bool_key(const ir_meta_dict *dict, const ir_meta_key &key)
{
    ir_meta_entry *entry = ir_meta_find_key(dict, key);
    return entry ? (uint32_t)entry->value : 0;
}

uint64_t ir_meta_get_int_key(const ir_meta_dict *dict, const ir_meta_key &key)
{
    ir_meta_entry *entry = ir_meta_find_key(dict, key);
    return entry ? entry->value : key.fallback;
}

// The kind is not checked: an integer entry answers with its low 32 bits.
uint32_t ir_meta_get_bool(const ir_meta_dict *dict, const char *key)
{
    ir_meta_entry *entry = ir_meta_find(dict, key);
    return entry ? (uint32_t)entry->value : 0;
}

uint64_t ir_meta_get_int(const ir_meta_dict *dict, const char *key)
{
    ir_meta_entry *entry = ir_meta_find(dict, key);
    return entry ? entry->value : default_of(key);
}

const char *ir_meta_get_string(const ir_meta_dict *dict, const char *key)
{
    ir_meta_entry *entry = ir_meta_find(dict, key);
    // The kind check matters because value is about to be used as a pointer; an integer entry
    // gives null instead.
    return entry && entry->kind == IR_META_STRING ? (const char *)(uintptr_t)entry->value : nullptr;
}

int32_t ir_meta_set_bool_key(ir_meta_dict *dict, const ir_meta_key &key, uint32_t value)
{
    // An absent key already reads as 0. If the key is present the write goes ahead, since an
    // earlier 1 has to be overridden.
    if (value == 0 && !ir_meta_find_key(dict, key))
        return 1;
    ir_meta_entry *entry = ir_meta_insert(dict, key.text);
    if (!entry)
        return 0;
    entry->kind = IR_META_BOOL;
    entry->value = value;
    return 1;
}

int32_t ir_meta_set_int_key(ir_meta_dict *dict, const ir_meta_key &key, uint64_t value)
{
    // For "gles.location", setting 0xffff on an absent key stores nothing, while setting 0 makes
    // an entry.
    if (value == key.fallback && !ir_meta_find_key(dict, key))
        return 1;
    ir_meta_entry *entry = ir_meta_insert(dict, key.text);
    if (!entry)
        return 0;
    entry->kind = IR_META_INT;
    entry->value = value;
    return 1;
}

int32_t ir_meta_set_bool(ir_meta_dict *dict, const char *key, uint32_t value)
{
    if (value == 0 && !ir_meta_find(dict, key))
        return 1;
    ir_meta_entry *entry = ir_meta_insert(dict, key);
    if (!entry)
        return 0;
    entry->kind = IR_META_BOOL;
    entry->value = value;
    return 1;
}

int32_t ir_meta_set_int(ir_meta_dict *dict, const char *key, uint64_t value)
{
    if (!ir_meta_find(dict, key) && value == default_of(key))
        return 1;
    ir_meta_entry *entry = ir_meta_insert(dict, key);
    if (!entry)
        return 0;
    entry->kind = IR_META_INT;
    entry->value = value;
    return 1;
}

int32_t ir_meta_set_string(ir_meta_dict *dict, const char *key, const char *value)
{
    // Copied before the insert, so a failed copy leaves no half-filled entry behind.
    char *copy = ir_strdup(dict->pool, value);
    if (!copy)
        return 0;
    ir_meta_entry *entry = ir_meta_insert(dict, key);
    if (!entry)
        return 0;
    entry->kind = IR_META_STRING;
    entry->value = (uint64_t)(uintptr_t)copy;
    return 1;
}

// Encodes the bytes as '$' and two lower-case hex digits each: 0x0a 0xff becomes "$0aff". The
// buffer takes 2 * 2 + 2 = 6 characters, with room for '$' and a terminator. The terminator is not
// written here, so the code counts on pool_alloc returning zeroed memory.
int32_t ir_meta_set_blob(ir_meta_dict *dict, const char *key, const uint8_t *bytes, uint32_t length)
{
    static const char kDigits[] = "0123456789abcdef";
    char *text = (char *)pool_alloc(dict->pool, (uint64_t)length * 2 + 2);
    if (!text)
        return 0;
    text[0] = '$';
    for (uint32_t i = 0; i < length; ++i) {
        text[1 + 2 * i] = kDigits[bytes[i] >> 4];
        text[2 + 2 * i] = kDigits[bytes[i] & 15];
    }
    ir_meta_entry *entry = ir_meta_insert(dict, key);
    if (!entry)
        return 0;
    entry->kind = IR_META_STRING;
    entry->value = (uint64_t)(uintptr_t)text;
    return 1;
}

// Leaves out the leading '$': "$0aff" has 5 characters, so (5 - 1) / 2 = 2 bytes. An absent key
// and an empty blob both give 0.
uint32_t ir_meta_blob_length(const ir_meta_dict *dict, const char *key)
{
    const char *text = ir_meta_get_string(dict, key);
    return text && *text ? (uint32_t)(strlen(text) - 1) / 2 : 0;
}

// Handles just what ir_meta_set_blob writes, 0 to 9 and lower-case a to f; other characters are
// not detected.
static uint8_t hex_digit(char c)
{
    return (uint8_t)(c >= 'a' ? c - 'a' + 10 : c - '0');
}

// An absent key leaves the buffer untouched, and a blob shorter than length fills only the first
// bytes, so the caller must prepare the rest.
void ir_meta_get_blob(const ir_meta_dict *dict, const char *key, uint8_t *buffer, uint32_t length)
{
    const char *text = ir_meta_get_string(dict, key);
    if (!text)
        return;
    // Never decode past the stored digits.
    uint32_t stored = ir_meta_blob_length(dict, key);
    for (uint32_t i = 0; i < length && i < stored; ++i)
        buffer[i] = (uint8_t)(hex_digit(text[1 + 2 * i]) << 4 | hex_digit(text[2 + 2 * i]));
}

int32_t ir_meta_count(const ir_meta_dict *dict)
{
    return dict ? dict_count(&dict->dict) : 0;
}
