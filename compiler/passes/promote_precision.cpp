// Short stretches of 16-bit arithmetic move back to 32 bits where that
// removes conversions: arithmetic on a 32-bit load rounded to 16 bits only
// to be computed on, the last step before a colour output that is widened
// anyway, and comparisons whose boolean result is widened.
#include "support/hash_table.h"
#include "support/mem_pool.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/lane_maps.h"
#include "passes/pass_variant.h"
#include "passes/passes.h"

namespace {

enum { MAX_OPERANDS = 16 };

bool is_float_arith(uint32_t op)
{
    switch (op) {
    case IR_OP_FADD: case IR_OP_FDIV: case IR_OP_FDIV_FAST: case IR_OP_FMUL: case IR_OP_FMULN: case IR_OP_FRCP:
    case IR_OP_FSUB: case IR_OP_ATAN2: case IR_OP_ATAN2PI: case IR_OP_COS: case IR_OP_COSPI: case IR_OP_SIN:
    case IR_OP_SINCOS: case IR_OP_SINPI: case IR_OP_CBRT: case IR_OP_EXP: case IR_OP_EXP10: case IR_OP_EXP2:
    case IR_OP_LOG2: case IR_OP_POW: case IR_OP_POWN: case IR_OP_POWR: case IR_OP_RSQ: case IR_OP_SQRT:
    case IR_OP_SQRT_FAST: case IR_OP_FABSMAX: case IR_OP_FABSMAX_NAN: case IR_OP_FABSMIN: case IR_OP_FABSMIN_NAN:
    case IR_OP_FMA: case IR_OP_FMA_DOWN: case IR_OP_FMA_TRUNC: case IR_OP_FMAX: case IR_OP_FMAX_NAN:
    case IR_OP_FMIN: case IR_OP_FMIN_NAN: case IR_OP_CEIL: case IR_OP_FLOOR: case IR_OP_MUX: case IR_OP_DOT:
    case IR_OP_DOT3R: case IR_OP_DOT3R_2H: case IR_OP_EXPFX: case IR_OP_FATAN2PI_IT1: case IR_OP_FATAN2_IT1:
    case IR_OP_FCOS_IT2: case IR_OP_FDIV_IT1: case IR_OP_FLUT_IT2: case IR_OP_FPOWN_IT1: case IR_OP_FPOWR_IT1:
    case IR_OP_FPOW_IT1: case IR_OP_FRCP_C: case IR_OP_FSINCOS_IT1: case IR_OP_FSIN_IT2: case IR_OP_FSQRT_IT1:
    case IR_OP_FSQRT_IT2: case IR_OP_FWMUL: case IR_OP_REDUCE4:
        return true;
    default:
        return false;
    }
}

// The float arithmetic that may move to 32 bits: the integer-power forms
// keep their precision.
bool is_promotable_arith(uint32_t op) { return is_float_arith(op) && op != IR_OP_POWN && op != IR_OP_FPOWN_IT1; }

bool is_float_compare(uint32_t op)
{
    return op == IR_OP_FCMP || op == IR_OP_FCMP_ALL || op == IR_OP_FCMP_ANY;
}

bool is_wide_source(const ir_node *n)
{
    if (n->type != ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, ir_type_lanes(n->type)))
        return false;
    switch (n->opcode) {
    case IR_OP_MOVDY: case IR_OP_MOVDZ: case IR_OP_MOVDW: case IR_OP_TEX_DELTA: case IR_OP_TEX_TEX:
    case IR_OP_TEX_TEX_GRD: case IR_OP_TEX_TEX_INDEX: case IR_OP_ATOMIC_CMPXCHG: case IR_OP_FLD_TEX:
    case IR_OP_FLD_VAR: case IR_OP_FLOAD: case IR_OP_FLOAD_EI: case IR_OP_LOAD:
        return true;
    case IR_OP_BITCAST:
        return ir_node_operand_count(n) && ir_type_kind(ir_node_operand(n, 0)->type) != IR_KIND_FLOAT;
    default:
        return false;
    }
}

uint32_t size_of(const ir_node *n) { return ir_type_size_class(n->type); }

struct promote_state {
    ir_context *c;
    mem_pool *pool;
    ptr_map promoted;  // 16-bit value -> its 32-bit form (colour outputs)
};

