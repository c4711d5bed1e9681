/*
 * Runs two steps over a producer and a consumer module that share one link_step and one pool, and
 * cleans up both modules after each step. The first step gathers the consumer inputs whose address
 * is taken, matches them to producer outputs by location or name, and turns the stores to
 * unmatched outputs into undefined nodes. The second builds one forward_record per stored output,
 * rewrites the matching consumer loads from those records, and only then drops the producer's
 * stores. That order matters, since rewriting a load can still mark a record as conflicting. Steps
 * return 0 on failure and 1 otherwise, including when there was nothing to do.
 */
#include "ir/ir_link.h"

#include <cstring>
#include <initializer_list>

#include "support/hash_table.h"
#include "support/qtk2.h"
#include "ir/ir.h"
#include "ir/ir_hash.h"

namespace {

enum { SEMANTICS_XFB_POSITION = 70, SEMANTICS_XFB_POINTSIZE = 71 };

// Equals what ir_meta_get_int answers for an absent "gles.location", so a symbol without the entry
// and one set to 0xffff look the same.
const uint64_t kNoLocation = 0xffff;

// The first payload word of an address node holds the symbol pointer. Nothing is checked here: the
// opcode must already be known to be IR_OP_ADDR_OF.
inline ir_symbol *symbol_of(const ir_node *n) { return (ir_symbol *)(uintptr_t)n->payload.words[0]; }

// Signed and unsigned stores have separate opcodes, and convert relies on that to pick the
// integer-to-float conversion.
int is_varying_store(uint32_t op) { return op == IR_OP_FSTORE || op == IR_OP_SSTORE || op == IR_OP_USTORE; }
int is_varying_load(uint32_t op) { return op == IR_OP_FLD_VAR || op == IR_OP_SLD_VAR || op == IR_OP_ULD_VAR; }

// The symbol an address node takes the address of in the given space.
ir_symbol *address_symbol(const ir_node *address, uint32_t space)
{
    // A null address simply gives null, so callers can pass a missing operand straight in.
    if (!address || address->opcode != IR_OP_ADDR_OF)
        return nullptr;
    if (ir_type_address_space(address->type) != space)
        return nullptr;
    return symbol_of(address);
}

// What the producer's stores say about one output. The first store sets value, store_opcode and
// stored_type; later stores of an equal value only join the set. Once conflict is set it is not
// cleared again, and rewrite_load leaves the output alone.
struct forward_record {
    ir_symbol *output;
    ir_node *value;  // null once conflicting
    uint32_t store_opcode;
    ir_type stored_type;
    uint32_t conflict;
    ptr_set stores;
};

typedef int32_t (*node_visit_fn)(void *state, ir_node *node);

// Every node of every function of a module, blocks in reverse post-order.
int32_t for_each_node_rpo(ir_context *c, mem_pool *pool, void *state, node_visit_fn visit)
{
    for (ir_function_list *l = c->module->functions; l; l = l->next) {
        ir_block_iter blocks;
        if (!ir_block_iter_init_rpo(pool, l->function, &blocks))
            return 0;
        for (ir_block *b = ir_block_iter_next(&blocks); b; b = ir_block_iter_next(&blocks)) {
            // The iterator holds a copy of the block's node list, so the visitor may delete the
            // current node or append new ones during the walk. Nodes appended to the block
            // meanwhile are not visited.
            ir_node_iter nodes;
            if (!ir_node_iter_init(pool, b, &nodes))
                return 0;
            // A node freed during the walk is still in the copied list. ir_node_free fills it with
            // 0xff bytes, so its opcode reads 0xffffffff and it is skipped.
            for (ir_node *n = ir_node_iter_next(&nodes); n; n = ir_node_iter_next(&nodes))
                if (n->opcode != 0xffffffffu && !visit(state, n))
                    return 0;
        }
    }
    return 1;
}

// Built-in outputs other than these feed fixed-function stages, not the
// next shader: they are never dropped.
int removable_output(const ir_symbol *s)
{
    return strncmp(s->name, "gl_", 3) != 0 || strcmp(s->name, "gl_vorn_InstanceID") == 0 ||
           s->semantics == SEMANTICS_XFB_POSITION || s->semantics == SEMANTICS_XFB_POINTSIZE;
}

void remove_store(ir_node *store)
{
    // Bypass comes first because it links what is ordered before the store to what is ordered
    // after it, using the very edges that ir_node_delete clears. The store then stays in its block
    // as an undefined node until the sweep in link_step_run.
    ir_node_bypass(store);
    ir_node_delete(store);
}

} // namespace

