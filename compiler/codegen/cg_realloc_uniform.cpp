// Uniform register reallocation: once every function fits, the uniform
// pieces are moved between slots so that an instruction word reads as few
// uniform registers of one parity as possible, and every operand and
// mapping record follows its piece.
#include <cstring>

#include "support/compiler_options.h"
#include "support/list.h"
#include "support/mem_pool.h"
#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_late.h"
#include "codegen/cg_rmu.h"
#include "ir/ir.h"
#include "ir/ir_target.h"

namespace {

// A group's member list ends at the first null entry, so the array has one entry more than
// GROUP_MAX. Any code that fills it must keep that last null.
enum { GROUP_MAX = 15, ISSUE_UNIFORM_CAP = 8 };

struct rmu_word_group {
    rmu_word_group *next;
    uniform_range *members[GROUP_MAX + 1];
};

// Counts the marked slots of each parity and returns the larger count. Marks 0b1011 are slots 0, 1
// and 3: one even, two odd, so the result is 2. A result of 0 or 1 means that no two marked slots
// share a parity.
uint32_t parity_max(const uint32_t marks)
{
    uint32_t even = 0, odd = 0;
    for (uint32_t s = 0; s < RMU_SLOTS; ++s)
        if (marks & (1u << s))
            ++(s & 1 ? odd : even);
    return even > odd ? even : odd;
}

// A slot outside the register file, such as the -1 of a range without a place, gives no bit. That
// lets callers pass it on unchecked and keeps the shift in range.
uint32_t slot_bit(int32_t slot)
{
    return slot >= 0 && slot < RMU_SLOTS ? 1u << slot : 0;
}

bool group_has(const rmu_word_group *g, const uniform_range *r)
{
    for (uint32_t k = 0; g->members[k]; ++k)
        if (g->members[k] == r)
            return true;
    return false;
}

// Finds the range an operand reads through the operand map. An operand without an entry and a
// range whose slot is -1 look the same to callers: both give null.
uniform_range *operand_range(rmu_state *s, gpu_operand *op)
{
    void *r = nullptr;
    if (!ptr_map_find(&s->operand_ranges, op, &r))
        return nullptr;
    uniform_range *range = (uniform_range *)r;
    return range && range->slot != -1 ? range : nullptr;
}

// Adds a range once, however many operands of the word read it, since a second read of the same
// range adds no register. When the list already has 15 ranges, further ones are left out and the
// closing null stays in place.
void collect_word_range(rmu_state *s, gpu_operand *op, uint32_t *count, uniform_range *list[GROUP_MAX + 1])
{
    uniform_range *r = operand_range(s, op);
    if (!r)
        return;
    for (uint32_t k = 0; k < *count; ++k)
        if (list[k] == r)
            return;
    if (*count < GROUP_MAX) {
        list[(*count)++] = r;
        list[*count] = nullptr;
    }
}

// Builds one group for each word that reads two or more distinct ranges and sums the cost of the
// present placement. A word adds its larger parity count minus one: ranges in slots 0, 2, 4 and 1
// give three even and one odd, so it adds 2. Returns 0 only when out of memory.
int32_t build_word_groups(rmu_state *s, uint32_t *cost)
{
    *cost = 0;
    for (ir_function_list *fl = s->module->functions; fl; fl = fl->next) {
        ir_cfg *cfg = fl->function->cfg;
        for (uint32_t bi = 0; cfg && bi < cfg->layout_count; ++bi) {
            cg_block_fields *bf = cfg->layout[bi] ? cg_block_of(cfg->layout[bi]) : nullptr;
            for (instruction_word *w = bf ? bf->word_head : nullptr; w; w = w->next) {
                uniform_range *list[GROUP_MAX + 1] = {};
                uint32_t count = 0;
                gpu_instr **slots[9];
                uint32_t n = word_slots(w, slots);
                for (uint32_t k = 0; k < n; ++k) {
                    collect_word_range(s, &(*slots[k])->operands[0], &count, list);
                    collect_word_range(s, &(*slots[k])->operands[1], &count, list);
                }
                // One range alone cannot clash with another, so the word gets no group and leaves
                // the range's group_count and max_group as they were.
                if (count < 2)
                    continue;
                rmu_word_group *g = (rmu_word_group *)pool_alloc(s->pool, sizeof(rmu_word_group));
                if (!g)
                    return 0;
                uint32_t marks = 0;
                for (uint32_t k = 0; k < count; ++k) {
                    uniform_range *r = list[k];
                    r->group_count += 1;
                    // max_group keeps the size of the largest group the range belongs to. The sort
                    // places ranges with large groups first, and the sweeps skip the cost search
                    // when it is 1.
                    if (r->max_group < count)
                        r->max_group = count;
                    g->members[k] = r;
                    marks |= slot_bit(r->slot);
                }
                uint32_t m = parity_max(marks);
                if (m > 1)
                    *cost += m - 1;
                g->next = (rmu_word_group *)s->word_groups;
                s->word_groups = g;
            }
        }
    }
    return 1;
}

// Returns 1 when b belongs before a. Pinned ranges lead, by rising register, because run_sweep
// handles them as a prefix of the list. The others follow by falling max_group, then group_count,
// then size, so the ranges hardest to place choose while most slots are still open. The casts need
// the list node to be the first part of uniform_range.
int32_t realloc_order(const list_node *a, const list_node *b)
{
    const uniform_range *x = (const uniform_range *)a, *y = (const uniform_range *)b;
    if (x->pinned != y->pinned)
        return y->pinned ? 1 : 0;
    if (x->pinned)
        return y->pinned_register < x->pinned_register ? 1 : 0;
    if (x->max_group != y->max_group)
        return y->max_group > x->max_group ? 1 : 0;
    if (x->group_count != y->group_count)
        return y->group_count > x->group_count ? 1 : 0;
    return y->halves_minus_one > x->halves_minus_one ? 1 : 0;
}

// Class c counts blocks of 1 << c halves, and a larger block also serves: a type of 2 halves fits
// when class 1 or any higher class has a block. Only the counts are read, so they must stay in
// step with the lists.
bool slot_can_fit(const uniform_range *r, const uint32_t counts[RMU_CLASSES])
{
    uint32_t h = rmu_type_halves(r->type);
    for (int32_t c = RMU_CLASSES - 1; c >= 0; --c)
        if (counts[c] > 0 && (1u << c) >= h)
            return true;
    return false;
}

// Moves the range and rewrites its mapping to match. Slots count down from register 23, so slot 2
// is register 21. The halves field is not touched; a caller that takes a block of another size
// sets it itself.
void range_place(uniform_range *r, int32_t slot, uint32_t first_half)
{
    r->slot = slot;
    r->first_half = first_half;
    if (rmu_mapping *m = r->mapping) {
        m->register_number = 23 - slot;
        m->offset = (uint32_t)r->offset;
        uint8_t components[16];
        rmu_range_swizzle(components, &r->first_half, r->type);
        // The swizzle buffer has 16 entries, so a larger lane count must not reach the copy.
        uint32_t lanes = m->lanes < 16 ? m->lanes : 16;
        memcpy(m->components, components, lanes);
    }
}

// Turns a position in 16-bit halves into a component index of the given size. Half 4 is component
// 8 for 8-bit, 4 for 16-bit, 2 for 32-bit and 1 for 64-bit components.
uint32_t first_component(uint32_t half, uint32_t size_class)
{
    switch (size_class) {
    case SIZE_8:
        return 2 * half;
    case SIZE_16:
        return half;
    case SIZE_32:
        return half / 2;
    default:
        return half / 4;
    }
}

// Rewrites the register and swizzle of each mapped operand after its range moved, and returns the
// number of uniform registers in use: the highest slot plus one, and at least 1. Run it once per
// accepted move, because the swizzle shift is relative and a second run would add it again.
uint32_t apply_to_operands(rmu_state *s)
{
    int32_t top = -1;
    ptr_map_iter it;
    ptr_map_iter_init(&it, &s->operand_ranges);
    void *value = nullptr;
    for (const void *key = ptr_map_iter_next(&it, &value); key; key = ptr_map_iter_next(&it, &value)) {
        gpu_operand *op = (gpu_operand *)key;
        uniform_range *r = (uniform_range *)value;
        if (!r || r->slot == -1)
            continue;
        op->reg = 23 - r->slot;
        // The shift is the distance from the saved half to the new one, so saved_first_half must
        // be the position the swizzles were last written for. Moving a 32-bit operand from half 2
        // to half 4 goes from component 1 to 2 and adds 1 to each lane. Lanes of 255 are unused
        // and stay as they are.
        if (r->first_half != r->saved_first_half) {
            int32_t d = (int32_t)first_component(r->first_half, (uint32_t)op->size) -
                        (int32_t)first_component(r->saved_first_half, (uint32_t)op->size);
            for (uint8_t &c : op->swizzle.lanes)
                if (c != 255)
                    c = (uint8_t)(c + d);
        }
        if (r->slot > top)
            top = r->slot;
    }
    return top >= 0 ? (uint32_t)top + 1 : 1;
}

void save_place(uniform_range *r)
{
    r->saved_slot = r->slot;
    r->saved_first_half = r->first_half;
    r->saved_halves = r->halves;
}

// Undoes a sweep that was abandoned or brought no gain. Sweeps place ranges in list order, so the
// placed ones form a prefix and the walk can stop at the first unplaced range.
void restore_placed(uniform_range *list)
{
    for (uniform_range *r = list; r && r->placed; r = r->next) {
        r->placed = 0;
        r->slot = r->saved_slot;
        r->first_half = r->saved_first_half;
        r->halves = r->saved_halves;
    }
}

void clear_slot_lists(rmu_state *s)
{
    memset(s->slot_free_lists, 0, sizeof s->slot_free_lists);
    memset(s->slot_free_counts, 0, sizeof s->slot_free_counts);
}

// Cuts the free halves of each slot within the budget into aligned blocks, largest first. With
// halves 0 to 2 taken, the slot yields a block of 4 at half 4, none of 2, and a block of 1 at half
// 3. A slot with nothing in it becomes a single block of 8.
int32_t cut_slot_blocks(rmu_state *s, const uint32_t occupancy[RMU_SLOTS])
{
    uint32_t budget = s->budget < RMU_SLOTS ? s->budget : RMU_SLOTS;
    for (uint32_t slot = 0; slot < budget; ++slot) {
        uint32_t used = occupancy[slot];
        if (!used) {
            rmu_block *b = (rmu_block *)pool_alloc(s->pool, sizeof(rmu_block));
            if (!b)
                return 0;
            *b = rmu_block{s->slot_free_lists[slot][3], (int32_t)slot, 0, 8};
            s->slot_free_lists[slot][3] = b;
            s->slot_free_counts[slot][3] += 1;
            continue;
        }
        for (int32_t c = 2; c >= 0; --c) {
            uint32_t size = 1u << c, bits = (1u << size) - 1;
            for (uint32_t pos = 0; pos < 8; pos += size) {
                if ((used >> pos) & bits)
                    continue;
                rmu_block *b = (rmu_block *)pool_alloc(s->pool, sizeof(rmu_block));
                if (!b)
                    return 0;
                *b = rmu_block{s->slot_free_lists[slot][c], (int32_t)slot, pos, size};
                s->slot_free_lists[slot][c] = b;
                s->slot_free_counts[slot][c] += 1;
                // Marks the halves as taken so that the smaller classes, tried next, do not hand
                // them out a second time.
                used |= bits << pos;
            }
        }
    }
    return 1;
}

// Slot marks of the group's placed members, with `extra` at `slot`.
uint32_t placed_marks(const rmu_word_group *g, const uniform_range *extra, int32_t slot)
{
    uint32_t marks = 0;
    // `extra` is skipped here because its old slot must not count; the caller's slot stands in for
    // it below. A slot of -1 adds no bit and so gives the marks without `extra`.
    for (uint32_t k = 0; g->members[k]; ++k)
        if (g->members[k]->placed && g->members[k] != extra)
            marks |= slot_bit(g->members[k]->slot);
    if (extra)
        marks |= slot_bit(slot);
    return marks;
}

// The first sweep tries slots in rising order, the second all even slots and then the odd ones.
// With a budget of 5 the second order is 0, 2, 4, 1, 3. Since ties go to the slot tried first, the
// two orders can lead to different placements.
uint32_t sweep_slot(uint32_t sweep, uint32_t k, uint32_t budget)
{
    if (sweep == 0)
        return k;
    uint32_t evens = (budget + 1) / 2;
    return k < evens ? 2 * k : 2 * (k - evens) + 1;
}

// One sweep; 1 with *total when every range found a slot, 2 when the sweep
// was abandoned, 0 when out of memory.
int32_t run_sweep(rmu_state *s, uint32_t sweep, uint32_t *total)
{
    clear_slot_lists(s);
    uint32_t occupancy[RMU_SLOTS] = {};
    uniform_range *r = s->allocated;
    // Pinned ranges keep their place. Their halves must be marked before the slots are cut into
    // blocks, or the free lists would offer them to other ranges.
    for (; r && r->pinned; r = r->next) {
        if (r->slot >= 0 && r->slot < RMU_SLOTS)
            for (uint32_t h = r->first_half; h < r->first_half + r->halves && h < 8; ++h)
                occupancy[r->slot] |= 1u << h;
        r->placed = 1;
        save_place(r);
    }
    if (!cut_slot_blocks(s, occupancy))
        return 0;
    uint32_t budget = s->budget < RMU_SLOTS ? s->budget : RMU_SLOTS;
    *total = 0;
    for (; r; r = r->next) {
        int32_t best = -1;
        uint32_t best_cost = 100;
        for (uint32_t k = 0; k < budget; ++k) {
            uint32_t slot = sweep_slot(sweep, k, budget);
            if (!slot_can_fit(r, s->slot_free_counts[slot]))
                continue;
            // A range that shares no word with another can go anywhere, so the first slot with
            // room is taken at no cost.
            if (r->max_group == 1 || !s->word_groups) {
                best = (int32_t)slot;
                best_cost = 0;
                break;
            }
            // The cost is how much the slot would raise the parity excess of the range's groups,
            // counting only members placed so far. With members in slots 0 and 2 the excess is 1;
            // slot 4 makes it 2 and costs 1, while slot 1 leaves it at 1 and costs 0.
            uint32_t cost = 0;
            for (const rmu_word_group *g = (const rmu_word_group *)s->word_groups; g; g = g->next) {
                if (!group_has(g, r))
                    continue;
                uint32_t b = parity_max(placed_marks(g, r, -1));
                uint32_t a = parity_max(placed_marks(g, r, (int32_t)slot));
                uint32_t before = b > 1 ? b - 1 : 0;
                uint32_t after = a > 1 ? a - 1 : 0;
                cost += after > before ? after - before : 0;
            }
            if (cost >= best_cost)
                continue;
            best = (int32_t)slot;
            best_cost = cost;
            if (cost == 0)
                break;
        }
        if (best < 0)
            return 2;
        rmu_block *block = nullptr;
        if (!rmu_alloc_block(s, r, s->slot_free_lists[best], s->slot_free_counts[best], &block))
            return 0;
        if (!block)
            return 2;
        *total += best_cost;
        // The old place has to be saved before the next lines overwrite it: restore_placed needs
        // it to undo the sweep, and apply_to_operands needs it to work out the swizzle shift.
        save_place(r);
        r->slot = block->slot;
        r->first_half = block->first_half;
        r->halves = block->halves;
        r->placed = 1;
    }
    return 1;
}

// The first range that can trade places with `r` in `slot`.
uniform_range *find_partner(rmu_state *s, const uniform_range *r, int32_t slot)
{
    // Equal size, lane count and size class let each range take over the other's place as it is.
    // Ranges already placed are left out so that a swap cannot undo an earlier choice.
    for (uniform_range *p = s->allocated; p; p = p->next)
        if (p != r && !p->placed && !p->pinned && p->slot == slot && p->halves_minus_one == r->halves_minus_one &&
            ir_type_lanes(p->type) == ir_type_lanes(r->type) &&
            ir_type_size_class(p->type) == ir_type_size_class(r->type))
            return p;
    return nullptr;
}

// max(even, odd) of the group with r moved to `slot` and the partner, if
// any, moved to r's slot.
uint32_t picture(const rmu_word_group *g, const uniform_range *r, int32_t slot, const uniform_range *partner)
{
    // Members count at their current slots whether placed or not, unlike in the sweeps, because
    // the fallback improves a complete placement step by step.
    uint32_t marks = 0;
    for (uint32_t k = 0; g->members[k]; ++k) {
        const uniform_range *m = g->members[k];
        int32_t at = m->slot;
        if (m == r)
            at = slot;
        else if (m == partner)
            at = r->slot;
        marks |= slot_bit(at);
    }
    return parity_max(marks);
}

// Improves the existing placement one range at a time when no sweep beat it. Each range moves to a
// free block or trades places with a partner, and only for a real gain. Returns 0 when an
// allocation fails.
int32_t fallback(rmu_state *s, uint32_t limit, uint32_t *uniform_count)
{
    clear_slot_lists(s);
    for (uint32_t c = 0; c < RMU_CLASSES; ++c)
        while (rmu_block *b = s->free_lists[c]) {
            s->free_lists[c] = b->next;
            s->free_counts[c] -= 1;
            if (b->slot < 0 || b->slot >= RMU_SLOTS)
                continue;
            b->next = s->slot_free_lists[b->slot][c];
            s->slot_free_lists[b->slot][c] = b;
            s->slot_free_counts[b->slot][c] += 1;
        }
    // No swizzle has been shifted yet, so the present position becomes the base from which
    // apply_to_operands measures the moves made below.
    for (uniform_range *r = s->allocated; r; r = r->next)
        r->saved_first_half = r->first_half;
    for (uniform_range *r = s->allocated; r && r->max_group >= 2; r = r->next) {
        if (r->pinned)
            continue;
        if (limit == 0) {
            r->placed = 1;
            continue;
        }
        int32_t best = -1;
        uniform_range *best_partner = nullptr;
        int32_t best_gain = 0;
        for (uint32_t slot = 0; slot < limit; ++slot) {
            uniform_range *partner = find_partner(s, r, (int32_t)slot);
            if (!slot_can_fit(r, s->slot_free_counts[slot]) && !partner)
                continue;
            int32_t gain = 0;
            // The sum runs over all groups, since a swap also changes groups that hold only the
            // partner. Moving a range from slot 2 to slot 1 beside a member in slot 0 lowers the
            // count from 2 to 1, a gain of 1.
            for (const rmu_word_group *g = (const rmu_word_group *)s->word_groups; g; g = g->next)
                gain += (int32_t)picture(g, r, r->slot, nullptr) - (int32_t)picture(g, r, (int32_t)slot, partner);
            if (gain > best_gain) {
                best_gain = gain;
                best = (int32_t)slot;
                best_partner = partner;
            }
        }
        if (best >= 0 && best != r->slot) {
            if (best_partner) {
                // The partner's place is copied first, because the next call overwrites it with
                // r's place.
                int32_t slot = best_partner->slot;
                uint32_t half = best_partner->first_half;
                range_place(best_partner, r->slot, r->first_half);
                range_place(r, slot, half);
            } else {
                rmu_block *block = nullptr;
                if (!rmu_alloc_block(s, r, s->slot_free_lists[best], s->slot_free_counts[best], &block))
                    return 0;
                if (block) {
                    r->halves = block->halves;
                    range_place(r, block->slot, block->first_half);
                }
            }
        }
        r->placed = 1;
    }
    *uniform_count = apply_to_operands(s);
    return 1;
}

// An operand is noted when its instruction is made, while it reads a
// uniform load; a copy of a load that also has a move of its own reads the
// moved value, and allocation gives it that work register instead. Its
// entry must neither count in the word groups nor follow the range when it
// moves. Removal during a walk would disturb the iterator: count, collect,
// then remove.
int32_t drop_stale_operands(rmu_state *s)
{
    ptr_map_iter it;
    void *value = nullptr;
    uint32_t stale = 0;
    ptr_map_iter_init(&it, &s->operand_ranges);
    for (const void *key = ptr_map_iter_next(&it, &value); key; key = ptr_map_iter_next(&it, &value)) {
        const uniform_range *r = (const uniform_range *)value;
        // A range in slot 2 is read through register 21; an operand whose register is anything
        // else no longer reads the range.
        if (r && r->slot != -1 && ((const gpu_operand *)key)->reg != 23 - r->slot)
            ++stale;
    }
    if (!stale)
        return 1;
    const void **keys = (const void **)pool_alloc(s->pool, stale * sizeof(const void *));
    if (!keys)
        return 0;
    uint32_t n = 0;
    ptr_map_iter_init(&it, &s->operand_ranges);
    for (const void *key = ptr_map_iter_next(&it, &value); key && n < stale; key = ptr_map_iter_next(&it, &value)) {
        const uniform_range *r = (const uniform_range *)value;
        if (r && r->slot != -1 && ((const gpu_operand *)key)->reg != 23 - r->slot)
            keys[n++] = key;
    }
    for (uint32_t k = 0; k < n; ++k)
        ptr_map_remove(&s->operand_ranges, keys[k]);
    return 1;
}

} // namespace

