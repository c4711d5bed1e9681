/*
 * Checks the structural rules of an IR function and returns the first broken one as text, or an
 * empty string when they all hold. The function check first recomputes dominators, because its
 * reachability and dominance tests read them. It then walks the blocks, testing each one's
 * terminator and edges, then its node list, where type rules come last for each node. The module
 * check repeats this per function, while the symbol address check is a separate pass that the
 * other two do not run.
 */
#include "ir_verify.h"

#include <set>
#include <sstream>

#include "ir/ir.h"

namespace vornoc_test {

namespace {

// Builds the prefix of a node's message. It reads the node's block, so that link must be set; an
// opcode without a name prints as "?" because a null string must not be streamed.
std::string where(const ir_node *n)
{
    std::ostringstream s;
    s << "node %" << ir_node_id(n) << " (" << (ir_opcode_name(n->opcode) ? ir_opcode_name(n->opcode) : "?")
      << ") in bb" << n->block->vertex.id << ": ";
    return s.str();
}

// Within one block the position decides, and strictly: a value at 3 serves a user at 4 but not one
// at 3, so a node cannot use itself. A PHI counts as defined ahead of the whole block. Across
// blocks the answer needs current dominators.
int32_t defined_before(const ir_node *value, const ir_node *user)
{
    if (value->block == user->block)
        return value->opcode == IR_OP_PHI || value->position < user->position;
    return ir_block_dominates(value->block, user->block);
}

// Returns the first type rule the node breaks; an opcode without a rule here passes. Operands are
// read by index.
std::string check_types(const ir_node *n)
{
    uint32_t op = n->opcode;
    uint32_t count = ir_node_operand_count(n);
    // Address arithmetic: a pointer plus an integer offset of its size.
    if (op == IR_OP_ADD && count == 2 && ir_type_kind(n->type) == IR_KIND_POINTER) {
        const ir_node *a = ir_node_operand(n, 0), *b = ir_node_operand(n, 1);
        // The operand that does not have the result's type is the offset. When both have it, the
        // second is taken and the next test accepts it; when neither has it, there is no base
        // pointer and the result is null.
        const ir_node *offset = a->type == n->type ? b : b->type == n->type ? a : nullptr;
        // The offset may also carry the pointer's own type, as the lowering
        // builds it.
        if (!offset || (offset->type != n->type && ir_type_kind(offset->type) != IR_KIND_INT))
            return "address arithmetic without one pointer and one integer";
    } else if (ir_op_is_basic_arith(op) || op == IR_OP_AND || op == IR_OP_OR || op == IR_OP_XOR) {
        for (uint32_t i = 0; i < count; ++i)
            if (ir_node_operand(n, i)->type != n->type)
                return "operand type differs from the result type";
    }
    // Reductions over two vectors: the operands agree, and their scalar is
    // the result's.
    if (op == IR_OP_DOT || op == IR_OP_DISTANCE || op == IR_OP_DISTANCE_FAST) {
        // The result is narrower than its operands, so whole types cannot be compared: a four-lane
        // float operand fits a one-lane float result because kind and size class agree.
        for (uint32_t i = 0; i < count; ++i) {
            const ir_node *a = ir_node_operand(n, i);
            if (a->type != ir_node_operand(n, 0)->type || ir_type_kind(a->type) != ir_type_kind(n->type) ||
                ir_type_size_class(a->type) != ir_type_size_class(n->type))
                return "operand type differs from the result type";
        }
    }
    if (ir_op_is_comparison(op) && count == 2) {
        const ir_node *a = ir_node_operand(n, 0), *b = ir_node_operand(n, 1);
        if (a->type != b->type)
            return "comparison operands of different types";
        // Comparing two four-lane vectors must give a four-lane bool, one answer per lane.
        if (ir_type_kind(n->type) != IR_KIND_BOOL || ir_type_lanes(n->type) != ir_type_lanes(a->type))
            return "comparison result is not a bool of the operands' lanes";
    }
    if ((op == IR_OP_LOAD || op == IR_OP_STORE) && ir_type_kind(ir_node_operand(n, 0)->type) != IR_KIND_POINTER)
        return "memory access through a non-pointer";
    if (op == IR_OP_SWIZZLE) {
        const ir_node *a = ir_node_operand(n, 0);
        // A selector of 255 is exempt from the range test. Any other must be below the operand's
        // lane count: on a two-lane operand 1 passes and 2 fails.
        for (uint32_t i = 0; i < ir_type_lanes(n->type) && i < 16; ++i)
            if (n->payload.lanes[i] != 255 && n->payload.lanes[i] >= ir_type_lanes(a->type))
                return "swizzle reads a lane the operand does not have";
    }
    if (op == IR_OP_CONSTANT && !n->payload.words[0])
        return "constant without elements";
    return "";
}

} // namespace

std::string ir_verify_function(ir_function *f)
{
    ir_cfg *cfg = f->cfg;
    if (!cfg->entry)
        return "function without an entry block";
    if (!ir_function_update_dominators(f->module->context->pool, f))
        return "dominators could not be computed";
    // Collected before the main walk, since an edge may lead forward to a block not visited yet.
    std::set<const ir_block *> blocks;
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b))
        blocks.insert(b);
    for (ir_block *b = ir_function_first_block(f); b; b = ir_block_next(b)) {
        std::ostringstream id;
        id << "bb" << b->vertex.id << ": ";
        uint32_t succs = 0, taken = 0;
        for (ir_edge *e = b->succs; e; e = e->next_out) {
            ++succs;
            // Counts the flagged edges; a two-way branch needs exactly one, so that its two
            // successors can be told apart.
            taken += e->flag != 0;
            if (!blocks.count(ir_edge_target_block(e)))
                return id.str() + "edge to a block outside the function";
        }
        ir_node *cond = ir_block_condition(b);
        switch (b->kind) {
        case IR_TERM_JUMP:
            // A jump may carry a condition, and then follows the two-way rule: two successors, one
            // flagged. Without one it has a single, unflagged successor.
            if (cond ? (succs != 2 || taken != 1) : (succs != 1 || taken != 0))
                return id.str() + "jump with wrong successors";
            break;
        case IR_TERM_BRD: case IR_TERM_BRND: case IR_TERM_BRNDOUT:
            if (!cond || succs != 2 || taken != 1)
                return id.str() + "conditional branch without condition or two successors";
            break;
        case IR_TERM_EXIT:
            if (succs)
                return id.str() + "exit block with successors";
            if (cfg->exit != b)
                return id.str() + "exit block is not the function's exit";
            break;
        case IR_TERM_CALL:
            // After the calling convention: the call returns to its one successor.
            if (cond || succs != 1 || !b->call_target)
                return id.str() + "call block without a callee or a single successor";
            break;
        case IR_TERM_RETURN:
            if (succs)
                return id.str() + "return block with successors";
            break;
        default:
            return id.str() + "block without terminator";
        }
        // The entry block is not exempt, so it too must have an immediate dominator set.
        if (b->po_number < 0 || !b->idom)
            return id.str() + "block unreachable from the entry";
        // Turns 1 at the first ordinary node. From then on a PHI is an error, and `last` holds a
        // position worth comparing with.
        int seen_other = 0;
        uint64_t last = 0;
        const ir_node *prev = nullptr;
        for (ir_node *n = b->first; n; prev = n, n = n->next) {
            if (n->block != b || n->prev != prev)
                return where(n) + "broken block list";
            if (n->opcode == IR_OP_PHI) {
                if (seen_other)
                    return where(n) + "PHI after an ordinary node";
                if (n->position != 0)
                    return where(n) + "PHI with a position";
                uint32_t inputs = 0;
                for (ir_edge *e = n->operands; e; e = e->next_in) {
                    if (!ir_edge_is_phi_input(e))
                        return where(n) + "PHI with an operand";
                    ir_edge *cfg_edge = ir_edge_phi_cfg_edge(e);
                    if (!cfg_edge || ir_edge_target_block(cfg_edge) != b)
                        return where(n) + "PHI input not along an edge into its block";
                    ++inputs;
                    const ir_node *value = ir_edge_source_node(e);
                    // The value must be available at the end of the predecessor, not in the PHI's
                    // own block: a loop counter's increment reaches the header's PHI over the back
                    // edge although the loop body does not dominate the header. An UNDEF may sit
                    // anywhere.
                    if (value->opcode != IR_OP_UNDEF && !ir_block_dominates(value->block, ir_edge_source_block(cfg_edge)))
                        return where(n) + "PHI input does not dominate its predecessor";
                    if (value->type != n->type)
                        return where(n) + "PHI input of another type";
                }
                // Edges are counted, not blocks, so two edges from the same predecessor call for
                // two inputs.
                uint32_t preds = 0;
                for (ir_edge *e = b->preds; e; e = e->next_in)
                    ++preds;
                if (inputs != preds)
                    return where(n) + "PHI inputs do not match the predecessor edges";
                continue;
            }
            // Positions may have gaps but no repeats: 4 then 9 passes, 4 then 4 fails.
            // defined_before relies on this order.
            if (seen_other && n->position <= last)
                return where(n) + "positions not increasing";
            seen_other = 1;
            last = n->position;
            for (ir_edge *e = n->operands; e; e = e->next_in) {
                const ir_node *value = ir_edge_source_node(e);
                if (ir_edge_is_phi_input(e))
                    return where(n) + "PHI input on an ordinary node";
                if (value->block->function != f)
                    continue;  // initialiser constants
                if (!defined_before(value, n))
                    return where(n) + "operand does not dominate its use";
            }
            for (ir_edge *e = n->deps; e; e = e->next_in) {
                const ir_node *earlier = ir_edge_source_node(e);
                // Positions order nodes only within a block, so a dependency from another block is
                // not compared.
                if (earlier->block == b && earlier->position >= n->position)
                    return where(n) + "dependency after its dependent";
            }
            if (ir_node_is_ordered(n) && n->list_state == IR_LIST_UNUSED)
                return where(n) + "ordered node on the unused list";
            std::string t = check_types(n);
            if (!t.empty())
                return where(n) + t;
        }
        // `prev` is now the last node visited, or null for an empty block, whose last link must
        // then be null too.
        if (b->last != prev)
            return id.str() + "last node link wrong";
        // A condition owned by another function is skipped, as it has no place in this dominator
        // tree.
        if (cond && cond->block->function == f && !ir_block_dominates(cond->block, b))
            return id.str() + "terminator value does not dominate the block";
    }
    // This list runs through its own link, apart from the blocks' lists, and may hold only nodes
    // whose value nobody reads.
    for (ir_node *n = f->unused_head; n; n = n->unused_next)
        if (n->users)
            return where(n) + "node with users on the unused list";
    return "";
}

// Stops at the first function with a problem and puts its name in front of the message.
std::string ir_verify_module(ir_module *m)
{
    for (ir_function_list *l = m->functions; l; l = l->next) {
        std::string problem = ir_verify_function(l->function);
        if (!problem.empty())
            return std::string(l->function->name) + ": " + problem;
    }
    return "";
}

// An address of -1 marks a symbol that has not been given one; 0 is a valid address. Only the
// three opcodes tested below are looked at.
std::string ir_verify_symbols_addressed(ir_module *module)
{
    for (ir_function_list *l = module->functions; l; l = l->next)
        for (ir_block *b = ir_function_first_block(l->function); b; b = ir_block_next(b))
            for (ir_node *n = b->first; n; n = n->next) {
                if (n->opcode != IR_OP_ADDR_OF && n->opcode != IR_OP_BUFFER_OF && n->opcode != IR_OP_OFFSET_OF)
                    continue;
                // For these opcodes the first payload word holds the symbol's pointer as an
                // integer; a null one is passed over.
                const ir_symbol *s = (const ir_symbol *)(uintptr_t)n->payload.words[0];
                if (s && s->address == -1)
                    return where(n) + "symbol " + s->name + " has no address";
            }
    return "";
}

} // namespace vornoc_test
