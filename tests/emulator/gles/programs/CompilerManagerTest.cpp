// The compiler manager over stub compiler libraries: which files are
// candidates, the version checks and their texts, the catalogue's order and
// blacklist, the option lists of a compile and the copies of its outputs.
#include "VornCM.h"
#include "vorncm.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using VornCM::Vorncm_internal_compiler;
using VornCM::Vorncm_vornoc_library;

// Root of the fixture tree. The tests append a directory such as /ordered, and the manager looks
// for libraries in the openglessl directory below it. OrderedLibraries writes two files into the
// tree, so it has to be writable.
const std::string FIXTURES = VORN_CM_FIXTURES;

// Queries the catalogue and returns the matching indices as a vector, releasing the manager's
// array before it returns. A null filter, or a minimum of 0, leaves that criterion open. The
// parameters here run core, binary, min, api, while the call below takes the api before the binary
// filter, so mind the order when adding an argument.
std::vector<unsigned int> compilers(const char* core = nullptr, const char* binary = nullptr, unsigned int min = 0,
                                    const char* api = nullptr)
{
    unsigned int* ids = nullptr;
    unsigned int count = 0;
    vorncm_get_compilers(&ids, &count, nullptr, core, nullptr, api, binary, min);
    EXPECT_NE(nullptr, ids) << "an array even when nothing matches";
    std::vector<unsigned int> out(ids, ids + count);
    // The ids are copied out first because this call takes the array away; it also resets the
    // caller's pointer to null, which the next check relies on.
    vorncm_release_compilers(&ids, count);
    EXPECT_EQ(nullptr, ids);
    return out;
}

// Joins the display name and revision of one catalogue entry, for example "Vorn-K590 r2p0", so
// that a whole ordering can be compared as plain strings.
std::string describe(unsigned int index)
{
    return std::string(vorncm_get_core_name(index)) + " " + vorncm_get_core_revision(index);
}

// Lines the manager wrote to standard error while fn ran.
template <typename Fn>
std::string stderrOf(Fn fn)
{
    // Google Test permits one capture of standard error at a time, so fn must not call stderrOf
    // itself.
    testing::internal::CaptureStderr();
    fn();
    return testing::internal::GetCapturedStderr();
}

// Reads the option list that a stub library recorded for its latest compile, with the strings
// joined by "|". The library must still be loaded by the manager when this is called.
std::string lastOptions(const std::string& library)
{
    // RTLD_NOLOAD yields a handle only for a library that is already in the process. This reaches
    // the instance the manager compiled with, where a fresh load would have no recorded options.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(nullptr, handle) << library;
    if (!handle) {
        return {};
    }
    auto fn = reinterpret_cast<const char* (*)()>(dlsym(handle, "stub_last_options"));
    const std::string text = fn ? fn() : "";
    // The successful dlopen added a reference, which is dropped here. The text was copied into a
    // std::string beforehand, so the result does not depend on memory inside the library.
    dlclose(handle);
    return text;
}

TEST(CompilerManager, UninitialisedFunctionsSayHowToStart)
{
    // The current manager is process-wide state, so one left by an earlier test has to go before
    // the uninitialised paths can be reached.
    vorncm_release_libraries();
    const std::string init = "Compiler Manager Error: Please call vorncm_initialize_librariesbefore using other functions.\n";
    // Starts non-null so that the null found afterwards must have come from the call. In the same
    // way ran starts true below, while count (7) and version (9, 9, 9) hold values that a refused
    // call has to leave untouched.
    const char* name = "x";
    EXPECT_EQ(init, stderrOf([&] { name = vorncm_get_core_name(0); }));
    EXPECT_EQ(nullptr, name);
    vornoc_outputs outputs{};
    bool ran = true;
    EXPECT_EQ("Please call vorncm_initialize_libraries before trying to compile.\n",
              stderrOf([&] { ran = vorncm_compile(&outputs, "x", "vertex", nullptr, 0, false, false, nullptr, 0, 0); }));
    EXPECT_FALSE(ran);
    unsigned int count = 7;
    unsigned int* ids = nullptr;
    EXPECT_EQ("Please call vorncm_initialize_libraries before trying to get compilers.\n",
              stderrOf([&] { vorncm_get_compilers(&ids, &count, nullptr, nullptr, nullptr, nullptr, nullptr, 0); }));
    EXPECT_EQ(7u, count);
    vorncm_version version{9, 9, 9};
    stderrOf([&] { vorncm_get_manager_version(&version); });
    EXPECT_EQ(9u, version.major);
    stderrOf([] { vorncm_release_libraries(); });
}

