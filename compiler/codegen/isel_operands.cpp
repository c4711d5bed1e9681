// Operand matching: an instruction's slots are filled from the node's IR
// operands, folding into each slot what the hardware reads there for free
// (lane maps, negate and absolute value, widening, constants, uniform
// registers, special registers, address arithmetic).
#include <cstring>

#include "codegen/cg_ir.h"
#include "codegen/cg_lanes.h"
#include "codegen/hw_opcodes.h"
#include "codegen/cg_rmu.h"
#include "codegen/const_pack.h"
#include "codegen/isel.h"
#include "ir/ir.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "ir/ir_type.h"
#include "simplify/swizzle_legal.h"

namespace {

// Two families share the modifier field. Float sources start at 0 and collect the MOD_ABS and
// MOD_NEG bits; the other sources start at MOD_PLAIN, and each widening value 12 to 15 also
// contains bit 8. Masking out MOD_PLAIN therefore leaves zero exactly for an unmodified slot of
// either family.
enum {
    MOD_ABS = 1,
    MOD_NEG = 2,
    MOD_PLAIN = 8,
    MOD_SIGN_EXTEND = 12,
    MOD_ZERO_EXTEND = 13,
    MOD_REPLICATE = 14,
    MOD_SHIFT_HIGH = 15,
    OP_IADD = 64,
    OP_IADD_DOUBLED = 65,
    OP_KILL = 772,
    OP_GRDESC = 0x0CAFE002,
    OP_GRDESC_DER = 0x0CAFE003,
    OP_TEX_MOV_TEX = 783,
    OP_WORK_ITEM_READ = 272,
    OP_WORK_ITEM_READ_LS = 262,
    ISSUE_GRDESC_FLAGS = 0,
    ISSUE_WORK_ITEM_CONSTANTS = 9,
    FEATURE_WIDE_UNIFORM_OFFSET = 7,
    REG_THREAD_BASE = 50,
    REG_WORKGROUP_BASE = 51,
    // A walk down a chain of foldable nodes steps once per node; IR chains
    // of lane maps and conversions are short, so this only ends malformed
    // cycles.
    FOLD_STEPS = 256
};

// Yields null past the last operand, so the matchers below can test an operand's shape without
// checking the count first. The node itself must not be null.
ir_node *op(const ir_node *n, uint32_t i)
{
    return i < ir_node_operand_count(n) ? ir_node_operand(n, i) : nullptr;
}

// Size classes are logarithmic: one step up doubles the element width. Folding a widening by one
// step is therefore tested below as a difference of exactly 1.
uint32_t size_of(const ir_node *n)
{
    return ir_type_size_class(n->type);
}

uint32_t lanes_of(const ir_node *n)
{
    return ir_type_lanes(n->type);
}

bool is_float(const ir_node *n)
{
    return ir_type_kind(n->type) == IR_KIND_FLOAT;
}

bool is_intlike(const ir_node *n)
{
    uint32_t k = ir_type_kind(n->type);
    return k == IR_KIND_INT || k == IR_KIND_BOOL || k == IR_KIND_POINTER;
}

ir_symbol *symbol_of(const ir_node *n)
{
    return (ir_symbol *)(uintptr_t)n->payload.words[0];
}

swizzle_mask node_lane_map(const ir_node *n)
{
    swizzle_mask m;
    memcpy(m.lanes, n->payload.lanes, sizeof m.lanes);
    return m;
}

bool has_pending_dest(isel_context *ctx, const ir_node *n)
{
    return ptr_map_contains(&ctx->pending_dest, n);
}

// The consumer can itself arrive as an operand, when an instruction is selected with
// match_operands 0; it is then not claimed a second time. isel_claim takes the pointer by address
// and can replace it, so callers read further operands through the claimed pointer.
int32_t claim(isel_context *ctx, ir_node **ref, const ir_node *consumer)
{
    if (*ref == consumer)
        return 1;
    return isel_claim(ctx, ref);
}

// The neutral state of an address slot: no register, no symbol, offset 0 and scale 1, since the
// scale is a multiplier. Modifier and lane map keep what isel_init_operand gave them.
void empty_slot(gpu_operand *o, uint32_t size)
{
    o->value = nullptr;
    o->used = 0;
    o->reg = REG_NONE;
    o->size = (int32_t)size;
    o->base_symbol = nullptr;
    o->const_offset = 0;
    o->index_ext = 0;
    o->index_scale = 1;
}

// Writes only the register half of a slot. Symbol, offset, scale and extension stay as they are,
// so the address matchers may set those before or after this call. An address is a single value,
// hence lane 0 alone.
void read_register(gpu_operand *o, ir_node *n, uint32_t size)
{
    o->used = 1;
    o->value = n;
    o->reg = REG_NONE;
    o->size = (int32_t)size;
    swizzle_single(&o->swizzle, 0);
}

// Sets only the register; on a match the caller still has to claim the node and clear the slot's
// value.
int32_t read_special(gpu_operand *o, ir_node *n)
{
    switch (n ? n->opcode : 0) {
    case IR_OP_OSTRAFEN_GET_LOCAL_ID:
        o->reg = REG_LOCAL_ID;
        return 1;
    case IR_OP_OSTRAFEN_GET_GROUP_ID:
        o->reg = REG_GROUP_ID;
        return 1;
    case IR_OP_OSTRAFEN_GET_GLOBAL_ID:
        o->reg = REG_GLOBAL_ID;
        return 1;
    default:
        return 0;
    }
}

// Strips one BITCAST at most and leaves slot size and lane map alone. An empty slot, or a value
// that is no BITCAST, counts as success.
int32_t skip_bitcast(isel_context *ctx, gpu_operand *o, const ir_node *consumer)
{
    if (o->value && o->value->opcode == IR_OP_BITCAST) {
        ir_node *v = o->value;
        if (!claim(ctx, &v, consumer))
            return 0;
        o->value = op(v, 0);
    }
    return 1;
}

// A return of 1 does not mean that something was folded: an ordinary value stays in the slot as a
// register read. Only a failed claim returns 0.
int32_t fold_special_reg(isel_context *ctx, gpu_operand *o, const ir_node *consumer)
{
    if (!o->value)
        return skip_bitcast(ctx, o, consumer);
    if (!read_special(o, o->value))
        return 1;
    ir_node *v = o->value;
    if (!claim(ctx, &v, consumer))
        return 0;
    // The slot now names a fixed register. With the value cleared, isel_match_operand counts no
    // use for it.
    o->value = nullptr;
    return 1;
}

// The slot lanes `lanes` read the BITCAST b; out: the lanes they read of
// the SWIZZLE's operand, in b's element size. The SWIZZLE's own map is
// converted to that size before the slot lanes are looked up through it.
bool bitcast_swizzle(const ir_node *b, swizzle_mask lanes, swizzle_mask *out)
{
    const ir_node *s = op(b, 0);
    if (!s || s->opcode != IR_OP_SWIZZLE)
        return false;
    uint32_t a = size_of(s), t = size_of(b);
    swizzle_mask m = node_lane_map(s);
    // From narrow to wide elements, each wide lane must take a whole aligned group of narrow
    // lanes. With a = 1 and t = 2 the group is 2: the map {2, 3, 0, 1} passes, as 2 is even and
    // followed by 3, while a map that starts {1, 2} fails because 1 % 2 is not 0.
    if (a < t) {
        uint32_t group = 1u << (t - a);
        for (uint32_t g = 0; g < 16; g += group) {
            uint32_t base = m.lanes[g];
            if (base == SWIZZLE_UNUSED)
                continue;
            if (base % group)
                return false;
            for (uint32_t i = 1; i < group && g + i < 16; ++i)
                if (m.lanes[g + i] != SWIZZLE_UNUSED && m.lanes[g + i] != base + i)
                    return false;
        }
    } else if (t < a) {
        // From wide to narrow only class 2 to class 1 or 0 is handled; any other narrowing makes
        // the caller keep the SWIZZLE.
        if (a != 2 || t > 1)
            return false;
        // Tests one bit of two lane numbers, and an unused lane agrees with anything. Lanes 0 and
        // 1, and likewise 2 and 3, must share bit 1; lanes 0 and 2, and likewise 1 and 3, must
        // share bit 0. {2, 3, 0, 1} passes all four tests, but {0, 1, 3, 2} fails, since 0 and 3
        // differ in bit 0.
        auto agree = [&](uint32_t x, uint32_t y, uint32_t bit) {
            return m.lanes[x] == SWIZZLE_UNUSED || m.lanes[y] == SWIZZLE_UNUSED ||
                   ((m.lanes[x] ^ m.lanes[y]) & bit) == 0;
        };
        if (!agree(0, 1, 2) || !agree(2, 3, 2) || !agree(0, 2, 1) || !agree(1, 3, 1))
            return false;
    }
    swizzle_mask converted;
    ir_swizzle_convert(m.lanes, a, t, converted.lanes);
    *out = swizzle_compose(converted, lanes);
    return true;
}

// Address-like nodes become a one-element constant that names its symbol. For plain constants the
// symbol stays null from the memset, which is how the two kinds can be told apart. At most 16
// elements are copied, however many lanes the type has.
int32_t read_constant(const ir_node *n, cg_constant *out)
{
    memset(out, 0, sizeof *out);
    if (n->opcode == IR_OP_ADDR_OF || n->opcode == IR_OP_BUFFER_OF || n->opcode == IR_OP_OFFSET_OF) {
        out->size = size_of(n);
        out->count = 1;
        out->address_symbol = symbol_of(n);
        return 1;
    }
    if (n->opcode != IR_OP_CONSTANT)
        return 0;
    out->size = size_of(n);
    out->count = lanes_of(n) > 16 ? 16 : lanes_of(n);
    for (uint32_t i = 0; i < out->count; ++i)
        out->elements[i] = ir_constant_element(n, i);
    return 1;
}

// Last step of the float and integer walks, run once lane maps and modifiers are peeled off. A
// return of 1 with the slot unchanged means the value is read from a register; 0 means that a
// claim or the rmu bookkeeping failed and the whole match must be given up.
int32_t fold_constant_source(isel_context *ctx, gpu_instr *instr, gpu_operand *o, uint32_t slot, int32_t vector_only,
                             const_block *block, const ir_node *consumer)
{
    ir_node *v = o->value;
    if (!v)
        return 1;
    uint32_t opc = v->opcode;
    if (opc == IR_OP_CONSTANT || opc == IR_OP_ADDR_OF || opc == IR_OP_BUFFER_OF || opc == IR_OP_OFFSET_OF) {
        // Only modifier 0 or MOD_PLAIN may take a packed constant. MOD_NEG gives 2 & ~8 = 2 and
        // MOD_ZERO_EXTEND gives 13 & ~8 = 5, so a negated or widened constant stays a register
        // read.
        if (o->modifier & ~(uint32_t)MOD_PLAIN)
            return 1;
        // The inline form is offered to slot 1 alone, for an integer source at full operation
        // size. Symbols in the constant address space are kept out of it.
        bool inline_ok = o->modifier == MOD_PLAIN && (uint32_t)o->size == instr->op_size && slot == 1 &&
                         (opc == IR_OP_CONSTANT || symbol_of(v)->address_space != IR_SPACE_CONSTANT);
        cg_constant c;
        if (!block || !read_constant(v, &c))
            return 1;
        int32_t reg = REG_NONE;
        swizzle_mask lanes;
        uint32_t inline_bits = 0;
        // Packing is tried before the claim, so a constant that does not fit leaves its node
        // unclaimed and the slot still reading it.
        if (!pack_constant(block, &c, o->swizzle, o->modifier != MOD_PLAIN, (uint32_t)o->size, inline_ok, &reg,
                           &lanes, &inline_bits))
            return 1;
        if (!claim(ctx, &v, consumer))
            return 0;
        o->const_node = v;
        o->value = nullptr;
        o->reg = reg;
        // The slot lanes keep naming the constant's elements: the word that
        // takes the instruction packs them and looks them up through its own
        // block's lane map (this block is only a trial).
        if (reg != REG_CONST_BLOCK)
            instr->inline_constant = inline_bits;
        return 1;
    }
    node_annot *a = node_annot_of(v);
    // A load that the annotation maps to a uniform register is not executed for this slot: the
    // slot names the register directly, and the load with its address nodes is claimed for the
    // consumer.
    if (opc == IR_OP_LD_UNIFORM && a && (a->flags & ANNOT_UNIFORM_REGISTER)) {
        o->reg = (int32_t)((a->flags & ANNOT_REGISTER_MASK) >> ANNOT_REGISTER_SHIFT);
        swizzle_mask map;
        memcpy(map.lanes, a->lane_map, 16);
        // Each slot lane reads the register component holding the value
        // lane it read: the lane map is looked up through the slot lanes.
        o->swizzle = swizzle_compose(map, o->swizzle);
        ir_node *load = v;
        // Kept from before the claims, because rmu_note_operand is given this node and not the
        // pointer that claim may have replaced.
        ir_node *offset = op(v, 1);
        if (!claim(ctx, &load, consumer))
            return 0;
        ir_node *buffer = op(load, 0);
        if (buffer && buffer->opcode == IR_OP_BUFFER_OF && !claim(ctx, &buffer, consumer))
            return 0;
        ir_node *offset_claimed = op(load, 1);
        if (offset_claimed && !claim(ctx, &offset_claimed, consumer))
            return 0;
        // An OFFSET_OF is a leaf and has nothing below it to take. For other offsets, such as a
        // symbol plus a constant, the two operands are claimed as well, one level deep only.
        if (offset_claimed && offset_claimed->opcode != IR_OP_OFFSET_OF)
            for (uint32_t k = 0; k < 2; ++k) {
                ir_node *x = op(offset_claimed, k);
                if (x && !claim(ctx, &x, consumer))
                    return 0;
            }
        o->value = nullptr;
        // Register bookkeeping is optional: without an rmu the fold is complete here, otherwise
        // its answer decides whether the match holds.
        return !ctx->rmu || rmu_note_operand(ctx->rmu, o, offset);
    }
    // The program counter is read from component 0 of a fixed register, so the slot lanes are
    // looked up through a map that has lane 0 alone.
    if (opc == IR_OP_OSTRAFEN_LD_PC) {
        swizzle_mask zero;
        swizzle_single(&zero, 0);
        o->swizzle = swizzle_compose(zero, o->swizzle);
        o->reg = REG_CALL_SOURCE;
        if (!claim(ctx, &v, consumer))
            return 0;
        o->value = nullptr;
        return 1;
    }
    // Both nodes fold together only if the slot has the operation's size, or is one class narrower
    // and its composed lanes pass the half test. Otherwise just the BITCAST is stripped below and
    // the SWIZZLE is read as a value.
    if (opc == IR_OP_BITCAST) {
        swizzle_mask composed;
        uint32_t slot_size = (uint32_t)o->size;
        if (bitcast_swizzle(v, o->swizzle, &composed) &&
            (instr->op_size == slot_size ||
             (instr->op_size == slot_size + 1 && !isel_lanes_not_one_half(composed, slot_size)))) {
            ir_node *b = v, *s = op(v, 0);
            if (!claim(ctx, &b, consumer) || !claim(ctx, &s, consumer))
                return 0;
            o->swizzle = composed;
            o->value = op(s, 0);
        }
        // Also runs after a successful fold, where it strips a further BITCAST lying under the
        // SWIZZLE.
        if (!skip_bitcast(ctx, o, consumer))
            return 0;
    }
    // A load that this slot reads here from a register is read from a work
    // register: its own when no uniform register holds it, even where its
    // symbol and offset name a mapped piece (a load reached only through a
    // PHI is never mapped, and may be wider than the piece), or the move
    // that copies it out of its uniform register. Neither the uniform
    // ports nor the reallocation may follow such a slot.
    return 1;
}

// For slots without negate, absolute value or widening: it peels equal-size BITCASTs and legal
// SWIZZLEs, then special registers. `swizzles` false keeps lane maps out of the slot, for
// instructions that cannot apply one there.
int32_t fold_source(isel_context *ctx, gpu_instr *instr, gpu_operand *o, bool swizzles, const ir_node *consumer)
{
    o->modifier = MOD_PLAIN;
    for (uint32_t step = 0; step < FOLD_STEPS; ++step) {
        ir_node *v = o->value;
        if (!v)
            break;
        if (v->opcode == IR_OP_BITCAST && op(v, 0) && size_of(op(v, 0)) == size_of(v)) {
            if (!claim(ctx, &v, consumer))
                return 0;
            o->value = op(v, 0);
            continue;
        }
        if (v->opcode == IR_OP_SWIZZLE && swizzles &&
            isel_swizzle_word_groups(node_lane_map(v), (uint32_t)o->size)) {
            // Slot lane i read the SWIZZLE's lane o->swizzle[i], which is its
            // operand's lane map[o->swizzle[i]]: the slot lanes go second.
            o->swizzle = swizzle_compose(node_lane_map(v), o->swizzle);
            if (!claim(ctx, &v, consumer))
                return 0;
            o->value = op(v, 0);
            continue;
        }
        if (instr->word_kind == WORD_KIND_LS) {
            // A zero needs no value in load/store words, as a register supplies it. The value is
            // cleared first, so the fold_special_reg call has nothing left to do and simply
            // succeeds.
            if (ir_node_is_zero(ctx->module->context, v)) {
                if (!claim(ctx, &v, consumer))
                    return 0;
                o->value = nullptr;
                o->reg = REG_ZERO;
                return fold_special_reg(ctx, o, consumer);
            }
            // The work-item reads are load/store instructions themselves:
            // left as a value, their source would be their own result and
            // the instruction could never be scheduled.
            if (v->opcode == IR_OP_OSTRAFEN_GET_LOCAL_ID || v->opcode == IR_OP_OSTRAFEN_GET_GROUP_ID ||
                v->opcode == IR_OP_OSTRAFEN_GET_GLOBAL_ID)
                return fold_special_reg(ctx, o, consumer);
            break;
        }
        // Outside load/store words the walk ends here. The BITCAST handling after the loop is thus
        // reached by load/store words, by a slot without a value, or by a walk that used up
        // FOLD_STEPS.
        return fold_special_reg(ctx, o, consumer);
    }
    ir_node *v = o->value;
    swizzle_mask composed;
    // The byte-size test keeps the pair from folding when the BITCAST's type is smaller in total
    // than the SWIZZLE's. In that case only the BITCAST is skipped.
    if (v && v->opcode == IR_OP_BITCAST && bitcast_swizzle(v, o->swizzle, &composed) &&
        isel_swizzle_word_groups(composed, (uint32_t)o->size) &&
        ir_type_byte_size(v->type) >= ir_type_byte_size(op(v, 0)->type)) {
        ir_node *b = v, *s = op(v, 0);
        if (!claim(ctx, &b, consumer) || !claim(ctx, &s, consumer))
            return 0;
        o->swizzle = composed;
        o->value = op(s, 0);
    }
    return skip_bitcast(ctx, o, consumer);
}

// Walks from the consumer towards the source, gathering lane maps, signs and one widening in the
// slot. Each peeled node is claimed before its operand takes its place, so a failed claim ends the
// match at once.
int32_t fold_float_source(isel_context *ctx, gpu_instr *instr, gpu_operand *o, uint32_t slot, int32_t vector_only,
                          const_block *block, const ir_node *consumer)
{
    o->modifier = 0;
    for (uint32_t step = 0; step < FOLD_STEPS; ++step) {
        ir_node *v = o->value;
        if (!v)
            break;
        if (v->opcode == IR_OP_SWIZZLE) {
            swizzle_mask m = swizzle_compose(node_lane_map(v), o->swizzle);
            // On a widened slot the composed lanes must pass the half test. The break comes before
            // o->swizzle is changed, so the slot goes on reading the SWIZZLE's result with its old
            // lanes.
            if (instr->op_size == (uint32_t)o->size + 1 && isel_lanes_not_one_half(m, (uint32_t)o->size))
                break;
            if (!claim(ctx, &v, consumer))
                return 0;
            o->swizzle = m;
            o->value = op(v, 0);
        } else if (v->opcode == IR_OP_FNEG && is_float(v)) {
            // The walk meets the outermost node first, and a negation inside an absolute value has
            // no effect. FABS(FNEG(x)) ends with MOD_ABS alone, FNEG(FABS(x)) with both bits, 3,
            // and FNEG(FNEG(x)) with 2 ^ 2 = 0.
            if (!(o->modifier & MOD_ABS))
                o->modifier ^= MOD_NEG;
            if (!claim(ctx, &v, consumer))
                return 0;
            o->value = op(v, 0);
        } else if (v->opcode == IR_OP_FABS && is_float(v)) {
            o->modifier |= MOD_ABS;
            if (!claim(ctx, &v, consumer))
                return 0;
            o->value = op(v, 0);
        } else if (v->opcode == IR_OP_FPEXT && op(v, 0) && is_float(op(v, 0)) &&
                   size_of(v) == size_of(op(v, 0)) + 1 && (uint32_t)o->size == instr->op_size &&
                   (uint32_t)o->size == size_of(v)) {
            // No modifier records a float widening: the slot size being one class below op_size
            // says it. That also limits a slot to one FPEXT, since a second one no longer finds
            // o->size equal to op_size.
            o->size = (int32_t)size_of(op(v, 0));
            if (!claim(ctx, &v, consumer))
                return 0;
            o->value = op(v, 0);
        } else {
            break;
        }
    }
    return fold_constant_source(ctx, instr, o, slot, vector_only, block, consumer);
}

bool is_splat_of(const ir_node *n, int64_t v)
{
    return n && n->opcode == IR_OP_CONSTANT && ir_node_is_int_splat_of(n, v);
}

// Integer counterpart of fold_float_source. It can also change the instruction itself, from
// OP_IADD to OP_IADD_DOUBLED, and reports through `doubled` that the caller has to exchange slots
// 0 and 1.
int32_t fold_int_source(isel_context *ctx, gpu_instr *instr, gpu_operand *o, uint32_t slot, int32_t vector_only,
                        int32_t scalar_only, const_block *block, const ir_node *consumer, bool *doubled)
{
    o->modifier = MOD_PLAIN;
    for (uint32_t step = 0; step < FOLD_STEPS; ++step) {
        ir_node *v = o->value;
        if (!v)
            break;
        if (v->opcode == IR_OP_SWIZZLE) {
            swizzle_mask m = swizzle_compose(node_lane_map(v), o->swizzle);
            bool ok;
            ir_node *src = op(v, 0);
            // When the SWIZZLE is one class narrower than the operation, its map is judged at the
            // operation's element size and must also pass the half test. A map that is refused
            // matches none of the cases below, so the loop ends with the SWIZZLE as the value.
            if (instr->op_size == size_of(v) + 1)
                ok = src && swizzle_mask_is_legal(m, ir_type_make(ir_type_kind(v->type), instr->op_size, lanes_of(v)),
                                                  lanes_of(src)) &&
                     !isel_lanes_not_one_half(m, size_of(v));
            else
                ok = swizzle_node_mask_is_legal(m, v, 0) != 0;
            if (ok) {
                if (!claim(ctx, &v, consumer))
                    return 0;
                o->swizzle = m;
                o->value = src;
                continue;
            }
        }
        ir_node *src = op(v, 0);
        if (v->opcode == IR_OP_BITCAST && !is_float(v) && (uint32_t)o->size == instr->op_size && src) {
            // With a different lane count the slot lanes would no longer name the same elements.
            // Both cases are left to fold_constant_source, which strips the BITCAST but does not
            // pack a constant found beneath it.
            if (src->opcode == IR_OP_CONSTANT || lanes_of(src) != lanes_of(v))
                break;
            if (!claim(ctx, &v, consumer))
                return 0;
            o->value = src;
            continue;
        }
        uint32_t ext = v->opcode == IR_OP_BEXT || v->opcode == IR_OP_SEXT ? MOD_SIGN_EXTEND
                       : v->opcode == IR_OP_ZEXT                          ? MOD_ZERO_EXTEND
                       : v->opcode == IR_OP_IEXT_REPLICATE                ? MOD_REPLICATE
                       : v->opcode == IR_OP_IEXT_LSHIFT                   ? MOD_SHIFT_HIGH
                                                                          : 0;
        if (ext) {
            // One widening per slot and by exactly one class. With op_size 2, a SEXT from class 1
            // gives size 1 and MOD_SIGN_EXTEND; a SEXT from class 0 to 2 stays a register read.
            // Class 0 sources are also refused when only scalar units are allowed.
            if ((uint32_t)o->size != instr->op_size || o->modifier != MOD_PLAIN || !src || !is_intlike(v) ||
                !is_intlike(src) || size_of(v) != (uint32_t)o->size || size_of(v) != size_of(src) + 1 ||
                isel_lanes_not_one_half(o->swizzle, size_of(src)) || (size_of(src) == 0 && scalar_only))
                break;
            if (!claim(ctx, &v, consumer))
                return 0;
            o->size = (int32_t)size_of(src);
            o->modifier = ext;
            o->value = src;
            continue;
        }
        // An addend shifted left by 1 or multiplied by 2 moves into the add. Changing the opcode
        // also ends the chance for the other addend, so at most one of them is doubled. The
        // constant must hold the same value in its lanes, hence the splat test.
        if (instr->opcode == OP_IADD && o->modifier == MOD_PLAIN) {
            ir_node *other = nullptr, *k = nullptr;
            if (v->opcode == IR_OP_SHL && is_splat_of(op(v, 1), 1)) {
                other = op(v, 0);
                k = op(v, 1);
            } else if (v->opcode == IR_OP_MUL && is_splat_of(op(v, 1), 2)) {
                other = op(v, 0);
                k = op(v, 1);
            } else if (v->opcode == IR_OP_MUL && is_splat_of(op(v, 0), 2)) {
                other = op(v, 1);
                k = op(v, 0);
            }
            if (other) {
                instr->opcode = OP_IADD_DOUBLED;
                if (!claim(ctx, &v, consumer) || !claim(ctx, &k, consumer))
                    return 0;
                o->value = other;
                // The doubled addend belongs in operand 0. For a + (b << 1) slot 1 ends up reading
                // b, and isel_match_operand then exchanges the slots to give b, a.
                if (slot == 1)
                    *doubled = true;
                continue;
            }
        }
        break;
    }
    return fold_constant_source(ctx, instr, o, slot, vector_only, block, consumer);
}

// Folds at most one SWIZZLE, one BITCAST of a SWIZZLE and one last BITCAST, and only where
// isel_scalar16_ok accepts the lane map. Constants and special registers are not looked for here.
int32_t fold_scalar_source(isel_context *ctx, gpu_operand *o, const ir_node *consumer)
{
    o->modifier = MOD_PLAIN;
    ir_node *v = o->value;
    if (v && v->opcode == IR_OP_SWIZZLE && op(v, 0) && lanes_of(v) >= lanes_of(op(v, 0)) &&
        isel_scalar16_ok(node_lane_map(v), (uint32_t)o->size)) {
        o->swizzle = swizzle_compose(node_lane_map(v), o->swizzle);
        if (!claim(ctx, &v, consumer))
            return 0;
        o->value = op(v, 0);
    }
    v = o->value;
    swizzle_mask composed;
    if (v && v->opcode == IR_OP_BITCAST && bitcast_swizzle(v, o->swizzle, &composed) &&
        isel_scalar16_ok(composed, (uint32_t)o->size)) {
        ir_node *b = v, *s = op(v, 0);
        if (!claim(ctx, &b, consumer) || !claim(ctx, &s, consumer))
            return 0;
        o->swizzle = composed;
        o->value = op(s, 0);
    }
    return skip_bitcast(ctx, o, consumer);
}

bool wide_address(ir_type t, bool flag)
{
    return flag || ir_type_kind(t) == IR_KIND_POINTER || ir_type_size_class(t) == 3;
}

// Only a constant right operand is considered, and the scale must be a power of two up to 0x8000.
// SHL by 3 gives 8; SHL by 16 or more becomes 0 and is refused; MUL by 12 fails because 12 & 11 is
// 8. `scale` is written only on success.
bool pow2_scale(const ir_node *n, bool flag, uint32_t *scale)
{
    if (!n || (n->opcode != IR_OP_SHL && n->opcode != IR_OP_MUL) || !wide_address(n->type, flag))
        return false;
    const ir_node *k = op(n, 1);
    if (!k || k->opcode != IR_OP_CONSTANT)
        return false;
    uint64_t m = ir_constant_element(k, 0);
    if (n->opcode == IR_OP_SHL)
        m = m < 16 ? 1ull << m : 0;
    if (m == 0 || m > 0x8000 || (m & (m - 1)))
        return false;
    *scale = (uint32_t)m;
    return true;
}

// Compares in 64 bits, so an accepted offset also fits in 32 bits and the later casts to int32_t
// lose nothing.
bool offset_fits(int32_t opcode, int64_t offset)
{
    int32_t lo = 0, hi = 0;
    isel_offset_range(opcode, &lo, &hi);
    return offset >= lo && offset <= hi;
}

// Describes symbol + offset + base + extend(rest) * scale. ext is 0 for none, 1 for sign and 2 for
// zero extension. rest is null when symbol and offset already give the whole address.
struct address_parts {
    ir_symbol *symbol;
    int64_t offset;
    uint32_t scale;
    uint32_t ext;
    ir_node *rest;
    ir_node *base;
};

// Splits a pointer into symbol + constant offset + base register + scaled
// index. Nodes are claimed unless only analysing.
int32_t match_address(isel_context *ctx, const ir_node *consumer, ir_node *pointer, gpu_instr *instr, bool analyse,
                      bool want_scale, bool want_base, address_parts *out)
{
    *out = {nullptr, 0, 1, 0, pointer, nullptr};
    // While analysing, each take succeeds without touching the node, so the same pointer can be
    // probed first and matched for real afterwards. It also means that an analysing call cannot
    // fail.
    auto take = [&](ir_node *n) { return analyse || claim(ctx, &n, consumer); };
    uint32_t space = ir_type_address_space(pointer->type);
    ir_node *n = pointer;
    if (n->opcode == IR_OP_ADDR_OF) {
        out->symbol = symbol_of(n);
        out->rest = nullptr;
        return take(n);
    }
    // Only a symbol on the left of the outermost ADD is split off; the rest is matched on.
    // ADD(ADDR_OF s, 16) gives symbol s, offset 16 and no index, provided 16 is in range for the
    // opcode.
    if (n->opcode == IR_OP_ADD && op(n, 0) && op(n, 0)->opcode == IR_OP_ADDR_OF) {
        out->symbol = symbol_of(op(n, 0));
        if (!take(n) || !take(op(n, 0)))
            return 0;
        n = op(n, 1);
    }
    if (n && n->opcode == IR_OP_CONSTANT && offset_fits(instr->opcode, (int64_t)ir_constant_element(n, 0))) {
        out->offset = (int64_t)ir_constant_element(n, 0);
        out->rest = nullptr;
        return take(n);
    }
    // Takes one constant, from the right operand. An offset outside the opcode's range is not
    // split in parts: the ADD stays in n and has to be computed in registers.
    if (n && n->opcode == IR_OP_ADD && op(n, 1) && op(n, 1)->opcode == IR_OP_CONSTANT &&
        offset_fits(instr->opcode, (int64_t)ir_constant_element(op(n, 1), 0))) {
        out->offset = (int64_t)ir_constant_element(op(n, 1), 0);
        if (!take(n) || !take(op(n, 1)))
            return 0;
        n = op(n, 0);
    }
    // A base register is split off only without a symbol: match_address_form_a then may need the
    // base slot for an implicit register, such as the program counter that goes with a constant
    // symbol.
    if (want_base && n && !out->symbol && (space == IR_SPACE_GLOBAL || space == IR_SPACE_CONSTANT) &&
        n->opcode == IR_OP_ADD && wide_address(n->type, space < 2)) {
        ir_node *index = nullptr, *base = nullptr;
        uint32_t s = 1;
        // The index is the operand whose scale can be folded, on either side; failing that a SEXT
        // on the left, and else the right operand. The scale found here only guides the choice and
        // is read again from the index below.
        if (want_scale && pow2_scale(op(n, 0), space < 2, &s)) {
            index = op(n, 0);
            base = op(n, 1);
        } else if (want_scale && pow2_scale(op(n, 1), space < 2, &s)) {
            index = op(n, 1);
            base = op(n, 0);
        } else if (op(n, 0) && op(n, 0)->opcode == IR_OP_SEXT) {
            index = op(n, 0);
            base = op(n, 1);
        } else {
            index = op(n, 1);
            base = op(n, 0);
        }
        if (!take(n))
            return 0;
        // The extension of the base can go because the caller sizes the base slot by the node left
        // here, so the narrower width stays visible there.
        if (base && base->opcode == IR_OP_ZEXT) {
            if (!take(base))
                return 0;
            base = op(base, 0);
        }
        out->base = base;
        n = index;
    }
    uint32_t s = 1;
    if (want_scale && n && pow2_scale(n, space < 2, &s)) {
        out->scale = s;
        ir_node *k = op(n, 1);
        if (!take(n) || !take(k))
            return 0;
        n = op(n, 0);
    }
    // Scale is peeled before extension, so ZEXT(i) << 2 becomes index i, scale 4, ext 2. A BITCAST
    // is looked through only if an extension to class 3 lies behind it; otherwise it stays as the
    // index value.
    ir_node *e = n && n->opcode == IR_OP_BITCAST ? op(n, 0) : n;
    if (e && (e->opcode == IR_OP_ZEXT || e->opcode == IR_OP_SEXT) && size_of(e) == 3) {
        out->ext = e->opcode == IR_OP_ZEXT ? 2 : 1;
        if ((e != n && !take(n)) || !take(e))
            return 0;
        n = op(e, 0);
    } else if (ir_type_size_class(pointer->type) == 2) {
        out->ext = 2;
    }
    out->rest = n;
    return 1;
}

// One slot carries the whole address, so no separate base register is asked for. If symbol and
// offset cover the pointer, used stays 0 and no register is read.
int32_t match_address_reg(isel_context *ctx, gpu_instr *instr, gpu_operand *o, ir_node *pointer, bool scale,
                          const ir_node *consumer)
{
    empty_slot(o, size_of(pointer));
    address_parts p;
    if (!match_address(ctx, consumer, pointer, instr, false, scale, false, &p))
        return 0;
    o->base_symbol = p.symbol;
    o->const_offset = (int32_t)p.offset;
    o->index_scale = (int32_t)p.scale;
    o->index_ext = p.ext;
    if (p.rest)
        read_register(o, p.rest, size_of(p.rest));
    return 1;
}

// `mode` becomes the slot's size class, whatever the size of the node that ends up in it. An ADD
// folds only as symbol plus in-range constant; any other sum is read from a register.
int32_t match_symbol_offset(isel_context *ctx, gpu_instr *instr, gpu_operand *o, ir_node *n, uint32_t mode,
                            const ir_node *consumer)
{
    empty_slot(o, mode);
    for (uint32_t step = 0; n && step < FOLD_STEPS; ++step) {
        bool through = (n->opcode == IR_OP_BITCAST || ir_op_is_conversion(n)) && op(n, 0) && is_intlike(n) &&
                       is_intlike(op(n, 0));
        if (!through)
            break;
        // The slot reads the conversion's source in its place: the
        // conversion is taken into this instruction, so that the source
        // gets a use of its own and a definition in a register (a mapped
        // uniform load read only through the conversion had none).
        ir_node *c = n;
        if (!claim(ctx, &c, consumer))
            return 0;
        n = op(c, 0);
    }
    if (!n)
        return 1;
    if (n->opcode == IR_OP_ADDR_OF) {
        o->base_symbol = symbol_of(n);
        return claim(ctx, &n, consumer);
    }
    if (n->opcode == IR_OP_CONSTANT && offset_fits(instr->opcode, (int64_t)ir_constant_element(n, 0))) {
        o->const_offset = (int32_t)ir_constant_element(n, 0);
        return claim(ctx, &n, consumer);
    }
    if (n->opcode == IR_OP_ADD && op(n, 0) && op(n, 0)->opcode == IR_OP_ADDR_OF && op(n, 1) &&
        op(n, 1)->opcode == IR_OP_CONSTANT && offset_fits(instr->opcode, (int64_t)ir_constant_element(op(n, 1), 0))) {
        ir_node *a = op(n, 0), *k = op(n, 1);
        o->base_symbol = symbol_of(a);
        o->const_offset = (int32_t)ir_constant_element(k, 0);
        return claim(ctx, &n, consumer) && claim(ctx, &a, consumer) && claim(ctx, &k, consumer);
    }
    read_register(o, n, mode);
    return 1;
}

// Estimates once per module whether constant data could outgrow the offset field; 0 means not yet
// computed, 1 no, 2 yes. It counts worst-case padding per symbol and 16 bytes per IR node. One
// symbol of 0x10000 bytes aligned to 16 and 5000 nodes give 65551 + 80000 = 145551, above 131072.
// Without constant symbols the answer is no. Later growth of the module is not seen.
bool constants_exceed_offset_range(ir_module *m)
{
    if (m->constant_range_answer == 0) {
        uint64_t sum = 0;
        for (ir_symbol *s = m->symbols[ir_symbol_list_index(IR_SPACE_CONSTANT)]; s; s = s->next)
            sum += s->size + s->alignment - 1;
        uint64_t nodes = 0;
        for (ir_function_list *l = m->functions; l; l = l->next)
            nodes += l->function->node_count;
        m->constant_range_answer = sum != 0 && (uint32_t)(sum + 16 * nodes) > 0x20000 ? 2 : 1;
    }
    return m->constant_range_answer == 2;
}

// Supplies the register that addresses in certain spaces are relative to. The slot is marked used
// but has no value, so no use is counted for it. In other spaces the slot stays empty.
void implicit_base(gpu_operand *o, uint32_t space, bool symbol)
{
    uint32_t reg = 0, component = 0;
    if (space == IR_SPACE_THREAD_LOCAL)
        reg = REG_THREAD_BASE;
    else if (space == IR_SPACE_WORKGROUP_LOCAL) {
        reg = REG_WORKGROUP_BASE;
        component = 1;
    } else if (space == IR_SPACE_CONSTANT && symbol)
        reg = REG_CALL_SOURCE;
    else
        return;
    o->used = 1;
    o->reg = (int32_t)reg;
    o->size = SIZE_64;
    swizzle_single(&o->swizzle, component);
}

// Fills two neighbouring slots: b holds the base, symbol, offset and scale, b + 1 the index
// register with its extension. The caller must count both as used.
int32_t match_address_form_a(isel_context *ctx, gpu_instr *instr, uint32_t b, ir_node *pointer,
                             const ir_node *consumer)
{
    gpu_operand *base = &instr->operands[b];
    gpu_operand *index = &instr->operands[b + 1];
    uint32_t psize = size_of(pointer);
    empty_slot(base, psize);
    empty_slot(index, psize);
    uint32_t space = ir_type_address_space(pointer->type);
    bool register_form = false;
    if (space == IR_SPACE_CONSTANT && constants_exceed_offset_range(ctx->module))
        register_form = true;
    // A probe that claims nothing looks for a symbol already placed too far out. Address 0x1fff0
    // plus offset 0x20 is 0x20010, beyond 0x1ffff, so the full pointer is then computed in a
    // register instead.
    if (space == IR_SPACE_THREAD_LOCAL || space == IR_SPACE_WORKGROUP_LOCAL) {
        address_parts probe;
        match_address(ctx, consumer, pointer, instr, true, true, true, &probe);
        if (probe.symbol && probe.symbol->address >= 0 && probe.symbol->address + probe.offset > 0x1ffff)
            register_form = true;
    }
    if (register_form) {
        read_register(index, pointer, psize);
        index->index_ext = psize == 2 ? 2 : 0;
        // A constant pointer read whole is already absolute (the loader
        // relocates it): no program counter is added to it.
        implicit_base(base, space, false);
        return fold_special_reg(ctx, index, consumer);
    }
    address_parts p;
    if (!match_address(ctx, consumer, pointer, instr, false, true, true, &p))
        return 0;
    base->base_symbol = p.symbol;
    base->const_offset = (int32_t)p.offset;
    base->index_scale = (int32_t)p.scale;
    if (p.rest) {
        read_register(index, p.rest, size_of(p.rest));
        index->index_ext = p.ext;
    }
    // An explicit base register takes priority over the implicit one. match_address yields a base
    // only for global or constant pointers without a symbol, cases in which implicit_base would
    // add nothing.
    if (p.base)
        read_register(base, p.base, size_of(p.base));
    else
        implicit_base(base, space, p.symbol != nullptr);
    return fold_special_reg(ctx, index, consumer);
}

// Slot 0 names the buffer and the other slot the offset into it. Each may become a symbol plus a
// constant, with a register read for what cannot be folded.
int32_t match_uniform_form(isel_context *ctx, gpu_instr *instr, uint32_t b, ir_node *n, const ir_node *consumer)
{
    gpu_operand *o = &instr->operands[b];
    if (b == 0) {
        empty_slot(o, size_of(n));
        if (n->opcode == IR_OP_BUFFER_OF) {
            o->base_symbol = symbol_of(n);
            return claim(ctx, &n, consumer);
        }
        if (n->opcode == IR_OP_ADD && op(n, 0) && op(n, 0)->opcode == IR_OP_BUFFER_OF && op(n, 1) &&
            op(n, 1)->opcode == IR_OP_CONSTANT) {
            ir_node *a = op(n, 0), *k = op(n, 1);
            o->base_symbol = symbol_of(a);
            o->const_offset = (int32_t)ir_constant_element_signed(k, 0);
            return claim(ctx, &n, consumer) && claim(ctx, &a, consumer) && claim(ctx, &k, consumer);
        }
        read_register(o, n, size_of(n));
        return 1;
    }
    empty_slot(o, size_of(n));
    if (n->opcode == IR_OP_OFFSET_OF) {
        o->base_symbol = symbol_of(n);
        return claim(ctx, &n, consumer);
    }
    if (n->opcode == IR_OP_ADD && op(n, 0) && op(n, 0)->opcode == IR_OP_OFFSET_OF) {
        ir_node *a = op(n, 0);
        o->base_symbol = symbol_of(a);
        if (!claim(ctx, &n, consumer) || !claim(ctx, &a, consumer))
            return 0;
        n = op(n, 1);
    }
    int32_t lo = 0, hi = 0;
    isel_offset_range(instr->opcode, &lo, &hi);
    if (n && n->opcode == IR_OP_CONSTANT) {
        // Read as signed so that a negative offset is compared as such. It is added to
        // const_offset, which empty_slot has set to 0, and a symbol split off above stays in the
        // slot beside it.
        int64_t k = ir_constant_element_signed(n, 0);
        if (k >= lo && k <= hi) {
            o->const_offset += (int32_t)k;
            return claim(ctx, &n, consumer);
        }
    }
    bool feature7 = hw_has_feature(ctx->hw_id, FEATURE_WIDE_UNIFORM_OFFSET) != 0;
    // Without the feature, a constant or scale is taken out of the offset only if the offset is a
    // pointer or of class 3. pow2_scale is called with flag false and repeats that width test, so
    // the feature alone does not allow a scale on a narrower offset.
    if (n && (feature7 || wide_address(n->type, false))) {
        if (n->opcode == IR_OP_ADD && op(n, 1) && op(n, 1)->opcode == IR_OP_CONSTANT) {
            int64_t k = ir_constant_element_signed(op(n, 1), 0);
            if (k >= lo && k <= hi) {
                ir_node *kk = op(n, 1);
                o->const_offset += (int32_t)k;
                if (!claim(ctx, &n, consumer) || !claim(ctx, &kk, consumer))
                    return 0;
                n = op(n, 0);
            }
        }
        uint32_t s = 1;
        if (n && pow2_scale(n, false, &s)) {
            ir_node *kk = op(n, 1);
            o->index_scale = (int32_t)s;
            if (!claim(ctx, &n, consumer) || !claim(ctx, &kk, consumer))
                return 0;
            n = op(n, 0);
        }
    }
    // The slot takes the size of the ZEXT's source, so the narrower register is read directly.
    // With the feature the extension stays a separate instruction.
    if (!feature7 && n && n->opcode == IR_OP_ZEXT && size_of(n) == 3) {
        if (!claim(ctx, &n, consumer))
            return 0;
        n = op(n, 0);
    }
    if (n)
        read_register(o, n, size_of(n));
    return 1;
}

bool is_dual_unit_mux(int32_t opcode)
{
    return opcode == 192 || opcode == 193 || opcode == 196 || opcode == 197;
}

bool format_has_sub_slot(const op_format &f)
{
    for (uint32_t u : f.slot_units)
        if (u)
            return true;
    return false;
}

// Builds a nested instruction that computes x and hands it to this slot through REG_FORWARD, with
// no register between them. `units` lists the units the slot accepts. If x cannot be computed
// there, a nested move of x is used instead.
int32_t match_sub_instruction(isel_context *ctx, uint32_t pattern, uint32_t units, gpu_instr *instr, uint32_t b,
                              ir_node *x, const ir_node *consumer)
{
    gpu_operand *slot = &instr->operands[b];
    gpu_instr *s = gpu_instr_new_empty(ctx->pool);
    if (!s)
        return 0;
    // With pattern 0 the nested instruction takes over the slot's lane map, which must be copied
    // before the slot's own map is rewritten. With other patterns it writes the lanes of x and
    // marks the rest unused.
    if (pattern == 0) {
        s->dest_lanes = slot->swizzle;
        swizzle_used_lanes_identity(&slot->swizzle, slot->swizzle);
    } else {
        ir_swizzle_identity(s->dest_lanes.lanes, lanes_of(x));
        for (uint32_t i = lanes_of(x); i < 16; ++i)
            s->dest_lanes.lanes[i] = SWIZZLE_UNUSED;
    }
    s->node = x;
    s->aux = ir_op_is_texture(x) ? x : nullptr;
    s->dest_reg = REG_FORWARD;
    s->op_size = s->dest_size = size_of(x);
    int32_t swap = 0;
    int32_t opcode = hw_opcode_for_node(x, &swap);
    // These two take no hardware opcode of their own here and can only be copied, so a negative
    // opcode is no failure for them.
    bool as_move = x->opcode == IR_OP_PHI || x->opcode == IR_OP_PREALLOCATED_DEF;
    op_format xf = {};
    if (!as_move) {
        if (opcode < 0)
            return 0;
        s->opcode = opcode;
        xf = op_format_of(opcode, s->op_size);
        // The units follow from the opcode, so it has to be set first. A node becomes a move if it
        // cannot run on the slot's units, is ordered, is a move or modifier already, or awaits a
        // destination. A format that has nested slots itself is moved too, which keeps nesting one
        // level deep.
        s->units = instr_unit_mask(s);
        as_move = !(s->units & units) || ir_op_is_folded_modifier(x->opcode) || node_is_move_like(x) ||
                  ir_node_is_ordered(x) || format_has_sub_slot(xf) || has_pending_dest(ctx, x);
    }
    bool split = false;
    if (as_move) {
        s->opcode = (int32_t)isel_move_opcode(x);
        // x keeps its own instruction, so the move needs a node of its own. Format 0 folds
        // nothing: the move reads x as it stands, and the call counts that use.
        ir_node *copy = cg_copy_ir_node(ctx->pool, IR_OP_SCHEDULER_SPLIT, x, x->block);
        if (!copy)
            return 0;
        s->node = copy;
        xf = op_format_of(s->opcode, s->op_size);
        s->word_kind = xf.word_kind;
        uint32_t used = 0;
        if (!isel_match_operand(ctx, 0, 3, 0, s, xf.first_slot, &used, x, s->dest_lanes, consumer, 0))
            return 0;
        split = true;
    } else {
        ir_node *claimed = x;
        // Here x is computed only inside the slot, so it is claimed for the outer consumer before
        // its operands are matched. Without vector units among those allowed, the operand matching
        // is limited to scalar forms.
        if (!claim(ctx, &claimed, consumer))
            return 0;
        s->node = claimed;
        s->word_kind = xf.word_kind;
        bool scalar_only = !(units & (UNIT_V0 | UNIT_V1));
        if (!isel_select_operands(ctx, s, claimed, !node_is_move_like(claimed), swap, &xf, scalar_only))
            return 0;
    }
    // Keeps the units both sides allow; if none are left, the slot's units decide.
    s->units = instr_unit_mask(s) & units;
    if (!s->units)
        s->units = units;
    slot->sub_instr = s;
    slot->value = nullptr;
    slot->reg = REG_FORWARD;
    // Remembers which slot of the instruction holds the inserted move. The slot is stored plus 1,
    // so slot 0 does not look like a null pointer.
    if (split && is_dual_unit_mux(instr->opcode) &&
        !ptr_map_insert(&ctx->split_moves, instr, (void *)(uintptr_t)(b + 1)))
        return 0;
    return 1;
}

} // namespace

