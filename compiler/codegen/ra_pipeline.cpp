// Pipeline-register pre-assignment. A value is a candidate when its whole
// range lies inside one arithmetic word: positions are word index x 10 +
// step, and every event must share the word and lie at steps 1-8.
#include "codegen/ra_pipeline.h"

#include <cstring>

#include "support/hash_table.h"
#include "support/swizzle.h"
#include "codegen/cg_instr.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_lanes.h"
#include "codegen/ra_range.h"
#include "ir/ir.h"
#include "ir/ir_type.h"

namespace {

enum { PIPE_FLAG_24 = 1, PIPE_FLAG_25 = 2 };

uint32_t annot_register(const node_annot *a)
{
    return (a->flags & ANNOT_REGISTER_MASK) >> ANNOT_REGISTER_SHIFT;
}

// The word all of r's events lie in, or -1; *def_step the step of its
// first definition.
int32_t single_word(const live_range *r, int32_t *def_step)
{
    int32_t word = -1;
    for (const live_event *e = r->events; e; e = e->next)
        if (e->kind == LIVE_USE) {
            word = e->position / 10;
            break;
        }
    if (word < 0 && r->events)
        word = r->events->position / 10;
    *def_step = -1;
    for (const live_event *e = r->events; e; e = e->next) {
        int32_t step = e->position % 10;
        if (e->position / 10 != word || step < 1 || step > 8)
            return -1;
        if (e->kind != LIVE_DEF && e->kind != LIVE_USE)
            return -1;
        if (e->kind == LIVE_DEF && *def_step < 0)
            *def_step = step;
    }
    return *def_step < 0 ? -1 : word;
}

void give(node_annot *a, const live_range *r, uint32_t reg)
{
    a->flags = (uint16_t)((a->flags & ~ANNOT_REGISTER_MASK) | ANNOT_FIXED_REGISTER | (reg << ANNOT_REGISTER_SHIFT));
    uint32_t lanes = lane_mask_resize(r->ever_live, 0, ir_type_size_class(r->value->type));
    swizzle_mask map;
    swizzle_from_lane_bits(&map, lanes);
    memcpy(a->lane_map, map.lanes, sizeof a->lane_map);
}

} // namespace

int32_t is_pipeline_register(int32_t reg)
{
    return reg == REG_PIPELINE_0 || reg == REG_PIPELINE_1;
}

int32_t value_has_pipeline_register(const node_annot *annot)
{
    return annot && (annot->flags & ANNOT_FIXED_REGISTER) && is_pipeline_register((int32_t)annot_register(annot));
}

int32_t assign_pipeline_registers(mem_pool *pool, range_table *table, ir_cfg *cfg, uint32_t branch_feeders)
{
    for (live_range *r = table->ranges; r; r = r->next) {
        if (r->marks & RANGE_FIXED_REGISTER)
            continue;
        node_annot *a = node_annot_of(r->value);
        int32_t def_step = -1;
        int32_t index = a ? single_word(r, &def_step) : -1;
        if (index < 0)
            continue;
        instruction_word *w = cfg_word_by_index(pool, cfg, (uint32_t)index, nullptr);
        if (!w || w->kind != WORD_KIND_ARITH)
            continue;
        if (branch_feeders && (w->slot_branch || (w->slot_mask & UNIT_BRANCH)))
            continue;
        // A result of the word's last stage is read by nothing inside it:
        // register 24 takes it without holding the word's register.
        if (def_step == 1) {
            give(a, r, REG_PIPELINE_0);
        } else if (!(w->pipeline_flags & PIPE_FLAG_24)) {
            w->pipeline_flags |= PIPE_FLAG_24;
            give(a, r, REG_PIPELINE_0);
        } else if (!(w->pipeline_flags & PIPE_FLAG_25)) {
            w->pipeline_flags |= PIPE_FLAG_25;
            give(a, r, REG_PIPELINE_1);
        }
    }
    for (live_range **link = &table->ranges; *link;) {
        live_range *r = *link;
        node_annot *a = node_annot_of(r->value);
        if (!value_has_pipeline_register(a)) {
            link = &r->next;
            continue;
        }
        *link = r->next;
        ptr_map_remove(&table->values, r->value);
        // Its events live in the allocator's pool, which no later phase
        // walks for this value.
        a->events = nullptr;
    }
    return 1;
}
