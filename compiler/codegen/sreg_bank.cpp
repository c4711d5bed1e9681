// Special-register banks: values passing between the pipes live in the
// six per-word temporaries, three banks of two registers with four 32-bit
// components each. A value holds components from its first placed read
// until its last written lane is placed above it.
#include <atomic>
#include <cstring>
#include <initializer_list>

#include "codegen/cg_ir.h"
#include "codegen/cg_lanes.h"
#include "codegen/sched.h"
#include "ir/ir.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "ir/ir_type.h"

namespace {

enum { FEATURE_TEX_FROM_B = 3, FEATURE_B_HIGH_FIRST = 10 };

// Masks of the low and the high half of a register. The index is bit 0 of the placement direction,
// so 1 means components 2 and 3.
const uint16_t PAIRS[2] = {3, 12};

int32_t target_tex_bank(const ir_target *target)
{
    return target && hw_has_feature(ir_target_hw_id(target), FEATURE_TEX_FROM_B) ? SREG_BANK_B : SREG_BANK_C;
}

// A result of -1 means the value passes through no bank, so callers test for it before indexing.
// For example, reg_class 2 and reg_class2 4 give d = 1 and r = 2, which selects tex_bank.
int32_t bank_for(int32_t tex_bank, const node_instr_entry *entry)
{
    if (!entry || entry->reg_class2 == 0)
        return -1;
    uint32_t r = (entry->reg_class2 >> 1) & 3;
    uint32_t d = (entry->reg_class >> 1) & 3;
    if (d <= 1) {
        if (r == 1)
            return SREG_BANK_B;
        if (r == 2)
            return tex_bank;
        return -1;
    }
    if (d == 2)
        return r == 0 ? SREG_BANK_A : -1;
    return r == 3 ? SREG_BANK_A : -1;
}

node_instr_entry *entry_in(ptr_map *map, const ir_node *value)
{
    void *e = nullptr;
    return map && ptr_map_find(map, value, &e) ? (node_instr_entry *)e : nullptr;
}

uint32_t used_lanes(const ir_node *node)
{
    return (node->flags >> 1) & 0xFFFF;
}

// Values of these opcodes cannot be moved to other components: pick_components either grants the
// wanted mask unchanged or fails.
bool exact_opcode(uint32_t op)
{
    switch (op) {
    case IR_OP_FDECODE:
    case IR_OP_FENCODE:
    case IR_OP_SDECODE:
    case IR_OP_SENCODE:
    case IR_OP_UDECODE:
    case IR_OP_UENCODE:
    case IR_OP_CUBEMAP:
    case IR_OP_MOVDY:
    case IR_OP_MOVDZ:
    case IR_OP_MOVDW:
        return true;
    default:
        return false;
    }
}

// -1 when there is no state to steer by.
int32_t pick_direction(const uint16_t masks[2], sreg_pack_state *state)
{
    if (!state)
        return -1;
    int32_t bank = state->regs[0].bank;
    // Bit 1 of the direction makes sreg_try_assign start at the higher register, so the alternate
    // choice starts at register 1 after a placement in register 0, and at register 0 otherwise.
    int32_t alternate = state->last_reg == 0 ? 2 : 0;
    int32_t p;
    // Once bank B has something busy, the last branch applies: if register 0 alone is occupied the
    // search starts there and tops it up before opening the empty one, otherwise it starts at
    // register 1.
    if (bank == SREG_BANK_B && !masks[0] && !masks[1])
        p = state->feature10 ? 2 : alternate;
    else if (bank == SREG_BANK_A)
        p = state->feature3 ? state->last_direction : alternate;
    else if (bank == SREG_BANK_C)
        p = alternate;
    else
        p = masks[0] && !masks[1] ? 0 : 2;
    state->last_direction = p;
    return p;
}

// Takes n free components from the low end (e = 0) or the high end (e = 1), stepping over busy
// ones, so the mask may have gaps: busy = 4, n = 3, e = 0 gives 11. It is all or nothing: with too
// few free, or n = 0, the result is 0 and the history is untouched.
uint16_t scan_components(uint16_t busy, uint32_t n, uint32_t e, uint16_t *history)
{
    int32_t start = e ? 3 : 0;
    int32_t step = e ? -1 : 1;
    int32_t first = -1;
    for (int32_t c = start; c >= 0 && c < 4; c += step)
        if (!(busy & (1u << c))) {
            first = c;
            break;
        }
    if (first < 0 || n == 0)
        return 0;
    uint16_t g = 0;
    uint32_t found = 0;
    for (int32_t c = first; c >= 0 && c < 4 && found < n; c += step)
        if (!(busy & (1u << c))) {
            g |= (uint16_t)(1u << c);
            ++found;
        }
    if (found < n)
        return 0;
    if (history)
        *history ^= g;
    return g;
}

uint16_t pick_components(uint16_t busy, uint32_t n, uint16_t f, bool pair_exact, bool exact, uint32_t d,
                         sreg_pack_state *state, int32_t reg)
{
    uint32_t e = d & 1;
    if (exact)
        return (f & busy) == 0 ? f : 0;
    uint16_t *h = state ? &state->regs[reg].history : nullptr;
    // Bank B without feature10 rotates through components instead of reusing the same ones; the
    // history remembers what each register handed out.
    if (h && state->regs[reg].bank == SREG_BANK_B && !state->feature10) {
        if (n == 1) {
            uint16_t r = 0;
            // With busy = 0 and history 8, r is 4 and becomes the new high half of the history, so
            // the next single value placed there gets 8 again. If both bits of the half are set, r
            // is 0 and the plain scan decides.
            if (!(busy & 12) && (*h & 12)) {
                r = (uint16_t)(~*h & 12);
                if (r)
                    *h = (uint16_t)((*h & ~12) | r);
            } else if ((busy & 12) && !(busy & 3) && (*h & 3)) {
                r = (uint16_t)(~*h & 3);
                if (r)
                    *h = (uint16_t)((*h & ~3) | r);
            }
            if (r)
                return r;
            return scan_components(busy, n, e, h);
        }
        if (n == 2 && busy == 0) {
            if (*h == 12) {
                *h = 3;
                return 3;
            }
            if (*h == 3) {
                *h = 12;
                return 12;
            }
            *h ^= PAIRS[e];
            return PAIRS[e];
        }
        if (n != 2)
            return scan_components(busy, n, e, h);
    }
    // Two components go into a whole free half if there is one, the half chosen by e first. With
    // busy = 5 neither half is free: pair_exact then fails, while other values are split over
    // components 1 and 3, mask 10.
    if (n == 2) {
        for (uint16_t pair : {PAIRS[e], PAIRS[1 - e]})
            if (!(busy & pair)) {
                if (h)
                    *h ^= pair;
                return pair;
            }
        if (pair_exact)
            return 0;
    }
    return scan_components(busy, n, e, h);
}

struct collected {
    ir_node *values[SREG_BANKS][16];
    uint32_t counts[SREG_BANKS];
};

void collect_values(const sreg_banks *banks, const gpu_instr *instr, collected *out, uint32_t depth)
{
    // Nested instructions add to the same lists as their parent, so the whole group is tested as
    // one set of reads. Depth 8 is still read, anything deeper is ignored.
    if (depth > 8)
        return;
    for (const gpu_operand &op : instr->operands) {
        if (!op.used)
            continue;
        if (op.sub_instr) {
            collect_values(banks, op.sub_instr, out, depth + 1);
            continue;
        }
        ir_node *v = op.value;
        if (!v)
            continue;
        node_instr_entry *e = entry_in(banks->node_map, v);
        if (!e)
            continue;
        // A split value is read through its split_node, whose own entry then decides the bank. The
        // instruction of the split node is exempt, as it would otherwise appear to read its own
        // result; the owner's instruction keeps the original value too.
        if (e->split_node && e->split_node != instr->node && instr->node != e->split_owner) {
            v = e->split_node;
            e = entry_in(banks->node_map, v);
            if (!e)
                continue;
        }
        int32_t b = bank_for(banks->tex_bank, e);
        if (b < 0)
            continue;
        // A value read by two operands is listed once, or bank_fits would demand components for it
        // twice.
        bool listed = false;
        for (uint32_t i = 0; i < out->counts[b]; ++i)
            listed = listed || out->values[b][i] == v;
        if (listed || out->counts[b] >= 16)
            continue;
        out->values[b][out->counts[b]++] = v;
    }
}

uint32_t type_bytes(const ir_node *n)
{
    return ir_type_lanes(n->type) * (1u << ir_type_size_class(n->type));
}

void collect_sorted(const sreg_banks *banks, const gpu_instr *instr, collected *out)
{
    // Only the counted values are ever read: the lists need no zeroing.
    memset(out->counts, 0, sizeof out->counts);
    collect_values(banks, instr, out, 0);
    // Wide values are placed first because they need a whole half or an emptier register; small
    // ones placed earlier could use up the last free half.
    for (uint32_t b = 0; b < SREG_BANKS; ++b)
        for (uint32_t i = 0; i < out->counts[b]; ++i)
            for (uint32_t j = i + 1; j < out->counts[b]; ++j)
                if (type_bytes(out->values[b][j]) > type_bytes(out->values[b][i])) {
                    ir_node *t = out->values[b][i];
                    out->values[b][i] = out->values[b][j];
                    out->values[b][j] = t;
                }
}

// Whether every listed value of bank b without an entry gets components
// from `masks`.
bool bank_fits(const sreg_bank *bank, const collected &c, uint32_t b, const uint16_t masks[2])
{
    // The trial runs on copies, so the bank stays unchanged whatever the outcome. It starts from
    // the bank's real packing state, because that state steers which components sreg_try_assign
    // picks.
    uint16_t copy[2] = {masks[0], masks[1]};
    sreg_pack_state pack = bank->pack;
    for (uint32_t i = 0; i < c.counts[b]; ++i) {
        ir_node *v = c.values[b][i];
        if (sreg_entry_index(bank, v) >= 0)
            continue;
        sreg_entry e;
        if (!sreg_try_assign(copy, bank->reg_count, v, &e, &pack))
            return false;
        copy[e.reg] |= e.components;
    }
    return true;
}

// Returns 1 for lack of room and 0 when everything fits; out_bank receives the first bank that is
// short, or -1. The two mask sets differ after sreg_evict, which removes components from reserved
// while held keeps them until release.
int32_t test_banks(const sreg_banks *banks, const gpu_instr *instr, int32_t *out_bank, bool reserved)
{
    collected c;
    collect_sorted(banks, instr, &c);
    for (uint32_t b = 0; b < SREG_BANKS; ++b) {
        const sreg_bank *bank = &banks->bank[b];
        if (c.counts[b] && !bank_fits(bank, c, b, reserved ? bank->reserved : bank->held)) {
            if (out_bank)
                *out_bank = (int32_t)b;
            return 1;
        }
    }
    if (out_bank)
        *out_bank = -1;
    return 0;
}

void release_entry(sreg_bank *bank, uint32_t index)
{
    sreg_entry *e = &bank->entries[index];
    // The placement becomes final here: the register number and lane map go into the value's
    // annotation while the entry still exists.
    node_annot *a = node_annot_of(e->value);
    if (a) {
        a->flags |= ANNOT_FIXED_REGISTER;
        a->flags = (uint16_t)((a->flags & ~ANNOT_REGISTER_MASK) |
                              ((uint32_t)(bank->base + e->reg) << ANNOT_REGISTER_SHIFT));
        sreg_component_lanes(e->components, e->own, ir_type_size_class(e->value->type), a->lane_map);
    }
    bank->held[e->reg] &= (uint16_t)~e->components;
    bank->reserved[e->reg] &= (uint16_t)~e->components;
    // The last entry moves into the gap, so the masks have to be cleared before this line, and an
    // index or entry pointer taken earlier may now name another value.
    bank->entries[index] = bank->entries[bank->count - 1];
    bank->count -= 1;
    if (bank->cursor >= bank->count)
        bank->cursor = 0;
}

sreg_bank *bank_of_value(sreg_banks *banks, const ir_node *value, int32_t *index)
{
    for (sreg_bank &b : banks->bank) {
        int32_t i = sreg_entry_index(&b, value);
        if (i >= 0) {
            *index = i;
            return &b;
        }
    }
    return nullptr;
}

} // namespace

