#pragma once
#include <memory>
#include <string>

#include "checker/checks/check_results.h"

namespace check {

class ISingleCheck {
public:
    virtual void execute(const std::string& root) = 0;
    virtual std::shared_ptr<OverviewItems> getOverviewItems() const = 0;
    virtual std::shared_ptr<CheckResults> getCheckResults() const = 0;
    virtual std::shared_ptr<Features> getFeatures() const = 0;
    virtual ~ISingleCheck() = default;
};

} // namespace check
