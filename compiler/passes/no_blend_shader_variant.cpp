// A copy of every function for fragments that no blend shader follows: the
// copy's write-outs pass no blend-shader return address.
#include "support/mem_pool.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/pass_variant.h"
#include "passes/passes.h"

int32_t no_blend_shader_variant(pass_context *p)
{
    ir_context *c = p->context;
    ir_module *m = p->module;
    // Copies are collected first and appended at the end, so a failure
    // leaves the function list as it was and the walk never meets a copy.
    ir_function_list *copies = nullptr, **tail = &copies;
    for (ir_function_list *l = m->functions; l; l = l->next) {
        ir_function *f = l->function;
        if (ir_meta_get_bool(f->meta, "gles.is_pilot"))
            continue;
        char *name = pass_variant_name(c, f->name, "_NOBLENDSHADER");
        ir_function *copy = name ? ir_function_clone(c, name, f) : nullptr;
        ir_function_list *cell = copy ? (ir_function_list *)pool_alloc(p->pool, sizeof(ir_function_list)) : nullptr;
        if (!cell || !ir_meta_set_bool(copy->meta, "gles.noblendshader", 1))
            return 0;
        cell->function = copy;
        cell->next = nullptr;
        *tail = cell;
        tail = &cell->next;
    }
    for (ir_function_list *l = copies; l; l = l->next)
        if (!ir_module_append_function(m, l->function))
            return 0;
    return 1;
}
