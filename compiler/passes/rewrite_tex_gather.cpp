// Cube-map gathers: at a cube corner the 2 x 2 footprint lacks one texel,
// which the language wants as the average of the three that exist.
#include "support/mem_pool.h"
#include "ir/ir.h"
#include "ir/ir_pass.h"
#include "passes/pass_variant.h"
#include "passes/passes.h"

namespace {

enum : uint32_t {
    DIM_CUBE = 0,
    FORMAT_SIGNED = 1,
    MODE_GATHER4R = 4,
    MODE_GATHER4A = 7,
    MODE_TEST4 = 9,
    FEATURE_TEXEL_TEST = 17
};

ir_node *bool_of(ir_context *c, ir_block *b, uint32_t op, uint32_t cond, ir_node *x, ir_node *y)
{
    ir_type t = ir_type_make(IR_KIND_BOOL, ir_type_size_class(x->type), ir_type_lanes(x->type));
    return ir_new_op2_mod(c, b, op, t, cond, x, y);
}

ir_node *not_of(ir_context *c, ir_block *b, ir_node *x) { return ir_new_op2(c, b, IR_OP_NAND, x->type, x, x); }

ir_node *splat_of(ir_context *c, ir_block *b, ir_type t, uint64_t value)
{
    if (ir_type_kind(t) == IR_KIND_FLOAT)
        return ir_new_float_splat(c, b, ir_type_lanes(t), ir_type_size_class(t), (double)value);
    return ir_new_int_splat(c, b, value, ir_type_lanes(t), ir_type_size_class(t));
}

// The texture operation Q on `operands`, with Q's parameters and mode.
ir_node *texture_like(ir_context *c, ir_block *b, uint32_t op, const ir_node *q, uint32_t mode, uint32_t count,
                      ir_node *const *operands)
{
    uint32_t params[7];
    for (uint32_t i = 0; i < 7; ++i)
        params[i] = q->payload.u32[i];
    params[IR_TEX_WORD4] = mode;
    return ir_new_texture(c, b, op, q->type, params, count, operands);
}

// G before the test node T, in Q's place among the ordered nodes.
int32_t order_pair(ir_node *q, ir_node *g, ir_node *t)
{
    if (!ir_node_is_ordered(q))
        return 1;
    ir_block *b = q->block;
    ir_node_pin(g, b);
    ir_node_pin(t, b);
    return ir_node_add_dependency(b->function, g, t) && ir_node_copy_dependencies(q, g) &&
           ir_node_copy_dependents(q, t);
}

ir_node *rewrite_with_texel_test(ir_context *c, ir_node *q, ir_node *const *ops, bool is_signed)
{
    ir_block *b = q->block;
    bool is_float = ir_type_kind(q->type) == IR_KIND_FLOAT;
    ir_node *g = pass_rebuild(c, b, q, q->type, 5, ops);
    ir_node *gops[5];
    for (uint32_t i = 0; g && i < 5; ++i)
        gops[i] = ir_node_operand(g, i);
    ir_node *z = g ? texture_like(c, b, IR_OP_TEX_TEX, q, MODE_TEST4, 5, gops) : nullptr;
    if (!z || !order_pair(q, g, z))
        return nullptr;
    ir_node *one = splat_of(c, b, q->type, 1);
    ir_node *keep = one ? ir_new_op2(c, b, is_float ? IR_OP_FSUB : IR_OP_SUB, q->type, one, z) : nullptr;
    ir_node *kept = keep ? ir_new_op2(c, b, is_float ? IR_OP_FMUL : IR_OP_MUL, q->type, g, keep) : nullptr;
    ir_node *average = kept ? gather_average_of_three(c, kept, is_signed) : nullptr;
    ir_node *missing = average ? bool_of(c, b, is_float ? IR_OP_FCMP : IR_OP_ICMP,
                                         is_float ? IR_COND_UNE : IR_COND_NE, keep, one)
                               : nullptr;
    return missing ? ir_new_op3(c, b, IR_OP_MUX, q->type, average, g, missing) : nullptr;
}

ir_node *rewrite_with_second_fetch(ir_context *c, ir_node *q, ir_node *const *ops, bool is_signed)
{
    ir_block *b = q->block;
    bool is_float = ir_type_kind(q->type) == IR_KIND_FLOAT;
    ir_type it = ir_type_with_kind(q->type, IR_KIND_INT);
    ir_node *g = pass_rebuild(c, b, q, q->type, 5, ops);
    ir_node *ig = g, *inverse;
    if (is_float) {
        ig = g ? ir_new_op1(c, b, IR_OP_BITCAST, it, g) : nullptr;
        ir_node *flipped = ig ? not_of(c, b, ig) : nullptr;
        inverse = flipped ? ir_new_op1(c, b, IR_OP_BITCAST, q->type, flipped) : nullptr;
    } else {
        inverse = g ? not_of(c, b, g) : nullptr;
    }
    if (!inverse)
        return nullptr;
    ir_node *mops[6];
    for (uint32_t i = 0; i < 5; ++i)
        mops[i] = ir_node_operand(g, i);
    mops[5] = inverse;
    ir_node *m = texture_like(c, b, IR_OP_TEX_MOV_TEX, q, q->payload.u32[IR_TEX_WORD4], 6, mops);
    if (!m || !order_pair(q, g, m))
        return nullptr;
    ir_node *im = is_float ? ir_new_op1(c, b, IR_OP_BITCAST, it, m) : m;
    ir_node *differs = im ? bool_of(c, b, IR_OP_ICMP, IR_COND_NE, im, ig) : nullptr;
    ir_node *zero = differs ? ir_new_zero(c, b, q->type) : nullptr;
    ir_node *present = zero ? ir_new_op3(c, b, IR_OP_MUX, q->type, zero, m, differs) : nullptr;
    ir_node *average = present ? gather_average_of_three(c, present, is_signed) : nullptr;
    return average ? ir_new_op3(c, b, IR_OP_MUX, q->type, average, m, differs) : nullptr;
}

} // namespace

