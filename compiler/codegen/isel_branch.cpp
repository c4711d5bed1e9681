// Branch conditions: a tree of scalar boolean logic over at most four
// distinct leaves folds into one 16-bit truth table; only the leaves are
// computed, each by a sub-instruction in its input's unit.
#include <cstring>

#include "codegen/cg_ir.h"
#include "codegen/isel.h"
#include "ir/ir.h"
#include "ir/ir_opcode.h"
#include "ir/ir_type.h"

namespace {

// Bit k of a truth table holds the result when leaf i has the value of bit i of k, so pattern i is
// the table of leaf i alone. Combining patterns with bitwise operators gives the table of the
// expression: leaf 0 AND leaf 1 is 0xAAAA & 0xCCCC = 0x8888.
const uint16_t LEAF_PATTERN[ISEL_LEAVES] = {0xAAAA, 0xCCCC, 0xF0F0, 0xFF00};
// Indexed by leaf slot. isel_leaf_slot keeps wide or multi-lane leaves out of slots 0 and 1, the
// two S units, so this order and its starting slot must change together.
const uint32_t INPUT_UNITS[ISEL_LEAVES] = {UNIT_S1, UNIT_S0, UNIT_V0, UNIT_V1};
const uint32_t SUB_KIND_BRANCH = 1;
const uint32_t FUNCTION_DISCARDS = 2;

bool is_any_all_compare(uint32_t op)
{
    return op == IR_OP_BCMP_ALL || op == IR_OP_BCMP_ANY || op == IR_OP_FCMP_ALL || op == IR_OP_FCMP_ANY ||
           op == IR_OP_ICMP_ALL || op == IR_OP_ICMP_ANY;
}

// Computes the table of the tree under n recursively, claiming the inner nodes on the way down.
// counts[i] gathers how often leaf i is reached. Returns 0 on a failed claim or when a path ends
// without meeting a leaf.
int32_t eval_truth(isel_context *ctx, ir_node *n, uint16_t *truth, ir_node *const leaves[ISEL_LEAVES],
                   uint32_t counts[ISEL_LEAVES], uint32_t depth)
{
    // Leaves are tested first, so a logic node that stayed a leaf for want of slots is read as an
    // input and is neither claimed nor opened.
    for (uint32_t i = 0; i < ISEL_LEAVES; ++i)
        if (leaves[i] == n) {
            *truth = LEAF_PATTERN[i];
            counts[i] += 1;
            return 1;
        }
    // Only nodes that isel_skip_transparent or the expansion passed lie
    // between the root and the leaves; a deeper walk means a malformed tree.
    if (depth > 64 || ir_node_operand_count(n) == 0)
        return 0;
    // The claim may swap in a private clone, so the operands are read through claimed while n
    // keeps naming the original.
    ir_node *claimed = n;
    if (!isel_claim(ctx, &claimed))
        return 0;
    uint16_t f = 0, e = 0;
    if (!eval_truth(ctx, ir_node_operand(claimed, 0), &f, leaves, counts, depth + 1))
        return 0;
    // A node the walk merely passes through has the table of its first operand.
    if (!op_is_lut_logic(n)) {
        *truth = f;
        return 1;
    }
    if (!eval_truth(ctx, ir_node_operand(claimed, 1), &e, leaves, counts, depth + 1))
        return 0;
    // The operators work on promoted ints, so the casts drop the high bits that ~ sets. ANDN of
    // leaves 0 and 1 gives 0xAAAA & 0x3333 = 0x2222. Only XOR is left for the default.
    switch (n->opcode) {
    case IR_OP_AND: *truth = (uint16_t)(f & e); break;
    case IR_OP_ANDN: *truth = (uint16_t)(f & ~e); break;
    case IR_OP_NAND: *truth = (uint16_t)~(f & e); break;
    case IR_OP_NOR: *truth = (uint16_t)~(f | e); break;
    case IR_OP_OR: *truth = (uint16_t)(f | e); break;
    case IR_OP_ORN: *truth = (uint16_t)(f | ~e); break;
    case IR_OP_XNOR: *truth = (uint16_t)~(f ^ e); break;
    default: *truth = (uint16_t)(f ^ e); break;
    }
    return 1;
}

} // namespace

// Accepts single-lane boolean logic with exactly one user; a shared node is refused and so remains
// a leaf.
int32_t op_is_lut_logic(const ir_node *node)
{
    if (ir_type_kind(node->type) != IR_KIND_BOOL || ir_type_lanes(node->type) != 1 || ir_node_user_count(node) != 1)
        return 0;
    switch (node->opcode) {
    case IR_OP_AND:
    case IR_OP_ANDN:
    case IR_OP_NAND:
    case IR_OP_NOR:
    case IR_OP_OR:
    case IR_OP_ORN:
    case IR_OP_XNOR:
    case IR_OP_XOR:
        return 1;
    default:
        return 0;
    }
}

