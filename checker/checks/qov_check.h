#pragma once
#include "checker/checks/single_check.h"

namespace check {

// Asks the emulator library which offline shader compiler it would use.
class QovCheck : public ISingleCheck {
public:
    explicit QovCheck(bool captureOutput);
    void execute(const std::string& root) override;
    std::shared_ptr<OverviewItems> getOverviewItems() const override { return nullptr; }
    std::shared_ptr<CheckResults> getCheckResults() const override { return checkResults; }
    std::shared_ptr<Features> getFeatures() const override { return nullptr; }

private:
    std::shared_ptr<CheckResults> checkResults;
    bool captureOutput;
};

} // namespace check
