#pragma once
#include "checker/checks/single_check.h"

namespace check {

// Has the emulator library test the desktop OpenGL driver and compares what
// the driver offers with what each OpenGL ES version and extension needs.
class GlCheck : public ISingleCheck {
public:
    explicit GlCheck(bool captureOutput);
    ~GlCheck() override;
    void execute(const std::string& root) override;
    std::shared_ptr<OverviewItems> getOverviewItems() const override { return nullptr; }
    std::shared_ptr<CheckResults> getCheckResults() const override { return checkResults; }
    std::shared_ptr<Features> getFeatures() const override { return features; }

private:
    std::shared_ptr<CheckResults> checkResults;
    std::shared_ptr<Features> features;
    bool captureOutput;
};

} // namespace check
