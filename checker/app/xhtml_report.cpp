#include "checker/app/xhtml_report.h"

#include <iostream>
#include <map>
#include <stdexcept>
#include <string>

#include "checker/app/report_template.h"
#include "checker/checks/tinyxml2_utils.h"
#include "checker/checks/xml_names.h"

namespace vorn_checker {

namespace {

using tinyxml2_utils::newEndChildElement;

const char* textOf(const tinyxml2::XMLElement* element)
{
    const char* text = element ? element->GetText() : nullptr;
    return text ? text : "";
}

tinyxml2::XMLElement* newDiv(tinyxml2::XMLNode* parent, const char* cssClass, const char* text)
{
    tinyxml2::XMLElement* div = newEndChildElement(parent, "div", text);
    div->SetAttribute("class", cssClass);
    return div;
}

tinyxml2::XMLElement* requireId(tinyxml2::XMLDocument& report, const char* id)
{
    tinyxml2::XMLElement* element = tinyxml2_utils::getElementById(&report, id);
    if (!element)
        throw std::runtime_error(std::string("The report template has no element with id ") + id);
    return element;
}

// Writes one examination block per "check" of the results document.
class ResultsTableWriter : public tinyxml2::XMLVisitor {
public:
    explicit ResultsTableWriter(tinyxml2::XMLElement* table) : table(table) {}

    bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute*) override
    {
        if (std::string(element.Name()) != check::CHECK_ELEMENT_NAME)
            return std::string(element.Name()) == check::ROOT_ELEMENT_NAME;

        tinyxml2::XMLElement* examination = newDiv(table, "examination", nullptr);
        const tinyxml2::XMLElement* name = element.FirstChildElement(check::CHECK_NAME_ELEMENT_NAME);
        newDiv(examination, "name", textOf(name));
        const tinyxml2::XMLElement* result = name ? name->NextSiblingElement() : nullptr;
        for (; result; result = result->NextSiblingElement()) {
            // The empty text keeps a start and an end tag even for a bare result.
            tinyxml2::XMLElement* block = newDiv(examination, result->Name(), "");
            if (const auto* message = result->FirstChildElement(check::CHECK_RESULT_MESSAGE_ELEMENT_NAME))
                newDiv(block, "message", textOf(message));
            if (const auto* resolution = result->FirstChildElement(check::CHECK_RESULT_RESOLUTION_ELEMENT_NAME))
                newDiv(block, "resolution", textOf(resolution));
        }
        return false;
    }

private:
    tinyxml2::XMLElement* table;
};

void fillReport(tinyxml2::XMLDocument& report, const tinyxml2::XMLDocument& overview,
                const tinyxml2::XMLDocument& results, const tinyxml2::XMLDocument& features)
{
    if (report.Parse(REPORT_TEMPLATE) != tinyxml2::XML_SUCCESS) {
        report.PrintError();
        throw std::runtime_error("Failed to load xhtml template");
    }

    const tinyxml2::XMLElement* overviewRoot = tinyxml2_utils::getOnlyChild(&overview, check::ROOT_ELEMENT_NAME);
    std::string title = std::string(textOf(overviewRoot->LastChildElement(check::TITLE_ELEMENT_NAME))) + " - " +
                        textOf(overviewRoot->LastChildElement(check::DATETIME_ELEMENT_NAME));
    requireId(report, "title")->SetText(tinyxml2_utils::xmlSafeText(title).c_str());

    static const std::map<std::string, const char*> overviewLabels = {
        {check::EMULATOR_BITNESS_ELEMENT_NAME, "Checker Bitness:"},
        {check::EMULATOR_VERSION_ELEMENT_NAME, "Checker Version:"},
        {check::DATETIME_ELEMENT_NAME, "Created At:"},
        {check::OS_ELEMENT_NAME, "Operating System:"},
    };
    tinyxml2::XMLElement* overviewTable = requireId(report, "overview_table");
    for (const auto& [key, label] : overviewLabels) {
        const tinyxml2::XMLElement* item = overviewRoot->FirstChildElement(key.c_str());
        if (!item)
            continue;
        tinyxml2::XMLElement* row = newDiv(overviewTable, "overview-row", nullptr);
        newDiv(row, "overview-cell1", label);
        newDiv(row, "overview-cell2", textOf(item));
    }

    const tinyxml2::XMLElement* resultsRoot = tinyxml2_utils::getOnlyChild(&results, check::ROOT_ELEMENT_NAME);
    ResultsTableWriter writer(requireId(report, "results_table"));
    resultsRoot->Accept(&writer);

    const tinyxml2::XMLElement* featuresRoot = tinyxml2_utils::getOnlyChild(&features, check::ROOT_ELEMENT_NAME);
    tinyxml2::XMLElement* featuresTable = requireId(report, "features_table");
    const tinyxml2::XMLElement* feature = featuresRoot->FirstChildElement(check::FEATURE_ELEMENT_NAME);
    if (!feature) {
        tinyxml2::XMLElement* heading = requireId(report, "features_heading");
        heading->Parent()->DeleteChild(heading);
        featuresTable->Parent()->DeleteChild(featuresTable);
        return;
    }
    for (; feature; feature = feature->NextSiblingElement(check::FEATURE_ELEMENT_NAME)) {
        const tinyxml2::XMLElement* alternative = feature->FirstChildElement(check::FEATURE_DEPENDENCIES_ELEMENT_NAME);
        tinyxml2::XMLElement* row = newDiv(featuresTable, "features-row", nullptr);
        const char* name = feature->Attribute(check::NAME_ATTRIBUTE_NAME);
        newDiv(row, alternative ? "features-cell1 not-supported" : "features-cell1 supported", name ? name : "");
        std::string requirement;
        for (; alternative; alternative = alternative->NextSiblingElement(check::FEATURE_DEPENDENCIES_ELEMENT_NAME)) {
            if (!requirement.empty())
                requirement += " OR ";
            std::string names;
            for (const auto* dependency = alternative->FirstChildElement(check::FEATURE_DEPENDENCY_ELEMENT_NAME);
                 dependency; dependency = dependency->NextSiblingElement(check::FEATURE_DEPENDENCY_ELEMENT_NAME)) {
                const char* dependencyName = dependency->Attribute(check::NAME_ATTRIBUTE_NAME);
                if (!names.empty())
                    names += ", ";
                names += dependencyName ? dependencyName : "";
            }
            requirement += "{" + names + "}";
        }
        newDiv(row, "features-cell3", requirement.c_str());
    }
}

} // namespace

std::unique_ptr<tinyxml2::XMLDocument> makeXhtmlReport(const tinyxml2::XMLDocument& overview,
                                                       const tinyxml2::XMLDocument& results,
                                                       const tinyxml2::XMLDocument& features)
{
    auto report = std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
    try {
        fillReport(*report, overview, results, features);
    } catch (const std::runtime_error& e) {
        std::cout << "Exception caught: " << e.what() << std::endl;
        return nullptr;
    }
    return report;
}

} // namespace vorn_checker
