// Block-local expression cost: how much work of one block an operand tree
// stands for, each node counted once per visit mark.
#include "codegen/op_tables.h"
#include "ir/ir.h"
#include "passes/passes.h"

namespace {

int32_t is_free_conversion_source(uint32_t op)
{
    switch (op) {
    case IR_OP_ADD: case IR_OP_FNEG: case IR_OP_MUL: case IR_OP_NEG: case IR_OP_BCMP: case IR_OP_BCMP_ALL:
    case IR_OP_BCMP_ANY: case IR_OP_FCMP: case IR_OP_FCMP_ALL: case IR_OP_FCMP_ANY: case IR_OP_ICMP:
    case IR_OP_ICMP_ALL: case IR_OP_ICMP_ANY: case IR_OP_AND: case IR_OP_ANDN: case IR_OP_NAND: case IR_OP_NOR:
    case IR_OP_OR: case IR_OP_ORN: case IR_OP_XNOR: case IR_OP_XOR: case IR_OP_SMAX: case IR_OP_SMIN:
    case IR_OP_UMAX: case IR_OP_UMIN: case IR_OP_FABS: case IR_OP_FMAX: case IR_OP_FMIN: case IR_OP_MUX:
        return 1;
    default:
        return 0;
    }
}

uint32_t own_cost(const ir_node *n)
{
    uint32_t count = ir_node_operand_count(n);
    if (ir_op_is_conversion(n)) {
        ir_node *source = ir_node_operand(n, 0);
        if (source && is_free_conversion_source(source->opcode))
            return 0;
    }
    uint32_t weight = count == 1 ? 3 : count == 2 ? 2 : 1;
    return op_costs_instruction(n) ? weight : 0;
}

} // namespace

uint32_t block_expr_cost(ir_node *node, ir_block *block, int32_t mark)
{
    // An explicit stack keeps deep trees off the call stack; the sum does
    // not depend on the order of the visit.
    enum { CHUNK = 64 };
    ir_node *local[CHUNK];
    ir_node **stack = local;
    uint32_t top = 0, capacity = CHUNK, cost = 0;
    mem_pool *pool = block->function->module->context->pool;
    stack[top++] = node;
    while (top) {
        ir_node *n = stack[--top];
        if (graph_is_marked(&n->vertex, mark))
            continue;
        graph_set_mark(&n->vertex, mark);
        if (n->block != block)
            continue;
        cost += own_cost(n);
        for (ir_edge *e = n->operands; e; e = e->next_in) {
            if (top == capacity) {
                ir_node **bigger = (ir_node **)pool_alloc(pool, sizeof(ir_node *) * capacity * 2);
                if (!bigger)
                    return 0xffffu;  // too dear to merge: out of memory leaves the code as it is
                for (uint32_t i = 0; i < top; ++i)
                    bigger[i] = stack[i];
                stack = bigger;
                capacity *= 2;
            }
            stack[top++] = ir_edge_source_node(e);
        }
    }
    return cost;
}
