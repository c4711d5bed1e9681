// Alternative forms: a multiply by a power of two is also a shift, a float
// doubling is also an addition of the value to itself. The scheduler lets
// such an instruction go to the units of either form and settles the form
// once the slot is known.
#include <cstring>

#include "support/mem_pool.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_rmu.h"
#include "codegen/op_props.h"
#include "codegen/sched.h"
#include "ir/ir.h"
#include "ir/ir_opcode.h"
#include "ir/ir_type.h"

namespace {

enum {
    OP_FADD = 16,
    OP_FMUL = 20,
    OP_DOT3R = 61,
    OP_MUL = 88,
    OP_UWMUL = 90,
    OP_SHL = 110,
    PSEUDO_MUL = 777,
    PSEUDO_SHL = 778,
    PSEUDO_UWMUL = 779,
    PSEUDO_FADD = 780,
    PSEUDO_FMUL = 781,
    OP_DOT3R_2H = 782,
    MOD_FLOAT_NEGATE = 2,
    KIND_CONSTANT = 0,
    KIND_VALUE = 1,
    KIND_REGISTER = 2,
};

// The scheduler's record first (the slot tests read it), then operand 1 of
// the other form whole.
struct alt_record {
    sched_alt_form form;
    int32_t original;
    int32_t other_opcode;
    gpu_operand other;
};

sched_alt_form::operand describe(const gpu_operand &op)
{
    sched_alt_form::operand d;
    memset(&d, 0, sizeof d);
    d.kind = op.const_node ? KIND_CONSTANT : op.value ? KIND_VALUE : KIND_REGISTER;
    d.node = op.const_node ? op.const_node : op.value;
    d.reg = op.reg;
    d.size = op.size;
    d.swizzle = op.swizzle;
    return d;
}

uint32_t element_count(const ir_node *constant)
{
    uint32_t n = ir_type_lanes(constant->type);
    return n > 16 ? 16 : n;
}

uint64_t element_mask(uint32_t size_class)
{
    return size_class >= 3 ? ~0ull : (1ull << (8u << size_class)) - 1;
}

// Elements read as unsigned numbers of the constant's width.
bool all_powers_of_two(const ir_node *constant)
{
    uint32_t n = element_count(constant);
    uint64_t m = element_mask(ir_type_size_class(constant->type));
    if (!n)
        return false;
    for (uint32_t i = 0; i < n; ++i) {
        uint64_t v = ir_constant_element(constant, i) & m;
        if (!v || (v & (v - 1)))
            return false;
    }
    return true;
}

uint32_t floor_log2(uint64_t v)
{
    return 63u - (uint32_t)__builtin_clzll(v);
}

// A constant holds its elements at the width of its type.
ir_node *constant_like(const sched_state *s, const ir_node *source, const uint64_t *elements, uint32_t n)
{
    ir_context *c = s->module->context;
    uint8_t b8[16];
    uint16_t b16[16];
    uint32_t b32[16];
    for (uint32_t i = 0; i < n; ++i) {
        b8[i] = (uint8_t)elements[i];
        b16[i] = (uint16_t)elements[i];
        b32[i] = (uint32_t)elements[i];
    }
    switch (ir_type_size_class(source->type)) {
    case SIZE_8: return ir_new_constant_u8(c, s->block, source->type, n, b8);
    case SIZE_16: return ir_new_constant_u16(c, s->block, source->type, n, b16);
    case SIZE_32: return ir_new_constant_u32(c, s->block, source->type, n, b32);
    default: return ir_new_constant_u64(c, s->block, source->type, n, elements);
    }
}

// The shift amounts of a power-of-two factor, in the factor's type.
ir_node *shift_constant(const sched_state *s, const ir_node *factor)
{
    uint32_t n = element_count(factor);
    uint64_t m = element_mask(ir_type_size_class(factor->type));
    uint64_t out[16];
    for (uint32_t i = 0; i < n; ++i)
        out[i] = floor_log2(ir_constant_element(factor, i) & m);
    return constant_like(s, factor, out, n);
}

ir_node *power_constant(const sched_state *s, const ir_node *amounts)
{
    uint32_t n = element_count(amounts);
    uint64_t out[16];
    for (uint32_t i = 0; i < n; ++i)
        out[i] = 1ull << (ir_constant_element(amounts, i) & 63);
    return constant_like(s, amounts, out, n);
}

ir_node *two_constant(const sched_state *s, uint32_t size_class)
{
    return size_class >= SIZE_16 && size_class <= SIZE_64
               ? ir_new_float_splat(s->module->context, s->block, 16, size_class, 2.0)
               : nullptr;
}

bool scalar_result(const gpu_instr *i)
{
    return i->node && ir_type_lanes(i->node->type) == 1;
}

bool plain_constant(const gpu_operand &op)
{
    return op.used && op.const_node && op.const_node->opcode == IR_OP_CONSTANT && !op.sub_instr;
}

// The two operands name the same thing in the same way.
bool reads_twice(const gpu_operand &a, const gpu_operand &b)
{
    if (!a.used || !b.used || a.sub_instr || b.sub_instr || a.const_node || b.const_node)
        return false;
    bool same = a.value ? a.value == b.value : !b.value && a.reg == b.reg && a.reg != REG_NONE;
    return same && a.size == b.size && a.modifier == b.modifier && swizzle_equal(a.swizzle, b.swizzle);
}

node_instr_entry *read_entry(sched_state *s, const gpu_instr *instr, ir_node *value)
{
    node_instr_entry *e = value ? sched_entry(s, value) : nullptr;
    // The read is noted against the split copy when the value was split.
    if (e && e->split_node && e->split_node != instr->node && instr->node != e->split_owner)
        e = sched_entry(s, e->split_node);
    return e;
}

// A 64-bit operation read lane-wise follows the destination half.
void follow_destination_half(gpu_instr *i, gpu_operand &op)
{
    if (i->op_size != SIZE_64)
        return;
    if (i->dest_lanes.lanes[1] != SWIZZLE_UNUSED)
        op.swizzle.lanes[1] = op.swizzle.lanes[0];
    if (i->dest_lanes.lanes[0] == SWIZZLE_UNUSED)
        op.swizzle.lanes[0] = SWIZZLE_UNUSED;
}

int32_t remember(sched_state *s, gpu_instr *instr, int32_t pseudo, int32_t other_opcode, const gpu_operand &other)
{
    alt_record *r = (alt_record *)pool_alloc(s->pool, sizeof(alt_record));
    if (!r)
        return 0;
    memset(r, 0, sizeof *r);
    r->original = instr->opcode;
    r->other_opcode = other_opcode;
    r->other = other;
    r->form.present = describe(instr->operands[1]);
    r->form.other = describe(r->other);
    r->form.pseudo = pseudo;
    if (!ptr_map_insert(&s->alt_forms, instr, r))
        return 0;
    uint32_t selected = instr_unit_mask(instr);
    instr->opcode = pseudo;
    // A unit that runs neither form is no choice: the widening multiply
    // runs in V0 only, not in S1 as the plain one does.
    instr->units = instr_unit_mask(instr) & (selected | instr_unit_mask_special(instr));
    return 1;
}

// The units in which the instruction keeps the form it was selected in.
bool keeps_form(int32_t pseudo, uint32_t unit)
{
    if (pseudo == PSEUDO_SHL || pseudo == PSEUDO_FADD)
        return unit == UNIT_V1 || unit == UNIT_S0;
    return unit == UNIT_V0 || unit == UNIT_S1;
}

} // namespace

