/*
 * Checks the counted-string helpers and four hash containers: a dictionary keyed by text, a map
 * with caller-supplied hash and equality, a map keyed by address that remembers insertion order,
 * and a set of addresses. Each fixture test gets a pool over a fresh counting heap, so it can read
 * the bytes taken per category and make allocations fail from a chosen moment. Many checks read
 * table fields directly: mask is the slot count less one, and the dictionary's used includes
 * tombstones while its count does not. Tables keep the addresses of their keys, so tests hold the
 * keys still.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "TestHeap.h"
#include "support/hash_table.h"

using vornoc_test::TestHeap;
using vornoc_test::TestRoot;

namespace {

// TestRoot is a base class, so root is ready before SetUp makes the pool on it. Its constructor
// also resets the heap, which clears a failNow() left by the test before.
class HashTables : public ::testing::Test, protected TestRoot {
protected:
    mem_pool pool;
    void SetUp() override { ASSERT_EQ(1, pool_init(&pool, 0, &root)); }
    void TearDown() override { pool_release(&pool); }
};

TEST(CountedStrings, CompareOrdersBySignedBytesThenLength)
{
    struct Row {
        const char *a;
        const char *b;
        int32_t expected;
    };
    const Row rows[] = {
        {"abc", "abc", 0}, {"abc", "abd", -1}, {"abd", "abc", 1}, {"ab", "abc", -1},
        {"abc", "ab", 1},  {"", "", 0},        {"\x80", "a", -1}, // signed: 0x80 is negative
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(std::string(r.a) + " vs " + r.b);
        EXPECT_EQ(r.expected, str_compare_counted(r.a, (int32_t)strlen(r.a), r.b, (int32_t)strlen(r.b)));
    }
    // 0 means that the first text begins with the second. A text shorter than the prefix gives -1
    // although its bytes match, and so does a length of -1.
    EXPECT_EQ(-1, str_compare_prefix("ab", 2, "abc", 3));
    EXPECT_EQ(-1, str_compare_prefix("abc", -1, "a", 1));
    EXPECT_EQ(0, str_compare_prefix("abcdef", 6, "abc", 3));
}

TEST(CountedStrings, DictHashFollowsTheRecurrence)
{
    EXPECT_EQ(1337u, dict_hash("anything", 0));
    // The start value is 1337, then each step is times 5 plus the byte: 1337 * 5 + 97 = 6782, and
    // 6782 * 5 + 98 = 34008.
    EXPECT_EQ((1337u * 5 + 'a') * 5 + 'b', dict_hash("ab", 2));
    // Bytes are sign-extended, then taken as unsigned 32-bit numbers.
    EXPECT_EQ(1337u * 5 + 0xFFFFFFFFull, dict_hash("\xff", 1));
    // Longer names, a sign-extended byte inside the first four, one past them
    // and two groups of four: the same character-by-character rule.
    const uint64_t ff = 0xFFFFFFFFull;
    // The literal is split because the hex escape would otherwise take the letters c and d as
    // further digits.
    EXPECT_EQ(((((1337ull * 5 + 'a') * 5 + 'b') * 5 + ff) * 5 + 'c') * 5 + 'd', dict_hash("ab\xff" "cd", 5));
    uint64_t h = 1337;
    for (char ch : {'g', 'l', '_', 'P', 'o', 's', 'i', 't', 'i'})
        h = h * 5 + (uint64_t)ch;
    EXPECT_EQ(h, dict_hash("gl_Positi", 9));
}

TEST_F(HashTables, PoolStringCopies)
{
    char *d = pool_strndup(&pool, "hello", 3);
    ASSERT_NE(nullptr, d);
    EXPECT_STREQ("hel", d);
    EXPECT_STREQ("<null>", pool_strndup(&pool, nullptr, 4));
    // Asking for more than the source holds gives the full length asked for, padded with zeros:
    // here 2 bytes of text and 3 zeros.
    str_ref r = pool_counted_strncpy(&pool, "ab", 5);
    ASSERT_EQ(5u, r.length);
    EXPECT_EQ(0, memcmp(r.text, "ab\0\0\0", 5));
    str_ref c;
    // The prefix comes last in the call but first in the result: 4 bytes of it plus 2 of the text
    // make 6, with a terminator behind them.
    ASSERT_EQ(1, pool_counted_concat(&pool, "xyz", 2, "pre_", &c));
    EXPECT_EQ(6u, c.length);
    EXPECT_STREQ("pre_xy", c.text);
}

TEST_F(HashTables, DictGrowsAtTwentiethKeyAndKeepsEntries)
{
    string_dict dict;
    ASSERT_EQ(1, dict_init(&dict, &pool));
    // All strings are made before the first insert, because the dictionary stores addresses into
    // them and a growing vector would move them.
    std::vector<std::string> keys;
    for (int i = 0; i < 40; ++i)
        keys.push_back("key" + std::to_string(i));
    for (int i = 0; i < 40; ++i) {
        ASSERT_EQ(1, dict_insert(&dict, keys[i].data(), (int32_t)keys[i].size(), &keys[i]));
        // The threshold is 62.5 % of the slots, 20 of 32, and growth happens within the insert
        // that reaches it.
        if (i + 1 < 20)
            ASSERT_EQ(31u, dict.mask) << "after key " << i + 1;
        else if (i + 1 == 20)
            EXPECT_EQ(63u, dict.mask);
    }
    EXPECT_EQ(40, dict_count(&dict));
    for (int i = 0; i < 40; ++i) {
        std::string copy = keys[i]; // another address, same text
        EXPECT_EQ(&keys[i], dict_find(&dict, copy.data(), (int32_t)copy.size())) << keys[i];
    }
    EXPECT_EQ(nullptr, dict_find(&dict, "key40", 5));

    // Iteration visits every live key once.
    dict_iter it;
    dict_iter_init(&it, &dict);
    int seen = 0;
    void *value;
    // The end is told by a null text, not by the value, which may be null for a stored key; the
    // last call also sets value to null.
    for (str_ref k = dict_iter_next(&it, &value); k.text; k = dict_iter_next(&it, &value)) {
        EXPECT_EQ(*(std::string *)value, std::string(k.text, k.length));
        ++seen;
    }
    EXPECT_EQ(40, seen);
    EXPECT_EQ(nullptr, value);
}

TEST_F(HashTables, SizedDictTakesItsSlotsAtOnce)
{
    string_dict odd;
    ASSERT_EQ(1, dict_init_sized(&odd, &pool, 100));
    EXPECT_EQ(31u, odd.mask) << "not a power of two: the usual start";
    string_dict small;
    ASSERT_EQ(1, dict_init_sized(&small, &pool, 16));
    EXPECT_EQ(31u, small.mask);

    string_dict dict;
    ASSERT_EQ(1, dict_init_sized(&dict, &pool, 512));
    std::vector<std::string> keys;
    // One key more than the growth point, so the table is also used once after growing to 1024
    // slots.
    for (int i = 0; i < 321; ++i)
        keys.push_back("word" + std::to_string(i));
    // 62.5 % of 512 is 320: the 320th key grows the table, not one before.
    for (int i = 0; i < 321; ++i) {
        ASSERT_EQ(1, dict_insert(&dict, keys[i].data(), (int32_t)keys[i].size(), &keys[i]));
        ASSERT_EQ(i + 1 < 320 ? 511u : 1023u, dict.mask) << "after key " << i + 1;
    }
    for (const std::string &k : keys)
        EXPECT_EQ(&k, dict_find(&dict, k.data(), (int32_t)k.size())) << k;
    EXPECT_EQ(321, dict_count(&dict));
}

TEST_F(HashTables, DictSameTextIsSameKeyAndTombstoneIsReused)
{
    string_dict *dict = dict_new(&pool);
    ASSERT_NE(nullptr, dict);
    // Two arrays give equal text at two addresses, so a comparison by pointer would wrongly store
    // two keys.
    char a[] = "ab";
    char b[] = "ab";
    int one = 1, two = 2;
    ASSERT_EQ(1, dict_insert(dict, a, 2, &one));
    ASSERT_EQ(1, dict_insert(dict, b, 2, &two));
    EXPECT_EQ(1, dict_count(dict));
    EXPECT_EQ(&two, dict_find(dict, a, 2));

    // Removal lowers the count but not used, since the slot must stay marked for probes that pass
    // through it. Storing the key again takes that slot, so used does not rise.
    int32_t used = dict->used;
    ASSERT_EQ(1, dict_remove(dict, "ab", 2));
    EXPECT_EQ(0, dict_remove(dict, "ab", 2));
    EXPECT_FALSE(dict_contains(dict, "ab", 2));
    EXPECT_EQ(used, dict->used) << "a tombstone still counts as used";
    ASSERT_EQ(1, dict_insert(dict, a, 2, &one));
    EXPECT_EQ(used, dict->used) << "re-insertion reuses the tombstone";
    EXPECT_EQ(1, dict_count(dict));
    EXPECT_EQ(&one, dict_find(dict, "ab", 2));
}

// Keys of one hash are told apart by their text: 5 * 'a' + 'f' equals
// 5 * 'b' + 'a', so "af" and "ba" share a hash, and "af" with the hash of
// "af" but another length is another key.
TEST_F(HashTables, DictKeysOfOneHashAreToldApartByText)
{
    ASSERT_EQ(dict_hash("af", 2), dict_hash("ba", 2));
    string_dict *dict = dict_new(&pool);
    ASSERT_NE(nullptr, dict);
    int one = 1, two = 2;
    ASSERT_EQ(1, dict_insert(dict, "af", 2, &one));
    EXPECT_EQ(nullptr, dict_find(dict, "ba", 2));
    // The hash given is right for af while the text or length is not, so the probe meets the
    // stored slot and has to reject it by comparison.
    EXPECT_EQ(nullptr, dict_find_hashed(dict, "afx", 3, dict_hash("af", 2)));
    EXPECT_EQ(nullptr, dict_find_hashed(dict, "a", 1, dict_hash("af", 2)));
    ASSERT_EQ(1, dict_insert(dict, "ba", 2, &two));
    EXPECT_EQ(2, dict_count(dict));
    char copy[] = "af";
    EXPECT_EQ(&one, dict_find(dict, copy, 2));
    EXPECT_EQ(&two, dict_find(dict, "ba", 2));
}

// Removing every key leaves tombstones behind: the keys are gone to every
// question, and come back when stored again.
TEST_F(HashTables, DictEmptiedByRemovalsHoldsNothingUntilStoredAgain)
{
    string_dict d;
    ASSERT_TRUE(dict_init(&d, &pool));
    EXPECT_EQ(dict_find(&d, "a", 1), nullptr);
    int one = 1, two = 2;
    ASSERT_TRUE(dict_insert(&d, "a", 1, &one));
    ASSERT_TRUE(dict_insert(&d, "bc", 2, &two));
    ASSERT_TRUE(dict_remove(&d, "a", 1));
    ASSERT_TRUE(dict_remove(&d, "bc", 2));
    EXPECT_EQ(dict_count(&d), 0);
    EXPECT_EQ(dict_find(&d, "a", 1), nullptr);
    EXPECT_FALSE(dict_contains(&d, "bc", 2));
    EXPECT_FALSE(dict_remove(&d, "a", 1));
    ASSERT_TRUE(dict_insert(&d, "bc", 2, &one));
    EXPECT_EQ(dict_find(&d, "bc", 2), &one);
    EXPECT_TRUE(dict_contains(&d, "bc", 2));
    EXPECT_EQ(dict_find(&d, "a", 1), nullptr);
}

TEST_F(HashTables, DictInsertAbsentStoresOnlyNewKeysInDictInsertsSlots)
{
    string_dict *dict = dict_new(&pool);
    ASSERT_NE(nullptr, dict);
    char a[] = "ab";
    char b[] = "ab";
    int one = 1, two = 2;
    ASSERT_EQ(1, dict_insert_absent(dict, a, 2, &one));
    // Returns 1 for a present key as well, so the result tells that the key is in the table, not
    // that this value was stored.
    ASSERT_EQ(1, dict_insert_absent(dict, b, 2, &two));
    EXPECT_EQ(1, dict_count(dict));
    EXPECT_EQ(&one, dict_find(dict, b, 2)) << "a present key keeps its first value";

    int32_t used = dict->used;
    ASSERT_EQ(1, dict_remove(dict, "ab", 2));
    ASSERT_EQ(1, dict_insert_absent(dict, b, 2, &two));
    EXPECT_EQ(used, dict->used) << "a removed key's tombstone is reused";
    EXPECT_EQ(&two, dict_find(dict, "ab", 2));

    // Keys that share slots (the 32-slot table takes the hash's low five
    // bits) with repeats, a removal and growth at the twentieth key: the
    // same sequence through dict_insert, skipping present keys, must leave
    // every slot as it is here.
    string_dict lone, reference;
    ASSERT_EQ(1, dict_init(&lone, &pool));
    ASSERT_EQ(1, dict_init(&reference, &pool));
    std::vector<std::string> keys;
    // The names repeat from i = 23 on, so k0 to k6 come twice. k3 is removed after i = 10 and
    // returns at i = 26, which leaves 23 live keys at the end.
    for (int i = 0; i < 30; ++i)
        keys.push_back("k" + std::to_string(i % 23));
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string &k = keys[i];
        ASSERT_EQ(1, dict_insert_absent(&lone, k.data(), (int32_t)k.size(), &keys[i]));
        // dict_insert would replace the value of a present key, so the reference skips such keys
        // to match dict_insert_absent.
        if (!dict_contains(&reference, k.data(), (int32_t)k.size()))
            ASSERT_EQ(1, dict_insert(&reference, k.data(), (int32_t)k.size(), &keys[i]));
        if (i == 10) {
            ASSERT_EQ(1, dict_remove(&lone, "k3", 2));
            ASSERT_EQ(1, dict_remove(&reference, "k3", 2));
        }
    }
    EXPECT_EQ(63u, lone.mask);
    ASSERT_EQ(reference.mask, lone.mask);
    EXPECT_EQ(reference.used, lone.used);
    EXPECT_EQ(23, dict_count(&lone));
    // mask is the last slot index, hence the inclusive bound. Keys are compared as addresses, so
    // for a repeated name both tables must hold the same one of the two strings.
    for (uint32_t i = 0; i <= lone.mask; ++i) {
        EXPECT_EQ(reference.slots[i].key, lone.slots[i].key) << "slot " << i;
        EXPECT_EQ(reference.slots[i].value, lone.slots[i].value) << "slot " << i;
    }
}

TEST_F(HashTables, DictFailedGrowthKeepsEntryInOldTable)
{
    mem_pool small;
    ASSERT_EQ(1, pool_init(&small, 1024, &root));
    string_dict dict;
    ASSERT_EQ(1, dict_init(&dict, &small));
    std::vector<std::string> keys;
    for (int i = 0; i < 40; ++i)
        keys.push_back("k" + std::to_string(i));
    for (int i = 0; i < 19; ++i)
        ASSERT_EQ(1, dict_insert(&dict, keys[i].data(), (int32_t)keys[i].size(), nullptr));
    // The small pool has no room left for 64 slots, so the growth must ask the heap, which refuses
    // from here on.
    TestHeap::failNow();
    // Returns 0 although the key was stored: only the growth failed, and the entry stays in the
    // old table. Callers must not read 0 as proof that the key is absent.
    EXPECT_EQ(0, dict_insert(&dict, keys[19].data(), (int32_t)keys[19].size(), &keys[19]));
    EXPECT_EQ(31u, dict.mask);
    EXPECT_EQ(&keys[19], dict_find(&dict, keys[19].data(), (int32_t)keys[19].size()));
    // Filling the old table entirely never crashes: the surplus is refused.
    for (int i = 20; i < 40; ++i)
        dict_insert(&dict, keys[i].data(), (int32_t)keys[i].size(), nullptr);
    // Twenty keys were in; keys 20 to 31 take the 12 slots left, and the other 8 find no place.
    EXPECT_EQ(32, dict_count(&dict));
    pool_release(&small);
}

uint64_t collide_hash(const void *)
{
    return 7; // every key collides
}

int32_t int_equal(const void *a, const void *b)
{
    // Compares the numbers pointed to, so a probe variable at another address matches a stored
    // key.
    return *(const int *)a == *(const int *)b;
}

// A dictionary or keyed map takes no memory until its first insert, which
// takes exactly the 32 starting slots from the table category; every
// question to a table still empty is answered without them.
TEST_F(HashTables, TablesTakeTheirSlotsAtTheFirstInsert)
{
    // Points at the live counters, so later reads see each change, while table and general keep
    // the numbers from before the two tables were set up.
    const uint64_t *bytes = root.bytes_by_category;
    const uint64_t table = bytes[MEM_CATEGORY_TABLE], general = bytes[MEM_CATEGORY_GENERAL];
    string_dict dict;
    keyed_map map;
    ASSERT_EQ(1, dict_init(&dict, &pool));
    ASSERT_EQ(1, keyed_map_init(&map, &pool, int_equal, collide_hash));
    EXPECT_EQ(table, bytes[MEM_CATEGORY_TABLE]);
    // mask already names 32 slots although none exist yet, so it must not be taken as proof of a
    // slot array.
    EXPECT_EQ(31u, dict.mask);
    EXPECT_EQ(31u, map.mask);
    static int key = 5, other = 6;
    EXPECT_EQ(nullptr, dict_find(&dict, "a", 1));
    EXPECT_EQ(0, dict_contains(&dict, "a", 1));
    EXPECT_EQ(0, dict_remove(&dict, "a", 1));
    dict_clear(&dict);
    dict_iter it;
    dict_iter_init(&it, &dict);
    void *value = &key;
    EXPECT_EQ(nullptr, dict_iter_next(&it, &value).text);
    EXPECT_EQ(nullptr, value);
    EXPECT_EQ(nullptr, keyed_map_find(&map, &key));
    EXPECT_EQ(0, keyed_map_contains(&map, &key));
    EXPECT_EQ(0, keyed_map_remove(&map, &key));
    keyed_map_clear(&map);
    EXPECT_EQ(table, bytes[MEM_CATEGORY_TABLE]);

    ASSERT_EQ(1, dict_insert(&dict, "a", 1, &key));
    EXPECT_EQ(table + 32 * sizeof(dict_slot), bytes[MEM_CATEGORY_TABLE]);
    ASSERT_EQ(1, keyed_map_insert(&map, &key, &other));
    EXPECT_EQ(table + 32 * sizeof(dict_slot) + 32 * sizeof(keyed_map_slot), bytes[MEM_CATEGORY_TABLE]);
    EXPECT_EQ(general, bytes[MEM_CATEGORY_GENERAL]);
    EXPECT_EQ(&key, dict_find(&dict, "a", 1));
    EXPECT_EQ(&other, keyed_map_find(&map, &key));
    EXPECT_EQ(1, dict.used);
    EXPECT_EQ(1, map.used);
}

TEST_F(HashTables, FailedFirstInsertStoresNothing)
{
    mem_pool small;
    ASSERT_EQ(1, pool_init(&small, 256, &root));
    string_dict dict;
    keyed_map map;
    ASSERT_EQ(1, dict_init(&dict, &small));
    ASSERT_EQ(1, keyed_map_init(&map, &small, int_equal, collide_hash));
    // Neither table has slots yet, and the small pool cannot supply 32 of them, so each first
    // insert has to go to the heap and fails there.
    TestHeap::failNow();
    static int key = 5;
    EXPECT_EQ(0, dict_insert(&dict, "a", 1, &key));
    EXPECT_EQ(0, dict_insert_absent(&dict, "a", 1, &key));
    EXPECT_EQ(0, keyed_map_insert(&map, &key, &key));
    EXPECT_EQ(1, root.failed);
    // Unlike after a failed growth, there is no old table to hold the key, so 0 here does mean
    // that nothing was stored.
    EXPECT_EQ(0, dict_count(&dict));
    EXPECT_EQ(nullptr, dict_find(&dict, "a", 1));
    EXPECT_EQ(0, keyed_map_count(&map));
    EXPECT_EQ(nullptr, keyed_map_find(&map, &key));
    pool_release(&small);
}

TEST_F(HashTables, KeyedMapUsesCallbacksThroughCollisions)
{
    keyed_map map;
    ASSERT_EQ(1, keyed_map_init(&map, &pool, int_equal, collide_hash));
    static int keys[30];
    for (int i = 0; i < 30; ++i) {
        keys[i] = i * 3;
        ASSERT_EQ(1, keyed_map_insert(&map, &keys[i], &keys[i]));
    }
    EXPECT_EQ(63u, map.mask);
    // 27 is stored as keys[9]. As all keys hash to 7, finding it means walking the chain and
    // asking int_equal at the filled slots.
    int probe = 27;
    EXPECT_EQ(&keys[9], keyed_map_find(&map, &probe));
    EXPECT_EQ(1, keyed_map_remove(&map, &probe));
    EXPECT_EQ(nullptr, keyed_map_find(&map, &probe));
    probe = 28;
    EXPECT_EQ(nullptr, keyed_map_find(&map, &probe));
    EXPECT_EQ(29, keyed_map_count(&map));
    probe = 3;
    EXPECT_TRUE(keyed_map_contains(&map, &probe));
    keyed_map_clear(&map);
    EXPECT_EQ(0, keyed_map_count(&map));
    EXPECT_FALSE(keyed_map_contains(&map, &probe));
}

// The two tables differ in where a grown slot array comes from: the
// dictionary's from the table category, the keyed map's from the general one.
TEST_F(HashTables, GrownSlotArraysComeFromTheirCategories)
{
    static int keys[20];
    for (int i = 0; i < 20; ++i)
        keys[i] = i;
    const uint64_t *bytes = root.bytes_by_category;

    string_dict dict;
    ASSERT_EQ(1, dict_init(&dict, &pool));
    // Keys are the four raw bytes of each int, zero bytes included, as the length is explicit.
    // Nineteen stop one short of growth, so the counters read next isolate the new slot array.
    for (int i = 0; i < 19; ++i)
        ASSERT_EQ(1, dict_insert(&dict, (const char *)&keys[i], 4, nullptr));
    uint64_t general = bytes[MEM_CATEGORY_GENERAL], table = bytes[MEM_CATEGORY_TABLE];
    ASSERT_EQ(1, dict_insert(&dict, (const char *)&keys[19], 4, nullptr));
    ASSERT_EQ(63u, dict.mask);
    EXPECT_EQ(general, bytes[MEM_CATEGORY_GENERAL]);
    // The full 64 slots are added; the 32 old ones are not taken off the count.
    EXPECT_EQ(table + 64 * sizeof(dict_slot), bytes[MEM_CATEGORY_TABLE]);

    keyed_map map;
    ASSERT_EQ(1, keyed_map_init(&map, &pool, int_equal, collide_hash));
    for (int i = 0; i < 19; ++i)
        ASSERT_EQ(1, keyed_map_insert(&map, &keys[i], nullptr));
    // Read again, because the map's first 32 slots have meanwhile been charged to the table
    // category.
    general = bytes[MEM_CATEGORY_GENERAL];
    table = bytes[MEM_CATEGORY_TABLE];
    ASSERT_EQ(1, keyed_map_insert(&map, &keys[19], nullptr));
    ASSERT_EQ(63u, map.mask);
    EXPECT_EQ(general + 64 * sizeof(keyed_map_slot), bytes[MEM_CATEGORY_GENERAL]);
    EXPECT_EQ(table, bytes[MEM_CATEGORY_TABLE]);
}

std::vector<const void *> keysInOrder(const ptr_map &map)
{
    std::vector<const void *> out;
    ptr_map_iter it;
    ptr_map_iter_init(&it, &map);
    while (const void *k = ptr_map_iter_next(&it, nullptr))
        out.push_back(k);
    return out;
}

TEST_F(HashTables, PtrMapGrowthPointsAndInsertionOrder)
{
    ptr_map map;
    ptr_map_init(&map, &pool, ptr_map_pool_alloc, nullptr);
    static char items[200];
    std::vector<const void *> expected;

    // A single key is held in the map itself; the second one moves both into a table of 32 slots.
    ASSERT_EQ(1, ptr_map_insert(&map, &items[0], &items[100]));
    EXPECT_EQ(1, map.inline_mode);
    EXPECT_EQ(nullptr, map.table) << "one key needs no table";
    ASSERT_EQ(1, ptr_map_insert(&map, &items[1], &items[101]));
    EXPECT_EQ(0, map.inline_mode);
    EXPECT_EQ(31u, map.mask);
    // Growth waits until more than half the slots would be used: 16 keys fit in 32 slots, and the
    // next doubles them. The dictionary fills to 62.5 % instead.
    for (int i = 2; i < 16; ++i)
        ASSERT_EQ(1, ptr_map_insert(&map, &items[i], &items[100 + i]));
    EXPECT_EQ(31u, map.mask);
    ASSERT_EQ(1, ptr_map_insert(&map, &items[16], &items[116]));
    EXPECT_EQ(63u, map.mask) << "the 17th key doubles the table";
    for (int i = 0; i < 17; ++i)
        expected.push_back(&items[i]);
    EXPECT_EQ(expected, keysInOrder(map));

    // Remove a few (tombstones), re-insert one existing key, grow again.
    ASSERT_EQ(1, ptr_map_remove(&map, &items[3]));
    ASSERT_EQ(1, ptr_map_remove(&map, &items[0]));
    ASSERT_EQ(1, ptr_map_remove(&map, &items[16]));
    EXPECT_EQ(0, ptr_map_remove(&map, &items[16]));
    // The removed keys are one from the middle, the oldest and the newest, so the order links are
    // tested in all three positions.
    expected.erase(std::remove(expected.begin(), expected.end(), (const void *)&items[3]), expected.end());
    expected.erase(expected.begin());
    expected.pop_back();
    ASSERT_EQ(1, ptr_map_insert(&map, &items[5], &items[150]));
    // 14 keys remain and 40 come in: 54 is over half of 64, so the table grows to 128. The
    // re-inserted items[5] keeps its old place, so expected gains nothing for it.
    for (int i = 20; i < 60; ++i) {
        ASSERT_EQ(1, ptr_map_insert(&map, &items[i], &items[100 + i]));
        expected.push_back(&items[i]);
    }
    EXPECT_EQ(127u, map.mask);
    EXPECT_EQ(expected, keysInOrder(map));
    EXPECT_EQ(expected.size(), map.live);

    void *value = &items[0];
    EXPECT_EQ(1, ptr_map_find(&map, &items[5], &value));
    EXPECT_EQ(&items[150], value) << "re-insertion replaces the value in place";
    EXPECT_EQ(0, ptr_map_find(&map, &items[3], &value));
    EXPECT_EQ(nullptr, value);

    // Reverse iteration gives the newest first.
    std::vector<const void *> reversed;
    ptr_map_iter it;
    ptr_map_iter_init_reverse(&it, &map);
    while (const void *k = ptr_map_iter_prev(&it, nullptr))
        reversed.push_back(k);
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(expected, reversed);
}

// Keys land where the multiplicative hash puts them, and a collision
// walks by the odd stride taken from the key's bits above 6. Keys are
// never dereferenced, so plain addresses serve.
TEST_F(HashTables, PtrMapPlacesKeysByHashAndStride)
{
    const uint32_t L = 5, mask = 31;
    // Bits 27 to 31 of the product pick the slot. For 0x10000 the product is 0x9e406cb50000, which
    // gives slot 13.
    auto start = [&](uintptr_t k) { return (uint32_t)((((uint64_t)k * 0x9e406cb5ull) >> (32 - L)) & mask); };
    auto step = [&](uintptr_t k) {
        uint32_t s = (uint32_t)((k >> 6) & mask);
        // Even strides are made odd, 2 becoming 3, because an odd stride in a power-of-two table
        // visits every slot before it repeats.
        return (s & 1) ? s : (s + 1) & mask;
    };
    // Two keys with one start slot, found by walking aligned addresses.
    uintptr_t a = 0x10000, b = 0;
    for (uintptr_t k = a + 64; k < a + 64 * 4096 && !b; k += 64)
        if (start(k) == start(a) && step(k) != 0)
            b = k;
    ASSERT_NE(0u, b);
    // A lone first key would sit in the map itself, so this extra key goes in first and the table
    // exists once a follows. It must not occupy either slot that the checks below expect for a and
    // b.
    uintptr_t filler = 0x7000040;
    ASSERT_NE(start(filler), start(a));
    ASSERT_NE(start(filler), (start(a) + step(b)) & mask);

    ptr_map map;
    ptr_map_init(&map, &pool, ptr_map_pool_alloc, nullptr);
    ASSERT_EQ(1, ptr_map_insert(&map, (void *)filler, nullptr));
    ASSERT_EQ(1, ptr_map_insert(&map, (void *)a, nullptr));
    ASSERT_EQ(1, ptr_map_insert(&map, (void *)b, nullptr));
    ASSERT_EQ(mask, map.mask);
    EXPECT_EQ((const void *)filler, map.table[start(filler)].key);
    EXPECT_EQ((const void *)a, map.table[start(a)].key);
    EXPECT_EQ((const void *)b, map.table[(start(a) + step(b)) & mask].key);
    // The slot keeps no hash: the map computes it from the key and its size.
    EXPECT_EQ(((uint64_t)b * 0x9e406cb5ull) >> (32 - L), ptr_map_hash(&map, (void *)b));
    EXPECT_TRUE(ptr_map_contains(&map, (void *)b));

    // A removed key leaves a tombstone that the next colliding key takes.
    ASSERT_EQ(1, ptr_map_remove(&map, (void *)a));
    EXPECT_EQ((const void *)HASH_TOMBSTONE, map.table[start(a)].key);
    EXPECT_TRUE(ptr_map_contains(&map, (void *)b)) << "found past the tombstone";
    ASSERT_EQ(1, ptr_map_insert(&map, (void *)a, nullptr));
    EXPECT_EQ((const void *)a, map.table[start(a)].key);
    EXPECT_EQ(3u, map.used);
}

TEST_F(HashTables, PtrMapRemovingDuringIterationIsSafe)
{
    ptr_map map;
    ptr_map_init(&map, &pool, ptr_map_pool_alloc, nullptr);
    static char items[10];
    for (char &c : items)
        ASSERT_EQ(1, ptr_map_insert(&map, &c, nullptr));
    ptr_map_iter it;
    ptr_map_iter_init(&it, &map);
    int visited = 0;
    while (const void *k = ptr_map_iter_next(&it, nullptr)) {
        ++visited;
        // The key just returned is the one removed, so the walk must find its next key although
        // the current entry is gone.
        ASSERT_EQ(1, ptr_map_remove(&map, k));
    }
    EXPECT_EQ(10, visited);
    EXPECT_EQ(0, map.live);
    ptr_map_clear(&map);
    EXPECT_TRUE(keysInOrder(map).empty());
}

// Whatever the clear zeroes (all slots, or only the live ones of a sparse
// table), the table must end as a fresh one: no key, tombstone or order
// link left for a later probe or walk to find.
TEST_F(HashTables, PtrMapClearLeavesEveryGrownSlotEmpty)
{
    ptr_map map;
    ptr_map_init(&map, &pool, ptr_map_pool_alloc, nullptr);
    static char items[3000];
    // Looks at raw bytes and not through the map's functions, so a leftover value or link in an
    // empty slot shows as well.
    auto tableIsZero = [&map] {
        const unsigned char *bytes = (const unsigned char *)map.table;
        size_t n = ((size_t)map.mask + 1) * sizeof(ptr_map_entry);
        return std::all_of(bytes, bytes + n, [](unsigned char b) { return b == 0; });
    };
    struct Case {
        const char *what;
        int fill;
        int removed;
    } cases[] = {
        {"dense", 3000, 0}, {"sparse", 40, 0}, {"sparse with tombstones", 40, 7}, {"sparse, all removed", 40, 40}};
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(1, ptr_map_insert(&map, &items[i], nullptr));
    // 3000 keys need 8192 slots, as 4096 would be more than half full; 40 keys in such a table
    // make the sparse cases.
    const uint32_t grown = map.mask;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ptr_map_clear(&map);
        // 37 shares no factor with 3000, so the formula gives distinct items, scattered rather
        // than neighbouring. The removal loop repeats it and so meets only keys that are present.
        for (int i = 0; i < c.fill; ++i)
            ASSERT_EQ(1, ptr_map_insert(&map, &items[(i * 37) % 3000], &items[i]));
        for (int i = 0; i < c.removed; ++i)
            ASSERT_EQ(1, ptr_map_remove(&map, &items[(i * 37) % 3000]));
        ptr_map_clear(&map);
        EXPECT_EQ(grown, map.mask);
        EXPECT_EQ(0u, map.live);
        EXPECT_EQ(0u, map.used);
        EXPECT_TRUE(tableIsZero());
        EXPECT_TRUE(keysInOrder(map).empty());
        EXPECT_FALSE(ptr_map_contains(&map, &items[0]));
        ASSERT_EQ(1, ptr_map_insert(&map, &items[2], nullptr));
        ASSERT_EQ(1, ptr_map_insert(&map, &items[1], nullptr));
        EXPECT_EQ((std::vector<const void *>{&items[2], &items[1]}), keysInOrder(map));
    }
}

// Global because the release callback is given no test state; a test that counts has to set it to
// 0 first.
int g_released = 0;
void count_release(void *)
{
    ++g_released;
}

void *fail_alloc(void *, uint64_t)
{
    return nullptr;
}

TEST_F(HashTables, PtrMapAllocationFailureStoresNothing)
{
    ptr_map map;
    ptr_map_init(&map, nullptr, fail_alloc, nullptr);
    static char a, b;
    // Works without memory, since a lone key needs no table; the second insert needs one and must
    // leave the first key intact when it fails.
    ASSERT_EQ(1, ptr_map_insert(&map, &a, &b));
    EXPECT_EQ(0, ptr_map_insert(&map, &b, &a));
    EXPECT_EQ(1, map.live);
    EXPECT_TRUE(ptr_map_contains(&map, &a));
    EXPECT_FALSE(ptr_map_contains(&map, &b));
}

TEST_F(HashTables, PtrMapHandsOldTablesToReleaseCallback)
{
    ptr_map map;
    ptr_map_init(&map, &pool, ptr_map_pool_alloc, count_release);
    g_released = 0;
    static char items[40];
    for (char &c : items)
        ASSERT_EQ(1, ptr_map_insert(&map, &c, nullptr));
    // The 17th and the 33rd of the 40 keys double the table, and each time the old one is handed
    // over. The third release is the final table itself.
    EXPECT_EQ(2, g_released) << "32 -> 64 -> 128";
    ptr_map_release_table(&map);
    EXPECT_EQ(3, g_released);
    EXPECT_EQ(0, map.live);
    // The map no longer refers to the released table and serves again.
    EXPECT_FALSE(ptr_map_contains(&map, &items[0]));
    // Two inserts, because the first alone would be held without a table and would not show that a
    // new one is made.
    ASSERT_EQ(1, ptr_map_insert(&map, &items[1], &items[2]));
    ASSERT_EQ(1, ptr_map_insert(&map, &items[3], &items[4]));
    void *value = nullptr;
    EXPECT_EQ(1, ptr_map_find(&map, &items[3], &value));
    EXPECT_EQ(&items[4], value);

    // Without a release callback there is nothing to hand over: a table from
    // the pool stays, and so do its entries.
    ptr_map kept;
    ptr_map_init(&kept, &pool, ptr_map_pool_alloc, nullptr);
    ASSERT_EQ(1, ptr_map_insert(&kept, &items[0], &items[5]));
    ASSERT_EQ(1, ptr_map_insert(&kept, &items[1], &items[6]));
    ptr_map_release_table(&kept);
    EXPECT_EQ(2, kept.live);
    EXPECT_EQ(1, ptr_map_find(&kept, &items[1], &value));
    EXPECT_EQ(&items[6], value);
}

// Past 65,535 keys (the value memo of one long straight-line function
// holds more): every key stays, with its value, in insertion order, and the
// count neither wraps nor stops.
TEST_F(HashTables, PtrMapAndSetHoldMoreThanSixteenBitsOfKeys)
{
    constexpr size_t kKeys = 70000;
    std::vector<char> items(kKeys);
    ptr_map map;
    ptr_map_init(&map, &pool, ptr_map_pool_alloc, nullptr);
    ptr_set *set = ptr_set_new(&pool);
    ASSERT_NE(nullptr, set);
    for (size_t i = 0; i < kKeys; ++i) {
        // Key i gets the address of item 69999 - i as its value, so a mix-up of key and value, or
        // of two slots, shows.
        ASSERT_EQ(1, ptr_map_insert(&map, &items[i], &items[kKeys - 1 - i])) << i;
        ASSERT_EQ(1, ptr_set_insert(set, &items[i])) << i;
    }
    EXPECT_EQ(kKeys, map.live);
    EXPECT_EQ(kKeys, ptr_set_size(set));
    for (size_t i = 0; i < kKeys; i += 997) {
        void *value = nullptr;
        ASSERT_EQ(1, ptr_map_find(&map, &items[i], &value)) << i;
        EXPECT_EQ(&items[kKeys - 1 - i], value) << i;
    }
    EXPECT_EQ(1, ptr_map_find(&map, &items[kKeys - 1], nullptr));
    ptr_map_iter it;
    ptr_map_iter_init(&it, &map);
    size_t next = 0;
    while (const void *key = ptr_map_iter_next(&it, nullptr)) {
        ASSERT_EQ(&items[next], key) << next;
        ++next;
    }
    EXPECT_EQ(kKeys, next);
    // The keys on both sides of the 16-bit limit are told apart: one goes, its neighbour stays.
    ASSERT_EQ(1, ptr_set_remove(set, &items[65535]));
    EXPECT_EQ(kKeys - 1, ptr_set_size(set));
    EXPECT_FALSE(ptr_set_contains(set, &items[65535]));
    EXPECT_TRUE(ptr_set_contains(set, &items[65536]));
}

TEST_F(HashTables, PtrSetOperations)
{
    ptr_set *a = ptr_set_new(&pool);
    ptr_set *b = ptr_set_new(&pool);
    ASSERT_TRUE(a && b);
    static char items[8];
    EXPECT_EQ(1, ptr_set_is_subset(a, b)) << "empty set";
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(1, ptr_set_insert(a, &items[i]));
    // Filled downwards, so b's order differs from a's and the equality check further down has to
    // ignore order.
    for (int i = 7; i >= 0; --i)
        ASSERT_EQ(1, ptr_set_insert(b, &items[i]));
    EXPECT_EQ(1, ptr_set_is_subset(a, b));
    EXPECT_EQ(0, ptr_set_is_subset(b, a));
    EXPECT_EQ(0, ptr_set_equal(a, b));
    ASSERT_EQ(1, ptr_set_insert_all(a, b));
    EXPECT_EQ(8, ptr_set_size(a));
    EXPECT_EQ(1, ptr_set_equal(a, b));
    // Order: a's own three, then b's in b's insertion order.
    std::vector<const void *> order;
    ptr_set_iter it;
    ptr_set_iter_init(&it, a);
    while (const void *p = ptr_set_iter_next(&it))
        order.push_back(p);
    // b yields 7, 6, 5, 4, 3, 2, 1, 0; the last three are already in a, keep their places there
    // and are not added again.
    std::vector<const void *> expected = {&items[0], &items[1], &items[2], &items[7],
                                          &items[6], &items[5], &items[4], &items[3]};
    EXPECT_EQ(expected, order);
    ptr_set_remove_all(a, b);
    EXPECT_EQ(0, ptr_set_size(a));
}

} // namespace
