// Values computed only from uniforms, constants and the instance id are the
// same for every invocation of a draw: the most expensive of them move into
// a separate entry point, the pilot shader, that writes them into a data
// area, and the main shader reads each as a uniform.
#include <cstdio>
#include <cstring>

#include "support/hash_table.h"
#include "support/mem_pool.h"
#include "support/qtk2.h"
#include "ir/ir.h"
#include "ir/ir_hash.h"
#include "ir/ir_pass.h"
#include "passes/ls_merge.h"
#include "passes/pass_variant.h"
#include "passes/passes.h"

// The code generator maps the values onto uniform registers. Referenced
// weakly: a build without the code generator cannot place values, and the
// pass then fails rather than leaving them unmapped.
int32_t rmu_map_uniform_range(ir_context *context, ir_symbol *symbol, uint32_t symbol_offset, uint32_t count,
                              uint32_t lanes, uint32_t size_class, uint32_t area_offset) __attribute__((weak));

namespace {

// Slots are the units find_room fills: 16 * 16 = 256 bytes for fragment shaders and 8 * 16 = 128
// for other stages. EQUAL_DEPTH bounds the comparison for shared values, and INSTANCE_AREA_BYTES
// is the distance between the areas of two instances, larger than either total.
enum : uint32_t {
    SLOT_BYTES = 16,
    FRAGMENT_SLOTS = 16,
    OTHER_SLOTS = 8,
    EQUAL_DEPTH = 16,
    INSTANCE_AREA_BYTES = 384,
    INSTANCE_ID_WORD = 88,
    WORTH_INSTRUCTIONS = 6
};

// One value that may move. symbol stays null until place gives the value a uniform of its own or
// lets it share one; the counters describe the whole operand tree under the value.
struct pilot_record {
    pilot_record *next;
    ir_node *value;
    ir_symbol *symbol;
    uint32_t textures, buffer_loads, instructions, nodes;
};

struct pilot_state {
    ir_context *c;
    mem_pool *pool;
    // Maps an original node to its copy in the pilot. It is shared by all placed values, so a
    // subexpression they have in common is copied once.
    ptr_map clones;
    ir_function *pilot;
    ir_block *block;
    ir_symbol *area;
    // Pointer to the data area, loaded once in the pilot. Each store address is built on it, which
    // lets make_instanced redirect them all together.
    ir_node *area_load;
    ir_symbol *instance;
    bool instanced;
    uint32_t slot_count;
    // One bit per byte of a slot, set when the byte is taken. The array has the fragment size, the
    // larger of the two, and slot_count limits the part in use.
    uint16_t slots[FRAGMENT_SLOTS];
};

// The first payload word is a symbol pointer only for these three opcodes, so others must not be
// read this way.
ir_symbol *symbol_of(const ir_node *n)
{
    return n && (n->opcode == IR_OP_ADDR_OF || n->opcode == IR_OP_BUFFER_OF || n->opcode == IR_OP_OFFSET_OF)
               ? (ir_symbol *)(uintptr_t)n->payload.words[0]
               : nullptr;
}

bool named(const ir_symbol *s, const char *name) { return s && s->name && strcmp(s->name, name) == 0; }

// The range test depends on the order of the opcode enumeration: a new opcode between the two ends
// is counted as a texture operation.
bool is_texture_op(uint32_t op)
{
    return (op >= IR_OP_TEX_DELTA && op <= IR_OP_TEX_TEX_INDEX) || op == IR_OP_TEX_MOV_TEX;
}

// Operations that add nothing to the instruction count. They still count as nodes, which only
// matters when breaking ties.
bool is_free_op(uint32_t op)
{
    switch (op) {
    case IR_OP_FNEG: case IR_OP_NEG: case IR_OP_BITCAST: case IR_OP_FPEXT: case IR_OP_BEXT: case IR_OP_BTRUNC:
    case IR_OP_FPTRUNC: case IR_OP_IEXT_LSHIFT: case IR_OP_IEXT_REPLICATE: case IR_OP_ITRUNC:
    case IR_OP_ITRUNC_KEEPHI: case IR_OP_ITRUNC_SSAT: case IR_OP_ITRUNC_USAT: case IR_OP_SEXT: case IR_OP_ZEXT:
    case IR_OP_ADDR_OF: case IR_OP_BUFFER_OF: case IR_OP_CONSTANT: case IR_OP_OFFSET_OF: case IR_OP_SWIZZLE:
    case IR_OP_UNDEF: case IR_OP_VECTOR_COMBINE: case IR_OP_FABS: case IR_OP_FCLAMP_0_1: case IR_OP_FCLAMP_0_INF:
    case IR_OP_FCLAMP_M1_1:
        return true;
    default:
        return false;
    }
}

bool is_uniform_buffer(const ir_symbol *s) { return s && s->type && s->type->tpib; }

// Adds up the tree under n. The mark makes a node reached along several paths count once, so in x
// * x the operand x is charged a single time.
void pilot_cost(pilot_record *r, ir_node *n, int32_t mark)
{
    if (graph_is_marked(&n->vertex, mark))
        return;
    graph_set_mark(&n->vertex, mark);
    r->nodes += 1;
    if (is_texture_op(n->opcode)) {
        r->textures += 1;
    } else if (n->opcode == IR_OP_LD_UNIFORM) {
        ir_node *b = ir_node_operand_count(n) ? ir_node_operand(n, 0) : nullptr;
        // The buffer address may be symbol + offset, so one ADD is looked through to reach the
        // symbol.
        if (b && b->opcode == IR_OP_ADD && ir_node_operand_count(b))
            b = ir_node_operand(b, 0);
        if (is_uniform_buffer(symbol_of(b)))
            r->buffer_loads += 1;
        else
            r->instructions += 1;
    } else if (!is_free_op(n->opcode)) {
        r->instructions += 1;
    }
    for (ir_edge *e = n->operands; e; e = e->next_in)
        pilot_cost(r, ir_edge_source_node(e), mark);
}

// Compares field by field, textures first: a value with one texture and two instructions precedes
// one with no texture and fifty instructions. Equal records give false both ways.
bool comes_before(const pilot_record *a, const pilot_record *b)
{
    if (a->textures != b->textures)
        return a->textures > b->textures;
    if (a->buffer_loads != b->buffer_loads)
        return a->buffer_loads > b->buffer_loads;
    if (a->instructions != b->instructions)
        return a->instructions > b->instructions;
    return a->nodes > b->nodes;
}

// Stable: an insertion sort of the list, larger first.
pilot_record *pilot_record_order(pilot_record *list)
{
    pilot_record *sorted = nullptr;
    while (list) {
        pilot_record *r = list;
        list = list->next;
        pilot_record **at = &sorted;
        // Walks past records that are equal as well as larger, so a tie keeps its earlier order.
        while (*at && !comes_before(r, *at))
            at = &(*at)->next;
        r->next = *at;
        *at = r;
    }
    return sorted;
}

// Judges the operation alone; the caller has already checked that all operands are uniform.
// Pointers outside the uniform space are refused whatever the opcode.
bool accepted(const ir_context *c, const ir_node *n, bool fragment)
{
    if (ir_type_kind(n->type) == IR_KIND_POINTER && ir_type_address_space(n->type) != IR_SPACE_UNIFORM)
        return false;
    switch (n->opcode) {
    case IR_OP_SLD_VAR:
        // The instance id is the one interpolated input allowed, and only in fragment shaders,
        // where pilot_clone replaces its symbol.
        return fragment && named(symbol_of(ir_node_operand(n, 0)), "gl_vorn_InstanceID");
    case IR_OP_LOAD: {
        const ir_node *a = ir_node_operand(n, 0);
        return a && ir_type_kind(a->type) == IR_KIND_POINTER &&
               ir_type_address_space(a->type) == IR_SPACE_UNIFORM;
    }
    case IR_OP_LD_UNIFORM:
        return true;
    // These depend on control flow or on the single invocation, or act beyond their result, so
    // uniform operands do not make them movable.
    case IR_OP_KILL: case IR_OP_WRITEOUT: case IR_OP_PHI: case IR_OP_UNDEF: case IR_OP_BARRIER:
    case IR_OP_MEMORY_FENCE: case IR_OP_OSTRAFEN_GET_LOCAL_ID: case IR_OP_OSTRAFEN_GET_GROUP_ID:
    case IR_OP_OSTRAFEN_GET_GLOBAL_ID:
        return false;
    default:
        (void)c;
        return !ir_op_is_memory_access(n);
    }
}

// Cheap outer operations that stay in the main shader while the value beneath them moves.
bool is_wrapper(const ir_node *x)
{
    switch (x->opcode) {
    case IR_OP_SEXT: case IR_OP_ZEXT: case IR_OP_FABS: case IR_OP_FNEG: case IR_OP_NEG: case IR_OP_FPEXT:
    case IR_OP_BEXT: case IR_OP_IEXT_LSHIFT: case IR_OP_IEXT_REPLICATE:
        return ir_node_operand_count(x) > 0;
    case IR_OP_SWIZZLE:
        // A swizzle that narrows is kept with the value, because it saves room: one lane of a
        // four-lane float vector needs 4 bytes in the area instead of 16.
        return ir_type_lanes(x->type) >= ir_type_lanes(ir_node_operand(x, 0)->type);
    default:
        return false;
    }
}

// The values of one function that only uniforms feed and that something
// else still needs, as records at the front of *records.
int32_t collect(pilot_state *s, ir_function *f, pilot_record **records)
{
    bool fragment = s->c->target->stage == IR_STAGE_FRAGMENT;
    // v holds each value found to be uniform; u holds those that still have a user outside v. What
    // remains in u at the end is the border between uniform and varying code.
    ptr_set *u = ptr_set_new(s->pool), *v = ptr_set_new(s->pool);
    uint32_t capacity = 0;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        capacity += ir_block_node_count(b) + 1;
    ir_node **order = (ir_node **)pool_alloc(s->pool, sizeof(ir_node *) * (capacity ? capacity : 1));
    if (!u || !v || !order)
        return 0;
    uint32_t count = 0;
    ir_block_iter blocks;
    if (!ir_block_iter_init_rpo(s->pool, f, &blocks))
        return 0;
    // Reverse post-order visits operands before their users, apart from loop back edges, which
    // enter through the refused PHI.
    while (ir_block *b = ir_block_iter_next(&blocks)) {
        ir_node_iter it;
        if (!ir_node_iter_init(s->pool, b, &it))
            return 0;
        while (ir_node *n = ir_node_iter_next(&it)) {
            uint32_t op = n->opcode;
            // These leaves are uniform by nature and join without a test. Any other node without
            // operands counts as fed too, and accepted has to decide about it.
            bool join = op == IR_OP_ADDR_OF || op == IR_OP_BUFFER_OF || op == IR_OP_CONSTANT || op == IR_OP_OFFSET_OF;
            if (!join) {
                bool fed = true;
                for (ir_edge *e = n->operands; e && fed; e = e->next_in)
                    fed = ptr_set_contains(u, ir_edge_source_node(e)) != 0;
                join = fed && accepted(s->c, n, fragment);
            }
            if (!join)
                continue;
            if (!ptr_set_insert(u, n) || !ptr_set_insert(v, n) || count >= capacity)
                return 0;
            order[count++] = n;
            if (op == IR_OP_ADDR_OF || op == IR_OP_BUFFER_OF || op == IR_OP_CONSTANT || op == IR_OP_OFFSET_OF)
                continue;
            // An operand leaves u once all its users are in v. If a feeds b and c, a stays when b
            // joins and goes when c joins; if c depends on a varying value, a stays as a
            // candidate. Removal cannot spoil a later test of operands, since no user is left to
            // visit.
            for (ir_edge *e = n->operands; e; e = e->next_in) {
                ir_node *o = ir_edge_source_node(e);
                bool all = true;
                for (ir_edge *w = o->users; w && all; w = w->next_out)
                    all = ptr_set_contains(v, ir_edge_target_node(w)) != 0;
                if (all)
                    ptr_set_remove(u, o);
            }
        }
    }
    int32_t mark = graph_mark_begin(f->nodes);
    if (mark == GRAPH_MARK_NONE)
        return 0;
    // Goes through the array, not the set, so the order of records follows the order of the
    // program.
    for (uint32_t i = 0; i < count; ++i) {
        ir_node *x = order[i];
        if (!ptr_set_contains(u, x))
            continue;
        while (is_wrapper(x))
            x = ir_node_operand(x, 0);
        // Only values are stored in the area; an address is of no use there.
        if (ir_type_kind(x->type) == IR_KIND_POINTER)
            continue;
        // A load straight from a uniform symbol, or at a constant offset from it, costs no more
        // than the load that would replace it, so moving it gains nothing.
        if (x->opcode == IR_OP_LOAD) {
            const ir_node *a = ir_node_operand(x, 0);
            if (a->opcode == IR_OP_ADDR_OF ||
                (a->opcode == IR_OP_ADD && ir_node_operand_count(a) == 2 &&
                 ir_node_operand(a, 1)->opcode == IR_OP_CONSTANT))
                continue;
        }
        pilot_record *r = (pilot_record *)pool_alloc(s->pool, sizeof(pilot_record));
        if (!r) {
            graph_mark_end(f->nodes, mark);
            return 0;
        }
        *r = {*records, x, nullptr, 0, 0, 0, 0};
        // A fresh visit for each value: clear the marks of the last walk.
        graph_mark_end(f->nodes, mark);
        mark = graph_mark_begin(f->nodes);
        if (mark == GRAPH_MARK_NONE)
            return 0;
        pilot_cost(r, x, mark);
        *records = r;
    }
    graph_mark_end(f->nodes, mark);
    return 1;
}

// The offset of `bytes` bytes of `element`-byte elements in the slots, or
// -1 when nothing fits.
int32_t find_room(pilot_state *s, uint32_t bytes, uint32_t element)
{
    // More than 16 bytes cannot fit in a slot, and an element size of zero would keep the loop
    // below from advancing.
    if (!bytes || bytes > SLOT_BYTES || !element)
        return -1;
    for (uint32_t slot = 0; slot < s->slot_count; ++slot)
        for (uint32_t o = 0; o + bytes <= SLOT_BYTES; o += element) {
            // First fit, in steps of the element size. With 12 bytes of 4-byte elements placed at
            // 0 (mask 0x0fff), a further 4 bytes try 0, 4 and 8 and land at 12 (mask 0xf000); 8
            // more bytes then go to slot 1, offset 16.
            uint16_t want = (uint16_t)(((1u << bytes) - 1) << o);
            if (s->slots[slot] & want)
                continue;
            // Narrow elements stay within one half of the slot.
            if (element <= 2 && o < 8 && o + bytes > 8)
                continue;
            s->slots[slot] |= want;
            return (int32_t)(o + SLOT_BYTES * slot);
        }
    return -1;
}

// Each listed stage has its own area symbol; every other stage, compute included, takes the last
// name.
const char *pilot_data_area_name(uint32_t stage)
{
    switch (stage) {
    case IR_STAGE_VERTEX: return "gl_vorn_rmu_data_area_ptr_vert";
    case IR_STAGE_FRAGMENT: return "gl_vorn_rmu_data_area_ptr_frag";
    case IR_STAGE_TESS_CONTROL: return "gl_vorn_rmu_data_area_ptr_tesc";
    case IR_STAGE_TESS_EVALUATION: return "gl_vorn_rmu_data_area_ptr_tese";
    case IR_STAGE_GEOMETRY: return "gl_vorn_rmu_data_area_ptr_geom";
    default: return "gl_vorn_rmu_data_area_ptr_comp";
    }
}

// Words not supplied are zero and those beyond six are ignored. The structure is cleared first so
// that only tpge is set.
qtk2_type *basic_type(mem_pool *pool, const uint32_t *words, uint32_t count)
{
    qtk2_type *t = (qtk2_type *)pool_alloc(pool, sizeof(qtk2_type));
    qtk2_tpge *g = t ? (qtk2_tpge *)pool_alloc(pool, sizeof(qtk2_tpge)) : nullptr;
    if (!g)
        return nullptr;
    memset(t, 0, sizeof(*t));
    uint32_t w[6] = {};
    for (uint32_t i = 0; i < count && i < 6; ++i)
        w[i] = words[i];
    *g = {w[0], w[1], w[2], w[3], w[4], w[5]};
    t->tpge = g;
    return t;
}

// Created on first use and then shared, so the copied expressions and the address computation in
// make_instanced read the same input.
ir_symbol *instance_symbol(pilot_state *s)
{
    if (s->instance)
        return s->instance;
    ir_context *c = s->c;
    int64_t address = 0;
    // Placed after the furthest end of the symbols that already have an address: with 16 bytes at
    // 0 and 4 bytes at 16 it gets address 20. Negative addresses are passed over.
    for (ir_symbol *o = c->module->symbols[IR_SPACE_ATTRIBUTE_SECONDARY]; o; o = o->next)
        if (o->address >= 0 && o->address + (int64_t)o->size > address)
            address = o->address + (int64_t)o->size;
    ir_symbol *sym = ir_symbol_create(c, "gl_vorn_frag_pilot_InstanceID", IR_SPACE_ATTRIBUTE_SECONDARY, 1, 1);
    static const uint32_t words[6] = {2, 1, 2, 1, 1, 8};
    if (!sym || !(sym->type = basic_type(c->pool, words, 6)))
        return nullptr;
    sym->semantics = (uint8_t)pass_semantics_code("_vorn_frag_pilot_instance_id");
    sym->address = address;
    s->instance = sym;
    return sym;
}

// Copies n and everything it depends on into the pilot's block, reusing copies already made. Null
// means that an allocation or insertion failed.
ir_node *pilot_clone(pilot_state *s, ir_node *n)
{
    void *found = nullptr;
    if (ptr_map_find(&s->clones, n, &found))
        return (ir_node *)found;
    ir_context *c = s->c;
    // The main shader's instance id symbol is exchanged for the pilot's own, and the flag makes
    // the pass give each instance a separate area.
    if (n->opcode == IR_OP_ADDR_OF && named(symbol_of(n), "gl_vorn_InstanceID")) {
        ir_symbol *sym = instance_symbol(s);
        ir_node *r = sym ? ir_new_addr_of(c, s->block, n->type, sym) : nullptr;
        if (!r || !ptr_map_insert(&s->clones, n, r))
            return nullptr;
        s->instanced = true;
        return r;
    }
    ir_node *r = ir_node_alloc(s->block, n->opcode, n->type);
    // Registered at once, so a second user of n finds this copy instead of making another.
    if (!r || !ptr_map_insert(&s->clones, n, r))
        return nullptr;
    r->payload = n->payload;
    if (n->opcode == IR_OP_ALLOCA && !ptr_set_insert(s->pilot->allocas, r))
        return nullptr;
    uint32_t k = 0;
    for (ir_edge *e = n->operands; e; e = e->next_in, ++k) {
        ir_node *o = pilot_clone(s, ir_node_operand(n, k));
        if (!o || !ir_node_set_operand(r, k, o))
            return nullptr;
    }
    if (ir_op_is_texture(r))
        r->payload.u32[IR_TEX_BARRIER] = 0;
    // Pinned to the block because an effect is wanted even if nothing uses the result.
    if (ir_node_has_side_effects(r))
        ir_node_pin(r, s->block);
    return r;
}

// Builds an empty entry point that only returns, then loads the area pointer for the stores to
// come. place calls it for the first value that has room, so a module where nothing fits gets no
// pilot.
int32_t make_pilot(pilot_state *s, ir_function *owner)
{
    ir_context *c = s->c;
    char *name = pass_variant_name(c, owner->name, "_pilot");
    s->pilot = name ? ir_function_create(c, 0, nullptr, name, 1, 0, nullptr) : nullptr;
    s->block = s->pilot ? ir_block_create(s->pilot) : nullptr;
    if (!s->block || !ir_meta_set_bool(s->pilot->meta, "gles.is_pilot", 1) ||
        !ir_block_set_return(c, s->block, 0, nullptr))
        return 0;
    s->area = ir_symbol_create(c, pilot_data_area_name(c->target->stage), IR_SPACE_UNIFORM, 8, 1);
    static const uint32_t words[3] = {3, 1, 3};
    if (!s->area || !(s->area->type = basic_type(c->pool, words, 3)))
        return 0;
    ir_node *at = ir_new_addr_of(c, s->block, ir_type_make_pointer(IR_SIZE_32, IR_SPACE_UNIFORM), s->area);
    s->area_load = at ? ir_new_mem_op1(c, s->block, IR_OP_LOAD, ir_type_make_pointer(IR_SIZE_64, IR_SPACE_GLOBAL),
                                       s->area->alignment, at)
                      : nullptr;
    return s->area_load != nullptr;
}

// 1 placed or shared, 0 out of memory, -1 no room left.
int32_t place(pilot_state *s, pilot_record *r, pilot_record *placed, ir_function *owner)
{
    ir_context *c = s->c;
    ir_node *x = r->value;
    // A value structurally equal to one already placed, compared to a limited depth, takes over
    // its symbol and needs neither new room nor a second store. This also works between functions.
    for (pilot_record *p = placed; p && !r->symbol; p = p->next)
        if (p->symbol && ir_nodes_equal(p->value, x, EQUAL_DEPTH, nullptr))
            r->symbol = p->symbol;
    if (!r->symbol) {
        uint32_t bytes = ir_type_byte_size(x->type), element = ir_size_class_bytes(ir_type_size_class(x->type));
        // Room is reserved before anything is built, so running out of it leaves the IR unchanged
        // for this value.
        int32_t offset = find_room(s, bytes, element);
        if (offset < 0)
            return -1;
        if (!s->pilot && !make_pilot(s, owner))
            return 0;
        ir_node *clone = pilot_clone(s, x);
        uint64_t where = (uint64_t)offset;
        ir_node *k = clone ? ir_new_constant_u64(c, s->block, ir_type_make(IR_KIND_INT, IR_SIZE_64, 1), 1, &where)
                           : nullptr;
        ir_node *at = k ? ir_new_op2(c, s->block, IR_OP_ADD, s->area_load->type, s->area_load, k) : nullptr;
        ir_node *store = at ? ir_new_mem_op2(c, s->block, IR_OP_STORE, x->type, 1, at, clone) : nullptr;
        if (!store)
            return 0;
        // Nothing uses the store's result, so it is pinned to the block.
        ir_node_pin(store, s->block);
        char name[32];
        // The offset makes the name distinct: a value at byte 32 is called pilot_rmu_0x20. Offsets
        // stay below 256, so the buffer is large enough.
        snprintf(name, sizeof(name), "pilot_rmu_0x%llx", (unsigned long long)offset);
        r->symbol = ir_symbol_create(c, name, IR_SPACE_UNIFORM, bytes, 1);
        if (!r->symbol)
            return 0;
        // Tells other passes that the pilot supplies this uniform; gles_gl_pos_opt refuses such
        // symbols as a matrix.
        r->symbol->flag_byte |= PASS_SYMBOL_PILOT_WRITTEN;
        // The offset must be the one used in the pilot's store above, or the main shader would
        // read a different value. The function itself is tested first because a weak reference may
        // be null.
        if (!rmu_map_uniform_range || !rmu_map_uniform_range(c, r->symbol, 0, 1, ir_type_lanes(x->type),
                                                              ir_type_size_class(x->type), (uint32_t)offset))
            return 0;
    }
    // Each record gets its own load in the block of the value it replaces, even when the symbol is
    // shared.
    ir_node *at = ir_new_addr_of(c, x->block, ir_type_make_pointer(IR_SIZE_32, IR_SPACE_UNIFORM), r->symbol);
    ir_node *load = at ? ir_new_mem_op1(c, x->block, IR_OP_LOAD, x->type, r->symbol->alignment, at) : nullptr;
    if (!load)
        return 0;
    // Comes after the copy, which was made from the original expression.
    ir_node_replace_uses(x, load);
    return 1;
}

// Moves every store to area + instance id * 384 + offset; for instance 2 and offset 32 that is
// byte 800 of the area. It must run after the last value is placed, as it redirects only the uses
// that exist by then.
int32_t make_instanced(pilot_state *s)
{
    ir_context *c = s->c;
    ir_node *first = s->area_load;
    // A second load of the pointer is needed because all uses of the first are replaced by the
    // sum; a sum built on the first would become its own operand.
    ir_node *again = pass_rebuild_same(c, s->block, first, first->type);
    ir_symbol *sym = again ? instance_symbol(s) : nullptr;
    ir_node *at = sym ? ir_new_addr_of(c, s->block, ir_type_make_pointer(IR_SIZE_32, IR_SPACE_ATTRIBUTE_SECONDARY),
                                       sym)
                      : nullptr;
    uint32_t word = INSTANCE_ID_WORD, area = INSTANCE_AREA_BYTES;
    ir_node *w = at ? ir_new_constant_u32(c, s->block, IR_TYPE_INT32, 1, &word) : nullptr;
    ir_node *id = w ? ir_new_op2(c, s->block, IR_OP_SLD_VAR, IR_TYPE_INT32, at, w) : nullptr;
    ir_node *k = id ? ir_new_constant_u32(c, s->block, IR_TYPE_INT32, 1, &area) : nullptr;
    ir_node *bytes = k ? ir_new_op2(c, s->block, IR_OP_MUL, IR_TYPE_INT32, id, k) : nullptr;
    // The byte distance is widened to 64 bits to match the pointer it is added to.
    ir_node *wide = bytes ? ir_new_op1(c, s->block, IR_OP_SEXT, ir_type_make(IR_KIND_INT, IR_SIZE_64, 1), bytes)
                          : nullptr;
    ir_node *sum = wide ? ir_new_op2(c, s->block, IR_OP_ADD, first->type, again, wide) : nullptr;
    if (!sum)
        return 0;
    ir_node_replace_uses(first, sum);
    return ir_meta_set_bool(s->pilot->meta, "gles.is_instanced_pilot", 1);
}

} // namespace