// Looks through nodes that don't change the tested value. A node with several users stops the
// walk, though it may itself be the result; null comes back as null.
ir_node *isel_skip_transparent(ir_node *n)
{
    // Each step moves to an operand, so the walk is as long as the chain.
    while (n && ir_node_user_count(n) == 1) {
        if (n->opcode == IR_OP_BTRUNC) {
            ir_node *op = ir_node_operand(n, 0);
            if (!op || ir_type_size_class(op->type) > 2)
                return n;
            n = op;
            continue;
        }
        if (n->opcode == IR_OP_SWIZZLE) {
            ir_node *op = ir_node_operand(n, 0);
            // Inputs are matched on lane 0, so a swizzle whose first lane is 0 can be dropped.
            // Over an any/all compare it is dropped whichever lane it picks.
            if (op && (n->payload.lanes[0] == 0 || is_any_all_compare(op->opcode)))
                return op;
            return n;
        }
        return n;
    }
    return n;
}

// Returns the slot n already holds, else the first free one it may use, else ISEL_LEAVES. It only
// chooses; the caller stores n.
uint32_t isel_leaf_slot(const ir_node *n, ir_node *const leaves[ISEL_LEAVES])
{
    uint32_t size = ir_type_size_class(n->type);
    uint32_t first = ir_type_lanes(n->type) == 1 && (size == 1 || size == 2) ? 0 : 2;
    for (uint32_t i = first; i < ISEL_LEAVES; ++i)
        if (leaves[i] == n)
            return i;
    // Runs only after the whole search for n, so a repeated leaf shares its slot instead of taking
    // a second one.
    for (uint32_t i = first; i < ISEL_LEAVES; ++i)
        if (!leaves[i])
            return i;
    return ISEL_LEAVES;
}

// Fills leaves and truth for isel_branch_inputs. With narrow scalars, (a & b) | (c ^ d) first
// becomes the leaves a & b and c ^ d, then a, c, b, d in slots 0 to 3. The table is (0xAAAA &
// 0xF0F0) | (0xCCCC ^ 0xFF00) = 0xB3EC.
int32_t isel_truth_table(isel_context *ctx, ir_node *condition, uint16_t *truth, ir_node *leaves[ISEL_LEAVES])
{
    ir_node *n = isel_skip_transparent(condition);
    uint32_t slot = isel_leaf_slot(n, leaves);
    if (slot < ISEL_LEAVES)
        leaves[slot] = n;
    if (slot < ISEL_LEAVES && op_is_lut_logic(n)) {
        uint32_t frozen = 0;
        bool expanded = true;
        // Every round either expands a slot or freezes one: at most a few
        // rounds over four slots.
        for (uint32_t round = 0; expanded && round < 16; ++round) {
            expanded = false;
            uint32_t filled = 0;
            for (uint32_t i = 0; i < ISEL_LEAVES; ++i) {
                ir_node *node = leaves[i];
                // Slots filled in this round wait for the next one, so operands just placed are
                // not opened ahead of logic nodes already there.
                if (!node || !op_is_lut_logic(node) || (frozen & (1u << i)) || (filled & (1u << i)))
                    continue;
                ir_node *saved[ISEL_LEAVES];
                memcpy(saved, leaves, sizeof saved);
                ir_node *x = isel_skip_transparent(ir_node_operand(node, 0));
                ir_node *y = isel_skip_transparent(ir_node_operand(node, 1));
                // Freeing the node's own slot lets one operand take it, so an expansion needs at
                // most one further slot.
                leaves[i] = nullptr;
                uint32_t sx = x ? isel_leaf_slot(x, leaves) : ISEL_LEAVES;
                if (sx < ISEL_LEAVES)
                    leaves[sx] = x;
                // Searched after x is stored, so that y finds the same slot when both operands are
                // one node.
                uint32_t sy = sx < ISEL_LEAVES && y ? isel_leaf_slot(y, leaves) : ISEL_LEAVES;
                if (sy < ISEL_LEAVES)
                    leaves[sy] = y;
                if (sx < ISEL_LEAVES && sy < ISEL_LEAVES) {
                    filled |= (1u << sx) | (1u << sy);
                    expanded = true;
                } else {
                    // Undoes a half-made expansion: the node returns to its slot and is frozen
                    // there as a computed input.
                    memcpy(leaves, saved, sizeof saved);
                    frozen |= 1u << i;
                }
            }
        }
    }
    uint32_t counts[ISEL_LEAVES] = {0, 0, 0, 0};
    // Starts from condition, not the skipped-to node, so that the transparent nodes above the root
    // are claimed too.
    if (!eval_truth(ctx, condition, truth, leaves, counts, 0))
        return 0;
    // A leaf reached several times is matched as an operand just once. Its pending count drops by
    // the surplus, 2 for a leaf reached three times, and the walker is then told of the fall.
    for (uint32_t i = 0; i < ISEL_LEAVES; ++i)
        if (leaves[i] && counts[i] >= 2) {
            node_annot *a = node_annot_of(leaves[i]);
            if (a)
                a->pending -= (int32_t)(counts[i] - 1);
            if (!isel_walker_note_pending_fall(ctx, leaves[i]))
                return 0;
        }
    return 1;
}