// x at 32-bit elements by a plain conversion.
ir_node *widen(promote_state *s, ir_node *x)
{
    if (size_of(x) == IR_SIZE_32)
        return x;
    ir_type t = ir_type_with_size(x->type, IR_SIZE_32);
    switch (ir_type_kind(x->type)) {
    case IR_KIND_FLOAT:
        return ir_new_op1(s->c, x->block, IR_OP_FPEXT, t, x);
    case IR_KIND_BOOL:
        return ir_new_op1(s->c, x->block, IR_OP_BEXT, t, x);
    case IR_KIND_INT:
        return ir_new_op1(s->c, x->block, IR_OP_SEXT, t, x);
    default:
        return x;
    }
}

// x back at the element size of `model`.
ir_node *narrow_to(promote_state *s, ir_node *x, const ir_node *model)
{
    if (x->type == model->type)
        return x;
    if (ir_type_kind(model->type) == IR_KIND_BOOL)
        return ir_new_op1(s->c, x->block, IR_OP_BTRUNC, model->type, x);
    return ir_new_op1_mod(s->c, x->block, IR_OP_FPTRUNC, model->type, IR_ROUND_RTE, x);
}

ir_node *copy_at_32(promote_state *s, ir_node *x, uint32_t count, ir_node *const *ops)
{
    return pass_rebuild(s->c, x->block, x, ir_type_with_size(x->type, IR_SIZE_32), count, ops);
}

// ---- A: arithmetic on rounded 32-bit loads ----

struct region {
    mem_pool *pool;
    node_list order;    // the members in the order found
    ptr_set *members;   // the nodes that consume T
    ptr_set *through;   // FNEG, SWIZZLE and FABS between T and members
    ir_node *t;
    bool empty;
};

bool joins_region(const ir_node *u)
{
    if (is_float_compare(u->opcode) || (is_promotable_arith(u->opcode) && u->opcode != IR_OP_MUX))
        return true;
    if (u->opcode == IR_OP_FPEXT)
        return size_of(u) == IR_SIZE_32;
    if (u->opcode == IR_OP_MUX)
        return ir_node_operand_count(u) == 3 && ir_type_kind(ir_node_operand(u, 2)->type) == IR_KIND_BOOL;
    return false;
}

int32_t collect_region(region *r, ir_node *x)
{
    for (ir_edge *e = x->users; e && !r->empty; e = e->next_out) {
        ir_node *u = ir_edge_target_node(e);
        if (u->opcode == IR_OP_FNEG || u->opcode == IR_OP_SWIZZLE || u->opcode == IR_OP_FABS) {
            if (!ptr_set_contains(r->through, u)) {
                if (!ptr_set_insert(r->through, u) || !collect_region(r, u))
                    return 0;
            }
        } else if (joins_region(u)) {
            if (!ptr_set_contains(r->members, u) &&
                (!ptr_set_insert(r->members, u) || !node_list_push(r->pool, &r->order, u)))
                return 0;
        } else {
            r->empty = true;
        }
    }
    return 1;
}

ir_node *rebuild_in_region(promote_state *s, region *r, ir_node *x, ptr_map *done, bool *failed)
{
    while (x->opcode == IR_OP_FPEXT && ir_node_operand_count(x) == 1 && x != r->t && !ptr_set_contains(r->members, x))
        x = ir_node_operand(x, 0);
    if (x == r->t)
        return ir_node_operand(x, 0);
    void *found = nullptr;
    if (ptr_map_find(done, x, &found))
        return (ir_node *)found;
    ir_node *out;
    bool inside = ptr_set_contains(r->members, x) || ptr_set_contains(r->through, x);
    if (!inside) {
        out = widen(s, x);
    } else if (x->opcode == IR_OP_FPEXT) {
        out = rebuild_in_region(s, r, ir_node_operand(x, 0), done, failed);
        if (out && size_of(out) != IR_SIZE_32)
            out = widen(s, out);
    } else {
        uint32_t count = ir_node_operand_count(x);
        ir_node *ops[MAX_OPERANDS];
        if (count > MAX_OPERANDS) {
            *failed = true;
            return nullptr;
        }
        for (uint32_t i = 0; i < count; ++i)
            if (!(ops[i] = rebuild_in_region(s, r, ir_node_operand(x, i), done, failed)))
                return nullptr;
        out = copy_at_32(s, x, count, ops);
    }
    if (!out || !ptr_map_insert(done, x, out)) {
        *failed = true;
        return nullptr;
    }
    return out;
}