// A location on either side decides alone: 2 and 2 match whatever the names are, while 2 and
// 0xffff do not match even under the same name. Names count only when neither side has a location.
int32_t link_symbols_match(const char *name_a, const ir_meta_dict *meta_a, const char *name_b,
                           const ir_meta_dict *meta_b)
{
    uint64_t a = ir_meta_get_int(meta_a, "gles.location"), b = ir_meta_get_int(meta_b, "gles.location");
    if (a == kNoLocation && b == kNoLocation)
        return strcmp(name_a, name_b) == 0;
    return a == b;
}

// The name and number are accepted but not used. The routines leave undefined and unused nodes
// behind, so every function of both modules is swept and its dominators are updated before the
// next step starts.
int32_t link_step_run(link_step *step, link_step_fn routine, const char *, uint32_t)
{
    if (!routine(step))
        return 0;
    for (ir_context *c : {step->producer, step->consumer})
        for (ir_function_list *l = c->module->functions; l; l = l->next)
            if (!ir_function_sweep_dead(l->function) || !ir_function_update_dominators(c->pool, l->function))
                return 0;
    return 1;
}

int32_t link_optimise_stages(ir_context *producer, ir_context *consumer, uint32_t keep_outputs, mem_pool *pool)
{
    // One module with the flag set is enough to skip both steps for the pair, and that counts as
    // success.
    if (ir_meta_get_bool(producer->module->meta, "gles.no_lto") || ir_meta_get_bool(consumer->module->meta, "gles.no_lto"))
        return 1;
    link_step step = {pool, producer, consumer, keep_outputs};
    return link_step_run(&step, remove_unused_varyings, "remove_unused_varyings", 1) &&
           link_step_run(&step, propagate_constants_and_uniforms, "propagate_constants_and_uniforms", 2);
}

int32_t remove_unused_varyings(link_step *step)
{
    // With keep_outputs set no store may go, so the step succeeds without looking at either
    // module.
    return step->keep_outputs ? 1 : remove_unused_varyings_run(step);
}

namespace {

struct removal_state {
    ptr_set *removed;
};

int32_t drop_stores_to(void *state, ir_node *n)
{
    removal_state *s = (removal_state *)state;
    if (!is_varying_store(n->opcode))
        return 1;
    // Stores whose address is not directly an output symbol give a null target and are kept.
    ir_symbol *target = address_symbol(ir_node_operand(n, 0), IR_SPACE_ATTRIBUTE_SECONDARY);
    if (target && ptr_set_contains(s->removed, target))
        remove_store(n);
    return 1;
}

} // namespace

int32_t remove_unused_varyings_run(link_step *step)
{
    ptr_set reads;
    ptr_set_init(&reads, step->pool);
    for (ir_function_list *l = step->consumer->module->functions; l; l = l->next)
        for (ir_block *b = ir_function_first_block(l->function); b; b = ir_block_next(b))
            for (ir_node *n = b->first; n; n = n->next) {
                // Taking an input's address counts as a read whether or not a load follows, so an
                // output is dropped only when no matching input is mentioned at all.
                ir_symbol *input = address_symbol(n, IR_SPACE_ATTRIBUTE_SECONDARY);
                if (input && !ptr_set_insert(&reads, input))
                    return 0;
            }
    ptr_set removed;
    ptr_set_init(&removed, step->pool);
    for (ir_symbol *s = step->producer->module->symbols[IR_SPACE_ATTRIBUTE_SECONDARY]; s; s = s->next) {
        if (!removable_output(s))
            continue;
        // A linear search, because the two modules have separate symbol objects: a pointer lookup
        // in reads cannot find the consumer's counterpart of s.
        int read = 0;
        ptr_set_iter it;
        ptr_set_iter_init(&it, &reads);
        for (const void *item = ptr_set_iter_next(&it); item && !read; item = ptr_set_iter_next(&it)) {
            const ir_symbol *input = (const ir_symbol *)item;
            read = link_symbols_match(s->name, s->meta, input->name, input->meta);
        }
        if (read)
            continue;
        if (!ptr_set_insert(&removed, s))
            return 0;
        // Stored explicitly: setting false on an absent key stores nothing,
        // and the output must say the symbol is unused.
        ir_meta_entry *entry = ir_meta_insert(s->meta, "gles.is_used");
        if (!entry)
            return 0;
        entry->kind = IR_META_BOOL;
        entry->value = 0;
    }
    // Without a removed symbol the producer needs no walk.
    if (!ptr_set_size(&removed))
        return 1;
    removal_state state = {&removed};
    return for_each_node_rpo(step->producer, step->pool, &state, drop_stores_to);
}

