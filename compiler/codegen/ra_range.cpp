// Live range records: lane masks of values and the range summary of its events.
#include "codegen/ra_range.h"

#include <cstring>

#include "support/mem_pool.h"
#include "codegen/cg_instr.h"
#include "codegen/cg_ir.h"
#include "ir/ir.h"
#include "ir/ir_type.h"

namespace {

// A value's register lives in its annotation; numbers above 63 name fixed
// hardware registers, which keep their fixed bit.
enum { HIGHEST_WORK_REGISTER = 63 };

void summarise(live_range *r)
{
    r->ever_live = 0;
    r->written = 0;
    r->marks &= (uint8_t)~(RANGE_EXCLUSIVE | RANGE_FIXED_REGISTER);
    r->size_classes = (uint8_t)((r->size_classes & (RANGE_F3_SPECIAL | RANGE_REMATERIALISED)) |
                                (1u << ir_type_size_class(r->value->type)));
    r->first_position = r->events ? r->events->position : 0;
    for (const live_event *e = r->events; e; e = e->next) {
        r->ever_live |= e->live;
        if (e->kind == LIVE_DEF)
            r->written |= e->mask;
        if (e->exclusive)
            r->marks |= RANGE_EXCLUSIVE;
        if (e->fixed)
            r->marks |= RANGE_FIXED_REGISTER;
        r->size_classes |= (uint8_t)e->size_classes;
    }
}

} // namespace

uint16_t ra_widen_lane_bits(uint32_t bits, uint32_t size_class)
{
    uint32_t w = 1u << (size_class & 3), out = 0;
    for (uint32_t i = 0; i < 16 / w; ++i)
        if (bits & (1u << i))
            out |= ((1u << w) - 1) << (i * w);
    return (uint16_t)out;
}

uint16_t ra_lane_bytes(uint32_t lanes, uint32_t size_class)
{
    uint32_t bits = lanes >= 16 ? 0xFFFFu : (1u << lanes) - 1;
    return ra_widen_lane_bits(bits, size_class);
}

live_event *ra_event_new(mem_pool *pool, uint32_t kind, int32_t position, uint16_t mask)
{
    live_event *e = (live_event *)pool_alloc(pool, sizeof(live_event));
    if (!e)
        return nullptr;
    memset(e, 0, sizeof *e);
    e->kind = kind;
    e->position = position;
    e->mask = mask;
    return e;
}

live_range *ra_range_new(range_table *table, ir_node *value, live_event *events)
{
    node_annot *a = node_annot_of(value);
    if (!a)
        return nullptr;
    live_range *r = (live_range *)pool_alloc(table->pool, sizeof(live_range));
    if (!r)
        return nullptr;
    memset(r, 0, sizeof(*r));
    r->value = value;
    r->events = events;
    summarise(r);
    uint32_t reg = (a->flags & ANNOT_REGISTER_MASK) >> ANNOT_REGISTER_SHIFT;
    if (reg <= HIGHEST_WORK_REGISTER)
        a->flags &= (uint16_t)~ANNOT_FIXED_REGISTER;
    return r;
}

namespace {

// The first n events of *list sorted by decreasing position, equal positions
// in their order (an event goes after every event of a larger or equal
// position); *list moves past them. A merge sort: a value read by every
// operation of a long shader has thousands of events, mostly in order
// already, which an insertion sort walks once per event.
live_event *sort_events(live_event **list, uint32_t n)
{
    if (n == 1) {
        live_event *e = *list;
        *list = e->next;
        e->next = nullptr;
        return e;
    }
    live_event *a = sort_events(list, n / 2), *b = sort_events(list, n - n / 2);
    live_event *head = nullptr, **tail = &head;
    while (a && b) {
        live_event **from = b->position > a->position ? &b : &a;
        *tail = *from;
        tail = &(*from)->next;
        *from = (*from)->next;
    }
    *tail = a ? a : b;
    return head;
}

} // namespace

int32_t ra_range_recompute(live_range *r)
{
    uint32_t count = 0;
    bool ordered = true;
    for (const live_event *e = r->events; e; e = e->next) {
        ++count;
        ordered = ordered && (!e->next || e->next->position <= e->position);
    }
    live_event *rest = r->events;
    live_event *sorted = ordered || !count ? r->events : sort_events(&rest, count);
    r->events = sorted;
    // Live masks from the last event backwards: walk the list reversed in
    // place, then restore it.
    live_event *reversed = nullptr;
    for (live_event *e = sorted; e;) {
        live_event *next = e->next;
        e->next = reversed;
        reversed = e;
        e = next;
    }
    uint16_t after = 0;
    live_event *restored = nullptr;
    for (live_event *e = reversed; e;) {
        live_event *next = e->next;
        if (e->kind == LIVE_USE || e->kind == LIVE_THROUGH)
            e->live = (uint16_t)(e->mask | after);
        else
            e->live = (uint16_t)(after & ~e->mask);
        after = e->live;
        e->next = restored;
        restored = e;
        e = next;
    }
    r->events = restored;
    summarise(r);
    return r->first_position;
}
