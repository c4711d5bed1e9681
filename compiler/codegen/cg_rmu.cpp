#include "codegen/cg_rmu.h"

#include <cstring>

#include "support/list.h"
#include "support/mem_pool.h"
#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_prepare.h"
#include "ir/ir.h"
#include "ir/ir_meta.h"
#include "ir/ir_opcode.h"
#include "ir/ir_type.h"

namespace {

const char PILOT_DUMMY_SYMBOL[] = "___vuravi_gles_pilot_dummy_rmu_data_area";

// Per size in halves: -1 a block of the class is taken, +1 a remainder of
// the class is given back.
const int8_t ALLOC_PATTERN[9][RMU_CLASSES] = {
    {0, 0, 0, 0},  {-1, 0, 0, 0}, {0, -1, 0, 0}, {1, 0, -1, 0}, {0, 0, -1, 0},
    {1, 1, 0, -1}, {0, 1, 0, -1}, {1, 0, 0, -1}, {0, 0, 0, -1},
};

uint64_t range_key_hash(const void *key)
{
    const uniform_range *r = (const uniform_range *)key;
    return (uint64_t)(uintptr_t)r->symbol * 0x9e406cb5ull + r->offset;
}

int32_t range_key_equal(const void *a, const void *b)
{
    const uniform_range *x = (const uniform_range *)a, *y = (const uniform_range *)b;
    return x->symbol == y->symbol && x->offset == y->offset;
}

uint32_t halves_of(uint32_t size_class, uint32_t lanes)
{
    switch (size_class) {
    case 0:
        return (lanes + 1) / 2;
    case 1:
        return lanes;
    case 2:
        return 2 * lanes;
    default:
        return 4 * lanes;
    }
}

uint32_t component_to_half(uint32_t component, uint32_t size_class)
{
    switch (size_class) {
    case 0:
        return component / 2;
    case 1:
        return component;
    case 2:
        return 2 * component;
    default:
        return 4 * component;
    }
}

uint32_t half_to_component(uint32_t half, uint32_t size_class)
{
    switch (size_class) {
    case 0:
        return 2 * half;
    case 1:
        return half;
    case 2:
        return half / 2;
    default:
        return half / 4;
    }
}

float power_of_ten(uint32_t depth)
{
    float w = 1.0f;
    for (uint32_t i = 0; i < depth; ++i)
        w *= 10.0f;
    return w;
}

ir_symbol *node_symbol(const ir_node *n)
{
    return (ir_symbol *)(uintptr_t)n->payload.words[0];
}

// Symbol and offset of an address: OFFSET_OF, or OFFSET_OF + CONSTANT.
int32_t address_place(const ir_node *address, ir_symbol **symbol, uint64_t *offset)
{
    if (!address)
        return 0;
    if (address->opcode == IR_OP_OFFSET_OF) {
        *symbol = node_symbol(address);
        *offset = 0;
        return 1;
    }
    if (address->opcode != IR_OP_ADD || ir_node_operand_count(address) < 2)
        return 0;
    const ir_node *base = ir_node_operand(address, 0);
    const ir_node *k = ir_node_operand(address, 1);
    if (!base || !k || base->opcode != IR_OP_OFFSET_OF || k->opcode != IR_OP_CONSTANT)
        return 0;
    *symbol = node_symbol(base);
    *offset = ir_constant_element(k, 0);
    return 1;
}

int32_t write_load_annotation(rmu_state *s, ir_node *load, const uniform_range *r)
{
    node_annot *a = node_annot_of(load);
    if (!a && !(a = node_annot_attach(s->pool, load)))
        return 0;
    a->flags |= ANNOT_UNIFORM_REGISTER;
    uint32_t reg = (uint32_t)(23 - r->slot) & 0xFF;
    a->flags = (uint16_t)((a->flags & ~ANNOT_REGISTER_MASK) | (reg << ANNOT_REGISTER_SHIFT));
    rmu_range_swizzle(a->lane_map, &r->first_half, load->type);
    return 1;
}

int32_t annotate_loads(rmu_state *s, const uniform_range *r)
{
    for (rmu_load *l = r->loads; l; l = l->next)
        if (!write_load_annotation(s, l->node, r))
            return 0;
    return 1;
}

void push(uniform_range **list, uniform_range *r)
{
    r->next = *list;
    *list = r;
}

int32_t order_by_weight(const list_node *a, const list_node *b)
{
    const uniform_range *x = (const uniform_range *)a, *y = (const uniform_range *)b;
    return y->weight > x->weight ? 1 : 0;
}

int32_t order_by_weight_and_size(const list_node *a, const list_node *b)
{
    const uniform_range *x = (const uniform_range *)a, *y = (const uniform_range *)b;
    if (y->weight != x->weight)
        return y->weight > x->weight ? 1 : 0;
    return ir_type_byte_size(y->type) > ir_type_byte_size(x->type) ? 1 : 0;
}

int32_t add_weight(rmu_state *s, ir_node *node, uint32_t depth)
{
    uniform_range *r = nullptr;
    if (!rmu_visit_node(s, node, &r))
        return 0;
    if (r)
        r->weight += power_of_ten(depth);
    return 1;
}

int32_t visit_function(rmu_state *s, ir_function *f);

int32_t visit_module(rmu_state *s)
{
    for (ir_function_list *fl = s->module->functions; fl; fl = fl->next) {
        ir_function *f = fl->function;
        if (ir_meta_get_bool(f->meta, "gles.is_pilot") || !f->cfg)
            continue;
        // A mark and a node word per node instead of a hash map of them; the
        // map is the way when every mark slot is held.
        s->visit_mark = f->nodes ? graph_mark_begin(f->nodes) : GRAPH_MARK_NONE;
        int32_t ok = visit_function(s, f);
        if (s->visit_mark != GRAPH_MARK_NONE)
            graph_mark_end(f->nodes, s->visit_mark);
        s->visit_mark = GRAPH_MARK_NONE;
        if (!ok)
            return 0;
    }
    return 1;
}

int32_t visit_function(rmu_state *s, ir_function *f)
{
    ir_cfg *cfg = f->cfg;
    for (uint32_t i = 0; i < cfg->block_count; ++i) {
        ir_block *b = cfg->postorder[i];
        uint32_t depth = cg_block_loop_depth(b);
        ir_node *term = ir_block_condition(b);
        if (term && !add_weight(s, term, depth))
            return 0;
        for (ir_node_list *l = b->output_values; l; l = l->next)
            if (l->node && !add_weight(s, l->node, depth))
                return 0;
        uniform_range *ignored = nullptr;
        cg_block_fields *bf = cg_block_of(b);
        for (ir_node_list *l = bf ? bf->ordered_chain : nullptr; l; l = l->next)
            if (!rmu_visit_node(s, l->node, &ignored))
                return 0;
        for (ir_output_binding *o = b->outputs; o; o = o->next)
            if (o->node && !rmu_visit_node(s, o->node, &ignored))
                return 0;
    }
    return 1;
}

int32_t cut_free_blocks(rmu_state *s, const uint8_t occupancy[RMU_SLOTS])
{
    for (uint32_t slot = s->budget < RMU_SLOTS ? s->budget : RMU_SLOTS; slot-- > 0;) {
        uint32_t free = (uint32_t)(~occupancy[slot]) & 0xFF;
        for (int32_t c = 3; c >= 0 && free; --c) {
            uint32_t size = 1u << c;
            uint32_t bits = (1u << size) - 1;
            for (uint32_t pos = 0; pos < 8 && free; pos += size) {
                if (((free >> pos) & bits) != bits)
                    continue;
                rmu_block *b = (rmu_block *)pool_alloc(s->pool, sizeof(rmu_block));
                if (!b)
                    return 0;
                b->slot = (int32_t)slot;
                b->first_half = pos;
                b->halves = size;
                b->next = s->free_lists[c];
                s->free_lists[c] = b;
                s->free_counts[c] += 1;
                free &= ~(bits << pos);
            }
        }
    }
    return 1;
}

int32_t place_unpinned(rmu_state *s)
{
    uniform_range *r = s->unpinned;
    s->unpinned = nullptr;
    while (r) {
        uniform_range *next = r->next;
        rmu_block *block = nullptr;
        if (!rmu_alloc_block(s, r, s->free_lists, s->free_counts, &block))
            return 0;
        if (!block) {
            r->slot = -1;
            push(&s->unmapped, r);
            r = next;
            continue;
        }
        r->slot = block->slot;
        r->first_half = block->first_half;
        r->halves = block->halves;
        if (!annotate_loads(s, r))
            return 0;
        rmu_mapping *m = (rmu_mapping *)pool_alloc(s->pool, sizeof(rmu_mapping));
        if (!m)
            return 0;
        m->size_class = ir_type_size_class(r->type);
        m->lanes = ir_type_lanes(r->type);
        m->offset = (uint32_t)r->offset;
        m->pinned = 0;
        m->register_number = 23 - r->slot;
        uint8_t components[16];
        rmu_range_swizzle(components, &r->first_half, r->type);
        memcpy(m->components, components, m->lanes < 16 ? m->lanes : 16);
        r->mapping = m;
        m->next = (rmu_mapping *)r->symbol->rmu_mappings;
        r->symbol->rmu_mappings = m;
        push(&s->allocated, r);
        if ((uint32_t)r->slot + 1 > s->registers_used)
            s->registers_used = (uint32_t)r->slot + 1;
        r = next;
    }
    return 1;
}

// The pinned mapping a load of `halves` at `offset` may claim: pinned
// mappings that match move onto the output list; mappings of earlier tries
// leave it.
rmu_mapping *claim_pinned_mapping(ir_symbol *symbol, uint64_t offset, uint32_t halves)
{
    rmu_mapping **link = (rmu_mapping **)&symbol->rmu_pinned_mappings;
    while (*link) {
        rmu_mapping *m = *link;
        if (m->offset == offset && halves_of(m->size_class, m->lanes) == halves) {
            *link = m->next;
            m->next = (rmu_mapping *)symbol->rmu_mappings;
            symbol->rmu_mappings = m;
        } else {
            link = &m->next;
        }
    }
    rmu_mapping *candidate = nullptr;
    link = (rmu_mapping **)&symbol->rmu_mappings;
    while (*link) {
        rmu_mapping *m = *link;
        if (!m->pinned) {
            *link = m->next;
            continue;
        }
        if (m->offset == offset && halves_of(m->size_class, m->lanes) == halves)
            candidate = m;
        link = &m->next;
    }
    return candidate;
}

void place_from_candidate(uniform_range *r, const rmu_mapping *candidate)
{
    uint32_t size_class = ir_type_size_class(r->type);
    r->first_half = component_to_half(candidate->components[0], size_class);
    r->halves = rmu_type_halves(r->type);
}

} // namespace

