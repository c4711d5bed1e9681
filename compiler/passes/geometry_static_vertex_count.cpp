// Geometry shaders count emitted vertices and primitives in a hidden
// output buffer. When every counter update happens once per invocation by a
// constant, the counts are known at compile time and recorded for the
// driver; otherwise nothing is recorded.
#include <cstring>

#include "support/hash_table.h"
#include "support/mem_pool.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/loop_nest.h"
#include "passes/pass_variant.h"
#include "passes/passes.h"

namespace {

// BASE_SLOT and LAYER_STRIDE_SLOT are the constant second operands that is_ubo_word compares in a
// uniform load. MAX_COUNTER_INDEX caps a counter index, so the counts array holds at most 256
// entries.
enum : uint32_t { BASE_SLOT = 8, LAYER_STRIDE_SLOT = 64, MAX_COUNTER_INDEX = 255 };

// ADDRESS_OTHER lets the scan go on, while ADDRESS_NOT_STATIC ends the analysis with nothing
// recorded. The index output is meaningful only with ADDRESS_COUNTER.
enum address_kind { ADDRESS_OTHER, ADDRESS_COUNTER, ADDRESS_VERTEX_SLOT, ADDRESS_NOT_STATIC };

struct gsv_state {
    ir_context *c;
    ptr_map counters;  // address -> counter index + 1
    // Highest index that classify has produced; it sizes the counts array.
    uint32_t max_index;
};

// Tolerates a null node and a missing operand, so calls can be nested along a pattern and a
// mismatch anywhere simply ends as null.
const ir_node *operand_or_null(const ir_node *n, uint32_t i)
{
    return n && i < ir_node_operand_count(n) ? ir_node_operand(n, i) : nullptr;
}

bool is_constant(const ir_node *n) { return n && n->opcode == IR_OP_CONSTANT; }

bool names_symbol(const ir_node *n, const char *name)
{
    if (!n || (n->opcode != IR_OP_ADDR_OF && n->opcode != IR_OP_BUFFER_OF))
        return false;
    const ir_symbol *s = (const ir_symbol *)(uintptr_t)n->payload.words[0];
    return s && s->name && strcmp(s->name, name) == 0;
}

// LD_UNIFORM of the hidden block's word at `slot`.
bool is_ubo_word(const ir_node *n, uint64_t slot)
{
    return n && n->opcode == IR_OP_LD_UNIFORM && names_symbol(operand_or_null(n, 0), "gl_vorn_UBO") &&
           is_constant(operand_or_null(n, 1)) && ir_constant_element(operand_or_null(n, 1), 0) == slot;
}

bool is_global_id_x(const ir_node *n)
{
    return n && n->opcode == IR_OP_SWIZZLE && n->payload.lanes[0] == 0 && operand_or_null(n, 0) &&
           operand_or_null(n, 0)->opcode == IR_OP_OSTRAFEN_GET_GLOBAL_ID;
}

// Takes the counter index from x, the sum inside an address offset. One addend may be the global
// id; the other is either a plain uniform load, which means counter 0, or a layer stride times a
// clamped layer number.
address_kind counter_index(gsv_state *s, const ir_node *x, uint32_t *index)
{
    const ir_node *d = is_global_id_x(operand_or_null(x, 0)) ? operand_or_null(x, 1) : operand_or_null(x, 0);
    // A constant scale does not affect which counter is meant, so it is dropped, but only when it
    // is the second operand.
    if (d && d->opcode == IR_OP_MUL && is_constant(operand_or_null(d, 1)))
        d = operand_or_null(d, 0);
    if (!d)
        return ADDRESS_OTHER;
    if (d->opcode == IR_OP_LD_UNIFORM) {
        *index = 0;
        return ADDRESS_COUNTER;
    }
    // The stride word may be on either side of the product; r is the other factor.
    const ir_node *r = is_ubo_word(operand_or_null(d, 0), LAYER_STRIDE_SLOT) ? operand_or_null(d, 1)
                                                                              : operand_or_null(d, 0);
    // The UMIN is expected one node below r, not at r itself. Any other form means the layer is
    // not provably constant.
    const ir_node *clamp = operand_or_null(r, 0);
    if (!clamp || clamp->opcode != IR_OP_UMIN)
        return ADDRESS_NOT_STATIC;
    const ir_node *first = operand_or_null(clamp, 0);
    // The clamp is UMIN(LayerMax, k) in either order. Only k has to be a constant, since the
    // loaded maximum is unknown here.
    bool first_is_max = first && first->opcode == IR_OP_LOAD &&
                        names_symbol(operand_or_null(first, 0), "gl_vorn_LayerMax");
    const ir_node *k = first_is_max ? operand_or_null(clamp, 1) : first;
    if (!is_constant(k))
        return ADDRESS_NOT_STATIC;
    // Works on the low 32 bits: 3 stays 3, 300 becomes 255, and 0xffffffff, negative as a signed
    // number, becomes 0.
    uint64_t v = ir_constant_element(k, 0) & 0xffffffffu;
    *index = v >= 0x80000000u ? 0 : (uint32_t)(v < MAX_COUNTER_INDEX ? v : MAX_COUNTER_INDEX);
    return ADDRESS_COUNTER;
}

// Matches a 64-bit global address of the form base word plus offset, in either operand order, and
// remembers each counter address it resolves. When remembering fails it still returns
// ADDRESS_COUNTER but sets *failed, so the caller must test that flag as well as the result.
address_kind classify(gsv_state *s, ir_node *a, uint32_t *index, bool *failed)
{
    void *found = nullptr;
    if (ptr_map_find(&s->counters, a, &found)) {
        *index = (uint32_t)(uintptr_t)found - 1;
        return ADDRESS_COUNTER;
    }
    ir_type global64 = ir_type_make_pointer(IR_SIZE_64, IR_SPACE_GLOBAL);
    if (a->opcode != IR_OP_ADD || a->type != global64 || ir_node_operand_count(a) != 2)
        return ADDRESS_OTHER;
    const ir_node *o;
    if (is_ubo_word(ir_node_operand(a, 0), BASE_SLOT))
        o = ir_node_operand(a, 1);
    else if (is_ubo_word(ir_node_operand(a, 1), BASE_SLOT))
        o = ir_node_operand(a, 0);
    else
        return ADDRESS_OTHER;
    // The interesting sum lies two operand steps below the offset, and both steps tolerate a
    // missing operand.
    const ir_node *x = operand_or_null(operand_or_null(o, 0), 0);
    if (!x)
        return ADDRESS_OTHER;
    if (is_global_id_x(x))
        return ADDRESS_VERTEX_SLOT;
    address_kind kind = counter_index(s, x, index);
    if (kind != ADDRESS_COUNTER)
        return kind;
    if (*index > s->max_index)
        s->max_index = *index;
    // Stored as index + 1, so that counter 0 is not kept as a null pointer.
    if (!ptr_map_insert(&s->counters, a, (void *)(uintptr_t)(*index + 1)))
        *failed = true;
    return ADDRESS_COUNTER;
}

// This address is a pointer loaded from a symbol of its own, not an offset from the base word,
// which is why classify reports it as ADDRESS_OTHER.
bool is_primitives_address(const ir_node *a)
{
    return a->opcode == IR_OP_LOAD && a->type == ir_type_make_pointer(IR_SIZE_64, IR_SPACE_GLOBAL) &&
           names_symbol(operand_or_null(a, 0), "gl_vorn_PrimitivesGenerated");
}

struct update {
    update *next;
    ir_node *node;
    uint32_t index;
};

// 1 recorded or not static, 0 out of memory.
int32_t count_function(pass_context *p, ir_function *f)
{
    gsv_state s = {p->context, {}, 0};
    ptr_map_init(&s.counters, p->pool, ptr_map_pool_alloc, nullptr);
    // Built before the scan because ir_block_in_loop is asked about blocks below.
    if (!loop_tree_build(p->context->pool, p->pool, f))
        return 0;
    update *updates = nullptr;
    ir_node *vertex = nullptr, *primitives = nullptr;
    ir_block *exit = f->cfg->exit;
    bool failed = false;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        for (ir_node *n = b->first; n; n = n->next) {
            // Operand 0 is read as the address and operand 1 as the value, so nodes with fewer
            // than two operands are skipped, as are unused ones.
            if ((n->opcode != IR_OP_ATOMIC_ADD && n->opcode != IR_OP_STORE) || n->list_state == IR_LIST_UNUSED ||
                ir_node_operand_count(n) < 2)
                continue;
            uint32_t index = 0;
            ir_node *a = ir_node_operand(n, 0);
            switch (classify(&s, a, &index, &failed)) {
            case ADDRESS_NOT_STATIC:
                return failed ? 0 : 1;
            case ADDRESS_COUNTER: {
                // A block outside every loop that also dominates the exit runs exactly once per
                // invocation. An update under a condition does not dominate the exit, so the count
                // is given up; that is success with nothing recorded, not an error.
                if (ir_block_in_loop(b) || !exit || !ir_block_dominates(b, exit))
                    return failed ? 0 : 1;
                update *u = (update *)pool_alloc(p->pool, sizeof(update));
                if (!u)
                    return 0;
                *u = {updates, n, index};
                updates = u;
                break;
            }
            case ADDRESS_VERTEX_SLOT:
                vertex = n;
                break;
            default:
                if (is_primitives_address(a))
                    primitives = n;
                break;
            }
            if (failed)
                return 0;
        }
    // Both stores are expected; without either nothing is known.
    if (!vertex || !primitives || !is_constant(ir_node_operand(vertex, 1)) ||
        !is_constant(ir_node_operand(primitives, 1)))
        return 1;
    // The record and its counts come from the context's pool because the module keeps pointing at
    // them; the scratch list uses the pass pool.
    geometry_vertex_count_record *r =
        (geometry_vertex_count_record *)pool_alloc(p->context->pool, sizeof(geometry_vertex_count_record));
    int32_t *counts = r ? (int32_t *)pool_alloc(p->context->pool, sizeof(int32_t) * (s.max_index + 1)) : nullptr;
    if (!counts)
        return 0;
    // Updates are added up, so entries must start at zero; an index without any update keeps the
    // count 0.
    memset(counts, 0, sizeof(int32_t) * (s.max_index + 1));
    for (update *u = updates; u; u = u->next) {
        ir_node *v = ir_node_operand(u->node, 1);
        ir_node *k = v;
        // An update is either a bare constant or a counter load plus a constant, with the load
        // first. For example, two stores of load + 1 to counter 0 give counts[0] = 2. A value of
        // another shape ends the analysis.
        if (v->opcode == IR_OP_ADD && ir_node_operand_count(v) == 2) {
            ir_node *load = ir_node_operand(v, 0);
            uint32_t ignored = 0;
            k = ir_node_operand(v, 1);
            if (load->opcode != IR_OP_LOAD || classify(&s, ir_node_operand(load, 0), &ignored, &failed) !=
                                                  ADDRESS_COUNTER)
                return failed ? 0 : 1;
        }
        if (!is_constant(k) || u->index > s.max_index)
            return 1;
        counts[u->index] += (int32_t)ir_constant_element(k, 0);
    }
    r->counts = counts;
    r->vertex_value = (int32_t)ir_constant_element(ir_node_operand(vertex, 1), 0);
    r->primitives_value = (int32_t)ir_constant_element(ir_node_operand(primitives, 1), 0);
    r->index_count = (uint16_t)(s.max_index + 1);
    // Attached last, so each earlier return leaves the module's record as it was.
    p->module->geometry_stream = r;
    return 1;
}

} // namespace

// Looks only at functions flagged "gles.geometry_count". A result of 0 means memory ran out;
// counts that are not static still give 1.
int32_t geometry_static_vertex_count(pass_context *p)
{
    for (ir_function_list *l = p->module->functions; l; l = l->next)
        if (ir_meta_get_bool(l->function->meta, "gles.geometry_count") && !count_function(p, l->function))
            return 0;
    return 1;
}
