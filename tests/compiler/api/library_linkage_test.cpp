// The shared compiler library is loaded into foreign processes: it may
// depend on nothing but the C runtime's libraries and export nothing but
// its vornoc_ functions.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <malloc.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string run(const std::string &command)
{
    std::string out;
    FILE *p = popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    pclose(p);
    return out;
}

std::vector<std::string> lines(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

TEST(CompilerLibrary, NeedsOnlySystemLibraries)
{
    const std::set<std::string> allowed = {"libc.so.6", "libm.so.6", "libpthread.so.0", "libdl.so.2", "librt.so.1",
                                           "ld-linux-x86-64.so.2"};
    std::string dynamic = run("readelf -d '" VORNOC_LIBRARY_PATH "' 2>&1");
    ASSERT_NE(std::string::npos, dynamic.find("Dynamic section")) << dynamic;
    int needed = 0;
    for (const std::string &line : lines(dynamic)) {
        if (line.find("(NEEDED)") == std::string::npos)
            continue;
        size_t open = line.find('[');
        size_t close = line.find(']');
        ASSERT_NE(std::string::npos, open) << line;
        std::string name = line.substr(open + 1, close - open - 1);
#ifdef VORN_SANITIZE_BUILD
        // The sanitizer build links its runtimes into every library.
        if (name.rfind("libasan.so", 0) == 0 || name.rfind("libubsan.so", 0) == 0)
            continue;
#endif
        EXPECT_TRUE(allowed.count(name)) << "unexpected dependency " << name;
        ++needed;
    }
    EXPECT_GT(needed, 0);
}

TEST(CompilerLibrary, ExportsOnlyVornocFunctions)
{
    // Defined dynamic symbols: nm prints "address type name".
    std::string symbols = run("nm -D --defined-only '" VORNOC_LIBRARY_PATH "' 2>&1");
    for (const std::string &line : lines(symbols)) {
        std::istringstream fields(line);
        std::string address, type, name;
        fields >> address >> type >> name;
        if (name.empty())
            continue;
        EXPECT_EQ(0u, name.find("vornoc_")) << "exported: " << line;
    }
    // The support code is linked in, yet stays hidden. Optimised at the
    // link, small support functions are inlined away, so any of a few that
    // stay out of line shows it.
    std::string all = run("nm '" VORNOC_LIBRARY_PATH "' 2>&1");
    const char *const supportFunctions[] = {"pool_alloc_category", "pool_release", "ptr_map_find", "dict_probe"};
    bool linked = false;
    for (const char *name : supportFunctions)
        linked = linked || all.find(name) != std::string::npos;
    EXPECT_TRUE(linked) << "the whole core archive is in the library";
    EXPECT_EQ(std::string::npos, symbols.find("pool_"));
    EXPECT_EQ(std::string::npos, symbols.find("ptr_map"));
}

// Loaded and unloaded again and again (a compiler manager that lets go of
// its libraries and takes them anew), the library gives back what each
// load took: a load that keeps memory past its unload keeps it every time.
TEST(CompilerLibrary, UnloadingGivesBackWhatLoadingTook)
{
#ifdef VORN_SANITIZE_BUILD
    GTEST_SKIP() << "the sanitizer build's leak checker watches this there";
#else
    auto cycle = [] {
        void *handle = dlopen(VORNOC_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(nullptr, handle) << dlerror();
        ASSERT_EQ(0, dlclose(handle));
    };
    // The loader's own first-time allocations.
    cycle();
    const long long before = static_cast<long long>(mallinfo2().uordblks);
    constexpr int cycles = 16;
    for (int i = 0; i < cycles; ++i)
        cycle();
    const long long kept = static_cast<long long>(mallinfo2().uordblks) - before;
    EXPECT_LT(kept, 4096) << "bytes kept over " << cycles << " loads and unloads";
#endif
}

} // namespace