// The limits depend on the opcode alone: signed 18 bits, unsigned 16 bits, signed 9 bits, or any
// 32-bit value. The branches are tried in order, so the explicit ranges win over the low-bit
// tests.
void isel_offset_range(int32_t opcode, int32_t *min, int32_t *max)
{
    // Bits above the ninth are ignored, and for some opcodes bit 6 too. 916 & 0x1FF is 404, and
    // 468 without bit 6 is 404 as well, so both get -256 to 255.
    uint32_t low9 = (uint32_t)opcode & 0x1FF;
    uint32_t low9_no6 = low9 & ~0x40u;
    if ((opcode >= 384 && opcode <= 394) || (opcode >= 448 && opcode <= 450) || opcode == 4488 || opcode == 4544) {
        *min = -131072;
        *max = 131071;
    } else if (opcode >= 416 && opcode <= 432) {
        *min = 0;
        *max = 65535;
    } else if ((opcode >= 412 && opcode <= 415) || low9 == 404 || low9 == 406 || low9 == 407 || low9 == 408 ||
               low9 == 410 || low9 == 411 || low9_no6 == 404 || low9_no6 == 406 || low9_no6 == 407) {
        *min = -256;
        *max = 255;
    } else {
        *min = INT32_MIN;
        *max = INT32_MAX;
    }
}

