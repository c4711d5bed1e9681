// Names and list places of entry-point variants.
#include "passes/pass_variant.h"

#include <cstdio>
#include <cstring>

#include "support/mem_pool.h"
#include "ir/ir.h"
#include "ir/ir_text.h"
#include "passes/passes.h"

namespace {

// Functions without a name are passed over, as strcmp() needs a string on both sides.
bool name_taken(const ir_module *module, const char *name)
{
    for (const ir_function_list *l = module->functions; l; l = l->next)
        if (l->function->name && strcmp(l->function->name, name) == 0)
            return true;
    return false;
}

} // namespace

char *pass_variant_name(ir_context *c, const char *name, const char *suffix)
{
    // The 12 extra bytes are "_", ten digits and the closing zero: "main" with "_pilot" gets 4 + 6
    // + 12 = 22, just enough for "main_pilot_4294967295".
    size_t base = strlen(name), extra = strlen(suffix);
    // Room for "_" and ten digits of a disambiguating number.
    size_t size = base + extra + 12;
    char *out = (char *)pool_alloc(c->pool, size);
    if (!out)
        return nullptr;
    snprintf(out, size, "%s%s", name, suffix);
    // Each try overwrites the last in the same buffer. The count starts at 1, and the test on n
    // ends the loop if it wraps to 0.
    for (uint32_t n = 1; name_taken(c->module, out) && n; ++n)
        snprintf(out, size, "%s%s_%u", name, suffix, n);
    return out;
}

int32_t pass_module_prepend_function(ir_module *module, ir_function *function)
{
    // The list entry lives on the context's pool, since the list outlasts the scratch pool of the
    // pass that adds to it.
    ir_function_list *entry = (ir_function_list *)pool_alloc(module->context->pool, sizeof(ir_function_list));
    if (!entry)
        return 0;
    entry->function = function;
    entry->next = module->functions;
    module->functions = entry;
    return 1;
}

ir_node *pass_rebuild(ir_context *c, ir_block *b, const ir_node *model, uint32_t type, uint32_t count,
                      ir_node *const *operands)
{
    ir_node *n = ir_node_alloc(b, model->opcode, type);
    if (!n)
        return nullptr;
    // The payload is set before the node is finished, because simplification may depend on it.
    // Callers must go on with the returned node.
    n->payload = model->payload;
    for (uint32_t i = 0; i < count; ++i)
        if (!ir_node_set_operand(n, i, operands[i]))
            return nullptr;
    return ir_node_finish(c, n);
}

ir_node *pass_rebuild_same(ir_context *c, ir_block *b, const ir_node *model, uint32_t type)
{
    enum { MAX_OPERANDS = 16 };
    ir_node *ops[MAX_OPERANDS];
    uint32_t count = ir_node_operand_count(model);
    // A model with more than 16 operands also gives NULL, which narrow_load() and sink_writeout()
    // treat as failure.
    if (count > MAX_OPERANDS)
        return nullptr;
    for (uint32_t i = 0; i < count; ++i)
        ops[i] = ir_node_operand(model, i);
    return pass_rebuild(c, b, model, type, count, ops);
}

ir_node *pass_swizzle(ir_context *c, ir_block *b, uint32_t type, const uint8_t map[16], ir_node *value)
{
    uint64_t lo, hi;
    pass_pack_lane_map(type, map, &lo, &hi);
    return ir_new_swizzle(c, b, type, lo, hi, value);
}

ir_node *pass_single_user(const ir_node *node)
{
    // This counts edges: a second entry in the user list gives NULL.
    return node->users && !node->users->next_out ? ir_edge_target_node(node->users) : nullptr;
}

ir_symbol *pass_addr_of_symbol(const ir_node *node)
{
    return node && node->opcode == IR_OP_ADDR_OF ? (ir_symbol *)(uintptr_t)node->payload.words[0] : nullptr;
}

uint32_t pass_semantics_code(const char *name)
{
    // Tokens without a name are skipped within the range.
    for (uint32_t t = IR_TOK_SEMANTICS_FIRST; t < IR_TOK_QTK2_FIRST; ++t)
        if (ir_token_names[t] && strcmp(ir_token_names[t], name) == 0)
            return ir_semantics_code(t);
    return 0;
}