int32_t isel_branch_inputs(isel_context *ctx, gpu_instr *instr, ir_node *leaves[ISEL_LEAVES])
{
    swizzle_mask lane0;
    swizzle_single(&lane0, 0);
    // The inputs share one word and so one constant block: each leaf's
    // selection packs into the same trial block instead of starting its own,
    // so constants that would overflow the word stay in registers.
    memset(&ctx->scratch_consts, 0, sizeof ctx->scratch_consts);
    ++ctx->operand_depth;
    // Operand i is placed in the unit of input i, which the truth table
    // reads: a leaf keeps its own operand slot even when one before it is
    // empty.
    int32_t ok = 1;
    for (uint32_t i = 0; i < ISEL_LEAVES && ok; ++i) {
        if (!leaves[i])
            continue;
        uint32_t used = 0;
        ok = isel_match_operand(ctx, 0, 1, INPUT_UNITS[i], instr, i, &used, leaves[i], lane0, nullptr, 0);
    }
    // Reached on failure as well, so the depth is always balanced.
    --ctx->operand_depth;
    if (!ok)
        return 0;
    instr->units = instr_unit_mask(instr);
    return 1;
}

// truth and leaves must come from the same isel_truth_table call, since the table's bits follow
// the slot order. Returns null if allocation or the matching of an input fails.
gpu_instr *isel_new_branch(isel_context *ctx, int32_t opcode, uint16_t truth, ir_node *leaves[ISEL_LEAVES],
                           ir_block *target)
{
    gpu_instr *b = gpu_instr_new_empty(ctx->pool);
    if (!b)
        return nullptr;
    b->opcode = opcode;
    b->op_size = SIZE_32;
    b->dest_size = SIZE_32;
    b->word_kind = WORD_KIND_ARITH;
    b->target_block = target;
    b->branch_truth = truth;
    b->sub_kind = SUB_KIND_BRANCH;
    return isel_branch_inputs(ctx, b, leaves) ? b : nullptr;
}

// Operand 0 of node is the condition; constants in operands 1 and 2 go into kill_args[0] and [1],
// cut to 32 bits.
int32_t isel_kill_condition(isel_context *ctx, gpu_instr *instr, ir_node *node)
{
    instr->sub_kind = SUB_KIND_BRANCH;
    ctx->function->flag_byte |= FUNCTION_DISCARDS;
    for (uint32_t k = 1; k <= 2 && k < ir_node_operand_count(node); ++k) {
        ir_node *arg = ir_node_operand(node, k);
        if (!arg)
            continue;
        if (arg->opcode == IR_OP_CONSTANT)
            instr->kill_args[k - 1] = (uint32_t)ir_constant_element(arg, 0);
        if (!isel_claim(ctx, &arg))
            return 0;
    }
    ir_node *leaves[ISEL_LEAVES] = {nullptr, nullptr, nullptr, nullptr};
    ir_node *condition = ir_node_operand_count(node) ? ir_node_operand(node, 0) : nullptr;
    // With no condition, or a constant true one, the table is true for every input combination and
    // no inputs are matched.
    if (!condition || (condition->opcode == IR_OP_CONSTANT && ir_constant_all_truth(condition, 1))) {
        instr->branch_truth = 0xFFFF;
        return 1;
    }
    uint32_t lanes = ir_type_lanes(condition->type);
    // A condition of 8 or 16 lanes skips the folding: it becomes input 3 as a whole, under a table
    // that is constantly true.
    if (lanes == 8 || lanes == 16) {
        leaves[3] = condition;
        instr->branch_truth = 0xFFFF;
    } else {
        uint16_t truth = 0;
        if (!isel_truth_table(ctx, condition, &truth, leaves))
            return 0;
        instr->branch_truth = truth;
    }
    return isel_branch_inputs(ctx, instr, leaves);
}