// Gives each test a newly initialised manager over the "ordered" libraries and keeps what
// initialisation wrote to standard error in log. Releasing in TearDown keeps the catalogue from
// leaking into the next test.
class OrderedLibraries : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string dir = FIXTURES + "/ordered/openglessl/";
        // Both files must exist before initialisation scans the directory. Each temporary stream
        // is closed at the end of its own statement, so the contents are on disk by then.
        std::ofstream(dir + "README.txt") << "not a library\n";
        std::ofstream(dir + "x.sound") << "not a library either\n";
        log = stderrOf([] { vorncm_initialize_libraries((FIXTURES + "/ordered").c_str()); });
    }
    void TearDown() override { vorncm_release_libraries(); }
    std::string log;
};

TEST_F(OrderedLibraries, CandidatesAndReports)
{
    // "x.sound" contains ".so" without ending in it, yet it is tried as a library and reported.
    // The candidate test therefore looks for ".so" inside the name, not for a suffix.
    EXPECT_NE(std::string::npos, log.find("Couldn't load library at " + FIXTURES + "/ordered/openglessl/x.sound\n"));
    EXPECT_EQ(std::string::npos, log.find("README")) << "names without .so are no candidates";
    EXPECT_NE(std::string::npos, log.find("Unknown flexible capability. Key: colour, Value: blue\n"));
    EXPECT_EQ(std::string::npos, log.find("architecture"));
    vorncm_version version{};
    vorncm_get_manager_version(&version);
    EXPECT_EQ(3u, version.major);
    EXPECT_EQ(1u, version.minor);
    EXPECT_EQ(0u, version.patch);
}

TEST_F(OrderedLibraries, NewestLibraryFirstThenCoresNewestFirstWithoutBlacklisted)
{
    // The library's rank comes before the core number: Vorn-K310 leads Vorn-K590 because it
    // belongs to the newer driver. Within a library higher cores come first, then higher
    // revisions, so r0p1_50rel0, read as 0, 1, 50, 0, precedes plain r0p1. Comparing the complete
    // list also catches an unwanted extra entry.
    std::vector<std::string> order;
    for (unsigned int id : compilers()) {
        order.push_back(describe(id));
    }
    EXPECT_EQ((std::vector<std::string>{"Vorn-K310 r0p0", "Vorn-K590 r2p0", "Vorn-K590 r0p1", "Vorn-K340 r0p1_50rel0",
                                        "Vorn-K340 r0p1", "Vorn-K110 r0p1"}),
              order);
    EXPECT_EQ("Vorn-K110_r2p0-00rel0", std::string(vorncm_get_driver_name(0)));
    EXPECT_EQ("openglessl", std::string(vorncm_get_api_name(5)));
    EXPECT_EQ(310u, vorncm_get_highest_api_version(5));
}

TEST_F(OrderedLibraries, FiltersAndFlags)
{
    // The result holds catalogue indices, so 5 is the position of Vorn-K110 in the full order, not
    // a position among the matches.
    EXPECT_EQ((std::vector<unsigned int>{5}), compilers("Vorn-K110"));
    // "k11x" is the internal name that get_core_display_name turns into "Vorn-K110", and only the
    // latter is matched.
    EXPECT_TRUE(compilers("k11x").empty()) << "filters match the display name";
    EXPECT_EQ(6u, compilers(nullptr, "true").size());
    EXPECT_TRUE(compilers(nullptr, "false").empty());
    EXPECT_TRUE(compilers(nullptr, "TRUE").empty());
    // The minimum API version is inclusive: 310 equals the highest version on offer and keeps all
    // six entries, while 311 leaves none.
    EXPECT_EQ(6u, compilers(nullptr, nullptr, 310, "openglessl").size());
    EXPECT_TRUE(compilers(nullptr, nullptr, 311).empty());
    EXPECT_TRUE(compilers(nullptr, nullptr, 0, "opencl").empty());

    // Entries 0 and 1 come from different libraries, which is why their capabilities differ. The
    // compile tests below depend on this split.
    EXPECT_FALSE(vorncm_is_prerotate_supported(0));
    EXPECT_TRUE(vorncm_is_prerotate_supported(1));
    EXPECT_FALSE(vorncm_is_undefine_supported(0));
    EXPECT_TRUE(vorncm_is_undefine_supported(1));
    EXPECT_TRUE(vorncm_is_binary_output_supported(0));
}