ir_node *gather_average_of_three(ir_context *c, ir_node *value, int32_t is_signed)
{
    ir_block *b = value->block;
    uint32_t size = ir_type_size_class(value->type);
    ir_type lane = ir_type_with_lanes(value->type, 1);
    ir_node *sum;
    if (ir_type_kind(value->type) == IR_KIND_FLOAT) {
        ir_node *third = ir_new_float_splat(c, b, 4, size, 1.0 / 3.0);
        sum = third ? ir_new_op2(c, b, IR_OP_DOT, lane, value, third) : nullptr;
    } else {
        // Three texels may add up past the element's range: the sum and the
        // division are done at twice the width, then narrowed back.
        ir_type wide = size < IR_SIZE_64 ? ir_type_with_size(lane, size + 1) : lane;
        ir_node *parts[4] = {};
        for (uint32_t i = 0; i < 4; ++i) {
            uint8_t map[16];
            ir_swizzle_init(map);
            map[0] = (uint8_t)i;
            parts[i] = pass_swizzle(c, b, lane, map, value);
            if (parts[i] && wide != lane)
                parts[i] = ir_new_op1(c, b, is_signed ? IR_OP_SEXT : IR_OP_ZEXT, wide, parts[i]);
            if (!parts[i])
                return nullptr;
        }
        ir_node *low = ir_new_op2(c, b, IR_OP_ADD, wide, parts[0], parts[1]);
        ir_node *high = low ? ir_new_op2(c, b, IR_OP_ADD, wide, parts[2], parts[3]) : nullptr;
        ir_node *all = high ? ir_new_op2(c, b, IR_OP_ADD, wide, low, high) : nullptr;
        ir_node *three = all ? ir_new_int_splat(c, b, 3, 1, ir_type_size_class(wide)) : nullptr;
        sum = three ? ir_new_op2(c, b, is_signed ? IR_OP_SDIV : IR_OP_UDIV, wide, all, three) : nullptr;
        if (sum && wide != lane)
            sum = ir_new_op1(c, b, IR_OP_ITRUNC, lane, sum);
    }
    if (!sum)
        return nullptr;
    uint8_t broadcast[16];
    ir_swizzle_init(broadcast);
    for (uint32_t i = 0; i < 4; ++i)
        broadcast[i] = 0;
    return pass_swizzle(c, b, ir_type_with_lanes(value->type, 4), broadcast, sum);
}

int32_t rewrite_tex_gather(pass_context *p)
{
    ir_context *c = p->context;
    bool texel_test = hw_has_feature(ir_target_hw_id(c->target), FEATURE_TEXEL_TEST);
    for (ir_block *b = ir_function_first_block(p->function); b; b = ir_block_next(b)) {
        ir_node_iter it;
        if (!ir_node_iter_init(p->pool, b, &it))
            return 0;
        while (ir_node *q = ir_node_iter_next(&it)) {
            uint32_t mode = q->payload.u32[IR_TEX_WORD4];
            if (q->opcode != IR_OP_TEX_TEX || q->payload.u32[IR_TEX_DIMENSION] != DIM_CUBE ||
                mode < MODE_GATHER4R || mode > MODE_GATHER4A || ir_node_operand_count(q) != 5)
                continue;
            ir_node *ops[5];
            for (uint32_t i = 0; i < 5; ++i)
                ops[i] = ir_node_operand(q, i);
            bool is_signed = q->payload.u32[IR_TEX_FORMAT] == FORMAT_SIGNED;
            ir_node *r = texel_test ? rewrite_with_texel_test(c, q, ops, is_signed)
                                    : rewrite_with_second_fetch(c, q, ops, is_signed);
            if (!r)
                return 0;
            ir_node_replace_uses(q, r);
            ir_node_delete(q);
        }
    }
    return 1;
}
