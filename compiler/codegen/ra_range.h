// Live ranges of register allocation: per value, its events along the
// scheduled function (position = word index x 10 + step, larger is earlier).
#pragma once

#include <cstdint>

struct ir_node;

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
