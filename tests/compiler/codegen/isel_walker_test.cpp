// The selection walker's picks from its priority heap against the walk of
// the whole ready set, over random straight-line blocks: both must select
// the same instructions in the same order.
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "codegen/cg_ir.h"
#include "codegen/isel.h"
#include "core_fixture.h"
#include "ir/ir_opcode.h"

namespace {

struct WalkerRun : vornoc_test::CoreFixture {
    void TestBody() override {}

    ir_block *body = nullptr;

    // Loads in a first block, then a block of `ops` operations on random
    // earlier values (clamps and negations fold into their readers, leaving
    // nodes with nothing pending), summed into one store. With the store
    // the block's only ordered node almost every pick is of the ready set;
    // with a load at its top too, almost every pick waits for that load.
    bool build(uint32_t seed, uint32_t loads, uint32_t ops, bool load_at_top)
    {
        std::mt19937 r(seed);
        std::vector<ir_node *> v;
        for (uint32_t i = 0; i < loads; ++i)
            v.push_back(load(IR_TYPE_FLOAT32, 16 * i));
        body = ir_build_block(c, f);
        if (!ir_block_set_terminator(c, b, IR_OP_BR, nullptr, body, nullptr))
            return false;
        if (load_at_top)
            v.push_back(load(body, IR_TYPE_FLOAT32, 16 * (loads + 1)));
        std::vector<bool> read(v.size() + ops, false);
        for (uint32_t i = 0; i < ops; ++i) {
            // Mostly recent values, some from anywhere: long-lived values
            // wait in the ready set.
            auto pick = [&]() {
                uint32_t n = (uint32_t)v.size();
                uint32_t k = r() % 4 ? n - 1 - r() % (n < 12 ? n : 12) : r() % n;
                read[k] = true;
                return v[k];
            };
            ir_node *x = nullptr;
            switch (r() % 6) {
            case 0: case 1: x = ir_new_op2(c, body, IR_OP_FADD, IR_TYPE_FLOAT32, pick(), pick()); break;
            case 2: case 3: x = ir_new_op2(c, body, IR_OP_FMUL, IR_TYPE_FLOAT32, pick(), pick()); break;
            case 4: x = ir_new_op1(c, body, IR_OP_FCLAMP_0_1, IR_TYPE_FLOAT32, pick()); break;
            default: x = ir_new_op1(c, body, IR_OP_FNEG, IR_TYPE_FLOAT32, pick()); break;
            }
            if (!x)
                return false;
            v.push_back(x);
        }
        ir_node *sum = v.back();
        for (uint32_t k = loads + (load_at_top ? 1 : 0); k + 1 < v.size(); ++k)
            if (!read[k] && !(sum = ir_new_op2(c, body, IR_OP_FADD, IR_TYPE_FLOAT32, sum, v[k])))
                return false;
        store(body, sum, 16 * loads);
        return ir_block_set_return(c, body, 0, nullptr) != 0;
    }

    int32_t node_index(const ir_node *n) const
    {
        int32_t i = 0;
        for (ir_block *at : {b, body})
            for (const ir_node *m = at->first; m; m = m->next, ++i)
                if (m == n)
                    return i;
        return n ? -2 : -1;
    }

    // The nodes in the order their instructions were made (the order of the
    // picks), then per node of the second block its walker distances and
    // its instructions with their operands.
    std::vector<std::string> selection()
    {
        std::vector<std::string> out;
        ptr_map_iter it;
        ptr_map_iter_init(&it, cg_cfg_of(f->cfg)->node_instr_map);
        std::string order = "order";
        for (const void *k = ptr_map_iter_next(&it, nullptr); k; k = ptr_map_iter_next(&it, nullptr))
            order += " " + std::to_string(node_index((const ir_node *)k));
        out.push_back(order);
        for (ir_node *n = body->first; n; n = n->next) {
            const node_annot *a = node_annot_of(n);
            char line[160];
            std::snprintf(line, sizeof line, "node %d op %u dist %d..%d pending %d", node_index(n), n->opcode,
                          a ? a->min_dist : 0, a ? a->max_dist : 0, a ? a->pending : 0);
            out.push_back(line);
            void *e = nullptr;
            if (!ptr_map_find(cg_cfg_of(f->cfg)->node_instr_map, n, &e))
                continue;
            for (gpu_instr_list *l = ((node_instr_entry *)e)->instrs; l; l = l->next) {
                const gpu_instr *in = l->instr;
                std::string s = "  instr " + std::to_string(in->opcode) + " mods " + std::to_string(in->dest_mods);
                for (const gpu_operand &op : in->operands)
                    if (op.used)
                        s += " " + std::to_string(node_index(op.value)) + "/" + std::to_string(op.modifier);
                out.push_back(s);
            }
        }
        return out;
    }

    bool run(uint32_t seed, bool load_at_top, bool walk, std::vector<std::string> *out)
    {
        SetUp();
        use_core(0, IR_STAGE_VERTEX, 8192);
        if (!build(seed, 40, 360, load_at_top) || !open_codegen())
            return false;
        isel_walker_always_walks = walk ? 1 : 0;
        int32_t result = 0;
        int32_t ok = cg_pass_iselect(&ctx, f, nullptr, &result);
        isel_walker_always_walks = 0;
        if (ok)
            *out = selection();
        TearDown();
        return ok != 0;
    }
};

TEST(IselWalker, HeapPicksMatchTheWalkOfTheReadySet)
{
    for (bool load_at_top : {false, true})
        for (uint32_t seed = 1; seed <= 12; ++seed) {
            std::vector<std::string> heap, walk;
            WalkerRun a, b;
            ASSERT_TRUE(a.run(seed, load_at_top, false, &heap)) << "seed " << seed << " top " << load_at_top;
            ASSERT_TRUE(b.run(seed, load_at_top, true, &walk)) << "seed " << seed << " top " << load_at_top;
            ASSERT_EQ(walk.size(), heap.size()) << "seed " << seed << " top " << load_at_top;
            for (size_t i = 0; i < walk.size(); ++i)
                ASSERT_EQ(walk[i], heap[i]) << "seed " << seed << " top " << load_at_top << " line " << i;
        }
}

} // namespace
