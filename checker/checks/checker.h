#pragma once
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "checker/checks/single_check.h"

namespace check {

// Runs a chosen set of checks in a fixed order and turns their findings into
// the overview, results and features documents.
class Checker {
public:
    // The check ids; also the run order.
    enum class Check : int { QOV = 0, HEADER = 1, GL = 2, ENVIRONMENT = 3, GLES_AND_EGL = 4 };

    class ExecutionException : public std::exception {
    public:
        const char* what() const noexcept override;
    };

    explicit Checker(const std::set<Check>& checks);

    // Runs every check on the calling thread. A check that throws gets an
    // ERROR result carrying the exception's text and the run goes on, so one
    // broken library cannot take the whole report with it.
    void execute(const std::string& root);

    std::unique_ptr<tinyxml2::XMLDocument> makeOverview() const;
    std::unique_ptr<tinyxml2::XMLDocument> makeResults() const;
    std::unique_ptr<tinyxml2::XMLDocument> makeFeatures() const;

private:
    bool executed = false;
    std::vector<std::unique_ptr<ISingleCheck>> checks;
};

// Text of the result a check gets when its execute throws.
extern const char* const CHECK_EXCEPTION_MESSAGE;

} // namespace check
