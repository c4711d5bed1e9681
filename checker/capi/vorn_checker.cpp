#include "checker/capi/vorn_checker.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include <tinyxml2.h>

#include "checker/checks/checker.h"
#include "checker/checks/tinyxml2_utils.h"
#include "checker/checks/utils.h"
#include "checker/checks/xml_names.h"
#include "platform/Shared.h"

namespace {

using Maker = std::unique_ptr<tinyxml2::XMLDocument> (check::Checker::*)() const;

std::mutex mutex;
std::unique_ptr<check::Checker> checker;
// Why the latest run did not complete; empty after a complete run.
std::string runFailure;

const std::map<CheckType, check::Checker::Check> enumMap = {
    {VORN_CHECK_GLES_AND_EGL, check::Checker::Check::GLES_AND_EGL},
    {VORN_CHECK_GL, check::Checker::Check::GL},
    {VORN_CHECK_QOV, check::Checker::Check::QOV},
    {VORN_CHECK_HEADER, check::Checker::Check::HEADER},
    {VORN_CHECK_ENVIRONMENT, check::Checker::Check::ENVIRONMENT},
};

int arbitrarySymbol;

// Last resort when not even a failure document can be built.
const char* const OUT_OF_MEMORY_DOCUMENT =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<vorn_checker>\n    <error>\n        <message>The checker library ran out of memory.</message>\n"
    "        <resolution></resolution>\n    </error>\n</vorn_checker>\n";

std::string derivedRoot()
{
    return check::packageRootFromLibraryPath(shared::getFilename(&arbitrarySymbol));
}

// A document that says why the latest run's documents cannot be built.
std::unique_ptr<tinyxml2::XMLDocument> failureDocument(const std::string& reason)
{
    auto document = std::make_unique<tinyxml2::XMLDocument>(true, tinyxml2::PRESERVE_WHITESPACE);
    tinyxml2_utils::newEndChildDeclaration(document.get(), nullptr);
    auto* root = tinyxml2_utils::newEndChildElement(document.get(), check::ROOT_ELEMENT_NAME, nullptr);
    auto* error = tinyxml2_utils::newEndChildElement(root, check::CHECK_ERROR_ELEMENT_NAME, nullptr);
    tinyxml2_utils::newEndChildElement(error, check::CHECK_RESULT_MESSAGE_ELEMENT_NAME, reason.c_str());
    tinyxml2_utils::newEndChildElement(error, check::CHECK_RESULT_RESOLUTION_ELEMENT_NAME, "");
    return document;
}

// Each getter hands out a text of its own per thread: a call replaces only
// what the same getter gave the same thread before.
const char* getDocument(Maker maker, std::string& text) noexcept
{
    try {
        std::unique_ptr<tinyxml2::XMLDocument> document;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!checker)
                return nullptr;
            try {
                document = (checker.get()->*maker)();
            } catch (const std::exception& e) {
                document = failureDocument(runFailure.empty() ? std::string(e.what()) : runFailure);
            }
        }
        tinyxml2::XMLPrinter printer;
        document->Print(&printer);
        text.assign(printer.CStr());
        return text.c_str();
    } catch (...) {
        return OUT_OF_MEMORY_DOCUMENT;
    }
}

} // namespace

extern "C" {

void vorn_checker__performChecks(int checkMask, const char* root)
{
    try {
        std::set<check::Checker::Check> selected;
        for (const auto& [bit, id] : enumMap)
            if (checkMask & bit)
                selected.insert(id);
        std::lock_guard<std::mutex> lock(mutex);
        try {
            auto fresh = std::make_unique<check::Checker>(selected);
            checker.swap(fresh);
            runFailure.clear();
            fresh.reset();
            const std::string packageRoot = root ? std::string(root) : derivedRoot();
            checker->execute(packageRoot);
        } catch (const std::exception& e) {
            runFailure = std::string("The checks could not be run: ") + e.what();
        } catch (...) {
            runFailure = "The checks could not be run: unknown exception";
        }
    } catch (...) {
        // Not even the lock or the set could be had; the earlier run stays.
    }
}

const char* vorn_checker__getOverview(void)
{
    thread_local std::string text;
    return getDocument(&check::Checker::makeOverview, text);
}

const char* vorn_checker__getResults(void)
{
    thread_local std::string text;
    return getDocument(&check::Checker::makeResults, text);
}

const char* vorn_checker__getFeatures(void)
{
    thread_local std::string text;
    return getDocument(&check::Checker::makeFeatures, text);
}

} // extern "C"