// Must run before folding, as the walks compose lane maps onto what is set here. The size comes
// from the operand unless the opcode forces SIZE_32.
void isel_init_operand(gpu_instr *instr, uint32_t slot, ir_node *node, uint32_t pattern, swizzle_mask caller,
                       uint32_t size_class)
{
    gpu_operand *o = &instr->operands[slot];
    o->used = 1;
    o->value = node;
    o->reg = REG_NONE;
    o->modifier = MOD_PLAIN;
    bool forced = ((instr->opcode == 488 || instr->opcode == 490) && slot != 4) || instr->opcode == 4280 ||
                  instr->opcode == 4282;
    o->size = (int32_t)(forced ? SIZE_32 : size_class);
    int32_t lo = 0, hi = 0;
    isel_offset_range(instr->opcode, &lo, &hi);
    o->const_min = lo;
    o->const_max = hi;
    uint32_t c = node ? lanes_of(node) : 16;
    // Keeps c - 1 from wrapping round to a huge unsigned number.
    if (c == 0)
        c = 1;
    swizzle_fill_unused(&o->swizzle);
    // Lanes past the end repeat the last one: a single value is read as lane 0 everywhere, and for
    // three lanes a request for lane 7 reads lane 2.
    auto clamp = [&](uint32_t i) { return (uint8_t)(i < c - 1 ? i : c - 1); };
    // Two groups of three, with lanes 3 and 7 left unused.
    static const uint8_t PATTERN2[] = {0, 1, 2, 4, 5, 6};
    switch (pattern) {
    case 0:
        for (uint32_t i = 0; i < 16; ++i)
            if (caller.lanes[i] != SWIZZLE_UNUSED)
                o->swizzle.lanes[i] = clamp(caller.lanes[i]);
        break;
    case 1:
        o->swizzle.lanes[0] = 0;
        break;
    case 2:
        for (uint8_t i : PATTERN2)
            o->swizzle.lanes[i] = clamp(i);
        break;
    // Here lanes beyond the value's own count stay unused and are not clamped to its last lane.
    case 3:
        for (uint32_t i = 0; i < c && i < 16; ++i)
            o->swizzle.lanes[i] = (uint8_t)i;
        break;
    case 4:
    case 5:
    case 6:
    case 7: {
        uint32_t n = pattern == 4 ? 2 : pattern == 5 ? 3 : pattern == 6 ? 4 : 8;
        for (uint32_t i = 0; i < n; ++i)
            o->swizzle.lanes[i] = clamp(i);
        break;
    }
    default:
        for (uint32_t i = 0; i < 16; ++i)
            o->swizzle.lanes[i] = clamp(i);
        break;
    }
}

