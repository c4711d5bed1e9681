// Control dependence: which ordering nodes keep an edge between them, and
// that only the edges not implied through others remain.
#include "opt_text_support.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "passes/control_dep.h"

using namespace vornoc_test;

namespace {

// Checks the ordering edges that control_dep_calc leaves between nodes such as loads, stores,
// fences and discards. One test reads short blocks from a table and compares the printed
// dependency lines with expected text. The other generates long random blocks, computes the edges
// with OpenListModel and compares them, order included, with those of the pass. The model asks the
// same control_dep_conflict as its rule, so that test covers the search for edges, while the table
// covers the rule itself.
struct ControlDep : TextPassFixture {
    // The dependency lines alone, "%n: %a, %b" joined by "; ".
    std::string deps()
    {
        std::istringstream in(text());
        std::string line, out;
        while (std::getline(in, line)) {
            // A node without dependencies prints "control_dep %2" with no colon and is left out.
            // Otherwise the 12 characters of "control_dep " are cut off, so "control_dep %3: %2"
            // yields "%3: %2".
            size_t at = line.find("control_dep ");
            if (at == std::string::npos || line.find(':', at) == std::string::npos)
                continue;
            out += (out.empty() ? "" : "; ") + line.substr(at + 12);
        }
        return out;
    }
};

struct Row {
    const char *what;
    const char *body;  // nodes of one block, each ordered node chained to the one before
    const char *deps;  // the dependency lines after the pass
};

const char *const kSymbols =
    "@g = addrspace(_global), size(64), align(16)\n"
    "@h = addrspace(_global), size(64), align(16)\n"
    "@w = addrspace(_workgroup_local), size(64), align(16)\n"
    "@img = addrspace(_image), size(64), align(16)\n";

// A macro, because adjacent string literals join at compile time and a pointer variable would not.
// It takes %0 and %1, so the bodies that use it number their nodes from %2.
#define HEAD "  %0 = getparam p32 addrspace(_global) 0\n  %1 = getparam <1 x i32> 1\n"

TEST_F(ControlDep, EdgesFollowTheConflictRules)
{
    // The input chains neighbours whether or not they conflict, so the pass has to drop edges as
    // well as find missing ones. In the first row the store %8 conflicts with the load %2 too, but
    // gets no edge to it, since %4 already leads to %2 through %3. Expected numbers are those of
    // the printed result: in the texture row the KILL is written as %5 and listed as %4.
    const Row rows[] = {
        {"two loads get none; a store between orders both",
         HEAD "  %2 = load align(4) <1 x i32> %0\n    control_dep %2\n"
         "  %3 = store align(4) void %0, %1\n    control_dep %3: %2\n"
         "  %4 = load align(4) <1 x i32> %0\n    control_dep %4: %3\n"
         "  %5 = load align(4) <1 x i32> %0\n    control_dep %5: %4\n"
         "  %6 = add <1 x i32> %4, %5\n  %7 = add <1 x i32> %6, %2\n"
         "  %8 = store align(4) void %0, %7\n    control_dep %8: %5\n",
         "%3: %2; %4: %3; %5: %3; %8: %4, %5"},
        {"three stores to one address: the last is ordered after the middle one only",
         HEAD "  %2 = store align(4) void %0, %1\n    control_dep %2\n"
         "  %3 = store align(4) void %0, %1\n    control_dep %3: %2\n"
         "  %4 = store align(4) void %0, %1\n    control_dep %4: %3\n",
         "%3: %2; %4: %3"},
        {"stores to two symbols or two allocas are unordered",
         HEAD "  %2 = addr_of p32 addrspace(_global) @g\n  %3 = addr_of p32 addrspace(_global) @h\n"
         "  %4 = store align(4) void %2, %1\n    control_dep %4\n"
         "  %5 = store align(4) void %3, %1\n    control_dep %5: %4\n"
         "  %6 = alloca p32 addrspace(_thread_local) 16, 4\n  %7 = alloca p32 addrspace(_thread_local) 16, 4\n"
         "  %8 = store align(4) void %6, %1\n    control_dep %8: %5\n"
         "  %9 = store align(4) void %7, %1\n    control_dep %9: %8\n",
         ""},
        {"4-byte stores at offsets 0 and 4 are unordered, at 0 and 2 ordered",
         HEAD "  %2 = constant <1 x i32> 0x4\n  %3 = add p32 addrspace(_global) %0, %2\n"
         "  %4 = constant <1 x i32> 0x2\n  %5 = add p32 addrspace(_global) %0, %4\n"
         "  %6 = store align(4) void %0, %1\n    control_dep %6\n"
         "  %7 = store align(4) void %3, %1\n    control_dep %7: %6\n"
         "  %8 = store align(4) void %5, %1\n    control_dep %8: %7\n",
         "%8: %6, %7"},
        {"a store to an image and a later global load are ordered",
         HEAD "  %2 = addr_of p32 addrspace(_image) @img\n"
         "  %3 = store align(4) void %2, %1\n    control_dep %3\n"
         "  %4 = load align(4) <1 x i32> %0\n    control_dep %4: %3\n"
         "  %5 = store align(4) void %0, %4\n    control_dep %5: %4\n",
         "%4: %3; %5: %4"},
        {"a texture sample is ordered before KILL, not before DISCARD",
         "  %0 = getparam p32 addrspace(_global) 0\n  %1 = constant <4 x f32> (0x0, 0x0, 0x0, 0x0)\n"
         "  %2 = tex_tex {_float _2d } <4 x f32> %1, %1, %1, %1, %1\n    control_dep %2\n"
         "  %3 = constant <1 x b32> true\n"
         "  %4 = discard %3\n    control_dep %4: %2\n"
         "  %5 = kill %3, %1, %1\n    control_dep %5: %4\n",
         "%4: %2, %3"},
        {"a global write fence orders a later global store only",
         HEAD "  %2 = addr_of p32 addrspace(_workgroup_local) @w\n"
         "  %3 = memory_fence write_fence _global \n    control_dep %3\n"
         "  %4 = load align(4) <1 x i32> %0\n    control_dep %4: %3\n"
         "  %5 = store align(4) void %2, %4\n    control_dep %5: %4\n"
         "  %6 = store align(4) void %0, %1\n    control_dep %6: %5\n",
         "%6: %3, %4"},
        {"an ordered node outside the ordering set loses its edges",
         HEAD "  %2 = store align(4) void %0, %1\n    control_dep %2\n"
         "  %3 = add <1 x i32> %1, %1\n    control_dep %3: %2\n"
         "  %4 = store align(4) void %0, %3\n    control_dep %4: %3\n",
         "%4: %2"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(read(std::string(kSymbols) +
                         "define void @main(p32 addrspace(_global), <1 x i32>) entrypoint {\nbb0:\n" + row.body +
                         "  ret\n}\n"));
        EXPECT_EQ(run(control_dep_calc), 1);
        EXPECT_EQ(ir_verify_function(f), "");
        EXPECT_EQ(deps(), row.deps) << text();
    }
}

// The rules' algorithm on plain lists: one open list, every entry looked at
// for every node, the walk recursive. Edge lists are kept newest first, as
// the node graph keeps them.
struct OpenListModel {
    // Edges found so far, by node. walk() reads this map with [] while it iterates over one of the
    // vectors, which is fine because inserting into a std::map leaves references to other entries
    // valid.
    std::map<ir_node *, std::vector<ir_node *>> deps;
    // Nodes that no later node has an edge to through this list yet; a conflict in add() takes
    // them out.
    std::vector<ir_node *> open;  // newest first
    // `visited` stops a node from being walked twice for the same `current`. `covered` holds nodes
    // reached through one that conflicts with `current`, whose order is therefore already implied.
    std::set<ir_node *> visited, covered;
    std::vector<ir_node *> candidates;  // newest first
    ir_node *current = nullptr;

    // Follows the edges back from x. `is_covered` says that x or a node on the way to it conflicts
    // with `current`, in which case what lies behind needs no edge of its own. Until then the
    // first conflicting node on a path becomes a candidate and the walk goes on behind it as
    // covered. A node visited earlier is still marked covered, but is not walked again.
    void walk(ir_node *x, bool is_covered)
    {
        for (ir_node *y : deps[x]) {
            if (is_covered) {
                covered.insert(y);
                if (visited.insert(y).second)
                    walk(y, true);
            } else if (visited.insert(y).second) {
                if (control_dep_conflict(y, current)) {
                    candidates.insert(candidates.begin(), y);
                    walk(y, true);
                } else {
                    walk(y, false);
                }
            }
        }
    }

    // Nodes must be added in block order, since the walk relies on the edges of earlier nodes.
    // Take load A, store S, then loads B and C: when C is added the open list holds B, which does
    // not conflict, and walking back from B finds S. C gets an edge to S, and A behind it is
    // covered.
    void add(ir_node *n)
    {
        current = n;
        visited.clear();
        covered.clear();
        candidates.clear();
        std::vector<ir_node *> &mine = deps[n];
        std::vector<ir_node *> kept;
        for (ir_node *x : open) {
            visited.insert(x);
            if (control_dep_conflict(x, n)) {
                // x leaves the open list here, because later nodes can reach it through n.
                mine.insert(mine.begin(), x);
                walk(x, true);
            } else {
                kept.push_back(x);
                walk(x, false);
            }
        }
        // Candidates wait until the whole open list has been walked, as a later entry may cover
        // one that an earlier entry turned up.
        for (ir_node *y : candidates)
            if (!covered.count(y))
                mine.insert(mine.begin(), y);
        open = kept;
        // n joins the open list whether or not it got edges, so the next node will look at it.
        open.insert(open.begin(), n);
    }
};

// Long runs of texture samples mixed with memory accesses, fences,
// discards and KILLs: the edges must be those of the plain walk, in its
// order, whichever entries the open list lets a node pass by.
TEST_F(ControlDep, MixedRunsGetTheEdgesOfThePlainWalk)
{
    // The order matters: `weights` below matches these entries by index, and the loop forces a
    // KILL by its index 6. %5 is %0 + 4, so the 4-byte accesses through %0 and %5 do not overlap.
    const char *const kinds[] = {
        "tex_tex {_float _2d } <4 x f32> %2, %2, %2, %2, %2",
        "load align(4) <1 x i32> %0",
        "load align(4) <1 x i32> %5",
        "store align(4) void %0, %1",
        "store align(4) void %5, %1",
        "discard %3",
        "kill %3, %2, %2",
        "memory_fence write_fence _global ",
    };
    const int weights[] = {40, 8, 8, 8, 8, 5, 5, 3};  // mostly samples, as in a filter shader
    std::discrete_distribution<int> pick(std::begin(weights), std::end(weights));
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::string body = std::string(kSymbols) +
                           "define void @main(p32 addrspace(_global), <1 x i32>) entrypoint {\nbb0:\n" HEAD
                           "  %2 = constant <4 x f32> (0x0, 0x0, 0x0, 0x0)\n  %3 = constant <1 x b32> true\n"
                           "  %4 = constant <1 x i32> 0x4\n  %5 = add p32 addrspace(_global) %0, %4\n";
        // Lengths run from 20 nodes in the first round to 197 in the last.
        int count = 20 + round * 3;
        std::string kill_run;
        for (int i = 0; i < count; ++i) {
            // %0 to %5 are defined above, so the generated nodes start at %6. Each is chained to
            // the one before, except the first, which has none.
            int v = 6 + i;
            int k = pick(rng);
            // Some rounds end on a KILL after a long quiet stretch.
            if (round % 4 == 3 && i == count - 1)
                k = 6;
            body += "  %" + std::to_string(v) + " = " + kinds[k] + "\n    control_dep %" + std::to_string(v) +
                    (i ? ": %" + std::to_string(v - 1) : std::string()) + "\n";
        }
        ASSERT_TRUE(read(body + "  ret\n}\n"));
        // The nodes are collected and the model is run before the pass rewrites their edges. The
        // size check makes sure that each generated line became one ordered node.
        std::vector<ir_node *> ordered;
        for (ir_node *n = f->cfg->entry->first; n; n = n->next)
            if (ir_node_is_ordered(n))
                ordered.push_back(n);
        ASSERT_EQ(ordered.size(), (size_t)count);
        OpenListModel model;
        for (ir_node *n : ordered)
            model.add(n);

        mem_pool pool = {};
        ASSERT_TRUE(pool_init(&pool, 0, &c->root));
        pass_context p = {};
        p.context = c;
        p.module = c->module;
        p.pool = &pool;
        p.counter = 1;
        p.function = f;
        EXPECT_EQ(control_dep_calc(&p), 1);
        // The edges are read after this release, so the comparison also depends on the pass not
        // keeping its results in this pool.
        pool_release(&pool);

        // Names a node by its position among the ordered nodes, so a mismatch prints as short
        // lists of indices instead of pointers.
        auto place = [&](ir_node *n) {
            return std::to_string(std::find(ordered.begin(), ordered.end(), n) - ordered.begin());
        };
        for (ir_node *n : ordered) {
            std::string got, want;
            // The edges are taken in list order and compared as text, so the same set of edges in
            // another order fails too.
            for (ir_edge *e = n->deps; e; e = e->next_in)
                got += place(ir_edge_source_node(e)) + " ";
            for (ir_node *x : model.deps[n])
                want += place(x) + " ";
            EXPECT_EQ(got, want) << "ordered node " << place(n) << " (" << ir_opcode_name(n->opcode) << ")";
        }
        EXPECT_EQ(ir_verify_function(f), "");
    }
}

} // namespace
