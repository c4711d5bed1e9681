// Instructions made for IR values, and finding words by their number.
#include <cstring>

#include "support/hash_table.h"
#include "support/mem_pool.h"
#include "codegen/cg_ir.h"
#include "codegen/op_props.h"
#include "ir/ir.h"
#include "ir/ir_opcode.h"

cg_cfg_fields *cg_cfg_of(const ir_cfg *cfg)
{
    return (cg_cfg_fields *)cfg->codegen;
}

cg_cfg_fields *cg_cfg_attach(mem_pool *pool, ir_cfg *cfg)
{
    cg_cfg_fields *f = cg_cfg_of(cfg);
    if (!f) {
        f = (cg_cfg_fields *)pool_alloc(pool, sizeof(cg_cfg_fields));
        if (!f)
            return nullptr;
        cfg->codegen = f;
    }
    if (!f->node_instr_map) {
        f->node_instr_map = (ptr_map *)pool_alloc(pool, sizeof(ptr_map));
        if (!f->node_instr_map)
            return nullptr;
        ptr_map_init(f->node_instr_map, pool, ptr_map_pool_alloc, nullptr);
    }
    return f;
}

node_instr_entry *node_instr_entry_get(mem_pool *pool, ptr_map *map, ir_node *node)
{
    void *found = nullptr;
    if (ptr_map_find(map, node, &found))
        return (node_instr_entry *)found;
    node_instr_entry *e = (node_instr_entry *)pool_alloc(pool, sizeof(node_instr_entry));
    if (!e)
        return nullptr;
    e->max_user_pos = -999999;
    e->min_user_pos = 9999999;
    if (!ptr_map_insert(map, node, e))
        return nullptr;
    return e;
}

int32_t node_instr_add(mem_pool *pool, ptr_map *map, ir_node *node, gpu_instr *instr)
{
    node_instr_entry *e = node_instr_entry_get(pool, map, node);
    gpu_instr_list *link = (gpu_instr_list *)pool_alloc(pool, sizeof(gpu_instr_list));
    if (!e || !link)
        return 0;
    link->instr = instr;
    link->next = e->instrs;
    e->instrs = link;
    return 1;
}

gpu_instr *gpu_instr_new_move(mem_pool *pool, ir_cfg *cfg, ir_node *node, ir_node *source, swizzle_mask lanes,
                              uint32_t reg_class)
{
    cg_cfg_fields *fields = cg_cfg_attach(pool, cfg);
    if (!fields)
        return nullptr;
    int32_t opcode = ir_type_kind(source->type) == IR_KIND_FLOAT ? 48 : 123;
    gpu_instr *m = gpu_instr_create(pool, 0, opcode, 0);
    if (!m)
        return nullptr;
    uint32_t size = ir_type_size_class(source->type);
    m->node = node;
    m->op_size = size;
    m->dest_size = size;
    swizzle_used_lanes_identity(&m->dest_lanes, lanes);
    gpu_operand &op = m->operands[1];
    op.used = 1;
    op.reg = REG_NONE;
    if (node->opcode == IR_OP_CONSTANT)
        op.const_node = node;
    else
        op.value = source;
    op.size = (int32_t)size;
    op.swizzle = m->dest_lanes;
    op.modifier = opcode == 48 ? 0 : 8;
    m->units = instr_unit_mask(m);
    m->dest_mods = 0;
    m->word_kind = WORD_KIND_ARITH;
    node_instr_entry *e = node_instr_entry_get(pool, fields->node_instr_map, node);
    if (!e || !node_instr_add(pool, fields->node_instr_map, node, m))
        return nullptr;
    e->reg_class = 1;
    e->reg_class2 = (uint16_t)reg_class;
    return m;
}

ir_node *cg_new_undef(mem_pool *pool, ir_block *block, uint32_t type)
{
    ir_node *n = ir_node_alloc(block, IR_OP_UNDEF, type);
    if (!n || !node_annot_attach(pool, n))
        return nullptr;
    return n;
}