namespace {

struct propagate_state {
    link_step *step;
    ptr_map records;  // output symbol -> forward_record, insertion order kept
};

// Only values that can be rebuilt in another module qualify: a constant, or a load straight from a
// uniform symbol. The test of tpge matters later, when copy_generic dereferences it unchecked.
int32_t forwardable(const ir_node *value)
{
    if (value->opcode == IR_OP_CONSTANT)
        return 1;
    if (value->opcode != IR_OP_LOAD)
        return 0;
    ir_symbol *u = address_symbol(ir_node_operand(value, 0), IR_SPACE_UNIFORM);
    return u && u->type && u->type->tpge;
}

// Finds the record of an output or creates it on first sight. value and conflict are not set here,
// so gather_store counts on pool_alloc returning zeroed memory.
forward_record *record_for(propagate_state *s, ir_symbol *output)
{
    void *found = nullptr;
    if (ptr_map_find(&s->records, output, &found))
        return (forward_record *)found;
    forward_record *r = (forward_record *)pool_alloc(s->step->pool, sizeof(forward_record));
    if (!r)
        return nullptr;
    r->output = output;
    ptr_set_init(&r->stores, s->step->pool);
    if (!ptr_map_insert(&s->records, output, r))
        return nullptr;
    return r;
}

int32_t gather_store(void *state, ir_node *n)
{
    propagate_state *s = (propagate_state *)state;
    if (!is_varying_store(n->opcode))
        return 1;
    ir_symbol *output = address_symbol(ir_node_operand(n, 0), IR_SPACE_ATTRIBUTE_SECONDARY);
    if (!output)
        return 1;
    ir_node *value = ir_node_operand(n, 1);
    void *existing = nullptr;
    // Has to be asked before record_for, after which a record exists in every case.
    int had = ptr_map_find(&s->records, output, &existing);
    forward_record *r = record_for(s, output);
    if (!r)
        return 0;
    // One value that cannot be rebuilt spoils the output for good. The record stays in the map, so
    // a later store of a constant finds had set and cannot start afresh.
    if (!value || !forwardable(value)) {
        r->conflict = 1;
        return 1;
    }
    if (!had) {
        r->value = value;
        r->store_opcode = n->opcode;
        r->stored_type = value->type;
        return ptr_set_insert(&r->stores, n);
    }
    // Stores of 1.0 and 1.0 end as one record with two stores, while 1.0 followed by 0.0 sets
    // conflict.
    if (r->value && !r->conflict && ir_nodes_equal(r->value, value, 2, nullptr))
        return ptr_set_insert(&r->stores, n);
    r->conflict = 1;
    return 1;
}

// Takes the value from the type the producer stored to the type the consumer loads. Signedness
// comes from the opcodes: from the store when the source is an integer, from the load when the
// target is one. Two integers, or floats of one size class, give back value itself, so the result
// is not always a new node.
ir_node *convert(ir_context *c, ir_block *b, ir_node *value, ir_type to, uint32_t store_opcode, uint32_t load_opcode)
{
    ir_type from = value->type;
    uint32_t fk = ir_type_kind(from), tk = ir_type_kind(to);
    if (fk == IR_KIND_FLOAT && tk == IR_KIND_FLOAT) {
        uint32_t fs = ir_type_size_class(from), ts = ir_type_size_class(to);
        if (fs == ts)
            return value;
        return ir_new_op1_mod(c, b, fs < ts ? IR_OP_FPEXT : IR_OP_FPTRUNC, to, IR_ROUND_RTE, value);
    }
    if (tk == IR_KIND_FLOAT)
        return ir_new_op1_mod(c, b, store_opcode == IR_OP_SSTORE ? IR_OP_SITOFP : IR_OP_UITOFP, to, IR_ROUND_RTE, value);
    if (fk == IR_KIND_FLOAT)
        return ir_new_op1_mod(c, b, load_opcode == IR_OP_SLD_VAR ? IR_OP_FPTOSI : IR_OP_FPTOUI, to, IR_ROUND_RTE, value);
    return value;
}

// Gives the consumer's symbol type objects of its own. The copy is one level deep: any pointer
// inside the copied struct still leads to the producer's data.
qtk2_type *copy_generic(mem_pool *pool, const qtk2_type *from)
{
    qtk2_type *t = (qtk2_type *)pool_alloc(pool, sizeof(qtk2_type));
    qtk2_tpge *g = t ? (qtk2_tpge *)pool_alloc(pool, sizeof(qtk2_tpge)) : nullptr;
    if (!g)
        return nullptr;
    *g = *from->tpge;
    t->tpge = g;
    return t;
}

// Rebuilds the recorded value in block b of the consumer, since r->value belongs to the producer's
// graph. forwardable has already limited it to a constant or a uniform load, so anything that is
// not a constant can be taken apart as a load here.
ir_node *forwarded_value(link_step *step, forward_record *r, ir_block *b)
{
    ir_context *c = step->consumer;
    ir_node *v = r->value;
    if (v->opcode == IR_OP_CONSTANT) {
        uint32_t lanes = ir_type_lanes(v->type);
        if (ir_type_size_class(v->type) == 1) {
            uint16_t e[16];
            for (uint32_t i = 0; i < lanes && i < 16; ++i)
                e[i] = (uint16_t)ir_constant_element(v, i);
            return ir_new_constant_u16(c, b, v->type, lanes, e);
        }
        uint32_t e[16];
        for (uint32_t i = 0; i < lanes && i < 16; ++i)
            e[i] = (uint32_t)ir_constant_element(v, i);
        return ir_new_constant_u32(c, b, v->type, lanes, e);
    }
    ir_node *address = ir_node_operand(v, 0);
    ir_symbol *u = symbol_of(address);
    ir_symbol *mine = ir_module_find_symbol(c, u->name, IR_SPACE_UNIFORM);
    // A uniform that only the producer declared is added to the consumer under the same name, with
    // the same size and alignment.
    if (!mine) {
        mine = ir_symbol_create(c, u->name, IR_SPACE_UNIFORM, u->size, u->alignment);
        if (!mine || !(mine->type = copy_generic(c->pool, u->type)))
            return nullptr;
    }
    ir_node *a = ir_new_addr_of(c, b, address->type, mine);
    return a ? ir_new_mem_op1(c, b, v->opcode, v->type, v->payload.u32[0], a) : nullptr;
}

struct consumer_state {
    propagate_state *p;
};

int32_t rewrite_load(void *state, ir_node *n)
{
    propagate_state *s = ((consumer_state *)state)->p;
    if (!is_varying_load(n->opcode))
        return 1;
    ir_symbol *input = address_symbol(ir_node_operand(n, 0), IR_SPACE_ATTRIBUTE_SECONDARY);
    if (!input)
        return 1;
    forward_record *match = nullptr;
    ptr_map_iter it;
    ptr_map_iter_init(&it, &s->records);
    void *value;
    for (const void *key = ptr_map_iter_next(&it, &value); key; key = ptr_map_iter_next(&it, &value)) {
        forward_record *r = (forward_record *)value;
        if (link_symbols_match(r->output->name, r->output->meta, input->name, input->meta)) {
            match = r;
            break;
        }
    }
    // An output without a record, such as one the producer never stores, leaves the load as it is.
    if (!match || match->conflict || !match->value)
        return 1;
    ir_node *offset = ir_node_operand(n, 1);
    uint64_t low_bits = offset && offset->opcode == IR_OP_CONSTANT ? ir_constant_element(offset, 0) & 7 : 0;
    // The load must have as many lanes as the store, and a constant offset must be a multiple of
    // 8: 16 & 7 is 0 and passes, 12 & 7 is 4 and does not. Marking the record keeps the producer's
    // stores for this load. Loads rewritten earlier stay right, because all recorded stores held
    // the same value.
    if (ir_type_lanes(n->type) != ir_type_lanes(match->stored_type) || low_bits) {
        match->conflict = 1;
        return 1;
    }
    ir_context *c = s->step->consumer;
    ir_node *v = forwarded_value(s->step, match, n->block);
    ir_node *converted = v ? convert(c, n->block, v, n->type, match->store_opcode, n->opcode) : nullptr;
    if (!converted)
        return 0;
    // Users have to move before the load is deleted, or they would keep reading the undefined node
    // it becomes. ir_node_replace_uses also puts the new value, with its inputs, ahead of its
    // users in the block.
    ir_node_replace_uses(n, converted);
    ir_node_bypass(n);
    ir_node_delete(n);
    return 1;
}

} // namespace

