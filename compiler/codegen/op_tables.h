// Small opcode tables that the optimisation passes and the simplifier read
// of the code generator: whether an opcode becomes a plain move, and
// whether a node takes an instruction slot of its own.
#pragma once

#include <cstdint>

#include "codegen/hw_opcodes.h"  // op_is_move_like

struct ir_node;

// 0 for nodes folded into their users or needing no slot, else 1.
int32_t op_costs_instruction(const ir_node *node);
