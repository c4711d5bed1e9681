// Uniform load narrowing: all loads of one uniform location shrink to the
// span of lanes their users read; when the uniforms then fit the uniform
// registers, users reading disjoint lanes get a narrow load each.
#include "support/hash_table.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/lane_maps.h"
#include "passes/passes.h"

namespace {

// Groups uniform loads across the module by symbol and constant byte offset, then rewrites the
// loads and the swizzles that read them. collect fills a hash map, used for lookup, and a linked
// list that the later stages walk. Narrowing covers the whole list before the register test
// because it lowers the byte total that the test reads, and it stores the narrowed loads back in
// the list for splitting to pick up. A location takes part in either stage while its usable flag
// holds, which promises that its loads had nothing but swizzles as users when collected.
const uint8_t UNUSED = SWIZZLE_UNUSED;
const uint64_t kRegisterBytes = 255;
const char *const kPilotPlaceholder = "___vuravi_gles_pilot_dummy_rmu_data_area";

struct load_item {
    load_item *next;
    ir_node *load;
};

// One entry per distinct symbol and offset. type is that of the first load found, and usable, once
// cleared by one load, stays cleared for the location, since its loads are narrowed together or
// not at all.
struct uniform_location {
    uniform_location *next;
    ir_symbol *symbol;
    uint64_t offset;
    ir_type type;
    int32_t usable;
    load_item *loads;
};

struct location_key {
    ir_symbol *symbol;
    uint64_t offset;
};

// Equal keys hash alike because the hash reads the same two fields that key_equal compares.
uint64_t key_hash(const void *key)
{
    const location_key *k = (const location_key *)key;
    return (uint64_t)(uintptr_t)k->symbol * 0x9e406cb5ull + k->offset;
}

int32_t key_equal(const void *a, const void *b)
{
    const location_key *x = (const location_key *)a, *y = (const location_key *)b;
    return x->symbol == y->symbol && x->offset == y->offset;
}

// The symbol and constant offset a uniform load reads, or none.
ir_symbol *uniform_address(const ir_node *load, uint64_t *offset)
{
    ir_node *a = ir_node_operand(load, 0);
    if (ir_type_kind(a->type) != IR_KIND_POINTER || ir_type_address_space(a->type) != IR_SPACE_UNIFORM)
        return nullptr;
    *offset = 0;
    // One ADD with its constant in second place is looked through. A nested ADD, or a constant
    // placed first, leaves a at an ADD and gives null. For ADD(ADDR_OF s, 16) the result is s with
    // offset 16.
    if (a->opcode == IR_OP_ADD && ir_node_operand_count(a) == 2 &&
        ir_node_operand(a, 1)->opcode == IR_OP_CONSTANT) {
        *offset = ir_constant_element(ir_node_operand(a, 1), 0);
        a = ir_node_operand(a, 0);
    }
    return a->opcode == IR_OP_ADDR_OF ? (ir_symbol *)(uintptr_t)a->payload.words[0] : nullptr;
}

// Widths a narrowed load may have: 1, 2, 3, 4, 8 or 16 lanes for 8-bit elements, anything but 5
// and 7 for 16-bit ones, no limit otherwise.
int32_t acceptable(uint32_t size_class, uint32_t lanes)
{
    if (size_class == IR_SIZE_8)
        return lanes == 3 || (lanes && (lanes & (lanes - 1)) == 0);
    if (size_class == IR_SIZE_16)
        return lanes != 5 && lanes != 7;
    return 1;
}

// Like acceptable, but 16-bit pieces of 13 and 15 lanes are refused too.
int32_t acceptable_split(uint32_t size_class, uint32_t lanes)
{
    if (size_class == IR_SIZE_8)
        return lanes < 5 || lanes == 8 || lanes == 16;
    if (size_class == IR_SIZE_16)
        return lanes != 5 && lanes != 7 && lanes != 13 && lanes != 15;
    return 1;
}

// Isolates the lowest set bit, so 12 gives 4; zero gives zero.
uint32_t lowest_bit(uint64_t x) { return x ? (uint32_t)(x & (~x + 1)) : 0; }

// A load of `lanes` lanes at `shift` lanes past the old load's address.
ir_node *shifted_load(ir_context *c, ir_node *old, uint32_t lanes, uint32_t shift)
{
    ir_node *address = ir_node_operand(old, 0);
    uint32_t bytes = ir_size_class_bytes(ir_type_size_class(old->type));
    uint64_t byte_shift = (uint64_t)shift * bytes;
    if (byte_shift) {
        ir_node *base = address;
        uint64_t offset = byte_shift;
        ir_type offset_type = ir_type_make(IR_KIND_INT, ir_type_size_class(address->type), 1);
        // An ADD here has a constant second operand, as uniform_address accepted no other kind, so
        // the shift is folded into it: s + 16 moved by 4 bytes becomes s + 20, not a second ADD on
        // top.
        if (address->opcode == IR_OP_ADD) {
            ir_node *k = ir_node_operand(address, 1);
            offset += ir_constant_element(k, 0);
            offset_type = k->type;
            base = ir_node_operand(address, 0);
        }
        ir_node *k = ir_new_int_splat(c, old->block, offset, 1, ir_type_size_class(offset_type));
        address = k ? ir_new_op2(c, old->block, IR_OP_ADD, address->type, base, k) : nullptr;
        if (!address)
            return nullptr;
    }
    // The old access word is treated as an alignment: 16 with a shift of 4 bytes gives 20, whose
    // lowest bit is 4, so the new load claims no more than its address can keep.
    uint32_t access = lowest_bit((uint64_t)old->payload.u32[0] | byte_shift);
    return ir_new_mem_op1(c, old->block, old->opcode, ir_type_with_lanes(old->type, lanes), access, address);
}

// The swizzle user again, over `value`, with its lanes lowered by `shift`.
ir_node *lowered_swizzle(ir_context *c, ir_node *s, ir_node *value, uint32_t shift)
{
    uint8_t map[16];
    memcpy(map, s->payload.lanes, 16);
    // Used lanes must not lie below shift, or the byte would wrap; callers pass the lowest lane
    // read. Lanes {2, 1} with shift 1 become {1, 0}.
    for (uint32_t i = 0; i < lanes_of(s); ++i)
        if (map[i] != UNUSED)
            map[i] = (uint8_t)(map[i] - shift);
    ir_node *n = lane_swizzle(c, s->block, s->type, map, value);
    // The old swizzle is not deleted here; it loses its users but still reads the old load.
    if (n)
        ir_node_replace_uses(s, n);
    return n;
}

uint32_t swizzle_lanes(const ir_node *s)
{
    uint32_t m = 0;
    for (uint32_t i = 0; i < lanes_of(s); ++i)
        if (s->payload.lanes[i] < 16)
            m |= 1u << s->payload.lanes[i];
    return m;
}

int32_t collect(pass_context *pass, keyed_map *map, uniform_location **list, uint64_t *total)
{
    // Appending through tail keeps locations in the order they are met, so later rewriting does
    // not follow hash order, which depends on symbol pointers.
    uniform_location **tail = list;
    for (ir_function_list *l = pass->module->functions; l; l = l->next) {
        ir_block_iter blocks;
        ir_block_iter_init_list(l->function, &blocks);
        for (ir_block *b = ir_block_iter_next(&blocks); b; b = ir_block_iter_next(&blocks)) {
            ir_node_iter it;
            if (!ir_node_iter_init(pass->pool, b, &it))
                return 0;
            for (ir_node *n = ir_node_iter_next(&it); n; n = ir_node_iter_next(&it)) {
                uint64_t offset = 0;
                ir_symbol *s = n->opcode == IR_OP_LOAD ? uniform_address(n, &offset) : nullptr;
                // A symbol marked this way is neither rewritten nor counted in the total.
                if (!s || ir_meta_get_bool(s->meta, "disallow_rmu") == 1)
                    continue;
                location_key probe = {s, offset};
                uniform_location *r = (uniform_location *)keyed_map_find(map, &probe);
                // A new location adds its size once, however many loads share it, and adds it even
                // if it turns out unusable.
                if (!r) {
                    r = (uniform_location *)pool_alloc(pass->pool, sizeof(uniform_location));
                    // The key needs pool storage because probe goes out of scope with this
                    // iteration while the map lives on.
                    location_key *key = (location_key *)pool_alloc(pass->pool, sizeof(location_key));
                    if (!r || !key)
                        return 0;
                    *key = probe;
                    *r = uniform_location();
                    r->symbol = s;
                    r->offset = offset;
                    r->type = n->type;
                    r->usable = 1;
                    if (!keyed_map_insert(map, key, r))
                        return 0;
                    *tail = r;
                    tail = &r->next;
                    *total += ir_type_byte_size(n->type);
                }
                // narrow_location treats the edge targets as swizzles without asking again, so one
                // other user or a phi input rules the location out.
                for (ir_edge *e = n->users; e; e = e->next_out)
                    if (ir_edge_target_node(e)->opcode != IR_OP_SWIZZLE || ir_edge_is_phi_input(e))
                        r->usable = 0;
                // An ordered load keeps its place; narrowing would lose it.
                if (ir_node_is_ordered(n) || !strcmp(s->name ? s->name : "", kPilotPlaceholder) ||
                    ir_type_kind(n->type) != ir_type_kind(r->type) ||
                    ir_type_size_class(n->type) != ir_type_size_class(r->type))
                    r->usable = 0;
                load_item *item = (load_item *)pool_alloc(pass->pool, sizeof(load_item));
                if (!item)
                    return 0;
                *item = {r->loads, n};
                r->loads = item;
            }
        }
    }
    return 1;
}

int32_t narrow_location(ir_context *c, uniform_location *r, uint64_t *total)
{
    // Lanes are numbered from the shared address, so the masks of different loads can be joined.
    // If users of a 4-lane, 32-bit load read lanes 1 and 2, read is 0b0110, lo 1, hi 2 and span 2:
    // the new load starts 4 bytes on, the lanes become 0 and 1, and total drops by 8.
    uint32_t read = 0, widest = 0;
    for (load_item *i = r->loads; i; i = i->next) {
        widest = widest > lanes_of(i->load) ? widest : lanes_of(i->load);
        for (ir_edge *e = i->load->users; e; e = e->next_out)
            read |= swizzle_lanes(ir_edge_target_node(e));
    }
    // With nothing read there is no span, and __builtin_ctz(0) is undefined.
    if (!read)
        return 1;
    uint32_t lo = (uint32_t)__builtin_ctz(read), hi = 31 - (uint32_t)__builtin_clz(read), span = hi - lo + 1;
    uint32_t size_class = ir_type_size_class(r->type);
    // A gap inside the span still counts: reading lanes 0 and 3 spans 4 lanes, so a 4-lane load
    // stays.
    if (span == widest || !acceptable(size_class, span))
        return 1;
    for (load_item *i = r->loads; i; i = i->next) {
        ir_node *old = i->load;
        ir_node *load = shifted_load(c, old, span, lo);
        if (!load)
            return 0;
        for (ir_edge *e = old->users, *next; e; e = next) {
            next = e->next_out;
            if (!lowered_swizzle(c, ir_edge_target_node(e), load, lo))
                return 0;
        }
        // split_location must see the new load, whose users already have lowered lanes.
        i->load = load;
    }
    *total -= (uint64_t)(widest - span) * ir_size_class_bytes(size_class);
    return 1;
}

// Checks first and rewrites after. The first walk changes nothing, so returning 1 from it leaves
// the location as narrowing left it.
int32_t split_location(ir_context *c, uniform_location *r)
{
    uint32_t sets[64], count = 0;
    uint32_t size_class = ir_type_size_class(r->type);
    for (load_item *i = r->loads; i; i = i->next)
        for (ir_edge *e = i->load->users; e; e = e->next_out) {
            // Narrowing drops a swizzle that became the identity, so the
            // narrowed load's users need not be swizzles any more.
            if (ir_edge_target_node(e)->opcode != IR_OP_SWIZZLE)
                return 1;
            uint32_t m = swizzle_lanes(ir_edge_target_node(e));
            if (!m)
                return 1;
            uint32_t lo = (uint32_t)__builtin_ctz(m), hi = 31 - (uint32_t)__builtin_clz(m);
            // The mask must be one unbroken run: 0b0110 shifted down by 1 is 0b11 and passes,
            // while 0b0101 fails.
            if ((m >> lo) != (1u << (hi - lo + 1)) - 1 || !acceptable_split(size_class, hi - lo + 1))
                return 1;
            uint32_t k = 0;
            for (; k < count; ++k) {
                // Two users may read exactly the same set; a partial overlap gives up on the
                // location.
                if (sets[k] == m)
                    break;
                if (sets[k] & m)
                    return 1;
            }
            if (k == count) {
                // Nonzero disjoint masks within 16 lanes number at most 16, so this bound just
                // guards the array.
                if (count == 64)
                    return 1;
                sets[count++] = m;
            }
        }
    for (load_item *i = r->loads; i; i = i->next) {
        ir_node *old = i->load;
        for (ir_edge *e = old->users, *next; e; e = next) {
            next = e->next_out;
            ir_node *s = ir_edge_target_node(e);
            uint32_t m = swizzle_lanes(s);
            uint32_t lo = (uint32_t)__builtin_ctz(m), hi = 31 - (uint32_t)__builtin_clz(m);
            // Each user gets its own load, even when another reads the same set. A user of lanes 2
            // and 3 gets a 2-lane load shifted by 2, and its lanes become 0 and 1.
            ir_node *load = shifted_load(c, old, hi - lo + 1, lo);
            if (!load || !lowered_swizzle(c, s, load, lo))
                return 0;
        }
    }
    return 1;
}

} // namespace

int32_t simplify_uniform_loads(pass_context *pass)
{
    ir_context *c = pass->context;
    keyed_map map;
    if (!keyed_map_init(&map, pass->pool, key_equal, key_hash))
        return 0;
    uniform_location *list = nullptr;
    uint64_t total = 0;
    if (!collect(pass, &map, &list, &total))
        return 0;
    for (uniform_location *r = list; r; r = r->next)
        if (r->usable && r->loads && !narrow_location(c, r, &total))
            return 0;
    // A total of exactly 255 still goes on to splitting; above it, the narrowed loads stay as they
    // are.
    if (total > kRegisterBytes)
        return 1;
    for (uniform_location *r = list; r; r = r->next)
        if (r->usable && r->loads && !split_location(c, r))
            return 0;
    return 1;
}
