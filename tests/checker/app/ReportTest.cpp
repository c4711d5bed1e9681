/*
 * Feeds small hand-written XML documents to makeXhtmlReport and checks the page it returns, first
 * by walking its elements and then with xmllint and headless Chromium where they are installed.
 * report() parses the three inputs and has a default for each, so a test replaces only the one it
 * varies; a null result means the inputs were refused. children() treats a null element as having
 * no children, while cls() and text() need an element that exists. The tests that use outside
 * programs save the page to a temporary directory first.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "CheckerTestSupport.h"
#include "checker/app/xhtml_report.h"
#include "checker/checks/ostream_holder.h"
#include "checker/checks/tinyxml2_utils.h"
#include "Skip.h"

namespace {

using vorn::checker_test::TempDir;

// Entity processing is on, so "&lt;" is read as "<", and whitespace is preserved, so the newline
// that ends the os text survives into the overview table. The document is held by pointer because
// XMLDocument cannot be copied.
std::unique_ptr<tinyxml2::XMLDocument> parse(const std::string& text)
{
    auto document = std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
    EXPECT_EQ(document->Parse(text.c_str()), tinyxml2::XML_SUCCESS) << text;
    return document;
}

const std::string OVERVIEW =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><vorn_checker><title>Vorn Emulator Requirements Check</title>"
    "<date-time>2015-06-01T12:34:56Z</date-time><os>Linux 6.1 x86_64\n</os>"
    "<checker-version>3.0.4-2-d8a905</checker-version><checker-bitness>64-bit</checker-bitness></vorn_checker>";

// Covers a check without results and one with each kind of result. The escaped message shows that
// text is decoded on input and still reads the same in the page.
const std::string RESULTS =
    "<vorn_checker>"
    "<check><name>qov</name></check>"
    "<check><name>gl</name>"
    "<error><message>bad &lt;thing&gt;</message><resolution>fix it</resolution></error>"
    "<warn><message>careful</message><resolution></resolution></warn>"
    "<info><message>note</message><resolution></resolution></info>"
    "</check></vorn_checker>";

// Each dependencies element is one alternative, and the dependency entries inside it are needed
// together. GL_EXT_sRGB thus has two alternatives, the second with two members, and
// GL_ES_VERSION_2_0 has none.
const std::string FEATURES =
    "<vorn_checker>"
    "<feature name=\"GL_ES_VERSION_2_0\"/>"
    "<feature name=\"GL_EXT_sRGB\"><dependencies><dependency name=\"GL_VERSION_3_0\"/></dependencies>"
    "<dependencies><dependency name=\"GL_ARB_framebuffer_object\"/><dependency name=\"GL_ARB_texture_float\"/>"
    "</dependencies></feature>"
    "<feature name=\"GL_KHR_debug\"><dependencies><dependency name=\"GL_VERSION_4_3\"/></dependencies></feature>"
    "</vorn_checker>";

// An empty root is a valid input with no features, unlike a document that lacks the root, which is
// refused.
const std::string NO_FEATURES = "<vorn_checker/>";

// The parameters run in the reverse order of makeXhtmlReport's, so that the features can be
// replaced alone and the overview, which is varied least, comes last.
std::unique_ptr<tinyxml2::XMLDocument> report(const std::string& features = FEATURES,
                                              const std::string& results = RESULTS,
                                              const std::string& overview = OVERVIEW)
{
    auto o = parse(overview), r = parse(results), f = parse(features);
    // The three inputs are destroyed on return, so the page must not refer to their nodes or text.
    return vorn_checker::makeXhtmlReport(*o, *r, *f);
}

const tinyxml2::XMLElement* byId(const tinyxml2::XMLDocument& document, const char* id)
{
    return tinyxml2_utils::getElementById(&document, id);
}

// A null element gives an empty list, so a missing table fails the caller's size assertion and
// does not crash the test.
std::vector<const tinyxml2::XMLElement*> children(const tinyxml2::XMLElement* element)
{
    std::vector<const tinyxml2::XMLElement*> out;
    for (auto* child = element ? element->FirstChildElement() : nullptr; child; child = child->NextSiblingElement())
        out.push_back(child);
    return out;
}

std::string cls(const tinyxml2::XMLElement* element)
{
    const char* value = element->Attribute("class");
    return value ? value : "";
}

// GetText() returns null when there is no text, so an empty resolution compares equal to "".
std::string text(const tinyxml2::XMLElement* element)
{
    const char* value = element->GetText();
    return value ? value : "";
}

TEST(XhtmlReport, TitleAndOverviewRows)
{
    auto page = report();
    ASSERT_TRUE(page);
    // The heading joins the title and the date-time of the overview input with " - ".
    EXPECT_EQ(text(byId(*page, "title")), "Vorn Emulator Requirements Check - 2015-06-01T12:34:56Z");
    // The rows follow their own fixed order and not that of the input, where the date comes first
    // and the bitness last.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Checker Bitness:", "64-bit"},
        {"Checker Version:", "3.0.4-2-d8a905"},
        {"Created At:", "2015-06-01T12:34:56Z"},
        {"Operating System:", "Linux 6.1 x86_64\n"}};
    auto rows = children(byId(*page, "overview_table"));
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(cls(rows[i]), "overview-row");
        auto cells = children(rows[i]);
        ASSERT_EQ(cells.size(), 2u);
        EXPECT_EQ(cls(cells[0]), "overview-cell1");
        EXPECT_EQ(text(cells[0]), expected[i].first);
        EXPECT_EQ(cls(cells[1]), "overview-cell2");
        EXPECT_EQ(text(cells[1]), expected[i].second);
    }
}

TEST(XhtmlReport, OneExaminationPerCheckWithClassedResults)
{
    auto page = report();
    ASSERT_TRUE(page);
    auto blocks = children(byId(*page, "results_table"));
    ASSERT_EQ(blocks.size(), 2u);
    for (auto* block : blocks)
        EXPECT_EQ(cls(block), "examination");

    auto qov = children(blocks[0]);
    // Only the name div is present; no placeholder stands in for the missing results.
    ASSERT_EQ(qov.size(), 1u) << "a check without results shows only its name";
    EXPECT_EQ(cls(qov[0]), "name");
    EXPECT_EQ(text(qov[0]), "qov");

    auto gl = children(blocks[1]);
    // One name followed by three results.
    ASSERT_EQ(gl.size(), 4u);
    EXPECT_EQ(text(gl[0]), "gl");
    const std::vector<std::tuple<std::string, std::string, std::string>> expected = {
        {"error", "bad <thing>", "fix it"}, {"warn", "careful", ""}, {"info", "note", ""}};
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& [type, message, resolution] = expected[i];
        // Index 0 is the name, so result i is found at i + 1: the error at gl[1], the warning at
        // gl[2] and the info at gl[3].
        EXPECT_EQ(cls(gl[i + 1]), type);
        auto parts = children(gl[i + 1]);
        // Both parts are present even when the resolution is empty, as it is for the warning and
        // the info.
        ASSERT_EQ(parts.size(), 2u);
        EXPECT_EQ(cls(parts[0]), "message");
        EXPECT_EQ(text(parts[0]), message);
        EXPECT_EQ(cls(parts[1]), "resolution");
        EXPECT_EQ(text(parts[1]), resolution);
    }
}

TEST(XhtmlReport, FeaturesSectionOnlyWithFeatures)
{
    auto page = report();
    ASSERT_TRUE(page);
    ASSERT_NE(byId(*page, "features_heading"), nullptr);
    auto rows = children(byId(*page, "features_table"));
    ASSERT_EQ(rows.size(), 4u) << "the header row, then one row per feature";
    // The first entry is the header row. A feature without dependencies is classed as supported;
    // one with dependencies is not supported, and its alternatives are written as braced groups
    // joined by OR, with commas inside a group.
    const std::vector<std::tuple<std::string, std::string, std::string, std::string>> expected = {
        {"features-cell1 header", "Feature or Extension", "features-cell3 header", "Requires"},
        {"features-cell1 supported", "GL_ES_VERSION_2_0", "features-cell3", ""},
        {"features-cell1 not-supported", "GL_EXT_sRGB", "features-cell3",
         "{GL_VERSION_3_0} OR {GL_ARB_framebuffer_object, GL_ARB_texture_float}"},
        {"features-cell1 not-supported", "GL_KHR_debug", "features-cell3", "{GL_VERSION_4_3}"},
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cls(rows[i]), "features-row");
        auto cells = children(rows[i]);
        ASSERT_EQ(cells.size(), 2u);
        EXPECT_EQ(cls(cells[0]), std::get<0>(expected[i]));
        EXPECT_EQ(text(cells[0]), std::get<1>(expected[i]));
        EXPECT_EQ(cls(cells[1]), std::get<2>(expected[i]));
        EXPECT_EQ(text(cells[1]), std::get<3>(expected[i]));
    }

    // Without features the heading and the table are both left out, and the other sections stay.
    auto without = report(NO_FEATURES);
    ASSERT_TRUE(without);
    EXPECT_EQ(byId(*without, "features_heading"), nullptr);
    EXPECT_EQ(byId(*without, "features_table"), nullptr);
    for (const char* id : {"title", "overview_table", "results_table"})
        EXPECT_NE(byId(*without, id), nullptr) << id;
}

TEST(XhtmlReport, DocumentsWithoutOneRootAreRefused)
{
    // Each case is an overview, a results document and the expected message. The first overview
    // has a second root appended, and the second case has results under a root of another name.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {OVERVIEW + "<vorn_checker/>", RESULTS, "Exception caught: More than one \"vorn_checker\" found.\n"},
        {OVERVIEW, "<other/>", "Exception caught: \"vorn_checker\" not found.\n"},
    };
    for (const auto& [overview, results, message] : cases) {
        // The message goes to std::cout, so the stream is held during the call. The text is copied
        // out before release() ends the capture.
        check::OstreamHolder out(&std::cout);
        auto page = report(FEATURES, results, overview);
        std::string printed = out.str();
        out.release();
        // The exception is handled inside makeXhtmlReport, so the caller sees a null page.
        EXPECT_FALSE(page);
        EXPECT_EQ(printed, message);
    }
}

// Saves the page as dir/name and returns the path. SaveFile is not a const member, hence the cast.
std::string writeReport(const tinyxml2::XMLDocument& page, const TempDir& dir, const char* name)
{
    const std::string path = dir / name;
    EXPECT_EQ(const_cast<tinyxml2::XMLDocument&>(page).SaveFile(path.c_str()), tinyxml2::XML_SUCCESS);
    return path;
}

TEST(XhtmlReport, IsValidXhtmlStrict)
{
    if (!vorn::checker_test::fileExists("/usr/bin/xmllint"))
        VORN_SKIP_OR_FAIL("xmllint is not installed");
    TempDir dir;
    // Both forms are validated, because leaving out the features section changes the structure of
    // the page.
    auto with = report(), without = report(NO_FEATURES);
    ASSERT_TRUE(with && without);
    for (const auto& path : {writeReport(*with, dir, "with.xhtml"), writeReport(*without, dir, "without.xhtml")}) {
        SCOPED_TRACE(path);
        // Validation needs the DTD. --nonet keeps xmllint off the network, so the catalog has to
        // lead to a local copy.
        auto lint = vorn::checker_test::runProgram({"/usr/bin/xmllint", "--noout", "--nonet", "--valid", path},
                                                   {{"XML_CATALOG_FILES", "/etc/xml/catalog"}});
        EXPECT_EQ(lint.status, 0) << lint.err;
        // A warning can leave the status at 0, so the error output must be empty as well.
        EXPECT_EQ(lint.err, "");
    }
}

// Returns the first path that exists, or an empty string, which the caller takes as not installed.
std::string findChromium()
{
    for (const char* path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (vorn::checker_test::fileExists(path))
            return path;
    return "";
}

TEST(XhtmlReport, RendersInAHeadlessBrowser)
{
    const std::string chromium = findChromium();
    if (chromium.empty())
        VORN_SKIP_OR_FAIL("chromium is not installed");
    TempDir dir;
    auto page = report();
    ASSERT_TRUE(page);
    // The .xhtml extension makes the browser parse the file as XML and not as forgiving HTML.
    const std::string path = writeReport(*page, dir, "report.xhtml");
    // timeout ends a hanging browser after 120 seconds with a nonzero status, which fails the
    // assertion below. The profile goes into the temporary directory, apart from the user's own,
    // and --dump-dom prints the loaded page to standard output, where the texts are searched.
    auto r = vorn::checker_test::runProgram(
        {"/usr/bin/timeout", "120", chromium, "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync",
         "--user-data-dir=" + (dir / "profile"), "--dump-dom", "file://" + path});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Vorn Emulator Requirements Check - 2015-06-01T12:34:56Z"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Operating System:"), std::string::npos);
    EXPECT_NE(r.out.find("GL_ARB_framebuffer_object, GL_ARB_texture_float"), std::string::npos);
    // For malformed XML the browser puts a parsererror element into the page, so the word must not
    // occur in the dump.
    EXPECT_EQ(r.out.find("parsererror"), std::string::npos) << "the page parses as XML";
}

} // namespace