int32_t gles_pilot_shader(pass_context *p)
{
    ir_module *m = p->module;
    // A pilot already in the module means the work is done, so a second run changes nothing.
    for (ir_function_list *l = m->functions; l; l = l->next)
        if (ir_meta_get_bool(l->function->meta, "gles.is_pilot"))
            return 1;
    pilot_state s = {};
    s.c = p->context;
    s.pool = p->pool;
    s.slot_count = s.c->target->stage == IR_STAGE_FRAGMENT ? FRAGMENT_SLOTS : OTHER_SLOTS;
    ptr_map_init(&s.clones, p->pool, ptr_map_pool_alloc, nullptr);
    // Values of all functions are gathered before any is placed, since they compete for the same
    // slots.
    pilot_record *records = nullptr;
    for (ir_function_list *l = m->functions; l; l = l->next)
        if (!collect(&s, l->function, &records))
            return 0;
    // One value has to justify the pilot alone, by a texture, a uniform buffer load or six
    // instructions; two values of five instructions each do not add up.
    bool worth = false;
    for (pilot_record *r = records; r && !worth; r = r->next)
        worth = r->textures || r->buffer_loads || r->instructions >= WORTH_INSTRUCTIONS;
    if (!worth)
        return 1;
    records = pilot_record_order(records);
    pilot_record *placed = nullptr;
    while (records && (records->instructions || records->textures)) {
        pilot_record *r = records;
        records = r->next;
        int32_t done = place(&s, r, placed, r->value->block->function);
        if (done == 0)
            return 0;
        // The first value without room ends the placement, and those placed before it stay in the
        // pilot.
        if (done < 0)
            break;
        r->next = placed;
        placed = r;
    }
    // No value found room, so the module was not changed.
    if (!s.pilot)
        return 1;
    // Appended only now, so the loop that collected values never saw the pilot.
    if (!ir_module_append_function(m, s.pilot))
        return 0;
    // Done before the merge, so that the stores are combined with their final addresses.
    if (s.instanced && !make_instanced(&s))
        return 0;
    // Neighbouring values land in one slot: merging their stores writes
    // the data area in fewer, wider stores.
    return ls_merge_run(s.c, p->pool, s.pilot);
}
