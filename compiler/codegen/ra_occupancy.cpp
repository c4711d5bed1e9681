// Register occupancy timeline and register picker.
#include "codegen/ra_occupancy.h"

#include <cstring>

#include "support/mem_pool.h"
#include "codegen/cg_instr.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_lanes.h"
#include "ir/ir.h"
#include "ir/ir_target.h"
#include "ir/ir_type.h"

// Tracks which bytes of each register are busy between program positions, and uses that to find a
// register and lane placement where a live range fits. The timeline is a list of nodes from the
// highest position down; a node holds one 16-bit byte mask per register, valid until the next
// node. Picking narrows a set of placements segment by segment and breaks ties by port pressure;
// marking then splits nodes at segment ends, sets the bytes and raises the port counters in the
// words. Release needs the same events, register and lane map that were marked. Nodes come from
// the pool and are not freed singly.
constexpr uint8_t placement_groups[PLACEMENTS_32][4] = {
    {0, 1, 2, 3}, {0, 2, 1, 3}, {1, 0, 2, 3}, {1, 2, 0, 3}, {2, 0, 1, 3}, {2, 1, 0, 3},
    {0, 1, 3, 2}, {0, 2, 3, 1}, {1, 0, 3, 2}, {1, 2, 3, 0}, {2, 0, 3, 1}, {2, 1, 3, 0},
    {0, 3, 1, 2}, {0, 3, 2, 1}, {1, 3, 0, 2}, {1, 3, 2, 0}, {2, 3, 0, 1}, {2, 3, 1, 0},
    {3, 0, 1, 2}, {3, 0, 2, 1}, {3, 1, 0, 2}, {3, 1, 2, 0}, {3, 2, 0, 1}, {3, 2, 1, 0},
};