int32_t sched_try_alt_form(sched_state *s, gpu_instr *instr)
{
    gpu_operand &a = instr->operands[0], &b = instr->operands[1];
    switch (instr->opcode) {
    case OP_MUL:
    case OP_UWMUL: {
        if (!plain_constant(b) || !all_powers_of_two(b.const_node))
            return 1;
        gpu_operand other = b;
        if (!(other.const_node = shift_constant(s, b.const_node)))
            return 0;
        return remember(s, instr, instr->opcode == OP_MUL ? PSEUDO_MUL : PSEUDO_UWMUL, OP_SHL, other);
    }
    case OP_FMUL: {
        // A negated factor is -2.0: only a plain or absolute 2.0 doubles.
        if (!plain_constant(b) || (b.modifier & MOD_FLOAT_NEGATE) || !a.used || a.const_node || a.sub_instr ||
            !ir_constant_all_equal_double(b.const_node, 2.0))
            return 1;
        if (instr->op_size == SIZE_64 && !scalar_result(instr))
            return 1;
        return remember(s, instr, PSEUDO_FMUL, OP_FADD, a);
    }
    case OP_SHL: {
        if (!plain_constant(b) || instr->op_size == SIZE_8 || (instr->op_size == SIZE_64 && !scalar_result(instr)))
            return 1;
        gpu_operand other = b;
        if (!(other.const_node = power_constant(s, b.const_node)))
            return 0;
        return remember(s, instr, PSEUDO_SHL, OP_MUL, other);
    }
    case OP_FADD: {
        if (!reads_twice(a, b) || (instr->op_size == SIZE_64 && !scalar_result(instr)))
            return 1;
        gpu_operand other = b;
        other.value = nullptr;
        other.reg = REG_NONE;
        other.modifier = 0;
        // The constant is read as the operand it replaces is: a half-width
        // operand of a widening add reads 16-bit elements at its own lanes.
        if (!(other.const_node = two_constant(s, (uint32_t)b.size)))
            return 1;
        return remember(s, instr, PSEUDO_FADD, OP_FMUL, other);
    }
    default:
        return 1;
    }
}

int32_t sched_resolve_alt_form(sched_state *s, gpu_instr *instr, uint32_t unit)
{
    if (instr->opcode == OP_DOT3R_2H) {
        instr->opcode = OP_DOT3R;
        return 1;
    }
    void *found = nullptr;
    if (!ptr_map_find(&s->alt_forms, instr, &found))
        return 1;
    alt_record *r = (alt_record *)found;
    if (instr->opcode != r->form.pseudo)
        return 1;
    ptr_map_remove(&s->alt_forms, instr);
    if (keeps_form(r->form.pseudo, unit)) {
        // Operand 1 was never changed: the selected form stands.
        instr->opcode = r->original;
        return 1;
    }
    instr->opcode = r->other_opcode;
    gpu_operand &a = instr->operands[0], &b = instr->operands[1];
    if (r->original == OP_FADD) {
        // x + x becomes x * 2.0: one read of x fewer.
        if (node_instr_entry *e = read_entry(s, instr, b.value))
            e->pending_users -= 1;
        if (s->rmu)
            ptr_map_remove(&s->rmu->operand_ranges, &b);
        b.value = nullptr;
        b.reg = REG_NONE;
        b.modifier = 0;
        b.const_node = r->other.const_node;
    } else if (r->original == OP_FMUL) {
        // x * 2.0 becomes x + x: a second read of x.
        follow_destination_half(instr, a);
        b = a;
        if (node_instr_entry *e = read_entry(s, instr, b.value))
            e->pending_users += 1;
        void *range = nullptr;
        if (s->rmu && ptr_map_find(&s->rmu->operand_ranges, &a, &range) &&
            !ptr_map_insert(&s->rmu->operand_ranges, &b, range))
            return 0;
    } else {
        b.const_node = r->other.const_node;
    }
    return 1;
}