ir_node *cg_copy_ir_node(mem_pool *pool, uint32_t opcode, ir_node *node, ir_block *block)
{
    ir_node *copy = ir_node_alloc(block, opcode, node->type);
    if (!copy || !ir_node_set_operand(copy, 0, node))
        return nullptr;
    const uint32_t carried = 0x1FFFEu;     // bits 1 to 16
    copy->flags = (copy->flags & ~carried) | (node->flags & carried);
    const node_annot *a = node_annot_of(node);
    if (a) {
        node_annot *b = node_annot_attach(pool, copy);
        if (!b)
            return nullptr;
        b->height = a->height + 1;
    }
    return copy;
}

gpu_instr *gpu_instr_new_copy(mem_pool *pool, ir_function *function, uint32_t opcode, ir_node *node,
                              swizzle_mask lanes, uint32_t reg_class, ir_block *block)
{
    ir_node *copy = cg_copy_ir_node(pool, opcode, node, block);
    return copy ? gpu_instr_new_move(pool, function->cfg, copy, node, lanes, reg_class) : nullptr;
}

namespace {

template <typename Fn> void each_word(ir_cfg *cfg, Fn fn)
{
    for (ir_block *b = (ir_block *)cfg->arena->vertex_list; b; b = ir_block_next(b)) {
        cg_block_fields *cg = cg_block_of(b);
        for (instruction_word *w = cg ? cg->word_head : nullptr; w; w = w->next)
            fn(w, b);
    }
}

// Words are numbered backwards: the function's first word has the largest
// number and sizes a table by number. 0 when the cfg has no words.
int32_t largest_word_index(ir_cfg *cfg, uint32_t *largest)
{
    int32_t any = 0;
    *largest = 0;
    each_word(cfg, [&](instruction_word *w, ir_block *) {
        if (!any || w->index > *largest)
            *largest = w->index;
        any = 1;
    });
    return any;
}

} // namespace

instruction_word *cfg_word_by_index(mem_pool *pool, ir_cfg *cfg, uint32_t index, ir_block **block)
{
    cg_cfg_fields *f = cg_cfg_of(cfg);
    if (f && index < f->word_index_size && f->word_index_table[index].word &&
        f->word_index_table[index].word->index == index) {
        if (block)
            *block = f->word_index_table[index].block;
        return f->word_index_table[index].word;
    }
    uint32_t largest = 0;
    int32_t any = largest_word_index(cfg, &largest);
    cg_word_index_entry *table = nullptr;
    if (any && (f || (f = cg_cfg_attach(pool, cfg))))
        table = (cg_word_index_entry *)pool_alloc(pool, sizeof(cg_word_index_entry) * ((uint64_t)largest + 1));
    if (table) {
        each_word(cfg, [&](instruction_word *w, ir_block *b) { table[w->index] = {w, b}; });
        f->word_index_table = table;
        f->word_index_size = largest + 1;
        if (index < f->word_index_size && table[index].word) {
            if (block)
                *block = table[index].block;
            return table[index].word;
        }
        return nullptr;
    }
    instruction_word *found = nullptr;
    each_word(cfg, [&](instruction_word *w, ir_block *b) {
        if (!found && w->index == index) {
            found = w;
            if (block)
                *block = b;
        }
    });
    return found;
}

void cfg_word_index_reset(ir_cfg *cfg)
{
    cg_cfg_fields *f = cg_cfg_of(cfg);
    if (f) {
        f->word_index_table = nullptr;
        f->word_index_size = 0;
    }
}

int32_t cfg_word_map_build(cg_word_positions *map, mem_pool *pool, ir_cfg *cfg)
{
    map->words = nullptr;
    map->count = 0;
    uint32_t largest = 0;
    if (!largest_word_index(cfg, &largest))
        return 1;
    map->words = (instruction_word **)pool_alloc(pool, sizeof(instruction_word *) * ((uint64_t)largest + 1));
    if (!map->words)
        return 0;
    map->count = largest + 1;
    each_word(cfg, [&](instruction_word *w, ir_block *) { map->words[w->index] = w; });
    return 1;
}

instruction_word *word_by_position(const cg_word_positions *map, int64_t position)
{
    if (position < 0 || position / 10 >= (int64_t)map->count)
        return nullptr;
    return map->words[position / 10];
}