namespace {

// A word keeps sixteen port counters, reads in 0-7 and writes in 8-15, and four peaks: one for the
// first slot and one for the second, on each side.
enum { WRITE_COUNTERS = 8, READ_PEAK = 0, WRITE_PEAK = 1, SECOND_READ_PEAK = 2, SECOND_WRITE_PEAK = 3 };

// Under placement 1, {0, 2, 1, 3}, the value mask 0b0011 becomes 0b0101: group 0 stays and group 1
// goes to 2.
constexpr uint32_t moved_groups(uint32_t value, uint32_t r)
{
    uint32_t out = 0;
    for (uint32_t k = 0; k < 4; ++k)
        if (value & (1u << k))
            out |= 1u << placement_groups[r][k];
    return out;
}

uint32_t size_class_of(const live_range *range)
{
    return ir_type_size_class(range->value->type);
}

// True when the range is accessed in 8-bit or 16-bit lanes. It then needs the 48 placements of
// 16-bit lanes; otherwise the 24 placements of 32-bit groups are enough.
bool small_access(const live_range *range)
{
    return (range->size_classes & 3) != 0;
}

// Register bytes of the value bytes `live` through lane map `map`.
uint32_t mapped_bytes(uint32_t live, const uint8_t map[16], uint32_t w)
{
    // One live byte takes its whole lane. With w = 4, live 0x00F0 is lane 1; if map[1] is 2 the
    // result is 0x0F00. Lanes without a valid target add nothing.
    uint32_t out = 0, lane_bits = (1u << w) - 1;
    for (uint32_t i = 0; i < 16 / w; ++i)
        if ((live >> (i * w)) & lane_bits && lane_used(map[i]) && map[i] < 16 / w)
            out |= lane_bits << (map[i] * w);
    return out & 0xFFFF;
}

// One stretch of a range: from position `from` down to `to`, with the bytes
// live there; `def_at_from` when the stretch starts at a definition.
struct segment {
    // The stretch includes `from` and excludes `to`, so a value read for the last time at a
    // position and another defined at that position can share the same bytes.
    int32_t from;
    int32_t to;
    uint32_t live;
    bool def_at_from;
};

// Calls fn for each segment; events at one position count once, the last.
template <typename Fn> bool each_segment(const live_range *range, Fn fn)
{
    // Events run from high positions to low. Starting at the last event of the first position lets
    // its kind decide `def_at_from`.
    const live_event *e = range->events;
    while (e && e->next && e->next->position == e->position)
        e = e->next;
    while (e) {
        bool def = e->kind == LIVE_DEF;
        int32_t p = e->position;
        const live_event *q = e->next;
        // The last event only closes a segment, so a range whose events all share one position
        // produces none and occupies no bytes.
        if (!q)
            break;
        // What is live up to q is what the first event there finds: a later
        // read at the same position misses the lanes only an earlier one reads.
        uint32_t live = q->live;
        while (q->next && q->next->position == q->position)
            q = q->next;
        if (!fn(segment{p, q->position, live, def}))
            return false;
        e = q;
    }
    return true;
}

// The node whose span holds position x.
timeline_node *node_at(occupancy_timeline *t, int32_t x)
{
    timeline_node *n = t->first;
    // Any node at or above x is a start as good as the first: the list runs
    // from the highest position down and loses no node. The nearest word
    // above x that holds a node spares the walk from the top; it is found
    // by the bits of the set buckets, however far above x it lies (the
    // words of a long shader's timeline hold nodes far apart).
    int64_t bucket = (int64_t)x / 10 + 1;
    uint64_t b = bucket < 0 ? 0 : (uint64_t)bucket;
    if (b < t->bucket_count) {
        uint64_t word = b >> 6, words = ((uint64_t)t->bucket_count + 63) >> 6;
        // Drops the bits below b in the first word, as those buckets may hold nodes below x.
        uint64_t bits = t->bucket_bits[word] & (~0ull << (b & 63));
        while (!bits && ++word < words)
            bits = t->bucket_bits[word];
        if (bits) {
            // For x = 57 the search starts at bucket 6, whose nodes lie at 60 to 69, so a hit is
            // at or above x and the walk down from it cannot skip the wanted node.
            timeline_node *found = t->buckets[(word << 6) + (uint64_t)__builtin_ctzll(bits)];
            if (found->position >= x)
                n = found;
        }
    }
    while (n && n->next && n->next->position >= x)
        n = n->next;
    return n;
}

// Makes x a node boundary; the node starting at x, or null without memory.
timeline_node *boundary(occupancy_timeline *t, int32_t x)
{
    timeline_node *n = node_at(t, x);
    if (!n || n->position == x)
        return n;
    if (n->position < x)
        return n;   // above the timeline's start: the first node stands for it
    return timeline_split(t, n, x);
}

// Visits the nodes covering a segment. With `split` it first cuts the list at both ends, so that a
// change made by fn stays inside the segment; without it the list is only read and the first node
// may start above `s.from`. False means failure only: fn returning false just ends the walk.
template <typename Fn> bool each_node(occupancy_timeline *t, const segment &s, bool split, Fn fn)
{
    timeline_node *n;
    if (split) {
        if (!boundary(t, s.to))
            return false;
        n = boundary(t, s.from);
    } else {
        n = node_at(t, s.from);
    }
    for (; n && n->position > s.to; n = n->next)
        if (!fn(n))
            return true;
    // After a split the loop must stop on a node at or below `s.to`; running off the list counts
    // as failure.
    return n != nullptr || !split;
}

// The other word of a load/store pair: mark 1 points to the next word, mark 2 to the previous one.
instruction_word *partner_word(instruction_word *w)
{
    const gpu_instr *ls = w->slot_ls1;
    if (!ls)
        return nullptr;
    return ls->pair_mark == 1 ? w->next : ls->pair_mark == 2 ? w->prev : nullptr;
}

// Counts `reg` once per word and side, however many operands name it, and lifts the matching
// peaks. Must stay in step with port_cost, which predicts its effect.
void raise_port(instruction_word *w, int32_t reg, bool write, occupancy_timeline *t)
{
    uint32_t &mask = write ? w->regs_written_mask : w->regs_read_mask;
    // The mask has 32 bits, so registers 32 apart share one: after register 1 is counted, register
    // 33 adds nothing.
    if (mask & (1u << (reg & 31)))
        return;
    int32_t t2 = -1;
    int32_t slot = port_slot(w->port_class, reg, &t2, t->feature20);
    uint32_t base = write ? WRITE_COUNTERS : 0;
    uint32_t peak = write ? WRITE_PEAK : READ_PEAK, peak2 = write ? SECOND_WRITE_PEAK : SECOND_READ_PEAK;
    mask |= 1u << (reg & 31);
    uint8_t c = (uint8_t)(w->port_counters[base + slot] + 1);
    w->port_counters[base + slot] = c;
    if (c > w->port_flags[peak])
        w->port_flags[peak] = c;
    if (t2 >= 0) {
        uint8_t c2 = (uint8_t)(w->port_counters[base + t2] + 1);
        w->port_counters[base + t2] = c2;
        if (c2 > w->port_flags[peak2])
            w->port_flags[peak2] = c2;
    }
    // Writes of a paired word are mirrored in its partner. The whole mask is copied but only the
    // counters just changed, so the two accounts stay equal only if they were equal before.
    instruction_word *p = write ? partner_word(w) : nullptr;
    if (p) {
        p->regs_written_mask = w->regs_written_mask;
        p->port_counters[base + slot] = w->port_counters[base + slot];
        p->port_flags[peak] = w->port_flags[peak];
        if (t2 >= 0) {
            p->port_counters[base + t2] = w->port_counters[base + t2];
            p->port_flags[peak2] = w->port_flags[peak2];
        }
    }
}

// Whether adding `reg` to the word's ports on this side meets a peak.
uint32_t port_cost(const instruction_word *w, int32_t reg, bool write, uint32_t f20)
{
    // A register the word already counts needs no further port.
    uint32_t mask = write ? w->regs_written_mask : w->regs_read_mask;
    if (mask & (1u << (reg & 31)))
        return 0;
    int32_t t2 = -1;
    int32_t slot = port_slot(w->port_class, reg, &t2, f20);
    uint32_t base = write ? WRITE_COUNTERS : 0;
    uint8_t peak = w->port_flags[write ? WRITE_PEAK : READ_PEAK];
    uint8_t peak2 = w->port_flags[write ? SECOND_WRITE_PEAK : SECOND_READ_PEAK];
    // With one slot, the cost is 1 when its counter stands at the peak, since one more would raise
    // it. An empty word therefore costs 1 for a new register in any slot.
    if (t2 < 0)
        return w->port_counters[base + slot] == peak ? 1 : 0;
    // With two slots only the lower of the two peaks is watched; when both are equal the register
    // costs nothing.
    return (w->port_counters[base + slot] == peak && peak < peak2) ||
                   (w->port_counters[base + t2] == peak2 && peak2 < peak)
               ? 1
               : 0;
}

// Compares against the register already recorded in the annotation of the texture instruction's
// node, so it depends on what has been assigned so far.
bool texture_word_holds(const instruction_word *w, int32_t reg)
{
    if (!w || w->kind != WORD_KIND_TEX || !w->slot_tex || !w->slot_tex->node)
        return false;
    const node_annot *a = node_annot_of(w->slot_tex->node);
    return a && (int32_t)((a->flags & ANNOT_REGISTER_MASK) >> ANNOT_REGISTER_SHIFT) == reg;
}

// An adjacent texture word holding the register weighs 2 and one two words away weighs 1. The
// nearer hides the farther, so the total is at most 4.
uint32_t texture_neighbour_count(const instruction_word *w, int32_t reg)
{
    uint32_t n = 0;
    if (texture_word_holds(w->next, reg))
        n += 2;
    else if (w->next && texture_word_holds(w->next->next, reg))
        n += 1;
    if (texture_word_holds(w->prev, reg))
        n += 2;
    else if (w->prev && texture_word_holds(w->prev->prev, reg))
        n += 1;
    return n;
}

// Placements that keep the range's widest accesses in one piece, before any busy byte is
// considered. An access of 64 bits must not have its two 32-bit groups separated.
uint64_t initial_placements(const live_range *range)
{
    uint32_t classes = range->size_classes;
    // Placement 0 is the identity and 16, {2, 3, 0, 1}, swaps the 64-bit halves; the other 22
    // would break up or reverse a 64-bit unit.
    if (!small_access(range))
        return classes & 8 ? (1u << 0) | (1u << 16) : 0xFFFFFFu;
    uint64_t set = (1ull << PLACEMENTS_16) - 1;
    // On 16-bit lanes, 24 and up also swap the register halves. `four` (0, 16, 24, 40) moves whole
    // 32-bit units, `two` (0, 24) whole 64-bit ones.
    const uint64_t four = (1ull << 0) | (1ull << 16) | (1ull << 24) | (1ull << 40), two = (1ull << 0) | (1ull << 24);
    if (classes & 4)
        set &= four;
    if (classes & 8)
        set &= two;
    // Byte accesses restrict by how many 16-bit lanes are ever live: one lane may go anywhere, two
    // to four move in 32-bit units, more than four in 64-bit units.
    if (classes & 1) {
        uint32_t pairs = bit_count(lane_mask_16_to_8(range->ever_live));
        if (pairs > 4)
            set &= two;
        else if (pairs >= 2)
            set &= four;
    }
    return set;
}

// Picks one placement from the set, or -1. An exclusive range accepts only the identity, so its
// lanes keep their numbers.
int32_t choose_placement(const live_range *range, uint64_t set)
{
    if (range->marks & RANGE_EXCLUSIVE)
        return set & 1 ? 0 : -1;
    if (!set)
        return -1;
    uint32_t s = size_class_of(range);
    uint32_t units = s >= 2 ? bit_count(lane_mask_16_to_4(range->ever_live))
                            : bit_count(lane_mask_16_to_8(range->ever_live));
    // A value of a single unit is tried from the highest placement down. A lone group 0 with all
    // placements open gets 23, {3, 2, 1, 0}, and lands in group 3, leaving the low groups for
    // wider values.
    if (units == 1) {
        for (int32_t r = (set >> PLACEMENTS_32) ? PLACEMENTS_16 - 1 : PLACEMENTS_32 - 1; r >= 0; --r)
            if (set & (1ull << r))
                return r;
    }
    for (int32_t r = 0; r < PLACEMENTS_16; ++r)
        if (set & (1ull << r))
            return r;
    return -1;
}

// Turns placement r into a lane map in the value's own lane size. Lanes never live stay unused and
// so claim no bytes in mapped_bytes.
void lane_map_of(const live_range *range, int32_t r, uint8_t map[16])
{
    uint32_t s = size_class_of(range), w = 1u << s, n = 16 >> s;
    memset(map, LANE_MAP_UNUSED, 16);
    for (uint32_t i = 0; i < n; ++i) {
        if (!((range->ever_live >> (i * w)) & ((1u << w) - 1)))
            continue;
        uint32_t b = i * w, byte;
        if (!small_access(range)) {
            byte = (b & 3) + 4 * placement_groups[r][b >> 2];
        } else {
            // For a 16-bit value under placement 24, lane 1 has b = 2: the group is 1, the swap
            // makes it 5, the byte is 10 and map[1] = 5.
            uint32_t g16 = placement_groups[r % PLACEMENTS_32][(b >> 1) & 3] + ((b >> 1) > 3 ? 4 : 0);
            if (r >= PLACEMENTS_32)
                g16 ^= 4;
            byte = (b & 1) + 2 * g16;
        }
        map[i] = (uint8_t)(byte / w);
    }
}

// Sums the port cost of giving the range register g over the words that read or write it; lower is
// better. The counters reflect only ranges marked so far.
uint32_t port_score(occupancy_timeline *t, const live_range *range, int32_t g)
{
    // Without the features, registers 0 to 3 use four different slots, so while no more than four
    // registers are in use the first fit is taken without scoring.
    if (!((t->feature3 && t->feature0) || t->feature20 || g > 3 || t->touched > 4))
        return 0;
    uint32_t score = 0;
    const instruction_word *last = nullptr;
    uint32_t last_kind = 0;
    for (const live_event *e = range->events; e; e = e->next) {
        if (e->kind != LIVE_DEF && e->kind != LIVE_USE)
            continue;
        instruction_word *w = word_by_position(&t->words, e->position);
        // Neighbouring events of the same kind in one word are counted once, as raise_port would
        // count the register once.
        if (!w || (w == last && e->kind == last_kind))
            continue;
        last = w;
        last_kind = e->kind;
        score += port_cost(w, g, e->kind == LIVE_DEF, t->feature20);
        if (t->feature3 && t->feature0)
            score += texture_neighbour_count(w, g);
    }
    return score;
}

// One search over the candidates. `map` is written only when a candidate improves on the best, so
// a failed pass, which returns -1, leaves it untouched.
int32_t pick_register_pass(occupancy_timeline *t, const live_range *range, uint8_t map[16], bool use_ports,
                           bool scan_order)
{
    bool small = small_access(range);
    int32_t best = -1;
    uint32_t best_score = UINT32_MAX;
    // Where a segment starts in the timeline, and whether its word aligns,
    // does not depend on the register: found once for every candidate (the
    // scan only reads the timeline), for the first segments of the range.
    enum { KEPT = 64 };
    timeline_node *starts[KEPT];
    bool aligned_at[KEPT];
    uint32_t kept = 0;
    for (uint32_t i = 0; i < (uint32_t)t->count; ++i) {
        int32_t g = candidate_register(i, (uint32_t)t->count, scan_order);
        uint64_t set = initial_placements(range);
        uint32_t index = 0;
        each_segment(range, [&](const segment &s) {
            timeline_node *n;
            bool aligned = false;
            if (index < kept) {
                n = starts[index];
                aligned = aligned_at[index];
            } else {
                // Alignment is asked only where a segment starts at a definition, and only if the
                // writing word's port class calls for it: class 2 for small lanes, any class but 0
                // for 32-bit groups.
                if (use_ports && s.def_at_from) {
                    instruction_word *w = word_by_position(&t->words, s.from);
                    aligned = w && (small ? w->port_class == 2 : w->port_class != 0);
                }
                n = node_at(t, s.from);
                if (index < KEPT) {
                    starts[index] = n;
                    aligned_at[index] = aligned;
                    // Segments come in order, so the kept entries are always a gapless prefix,
                    // even if an earlier candidate failed after a few segments. Segments past 64
                    // are looked up anew each time.
                    kept = index + 1;
                }
            }
            ++index;
            uint32_t live = small ? lane_mask_16_to_8(s.live) : lane_mask_16_to_4(s.live);
            // A placement fits at every point of the segment exactly when it
            // fits the bytes busy at any of them: the fit of a union is the
            // meet of the fits. So the walk only gathers the busy bytes, and
            // asks again when they grow (at most once per byte).
            uint64_t before = set;
            uint32_t busy = 0;
            bool asked = false;
            for (; n && n->position > s.to; n = n->next) {
                uint32_t now = busy | n->masks[g];
                if (asked && now == busy)
                    continue;
                busy = now;
                asked = true;
                if (small)
                    set = before & fit_lanes16(live, lane_mask_16_to_8(busy), aligned);
                else
                    set = before & (aligned ? fit_aligned(live, lane_mask_16_to_4(busy))
                                            : fit_free(live, lane_mask_16_to_4(busy)));
                if (!set)
                    break;
            }
            return set != 0;
        });
        int32_t r = choose_placement(range, set);
        if (r < 0)
            continue;
        uint32_t score = port_score(t, range, g);
        // The strict comparison makes the earlier candidate win ties, so the order given by
        // candidate_register matters.
        if (score < best_score) {
            best = g;
            best_score = score;
            lane_map_of(range, r, map);
        }
        if (score == 0)
            break;
    }
    return best;
}

} // namespace

