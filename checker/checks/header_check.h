#pragma once
#include "checker/checks/single_check.h"

namespace check {

// Compares the package's EGL and GLES headers with those in /usr/include.
class HeaderCheck : public ISingleCheck {
public:
    HeaderCheck();
    void execute(const std::string& root) override;
    std::shared_ptr<OverviewItems> getOverviewItems() const override { return nullptr; }
    std::shared_ptr<CheckResults> getCheckResults() const override { return checkResults; }
    std::shared_ptr<Features> getFeatures() const override { return nullptr; }

    // Where the system's headers are looked for; tests point it elsewhere.
    void setSystemIncludeDirectory(const std::string& directory) { systemInclude = directory; }

private:
    std::shared_ptr<CheckResults> checkResults;
    std::string systemInclude = "/usr/include";
};

} // namespace check
