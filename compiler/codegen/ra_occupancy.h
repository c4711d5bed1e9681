// Register occupancy along the function and the register picker: which
// byte lanes of each register are busy where, and a register and lane
// placement in which a live range fits, sharing registers where lanes allow.
#pragma once

#include <cstdint>

#include "codegen/cg_ir.h"
#include "codegen/ra_range.h"

struct mem_pool;
struct ir_cfg;

enum { PLACEMENTS_32 = 24, PLACEMENTS_16 = 48, LANE_MAP_UNUSED = 255 };

struct timeline_node {
    timeline_node *next;
    int32_t position;
    uint16_t masks[1];          // one per tracked register
};

struct occupancy_timeline {
    mem_pool *pool;
    int32_t count;
    int32_t touched;
    timeline_node *first;
    timeline_node **buckets;
    uint64_t *bucket_bits;      // bit b: buckets[b] is set
    uint32_t bucket_count;
    ir_cfg *cfg;
    cg_word_positions words;
    uint32_t feature20;
    uint32_t feature3;
    uint32_t feature0;
};

// The group register group k of a value goes to under placement r (0-23).
extern const uint8_t placement_groups[PLACEMENTS_32][4];

// Placement sets (bit r for placement r) in which the groups of `value`
// avoid the groups of `busy` (4-bit group masks); the aligned form keeps a
// two-group value on one 64-bit half.
uint32_t fit_free(uint32_t value, uint32_t busy);
uint32_t fit_aligned(uint32_t value, uint32_t busy);
// The same over 16-bit lanes (8-bit lane masks), 48 placements.
uint64_t fit_lanes16(uint32_t value8, uint32_t busy8, bool aligned);

int32_t port_slot(uint32_t port_class, int32_t reg, int32_t *second, uint32_t feature20);
int32_t candidate_register(uint32_t index, uint32_t count, bool scan_order);

// Creates the timeline for `count` registers; `hw_id` gives the hardware
// switches. Null when memory runs out or the cfg has no words.
occupancy_timeline *timeline_create(mem_pool *pool, uint32_t hw_id, ir_cfg *cfg, int32_t count, int32_t last_position);
int32_t timeline_reset(occupancy_timeline *t);
timeline_node *timeline_insert(occupancy_timeline *t, timeline_node *link, int32_t position);
timeline_node *timeline_split(occupancy_timeline *t, timeline_node *node, int32_t position);
int32_t timeline_mark(occupancy_timeline *t, const live_range *range, int32_t reg, const uint8_t lane_map[16]);
void timeline_release(occupancy_timeline *t, const live_range *range);
int32_t timeline_is_free(occupancy_timeline *t, const live_range *range, int32_t reg, const uint8_t lane_map[16],
                         int32_t *free_out);
int32_t pick_register(occupancy_timeline *t, const live_range *range, uint8_t lane_map[16], bool scan_order);
bool fixed_lanes_fit(const live_range *range, const uint8_t lane_map[16], uint32_t size_class);