namespace {

// Both answers depend on four lanes of the value and four of the register
// only: the picker asks them for every register at every point of a range,
// so they are worked out once.
struct fit_tables {
    uint32_t free_set[16][16];
    uint32_t aligned_set[16][16];
    constexpr fit_tables() : free_set{}, aligned_set{}
    {
        for (uint32_t value = 0; value < 16; ++value)
            for (uint32_t busy = 0; busy < 16; ++busy) {
                uint32_t set = 0, aligned = 0;
                for (uint32_t r = 0; r < PLACEMENTS_32; ++r) {
                    uint32_t m = moved_groups(value, r);
                    if (!(m & busy)) {
                        set |= 1u << r;
                        // A two-group value must end up in groups 0-1 (mask 3) or 2-3 (mask 12).
                        // Value 5 fails under placement 0 but passes under 1, which moves it to 3.
                        if (bit_count(value) != 2 || m == 3 || m == 12)
                            aligned |= 1u << r;
                    }
                }
                free_set[value][busy] = set;
                aligned_set[value][busy] = aligned;
            }
    }
};

// Made by the compiler: a function-local table paid a guard check on each
// of the picker's millions of questions.
constexpr fit_tables FITS{};

const fit_tables &fits()
{
    return FITS;
}

} // namespace

uint32_t fit_free(uint32_t value, uint32_t busy)
{
    return fits().free_set[value & 15][busy & 15];
}

