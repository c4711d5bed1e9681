// Texture coordinates computed at 16 bits from varyings are rebuilt at 32
// bits from 32-bit varying loads, so that a mediump declaration does not
// cost sampling accuracy.
#include "support/hash_table.h"
#include "support/mem_pool.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/pass_variant.h"
#include "passes/passes.h"

namespace {

// Visits texture operations and asks widened for a 32-bit form of the expression behind their
// coordinate. widened goes down through arithmetic to varying loads and rebuilds on the way back,
// leaving the old nodes for their other users; getting the same node back means nothing was
// widened. The failed flag is separate from that and reports a node or map entry that could not be
// made. done lets coordinates with common parts share the rebuilt nodes.
enum { MAX_OPERANDS = 16 };

struct widen_state {
    ir_context *c;
    ptr_map done;  // node -> its 32-bit rebuild (below the top level)
};

bool is_varying_load(const ir_node *n)
{
    return n->opcode == IR_OP_ALD_VAR || n->opcode == IR_OP_FLD_VAR || n->opcode == IR_OP_SLD_VAR ||
           n->opcode == IR_OP_ULD_VAR;
}

ir_type float32_of(const ir_node *n) { return ir_type_make(IR_KIND_FLOAT, IR_SIZE_32, ir_type_lanes(n->type)); }

ir_node *widened(widen_state *s, ir_node *x, bool top, bool *failed);

// Rebuilds x when an operand changed. For FMUL(varying, scale) at 16 bits, the load is rebuilt at
// 32 bits, scale gets an FPEXT and the product is formed at 32 bits.
ir_node *rebuild_arith(widen_state *s, ir_node *x, bool *failed)
{
    uint32_t count = ir_node_operand_count(x);
    if (count > MAX_OPERANDS)
        return x;
    ir_node *ops[MAX_OPERANDS];
    bool changed = false;
    for (uint32_t i = 0; i < count; ++i) {
        ir_node *o = ir_node_operand(x, i);
        ops[i] = widened(s, o, false, failed);
        if (*failed)
            return nullptr;
        changed |= ops[i] != o;
    }
    // With no operand changed, extending them would add conversions and restore no accuracy.
    if (!changed)
        return x;
    for (uint32_t i = 0; i < count; ++i) {
        ir_node *o = ir_node_operand(x, i);
        // Float operands that stayed behind are extended so that the inputs agree in size with the
        // 32-bit result.
        if (ops[i] == o && ir_type_kind(o->type) == IR_KIND_FLOAT && ir_type_size_class(o->type) != IR_SIZE_32)
            ops[i] = ir_new_op1(s->c, x->block, IR_OP_FPEXT, float32_of(o), o);
        if (!ops[i]) {
            *failed = true;
            return nullptr;
        }
    }
    ir_node *r = pass_rebuild(s->c, x->block, x, float32_of(x), count, ops);
    *failed = r == nullptr;
    return r;
}

ir_node *widen_uncached(widen_state *s, ir_node *x, bool top, bool *failed)
{
    ir_node *r = x;
    switch (x->opcode) {
    case IR_OP_ALD_VAR: case IR_OP_FLD_VAR: case IR_OP_SLD_VAR: case IR_OP_ULD_VAR:
        r = pass_rebuild_same(s->c, x->block, x, float32_of(x));
        break;
    case IR_OP_FADD: case IR_OP_FMUL: case IR_OP_FNEG: case IR_OP_SWIZZLE: case IR_OP_VECTOR_COMBINE:
    case IR_OP_FMOD:
        return rebuild_arith(s, x, failed);
    case IR_OP_BITCAST: {
        // Over a varying load the bitcast is dropped and the load is rebuilt as a 32-bit float;
        // over anything else the search ends here.
        ir_node *o = ir_node_operand(x, 0);
        if (!o || !is_varying_load(o))
            return x;
        return widened(s, o, false, failed);
    }
    case IR_OP_FPTRUNC: {
        // The value before the rounding, when it is the 32-bit one.
        ir_node *o = ir_node_operand(x, 0);
        return o && ir_type_size_class(o->type) == IR_SIZE_32 ? o : x;
    }
    case IR_OP_TEX_TEX: case IR_OP_TEX_MOV_TEX:
        // A coordinate that is itself a texture result is left alone. Inside arithmetic the result
        // is extended, which counts as a change and so widens that arithmetic even without a
        // varying.
        if (top)
            return x;
        r = ir_new_op1(s->c, x->block, IR_OP_FPEXT, float32_of(x), x);
        break;
    default:
        return x;
    }
    *failed = r == nullptr;
    return r;
}

ir_node *widened(widen_state *s, ir_node *x, bool top, bool *failed)
{
    if (ir_type_size_class(x->type) == IR_SIZE_32)
        return x;
    void *found = nullptr;
    // Top-level results stay out of done, because a texture result is treated differently there
    // than further down.
    if (!top && ptr_map_find(&s->done, x, &found))
        return (ir_node *)found;
    ir_node *r = widen_uncached(s, x, top, failed);
    // Unchanged nodes are recorded too, so a shared subexpression is searched once.
    if (!*failed && !top && !ptr_map_insert(&s->done, x, r))
        *failed = true;
    return *failed ? nullptr : r;
}

int32_t widen_coordinate(widen_state *s, ir_node *n)
{
    uint32_t index;
    // index is the position of the coordinate operand; other opcodes have nothing to widen.
    switch (n->opcode) {
    case IR_OP_TEX_DELTA:
        index = 0;
        break;
    case IR_OP_TEX_GRDESC: case IR_OP_TEX_TEX: case IR_OP_TEX_TEX_GRD: case IR_OP_TEX_MOV_TEX:
        index = 2;
        break;
    default:
        return 1;
    }
    ir_node *coordinate = ir_node_operand(n, index);
    if (!coordinate)
        return 1;
    bool failed = false;
    ir_node *r = widened(s, coordinate, true, &failed);
    if (failed)
        return 0;
    if (r == coordinate)
        return 1;
    // A texture operation takes the wider coordinate in place and keeps its result type. TEX_DELTA
    // goes on below, as its own result has to be formed at 32 bits too.
    if (n->opcode != IR_OP_TEX_DELTA) {
        ir_node_replace_operand(n, index, r);
        return 1;
    }
    // A new derivative at 32 bits in the old one's place, rounded back to
    // the old type for its users.
    ir_node *delta = pass_rebuild(s->c, n->block, n, ir_type_with_size(n->type, IR_SIZE_32), 1, &r);
    if (!delta)
        return 0;
    ir_node_move_before(n, delta);
    // The dependencies have to move over before n is deleted.
    if (!ir_node_take_dependencies(n, delta))
        return 0;
    ir_node *back = ir_new_op1_mod(s->c, n->block, IR_OP_FPTRUNC, n->type, IR_ROUND_RTE, delta);
    if (!back)
        return 0;
    ir_node_replace_uses(n, back);
    ir_node_delete(n);
    return 1;
}

} // namespace

int32_t varying_precision(pass_context *p)
{
    widen_state s;
    s.c = p->context;
    // One map serves the whole function. Rebuilt nodes go in the block of the node they stand for,
    // not that of the texture operation, so uses in several blocks can share them.
    ptr_map_init(&s.done, p->pool, ptr_map_pool_alloc, nullptr);
    for (ir_block *b = ir_function_first_block(p->function); b; b = ir_block_next(b)) {
        ir_node_iter it;
        if (!ir_node_iter_init(p->pool, b, &it))
            return 0;
        while (ir_node *n = ir_node_iter_next(&it))
            if (n->list_state != IR_LIST_UNUSED && !widen_coordinate(&s, n))
                return 0;
    }
    return 1;
}