TEST_F(OrderedLibraries, ExtensionsReportedOrProbedOnce)
{
    EXPECT_EQ("GL_EXT_geometry_shader ", std::string(vorncm_get_extensions(0)));
    // Entry 1 gets its list by compiling: the option list checked at the end of this test is that
    // of a fragment compile in the older library, although the test itself requested none.
    const std::string probed = vorncm_get_extensions(1);
    EXPECT_EQ(0u, probed.find("GL_ZRV_shader_framebuffer_fetch "));
    EXPECT_NE(std::string::npos,
              probed.find("GL_ANDROID_extension_pack_es31a GL_EXT_color_buffer_half_float GL_EXT_color_buffer_float "));
    size_t names = 0;
    for (char c : probed) {
        // Every name is followed by a space, the last one included, so the number of spaces equals
        // the number of names.
        names += c == ' ';
    }
    EXPECT_EQ(26u, names);
    EXPECT_EQ("shader_type|fragment|prerotate|false|compiler_type|openglessl",
              lastOptions(FIXTURES + "/ordered/openglessl/libVorn-K110_r1p0-00rel0.so"));
}

TEST_F(OrderedLibraries, CompileRequestsAndTheirOptionLists)
{
    const std::string oldLibrary = FIXTURES + "/ordered/openglessl/libVorn-K110_r1p0-00rel0.so";
    const std::string newLibrary = FIXTURES + "/ordered/openglessl/libVorn-K110_r2p0-00rel0.so";
    struct Refusal {
        const char* type;
        int kernels;
        bool prerotate;
        unsigned int index;
        const char* line;
    };
    // Passed in every refused request, even with a count of 0. The prerotate row gets past the
    // shader-name check that way, which shows that the count decides and not the pointer.
    const char* kernel = "k";
    const Refusal refusals[] = {
        {"Fragment", 0, false, 1, "Compiler Manager Error: Unknown shader type: Fragment.\n"},
        {"pixel", 0, false, 1, "Compiler Manager Error: Unknown shader type: pixel.\n"},
        {"kernel", 1, false, 1, "Compiler Manager Error: Only OpenCL compilers can compile kernels.\n"},
        {"vertex", 1, false, 1,
         "Compiler Manager Error: Cannot specify a shader name when compiling using an OpenGL ES compiler.\n"},
        {"vertex", 0, true, 0, "Compiler Manager Error: Compiler does not support prerotate.\n"},
    };
    for (const Refusal& r : refusals) {
        vornoc_outputs outputs;
        // Filled with a nonzero pattern so that the zeros checked below can only have been written
        // by the refused call.
        std::memset(&outputs, 0x5a, sizeof outputs);
        bool ran = true;
        EXPECT_EQ(r.line, stderrOf([&] {
                      ran = vorncm_compile(&outputs, "void main(){}", r.type, &kernel, r.kernels, false, r.prerotate,
                                           nullptr, 0, r.index);
                  }));
        EXPECT_FALSE(ran);
        EXPECT_EQ(0u, outputs.error_count) << "a refused request leaves the outputs zero";
        EXPECT_EQ(nullptr, outputs.binary);
    }

    // Writable arrays, because the defines are passed as char* and a string literal does not
    // convert to that in C++.
    char a[] = "A=1";
    char b[] = "B";
    char* defines[] = {a, b};
    vornoc_outputs outputs{};
    ASSERT_TRUE(vorncm_compile(&outputs, "void main(){}", "vertex", nullptr, 0, false, false, defines, 2, 1));
    // Options are key and value pairs in a fixed order, with one "define" key per definition. The
    // prerotate pair appears even when false because entry 1 supports it; entry 0 does not, and
    // its list further down lacks the pair.
    EXPECT_EQ("shader_type|vertex|prerotate|false|compiler_type|openglessl|define|A=1|define|B", lastOptions(oldLibrary));
    // The record is reused for the next request, so its copies are released first; a compile that
    // overwrote the pointers would lose them.
    vorncm_release_compiler_outputs(&outputs);

    // More strings than the usual request has, in the same order.
    char c[] = "C=2";
    char* threeDefines[] = {a, b, c};
    ASSERT_TRUE(vorncm_compile(&outputs, "void main(){}", "vertex", nullptr, 0, false, true, threeDefines, 3, 1));
    EXPECT_EQ("shader_type|vertex|prerotate|true|compiler_type|openglessl|define|A=1|define|B|define|C=2",
              lastOptions(oldLibrary));
    vorncm_release_compiler_outputs(&outputs);

    // The same kernel count of 1 is refused for "vertex" above but accepted for "geometry", and
    // the name is then left out of the options.
    ASSERT_TRUE(vorncm_compile(&outputs, "void main(){}", "geometry", &kernel, 1, false, false, nullptr, 0, 0));
    EXPECT_EQ("shader_type|geometry|compiler_type|openglessl", lastOptions(newLibrary))
        << "geometry passes no kernel name";
    vorncm_release_compiler_outputs(&outputs);
}

