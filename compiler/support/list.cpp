/*
 * Builds, edits and sorts singly linked lists by relinking nodes in place; no payload is copied
 * and no node is freed. Functions that may change the first node take the address of the head
 * pointer or return the new head. list_sort counts the nodes, then list_merge_sort_run recurses on
 * counts, so halves need not be cut apart first.
 */
#include "support/list.h"

#include "support/mem_pool.h"

list_node *list_node_new(mem_pool *pool, uint64_t node_size)
{
    if (node_size < sizeof(list_node))
        node_size = sizeof(list_node);
    return (list_node *)pool_alloc(pool, node_size);
}

list_node *list_push_front(list_node **head, list_node *node)
{
    list_node *old = *head;
    node->next = old;
    *head = node;
    return old;
}

void list_append(list_node **head, list_node *node)
{
    list_node **link = head;
    while (*link)
        link = &(*link)->next;
    *link = node;
}

// The removed node keeps its own next pointer, and its memory stays with the pool.
void list_remove_next(list_node *node)
{
    if (node && node->next)
        node->next = node->next->next;
}

uint32_t list_length(const list_node *head)
{
    uint32_t n = 0;
    for (; head; head = head->next)
        ++n;
    return n;
}

list_node *list_reverse(list_node *head)
{
    list_node *reversed = nullptr;
    while (head) {
        list_node *next = head->next;
        head->next = reversed;
        reversed = head;
        head = next;
    }
    return reversed;
}

// Returns the pointer that holds the node, so a store through it unlinks or replaces the node even
// at the front. A null node yields the end link, ready for appending; an absent node yields null.
list_node **list_find_link(list_node **head, const list_node *node)
{
    list_node **link = head;
    while (*link) {
        if (*link == node)
            return link;
        link = &(*link)->next;
    }
    return node ? nullptr : link;
}

// Needs at least n nodes from first on. The sorted run ends in null, and *rest receives the first
// node beyond it.
list_node *list_merge_sort_run(list_node *first, uint32_t n, list_node **rest, list_compare_fn compare)
{
    if (n == 0) {
        *rest = first;
        return nullptr;
    }
    if (n == 1) {
        *rest = first->next;
        first->next = nullptr;
        return first;
    }
    if (n == 2) {
        list_node *second = first->next;
        *rest = second->next;
        if (compare(first, second) > 0) {
            second->next = first;
            first->next = nullptr;
            return second;
        }
        second->next = nullptr;
        return first;
    }
    list_node *after_a;
    // Five nodes split into 3 and 2; the first call reports where the second run begins.
    list_node *a = list_merge_sort_run(first, (n + 1) / 2, &after_a, compare);
    list_node *b = list_merge_sort_run(after_a, n / 2, rest, compare);

    // Taking from b only on a strict "greater" keeps equal nodes in order.
    list_node *head = nullptr;
    list_node **tail = &head;
    while (a && b) {
        if (compare(a, b) > 0) {
            *tail = b;
            b = b->next;
        } else {
            *tail = a;
            a = a->next;
        }
        tail = &(*tail)->next;
    }
    *tail = a ? a : b;
    return head;
}

list_node *list_sort(list_node *head, list_compare_fn compare)
{
    uint32_t n = list_length(head);
    if (n == 0)
        return nullptr;
    list_node *rest;
    return list_merge_sort_run(head, n, &rest, compare);
}