// The functions here that alter entries, masks or packing state call this, so an unchanged
// generation means none of them has run on these banks in between.
void sreg_banks_changed(sreg_banks *banks)
{
    // Compiles may run on several threads at once: numbers are unique to
    // the process, so no state of another run shares one.
    static std::atomic<uint64_t> generations{0};
    banks->generation = ++generations;
}

int32_t sreg_banks_init(sreg_banks *banks, const ir_target *target, ptr_map *node_map, void *user,
                        sreg_evict_fn action_bc, sreg_evict_fn action_a)
{
    memset(banks, 0, sizeof *banks);
    // The memset also clears the generation, so the new number must be drawn after it.
    sreg_banks_changed(banks);
    banks->target = target;
    banks->tex_bank = target_tex_bank(target);
    banks->node_map = node_map;
    uint32_t hw = target ? ir_target_hw_id(target) : 0;
    int32_t f3 = hw_has_feature(hw, FEATURE_TEX_FROM_B) ? 1 : 0;
    // feature10 is set only when feature3 is absent, so the packing code does not have to rank the
    // two.
    int32_t f10 = !f3 && hw_has_feature(hw, FEATURE_B_HIGH_FIRST) ? 1 : 0;
    // Indexed by bank number. Each base is the first of two consecutive registers, and base plus
    // an entry's reg gives the final register number.
    const int32_t bases[SREG_BANKS] = {REG_TEMP_READ_0, REG_TEMP_FIRST, REG_TEMP_FIRST + 2};
    // Bank A is set up last, as its order in the hardware's temporaries.
    for (int32_t i : {SREG_BANK_B, SREG_BANK_C, SREG_BANK_A}) {
        sreg_bank &b = banks->bank[i];
        b.reg_count = 2;
        b.base = bases[i];
        b.action = i == SREG_BANK_A ? action_a : action_bc;
        b.user = user;
        b.pack.feature3 = f3;
        b.pack.feature10 = f10;
    }
    return 1;
}

