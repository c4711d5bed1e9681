// ESSL 1.00 fragment shaders sampling an external image convert its colours
// with coefficients from a hidden uniform. A variant of each such entry
// point takes the identity instead, for images that need no conversion.
#include <cstring>

#include "support/mem_pool.h"
#include "support/qtk2.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/pass_variant.h"
#include "passes/passes.h"

namespace {

enum : uint32_t { EXTERNAL_SAMPLER_KIND = 9, ROW_BYTES = 8, SAMPLER_BYTES = 24, ROWS_PER_SAMPLER = 3 };

bool is_external_sampler(const ir_symbol *s)
{
    return s && s->type && s->type->tpsa && s->type->tpsa->kind == EXTERNAL_SAMPLER_KIND;
}

bool is_constant(const ir_node *n) { return n && n->opcode == IR_OP_CONSTANT; }

const ir_node *operand_or_null(const ir_node *n, uint32_t i)
{
    return n && i < ir_node_operand_count(n) ? ir_node_operand(n, i) : nullptr;
}

// MUL(BITCAST(ADDR_OF ...), CONSTANT k): the sampler's index times k.
bool is_index_times(const ir_node *n, uint64_t k)
{
    if (!n || n->opcode != IR_OP_MUL)
        return false;
    const ir_node *x = operand_or_null(n, 0), *factor = operand_or_null(n, 1);
    return x && x->opcode == IR_OP_BITCAST && operand_or_null(x, 0) &&
           operand_or_null(x, 0)->opcode == IR_OP_ADDR_OF && is_constant(factor) &&
           ir_constant_element(factor, 0) == k;
}

// The coefficient row a load reads, from the offset shapes the lowering and
// the simplifier leave; -1 when the offset has none of them.
int64_t coefficient_row(const ir_node *load, const ir_symbol *coefficients)
{
    const ir_node *address = operand_or_null(load, 0);
    if (!address || address->opcode != IR_OP_ADD || pass_addr_of_symbol(operand_or_null(address, 0)) != coefficients)
        return -1;
    const ir_node *zext = operand_or_null(address, 1);
    if (!zext || zext->opcode != IR_OP_ZEXT)
        return -1;
    const ir_node *o = operand_or_null(zext, 0);
    if (!o)
        return -1;
    if (is_index_times(o, SAMPLER_BYTES))
        return 0;
    const ir_node *sum = o->opcode == IR_OP_MUL ? operand_or_null(o, 0) : nullptr;
    if (sum && sum->opcode == IR_OP_ADD && is_index_times(operand_or_null(sum, 0), ROWS_PER_SAMPLER) &&
        is_constant(operand_or_null(sum, 1)))
        return (int64_t)ir_constant_element(operand_or_null(sum, 1), 0);
    if (o->opcode == IR_OP_ADD && is_index_times(operand_or_null(o, 0), SAMPLER_BYTES) &&
        is_constant(operand_or_null(o, 1)))
        return (int64_t)(ir_constant_element(operand_or_null(o, 1), 0) >> 3);
    return -1;
}

// A row of the identity in place of a coefficient load: one row for a
// 4-lane load, rows h and h + 1 for a wider one.
ir_node *identity_row(ir_context *c, ir_node *load, uint64_t h)
{
    uint16_t lanes[8] = {};
    uint16_t one = ir_double_to_half_bits(1.0);
    uint32_t count = ir_type_lanes(load->type) == 4 ? 4 : 8;
    if (h < count)
        lanes[h] = one;
    if (count == 8 && h + 5 < count)
        lanes[h + 5] = one;
    ir_type t = ir_type_with_size(ir_type_with_lanes(load->type, count), IR_SIZE_16);
    return ir_new_constant_u16(c, load->block, t, count, lanes);
}

const ir_node *first_external_sampler_use(ir_function *f)
{
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        for (ir_node *n = b->first; n; n = n->next)
            if (is_external_sampler(pass_addr_of_symbol(n)))
                return n;
    return nullptr;
}

int32_t constant_coefficients(pass_context *p, ir_function *clone, const ir_symbol *coefficients)
{
    for (ir_block *b = ir_function_first_block(clone); b; b = ir_block_next(b)) {
        ir_node_iter it;
        if (!ir_node_iter_init(p->pool, b, &it))
            return 0;
        while (ir_node *n = ir_node_iter_next(&it)) {
            if (n->opcode != IR_OP_LOAD || !coefficients)
                continue;
            int64_t h = coefficient_row(n, coefficients);
            if (h < 0)
                continue;
            ir_node *k = identity_row(p->context, n, (uint64_t)h);
            if (!k)
                return 0;
            ir_node_replace_uses(n, k);
        }
    }
    return 1;
}

} // namespace

int32_t rewrite_sampler_transform_variant(pass_context *p)
{
    ir_context *c = p->context;
    ir_module *m = p->module;
    const char *language = ir_meta_get_string(m->meta, "gles.lang_desc");
    if (!language || strcmp(language, "VERSION_100") != 0)
        return 1;
    bool external = false;
    for (ir_symbol *s = m->symbols[IR_SPACE_SAMPLER]; s && !external; s = s->next)
        external = is_external_sampler(s);
    if (!external)
        return 1;
    const ir_symbol *coefficients = ir_module_find_symbol(c, "gl_vorn_ColorSpaceCoeffFragment", IR_SPACE_UNIFORM);
    ir_function_list *clones = nullptr, **tail = &clones;
    for (ir_function_list *l = m->functions; l; l = l->next) {
        ir_function *f = l->function;
        if (ir_meta_get_int(f->meta, "mrtt") == 3 || ir_meta_get_bool(f->meta, "gles.is_pilot") ||
            !first_external_sampler_use(f))
            continue;
        char *name = pass_variant_name(c, f->name, "_NO_SAMPLER_TRANSFORM");
        ir_function *clone = name ? ir_function_clone(c, name, f) : nullptr;
        ir_function_list *cell = clone ? (ir_function_list *)pool_alloc(p->pool, sizeof(ir_function_list)) : nullptr;
        if (!cell || !ir_meta_set_bool(clone->meta, "gles.no_sampler_transform", 1) ||
            !ir_function_update_dominators(c->pool, clone) || !constant_coefficients(p, clone, coefficients))
            return 0;
        cell->function = clone;
        cell->next = nullptr;
        *tail = cell;
        tail = &cell->next;
    }
    for (ir_function_list *l = clones; l; l = l->next)
        if (!ir_module_append_function(m, l->function))
            return 0;
    return 1;
}