uint32_t fit_aligned(uint32_t value, uint32_t busy)
{
    return fits().aligned_set[value & 15][busy & 15];
}

uint64_t fit_lanes16(uint32_t value8, uint32_t busy8, bool aligned)
{
    uint32_t v_lo = value8 & 15, v_hi = (value8 >> 4) & 15, o_lo = busy8 & 15, o_hi = (busy8 >> 4) & 15;
    // Alignment applies only when the value lies in one half; a value present in both halves uses
    // the free sets.
    bool use_aligned = aligned && ((v_lo == 0) != (v_hi == 0));
    auto fit = [&](uint32_t a, uint32_t b) { return (uint64_t)(use_aligned ? fit_aligned(a, b) : fit_free(a, b)); };
    // Both halves must accept the same permutation, either in place or swapped. For value8 = 0x01
    // and busy8 = 0x0F the straight set is empty, while the swapped one holds all 24 and yields
    // bits 24 to 47.
    return (fit(v_hi, o_hi) & fit(v_lo, o_lo)) | ((fit(v_lo, o_hi) & fit(v_hi, o_lo)) << PLACEMENTS_32);
}

// Maps a register to its port counter, 0 to 7. `second` is -1 unless the word also counts the
// register in a second slot.
int32_t port_slot(uint32_t port_class, int32_t reg, int32_t *second, uint32_t feature20)
{
    *second = -1;
    if (!feature20)
        return reg & 3;
    if (port_class == 2)
        return reg & 1;
    // The second slot is 4 to 7 and so never collides with the first, 0 to 3. Register 6 gives
    // first slot 2 and second slot 6.
    if (port_class == 1) {
        *second = 4 | ((reg >> 1) & 2) | (reg & 1);
        return reg & 3;
    }
    return reg & 7;
}