int32_t promote_candidate(promote_state *s, ir_node *t)
{
    region r = {s->pool, {}, ptr_set_new(s->pool), ptr_set_new(s->pool), t, false};
    if (!r.members || !r.through || !collect_region(&r, t))
        return 0;
    if (r.empty || !r.order.count)
        return 1;
    // Members that feed other members are inner; each must have that one
    // user, or moving the stretch would duplicate it.
    ptr_set *inner = ptr_set_new(s->pool);
    if (!inner)
        return 0;
    for (uint32_t i = 0; i < r.order.count; ++i)
        for (ir_edge *e = r.order.items[i]->operands; e; e = e->next_in) {
            ir_node *o = ir_edge_source_node(e);
            if (!ptr_set_contains(r.members, o))
                continue;
            if (ir_node_user_count(o) != 1)
                return 1;
            if (!ptr_set_insert(inner, o))
                return 0;
        }
    ptr_map done;
    ptr_map_init(&done, s->pool, ptr_map_pool_alloc, nullptr);
    bool failed = false;
    for (uint32_t i = 0; i < r.order.count; ++i) {
        ir_node *m = r.order.items[i];
        if (ptr_set_contains(inner, m))
            continue;
        ir_node *wide = rebuild_in_region(s, &r, m, &done, &failed);
        ir_node *back = wide ? narrow_to(s, wide, m) : nullptr;
        if (!back)
            return 0;
        ir_node_replace_uses(m, back);
    }
    return 1;
}

int32_t find_candidates(mem_pool *pool, ptr_set *seen, node_list *found, ir_node *x)
{
    for (ir_edge *e = x->users; e; e = e->next_out) {
        ir_node *u = ir_edge_target_node(e);
        if (ptr_set_contains(seen, u))
            continue;
        if (!ptr_set_insert(seen, u))
            return 0;
        if (u->opcode == IR_OP_FPTRUNC) {
            if (u->payload.u32[0] == IR_ROUND_RTE && !node_list_push(pool, found, u))
                return 0;
            continue;
        }
        if (is_float_arith(u->opcode) || size_of(u) != IR_SIZE_32)
            continue;
        if (!find_candidates(pool, seen, found, u))
            return 0;
    }
    return 1;
}

int32_t rounded_loads(promote_state *s, ir_node *n)
{
    ptr_set *seen = ptr_set_new(s->pool);
    node_list found = {};
    if (!seen || !find_candidates(s->pool, seen, &found, n))
        return 0;
    for (uint32_t i = 0; i < found.count; ++i)
        if (!promote_candidate(s, found.items[i]))
            return 0;
    return 1;
}

// ---- B: the last step before a colour output ----

bool is_group_one(uint32_t op)
{
    switch (op) {
    case IR_OP_ADD: case IR_OP_FADD: case IR_OP_FMUL: case IR_OP_MUL: case IR_OP_BCMP: case IR_OP_BCMP_ALL:
    case IR_OP_BCMP_ANY: case IR_OP_FCMP: case IR_OP_FCMP_ALL: case IR_OP_FCMP_ANY: case IR_OP_AND:
    case IR_OP_ANDN: case IR_OP_NAND: case IR_OP_NOR: case IR_OP_OR: case IR_OP_ORN: case IR_OP_XNOR:
    case IR_OP_XOR: case IR_OP_FMAX: case IR_OP_FMIN:
        return true;
    default:
        return false;
    }
}

ir_node *promote(promote_state *s, ir_node *x, bool stop, bool *failed);

ir_node *copy_promoted(promote_state *s, ir_node *x, bool stop, int32_t mux_index, bool mux_stop, bool *failed)
{
    uint32_t count = ir_node_operand_count(x);
    if (count > MAX_OPERANDS) {
        *failed = true;
        return nullptr;
    }
    ir_node *ops[MAX_OPERANDS];
    for (uint32_t i = 0; i < count; ++i)
        if (!(ops[i] = promote(s, ir_node_operand(x, i), (int32_t)i == mux_index ? mux_stop : stop, failed)))
            return nullptr;
    ir_node *r = copy_at_32(s, x, count, ops);
    *failed = r == nullptr;
    return r;
}