int32_t sreg_bank_of(const ir_target *target, const node_instr_entry *entry)
{
    if (!entry || entry->reg_class2 == 0)
        return -1;
    // The bank is derived from the target again, by the same function that filled tex_bank, so
    // placement agrees with the lists built by collect_values.
    return bank_for(target_tex_bank(target), entry);
}

int32_t sreg_entry_index(const sreg_bank *bank, const ir_node *value)
{
    for (uint32_t i = 0; i < bank->count; ++i)
        if (bank->entries[i].value == value)
            return (int32_t)i;
    return -1;
}

int32_t sreg_any_held(const sreg_banks *banks)
{
    // Tests held rather than reserved: a value given up by sreg_evict still counts until it is
    // released.
    for (const sreg_bank &b : banks->bank)
        if (b.held[0] || b.held[1])
            return 1;
    return 0;
}

// Turns the used lanes into a mask of wanted components, then offers each register to
// pick_components. Just *out and *state are written, so the caller has to mark the components as
// taken. A value with no used lanes, or of a size class above 3, has an empty mask and fails.
int32_t sreg_try_assign(const uint16_t masks[2], int32_t reg_count, ir_node *value, sreg_entry *out,
                        sreg_pack_state *state)
{
    uint32_t s = ir_type_size_class(value->type);
    uint32_t lanes = used_lanes(value);
    uint16_t f = 0;
    if (s <= 2) {
        // Lanes per 32-bit component: one for class 2, two for class 1, four for class 0. Lanes 4
        // and 5 of a class 1 value both fall in component 2, so f = 4.
        uint32_t per = 1u << (2 - s);
        for (uint32_t i = 0; i < 16; ++i)
            if (lanes & (1u << i))
                f |= (uint16_t)(1u << (i / per));
        f &= 15;
    } else if (s == 3) {
        f = (uint16_t)(((lanes & 1) ? 3 : 0) | ((lanes & 2) ? 12 : 0));
    }
    // Small lanes that touch both halves are widened down to component 0, which closes gaps: f = 6
    // becomes 7 and f = 9 becomes 15.
    if (s <= 1 && (f & 3) && (f & 12))
        f |= (f & 8) ? 7 : 3;
    // One 64-bit lane, or small lanes that need exactly one half, must stay within a half; two
    // 32-bit lanes may be split.
    bool pair_exact = s != 2 && (f == 3 || f == 12);
    uint32_t n = bit_count(f);
    bool exact = exact_opcode(value->opcode);
    int32_t p = pick_direction(masks, state);
    // Bit 1 of d starts at the higher register, bit 0 at the higher component. One or two
    // components search from the top, three or four from the bottom. Without state, a pair of
    // 32-bit lanes in an empty bank gets register 0, mask 12.
    uint32_t d;
    if (n == 2)
        d = p >= 0 ? (uint32_t)p | 1 : 1;
    else if (n == 1)
        d = p >= 0 ? (uint32_t)p | 1 : 3;
    else if (n == 3 || n == 4)
        d = p >= 0 ? (uint32_t)p : 0;
    else
        d = 0;
    for (int32_t k = 0; k < reg_count; ++k) {
        int32_t r = (d & 2) ? reg_count - 1 - k : k;
        uint16_t g = pick_components(masks[r], n, f, pair_exact, exact, d, state, r);
        if (!g)
            continue;
        if (out) {
            out->value = value;
            out->reg = r;
            out->components = g;
            out->own = f;
            memset(out->pending, 255, sizeof out->pending);
        }
        if (state)
            state->last_reg = r;
        return 1;
    }
    return 0;
}

