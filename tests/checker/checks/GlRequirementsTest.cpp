/*
 * Checks the table that maps each OpenGL ES feature to the sets of desktop OpenGL names that can
 * provide it, and the code that compares the table with a host. A table row lists alternatives,
 * and a host needs all names of one of them. The host's version and extension strings become one
 * set of names, and evaluation gives the smallest sets of names still missing, where an empty
 * result means supported. The large version rows are compared with selections that are computed
 * here from short rules, so a change to such a row needs a matching change to its rule.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "checker/checks/gl_requirements.h"

namespace {

using namespace check::gl_requirements;

const std::string V10 = "GL_VERSION_1_0", V11 = "GL_VERSION_1_1", V12 = "GL_VERSION_1_2", V13 = "GL_VERSION_1_3",
                  V14 = "GL_VERSION_1_4", V15 = "GL_VERSION_1_5", V20 = "GL_VERSION_2_0", V21 = "GL_VERSION_2_1",
                  V30 = "GL_VERSION_3_0", V31 = "GL_VERSION_3_1", V32 = "GL_VERSION_3_2", V33 = "GL_VERSION_3_3",
                  V40 = "GL_VERSION_4_0", V41 = "GL_VERSION_4_1", V42 = "GL_VERSION_4_2", V43 = "GL_VERSION_4_3",
                  V44 = "GL_VERSION_4_4", V45 = "GL_VERSION_4_5";

// Drops repeated names, so callers compare sizes with the list to notice a name that stands twice.
NameSet toSet(const std::vector<std::string>& names)
{
    return NameSet(names.begin(), names.end());
}

// std::includes needs both ranges sorted in the same order, which the sets provide. Equal sets
// count as subsets of each other.
bool subsetOf(const NameSet& a, const NameSet& b)
{
    return std::includes(b.begin(), b.end(), a.begin(), a.end());
}

TEST(GlRequirementsTable, HasTheStatedShape)
{
    const auto table = buildFeatureRequirements();
    EXPECT_EQ(table.size(), 118u);
    size_t empty = 0, alternatives = 0;
    NameSet names;
    for (const auto& [key, row] : table) {
        SCOPED_TRACE(key);
        // Adds 1 for a row without alternatives and 0 otherwise.
        empty += row.empty();
        alternatives += row.size();
        std::vector<NameSet> sets;
        for (const auto& alternative : row) {
            EXPECT_FALSE(alternative.empty());
            NameSet set = toSet(alternative);
            EXPECT_EQ(set.size(), alternative.size()) << "a name stands twice";
            names.insert(set.begin(), set.end());
            sets.push_back(set);
        }
        // Tests each pair in both directions. An alternative that contains another could not help
        // a host, since the smaller one would already do; equal alternatives fail here as well.
        for (size_t i = 0; i < sets.size(); ++i)
            for (size_t j = 0; j < sets.size(); ++j)
                if (i != j)
                    EXPECT_FALSE(subsetOf(sets[i], sets[j])) << "alternative " << i << " within " << j;
    }
    // These totals pin the whole table. 58 of the 118 rows are empty, and the four version rows
    // alone give 32 + 48 + 384 + 864 = 1328 of the 1469 alternatives. Adding or removing a row or
    // an alternative means adjusting the numbers.
    EXPECT_EQ(empty, 58u);
    EXPECT_EQ(alternatives, 1469u);
    EXPECT_EQ(names.size(), 99u);
    // rfind with position 0 can match at the start only, which makes it a prefix test. The 18
    // names run from 1.0 to 4.5.
    EXPECT_EQ(std::count_if(names.begin(), names.end(), [](const std::string& n) { return n.rfind("GL_VERSION_", 0) == 0; }),
              18);
    EXPECT_FALSE(names.count("GL_VERSION_4_6"));
}

TEST(GlRequirementsTable, RowsAsStated)
{
    const auto table = buildFeatureRequirements();
    // Rows are compared as sets of sets, so neither the order of the alternatives nor that of the
    // names in them matters. An empty set stands for a feature without requirements.
    const std::vector<std::pair<std::string, std::set<NameSet>>> rows = {
        {"GL_OES_packed_depth_stencil", {}},
        {"GL_ZRV_rgba8", {}},
        {"GL_KHR_debug", {{V43}, {"GL_KHR_debug"}}},
        {"GL_EXT_blend_minmax", {{"GL_ARB_imaging"}, {"GL_EXT_blend_minmax"}, {V14}}},
        {"GL_KHR_blend_equation_advanced", {{"GL_KHR_blend_equation_advanced", "GL_NV_blend_equation_advanced"}}},
        {"GL_EXT_texture_compression_dxt1", {{"GL_EXT_texture_compression_s3tc"}}},
        {"GL_EXT_texture_border_clamp", {{V10}}},
        {"GL_KHR_robustness",
         {{"GL_ARB_framebuffer_object", V15, "GL_KHR_robustness", "GL_ARB_robustness"},
          {V30, V15, "GL_KHR_robustness", "GL_ARB_robustness"}}},
        {"GL_OES_stencil1", {{"GL_ARB_framebuffer_object"}, {"GL_EXT_framebuffer_object"}, {V30}}},
        {"GL_OES_stencil4", {{"GL_ARB_framebuffer_object"}, {"GL_EXT_framebuffer_object"}, {V30}}},
    };
    for (const auto& [key, expected] : rows) {
        SCOPED_TRACE(key);
        auto row = table.find(key);
        // Stops the test before the iterator is used below, as end() must not be dereferenced.
        ASSERT_NE(row, table.end());
        std::set<NameSet> actual;
        for (const auto& alternative : row->second)
            actual.insert(toSet(alternative));
        EXPECT_EQ(actual, expected);
    }
    // These features need the desktop extension of the same name and accept nothing else.
    for (const char* own : {"GL_KHR_blend_equation_advanced_coherent", "GL_EXT_texture_compression_s3tc",
                            "GL_NV_fill_rectangle", "GL_NV_path_rendering_shared_edge",
                            "GL_NV_blend_equation_advanced_coherent", "GL_KHR_no_error", "GL_APPLE_rgb_422",
                            "GL_EXT_texture_sRGB_decode", "GL_EXT_texture_filter_anisotropic"}) {
        SCOPED_TRACE(own);
        ASSERT_EQ(table.at(own).size(), 1u);
        EXPECT_EQ(table.at(own)[0], std::vector<std::string>{own});
    }
    // Compares the rows as stored, so the order of alternatives and names must agree too.
    EXPECT_EQ(table.at("GL_EXT_read_format_bgra"), table.at("GL_APPLE_texture_format_BGRA8888"));
    EXPECT_EQ(table.at("GL_EXT_texture_cube_map_array"), table.at("GL_OES_texture_cube_map_array"));
}

// The version rows are every minimal selection of names that holds the
// required names and answers each one-of list. Derive those selections here
// independently by branching on unanswered lists.
struct VersionRule {
    std::string key;
    std::vector<std::string> required;
    // At least one name of each inner list has to be present. A name may stand in several lists
    // and then answers all of them at once.
    std::vector<std::vector<std::string>> oneOf;
    // Number of alternatives expected in the row; the counts in sizes add up to it.
    size_t count;
    std::map<size_t, size_t> sizes;  // names per alternative -> how many
    // Different names in the whole row. For GL_ES_VERSION_2_0 that is 8 required names plus 12
    // from the lists, which makes 20.
    size_t distinctNames;
};

// True if each list has at least one chosen name. Without lists it is true for any choice, and
// adding names to a choice can never make it false.
bool answersAll(const NameSet& chosen, const std::vector<std::vector<std::string>>& lists)
{
    for (const auto& list : lists)
        if (std::none_of(list.begin(), list.end(), [&](const std::string& n) { return chosen.count(n); }))
            return false;
    return true;
}

// Collects in found the minimal choices that answer all lists. It takes the first list without a
// chosen name, tries each of its names in turn and calls itself for the rest. The caller passes an
// empty choice and gets it back empty, because each name is taken out again after its call.
void branch(const std::vector<std::vector<std::string>>& lists, NameSet& chosen, std::set<NameSet>& found)
{
    for (const auto& list : lists) {
        if (std::any_of(list.begin(), list.end(), [&](const std::string& n) { return chosen.count(n); }))
            continue;
        for (const auto& name : list) {
            chosen.insert(name);
            branch(lists, chosen, found);
            // The list had no chosen name, so this name was not in the set before the insert and
            // erasing it restores the earlier state.
            chosen.erase(name);
        }
        // The calls above have already dealt with the lists after this one. Going on here would
        // branch on them without an answer to this list.
        return;
    }
    // Drops a choice that still answers everything with one name less. Testing single names is
    // enough, because a choice that can lose several can also lose one of them. With the lists
    // {imaging, color} and {imaging, minmax}, the choice {color, imaging} is dropped, as imaging
    // alone will do, while {imaging} and {color, minmax} stay.
    for (const auto& name : chosen) {
        NameSet smaller = chosen;
        smaller.erase(name);
        if (answersAll(smaller, lists))
            return;
    }
    // Different branches can reach the same choice, and the set keeps it once.
    found.insert(chosen);
}

const std::vector<VersionRule>& versionRules()
{
    // The counts follow from the lists. For GL_ES_VERSION_2_0, sync, sampler objects and interface
    // query each leave two ways. V41 replaces two extensions at once, and GL_ARB_imaging replaces
    // the blend pair, which makes 2 x 2 x 2 x 2 x 2 = 32. With the 8 required names, an
    // alternative has 13 names if both shortcuts are taken, 14 with one and 15 with none, in 8, 16
    // and 8 cases.
    static const std::vector<VersionRule> rules = {
        {"GL_ES_VERSION_2_0",
         {V10, V11, V12, V13, V14, V15, V20, V30},
         {{"GL_ARB_sync", V32}, {"GL_ARB_sampler_objects", V33}, {"GL_ARB_ES2_compatibility", V41},
          {"GL_ARB_separate_shader_objects", V41}, {"GL_ARB_program_interface_query", V43},
          {"GL_ARB_imaging", "GL_EXT_blend_color"}, {"GL_ARB_imaging", "GL_EXT_blend_minmax"}},
         32, {{13, 8}, {14, 16}, {15, 8}}, 20},
        {"GL_ES_VERSION_3_0",
         {V10, V11, V12, V15, V20, V21, V30, V32, V33, V42},
         {{"GL_ARB_shadow", V14}, {"GL_EXT_texture_lod_bias", V14}, {"GL_ARB_imaging", "GL_EXT_blend_minmax", V14},
          {"GL_ARB_copy_buffer", V31}, {"GL_ARB_uniform_buffer_object", V31}, {"GL_EXT_texture_snorm", V31},
          {"GL_ARB_transform_feedback2", V40}, {"GL_ARB_get_program_binary", V41}, {"GL_ARB_ES3_compatibility", V43},
          {"GL_ARB_texture_view", V43}},
         48, {{15, 4}, {16, 4}, {17, 12}, {18, 12}, {19, 8}, {20, 8}}, 26},
        {"GL_ES_VERSION_3_1",
         {V10, V11, V30, V43},
         {{"GL_EXT_texture3D", V12}, {"GL_ARB_internalformat_query2", "GL_ARB_texture_compression", V13},
          {"GL_ARB_depth_texture", V14}, {"GL_ARB_vertex_buffer_object", V15}, {"GL_ARB_texture_multisample", V32},
          {"GL_ARB_draw_indirect", V40}, {"GL_ARB_texture_gather", V40}, {"GL_ARB_separate_shader_objects", V41},
          {"GL_ARB_shader_atomic_counters", V42}, {"GL_ARB_shader_image_load_store", V42}},
         384, {{12, 96}, {13, 192}, {14, 96}}, 23},
        {"GL_ES_VERSION_3_2",
         {"GL_ARB_ES3_2_compatibility", "GL_KHR_blend_equation_advanced", V30, V33, V44},
         {{"GL_ARB_tessellation_shader", V11}, {"GL_ARB_tessellation_shader", V40},
          {"GL_ARB_texture_cube_map_array", V40}, {"GL_EXT_gpu_shader4", V31},
          {"GL_ARB_texture_buffer_object", "GL_EXT_texture_buffer_object", V31}, {"GL_ARB_texture_multisample", V32},
          {"GL_ARB_viewport_array", V41}, {"GL_ARB_geometry_shader4", "GL_EXT_geometry_shader4", V32},
          {"GL_ARB_provoking_vertex", "GL_ARB_viewport_array", "GL_EXT_provoking_vertex", V32},
          {"GL_ARB_shader_image_load_store", "GL_EXT_shader_image_load_store", V42},
          {"GL_ARB_texture_buffer_range", V43}, {"GL_KHR_debug", V43}, {"GL_ARB_robustness", V45},
          {"GL_KHR_robustness", V45}},
         864, {{13, 18}, {14, 90}, {15, 198}, {16, 270}, {17, 216}, {18, 72}}, 30},
    };
    return rules;
}

class VersionRows : public ::testing::TestWithParam<VersionRule> {};

TEST_P(VersionRows, AreTheMinimalSelectionsOfTheirRule)
{
    const VersionRule& rule = GetParam();
    const auto table = buildFeatureRequirements();
    const auto& row = table.at(rule.key);
    ASSERT_EQ(row.size(), rule.count);

    std::set<NameSet> actual;
    std::map<size_t, size_t> sizes;
    NameSet names;
    for (const auto& alternative : row) {
        NameSet set = toSet(alternative);
        // Must hold before the set may stand for the list, since a repeated name would vanish in
        // the conversion.
        ASSERT_EQ(set.size(), alternative.size());
        ++sizes[set.size()];
        names.insert(set.begin(), set.end());
        actual.insert(set);
    }
    // The row size was already checked, so a smaller set here means that two alternatives hold the
    // same names in a different order.
    EXPECT_EQ(actual.size(), rule.count) << "alternatives repeat";
    EXPECT_EQ(sizes, rule.sizes);
    EXPECT_EQ(names.size(), rule.distinctNames);

    std::set<NameSet> selections;
    NameSet chosen;
    branch(rule.oneOf, chosen, selections);
    std::set<NameSet> expected;
    // Taken by value, because elements of a set cannot be changed in place and the required names
    // are added to each one.
    for (NameSet selection : selections) {
        // No required name occurs in a one-of list of the same rule, so adding them after the
        // search leaves the selections minimal. A rule that broke this would need its answered
        // lists removed first.
        selection.insert(rule.required.begin(), rule.required.end());
        expected.insert(selection);
    }
    EXPECT_EQ(actual, expected);
}

// The key becomes part of the test name, which works because the keys consist of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(GlRequirementsTable, VersionRows, ::testing::ValuesIn(versionRules()),
                         [](const auto& info) { return info.param.key; });

// One pair of driver strings and what they must give. versionNames counts the GL_VERSION_ names,
// while extensionNames lists everything else in the set, including an empty name.
struct HostCase {
    std::string extensions;
    std::string version;
    int hostVersion;
    size_t versionNames;
    NameSet extensionNames;
};

TEST(HostCapabilities, SplitsExtensionsAndAddsVersionNames)
{
    // The version becomes major x 100 + minor x 10, so "4.10" gives 500, the same as "5.0", and a
    // missing minor counts as 0. Text that does not start with a digit gives 0 and no version
    // names, and a number too large stops at the largest int. Extensions are split at blanks but
    // not at tabs, and a leading, trailing or doubled blank leaves an empty name.
    const std::vector<HostCase> cases = {
        {"GL_A GL_B", "4.5.0 NVIDIA 535.0", 450, 18, {"GL_A", "GL_B"}},
        {"GL_A GL_B ", "4.6", 460, 19, {"GL_A", "GL_B", ""}},
        {"", "3.0 Mesa 22.3", 300, 9, {""}},
        {" GL_A  GL_B", "2.1", 210, 8, {"", "GL_A", "GL_B"}},
        {"GL_A\tGL_B", "4", 400, 13, {"GL_A\tGL_B"}},
        {"GL_A", "1.0", 100, 1, {"GL_A"}},
        {"GL_A", "4.10", 500, 19, {"GL_A"}},
        {"GL_A", "5.0", 500, 19, {"GL_A"}},
        {"GL_A", "OpenGL ES 3.2", 0, 0, {"GL_A"}},
        {"GL_A", " 4.5", 0, 0, {"GL_A"}},
        {"GL_A", "", 0, 0, {"GL_A"}},
        {"GL_A", "99999999999999.9", 2147483647, 19, {"GL_A"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("\"" + c.extensions + "\" / \"" + c.version + "\"");
        EXPECT_EQ(parseHostVersion(c.version), c.hostVersion);
        NameSet host = makeHostCapabilities(c.extensions, c.version);
        // Sorts the host's names into two sets by prefix, so that the count of versions and the
        // exact extensions can be checked apart.
        NameSet versions, extensions;
        for (const auto& name : host)
            (name.rfind("GL_VERSION_", 0) == 0 ? versions : extensions).insert(name);
        EXPECT_EQ(versions.size(), c.versionNames);
        EXPECT_EQ(extensions, c.extensionNames);
        // Version names build up from 1.0, so a host with at least one of them has this one. For
        // 2.1 there are eight: 1.0 to 1.5, 2.0 and 2.1.
        if (c.versionNames > 0)
            EXPECT_TRUE(host.count(V10));
    }
}

struct EvaluationCase {
    const char* name;
    Alternatives alternatives;
    NameSet host;
    std::set<NameSet> expected;  // empty: supported
};

TEST(RequirementEvaluation, KeepsOnlyMinimalMissingSets)
{
    // Names the host has are removed before the sets are compared. With X present, {X, A} shrinks
    // to {A}, and {A, B} is then dropped because it contains {A}. One alternative that is fully
    // present gives an empty result, wherever it stands in the list. Sets of equal size with
    // different names are all kept.
    const std::vector<EvaluationCase> cases = {
        {"no alternative", {}, {""}, {}},
        {"one alternative present, listed last", {{"A", "B"}, {"X"}}, {"X"}, {}},
        {"one alternative present, listed first", {{"X"}, {"A", "B"}}, {"X"}, {}},
        {"two missing sets", {{"A", "B"}, {"A", "C"}}, {}, {{"A", "B"}, {"A", "C"}}},
        {"a smaller set first", {{"A"}, {"A", "B"}, {"A", "C"}}, {}, {{"A"}}},
        {"a smaller set last", {{"A", "B"}, {"A", "C"}, {"A"}}, {}, {{"A"}}},
        {"present names do not count", {{"X", "A"}, {"A", "B"}}, {"X"}, {{"A"}}},
        {"equal sets once", {{"A", "B"}, {"B", "A"}}, {}, {{"A", "B"}}},
        {"same size kept apart", {{"A", "B"}, {"C", "D"}}, {}, {{"A", "B"}, {"C", "D"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(evaluateFeature(c.alternatives, c.host), c.expected);
    }
}

// Takes the version first, the reverse of makeHostCapabilities, so that the cases below read like
// driver descriptions.
NameSet hostAt(const std::string& version, const std::string& extensions)
{
    return makeHostCapabilities(extensions, version);
}

// A host and the missing sets expected for some of the version rows; rows not listed in expected
// are not compared.
struct DriverCase {
    const char* name;
    NameSet host;
    std::map<std::string, std::set<NameSet>> expected;
};

TEST(RequirementEvaluation, VersionRowsOnKnownDrivers)
{
    const std::string es32Core1 = "GL_ARB_ES3_2_compatibility", es32Core2 = "GL_KHR_blend_equation_advanced";
    // In the second case 4.3 answers the GL_KHR_debug list but neither robustness list. V45
    // answers both of those at once, or the two extensions do so together, which gives two missing
    // sets; V44 and the two core extensions are required and stand in both. The last case reaches
    // GL_ES_VERSION_2_0 from 3.0 with extensions alone, without the later version names.
    const std::vector<DriverCase> cases = {
        {"4.3 with imaging, debug and robustness",
         hostAt("4.3", "GL_ARB_imaging GL_KHR_debug GL_ARB_robustness"),
         {{"GL_ES_VERSION_2_0", {}},
          {"GL_ES_VERSION_3_0", {}},
          {"GL_ES_VERSION_3_1", {}},
          {"GL_ES_VERSION_3_2",
           {{es32Core1, es32Core2, "GL_KHR_robustness", V44}, {es32Core1, es32Core2, V44, V45}}}}},
        {"4.3 with imaging only",
         hostAt("4.3", "GL_ARB_imaging"),
         {{"GL_ES_VERSION_2_0", {}},
          {"GL_ES_VERSION_3_0", {}},
          {"GL_ES_VERSION_3_1", {}},
          {"GL_ES_VERSION_3_2",
           {{es32Core1, es32Core2, "GL_ARB_robustness", "GL_KHR_robustness", V44}, {es32Core1, es32Core2, V44, V45}}}}},
        {"4.3 without the rows' extensions",
         hostAt("4.3", "GL_OTHER"),
         {{"GL_ES_VERSION_2_0", {{"GL_ARB_imaging"}, {"GL_EXT_blend_color", "GL_EXT_blend_minmax"}}},
          {"GL_ES_VERSION_3_0", {}},
          {"GL_ES_VERSION_3_1", {}},
          {"GL_ES_VERSION_3_2",
           {{es32Core1, es32Core2, "GL_ARB_robustness", "GL_KHR_robustness", V44}, {es32Core1, es32Core2, V44, V45}}}}},
        {"4.5 without the rows' extensions",
         hostAt("4.5", ""),
         {{"GL_ES_VERSION_2_0", {{"GL_ARB_imaging"}, {"GL_EXT_blend_color", "GL_EXT_blend_minmax"}}},
          {"GL_ES_VERSION_3_0", {}},
          {"GL_ES_VERSION_3_1", {}},
          {"GL_ES_VERSION_3_2", {{es32Core1, es32Core2}}}}},
        {"4.4 with the 3.2 extensions",
         hostAt("4.4", es32Core1 + " " + es32Core2 + " GL_ARB_imaging"),
         {{"GL_ES_VERSION_2_0", {}},
          {"GL_ES_VERSION_3_2", {{V45}, {"GL_ARB_robustness", "GL_KHR_robustness"}}}}},
        {"4.2 without the rows' extensions",
         hostAt("4.2", ""),
         {{"GL_ES_VERSION_3_1", {{V43}}},
          {"GL_ES_VERSION_3_0", {{V43}, {"GL_ARB_ES3_compatibility", "GL_ARB_texture_view"}}}}},
        {"3.0 with blend color and minmax",
         hostAt("3.0", "GL_EXT_blend_color GL_EXT_blend_minmax GL_ARB_sync GL_ARB_sampler_objects "
                       "GL_ARB_ES2_compatibility GL_ARB_separate_shader_objects GL_ARB_program_interface_query"),
         {{"GL_ES_VERSION_2_0", {}}}},
    };
    const auto table = buildFeatureRequirements();
    const NameSet offered = {"GL_ES_VERSION_2_0", "GL_ES_VERSION_3_0", "GL_ES_VERSION_3_1", "GL_ES_VERSION_3_2"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new map for each case, because fillFeatures keeps entries that already exist and would
        // leave the results of the previous host in place.
        check::Features features;
        fillFeatures(table, offered, c.host, features);
        // Supported features are recorded too, with an empty set, so all four offered names appear
        // whatever the host has.
        EXPECT_EQ(features.size(), 4u);
        for (const auto& [key, expected] : c.expected)
            EXPECT_EQ(features.at(key), expected) << key;
    }
}

TEST(RequirementEvaluation, EmptyHostMissesEveryAlternative)
{
    const auto table = buildFeatureRequirements();
    check::Features features;
    fillFeatures(table, {"GL_ES_VERSION_2_0", "GL_ES_VERSION_3_0", "GL_ES_VERSION_3_1", "GL_ES_VERSION_3_2"},
                 {""}, features);
    // The empty name matches nothing in the table, so no alternative shrinks. As none contains
    // another, none is dropped, and the sizes equal the full row counts.
    EXPECT_EQ(features.at("GL_ES_VERSION_2_0").size(), 32u);
    EXPECT_EQ(features.at("GL_ES_VERSION_3_0").size(), 48u);
    EXPECT_EQ(features.at("GL_ES_VERSION_3_1").size(), 384u);
    EXPECT_EQ(features.at("GL_ES_VERSION_3_2").size(), 864u);
}

TEST(RequirementEvaluation, RecordsOnlyOfferedTableKeysAndNeverReplaces)
{
    const auto table = buildFeatureRequirements();
    check::Features features;
    // An entry made beforehand with a value that the table could not produce, so that replacing it
    // would be noticed.
    features["GL_KHR_debug"] = {{"kept"}};
    const NameSet host = hostAt("2.1", "");
    fillFeatures(table,
                 {"GL_OES_vertex_array_object", "GL_EXT_texture_storage", "GL_OES_read_format", "GL_KHR_debug",
                  "GL_OES_packed_depth_stencil"},
                 host, features);
    // Five names are offered. GL_OES_read_format is not in the table and is left out, and
    // GL_KHR_debug was there already, so three new entries join the old one.
    EXPECT_EQ(features.size(), 4u);
    EXPECT_FALSE(features.count("GL_OES_read_format"));
    EXPECT_EQ(features.at("GL_KHR_debug"), (std::set<NameSet>{{"kept"}}));
    // Its row is empty, so it counts as supported on any host and is still recorded.
    EXPECT_EQ(features.at("GL_OES_packed_depth_stencil"), std::set<NameSet>{});
    // On 2.1 both alternatives are missing, and each consists of one name, so both are kept.
    EXPECT_EQ(features.at("GL_OES_vertex_array_object"),
              (std::set<NameSet>{{"GL_ARB_vertex_array_object"}, {V30}}));
    // Both alternatives need GL_ARB_texture_float and differ in the second name, so neither
    // contains the other.
    EXPECT_EQ(features.at("GL_EXT_texture_storage"),
              (std::set<NameSet>{{"GL_ARB_texture_float", "GL_ARB_texture_rg"}, {"GL_ARB_texture_float", V30}}));

    // The same feature on 3.0: the host now has V30, which completes one alternative, and the
    // missing sets become empty.
    check::Features at30;
    fillFeatures(table, {"GL_OES_vertex_array_object"}, hostAt("3.0", ""), at30);
    EXPECT_EQ(at30.at("GL_OES_vertex_array_object"), std::set<NameSet>{});
}

} // namespace
