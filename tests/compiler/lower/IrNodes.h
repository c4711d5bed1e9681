// The nodes of one opcode in a lowered module, in block order.
#pragma once

#include <vector>

#include "ir/ir.h"

namespace vorn::test {

inline std::vector<ir_node*> nodes_of(ir_module* m, uint32_t opcode) {
  std::vector<ir_node*> out;
  for (ir_function_list* l = m->functions; l; l = l->next)
    for (ir_block* b = ir_function_first_block(l->function); b; b = ir_block_next(b))
      for (ir_node* n = b->first; n; n = n->next)
        if (n->opcode == opcode) out.push_back(n);
  return out;
}

}  // namespace vorn::test
