/*
 * Defines the element names, the attribute name and the checker's own texts as constant pointers
 * to string literals, so that users of the header share one spelling.
 */
#include "checker/checks/xml_names.h"

namespace check {

// Namespace-scope constants are local to their file by default; the extern declarations in the
// included header are what make these visible to other files.
const char* const ROOT_ELEMENT_NAME = "vorn_checker";
const char* const TITLE_ELEMENT_NAME = "title";
const char* const DATETIME_ELEMENT_NAME = "date-time";
const char* const OS_ELEMENT_NAME = "os";
const char* const EMULATOR_VERSION_ELEMENT_NAME = "checker-version";
const char* const EMULATOR_BITNESS_ELEMENT_NAME = "checker-bitness";
const char* const CHECK_ELEMENT_NAME = "check";
// Same text as NAME_ATTRIBUTE_NAME, but this one names an element.
const char* const CHECK_NAME_ELEMENT_NAME = "name";
const char* const CHECK_ERROR_ELEMENT_NAME = "error";
const char* const CHECK_WARN_ELEMENT_NAME = "warn";
const char* const CHECK_INFO_ELEMENT_NAME = "info";
const char* const CHECK_RESULT_MESSAGE_ELEMENT_NAME = "message";
const char* const CHECK_RESULT_RESOLUTION_ELEMENT_NAME = "resolution";
const char* const FEATURE_ELEMENT_NAME = "feature";
const char* const FEATURE_DEPENDENCIES_ELEMENT_NAME = "dependencies";
const char* const FEATURE_DEPENDENCY_ELEMENT_NAME = "dependency";
const char* const NAME_ATTRIBUTE_NAME = "name";

const char* const CHECKER_TITLE = "Vorn Emulator Requirements Check";
const char* const CHECKER_VERSION = "3.0.4-2-d8a905";
const char* const CHECKER_BITNESS = "64-bit";

} // namespace check