int32_t candidate_register(uint32_t index, uint32_t count, bool scan_order)
{
    if (!scan_order || count < 4)
        return (int32_t)index;
    // Steps through the registers by four. With count 16, m = 3 and k = 2, so the order is 0, 4,
    // 8, 12, 1, 5 and so on. Each register comes up exactly once when count is four times a power
    // of two.
    uint32_t m = count / 4 - 1, k = bit_count(m);
    return (int32_t)((index >> k) + (index & m) * 4);
}

occupancy_timeline *timeline_create(mem_pool *pool, uint32_t hw_id, ir_cfg *cfg, int32_t count, int32_t last_position)
{
    occupancy_timeline *t = (occupancy_timeline *)pool_alloc(pool, sizeof(occupancy_timeline));
    if (!t)
        return nullptr;
    memset(t, 0, sizeof(*t));
    t->pool = pool;
    t->count = count < 0 ? 0 : count;
    t->cfg = cfg;
    t->feature20 = hw_has_feature(hw_id, 20) ? 1 : 0;
    t->feature3 = hw_has_feature(hw_id, 3) ? 1 : 0;
    t->feature0 = hw_has_feature(hw_id, 0) ? 1 : 0;
    const cg_block_fields *entry = cfg && cfg->entry ? cg_block_of(cfg->entry) : nullptr;
    // One bucket per word index and one more for the starting node, which sits just above the
    // entry block's last position.
    t->bucket_count = (entry ? entry->last_index : 0) + 2;
    t->buckets = (timeline_node **)pool_alloc(pool, sizeof(timeline_node *) * (uint64_t)t->bucket_count);
    if (!t->buckets)
        return nullptr;
    memset(t->buckets, 0, sizeof(timeline_node *) * (uint64_t)t->bucket_count);
    t->bucket_bits = (uint64_t *)pool_alloc(pool, sizeof(uint64_t) * (((uint64_t)t->bucket_count + 63) >> 6));
    if (!t->bucket_bits)
        return nullptr;
    t->words = {};
    if (cfg && !cfg_word_map_build(&t->words, pool, cfg))
        return nullptr;
    // The first node has empty masks and stands for everything below it until marks split it.
    return timeline_insert(t, nullptr, last_position + 1) ? t : nullptr;
}

