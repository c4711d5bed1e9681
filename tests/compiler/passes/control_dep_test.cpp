// Control dependence: which ordering nodes keep an edge between them, and
// that only the edges not implied through others remain.
#include "opt_text_support.h"

#include <sstream>

#include "passes/control_dep.h"

using namespace vornoc_test;

namespace {

struct ControlDep : TextPassFixture {
    // The dependency lines alone, "%n: %a, %b" joined by "; ".
    std::string deps()
    {
        std::istringstream in(text());
        std::string line, out;
        while (std::getline(in, line)) {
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

#define HEAD "  %0 = getparam p32 addrspace(_global) 0\n  %1 = getparam <1 x i32> 1\n"

TEST_F(ControlDep, EdgesFollowTheConflictRules)
{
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

} // namespace
