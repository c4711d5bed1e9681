// Vertex outputs that copy an input attribute unchanged: a variant of the
// entry point ("_epta") leaves those copies out and lists them, so that the
// driver can copy them without running the shader for them. The entry point
// under its own name stays complete.
#include <cstring>

#include "support/mem_pool.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/pass_variant.h"
#include "passes/passes.h"

namespace {

bool is_output_store(const ir_node *n)
{
    if (n->opcode != IR_OP_SSTORE && n->opcode != IR_OP_FSTORE && n->opcode != IR_OP_USTORE)
        return false;
    const ir_node *address = ir_node_operand(n, 0);
    return address && ir_node_operand_count(n) >= 2 && ir_type_kind(address->type) == IR_KIND_POINTER &&
           ir_type_address_space(address->type) == IR_SPACE_ATTRIBUTE_SECONDARY;
}

bool is_plain_load(const ir_node *n)
{
    return n->opcode == IR_OP_SLOAD || n->opcode == IR_OP_FLOAD || n->opcode == IR_OP_ULOAD;
}

bool single_user(const ir_node *n) { return pass_single_user(n) != nullptr; }

// ADDR_OF(S) or ADD(ADDR_OF(S), CONSTANT k) with S in `space`.
ir_symbol *symbol_at(const ir_node *address, uint32_t space, uint32_t *offset)
{
    *offset = 0;
    if (address && address->opcode == IR_OP_ADD && ir_node_operand_count(address) == 2 &&
        ir_node_operand(address, 1)->opcode == IR_OP_CONSTANT) {
        *offset = (uint32_t)ir_constant_element(ir_node_operand(address, 1), 0);
        address = ir_node_operand(address, 0);
    }
    ir_symbol *s = pass_addr_of_symbol(address);
    return s && s->address_space == space ? s : nullptr;
}

// Phase 1: an output that holds an attribute through precision conversions
// stores the attribute at its own precision instead.
int32_t drop_conversions(ir_context *c, ir_node *n)
{
    ir_node *v = ir_node_operand(n, 1);
    if (!single_user(v))
        return 1;
    ir_node *x = v, *swizzle = nullptr;
    bool converted = false;
    if (x->opcode == IR_OP_FPTRUNC && single_user(x)) {
        x = ir_node_operand(x, 0);
        converted = true;
    }
    if (x->opcode == IR_OP_FPEXT && single_user(x)) {
        x = ir_node_operand(x, 0);
        converted = true;
    }
    if (x->opcode == IR_OP_SWIZZLE && single_user(x)) {
        swizzle = x;
        x = ir_node_operand(x, 0);
    }
    if (!converted || !is_plain_load(x) || !single_user(x))
        return 1;
    ir_block *b = n->block;
    ir_node *load = pass_rebuild_same(c, b, x, x->type);
    if (!load)
        return 0;
    ir_type stored = ir_type_with_lanes(x->type, ir_type_lanes(v->type));
    ir_node *value = load;
    if (swizzle && !(value = pass_swizzle(c, b, stored, swizzle->payload.lanes, load)))
        return 0;
    ir_node *store = ir_new_mem_op2(c, b, n->opcode, stored, n->payload.u32[0], ir_node_operand(n, 0), value);
    if (!store)
        return 0;
    ir_node_pin(store, b);
    if (!ir_node_copy_dependents(n, store) || !ir_node_copy_dependencies(n, store))
        return 0;
    ir_node_delete(n);
    return 1;
}

struct epta_state {
    ir_context *c;
    ir_function *f;
    bool split;
    ir_node *xfb_position, *xfb_pointsize;
    uint32_t sem_xfb_position, sem_xfb_pointsize, sem_vertex_id, sem_instance_id;
};

int32_t split_entry_point(epta_state *s)
{
    ir_function *f = s->f;
    ir_function *whole = ir_function_clone(s->c, f->name, f);
    if (!whole || !ir_function_update_dominators(s->c->pool, whole) ||
        !pass_module_prepend_function(f->module, whole))
        return 0;
    char *name = pass_variant_name(s->c, f->name, "_epta");
    if (!name || !ir_meta_set_bool(f->meta, "gles.is_epta", 1))
        return 0;
    f->name = name;
    s->split = true;
    return 1;
}

int32_t remove_store(ir_node *n)
{
    if (!ir_node_bypass(n))
        return 0;
    ir_node_delete(n);
    return 1;
}

// Phase 2 on one output store.
int32_t take_copy(epta_state *s, ir_node *n)
{
    uint32_t k, j;
    ir_symbol *out = symbol_at(ir_node_operand(n, 0), IR_SPACE_ATTRIBUTE_SECONDARY, &k);
    if (!out)
        return 1;
    if (out->semantics == s->sem_xfb_position || out->semantics == s->sem_xfb_pointsize) {
        (out->semantics == s->sem_xfb_position ? s->xfb_position : s->xfb_pointsize) = n;
        return 1;
    }
    ir_node *v = ir_node_operand(n, 1), *a = v;
    if (!single_user(v))
        return 1;
    uint32_t lanes = ir_type_lanes(v->type);
    if (v->opcode == IR_OP_SWIZZLE) {
        for (uint32_t i = 0; i < lanes; ++i)
            if (v->payload.lanes[i] != i)
                return 1;
        a = ir_node_operand(v, 0);
        if (!single_user(a))
            return 1;
    }
    if (!is_plain_load(a))
        return 1;
    ir_symbol *in = symbol_at(ir_node_operand(a, 0), IR_SPACE_ATTRIBUTE_PRIMARY, &j);
    if (!in || in->semantics == s->sem_vertex_id || in->semantics == s->sem_instance_id)
        return 1;
    if (!s->split && !split_entry_point(s))
        return 0;
    pass_through_entry *entry = (pass_through_entry *)pool_alloc(s->c->pool, sizeof(pass_through_entry));
    if (!entry || !ir_meta_set_bool(in->meta, "keep_symbol", 1) || !ir_meta_set_bool(out->meta, "keep_symbol", 1) ||
        !remove_store(n))
        return 0;
    entry->output = out;
    entry->offset = (int32_t)k;
    entry->attribute.symbol = in;
    entry->attribute.offset = j;
    // The map covers the lanes the output receives, never more: a wider
    // map would have the driver write past the output into its neighbour.
    memset(entry->attribute.lanes, 255, sizeof(entry->attribute.lanes));
    for (uint32_t i = 0; i < lanes && i < 16; ++i)
        entry->attribute.lanes[i] = (uint8_t)i;
    entry->next = (pass_through_entry *)s->f->pass_through;
    s->f->pass_through = entry;
    return 1;
}

} // namespace