// Maps each lane of the value to its lane in the register, with 255 for unused ones. The
// components of f and g are paired in ascending order: f = 3 and g = 12 give out[0] = 2 and out[1]
// = 3.
void sreg_component_lanes(uint16_t g, uint16_t f, uint32_t s, uint8_t out[16])
{
    memset(out, 255, 16);
    if (s <= 2) {
        uint32_t i = 0;
        for (uint32_t j = 0; j < 4; ++j) {
            if (!(g & (1u << j)))
                continue;
            while (i < 4 && !(f & (1u << i)))
                ++i;
            if (i >= 4)
                break;
            out[i++] = (uint8_t)j;
        }
        if (s <= 1) {
            static const uint8_t firsts[4][3] = {{0, 1, 2}, {1, 0, 3}, {2, 3, 0}, {3, 2, 1}};
            // With three components placed, a fixed row replaces that pairing so that the first
            // two stay in one half: g = 11 gives 1, 0, 3.
            int32_t row = g == 7 ? 0 : g == 11 ? 1 : g == 13 ? 2 : g == 14 ? 3 : -1;
            if (row >= 0)
                memcpy(out, firsts[row], 3);
            // Up to here the map counts 32-bit components; it is narrowed once for class 1 and
            // twice for class 0.
            ir_swizzle_narrow(out);
            if (s == 0)
                ir_swizzle_narrow(out);
        }
        return;
    }
    if (s == 3) {
        // Here the value uses just its second 64-bit lane, so the position belongs in out[1]. The
        // code below fills from out[0]: f = 3 with g = 12 gives out[0] = 1.
        if (f == 12) {
            out[1] = g == 3 ? 0 : 1;
            return;
        }
        uint32_t i = 0;
        if (g & 3)
            out[i++] = 0;
        if (g & 12)
            out[i++] = 1;
    }
}