ir_node *promote_phi(promote_state *s, ir_node *x, bool stop, bool *failed)
{
    ir_node *phi = ir_new_phi(s->c, x->block, ir_type_with_size(x->type, IR_SIZE_32));
    if (!phi || !ptr_map_insert(&s->promoted, x, phi)) {
        *failed = true;
        return nullptr;
    }
    for (ir_edge *e = x->operands; e; e = e->next_in) {
        ir_edge *cfg = ir_edge_phi_cfg_edge(e);
        ir_node *v = promote(s, ir_edge_source_node(e), stop, failed);
        if (!v || !cfg || !ir_phi_add_incoming(s->c, x->block, phi, v, ir_edge_source_block(cfg))) {
            *failed = true;
            return nullptr;
        }
    }
    return phi;
}

ir_node *promote_uncached(promote_state *s, ir_node *x, bool stop, bool *failed)
{
    uint32_t op = x->opcode;
    // A narrowing of a 32-bit value of the same kind: that value is the wide
    // form. A conversion between kinds (a bool made a float) must stay.
    if (ir_op_is_conversion(x) && ir_node_operand_count(x) == 1 && size_of(ir_node_operand(x, 0)) == IR_SIZE_32 &&
        ir_type_kind(ir_node_operand(x, 0)->type) == ir_type_kind(x->type))
        return ir_node_operand(x, 0);
    if (is_group_one(op))
        return stop ? widen(s, x) : copy_promoted(s, x, true, -1, true, failed);
    switch (op) {
    case IR_OP_FNEG: case IR_OP_NEG: case IR_OP_FABS:
        return copy_promoted(s, x, true, -1, true, failed);
    case IR_OP_PHI:
        return stop ? widen(s, x) : promote_phi(s, x, stop, failed);
    case IR_OP_VECTOR_COMBINE: case IR_OP_FCLAMP_0_1: case IR_OP_FCLAMP_0_INF: case IR_OP_FCLAMP_M1_1:
        return stop ? widen(s, x) : copy_promoted(s, x, stop, -1, stop, failed);
    case IR_OP_SWIZZLE: case IR_OP_FLOOR:
        return copy_promoted(s, x, stop, -1, stop, failed);
    case IR_OP_MUX:
        if (ir_node_operand_count(x) == 3 && ir_type_kind(ir_node_operand(x, 2)->type) != IR_KIND_INT)
            return stop ? widen(s, x) : copy_promoted(s, x, true, 2, stop, failed);
        return widen(s, x);
    default:
        return widen(s, x);
    }
}

ir_node *promote(promote_state *s, ir_node *x, bool stop, bool *failed)
{
    if (*failed)
        return nullptr;
    void *found = nullptr;
    if (ptr_map_find(&s->promoted, x, &found))
        return (ir_node *)found;
    ir_node *r = promote_uncached(s, x, stop, failed);
    if (!r || (r != x && x->opcode != IR_OP_PHI && !ptr_map_insert(&s->promoted, x, r))) {
        *failed = true;
        return nullptr;
    }
    return r;
}

bool stops_colour_walk(uint32_t op)
{
    return op == IR_OP_FCMP || op == IR_OP_FCMP_ALL || op == IR_OP_FCMP_ALL_2H || op == IR_OP_FCMP_ANY ||
           op == IR_OP_FCMP_ANY_2H || is_promotable_arith(op);
}

// Operand `index` of `parent` on the colour's operand tree.
int32_t colour_walk(promote_state *s, ptr_set *seen, ir_node *parent, ir_edge *edge)
{
    ir_node *x = ir_edge_source_node(edge);
    if (ir_op_is_conversion(x)) {
        ir_node *o = ir_node_operand_count(x) == 1 ? ir_node_operand(x, 0) : nullptr;
        if (x->opcode != IR_OP_FPEXT || !o || ir_type_kind(o->type) != IR_KIND_FLOAT || size_of(o) != IR_SIZE_16 ||
            size_of(x) != IR_SIZE_32)
            return 1;
        bool failed = false;
        ir_node *wide = promote(s, o, false, &failed);
        if (failed || !wide)
            return 0;
        if (wide->type == x->type)
            ir_edge_set_value(edge, wide);
        (void)parent;
        return 1;
    }
    if (stops_colour_walk(x->opcode) || ptr_set_contains(seen, x))
        return 1;
    if (!ptr_set_insert(seen, x))
        return 0;
    for (ir_edge *e = x->operands; e; e = e->next_in)
        if (!colour_walk(s, seen, x, e))
            return 0;
    return 1;
}