uint32_t rmu_type_halves(uint32_t type)
{
    return halves_of(ir_type_size_class(type), ir_type_lanes(type));
}

rmu_state *rmu_state_create(mem_pool *pool, ir_module *module, uint32_t budget)
{
    rmu_state *s = (rmu_state *)pool_alloc(pool, sizeof(rmu_state));
    if (!s)
        return nullptr;
    s->pool = pool;
    s->module = module;
    s->budget = budget;
    s->restrict_to_pinned = module->context ? module->context->uniform_remap : 0;
    s->null_range.slot = -1;
    s->null_range.pinned_register = -1;
    ptr_map_init(&s->operand_ranges, pool, ptr_map_pool_alloc, nullptr);
    ptr_map_init(&s->visited, pool, ptr_map_pool_alloc, nullptr);
    s->visit_mark = GRAPH_MARK_NONE;
    if (!keyed_map_init(&s->ranges, pool, range_key_equal, range_key_hash))
        return nullptr;
    return s;
}

void rmu_begin_try(rmu_state *s, uint32_t budget, uint32_t reset)
{
    if (reset & 1) {
        s->pinned = nullptr;
        s->unpinned = nullptr;
        keyed_map_clear(&s->ranges);
        s->requested_bytes = 0;
        s->registers_used = 0;
        s->allocated = nullptr;
        s->unmapped = nullptr;
    }
    s->budget = budget;
    ptr_map_clear(&s->operand_ranges);
}

