/*
 * Reads a fixed list of environment variables and records each as one INFO line of the form
 * NAME=value. Values pass through a helper that puts a blank after each separating colon, so long
 * path lists can wrap when shown. The lines collect in the results object made by the constructor.
 */
#include "checker/checks/environment_check.h"

#include <cstdlib>
#include <vector>

namespace check {

namespace {

const std::vector<std::string> variablesToCheck = {
    "PATH", "VORN_EMULATOR_COMPILER_MANAGER_PATH", "LD_LIBRARY_PATH", "LD_PRELOAD"};

// Each ":" ends a piece; a final ":" adds no empty piece after it.
std::string showPathList(const std::string& value)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < value.size()) {
        size_t colon = value.find(':', start);
        if (colon == std::string::npos) {
            pieces.push_back(value.substr(start));
            break;
        }
        pieces.push_back(value.substr(start, colon - start));
        start = colon + 1;
    }
    // Only an empty value leaves no pieces, and front() below needs at least one.
    if (pieces.empty())
        return value;
    std::string shown = pieces.front();
    for (size_t i = 1; i < pieces.size(); ++i)
        shown += ": " + pieces[i];
    return shown;
}

} // namespace

EnvironmentCheck::EnvironmentCheck() : checkResults(std::make_shared<CheckResults>("environment")) {}

void EnvironmentCheck::execute(const std::string&)
{
    for (const auto& name : variablesToCheck) {
        // getenv gives null for an unset variable, which then shows as NAME= just like an empty
        // one.
        const char* value = std::getenv(name.c_str());
        std::string shown = value ? showPathList(value) : std::string();
        checkResults->addResult(CheckResults::INFO, name + "=" + shown, "");
    }
}

} // namespace check