TEST_F(OrderedLibraries, OutputsAreDeepCopiesThatOutliveTheLibrarysOwn)
{
    // The stub libraries read these variables. The source below contains "bad_token", so this one
    // compile yields both an error and a warning.
    setenv("VORN_TEST_COMPILER_REJECT", "bad_token", 1);
    setenv("VORN_TEST_COMPILER_WARN", "bad_token", 1);
    vornoc_outputs outputs{};
    // The call returns true although the shader is rejected: the result says that the compile ran,
    // and error_count carries the verdict.
    ASSERT_TRUE(vorncm_compile(&outputs, "void main(){ bad_token; }", "fragment", nullptr, 0, false, false, nullptr, 0, 1));
    unsetenv("VORN_TEST_COMPILER_REJECT");
    unsetenv("VORN_TEST_COMPILER_WARN");
    // The library has released (and scribbled over) its own record by now.
    ASSERT_EQ(1u, outputs.error_count);
    EXPECT_STREQ("0:1: S0001: rejected by rule", outputs.errors[0]);
    ASSERT_EQ(1u, outputs.warning_count);
    EXPECT_STREQ("0:1: W0001: warned by rule", outputs.warnings[0]);
    ASSERT_EQ(4u, outputs.binary_size);
    // The binary is raw bytes with a separate size, so it is compared by length and not as a
    // string.
    EXPECT_EQ(0, std::memcmp(outputs.binary, "QTK2", 4));
    ASSERT_EQ(1u, outputs.statistics_count);
    ASSERT_EQ(2u, outputs.statistics[0].string_count);
    EXPECT_STREQ("work_registers", outputs.statistics[0].strings[0]);
    vorncm_release_compiler_outputs(&outputs);
}

TEST(CompilerManager, LibrariesFailingTheirChecksAreDroppedWithTheirReasons)
{
    const std::string dir = FIXTURES + "/refused/openglessl/";
    const std::string log = stderrOf([] { vorncm_initialize_libraries((FIXTURES + "/refused").c_str()); });
    // Each text is searched for separately, so the order in which the directory is read does not
    // matter. The unreadable version "x" is reported and then treated as 0.0.0, which is refused
    // in its turn.
    const std::vector<std::string> lines = {
        "Library at " + dir + "libv2.so has version 2.4.7.\nThis compiler manager supports library version v1.x.x "
        "only. Please upgrade to a later compiler manager version.\n",
        "Library at " + dir + "libflex4.so uses flexible version 4.0.0.\nThis compiler manager supports flexible "
        "versions v1.x.x, v2.x.x and v3.x.x only. Please upgrade to a later compiler manager version.\n",
        "Invalid or malformed flexible version specified for library " + dir + "libflexx.so.\nVersion specified: x\n"
        "Library at " + dir + "libflexx.so uses flexible version 0.0.0.\n",
        "Library at " + dir + "libpartial.so isn't implemented correctly\n",
        "Driver name parse error: \"v2\" has an unknown name format: Name does not begin with \"Vorn-\"\n",
    };
    for (const std::string& line : lines) {
        EXPECT_NE(std::string::npos, log.find(line)) << line << "\nin:\n" << log;
    }
    EXPECT_TRUE(compilers().empty());
    stderrOf([] { vorncm_release_libraries(); });

    // A missing directory is reported but still leaves a usable manager with an empty catalogue,
    // as the query after it shows.
    EXPECT_EQ("Unable to open library directory /nonexistent/openglessl\n",
              stderrOf([] { vorncm_initialize_libraries("/nonexistent"); }));
    EXPECT_TRUE(compilers().empty());
    vorncm_release_libraries();
}