// Drops stale operands, builds the word groups and, if they cost anything, tries up to two full
// sweeps and then the stepwise fallback. Returns 1 both when done and when there was nothing to
// gain, and 0 when an allocation fails. On the early returns *uniform_count is left alone.
int32_t rmu_realloc(rmu_state *s, uint32_t max_work, uint32_t *uniform_count)
{
    const ir_target *target = s->module ? s->module->target : nullptr;
    if (s->registers_used <= 2)
        return 1;
    // A work count beyond the register file leaves no uniform room rather
    // than wrapping into a huge one.
    uint32_t limit = max_work < RMU_SLOTS ? RMU_SLOTS - max_work : 0;
    if (target && hw_has_issue(ir_target_hw_id(target), ISSUE_UNIFORM_CAP)) {
        uint32_t cap = codegen_stage_uniform_cap(target);
        if (limit > cap)
            limit = cap;
    }
    uint32_t cost = 0;
    // Stale entries must go first, because the groups are built from the same operand map and
    // would count them.
    if (!drop_stale_operands(s) || !build_word_groups(s, &cost))
        return 0;
    if (cost == 0)
        return 1;
    s->allocated = (uniform_range *)list_sort((list_node *)s->allocated, realloc_order);
    bool improved = false;
    for (uint32_t sweep = 0; sweep < 2 && cost != 0; ++sweep) {
        uint32_t total = 0;
        int32_t r = run_sweep(s, sweep, &total);
        if (!r)
            return 0;
        // A sweep is kept only if it is complete and strictly cheaper than the best placement so
        // far. Its result then becomes the base and the cost to beat for the second sweep.
        if (r == 1 && total < cost) {
            for (uniform_range *x = s->allocated; x; x = x->next) {
                x->placed = 0;
                // The sweep changed only the ranges themselves. Placing each one where it already
                // is brings its mapping record up to date.
                if (!x->pinned && x->mapping)
                    range_place(x, x->slot, x->first_half);
            }
            *uniform_count = apply_to_operands(s);
            improved = true;
            cost = total;
            continue;
        }
        restore_placed(s->allocated);
    }
    if (!improved && !fallback(s, limit, uniform_count))
        return 0;
    rmu_cover_pinned_mappings(s->module, uniform_count);
    return 1;
}

int32_t cg_pass_realloc_uniform(codegen_context *context, ir_function *, void *, const codegen_pass_descriptor *)
{
    if (context->has_setup_callback || !compiler_options_get(context->options, 7) ||
        !compiler_options_get(context->options, 6))
        return 1;
    return rmu_realloc(context->rmu, context->max_work_regs_used, &context->uniform_regs);
}
