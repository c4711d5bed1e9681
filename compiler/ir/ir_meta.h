// Meta dictionaries: string keys bound to a boolean, an integer or a
// string, on modules, functions and symbols. Setting always makes a new
// entry; "gles.location" and "gles.binding" default to 0xffff.
#pragma once

#include <cstdint>

#include "support/hash_table.h"

struct mem_pool;

enum {
    IR_META_BOOL = 0,
    IR_META_STRING = 1,
    IR_META_INT = 2
};

struct ir_meta_entry {
    const char *key;
    uint32_t kind;
    uint64_t value;
};

struct ir_meta_dict {
    mem_pool *pool;
    string_dict dict;
};

// A key whose length, hash and default are worked out once, for lookups
// made on every compile: keep one in a function-local static.
struct ir_meta_key {
    const char *text;
    int32_t length;
    uint64_t hash;
    uint64_t fallback; // what ir_meta_get_int answers for an absent key
};

ir_meta_key ir_meta_key_of(const char *text);
ir_meta_entry *ir_meta_find_key(const ir_meta_dict *dict, const ir_meta_key &key);
uint32_t ir_meta_get_bool_key(const ir_meta_dict *dict, const ir_meta_key &key);
uint64_t ir_meta_get_int_key(const ir_meta_dict *dict, const ir_meta_key &key);
int32_t ir_meta_set_bool_key(ir_meta_dict *dict, const ir_meta_key &key, uint32_t value);
int32_t ir_meta_set_int_key(ir_meta_dict *dict, const ir_meta_key &key, uint64_t value);

ir_meta_dict *ir_meta_create(mem_pool *pool);
ir_meta_dict *ir_meta_clone(mem_pool *pool, const ir_meta_dict *source);
ir_meta_entry *ir_meta_insert(ir_meta_dict *dict, const char *key);
ir_meta_entry *ir_meta_find(const ir_meta_dict *dict, const char *key);
uint32_t ir_meta_get_bool(const ir_meta_dict *dict, const char *key);
uint64_t ir_meta_get_int(const ir_meta_dict *dict, const char *key);
const char *ir_meta_get_string(const ir_meta_dict *dict, const char *key);
int32_t ir_meta_set_bool(ir_meta_dict *dict, const char *key, uint32_t value);
int32_t ir_meta_set_int(ir_meta_dict *dict, const char *key, uint64_t value);
int32_t ir_meta_set_string(ir_meta_dict *dict, const char *key, const char *value);
int32_t ir_meta_set_blob(ir_meta_dict *dict, const char *key, const uint8_t *bytes, uint32_t length);
uint32_t ir_meta_blob_length(const ir_meta_dict *dict, const char *key);
void ir_meta_get_blob(const ir_meta_dict *dict, const char *key, uint8_t *buffer, uint32_t length);
// Live entries, 0 for a null dictionary.
int32_t ir_meta_count(const ir_meta_dict *dict);
char *ir_strdup(mem_pool *pool, const char *text);