// Empties the timeline for another attempt with the same buckets and word map. The old nodes stay
// in the pool, and the port counters, which live in the words, are not touched.
int32_t timeline_reset(occupancy_timeline *t)
{
    memset(t->buckets, 0, sizeof(timeline_node *) * (uint64_t)t->bucket_count);
    memset(t->bucket_bits, 0, sizeof(uint64_t) * (((uint64_t)t->bucket_count + 63) >> 6));
    t->first = nullptr;
    t->touched = 0;
    const cg_block_fields *entry = t->cfg && t->cfg->entry ? cg_block_of(t->cfg->entry) : nullptr;
    int32_t top = (int32_t)(entry ? entry->last_index : 0) * 10 + 10;
    return timeline_insert(t, nullptr, top) ? 1 : 0;
}

// Links a node with empty masks after `link`, or at the head when `link` is null. The caller must
// pick the link that keeps positions falling, since node_at relies on that order.
timeline_node *timeline_insert(occupancy_timeline *t, timeline_node *link, int32_t position)
{
    // The struct already contains one mask, so only count - 1 more are added.
    uint64_t size = sizeof(timeline_node) + sizeof(uint16_t) * (uint64_t)(t->count > 1 ? t->count - 1 : 0);
    timeline_node *n = (timeline_node *)pool_alloc(t->pool, size);
    if (!n)
        return nullptr;
    memset(n, 0, size);
    n->position = position;
    if (link) {
        n->next = link->next;
        link->next = n;
    } else {
        n->next = t->first;
        t->first = n;
    }
    int64_t bucket = position / 10;
    // The first node of a bucket stays its entry. Any node there serves as a starting point for
    // lower positions, so later ones need not replace it.
    if (bucket >= 0 && bucket < (int64_t)t->bucket_count && !t->buckets[bucket]) {
        t->buckets[bucket] = n;
        t->bucket_bits[bucket >> 6] |= 1ull << (bucket & 63);
    }
    return n;
}