// The instruction may write in larger lanes than the node's type has, so the map is first narrowed
// to the node's size. The result is no swizzle: out[i] is i for a written lane and 255 otherwise,
// the form that pending uses.
void instr_dest_value_lanes(const gpu_instr *instr, uint8_t out[16])
{
    uint8_t map[16];
    memcpy(map, instr->dest_lanes.lanes, 16);
    uint32_t size = instr->dest_size;
    uint32_t want = instr->node ? ir_type_size_class(instr->node->type) : size;
    for (uint32_t guard = 0; size > want && guard < 3; ++guard, --size)
        ir_swizzle_narrow(map);
    for (uint32_t i = 0; i < 16; ++i)
        out[i] = lane_used(map[i]) ? (uint8_t)i : 255;
}

// Returns 0 if the value has no map entry or finds no room. A value that needs no bank, or already
// holds components, returns 1 and takes nothing more.
int32_t sreg_assign_use(sreg_banks *banks, ir_node *value)
{
    node_instr_entry *e = entry_in(banks->node_map, value);
    if (!e)
        return 0;
    int32_t b = sreg_bank_of(banks->target, e);
    if (b < 0)
        return 1;
    sreg_bank *bank = &banks->bank[b];
    sreg_banks_changed(banks);
    if (value->block != banks->last_block) {
        // The packing history does not carry over into another block, but the feature flags share
        // its struct and must survive the memset.
        int32_t f3 = bank->pack.feature3, f10 = bank->pack.feature10;
        memset(&bank->pack, 0, sizeof bank->pack);
        bank->pack.feature3 = f3;
        bank->pack.feature10 = f10;
        banks->last_block = value->block;
    }
    // This has to follow the reset, which clears these fields; the packing rules read the bank
    // number from them.
    bank->pack.regs[0].bank = (int16_t)b;
    bank->pack.regs[1].bank = (int16_t)b;
    if (sreg_entry_index(bank, value) >= 0)
        return 1;
    sreg_entry entry;
    if (bank->count >= SREG_MAX_ENTRIES || !sreg_try_assign(bank->held, bank->reg_count, value, &entry, &bank->pack))
        return 0;
    // Pending collects the lanes written by all instructions that produce the value; each
    // sreg_def_placed then strikes off its own.
    for (gpu_instr_list *l = e->instrs; l; l = l->next) {
        uint8_t lanes[16];
        instr_dest_value_lanes(l->instr, lanes);
        for (uint32_t i = 0; i < 16; ++i)
            if (lanes[i] != 255)
                entry.pending[i] = (uint8_t)i;
    }
    bank->held[entry.reg] |= entry.components;
    bank->reserved[entry.reg] |= entry.components;
    bank->entries[bank->count++] = entry;
    return 1;
}

