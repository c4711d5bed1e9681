#pragma once
#include "checker/checks/single_check.h"

namespace check {

// Loads libEGL.so and libGLESv2.so as an application would and tries them.
class GlesAndEglCheck : public ISingleCheck {
public:
    explicit GlesAndEglCheck(bool captureOutput);
    void execute(const std::string& root) override;
    std::shared_ptr<OverviewItems> getOverviewItems() const override { return nullptr; }
    std::shared_ptr<CheckResults> getCheckResults() const override { return checkResults; }
    std::shared_ptr<Features> getFeatures() const override { return nullptr; }

private:
    std::shared_ptr<CheckResults> checkResults;
    bool captureOutput;
};

} // namespace check
