// Binary max-heap of (priority, item) entries in which every item is queued
// at most once: a ptr_map keeps each item's heap position, so re-queueing
// moves an item and any item can be removed from the middle.
#pragma once

#include <cstdint>

#include "support/hash_table.h"

struct mem_pool;

struct pqueue_entry {
    int32_t priority;
    void *item;
};

struct pqueue {
    mem_pool *pool;
    uint32_t count;
    uint32_t capacity;
    pqueue_entry *entries;  // entry 0 is the top; children of i are 2i+1, 2i+2
    ptr_map positions;      // item -> heap index
};

int32_t pqueue_init(pqueue *queue, mem_pool *pool);
int32_t pqueue_push(pqueue *queue, int32_t priority, void *item);
void *pqueue_pop(pqueue *queue);
void *pqueue_top(const pqueue *queue);
uint32_t pqueue_size(const pqueue *queue);
void *pqueue_remove(pqueue *queue, void *item);
int32_t pqueue_contains(const pqueue *queue, const void *item);
int32_t pqueue_priority_of(const pqueue *queue, const void *item);
int32_t pqueue_note_position(pqueue *queue, uint32_t index);
int32_t pqueue_swap(pqueue *queue, uint32_t i, uint32_t j);
void *pqueue_remove_at(pqueue *queue, uint32_t index);