TEST(CompilerManager, CatalogueStopsAtAMissingFlexibleVersionAndBadVersionsThrow)
{
    const std::string log = stderrOf([] { vorncm_initialize_libraries((FIXTURES + "/noflex").c_str()); });
    EXPECT_NE(std::string::npos,
              log.find("Driver 'Vorn-K110_r1p0-00rel0' doesn't report a valid flexible version string: \n"));
    EXPECT_TRUE(compilers().empty());
    // The exception leaves before the current manager is replaced, so the query below still goes
    // to the "noflex" one.
    EXPECT_THROW(vorncm_initialize_libraries((FIXTURES + "/badversion").c_str()), std::invalid_argument);
    EXPECT_TRUE(compilers().empty()) << "the manager that was current stays current";
    vorncm_release_libraries();
}

// Strings handed out by a manager have to stay readable after it is replaced and after the
// release: name comes from the first manager and is read last.
TEST(CompilerManager, AnEarlierManagerOutlivesItsReplacement)
{
    stderrOf([] { vorncm_initialize_libraries((FIXTURES + "/ordered").c_str()); });
    const char* name = vorncm_get_core_name(0);
    stderrOf([] { vorncm_initialize_libraries((FIXTURES + "/ordered").c_str()); });
    vorncm_release_libraries();
    EXPECT_STREQ("Vorn-K310", name);
    EXPECT_NE("", stderrOf([] { vorncm_get_core_name(0); })) << "none is current after the release";
}

// The parsed numbers are listed as core id, revision, patch, version and release, the order in
// which the test collects them.
struct DriverNameCase {
    std::string path;
    std::string driver;
    std::vector<int> parsed;
};

TEST(CompilerManager, DriverNamesFromPaths)
{
    // "r2p1-03rel4" gives 2, 1, 3, 4 after the core id. An unknown core such as K140 makes all
    // five fields -1, even though the rest of its name is well formed.
    const DriverNameCase cases[] = {
        {"/a/libVorn-K110_r1p0-00rel0.so", "Vorn-K110_r1p0-00rel0", {1, 1, 0, 0, 0}},
        {"libVorn-Q51_r2p1-03rel4.so", "Vorn-Q51_r2p1-03rel4", {0, 2, 1, 3, 4}},
        {"libVorn-K140_r1p0-00rel0.so", "Vorn-K140_r1p0-00rel0", {-1, -1, -1, -1, -1}},
        {"/x/libfoo.so.1", "foo.", {-1, -1, -1, -1, -1}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.driver, Vorncm_vornoc_library::driver_name_of(c.path));
        Vorncm_vornoc_library::ParsedDriverName parsed;
        stderrOf([&] { parsed = Vorncm_vornoc_library::ParsedDriverName(c.driver); });
        EXPECT_EQ(c.parsed, (std::vector<int>{parsed.core_id, parsed.revision, parsed.patch, parsed.version,
                                               parsed.release}))
            << c.driver;
    }
    // "Before" means earlier in the catalogue, so the newer driver precedes the older one.
    Vorncm_vornoc_library::ParsedDriverName older("Vorn-K110_r1p0-00rel0"), newer("Vorn-K110_r2p0-00rel0");
    EXPECT_TRUE(newer.before(older));
    EXPECT_FALSE(older.before(newer));
}

TEST(CompilerManager, CoreAndRevisionNumbers)
{
    // A suffix fills the third and fourth numbers, for "rel" and "dev" alike: r0p0_15dev0 gives 0,
    // 0, 15, 0. Without a suffix both must be written as 0, which the initial 9s would otherwise
    // expose.
    const std::pair<const char*, std::vector<unsigned int>> revisions[] = {
        {"r0p0", {0, 0, 0, 0}}, {"r1p1", {1, 1, 0, 0}}, {"r0p1_50rel0", {0, 1, 50, 0}}, {"r0p0_15dev0", {0, 0, 15, 0}}};
    for (const auto& r : revisions) {
        unsigned int n[4] = {9, 9, 9, 9};
        Vorncm_internal_compiler::parse_core_revision(r.first, n);
        EXPECT_EQ(r.second, std::vector<unsigned int>(n, n + 4)) << r.first;
    }
    unsigned int core = 0;
    Vorncm_internal_compiler::parse_core_name("Vorn-K590", &core);
    EXPECT_EQ(590u, core);
    EXPECT_EQ("Vorn-K110", Vorncm_internal_compiler::get_core_display_name("k11x"));
    // A name already in display form comes back unchanged.
    EXPECT_EQ("Vorn-X", Vorncm_internal_compiler::get_core_display_name("Vorn-X"));
}

} // namespace