// The new node takes over the lower part of `node`'s span and must start with the same masks, or
// occupancy already marked below `position` would vanish.
timeline_node *timeline_split(occupancy_timeline *t, timeline_node *node, int32_t position)
{
    timeline_node *n = timeline_insert(t, node, position);
    if (n)
        memcpy(n->masks, node->masks, sizeof(uint16_t) * (uint64_t)(t->count > 0 ? t->count : 1));
    return n;
}

// Records that the range now occupies `reg`. Returns 0 when memory runs out, and the segments
// handled before that remain marked.
int32_t timeline_mark(occupancy_timeline *t, const live_range *range, int32_t reg, const uint8_t lane_map[16])
{
    if (reg + 1 > t->touched)
        t->touched = reg + 1;
    for (const live_event *e = range->events; e; e = e->next) {
        if (e->kind != LIVE_DEF && e->kind != LIVE_USE)
            continue;
        if (instruction_word *w = word_by_position(&t->words, e->position))
            raise_port(w, reg, e->kind == LIVE_DEF, t);
    }
    // Registers outside the tracked count have no masks, but their ports and `touched` have
    // already been updated above.
    if (reg < 0 || reg >= t->count)
        return 1;
    uint32_t w = 1u << size_class_of(range);
    return each_segment(range, [&](const segment &s) {
        uint16_t bytes = (uint16_t)mapped_bytes(s.live, lane_map, w);
        return each_node(t, s, true, [&](timeline_node *n) {
            n->masks[reg] |= bytes;
            return true;
        });
    }) ? 1 : 0;
}