void rmu_range_swizzle(uint8_t components[16], const uint32_t *first_half, uint32_t type)
{
    memset(components, 255, 16);
    uint32_t first = half_to_component(*first_half, ir_type_size_class(type));
    uint32_t lanes = ir_type_lanes(type);
    for (uint32_t i = 0; i < lanes && i < 16; ++i)
        components[i] = (uint8_t)(first + i);
}

int32_t rmu_direct_uniform_load(const ir_node *load, ir_symbol **symbol, uint64_t *offset)
{
    if (ir_node_operand_count(load) < 2)
        return 0;
    const ir_node *buffer = ir_node_operand(load, 0);
    if (!buffer || buffer->opcode != IR_OP_BUFFER_OF)
        return 0;
    ir_symbol *s = node_symbol(buffer);
    ir_symbol *at = nullptr;
    uint64_t off = 0;
    if (!s || !address_place(ir_node_operand(load, 1), &at, &off) || at != s)
        return 0;
    if (ir_meta_get_bool(s->meta, "disallow_rmu"))
        return 0;
    if (symbol)
        *symbol = s;
    if (offset)
        *offset = off;
    return 1;
}

int32_t rmu_visit_node(rmu_state *s, ir_node *node, uniform_range **out)
{
    const int32_t mark = s->visit_mark;
    if (mark != GRAPH_MARK_NONE) {
        if (graph_is_marked(&node->vertex, mark)) {
            *out = (uniform_range *)(uintptr_t)node->stage_words[1];
            return 1;
        }
        // Entered before the inputs so that a cycle through PHIs ends here.
        graph_set_mark(&node->vertex, mark);
        node->stage_words[1] = (uint64_t)(uintptr_t)&s->null_range;
    } else {
        void *memo = nullptr;
        if (ptr_map_find(&s->visited, node, &memo)) {
            *out = (uniform_range *)memo;
            return 1;
        }
        if (!ptr_map_insert(&s->visited, node, &s->null_range))
            return 0;
    }
    if (node->opcode == IR_OP_PHI) {
        for (cg_phi_pair *p = cg_phi_pairs(node); p; p = p->next) {
            if (!p->value || p->value->opcode == IR_OP_PHI)
                continue;
            uniform_range *r = nullptr;
            if (!rmu_visit_node(s, p->value, &r))
                return 0;
            if (r && !r->pinned)
                r->weight += power_of_ten(cg_block_loop_depth(p->block));
        }
    } else {
        uint32_t count = ir_node_operand_count(node);
        for (uint32_t i = 0; i < count; ++i) {
            ir_node *op = ir_node_operand(node, i);
            if (!op || op->opcode == IR_OP_PHI)
                continue;
            uniform_range *r = nullptr;
            if (!rmu_visit_node(s, op, &r))
                return 0;
            if (r && !r->pinned)
                r->weight += power_of_ten(op->block ? cg_block_loop_depth(op->block) : 0);
        }
    }
    uniform_range *result = &s->null_range;
    ir_symbol *symbol = nullptr;
    uint64_t offset = 0;
    if (node->opcode == IR_OP_LD_UNIFORM && rmu_direct_uniform_load(node, &symbol, &offset)) {
        uint32_t h = rmu_type_halves(node->type);
        rmu_mapping *candidate = claim_pinned_mapping(symbol, offset, h);
        if (candidate || !s->restrict_to_pinned) {
            node_annot *a = node_annot_of(node);
            if (a)
                a->flags &= (uint16_t)~ANNOT_UNIFORM_REGISTER;
            uniform_range key;
            key.symbol = symbol;
            key.offset = offset;
            uniform_range *r = (uniform_range *)keyed_map_find(&s->ranges, &key);
            if (!r) {
                r = (uniform_range *)pool_alloc(s->pool, sizeof(uniform_range));
                if (!r)
                    return 0;
                r->type = node->type;
                r->symbol = symbol;
                r->offset = offset;
                r->halves_minus_one = h - 1;
                s->requested_bytes += ir_type_byte_size(node->type);
                if (!keyed_map_insert(&s->ranges, r, r))
                    return 0;
                if (candidate) {
                    r->pinned = 1;
                    r->pinned_register = candidate->register_number;
                    r->slot = 23 - candidate->register_number;
                    place_from_candidate(r, candidate);
                    r->mapping = candidate;
                    push(&s->pinned, r);
                } else {
                    r->pinned_register = -1;
                    r->slot = -1;
                    push(&s->unpinned, r);
                }
            } else if (ir_type_byte_size(node->type) > ir_type_byte_size(r->type)) {
                s->requested_bytes -= ir_type_byte_size(r->type);
                r->type = node->type;
                r->halves_minus_one = h - 1;
                s->requested_bytes += ir_type_byte_size(r->type);
                if (candidate)
                    place_from_candidate(r, candidate);
            }
            rmu_load *l = (rmu_load *)pool_alloc(s->pool, sizeof(rmu_load));
            if (!l)
                return 0;
            l->node = node;
            l->next = r->loads;
            r->loads = l;
            result = r;
        }
    }
    // The entry made on the way in already holds the null range, and an
    // existing key keeps its place in the order: most nodes load no uniform
    // and need no second store.
    if (result != &s->null_range) {
        if (mark != GRAPH_MARK_NONE)
            node->stage_words[1] = (uint64_t)(uintptr_t)result;
        else if (!ptr_map_insert(&s->visited, node, result))
            return 0;
    }
    *out = result;
    return 1;
}