// Fills slot b, and for some formats b + 1, from IR operand x; slots_used tells the caller how far
// to advance. `format` selects the folding rules. On a return of 0 nodes may already have been
// claimed, and nothing here gives them back.
int32_t isel_match_operand(isel_context *ctx, uint32_t format, uint32_t pattern, uint32_t units, gpu_instr *instr,
                           uint32_t b, uint32_t *slots_used, ir_node *x, swizzle_mask caller, const ir_node *consumer,
                           int32_t scalar_only)
{
    if (b >= 6 || !x)
        return 0;
    isel_init_operand(instr, b, x, pattern, caller, size_of(x));
    *slots_used = 1;
    gpu_operand *o = &instr->operands[b];
    int32_t vector_only = !(instr->units & UNIT_SCALAR_MASK);
    const_block *block = &ctx->scratch_consts;
    bool doubled = false;
    int32_t ok = 1;
    // The nested instruction has counted its own uses, so this path returns before the counting
    // below. On failure the pointer is cleared, leaving no half-built instruction in the slot.
    if (units) {
        ok = match_sub_instruction(ctx, pattern, units, instr, b, x, consumer);
        if (!ok)
            o->sub_instr = nullptr;
        return ok;
    }
    switch (format) {
    case 1:
        ok = fold_source(ctx, instr, o, true, consumer);
        break;
    case 11:
        ok = fold_int_source(ctx, instr, o, b, vector_only, scalar_only, block, consumer, &doubled);
        break;
    case 17:
        if (b == 0) {
            ok = match_address_form_a(ctx, instr, b, x, consumer);
            *slots_used = 2;
        } else {
            ok = fold_source(ctx, instr, o, true, consumer);
        }
        break;
    case 33:
        if (b == 0)
            o->size = (int32_t)size_of(x);
        else
            ok = fold_source(ctx, instr, o, instr->opcode != 356, consumer);
        break;
    // Each slot has its own rules: 0 and 1 take a symbol or offset, 2 a scalar source, and the
    // higher ones often a constant kept aside in const_node and not in a register.
    case 65:
        if (b <= 1) {
            ok = match_symbol_offset(ctx, instr, o, x, 1, consumer);
        } else if (b == 2) {
            ok = fold_scalar_source(ctx, o, consumer);
        } else if (b == 3 && instr->opcode == OP_GRDESC_DER) {
            ok = fold_scalar_source(ctx, o, consumer);
        } else if (b == 5 && instr->opcode == OP_TEX_MOV_TEX) {
            ok = skip_bitcast(ctx, o, consumer);
        } else {
            o->modifier = MOD_PLAIN;
            bool g = b == 4 && (instr->opcode == 0x0CAFE004 || instr->opcode == 0x0CAFE005 ||
                                instr->opcode == OP_TEX_MOV_TEX);
            // A constant that awaits a destination register is read from there and not folded,
            // unless it is the node being selected.
            bool own = !has_pending_dest(ctx, x) || x == consumer;
            if (own && x->opcode == IR_OP_CONSTANT) {
                bool big = false;
                for (uint32_t i = 0; i < 3 && i < lanes_of(x); ++i)
                    big = big || ir_constant_element(x, i) > 15;
                // For these opcodes slot 4 takes a constant directly only if its first three lanes
                // are at most 15. {0, 15, 3} goes to const_node, while {0, 16, 0} is read as a
                // scalar source.
                if (g && big) {
                    ok = fold_scalar_source(ctx, o, consumer);
                } else {
                    ir_node *k = x;
                    ok = claim(ctx, &k, consumer);
                    o->const_node = k;
                    o->used = 0;
                    o->value = nullptr;
                }
            } else if (g) {
                ok = fold_scalar_source(ctx, o, consumer);
            } else {
                ok = skip_bitcast(ctx, o, consumer);
            }
        }
        break;
    // With bit 13 set in the opcode, slot 1 may not fold a scale, and format 257 advances by one
    // slot where it would otherwise advance by two.
    case 129:
    case 257:
        if (b <= 1) {
            bool bit13 = (instr->opcode & 0x2000) != 0;
            ok = match_address_reg(ctx, instr, o, x, !(b == 1 && bit13), consumer);
            if (format == 257 && !bit13)
                *slots_used = 2;
        } else {
            ok = fold_source(ctx, instr, o, true, consumer);
        }
        break;
    case 513:
        if (b <= 1)
            ok = match_uniform_form(ctx, instr, b, x, consumer);
        break;
    case 1025:
        if (b == 0) {
            ok = match_symbol_offset(ctx, instr, o, x, 2, consumer);
        } else {
            o->size = (int32_t)size_of(x);
            ok = fold_source(ctx, instr, o, true, consumer);
        }
        break;
    case 2055:
        ok = fold_float_source(ctx, instr, o, b, vector_only, block, consumer);
        break;
    case 16385:
        if (b == 0) {
            o->size = (int32_t)size_of(x);
            ok = fold_source(ctx, instr, o, true, consumer);
        } else {
            ok = fold_int_source(ctx, instr, o, b, vector_only, scalar_only, block, consumer, &doubled);
        }
        break;
    case 32779:
    case 65547:
        // In format 32779 slots above 2 take no direct constant, apart from slot 3 when slot4_used
        // is set.
        if (format == 32779 && b > 2 && !(b == 3 && ctx->slot4_used)) {
            ok = fold_source(ctx, instr, o, true, consumer);
        } else if (x->opcode == IR_OP_CONSTANT) {
            o->const_node = x;
            o->value = nullptr;
            o->reg = REG_NONE;
        } else {
            ok = fold_source(ctx, instr, o, true, consumer);
        }
        break;
    case 0x20001:
        ok = match_address_reg(ctx, instr, o, x, b == 0, consumer);
        break;
    case 2:
    case 4:
    case 2048:
    case 4096:
    case 8192:
        return 0;
    default:
        break;
    }
    if (!ok)
        return 0;
    // Uses are counted after folding, so the count falls on the nodes still read from registers.
    // Folded slots have no value and are passed over.
    for (uint32_t k = b; k < b + *slots_used && k < 6; ++k) {
        gpu_operand &slot = instr->operands[k];
        if (slot.used && slot.value && !isel_count_use(ctx, slot.value))
            return 0;
    }
    // Puts the doubled addend in operand 0. operand_ranges is keyed by the address of the operand,
    // so its entries must move with the contents; both are looked up before either is removed, or
    // one would overwrite the other.
    if (doubled && b == 1) {
        gpu_operand t = instr->operands[0];
        instr->operands[0] = instr->operands[1];
        instr->operands[1] = t;
        if (ctx->rmu) {
            void *r0 = nullptr, *r1 = nullptr;
            bool h0 = ptr_map_find(&ctx->rmu->operand_ranges, &instr->operands[1], &r0);
            bool h1 = ptr_map_find(&ctx->rmu->operand_ranges, &instr->operands[0], &r1);
            ptr_map_remove(&ctx->rmu->operand_ranges, &instr->operands[0]);
            ptr_map_remove(&ctx->rmu->operand_ranges, &instr->operands[1]);
            if ((h0 && !ptr_map_insert(&ctx->rmu->operand_ranges, &instr->operands[0], r0)) ||
                (h1 && !ptr_map_insert(&ctx->rmu->operand_ranges, &instr->operands[1], r1)))
                return 0;
        }
    }
    return 1;
}