// Undoes the byte marks of timeline_mark, taking register and lanes from the value's annotation,
// so it must run before that annotation changes. Port counters and `touched` are not lowered.
void timeline_release(occupancy_timeline *t, const live_range *range)
{
    const node_annot *a = node_annot_of(range->value);
    if (!a)
        return;
    int32_t reg = (int32_t)((a->flags & ANNOT_REGISTER_MASK) >> ANNOT_REGISTER_SHIFT);
    // Bit 0x80 covers numbers from 128 up, including 255, which stands for no register.
    if ((reg & 0x80) || reg >= t->count)
        return;
    uint32_t w = 1u << size_class_of(range);
    each_segment(range, [&](const segment &s) {
        uint16_t bytes = (uint16_t)mapped_bytes(s.live, a->lane_map, w);
        // No split is needed because marking already left nodes at the segment ends. Changing the
        // events in between would clear bytes at the wrong positions.
        each_node(t, s, false, [&](timeline_node *n) {
            n->masks[reg] &= (uint16_t)~bytes;
            return true;
        });
        return true;
    });
}

// The return value tells whether the question could be answered, `free_out` gives the answer. The
// check itself splits nodes, so it can run out of memory; an untracked register counts as free.
int32_t timeline_is_free(occupancy_timeline *t, const live_range *range, int32_t reg, const uint8_t lane_map[16],
                         int32_t *free_out)
{
    *free_out = 1;
    if (reg < 0 || reg >= t->count)
        return 1;
    uint32_t w = 1u << size_class_of(range);
    bool ok = each_segment(range, [&](const segment &s) {
        uint16_t bytes = (uint16_t)mapped_bytes(s.live, lane_map, w);
        return each_node(t, s, true, [&](timeline_node *n) {
            if (n->masks[reg] & bytes)
                *free_out = 0;
            return *free_out != 0;
        });
    });
    // A conflict already found is a valid answer even if a later split failed.
    return ok || !*free_out ? 1 : 0;
}

int32_t pick_register(occupancy_timeline *t, const live_range *range, uint8_t lane_map[16], bool scan_order)
{
    // The first pass insists on aligned definitions and the second drops that wish when nothing
    // fits. An exclusive range skips the first, as it can take only placement 0.
    if (t->feature20 && !(range->marks & RANGE_EXCLUSIVE)) {
        int32_t g = pick_register_pass(t, range, lane_map, true, scan_order);
        if (g >= 0)
            return g;
    }
    return pick_register_pass(t, range, lane_map, false, scan_order);
}

// Whether a lane map imposed from outside suits every access size of the range. An exclusive range
// needs each used lane at its own number.
bool fixed_lanes_fit(const live_range *range, const uint8_t lane_map[16], uint32_t size_class)
{
    uint32_t n = 16 >> size_class;
    if (range->marks & RANGE_EXCLUSIVE) {
        for (uint32_t i = 0; i < n; ++i)
            if (lane_used(lane_map[i]) && lane_map[i] != i)
                return false;
    }
    uint32_t a = size_class;
    for (uint32_t c = 0; c < 4; ++c)
        if ((range->size_classes & (1u << c)) && c > a)
            a = c;
    if (a == size_class)
        return true;
    // Converting to the widest accessed lane size and back must reproduce the map. All 16 entries
    // are compared, so the unused ones have to come back unchanged too.
    uint8_t wide[16], back[16];
    ir_swizzle_convert(lane_map, size_class, a, wide);
    ir_swizzle_convert(wide, a, size_class, back);
    return memcmp(back, lane_map, 16) == 0;
}