int32_t rmu_alloc_block(rmu_state *s, const uniform_range *range, rmu_block **lists, uint32_t *counts,
                        rmu_block **out)
{
    *out = nullptr;
    uint32_t h = rmu_type_halves(range->type);
    if (h > 8)
        return 1;
    uint32_t need[RMU_CLASSES + 1] = {0, 0, 0, 0, 0};
    uint32_t give[RMU_CLASSES + 1] = {0, 0, 0, 0, 0};
    bool any = false;
    for (uint32_t c = 0; c < RMU_CLASSES; ++c) {
        need[c] = ALLOC_PATTERN[h][c] < 0;
        give[c] = ALLOC_PATTERN[h][c] > 0;
        any = any || need[c];
    }
    if (!any)
        return 1;
    for (uint32_t c = 0; c < RMU_CLASSES; ++c)
        if (need[c] && !lists[c]) {
            need[c] = 0;
            give[c] += 1;
            need[c + 1] += 1;
        }
    if (need[RMU_CLASSES])
        return 1;
    rmu_block *b = nullptr;
    for (int32_t c = RMU_CLASSES - 1; c >= 0; --c) {
        if (need[c]) {
            b = lists[c];
            lists[c] = b->next;
            counts[c] -= 1;
            b->next = nullptr;
        }
        if (give[c] && b) {
            uint32_t size = 1u << c;
            rmu_block *rest = (rmu_block *)pool_alloc(s->pool, sizeof(rmu_block));
            if (!rest)
                return 0;
            rest->slot = b->slot;
            rest->first_half = b->first_half + b->halves - size;
            rest->halves = size;
            b->halves -= size;
            rest->next = lists[c];
            lists[c] = rest;
            counts[c] += 1;
        }
    }
    *out = b;
    return 1;
}

