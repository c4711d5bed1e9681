// Intrusive singly linked lists: a node begins with its next pointer and
// carries its payload after it; a list is the pointer to its first node.
#pragma once

#include <cstdint>

struct mem_pool;

struct list_node {
    list_node *next;
};

// Node carrying one pointer, the most common payload.
struct list_ptr_node {
    list_node link;
    void *item;
};

typedef int32_t (*list_compare_fn)(const list_node *a, const list_node *b);

list_node *list_node_new(mem_pool *pool, uint64_t node_size);
list_node *list_push_front(list_node **head, list_node *node);
void list_append(list_node **head, list_node *node);
void list_remove_next(list_node *node);
uint32_t list_length(const list_node *head);
list_node *list_reverse(list_node *head);
list_node **list_find_link(list_node **head, const list_node *node);
list_node *list_sort(list_node *head, list_compare_fn compare);
list_node *list_merge_sort_run(list_node *first, uint32_t n, list_node **rest, list_compare_fn compare);