int32_t sreg_def_placed(sreg_banks *banks, const gpu_instr *instr)
{
    if (!instr->node || swizzle_is_empty(instr->dest_lanes))
        return 1;
    node_instr_entry *e = entry_in(banks->node_map, instr->node);
    if (!e)
        return 0;
    int32_t b = sreg_bank_of(banks->target, e);
    if (b < 0)
        return 1;
    sreg_bank *bank = &banks->bank[b];
    sreg_banks_changed(banks);
    // A definition needs an entry made by an earlier placed read; without one the call fails.
    int32_t i = sreg_entry_index(bank, instr->node);
    if (i < 0)
        return 0;
    uint8_t lanes[16];
    instr_dest_value_lanes(instr, lanes);
    sreg_entry *entry = &bank->entries[i];
    bool pending = false;
    // If two instructions write lanes 0-1 and 2-3, the first one placed leaves two lanes pending
    // and the entry stays; the second clears them and releases it.
    for (uint32_t k = 0; k < 16; ++k) {
        if (lanes[k] != 255)
            entry->pending[k] = 255;
        pending = pending || entry->pending[k] != 255;
    }
    if (!pending)
        release_entry(bank, (uint32_t)i);
    return 1;
}

int32_t sreg_conflict(const sreg_banks *banks, const gpu_instr *instr, int32_t *out_bank)
{
    return test_banks(banks, instr, out_bank, false);
}