void rmu_reapply_mapping(rmu_state *s)
{
    for (uniform_range *r = s->allocated; r; r = r->next)
        annotate_loads(s, r);
}

int32_t rmu_note_operand(rmu_state *s, gpu_operand *operand, const ir_node *address)
{
    uniform_range key;
    key.symbol = nullptr;
    key.offset = 0;
    if (!address_place(address, &key.symbol, &key.offset))
        return 1;
    uniform_range *r = (uniform_range *)keyed_map_find(&s->ranges, &key);
    if (!r)
        return 1;
    return ptr_map_insert(&s->operand_ranges, operand, r);
}

void rmu_cover_pinned_mappings(ir_module *module, uint32_t *count)
{
    int32_t found = 0;
    uint32_t r = 0;
    for (ir_symbol *s = module->symbols[ir_symbol_list_index(IR_SPACE_UNIFORM)]; s; s = s->next) {
        rmu_mapping *m = (rmu_mapping *)s->rmu_pinned_mappings;
        if (!m)
            continue;
        while (m->next)
            m = m->next;
        r = (uint32_t)m->register_number;
        found = 1;
    }
    if (!found)
        return;
    if (r > 23)
        r = 23;
    if (24 - r > *count)
        *count = 24 - r;
}

int32_t rmu_map_uniforms(codegen_context *c, uint32_t *reset_word)
{
    rmu_state *s = c->rmu;
    if (!(*reset_word & 1)) {
        rmu_reapply_mapping(s);
        return 1;
    }
    ptr_map_clear(&s->visited);
    if (!visit_module(s))
        return 0;
    for (uint32_t k = 0; k < RMU_CLASSES; ++k) {
        s->free_lists[k] = nullptr;
        s->free_counts[k] = 0;
    }
    uint8_t occupancy[RMU_SLOTS] = {};
    list_compare_fn order = s->budget * 16 < s->requested_bytes ? order_by_weight : order_by_weight_and_size;
    uniform_range *r = s->pinned;
    while (r) {
        uniform_range *next = r->next;
        if (!annotate_loads(s, r))
            return 0;
        push(&s->allocated, r);
        if (r->slot >= 0 && r->slot < RMU_SLOTS) {
            if ((uint32_t)r->slot + 1 > s->registers_used)
                s->registers_used = (uint32_t)r->slot + 1;
            for (uint32_t h = r->first_half; h < r->first_half + r->halves && h < 8; ++h)
                occupancy[r->slot] |= (uint8_t)(1u << h);
        }
        r = next;
    }
    s->pinned = nullptr;
    if (!cut_free_blocks(s, occupancy))
        return 0;
    s->unpinned = (uniform_range *)list_sort((list_node *)s->unpinned, order);
    if (!place_unpinned(s))
        return 0;
    c->uniform_regs = s->registers_used;
    if (s->registers_used < 24 - c->work_budget_top)
        *reset_word &= ~1u;
    rmu_cover_pinned_mappings(s->module, &c->uniform_regs);
    return 1;
}