int32_t vertex_elim_pass_through(pass_context *p)
{
    ir_function *f = p->function;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b)) {
        ir_node_iter it;
        if (!ir_node_iter_init(p->pool, b, &it))
            return 0;
        while (ir_node *n = ir_node_iter_next(&it))
            if (is_output_store(n) && !drop_conversions(p->context, n))
                return 0;
    }
    epta_state s = {};
    s.c = p->context;
    s.f = f;
    // Found by name in the token table: once per process, not per compile.
    static const uint32_t kXfbPosition = pass_semantics_code("_xfb_position");
    static const uint32_t kXfbPointSize = pass_semantics_code("_xfb_pointsize");
    static const uint32_t kVertexId = pass_semantics_code("_vertex_id");
    static const uint32_t kInstanceId = pass_semantics_code("_instance_id");
    s.sem_xfb_position = kXfbPosition;
    s.sem_xfb_pointsize = kXfbPointSize;
    s.sem_vertex_id = kVertexId;
    s.sem_instance_id = kInstanceId;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b)) {
        ir_node_iter it;
        if (!ir_node_iter_init(p->pool, b, &it))
            return 0;
        while (ir_node *n = ir_node_iter_next(&it))
            if (is_output_store(n) && !take_copy(&s, n))
                return 0;
    }
    if (s.split && ((s.xfb_position && !remove_store(s.xfb_position)) ||
                    (s.xfb_pointsize && !remove_store(s.xfb_pointsize))))
        return 0;
    return 1;
}