// As in sreg_conflict, 1 means no room, but components already given up by sreg_evict count as
// free.
int32_t sreg_fits(const sreg_banks *banks, const gpu_instr *instr, int32_t *out_bank)
{
    return test_banks(banks, instr, out_bank, true);
}

// Gives up entries until the instruction's reads fit the reserved masks. On failure, components
// given up so far stay given up. out_exhausted names the bank that ran out, and remains -1 when
// the action was what failed.
int32_t sreg_evict(sreg_banks *banks, const gpu_instr *instr, int32_t *out_exhausted)
{
    sreg_banks_changed(banks);
    if (out_exhausted)
        *out_exhausted = -1;
    collected c;
    collect_sorted(banks, instr, &c);
    for (uint32_t b = 0; b < SREG_BANKS; ++b) {
        sreg_bank *bank = &banks->bank[b];
        if (!c.counts[b])
            continue;
        while (!bank_fits(bank, c, b, bank->reserved)) {
            if (!bank->count) {
                if (out_exhausted)
                    *out_exhausted = (int32_t)b;
                return 0;
            }
            // Rotate to an entry that still reserves all its components;
            // when none is left, nothing more can be given up.
            int32_t found = -1;
            for (uint32_t step = 0; step < bank->count; ++step) {
                // The search starts after the last victim and comes to that one last: with count 3
                // and cursor 2 the order is 0, 1, 2.
                uint32_t k = (bank->cursor + 1 + step) % bank->count;
                const sreg_entry &e = bank->entries[k];
                if ((bank->reserved[e.reg] & e.components) == e.components) {
                    found = (int32_t)k;
                    break;
                }
            }
            if (found < 0) {
                if (out_exhausted)
                    *out_exhausted = (int32_t)b;
                return 0;
            }
            bank->cursor = (uint32_t)found;
            // A copy is taken so that the value and its pending lanes stay readable even if the
            // action rearranges the entries.
            sreg_entry e = bank->entries[found];
            bank->reserved[e.reg] &= (uint16_t)~e.components;
            if (!bank->action || !bank->action(bank->user, e.value, e.pending))
                return 0;
            sreg_banks_changed(banks);
        }
    }
    return 1;
}

// Ends the hold without waiting for the lanes still pending; the register is recorded as in a
// normal release. A value without an entry is no error.
int32_t sreg_release_value(sreg_banks *banks, ir_node *value)
{
    int32_t i = -1;
    sreg_bank *bank = bank_of_value(banks, value, &i);
    if (!bank)
        return 1;
    sreg_banks_changed(banks);
    memset(bank->entries[i].pending, 255, 16);
    release_entry(bank, (uint32_t)i);
    return 1;
}

// The copy inherits register, components and pending lanes, so later definitions must carry the
// copy as their node to be found.
int32_t sreg_rename_value(sreg_banks *banks, ir_node *value, ir_node *copy)
{
    int32_t i = -1;
    sreg_bank *bank = bank_of_value(banks, value, &i);
    sreg_banks_changed(banks);
    if (bank)
        bank->entries[i].value = copy;
    return 1;
}

int32_t sreg_register_of(const sreg_banks *banks, const gpu_instr *instr, uint32_t *out_lanes)
{
    if (!instr->node)
        return -1;
    // Bank A is not searched, so a result living there yields -1, and out_lanes is then left
    // unwritten.
    for (int32_t b : {SREG_BANK_B, SREG_BANK_C}) {
        const sreg_bank *bank = &banks->bank[b];
        int32_t i = sreg_entry_index(bank, instr->node);
        if (i >= 0) {
            if (out_lanes)
                *out_lanes = swizzle_lane_bits(instr->dest_lanes);
            return bank->base + bank->entries[i].reg;
        }
    }
    return -1;
}
