#include "checker/checks/checker.h"

#include <cstdio>
#include <functional>
#include <map>

#include "checker/checks/environment_check.h"
#include "checker/checks/gl_check.h"
#include "checker/checks/gles_and_egl_check.h"
#include "checker/checks/header_check.h"
#include "checker/checks/qov_check.h"
#include "checker/checks/tinyxml2_utils.h"
#include "checker/checks/xml_names.h"
#include "platform/Shared.h"

namespace check {

const char* const CHECK_EXCEPTION_MESSAGE = "The check stopped early because of an exception: ";

namespace {

const std::map<Checker::Check, std::function<ISingleCheck*()>> checkMap = {
    {Checker::Check::QOV, [] { return new QovCheck(true); }},
    {Checker::Check::HEADER, [] { return new HeaderCheck(); }},
    {Checker::Check::GL, [] { return new GlCheck(true); }},
    {Checker::Check::ENVIRONMENT, [] { return new EnvironmentCheck(); }},
    {Checker::Check::GLES_AND_EGL, [] { return new GlesAndEglCheck(true); }},
};

// A report exists only once the checks have run.
std::unique_ptr<tinyxml2::XMLDocument> newReport(bool executed, tinyxml2::XMLElement** root)
{
    if (!executed)
        throw Checker::ExecutionException();
    auto document = std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
    tinyxml2_utils::newEndChildDeclaration(document.get(), nullptr);
    *root = tinyxml2_utils::newEndChildElement(document.get(), ROOT_ELEMENT_NAME, nullptr);
    return document;
}

// Whole output of "uname -srvm"; empty when it cannot be started. A read
// error ends the text where it happened.
std::string operatingSystem()
{
    FILE* pipe = popen("uname -srvm", "r");
    if (!pipe)
        return "";
    std::string text;
    char line[128];
    while (std::fgets(line, sizeof line, pipe))
        text += line;
    pclose(pipe);
    return text;
}

const char* resultElementName(CheckResults::Type type)
{
    switch (type) {
    case CheckResults::ERROR:
        return CHECK_ERROR_ELEMENT_NAME;
    case CheckResults::WARN:
        return CHECK_WARN_ELEMENT_NAME;
    case CheckResults::INFO:
        break;
    }
    return CHECK_INFO_ELEMENT_NAME;
}

} // namespace

const char* Checker::ExecutionException::what() const noexcept
{
    return "This operation is invalid becasue Check::execute has not been run.";
}

Checker::Checker(const std::set<Check>& selected)
{
    checks.reserve(selected.size());
    for (const auto& [id, factory] : checkMap) {
        if (selected.count(id)) {
            std::unique_ptr<ISingleCheck> made(factory());
            checks.push_back(std::move(made));
        }
    }
}

void Checker::execute(const std::string& root)
{
    for (auto& single : checks) {
        std::string failure;
        try {
            single->execute(root);
        } catch (const std::exception& e) {
            failure = CHECK_EXCEPTION_MESSAGE + std::string(e.what());
        } catch (...) {
            failure = CHECK_EXCEPTION_MESSAGE + std::string("unknown exception");
        }
        if (!failure.empty()) {
            if (auto results = single->getCheckResults())
                results->addResult(CheckResults::ERROR, failure, "");
        }
    }
    executed = true;
}

std::unique_ptr<tinyxml2::XMLDocument> Checker::makeOverview() const
{
    tinyxml2::XMLElement* root = nullptr;
    auto document = newReport(executed, &root);

    OverviewItems own;
    own.addItem(TITLE_ELEMENT_NAME, CHECKER_TITLE);
    own.addItem(DATETIME_ELEMENT_NAME, shared::getUtcTime());
    own.addItem(OS_ELEMENT_NAME, operatingSystem());
    own.addItem(EMULATOR_VERSION_ELEMENT_NAME, CHECKER_VERSION);
    own.addItem(EMULATOR_BITNESS_ELEMENT_NAME, CHECKER_BITNESS);
    for (const auto& item : own.getItems())
        tinyxml2_utils::newEndChildElement(root, item.name.c_str(), item.value.c_str());

    for (const auto& single : checks) {
        auto items = single->getOverviewItems();
        if (!items)
            continue;
        for (const auto& item : items->getItems())
            tinyxml2_utils::newEndChildElement(root, item.name.c_str(), item.value.c_str());
    }
    return document;
}

std::unique_ptr<tinyxml2::XMLDocument> Checker::makeResults() const
{
    tinyxml2::XMLElement* root = nullptr;
    auto document = newReport(executed, &root);
    for (const auto& single : checks) {
        auto results = single->getCheckResults();
        if (!results)
            continue;
        auto* checkElement = tinyxml2_utils::newEndChildElement(root, CHECK_ELEMENT_NAME, nullptr);
        tinyxml2_utils::newEndChildElement(checkElement, CHECK_NAME_ELEMENT_NAME, results->getName().c_str());
        for (const auto& result : results->getResults()) {
            auto* resultElement = tinyxml2_utils::newEndChildElement(checkElement, resultElementName(result.type), nullptr);
            tinyxml2_utils::newEndChildElement(resultElement, CHECK_RESULT_MESSAGE_ELEMENT_NAME, result.message.c_str());
            tinyxml2_utils::newEndChildElement(resultElement, CHECK_RESULT_RESOLUTION_ELEMENT_NAME,
                                               result.resolution.c_str());
        }
    }
    return document;
}

std::unique_ptr<tinyxml2::XMLDocument> Checker::makeFeatures() const
{
    tinyxml2::XMLElement* root = nullptr;
    auto document = newReport(executed, &root);
    for (const auto& single : checks) {
        auto features = single->getFeatures();
        if (!features)
            continue;
        for (const auto& [name, alternatives] : *features) {
            auto* feature = tinyxml2_utils::newEndChildElement(root, FEATURE_ELEMENT_NAME, nullptr);
            tinyxml2_utils::setSafeAttribute(feature, NAME_ATTRIBUTE_NAME, name);
            for (const auto& missing : alternatives) {
                auto* dependencies = tinyxml2_utils::newEndChildElement(feature, FEATURE_DEPENDENCIES_ELEMENT_NAME, nullptr);
                for (const auto& dependencyName : missing) {
                    auto* dependency = tinyxml2_utils::newEndChildElement(dependencies, FEATURE_DEPENDENCY_ELEMENT_NAME, nullptr);
                    tinyxml2_utils::setSafeAttribute(dependency, NAME_ATTRIBUTE_NAME, dependencyName);
                }
            }
        }
    }
    return document;
}

} // namespace check
