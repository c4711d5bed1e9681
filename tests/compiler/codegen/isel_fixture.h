// A vertex-stage module on the default core that runs instruction
// selection on demand, and the instructions selected for a node.
#pragma once

#include <vector>

#include "codegen/cg_driver.h"
#include "codegen/cg_ir.h"
#include "codegen/cg_prepare.h"
#include "codegen/cg_rmu.h"
#include "codegen/isel.h"
#include "ir/ir_opcode.h"
#include "ir/ir_target.h"
#include "core_fixture.h"

namespace vornoc_test {

struct IselFixture : CoreFixture {
    void SetUp() override
    {
        IrFixture::SetUp();
        use_core(0, IR_STAGE_VERTEX, 256);
    }

    // Preparation runs once, before the first selection.
    int32_t select()
    {
        if (!ctx.pool) {
            if (!open_codegen())
                return -1;
        }
        int32_t result = 0;
        return cg_pass_iselect(&ctx, f, nullptr, &result);
    }

    std::vector<gpu_instr *> instrs(ir_node *n)
    {
        std::vector<gpu_instr *> out;
        void *e = nullptr;
        if (ptr_map_find(cg_cfg_of(f->cfg)->node_instr_map, n, &e))
            for (gpu_instr_list *l = ((node_instr_entry *)e)->instrs; l; l = l->next)
                out.push_back(l->instr);
        return out;
    }
};

} // namespace vornoc_test
