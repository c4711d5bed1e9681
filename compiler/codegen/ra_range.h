// Live ranges of register allocation: per value, its events along the
// scheduled function (position = word index x 10 + step, larger is earlier).
#pragma once

#include <cstdint>

#include "support/hash_table.h"

struct ir_node;
struct ir_cfg;
struct ir_function;
struct ir_target;
struct mem_pool;

enum {
    LIVE_DEF = 1,
    LIVE_USE = 2,
    LIVE_THROUGH = 3,
    LIVE_RESTART = 4
};

struct live_event {
    live_event *next;           // program order: decreasing position
    uint16_t mask;
    uint16_t live;              // byte lanes live just before the event
    uint32_t kind : 4;
    uint32_t exclusive : 1;
    uint32_t fixed_entry : 1;
    uint32_t fixed : 1;
    uint32_t size_classes : 5;
    uint32_t late : 1;
    uint32_t spill_segment_end : 1;
    int32_t position;
    void *reference;
};

enum {
    RANGE_EXCLUSIVE = 1,
    RANGE_ASSIGNED = 2,
    RANGE_OPTIMISTIC = 4,
    RANGE_SPILLED = 8,
    RANGE_SPILL_VALUE = 16,
    RANGE_UNSPILLABLE = 32,
    RANGE_FIXED_REGISTER = 64,
    RANGE_REMATERIALISABLE = 128
};

// Bits of a range's size-class byte above the classes themselves.
enum {
    RANGE_F3_SPECIAL = 0x40,
    RANGE_REMATERIALISED = 0x80
};

struct live_range {
    live_range *next;
    ir_node *value;
    void *vertex;
    int32_t first_position;
    uint16_t ever_live;
    uint16_t written;
    uint8_t marks;
    uint8_t size_classes;       // bit c: element size class c is accessed
    live_event *events;
    float spill_cost;
};

struct range_table {
    mem_pool *caller_pool;
    mem_pool *pool;
    ir_function *function;
    ir_cfg *cfg;
    ir_target *target;
    live_range *ranges;
    ptr_map values;             // IR value to its live_range
    uint32_t may_spill;         // spill code may split the words that end blocks
    void *simplify_scratch;     // graph storage the next simplify on the same pool reuses
};

// Byte lanes of a value of `lanes` elements of size class `size_class`.
uint16_t ra_lane_bytes(uint32_t lanes, uint32_t size_class);
// The same for an n-lane bit mask (an operand's components, a destination's lanes).
uint16_t ra_widen_lane_bits(uint32_t bits, uint32_t size_class);

// A cleared event of `kind` at `position` over the byte lanes `mask`; null
// without memory.
live_event *ra_event_new(mem_pool *pool, uint32_t kind, int32_t position, uint16_t mask);

// A range over `events` (program order); null without memory or when the
// value has no codegen annotation.
live_range *ra_range_new(range_table *table, ir_node *value, live_event *events);
// Sorts the events by decreasing position (stable), recomputes every live
// mask and the range's masks; the first position.
int32_t ra_range_recompute(live_range *range);