static int32_t select_operands_body(isel_context *ctx, gpu_instr *instr, ir_node *node, int32_t match_operands,
                                    int32_t swap, const op_format *f, int32_t scalar_only)
{
    // Copied before dest_lanes may be rewritten below, because operands with lane pattern 0 need
    // the lanes as originally requested.
    swizzle_mask caller = instr->dest_lanes;
    if (!(f->dest_caps & 0x2000))
        swizzle_used_lanes_identity(&instr->dest_lanes, instr->dest_lanes);
    // Replaces bits 1 to 16 of the node's flags with 0x1E and keeps bit 0 and those above 16.
    if (hw_has_issue(ctx->hw_id, ISSUE_GRDESC_FLAGS) && (instr->opcode == OP_GRDESC || instr->opcode == OP_GRDESC_DER))
        node->flags = (node->flags & ~0x1FFFEu) | (0x1Eu << 1);
    if (ir_op_is_texture(node))
        instr->dest_mods |= node->payload.u32[IR_TEX_CLAMP] & 3;
    instr->units = instr_unit_mask(instr);
    if (instr->opcode == OP_KILL) {
        if (!isel_kill_condition(ctx, instr, node))
            return 0;
    } else if (match_operands) {
        uint32_t slot = f->first_slot;
        uint32_t count = ir_node_operand_count(node);
        ctx->slot4_used = f->format == 32779 && count == 4;
        for (uint32_t i = 0; i < count; ++i) {
            // The exchange applies to nodes of exactly two operands: operand 1 then goes to the
            // first slot and operand 0 to the next.
            uint32_t k = swap && count == 2 ? 1 - i : i;
            ir_node *x = ir_node_operand(node, k);
            // An absent operand still takes up its slot, so the later ones keep their positions.
            if (!x) {
                ++slot;
                continue;
            }
            // With four operands in format 32779 the one due for slot 3 goes to slot 4. Starting
            // at slot 0, the operands land in slots 0, 1, 2 and 4.
            uint32_t target = f->format == 32779 && slot == 3 && count == 4 ? 4 : slot;
            if (target >= 6)
                return 0;
            uint32_t used = 0;
            if (!isel_match_operand(ctx, f->format, f->lane_pattern[target], f->slot_units[target], instr, target,
                                    &used, x, caller, node, scalar_only))
                return 0;
            slot += used;
        }
    } else {
        // The node is its own operand here, as for a move. Consumer and operand are then the same
        // node, so claim accepts it without claiming again.
        uint32_t used = 0;
        if (f->first_slot >= 6 ||
            !isel_match_operand(ctx, f->format, f->lane_pattern[0], f->slot_units[0], instr, f->first_slot, &used,
                                node, caller, node, scalar_only))
            return 0;
    }
    // On hardware with this issue the read is turned into another load/store opcode with two extra
    // constants, in slots 1 and 2, after slot 0 has been matched as usual.
    if (hw_has_issue(ctx->hw_id, ISSUE_WORK_ITEM_CONSTANTS) && instr->word_kind == WORD_KIND_LS &&
        instr->opcode == OP_WORK_ITEM_READ) {
        uint32_t values[2] = {644744, 0};
        instr->opcode = OP_WORK_ITEM_READ_LS;
        swizzle_mask lane0;
        swizzle_single(&lane0, 0);
        for (uint32_t k = 0; k < 2; ++k) {
            ir_node *cst = ir_new_constant_u32(ctx->module->context, node->block, IR_TYPE_INT32, 1, &values[k]);
            node_annot *a = cst ? node_annot_attach(ctx->pool, cst) : nullptr;
            if (!a)
                return 0;
            // A node created during selection has no annotation, so one is filled in by hand; its
            // single user is the slot matched just below.
            a->flags = (uint16_t)(ANNOT_INITIALISED | (2u << 1));
            a->users_total = a->users_left = 1;
            uint32_t used = 0;
            if (!isel_match_operand(ctx, 16385, 1, 0, instr, 1 + k, &used, cst, lane0, node, scalar_only))
                return 0;
        }
    }
    // The first unit mask was taken before any slot was filled. Now that the operands are known it
    // is worked out again for 16-bit scalar candidates.
    if ((instr->units & UNIT_SCALAR_MASK) && instr->op_size == SIZE_16)
        instr->units = instr_unit_mask(instr);
    return 1;
}

int32_t isel_select_operands(isel_context *ctx, gpu_instr *instr, ir_node *node, int32_t match_operands,
                             int32_t swap, const op_format *f, int32_t scalar_only)
{
    // Nested instructions come back through here while the outer one is still being matched. Only
    // the outermost call may clear the constant block, or the outer selection would lose it
    // midway.
    if (ctx->operand_depth == 0)
        memset(&ctx->scratch_consts, 0, sizeof ctx->scratch_consts);
    ++ctx->operand_depth;
    // The work sits in a separate function so that its many early returns still pass the
    // decrement. A depth left above 0 would stop later calls from clearing the block.
    int32_t ok = select_operands_body(ctx, instr, node, match_operands, swap, f, scalar_only);
    --ctx->operand_depth;
    return ok;
}

// For a node that is neither a constant nor address-like it returns 0 with `out` zeroed.
int32_t cg_read_constant(const ir_node *node, cg_constant *out)
{
    return read_constant(node, out);
}
