/*
 * Declares a check that yields results only: the constructor creates the results object, execute
 * appends to it, and the other two getters return null, which callers have to accept.
 */
#pragma once
#include "checker/checks/single_check.h"

namespace check {

// Records PATH, the compiler-manager path, LD_LIBRARY_PATH and LD_PRELOAD.
class EnvironmentCheck : public ISingleCheck {
public:
    EnvironmentCheck();
    void execute(const std::string& root) override;
    std::shared_ptr<OverviewItems> getOverviewItems() const override { return nullptr; }
    std::shared_ptr<CheckResults> getCheckResults() const override { return checkResults; }
    std::shared_ptr<Features> getFeatures() const override { return nullptr; }

private:
    std::shared_ptr<CheckResults> checkResults;
};

} // namespace check