int32_t propagate_constants_and_uniforms(link_step *step)
{
    propagate_state s;
    s.step = step;
    ptr_map_init(&s.records, step->pool, ptr_map_pool_alloc, nullptr);
    // All producer stores must be seen before the first load is rewritten, since a later store may
    // still disagree.
    if (!for_each_node_rpo(step->producer, step->pool, &s, gather_store))
        return 0;
    consumer_state cs = {&s};
    if (!for_each_node_rpo(step->consumer, step->pool, &cs, rewrite_load))
        return 0;
    // The consumer's loads are already rewritten here; keep_outputs only spares the producer's
    // stores.
    if (step->keep_outputs)
        return 1;
    ptr_map_iter it;
    ptr_map_iter_init(&it, &s.records);
    void *value;
    for (const void *key = ptr_map_iter_next(&it, &value); key; key = ptr_map_iter_next(&it, &value)) {
        forward_record *r = (forward_record *)value;
        if (r->conflict)
            break;
        // A constant gl_Position is still the position the rasteriser needs.
        if (!removable_output(r->output))
            continue;
        ptr_set_iter stores;
        ptr_set_iter_init(&stores, &r->stores);
        for (const void *store = ptr_set_iter_next(&stores); store; store = ptr_set_iter_next(&stores))
            remove_store((ir_node *)store);
    }
    return 1;
}