int32_t rmu_map_uniform_range(ir_context *context, ir_symbol *symbol, uint32_t symbol_offset, uint32_t count,
                              uint32_t lanes, uint32_t size_class, uint32_t area_offset)
{
    uint64_t bytes = 1ull << (size_class & 3);
    if ((uint64_t)area_offset + (uint64_t)count * lanes * bytes > 256)
        return 1;
    for (uint32_t i = 0; i < count; ++i) {
        rmu_mapping *m = (rmu_mapping *)pool_alloc(context->pool, sizeof(rmu_mapping));
        if (!m)
            return 0;
        m->size_class = size_class;
        m->offset = symbol_offset;
        m->lanes = lanes;
        m->pinned = 1;
        m->register_number = 23 - (int32_t)(area_offset / 16);
        for (uint32_t k = 0; k < lanes && k < 16; ++k)
            m->components[k] = (uint8_t)((area_offset % 16) / bytes + k);
        m->next = (rmu_mapping *)symbol->rmu_pinned_mappings;
        symbol->rmu_pinned_mappings = m;
        area_offset += (uint32_t)(lanes * bytes);
        symbol_offset += (uint32_t)(lanes * bytes);
    }
    return 1;
}

int32_t is_pilot_dummy_rmu_symbol(const ir_symbol *symbol)
{
    return symbol && symbol->name && strncmp(symbol->name, PILOT_DUMMY_SYMBOL, sizeof PILOT_DUMMY_SYMBOL) == 0;
}