int32_t colour_output(promote_state *s, ir_node *w)
{
    ir_edge *edge = ir_node_operand_edge(w, 1);
    if (!edge)
        return 1;
    ir_node *parent = w;
    ir_node *colour = ir_edge_source_node(edge);
    // FMUL(FMUL(FPEXT(VECTOR_COMBINE), ...), ...): the widening of the
    // combine is where the walk starts.
    if (w->opcode == IR_OP_WRITEOUT && colour->opcode == IR_OP_FMUL) {
        ir_node *inner = ir_node_operand(colour, 0);
        ir_node *x = inner && inner->opcode == IR_OP_FMUL ? ir_node_operand(inner, 0) : nullptr;
        if (x && x->opcode == IR_OP_FPEXT && ir_node_operand(x, 0)->opcode == IR_OP_VECTOR_COMBINE) {
            parent = inner;
            edge = ir_node_operand_edge(inner, 0);
            colour = x;
        }
    }
    if (size_of(colour) != IR_SIZE_32)
        return 1;
    ptr_set *seen = ptr_set_new(s->pool);
    return seen && colour_walk(s, seen, parent, edge);
}

// ---- C: widened comparisons ----

int32_t widened_comparison(promote_state *s, ir_node *n)
{
    if (size_of(n) != IR_SIZE_32 || ir_node_operand_count(n) != 1)
        return 1;
    ir_node *cmp = ir_node_operand(n, 0);
    switch (cmp->opcode) {
    case IR_OP_BCMP: case IR_OP_BCMP_ALL: case IR_OP_BCMP_ANY: case IR_OP_FCMP: case IR_OP_FCMP_ALL:
    case IR_OP_FCMP_ANY: case IR_OP_ICMP: case IR_OP_ICMP_ALL: case IR_OP_ICMP_ANY:
        break;
    default:
        return 1;
    }
    if (ir_node_user_count(cmp) != 1 || ir_node_operand_count(cmp) != 2)
        return 1;
    uint32_t cond = cmp->payload.u32[0];
    ir_node *ops[2];
    for (uint32_t i = 0; i < 2; ++i) {
        ir_node *o = ir_node_operand(cmp, i);
        ir_type t = ir_type_with_size(o->type, IR_SIZE_32);
        switch (ir_type_kind(o->type)) {
        case IR_KIND_FLOAT:
            ops[i] = o->type == t ? o : ir_new_op1(s->c, cmp->block, IR_OP_FPEXT, t, o);
            break;
        case IR_KIND_BOOL:
            ops[i] = o->type == t ? o : ir_new_op1(s->c, cmp->block, IR_OP_BEXT, t, o);
            break;
        default:
            ops[i] = o->type == t ? o
                                  : ir_new_op1(s->c, cmp->block, cond < IR_COND_UGE ? IR_OP_SEXT : IR_OP_ZEXT, t, o);
            break;
        }
        if (!ops[i])
            return 0;
    }
    ir_node *wide = pass_rebuild(s->c, cmp->block, cmp, ir_type_with_size(cmp->type, IR_SIZE_32), 2, ops);
    if (!wide)
        return 0;
    if (wide->type == n->type)
        ir_node_replace_uses(n, wide);
    return 1;
}

int32_t promote_function(promote_state *s, ir_function *f)
{
    ir_block_iter blocks;
    if (!ir_block_iter_init_rpo(s->pool, f, &blocks))
        return 0;
    while (ir_block *b = ir_block_iter_next(&blocks)) {
        ir_node_iter it;
        if (!ir_node_iter_init(s->pool, b, &it))
            return 0;
        while (ir_node *n = ir_node_iter_next(&it)) {
            if (n->list_state == IR_LIST_UNUSED)
                continue;
            int32_t ok = 1;
            if (is_wide_source(n))
                ok = rounded_loads(s, n);
            else if (n->opcode == IR_OP_WRITEOUT || n->opcode == IR_OP_WRITEOUT_D3D)
                ok = colour_output(s, n);
            else if (n->opcode == IR_OP_BEXT)
                ok = widened_comparison(s, n);
            if (!ok)
                return 0;
        }
    }
    return 1;
}

} // namespace

int32_t promote_precision(pass_context *p)
{
    promote_state s;
    s.c = p->context;
    s.pool = p->pool;
    ptr_map_init(&s.promoted, p->pool, ptr_map_pool_alloc, nullptr);
    for (ir_function_list *l = p->module->functions; l; l = l->next)
        if (ir_function_is_entry_point(l->function) && !promote_function(&s, l->function))
            return 0;
    return 1;
}
