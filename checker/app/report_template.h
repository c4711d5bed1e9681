#pragma once

namespace vorn_checker {

// The XHTML 1.0 Strict page that makeXhtmlReport fills.
extern const char* const REPORT_TEMPLATE;

} // namespace vorn_checker
