#pragma once
#include <memory>

#include <tinyxml2.h>

namespace vorn_checker {

// Fills the report template from the overview, results and features
// documents. Returns null (after printing "Exception caught: " and the
// reason) when a document or the template is not as expected.
std::unique_ptr<tinyxml2::XMLDocument> makeXhtmlReport(const tinyxml2::XMLDocument& overview,
                                                       const tinyxml2::XMLDocument& results,
                                                       const tinyxml2::XMLDocument& features);

} // namespace vorn_checker
